#pragma once

// The quote refresh of the limit-up page's two stored lists: their rows take
// today's values from the stock table (read under stockTableLock). GUI thread.

#include "limituprow.h"

#include <vector>

// 昨日: each row found in stockMap takes the stock's change and its
// at-limit-up flag.
void applyYesterdayQuotes(std::vector<LimitupRow> &rows);
// 周榜: each row found takes the stock's at-limit-up flag; price shows
// the quote's change and amountbuy1 the five days ending on the quote's
// day (weekChangeOf: inc5 takes the quote's change only when it ends the
// day before); the row's own change stays.
void applyWeekQuotes(std::vector<LimitupRow> &rows);
