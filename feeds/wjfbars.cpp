#include "wjfbars.h"

#include "globals.h"
#include "minutebartime.h"
#include "positionrecord.h"
#include "realstockdata.h"
#include "stocktable.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>
#include <QtEndian>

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

ChartShow::KLineData barFromRecord(const QString &kind, const QString &code,
                                   const StockDllBar &record)
{
    const QDateTime raw = QDateTime::fromSecsSinceEpoch(record.time);
    const bool minuteBar = kind == minuteKind;
    QDateTime t = raw;
    if (minuteBar) {
        const QTime tod = raw.time();
        if (tod >= QTime(9, 15) && tod < QTime(9, 31))
            t = QDateTime(raw.date(), QTime(9, 31));
        else
            t = QDateTime(raw.date(), QTime(tod.hour(), tod.minute()));
    }

    ChartShow::KLineData bar;
    bar.date = raw.date().toString(QStringLiteral("yyyy-MM-dd"));
    if (minuteBar && raw.time() < QTime(9, 30)) {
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

    if (kind == dayKind) {
        bar.time = QStringLiteral("00:00");
        bar.hourMinute = 0;
        bar.timeKey = raw.date().toString(QStringLiteral("yyyyMMdd")).toLongLong();
        if (isIndexCode(code))
            bar.volume /= 100;
    } else {
        bar.time = t.toString(QStringLiteral("HH:mm"));
        bar.hourMinute = t.time().hour() * 100 + t.time().minute();
        bar.timeKey = packMinuteKey(t);
    }
    return bar;
}

Stock *findQuoteRecord(const QString &code)
{
    const auto index = indexMap.find(normalizeIndexCode(code));
    if (index != indexMap.end())
        return &index->second;
    const auto stock = stockMap.find(code.right(6));
    return stock == stockMap.end() ? nullptr : &stock->second;
}

void appendQuoteToMinuteBars(Stock &stock, qint64 quoteTime, double open, double high, double low,
                             double price, double cumulativeVolume, double cumulativeAmount)
{
    Q_UNUSED(open)
    Q_UNUSED(high)
    Q_UNUSED(low)
    const QDateTime local = QDateTime::fromSecsSinceEpoch(quoteTime);
    const QDateTime barTime = minuteBarEndTime(local);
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

    if (local.time() < QTime(9, 15))
        return; // only the totals before the auction

    if (lastKey > 0 && key == lastKey) {
        ChartShow::KLineData &bar = stock.minuteBars.last();
        bar.close = p;
        bar.high = std::max(bar.high, p);
        bar.low = std::min(bar.low, p);
        bar.volume += volumeDelta;
        bar.amount += amountDelta;
        return;
    }
    ChartShow::KLineData bar;
    bar.date = barTime.date().toString(QStringLiteral("yyyy-MM-dd"));
    bar.time = barTime.toString(QStringLiteral("HH:mm"));
    bar.hourMinute = barTime.time().hour() * 100 + barTime.time().minute();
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
    for (int i = 0; i < recordCount; ++i)
        bars.append(barFromRecord(kind, code, StockDllBar::fromBytes(records + i * StockDllBar::size)));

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

    if (period == QLatin1String("1m") && !bars.isEmpty()) {
        const ChartShow::KLineData &last = bars.constLast();
        const qint32 minutes = marketMinutes;
        QMutexLocker lock(&positionRecordsMutex);
        for (PositionRecord &p : positionRecords) {
            // An empty code would "occur" in every answer.
            if (p.code.isEmpty() || !code.contains(p.code))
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
