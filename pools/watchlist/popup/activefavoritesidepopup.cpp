/*
 * Shows one watchlist pool as pages of quotes and turns clicks, keys, menus and drops into changes
 * of the pool's file. setPool names the pool, reloadRows reads its codes from the file and sizes
 * the table to the current page, and fillQuoteRows writes the quotes and may sort the codes first.
 * An edit starts from the file as it is now, saves the changed list and emits poolContentChanged.
 * Input to the table reaches the event filter first and the table's own handlers after it; the
 * stock the user picks leaves through stockActivated.
 */
#include "activefavoritesidepopup.h"

#include "clock.h"
#include "dragpayloads.h"
#include "globalfavoritepanel.h"
#include "globals.h"
#include "iconresources.h"
#include "kchartwidget_menu.h"
#include "poolfilenotice.h"
#include "poolscale.h"
#include "pooltable.h"
#include "prompts.h"
#include "stocktable.h"
#include "svgicons.h"
#include "watchpoolfiles.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <functional>

// Outside any namespace: the resources live in a static library.
static void registerWatchlistIcons()
{
    Q_INIT_RESOURCE(watchlisticons);
}

namespace {

// Used at set-up and again whenever the rows are loaded or refilled, so the concept column keeps
// one width.
int conceptWidth()
{
    return poolScaled(96, 150);
}

} // namespace

// The pop-up's quote table. Rows are dragged within it by its own code (no
// QDrag): a line shows where the row would land. Keys the pop-up does not
// take go to the callbacks; an empty callback is skipped.
class ActiveFavoriteSidePopupTableWidget : public QTableWidget
{
public:
    explicit ActiveFavoriteSidePopupTableWidget(QWidget *parent)
        : QTableWidget(parent)
    {
    }

    std::function<void()> onRowsReordered;
    std::function<void()> onDeleteKey;
    std::function<void()> onDownAtLastRow;
    std::function<bool()> onUpAtFirstRow;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            // The drag state is set before the base handler runs, because that handler emits
            // cellPressed and so activates the row. A press below the last row gives a pressRow of
            // -1, and no drag can start from it.
            pressPos = event->pos();
            pressRow = rowAt(event->pos().y());
            pressCode = poolCodeAt(this, pressRow);
            dropRow = -1;
            dragging = false;
            viewport()->update();
        }
        QTableWidget::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton) || pressRow < 0) {
            QTableWidget::mouseMoveEvent(event);
            return;
        }
        if (!dragging) {
            // A press becomes a drag only after the pointer has gone the system's drag distance;
            // until then the moves go to the base class, so a slightly shaky click stays a click.
            if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance()) {
                QTableWidget::mouseMoveEvent(event);
                return;
            }
            dragging = true;
        }
        // dropRow is an insertion position, not a row: over the upper half of row 2 it is 2, over
        // the lower half 3, and away from any cell it is rowCount(), the end.
        const QModelIndex index = indexAt(event->pos());
        if (index.isValid())
            dropRow = index.row() + (event->pos().y() < visualRect(index).center().y() ? 0 : 1);
        else
            dropRow = rowCount();
        viewport()->update();
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The outcome of the drag is copied into locals, since the fields go back to -1 before the
        // move; whatever the move or the callback sets off then finds no drag in progress.
        // Dropping row 1 on the upper half of row 2 gives from 1 and to 2, which moves nothing, so
        // the callback is left out.
        const bool moving = dragging && pressRow >= 0;
        // The dragged stock, wherever the rows re-sorted it meanwhile.
        const int from = moving ? poolRowOfCode(this, pressCode) : -1;
        if (moving && from < 0)
            qInfo().noquote() << QStringLiteral("拖动的股票%1已不在本页，未移动").arg(pressCode);
        const int to = dropRow;
        QTableWidget::mouseReleaseEvent(event);
        pressRow = dropRow = -1;
        dragging = false;
        viewport()->update();
        if (from >= 0 && movePoolTableRow(this, from, to)) {
            clearSelection();
            if (onRowsReordered)
                onRowsReordered();
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Gets only the keys that the pop-up's event filter lets through. Delete, Down on the last
        // row and Up on the first end at the callbacks; on other rows the arrow keys go to the
        // base class and move the current row.
        const int rows = rowCount();
        switch (event->key()) {
        case Qt::Key_Delete:
            if (onDeleteKey) {
                onDeleteKey();
                return;
            }
            break;
        case Qt::Key_Down:
            if (rows > 0 && currentRow() == rows - 1 && onDownAtLastRow) {
                onDownAtLastRow();
                return;
            }
            break;
        case Qt::Key_Up:
            if (rows > 0 && currentRow() == 0 && onUpAtFirstRow) {
                // Consumed also when the page cannot turn.
                onUpAtFirstRow();
                return;
            }
            break;
        default:
            break;
        }
        QTableWidget::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QTableWidget::focusOutEvent(event);
        // Clears the highlight only. The current row stays, so the keys still have a row to start
        // from when the focus returns.
        clearSelection();
    }

    void paintEvent(QPaintEvent *event) override
    {
        QTableWidget::paintEvent(event);
        if (!dragging || dropRow < 0)
            return;
        // A target past the last row has no row to take a top edge from, so the line goes on the
        // viewport's last pixel row.
        int y = viewport()->height() - 1;
        if (dropRow < rowCount())
            y = visualRect(model()->index(dropRow, 0)).top();
        QPainter p(viewport());
        p.setPen(QPen(QColor(skinIndex == 0 ? "#2d7ff9" : "#5aa9ff"), 1));
        p.drawLine(0, y, viewport()->width(), y);
    }

