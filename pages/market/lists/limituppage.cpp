/*
 * Puts two stock boards side by side: on the left the rows the three radio buttons choose, on the
 * right the shared strengthList. Each refill takes a copy of its source list and hands it to the
 * board's model, so sorts and key actions change the source first and refill afterwards. A row the
 * user makes current sends its code through getconcept_industry and then telltdx, while the quiet
 * flag silences those slots when a refresh puts the old row back. The strength bounds live in
 * shared variables and are saved whenever a spin box changes. Code that needs both locks takes
 * stockTableLock before strengthListMutex.
 */
#include "limituppage.h"

#include "figureday.h"
#include "globals.h"
#include "limitupmodel.h"
#include "limituprow.h"
#include "marketdelegates.h"
#include "marketlists.h"
#include "marketstate.h"
#include "markettables.h"
#include "realpricemodel.h"
#include "rowfit.h"
#include "shortcuthelpdialog.h"
#include "smoothradiobutton.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "tablesort.h"
#include "tablestyle.h"

#include <QCheckBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QReadLocker>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Holds both bounds in one string, lower first: "-2,5" means a lower bound of -2 and an upper
// bound of 5.
const QString rangeKey = QStringLiteral("ScanKline/incrange");
const QString moveOutKey = QStringLiteral("ScanKline/incout");

QTableView *makeBoardView(const QString &name, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    applyStockTableStyle(view, 14);
    return view;
}

// Widths go to columns 0, 1, 2 and so on, scaled by marketPx; columns beyond the list keep their
// width. The view must have its model by now, because a header without sections ignores the call.
void setWidths(QTableView *view, std::initializer_list<int> widths)
{
    int column = 0;
    for (int w : widths)
        view->setColumnWidth(column++, marketPx(w));
}

// One decimal means setValue rounds: a stored 3.14 shows as 3.1, and a value typed by the user
// reaches the bounds with at most one decimal.
QDoubleSpinBox *makeBoundSpin(QWidget *parent)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setSingleStep(0.1);
    spin->setRange(-21, 21);
    spin->setDecimals(1);
    spin->setFixedSize(marketPx(50), marketPx(20));
    // The styled padding and arrows leave too little of 50 px for "-21.0".
    RowFit::fixedWidthFromText(spin, [spin] { return std::max(marketPx(50), spin->sizeHint().width()); });
    return spin;
}

// An empty or unreadable text gives 0. The finite test is needed as well, because toFloat accepts
// "nan" and "inf" as valid numbers and neither can serve as a bound.
float readBound(const QString &text)
{
    bool ok = false;
    const float value = text.toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.f;
}

// The key of the weekly ranking: the week the board shows (through the
// quote's day in the session); a NaN ranks below every number.
float fiveDayKey(const Stock *s)
{
    const float week = weekChangeOf(*s);
    return std::isnan(week) ? -std::numeric_limits<float>::infinity() : week;
}

} // namespace

