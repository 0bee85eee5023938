// Drag and drop on the tactic-pool tree: leaves and pools dragged out,
// watchlist pools and single stocks dropped in, leaves moved between pools.

#include "favorites.h"

#include "customtreewidgetitem.h"
#include "dragpayloads.h"
#include "globals.h"
#include "markettime.h"
#include "prompts.h"
#include "stocktable.h"

#include <QApplication>
#include <QDate>
#include <QDebug>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QSqlError>

namespace {

// The limit is inclusive: 30 distinct codes pass and 31 are refused. checkDropCodes counts before
// the six-character filter, so a malformed code still takes up one of the 30 places.
constexpr int kMaxDropCodes = 30;

// The title is built once and lives until the program ends, which is why a reference to it can be
// returned.
const QString &tipTitle()
{
    static const QString title = QStringLiteral("提示");
    return title;
}

QString rootPoolRefusal()
{
    return QStringLiteral("根节点不能创建战法！");
}

// Trimmed, non-empty, each once (the first kept), in order; with sixOnly
// only codes of exactly six characters.
QStringList distinctCodes(const QStringList &codes, bool sixOnly)
{
    // With sixOnly, the input " 600000", "600000", "", "60000" gives just "600000"; without it,
    // "60000" is kept as well.
    QStringList out;
    QSet<QString> seen;
    for (const QString &raw : codes) {
        // Trimming comes before the duplicate test, so a code with stray spaces counts as the same
        // code.
        const QString code = raw.trimmed();
        if (code.isEmpty() || (sixOnly && code.size() != 6) || seen.contains(code))
            continue;
        seen.insert(code);
        out << code;
    }
    return out;
}

// The pool a drop on item goes into: the item itself for a pool, its parent
// for a stock leaf.
CustomTreeWidgetItem *dropPoolOf(QTreeWidgetItem *item)
{
    auto *node = treeNode(item);
    if (node && node->isStock)
        node = treeNode(node->parent());
    // This second test covers a leaf that has no pool above it. Callers take nullptr to mean that
    // the drop has nowhere to go.
    return node && !node->isStock ? node : nullptr;
}

} // namespace

bool Favorites::parseFavoritePoolPayload(const QMimeData *mime, QString *blockName, QString *displayName,
                                         QStringList *codes)
{
    // The leading :: picks the free function. Without it the name would resolve to this member,
    // which takes the same arguments and would call itself without end.
    return ::parseFavoritePoolPayload(mime, blockName, displayName, codes);
}

// Walks the branch depth first and appends in tree order, so stocks of nested pools are included.
// The list is not cleared first, which the recursion relies on, and the pointers in it still
// belong to the tree.
void Favorites::collectStockLeaves(QTreeWidgetItem *pool, QList<CustomTreeWidgetItem *> &leaves)
{
    if (!pool)
        return;
    for (int i = 0; i < pool->childCount(); ++i) {
        auto *child = treeNode(pool->child(i));
        if (!child)
            continue;
        if (child->isStock)
            leaves << child;
        else
            collectStockLeaves(child, leaves);
    }
}

// The caller owns the returned object. The marker text is set for leaves and pools alike and lets
// isInternalDrop recognise the drag. The other formats depend on the item: a leaf gets the stock
// payload, while a pool gets its codes only when the whole branch has been read and holds at least
// one six-character code.
QMimeData *Favorites::dragMimeData(CustomTreeWidgetItem *item) const
{
    if (!item)
        return nullptr;
    auto *mime = new QMimeData;
    mime->setText(QLatin1String(FavDragMarker));
    if (item->isStock) {
        mime->setData(QLatin1String(FavStockMimeType),
                      favStockPayload(item->code.trimmed(), item->name.trimmed(), item->date.trimmed()));
    } else if (unreadPoolsIn(item) == 0) {
        // A branch whose stocks the store could not give carries none: a
        // watchlist pool would take part of it for the whole.
        QList<CustomTreeWidgetItem *> leaves;
        collectStockLeaves(item, leaves);
        QStringList codes;
        for (const CustomTreeWidgetItem *leaf : qAsConst(leaves))
            codes << leaf->code;
        // The filter just decides whether the format is set at all; the payload itself is built
        // from the codes as collected. A pool without a usable code still drags, with nothing but
        // the marker.
        if (!distinctCodes(codes, true).isEmpty())
            mime->setData(QLatin1String(TacticsPoolMimeType), tacticsPoolPayload(item->text(0), codes));
    }
    return mime;
}

