// The watchlist panel: its frame, the loading of the pools, the active pool,
// the pages with their quote cells and the watchlist flag of the stock table.

#include "globalfavoritepanel.h"

#include "clickonly.h"
#include "clock.h"
#include "favoritepooltablewidget.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "poolfilenotice.h"
#include "poolscale.h"
#include "prompts.h"
#include "pooltable.h"
#include "iconresources.h"
#include "stocktable.h"
#include "stocktablenotifier.h"
#include "svgicons.h"
#include "watchpoolfiles.h"
#include "watchpoolkeys.h"

#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QResizeEvent>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>


// Builds the frame and the connections only. The columns are made later, by ensureLoaded(), so the
// handlers connected here must cope with an empty pool list.
GlobalFavoritePanel::GlobalFavoritePanel(QWidget *parent)
    : QWidget(parent)
{
    initIconResources();
    setObjectName(QStringLiteral("globalFavoritePanel"));
    // FavoritePoolTableWidget's move handler looks for this property to tell a cursor over the
    // panel from one that has left it. Without it, a row dragged across a gap between tables would
    // turn into a stock drag.
    setProperty("xGlobalFavoritePanel", true);
    // Whoever wrote the pool file (this panel, the side pop-up, an import),
    // the column shows the file as it is now.
    connect(&PoolFileNotifier::instance(), &PoolFileNotifier::poolFileChanged, this,
            [this](const QString &blockName) { refreshPoolPage(indexOfBlockName(blockName)); });
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolStrip = new QWidget(this);
    toolStrip->setObjectName(QStringLiteral("favoritePanelToolBar"));
    toolStrip->setProperty("xGlobalFavoriteToolBar", true);
    toolStrip->setAttribute(Qt::WA_StyledBackground);
    toolStrip->setFixedWidth(poolScaled(28, 34));
    // Not placed in a layout of the strip; resizeEvent() gives it the strip's rectangle.
    toolContent = new QWidget(toolStrip);
    toolContent->setObjectName(QStringLiteral("favoritePanelToolContent"));
    toolContent->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *tools = new QVBoxLayout(toolContent);
    tools->setContentsMargins(0, 4, 0, 4);
    tools->setSpacing(2);
    newPoolButton = makeToolButton(QStringLiteral("+"), QStringLiteral("新增股票池"));
    deletePoolButton = makeToolButton(QStringLiteral("-"), QStringLiteral("删除股票池"));
    tools->addWidget(newPoolButton, 0, Qt::AlignHCenter);
    tools->addWidget(deletePoolButton, 0, Qt::AlignHCenter);
    tools->addSpacing(8);
    addStockButton = makeToolButton(QStringLiteral("入"), QStringLiteral("添加股票"));
    removeStockButton = makeToolButton(QStringLiteral("移"), QStringLiteral("移除选中股票"));
    // 移 removes a stock without asking: only a click presses it, never a
    // Space typed after Tab walked the focus onto it (the panel closed too).
    ClickOnly::make(removeStockButton);
    arrangeButton = makeToolButton(QStringLiteral("整"), QStringLiteral("自动整理"));
    for (QToolButton *b : {addStockButton, removeStockButton, arrangeButton})
        tools->addWidget(b, 0, Qt::AlignHCenter);
    tools->addStretch();
    closeButton = makeToolButton(QString(), QStringLiteral("关闭"));
    closeButton->setProperty("topbarRole", QStringLiteral("close"));
    closeButton->setProperty("topbarIconPath", QStringLiteral(":/icon/svg/close.svg"));
    tools->addWidget(closeButton, 0, Qt::AlignHCenter);
    tintCloseIcon();
    toolStrip->installEventFilter(this);
    connect(newPoolButton, &QToolButton::clicked, this, [this] { createPool(); });
    connect(deletePoolButton, &QToolButton::clicked, this, [this] { deleteActivePool(); });
    connect(addStockButton, &QToolButton::clicked, this, [this] { promptAddStock(); });
    connect(removeStockButton, &QToolButton::clicked, this, [this] { removeSelectedStock(); });
    connect(arrangeButton, &QToolButton::clicked, this, [this] { autoArrangeColumns(); });
    // The button only asks: closing is left to whoever is connected to closeRequested.
    connect(closeButton, &QToolButton::clicked, this, &GlobalFavoritePanel::closeRequested);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("favoritePoolsSplitter"));
    splitter->setProperty("xGlobalFavoritePoolsSplitter", true);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    // A moved border counts as a settled width: from then on a change of the panel's width no
    // longer schedules an automatic arrangement.
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        sizesSettled = true;
        savePoolSizes();
    });
    layout->addWidget(toolStrip, 0);
    layout->addWidget(splitter, 1);

    // The checks are made when the timer fires, not when it starts: by then the pools may have
    // been cleared or the panel hidden.
    arrangeTimer = new QTimer(this);
    arrangeTimer->setSingleShot(true);
    connect(arrangeTimer, &QTimer::timeout, this, [this] {
        if (splitter && !pools.isEmpty() && isVisible())
            autoArrangeColumns();
    });

    // A reload of the stock table builds the records afresh (flag false).
    connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, this, [this] {
        if (loaded)
            refreshWatchlistMarks();
    });

    // The folder has to exist before a default pool can be written into it.
    QDir().mkpath(poolsDirPath());
    ensureDefaultPool();
}

