/*
 * Shows the strategy pools and their stocks as a tree, and keeps names, icons, check flags, order
 * and share marks in step with what the user does. The tree is loaded from its XML file on
 * construction and saved after a name edit and on destruction, while the order of stocks goes to a
 * database table per pool. Changes to a node come back through onItemChanged, so setters that run
 * inside it depend on unchanged values not repeating the signal. New pool ids are checked against
 * both the nodes and the database tables.
 */
#include "favorites.h"

#include "customtreewidgetitem.h"
#include "globals.h"
#include "prompts.h"
#include "treeicons.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace {

// The trees alive now (one in the program); a node being deleted is
// dropped from each.
QList<Favorites *> &liveTrees()
{
    // A local static is made at first use, so the list exists before the first tree is added to
    // it.
    static QList<Favorites *> trees;
    return trees;
}

// Draws no focus rectangle.
class NoFocusRectDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option is const, so the focus bit is cleared in a copy. drawRow does the same for
        // the row as a whole.
        QStyleOptionViewItem plain(option);
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

QColor branchColor()
{
    switch (skinIndex) {
    case 0:
        return QColor(0xdc, 0xdc, 0xdc);
    case 2:
        return QColor(0x3a, 0x3a, 0x3a);
    default:
        return QColor(0x60, 0x00, 0x00);
    }
}

// Every node below root, depth first.
template<typename F>
void forEachNode(QTreeWidgetItem *root, const F &f)
{
    // f sees a node before its children. It must not remove or move nodes, as the loop walks the
    // live child list by index.
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem *child = root->child(i);
        f(child);
        forEachNode(child, f);
    }
}

} // namespace

Favorites::Favorites(QWidget *parent)
    : QTreeWidget(parent)
{
    initTacticIcons();
    liveTrees().append(this);

    // A single-shot timer of 0 ms fires once control is back in the event loop, so a pending click
    // is handled after the events now being processed.
    clickDelayTimer = new QTimer(this);
    clickDelayTimer->setSingleShot(true);
    clickDelayTimer->setInterval(0);
    connect(clickDelayTimer, &QTimer::timeout, this, &Favorites::onPendingClick);

    setContextMenuPolicy(Qt::CustomContextMenu);
    buildContextMenu();
    setAlternatingRowColors(false);
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
    setMidLineWidth(0);
    setIconSize(treeIconSize());
    // Drags are started and taken by hand; the tree paints its own drop line.
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Drag events arrive at the viewport, so it has to accept drops itself although the view's own
    // handling is off.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new NoFocusRectDelegate(this));

    connect(this, &QTreeWidget::currentItemChanged, this, &Favorites::onCurrentItemChanged);
    connect(this, &QTreeWidget::itemClicked, this, &Favorites::onItemClicked);
    connect(this, &QTreeWidget::itemExpanded, this, &Favorites::On_DouClickedTreeOpen_Slots);
    connect(this, &QTreeWidget::itemCollapsed, this, &Favorites::On_DouClickedTreeClose_Slots);
    connect(this, &QTreeWidget::itemChanged, this, &Favorites::onItemChanged);

    poolPickedInTree = false;
    loadTreeXml(treeFilePath());
}

// The order matters. The tree is saved while it still has its nodes, since saving after clear
// would write an empty tree. It leaves the list of live trees last, because nodes deleted by clear
// are still dropped from the trees in that list.
Favorites::~Favorites()
{
    closeFavDatabase();
    saveTreeXml(treeFilePath());
    // The nodes go while the tree can still forget them, and quietly: the
    // host may be going too.
    blockSignals(true);
    clickDelayTimer->stop();
    clear();
    liveTrees().removeAll(this);
}

// Compares addresses and does not look into node, so it can be called while the node is being
// destroyed. Without it, later clicks or drops could use a pointer to a deleted node.
void Favorites::forgetNode(const CustomTreeWidgetItem *node)
{
    if (tacticPoolItem == node)
        tacticPoolItem = nullptr;
    for (Favorites *tree : liveTrees()) {
        if (tree->lastClickedItem == node)
            tree->lastClickedItem = nullptr;
        if (tree->dragItem == node)
            tree->dragItem = nullptr;
    }
}

