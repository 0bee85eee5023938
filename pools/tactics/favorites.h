#pragma once

// The tactic-pool tree: the user's root pools, sub-pools and saved stocks
// (stock leaves), shown in the training room.
//
// The pool structure lives in <appdir>/data/fav.xml, read once when the tree
// is made and written whole after each change of the structure and at the
// end; each pool's stocks are the rows of its table in fav.sqlite3 (see
// favstore.h), written at once by every change. The host opens the store
// (openFavDatabase) before it makes the tree and hides the header, keeps one
// column and stretches it; the tree closes the store when destroyed.
//
// A click on a pool makes it the current pool (tacticPoolItem, the target of
// every add) and shows its description; a click on a stock leaf also shows
// its note, writes its day into the date file, sends a chart command to the
// training room and the code over the local link. Clicks run from the event
// loop, once per user action.
//
// Names this code base gave first: the chart command the tree fills is
// pendingChartCmd (elsewhere historyChartCmd), the window it goes to is
// chartCmdWindowId (historyMainViewId), which the training room keeps on its
// focused view; the store's connection object is favDb.
//
// Message boxes go through Prompts. GUI thread only.

#include "chartcmd.h"
#include "datafile.h"
#include "favstore.h"
#include "poolfiles.h"
#include "sharerequest.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>

#include <memory>

class CustomTreeWidgetItem;
class QDataStream;
class QDialog;
class QDrag;
class QDropEvent;
class QMimeData;
class QDomDocument;
class QDomElement;
class QIODevice;
class QTextEdit;
class QPlainTextEdit;
class QMenu;
class QAction;
class QTimer;

// The outcome of reading a stock's note.
struct StockPlanRead
{
    enum Status { Found, NotFound, Failed };
    Status status = Failed;
    // The plan when found; else the text the note editor shows,
    // "未找到匹配记录" or "查询失败".
    QString text;
    // What the row holds, when found.
    RowStock stock;
    QString startDay;
};

// The outcome of storing a stock's note.
struct StockPlanWrite
{
    // Failed: the store could not be written (locked, full, read-only) and
    // a later try may succeed. Refused: it never will as things stand (the
    // note there could not be read, the stock or its pool is gone).
    enum Status { Stored, Failed, Refused };
    Status status = Failed;
    QString error; // why, for the user, when not stored
};

class Favorites : public QTreeWidget
{
    Q_OBJECT
public:
    explicit Favorites(QWidget *parent = nullptr);
    // Closes the store, then writes the tree file.
    ~Favorites() override;

    // ---- nodes (favorites.cpp) ----

    // The icon size of the nodes: max(12, 14 × UI scale) square.
    QSize treeIconSize() const;
    // n × the UI scale, cut to whole pixels (the dialogs' sizes).
    static int uiScaled(double n);
    // Light skin: the style sheet's text colour; other skins a fixed colour
    // per kind.
    void setItemForeground(QTreeWidgetItem *item);
    // The node icon by kind, share state and expansion, tinted by
    // itemIconColor.
    void updateItemIcon(QTreeWidgetItem *item, const QSize &size);
    // Stores the mark name ("default" as empty, others trimmed and lower
    // case) and restyles the node; stores nothing else.
    void setItemMarkColor(QTreeWidgetItem *item, const QString &name);
    // Foreground and icon of every node again (after a skin change).
    void refreshItemStyles();
    // The smallest id no pool holds whose table does not exist either, so a
    // new pool never shows an old pool's rows; -1, with the reason in error,
    // while the store's tables cannot be read.
    int nextNodeId(QString *error = nullptr);
    // While a batch runs (an import that only adds pools), the ids and the
    // table names are gathered once instead of at every new pool.
    void beginNodeIdBatch();
    void endNodeIdBatch();
    // "根策略池/子策略池": the names from the top down.
    static QString poolPath(const QTreeWidgetItem *item);
    // Where item sits: 1 for a top-level node, 2 for its children, ...
    static int nodeDepth(const QTreeWidgetItem *item);
    // Move the current node among its siblings: one place, or to the first
    // or last place. A root pool does not move (warning). A moved stock
    // rewrites its pool's sort order.
    void moveItemUp(bool oneStep);
    void moveItemDown(bool oneStep);
    // Marks every shared pool from item up as changed since its last share.
    void markShareDirty(QTreeWidgetItem *item);
    // Sets the pool check flag (column 1) of a pool and every pool below.
    static void setCheckStateRecursive(QTreeWidgetItem *item, Qt::CheckState state);
    // Whether item is a node of this tree now.
    bool containsNode(const QTreeWidgetItem *item) const;
    CustomTreeWidgetItem *lastClickedNode() const { return lastClickedItem; }

