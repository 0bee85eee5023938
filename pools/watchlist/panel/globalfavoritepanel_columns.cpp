// The watchlist panel's pool columns: building and wiring them, paging,
// moving columns and stocks, and creating, renaming and deleting pools.

#include "globalfavoritepanel.h"

#include "clock.h"
#include "favoritepooltablewidget.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "poolscale.h"
#include "pooltable.h"
#include "prompts.h"
#include "tablestyle.h"
#include "watchpoolfiles.h"
#include "watchpoolkeys.h"

#include <QBoxLayout>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QSettings>
#include <QSplitter>
#include <QTimer>

#include <algorithm>


// ---------------------------------------------------------------------------
// Building and wiring the columns

void GlobalFavoritePanel::appendPoolColumn(const QString &blockName, const QString &displayName)
{
    // The container starts without a parent; the splitter takes it over further down. The strip
    // and the table are its children, so the whole column goes when the container goes.
    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("favoritePoolContainer"));
    container->setProperty("xGlobalFavoritePool", true);
    container->setAttribute(Qt::WA_StyledBackground);
    container->setAcceptDrops(true);
    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *label = new FavoriteVerticalPoolLabel(displayName, container);
    auto *table = new FavoritePoolTableWidget(container);
    // No minimum width and an ignored size hint let the splitter squeeze the table to nothing. The
    // container's own minimum, set below to the width of the title strip, is what remains of a
    // collapsed column.
    table->setMinimumWidth(0);
    table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    setUpPoolTable(table, QStringLiteral("favoritePoolTable"), poolScaled(88, 120));
    row->addWidget(label, 0);
    row->addWidget(table, 1);
    container->setMinimumWidth(label->width());

    WatchPoolRecord record;
    record.blockName = blockName;
    record.displayName = displayName;
    record.container = container;
    record.label = label;
    record.table = table;
    // The record must be in the list before the wiring, which walks the list and gives a column
    // its position there as its index.
    pools.append(record);
    splitter->addWidget(container);
    wirePoolColumns();
}

