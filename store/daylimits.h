#pragma once

// The day's limit prices of a stock record (the rule itself: limitprices.h).
//
// The stock table sets them from the stored close at load; the intakes that
// bring the day's own previous close (the realtime quote list, the 网际风
// quotes) renew them, so the day after a dividend or bonus shares is judged
// by the day's limits, not by yesterday's close. Every price bound of an
// order comes from these.

#include "limitprices.h"
#include "stock.h"

// Renews s.limitUpPrice and s.limitDownPrice from s.preclose, the day's
// previous close just received; a preclose that is not a price brings no
// limits and leaves them as they were. Caller holds stockTableLock for
// write.
void renewDayLimits(Stock &s);

// Gives s a new name and, when the name moves it to another band (an ST
// stock's 5 %, a new listing's none), the limits of that band at once, from
// the close its limits were taken from: the day's previous close once a
// quote gave it, else the stored close. Caller holds stockTableLock for
// write.
void renameStock(Stock &s, const QString &name);

// Whether a change in percent of s (its inc or its openinc) reaches the
// day's limit-up price: the price it gives on s.preclose, at the fen,
// against the limit of that close on the board. Without a previous close,
// a change within a tenth of a percent of the board's band. False for a
// stock without limits. Caller holds stockTableLock.
bool changeReachesLimitUp(const Stock &s, double change);