    // ---- tree file (favorites_xml.cpp) ----

    // <appdir>/data/fav.xml; empty while appDirPath is not set.
    static QString treeFilePath();
    // Clears the tree and rebuilds it from the file, reading each sub-pool's
    // stocks. A missing file gives an empty tree. A file that does not parse,
    // or nests pools deeper than kMaxPoolDepth, is renamed
    // fav.xml.bad-<yyyyMMddHHmmss> with one warning, and no empty tree is
    // written over it.
    void loadTreeXml(const QString &path);
    // Writes every pool (stock leaves are in the store) through a save file,
    // so a failed write keeps the old file whole. False when it could not be
    // written; every failure shows a warning with the reason. A document
    // its own reader would refuse is never written.
    bool saveTreeXml(const QString &path);
    // saveTreeXml(treeFilePath()).
    bool saveTree();
    // saveTreeXml without its warning: false with the reason in *error, for
    // a caller that says it in a message of its own.
    bool writeTreeFile(const QString &path, QString *error);
    // text with every character XML 1.0 cannot hold (control characters
    // other than tab and line breaks, U+FFFE, U+FFFF, lone surrogates)
    // replaced by U+FFFD, so names from files and servers cannot make the
    // tree file unreadable.
    static QString xmlSafeText(const QString &text);

    // ---- pool tables (favorites_store.cpp) ----