bool Favorites::checkDropCodes(const QStringList &codes, bool showMessage)
{
    // Duplicates and blanks do not count towards the limit: 35 entries with 6 repeats among them
    // are 29 distinct codes and pass.
    if (distinctCodes(codes, false).size() <= kMaxDropCodes)
        return true;
    if (showMessage)
        Prompts::instance().warning(
            this, tipTitle(), QStringLiteral("当前自选股股票池超过30只，不能直接拖入策略池，请先精简后再试。"));
    return false;
}

// Everything that can refuse the drop without touching rows runs first: target, date, number of
// codes, table, names, duplicates. Rows and leaves are then added inside one transaction, and the
// view, sort order and tree file follow only after the commit. True means that at least one stock
// was stored. With showMessages false the outcome is the same, but no box appears.
bool Favorites::importWatchPoolDrop(QTreeWidgetItem *poolItem, const QStringList &codes, const QString &title,
                                    const QString &date, bool showMessages)
{
    const auto warn = [&](const QString &boxTitle, const QString &text) {
        if (showMessages)
            Prompts::instance().warning(this, boxTitle, text);
    };
    const auto inform = [&](const QString &boxTitle, const QString &text) {
        if (showMessages)
            Prompts::instance().information(this, boxTitle, text);
    };

    // The pointer is looked up in this tree before it is used as a node, so an item that is not
    // part of the tree ends the import here.
    auto *pool = containsNode(poolItem) ? treeNode(poolItem) : nullptr;
    if (!pool || pool->isStock)
        return false;
    // A pool without a parent is the root, which holds no stocks itself; dropStock and
    // moveDraggedLeaf refuse it with the same text.
    if (!pool->parent()) {
        warn(tipTitle(), rootPoolRefusal());
        return false;
    }
    if (date.isEmpty()) {
        warn(tipTitle(), QStringLiteral("最新数据日期为空，无法导入到策略池。"));
        return false;
    }
    if (!checkDropCodes(codes, showMessages))
        return false;
    const QStringList candidates = distinctCodes(codes, true);
    if (candidates.isEmpty()) {
        inform(tipTitle(), QStringLiteral("该自选池没有可导入的有效股票。"));
        return false;
    }
    const QString table = poolTableName(pool->id);
    if (!ensurePoolTable(favDb, table)) {
        warn(QStringLiteral("错误"), QStringLiteral("无法创建策略池表"));
        return false;
    }

    const QString path = poolPath(pool);
    QList<StockRecord> records;
    // All names are read before the transaction opens, so an unanswered lookup in the middle of
    // the list leaves no row or leaf to take back.
    for (const QString &code : candidates) {
        StockRecord record;
        record.code = code;
        // Unanswered is not "invalid": the drop is refused as failed.
        QString unread;
        if (!readStockName(code, record.name, &unread)) {
            warn(QStringLiteral("错误"), QStringLiteral("导入失败：") + stockNamesUnreadText(unread));
            return false;
        }
        record.startDay = date;
        record.endDay = date;
        // A code without a name, or one the pool already holds for this day, is left out without
        // failing the rest. Of five candidates with two already stored and one nameless, two are
        // imported.
        if (!record.name.isEmpty() && !stockRowExists(favDb, table, code, date, date))
            records << record;
    }
    if (records.isEmpty()) {
        inform(tipTitle(), QStringLiteral("自选池%1中可导入的股票都已存在于当前策略池，或股票无效。").arg(title));
        return false;
    }

    if (!favDb.transaction()) {
        warn(QStringLiteral("错误"), QStringLiteral("导入失败：数据库事务开启失败"));
        return false;
    }
    QList<QTreeWidgetItem *> added;
    // Takes back both halves of a partial import. Deleting a tree item also detaches it from its
    // parent, so the pool shows the same children as before. It returns false so that a failing
    // step can return its result directly.
    const auto undo = [&](const QString &text) {
        favDb.rollback();
        for (QTreeWidgetItem *leaf : qAsConst(added))
            delete leaf;
        warn(QStringLiteral("错误"), text);
        return false;
    };
    for (const StockRecord &record : qAsConst(records)) {
        int rowId = 0;
        // The row comes before the leaf because the leaf is built with the row id that the insert
        // hands back.
        if (!insertStockRow(favDb, table, record, path, rowId))
            return undo(QStringLiteral("导入失败：写入策略池记录失败"));
        auto *leaf = newStockLeaf(rowId, record.code, date, record.name);
        pool->addChild(leaf);
        added << leaf;
    }
    if (!favDb.commit()) {
        // The error is logged before undo runs, since the rollback is a further call on the same
        // connection and could replace it.
        qDebug() << favDb.lastError().text();
        return undo(QStringLiteral("导入失败：数据库提交失败"));
    }

    pool->setExpanded(true);
    writeSortOrder(pool, table);
    setCurrentItem(pool);
    saveTree();
    markShareDirty(pool);
    // The number shown counts the leaves added, not the codes dropped, so skipped stocks are not
    // included.
    inform(QStringLiteral("完成"),
           QStringLiteral("已将自选池%1中的%2只股票导入到策略池，日期为%3。").arg(title).arg(added.size()).arg(date));
    return true;
}