// The order of the steps matters. Models are set before the column widths and before
// selectionModel() is used, since setModel gives the view a new selection model. Start values and
// stored settings go into the boxes before their signals are connected, so that building the page
// neither refills a board nor writes a setting. The theme comes last because it needs the radio
// buttons.
LimitUpPage::LimitUpPage(QWidget *parent)
    : QWidget(parent)
{
    limitupView = makeBoardView(QStringLiteral("marketLimitupBoardView"), this);
    boardModel = new LimitupModel(this);
    limitupView->setModel(boardModel);
    limitupView->setItemDelegate(new LimitupTableDelegate(limitupView));
    setWidths(limitupView, {56, 62, 80, 62, 100, 56});

    strengthView = makeBoardView(QStringLiteral("marketStrengthBoardView"), this);
    strengthModel = new RealPriceModel(this);
    strengthView->setModel(strengthModel);
    strengthView->setItemDelegate(new LimitupTableDelegate(strengthView));
    setWidths(strengthView, {28, 85, 75, 72, 58, 72, 72});

    todayRadio = new SmoothRadioButton(QStringLiteral("今日"), this);
    yesterdayRadio = new SmoothRadioButton(QStringLiteral("昨日"), this);
    weekRadio = new SmoothRadioButton(QStringLiteral("周榜"), this);
    energyBox = makeSurfaceCheck(QStringLiteral("能量"), this);
    strongBox = makeSurfaceCheck(QStringLiteral("强势股"), this);
    firstBoardBox = makeSurfaceCheck(QStringLiteral("首板"), this);
    rangeLabel = makeModelLabel(QStringLiteral("区间:"), this);
    moveOutLabel = makeModelLabel(QStringLiteral("移出:"), this);
    // The box is not connected yet, so its flag is set by hand below; the two must start out
    // equal.
    firstBoardBox->setChecked(true);
    energyFilterOn = false;
    firstBoardFilterOn = true;
    limitupBoardMode = 0;

    upperSpin = makeBoundSpin(this);
    lowerSpin = makeBoundSpin(this);
    moveOutSpin = makeBoundSpin(this);

    updateButton = new QPushButton(QStringLiteral("更新"), this);
    updateButton->setObjectName(QStringLiteral("redbutton"));
    helpButton = new QPushButton(QStringLiteral("帮助"), this);
    helpButton->setObjectName(QStringLiteral("redbutton"));
    helpButton->setToolTip(QStringLiteral("涨幅榜使用说明"));
    connect(helpButton, &QPushButton::clicked, this, [] {
        ShortcutHelpDialog dialog;
        dialog.exec();
    });

    // The top row: the boards' choice on the left, the strength board's
    // filters and buttons on the right. A page too narrow for one line moves
    // the filters, then the buttons, to lines of their own rather than
    // squeezing a text.
    auto *topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("limitUpTopBar"));
    const QList<QBoxLayout *> topLines = RowFit::lineStack(topBar, 3);
    topBar->layout()->setContentsMargins(0, 0, 0, 0);
    // Each line starts with a stretch. Widgets inserted before it stay on the left, and those
    // added after it are pushed to the right edge.
    for (QBoxLayout *line : topLines)
        line->addStretch(1);
    auto *top = topLines.first();
    // count() - 1 is the position of the stretch, so each widget lands just before it and the four
    // keep the order of this list.
    for (QWidget *w : {static_cast<QWidget *>(todayRadio), static_cast<QWidget *>(yesterdayRadio),
                       static_cast<QWidget *>(weekRadio), static_cast<QWidget *>(strongBox)})
        top->insertWidget(top->count() - 1, w);
    const QList<QList<QWidget *>> groups{{energyBox, firstBoardBox, rangeLabel, upperSpin, lowerSpin},
                                         {moveOutLabel, moveOutSpin, updateButton, helpButton}};
    for (const QList<QWidget *> &group : groups) {
        for (QWidget *w : group)
            top->addWidget(w);
    }
    RowFit::wrapGroups(topBar, topLines, groups);
    auto *boards = new QHBoxLayout;
    boards->addWidget(limitupView);
    boards->addWidget(strengthView);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(topBar);
    layout->addLayout(boards, 1);
    // The radios are connected to clicked, which setChecked does not emit, so this only marks the
    // choice and fills no rows.
    yesterdayRadio->setChecked(true);

    readRangeSettings();
    // Sends the strength view's key presses through eventFilter before the view handles them.
    strengthView->installEventFilter(this);

    connect(upperSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &LimitUpPage::onUpperBoundChanged);
    connect(lowerSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &LimitUpPage::onLowerBoundChanged);
    connect(moveOutSpin, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &LimitUpPage::onMoveOutBoundChanged);
    watchStockTable(strengthView, strengthModel);
    watchStockTable(limitupView, boardModel);
    connect(strengthView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &LimitUpPage::onStrengthRowChanged);
    connect(limitupView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &LimitUpPage::onLimitupRowChanged);
    connect(todayRadio, &QRadioButton::clicked, this, &LimitUpPage::showTodayRows);
    connect(yesterdayRadio, &QRadioButton::clicked, this, &LimitUpPage::showLastDayRows);
    connect(weekRadio, &QRadioButton::clicked, this, &LimitUpPage::buildWeeklyGainRows);
    // Only the column is taken from the signal; the direction comes from toggleSharedSort, not
    // from the header's own sort order.
    connect(limitupView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column) { onLimitupHeaderClicked(column); });
    connect(strengthView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column) { onStrengthHeaderClicked(column); });
    connect(updateButton, &QPushButton::clicked, this, &LimitUpPage::rebuildAndSortStrengthList);
    // The flag is stored before the refill, so the refill already runs under the new choice. The
    // first-board box below works the same way.
    connect(energyBox, &QCheckBox::stateChanged, this, [this](int state) {
        energyFilterOn = state == Qt::Checked;
        setStrengthRows();
    });
    connect(firstBoardBox, &QCheckBox::stateChanged, this, [this](int state) {
        firstBoardFilterOn = state == Qt::Checked;
        setStrengthRows();
    });
    connect(strongBox, &QCheckBox::stateChanged, this, [this](int state) {
        boardModel->setOnlyWhiteLine(state == Qt::Checked);
        setBoardRows();
    });

    applyTheme();
}

