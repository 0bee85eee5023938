/*
 * Times the realtime board table without a window: sorting and handing over 5,500 rows, then
 * reading all their cells. buildStockTable fills the global stock table, the rows are pointers
 * taken from stockList, and the cell pass reads the model as the refreshes left it. So the refresh
 * has to come before the cell reading, and the table is emptied at the end.
 */
#include "bench.h"

#include "realpricemodel.h"
#include "stocktable.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// A stock table of n stocks with spread-out changes and flags.
void buildStockTable(int n)
{
    // The fixed seed gives the same stocks on every run, so figures can be compared. Adding,
    // dropping or moving a bounded call changes all the values drawn after it.
    QRandomGenerator rng(20240301);
    std::vector<Stock> records;
    records.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) {
        // The last digit of i picks the code range and market, in the ratio 6 to 3 to 1: 12
        // becomes 600012, 17 becomes 300017 and 19 becomes 688019.
        const int kind = i % 10;
        Stock s;
        s.id = i;
        s.code = QStringLiteral("%1").arg(kind < 6 ? 600000 + i : kind < 9 ? 300000 + i : 688000 + i, 6,
                                          10, QLatin1Char('0'));
        s.name = QStringLiteral("股票%1").arg(i);
        s.market = kind < 6 ? 0 : kind < 9 ? 1 : 2;
        // The upper bound is exclusive, so changes run from -10.00 to 19.99 and opening changes
        // from -5.00 to 9.99. Some of both pass the 9.9 mark that sets the limit flags.
        s.inc = float(rng.bounded(-1000, 2000)) / 100.f;
        s.openinc = float(rng.bounded(-500, 1000)) / 100.f;
        s.whitetype = rng.bounded(6);
        s.atLimitUp = s.inc > 9.9f;
        s.openedAtLimit = s.openinc > 9.9f;
        s.industry = QStringLiteral("行业%1").arg(i % 40);
        s.nvt2arrs = QStringLiteral("概念%1").arg(i % 90);
        records.push_back(std::move(s));
    }
    replaceStockTable(std::move(records), size_t(n) + 1);
}

} // namespace

KELVANE_BENCH("store.models")
{
    const int n = 5500;
    buildStockTable(n);
    RealPriceModel model;

    // What a page does on each realtime refresh: sort the board, hand it over.
    const double refreshMs = Bench::timeMs(50, [&] {
        // The sort works on a copy of the pointer list, so each of the 50 passes starts from the
        // same unsorted order.
        StockPtrList rows = stockList;
        std::sort(rows.begin(), rows.end(), compareStocksForBoard);
        model.setRows(std::move(rows));
    });
    Bench::report(QStringLiteral("sort and refresh of 5500 stock rows"), refreshMs, QStringLiteral("ms"));

    // What a view asks of every shown cell on a repaint, for every row.
    const int roles[] = {Qt::DisplayRole, Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole,
                         Qt::TextAlignmentRole, MarketTableModel::NameColorRole};
    int valid = 0;
    const Bench::Timing cells = Bench::measure(
        [&] {
            for (int r = 0; r < model.rowCount(); ++r)
                for (int c = 0; c < model.columnCount(); ++c)
                    for (int role : roles)
                        valid += model.data(model.index(r, c), role).isValid();
        },
        15, 2);
    Bench::report(QStringLiteral("all cells of the refreshed rows, six roles each"), cells.median,
                  QStringLiteral("ms"),
                  QStringLiteral("median of 15 passes; fastest %1 ms").arg(cells.fastest, 0, 'f', 3));
    Bench::report(QStringLiteral("rows shown"), model.rowCount(), QStringLiteral("rows"));

    replaceStockTable({}, 0);
}