GlobalFavoritePanel::~GlobalFavoritePanel() = default;

QToolButton *GlobalFavoritePanel::makeToolButton(const QString &text, const QString &tooltip)
{
    auto *button = new QToolButton(toolContent);
    button->setAutoRaise(true);
    button->setText(text);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    const int side = poolScaled(24, 28);
    button->setFixedSize(side, side);
    button->setProperty("xGlobalFavoriteToolButton", true);
    return button;
}

// The colour is part of the rendered image, so a skin change needs a new icon. The side follows
// the UI scale with a floor of 10: scale 1 gives min(20, 14) = 14, and scale 0.5 gives 7, raised
// to 10.
void GlobalFavoritePanel::tintCloseIcon()
{
    if (!closeButton)
        return;
    const int button = int(28 * uiScaleFactor);
    const int t = button < 25 ? 16 : button - 8;
    const int side = std::max(10, std::min(t, int(14 * uiScaleFactor)));
    const QColor color = skinIndex != 0 ? QColor("#aaaaaa") : QColor("#404040");
    closeButton->setIcon(QIcon(renderTintedSvgIcon(QStringLiteral(":/icon/svg/close.svg"), QSize(side, side), color)));
    closeButton->setIconSize(QSize(side, side));
}

// Has to run after the columns are added, since each widget brings its own handle. Counting starts
// at 1 because QSplitter keeps handle 0 hidden.
void GlobalFavoritePanel::lockSplitterHandles()
{
    // The program sets the widths; the user cannot drag the borders.
    for (int i = 1; i < splitter->count(); ++i) {
        QSplitterHandle *handle = splitter->handle(i);
        handle->setEnabled(false);
        handle->setCursor(Qt::ArrowCursor);
    }
}

// ---------------------------------------------------------------------------
// Loading and the active pool

void GlobalFavoritePanel::ensureLoaded()
{
    if (loadRequested)
        return;
    // Set before loading, so a call that arrives while the load is still running does not start a
    // second one.
    loadRequested = true;
    if (!loaded)
        loadPools();
}

void GlobalFavoritePanel::clearColumns()
{
    // The records go first, so nothing that runs while the columns are taken down can reach their
    // widgets through pools. The highlight index pointed into that list and goes with it.
    pools.clear();
    dropHighlightIndex = -1;
    while (splitter->count() > 0) {
        QWidget *column = splitter->widget(0);
        // Later: a load may run from inside a column's own event (a rename
        // from its title strip).
        column->hide();
        // The new parent takes the column out of the splitter, which lowers count() and ends the
        // loop; deleteLater() alone would leave it there until the event loop runs again.
        column->setParent(this);
        column->deleteLater();
    }
}

