#pragma once

// The strength list of the limit-up page: the stocks whose change lies
// inside a range the user sets, in the order they entered it during the
// day, so the earliest movers stay on top. The page rebuilds and edits it on
// the GUI thread; the realtime scanner prunes and extends it every second on
// its own thread.
//
// Guard: strengthListMutex covers strengthList and, on every record, the
// three fields that belong to it: inStrengthList, monitorMark (the pin, also
// named pinnedToTop, which the buy-point monitor shares) and strengthMinutes
// (the minute of entry, also named strengthEntryMinute). Those fields are
// read and written under this mutex, not under stockTableLock. Lock order:
// stockTableLock, then fightListsMutex, then strengthListMutex; take no
// other lock while holding it. Copy the list out before handing it to a
// model.
//
// The pointers are records of the stock table (they live as long as the
// program).

#include "stock.h"

#include <QMutex>

#include <atomic>

extern StockPtrList strengthList;
extern QMutex strengthListMutex;

// The range, in percent change: a stock is admitted while lower < inc <
// upper, and the scanner drops it when inc falls below the move-out bound
// or rises above upper. Set by the limit-up page from "ScanKline/incrange"
// and "ScanKline/incout"; read by the scanner: atomic.
extern std::atomic<float> strengthLowerBound;
extern std::atomic<float> strengthUpperBound;
extern std::atomic<float> strengthMoveOutBound;

// The range rule: lower < inc < upper (both strict, at the hundredth of a
// percent) and no "ST" in the name (case-sensitive). Caller holds
// stockTableLock for read.
bool strengthRangeAdmits(const Stock &s, float lower, float upper);

// Empties the list and fills it with every stock of stockList that the
// range rule admits, in table order, setting inStrengthList on them and
// clearing it on every other stock. No sorting. Takes stockTableLock for
// read and strengthListMutex.
void rebuildStrengthList();

// Empties the list (the daily clear at 09:26, the market page's clear).
// The stocks removed lose inStrengthList and their pin and get
// strengthMinutes 999, so the scanner admits them afresh with the minute it
// sees them again.
void clearStrengthList();

// The pin and the minute of entry of a record, read under the guard (for
// the table models).
bool strengthPinOf(const Stock &s);
qint32 strengthMinutesOf(const Stock &s);
