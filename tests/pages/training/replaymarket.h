#pragma once

// A market the training room replays in tests, served by the fake bar
// server: the days of 2024-01-02 .. 2024-02-09 and every minute of them in
// one-, five-, 15-, 30- and 60-minute bars. Each minute of a day has a price
// of its own, so the close of any bar names the last minute it holds: what
// a replay has seen of its last day, whatever road the bar came by.
// 2024-01-30 rises to 12.00 in its afternoon; its morning stands near 10.

#include "fakebarserver.h"
#include "historydates.h"
#include "klinedata.h"
#include "minutebars.h"
#include "period.h"

#include <QDate>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace ReplayMarket {

inline const QDate FirstDay(2024, 1, 2);
inline const QDate LastDay(2024, 2, 9);
inline const QDate RiseDay(2024, 1, 30);
constexpr int MinutesADay = 240;

// The trading minutes of a day, minutes since midnight: 09:31 .. 11:30 and
// 13:01 .. 15:00.
inline QVector<int> tradingMinutes()
{
    QVector<int> minutes;
    for (int m = 571; m <= 690; ++m)
        minutes << m;
    for (int m = 781; m <= 900; ++m)
        minutes << m;
    return minutes;
}

inline QVector<QDate> tradingDays()
{
    QVector<QDate> days;
    for (QDate d = FirstDay; d <= LastDay; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5)
            days << d;
    }
    return days;
}

// The price of the k-th minute (from 1) of the day with index i.
inline float minutePrice(const QDate &day, int i, int k)
{
    if (day == RiseDay && k > MinutesADay / 2)
        return 11.0f + float(k - MinutesADay / 2) / float(MinutesADay / 2);
    return 10.0f + 0.02f * float(i % 10) + 0.001f * float(k);
}

inline int cents(float price)
{
    return int(std::lround(price * 100));
}

// Serves code as a stock (command 51): day bars and the minute periods.
inline void serve(FakeBarServer &server, quint32 code)
{
    const QVector<int> minutes = tradingMinutes();
    const QVector<QDate> days = tradingDays();
    QByteArray dayRecords;
    QByteArray minuteRecords[5]; // by server period: 9, 0, 1, 2, 3
    const int lengths[5] = {1, 5, 15, 30, 60};
    for (int i = 0; i < days.size(); ++i) {
        const QDate d = days.at(i);
        float high = 0, low = 1e9f;
        for (int k = 1; k <= MinutesADay; ++k) {
            high = std::max(high, minutePrice(d, i, k));
            low = std::min(low, minutePrice(d, i, k));
        }
        dayRecords += FakeBarServer::dayRecord(d.year() * 10000 + d.month() * 100 + d.day(),
                                               cents(minutePrice(d, i, 1)), cents(high), cents(low),
                                               cents(minutePrice(d, i, MinutesADay)), 0, MinutesADay);
        for (int p = 0; p < 5; ++p) {
            // Buckets of the period, each as one record keyed by its end.
            int k = 0;
            while (k < minutes.size()) {
                const int end = minuteBucketEnd(minutes.at(k), lengths[p]);
                const float open = minutePrice(d, i, k + 1);
                float hi = open, lo = open, close = open;
                int n = 0;
                while (k < minutes.size() && minuteBucketEnd(minutes.at(k), lengths[p]) == end) {
                    const float price = minutePrice(d, i, k + 1);
                    hi = std::max(hi, price);
                    lo = std::min(lo, price);
                    close = price;
                    ++n;
                    ++k;
                }
                minuteRecords[p] += FakeBarServer::minuteRecord(d.year(), d.month(), d.day(), end, open, hi, lo,
                                                                close, 0, quint32(n));
            }
        }
    }
    server.setBars(51, code, 4, dayRecords);
    const quint16 serverPeriods[5] = {9, 0, 1, 2, 3};
    for (int p = 0; p < 5; ++p)
        server.setBars(51, code, serverPeriods[p], minuteRecords[p]);
}

// The minute of the day a bar of the period holds data up to, read from
// its close: the price of the last minute it holds, which names that minute
// among the minutes of its last day. -1 for a bar of the whole of its last
// day (day and longer), -2 for a price this market does not have.
inline int heldUpTo(const ChartShow::KLineData &bar, int periodId)
{
    const QDate day = historyDateFromText(barDayText(bar, periodId));
    const int i = tradingDays().indexOf(day);
    if (i < 0)
        return -2;
    const double close = bar.close;
    const int k = day == RiseDay && close > 10.9 ? MinutesADay / 2 + int(std::lround((close - 11.0) * (MinutesADay / 2)))
                                                 : int(std::lround((close - 10.0 - 0.02 * (i % 10)) / 0.001));
    if (k < 1 || k > MinutesADay)
        return -2;
    if (k == MinutesADay && !isMinutePeriod(periodId))
        return -1;
    return tradingMinutes().at(k - 1);
}

// The moment the data of a shown bar ends at, "yyyy-MM-dd" or
// "yyyy-MM-dd HH:mm" as the views hand moments on.
inline QString dataEnd(const ChartShow::KLineData &bar, int periodId)
{
    ReplayMoment moment = barEndMoment(bar, periodId);
    const int minute = heldUpTo(bar, periodId);
    if (minute == -2)
        return QStringLiteral("(close %1 of a bar at %2)").arg(double(bar.close)).arg(replayMomentText(moment));
    moment.minute = minute;
    return replayMomentText(moment);
}

} // namespace ReplayMarket
