#pragma once

// Minute bars brought to a chart's period: the session buckets of the China
// A-share day and the folds into longer minute bars and day bars. Pure; any
// thread.

#include "klinedata.h"

#include <QHash>

// The end of the bar of minutesPerBar minutes that the intraday minute
// minuteOfDay (minutes since midnight) belongs to. Inside the sessions
// 09:30-11:30 and 13:00-15:00 the buckets count from the session start and
// the last one ends at the session end; 09:30 itself falls into the first
// bucket. Outside them a bucket ends at the next multiple of minutesPerBar.
int minuteBucketEnd(int minuteOfDay, int minutesPerBar);

// One-minute bars (ascending, packed minute keys) folded into bars of
// minutesPerBar minutes per trading day. Each bar is keyed and timed by its
// bucket end and keeps the date, open and hour-minute of its first minute;
// with slotHourMinute (the chart pages) the hour-minute is the bucket end's
// too. A copy for minutesPerBar <= 1.
KLineList aggregateMinuteBars(const KLineList &minutes, int minutesPerBar, bool slotHourMinute = false);

// Each run of bars with the same date text folded into one day bar, timed
// "00:00" and keyed yyyymmdd.
KLineList dailyBarsFromMinutes(const KLineList &minutes);

// The bars of the period folded from minutes (as aggregateMinuteBars and
// dailyBarsFromMinutes fold them) whose minutes stop before the bar's time
// does, keyed as those bars, each with its last minute since midnight: a
// day that ends before 15:00, a bucket before its end. None on one minute.
QHash<qint64, int> partialFoldsOf(const KLineList &minutes, int periodId);

// How many minutes of the trading day (09:31 .. 11:30, 13:01 .. 15:00) have
// passed at minuteOfDay (minutes since midnight), that one included.
int tradingMinutesUpTo(int minuteOfDay);

// Bar length in minutes of a minute period id (0..4); 0 for other ids.
int minutesOfPeriod(int periodId);
