#pragma once

// The market's time zone and its calendar. The market keeps Shanghai's time
// on a machine set to any zone: UTC+8, but for the summers of 1986 to 1991,
// when China kept daylight saving time (UTC+9), as the zone database's
// Asia/Shanghai has it. The rules are written here, so no zone database,
// TZ or system zone is asked.
//
// Epoch seconds to the market's calendar and back is plain arithmetic: a
// chart page turns thousands of bar starts and quote after quote into the
// market's dates and minutes. Any thread.

#include <QDate>
#include <QString>
#include <QtGlobal>

namespace MarketTime {

// The market's offset from UTC, in seconds, at an instant.
int utcOffsetAt(qint64 epochSecs);
// The offset of a wall-clock time of the market, given as seconds since
// 1970-01-01 00:00 on the market's clock. The hour skipped when summer time
// began is read as standard time; the hour that repeats when it ended, as
// summer time (its first pass).
int utcOffsetOfWallClock(qint64 wallSecs);

struct Moment
{
    QDate date;
    int secs = 0; // seconds since the market's midnight, 0..86399
};

// The market's date and time of day of epoch seconds.
Moment fromEpoch(qint64 epochSecs);
// Epoch seconds of a market date plus secs seconds after its midnight (secs
// may reach 86400 and beyond: the time runs on into the next days); 0 for
// an invalid date.
qint64 toEpoch(const QDate &date, qint64 secs);

// Whether text is a day as the program writes and stores one: "yyyy-MM-dd"
// of a real date. Dates from outside (a server, another user's file) are
// held to it before they are stored or shown.
bool isDayText(const QString &text);

} // namespace MarketTime