// Callbacks and connections capture the column's index by value, so this must run again after a
// change of the column order; until then a column would act on its neighbour. Running it
// repeatedly does no harm: properties and callbacks are overwritten, old connections are cut
// first, and Qt does not install the same event filter twice.
void GlobalFavoritePanel::wirePoolColumns()
{
    for (int i = 0; i < pools.size(); ++i) {
        const WatchPoolRecord &r = pools.at(i);
        FavoritePoolTableWidget *table = r.table;
        QHeaderView *header = table->horizontalHeader();
        // The index is also stored on the widgets, so code that holds just a widget can find its
        // column, as the drop callback below does with the target table.
        for (QObject *o : {static_cast<QObject *>(r.container), static_cast<QObject *>(table),
                           static_cast<QObject *>(table->viewport()), static_cast<QObject *>(header),
                           static_cast<QObject *>(r.label)})
            o->setProperty("xFavoritePoolIndex", i);
        // Drag events of a scroll area arrive at its viewport, so the viewport has to accept drops
        // and carry the event filter as well.
        table->viewport()->setAcceptDrops(true);
        r.label->setProperty("xFavoritePoolBlockName", r.blockName);
        r.label->setProperty("xFavoritePoolDisplayName", r.displayName);
        r.label->setProperty("xFavoritePoolAllCodes", loadPoolFile(r.blockName, 0));
        r.label->setProperty("xFavoritePoolTitle", true);
        r.label->setAcceptDrops(true);
        for (QObject *o : {static_cast<QObject *>(r.container), static_cast<QObject *>(table),
                           static_cast<QObject *>(table->viewport()), static_cast<QObject *>(r.label)})
            o->installEventFilter(this);

        // The strip uses setActivePool, which also widens a collapsed column; the table callbacks
        // use markActivePool, which leaves the widths alone.
        r.label->onClicked = [this, i] { setActivePool(i); };
        r.label->onDoubleClicked = [this, i] { renamePool(i); };
        // The new row order goes to the codes and the file first, then the quotes are filled for
        // the rows as they now stand.
        table->onRowsReordered = [this, i] {
            markActivePool(i);
            applyPageOrder(i);
            fillPoolQuotes(i);
        };
        table->onRowDroppedOnTable = [this, i](FavoritePoolTableWidget *, int row, FavoritePoolTableWidget *target,
                                               int targetRow) {
            bool ok = false;
            // toInt leaves ok false for a table without the index property, and the drop is then
            // ignored instead of being taken for column 0.
            const int to = target ? target->property("xFavoritePoolIndex").toInt(&ok) : -1;
            if (ok)
                moveStockToPool(i, row, to, targetRow);
        };
        table->onDownAtLastRow = [this, i] { nextPage(i); };
        // The result tells the table whether a page was turned; on the first page it is false.
        table->onUpAtFirstRow = [this, i] { return previousPage(i); };
        // switchActivePoolBy counts from the active pool, so the column that got the key is made
        // active first. Otherwise the step would start from another column.
        table->onLeftKey = [this, i] {
            markActivePool(i);
            switchActivePoolBy(-1, true);
        };
        table->onRightKey = [this, i] {
            markActivePool(i);
            switchActivePoolBy(1, true);
        };
        table->onDragOut = [this](FavoritePoolTableWidget *from, int row) { startStockDrag(from, row); };

        // This cuts all connections from the table to the panel, also ones made elsewhere. Without
        // it a second wiring would run the handlers twice, once with an outdated index. New
        // signals from these two objects to the panel belong below this point.
        disconnect(table, nullptr, this, nullptr);
        disconnect(header, nullptr, this, nullptr);
        // A selection that becomes empty does not activate the pool, so clearing one column's
        // selection cannot take the active mark from another.
        connect(table, &QTableWidget::itemSelectionChanged, this, [this, i] {
            if (validPool(i) && pools.at(i).table->selectionModel()
                && !pools.at(i).table->selectionModel()->selectedRows().isEmpty())
                markActivePool(i);
        });
        connect(table, &QTableWidget::cellPressed, this, [this, i](int row, int) { onCellPressed(i, row); });
        // Setting the current cell in code raises this signal too when the cell changes, so the
        // paging methods below also lead to activateRow.
        connect(table, &QTableWidget::currentCellChanged, this, [this, i](int row) { activateRow(i, row); });
        connect(header, &QHeaderView::sectionClicked, this, [this, i](int section) { onHeaderClicked(i, section); });
        connect(header, &QHeaderView::customContextMenuRequested, this, [this, i, header](const QPoint &pos) {
            showHeaderMenu(i, header->mapToGlobal(pos));
        });
    }
}

// ---------------------------------------------------------------------------
// Paging

int GlobalFavoritePanel::rowsPerPage(int pool) const
{
    return validPool(pool) ? poolRowsPerPage(pools.at(pool).table) : 1;
}

int GlobalFavoritePanel::pageCount(int pool) const
{
    if (!validPool(pool))
        return 1;
    const int r = rowsPerPage(pool);
    // Rounds up: 45 codes at 20 rows give (45 + 19) / 20 = 3 pages. An empty pool gives 19 / 20 =
    // 0, raised to one page, so callers can take a remainder by this count.
    return std::max(1, (int(pools.at(pool).codes.size()) + r - 1) / r);
}

int GlobalFavoritePanel::firstRowOfPage(int pool) const
{
    if (!validPool(pool) || pools.at(pool).page <= 0)
        return 0;
    // The stored page may lie past the end once the table shows more rows. With 45 codes, page 2
    // of 20 rows starts at row 40; at 30 rows there are two pages, so the result is min(2, 1) * 30
    // = 30. The stored page itself stays as it is.
    return std::min(pools.at(pool).page, pageCount(pool) - 1) * rowsPerPage(pool);
}

