#pragma once

// Plain functions a chart view builds its bar vector with: date keys, the
// merge by time key, and the float shares of each bar. Pure; any thread.

#include "klinedata.h"

#include <QString>
#include <QVector>

struct ShareEvent;

// yyyymmdd of a date text. Every '-' is removed; when 8 characters remain
// they are read as a decimal number (0 unless all are digits). Any other
// text is read as "yyyy-MM-dd", 0 when it is not a valid date.
unsigned int dateKeyFromText(const QString &text);

// The date key of a bar's date text; 0 means the bar has no usable date.
inline unsigned int barDateKey(const ChartShow::KLineData &bar)
{
    return dateKeyFromText(bar.date);
}

// base with incoming folded in by time key: an incoming bar replaces the base
// bar of its key, a new key is added; the result is sorted by key. The base's
// keys are taken to be unique; so are the result's.
KLineList mergeBarsByKey(const KLineList &base, const KLineList &incoming);

// Replaces the bar of bar's key, or adds it in key order.
void upsertBarByKey(KLineList &bars, const ChartShow::KLineData &bar);

// The bucket of a dated bar in a week (ISO week-year * 100 + week), month,
// quarter or year period id; 0 for other periods and for an undated bar.
qint64 barBucketKey(int periodId, const ChartShow::KLineData &bar);

// mergeBarsByKey, except that week to year periods keep one bar per bucket:
// sources key a week by different days of it (the last day each has), so an
// incoming bar replaces the held bar of its bucket when it reaches the same
// or a later day and is dropped otherwise. Undated bars merge by key.
KLineList mergeBarsOfPeriod(int periodId, const KLineList &base, const KLineList &incoming);

// upsertBarByKey by the same rule.
void upsertBarOfPeriod(int periodId, KLineList &bars, const ChartShow::KLineData &bar);

// Adds the incoming bars whose key bars does not hold yet (never replacing a
// bar) and sorts by key; returns how many were added.
int addNewKeys(KLineList &bars, const KLineList &incoming);

// One float-share count per bar: the last positive count dated on or before
// the bar, 0 before the first. A bar without a date key takes the count of
// the bar before it. events ascend by date.
QVector<double> shareCountsForBars(const KLineList &bars, const QVector<ShareEvent> &events);
