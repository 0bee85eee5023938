/*
 * Holds the clock's shared values, which start at their before-the-first-tick markers.
 */
#include "tradingclock.h"

#include <QMutex>
#include <QMutexLocker>

std::atomic<int> tradingSecond{-999};
std::atomic<int> secondInQuarter{-1};
std::atomic<int> clockHour{0};
std::atomic<int> clockMinute{0};

namespace {
QMutex minuteTextMutex;
QString minuteText;
} // namespace

QString prevMinuteText()
{
    // The lock spans the copy, so no reader meets a half-written text.
    QMutexLocker lock(&minuteTextMutex);
    return minuteText;
}

void setPrevMinuteText(const QString &text)
{
    QMutexLocker lock(&minuteTextMutex);
    minuteText = text;
}
