#pragma once

// Dates of the history navigation: the date a user asks a chart to open at,
// and the day a shown bar belongs to. Pure; any thread.

#include "klinedata.h"

#include <QDate>
#include <QHash>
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

// --- Replay moments ----------------------------------------------------------
// Where a replay stands: a day and, within it, the minute of its cursor
// (minutes since midnight). A view handing its place to another hands the
// moment, never only the day: a one-minute replay at 09:50 is not the whole
// day to a day chart.

// The minute the market closes (15:00): a moment at or after it holds the
// whole day.
constexpr int DayCloseMinute = 900;

struct ReplayMoment
{
    QDate day;
    int minute = -1; // -1: the whole day
    bool isValid() const { return day.isValid(); }
    bool holdsWholeDay() const { return minute < 0 || minute >= DayCloseMinute; }
};

// A date text as historyDateFromText reads it, optionally followed by blanks
// and "HH:mm"; an invalid moment for anything else.
ReplayMoment replayMomentFromText(const QString &text);
// "yyyy-MM-dd", and " HH:mm" after it for a minute before the close.
QString replayMomentText(const ReplayMoment &moment);
// yyyyMMddHHmm, a whole day at its close, so that moments compare as
// numbers; 0 for a text that is no moment (an empty one included).
qint64 replayMomentKey(const QString &text);

// Bars folded from the start of their time only, by time key, each with the
// last minute (since midnight) of its last day it holds: a day bar made of
// 09:31 .. 09:40 is complete at 09:40, not at the close, and a five-minute
// bar made of 09:31 at 09:31, not at the 09:35 it is named by. A week to
// year bar is keyed as its last day. Bars not in it hold their whole time.
using PartialBars = QHash<qint64, int>;

// The moment a bar of the period is complete: a minute bar at the minute of
// its time key, a day or longer bar with its last day; a bar in partial at
// its last minute.
ReplayMoment barEndMoment(const ChartShow::KLineData &bar, int periodId,
                          const PartialBars &partial = PartialBars());
// The last of bars (ascending) complete at the moment: where the cursor of a
// chart of the period stands then. -1 when none is.
int lastBarAt(const KLineList &bars, int periodId, const ReplayMoment &moment,
              const PartialBars &partial = PartialBars());
// The day key of the last day complete at the moment: the moment's own day
// at its close, the calendar day before it during the day.
unsigned int lastWholeDayKey(const ReplayMoment &moment);
