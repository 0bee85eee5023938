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
    return pinned.isValid() ? pinned : QDateTime::currentDateTime();
}

void pin(const QDateTime &t)
{
    QMutexLocker lock(&clockMutex);
    pinned = t;
}

bool isPinned()
{
    QMutexLocker lock(&clockMutex);
    return pinned.isValid();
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