// --- settings ------------------------------------------------------------------

void LimitUpPage::readRangeSettings()
{
    if (!tradeSettings)
        return;
    // value(0) and value(1) give an empty string for a missing part, which readBound turns into 0:
    // a stored "4" gives lower 4 and upper 0.
    const QStringList parts = tradeSettings->value(rangeKey).toString().split(QLatin1Char(','));
    const float lower = readBound(parts.value(0));
    const float upper = readBound(parts.value(1));
    // The default of 3 applies only while the key is absent; a key that is present but unreadable
    // gives 0.
    const float moveOut = tradeSettings->contains(moveOutKey)
                              ? readBound(tradeSettings->value(moveOutKey).toString())
                              : 3.f;
    strengthLowerBound = lower;
    strengthUpperBound = upper;
    strengthMoveOutBound = moveOut;
    // The boxes clamp a stored value outside their range; the bounds keep it
    // until the user changes that box.
    upperSpin->setValue(double(upper));
    lowerSpin->setValue(double(lower));
    moveOutSpin->setValue(double(moveOut));
}

// Both bounds are written even when one changed, and they are read from the shared variables, not
// from the boxes. With a stored "-30,5", changing the upper box to 6 therefore saves "-30,6",
// although the lower box can show no less than -21. Six significant digits hide the float's
// rounding: 9.8f is saved as "9.8".
void LimitUpPage::writeRangeSetting()
{
    if (!tradeSettings)
        return;
    tradeSettings->setValue(rangeKey, QString(QString::number(double(strengthLowerBound.load()), 'g', 6)
                                              + QLatin1Char(',')
                                              + QString::number(double(strengthUpperBound.load()), 'g', 6)));
}

void LimitUpPage::onUpperBoundChanged(double value)
{
    strengthUpperBound = float(value);
    writeRangeSetting();
}

void LimitUpPage::onLowerBoundChanged(double value)
{
    strengthLowerBound = float(value);
    writeRangeSetting();
}

void LimitUpPage::onMoveOutBoundChanged(double value)
{
    strengthMoveOutBound = float(value);
    if (tradeSettings)
        tradeSettings->setValue(moveOutKey, QString::number(value, 'g', 6));
}

// --- the shown list ------------------------------------------------------------

bool LimitUpPage::todaySelected() const
{
    return todayRadio->isChecked();
}

bool LimitUpPage::yesterdaySelected() const
{
    return yesterdayRadio->isChecked();
}

bool LimitUpPage::weekSelected() const
{
    return weekRadio->isChecked();
}

// Returns a copy, made for today's rows while their mutex is held, so the caller can fill the
// model without the lock. The last day's and weekly rows are read without one.
std::vector<LimitupRow> LimitUpPage::shownRows() const
{
    if (todaySelected()) {
        QMutexLocker lock(&todayLimitupMutex);
        return todayLimitupRows;
    }
    return weekSelected() ? limitupWeekRows : dayLimitupRows;
}

void LimitUpPage::setBoardRows()
{
    boardModel->setRows(shownRows());
}

// Only the pointers are copied under the mutex. It is released before setRows, so the list is not
// locked while the model and its view react to the new rows.
void LimitUpPage::setStrengthRows()
{
    StockPtrList rows;
    {
        QMutexLocker lock(&strengthListMutex);
        rows = strengthList;
    }
    strengthModel->setRows(std::move(rows));
}

// The rows already at hand are shown at once, then the signal goes out. Mode 0 is shared with the
// last day's rows; the weekly ranking sets 1.
void LimitUpPage::showTodayRows()
{
    limitupBoardMode = 0;
    setBoardRows();
    emit startThreadTable(1);
}

void LimitUpPage::showLastDayRows()
{
    limitupBoardMode = 0;
    setBoardRows();
}