    // Makes the table exist with every column (an old one is migrated).
    static bool ensurePoolTable(QSqlDatabase db, const QString &table);
    // Adds mark_color to a table made before marks existed.
    static bool migratePoolTable(QSqlDatabase db, const QString &table);
    // Inserts a row (values bound); rowId gets the new row id. True when it
    // was inserted with an id above 0.
    static bool insertStockRow(QSqlDatabase db, const QString &table, const StockRecord &record,
                               const QString &folderName, int &rowId);
    // True when the table holds code with these days, and when the check
    // itself fails (so nothing is written twice).
    static bool stockRowExists(QSqlDatabase db, const QString &table, const QString &code, const QString &startDay,
                               const QString &endDay);
    // Puts one leaf per row of the pool's table in front of its children,
    // in sort order; rows shown already are passed over. False, with the
    // pool marked stocksUnread, when the store could not say whether the
    // table is there or could not give its rows: that is no empty pool.
    bool loadPoolStocks(CustomTreeWidgetItem *pool);
    // Reads the stocks of every pool marked stocksUnread again (also every
    // few seconds on its own while one is left). Pools read now take their
    // shared pools' in-step mark from what the server was last sent.
    void readUnreadPools();
    // How many pools at or below item are marked stocksUnread.
    static int unreadPoolsIn(QTreeWidgetItem *item);
    // The wait before the first read of those pools again, in
    // milliseconds; it doubles while the store keeps refusing, up to
    // kMaxUnreadPoolWaitMs.
    int unreadPoolRetryMs = 2000;
    static constexpr int kMaxUnreadPoolWaitMs = 60000;
    // The note of the clicked stock (tacticRowId in tacticPoolTable).
    StockPlanRead fetchStockPlan();
    // The note of row rowId in table as stored now, with the stock the row
    // holds. A read that fails or finds no row marks the row unread.
    StockPlanRead readStockPlan(const QString &table, int rowId);
    // Stores tacticNote as the clicked stock's note, while its row still
    // holds the clicked stock (tacticCode on tacticEndDay). Refused while the
    // note of that stock could not be read, so an error text shown in its
    // place never replaces it.
    bool updateStockPlan();
    // Stores plan as the note of row rowId in table, only while the row
    // holds stock (the one the note was read with), and says why when it
    // did not. Refused while that row's note could not be read, unless
    // overUnread: the caller knows plan was not typed over the text shown
    // in its place (it holds what the editor read, or kept, itself).
    StockPlanWrite updateStockPlan(const QString &table, int rowId, const RowStock &stock, const QString &plan,
                                   bool overUnread = false);
    // The last read of that row's note failed.
    bool stockPlanUnread(const QString &table, int rowId) const;
    // Rewrites sort_order of the pool's leaves: position + 1 among all its
    // children (sub-pools count, so numbers may have gaps). One transaction.
    void writeSortOrder(QTreeWidgetItem *pool, const QString &table);
    // Stores a leaf's mark in its row; on success marks the leaf and its
    // shared pools.
    void updateStockMarkColor(QTreeWidgetItem *leaf, const QString &name);
    // Deletes a leaf's row (the caller removes the leaf); true when the
    // row is gone (a pool without a table holds none), false, with the
    // store's reason in error, when the store refused or could not be read.
    bool deleteStockRow(QTreeWidgetItem *leaf, QString *error = nullptr);
    // Drops a pool's table; dropItemTablesRecursive the tables of a pool and
    // every pool below it. False when a drop failed.
    bool dropPoolTable(QTreeWidgetItem *pool);
    bool dropItemTablesRecursive(QTreeWidgetItem *item);
    // The same in one transaction: every table goes, or (false, with the
    // reason) none.
    bool dropBranchTables(QTreeWidgetItem *item, QString *error = nullptr);
    // The stock's name from the stock database (empty when it has none).
    // False, with the reason, when the database could not answer: that is
    // no "unknown stock", and no caller may skip or rename a stock on it.
    static bool readStockName(const QString &code, QString &name, QString *error = nullptr);
    // The message of a stock database that could not answer.
    static QString stockNamesUnreadText(const QString &error);

    // ---- selection and the pending add (favorites_select.cpp) ----

    // Adds the pending stock (tacticCode, tacticName, tacticDate,
    // tacticNote) to tacticPoolItem; true when a row was inserted and its
    // leaf appended. Refuses no pool, a root pool and a duplicate with a
    // message, and asks first while no node was clicked since start. A
    // store that refuses the row is said too, and its reason kept in
    // addStoreError until the next add (empty for every other answer).
    bool addPendingStock();
    QString addStoreError;
    // Appends the pending stock as a leaf of tacticPoolItem.
    void addPendingLeaf(const QString &rowId);

    // Set by every click and by the start-up's delayed click; while false an
    // add asks for confirmation. The 通达信 block import sets it, a drop for
    // its own add.
    bool poolPickedInTree = false;

    // ---- drag and drop (favorites_drag.cpp) ----
    //
    // A leaf or pool dragged from the tree carries the text "FAV_DRAG" and
    // its payload (dragpayloads.h): a leaf the fav-stock payload, a pool the
    // tactics-pool payload of its branch's codes. The tree takes watchlist
    // pools and single stocks dropped from anywhere, and moves its own leaves
    // within a pool or into another one (notes, trades and mark go along).

