#pragma once

// The market day the stock table's day figures belong to. The clock starts
// each market day at the market's midnight, in a run that spans days and at
// the first tick after a start or a wake (MainWindow::startMarketDay, whose
// rule and list of every figure of a day stand beside it). The sources
// write the figures on their own threads and read these to tell the day's
// quotes from the day before's, and the rules read them to judge only what
// is the day's.

#include "stock.h"

#include <QDate>
#include <QDateTime>
#include <QtGlobal>

#include <atomic>
#include <optional>
#include <vector>

// Epoch seconds of the market's midnight that began the running market day
// (the day of the clock's last tick); 0 before the first tick. A 网际风
// record dated before it is of a day gone by and changes nothing: a stock
// that has not traded today comes with its last day's record.
extern std::atomic<qint64> marketDayStartSecs;

// The market's midnight of t's market day, in epoch seconds.
qint64 marketDayStartOf(const QDateTime &t);

// The running market day: the day of the clock's last tick, or today's
// before the first.
QDate runningMarketDay();

// True while whatever arrives can only be the day before's: from a new
// market day's start until its opening (09:15 of a weekday; all of Saturday
// and Sunday), and after a wake until the clock has begun the new day. The
// quote stream's records, which carry no time, change nothing then. False
// before the clock's first tick names a day.
bool marketDayAwaitingOpen();

// The market day (its marketDayStartSecs) whose own realtime list was read
// after its opening: the table holds that day's previous closes, an
// ex-rights day's reference price among them. 0 before any.
extern std::atomic<qint64> marketDayListedSecs;

// Whether the previous closes the table holds may be judged as the running
// day's own, read once per pass of a rule: before the day's opening the
// day before's close stands for it (nothing trades yet); once the session
// has begun only the day's own list gives it, or a 网际风 record of the day
// gives a stock's own. Before the clock's first tick no day is named and
// every figure counts.
struct DayPrecloses
{
    qint64 day = 0;      // marketDayStartSecs of the pass
    bool known = true;   // for every stock
    // Whether s's previous close is the day's own. Caller holds
    // stockTableLock.
    bool of(const Stock &s) const { return known || (day != 0 && s.quoteTime >= day); }
};
DayPrecloses dayPreclosesNow();

// Whether s has a price of the running day to act on: a price, and not
// the day before's close standing with no high of the day (a stock
// suspended for the day, or one the day has not priced yet, which no
// order of the day can be judged on). Caller holds stockTableLock.
bool pricedByTheDay(const Stock &s);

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

// What a reload of the stock table carries of the running day from each
// record into its freshly read one. The day's working state (the scanner's
// marks and windows, the minute points and samples, the monitor's memory
// settings and 执行 marks, the strength-list marks, the 网际风 one-minute
// series) is the day's and goes with every reload; the quote (previous
// close, price, change, open, high, low, volume, amounts, limits, limit
// states, quote time and the day it is of) goes once the day's session has
// begun, when the stored row is the day before's.
enum class DayCarry { None, WorkingState, WorkingStateAndQuote };

// The carry of a reload now: the quote too once the running day's session
// has begun (the clock on now's day, past its opening).
DayCarry reloadCarryNow();

// Copies what carry names from old into fresh (the record read from the
// store). Caller holds stockTableLock for write.
void carryDay(Stock &fresh, const Stock &old, DayCarry carry);

// The stored quotes of a market day before day (the one whose changes the
// quote stream gives) that the day's list has not replaced: a start or the
// start-up update in the session whose list did not come. The stream starts
// the day of such a quote from it (startQuoteDay), as a run across
// midnight does, before it applies the day's change, which is of the day
// before's last price and not of that day's own previous close. The
// quote's day is quoteDay, or the stored day while the quote is that day's
// own (figureday.h); an unknown one is not judged. Once the day's own list
// came the table holds the day's. Read once per frame.
struct QuotesOfDayBefore
{
    QDate day;
    QDate storedDay;
    bool listed = false;
    // Caller holds stockTableLock.
    bool of(const Stock &s) const;
};
QuotesOfDayBefore quotesOfDayBeforeNow(const QDate &day);

// A stock's figures as a realtime list read before the day's opening gave
// them: the day before's own, which the table then starts the day from
// (startQuoteDay). What the stored row takes of that list.
struct ListedPrices
{
    qint32 id = 0;
    float preclose = 0, price = 0, low = 0;
    qint32 volume = 0;
    float amount = 0, inc = 0, openinc = 0;
    QDate day; // the session the list's figures are of
};
// The list read before the opening, stock by stock; none when the list was
// the day's own (the table holds its figures then).
using DayBeforeList = std::optional<std::vector<ListedPrices>>;
