/*
 * Builds a small order window and turns clicks into signals; no order is placed in this code. The
 * stock being traded lives in the shared currentTrade, which the buttons read at the moment of the
 * click, so a change of stock needs no rewiring. The constructor loads the code list from disk,
 * and updatecode later looks up the name there and refreshes the labels. Whoever changes
 * currentTrade.code has to call updatecode afterwards, or the box goes on showing the previous
 * stock.
 */
#include "tradebox.h"

#include "clickonly.h"
#include "globals.h"
#include "repeatguard.h"
#include "stockcode.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTextStream>

std::vector<Trade> orderToolCodeList;
const QString defaultOrderToolCodeListPath = QStringLiteral("d:/Program Files/威特信息管理/code.txt");

bool readOrderToolCodeList(const QString &path)
{
    // Cleared before the open, so a failed read leaves an empty list and not the entries of an
    // earlier file.
    orderToolCodeList.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    // Has to come before the first readLine, or the Chinese names would be decoded with the
    // system's codec.
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        // Empty parts are kept so the name stays at index 1: "SZ000001||x" gives an empty name,
        // where dropping the gap would make "x" the name.
        const QStringList fields = in.readLine().split(QLatin1Char('|'), Qt::KeepEmptyParts);
        if (fields.size() < 2)
            continue;
        // "SH000001|上证指数" names an index, never 平安银行. A space
        // around the code is no part of it.
        const QString first = fields.at(0).trimmed();
        // size() - 6 is the length of what stands before the code: 2 for "SZ000001".
        if (StockCode::namesOtherExchange(first, first.size() - 6))
            continue;
        Trade entry;
        entry.code = first.right(6);
        entry.name = fields.at(1);
        orderToolCodeList.push_back(entry);
    }
    return true;
}

namespace {

// The parent owns the button. An empty sheet leaves it with the style inherited from the box.
QPushButton *makeButton(const QString &text, int width, const QString &sheet, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedSize(width, 30);
    if (!sheet.isEmpty())
        button->setStyleSheet(sheet);
    return button;
}

} // namespace