// Turns forward and wraps around: on page 2 of 3, (2 + 1) % 3 leads back to page 0. The first row
// becomes current, so moving down goes on from the top.
void GlobalFavoritePanel::nextPage(int pool)
{
    if (!validPool(pool) || !pools.at(pool).table || pools.at(pool).table->rowCount() == 0)
        return;
    markActivePool(pool);
    WatchPoolRecord &r = pools[pool];
    // Stamped before the refresh, so the page being built already counts as a recent user action.
    r.lastPagingMs = Clock::monotonicMs();
    r.page = (r.page + 1) % pageCount(pool);
    refreshPoolPage(pool);
    if (r.table->rowCount() > 0) {
        r.table->setCurrentCell(0, 0);
        r.table->selectRow(0);
    }
}

// Unlike nextPage this does not wrap. On the first page it returns false and changes neither the
// active pool nor the paging time.
bool GlobalFavoritePanel::previousPage(int pool)
{
    if (!validPool(pool) || !pools.at(pool).table || pools.at(pool).table->rowCount() == 0
        || pools.at(pool).page <= 0)
        return false;
    markActivePool(pool);
    WatchPoolRecord &r = pools[pool];
    r.page -= 1;
    r.lastPagingMs = Clock::monotonicMs();
    refreshPoolPage(pool);
    // Counted after the refresh, because the number of rows may differ from page to page. The last
    // row becomes current, so moving up continues where the previous page ends.
    const int last = r.table->rowCount() - 1;
    if (last >= 0) {
        r.table->setCurrentCell(last, 0);
        r.table->selectRow(last);
    }
    return true;
}

// Jumps without marking the pool active or stamping the paging time itself, which nextPage and
// previousPage do.
void GlobalFavoritePanel::showEdgePage(int pool, bool last)
{
    if (!validPool(pool) || !pools.at(pool).table)
        return;
    WatchPoolRecord &r = pools[pool];
    const int page = last ? std::max(0, pageCount(pool) - 1) : 0;
    // The page is rebuilt only when it changes; the edge row is made current in both cases.
    if (page != r.page) {
        r.page = page;
        refreshPoolPage(pool);
    }
    const int rows = r.table->rowCount();
    if (rows > 0) {
        const int row = last ? rows - 1 : 0;
        r.table->setCurrentCell(row, 0);
        r.table->selectRow(row);
    }
}

// File names survive a reload, indexes do not. Code that opened a box or rebuilt the columns looks
// its pool up here again, and gets −1 when the pool is gone.
int GlobalFavoritePanel::indexOfBlockName(const QString &blockName) const
{
    for (int i = 0; i < pools.size(); ++i) {
        if (pools.at(i).blockName == blockName)
            return i;
    }
    return -1;
}

void GlobalFavoritePanel::setDropHighlight(int index)
{
    dropHighlightIndex = index;
    // Walking all strips means the one tinted before is cleared in the same pass; −1 matches no
    // column and clears them all.
    for (int i = 0; i < pools.size(); ++i) {
        if (pools.at(i).label)
            pools.at(i).label->setDropHighlight(i == index);
    }
}

// ---------------------------------------------------------------------------
// Moving columns and stocks

void GlobalFavoritePanel::movePoolColumn(int from, int to)
{
    // to may equal the number of columns, which means behind the last one.
    if (!splitter || !validPool(from) || to < 0 || to > pools.size() || from == to)
        return;
    setDropHighlight(-1);
    // The widths are read before the containers move, since inserting widgets may shift them. A
    // count that differs from the pools would give widths to the wrong columns, so the move is
    // dropped.
    const QList<int> sizes = splitter->sizes();
    if (sizes.size() != pools.size())
        return;
    // The active pool is remembered by its file name because its index may shift with the move.
    const QString activeBlock = activeBlockName();
    const WatchPoolRecord moved = pools.takeAt(from);
    // Taking the column out moves those behind it one place forward. Moving A in A B C D to
    // position 3 leaves B C D and inserts at 2, giving B C A D. Moving D to position 1 needs no
    // correction and gives A D B C.
    pools.insert(from < to ? to - 1 : to, moved);
    // insertWidget on a widget the splitter already holds just moves it. Going upwards from 0
    // leaves the containers in the order of the list.
    for (int i = 0; i < pools.size(); ++i)
        splitter->insertWidget(i, pools.at(i).container);
    wirePoolColumns();
    // The widths stay where they were; they do not travel with the pools.
    splitter->setSizes(sizes);
    if (!activeBlock.isEmpty())
        markActivePool(indexOfBlockName(activeBlock));
    savePoolOrder();
    savePoolSizes();
}