    // The watchlist-pool payload as the tree reads it (dragpayloads.h).
    static bool parseFavoritePoolPayload(const QMimeData *mime, QString *blockName, QString *displayName,
                                         QStringList *codes);
    // Every stock leaf below pool, depth first, children in order.
    static void collectStockLeaves(QTreeWidgetItem *pool, QList<CustomTreeWidgetItem *> &leaves);
    // What a drag of item carries; null for no item. A pool whose branch
    // holds a pool with stocks unread carries no codes.
    QMimeData *dragMimeData(CustomTreeWidgetItem *item) const;
    // At most 30 distinct non-empty codes (trimmed, of any length); more
    // are refused, with a warning when showMessage.
    bool checkDropCodes(const QStringList &codes, bool showMessage);
    // Adds the known six-character codes not yet in the sub-pool for date,
    // each as a single-day stock, in one transaction; a failure stores and
    // appends nothing. True when at least one stock was added.
    bool importWatchPoolDrop(QTreeWidgetItem *pool, const QStringList &codes, const QString &title,
                             const QString &date, bool showMessages);

    // ---- new pools and the add-stock dialog (favorites_newpool.cpp) ----

    // A new root pool "根策略池" appended at the end; it does not become
    // current. The caller saves the tree. Null (after a warning) while the
    // store's tables cannot be read.
    CustomTreeWidgetItem *addRootPoolItem();
    // A new sub-pool "子策略池" appended under parent; null (after a
    // warning) when it would sit deeper than kMaxPoolDepth, or while the
    // store's tables cannot be read.
    CustomTreeWidgetItem *addSubPoolItem(CustomTreeWidgetItem *parent);
    // The add-stock dialog, run modally; its result code.
    int showAddStockDialog();
    // What the dialog's code edit accepts: "^[036]\d{0,5}$".
    static QString addStockCodePattern();
    // The dialog's code edit changed: for six characters the stock is looked
    // up (found: it becomes pending; not found: tacticName is emptied and a
    // warning shown). Returns the text of the name label.
    QString addStockCodeChanged(const QString &code);
    // The dialog's "收藏战法": adds the pending stock with the note and day;
    // a success box follows a successful add. Nothing without a pending name.
    bool addStockConfirmed(const QString &note, const QDate &day);

    // Drops every node reference a tree holds to a node being deleted.
    static void forgetNode(const CustomTreeWidgetItem *node);

    // ---- sharing through the web API (share/favorites_share.cpp) ----
    //
    // A pool travels as {"schema_version":1,"root":<node>}: a pool node
    // {"node_type":"folder","name","note","children"} and a stock node
    // {"node_type":"stock","code","name","date","note","trades"}. Notes may
    // be HTML; nothing here fetches what they point to. The share state sits
    // in the pool's share roles (customtreewidgetitem.h).

    // The node object of a pool or stock node (pools recursively); an empty
    // object for anything else. A stock's note and trades come from its
    // pool's table; unread (when not null) counts the stocks whose row
    // could not be read.
    static QJsonObject nodeToJson(QTreeWidgetItem *node, int *unread = nullptr);
    // The document of one pool.
    static QJsonObject buildPoolJson(QTreeWidgetItem *pool, int *unread = nullptr);
    // SHA-256 of the document's compact JSON (keys sorted), 64 lower-case
    // hex characters; unread as in nodeToJson.
    static QString poolHash(QTreeWidgetItem *pool, int *unread = nullptr);

    // What the share dialog's widgets hold.
    struct ShareDialogInput
    {
        QString title;
        QString summary;
        bool passwordOn = false; // the 设置密码 box
        QString password;
    };
    // Trims the title and drops a password whose box is off; returns the
    // warning that refuses the values, or an empty text.
    static QString checkShareInput(ShareDialogInput &input);
    // The body of the share request: title, summary, password (only when
    // set), pool_json, pool_hash. The password is sent once, never stored.
    static QJsonObject shareRequestBody(QTreeWidgetItem *pool, const ShareDialogInput &input, int *unread = nullptr);
    // The share dialog for pool, run modally; false when it was not
    // accepted.
    bool askShareInput(QTreeWidgetItem *pool, ShareDialogInput &input);