private:
    QPoint pressPos;
    int pressRow = -1;
    QString pressCode;
    // Insertion position from 0 to rowCount(), or -1 while there is no target.
    int dropRow = -1;
    bool dragging = false;
};

// ---------------------------------------------------------------------------
// Construction

ActiveFavoriteSidePopup::ActiveFavoriteSidePopup(QWidget *parent)
    : QWidget(parent)
{
    // The static runs the resource and icon set-up once, when the first pop-up is built, and ahead
    // of applyFooterTheme below, which loads icons from the resource paths.
    static const bool iconsReady = (registerWatchlistIcons(), initIconResources(), true);
    Q_UNUSED(iconsReady)
    setObjectName(QStringLiteral("activeFavoriteSidePopup"));
    setProperty("xActiveFavoriteSidePopup", true);
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    quoteTable = new ActiveFavoriteSidePopupTableWidget(this);
    setUpPoolTable(quoteTable, QStringLiteral("activeFavoriteSideTable"), conceptWidth());
    quoteTable->setAcceptDrops(true);
    quoteTable->viewport()->setAcceptDrops(true);
    // Both objects are watched because keys are sent to the table itself, while wheel, context
    // menu and drag events under the pointer go to its viewport.
    quoteTable->installEventFilter(this);
    quoteTable->viewport()->installEventFilter(this);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("activeFavoriteSideFooter"));
    footer->setProperty("xActiveFavoriteSideFooter", true);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(poolScaled(6, 8), 0, poolScaled(4, 4), 0);
    row->setSpacing(poolScaled(4, 4));
    title = new QLabel(footer);
    title->setObjectName(QStringLiteral("activeFavoriteSideTitle"));
    // The pool's name comes from a file name, which may hold markup.
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setFixedHeight(poolScaled(24, 28));
    row->addWidget(title, 1);
    previousButton = makeFooterButton(QStringLiteral("上一池"), QStringLiteral("win"),
                                      QStringLiteral(":/icon/svg/step-back.svg"));
    nextButton = makeFooterButton(QStringLiteral("下一池"), QStringLiteral("win"),
                                  QStringLiteral(":/icon/svg/step-forward.svg"));
    closeButton = makeFooterButton(QStringLiteral("关闭"), QStringLiteral("close"),
                                   QStringLiteral(":/icon/svg/close.svg"));
    for (QPushButton *b : {previousButton, nextButton, closeButton})
        row->addWidget(b, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(quoteTable, 1);
    layout->addWidget(footer, 0);

    quoteTable->onRowsReordered = [this] { applyRowOrder(); };
    quoteTable->onDeleteKey = [this] { removeCurrentStock(); };
    quoteTable->onDownAtLastRow = [this] { nextPage(); };
    quoteTable->onUpAtFirstRow = [this] { return previousPage(); };

    connect(previousButton, &QPushButton::clicked, this, [this] { emit relativePoolSwitchRequested(-1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { emit relativePoolSwitchRequested(1); });
    connect(closeButton, &QPushButton::clicked, this, &ActiveFavoriteSidePopup::closeRequested);
    // Both signals are needed: pressing the cell that is already current emits only cellPressed,
    // while keyboard moves and selectRow emit only currentCellChanged. Replay hangs on the press
    // alone, so Ctrl with an arrow key does not ask for one.
    connect(quoteTable, &QTableWidget::cellPressed, this, [this](int row, int) {
        activateRow(row);
        replayRow(row);
    });
    connect(quoteTable, &QTableWidget::currentCellChanged, this, [this](int row) { activateRow(row); });
    QHeaderView *header = quoteTable->horizontalHeader();
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { onHeaderClicked(section); });
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint &pos) { showHeaderMenu(header->mapToGlobal(pos)); });

    // Whoever wrote the pool file (this pop-up, the panel, an import), the
    // pop-up shows it as it is now and never writes an older copy back.
    connect(&PoolFileNotifier::instance(), &PoolFileNotifier::poolFileChanged, this,
            [this](const QString &blockName) {
                // A notice about another pool is skipped, and so is any notice while no pool is
                // set.
                if (!block.isEmpty() && blockName == block)
                    reloadRows();
            });

    updateTitle();
    applyFooterTheme();
}

