/*
 * Turns moments into weekday and time of day in the market's zone before comparing them with the
 * session bounds, so the caller's zone doesn't matter. The last two functions work on plain
 * numbers instead. No state is kept between calls, which is why nextTradingMinute takes the
 * previous value.
 */
#include "marketclock.h"

#include "clock.h"

#include <QTime>

bool marketHoursOpen(const QDateTime &instant)
{
    const QDateTime t = Clock::inMarketZone(instant);
    if (t.date().dayOfWeek() > 5)
        return false;
    const QTime time = t.time();
    // Milliseconds are dropped, so 11:30:59.999 still counts as open.
    const int s = time.hour() * 3600 + time.minute() * 60 + time.second();
    const auto at = [](int h, int m, int sec) { return h * 3600 + m * 60 + sec; };
    return (s >= at(9, 15, 0) && s <= at(11, 30, 59)) || (s >= at(13, 0, 0) && s <= at(15, 0, 59));
}

int continuousSession(const QDateTime &instant)
{
    const QDateTime t = Clock::inMarketZone(instant);
    if (t.date().dayOfWeek() > 5)
        return 0;
    const int minute = t.time().hour() * 60 + t.time().minute();
    if (minute >= 9 * 60 + 30 && minute < 11 * 60 + 30)
        return 1;
    if (minute >= 13 * 60 && minute < 15 * 60)
        return 2;
    return 0;
}

QDateTime continuousSessionOpening(const QDateTime &t)
{
    const int session = continuousSession(t);
    if (session == 0)
        return QDateTime();
    return Clock::at(Clock::inMarketZone(t).date(), session == 1 ? QTime(9, 30) : QTime(13, 0));
}

bool beforeMarketOpening(const QDateTime &instant)
{
    const QDateTime t = Clock::inMarketZone(instant);
    return t.date().dayOfWeek() > 5 || t.time() < QTime(9, 15);
}

QDate auctionClearingDay(const QDateTime &instant)
{
    const QDateTime t = Clock::inMarketZone(instant);
    if (!t.isValid())
        return QDate();
    QDate day = t.date();
    // Monday 9:26:15 steps back to Sunday, then the loop reaches Friday; 9:26:16 itself stays
    // Monday.
    if (t.time() < QTime(9, 26, 16))
        day = day.addDays(-1);
    while (day.dayOfWeek() > 5)
        day = day.addDays(-1);
    return day;
}

int nextTradingMinute(int hour, int minute, int second, int previous)
{
    int value = previous;
    if (hour == 9 && minute == 29 && second == 59)
        value = 0;
    // 11:30 gives 690 - 570 = 120, the same as 13:00 below; hour 12 matches neither branch and
    // keeps previous.
    if (hour == 10 || hour == 11 || (hour == 9 && minute >= 30))
        value = hour * 60 + minute - 570;
    else if (hour >= 13)
        value = (hour - 11) * 60 + minute;
    return value;
}

int msToNextWholeSecond(qint64 msSinceEpoch)
{
    // A whole second gives the full 1000, not 0: 5000 yields 6000 - 5000.
    return int((msSinceEpoch / 1000 + 1) * 1000 - msSinceEpoch);
}
