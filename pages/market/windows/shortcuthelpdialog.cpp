/*
 * Builds a fixed help text as HTML and shows it in a read-only view with a close button. Small
 * helpers wrap label and text pairs into table rows and rows into titled tables, and helpHtml
 * joins these into one document that the constructor loads. The text is made of literals and reads
 * no settings or state, so it has to be edited by hand when the behaviour it describes changes.
 */
#include "shortcuthelpdialog.h"

#include "markettables.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Label and text go in as raw HTML, so a "<" or "&" meant literally must be passed already
// escaped. The percent signs of the widths are not taken for placeholders, because no digit
// follows them.
QString row(const QString &label, const QString &text)
{
    return QStringLiteral("<tr><td width=\"20%\"><b>%1</b></td><td width=\"80%\">%2</td></tr>").arg(label, text);
}

// rows is the joined output of row() calls. Title and rows are filled in one pass, so percent
// signs inside the rows are not scanned again.
QString table(const QString &title, const QString &rows)
{
    return QStringLiteral("<table border=\"1\"><tr><th colspan=\"2\">%1</th></tr>%2</table>").arg(title, rows);
}

} // namespace

// Needs no dialog instance and returns the same document on every call.
QString ShortcutHelpDialog::helpHtml()
{
    const QString style = QStringLiteral(
        "<style>"
        "table{border-collapse:collapse;width:100%;margin-bottom:20px;}"
        "th{background-color:#f0f0f0;text-align:center;padding:10px;}"
        "td{padding:8px;vertical-align:top;}"
        "h2{margin-top:15px;margin-bottom:10px;}"
        "li{margin-bottom:5px;}"
        "</style>");
    // The html and body tags opened here are closed by the last append, so new sections belong
    // between the two.
    QString html = QStringLiteral("<html><head>") + style + QStringLiteral("</head><body>");
    html += QStringLiteral("<h2 align=\"center\">涨幅榜使用说明</h2>"
                           "<p align=\"center\">实现目的：如何在一堆快速推出的强票中锁定自己的目标。</p>");
    html += QStringLiteral(
        "<h3>列表排序方式</h3><ul>"
        "<li>每天早盘竞价 09:26 自动清空列表；若当时程序没有运行，请用 Delete 键移除不需要的股票。</li>"
        "<li>全市场最早进入涨幅区间的股票排在最上面，之后进入的依次追加到末尾。</li>"
        "<li>可用窗口底部的选择在“创业板”、“主板”和“全部”之间切换市场。</li>"
        "</ul>");
    // The rows of a table are concatenated in its second argument, and their order here is the
    // order on screen.
    html += table(QStringLiteral("常用快捷键"),
                  row(QStringLiteral("Space 空格键"), QStringLiteral("选中的股票沉到列表最底部。"))
                      + row(QStringLiteral("HOME 或 小键盘回车"), QStringLiteral("选中的股票置顶到列表最上面。"))
                      + row(QStringLiteral("Delete"),
                            QStringLiteral("把股票从列表中移除；点【更新】重建列表，仍符合条件的已移除股票会重新出现。")));
    // The example ranges, the minutes and the colour names in these rows are plain text, not taken
    // from the code that applies them.
    html += table(
        QStringLiteral("过滤开关"),
        row(QStringLiteral("更新按钮："), QStringLiteral("按涨幅区间、仅选首板和能量中心重建列表，按涨幅从高到低排列。"))
            + row(QStringLiteral("标题排序："),
                  QStringLiteral("每一列都可以点击标题排序；盘中排序会打乱进入顺序、无法锁定目标，适合盘后使用。"))
            + row(QStringLiteral("涨幅区间："),
                  QStringLiteral("进入列表的涨幅范围。参考：主板打板 [10.1,8]，创业板低吸或追涨 [20.1,5]；"
                                 "左为上限右为下限。"))
            + row(QStringLiteral("自动移出："),
                  QStringLiteral("涨幅高于上限或低于移出涨幅的股票自动移出列表，重新符合条件时再回来；"
                                 "移出涨幅应低于区间下限。"))
            + row(QStringLiteral("能量中心"), QStringLiteral("只显示热点前五的行业细分板块的股票，与底部栏一致。"))
            + row(QStringLiteral("仅选首板"), QStringLiteral("只显示今天首次涨停（首板）的股票。"))
            + row(QStringLiteral("强度字段"),
                  QStringLiteral("开盘后到达区间下限所用的时间：5 分钟内为紫色，15 分钟内为红色，"
                                 "尾盘拉升为蓝色。")));
    html += table(
        QStringLiteral("如何锁定目标"),
        row(QStringLiteral("提示"),
            QStringLiteral("盘中选股追涨要求很高，适合专业交易者；只用空格和方向键就能过滤杂音，"
                           "配合左侧的热点板块，能很快锁定最强的目标。"))
            + row(QStringLiteral("方法1"), QStringLiteral("方向键配合空格，把不合适的股票沉底，合适的留在上面。"))
            + row(QStringLiteral("方法2"), QStringLiteral("方向键配合小键盘回车或 HOME，把合适的股票置顶。"))
            + row(QStringLiteral("方法3"), QStringLiteral("方向键配合 Delete，移除不合适的股票，让剩下的越来越少。")));
    html += QStringLiteral("</body></html>");
    return html;
}

ShortcutHelpDialog::ShortcutHelpDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("涨幅榜使用说明"));
    resize(marketPx(800), marketPx(650));
    auto *layout = new QVBoxLayout(this);
    textView = new QTextEdit(this);
    textView->setReadOnly(true);
    // Has to come after setReadOnly, which sets interaction flags of its own and would overwrite
    // these. Text can be selected and copied with the mouse but not edited.
    textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                      | Qt::LinksAccessibleByKeyboard);
    textView->setHtml(helpHtml());
    layout->addWidget(textView);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    // The button ends the dialog with Accepted, while Esc gives Rejected; a caller must not read a
    // choice into the difference.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}
