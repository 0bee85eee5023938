#pragma once

// Bar-server payloads to bars, and day bars to week..year bars. Pure
// functions without state; safe on any thread. The bars' date and time texts
// are the shared ones of barDateText and barTimeText (klinedata.h), so a bar
// costs no string allocation.

#include "klinedata.h"

#include <QByteArray>

// One NetBarRecord is 32 little-endian bytes.
// Day layout (server period code 4):
//   0 date i32 yyyymmdd, 4 open*100 i32, 8 high*100 i32, 12 low*100 i32,
//   16 close*100 i32, 20 amount f32, 24 volume u32, 28 reserved
// Minute layout (any other code):
//   0 packed date u16 (year-1990 bits 9-15, month 5-8, day 0-4),
//   2 minutes since midnight u16, 4 open f32, 8 high f32, 12 low f32,
//   16 close f32, 20 amount f32, 24 volume u32, 28 reserved
constexpr int NetBarRecordSize = 32;

// One bar per whole record, in record order; a trailing part record is ignored.
QVector<ChartShow::KLineData> decodeNetBars(short period, const QByteArray &payload);

// bars ascending by time key with one bar per key, as every bar vector is
// kept: a server may send a day twice or the newest first. Of the bars of
// one key the last one given stands. Bars already in order come back as
// they are.
QVector<ChartShow::KLineData> barsInKeyOrder(const QVector<ChartShow::KLineData> &bars);

// Folds day bars (ascending) into week (6, ISO weeks), month (7), quarter (8)
// or year (9) bars. Each aggregate keeps the open of its first day and the
// date, time and key of its last day. Bars whose date text is shorter than
// "yyyy-MM-dd" are skipped.
QVector<ChartShow::KLineData> aggregateBars(const QVector<ChartShow::KLineData> &bars, int period);
