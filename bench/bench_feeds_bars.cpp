/*
 * Times the decoding of raw bar records, the aggregation of day bars into longer periods and the
 * handling of a 网际风 answer. Three builders encode synthetic little-endian records of 32 bytes,
 * each before the clock that times its use starts. Day and minute records are decoded once cold
 * and then 31 times through timeReused, and reportRate turns those times into records per second.
 * The cold day decoding also supplies the bars that the aggregation runs read, so it has to come
 * before them.
 */
#include "clock.h"
#include "bench.h"

#include "netbars.h"
#include "wjfbars.h"

#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QByteArray dayRecords(int n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision); // 32-byte records: the amount is a 4-byte float
    QDate d(1990, 1, 1);
    // One record per calendar day, weekends included: 100,000 of them run from 1990 into 2263, and
    // the yyyymmdd number still fits a qint32.
    for (int i = 0; i < n; ++i, d = d.addDays(1)) {
        const qint32 price = 1000 + i % 500;
        out << qint32(d.year() * 10000 + d.month() * 100 + d.day()) << price << price + 20 << price - 20
            << price + 5 << float(1e7f) << quint32(100000 + i) << quint32(0);
    }
    return bytes;
}

QByteArray minuteRecords(int n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    QDate d(2000, 1, 3);
    for (int i = 0; i < n; ++i) {
        // This is true at i = 0 as well, so the first records are dated 4 January 2000, not the
        // 3rd.
        if (i % 240 == 0)
            d = d.addDays(1);
        // Seven bits of years since 1990, four of month and five of day: 4 January 2000 gives 10
        // << 9 | 1 << 5 | 4 = 5156.
        const quint16 packed = quint16((d.year() - 1990) << 9 | d.month() << 5 | d.day());
        const float p = 10.0f + (i % 100) * 0.01f;
        // The second field is the minute of the day, 570 (09:30) to 809 (13:29), with no midday
        // gap. Two 2-byte fields, five floats and two 4-byte integers make 32 bytes.
        out << packed << quint16(570 + i % 240) << p << p + 0.05f << p - 0.05f << p + 0.01f << 1e5f
            << quint32(1000 + i) << quint32(0);
    }
    return bytes;
}

// Milliseconds of one call: the fastest and the median of runs calls. The
// result of the last call is dropped before the clock starts, so every run
// decodes into memory the allocator has just handed back.
Bench::Timing timeReused(int runs, const std::function<KLineList()> &work)
{
    std::vector<double> times;
    KLineList result;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        result = KLineList();
        t.start();
        result = work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Timing takes the median first, then the fastest. With 31 runs the median is element 15 of
    // the sorted times; runs must be at least 1, or at() throws.
    return {times.at(times.size() / 2), times.front()};
}

void reportRate(const QString &what, int n, const Bench::Timing &t)
{
    // Times are in milliseconds, hence the division by 1000: 100,000 records in 2 ms are reported
    // as 50,000,000 a second.
    Bench::report(what, n / (t.fastest / 1000.0), QStringLiteral("/s"),
                  QStringLiteral("best run; median %1 M/s").arg(n / (t.median / 1000.0) / 1e6, 0, 'f', 1));
}

// 网际风 five-minute records: 48 a day from 09:35, day after day.
QByteArray wjfFiveMinuteRecords(int n)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    const qint64 first = Clock::at(QDate(2020, 1, 2), QTime(9, 35)).toSecsSinceEpoch();
    for (int i = 0; i < n; ++i) {
        const float p = 10.0f + (i % 100) * 0.01f;
        // Record 47 is 47 * 300 s after 09:35, at 13:30; record 48 starts the next calendar day at
        // 09:35 again. Lunch and weekends are not left out.
        out << quint32(first + qint64(i / 48) * 86400 + (i % 48) * 300) << p << p + 0.05f << p - 0.05f
            << p + 0.01f << 1e5f << 1e6f << quint32(0);
    }
    return bytes;
}

} // namespace

KELVANE_BENCH("feeds.bars")
{
    const int n = 100000;
    const QByteArray day = dayRecords(n);
    const QByteArray minute = minuteRecords(n);

    // The first call of the process: fresh pages, and the texts not yet made.
    QElapsedTimer cold;
    cold.start();
    KLineList dayBars = decodeNetBars(4, day);
    Bench::report(QStringLiteral("day records decoded per second, first call"),
                  n / (double(cold.nsecsElapsed()) / 1e9), QStringLiteral("/s"));
    cold.start();
    KLineList minuteBars = decodeNetBars(9, minute);
    Bench::report(QStringLiteral("minute records decoded per second, first call"),
                  n / (double(cold.nsecsElapsed()) / 1e9), QStringLiteral("/s"));
    // The minute bars are not needed again and their memory is given back before the repeated
    // runs; dayBars stays for the aggregation below.
    minuteBars = KLineList();

    const int runs = 31;
    reportRate(QStringLiteral("day records decoded per second, reused memory"), n,
               timeReused(runs, [&] { return decodeNetBars(4, day); }));
    reportRate(QStringLiteral("minute records decoded per second, reused memory"), n,
               timeReused(runs, [&] { return decodeNetBars(9, minute); }));
    const char *const names[] = {"week", "month", "quarter", "year"};
    // The period number doubles as the index into names, shifted by 6: period 6 is "week" and
    // period 9 is "year".
    for (int period = 6; period <= 9; ++period) {
        reportRate(QStringLiteral("day bars aggregated to %1 per second").arg(QLatin1String(names[period - 6])), n,
                   timeReused(runs, [&] { return aggregateBars(dayBars, period); }));
    }

    // A 网际风 answer of a year of five-minute bars, built and handed to the
    // hub (nothing listens here).
    const int wjfCount = 250 * 48;
    // 250 days of 48 bars are 12,000 records, encoded outside the timed call.
    const QByteArray wjf = wjfFiveMinuteRecords(wjfCount);
    const Bench::Timing wjfTime = Bench::measure(
        [&] { applyStockDllBarAnswer(QStringLiteral("5分钟线"), QStringLiteral("SH600000"), wjf.constData(), wjfCount); },
        runs, 2);
    reportRate(QStringLiteral("网际风 five-minute records built per second"), wjfCount, wjfTime);
}
