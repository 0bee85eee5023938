#pragma once

// The training room's names for a chart period and its time keys, codes and
// bar conversions. One period goes by several names here (tool bar, chart
// commands, key wizard, view, gateway, 网际风 source), and bars arrive in one
// period and are shown in another.
//
// Most rules are the chart pages' (barconversion.h) and are only named here
// as the room names them; where the room's rule differs it is written out
// below and says how. Pure functions without state; GUI thread (the stock
// table lookups take stockTableLock for reading, so callers must not hold it).
//
// Period keys: "1m" "5m" "15m" "30m" "60m" "1d" "1w" "1mon" "1q" "1y",
// compared trimmed and in lower case unless a function says otherwise.

#include "barconversion.h"
#include "klinedata.h"
#include "klinegatewayclient.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class ChartView;
struct Stock;

namespace StoneRoom {

// --- Period table --------------------------------------------------------------

// The period id of a chart command name ("MIN1" .. "YEAR"), matched exactly
// and case-sensitively; -1 for anything else. Stricter than core's
// periodFromName, which also takes tool-bar labels and keys.
int periodIdFromName(const QString &name);
// The key-wizard word of a period id ("1分钟" .. "月线图"); empty for the
// quarter, the year and unknown ids.
QString wizardWordOfPeriod(int periodId);
// The period id a key-wizard word selects; -1 for any other text.
int periodIdFromWizardWord(const QString &word);
// The view period key of the view's period; "1d" without a view.
QString viewPeriodKey(const ChartView *view);
// The gateway period of a period id: "1m".."60m" for 0..4, else "1d" (week
// and longer come from day bars).
QString gatewayPeriodKey(int periodId);
// The period 网际风 delivers a view period key in: "1m", "5m" (5m..60m), "1d"
// (1d..1y); empty for any other key.
QString sourcePeriodKey(const QString &periodKey);
// Source bars a view period starts with and loads more by: 420 (1m, 5m, 1d),
// 1260 (15m), 2520 (30m), 5040 (60m), 2100 (1w), 3000 (1mon, 1q, 1y); 420
// for any other key.
int baseBarCount(const QString &periodKey);

// --- Dates and keys --------------------------------------------------------------

// day | month << 5 | ((year - 1990) mod 128) << 9.
quint16 packedDate(const QDate &date);
// Trimmed, every "-" removed ("2024-03-05" -> "20240305").
QString normalizeDateKey(const QString &date);
// yyyyMMdd as a number; 0 for an invalid date.
qint64 dayKeyOfDate(const QDate &date);
// Day-or-longer bucket of a date: "1d" yyyymmdd, "1w" ISO week-year * 100 +
// week, "1mon" year * 100 + month, "1q" year * 10 + quarter, "1y" the year,
// any other key yyyymmdd; 0 for an invalid date.
qint64 dayBucketKey(const QString &periodKey, const QDate &date);
// The time key of the bar a moment belongs to: minute periods the packed
// date << 16 | end minute of its session bucket; others dayBucketKey.
using ::barKeyForTime;
// A minute bar's own time key; other periods dayBucketKey of its date text.
qint64 lastBarBucketKey(const QString &periodKey, const ChartShow::KLineData &bar);
// A bar of one price at t in the bar a quote at t belongs to.
ChartShow::KLineData newBarFromQuote(const QString &periodKey, const QDateTime &t, float price, qint64 volume,
                                     float amount);
// A quote of the opening auction (09:15:00-09:29:59) on a minute or day key.
bool isAuctionQuote(const QString &periodKey, const QDateTime &t);

// --- Codes -----------------------------------------------------------------------

// Trimmed, upper-cased, a leading "SH" or "SZ" removed.
QString stripMarketPrefix(const QString &code);
// The index record code of an index code ("SH000001" -> "SH999999"); with
// allowBare also of the six digits alone (only "999999" for SH999999).
// Empty for anything else.
QString indexAlias(const QString &code, bool allowBare);
// The index record of the code (its alias first), else the stock record of
// its last six characters; null when there is none.
Stock *findStockRecord(const QString &code);
// The 网际风 buffer key: symbol trimmed and upper-cased, "|", period trimmed
// and lower-cased.
QString wjfBufferKey(const QString &symbol, const QString &period);
// The gateway request of a view: market "sh"/"sz", the code without it, the
// gateway period and the gateway key. False (outputs untouched) without a
// view or a code.
bool gatewayParamsForView(const ChartView *view, QString *market, QString *code, QString *period, QString *key);

// --- Gateway bars ----------------------------------------------------------------

// The end of the gateway bar that starts at startMs, epoch ms: for "5m"
// "15m" "30m" "60m" the end of its session bucket; any other period startMs.
qint64 gatewayBarEndTime(const QString &period, qint64 startMs);
// One gateway bar as a chart bar, timed and keyed by gatewayBarEndTime; the
// volume truncated (0 when not positive) and, for an index on "1d", in
// hundreds. The period is trimmed and lower-cased first (the chart pages'
// wsBarToKLine takes only an exact "1d" as a day).
ChartShow::KLineData gatewayBarToKLine(const QString &period, bool isIndex, const KlineGatewayClient::WsBar &bar);

// --- Bar conversions -------------------------------------------------------------

// 网际风 bars of a source period ("1m", "5m", "1d") in a view period; bars
// that need no conversion (or cannot be converted) come back unchanged.
KLineList convertWjfBars(const KLineList &bars, const QString &sourcePeriod, const QString &viewPeriod);
// One-minute bars in a view period; unknown keys get them back.
KLineList convertMinuteBars(const KLineList &bars, const QString &viewPeriod);
// Runs of bars with the same date text folded into day bars.
using ::minuteBarsToDaily;
// Minute bars (in time order) folded into bars of n minutes by session
// bucket; n <= 1 returns them. Each bar keeps its first minute's fields but
// is timed by its bucket end in the time text, the key and hour*100+minute
// (the chart views' fold keeps the first minute's hour*100+minute).
KLineList aggregateMinuteBars(const KLineList &bars, int n);
// The record's one-minute bars of its last day, in order; empty without
// bars or record.
KLineList latestDayIntradayBars(const Stock *record);

} // namespace StoneRoom
