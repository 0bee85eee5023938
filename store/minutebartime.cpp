/*
 * Works in whole seconds since midnight, taking everything from 09:15 into the first bar and each
 * session's closing second into its last.
 */
#include "minutebartime.h"

#include <algorithm>

QDateTime minuteBarEndTime(const QDateTime &t)
{
    const int s = t.time().msecsSinceStartOfDay() / 1000;
    const int nextMinute = (s / 60 + 1) * 60;
    int end;
    if (s >= 9 * 3600 + 15 * 60 && s < 9 * 3600 + 31 * 60)
        end = 9 * 3600 + 31 * 60;
    else if (s >= 9 * 3600 + 31 * 60 && s <= 11 * 3600 + 30 * 60)
        end = std::min(nextMinute, 11 * 3600 + 30 * 60);
    else if (s >= 13 * 3600 && s <= 15 * 3600)
        end = std::min(nextMinute, 15 * 3600);
    else
        end = s / 60 * 60;
    QDateTime r = t;
    r.setTime(QTime(0, 0).addSecs(end));
    return r;
}
