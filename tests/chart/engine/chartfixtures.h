#pragma once

// Bars for the chart tests.

#include "klinedata.h"

#include <QDate>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cmath>

namespace ChartFixtures {

// n day bars on weekdays from first on; each closes a little above or below
// base in a slow wave, so the series has highs and lows to find.
inline KLineList dayBars(int n, QDate first = QDate(2020, 1, 2), double base = 10.0)
{
    KLineList bars;
    bars.reserve(n);
    QDate d = first;
    for (int i = 0; i < n; ++i) {
        while (d.dayOfWeek() > 5)
            d = d.addDays(1);
        ChartShow::KLineData bar;
        bar.date = d.toString(QStringLiteral("yyyy-MM-dd"));
        bar.timeKey = d.year() * 10000 + d.month() * 100 + d.day();
        const double mid = base + (i % 40 < 20 ? i % 20 : 20 - i % 20) * 0.1;
        bar.open = float(mid - 0.05);
        bar.close = float(mid + (i % 2 ? 0.1 : -0.1));
        bar.high = float(mid + 0.3);
        bar.low = float(mid - 0.3);
        bar.volume = 1000 + i;
        bars.append(bar);
        d = d.addDays(1);
    }
    return bars;
}

// One bar with the given prices; the date only matters where a test says so.
inline ChartShow::KLineData bar(double open, double high, double low, double close,
                                const QString &date = QString(), qint64 key = 0)
{
    ChartShow::KLineData b;
    b.open = float(open);
    b.high = float(high);
    b.low = float(low);
    b.close = float(close);
    b.date = date;
    b.timeKey = key;
    return b;
}

// n day bars of a random walk that keeps near 20, so neighbouring bars rise
// and fall at random as real ones do and the chart spans its whole height.
inline KLineList randomWalk(int n)
{
    QRandomGenerator random(20240105);
    KLineList bars;
    bars.reserve(n);
    double level = std::log(20.0);
    for (int i = 0; i < n; ++i) {
        const double open = std::exp(level + (random.generateDouble() - 0.5) * 0.01);
        level += (random.generateDouble() - 0.5) * 0.06 - 0.002 * (level - std::log(20.0));
        const double close = std::exp(level);
        bars << bar(open, std::max(open, close) * (1 + random.generateDouble() * 0.01),
                    std::min(open, close) * (1 - random.generateDouble() * 0.01), close, QString(), 20000101 + i);
    }
    return bars;
}

} // namespace ChartFixtures
