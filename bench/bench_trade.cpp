/*
 * Times the work of ThreadRead on a made-up market of 5,500 stocks: the realtime scan, the breadth
 * count and the daily classification. Each benchmark replaces the global stock table, and the scan
 * also needs the global trading settings and clock values, which are set before the reader is
 * used. Input comes from generators with fixed seeds, so the stocks are the same on every run.
 * ThreadRead is called directly on the current thread, so the figures leave out any thread
 * switching.
 */
#include "bench.h"

#include "globals.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "threadread.h"
#include "tradesettings.h"
#include "tradingclock.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTemporaryDir>

KELVANE_BENCH("trade.scan")
{
    // A market of 5500 stocks, 300 of them inside the strength band, every
    // tactic switched on: the scan the scanner thread runs each second.
    QRandomGenerator rng(20240603);
    std::vector<Stock> records;
    const int n = 5500;
    records.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) {
        // 6 in 10 stocks go to market 0, 3 to market 1 and 1 to market 2, and the code range
        // follows the market.
        const int kind = i % 10;
        Stock s;
        s.id = i;
        s.code = QStringLiteral("%1").arg(kind < 6 ? 600000 + i : kind < 9 ? 300000 + i : 688000 + i, 6, 10,
                                          QLatin1Char('0'));
        s.name = QStringLiteral("股票%1").arg(i);
        s.market = kind < 6 ? 0 : kind < 9 ? 1 : 2;
        // The first 300 stocks stand at 5 percent, inside the band of 3 to 8 set below. The others
        // get -9.00 to 2.99, always under the lower bound, so the number in the band is known.
        s.inc = i <= 300 ? 5.0f : float(rng.bounded(-900, 300)) / 100.f;
        s.openinc = float(rng.bounded(-500, 500)) / 100.f;
        s.price = 10;
        // Prices follow from the change on a base of 10: 5 percent gives 10.5. The day's high is
        // the larger of the current and opening price, so it is not below either.
        s.currentPrice = 10 * (1 + s.inc / 100);
        s.openPrice = 10 * (1 + s.openinc / 100);
        s.dayHigh = std::max(s.currentPrice, s.openPrice);
        // On the base of 10 the limit price is 10 percent up for market 0 and 20 percent up for
        // the other two.
        s.limitUpPrice = s.market == 0 ? 11 : 12;
        s.high40days = 10.5f + float(rng.bounded(300)) / 100.f;
        s.whitepos = 9 + float(rng.bounded(200)) / 100.f;
        s.m60yellowpos = 9.5f;
        s.ma5 = 9.8f;
        s.low = 9.7f;
        s.digit = rng.bounded(10);
        s.num = rng.bounded(4);
        s.circulation_value = rng.bounded(10, 500);
        s.enter_time = rng.bounded(100000);
        // A few stocks get an opening volume or an alert price: every 50th and every 70th, so
        // number 350 has both.
        s.openvol = i % 50 == 0 ? 1000 : 0;
        s.alertprice = i % 70 == 0 ? 10.3f : 0;
        s.industry = QStringLiteral("行业%1").arg(i % 40);
        s.nvt2arrs = QStringLiteral("概念%1").arg(i % 90);
        s.closeOnly = true;
        records.push_back(std::move(s));
    }
    replaceStockTable(std::move(records), size_t(n) + 1);

    strengthLowerBound = 3;
    strengthUpperBound = 8;
    strengthMoveOutBound = 2;
    tradeMaxShizhi = 1000;
    tradeLimitTime = 30;
    tradeMaxBuyTime = 60;
    tradeBkpaidanKey = 1;
    tradeFqsoubanKey = 1;
    tradeFqsoubanNum = 3;
    tradeFqhotKey = 1;
    tradeTarrowlineScope = 1;
    tradeDeepLimitSecs = 30;
    tradeDeepDec = -1;
    tradeDeepTime = 60;
    // The two clock values belong together: second 605 falls in minute 10. Change both when the
    // scan should run at another time of day.
    marketMinutes = 10;
    tradingSecond = 605;

    ThreadRead reader;
    reader.command(2); // the hot industries
    reader.command(1); // the first pass fills the strength list and sets the marks
    int listed = 0;
    {
        // The list is shared state, so its size is read under its mutex, and the block releases
        // the lock before the timed scans start.
        QMutexLocker lock(&strengthListMutex);
        listed = int(strengthList.size());
    }
    // The list is already filled here, so the passes measure the repeated scan and not the first
    // one. 5 warm-ups come before the 101 timed passes.
    const Bench::Timing t = Bench::measure([&] { reader.command(1); }, 101, 5);
    Bench::report(QStringLiteral("one realtime scan of 5500 stocks, %1 in the strength list (median)").arg(listed),
                  t.median, QStringLiteral("ms"), QStringLiteral("target ≤ 5 ms"));
    Bench::report(QStringLiteral("the same scan, fastest"), t.fastest, QStringLiteral("ms"));
    const Bench::Timing count = Bench::measure([&] { reader.countupdownlimit(); }, 31, 3);
    Bench::report(QStringLiteral("breadth count of 5500 stocks (median)"), count.median, QStringLiteral("ms"));
}

