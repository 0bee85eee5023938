#pragma once

#include <QDateTime>

// The one clock the program asks for the time. Tests pin it.
//
// The market keeps Shanghai's hours on a machine set to any time zone, so
// the clock answers in the market's zone (Shanghai's: UTC+8, no daylight
// saving since 1991; markettime.h), not the machine's: the session, the
// trading minute, "today" of the links and the book, the day of an order id
// or a journal line all read now()'s date and time as they are on the
// exchange. A time built from a date and an hour (9:30 of today, 15:00,
// midnight) or read back from epoch seconds is built in the same zone with
// at() and fromSecs(), so instants compared with now() stay right on every
// machine. Nothing here depends on the process's TZ or on the system's zone
// database.
namespace Clock {

// Now, in the market's zone.
QDateTime now();
// Pins now() to the instant t (given in any zone: it is answered as the same
// instant in the market's zone); an invalid t unpins it.
void pin(const QDateTime &t);
bool isPinned();

// The instant t in the market's zone; invalid stays invalid.
QDateTime inMarketZone(const QDateTime &t);
// The market's date at the market's time of day.
QDateTime at(const QDate &date, const QTime &time);
// Epoch seconds and milliseconds as the market's date and time.
QDateTime fromSecs(qint64 epochSecs);
QDateTime fromMSecs(qint64 epochMSecs);
// A date and time of the market written as text (a stored time, a file's
// line), read in the market's zone; invalid when the text does not match.
QDateTime fromText(const QString &text, const QString &format);

// Milliseconds on a monotonic clock, for ages and time-outs: a step of the
// wall clock (NTP, the user) must not make an order young or old. Only
// differences mean anything.
qint64 monotonicMs();
// Pins monotonicMs() to ms; a negative ms unpins it.
void pinMonotonic(qint64 ms);

} // namespace Clock
