// The 寻迹 tab's case search, opening a case, the query row over the
// limit-up history, and the trade marks of the selected tactic stock.

#include "histroypage.h"

#include "customtreewidgetitem.h"
#include "favorites.h"
#include "favstore.h"
#include "globals.h"
#include "limituprow.h"
#include "pairview.h"
#include "prompts.h"
#include "replayresultitemwidget.h"
#include "stocksqlmng.h"
#include "trademarks.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>
#include <QVariant>

namespace {

constexpr int minimumRowWidth = 120;

// The pool node with this id, depth first; null when none.
CustomTreeWidgetItem *findPoolNode(QTreeWidgetItem *item, int poolId)
{
    CustomTreeWidgetItem *node = treeNode(item);
    if (!node || node->isStock)
        return nullptr;
    if (node->id == poolId)
        return node;
    for (int i = 0; i < item->childCount(); ++i) {
        if (CustomTreeWidgetItem *found = findPoolNode(item->child(i), poolId))
            return found;
    }
    return nullptr;
}

} // namespace

void HistroyPage::connectTacticSearch()
{
    connect(replayList, &QListWidget::itemPressed, this, &HistroyPage::onReplayItemPressed);
    connect(replayList->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { QTimer::singleShot(0, this, &HistroyPage::relayoutTacticResults); });
    connect(featureSearchButton, &QPushButton::clicked, this, &HistroyPage::queryLimitupsByFeature);
    connect(nameSearchButton, &QPushButton::clicked, this, &HistroyPage::queryLimitupsByName);
    connect(reasonSearchButton, &QPushButton::clicked, this, &HistroyPage::queryLimitupsByReason);
}

// --- Search -----------------------------------------------------------------------------

void HistroyPage::searchFromReplayBox()
{
    searchTactics(replaySearchEdit->text(), QString(), QString());
}

void HistroyPage::searchTactics(const QString &keyword, const QString &code, const QString &name)
{
    lastTacticSearch = keyword.trimmed();
    if (lastTacticSearch.isEmpty()) {
        tacticResults.clear();
        showTacticPlaceholder(QStringLiteral("请输入股票名称或代码"));
        return;
    }
    QString error;
    tacticResults = findTacticRecords(lastTacticSearch, code.trimmed(), name.trimmed(), &error);
    tacticResultsFound = tacticResults.size();
    // Only what is listed can be opened: the rows keep their places.
    if (tacticResults.size() > MaxTacticResults)
        tacticResults.resize(MaxTacticResults);
    if (!error.isEmpty()) {
        showTacticPlaceholder(QStringLiteral("战法读取失败：%1").arg(error));
        return;
    }
    showTacticResults(lastTacticSearch);
}

void HistroyPage::syncReplayResultsFromExternal(const QString &code, const QString &name)
{
    const QString c = code.trimmed();
    const QString n = name.trimmed();
    const QString keyword = c.isEmpty() ? n : c;
    if (!keyword.isEmpty())
        searchTactics(keyword, c, n);
}

void HistroyPage::showReplaySearchFromExternal(const QString &code, const QString &name)
{
    if (QAbstractButton *trace = leftTabGroup->button(1))
        trace->setChecked(true);
    leftTabStack->setCurrentIndex(1);
    syncReplayResultsFromExternal(code, name);
}

QVector<TacticRecord> HistroyPage::findTacticRecords(const QString &keyword, const QString &code,
                                                     const QString &name, QString *error) const
{
    if (error)
        error->clear();
    if (!favorites)
        return {};
    // Asking SQLite about a missing file would leave an empty one behind.
    if (!favDb.isOpen() || !QFileInfo::exists(favDb.databaseName())) {
        qWarning() << "tactic store missing, nothing searched:" << favDb.databaseName();
        if (error)
            *error = QStringLiteral("战法库不存在或未能打开");
        return {};
    }
    QString failure;
    const QVector<TacticRecord> found = searchTacticPools(favDb, collectTacticPools(favorites),
                                                          TacticSearchTerms::from(keyword, code, name), &failure);
    if (!failure.isEmpty()) {
        qWarning().noquote() << "tactic search failed:" << failure;
        if (error)
            *error = failure;
    }
    return found;
}

// --- Result list ------------------------------------------------------------------------

void HistroyPage::showTacticPlaceholder(const QString &text)
{
    if (!replayList)
        return;
    replayList->clear();
    auto *item = new QListWidgetItem(text);
    item->setFlags(Qt::NoItemFlags);
    item->setTextAlignment(Qt::AlignCenter);
    item->setForeground(QColor(skinIndex == 0 ? QStringLiteral("#5b6472") : QStringLiteral("#b9c0cc")));
    replayList->addItem(item);
}

