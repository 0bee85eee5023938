#pragma once

// Day bars for chart tests: n weekdays from first on, a flat bar each day
// a cent above the one before, high and low a dime off, volume 100.

#include "klinedata.h"

#include <QDate>

namespace TestSupport {

inline KLineList risingDayBars(int n, QDate first = QDate(2024, 1, 2))
{
    KLineList bars;
    for (QDate d = first; bars.size() < n; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        ChartShow::KLineData b;
        b.date = d.toString(QStringLiteral("yyyy-MM-dd"));
        b.time = QStringLiteral("00:00");
        b.timeKey = d.year() * 10000 + d.month() * 100 + d.day();
        b.open = b.high = b.low = b.close = 10 + 0.01f * bars.size();
        b.high += 0.1f;
        b.low -= 0.1f;
        b.volume = 100;
        bars.append(b);
    }
    return bars;
}

} // namespace TestSupport
