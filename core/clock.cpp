#include "clock.h"

#include "markettime.h"

#include <QElapsedTimer>
#include <QMutex>

namespace {
QMutex clockMutex; // now() is called from worker threads too
QDateTime pinned;
qint64 pinnedMonotonic = -1;

QElapsedTimer startMonotonic()
{
    QElapsedTimer timer;
    timer.start();
    return timer;
}
const QElapsedTimer monotonicStart = startMonotonic();

qint64 floorSecs(qint64 ms)
{
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}
} // namespace

namespace Clock {

QDateTime now()
{
    QMutexLocker lock(&clockMutex);
    // UTC first: the machine's zone never enters the answer.
    return inMarketZone(pinned.isValid() ? pinned : QDateTime::currentDateTimeUtc());
}

void pin(const QDateTime &t)
{
    QMutexLocker lock(&clockMutex);
    pinned = t.isValid() ? t.toUTC() : QDateTime();
}

bool isPinned()
{
    QMutexLocker lock(&clockMutex);
    return pinned.isValid();
}

QDateTime inMarketZone(const QDateTime &t)
{
    if (!t.isValid())
        return QDateTime();
    return fromMSecs(t.toMSecsSinceEpoch());
}

QDateTime at(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const qint64 wallMs = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400000
                          + time.msecsSinceStartOfDay();
    const qint64 wall = floorSecs(wallMs);
    // Through the instant: an hour skipped when summer time began reads on
    // the clock as the hour after, as Qt reads a local time.
    return fromMSecs(wallMs - qint64(MarketTime::utcOffsetOfWallClock(wall)) * 1000);
}

QDateTime fromSecs(qint64 epochSecs)
{
    return QDateTime::fromSecsSinceEpoch(epochSecs, Qt::OffsetFromUTC, MarketTime::utcOffsetAt(epochSecs));
}

QDateTime fromMSecs(qint64 epochMSecs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMSecs, Qt::OffsetFromUTC,
                                          MarketTime::utcOffsetAt(floorSecs(epochMSecs)));
}

QDateTime fromText(const QString &text, const QString &format)
{
    // Date and time apart: read whole, the text would be taken as the
    // machine's local time, and a market time in that zone's spring-forward
    // gap would not exist.
    const int formatSpace = format.indexOf(QLatin1Char(' '));
    const int textSpace = text.indexOf(QLatin1Char(' '));
    if (formatSpace < 0 || textSpace < 0) {
        const QDateTime t = QDateTime::fromString(text, format);
        return t.isValid() ? at(t.date(), t.time()) : QDateTime();
    }
    const QDate date = QDate::fromString(text.left(textSpace), format.left(formatSpace));
    const QTime time = QTime::fromString(text.mid(textSpace + 1), format.mid(formatSpace + 1));
    return date.isValid() && time.isValid() ? at(date, time) : QDateTime();
}

qint64 monotonicMs()
{
    QMutexLocker lock(&clockMutex);
    return pinnedMonotonic >= 0 ? pinnedMonotonic : monotonicStart.elapsed();
}

void pinMonotonic(qint64 ms)
{
    QMutexLocker lock(&clockMutex);
    pinnedMonotonic = ms < 0 ? -1 : ms;
}

} // namespace Clock
