#pragma once

// The market day the stock table's day figures belong to. A run of the
// program that spans days starts each market day at the market's midnight
// (MainWindow::startMarketDay, which lists every figure of a day and what
// the new day does with it). The sources write the figures on their own
// threads and read these to tell the new day's quotes from the day
// before's.

#include "stock.h"

#include <QtGlobal>

#include <atomic>

// Epoch seconds of the market's midnight that began the running market day
// (the day of the clock's last tick); 0 before the first tick. A 网际风
// record dated before it is of a day gone by and changes nothing: a stock
// that has not traded today comes with its last day's record.
extern std::atomic<qint64> marketDayStartSecs;

// True from the start of a new market day until the clock first sees the
// market open on it (09:15 of a weekday, or whenever a sleeping machine
// wakes into the session). Whatever arrives meanwhile is the day before's:
// the quote stream's records, which carry no time, change nothing, and a
// realtime list is the last session's close, from which the day starts
// again (startQuoteDay).
extern std::atomic<bool> marketDayAwaitingOpen;

// The clock's last tick lay in the continuous session (09:29:59 to
// 15:00:59, the lunch break out): a price applied now is a trade, and the
// day's high and low take it in. Not in the call auction, whose prices are
// only indicative.
bool marketTrading();

// A new market day for a record's quote (stocks and indices): the day's
// previous close is the last price of the day before, at the fen, and the
// price stands there (a change of 0) until the day's first quote; the
// limits follow that close (withLimits; indices have none). The day's
// change, opening change, open, high, low, volume, turnover, average price,
// buy-one and single-price amounts are unknown (0) and the limit states
// false until the day's quotes or list give them; no rule judges an
// unknown one. Caller holds stockTableLock for write.
void startQuoteDay(Stock &s, bool withLimits = true);

// A new market day for the settings of the monitor's alert dialog that
// live only in memory (到量限买价, 下破买入价, both 允许买入, 限收盘) and its
// bought mark: their load values, as after a restart, so a buy the user
// allowed on one day is not sent on the next on a price set against the day
// before's. The stored ones (开盘成交量, 上破预警价, 买点模型) stay. Caller
// holds stockTableLock for write.
void dropDaySettings(Stock &s);

// While the market trades (marketTrading), the day's high and low take in
// the price just applied, whichever source gave it; an unknown (0) high or
// low starts from it. Caller holds stockTableLock for write.
void followDayRange(Stock &s);
