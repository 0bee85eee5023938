#pragma once

// The trade lines a one-minute chart records for the tactic pools:
// "b|yyyy-MM-dd HH:mm|price|10000" for a buy, "s|..." for a sell. Pure; any
// thread.

#include "klinedata.h"

#include <QString>

// The price recorded on a bar: the crosshair price when finite, else the
// bar's close, brought into the bar's low..high.
double tradeRecordPrice(double crosshairPrice, const ChartShow::KLineData &bar);

// Two decimals without trailing zeros or a trailing point: 10.50 "10.5",
// 10.00 "10".
QString tradePriceText(double price);

// "yyyy-MM-dd HH:mm" of a one-minute bar: its date and time texts, or when
// those do not read as a market time, the packed date and minute of its time
// key. Empty when neither gives a valid time.
QString tradeBarTimeText(const ChartShow::KLineData &bar);

// The clipboard line of one trade of 10000 shares.
QString tradeRecordLine(bool isBuy, const QString &timeText, double price);
