#pragma once

// A node of the tactic-pool tree: a root pool, a sub-pool or a stock leaf.
//
// Pools keep their structure in fav.xml; their stocks are rows of the table
// "Folder<id>" of fav.sqlite3, one leaf per row (id is then the row id).
// Column 0 holds the text, icon, foreground and (leaves) the tool-tip; the
// share roles sit on column 0 of pools; column 1 holds the pool check flag,
// which the one-column tree never shows.
//
// Deleting a node clears tacticPoolItem and the trees' references to it
// (Favorites::forgetNode), so the current pool never dangles. GUI thread
// only.

#include <QString>
#include <QTreeWidgetItem>

// Item data roles of pools (column 0).
enum ShareRoles {
    ShareIdRole = Qt::UserRole + 700,  // 956, text
    ShareTitleRole,                    // 957, text
    ShareSummaryRole,                  // 958, text
    SharedRole,                        // 959, bool: the pool is shared
    ShareDirtyRole,                    // 960, bool: changed since the last share or sync (not stored)
    // 961, text: hash of the document the server last took (share or sync);
    // kept in the tree file, so a pool changed before the program ended
    // still reads changed at the next start.
    ShareSentHashRole,
};

class CustomTreeWidgetItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    ~CustomTreeWidgetItem() override;

    QString kind;       // "Folder" (the element name of the tree file) for pools, "stock" for leaves
    QString code;       // leaves: six-character code
    QString date;       // leaves: end day "yyyy-MM-dd", may be empty
    QString name;       // pools: the name; leaves: the display text (the bare name after an edit)
    QString desc;       // pools: description, plain text
    QString markColor;  // mark-colour name, lower case, empty for none
    int num = 0;        // pools: kept in the tree file
    int id = 0;         // pools: node id (table "Folder<id>"); leaves: row id
    bool isStock = false;
    bool expanded = false; // pools: shown expanded
    // Pools: the store could not give the pool's stocks when they were read
    // (locked by another program, unreadable): the leaves shown are not all
    // it holds until a later read succeeds.
    bool stocksUnread = false;
    // Never given to another node in this run: what a node held is found
    // again by it, where a new node may have a deleted one's address and id.
    const quint64 serial = nextSerial();

private:
    static quint64 nextSerial();
};

// The node as a tree node, or null.
inline CustomTreeWidgetItem *treeNode(QTreeWidgetItem *item)
{
    return dynamic_cast<CustomTreeWidgetItem *>(item);
}

// Leaf text: "<end day> <name>", or "对标：<name>" without an end day.
QString stockLeafText(const QString &endDay, const QString &name);
// The stock's name a leaf shows: its text without the day in front or the
// "对标：" of a leaf without a day.
QString stockLeafName(const CustomTreeWidgetItem *leaf);
// Leaf tool-tip of a stored row: " 单日收藏" for a one-day interval, else
// " 战法区间尚未建立观察点" without trades, else " 战法区间已存在交易点或观察点".
QString stockLeafToolTip(const QString &startDay, const QString &endDay, const QString &trades);
// The tool-tip of a leaf added while the program runs.
QString singleDayToolTip();

// Item flags of pools: checkable ones are root pools and pools read from the
// tree file; sub-pools made from the menu are not.
Qt::ItemFlags poolItemFlags(bool userCheckable);
