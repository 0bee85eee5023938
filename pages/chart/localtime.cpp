#include "localtime.h"

#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <limits>

namespace {

constexpr qint64 unixEpochJulianDay = 2440588;
constexpr qint64 secsPerDay = 86400;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Epoch seconds [from, to) in which local time is UTC plus offset seconds.
struct Span
{
    qint64 from = 0;
    qint64 to = 0; // empty until the first lookup
    int offset = 0;

    bool contains(qint64 s) const { return s >= from && s < to; }
};

thread_local Span span;

// The offset at s and the span of it between the zone's transitions. When
// the zone does not agree with QDateTime or names no transitions, the span
// is the one second, so every other moment asks QDateTime again.
void learnSpanAt(qint64 s)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(s, Qt::LocalTime);
    span.offset = local.offsetFromUtc();
    span.from = s;
    span.to = s + 1;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (!zone.isValid() || !zone.hasTransitions() || zone.offsetFromUtc(local) != span.offset)
        return;
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
    const QTimeZone::OffsetData previous = zone.previousTransition(utc.addSecs(1));
    const QTimeZone::OffsetData next = zone.nextTransition(utc);
    span.from = previous.atUtc.isValid() ? previous.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    span.to = next.atUtc.isValid() ? next.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    if (!span.contains(s)) {
        span.from = s;
        span.to = s + 1;
    }
}

} // namespace

namespace LocalTime {

Moment fromEpoch(qint64 epochSecs)
{
    if (!span.contains(epochSecs))
        learnSpanAt(epochSecs);
    const qint64 local = epochSecs + span.offset;
    const qint64 day = floorDiv(local, secsPerDay);
    return Moment{QDate::fromJulianDay(day + unixEpochJulianDay), int(local - day * secsPerDay)};
}

qint64 toEpoch(const QDate &date, qint64 secs)
{
    if (!date.isValid())
        return 0;
    const qint64 local = (date.toJulianDay() - unixEpochJulianDay) * secsPerDay + secs;
    if (span.to > span.from) {
        const qint64 s = local - span.offset;
        if (span.contains(s))
            return s;
    }
    const qint64 day = floorDiv(secs, secsPerDay);
    const QDateTime t(date.addDays(day), QTime::fromMSecsSinceStartOfDay(int((secs - day * secsPerDay) * 1000)),
                      Qt::LocalTime);
    const qint64 s = t.toSecsSinceEpoch();
    learnSpanAt(s);
    return s;
}

} // namespace LocalTime