// --- refreshes -----------------------------------------------------------------

void LimitUpPage::refreshLimitupBoard()
{
    const QString shown = codeAtLimitupRow(boardModel, limitupView->currentIndex().row());
    setBoardRows();
    limitupView->viewport()->update();
    restoreCodeQuietly(limitupView, boardModel, shown, quiet);
}

// Follows the stock by pointer, where the left board goes by code; the pointer has to be taken
// before setStrengthRows replaces the rows.
void LimitUpPage::refreshStrengthBoard()
{
    const Stock *shown = currentStrengthStock();
    setStrengthRows();
    strengthView->viewport()->update();
    restoreStockQuietly(strengthView, strengthModel, shown, quiet);
}

Stock *LimitUpPage::currentStrengthStock() const
{
    return stockAtViewRow(strengthModel, strengthView->currentIndex());
}

// Only refills: unlike refreshStrengthBoard, it does not look up the user's stock and make it
// current again.
void LimitUpPage::reloadStrengthBoard()
{
    setStrengthRows();
}

void LimitUpPage::selectFirstRow()
{
    // Shown, not picked: the user chose no stock yet, so nothing goes to
    // the charts, 通达信 or the order box.
    restoreRowQuietly(limitupView, 0, quiet);
}

// --- weekly ranking ------------------------------------------------------------

StockPtrList LimitUpPage::topFiveDayGainers(const StockPtrList &stocks, size_t count)
{
    // The heap's top is the entry to drop first: the lowest five-day change
    // and, among equal ones, the stock met last.
    struct Entry
    {
        float key;
        size_t order;
        Stock *stock;
    };
    // The order index makes the ranking definite among equal changes: of two stocks at 3.0, the
    // one later in the input is dropped first.
    const auto dropsFirst = [](const Entry &a, const Entry &b) {
        return a.key < b.key || (a.key == b.key && a.order > b.order);
    };
    // The standard heap keeps its greatest element in front, so the arguments are swapped to make
    // the entry that drops first count as the greatest.
    const auto heapLess = [&](const Entry &a, const Entry &b) { return dropsFirst(b, a); };
    std::vector<Entry> heap;
    heap.reserve(count + 1);
    for (size_t i = 0; i < stocks.size(); ++i) {
        Stock *s = stocks[i];
        // The count test also guards heap.front() below: with a count of 0 the heap stays empty
        // and must not be read.
        if (!s || count == 0)
            continue;
        const Entry entry{fiveDayKey(s), i, s};
        // The heap fills up first; after that a stock gets in only with a strictly higher change
        // than the weakest entry. With count 2 and changes 3, 5, 3, 4, the first two fill it, the
        // second 3 is refused as equal, and 4 replaces the first 3, leaving 5 and 4. The whole
        // list is never sorted.
        if (heap.size() < count) {
            heap.push_back(entry);
            std::push_heap(heap.begin(), heap.end(), heapLess);
        } else if (entry.key > heap.front().key) {
            std::pop_heap(heap.begin(), heap.end(), heapLess);
            heap.back() = entry;
            std::push_heap(heap.begin(), heap.end(), heapLess);
        }
    }
    StockPtrList result(heap.size());
    // Entries come off the heap weakest first, so the result is filled from its end and reads from
    // the highest change down, with equal ones in input order. Fewer stocks than count give a
    // shorter list.
    for (size_t n = heap.size(); n > 0; --n) {
        std::pop_heap(heap.begin(), heap.end(), heapLess);
        result[n - 1] = heap.back().stock;
        heap.pop_back();
    }
    return result;
}

void LimitUpPage::buildWeeklyGainRows()
{
    limitupBoardMode = 1;
    limitupWeekRows.clear();
    {
        // Held over the ranking and the copying, so that the order, the values and the stock
        // positions belong to one state of the table. The block ends before setBoardRows.
        QReadLocker lock(&stockTableLock);
        const StockPtrList top = topFiveDayGainers(stockList);
        limitupWeekRows.reserve(top.size());
        for (const Stock *s : top) {
            LimitupRow row;
            row.code = s->code;
            row.name = s->name;
            row.label = s->industry;
            // The row's fields carry other values here than their names suggest: price takes inc,
            // inc takes inc5, and amountbuy1 takes the week change the ranking was made by. They
            // are copies, so later quotes do not show until the ranking is built again.
            row.price = s->inc;
            row.inc = s->inc5;
            row.amountbuy1 = weekChangeOf(*s);
            row.boardCount = s->num;
            row.resons = s->nvt1arrs;
            row.stockIndex = stockPositionOfId(s->id);
            limitupWeekRows.push_back(std::move(row));
        }
    }
    setBoardRows();
}