TradeBox::TradeBox(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("下单"));
    // The buttons are sized for their text; the skin's padding would cut
    // 核卖出 and 执行填单.
    setStyleSheet(QStringLiteral("QPushButton{padding:0px;}"));
    // A new box starts with 仅填单 unticked, and no stateChanged fires for that, so the shared flag
    // is cleared by hand to match what an earlier box may have left.
    currentTrade.fillOnly = false;

    auto *grid = new QGridLayout(this);
    codeLabel = new QLabel(this);
    codeLabel->setFixedSize(60, 30);
    codeLabel->setAlignment(Qt::AlignCenter);
    codeLabel->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold;font-size:14px; }"));
    nameLabel = new QLabel(this);
    // A stock's name as the data gives it: text, never markup.
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setFixedSize(60, 30);
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setStyleSheet(QStringLiteral("QLabel { background-color: red; color: white; font-weight: bold; }"));
    grid->addWidget(codeLabel, 0, 0);
    grid->addWidget(nameLabel, 2, 0);

    const QString buyAllSheet = QStringLiteral("QPushButton { background-color: red; color: white; font-weight: bold; }");
    const QString sellAllSheet =
        QStringLiteral("QPushButton { background-color: green; color: white; font-weight: bold; }");
    const QString buySheet = QStringLiteral("QPushButton { color: red; }");
    const QString sellHalfSheet = QStringLiteral("QPushButton { color: green;  }");
    const QString sellSheet = QStringLiteral("QPushButton { color: green; }");
    const QStringList fractions = {QStringLiteral("1/2"), QStringLiteral("1/3"), QStringLiteral("1/4"),
                                   QStringLiteral("1/5")};

    // Each order button goes through the repeat guard, which logs a
    // swallowed click.
    const auto tradeCode = [] { return currentTrade.code; };
    const auto noStock = [] { return QString(); };
    const auto log = [this](const QString &line) { emit repeatlog(line); };

    // Rows 0 (buy) and 2 (sell): the whole position, then the fractions.
    for (int side = 0; side < 2; ++side) {
        // Row 1 between the two sides is left for the separator line.
        const int row = side * 2;
        // Buys take the TradeType values 0 to 4 and sells 5 to 9, whole position first. Sell 1/3
        // is side 1, i 2: 5 + 2 = 7. Reordering that enum, or the fractions list, would make
        // buttons send the wrong order.
        const int firstType = side * 5;
        for (int i = 0; i < 5; ++i) {
            QString text;
            QString sheet;
            if (i == 0) {
                text = side == 0 ? QStringLiteral("全仓") : QStringLiteral("核卖出");
                sheet = side == 0 ? buyAllSheet : sellAllSheet;
            } else {
                text = fractions.at(i - 1);
                sheet = side == 0 ? buySheet : (i == 1 ? sellHalfSheet : sellSheet);
            }
            QPushButton *button = makeButton(text, 50, sheet, this);
            grid->addWidget(button, row, 1 + i);
            const auto type = TradeType(firstType + i);
            // The fractions of both rows read alike: the log names the side.
            const QString what = i == 0 ? text : (side == 0 ? QStringLiteral("买入") : QStringLiteral("卖出")) + text;
            // type is captured by value because the loop moves on, while currentTrade is read on
            // the click and so carries the code, name and fillOnly of that moment.
            RepeatGuard::connectClicked(
                button, this, what, tradeCode, [this, type] { emit tradenow(type, currentTrade); }, log);
        }
    }

    auto *fillOnlyBox = new QCheckBox(QStringLiteral("仅填单"), this);
    // 分仓's line has no fill-only field: it always queues a real buy.
    fillOnlyBox->setToolTip(QStringLiteral("只对全仓、核卖出和各分仓比例按钮有效；分仓与撤单照常下单"));
    grid->addWidget(fillOnlyBox, 0, 6);
    // Like the order buttons beside it: only a click ticks it. Holding the
    // focus it would flip on a Space, and the next 全仓 would go out real.
    ClickOnly::make(fillOnlyBox);
    connect(fillOnlyBox, &QCheckBox::stateChanged, this, &TradeBox::onCheckboxStateChanged);
    QPushButton *executeFill = makeButton(QStringLiteral("执行填单"), 60, QString(), this);
    grid->addWidget(executeFill, 0, 7);
    RepeatGuard::connectClicked(executeFill, this, executeFill->text(), noStock, [this] { emit exefill(); }, log);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, 1, 0, 1, 8);

    QPushButton *cancel = makeButton(QStringLiteral("撤单"), 50, QString(), this);
    grid->addWidget(cancel, 2, 6);
    RepeatGuard::connectClicked(cancel, this, cancel->text(), noStock, [this] { emit tradecancel(); }, log);
    QPushButton *fixed = makeButton(QStringLiteral("分仓"), 60, QString(), this);
    fixed->setToolTip(QStringLiteral("按固定金额直接买入，不受仅填单影响"));
    grid->addWidget(fixed, 2, 7);
    RepeatGuard::connectClicked(fixed, this, fixed->text(), tradeCode, [this] { emit buyfixed(); }, log);

    QString path = defaultOrderToolCodeListPath;
    if (tradeSettings)
        path = tradeSettings->value(QStringLiteral("Trade/codelistpath"), path).toString();
    // The result is not checked: without the file the box still opens, and updatecode then shows
    // 未知名称.
    readOrderToolCodeList(path);
}

// Takes the first entry whose code equals currentTrade.code exactly, so a duplicate further down
// is ignored and a code with a market prefix finds nothing. The name is written into currentTrade,
// so later tradenow signals carry it too.
void TradeBox::updatecode()
{
    currentTrade.name = QStringLiteral("未知名称");
    for (const Trade &entry : orderToolCodeList) {
        if (entry.code == currentTrade.code) {
            currentTrade.name = entry.name;
            break;
        }
    }
    codeLabel->setText(currentTrade.code);
    nameLabel->setText(currentTrade.name);
}

void TradeBox::onCheckboxStateChanged(int state)
{
    if (state == Qt::Checked)
        currentTrade.fillOnly = true;
    else if (state == Qt::Unchecked)
        currentTrade.fillOnly = false;
}

void TradeBox::mousePressEvent(QMouseEvent *event)
{
    // The offset is measured from the frame's corner because move() places the frame. Pressed at
    // (500,300) with the frame at (450,280) it is (50,20); dragging to (520,310) puts the frame at
    // (470,290).
    if (event->button() == Qt::LeftButton)
        dragOffset = event->globalPos() - frameGeometry().topLeft();
    event->accept();
}

void TradeBox::mouseMoveEvent(QMouseEvent *event)
{
    // buttons() gives the buttons held down; button() is always NoButton in a move event.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPos() - dragOffset);
    event->accept();
}