ActiveFavoriteSidePopup::~ActiveFavoriteSidePopup() = default;

QPushButton *ActiveFavoriteSidePopup::makeFooterButton(const QString &tooltip, const QString &role,
                                                      const QString &iconPath)
{
    auto *button = new QPushButton(this);
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("topbarRole", role);
    button->setProperty("topbarIconPath", iconPath);
    // The footer's buttons follow the top bar's: 35 × 23 cells at scale 1,
    // the button the cell's inner height high.
    const double m = std::max(1.0, uiScaleFactor);
    // Scales below 1 count as 1. At scale 1 this gives a 35, b 23, pad 6, h 23, icon 14 and w 26;
    // at 1.5 it gives 52, 34, 9, 34, 21 and 39.
    const int a = std::max(1, int(35 * m));
    const int b = std::max(1, int(23 * m));
    const int pad = std::max(0, (a - b) / 2);
    const int h = std::max(1, a - 2 * pad);
    const int icon = std::max(10, std::min(h - 6, int(14 * m)));
    const int w = std::max(h, int(26 * m));
    button->setFixedSize(std::max(1, w), h);
    button->setIconSize(QSize(icon, icon));
    // Kept on the button so that applyFooterTheme can make the icon again at this size after a
    // change of skin.
    button->setProperty("xActiveFavoriteFooterIconPx", icon);
    return button;
}

void ActiveFavoriteSidePopup::applyFooterTheme()
{
    // The icons get their colours when they are made, so a change of skin means building them
    // again. A button without a stored size reads 0 and gets 10 pixels.
    const QColor normal(skinIndex == 0 ? "#404040" : "#aaaaaa");
    const QColor active(skinIndex == 0 ? "#000000" : "#ffffff");
    for (QPushButton *b : {previousButton, nextButton, closeButton}) {
        if (!b)
            continue;
        const int px = std::max(10, b->property("xActiveFavoriteFooterIconPx").toInt());
        const QSize size(px, px);
        b->setIcon(tintedSvgIcon(b->property("topbarIconPath").toString(), size, normal, active));
        b->setIconSize(size);
    }
}

void ActiveFavoriteSidePopup::updateTitle()
{
    if (title)
        title->setText(display.isEmpty() ? QStringLiteral("当前股票池")
                                         : QStringLiteral("当前股票池  %1").arg(display));
}

QTableWidget *ActiveFavoriteSidePopup::table() const
{
    return quoteTable;
}

// ---------------------------------------------------------------------------
// The pool and its pages

void ActiveFavoriteSidePopup::setPool(const QString &blockName, const QString &displayName)
{
    // Another pool starts at its first page, and -1 drops the hold on the automatic sort left by
    // clicks in the previous one. The same pool given again keeps its page but still has its file
    // read afresh.
    if (blockName != block) {
        page = 0;
        lastInteractionMs = -1;
    }
    block = blockName;
    display = displayName;
    updateTitle();
    reloadRows();
}

void ActiveFavoriteSidePopup::clearPool()
{
    // With an empty pool name reloadRows takes its clearing branch, and the edits below refuse to
    // run.
    setPool(QString(), QString());
}

int ActiveFavoriteSidePopup::rowsPerPage() const
{
    return poolRowsPerPage(quoteTable);
}

int ActiveFavoriteSidePopup::pageCount() const
{
    // Rounds up: 45 codes at 20 rows make (45 + 19) / 20 = 3 pages. An empty pool still counts as
    // one page, which keeps the modulo in nextPage and the clamps valid.
    const int r = rowsPerPage();
    return std::max(1, (int(codes.size()) + r - 1) / r);
}

