#include "clock.h"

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
    return t.isValid() ? t.toOffsetFromUtc(marketUtcOffsetSecs) : QDateTime();
}

QDateTime at(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::OffsetFromUTC, marketUtcOffsetSecs);
}

QDateTime fromSecs(qint64 epochSecs)
{
    return QDateTime::fromSecsSinceEpoch(epochSecs, Qt::OffsetFromUTC, marketUtcOffsetSecs);
}

QDateTime fromMSecs(qint64 epochMSecs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMSecs, Qt::OffsetFromUTC, marketUtcOffsetSecs);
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