// Rebuilds the columns from the files in the folder. loaded is false for the duration and stays so
// when no pool results, which keeps the stock reload handler from refreshing marks.
void GlobalFavoritePanel::loadPools()
{
    loaded = false;
    // markActivePool() ignores an index that is already active. Without this reset, a reload that
    // lands on the same index would leave the new title strips unmarked and send no signal.
    active = -1;
    sizesSettled = false;
    // Tells listeners that the old pool is gone before its column is. markActivePool() announces
    // the new one below; with no pools, the empty names stand.
    emit activePoolChanged(QString(), QString());
    clearColumns();
    const QStringList files = scanPoolFiles();
    for (const QString &file : files.mid(0, MaxPools)) {
        // Drops only the last suffix: a file a.b.txt gives the block name a.b.
        const QString block = QFileInfo(file).completeBaseName();
        appendPoolColumn(block, poolDisplayName(block));
    }
    // Said once, not at every reload.
    if (files.size() > MaxPools && !tooManyPoolsShown) {
        tooManyPoolsShown = true;
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("自选池目录有 %1 个股票池文件，超过上限 %2 个：只显示前 %2 个，"
                                                   "其余文件仍在目录中：%3")
                                        .arg(files.size())
                                        .arg(MaxPools)
                                        .arg(QDir::toNativeSeparators(poolsDirPath())));
    }
    lockSplitterHandles();
    if (pools.isEmpty()) {
        // Not even the default pool could be made: the folder cannot be
        // listed or written. Said once, not at every reload.
        if (!poolsFolderFailureShown) {
            poolsFolderFailureShown = true;
            Prompts::instance().warning(this, QStringLiteral("提示"),
                                        QStringLiteral("自选池目录无法读取或写入：%1")
                                            .arg(QDir::toNativeSeparators(poolsDirPath())));
        }
        return;
    }
    poolsFolderFailureShown = false;
    // Decides whether the widths are already known; if not, the timer below arranges the columns
    // once the layout has had a moment.
    sizesSettled = restorePoolSizes();
    // Read before markActivePool(), which overwrites the same key.
    const QString stored = tradeSettings ? tradeSettings->value(WatchPoolKeys::activePool).toString().trimmed()
                                         : QString();
    const int index = stored.isEmpty() ? -1 : indexOfBlockName(stored);
    // With no stored name, or one that matches no pool, the index is -1 and the first pool becomes
    // active.
    markActivePool(std::max(0, index));
    reloadPoolTables();
    refreshWatchlistMarks();
    if (!sizesSettled)
        arrangeTimer->start(40);
    savePoolOrder();
    loaded = true;
}

// Writes the columns that exist now, so files beyond MaxPools are not in the stored order.
void GlobalFavoritePanel::savePoolOrder()
{
    if (!tradeSettings)
        return;
    QStringList order;
    for (const WatchPoolRecord &r : pools)
        order.append(r.blockName);
    tradeSettings->setValue(WatchPoolKeys::poolOrder, order);
}

QString GlobalFavoritePanel::activeBlockName() const
{
    return validPool(active) ? pools.at(active).blockName : QString();
}

QString GlobalFavoritePanel::activeDisplayName() const
{
    return validPool(active) ? pools.at(active).displayName : QString();
}

// Keeps a single active pool: the other tables lose their selection and exactly one title strip is
// marked. The signal goes out last, so a listener asking for activeBlockName() gets the new pool.
void GlobalFavoritePanel::markActivePool(int index)
{
    if (!validPool(index) || index == active)
        return;
    active = index;
    for (int i = 0; i < pools.size(); ++i) {
        if (i != active && pools.at(i).table)
            clearPoolSelection(i);
    }
    for (int i = 0; i < pools.size(); ++i) {
        if (pools.at(i).label)
            pools.at(i).label->setActive(i == active);
    }
    if (tradeSettings)
        tradeSettings->setValue(WatchPoolKeys::activePool, pools.at(active).blockName);
    emit activePoolChanged(pools.at(active).blockName, pools.at(active).displayName);
}

// Stops at the ends instead of wrapping. With three pools and the last one active, +1 clamps back
// to 2 and nothing happens, not even a focus change; -5 goes to 0. Without a valid active pool,
// counting starts from 0.
void GlobalFavoritePanel::switchActivePoolBy(int delta, bool focusTable)
{
    if (pools.isEmpty() || delta == 0)
        return;
    const int current = validPool(active) ? active : 0;
    const int target = std::clamp(current + delta, 0, int(pools.size()) - 1);
    if (target == current)
        return;
    setActivePool(target);
    if (focusTable)
        focusFirstRowLater(target);
}

