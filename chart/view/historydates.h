#pragma once

// Dates of the history navigation: the date a user asks a chart to open at,
// and the day a shown bar belongs to. Pure; any thread.

#include "klinedata.h"

#include <QDate>
#include <QString>

// The date of a "yyyyMMdd" or "yyyy-MM-dd" text, surrounding blanks ignored.
// When the text without its dashes has eight characters it is read as
// yyyyMMdd (digits only), else as yyyy-MM-dd with two-digit month and day; anything else
// (slashes, one-digit parts, month 13) gives an invalid date.
QDate historyDateFromText(const QString &text);

// "yyyy-MM-dd" of the day a bar of the period belongs to: on minute periods
// the packed date of its time key when that holds a month 1..12 and a day,
// else (and on day and longer periods) its date text.
QString barDayText(const ChartShow::KLineData &bar, int periodId);

// The last of bars (ascending) dated on or before the day key: where a chart
// sent to that day stops. -1 when none is; bars without a usable date are
// passed over.
int lastBarOnOrBefore(const KLineList &bars, unsigned int dayKey);

// The day bars a week to year chart sent to a day is built from. All of them,
// unless the bar that holds the day would also hold later days (a Wednesday
// in a week that goes on to Friday): then only the days up to it, so that
// bar ends on the day and the chart shows nothing after it. The days after
// are fetched again when the replay steps on.
KLineList daysShownAt(const KLineList &days, int periodId, unsigned int dayKey);
