#include "wjfparser.h"

#include "clock.h"
#include "daylimits.h"
#include "figureday.h"
#include "globals.h"
#include "marketday.h"
#include "markettime.h"
#include "prices.h"
#include "realstockdata.h"
#include "stockcode.h"
#include "stocktable.h"
#include "wjfbars.h"

#include <QDateTime>
#include <QDebug>
#include <QWriteLocker>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

const QSet<QString> wjfCodePrefixes = {
    QStringLiteral("SH60"), QStringLiteral("SH68"), QStringLiteral("SZ30"),
    QStringLiteral("SZ00"), QStringLiteral("SZ39"), QStringLiteral("SH00"),
};

std::atomic<qint64> wjfRefreshTick{std::numeric_limits<qint64>::min() / 2};

namespace {

constexpr int headerSize = 200;
constexpr int quoteSize = 500;
constexpr int financeSize = 350;
constexpr int exRightsSize = 200;
constexpr int codeSlot = 24; // bytes of a code text slot

// Bounded reads over an answer or one of its records: anything that does not
// lie inside the bytes present reads as 0 or an empty text.
struct Bytes
{
    const char *data = nullptr;
    qint64 length = 0;

    bool has(qint64 offset, qint64 n) const { return offset >= 0 && n >= 0 && offset + n <= length; }
    quint8 u8(qint64 offset) const { return has(offset, 1) ? quint8(data[offset]) : 0; }
    quint16 u16(qint64 offset) const
    {
        return has(offset, 2) ? qFromLittleEndian<quint16>(data + offset) : 0;
    }
    quint32 u32(qint64 offset) const
    {
        return has(offset, 4) ? qFromLittleEndian<quint32>(data + offset) : 0;
    }
    qint32 i32(qint64 offset) const { return qint32(u32(offset)); }
    float f32(qint64 offset) const
    {
        const quint32 bits = u32(offset);
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // The UTF-16 text at offset up to its NUL, at most slotBytes long.
    QString text(qint64 offset, qint64 slotBytes) const
    {
        if (offset < 0 || offset >= length)
            return QString();
        const qint64 maxChars = std::min(slotBytes, length - offset) / 2;
        QString out;
        for (qint64 i = 0; i < maxChars; ++i) {
            const quint16 c = qFromLittleEndian<quint16>(data + offset + 2 * i);
            if (c == 0)
                break;
            out.append(QChar(c));
        }
        return out;
    }
    // The records of size bytes from 200 that both the count and the bytes
    // allow.
    int records(qint32 count, int size) const
    {
        if (count <= 0 || length <= headerSize)
            return 0;
        return int(std::min<qint64>(count, (length - headerSize) / size));
    }
    Bytes record(int index, int size) const
    {
        return Bytes{data + headerSize + qint64(index) * size, size};
    }
};

qint32 truncToInt32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<qint32>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

bool atOrAfterAuction(qint64 quoteTime)
{
    return Clock::fromSecs(quoteTime).time() >= QTime(9, 15);
}

// A record older than the one the stock holds, or dated before the running
// market day, is of a moment gone by: answers and pushes come on two
// threads, and a stock that has not traded today comes with its last day's
// record.
// The market day of a record's quote time: the day its figures are of.
QDate quoteDayOf(qint64 quoteTime)
{
    return quoteTime > 0 ? MarketTime::fromEpoch(quoteTime).date : QDate();
}

bool olderThanHeld(const Stock &r, qint64 quoteTime)
{
    return quoteTime < r.quoteTime || quoteTime < marketDayStartSecs;
}

// A price the record does not give (0, negative, not a number) leaves the
// one the stock knows.
void keepKnown(float &field, float value)
{
    if (Prices::priced(value))
        field = value;
}

// The change of price against a previous close, percent; none (the one
// held) without a previous close or a price.
float changeOf(float price, float preclose, float held)
{
    if (!Prices::priced(price) || !Prices::priced(preclose))
        return held;
    return (price - preclose) / preclose * 100.0f;
}

// What one realtime record emits, sent once the table lock is released.
struct QuoteEmission
{
    QString key;
    bool index = false;
    bool minuteUpdated = false;
    qint64 time = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
    qint32 id = -1; // stocks only
};

void applyRealtime(const Bytes &answer)
{
    const int n = answer.records(answer.i32(24), quoteSize);
    std::vector<QuoteEmission> emissions;
    emissions.reserve(size_t(n));
    {
        QWriteLocker lock(&stockTableLock);
        for (int i = 0; i < n; ++i) {
            const Bytes rec = answer.record(i, quoteSize);
            const QString code = rec.text(0, codeSlot);
            if (!wjfCodePrefixes.contains(code.left(4)))
                continue;
            const QString key = normalizeIndexCode(code);
            const qint64 quoteTime = rec.u32(88);
            const float open = rec.f32(108);
            const float high = rec.f32(112);
            const float low = rec.f32(116);
            const float latest = rec.f32(120);
            const float volume = rec.f32(124);
            const float amount = rec.f32(128);
            const float single = rec.f32(136);
            const float bidQuantity = rec.f32(296);
            const bool singleRecord = rec.u8(376) != 0;
            const float preclose = rec.f32(406);
            const float limitUp = rec.f32(410);
            const float limitDown = rec.f32(414);

            QuoteEmission e;
            e.key = key;
            e.time = quoteTime;
            e.volume = volume;
            e.amount = amount;

            const auto indexIt = indexMap.find(key);
            if (indexIt != indexMap.end()) {
                Stock &r = indexIt->second;
                if (olderThanHeld(r, quoteTime))
                    continue;
                r.singlePriceQuote = singleRecord;
                keepKnown(r.preclose, preclose);
                if (singleRecord) {
                    if (Prices::priced(single))
                        r.openPrice = r.dayHigh = r.dayLow = r.currentPrice = single;
                } else {
                    keepKnown(r.openPrice, open);
                    keepKnown(r.dayHigh, high);
                    keepKnown(r.dayLow, low);
                    keepKnown(r.currentPrice, latest);
                }
                followDayRange(r);
                r.enter_time = truncToInt32(double(volume) / 100);
                r.turnoverAmount = amount;
                r.inc = changeOf(r.currentPrice, r.preclose, r.inc);
                r.quoteTime = quoteTime;
                r.quoteDay = quoteDayOf(quoteTime);
                if (r.minuteBarsLoaded && atOrAfterAuction(quoteTime)) {
                    appendQuoteToMinuteBars(r, quoteTime, r.openPrice, r.dayHigh, r.dayLow,
                                            r.currentPrice, volume, amount);
                    e.minuteUpdated = true;
                }
                e.index = true;
                e.volume = double(volume) / 100;
                e.open = r.openPrice;
                e.high = r.dayHigh;
                e.low = r.dayLow;
                e.close = r.currentPrice;
                emissions.push_back(std::move(e));
                continue;
            }

            // An index the table does not keep (SH000016 上证50) is not the
            // Shenzhen stock of its digits, nor is a slot of more digits
            // ("SH60000001") the stock of its last six.
            const QString stockCode = StockCode::tableCode(code);
            if (stockCode.isEmpty())
                continue;
            const auto stockIt = stockMap.find(stockCode);
            if (stockIt == stockMap.end())
                continue;
            Stock &r = stockIt->second;
            if (olderThanHeld(r, quoteTime))
                continue;
            r.singlePriceQuote = singleRecord;
            keepKnown(r.openPrice, open);
            keepKnown(r.dayHigh, high);
            keepKnown(r.dayLow, low);
            keepKnown(r.preclose, preclose);
            // An empty name would drop "ST" and with it the 5 % limits.
            const QString name = rec.text(24, 64);
            if (!name.isEmpty())
                r.name = name;
            // The day's own previous close and name: the day's limits follow.
            renewDayLimits(r);
            if (singleRecord) {
                if (Prices::priced(single)) {
                    r.openPrice = r.dayHigh = r.dayLow = r.currentPrice = single;
                    r.singlePriceAmount = single * bidQuantity / 100.0f;
                }
            } else {
                keepKnown(r.currentPrice, latest);
            }
            followDayRange(r);
            // Prices at the fen: a float a hair off the limit is still at it.
            // A record without its limits is judged by the day's own.
            const qint64 priceFen = Prices::fenOf(r.currentPrice);
            const qint64 limitUpFen = Prices::fenOf(Prices::priced(limitUp) ? limitUp : r.limitUpPrice);
            const qint64 limitDownFen = Prices::fenOf(Prices::priced(limitDown) ? limitDown : r.limitDownPrice);
            r.openedAtLimit = limitUpFen > 0 && Prices::fenOf(r.openPrice) == limitUpFen;
            r.atLimitDown = limitDownFen > 0 && priceFen == limitDownFen;
            r.quoteTime = quoteTime;
            r.quoteDay = quoteDayOf(quoteTime);
            // An open not yet known is no opening change.
            r.openinc = Prices::priced(r.openPrice) ? changeOf(r.openPrice, r.preclose, r.openinc) : 0.0f;
            r.inc = changeOf(r.currentPrice, r.preclose, r.inc);
            r.amountbuy1 = r.currentPrice * bidQuantity / 100.0f;
            r.turnoverAmount = amount / 10000.0f;
            r.enter_time = truncToInt32(volume);
            r.averagePrice = r.enter_time > 0 ? r.turnoverAmount / float(r.enter_time) * 100.0f : 0.0f;
            // 创业板 and 科创板 go by the day's own 20 % limit: +19.94 % (12.03
            // on a close of 10.03, the limit 12.04) is a fen short of it.
            if (r.market == 1 || r.market == 2)
                r.atLimitUp = r.limitUpPrice > 0 && priceFen >= Prices::fenOf(r.limitUpPrice);
            else
                r.atLimitUp = limitUpFen > 0 && priceFen == limitUpFen;

            if (r.inPosition && marketMinutes < 241) {
                MinutePoint point;
                point.time = Clock::fromSecs(quoteTime).toString(QStringLiteral("hh:mm"));
                point.price = r.currentPrice;
                point.amountDelta = r.turnoverAmount - r.lastAmount;
                r.minutePoints.append(point);
                r.lastAmount = r.turnoverAmount;
            }
            if (marketIsOpen) {
                if (r.dayHigh >= r.high40days)
                    r.whitetype = 5;
                else if (r.dayHigh > r.high && r.dayHigh > r.prehigh)
                    r.whitetype = 4;
                else if (r.high > r.dayHigh && r.dayHigh > r.prehigh)
                    r.whitetype = 3;
                else if (r.dayHigh > r.high && r.prehigh > r.dayHigh)
                    r.whitetype = 2;
                else
                    r.whitetype = 0;
            }
            if (r.refPrices[4] == 0) {
                for (float &p : r.refPrices)
                    if (p == 0)
                        p = r.currentPrice;
            } else {
                r.refChange = (r.currentPrice - r.refPrices[4]) / r.refPrices[4] * 100.0f;
            }
            if (r.minuteBarsLoaded && atOrAfterAuction(quoteTime)) {
                appendQuoteToMinuteBars(r, quoteTime, r.openPrice, r.dayHigh, r.dayLow,
                                        r.currentPrice, volume, amount);
                e.minuteUpdated = true;
            }
            e.open = r.openPrice;
            e.high = r.dayHigh;
            e.low = r.dayLow;
            e.close = r.currentPrice;
            e.id = r.id;
            emissions.push_back(std::move(e));
        }
    }

    for (const QuoteEmission &e : emissions) {
        if (e.minuteUpdated)
            emit realStockData->chartM1Updated(e.key, false);
        emit realStockData->chartQuoteUpdated(e.key, e.index, e.time, e.open, e.high, e.low,
                                              e.close, e.volume, e.amount);
        if (!e.index)
            emit realStockData->priceDriver(e.id);
    }

    // Monotonic: a step of the wall clock neither holds the refresh back
    // nor lets it out early.
    const qint64 now = Clock::monotonicMs();
    qint64 last = wjfRefreshTick.load();
    const qint64 elapsed = now - last;
    if ((elapsed > wjfRefreshIntervalMs || elapsed < 0)
        && wjfRefreshTick.compare_exchange_strong(last, now))
        emit realStockData->realDataFinished(0);
}

void applyFinance(const Bytes &answer)
{
    static const QStringList prefixes = {QStringLiteral("SH60"), QStringLiteral("SH68"),
                                         QStringLiteral("SZ30"), QStringLiteral("SZ00")};
    QWriteLocker lock(&stockTableLock);
    // Checked and set under the lock: two answers on two threads apply once.
    if (realStockData->financeLoaded)
        return;
    const int n = answer.records(answer.i32(24), financeSize);
    for (int i = 0; i < n; ++i) {
        const Bytes rec = answer.record(i, financeSize);
        const QString code = rec.text(0, codeSlot);
        if (!prefixes.contains(code.left(4)))
            continue;
        const auto it = stockMap.find(StockCode::tableCode(code));
        if (it == stockMap.end())
            continue;
        Stock &s = it->second;
        s.circulation_value = truncToInt32(double(rec.f32(228)) * double(s.currentPrice) / 10000.0);
    }
    realStockData->financeLoaded = true;
}

void logExRights(const Bytes &answer)
{
    const qint32 count = answer.i32(24);
    qint64 offset = headerSize;
    for (qint64 i = 0; i < count && answer.has(offset, exRightsSize);) {
        const QString code = answer.text(offset, 88);
        const quint16 events = answer.u16(offset + 88);
        if (code == QLatin1String("SH600000"))
            qDebug().noquote() << QStringLiteral("接收到 ") + code + QLatin1Char(' ')
                                      + QString::number(events) + QStringLiteral(" 个除权数据。\r\n\r\n");
        offset += qint64(exRightsSize) * (1 + events);
        i += 1 + events;
    }
}

} // namespace

void parseStockDllResponse(const char *answer, int length)
{
    if (!stockDllRunning || !answer || length <= 0)
        return;
    const Bytes a{answer, std::min(length, RealStockData::bufferSize)};
    const QString kind = a.text(0, 20);
    const QString code = a.text(28, codeSlot);

    if (kind == QStringLiteral("无效请求")) {
        const QString reason = a.text(28, headerSize - 28);
        const QString detail = a.i32(20) != 0 ? a.text(headerSize, a.length) : QString();
        qDebug().noquote() << QStringLiteral("无效请求：原因 ") + reason + QStringLiteral("；详情 ")
                                  + detail + QStringLiteral("\r\n\r\n");
    } else if (kind == QStringLiteral("代码表")) {
        const quint16 count = a.u16(304);
        if (count != 0)
            qDebug().noquote() << QStringLiteral("接收到 ") + QString::number(count) + a.text(202, 102)
                                      + QStringLiteral(" 代码表 ") + a.text(400, 24)
                                      + QLatin1Char('(') + a.text(424, 76);
    } else if (kind == QStringLiteral("实时数据")) {
        applyRealtime(a);
    } else if (kind == QStringLiteral("分笔")) {
        qDebug().noquote() << QStringLiteral("接收到 ") + code + QLatin1Char(' ')
                                  + QString::number(a.i32(24)) + QStringLiteral(" 根 分笔数据。\r\n\r\n");
    } else if (kind == QStringLiteral("分时")) {
        const qint32 count = a.i32(24);
        const qint64 last = headerSize + (qint64(count) - 1) * 32;
        if (count > 0 && a.has(last, 4) && a.u32(last) != 0)
            qDebug().noquote() << QStringLiteral("接收到 ") + code + QLatin1Char(' ')
                                      + QString::number(count) + QStringLiteral(" 根 分时数据，")
                                      + QString::number(a.u32(last));
    } else if (!barKindToPeriod(kind).isEmpty()) {
        applyStockDllBarAnswer(kind, code, answer + headerSize, a.records(a.i32(24), StockDllBar::size));
    } else if (kind == QStringLiteral("除权")) {
        logExRights(a);
    } else if (kind == QStringLiteral("财务")) {
        applyFinance(a);
    } else if (kind == QStringLiteral("F10资料")) {
        const quint32 textLength = a.u32(182);
        if (code == QLatin1String("SH600000") && textLength > 1024) {
            const qint64 offset = headerSize + qint64(a.u32(178));
            qDebug().noquote() << QStringLiteral("接收到 ") + code + QStringLiteral(" F10资料 :\r\n")
                                      + a.text(offset, 255 * 2);
        }
    } else if (kind == QStringLiteral("6到10档挂单")) {
        if (code == QLatin1String("SH600000"))
            qDebug().noquote() << QStringLiteral("接收到 ") + code + QLatin1Char('(') + a.text(52, 126)
                                      + QStringLiteral(") 6到10档挂单");
    }
    // "多日线" and unknown kinds: nothing to do.
}
