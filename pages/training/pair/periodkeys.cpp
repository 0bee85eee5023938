/*
 * Translates a chart period between its names and keys, finds stock records and turns bars of one
 * period into another. Many functions only forward to the chart pages' conversions; the exact name
 * match, the wizard words and the end-timed minute bars are worked out here. convertWjfBars hands
 * one-minute bars to convertMinuteBars and folds five-minute bars with aggregateMinuteBars,
 * leaving other cases to the chart pages. Where a global function shares a name with one here, the
 * :: or StoneRoom:: prefix decides which runs.
 */
#include "periodkeys.h"

#include "chartpagefeed.h"
#include "minutebars.h"
#include "period.h"
#include "realstockdata.h"
#include "stocktable.h"

#include <QReadLocker>

namespace StoneRoom {

namespace {

// The position is the period id (0 to 7) for both lookups below, so the order must follow the ids.
const char *const wizardWords[] = {"1分钟", "5分钟", "15分钟", "30分钟", "60分钟", "日线图", "周线图", "月线图"};
constexpr int wizardWordCount = int(sizeof(wizardWords) / sizeof(wizardWords[0]));

} // namespace

int periodIdFromName(const QString &name)
{
    const int id = periodFromName(name);
    // Turning the id back into its command name rejects other spellings: a tool-bar label may find
    // an id but differs from the command name, so it gives -1.
    return id >= 0 && periodCommandName(id) == name ? id : -1;
}

QString wizardWordOfPeriod(int periodId)
{
    return periodId >= 0 && periodId < wizardWordCount ? QString::fromUtf8(wizardWords[periodId]) : QString();
}

int periodIdFromWizardWord(const QString &word)
{
    for (int id = 0; id < wizardWordCount; ++id) {
        if (word == QString::fromUtf8(wizardWords[id]))
            return id;
    }
    return -1;
}

QString viewPeriodKey(const ChartView *view)
{
    return periodCodeOfView(view);
}

QString gatewayPeriodKey(int periodId)
{
    return gatewayPeriodCode(periodId);
}

QString sourcePeriodKey(const QString &periodKey)
{
    return sourcePeriodOf(periodKey);
}

int baseBarCount(const QString &periodKey)
{
    return defaultBarCount(periodKey);
}

quint16 packedDate(const QDate &date)
{
    // 2024-03-05 packs to 5 + (3 << 5) + (34 << 9) = 5 + 96 + 17408 = 17509; years repeat every
    // 128, so 2118 packs like 1990.
    return packBarDate(date.year(), date.month(), date.day());
}

QString normalizeDateKey(const QString &date)
{
    return date.trimmed().remove(QLatin1Char('-'));
}

qint64 dayKeyOfDate(const QDate &date)
{
    return dateKey(date);
}

qint64 dayBucketKey(const QString &periodKey, const QDate &date)
{
    // With "1w", 2024-12-30 gives 202501, as that Monday is in ISO week 1 of 2025.
    return bucketKeyOfDate(periodKey, date);
}

qint64 lastBarBucketKey(const QString &periodKey, const ChartShow::KLineData &bar)
{
    return bucketKeyOfBar(periodKey, bar);
}

ChartShow::KLineData newBarFromQuote(const QString &periodKey, const QDateTime &t, float price, qint64 volume,
                                     float amount)
{
    return makeFlatBar(periodKey, t, price, volume, amount);
}

bool isAuctionQuote(const QString &periodKey, const QDateTime &t)
{
    return isPreOpenTick(periodKey, t);
}

QString stripMarketPrefix(const QString &code)
{
    const QString c = code.trimmed().toUpper();
    return c.startsWith(QLatin1String("SH")) || c.startsWith(QLatin1String("SZ")) ? c.mid(2) : c;
}

QString indexAlias(const QString &code, bool allowBare)
{
    return canonicalIndexCode(code, allowBare);
}

Stock *findStockRecord(const QString &code)
{
    QString c = code.trimmed().toUpper();
    // Bare digits are not taken for an index: "000001" stays a stock code, while "SH000001"
    // becomes "SH999999".
    const QString alias = indexAlias(c, false);
    if (!alias.isEmpty())
        c = alias;
    // Records are never freed, so the pointer outlives the lock.
    QReadLocker lock(&stockTableLock);
    const auto index = indexMap.find(c);
    if (index != indexMap.end())
        return &index->second;
    // If "SH000001" has no index record, its alias is looked up here as "999999", never as the
    // stock 000001.
    const auto stock = stockMap.find(c.right(6));
    return stock != stockMap.end() ? &stock->second : nullptr;
}

QString wjfBufferKey(const QString &symbol, const QString &period)
{
    return wjfRequestKey(symbol, period);
}

bool gatewayParamsForView(const ChartView *view, QString *market, QString *code, QString *period, QString *key)
{
    const GatewayParams p = ::gatewayParamsForView(view);
    if (!p.ok)
        return false;
    if (market)
        *market = p.market;
    if (code)
        *code = p.code;
    if (period)
        *period = p.period;
    if (key)
        *key = p.key;
    return true;
}

qint64 gatewayBarEndTime(const QString &period, qint64 startMs)
{
    return bucketEndMsecs(period, startMs);
}

ChartShow::KLineData gatewayBarToKLine(const QString &period, bool isIndex, const KlineGatewayClient::WsBar &bar)
{
    return wsBarToKLine(period.trimmed().toLower(), isIndex, bar);
}

// The minute folds are the room's (timed by their end); the rest is the
// chart pages' conversion.
KLineList convertWjfBars(const KLineList &bars, const QString &sourcePeriod, const QString &viewPeriod)
{
    if (bars.isEmpty())
        return KLineList();
    const PeriodCode source = parsePeriodCode(sourcePeriod);
    const PeriodCode view = parsePeriodCode(viewPeriod);
    if (source.isMinute() && source.minutes == 1)
        return StoneRoom::convertMinuteBars(bars, viewPeriod);
    // Five-minute bars for a 5m or day-or-longer view skip this fold and go to adaptWjfBars.
    if (source.isMinute() && source.minutes == 5 && view.isMinute() && view.minutes > 5)
        return StoneRoom::aggregateMinuteBars(bars, view.minutes);
    return adaptWjfBars(bars, sourcePeriod, viewPeriod);
}

KLineList convertMinuteBars(const KLineList &bars, const QString &viewPeriod)
{
    const PeriodCode view = parsePeriodCode(viewPeriod);
    if (view.isMinute())
        return StoneRoom::aggregateMinuteBars(bars, view.minutes);
    return adaptOneMinuteBars(bars, viewPeriod);
}

KLineList aggregateMinuteBars(const KLineList &bars, int n)
{
    KLineList out = ::aggregateMinuteBars(bars, n);
    if (n <= 1)
        return out;
    for (ChartShow::KLineData &bar : out) {
        // The low 16 bits of the key hold the bar's end minute of the day: 605 gives 10 * 100 + 5
        // = 1005, which is 10:05.
        const int end = int(bar.timeKey & 0xffff);
        bar.hourMinute = end / 60 * 100 + end % 60;
    }
    return out;
}

KLineList latestDayIntradayBars(const Stock *record)
{
    if (!record)
        return KLineList();
    QReadLocker lock(&stockTableLock);
    const KLineList &bars = record->minuteBars;
    if (bars.isEmpty())
        return KLineList();
    // The last bar decides the day, so the bars must be in time order; the result is a copy,
    // usable after the lock is released.
    const QString day = bars.last().date;
    KLineList out;
    for (const ChartShow::KLineData &bar : bars) {
        if (bar.date == day)
            out.append(bar);
    }
    return out;
}

} // namespace StoneRoom