// --- rows made current ---------------------------------------------------------

void LimitUpPage::onLimitupRowChanged(const QModelIndex &current)
{
    if (quiet || !current.isValid() || current.row() < 0)
        return;
    // The model may show its rows filtered, so the view's row number has to be translated before
    // it can index rows(); a negative result means there is no such row.
    const int row = boardModel->sourceRow(current.row());
    if (row < 0)
        return;
    // A copy rather than a reference, because a slot run by the first signal could refill the
    // model before the second one is sent.
    const QString code = boardModel->rows()[size_t(row)].code;
    if (code.isEmpty())
        return;
    emit getconcept_industry(code);
    emit telltdx(code);
}

// While quiet is set no stock is looked up, and the slot ends as it does for an invalid row.
void LimitUpPage::onStrengthRowChanged(const QModelIndex &current)
{
    const Stock *s = quiet ? nullptr : stockAtViewRow(strengthModel, current);
    if (!s)
        return;
    // The code is copied under the lock and sent after its release: directly connected slots run
    // inside emit, and one that wanted the table for writing would otherwise wait forever.
    QString code;
    {
        QReadLocker lock(&stockTableLock);
        code = s->code;
    }
    emit getconcept_industry(code);
    emit telltdx(code);
}

// --- header clicks -------------------------------------------------------------

void LimitUpPage::onLimitupHeaderClicked(int column)
{
    const bool ascending = toggleSharedSort(column);
    if (yesterdaySelected()) {
        sortLimitupRowsByColumn(dayLimitupRows, column, ascending);
    } else if (todaySelected()) {
        QMutexLocker lock(&todayLimitupMutex);
        sortLimitupRowsByColumn(todayLimitupRows, column, ascending);
    } else if (weekSelected()) {
        sortLimitupRowsByColumn(limitupWeekRows, column, ascending);
    }
    // The user's stock stays current wherever the sort put it, unsaid: the
    // row the sort brought to the top is no pick.
    setBoardRows();
}

void LimitUpPage::onStrengthHeaderClicked(int column)
{
    const bool ascending = toggleSharedSort(column);
    {
        // Table lock first, list mutex second, as in rebuildAndSortStrengthList and
        // applyStrengthKey. Taking them in the opposite order in one place could deadlock against
        // the others. The sort changes the shared list itself, so its other readers see the new
        // order too.
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&strengthListMutex);
        sortStocksByColumn(strengthList, column, ascending);
    }
    setStrengthRows();
    strengthView->viewport()->update();
}

void LimitUpPage::rebuildAndSortStrengthList()
{
    // Called before either lock is taken. The sort that follows uses column 2, counted from 0, in
    // the direction currently held in sortAscending.
    rebuildStrengthList();
    {
        QReadLocker tableLock(&stockTableLock);
        QMutexLocker listLock(&strengthListMutex);
        sortStocksByColumn(strengthList, 2, sortAscending);
    }
    reloadStrengthBoard();
}

// --- strength board keys -------------------------------------------------------