    // 分享策略池, 同步分享, 取消分享 on the current pool. A pool whose
    // stocks cannot all be read is not sent. While a request
    // waits the tree takes no input; afterwards the pool is found again by
    // its id, and one that is gone gets no write (the user still sees the
    // request's result).
    void sharePool();
    void syncSharedPool();
    void unsharePool();
    // How long each share request may take.
    int shareRequestTimeoutMs = kShareRequestTimeoutMs;
    // The share shareId is gone (withdrawn from the training room's 研习库
    // tab): every pool that held it is no longer shared, and the tree file
    // is saved when one did.
    void forgetShare(const QString &shareId);
    // The pool node with this id, or null: how an action finds its pool
    // again after waiting for the user or the network.
    CustomTreeWidgetItem *poolById(int id) const;

    // ---- trade-record imports (tradeimport/favorites_tradeimport.cpp) ----

    // The three 导入交割单 entries: a 同花顺 or 通达信 export, or a text file
    // of import lines "code|name|trades".
    enum class TradeImportSource { Ths, Tdx, Custom };
    // Asks for a file of source and imports it into the current sub-pool
    // (a root pool or a stock is refused before the file is asked for), then
    // shows what was imported, skipped and refused. A file above 16 MB is
    // refused unread.
    void importTradeRecords(TradeImportSource source);

    struct TradeImportCounts
    {
        int imported = 0; // rows stored, leaves added
        int skipped = 0;  // stock unknown, or already in the pool for that day
        int failed = 0;   // bad line, code, trades or insert
        QString unread;   // the stock database could not answer: nothing stored
    };
    // Stores one row per import line into pool's table in one transaction
    // and appends the leaves; blank lines count nowhere. A failed commit
    // stores nothing and adds no leaf (the lines count as failed). The pool
    // is then expanded and the tree saved; a shared pool that received rows
    // is marked changed.
    TradeImportCounts importTradeLines(CustomTreeWidgetItem *pool, const QStringList &lines);

    // ---- exchange files (exchange/favorites_exchange.cpp) ----
    //
    // The current pool travels as the program's list file (.dat, every stock
    // below it), its tree file (.st, sub-pools kept), a 通达信 block file
    // (its own stocks) or a CSV; list, tree, older headerless list, block
    // files and pasted spreadsheet rows come back into the current sub-pool.
    // A damaged file is refused whole ("文件格式错误"); each import stores its
    // rows in one transaction, and a failure stores and shows nothing of it.

    // 导出策略池, 导出完整树结构, 生成Excel: the pool's stocks to a file the
    // user names.
    void exportPoolList(CustomTreeWidgetItem *pool);
    void exportPoolTree(CustomTreeWidgetItem *pool);
    void exportCsv(CustomTreeWidgetItem *pool);
    // The records of node and everything below it, depth first, node at
    // level; a stock's plan and trades from its pool's table. unread (when
    // not null) counts the stocks whose row could not be read.
    static void gatherTreeRecords(QTreeWidgetItem *node, int level, QVector<PoolTreeRecord> &out,
                                  int *unread = nullptr);
    // 导入策略池: asks for a file and imports it by its kind.
    void importStrategyFile();
    // The imports after a file's header; false when the data is damaged
    // (then nothing is stored).
    bool importPoolList(QDataStream &in);
    bool importPoolTree(QDataStream &in, bool withTrades);
    bool importLegacyList(const QByteArray &bytes);
    // 导出通达信板块 (the current pool's own stocks), 导入通达信板块 (each
    // stock on the day dateFromPoolName reads from the pool's name).
    void exportTdxBlock();
    void importTdxBlock();
    static QString dateFromPoolName(const QString &text);
    // 导入Excel: the paste dialog; its 导入 imports the box's lines into the
    // current pool and returns how many were added.
    void importExcelPaste();
    int parseExcelPaste(QTextEdit *box);
    // 0-based column of the note in pasted lines; 2 each time the dialog
    // opens.
    int excelNoteColumn = 2;

