#pragma once

// Bars of the K-line gateway and of the 网际风 channel turned into bars of a
// chart view's period, live quotes placed into the right bar, and bar
// vectors merged. Free functions without state, shared by every chart page;
// any thread.
//
// Period codes: "1m" "5m" "15m" "30m" "60m" are the minute periods, "1d"
// "1w" "1mon" "1q" "1y" the day and longer ones. Texts are compared trimmed
// and in lower case unless a function says otherwise.
//
// Time keys are core's (klinedata.h): (packed date << 16) + minutes since
// midnight for minute bars, yyyymmdd for day bars. Trading sessions are
// fixed: 09:30-11:30 and 13:00-15:00; holidays are unknown here.

#include "klinedata.h"
#include "klinegatewayclient.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class ChartView;

// --- Period codes --------------------------------------------------------------

// The gateway's period of a view period id: "1m" "5m" "15m" "30m" "60m" for
// 0..4, "1d" for every other id (the day and longer periods are asked as
// day bars).
QString gatewayPeriodCode(int periodId);
// "1m" .. "1y" of a period id 0..9; "1d" for any other id.
QString periodCodeOfPeriodId(int periodId);
// The period code of the view's period; "1d" without a view.
QString periodCodeOfView(const ChartView *view);
// The period the 网际风 channel answers a view period with: "1m"; "5m" for
// 5m..60m; "1d" for 1d..1y; empty for anything else (nothing is asked).
QString wjfSourcePeriod(const QString &periodCode);
// Bars a load-more asks for at least, by view period (420 when unknown).
int loadMoreBaseCount(const QString &periodCode);

// A period code read once, for the per-bar work.
struct PeriodCode
{
    enum Kind { Minute, Day, Week, Month, Quarter, Year, Other };
    Kind kind = Other;
    int minutes = 0; // 1, 5, 15, 30, 60 for Minute, else 0

    bool isMinute() const { return kind == Minute; }
};
PeriodCode parsePeriodCode(const QString &period);

// --- Keys and buckets ----------------------------------------------------------

// yyyymmdd; 0 for an invalid date.
qint64 dateKey(const QDate &date);
// The bucket of a date in a day-or-longer period: "1d" yyyymmdd, "1w" ISO
// week-year * 100 + ISO week, "1mon" year * 100 + month, "1q" year * 10 +
// quarter, "1y" the year; any other text yyyymmdd. 0 for an invalid date.
qint64 bucketKeyOfDate(const QString &period, const QDate &date);
// A minute bar's own time key; otherwise the bucket of the bar's date text.
qint64 bucketKeyOfBar(const QString &period, const ChartShow::KLineData &bar);

// The end of the one-minute bar a moment belongs to, in the moment's zone
// (the market's, see clock.h), seconds 0:
// up to 09:30:59 (the auction included) the 09:31 bar; 09:31:00-11:30:00 and
// 13:00:00-15:00:00 the next whole minute, at most 11:30 and 15:00; the
// lunch break the 11:30 bar, after 15:00 the 15:00 bar. Every moment lands
// in a bar of the sessions.
QDateTime minuteBarEndTimeFromOpen(const QDateTime &dt);
// The time key of the bar a live quote at dt belongs to: for a minute period
// the end of its session bucket (never a minute outside the sessions),
// otherwise bucketKeyOfDate.
qint64 barKeyForTime(const QString &period, const QDateTime &dt);
// The end of the N-minute bar that starts at msecs (epoch ms), as epoch ms:
// for "5m" "15m" "30m" "60m" only; any other period gives msecs back. Inside
// a session the bars count from its open and none ends past its close; a
// bar starting on a boundary is the next one (09:30 and 09:31 → 09:35,
// 09:35 → 09:40). Every gateway bar of every chart page is labelled here.
qint64 bucketEndMsecs(const QString &period, qint64 msecs);
// A quote of the opening auction (09:15:00-09:29:59) on a minute or day period.
bool isPreOpenTick(const QString &period, const QDateTime &dt);

// --- Bars ----------------------------------------------------------------------

// One gateway bar as a chart bar of period. "1d" bars are dated by their
// start and keyed yyyymmdd; index day volumes are divided by 100 (the
// gateway sends shares, the charts lots). Every other period is timed and
// keyed by bucketEndMsecs of its start. "1d" is compared exactly here.
ChartShow::KLineData wsBarToKLine(const QString &period, bool isIndex, const KlineGatewayClient::WsBar &bar);
// A gateway bar fit for a chart: finite prices none below 0 and a start
// after the epoch. The gateway is outside input; anything else is dropped.
bool isUsableGatewayBar(const KlineGatewayClient::WsBar &bar);
// The usable bars of a gateway answer, each by its own period, in order.
KLineList gatewayBarsToKLines(const QVector<KlineGatewayClient::WsBar> &bars, bool isIndex);

