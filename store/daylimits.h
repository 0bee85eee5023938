#pragma once

// The day's limit prices of a stock: its previous close moved by the band
// of its board, rounded to the fen. 10 % on the main board, 20 % for codes
// beginning "30" (创业板) and "68" (科创板), 5 % for a main-board ST stock (a
// name holding "ST", as *ST), and none while a new listing trades without
// limits (its name marked "N" on the first day, "C" on the days after).
// Every price bound of an order comes from these.
//
// The stock table sets them from the stored close at load; the intakes that
// bring the day's own previous close (the realtime quote list, the 网际风
// quotes) renew them, so the day after a dividend or bonus shares is judged
// by the day's limits, not by yesterday's close.

#include "stock.h"

#include <QString>

struct DayLimits
{
    float up = 0;    // 0: no limit
    float down = 0;  // 0: no limit
};

// Whether a name carries the mark of a listing's first days: "N" on the
// first, "C" on the days after that still trade without limits, each in
// front of the name proper ("N新股"; "NBA..." is a name of its own).
bool isNewListingName(const QString &name);

// The limits of a previous close: base = the close cut to four places in
// single precision, each limit = the band's percentage of base, exactly,
// rounded to the fen with halves up, as the exchanges round.
// No limits for a close that is not a price (0, negative, not a number or
// beyond any listed price).
DayLimits dayLimits(const QString &code, const QString &name, float previousClose);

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