    // ---- context menu (favorites_menu.cpp) ----

    // What each entry of the menu does.
    enum class MenuCommand {
        NewRootPool, NewSubPool, AddStock, UpdateReservePool, MoveTop, MoveUp, MoveDown, MoveBottom,
        DeleteStock, DeletePool, ImportPool, ImportBlock, ImportThs, ImportTdx, ImportCustom, Tutorial,
        ExportList, ExportBlock, ExportTree, ImportExcel, ExportExcel, Share, SyncShare, Unshare
    };
    // The menu, built once; its 标注 and 导入交割单 sub-menus.
    QMenu *contextMenu() const { return treeMenu; }
    QMenu *markMenu() const { return markColorMenu; }
    // The mark-colour actions and their colour names.
    QHash<QAction *, QString> markColorActions;
    // The menu's node is the current item (the right button's press makes
    // the node under the mouse current); pos is not used. Shows the 标注
    // sub-menu only over a node, checks the node's mark, runs the menu at
    // the cursor and then the chosen entry.
    void popMenu(const QPoint &pos);
    // Runs one entry (a mark-colour action or a MenuCommand). From popMenu
    // it acts on the menu's node, which first becomes the current item again
    // if another did meanwhile, and for the entries on the current pool its
    // pool the current pool (as the right button's click makes it); when
    // that node left the tree while the menu was open, only a new root pool
    // and the help page still run. Called on its own, it acts on what is
    // current.
    void onTreeMenuClicked(QAction *action);
    // 更新备标池: the current sub-pool becomes the stocks of the 通达信
    // block "bbc" on the newest data day, after a question; all in one
    // transaction, so a failure keeps the old pool whole.
    void updateReservePool();
    // 删除股票 (the current leaf) and 删除策略池 (the current pool with
    // everything below it; a stock leaf is refused): from the menu, its node.
    void deleteClickedStock();
    void deleteCurrentPool();

    // ---- edit-stock dialog (favorites_editstock.cpp) ----