// ---- starting a drag ----

void Favorites::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A press on empty space clears dragItem, so a later move with the button held starts no
        // drag.
        dragItem = treeNode(itemAt(event->pos()));
        pressPos = event->pos();
    }
    QTreeWidget::mousePressEvent(event);
}

void Favorites::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes. With a start distance of 10, moving 6 right and 5 down
    // gives 11 and starts the drag, while 5 and 5 does not.
    if ((event->buttons() & Qt::LeftButton) && dragItem
        && (event->pos() - pressPos).manhattanLength() > QApplication::startDragDistance()) {
        // Stocks the store could not give before are read now: a pool
        // carries its whole branch. The read adds leaves, it removes none.
        if (!dragItem->isStock)
            readUnreadPools();
        auto *drag = new QDrag(this);
        // The drag object takes ownership of the mime data.
        drag->setMimeData(dragMimeData(dragItem));
        QPixmap image(80, 16);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setPen(Qt::white);
            painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("拖动"));
        }
        drag->setPixmap(image);
        // The hot spot is the centre of the 80 by 16 image, so the label sits in the middle of the
        // cursor.
        drag->setHotSpot(QPoint(40, 8));
        // This call returns only when the drag is over, and a drop on this tree is handled within
        // it. dragItem must therefore stay set until afterwards: moveDraggedLeaf reads it to know
        // which leaf to move.
        execDrag(drag);
        dragItem = nullptr;
        viewport()->update();
    }
    QTreeWidget::mouseMoveEvent(event);
}

Qt::DropAction Favorites::execDrag(QDrag *drag)
{
    return drag->exec(Qt::MoveAction);
}

// ---- hovering ----

QObject *Favorites::dropSource(const QDropEvent *event) const
{
    // Qt gives a null source when the drag comes from another program, so such a drag cannot pass
    // for one of the tree's own.
    return event->source();
}

bool Favorites::isInternalDrop(const QDropEvent *event) const
{
    // Another program may send the marker text too: only the tree's own
    // drags work from dragItem.
    const QObject *source = dropSource(event);
    return (source == this || source == viewport()) && event->mimeData()
           && event->mimeData()->text() == QLatin1String(FavDragMarker);
}