int ActiveFavoriteSidePopup::firstRowOfPage() const
{
    // page counts from 0 and may be out of date when the list has shrunk. A page of 5 where only 0
    // to 2 exist is taken as 2, so at 20 rows the first index is 40.
    const int first = std::min(page, pageCount() - 1) * rowsPerPage();
    return std::max(0, first);
}

int ActiveFavoriteSidePopup::clampedPage() const
{
    return std::clamp(page, 0, pageCount() - 1);
}

void ActiveFavoriteSidePopup::clearRows()
{
    codes.clear();
    page = 0;
    // With the signals blocked, losing the current row here does not reach activateRow.
    const QSignalBlocker quiet(quoteTable);
    quoteTable->setRowCount(0);
}

void ActiveFavoriteSidePopup::reloadRows()
{
    if (!quoteTable)
        return;
    if (block.isEmpty()) {
        clearRows();
    } else {
        codes = loadPoolFile(block, GlobalFavoritePanel::maxLoadCount());
        // Clamped only once the new codes are in: with 20 rows to a page, a pool that shrank from
        // 41 codes to 40 loses its third page, and a view standing there moves back to the second.
        page = clampedPage();
        // The last page may be short: 45 codes at 20 rows leave 5 for it.
        const int rows = std::min(rowsPerPage(), std::max(0, int(codes.size()) - firstRowOfPage()));
        // Read before the row count changes, because a shorter page can take the current row away
        // with it.
        const QString shown = poolCodeAt(quoteTable, quoteTable->currentRow());
        {
            // Rows come and go with the page: that makes no row current.
            const QSignalBlocker quiet(quoteTable);
            quoteTable->setRowCount(rows);
        }
        // Fills every cell, making the missing items.
        fillQuoteRows();
        // The current row follows its stock, never its row number.
        keepPoolCodeCurrent(quoteTable, shown);
        // This sizes the concept column too, so its fixed width is set again right after.
        quoteTable->resizeColumnsToContents();
        quoteTable->setColumnWidth(5, conceptWidth());
    }
    updateGeometry();
}

void ActiveFavoriteSidePopup::refreshQuotes()
{
    // Does not read the pool file while the row count fits the page; only a mismatch sends
    // fillQuoteRows on to reloadRows.
    fillQuoteRows();
}

void ActiveFavoriteSidePopup::fillQuoteRows()
{
    if (!quoteTable)
        return;
    if (block.isEmpty()) {
        clearRows();
        return;
    }
    page = clampedPage();
    const int first = firstRowOfPage();
    const int rows = std::min(rowsPerPage(), std::max(0, int(codes.size()) - first));
    // Happens, for one, when the page size has changed since the last load. reloadRows reads the
    // file, sets the new row count and calls back here, where the two numbers then agree.
    if (rows != quoteTable->rowCount()) {
        reloadRows();
        return;
    }
    // The rows keep still while the user clicks or turns a page.
    const bool sort = GlobalFavoritePanel::autoSortByPct() && autoSortDue(lastInteractionMs);
    // The stock the current row shows, read off the rows before they are
    // written: a sort (this one, or the header's before this call) moves it.
    const QString keptCode = poolCodeAt(quoteTable, quoteTable->currentRow());
    if (sort)
        sortByChange();
    // Comes after the sort: the whole list is sorted, not just this page, so the page's slice of
    // codes may now hold other stocks.
    fillPoolQuoteRows(quoteTable, codes, first, rows);
    // The current row follows its stock; one sorted off the page leaves no
    // row current.
    if (sort || poolCodeAt(quoteTable, quoteTable->currentRow()) != keptCode)
        keepPoolCodeCurrent(quoteTable, keptCode);
    quoteTable->setColumnWidth(5, conceptWidth());
    updateGeometry();
}

void ActiveFavoriteSidePopup::sortByChange()
{
    // Reorders codes in memory, across all the pages, and leaves the file as it is; the next
    // reloadRows starts from the file's order again.
    sortCodesByPct(codes);
}

void ActiveFavoriteSidePopup::selectCode(const QString &code)
{
    // Quiet, unlike selectRow: the stock is marked without being activated.
    selectPoolCode(quoteTable, code);
}

void ActiveFavoriteSidePopup::stampInteraction()
{
    lastInteractionMs = Clock::monotonicMs();
}

void ActiveFavoriteSidePopup::selectRow(int row)
{
    // setCurrentCell emits currentCellChanged when the current cell changes, so turning a page
    // with the arrow keys or opening the row menu also activates the stock it lands on. The
    // table's selectRow then stretches the highlight over the whole row.
    quoteTable->setCurrentCell(row, 0);
    quoteTable->selectRow(row);
}

