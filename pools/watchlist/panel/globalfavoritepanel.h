#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class FavoritePoolTableWidget;
class FavoriteVerticalPoolLabel;
class QAction;
class QDrag;
class QMenu;
class QMimeData;
class QSplitter;
class QTimer;
class QToolButton;

// The panel's record of one pool, in column order.
struct WatchPoolRecord
{
    QString blockName;   // file base name, the pool's identity
    QString displayName; // shown name
    QStringList codes;   // loaded with the load limit; refreshed with every page
    QWidget *container = nullptr;
    FavoriteVerticalPoolLabel *label = nullptr;
    FavoritePoolTableWidget *table = nullptr;
    int page = 0;
    // Last paging or row activation, Clock::monotonicMs(); -1 none.
    // Holds the automatic sort back for a moment after the user acted.
    qint64 lastPagingMs = -1;
};

// The bottom panel of all watchlist pools: a tool strip and one column per
// pool (a vertical title strip and a six-column table of live quotes showing
// one page of the pool). Exactly one pool is active. The pool files
// (watchpoolfiles.h) are the only store; the column order, the active pool
// and the column widths are kept in config_trade.ini (MainWindow/
// GlobalFavoritePool*).
//
// The main window builds the panel, calls ensureLoaded when it shows it,
// refreshVisibleQuotes after each quote update and adds stocks with
// addCodeToActivePool. Prompts and menus go through Prompts and
// ChartMenus::runMenu, time through Clock.
//
// Writes Stock::inWatchPool for every stock (refreshWatchlistMarks) under
// stockTableLock; otherwise GUI thread only.
class GlobalFavoritePanel : public QWidget
{
    Q_OBJECT
public:
    explicit GlobalFavoritePanel(QWidget *parent = nullptr);
    ~GlobalFavoritePanel() override;

    // --- Pool files
    // appDirPath + "/data/pools/".
    static QString poolsDirPath();
    // Setup/FavoritePoolMaxLoadCount clamped to 1..10000; 100 when missing.
    static int maxLoadCount();
    // File names of the pools in column order: MainWindow/
    // GlobalFavoritePoolOrder first, then the other "qrfav_*.blk" by name.
    // Creates the default pool when there is none.
    static QStringList scanPoolFiles();
    // Creates qrfav_自选池.blk when the folder holds no pool file.
    static void ensureDefaultPool();
    // The pools the panel shows at most, each a column with its table: a
    // folder of hundreds of pool files held the window for seconds at every
    // reload. The first ones in column order are shown (the rest stay on
    // disk, and the panel says so); "+" makes no more.
    static constexpr int MaxPools = 64;
    // Button "+": asks for a name, creates the file, reloads, activates it;
    // refused (with a message) while MaxPools are shown.
    void createPool();
    // Button "-": asks, removes the active pool's file, reloads.
    void deleteActivePool();
    // A text box with the label "名称："; the cleaned name, empty on cancel.
    QString askPoolName(const QString &title, const QString &defaultText);

    // --- Entry points of the main window
    // Loads the pools at the first call unless they are loaded.
    void ensureLoaded();
    QString activeBlockName() const;
    QString activeDisplayName() const;
    // False without an active pool; else addCodeToPool on it.
    bool addCodeToActivePool(const QString &code);
    // Moves the active pool by delta, clamped; with focusTable the new
    // pool's table takes the focus with row 0 selected.
    void switchActivePoolBy(int delta, bool focusTable);
    // refreshPoolPage for every pool.
    void reloadPoolTables();
    // Fills the quotes of every open, visible column.
    void refreshVisibleQuotes();

    // --- Pools and their pages
    // Rebuilds every column from the pool files and the settings.
    void loadPools();
    // Makes a pool active without touching the widths.
    void markActivePool(int index);
    // markActivePool, and widens the column when it is collapsed.
    void setActivePool(int index);
    void refreshPoolPage(int pool);
    void fillPoolQuotes(int pool);
    // Stable sort of the loaded codes by change, descending (not the file).
    void sortPoolByPct(int pool);
    // Makes the first row showing code current and selected.
    void selectCode(int pool, const QString &code);
    // Stock::inWatchPool = the code is in some pool file.
    void refreshWatchlistMarks();
    void savePoolOrder();
    // Re-indexes every column: properties, event filters, callbacks, signals.
    void wirePoolColumns();

    const QVector<WatchPoolRecord> &poolRecords() const { return pools; }
    int activeIndex() const { return active; }
    bool isLoaded() const { return loaded; }
    QSplitter *poolsSplitter() const { return splitter; }