// Waits for the next turn of the event loop, so the page can be filled first. A load in between
// may replace the columns; the index and the table are therefore both checked again, as the same
// index could by then hold another table.
void GlobalFavoritePanel::focusFirstRowLater(int pool)
{
    QPointer<FavoritePoolTableWidget> table = validPool(pool) ? pools.at(pool).table : nullptr;
    QTimer::singleShot(0, this, [this, pool, table] {
        if (!table || !validPool(pool) || pools.at(pool).table != table)
            return;
        {
            // Choosing the row sends none of the table's own signals. An empty table has its
            // selection cleared but still receives the focus, so its arrow keys work.
            const QSignalBlocker quiet(table.data());
            if (table->rowCount() > 0) {
                table->setCurrentCell(0, 0);
                table->selectRow(0);
            } else {
                table->clearSelection();
                table->setCurrentItem(nullptr);
            }
        }
        table->setFocus(Qt::OtherFocusReason);
    });
}

// ---------------------------------------------------------------------------
// Pages and quotes

void GlobalFavoritePanel::reloadPoolTables()
{
    for (int i = 0; i < pools.size(); ++i)
        refreshPoolPage(i);
}

// Rereads the pool file and rebuilds the page shown. An invalid index is ignored, which covers a
// change notice for a pool that has no column.
void GlobalFavoritePanel::refreshPoolPage(int pool)
{
    if (!validPool(pool) || !pools.at(pool).table)
        return;
    WatchPoolRecord &r = pools[pool];
    const QStringList all = loadPoolFile(r.blockName, 0);
    // The table works on at most maxLoadCount() codes, in file order, while the title strip gets
    // the full list, so dragging the pool carries codes the table does not show.
    r.codes = all.mid(0, maxLoadCount());
    if (r.label) {
        r.label->setProperty("xFavoritePoolDisplayName", r.displayName);
        r.label->setProperty("xFavoritePoolAllCodes", all);
    }
    // std::clamp needs pageCount() to be at least 1 here. A page that no longer exists after codes
    // were removed becomes the last one.
    r.page = std::clamp(r.page, 0, pageCount(pool) - 1);
    const int rows = std::min(rowsPerPage(pool), std::max(0, int(r.codes.size()) - firstRowOfPage(pool)));
    FavoritePoolTableWidget *table = r.table;
    // Read before the row count changes, because a shorter page may remove the current row.
    const QString shown = poolCodeAt(table, table->currentRow());
    {
        // Rows come and go with the page: that makes no row current.
        const QSignalBlocker quiet(table);
        table->setRowCount(rows);
    }
    // Fills every cell, making the missing items.
    fillPoolQuotes(pool);
    // The current row follows its stock, never its row number.
    keepPoolCodeCurrent(table, shown);
    table->resizeColumnsToContents();
    // After the fit to contents, which would otherwise replace this fixed width.
    table->setColumnWidth(5, poolScaled(88, 120));
}

// Read from the settings on each call, so a change takes effect at the next fill. Without settings
// it is off.
bool GlobalFavoritePanel::autoSortByPct()
{
    return tradeSettings && tradeSettings->value(WatchPoolKeys::autoSortByPct, false).toBool();
}

void GlobalFavoritePanel::setAutoSortByPct(bool on)
{
    if (tradeSettings)
        tradeSettings->setValue(WatchPoolKeys::autoSortByPct, on);
}

// Reorders the codes in memory only; the next refreshPoolPage() brings back the file's order.
void GlobalFavoritePanel::sortPoolByPct(int pool)
{
    if (validPool(pool))
        sortCodesByPct(pools[pool].codes);
}

void GlobalFavoritePanel::selectCode(int pool, const QString &code)
{
    if (validPool(pool))
        selectPoolCode(pools.at(pool).table, code);
}

