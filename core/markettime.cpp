#include "markettime.h"

#include "clock.h"

namespace {

constexpr qint64 unixEpochJulianDay = 2440588;
constexpr qint64 secsPerDay = 86400;

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

namespace MarketTime {

Moment fromEpoch(qint64 epochSecs)
{
    const qint64 local = epochSecs + Clock::marketUtcOffsetSecs;
    const qint64 day = floorDiv(local, secsPerDay);
    return Moment{QDate::fromJulianDay(day + unixEpochJulianDay), int(local - day * secsPerDay)};
}

qint64 toEpoch(const QDate &date, qint64 secs)
{
    if (!date.isValid())
        return 0;
    return (date.toJulianDay() - unixEpochJulianDay) * secsPerDay + secs - Clock::marketUtcOffsetSecs;
}

} // namespace MarketTime
