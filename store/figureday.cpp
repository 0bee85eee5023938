/*
 * Tells whether a stock's quote is newer than the stored daily data and adjusts its streaks and
 * week change to match. These figures rest on quoteAfterStoredDay, while the session functions
 * read Clock.
 */
#include "figureday.h"

#include "clock.h"
#include "globals.h"

#include <QTime>

QDate storedDataDay()
{
    // Asked for every row a table shows: the date is parsed again only
    // when the text changed.
    thread_local QString text;
    thread_local QDate day;
    const QString now = currentDataDate.value();
    if (now != text) {
        text = now;
        day = QDate::fromString(now.trimmed(), Qt::ISODate);
    }
    return day;
}

bool quoteAfterStoredDay(const Stock &s)
{
    if (!s.quoteDay.isValid())
        return false;
    const QDate stored = storedDataDay();
    return !stored.isValid() || s.quoteDay > stored;
}

int limitUpStreakOf(const Stock &s)
{
    return quoteAfterStoredDay(s) ? s.num + 1 : s.num;
}

int boardsBeforeQuoteDay(const Stock &s)
{
    if (quoteAfterStoredDay(s) || !s.atLimitUp || s.num <= 0)
        return s.num;
    return s.num - 1;
}

float weekChangeOf(const Stock &s)
{
    if (!quoteAfterStoredDay(s))
        return s.inc5;
    // Percentages compound instead of adding: 10 and 10 give 21.
    return float(((double(s.inc5) / 100.0 + 1.0) * (double(s.inc) / 100.0 + 1.0) - 1.0) * 100.0);
}

QDate quoteSessionDay()
{
    const QDateTime now = Clock::now();
    QDate day = now.date();
    if (day.dayOfWeek() <= 5 && now.time() >= QTime(9, 15))
        return day;
    // Steps back at least one day, then over the weekend: Monday at 09:00 gives Friday.
    do {
        day = day.addDays(-1);
    } while (day.dayOfWeek() > 5);
    return day;
}

QDate marketToday()
{
    return Clock::now().date();
}