bool GlobalFavoritePanel::moveStockToEdge(int pool, int row, bool toEnd)
{
    if (!validPool(pool) || !pools.at(pool).table || row < 0 || row >= pools.at(pool).table->rowCount())
        return false;
    // The row is turned into a code because its number is no position in the file: the table shows
    // one page, and the loaded codes may have been sorted without the file.
    return moveCodeToEdge(pool, poolCodeAt(pools.at(pool).table, row), toEnd);
}

// Works on the list read from the file, not on the loaded codes, which may be sorted or cut at the
// load limit; writing those back would lose stocks or their order.
bool GlobalFavoritePanel::moveCodeToEdge(int pool, const QString &stockCode, bool toEnd)
{
    const QString code = stockCode.trimmed();
    if (!validPool(pool) || !pools.at(pool).table || code.isEmpty())
        return false;
    WatchPoolRecord &r = pools[pool];
    QStringList list;
    QString reason;
    // Without a complete list nothing may be written, as the save replaces the pool's content with
    // this list.
    if (!readPoolForEdit(r.blockName, &list, &reason)) {
        warnUnsaved(this, QStringLiteral("移动股票失败"), reason);
        return false;
    }
    const int found = list.indexOf(code);
    if (found < 0) {
        qInfo().noquote() << QStringLiteral("自选池%1已没有%2，未移动").arg(r.displayName, code);
        return false;
    }
    list.removeAt(found);
    // With a limit of 100 and 149 codes left, the code goes to index 99, the hundredth place. With
    // 29 left, min(99, 29) puts it at the end.
    if (toEnd) // the last place that still loads, not the end of the file
        list.insert(std::min(std::max(0, maxLoadCount() - 1), int(list.size())), code);
    else
        list.prepend(code);
    const QString block = r.blockName;
    if (!savePoolFile(block, list, &reason)) {
        warnUnsaved(this, QStringLiteral("移动股票失败"), reason);
        return false;
    }
    // The column is looked up again by file name. If it is gone the move still counts as done,
    // since the file is written.
    pool = indexOfBlockName(block);
    if (!validPool(pool))
        return true;
    // The move keeps the number of codes, so the page count of the codes loaded so far can pick
    // the last page before the refresh.
    pools[pool].page = toEnd ? std::max(0, pageCount(pool) - 1) : 0;
    refreshPoolPage(pool);
    selectCode(pool, code);
    return true;
}