void ActiveFavoriteSidePopup::pageBy(int delta)
{
    if (!quoteTable || delta == 0)
        return;
    const int r = rowsPerPage();
    // This is 0 for an empty pool, hence the inner max below. Unlike nextPage, the step stops at
    // both ends: with 3 pages, going forward from page 2 stays on 2 and nothing is reloaded.
    const int pages = (int(codes.size()) + r - 1) / r;
    const int target = std::clamp(page + delta, 0, std::max(0, pages - 1));
    if (target == page)
        return;
    page = target;
    reloadRows();
}

void ActiveFavoriteSidePopup::showEdgePage(bool last)
{
    if (!quoteTable)
        return;
    const int r = rowsPerPage();
    const int pages = (int(codes.size()) + r - 1) / r;
    const int target = last && pages > 1 ? pages - 1 : 0;
    if (target != page) {
        page = target;
        reloadRows();
    }
    // The row is chosen even when the page stays the same, so Home and End also work in a pool of
    // one page.
    const int rows = quoteTable->rowCount();
    if (rows > 0)
        selectRow(last ? rows - 1 : 0);
}

void ActiveFavoriteSidePopup::nextPage()
{
    if (!quoteTable || quoteTable->rowCount() == 0)
        return;
    // Stamped before the reload, so that the automatic sort waits and does not shuffle the page
    // being turned to.
    stampInteraction();
    // Wraps round: with 3 pages, page 2 goes to (2 + 1) % 3 = 0. In a pool of one page, Down on
    // the last row therefore lands on the first.
    page = (page + 1) % pageCount();
    reloadRows();
    if (quoteTable->rowCount() > 0)
        selectRow(0);
}

bool ActiveFavoriteSidePopup::previousPage()
{
    // Does not wrap: on page 0 it returns false and changes nothing. Otherwise it lands on the
    // last row of the page before, so holding Up runs on through the list without a gap.
    if (!quoteTable || quoteTable->rowCount() == 0 || page < 1)
        return false;
    stampInteraction();
    page -= 1;
    reloadRows();
    if (quoteTable->rowCount() > 0)
        selectRow(quoteTable->rowCount() - 1);
    return true;
}

// ---------------------------------------------------------------------------
// Rows and headers

void ActiveFavoriteSidePopup::activateRow(int row)
{
    // currentCellChanged passes -1 when no cell is current any more, and that must activate
    // nothing.
    if (!quoteTable || row < 0 || row >= quoteTable->rowCount())
        return;
    // Holds the automatic sort back while the user works in the pool.
    stampInteraction();
    const QString code = poolCodeAt(quoteTable, row);
    if (!code.isEmpty())
        emit stockActivated(code, poolStockName(code), QString());
}

void ActiveFavoriteSidePopup::replayRow(int row)
{
    // Tells a Ctrl press from a plain one by the modifiers held at this moment. activateRow has
    // already run for the same press, so the replay request follows the activation.
    if (!(QApplication::keyboardModifiers() & Qt::ControlModifier))
        return;
    const QString code = poolCodeAt(quoteTable, row);
    if (!code.isEmpty())
        emit replayRequested(code, poolStockName(code));
}

void ActiveFavoriteSidePopup::onHeaderClicked(int section)
{
    if (section == 0) {
        // Back to the file's order.
        GlobalFavoritePanel::setAutoSortByPct(false);
        // Comes after the automatic sort is switched off; otherwise the fill inside the reload
        // could sort the rows again at once.
        reloadRows();
    } else if (section == 3) {
        // The codes are sorted first and the rows written after, so fillQuoteRows can still read
        // the current stock off the old rows and follow it. This is a single sort; the automatic
        // one keeps its setting.
        sortByChange();
        fillQuoteRows();
    }
}

void ActiveFavoriteSidePopup::showHeaderMenu(const QPoint &globalPos)
{
    QMenu menu(this);
    QAction *autoSort = menu.addAction(QStringLiteral("自动涨幅排序"));
    autoSort->setCheckable(true);
    const bool on = GlobalFavoritePanel::autoSortByPct();
    autoSort->setChecked(on);
    if (ChartMenus::runMenu(&menu, globalPos) != autoSort)
        return;
    GlobalFavoritePanel::setAutoSortByPct(!on);
    // Switching on sorts right here unless the user acted within the last 350 ms. Switching off
    // leaves the rows in their present order until the file is read again.
    fillQuoteRows();
}

