/*
 * Times the list building and table refreshes of four market pages on a synthetic table of 5,500
 * stocks. Each bench installs the table, fills the global lists its page reads, builds the page
 * and measures the call in question 31 times. The lists hold pointers to stocks in the table, so
 * each bench empties the lists it filled before it replaces the table with an empty one. That
 * order matters, and it leaves the next bench a clean start.
 */
#include "bench.h"

#include "datafile.h"
#include "fightpage.h"
#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "marketlists.h"
#include "marketpage.h"
#include "modelviewmodel.h"
#include "realpricemodel.h"
#include "smoothradiobutton.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "topstatepage.h"

#include <QComboBox>
#include <QMutexLocker>
#include <QReadLocker>
#include <QTableView>

namespace {

constexpr int Runs = 31;

QString note(const Bench::Timing &t)
{
    return QStringLiteral("median of %1; fastest %2 ms").arg(Runs).arg(t.fastest, 0, 'f', 3);
}

// A stock table of n stocks with spread changes, five-day changes and a
// few STAR and ChiNext codes.
void installStocks(int n)
{
    std::vector<Stock> records;
    records.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        Stock s;
        s.id = i + 1;
        // The last digit of i picks the board: 10 becomes 300010 in market 1, 11 becomes 688011 in
        // market 2, and 12 becomes 600012 in market 0. No code occurs twice.
        const int board = i % 10;
        s.code = QString::number((board == 0 ? 300000 : board == 1 ? 688000 : 600000) + i);
        s.market = board == 0 ? 1 : board == 1 ? 2 : 0;
        s.name = QStringLiteral("股票%1").arg(i);
        // Spreads the changes from -20.0 to 19.9 in steps of 0.1: stock 1 gets 3.7 - 20 = -16.3.
        // The five-day change below reaches 39.9.
        s.inc = float((i * 37) % 400) / 10.f - 20.f;
        s.inc5 = float((i * 53) % 600) / 10.f - 20.f;
        s.industry = QStringLiteral("行业%1").arg(i % 40);
        s.nvt2arrs = QStringLiteral("概念%1").arg(i % 90);
        s.price = s.currentPrice = 10.f;
        records.push_back(std::move(s));
    }
    // Ids run from 1 to n, so a table indexed by id needs n + 1 slots.
    replaceStockTable(std::move(records), size_t(n) + 1);
}

StockPtrList firstStocks(int n, int offset = 0)
{
    // The pointers are copied under the read lock, but the stocks stay the table's. Nothing checks
    // the range, so offset + n must not exceed the number of stocks.
    QReadLocker lock(&stockTableLock);
    return StockPtrList(stockList.begin() + offset, stockList.begin() + offset + n);
}

std::vector<LimitupRow> limitupRowsOf(const StockPtrList &stocks)
{
    std::vector<LimitupRow> rows;
    // firstStocks, called for the argument, has released its own read lock by now, so the two
    // locks do not nest.
    QReadLocker lock(&stockTableLock);
    for (const Stock *s : stocks) {
        LimitupRow r;
        r.code = s->code;
        r.name = s->name;
        r.inc = s->inc;
        // The size is read before the push_back, so the counts run 1, 2, up to 6 and start again
        // at 1 with the seventh row.
        r.boardCount = 1 + int(rows.size() % 6);
        r.boards = QStringLiteral("%1 ↑").arg(r.boardCount);
        r.stockIndex = stockPositionOfId(s->id);
        rows.push_back(r);
    }
    return rows;
}

} // namespace

KELVANE_BENCH("pages.limitup")
{
    installStocks(5500);
    strengthLowerBound = 3.f;
    strengthUpperBound = 9.f;
    Bench::Timing t = Bench::measure([] { rebuildStrengthList(); }, Runs);
    Bench::report(QStringLiteral("rebuildStrengthList, 5500 stocks (%1 listed)").arg(strengthList.size()), t.median,
                  QStringLiteral("ms"), note(t) + QStringLiteral("; target ≤ 1 ms"));

    LimitUpPage page;
    t = Bench::measure([&] { page.buildWeeklyGainRows(); }, Runs);
    Bench::report(QStringLiteral("buildWeeklyGainRows, 5500 stocks"), t.median, QStringLiteral("ms"),
                  note(t) + QStringLiteral("; target ≤ 2 ms"));

    dayLimitupRows = limitupRowsOf(firstStocks(120));
    // The click and both refreshes come before the clock, so that the timed calls redraw boards
    // already filled from the same data.
    page.yesterdayRadio->click();
    page.refreshLimitupBoard();
    page.refreshStrengthBoard();
    // Row 40 can be made current only after the refresh above has put rows into the model; an
    // index past the last row would be invalid.
    page.limitupView->setCurrentIndex(page.boardModel->index(40, 0));
    page.strengthView->setCurrentIndex(page.strengthModel->index(40, 0));
    t = Bench::measure([&] {
        page.refreshLimitupBoard();
        page.refreshStrengthBoard();
    }, Runs);
    Bench::report(QStringLiteral("quiet refresh of both boards (120 rows, %1 strength rows)").arg(strengthList.size()),
                  t.median, QStringLiteral("ms"), note(t) + QStringLiteral("; target ≤ 5 ms"));
    clearStrengthList();
    dayLimitupRows.clear();
    limitupWeekRows.clear();
    replaceStockTable({}, 0);
}