    // --- Columns
    void appendPoolColumn(const QString &blockName, const QString &displayName);
    int rowsPerPage(int pool) const;
    int pageCount(int pool) const;
    int firstRowOfPage(int pool) const;
    // First (last = false) or last page, with its first or last row current.
    void showEdgePage(int pool, bool last);
    int indexOfBlockName(const QString &blockName) const;
    // to is an insertion position in the current order; widths stay in place.
    void movePoolColumn(int from, int to);
    // 顶置 / 放到最后 (the last position that still loads) of the stock the
    // row shows now.
    bool moveStockToEdge(int pool, int row, bool toEnd);
    // The same for a code taken earlier (a menu's); false, with a line in
    // the log, when the pool no longer holds it.
    bool moveCodeToEdge(int pool, const QString &code, bool toEnd);
    // The target file is written first: a failed source write leaves a copy
    // in both pools, never in none, and the message says so.
    bool moveStockToPool(int source, int row, int target, int targetRow);
    // Asks for a pool by its display name; −1 when cancelled or none.
    int choosePool(int preferred);
    // Asks for a new name and renames the pool file.
    void renamePool(int index);
    // Tints the title strip of one column (−1 none) while a drag hovers.
    void setDropHighlight(int index);

    // --- Editing and input
    // A change the file does not take says why (提示, with the system's
    // reason) and the columns show the file as it is.
    // 股票已存在 / the limit warning / refused when the file cannot hold it.
    bool addCodeToPool(int pool, const QString &code);
    void promptAddStock();
    // Removes the stock of the active pool's current row, as it is now.
    void removeSelectedStock();
    // Removes every line of code from the pool file.
    bool removeStock(int pool, const QString &code);
    // Writes the reordered page back into the codes and the file.
    bool applyPageOrder(int pool);
    void pageBy(int pool, int delta);
    void activateRow(int pool, int row);
    // A stock drag of the row (the fav-stock payload), run by execDrag.
    void startStockDrag(FavoritePoolTableWidget *table, int row);
    void showRowMenu(int pool, int row, const QPoint &globalPos);
    void showPoolMenu(int pool, const QPoint &globalPos);
    void showHeaderMenu(int pool, const QPoint &globalPos);
    void clearPoolSelection(int pool);
    // MainWindow/FavoritePoolAutoSortByPct, shared with the side pop-up.
    static void setAutoSortByPct(bool on);
    static bool autoSortByPct();

    // --- Block files and drops
    // Reads 通达信 (ths false) or 同花顺 block files into the active pool,
    // with a summary box.
    void importIntoActivePool(bool ths);
    // Writes the active pool to a 通达信 or 同花顺 block file.
    void exportActivePool(bool ths);
    // A stock payload: added to the pool (asked for when pool is no column).
    bool dropFavStock(const QMimeData *data, int pool);
    // A pool payload onto another column's title strip: moves that column
    // in front of it.
    bool dropFavoritePool(const QMimeData *data, int target);
    // A tactic-pool payload: its codes appended, at most min(limit, 100),
    // with a summary box. True whenever the payload was read.
    bool appendTacticsPool(const QMimeData *data, int pool);

    // --- Column widths
    void autoArrangeColumns();
    void scheduleAutoArrange();
    bool restorePoolSizes();
    void savePoolSizes();
    int collapsedWidth(int index) const;
    bool sizesAreSettled() const { return sizesSettled; }

signals:
    void closeRequested();
    // Also with two empty texts at the start of every load.
    void activePoolChanged(const QString &blockName, const QString &displayName);
    void stockActivated(const QString &code, const QString &name, const QString &marketHint);
    void replayRequested(const QString &code, const QString &name);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Runs a stock drag with the copy action; tests override it to read the
    // payload without a drop target.
    virtual Qt::DropAction execDrag(QDrag *drag);

private:
    bool validPool(int pool) const { return pool >= 0 && pool < pools.size(); }
    QToolButton *makeToolButton(const QString &text, const QString &tooltip);
    void tintCloseIcon();
    void lockSplitterHandles();
    void clearColumns();
    void focusFirstRowLater(int pool);
    void nextPage(int pool);
    bool previousPage(int pool);
    void onHeaderClicked(int pool, int section);
    void onCellPressed(int pool, int row);
    int preferredColumnWidth(int index) const;
    void addBlockMenus(QMenu *menu);
    // Import or export for an entry of addBlockMenus; false for others.
    bool runBlockAction(const QAction *chosen);
    // The drag events of the columns; true when consumed.
    bool handleDragEvent(QObject *watched, QEvent *event, int pool);

    QToolButton *newPoolButton = nullptr;
    QToolButton *deletePoolButton = nullptr;
    QToolButton *addStockButton = nullptr;
    QToolButton *removeStockButton = nullptr;
    QToolButton *arrangeButton = nullptr;
    QToolButton *closeButton = nullptr;
    QWidget *toolStrip = nullptr;
    QWidget *toolContent = nullptr;
    bool loadRequested = false;
    bool loaded = false;
    // The pools folder's failure was told; again only after a load that worked.
    bool poolsFolderFailureShown = false;
    bool tooManyPoolsShown = false;
    QSplitter *splitter = nullptr;
    QTimer *arrangeTimer = nullptr;
    QVector<WatchPoolRecord> pools;
    int active = -1;
    int dropHighlightIndex = -1;
    bool sizesSettled = false;
};