QSize Favorites::treeIconSize() const
{
    // 14 pixels times the scale, cut to a whole number and at least 12: a scale of 1.5 gives 21, a
    // scale of 0.5 gives 12 instead of 7.
    const int s = std::max(12, int(14 * uiScaleFactor));
    return QSize(s, s);
}

int Favorites::uiScaled(double n)
{
    return int(n * uiScaleFactor);
}

bool Favorites::containsNode(const QTreeWidgetItem *item) const
{
    // A node taken out of the tree has no tree widget, so it gives false, as a null item does.
    return item && item->treeWidget() == this;
}

void Favorites::setItemForeground(QTreeWidgetItem *item)
{
    auto *node = treeNode(item);
    if (!node)
        return;
    if (skinIndex == 0) {
        // An empty value removes the node's own colour, so the skin's normal text colour applies
        // again after a change from another skin.
        node->setData(0, Qt::ForegroundRole, QVariant());
        return;
    }
    node->setForeground(0, QBrush(node->isStock ? QColor(0xd0, 0xd4, 0xda) : QColor(0x3e, 0xa6, 0xff)));
}

void Favorites::updateItemIcon(QTreeWidgetItem *item, const QSize &size)
{
    auto *node = treeNode(item);
    if (!node)
        return;
    // The first match wins: stock, then shared pool, then plain folder. A shared pool therefore
    // shows its link or pending-change icon whether it is open or closed. Setting the icon raises
    // itemChanged for column 0, which leaves the name and check flags alone.
    QString path;
    if (node->isStock)
        path = QStringLiteral(":/icon/svg/stick.svg");
    else if (node->data(0, SharedRole).toBool())
        path = node->data(0, ShareDirtyRole).toBool() ? QStringLiteral(":/icon/svg/synchronize.svg")
                                                       : QStringLiteral(":/icon/svg/link.svg");
    else
        path = node->expanded ? QStringLiteral(":/icon/svg/folder-open.svg")
                              : QStringLiteral(":/icon/svg/folder-plus.svg");
    node->setIcon(0, tintedSvgIcon(path, itemIconColor(node), size));
}

void Favorites::setItemMarkColor(QTreeWidgetItem *item, const QString &name)
{
    auto *node = treeNode(item);
    if (!node)
        return;
    // The colour is stored before the icon is drawn again, because the tint is worked out from the
    // node.
    node->markColor = storedMarkColorName(name);
    setItemForeground(node);
    updateItemIcon(node, iconSize());
}

void Favorites::refreshItemStyles()
{
    const QSize size = iconSize();
    forEachNode(invisibleRootItem(), [&](QTreeWidgetItem *item) {
        setItemForeground(item);
        updateItemIcon(item, size);
    });
    viewport()->update();
}

void Favorites::On_DouClickedTreeOpen_Slots(QTreeWidgetItem *item)
{
    setPoolExpanded(item, true);
}

void Favorites::On_DouClickedTreeClose_Slots(QTreeWidgetItem *item)
{
    setPoolExpanded(item, false);
}

void Favorites::setPoolExpanded(QTreeWidgetItem *item, bool expanded)
{
    auto *node = treeNode(item);
    if (!node || node->isStock)
        return;
    // The node keeps its own flag because updateItemIcon chooses the open or closed folder from
    // it, not from the view.
    node->expanded = expanded;
    updateItemIcon(node, iconSize());
}

void Favorites::commitData(QWidget *editor)
{
    // An emptied name is dropped: the pool keeps its name.
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->text().isEmpty())
        return;
    // The base class writes the typed text into the node, which runs onItemChanged at once. The
    // name is therefore already cleaned and copied to the node when the tree is saved.
    QTreeWidget::commitData(editor);
    saveTreeXml(treeFilePath());
}

