#pragma once

// Epoch seconds to the machine's local calendar and back, without asking the
// C library for every bar. A chart page turns thousands of bar starts and a
// quote after quote into local dates and minutes; the offset from UTC only
// changes at the zone's transitions (never, for China since 1991), so each
// thread keeps the offset of the span between two transitions it last met
// and works inside that span with plain arithmetic. Outside it, or where the
// zone cannot name its transitions, QDateTime decides.
//
// The zone is taken as fixed while the program runs (the market works in
// the machine's local time). Any thread; each keeps its own span.

#include <QDate>
#include <QtGlobal>

namespace LocalTime {

struct Moment
{
    QDate date;
    int secs = 0; // seconds since local midnight, 0..86399
};

// The local date and time of day of epoch seconds.
Moment fromEpoch(qint64 epochSecs);
// Epoch seconds of a local date plus secs seconds after its midnight (secs
// may reach 86400 and beyond: the time runs on into the next days); 0 for
// an invalid date.
qint64 toEpoch(const QDate &date, qint64 secs);

} // namespace LocalTime
