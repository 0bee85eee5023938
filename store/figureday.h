#pragma once

// Which day a stock record's figures are of. A record holds two:
//  - the stored day's, which the day snapshot writes and the data update
//    renews together: price (that day's close), high, low, prehigh,
//    prelow, lastinc, amplitude, inc5 (the five days ending on it), num
//    (the limit-up streak up to and with it), digit, the averages, lines
//    and pattern flags. Their day is currentDataDate (storedDataDay).
//  - the quote's: currentPrice, preclose, inc, openinc, the day's open,
//    high, low, volume and amounts, the limit prices and states. Their day
//    is Stock::quoteDay: invalid while they are the stored day's own (the
//    snapshot's, after a load), else the market day the last source gave
//    them for. The stock database keeps the two apart: the quote's price
//    is stored in its own column with its day, never over the close.
// A figure made of both (a streak with the quote's board, a week with the
// quote's change) asks whether the quote's day comes after the stored one,
// and counts that day once.
//
// Readers hold stockTableLock for the record.

#include "stock.h"

#include <QDate>

// currentDataDate as a date; invalid when none is set.
QDate storedDataDay();

// The quote's figures are of a day after the stored day's: a board or a
// change they show is not in num or inc5 yet. An unknown stored day comes
// before any quote's day.
bool quoteAfterStoredDay(const Stock &s);

// The limit-up streak a stock at the limit stands on: num, and the quote's
// day when that comes after the stored day.
int limitUpStreakOf(const Stock &s);

// The boards before the quote's day: num, less the quote's own board when
// the stored day is that day.
int boardsBeforeQuoteDay(const Stock &s);

// The change in percent of the five days ending on the quote's day: inc5
// compounded with the quote's change when that day comes after the stored
// one, inc5 as it stands when it holds that day already.
float weekChangeOf(const Stock &s);

// The market day whose figures a realtime list or the quote stream gives
// now: today from the call auction (09:15) of a weekday on, else the last
// weekday before today (holidays are not known: the day after one counts
// the holiday as the day before).
QDate quoteSessionDay();

// The market's date now: the day a new market day starts its quotes for.
QDate marketToday();
