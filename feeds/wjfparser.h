#pragma once

// Reads one answer of the quote library and applies it: realtime quotes to
// the stock table, bars to the charts (wjfbars.h), the finance answer once;
// other kinds are only logged. Runs on whichever thread asked or was called
// back; writes records under stockTableLock and emits on the hub
// (realStockData), so every receiver gets its signal queued.
//
// Answer header (little-endian, texts NUL-terminated UTF-16 in place):
//   0 kind text, 20 detail flag i32, 24 record count i32, 28 code text (the
//   reason of an invalid request), 52 name text, 178/182 F10 text offset and
//   length; records from 200. Quote records are 500 bytes, bar records 32,
//   finance records 350.
//
// A realtime record older than the one its stock holds, or dated before the
// running market day (marketday.h), changes nothing; a price, previous close
// or limit it gives as 0, or an empty name, leaves what the stock knew. In
// the session the day's high and low take in its price.

#include <QSet>
#include <QString>

#include <atomic>

// Realtime records whose code starts otherwise are skipped.
extern const QSet<QString> wjfCodePrefixes;

// Clock::monotonicMs() of the last realDataFinished of this channel;
// starts far enough back that the first refresh is never held back.
extern std::atomic<qint64> wjfRefreshTick;
// realDataFinished goes out at most once per this many ms.
constexpr qint64 wjfRefreshIntervalMs = 1500;

// Parses the answer of length bytes at answer. Does nothing while
// stockDllRunning is clear. Counts and offsets in the answer are checked
// against length; records that do not fit are not read.
void parseStockDllResponse(const char *answer, int length);