// Moves a stock between two different pools; a new order within one pool comes through
// onRowsReordered instead. True means that the source file no longer lists the code and the target
// does.
bool GlobalFavoritePanel::moveStockToPool(int source, int row, int target, int targetRow)
{
    if (!validPool(source) || !validPool(target) || source == target || !pools.at(source).table
        || !pools.at(target).table)
        return false;
    const WatchPoolRecord &from = pools.at(source);
    if (row < 0 || row >= from.table->rowCount())
        return false;
    // The stock the row shows now (the drag found its row by its code).
    const QString code = poolCodeAt(from.table, row);
    if (code.isEmpty())
        return false;
    const QString sourceBlock = from.blockName;
    const QString targetBlock = pools.at(target).blockName;
    const QString sourceName = from.displayName;
    const QString targetName = pools.at(target).displayName;
    QString reason;
    // Holds reason by reference, so the box shows the text of the latest failed read or write. It
    // returns false so that a caller can leave in one statement.
    const auto failed = [this, &reason](const QString &message) {
        warnUnsaved(this, message, reason);
        return false;
    };
    QStringList sourceList, targetList;
    if (!readPoolForEdit(sourceBlock, &sourceList, &reason) || !readPoolForEdit(targetBlock, &targetList, &reason))
        return failed(QStringLiteral("移动股票失败"));
    if (!sourceList.contains(code)) {
        qInfo().noquote() << QStringLiteral("自选池%1已没有%2，未移动").arg(from.displayName, code);
        return false;
    }

    const auto arrived = [this, target] {
        markActivePool(target);
        clearPoolSelection(target);
        refreshWatchlistMarks();
    };
    // The target already has the stock, so it just leaves the source. The target file is not
    // written and the stock keeps its place there, whatever row it was dropped on.
    if (targetList.contains(code)) {
        // removeAll, so a code listed twice in the source does not stay behind with its second
        // entry.
        sourceList.removeAll(code);
        const bool saved = savePoolFile(sourceBlock, sourceList, &reason);
        refreshPoolPage(source);
        if (!saved)
            return failed(QStringLiteral("移动股票失败"));
        arrived();
        return true;
    }
    const int limit = maxLoadCount();
    // Checked before either file is written, so a full target leaves both pools as they were.
    if (targetList.size() >= limit) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("目标股票池最多只允许加载 %1 只股票，超出的股票已丢弃。").arg(limit));
        return false;
    }
    sourceList.removeAll(code);
    // The drop row counts within the visible page. With 20 rows a page, page 1 showing and
    // targetRow 5, the code goes to 20 + 5 = 25. A row below 1 means the top of the page, and a
    // row past the table is cut to its row count.
    const int pageStart = firstRowOfPage(target);
    int p = targetRow < 1 ? pageStart : pageStart + std::min(pools.at(target).table->rowCount(), targetRow);
    // The page start comes from the loaded codes, but the list from the file, which may be shorter
    // by now; the clamp keeps the insertion inside it.
    targetList.insert(std::clamp(p, 0, int(targetList.size())), code);
    // The target first: a failed source write leaves a copy, never a loss.
    const bool targetSaved = savePoolFile(targetBlock, targetList, &reason);
    // The source is written only after the target was saved; when the target fails, the stock
    // stays where it was.
    const bool saved = targetSaved && savePoolFile(sourceBlock, sourceList, &reason);
    // Both columns are refreshed before the results are examined, so a failure also leaves them
    // showing what the files hold.
    refreshPoolPage(source);
    refreshPoolPage(target);
    if (!targetSaved)
        return failed(QStringLiteral("移动股票失败"));
    if (!saved)
        return failed(QStringLiteral("移动股票失败：%1已加入%2，仍留在%3").arg(code, targetName, sourceName));
    arrived();
    return true;
}

int GlobalFavoritePanel::choosePool(int preferred)
{
    if (pools.isEmpty())
        return -1;
    // A line per pool: two files may show one name (qrfav_.blk and
    // qrfav_自选池.blk are both 自选池), those lines then carry the file's.
    QStringList names;
    QStringList blocks;
    for (const WatchPoolRecord &r : pools) {
        names.append(r.displayName);
        blocks.append(r.blockName);
    }
    QStringList items;
    for (int i = 0; i < names.size(); ++i) {
        items.append(names.count(names.at(i)) > 1
                         ? QStringLiteral("%1（%2.blk）").arg(names.at(i), blocks.at(i))
                         : names.at(i));
    }
    // Preselects the wished pool, else the active one, else the first.
    const int current = validPool(preferred) ? preferred : validPool(active) ? active : 0;
    QString chosen;
    if (!Prompts::instance().getItem(this, QStringLiteral("选择股票池"), QStringLiteral("拖入到："), items, current,
                                     &chosen)
        || chosen.isEmpty())
        return -1;
    // items and blocks were filled in the same order, so the chosen line's position also finds the
    // file name.
    const int at = items.indexOf(chosen);
    // The box runs an event loop: the columns may have been read again.
    return at < 0 ? -1 : indexOfBlockName(blocks.at(at));
}

// ---------------------------------------------------------------------------
// Creating, renaming and deleting pools

