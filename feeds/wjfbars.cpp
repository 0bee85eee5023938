#include "wjfbars.h"

#include "clock.h"
#include "globals.h"
#include "markettime.h"
#include "minutebartime.h"
#include "positionrecord.h"
#include "realstockdata.h"
#include "stockcode.h"
#include "stocktable.h"
#include "volumetotal.h"

#include <QDebug>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QString minuteKind = QStringLiteral("1分钟线");
const QString dayKind = QStringLiteral("日线");

float f32At(const char *p)
{
    const quint32 bits = qFromLittleEndian<quint32>(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A volume from the wire as a whole number: negative, NaN and absurd values
// become 0 or the cap instead of undefined conversions.
qint64 volumeOf(double v)
{
    if (!(v > 0))
        return 0;
    if (v >= 9.0e18)
        return qint64(9000000000000000000LL);
    return qint64(v);
}

} // namespace

StockDllBar StockDllBar::fromBytes(const char *p)
{
    StockDllBar b;
    b.time = qFromLittleEndian<quint32>(p);
    b.open = f32At(p + 4);
    b.high = f32At(p + 8);
    b.low = f32At(p + 12);
    b.close = f32At(p + 16);
    b.volume = f32At(p + 20);
    b.amount = f32At(p + 24);
    return b;
}

QString barKindToPeriod(const QString &kind)
{
    static const QHash<QString, QString> periods = {
        {QStringLiteral("1分钟线"), QStringLiteral("1m")},
        {QStringLiteral("5分钟线"), QStringLiteral("5m")},
        {QStringLiteral("15分钟线"), QStringLiteral("15m")},
        {QStringLiteral("30分钟线"), QStringLiteral("30m")},
        {QStringLiteral("60分钟线"), QStringLiteral("60m")},
        {QStringLiteral("日线"), QStringLiteral("1d")},
        {QStringLiteral("周线"), QStringLiteral("1w")},
        {QStringLiteral("月线"), QStringLiteral("1mon")},
        {QStringLiteral("季线"), QStringLiteral("1q")},
        {QStringLiteral("年线"), QStringLiteral("1y")},
    };
    return periods.value(kind);
}

qint64 packMinuteKey(const QDateTime &t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    return minuteTimeKey(d.year(), d.month(), d.day(), tm.hour() * 60 + tm.minute());
}

namespace {

// Bars of one answer: the kind and the code are looked at once, not per bar.
class BarMaker
{
public:
    BarMaker(const QString &kind, const QString &code)
        : minuteBar(kind == minuteKind)
        , dayBar(kind == dayKind)
        , indexVolume(dayBar && isIndexCode(code))
    {
    }

    // keyable (when given) is false for a bar whose minute key cannot hold
    // its year; preOpen (when given) tells a one-minute bar of the auction.
    ChartShow::KLineData make(const StockDllBar &record, bool *keyable = nullptr, bool *preOpen = nullptr)
    {
        const MarketTime::Moment at = MarketTime::fromEpoch(record.time);
        const int raw = at.secs; // seconds since the market's midnight
        Day date;
        at.date.getDate(&date.year, &date.month, &date.day);
        if (keyable)
            *keyable = dayBar || isMinuteKeyYear(date.year);
        int minutes = raw / 60; // of t, the bar's time
        if (minuteBar && raw >= (9 * 60 + 15) * 60 && raw < (9 * 60 + 31) * 60)
            minutes = 9 * 60 + 31;

        ChartShow::KLineData bar;
        bar.date = barDateText(date.year, date.month, date.day);
        if (preOpen)
            *preOpen = minuteBar && raw < (9 * 60 + 30) * 60;
        if (minuteBar && raw < (9 * 60 + 30) * 60) {
            // A pre-open bar carries only the auction price.
            bar.open = bar.high = bar.low = record.close;
        } else {
            bar.open = record.open;
            bar.high = record.high;
            bar.low = record.low;
        }
        bar.close = record.close;
        bar.volume = volumeOf(record.volume);
        bar.amount = record.amount;

        if (dayBar) {
            // time "00:00", hour*100+minute 0
            bar.timeKey = qint64(date.year) * 10000 + date.month * 100 + date.day;
            if (indexVolume)
                bar.volume /= 100;
        } else {
            bar.time = barTimeText(minutes);
            bar.hourMinute = minutes / 60 * 100 + minutes % 60;
            bar.timeKey = minuteTimeKey(date.year, date.month, date.day, minutes);
        }
        return bar;
    }

private:
    struct Day
    {
        int year = 0;
        int month = 0;
        int day = 0;
    };

    const bool minuteBar;
    const bool dayBar;
    const bool indexVolume;
};

// bar joins held, the bar of the same key before it (the opening auction
// and the first minute both end at 09:31): the day opens at the auction
// price, the first minute's trades follow, volumes and amounts add up. A
// later auction price replaces an earlier one: only the last was dealt.
void joinSameKey(ChartShow::KLineData &held, bool heldPreOpen, const ChartShow::KLineData &bar, bool barPreOpen)
{
    if (!barPreOpen) {
        held.high = std::max(held.high, bar.high);
        held.low = std::min(held.low, bar.low);
        held.close = bar.close;
    } else if (heldPreOpen) {
        held.open = held.high = held.low = held.close = bar.close;
    }
    held.volume = addVolume(held.volume, bar.volume);
    held.amount += bar.amount;
}

} // namespace

ChartShow::KLineData barFromRecord(const QString &kind, const QString &code,
                                   const StockDllBar &record)
{
    return BarMaker(kind, code).make(record);
}

Stock *findQuoteRecord(const QString &code)
{
    const auto index = indexMap.find(normalizeIndexCode(code));
    if (index != indexMap.end())
        return &index->second;
    // Another index's bars never land on the stock of its digits, nor a
    // longer code's on the stock of its last six.
    const QString stockCode = StockCode::tableCode(code);
    if (stockCode.isEmpty())
        return nullptr;
    const auto stock = stockMap.find(stockCode);
    return stock == stockMap.end() ? nullptr : &stock->second;
}

void appendQuoteToMinuteBars(Stock &stock, qint64 quoteTime, double open, double high, double low,
                             double price, double cumulativeVolume, double cumulativeAmount)
{
    Q_UNUSED(open)
    Q_UNUSED(high)
    Q_UNUSED(low)
    const QDateTime at = Clock::fromSecs(quoteTime);
    const QDateTime barTime = minuteBarEndTime(at);
    if (!isMinuteKeyYear(barTime.date().year())) {
        qDebug() << "Stock.dll quote dropped from the minute bars: its time" << quoteTime
                 << "does not fit a minute key" << stock.code;
        return;
    }
    const qint64 key = packMinuteKey(barTime);
    const float p = float(price);

    const qint64 lastKey = stock.minuteBars.isEmpty() ? 0 : stock.minuteBars.constLast().timeKey;
    if (lastKey > 0 && key < lastKey)
        return; // older than the series

    qint64 volumeDelta = 0;
    float amountDelta = 0;
    if (stock.minuteTotalsKnown) {
        volumeDelta = volumeOf(cumulativeVolume - stock.lastCumVolume);
        amountDelta = float(std::max(cumulativeAmount - stock.lastCumAmount, 0.0));
    }
    stock.lastCumVolume = cumulativeVolume;
    stock.lastCumAmount = cumulativeAmount;
    stock.minuteTotalsKnown = true;
    stock.lastQuoteTime = quoteTime;

    if (at.time() < QTime(9, 15))
        return; // only the totals before the auction

    if (lastKey > 0 && key == lastKey) {
        ChartShow::KLineData &bar = stock.minuteBars.last();
        bar.close = p;
        bar.high = std::max(bar.high, p);
        bar.low = std::min(bar.low, p);
        bar.volume = addVolume(bar.volume, volumeDelta);
        bar.amount += amountDelta;
        return;
    }
    const QDate day = barTime.date();
    const QTime tod = barTime.time();
    ChartShow::KLineData bar;
    bar.date = barDateText(day.year(), day.month(), day.day());
    bar.time = barTimeText(tod.hour() * 60 + tod.minute());
    bar.hourMinute = tod.hour() * 100 + tod.minute();
    bar.timeKey = key;
    bar.open = bar.high = bar.low = bar.close = p;
    bar.volume = volumeDelta;
    bar.amount = amountDelta;
    stock.minuteBars.append(bar);
    stock.lastMinuteKey = key;
}

void applyStockDllBarAnswer(const QString &kind, const QString &code, const char *records,
                            int recordCount)
{
    const QString period = barKindToPeriod(kind);
    if (period.isEmpty())
        return;
    const QString key = normalizeIndexCode(code);
    const bool index = isIndexCode(code);

    {
        QMutexLocker lock(&chartRequestMutex);
        const QString prefix = key + QLatin1Char('|') + period + QLatin1Char('|');
        for (auto it = chartDataRequestTimes.begin(); it != chartDataRequestTimes.end();) {
            if (it.key().startsWith(prefix))
                it = chartDataRequestTimes.erase(it);
            else
                ++it;
        }
    }

    QVector<ChartShow::KLineData> bars;
    bars.reserve(recordCount);
    BarMaker maker(kind, code);
    bool lastPreOpen = false;
    for (int i = 0; i < recordCount; ++i) {
        bool keyable = true;
        bool preOpen = false;
        const ChartShow::KLineData bar =
            maker.make(StockDllBar::fromBytes(records + i * StockDllBar::size), &keyable, &preOpen);
        if (!keyable) {
            qDebug() << "Stock.dll bar dropped: its date" << bar.date << "does not fit a minute key" << code << kind;
            continue;
        }
        // One bar per key: the auction bar is timed 09:31 like the first minute.
        if (!bars.isEmpty() && bars.constLast().timeKey == bar.timeKey) {
            joinSameKey(bars.last(), lastPreOpen, bar, preOpen);
            lastPreOpen = lastPreOpen && preOpen;
            continue;
        }
        bars.append(bar);
        lastPreOpen = preOpen;
    }

    bool emitBars = false;
    if (period == QLatin1String("1m")) {
        bool found = false;
        {
            QWriteLocker lock(&stockTableLock);
            if (Stock *r = findQuoteRecord(code)) {
                found = true;
                KLineList day;
                if (!bars.isEmpty()) {
                    const QString lastDate = bars.constLast().date;
                    for (const ChartShow::KLineData &b : qAsConst(bars))
                        if (b.date == lastDate || b.date.isEmpty())
                            day.append(b);
                }
                r->minuteBars = day;
                r->minuteBarsLoaded = !day.isEmpty();
                r->minuteTotalsKnown = false;
                r->lastQuoteTime = 0;
                r->lastMinuteKey = day.isEmpty() ? 0 : day.constLast().timeKey;
                r->lastCumVolume = 0;
                r->lastCumAmount = 0;
            }
        }
        if (found) {
            QMutexLocker lock(&chartRequestMutex);
            emitBars = pendingSourcePeriods.value(key).contains(period);
        }
    } else {
        emitBars = !bars.isEmpty();
    }
    if (emitBars)
        emit realStockData->chartHistoryReady(key, period, index, bars);

    {
        QMutexLocker lock(&chartRequestMutex);
        auto it = pendingSourcePeriods.find(key);
        if (it != pendingSourcePeriods.end()) {
            it->remove(period);
            if (it->isEmpty())
                pendingSourcePeriods.erase(it);
        }
    }

    // A position's bars are the market day's own: an answer that ends on
    // another day (before the day's first minute) gives it none.
    const QString marketDay = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (period == QLatin1String("1m") && !bars.isEmpty() && bars.constLast().date == marketDay) {
        const ChartShow::KLineData &last = bars.constLast();
        const qint32 minutes = marketMinutes;
        // A position is a stock: an index's answer (SH000001 上证指数) never
        // feeds the stock of its digits (000001 平安银行).
        const QString stock = index ? QString() : StockCode::withMarket(code.trimmed());
        QMutexLocker lock(&positionRecordsMutex);
        for (PositionRecord &p : positionRecords) {
            // An empty code would match every answer.
            if (p.code.isEmpty() || stock.isEmpty() || StockCode::withMarket(p.code) != stock)
                continue;
            if (qint64(p.bars.size()) >= minutes)
                continue;
            PositionBar pb;
            pb.time = last.time;
            pb.high = last.high;
            pb.low = last.low;
            pb.open = last.open;
            pb.close = last.close;
            pb.amount = last.amount;
            p.bars.push_back(pb);
            break;
        }
    }
}