// The menu takes the pool and the stock when it opens and acts on them:
// the rows may re-sort, and the panel may rewrite the pool, meanwhile.
void ActiveFavoriteSidePopup::showRowMenu(int row, const QPoint &globalPos)
{
    selectRow(row);
    const QString menuBlock = block;
    const QString code = poolCodeAt(quoteTable, row);
    QMenu menu(this);
    QAction *add = menu.addAction(QStringLiteral("新增股票"));
    QAction *remove = menu.addAction(QStringLiteral("删除股票"));
    menu.addSeparator();
    QAction *top = menu.addAction(QStringLiteral("顶置"));
    QAction *bottom = menu.addAction(QStringLiteral("放到最后"));
    QAction *chosen = ChartMenus::runMenu(&menu, globalPos);
    if (!chosen)
        return;
    if (block != menuBlock) {
        qInfo().noquote() << QStringLiteral("悬浮自选池已换成%1，未执行").arg(display);
        return;
    }
    if (chosen == add) {
        QString text;
        if (!Prompts::instance().getText(this, QStringLiteral("添加股票"), QStringLiteral("股票代码："), &text)
            || text.trimmed().isEmpty())
            return;
        // The box runs an event loop too.
        if (block != menuBlock) {
            qInfo().noquote() << QStringLiteral("悬浮自选池已换成%1，未添加").arg(display);
            return;
        }
        addStock(text.trimmed());
    } else if (chosen == remove) {
        removeStock(code);
    } else if (chosen == top) {
        moveCodeToEdge(code, false);
    } else if (chosen == bottom) {
        moveCodeToEdge(code, true);
    }
}

// ---------------------------------------------------------------------------
// Editing

bool ActiveFavoriteSidePopup::addStock(const QString &code)
{
    // Text that is not six characters long after trimming is turned down without a message; the
    // refusals further down tell the user why.
    const QString c = code.trimmed();
    if (block.isEmpty() || c.size() != 6)
        return false;
    // A code the file cannot hold would be dropped at the write.
    if (tdxBlockLine(c).isEmpty()) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("无效的股票代码：%1").arg(c));
        return false;
    }
    // The edit starts from the file and not from codes, which ends at the load limit and may be
    // sorted by change; saving codes would lose the rest of the pool or its order.
    QStringList list;
    QString reason;
    if (!readPoolForEdit(block, &list, &reason)) {
        warnUnsaved(this, QStringLiteral("添加失败"), reason);
        return false;
    }
    if (list.contains(c)) {
        Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("股票已存在"));
        return false;
    }
    const int limit = GlobalFavoritePanel::maxLoadCount();
    // The limit itself counts as full: with a limit of 200, a pool of 199 takes one more stock and
    // a pool of 200 takes none.
    if (list.size() >= limit) {
        Prompts::instance().warning(this, QStringLiteral("提示"),
                                    QStringLiteral("当前股票池最多只允许加载 %1 只股票，超出的股票已丢弃。").arg(limit));
        return false;
    }
    list.append(c);
    if (!savePoolFile(block, list, &reason)) {
        Prompts::instance().information(this, QStringLiteral("提示"),
                                        withSaveReason(QStringLiteral("添加失败，可能是代码无效或已存在"), reason));
        return false;
    }
    emit poolContentChanged(block);
    reloadRows();
    // New contents can widen the columns, so the pop-up takes its preferred width again and keeps
    // its place and height. This has to follow reloadRows, which sizes the columns being measured.
    if (isVisible())
        setGeometry(x(), y(), preferredWidth(), height());
    return true;
}

void ActiveFavoriteSidePopup::removeCurrentStock()
{
    // With no current row the code is empty and removeStock does nothing. After a removal no row
    // is current, so a second Delete does not take the stock that moved up.
    if (quoteTable)
        removeStock(poolCodeAt(quoteTable, quoteTable->currentRow()));
}

bool ActiveFavoriteSidePopup::removeStock(const QString &code)
{
    if (block.isEmpty() || !quoteTable || code.isEmpty())
        return false;
    QStringList list;
    QString reason;
    if (!readPoolForEdit(block, &list, &reason)) {
        warnUnsaved(this, QStringLiteral("移除股票失败"), reason);
        return false;
    }
    // Another view may have removed the stock since the rows were read; that is only logged, and
    // the file is not written.
    if (!list.contains(code)) {
        qInfo().noquote() << QStringLiteral("自选池%1已没有%2，未删除").arg(display, code);
        return false;
    }
    // Takes out all copies when the file holds the code more than once.
    list.removeAll(code);
    if (!savePoolFile(block, list, &reason)) {
        // The rows were read again from the file at the write.
        warnUnsaved(this, QStringLiteral("移除股票失败"), reason);
        return false;
    }
    quoteTable->clearSelection();
    emit poolContentChanged(block);
    reloadRows();
    return true;
}