QString GlobalFavoritePanel::askPoolName(const QString &title, const QString &defaultText)
{
    // text goes into the box as the default and comes back as the answer. Callers treat an empty
    // result as a stop, so a name that is cleaned away entirely acts like a cancel.
    QString text = defaultText;
    if (!Prompts::instance().getText(this, title, QStringLiteral("名称："), &text))
        return QString();
    return cleanPoolName(text.trimmed());
}

void GlobalFavoritePanel::createPool()
{
    if (pools.size() >= MaxPools) {
        Prompts::instance().warning(this, QStringLiteral("新增股票池"),
                                    QStringLiteral("股票池最多 %1 个，请先删除不用的股票池。").arg(MaxPools));
        return;
    }
    const QString name = askPoolName(QStringLiteral("新增股票池"), QStringLiteral("新股票池"));
    if (name.isEmpty())
        return;
    // The file name may differ from the typed name, so the new pool is found by block from here
    // on.
    const QString block = uniqueBlockName(name, QString());
    QString reason;
    if (!poolFileWritable(block, &reason)) {
        warnUnsaved(this, QStringLiteral("股票池创建失败"), reason);
        return;
    }
    QFile file(poolFilePath(block));
    // NewOnly: an existing pool is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly)) {
        warnUnsaved(this, QStringLiteral("股票池创建失败"), file.errorString());
        return;
    }
    // Opening has already created the file; a new pool is simply an empty one.
    file.close();
    // The new pool has a column, and so an index, only after the reload.
    loadPools();
    markActivePool(indexOfBlockName(block));
}

void GlobalFavoritePanel::deleteActivePool()
{
    if (!validPool(active))
        return;
    // Copies: the pools may be reloaded, and another made active, while the
    // question is open. The pool named in it is the one removed.
    const QString block = pools.at(active).blockName;
    const QString display = pools.at(active).displayName;
    if (!Prompts::instance().confirm(this, QStringLiteral("删除股票池"),
                                     QStringLiteral("确定删除股票池：%1 ?").arg(display)))
        return;
    if (indexOfBlockName(block) < 0) {
        qInfo().noquote() << QStringLiteral("股票池%1已不在列表中，未删除").arg(display);
        return;
    }
    // A removal that fails leaves the pool, listed again by the reload.
    QFile::remove(poolFilePath(block));
    loadPools();
}

void GlobalFavoritePanel::renamePool(int index)
{
    // Makes the double-clicked pool active first, as the rest works on the active one.
    markActivePool(index);
    if (!validPool(active))
        return;
    const QString oldBlock = pools.at(active).blockName;
    const QString name = askPoolName(QStringLiteral("重命名股票池"), pools.at(active).displayName);
    // The pools may have been reloaded while the box was open.
    if (name.isEmpty() || !validPool(active) || pools.at(active).blockName != oldBlock
        || name == pools.at(active).displayName)
        return;
    // The old file name is passed along so that the pool's own file can be told from a foreign
    // one. Getting the old name back means there is nothing to rename on disk.
    const QString newBlock = uniqueBlockName(name, oldBlock);
    if (newBlock == oldBlock)
        return;
    QString reason;
    if (!poolFileWritable(newBlock, &reason)) {
        warnUnsaved(this, QStringLiteral("股票池重命名失败"), reason);
        return;
    }
    QFile file(poolFilePath(oldBlock));
    // QFile::rename fails when the new name already exists, so another pool's file is not
    // replaced.
    if (!file.rename(poolFilePath(newBlock))) {
        warnUnsaved(this, QStringLiteral("股票池重命名失败"), file.errorString());
        return;
    }
    // The renamed pool keeps its column and stays active.
    if (tradeSettings) {
        // The order must be corrected before loadPools reads it. With the old name still in it,
        // the renamed file would count as unlisted and its column would move behind the ordered
        // ones.
        QStringList order = tradeSettings->value(WatchPoolKeys::poolOrder).toStringList();
        std::replace(order.begin(), order.end(), oldBlock, newBlock);
        tradeSettings->setValue(WatchPoolKeys::poolOrder, order);
        tradeSettings->setValue(WatchPoolKeys::activePool, newBlock);
    }
    loadPools();
    markActivePool(indexOfBlockName(newBlock));
}