void Favorites::onItemChanged(QTreeWidgetItem *item, int column)
{
    auto *node = treeNode(item);
    if (!node || node->isStock)
        return;
    // A typed or pasted name is cleaned like any other; setText comes back
    // here with the clean text.
    const QString clean = xmlSafeText(node->text(0));
    // setText raises itemChanged again, and that inner call stores the name, so this one stops
    // here. xmlSafeText has to leave its own output unchanged, or the calls would not end.
    if (clean != node->text(0)) {
        node->setText(0, clean);
        return;
    }
    // Icon and colour changes arrive here too; comparing with the stored name keeps them from
    // marking a shared pool as changed.
    if (node->name != clean) {
        node->name = clean;
        // The name travels in the shared pool's document.
        markShareDirty(node);
    }
    // Only a change of the check flag itself goes down the branch: an icon
    // or text change must not overwrite the sub-pools' stored flags.
    if (column == 1)
        setCheckStateRecursive(node, node->checkState(1));
}

void Favorites::setCheckStateRecursive(QTreeWidgetItem *item, Qt::CheckState state)
{
    auto *node = treeNode(item);
    if (!node || node->isStock)
        return;
    // Setting a new state raises itemChanged for column 1, which enters this method again for the
    // same node. That ends because Qt raises no signal when the state is already the one being
    // set.
    node->setCheckState(1, state);
    for (int i = 0; i < node->childCount(); ++i)
        setCheckStateRecursive(node->child(i), state);
}

// Collects the ids of the pools in the tree and the names of the tables in the database. Stocks
// are left out, since tables are named by pool ids. If the tables cannot be listed, tablesRead
// stays unset and tablesError holds the reason.
void Favorites::gatherNodeIds(NodeIds &ids) const
{
    forEachNode(invisibleRootItem(), [&](QTreeWidgetItem *item) {
        auto *node = treeNode(item);
        if (node && !node->isStock)
            ids.used.insert(node->id);
    });
    // A table left behind by a pool that is gone would show its rows in the
    // new pool.
    QSqlQuery query(favDb);
    if (!favDb.isOpen() || !query.exec(QStringLiteral("select name from sqlite_master where type='table'"))) {
        ids.tablesError = favDb.isOpen() ? query.lastError().text() : QStringLiteral("策略池数据库未打开");
        return;
    }
    while (query.next())
        ids.tables.insert(query.value(0).toString());
    ids.tablesRead = true;
}

int Favorites::takeNodeId(NodeIds &ids)
{
    // With next at 1, ids 1 and 2 in the tree and a table left for 3, this returns 4 and moves
    // next to 5. Recording the id at once keeps a batch from handing it out twice.
    for (int id = ids.next;; ++id) {
        if (ids.used.contains(id) || ids.tables.contains(poolTableName(id)))
            continue;
        ids.used.insert(id);
        ids.next = id + 1;
        return id;
    }
}

// Outside a batch each call scans the tree and database afresh; inside one, the calls share a
// single scan. Returns -1 when the tables could not be read, and error may be null.
int Favorites::nextNodeId(QString *error)
{
    NodeIds single;
    NodeIds &ids = nodeIdBatch ? *nodeIdBatch : single;
    if (!nodeIdBatch)
        gatherNodeIds(ids);
    // An id whose table could not be seen may be a table's left behind.
    if (!ids.tablesRead) {
        if (error)
            *error = ids.tablesError;
        return -1;
    }
    return takeNodeId(ids);
}

// Saves a full scan for each id when many pools are made. Pools or tables that appear during the
// batch without an id from nextNodeId are not seen, so endNodeIdBatch has to follow once the work
// is done.
void Favorites::beginNodeIdBatch()
{
    nodeIdBatch = std::make_unique<NodeIds>();
    gatherNodeIds(*nodeIdBatch);
}

void Favorites::endNodeIdBatch()
{
    nodeIdBatch.reset();
}

// Joins the names from the root down: pool C in B in A gives "A/B/C". A null item gives an empty
// text.
QString Favorites::poolPath(const QTreeWidgetItem *item)
{
    const auto *node = dynamic_cast<const CustomTreeWidgetItem *>(item);
    if (!node)
        return QString();
    if (!node->parent())
        return node->name;
    return poolPath(node->parent()) + QLatin1Char('/') + node->name;
}

int Favorites::nodeDepth(const QTreeWidgetItem *item)
{
    // Counts the item itself, so a root pool is at 1, its child at 2, and a null item at 0.
    int depth = 0;
    for (; item; item = item->parent())
        ++depth;
    return depth;
}

void Favorites::moveItemUp(bool oneStep)
{
    moveCurrentItem(true, oneStep);
}