// A bar of one price at dt: for a minute period keyed and timed by
// barKeyForTime, otherwise dated dt's date, timed "00:00" and keyed
// yyyymmdd.
ChartShow::KLineData makeFlatBar(const QString &period, const QDateTime &dt, double price, qint64 volume,
                                 float amount);

// Each run of bars with the same date text folded into one day bar: the
// first bar's open and date, highest high, lowest low, last close, summed
// volume and amount, "00:00", key yyyymmdd (0 when the date does not parse).
KLineList minuteBarsToDaily(const KLineList &bars);
// One-minute bars in a target period; an unknown target gets them back.
KLineList adaptOneMinuteBars(const KLineList &bars, const QString &target);
// 网际风 bars of a source period ("1m", "5m", "1d") in a target period.
KLineList adaptWjfBars(const KLineList &bars, const QString &source, const QString &target);
// The day bars adaptWjfBars folds for a week to year target, which the view
// folds its adjusted copies from; none for other targets.
KLineList wjfDaysOfFolds(const KLineList &bars, const QString &source, const QString &target);

// incoming folded into existing by time key (an equal key replaces the bar,
// a later incoming bar of a key replaces an earlier one), sorted by key. An
// empty side gives the other back as it is, unsorted.
KLineList mergeKLineBars(const KLineList &existing, const KLineList &incoming);
// The same by the bucket of period (bucketKeyOfBar): one bar per week to
// year whatever day its key carries. Of two bars of a bucket the incoming
// one replaces the held one unless the held one reaches a later day.
KLineList mergeKLineBarsByBucket(const QString &period, const KLineList &existing, const KLineList &incoming);

// --- Codes ---------------------------------------------------------------------

// The index code the stock table keeps an index under ("SH999999" for
// "SH000001" too, "SH399905" and "SH399300" for either market); with
// allowBare also from the six digits alone ("000001" stays a stock). Empty
// for anything else.
QString canonicalIndexCode(const QString &code, bool allowBare);
// The name of a stock (first record of the stock list with that code and a
// name) or of an index; empty when unknown.
QString stockNameForCode(const QString &code);

// --- Building blocks for callers that already hold market times -----------------

// The minute of day of the end of the one-minute bar of a moment secs
// seconds after the market's midnight (minuteBarEndTimeFromOpen without the date).
int minuteBarEndMinute(int secsOfDay);
// bucketEndMsecs on a minute of day: the end of the n-minute bar that
// starts at minute m.
int barEndMinuteFromStart(int m, int n);
// barKeyForTime on a market date and seconds of day.
qint64 barKeyForMoment(const PeriodCode &period, const QDate &date, int secsOfDay);
// makeFlatBar on a market date and seconds of day.
ChartShow::KLineData makeFlatBarAt(const PeriodCode &period, const QDate &date, int secsOfDay, double price,
                                   qint64 volume, float amount);
// isPreOpenTick on seconds of day.
bool isPreOpenMoment(const PeriodCode &period, int secsOfDay);

// --- The same rules under the four-chart market window's names ---------------
// The window's feed speaks of these rules by other names; they are these
// functions, not copies. Its aggregateMinuteBars is
// aggregateMinuteBars(bars, n, true) (minutebars.h).

inline qint64 dateKeyOf(const QDate &date)
{
    return dateKey(date);
}
inline qint64 bucketKeyOfTime(const QString &period, const QDateTime &t)
{
    return barKeyForTime(period, t);
}
inline bool isPreOpenAuction(const QString &period, const QDateTime &t)
{
    return isPreOpenTick(period, t);
}
inline qint64 barLabelTime(const QString &period, qint64 startMsecs)
{
    return bucketEndMsecs(period, startMsecs);
}
inline ChartShow::KLineData wsBarToKLineData(const QString &period, bool isIndex,
                                             const KlineGatewayClient::WsBar &bar)
{
    return wsBarToKLine(period, isIndex, bar);
}
inline KLineList convertWjfBars(const KLineList &bars, const QString &sourcePeriod, const QString &viewPeriod)
{
    return adaptWjfBars(bars, sourcePeriod, viewPeriod);
}
inline KLineList convertMinuteBars(const KLineList &bars, const QString &viewPeriod)
{
    return adaptOneMinuteBars(bars, viewPeriod);
}
inline KLineList dailyBarsFromIntraday(const KLineList &bars)
{
    return minuteBarsToDaily(bars);
}
inline ChartShow::KLineData buildQuoteBar(const QString &period, const QDateTime &t, double price, qint64 volume,
                                          float amount)
{
    return makeFlatBar(period, t, price, volume, amount);
}
inline QString periodCodeFromId(int periodId)
{
    return periodCodeOfPeriodId(periodId);
}
inline QString periodCodeFromId(const ChartView *view)
{
    return periodCodeOfView(view);
}
inline int wjfBarCount(const QString &periodCode)
{
    return loadMoreBaseCount(periodCode);
}
inline QString lookupStockName(const QString &code)
{
    return stockNameForCode(code);
}