    // What the dialog's boxes hold when 确定 is pressed.
    struct StockEditInput
    {
        QString code;
        QDate date;
        QString trades;
    };
    // The "修改股票" dialog for leaf, run modally.
    int showEditStockDialog(CustomTreeWidgetItem *leaf);
    // The title label's text for the code box's text.
    QString editStockTitle(const CustomTreeWidgetItem *leaf, const QString &code) const;
    // 粘贴记录: appends chartTradeClipboard's records to the box and empties
    // the clipboard; a message when there is nothing to paste into an empty
    // box.
    void pasteChartTrades(QPlainTextEdit *box);
    // 确定: checks the values (each refusal is a box) and stores them in the
    // leaf's row, then updates the leaf, saves the tree and tells the chart
    // (REFRESH_TRADES). False, with nothing changed, when refused or when
    // the row cannot be written.
    bool applyStockEdit(CustomTreeWidgetItem *leaf, const StockEditInput &input);

signals:
    // Text for the training room's note editor: a pool's description (plain)
    // or a stock's note (rich text).
    void showcontent(const QString &text);
    // The clicked stock's day, "yyyy-MM-dd".
    void showenergy(const QString &day);
    // A chart command for the training room (handled at once, same thread).
    void tellChart(const QString &windowId, const ChartCmd &cmd);
    // The edit-stock dialog gave row rowId of table another stock or day:
    // a note read with the row's old stock belongs to it still.
    void stockRowEdited(const QString &table, int rowId, const RowStock &was, const RowStock &now);
    // The clicked stock's code, kind 0, for the local link.
    void linknet(const QString &text, int kind);
    // Never emitted by the tree; the main window connects it.
    void showlimitup(const QString &date);

public slots:
    // Handles one click on a node (the column is not used). When a handler
    // of its signals runs an event loop in which the node is deleted or
    // another node is clicked, the rest of the click is dropped.
    void checkself(QTreeWidgetItem *item, int column);
    // Whether the pending stock is already in tacticPoolTable with the same
    // days (then after a warning).
    bool updateKeysOrIsExit();
    void On_DouClickedTreeOpen_Slots(QTreeWidgetItem *item);
    void On_DouClickedTreeClose_Slots(QTreeWidgetItem *item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void commitData(QWidget *editor) override;
    // A stock leaf opens the edit-stock dialog first.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;

    // Seams for tests: the tree file written whole (false, with the reason,
    // keeps the old file), and running a dialog modally.
    virtual bool writeTreeBytes(const QString &path, const QByteArray &bytes, QString *error);
    virtual int execDialog(QDialog *dialog);
    // Runs a drag the tree started (move only) and waits for its end.
    virtual Qt::DropAction execDrag(QDrag *drag);
    // The widget a drop comes from (null from another program).
    virtual QObject *dropSource(const QDropEvent *event) const;

    // Drag state: the node under the last left-button press and where it
    // was; the row that shows the drop line (invalid for none) and whether
    // the line is at its top.
    CustomTreeWidgetItem *dragItem = nullptr;
    QPoint pressPos;
    QPersistentModelIndex dropIndex;
    bool dropAbove = true;

private slots:
    void onItemChanged(QTreeWidgetItem *item, int column);
    void onCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void onItemClicked(QTreeWidgetItem *item, int column);
    void onPendingClick();

private:
    void moveCurrentItem(bool up, bool oneStep);
    void setPoolExpanded(QTreeWidgetItem *item, bool expanded);
    // One load of the tree file: the ids it holds, the pool ids read so far
    // and how many pools repeated an id.
    struct TreeLoad;
    void readPoolElements(const QDomElement &first, QTreeWidgetItem *parent, TreeLoad &load);
    CustomTreeWidgetItem *readNodeElement(const QDomElement &element, TreeLoad &load);
    // After a load: each shared pool that is no longer what the server last
    // took reads changed.
    void markPoolsChangedSinceSent();
    void writeNodeElement(QDomDocument &doc, QDomElement &parent, QTreeWidgetItem *item) const;
    void warnSaveFailure(const QString &path, const QString &error);
    // A share the tree file could not record is withdrawn (or, when that
    // fails too, kept for this run), said in one message.
    void withdrawUnrecordedShare(int poolId, const QString &shareId, const QVariant &oldTitle,
                                 const QVariant &oldSummary, const QString &saveError);
    // A single-day stock leaf for a stored row, coloured and with its icon.
    CustomTreeWidgetItem *newStockLeaf(int rowId, const QString &code, const QString &day, const QString &name);

    // Menu (favorites_menu.cpp).
    void buildContextMenu();
    void markCurrentItem();
    // Deletes the current node (and its subtree) leaving no node current.
    void removeCurrentNodeQuietly(QTreeWidgetItem *node);
    // Before a pool is deleted: pools below it the store could not give
    // are read again. False, with a message, while they stay unread, or
    // when stocks came back that the user has not seen yet.
    bool unreadBranchSeenBeforeDelete(CustomTreeWidgetItem *node);
    // The stock leaves below item, at any depth.
    static int stockLeavesIn(QTreeWidgetItem *item);
    QMenu *treeMenu = nullptr;
    QMenu *markColorMenu = nullptr;
    QHash<QAction *, MenuCommand> menuCommands;

    // Exchange (exchange/favorites_exchange.cpp).
    enum class ImportedStock { Added, Skipped, Failed };
    // Inserts one single-day row into pool's table and appends its leaf to
    // created, unless the code is unknown or already held for that day.
    ImportedStock importStock(CustomTreeWidgetItem *pool, const QString &code, const QString &day,
                              const QString &plan, const QString &trades, QList<QTreeWidgetItem *> &created);
    // Ends an import's transaction: commits, or (failed, or the commit
    // refused) rolls back, deletes what was created and says so.
    bool finishImport(bool failed, QList<QTreeWidgetItem *> &created);
    // The current pool for an exchange entry, or null after the refusal.
    CustomTreeWidgetItem *exchangePool(bool forImport);
    // Asks for a file to import into pool and reads it whole; false when
    // cancelled, when pool is no longer current, or after the refusal of a
    // file that cannot be opened or is too large.
    bool readImportFile(CustomTreeWidgetItem *pool, const QString &caption, const QString &dir,
                        const QString &filter, QByteArray &bytes);

    // Drops (favorites_drag.cpp).
    bool isInternalDrop(const QDropEvent *event) const;
    bool dropStock(QDropEvent *event, QTreeWidgetItem *target);
    bool dropWatchPool(QDropEvent *event, QTreeWidgetItem *target);
    bool moveDraggedLeaf(QTreeWidgetItem *target, bool above);
    bool moveLeafToPool(CustomTreeWidgetItem *leaf, CustomTreeWidgetItem *to, int position);

    // Clicks (favorites_select.cpp).
    QTimer *clickDelayTimer = nullptr;
    QPersistentModelIndex pendingClickIndex;
    int pendingClickColumn = 0;
    QPersistentModelIndex lastCurrentIndex;
    qint64 suppressClickUntil = -1; // Clock::monotonicMs(), -1 for none
    CustomTreeWidgetItem *lastClickedItem = nullptr;
    // Counts the clicks handled, so one that waits on a handler knows when
    // another ran meanwhile.
    quint64 clickCount = 0;
    // While the menu and its entry run: whether the menu opened on a node
    // (the current item), and that node, taken when it opened; the index
    // turns invalid once the node leaves the tree.
    bool menuRunning = false;
    bool menuOnNode = false;
    QPersistentModelIndex menuTarget;
    // Before an entry runs: false, with a journal line, when it needs a
    // node and the menu's node left the tree (or the menu opened on none
    // and a node is current now); otherwise the menu's node is made the
    // current item and, for an entry on the current pool, its pool the
    // current pool (by a click on the node).
    enum class MenuNodeUse { None, Item, Pool };
    static MenuNodeUse menuNodeUse(MenuCommand command);
    bool takeMenuNode(MenuNodeUse use);

    // The stocks whose note could not be read when last shown (table and
    // row), which updateStockPlan must not overwrite: each until its note is
    // read. Every row, not only the last one shown: a note still in the
    // editor is saved after the next stock was read.
    QSet<QPair<QString, int>> unreadPlans;

    // Reads the unread pools again while there are any.
    QTimer *unreadPoolTimer = nullptr;
    int unreadPoolWaitMs = 0; // the wait now, 0 before the first refusal
    void scheduleUnreadPoolRead();

    // The tree file failed to load: no empty tree is written over it, and
    // nothing at all while it could not be set aside.
    bool treeFileLoadFailed = false;
    QString unreadableTreeFile;

    struct NodeIds
    {
        QSet<int> used;
        QSet<QString> tables;
        bool tablesRead = false; // tables holds every table of the store
        QString tablesError;     // why not
        int next = 0;            // no free id below it
    };
    struct TreeLoad
    {
        NodeIds ids;
        QSet<int> seen;
        int renumbered = 0;
        // The store refused a pool's stocks: the later pools are not asked
        // (each refusal is a busy wait), only marked unread.
        bool storeRefused = false;
    };
    void gatherNodeIds(NodeIds &ids) const;
    int newPoolId();
    static int takeNodeId(NodeIds &ids);
    std::unique_ptr<NodeIds> nodeIdBatch;
    DataFile dataFile;
};

// Opens the help page of the trade-record import in the browser: the site's
// token-login link (next "/post/37") while logged in, else its post/37.
// The address carries the token and is never logged.
void openTutorialPage();
