#pragma once

// A day's limit prices: its previous close moved by the band of the board,
// rounded to the fen. 10 % on the main board, 20 % for codes beginning "30"
// (创业板, from 2020-08-24 on; 10 % before) and "68" (科创板), 5 % for a
// main-board ST stock (a name holding "ST", as *ST), and none while a new
// listing trades without limits (its name marked "N" on the first day, "C"
// on the days after). The stock table, the order bounds and the charts'
// limit-up marks all go by this one rule.
//
// An ex-rights day's previous close is its reference price: the day
// before's close less the cash and plus the rights, over the shares after
// the day's bonus and rights, at the fen (exRightsReferenceClose).
//
// Plain functions, any thread.

#include "xdxrevent.h"

#include <QDate>
#include <QString>
#include <QVector>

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
// rounded to the fen with halves up, as the exchanges round. day is the
// trading day the limits are of (the band of 创业板 changed on 2020-08-24);
// an invalid day is a day of today's rules. No limits for a close that is
// not a price (0, negative, not a number or beyond any listed price).
DayLimits dayLimits(const QString &code, const QString &name, float previousClose, const QDate &day = QDate());

// The previous close an ex-rights day is limited from: close (the day
// before's) adjusted by the events of the day, at the fen; close itself
// when the events change nothing. Events of other days must not be passed.
double exRightsReferenceClose(double close, const QVector<XdxrEvent> &eventsOfTheDay);
