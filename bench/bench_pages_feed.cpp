/*
 * Times three steps that turn incoming market data into chart bars: converting and merging gateway
 * bars, folding one-minute bars into hours, and folding single quotes into a page state. barStarts
 * lays out the trading times and gatewayBars dresses them as gateway messages, both outside the
 * clock. Each result is kept in a variable outside the timed lambda, so that its bar count can be
 * reported or the next run can replace it.
 */
#include "clock.h"
#include "bench.h"
#include "chartbenchdata.h"

#include "barconversion.h"
#include "chartpagestate.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

constexpr int Runs = 31;

QString note(const Bench::Timing &t)
{
    return QStringLiteral("median of %1; fastest %2 ms").arg(Runs).arg(t.fastest, 0, 'f', 3);
}

// The trading minutes of weekdays from first on, as local epoch
// milliseconds of each n-minute bar's start.
QVector<qint64> barStarts(int n, int minutes, QDate first)
{
    QVector<qint64> starts;
    starts.reserve(n);
    // Walks calendar days until n starts are collected, so the last day may be cut short: 7,500
    // five-minute bars at 48 a day fill 156 weekdays and 12 bars of the next.
    for (QDate d = first; starts.size() < n; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        const qint64 midnight = Clock::at(d, QTime(0, 0)).toMSecsSinceEpoch();
        // Minutes since midnight: 570 is 09:30 and 900 is 15:00, which is excluded because these
        // are bar starts. The gap from 690 to 780 is 11:30 to 13:00.
        for (int m = 570; m < 900 && starts.size() < n; m += minutes) {
            if (m >= 690 && m < 780)
                continue;
            starts.append(midnight + qint64(m) * 60000);
        }
    }
    return starts;
}

QVector<KlineGatewayClient::WsBar> gatewayBars(const QVector<qint64> &starts)
{
    QVector<KlineGatewayClient::WsBar> bars;
    bars.reserve(starts.size());
    for (int i = 0; i < starts.size(); ++i) {
        KlineGatewayClient::WsBar b;
        b.market = QStringLiteral("sh");
        b.code = QStringLiteral("600000");
        b.period = QStringLiteral("5m");
        b.barStart = starts.at(i) + 60000; // the bucket's first one-minute bar
        // Prices and volume follow the position in the given list, not the time, so one start can
        // carry different volumes in two lists.
        const double p = 10 + (i % 100) * 0.01;
        b.open = p;
        b.high = p + 0.05;
        b.low = p - 0.05;
        b.close = p + 0.01;
        b.volume = 1000 + i;
        b.amount = 1e5;
        bars.append(b);
    }
    return bars;
}

} // namespace

KELVANE_BENCH("pages.feed")
{
    // 5,000 gateway bars, half of them the newest 2,500 of the 5,000 loaded
    // bars again, half newer ones.
    {
        // The slices taken below are starts 0 to 4999 and 2500 to 7499. They share 2,500 starts,
        // which leaves 7,500 distinct ones.
        const QVector<qint64> starts = barStarts(7500, 5, QDate(2023, 1, 2));
        const KLineList loaded = gatewayBarsToKLines(gatewayBars(starts.mid(0, 5000)), false);
        // The shared bars differ from the loaded ones: start 2500 has volume 3500 there and 1000
        // here, while the prices agree because 2500 is a multiple of 100.
        const QVector<KlineGatewayClient::WsBar> incoming = gatewayBars(starts.mid(2500, 5000));
        KLineList merged;
        // Converting the incoming bars is part of the timed work; the loaded bars were converted
        // beforehand.
        const Bench::Timing t = Bench::measure([&] {
            merged = mergeKLineBars(loaded, gatewayBarsToKLines(incoming, false));
        }, Runs);
        Bench::report(QStringLiteral("5,000 gateway 5m bars converted and merged into 5,000 (target 2 ms)"), t.median,
                      QStringLiteral("ms"), note(t) + QStringLiteral("; %1 bars").arg(merged.size()));

        // Older bars in front: the merge has to sort.
        const QVector<KlineGatewayClient::WsBar> older = gatewayBars(starts.mid(0, 5000));
        // The slices swap roles: the view now holds starts 2500 to 7499 and receives 0 to 4999.
        const KLineList newer = gatewayBarsToKLines(gatewayBars(starts.mid(2500, 5000)), false);
        const Bench::Timing s = Bench::measure([&] {
            merged = mergeKLineBars(newer, gatewayBarsToKLines(older, false));
        }, Runs);
        Bench::report(QStringLiteral("  the same with the incoming bars older (sorted)"), s.median, QStringLiteral("ms"),
                      note(s));
    }

    {
        const KLineList minutes = ChartBenchData::sessionMinuteBars(100000, QDate(2015, 1, 5));
        KLineList hours;
        const Bench::Timing t = Bench::measure([&] { hours = adaptOneMinuteBars(minutes, QStringLiteral("60m")); },
                                               Runs);
        Bench::report(QStringLiteral("100,000 one-minute bars to 60 minutes (target 20 ms)"), t.median,
                      QStringLiteral("ms"), note(t) + QStringLiteral("; %1 bars").arg(hours.size()));
    }

    {
        // A quote every 12 s from 09:15 through both sessions, day after day.
        QVector<qint64> times;
        times.reserve(100000);
        for (QDate d(2024, 1, 2); times.size() < 100000; d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const qint64 midnight = Clock::at(d, QTime(0, 0)).toSecsSinceEpoch();
            // Seconds since midnight. Both 11:30:00 and 13:00:00 are kept and 15:00:00 is not, so
            // a day has 676 + 600 = 1,276 quotes and 100,000 of them reach into a 79th weekday.
            for (int s = 9 * 3600 + 15 * 60; s < 15 * 3600 && times.size() < 100000; s += 12) {
                if (s > 11 * 3600 + 30 * 60 && s < 13 * 3600)
                    continue;
                times.append(midnight + s);
            }
        }
        ChartPageState fresh;
        fresh.code = QStringLiteral("SH600000");
        fresh.period = QStringLiteral("1m");
        fresh.sourcePeriod = QStringLiteral("1m");
        ChartPageState state;
        const Bench::Timing t = Bench::measure([&] {
            // Each run has to start from the empty state; otherwise the second would fold old
            // times into bars already built.
            state = fresh;
            double volume = 0;
            for (int i = 0; i < times.size(); ++i) {
                // The volume is a running total, not the size of one trade: it grows by 100 a
                // quote and ends at 10,000,000.
                volume += 100;
                applyQuoteTick(state, times.at(i), 10 + (i % 50) * 0.01, volume, volume * 10);
            }
        }, 11, 1);
        // The text is spelt out because note() would name 31 runs and this measurement makes 11.
        Bench::report(QStringLiteral("100,000 quotes folded by applyQuoteTick, 1m (target 30 ms)"), t.median,
                      QStringLiteral("ms"),
                      QStringLiteral("median of 11; fastest %1 ms; %2 bars").arg(t.fastest, 0, 'f', 3).arg(state.bars.size()));
    }
}
