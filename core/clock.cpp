#include "clock.h"

#include <QMutex>

namespace {
QMutex clockMutex; // now() is called from worker threads too
QDateTime pinned;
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

} // namespace Clock