KELVANE_BENCH("pages.fight")
{
    installStocks(5500);
    {
        // firstStocks takes the stock table lock while this mutex is held, so the order here is
        // list mutex first, table lock second.
        QMutexLocker lock(&fightListsMutex);
        // List k takes the 300 stocks from k * 300 on, so list 2 holds positions 600 to 899 and no
        // two lists share a stock.
        for (size_t k = 0; k < fightLists.size(); ++k)
            fightLists[k] = firstStocks(300, int(k) * 300);
    }
    FightPage page;
    page.upperSelector->setCurrentIndex(1);
    // Positions 1200 to 1499, past those of the first four lists.
    reservePool = firstStocks(300, 1200);
    for (QTableView *view : {page.upperLeftView, page.upperRightView, page.lowerLeftView, page.lowerRightView})
        view->setCurrentIndex(view->model()->index(100, 0));
    const Bench::Timing t = Bench::measure([&] { page.refreshTables(); }, Runs);
    Bench::report(QStringLiteral("refreshTables, four lists of 300"), t.median, QStringLiteral("ms"),
                  note(t) + QStringLiteral("; target ≤ 3 ms"));
    {
        // Emptying the lists takes the same mutex as filling them, because the page is still alive
        // here.
        QMutexLocker lock(&fightListsMutex);
        for (StockPtrList &list : fightLists)
            list.clear();
    }
    reservePool.clear();
    replaceStockTable({}, 0);
}

KELVANE_BENCH("pages.ladder")
{
    installStocks(5500);
    {
        QMutexLocker lock(&modelWindowStocksMutex);
        // Slot k holds the 200 stocks from k * 200 on; four slots cover positions 0 to 799.
        for (size_t k = 0; k < modelWindowStocks.size(); ++k)
            modelWindowStocks[k] = firstStocks(200, int(k) * 200);
    }
    // The ladder takes positions 1000 to 1299, so its 300 rows share no stock with the four slots.
    limitupRows = limitupRowsOf(firstStocks(300, 1000));
    ModelViewModel page;
    // An untimed refresh fills the tables first, since row 50 has to exist before it can be made
    // current.
    page.refreshTables();
    for (QTableView *view : page.modelTables)
        view->setCurrentIndex(view->model()->index(50, 0));
    Bench::Timing t = Bench::measure([&] { page.refreshTables(); }, Runs);
    Bench::report(QStringLiteral("refreshTables, four slots of 200 and a 300-row ladder"), t.median,
                  QStringLiteral("ms"), note(t) + QStringLiteral("; target ≤ 3 ms"));

    // Built outside the measurement, so that only the rebuilding of the list is timed and not the
    // dialog's construction.
    TopStatePage dialog;
    t = Bench::measure([&] { dialog.rebuildUpDownList(); }, Runs);
    Bench::report(QStringLiteral("rebuildUpDownList, 5500 stocks"), t.median, QStringLiteral("ms"),
                  note(t) + QStringLiteral("; target ≤ 1 ms"));
    {
        QMutexLocker lock(&modelWindowStocksMutex);
        for (StockPtrList &list : modelWindowStocks)
            list.clear();
    }
    limitupRows.clear();
    upDownRanking.clear();
    replaceStockTable({}, 0);
}

KELVANE_BENCH("pages.market")
{
    installStocks(5500);
    // The two lists take positions 0 to 399 and 400 to 799, so no stock stands in both tables.
    conceptStockList = firstStocks(400);
    industryStockList = firstStocks(400, 400);
    MarketPage page;
    // Fills both tables before row 200 is made current in each; the timed refreshes then run on
    // unchanged lists.
    page.refreshLists();
    page.conceptTable->setCurrentIndex(page.conceptTable->model()->index(200, 0));
    page.industryTable->setCurrentIndex(page.industryTable->model()->index(200, 0));
    const Bench::Timing t = Bench::measure([&] { page.refreshLists(); }, Runs);
    Bench::report(QStringLiteral("refreshLists, two lists of 400"), t.median, QStringLiteral("ms"),
                  note(t) + QStringLiteral("; target ≤ 3 ms"));
    conceptStockList.clear();
    industryStockList.clear();
    replaceStockTable({}, 0);
}