KELVANE_BENCH("trade.models")
{
    // The daily classification after a data update: 5500 stocks with their
    // ladder levels, streaks and pattern flags, and a 备标池 block of 50.
    QRandomGenerator rng(20240604);
    std::vector<Stock> records;
    const int n = 5500;
    records.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) {
        Stock s;
        s.id = i;
        s.code = QStringLiteral("%1").arg(600000 + i, 6, 10, QLatin1Char('0'));
        // Every 100th stock has an ST name and every 200th is also marked as stopped, so the
        // classification meets both kinds.
        s.name = i % 100 == 0 ? QStringLiteral("ST股票%1").arg(i) : QStringLiteral("股票%1").arg(i);
        s.stop = i % 200 == 0;
        s.digit = rng.bounded(8);
        s.num = rng.bounded(5);
        s.amplitude = float(rng.bounded(1500)) / 100.f;
        s.lastinc = float(rng.bounded(-1000, 1000)) / 100.f;
        s.stopwave = rng.bounded(3);
        s.threewave = rng.bounded(2);
        s.klinetype = rng.bounded(2);
        s.price = 10;
        s.whitepos = 9 + float(rng.bounded(200)) / 100.f;
        // Each of the three flags is drawn separately and is set for about one stock in ten, so a
        // stock can carry several.
        s.bigklineBit1 = rng.bounded(10) == 0;
        s.bigklineBit5 = rng.bounded(10) == 0;
        s.bigklineBit9 = rng.bounded(10) == 0;
        s.closeOnly = true;
        records.push_back(std::move(s));
    }
    replaceStockTable(std::move(records), size_t(n) + 1);

    // The temporary folder stands for the 通达信 directory and must outlive the timed calls. The path
    // global gets a trailing slash here.
    QTemporaryDir tdx;
    tdxDirPath = tdx.path() + QLatin1Char('/');
    QDir().mkpath(tdx.path() + QStringLiteral("/T0002/blocknew"));
    QFile block(tdx.path() + QStringLiteral("/T0002/blocknew/bbc.blk"));
    if (block.open(QIODevice::WriteOnly)) {
        // Steps of 97 spread the codes from 600097 to 604850. That is within the 5,500 stocks
        // above, so all 50 codes exist in the table.
        for (int i = 1; i <= 50; ++i)
            block.write(QStringLiteral("1%1\n").arg(600000 + i * 97).toLatin1());
        // Closing writes out the buffered lines, so the classification finds the whole block.
        block.close();
    }

    ThreadRead reader;
    const Bench::Timing t = Bench::measure([&] { reader.classifyDailyModels(); }, 51, 3);
    Bench::report(QStringLiteral("daily model classification of 5500 stocks (median)"), t.median,
                  QStringLiteral("ms"), QStringLiteral("target ≤ 20 ms"));
    Bench::report(QStringLiteral("the same classification, fastest"), t.fastest, QStringLiteral("ms"));
    // The folder is deleted when the function returns, so the global must not go on naming it.
    tdxDirPath.clear();
}
