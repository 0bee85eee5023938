// The "修改股票" dialog: a double click on a stock leaf changes its code, day
// and trade records.

#include "favorites.h"

#include "clock.h"
#include "customtreewidgetitem.h"
#include "globals.h"
#include "prompts.h"
#include "tradestext.h"

#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// The table of the leaf's pool; empty without one.
QString leafTable(const CustomTreeWidgetItem *leaf)
{
    auto *pool = treeNode(leaf->parent());
    // The empty result is meant to be tested: storedTrades refuses it with a message, and
    // applyStockEdit then skips the store.
    return pool && !pool->isStock ? poolTableName(pool->id) : QString();
}

// The trades stored in the leaf's row. False, with the reason, when they
// cannot be read: the dialog stores its box, so an empty box shown in their
// place would replace them.
bool storedTrades(const QString &table, int rowId, QString &trades, QString &error)
{
    // A table name cannot be bound as a query value and is joined into the SQL text, so it is
    // checked before the statement is built.
    if (!isPoolTableName(table)) {
        error = QStringLiteral("该股票不在任何策略池中");
        return false;
    }
    QSqlQuery query(favDb);
    query.prepare(QStringLiteral("select trades from ") + table + QStringLiteral(" where id=?"));
    query.addBindValue(rowId);
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    // A query that runs but finds no row is a failure too, with its own reason, because the leaf
    // then has no stored trades to edit.
    if (!query.next()) {
        error = QStringLiteral("该股票的记录已不在策略池中");
        return false;
    }
    trades = query.value(0).toString();
    return true;
}

} // namespace

void Favorites::mouseDoubleClickEvent(QMouseEvent *event)
{
    auto *node = treeNode(itemAt(event->pos()));
    // The dialog is modal, so the base class gets the double click only after it has closed.
    if (node && node->isStock)
        showEditStockDialog(node);
    QTreeWidget::mouseDoubleClickEvent(event);
}

// Gives the heading for the code being typed. Until six characters are there it stays with the
// leaf's present name, or is empty without a leaf. A full code gives the stock's name, a read
// error or "does not exist"; a name of "-" counts as no stock, as it does in applyStockEdit.
QString Favorites::editStockTitle(const CustomTreeWidgetItem *leaf, const QString &code) const
{
    if (code.size() != 6)
        return leaf ? leaf->name : QString();
    QString name;
    if (!readStockName(code, name))
        return QStringLiteral("股票数据库读取失败");
    return !name.isEmpty() && name != QLatin1String("-") ? name : QStringLiteral("股票代码不存在");
}

void Favorites::pasteChartTrades(QPlainTextEdit *box)
{
    if (chartTradeClipboard.isEmpty()) {
        // The hint appears only when the box is blank as well; with text in the box, an empty
        // clipboard does nothing.
        if (box->toPlainText().trimmed().isEmpty())
            Prompts::instance().information(
                this, QStringLiteral("提示"),
                QStringLiteral("没有可粘贴的记录，请到1分钟图表开启十字光标并添加交易记录！"));
        return;
    }
    QString text = box->toPlainText();
    // The line break keeps the first pasted record from running into the last typed one: a box
    // holding "a" and a clipboard of "b" and "c" give three lines.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    text += chartTradeClipboard.join(QLatin1Char('\n'));
    box->setPlainText(text);
    // The records are used up by pasting, so a second click does not add them twice.
    chartTradeClipboard.clear();
}

