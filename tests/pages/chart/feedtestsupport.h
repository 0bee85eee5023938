/*
 * Turns dates, counts and prices into JSON day bars or a chart bar, and flattens JSON messages
 * into strings that compare as one list. The helpers keep no state; gatewayDays takes its
 * timestamps from msAt.
 */
#pragma once

// Gateway messages and bars for the chart pages' feed tests.

#include "fakeklinegateway.h"
#include "klinedata.h"
#include "klinegatewayclient.h"
#include "netbars.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

namespace FeedTest {

// Read in the machine's local time zone, so the same date and time give different values in
// different zones.
inline qint64 msAt(const QDate &d, int h, int m)
{
    return QDateTime(d, QTime(h, m)).toMSecsSinceEpoch();
}

// The gateway's messages as "op market|code|period".
inline QStringList opsOf(const QVector<QJsonObject> &messages)
{
    QStringList out;
    // Order and duplicates are kept; a missing field reads as empty text.
    for (const QJsonObject &m : messages)
        out << m.value(QStringLiteral("op")).toString() + QLatin1Char(' ')
                   + KlineGatewayClient::makeKey(m.value(QStringLiteral("market")).toString(),
                                                 m.value(QStringLiteral("code")).toString(),
                                                 m.value(QStringLiteral("period")).toString());
    return out;
}

// Day bars of the gateway on the weekdays from first on.
inline QJsonArray gatewayDays(const QString &market, const QString &code, QDate first, int n, double volume = 1000)
{
    QJsonArray bars;
    // The date moves on every pass but i only when a bar is added, so weekends leave no gap in the
    // prices: from Friday 2024-01-05, n = 2 gives Friday 10.0 and Monday 10.1.
    for (int i = 0; bars.size() < n; first = first.addDays(1)) {
        if (first.dayOfWeek() > 5)
            continue;
        const double c = 10 + 0.1 * i++;
        bars.append(FakeKlineGateway::bar(market, code, QStringLiteral("1d"), msAt(first, 0, 0), c, c + 1, c - 1, c,
                                          volume, volume * 10, true));
    }
    return bars;
}

inline ChartShow::KLineData fiveMinuteBar(const QDate &d, int endMinute, float close)
{
    ChartShow::KLineData b;
    b.date = d.toString(QStringLiteral("yyyy-MM-dd"));
    b.timeKey = minuteTimeKey(d.year(), d.month(), d.day(), endMinute);
    b.time = barTimeText(endMinute);
    // Minutes since midnight become HHMM: 575 gives 9 * 100 + 35 = 935.
    b.hourMinute = endMinute / 60 * 100 + endMinute % 60;
    b.open = b.high = b.low = b.close = close;
    b.volume = 10;
    return b;
}

} // namespace FeedTest
