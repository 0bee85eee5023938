#pragma once

// Epoch seconds to the market's calendar and back, with plain arithmetic. A
// chart page turns thousands of bar starts and quote after quote into the
// market's dates and minutes; the market keeps Shanghai's time (UTC+8, no
// daylight saving) on a machine set to any zone, so no zone is asked.
// Any thread.

#include <QDate>
#include <QtGlobal>

namespace MarketTime {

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

} // namespace MarketTime