bool ActiveFavoriteSidePopup::moveStockToEdge(int row, bool toEnd)
{
    return moveCodeToEdge(poolCodeAt(quoteTable, row), toEnd);
}

bool ActiveFavoriteSidePopup::moveCodeToEdge(const QString &code, bool toEnd)
{
    if (block.isEmpty() || code.isEmpty())
        return false;
    QStringList list;
    QString reason;
    if (!readPoolForEdit(block, &list, &reason)) {
        warnUnsaved(this, QStringLiteral("移动股票失败"), reason);
        return false;
    }
    const int found = list.indexOf(code);
    if (found < 0) {
        qInfo().noquote() << QStringLiteral("自选池%1已没有%2，未移动").arg(display, code);
        return false;
    }
    list.removeAt(found);
    // The list no longer holds the code here. With a load limit of 200 and 250 codes in the file,
    // 249 remain and the stock goes in at min(199, 249) = 199, the 200th place; with 50 codes, 49
    // remain and it goes in at 49, the end.
    if (toEnd) // the last place that still loads, not the end of the file
        list.insert(std::min(std::max(0, GlobalFavoritePanel::maxLoadCount() - 1), int(list.size())), code);
    else
        list.prepend(code);
    const int lastPage = std::max(0, pageCount() - 1);
    if (!savePoolFile(block, list, &reason)) {
        warnUnsaved(this, QStringLiteral("移动股票失败"), reason);
        return false;
    }
    // Set only once the file is saved, so a failed move leaves the user on the same page.
    // selectCode below then marks the stock, if this page shows it, without activating it.
    page = toEnd ? lastPage : 0;
    emit poolContentChanged(block);
    reloadRows();
    selectCode(code);
    return true;
}

void ActiveFavoriteSidePopup::applyRowOrder()
{
    if (block.isEmpty() || !quoteTable)
        return;
    QStringList held;
    QString reason;
    if (!readPoolForEdit(block, &held, &reason)) {
        warnUnsaved(this, QStringLiteral("调整顺序失败"), reason);
        // The table already shows the dragged order, which will not be saved, so the rows are read
        // back from the file.
        reloadRows();
        return;
    }
    // Taken before the save, whose notice reloads the rows. On page 1 at 20 rows, the table's
    // order goes into codes from index 20. Codes the order does not name keep their places: the
    // order C A B on a file of A X B C gives C X A B.
    const QStringList file = takePageOrder(quoteTable, firstRowOfPage(), codes, held);
    if (savePoolFile(block, file, &reason)) {
        emit poolContentChanged(block);
        return;
    }
    // The write's notice put the rows back in the file's order.
    warnUnsaved(this, QStringLiteral("调整顺序失败"), reason);
}

// ---------------------------------------------------------------------------
// Drops

bool ActiveFavoriteSidePopup::dropFavStock(QDropEvent *event)
{
    FavStockPayload payload;
    if (block.isEmpty() || !readFavStockPayload(event->mimeData(), &payload))
        return false;
    if (payload.code.size() != 6)
        return false;
    // An index's bar carries the digits of a stock: 科创50 would add 000688.
    if (isIndexName(payload.name)) {
        Prompts::instance().warning(this, QStringLiteral("提示"), QStringLiteral("无效的股票代码：%1").arg(payload.code));
        return false;
    }
    // The event is accepted only after the stock is in the file; an invalid code, a repeat or a
    // full pool returns false and leaves the event to the caller.
    if (!addStock(payload.code))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->acceptProposedAction();
    return true;
}

namespace {

// Takes a drag that carries a stock, with the copy action.
bool acceptFavStockDrag(QDragMoveEvent *event)
{
    // Looks only at the format, as this runs on each move of the drag; the code itself is checked
    // at the drop. Enter events fit the parameter as well, since QDragEnterEvent derives from
    // QDragMoveEvent.
    if (!event->mimeData() || !event->mimeData()->hasFormat(QString::fromLatin1(FavStockMimeType)))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->acceptProposedAction();
    return true;
}

} // namespace

