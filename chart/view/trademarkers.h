#pragma once

// Where the user's trades go on a chart: each trade is placed on a bar of the
// shown bars and the trades of one bar and side become one marker. Pure; any
// thread.

#include "chartoverlays.h"
#include "klinedata.h"

#include <QVector>

// Minute periods (0..4): the trade's market minute is put in its bar bucket
// and looked up by time key; when that key falls between two bars the earlier
// one takes it. Day and longer: the first bar dated on or after the trade's
// market day. Trades without a time, before 1990 on minute charts or off the
// bars are left out. Markers ascend by bar, buys before sells; each lists
// its trades in input order and carries the side of the first.
QVector<TradeMarker> tradeMarkersForBars(const QVector<TradeMark> &marks, int periodId, const KLineList &bars);