void HistroyPage::showTacticResults(const QString &keyword)
{
    if (!replayList)
        return;
    replayList->clear();
    if (tacticResults.isEmpty()) {
        showTacticPlaceholder(QStringLiteral("找不到该股票的相关战法：%1").arg(keyword));
        return;
    }
    const int width = std::max(minimumRowWidth, replayList->viewport()->width() - 2);
    for (const TacticRecord &record : qAsConst(tacticResults)) {
        auto *item = new QListWidgetItem;
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        auto *row = new ReplayResultItemWidget(replayList);
        row->record = record;
        row->summary = normalizePlanText(record.plan).trimmed();
        row->refresh();
        row->layoutWidth = width;
        row->setFixedWidth(width);
        row->refresh();
        row->applyTheme();
        item->setSizeHint(QSize(width, row->sizeHint().height()));
        replayList->addItem(item);
        replayList->setItemWidget(item, row);
    }
    if (tacticResultsFound > tacticResults.size()) {
        // Two short lines: the list is as narrow as the room's side panel.
        auto *more = new QListWidgetItem(QStringLiteral("共找到 %1 条战法，只列出前 %2 条\n请输入更具体的关键词")
                                             .arg(tacticResultsFound)
                                             .arg(tacticResults.size()));
        more->setFlags(Qt::NoItemFlags);
        more->setTextAlignment(Qt::AlignCenter);
        more->setForeground(QColor(skinIndex == 0 ? QStringLiteral("#5b6472") : QStringLiteral("#b9c0cc")));
        replayList->addItem(more);
    }
    QTimer::singleShot(0, this, &HistroyPage::relayoutTacticResults);
    if (replayList->count() > 0)
        replayList->setCurrentRow(0);
}

void HistroyPage::relayoutTacticResults()
{
    if (!replayList)
        return;
    const int width = std::max(minimumRowWidth, replayList->viewport()->width() - 2);
    for (int i = 0; i < replayList->count(); ++i) {
        QListWidgetItem *item = replayList->item(i);
        auto *row = dynamic_cast<ReplayResultItemWidget *>(replayList->itemWidget(item));
        if (!row)
            continue;
        row->layoutWidth = width;
        row->setFixedWidth(width);
        row->refresh();
        item->setSizeHint(QSize(width, row->sizeHint().height()));
    }
}

// --- Opening a case ---------------------------------------------------------------------

void HistroyPage::onReplayItemPressed(QListWidgetItem *item)
{
    const int row = item ? replayList->row(item) : -1;
    if (row >= 0 && row < tacticResults.size())
        openTacticResult(tacticResults.at(row));
}

void HistroyPage::openTacticResult(TacticRecord record)
{
    // Taken by value: the shown note's save may show a box, and a search
    // answered inside it refills the list the record came from.
    if (record.code.isEmpty() || record.date.isEmpty() || !favorites)
        return;
    // The shown note is kept first; a case picked while its box was open
    // stands.
    const quint64 load = ++noteLoads;
    keepShownNote();
    if (load != noteLoads)
        return;
    // The case as stored now: the results keep what the search read until
    // the next search, and a stock deleted since gives its row id to the
    // next stock added to the pool.
    const StockPlanRead now = favorites->readStockPlan(record.table, record.rowId);
    if (now.status == StockPlanRead::Failed) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("战法记录未能读出（数据库被占用或无法读取），请稍后再试。"));
        return;
    }
    if (now.status == StockPlanRead::NotFound || now.stock.code.trimmed() != record.code
        || tacticCaseDay(now.startDay, now.stock.endDay) != record.date) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("%1 %2 已不在策略池中（已删除或已修改），请重新查询。")
                                        .arg(record.date, record.name));
        return;
    }
    record.plan = now.text;

    tacticPoolTable = record.table;
    tacticCode = record.code;
    tacticName = record.name;
    tacticDate = record.date;
    tacticPoolName = record.poolPath;
    tacticRowId = record.rowId;
    tacticIsStock = true;
    tacticItemText = record.name;
    tacticStartDay = record.date;
    tacticEndDay = record.date;
    tacticNote = record.plan;

    tacticPoolItem = nullptr;
    for (int i = 0; i < favorites->topLevelItemCount() && !tacticPoolItem; ++i)
        tacticPoolItem = findPoolNode(favorites->topLevelItem(i), record.poolId);
    if (tacticPoolItem) {
        QTreeWidgetItem *current = tacticPoolItem;
        for (int i = 0; i < tacticPoolItem->childCount(); ++i) {
            const CustomTreeWidgetItem *leaf = treeNode(tacticPoolItem->child(i));
            if (leaf && leaf->isStock && leaf->id == record.rowId) {
                current = tacticPoolItem->child(i);
                break;
            }
        }
        // Only selected: a tree click would show the case a second time and
        // send it over the link again.
        const QSignalBlocker quiet(favorites);
        tacticPoolItem->setExpanded(true);
        favorites->setCurrentItem(current);
    }

    // The note as its row holds it now (read again by the editor).
    if (!loadNote(record.plan, NoteSource::LocalStock))
        return;
    showenergy(record.date);
    showTacticCaseOnCharts(record);
    emit telltdx(record.code);
    emit showhistryfeature(record.date);
}