// Writes the quotes of the current page from the codes in memory. It reads the file only when the
// row count no longer fits and refreshPoolPage() has to step in.
void GlobalFavoritePanel::fillPoolQuotes(int pool)
{
    if (!validPool(pool) || !pools.at(pool).table)
        return;
    WatchPoolRecord &r = pools[pool];
    FavoritePoolTableWidget *table = r.table;
    r.page = std::clamp(r.page, 0, pageCount(pool) - 1);
    const int first = firstRowOfPage(pool);
    // Must stay the same sum as in refreshPoolPage(): the two methods call each other, and a
    // differing count would never let them stop. With 45 codes, 20 rows to a page and a page
    // starting at 40, it is min(20, 5) = 5.
    const int rows = std::min(rowsPerPage(pool), std::max(0, int(r.codes.size()) - first));
    if (rows != table->rowCount()) {
        refreshPoolPage(pool);
        return;
    }

    // The rows keep still while the user clicks or turns a page.
    const bool sort = autoSortByPct() && autoSortDue(r.lastPagingMs);
    // The stock the current row shows, read off the rows before they are
    // written: a sort (this one, or the header's before this call) moves it.
    const QString keptCode = poolCodeAt(table, table->currentRow());
    if (sort)
        sortPoolByPct(pool);
    fillPoolQuoteRows(table, r.codes, first, rows);
    // The current row follows its stock; one sorted off the page leaves no
    // row current.
    if (sort || poolCodeAt(table, table->currentRow()) != keptCode)
        keepPoolCodeCurrent(table, keptCode);
}

// Skips columns whose quotes nobody can see. Widths are compared only when the splitter reports
// one per pool, since otherwise sizes.at(i) might belong to another column or not exist.
void GlobalFavoritePanel::refreshVisibleQuotes()
{
    if (pools.isEmpty())
        return;
    const QList<int> sizes = splitter ? splitter->sizes() : QList<int>();
    for (int i = 0; i < pools.size(); ++i) {
        const WatchPoolRecord &r = pools.at(i);
        if (!r.label || !r.table || !r.label->isVisible() || !r.table->isVisible())
            continue;
        // A collapsed column shows only its title strip.
        if (sizes.size() == pools.size() && sizes.at(i) <= collapsedWidth(i) + 1)
            continue;
        fillPoolQuotes(i);
    }
}

// Goes by the files rather than by the loaded codes, so stocks beyond maxLoadCount() are marked
// too. A stock in several pools counts once.
void GlobalFavoritePanel::refreshWatchlistMarks()
{
    QSet<QString> codes;
    for (const WatchPoolRecord &r : pools) {
        for (const QString &code : loadPoolFile(r.blockName, 0)) {
            const QString trimmed = code.trimmed();
            if (!trimmed.isEmpty())
                codes.insert(trimmed);
        }
    }
    // Taken only after the files are read, so other users of the stock table do not wait for the
    // disk. Clearing and marking share one lock, so no reader sees the flags half done.
    QWriteLocker lock(&stockTableLock);
    for (Stock *s : stockList)
        s->inWatchPool = false;
    for (const QString &code : codes) {
        // A pool may list a code the stock table does not have; find() skips it, where operator[]
        // would insert an empty record.
        const auto it = stockMap.find(code);
        if (it != stockMap.end())
            it->second.inWatchPool = true;
    }
}

// ---------------------------------------------------------------------------
// Widget events

void GlobalFavoritePanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page's row count follows the height the tables have once shown.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            reloadPoolTables();
    });
}

void GlobalFavoritePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Closed (its section set to nothing), the panel keeps no focus.
    dropUnseenFocus(this);
    // Done before the early return, so the buttons are laid out even when there are no pools.
    toolContent->setGeometry(toolStrip->rect());
    if (!splitter || pools.isEmpty())
        return;
    // Height decides how many rows fit a page, so the pages are rebuilt. Width matters only until
    // the column widths are settled.
    if (event->size().height() != event->oldSize().height())
        reloadPoolTables();
    if (event->size().width() != event->oldSize().width() && !sizesSettled)
        scheduleAutoArrange();
}

bool GlobalFavoritePanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::Polish:
    case QEvent::StyleChange:
        // Both the tinted icon and the column widths fitted to contents depend on the style, so
        // they are made again. Before the first load the table refresh has no pools to visit.
        tintCloseIcon();
        reloadPoolTables();
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