// Checks the input, writes the row, then brings the leaf, the clicked-stock members, the tree file
// and the chart into line with it. Each false return comes before the leaf is changed, and the OK
// handler then keeps the dialog open with the user's input.
bool Favorites::applyStockEdit(CustomTreeWidgetItem *leaf, const StockEditInput &input)
{
    Prompts &prompts = Prompts::instance();
    const QString error = QStringLiteral("错误");
    if (!containsNode(leaf) || !leaf->isStock)
        return false;
    const QString code = input.code.trimmed();
    if (code.size() != 6) {
        prompts.warning(this, error, QStringLiteral("请输入6位股票代码！"));
        return false;
    }
    QString name;
    QString unread;
    // An unanswered lookup is no missing code: the dialog stays, with why.
    if (!readStockName(code, name, &unread)) {
        prompts.warning(this, error, stockNamesUnreadText(unread));
        return false;
    }
    if (name.isEmpty() || name == QLatin1String("-")) {
        prompts.warning(this, error, QStringLiteral("股票代码不存在！"));
        return false;
    }
    // One day is edited and stored as both start and end, so the record covers a single day.
    const QString day = input.date.toString(QStringLiteral("yyyy-MM-dd"));
    // An empty text, not NULL, as every other writer stores it.
    QString trades = QStringLiteral("");
    if (!input.trades.trimmed().isEmpty()) {
        QString message;
        // The normalised text, not the raw input, is what gets stored. Blank input skips this step
        // and clears the trades.
        if (!normalizeTradesText(input.trades, trades, message)) {
            prompts.warning(this, error, message);
            return false;
        }
    }

    const QString table = leafTable(leaf);
    if (isPoolTableName(table)) {
        QSqlQuery duplicate(favDb);
        duplicate.prepare(QStringLiteral("select id from ") + table
                          + QStringLiteral(" where code=? and startday=? and endday=? and id!=?"));
        duplicate.addBindValue(code);
        duplicate.addBindValue(day);
        duplicate.addBindValue(day);
        // The row's own id is left out of the search. Otherwise saving new trades under an
        // unchanged code and day would report the stock as a duplicate of itself.
        duplicate.addBindValue(leaf->id);
        if (duplicate.exec() && duplicate.next()) {
            prompts.warning(this, QStringLiteral("修改失败"),
                            QStringLiteral("该策略池中已存在相同日期的股票：%1\n请修改日期后重试！").arg(name));
            return false;
        }
        // The row first: a leaf, tree file and chart that the store does
        // not hold would be lost at the next start.
        QSqlQuery update(favDb);
        update.prepare(QStringLiteral("update ") + table
                       + QStringLiteral(" set code=?, name=?, startday=?, endday=?, trades=? where id=?"));
        update.addBindValue(code);
        update.addBindValue(name);
        update.addBindValue(day);
        update.addBindValue(day);
        update.addBindValue(trades);
        update.addBindValue(leaf->id);
        if (!update.exec()) {
            prompts.warning(this, error, QStringLiteral("更新数据库失败：%1").arg(update.lastError().text()));
            return false;
        }
        // A row deleted meanwhile takes no update: the leaf would show a
        // change the next start does not.
        if (update.numRowsAffected() != 1) {
            prompts.warning(this, error, QStringLiteral("更新数据库失败：该股票的记录已不在策略池中"));
            return false;
        }
    }

    // The old code and day are copied before the leaf is overwritten, because the signal further
    // down reports both states.
    const RowStock was{leaf->code, leaf->date};
    leaf->code = code;
    leaf->name = name;
    leaf->date = day;
    leaf->setText(0, day + QLatin1Char(' ') + name);
    setItemForeground(leaf);
    updateItemIcon(leaf, iconSize());
    leaf->setToolTip(0, singleDayToolTip());
    // The clicked stock follows its row: the training room draws the row's
    // trades only on a chart of the code the row now holds.
    if (!table.isEmpty() && tacticPoolTable == table && tacticRowId == leaf->id) {
        tacticCode = code;
        tacticName = name;
        tacticItemText = leaf->name;
        tacticStartDay = day;
        tacticEndDay = day;
    }
    saveTree();
    markShareDirty(leaf->parent());
    // Listeners hear of a changed code or day only. An edit of just the trades skips this signal
    // and reaches the chart through the refresh command below.
    if (!table.isEmpty() && was != RowStock{code, day})
        emit stockRowEdited(table, leaf->id, was, {code, day});

    ChartCmd cmd;
    cmd.code = code;
    cmd.name = name;
    cmd.date = day;
    // The period is carried over from the pending chart command, as the dialog has no field for
    // it.
    cmd.period = pendingChartCmd.period;
    cmd.command = QStringLiteral("REFRESH_TRADES");
    cmd.stepCount = 0;
    emit tellChart(chartCmdWindowId, cmd);
    return true;
}