void Favorites::dragEnterEvent(QDragEnterEvent *event)
{
    const QObject *source = dropSource(event);
    // The tree's own drags are let in whatever they carry; dragMoveEvent then decides row by row.
    // Other drags need one of the two formats that dropEvent can handle.
    if (source == this || source == viewport()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        return;
    }
    const QMimeData *mime = event->mimeData();
    if (mime && (mime->hasFormat(QLatin1String(FavoritePoolMimeType)) || mime->hasFormat(QLatin1String(FavStockMimeType))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Favorites::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint pos = event->pos();
    QTreeWidgetItem *over = itemAt(pos);
    // Accepting a position also records the row and the side of it. dropEvent later reads both, so
    // what is stored here decides where a moved leaf lands.
    const auto accept = [&](QTreeWidgetItem *item, bool above) {
        event->acceptProposedAction();
        dropIndex = indexFromItem(item, 0);
        dropAbove = above;
        viewport()->update();
    };
    if (isInternalDrop(event)) {
        if (over && over != dragItem) {
            const QRect row = visualItemRect(over);
            // The upper half of a row means before it, the lower half after it. For a row starting
            // at 40 with height 20, a cursor at 49 is above and one at 50 is below.
            accept(over, pos.y() < row.top() + row.height() / 2);
            return;
        }
        // Below the rows, the last sibling of the dragged item stands in as the target. The cursor
        // must be more than 5 pixels past that row, and the side is fixed to below, so the leaf
        // goes to the end of its own pool.
        QTreeWidgetItem *parent = dragItem ? dragItem->parent() : nullptr;
        if (!over && parent && parent->childCount() > 0) {
            QTreeWidgetItem *last = parent->child(parent->childCount() - 1);
            const QRect row = visualItemRect(last);
            if (row.isValid() && pos.y() > row.bottom() + 5) {
                accept(last, false);
                return;
            }
        }
    }
    const QMimeData *mime = event->mimeData();
    // For these formats the row just names a pool, so the side does not matter. A leaf held over
    // itself also gets here, because it carries the stock format; moveDraggedLeaf refuses that
    // drop.
    if (over && mime
        && (mime->hasFormat(QLatin1String(FavoritePoolMimeType)) || mime->hasFormat(QLatin1String(FavStockMimeType)))) {
        accept(over, false);
        return;
    }
    // With the index cleared, a drop at a refused position finds no remembered row to fall back
    // on.
    dropIndex = QPersistentModelIndex();
    viewport()->update();
    event->ignore();
}

void Favorites::dragLeaveEvent(QDragLeaveEvent *event)
{
    dropIndex = QPersistentModelIndex();
    dropAbove = true;
    viewport()->update();
    QTreeWidget::dragLeaveEvent(event);
}

// ---- dropping ----

void Favorites::dropEvent(QDropEvent *event)
{
    const bool above = dropAbove;
    // Below the last row no item is under the cursor: the row the drop line
    // was drawn on stands for it.
    QTreeWidgetItem *target = itemAt(event->pos());
    if (!target && dropIndex.isValid())
        target = itemFromIndex(dropIndex);
    // The target is resolved before the index is cleared, and the index is cleared before the
    // handlers run, since they can open message boxes and change the tree.
    dropIndex = QPersistentModelIndex();
    viewport()->update();

    // Stays false unless a handler succeeds, and the event is then ignored. The two handlers for
    // outside data accept the event themselves as a copy, while an internal move is accepted here.
    bool done = false;
    const QMimeData *mime = event->mimeData();
    if (isInternalDrop(event)) {
        done = moveDraggedLeaf(target, above);
        if (done) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        }
    } else if (mime && mime->hasFormat(QLatin1String(FavoritePoolMimeType))) {
        done = dropWatchPool(event, target);
    } else if (mime && mime->hasFormat(QLatin1String(FavStockMimeType))) {
        done = dropStock(event, target);
    }
    if (!done)
        event->ignore();
}

bool Favorites::dropWatchPool(QDropEvent *event, QTreeWidgetItem *target)
{
    QString blockName;
    QString displayName;
    QStringList codes;
    if (!parseFavoritePoolPayload(event->mimeData(), &blockName, &displayName, &codes))
        return false;
    auto *pool = dropPoolOf(target);
    if (!pool)
        return false;
    const QString title = displayName.isEmpty() ? blockName : displayName;
    // The stocks get the current data date, not a date from the payload. An empty date is refused
    // inside the import, with a message.
    if (!importWatchPoolDrop(pool, codes, title, currentDataDate.value().trimmed(), true))
        return false;
    // A copy tells the source that its own pool keeps its stocks.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

bool Favorites::dropStock(QDropEvent *event, QTreeWidgetItem *target)
{
    FavStockPayload stock;
    readFavStockPayload(event->mimeData(), &stock);
    auto *pool = dropPoolOf(target);
    if (!pool)
        return false;
    if (!pool->parent()) {
        Prompts::instance().warning(this, tipTitle(), rootPoolRefusal());
        return false;
    }
    // An index's bar carries the digits of a stock: 科创50 would add 000688.
    if (stock.code.size() != 6 || !MarketTime::isDayText(stock.date) || isIndexName(stock.name))
        return false;
    QString name;
    QString unread;
    // The payload's name stands in for an unanswered lookup as for an
    // empty one; without it the stock cannot be named.
    const bool read = readStockName(stock.code, name, &unread);
    if (name.isEmpty())
        name = stock.name;
    if (name.isEmpty()) {
        Prompts::instance().warning(this, tipTitle(),
                                    read ? QStringLiteral("找不到该股票！") : stockNamesUnreadText(unread));
        return false;
    }

    // addPendingStock takes no arguments, so the stock to add is handed over through these
    // members. The note is emptied so that one left from an earlier stock does not stay with this
    // one.
    tacticPoolItem = pool;
    tacticPoolTable = poolTableName(pool->id);
    tacticCode = stock.code;
    tacticName = name;
    tacticDate = stock.date;
    tacticNote.clear();
    // The flag is forced on for this one call and put back whether or not the stock was added, so
    // a drop does not change what was picked before.
    const bool picked = poolPickedInTree;
    poolPickedInTree = true;
    const bool added = addPendingStock();
    poolPickedInTree = picked;
    if (!added)
        return false;
    saveTree();
    markShareDirty(pool);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// Handles a drop within the tree. Only stock leaves move; a dragged pool is refused. A drop on a
// leaf inserts beside it, and a drop on a pool appends. Reordering within one pool is done here,
// while a change of pool goes to moveLeafToPool because the stored row must move too.
bool Favorites::moveDraggedLeaf(QTreeWidgetItem *target, bool above)
{
    auto *leaf = dragItem;
    if (!leaf || !target || target == leaf)
        return false;
    CustomTreeWidgetItem *to = nullptr;
    int position = 0;
    auto *targetNode = treeNode(target);
    if (!targetNode)
        return false;
    if (targetNode->isStock) {
        to = treeNode(targetNode->parent());
        if (!to)
            return false;
        position = to->indexOfChild(targetNode) + (above ? 0 : 1);
    } else {
        to = targetNode;
        position = to->childCount();
    }
    auto *from = treeNode(leaf->parent());
    if (!from || !leaf->isStock)
        return false;
    if (!to->parent()) {
        Prompts::instance().warning(this, tipTitle(), rootPoolRefusal());
        return false;
    }
    if (to != from)
        return moveLeafToPool(leaf, to, position);

    const int t = from->indexOfChild(leaf);
    // The position was counted with the leaf still in place, and taking it out shifts later rows
    // up by one. For A, B, C, D with A dropped below C, the position is 3 and t is 0, so it
    // becomes 2 and the result is B, C, A, D.
    if (position > t)
        --position;
    from->takeChild(t);
    from->insertChild(position, leaf);
    setCurrentItem(leaf);
    writeSortOrder(from, poolTableName(from->id));
    saveTree();
    markShareDirty(from);
    return true;
}

// Expects a leaf that has a parent pool, and a target other than that pool. The tree is touched
// only after the commit, so a failure leaves the leaf where it was.
bool Favorites::moveLeafToPool(CustomTreeWidgetItem *leaf, CustomTreeWidgetItem *to, int position)
{
    auto *from = treeNode(leaf->parent());
    const QString fromTable = poolTableName(from->id);
    const QString toTable = poolTableName(to->id);
    if (!favDb.transaction())
        return false;
    // A stock the target pool holds for the same days stays where it is,
    // without a message.
    StockRecord record;
    int newRowId = 0;
    // The chain stops at the first step that fails, and its order matters. The record must be
    // fetched before it can be checked and inserted, and the old row goes only once the new one is
    // in. deleteStockRow is given just the leaf, so it has to run while the leaf still has its old
    // id and parent.
    const bool stored = ensurePoolTable(favDb, toTable) && ensurePoolTable(favDb, fromTable)
                        && fetchStockRecord(favDb, fromTable, leaf->id, record)
                        && !stockRowExists(favDb, toTable, record.code, record.startDay, record.endDay)
                        && insertStockRow(favDb, toTable, record, poolPath(to), newRowId) && deleteStockRow(leaf)
                        && favDb.commit();
    if (!stored) {
        favDb.rollback();
        return false;
    }

    from->removeChild(leaf);
    // The old id named a row in the source table; from here on the leaf must point at its row in
    // the target table.
    leaf->id = newRowId;
    to->insertChild(qBound(0, position, to->childCount()), leaf);
    setCurrentItem(leaf);
    writeSortOrder(from, fromTable);
    writeSortOrder(to, toTable);
    saveTree();
    markShareDirty(from);
    markShareDirty(to);
    return true;
}