void HistroyPage::showTacticCaseOnCharts(const TacticRecord &record)
{
    // The case comes from the tactic pools, so its trades are shown as a
    // tree click shows them.
    chartCmdFromPool = 1;
    showStockAtDateWith(record.code, record.name, record.date, [this](PairView *view) { refreshTradeMarkers(view); });
}

// --- Query row over the limit-up history ------------------------------------------------

void HistroyPage::queryLimitupsByName()
{
    queryLimitupsByText(QStringLiteral("请在左侧输入框输入股票名称或代码！"),
                        [](StockSqlMng &sql, const QString &text) { return sql.searchLimitupsByName(text); });
}

void HistroyPage::queryLimitupsByReason()
{
    queryLimitupsByText(QStringLiteral("请在左侧输入框输入涨停原因关键词！"),
                        [](StockSqlMng &sql, const QString &text) { return sql.searchLimitupsByReason(text); });
}

void HistroyPage::queryLimitupsByText(const QString &emptyWarning,
                                      const std::function<bool(StockSqlMng &, const QString &)> &search)
{
    const QString text = energySearchEdit->text().trimmed();
    if (text.isEmpty()) {
        Prompts::instance().warning(this, QStringLiteral("提示"), emptyWarning);
        energySearchEdit->setFocus();
        return;
    }
    StockSqlMng sql;
    if (!search(sql, text)) {
        warnLimitupSearchFailed();
        return;
    }
    refreshHisLimitupTable();
}

void HistroyPage::warnLimitupSearchFailed()
{
    Prompts::instance().warning(this, QStringLiteral("提示"),
                                QStringLiteral("涨停数据读取失败（数据库可能正被其他程序占用），请稍后再试。"));
}

void HistroyPage::queryLimitupsByFeature()
{
    const QString input = energySearchEdit->text();
    const QString tactic = tacticBox->currentText();
    QStringList words;
    if (tactic == QStringLiteral("仅按特征")) {
        if (input.isEmpty()) {
            Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("尚未输入特征！"));
            return;
        }
        words << input;
    } else {
        words << tactic;
        if (!input.isEmpty())
            words << input;
    }
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    const bool read = sixDigits.match(words.constLast()).hasMatch()
                          ? StockSqlMng().searchLimitupsByCode(words.constLast())
                          : StockSqlMng().searchLimitupsByContent(words);
    if (!read) {
        warnLimitupSearchFailed();
        return;
    }
    refreshHisLimitupTable();
}

// --- Trade marks ------------------------------------------------------------------------

void HistroyPage::refreshTradeMarkers(PairView *view)
{
    if (!view)
        return;
    const QString shown = view->code();
    // A pool row is a stock's: an index with its digits shows none of its trades.
    if (chartCmdFromPool != 1 || !tacticIsStock || tacticPoolTable.isEmpty() || tacticRowId <= 0
        || tacticCode.isEmpty() || shown.isEmpty() || shown != tacticCode || view->isIndexView()
        || !isPoolTableName(tacticPoolTable)) {
        view->clearTradeRecords();
        return;
    }
    QSqlQuery query(favDb);
    query.prepare(QStringLiteral("SELECT trades, code FROM %1 WHERE id = :id").arg(tacticPoolTable));
    query.bindValue(QStringLiteral(":id"), tacticRowId);
    QVector<TradeMark> marks;
    QString error;
    // The row as it is now: one edited to another stock since it was
    // picked holds that stock's trades.
    if (query.exec() && query.next() && query.value(1).toString().trimmed() == shown) {
        const QString trades = query.value(0).toString();
        if (!trades.trimmed().isEmpty() && parseTradeMarks(trades, marks, error)) {
            view->setTradeRecords(marks);
            return;
        }
    }
    view->clearTradeRecords();
}

QVector<TradeMark> HistroyPage::readFollowTradeMarks(const QString &trades)
{
    // A followed pool's text that does not read shows no marks at all.
    QVector<TradeMark> marks;
    QString error;
    if (!parseTradeMarks(trades, marks, error))
        marks.clear();
    return marks;
}