// A key acts on the row highlighted now, never on the stock clicked last:
// the board refreshes and re-sorts every few seconds under the user.
ListKeyMove LimitUpPage::applyStrengthKey(int key)
{
    // Other keys leave before any lock is taken or anything is logged. Key_Enter is the keypad's
    // key; the main Return key is Key_Return and does nothing here.
    if (key != Qt::Key_Delete && key != Qt::Key_Space && key != Qt::Key_Home && key != Qt::Key_Enter)
        return ListKeyMove::None;
    const Stock *current = currentStrengthStock();
    QReadLocker tableLock(&stockTableLock);
    QMutexLocker listLock(&strengthListMutex);
    // The pointer comes from the model's copy, and the stock may have left the shared list since.
    // It is therefore only compared until it is found; end() stands both for no current row and
    // for a stock already gone.
    const auto it = current ? std::find(strengthList.begin(), strengthList.end(), current) : strengthList.end();
    if (it == strengthList.end()) {
        qInfo().noquote() << QStringLiteral("强势股：没有选中的股票，按键未执行");
        return ListKeyMove::None;
    }
    // Taken out of the iterator first, because erase invalidates it and a rotate leaves it on
    // another stock.
    Stock *s = *it;
    switch (key) {
    case Qt::Key_Delete:
        s->monitorMark = false;
        strengthList.erase(it);
        return ListKeyMove::Remove;
    case Qt::Key_Space:
        s->monitorMark = false;
        // Moves the stock to the end and keeps the order of the rest: Space on B turns A, B, C, D
        // into A, C, D, B.
        std::rotate(it, it + 1, strengthList.end());
        return ListKeyMove::ToEnd;
    default: // Home, keypad Enter
        s->monitorMark = true;
        // The rotate ends just past the stock, so the rows behind it do not move: Home on C turns
        // A, B, C, D into C, A, B, D.
        std::rotate(strengthList.begin(), it, it + 1);
        return ListKeyMove::ToFront;
    }
}

bool LimitUpPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == strengthView && event->type() == QEvent::KeyPress) {
        // The board is refilled at most every few seconds while the scanner
        // changes the list every second: the row the key lands on is found
        // from what the user saw, not by its number in the fresh list.
        const std::vector<Stock *> picture = shownStocks(strengthModel);
        // Read before the refill, which can move or clear the current row. The list is refilled
        // for every key press on the board, including keys applyStrengthKey ignores.
        const int row = strengthView->currentIndex().row();
        const ListKeyMove move = applyStrengthKey(static_cast<QKeyEvent *>(event)->key());
        setStrengthRows();
        // The stock now in that row moved there: the user picked none, so it
        // is made current without being sent; the key then moves the cursor.
        restoreRowQuietly(strengthView, rowAfterListKey(strengthModel, picture, row, move, false), quiet);
    }
    // The base class returns false, so the view still gets the key and does its own cursor
    // movement.
    return QWidget::eventFilter(watched, event);
}

// --- theme ---------------------------------------------------------------------

void LimitUpPage::applyTheme()
{
    // By use: 0 is the background, 1 the hover background, 2 the text, 3 the border, 4 the accent
    // and 5 a colour passed only to the radio buttons. Any skinIndex other than 1 or 2 gets the
    // light set.
    QString c[6];
    switch (skinIndex) {
    case 1:
        c[0] = QStringLiteral("#300000"), c[1] = QStringLiteral("#400000"), c[2] = QStringLiteral("#E0E0E0");
        c[3] = QStringLiteral("#600000"), c[4] = QStringLiteral("#ffb20c"), c[5] = QStringLiteral("#8a5b5b");
        break;
    case 2:
        c[0] = QStringLiteral("#252526"), c[1] = QStringLiteral("#2D2D30"), c[2] = QStringLiteral("#D4D4D4");
        c[3] = QStringLiteral("#3A3A3A"), c[4] = QStringLiteral("#ffb20c"), c[5] = QStringLiteral("#6a6a6a");
        break;
    default:
        c[0] = QStringLiteral("#ffffff"), c[1] = QStringLiteral("#f5f5f5"), c[2] = QStringLiteral("#404040");
        c[3] = QStringLiteral("#d0d0d0"), c[4] = QStringLiteral("#b00000"), c[5] = QStringLiteral("#9a9a9a");
        break;
    }
    // The placeholders follow the order of the arg call, not the array's: %1 is c[2], %2 is c[3],
    // %3 is c[0], %4 is c[1] and %5 is c[4]. A new colour must be added to both.
    setStyleSheet(QStringLiteral("QRadioButton{color:%1;spacing:6px;}"
                                 "QDoubleSpinBox{border:1px solid %2;border-radius:6px;background:%3;color:%1;"
                                 "padding:2px 6px;}"
                                 "QDoubleSpinBox:hover{background:%4;}"
                                 "QDoubleSpinBox:focus{border:1px solid %5;}"
                                 "QDoubleSpinBox::up-button,QDoubleSpinBox::down-button{border:none;"
                                 "background:transparent;width:14px;}")
                      .arg(c[2], c[3], c[0], c[1], c[4]));
    for (QWidget *radio : {todayRadio, yesterdayRadio, weekRadio})
        SmoothRadioButton::applyColors(radio, c[2], c[5], c[0], c[4]);
}