void Favorites::moveItemDown(bool oneStep)
{
    moveCurrentItem(false, oneStep);
}

void Favorites::moveCurrentItem(bool up, bool oneStep)
{
    auto *node = treeNode(currentItem());
    if (!node)
        return;
    QTreeWidgetItem *parent = node->parent();
    if (!parent) {
        Prompts::instance().warning(this, QStringLiteral("失败"), QStringLiteral("无法移动根策略池！"));
        return;
    }
    const int i = parent->indexOfChild(node);
    const int n = parent->childCount();
    // With 4 children and the node at 2, one step up gives 1, all the way up 0, and all the way
    // down 3. A single step past either end returns early.
    int target;
    if (up) {
        if (oneStep && i <= 0)
            return;
        target = oneStep ? i - 1 : 0;
    } else {
        if (oneStep && i >= n - 1)
            return;
        target = oneStep ? i + 1 : n - 1;
    }
    if (target != i) {
        // Taking the current node out makes a neighbour current for a
        // moment: that is no click on it.
        const QSignalBlocker quiet(this);
        // The target needs no correction after the removal: moving b in a, b, c, d to index 2
        // leaves a, c, d and then gives a, c, b, d. The blocker silences the tree widget's
        // signals, not its model's, so the view still follows the move.
        parent->takeChild(i);
        parent->insertChild(target, node);
        setCurrentItem(node);
    }
    // The stock order is written to the pool's table even if the node was already at the end asked
    // for.
    if (node->isStock) {
        if (auto *pool = treeNode(parent))
            writeSortOrder(pool, poolTableName(pool->id));
    }
    // The order of the children is part of the shared pool's document.
    if (target != i)
        markShareDirty(parent);
}

void Favorites::markShareDirty(QTreeWidgetItem *item)
{
    // Goes on to the root, since a pool's content is also part of every shared pool above it. With
    // A and C shared in A/B/C, a change in C marks both and passes over B.
    for (QTreeWidgetItem *at = item; at; at = at->parent()) {
        if (!at->data(0, SharedRole).toBool())
            continue;
        at->setData(0, ShareDirtyRole, true);
        updateItemIcon(at, iconSize());
    }
}

void Favorites::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    // The row is painted first, so that the drop line lies on top of it.
    QTreeWidget::drawRow(painter, plain, index);
    if (!dropIndex.isValid() || index != QModelIndex(dropIndex))
        return;
    const QRect line = option.rect;
    // The line runs along the edge of the target row where the dragged node would go in: the top
    // edge for above, the bottom edge for below.
    const int y = dropAbove ? line.top() : line.bottom();
    painter->save();
    painter->setPen(QPen(Qt::red, 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawLine(line.left(), y, line.right(), y);
    painter->restore();
}

// Draws the whole branch area without calling the base class: one vertical line for each level
// above the node, and a triangle if it has children. Top-level rows have depth 0 and get no lines.
void Favorites::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    int depth = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++depth;
    const QColor colour = branchColor();
    painter->save();
    painter->setPen(QPen(colour, 1, Qt::SolidLine));
    // At least 1, so that the lines still move to the right when the indentation is 0. With a step
    // of 20 they stand 10, 30, 50 pixels from the left edge.
    const int step = std::max(indentation(), 1);
    const int half = step / 2;
    int x = rect.left() + half;
    for (int level = 0; level < depth; ++level) {
        painter->drawLine(x, rect.top(), x, rect.bottom());
        x += step;
    }
    if (model()->hasChildren(index)) {
        // The triangle grows with the indentation: a step of 30 gives s 10, h 5 and t 3. It is
        // centred half a step from the right edge, and points down when the node is open, right
        // when closed.
        const int s = std::max(step / 3, 6);
        const int h = s / 2;
        const int t = s / 3;
        const int rx = rect.right() - half;
        const int cy = rect.center().y();
        QPolygon triangle;
        if (isExpanded(index))
            triangle << QPoint(rx - h, cy - t) << QPoint(rx + h, cy - t) << QPoint(rx, cy + h);
        else
            triangle << QPoint(rx - t, cy - h) << QPoint(rx - t, cy + h) << QPoint(rx + h, cy);
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawPolygon(triangle);
    }
    painter->restore();
}