// The three drag handlers here serve the pop-up's own area, such as its footer; over the table the
// event filter answers first.
void ActiveFavoriteSidePopup::dragEnterEvent(QDragEnterEvent *event)
{
    if (!acceptFavStockDrag(event))
        QWidget::dragEnterEvent(event);
}

void ActiveFavoriteSidePopup::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptFavStockDrag(event))
        QWidget::dragMoveEvent(event);
}

void ActiveFavoriteSidePopup::dropEvent(QDropEvent *event)
{
    if (!dropFavStock(event))
        QWidget::dropEvent(event);
}

// ---------------------------------------------------------------------------
// Events

bool ActiveFavoriteSidePopup::event(QEvent *event)
{
    // Cell colours and icon tints follow the skin, so both are renewed here. The event still goes
    // on to the base class, which has its own work to do for it.
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::Polish:
    case QEvent::StyleChange:
        applyFooterTheme();
        fillQuoteRows();
        update();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ActiveFavoriteSidePopup::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page's row count follows the height the table has once shown.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            reloadRows();
    });
}

void ActiveFavoriteSidePopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Its side dragged to nothing, the pop-up keeps no focus.
    dropUnseenFocus(this);
    // Only the height decides how many rows fit, so dragging the side to a new width does not read
    // the file again.
    if (quoteTable && event->size().height() != event->oldSize().height())
        reloadRows();
}

bool ActiveFavoriteSidePopup::eventFilter(QObject *watched, QEvent *event)
{
    if (!quoteTable || (watched != quoteTable && watched != quoteTable->viewport()))
        return QWidget::eventFilter(watched, event);
    // Out of sight (its side dragged to nothing) the table takes no key.
    const bool unseen = poolViewUnseen(quoteTable);
    // Returning true ends the event here, and false hands it on to the table. Delete, Up and Down
    // therefore reach the table's keyPressEvent, while the keys listed below do not.
    switch (event->type()) {
    case QEvent::KeyPress:
        if (unseen)
            return true;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
            emit relativePoolSwitchRequested(-1);
            return true;
        case Qt::Key_Right:
            emit relativePoolSwitchRequested(1);
            return true;
        case Qt::Key_PageUp:
            stampInteraction();
            pageBy(-1);
            return true;
        case Qt::Key_PageDown:
            stampInteraction();
            pageBy(1);
            return true;
        case Qt::Key_Home:
            stampInteraction();
            showEdgePage(false);
            return true;
        case Qt::Key_End:
            stampInteraction();
            showEdgePage(true);
            return true;
        default:
            return false;
        }
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int dy = wheel->angleDelta().y();
        // A purely sideways scroll has no vertical part and goes on to the table. Any other wheel
        // event turns one page whatever its size: an angle of -120 goes forward and 120 goes back.
        if (dy == 0)
            return false;
        stampInteraction();
        // Towards the user turns to the next page.
        pageBy(dy < 0 ? 1 : -1);
        wheel->accept();
        return true;
    }
    case QEvent::ContextMenu: {
        if (unseen)
            return true;
        const QPoint global = static_cast<QContextMenuEvent *>(event)->globalPos();
        // The global position is mapped to the viewport because the event may come from the table
        // or from the viewport, and their own coordinates differ. Below the last row rowAt gives
        // -1, and the row menu does not open.
        const int row = quoteTable->rowAt(quoteTable->viewport()->mapFromGlobal(global).y());
        if (row < 0)
            return false;
        showRowMenu(row, global);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return acceptFavStockDrag(static_cast<QDragMoveEvent *>(event));
    case QEvent::Drop:
        return dropFavStock(static_cast<QDropEvent *>(event));
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Width

int ActiveFavoriteSidePopup::preferredWidth() const
{
    // The result is the widest of three: a floor, the title with its margin, and the table with
    // its margin. The scroll bar counts at its size hint whether it shows or not, so its appearing
    // does not change the width. With columns of 400 in all, a frame of 1, a row header of 0 and a
    // bar of 12, t is 2 + 0 + 12 + 400 = 414.
    int w = poolScaled(120, 140);
    if (title)
        w = std::max(w, title->sizeHint().width() + poolScaled(16, 20));
    if (quoteTable) {
        int t = 2 * quoteTable->frameWidth() + quoteTable->verticalHeader()->width()
              + quoteTable->verticalScrollBar()->sizeHint().width();
        if (quoteTable->horizontalHeader()) {
            for (int c = 0; c < quoteTable->columnCount(); ++c)
                t += quoteTable->columnWidth(c);
        }
        w = std::max(w, t + poolScaled(12, 16));
    }
    return w;
}