// The trades are read before any widget exists, so a failed read ends with a warning and the
// result Rejected. The dialog lives on the stack and owns its child widgets, which go when this
// method returns.
int Favorites::showEditStockDialog(CustomTreeWidgetItem *leaf)
{
    QString storedText;
    QString readError;
    if (!storedTrades(leafTable(leaf), leaf->id, storedText, readError)) {
        Prompts::instance().warning(this, QStringLiteral("错误"),
                                    QStringLiteral("无法读取该股票的交易记录，未打开修改窗口：\n%1").arg(readError));
        return QDialog::Rejected;
    }
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("editStockDialog"));
    dialog.setWindowTitle(QStringLiteral("修改股票"));
    dialog.resize(uiScaled(420), uiScaled(320));
    auto *layout = new QVBoxLayout(&dialog);

    auto *title = new QLabel(&dialog);
    title->setObjectName(QStringLiteral("editStockTitle"));
    // A name from the pool (perhaps an imported one) or the data: text,
    // never markup.
    title->setTextFormat(Qt::PlainText);
    title->setText(leaf->name);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    grid->setColumnMinimumWidth(1, uiScaled(60));
    grid->setColumnMinimumWidth(2, uiScaled(40));
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;

    auto *code = new QLineEdit(leaf->code, &dialog);
    code->setObjectName(QStringLiteral("editStockCode"));
    // The validator limits the first character and allows at most five digits after it. Shorter
    // codes pass, so that typing is possible, and applyStockEdit still checks for the full six.
    code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[0,6,3]\\d{0,5}$")), code));
    code->setMaximumSize(uiScaled(100), uiScaled(25));
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->setMaximumSize(uiScaled(70), uiScaled(30));
    grid->addWidget(new QLabel(QStringLiteral("股票代码："), &dialog), 0, 0, right);
    grid->addWidget(code, 0, 1, left);
    grid->addWidget(ok, 0, 3, left);

    QDate day = QDate::fromString(leaf->date, QStringLiteral("yyyy-MM-dd"));
    // A leaf whose date cannot be parsed opens with today's date from Clock, so the editor starts
    // from a valid day. That day is stored if the user confirms without changing it.
    if (!day.isValid())
        day = Clock::now().date();
    auto *date = new QDateEdit(day, &dialog);
    date->setObjectName(QStringLiteral("editStockDate"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setMaximumSize(uiScaled(120), uiScaled(25));
    auto *cancel = new QPushButton(QStringLiteral("取消"), &dialog);
    cancel->setMaximumSize(uiScaled(70), uiScaled(30));
    grid->addWidget(new QLabel(QStringLiteral("收藏日期："), &dialog), 1, 0, right);
    grid->addWidget(date, 1, 1, left);
    grid->addWidget(cancel, 1, 3, left);

    auto *links = new QVBoxLayout;
    links->setContentsMargins(0, 0, 0, 0);
    links->setSpacing(6);
    // The skin's link colour; style sheets do not reach a rich-text link, so
    // it carries its colour.
    const QColor link = dialog.palette().color(QPalette::Link);
    // The hover colour moves further the way the link colour already leans: a lightness of 100 is
    // made darker, one of 200 lighter.
    const QColor hover = link.lightness() < 128 ? link.darker(130) : link.lighter(125);
    auto *tutorial = new QLabel(
        QStringLiteral("<a href=\"tutorial\" style=\"color:%1;text-decoration:underline;\">教程</a>").arg(link.name()),
        &dialog);
    tutorial->setObjectName(QStringLiteral("editStockTutorial"));
    tutorial->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                      | Qt::LinksAccessibleByKeyboard);
    // The link target is only a label, not an address. With external opening off, a click emits
    // linkActivated, which the connection below turns into openTutorialPage.
    tutorial->setOpenExternalLinks(false);
    tutorial->setStyleSheet(
        QStringLiteral("QLabel{background:transparent;} QLabel a{color:%1;text-decoration:underline;}").arg(link.name()));
    auto *paste = new QPushButton(QStringLiteral("粘贴记录"), &dialog);
    paste->setFlat(true);
    paste->setCursor(Qt::PointingHandCursor);
    paste->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;padding:0;color:%1;"
                                        "text-decoration:underline;} QPushButton:hover{color:%2;}")
                             .arg(link.name(), hover.name()));
    links->addWidget(tutorial, 0, Qt::AlignLeft);
    links->addWidget(paste, 0, Qt::AlignLeft);
    links->addStretch();
    grid->addLayout(links, 2, 3, Qt::AlignLeft | Qt::AlignTop);
    layout->addLayout(grid);

    layout->addWidget(new QLabel(QStringLiteral("交易记录："), &dialog));
    auto *trades = new QPlainTextEdit(&dialog);
    trades->setObjectName(QStringLiteral("editStockTrades"));
    trades->setPlaceholderText(QStringLiteral("给股票批量添加交易记录请先学习添加教程！"));
    // Shows the text read at the start. On OK the whole box replaces the stored trades, so lines
    // the user removes here are removed from the row.
    trades->setPlainText(storedText);
    trades->setMinimumHeight(uiScaled(140));
    layout->addWidget(trades);

    // The dialog runs an event loop: the leaf may leave the tree meanwhile,
    // so it is found again by its index at every use.
    const QPersistentModelIndex shown(indexFromItem(leaf, 0));
    // The name is copied now because the leaf pointer must not be used once the dialog is running.
    const QString shownName = leaf->name;
    connect(code, &QLineEdit::textChanged, &dialog, [this, shown, shownName, title](const QString &text) {
        const CustomTreeWidgetItem *now = treeNode(itemFromIndex(shown));
        // There are three cases: the leaf is still there and supplies the fallback name; it is
        // gone but the code is complete, so the name is looked up without it; or it is gone and
        // the code is incomplete, so the copied name is shown.
        title->setText(now ? editStockTitle(now, text) : text.size() == 6 ? editStockTitle(nullptr, text) : shownName);
    });
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(tutorial, &QLabel::linkActivated, &dialog, [] { openTutorialPage(); });
    connect(paste, &QPushButton::clicked, &dialog, [this, trades] { pasteChartTrades(trades); });
    connect(ok, &QPushButton::clicked, &dialog, [this, shown, code, date, trades, &dialog] {
        CustomTreeWidgetItem *now = treeNode(itemFromIndex(shown));
        // Without its leaf there is nothing left to save to, so the dialog warns and closes as
        // rejected.
        if (!now) {
            Prompts::instance().warning(this, QStringLiteral("错误"),
                                        QStringLiteral("更新数据库失败：该股票的记录已不在策略池中"));
            dialog.reject();
            return;
        }
        // The dialog closes only when the edit was applied. After a refused one it stays open,
        // with the fields as typed.
        if (applyStockEdit(now, {code->text(), date->date(), trades->toPlainText()}))
            dialog.accept();
    });
    return execDialog(&dialog);
}
