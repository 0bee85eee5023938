#pragma once

// Bars for the intake and loading tests of the chart view: day bars from any
// weekday on, and five-minute bars over the two sessions of each weekday.

#include "klinedata.h"

#include <QDate>
#include <QString>

namespace IntakeFixtures {

inline qint64 dayKey(const QDate &d)
{
    return d.year() * 10000 + d.month() * 100 + d.day();
}

inline ChartShow::KLineData dayBar(const QDate &d, float close)
{
    ChartShow::KLineData bar;
    bar.date = d.toString(QStringLiteral("yyyy-MM-dd"));
    bar.timeKey = dayKey(d);
    bar.open = close - 0.05f;
    bar.close = close;
    bar.high = close + 0.2f;
    bar.low = close - 0.2f;
    bar.volume = 1000;
    return bar;
}

// n day bars on weekdays from first (moved to a weekday), closes 10.00,
// 10.01, ...
inline KLineList days(QDate first, int n)
{
    KLineList bars;
    bars.reserve(n);
    for (int i = 0; bars.size() < n; first = first.addDays(1)) {
        if (first.dayOfWeek() > 5)
            continue;
        bars.append(dayBar(first, 10.0f + 0.01f * i++));
    }
    return bars;
}

// n five-minute bars of the sessions of weekdays from first on.
inline KLineList fiveMinuteBars(QDate first, int n)
{
    KLineList bars;
    bars.reserve(n);
    for (; bars.size() < n; first = first.addDays(1)) {
        if (first.dayOfWeek() > 5)
            continue;
        for (int end = 575; end <= 900 && bars.size() < n; end += 5) {
            if (end > 690 && end < 785)
                continue;
            ChartShow::KLineData bar = dayBar(first, 10.0f + 0.01f * (bars.size() % 50));
            bar.time = QStringLiteral("%1:%2").arg(end / 60, 2, 10, QLatin1Char('0')).arg(end % 60, 2, 10, QLatin1Char('0'));
            bar.timeKey = minuteTimeKey(first.year(), first.month(), first.day(), end);
            bars.append(bar);
        }
    }
    return bars;
}

// Where the last bar dated date is; -1 when none is.
inline int indexOfDate(const KLineList &bars, const QString &date)
{
    for (int i = bars.size() - 1; i >= 0; --i) {
        if (bars.at(i).date == date)
            return i;
    }
    return -1;
}

} // namespace IntakeFixtures
