#pragma once

#include <QDateTime>

// The end of the one-minute bar a time belongs to, on the same date:
// 09:15:00-09:30:59 → 09:31; 09:31:00-11:30:00 → the next whole minute
// (10:00:00 ends at 10:01), at most 11:30; 13:00:00-15:00:00 → the next whole
// minute, at most 15:00; any other time keeps its hour and minute.
QDateTime minuteBarEndTime(const QDateTime &t);
