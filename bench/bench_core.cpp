/*
 * Normalises a million numbers, 600000 to 600999 over and over, and reports codes per second;
 * counting the non-empty results puts each one to use.
 */
#include "bench.h"

#include "stockcode.h"

KELVANE_BENCH("core.stockcode")
{
    const int n = 1000000;
    int valid = 0;
    const double ms = Bench::timeMs(1, [&] {
        for (int i = 0; i < n; ++i)
            valid += !StockCode::withMarket(QString::number(600000 + i % 1000)).isEmpty();
    });
    Bench::report(QStringLiteral("codes normalised per second"), n / (ms / 1000.0), QStringLiteral("/s"));
}
