/*
 * Converts between epoch seconds and the market's wall clock by integer arithmetic on Julian days.
 * The six summer intervals are built once, on first use, and both directions take their offset
 * from utcOffsetAt, so they agree on when summer time held. fromEpoch adds that offset and toEpoch
 * subtracts it.
 */
#include "markettime.h"

#include <array>
#include <utility>

namespace {

constexpr qint64 unixEpochJulianDay = 2440588;
constexpr qint64 secsPerDay = 86400;
constexpr int standardOffset = 8 * 3600;
constexpr int summerOffset = 9 * 3600;

// Rounds down where C++ division truncates toward zero: wall second -1 falls on day -1, not day 0,
// which keeps fromEpoch's secs from going negative.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

QDate firstSundayFrom(int year, int month, int day)
{
    QDate d(year, month, day);
    // Qt counts Monday as 1 and Sunday as 7, so a Sunday stays put, while Saturday 1987-04-11
    // moves (7 - 6) % 7 = 1 day.
    return d.addDays((7 - d.dayOfWeek()) % 7);
}

qint64 epochOfWallClock(const QDate &date, int hour, int offset)
{
    return (date.toJulianDay() - unixEpochJulianDay) * secsPerDay + hour * 3600 - offset;
}

// Summer time [from, to) in epoch seconds: from 2:00 standard time on
// 1986-05-04 and then on the first Sunday from 11 April, to 2:00 summer
// time on the first Sunday from 11 September.
using Summers = std::array<std::pair<qint64, qint64>, 6>;

Summers makeSummers()
{
    Summers summers {};
    for (int year = 1986; year <= 1991; ++year) {
        const QDate begins = year == 1986 ? QDate(1986, 5, 4) : firstSundayFrom(year, 4, 11);
        const QDate ends = firstSundayFrom(year, 9, 11);
        summers[size_t(year - 1986)] = {epochOfWallClock(begins, 2, standardOffset),
                                        epochOfWallClock(ends, 2, summerOffset)};
    }
    return summers;
}

const Summers &summers()
{
    static const Summers all = makeSummers();
    return all;
}

} // namespace

namespace MarketTime {

int utcOffsetAt(qint64 epochSecs)
{
    const Summers &all = summers();
    if (epochSecs < all.front().first || epochSecs >= all.back().second)
        return standardOffset;
    for (const auto &[from, to] : all) {
        if (epochSecs >= from && epochSecs < to)
            return summerOffset;
    }
    return standardOffset;
}

int utcOffsetOfWallClock(qint64 wallSecs)
{
    // Tries the time as summer time first: 2:30 on a starting day becomes 1:30 standard, before
    // the start, so the standard offset is returned.
    return utcOffsetAt(wallSecs - summerOffset) == summerOffset ? summerOffset : standardOffset;
}

Moment fromEpoch(qint64 epochSecs)
{
    const qint64 wall = epochSecs + utcOffsetAt(epochSecs);
    const qint64 day = floorDiv(wall, secsPerDay);
    return Moment{QDate::fromJulianDay(day + unixEpochJulianDay), int(wall - day * secsPerDay)};
}

qint64 toEpoch(const QDate &date, qint64 secs)
{
    if (!date.isValid())
        return 0;
    const qint64 wall = (date.toJulianDay() - unixEpochJulianDay) * secsPerDay + secs;
    return wall - utcOffsetOfWallClock(wall);
}

bool isDayText(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Writing the date back rejects text that parses but is spelled differently.
    return date.isValid() && date.toString(QStringLiteral("yyyy-MM-dd")) == text;
}

} // namespace MarketTime
