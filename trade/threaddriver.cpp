#include "threaddriver.h"

#include "clock.h"
#include "globals.h"
#include "markettime.h"
#include "marketday.h"
#include "positionrecord.h"
#include "positionstock.h"
#include "prices.h"
#include "stocktable.h"
#include "tradingclock.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QStringList>
#include <QWriteLocker>

#include <algorithm>
#include <vector>

namespace {

// The seal test of the safe rule ends here: in the last minutes a thinning
// bid is the close, not a break.
constexpr int sealTestEndMinute = 237;

PositionBar minuteBar(const PositionRecord &p, const Stock &s, const QString &label, const QString &minute)
{
    PositionBar bar;
    bar.time = label;
    bar.high = 0;
    bar.low = 10000;
    bool any = false;
    for (const MinutePoint &point : s.minutePoints) {
        if (point.time != minute)
            continue;
        bar.close = point.price;
        if (!any) {
            if (point.time == QLatin1String("09:30")) {
                bar.open = s.openPrice;
                bar.high = s.openPrice;
                bar.low = s.openPrice;
            } else {
                bar.open = point.price;
            }
            any = true;
        }
        bar.high = std::max(bar.high, point.price);
        bar.low = std::min(bar.low, point.price);
        bar.amount += point.amountDelta;
    }
    if (any) {
        bar.amount /= 100;
        return bar;
    }
    const float flat = p.bars.empty() ? s.currentPrice : p.bars.back().close;
    bar.open = bar.high = bar.low = bar.close = flat;
    bar.amount = 0;
    return bar;
}

// The bar trail: the first bar sets it, a later bar whose low is above the
// trail raises it to that bar. rulePriceA is the trail's low, rulePriceB
// its high.
void trailFirstBar(PositionRecord &p)
{
    if (p.bars.size() == 1) {
        p.rulePriceB = p.bars.front().high;
        p.rulePriceA = p.bars.front().low;
    }
}

// Prices at the fen and percentages at the hundredth (prices.h): a
// threshold the rule names is judged the same on both sides.
bool above(float a, float b)
{
    return Prices::fenOf(a) > Prices::fenOf(b);
}

qint64 hundredths(float percent)
{
    return Prices::hundredthsOf(percent);
}

bool safeSellRule(PositionRecord &p, Stock &s, int tradingMinute)
{
    const qint64 price = Prices::fenOf(s.currentPrice);
    const qint64 high = Prices::fenOf(s.dayHigh);
    const qint64 preclose = Prices::fenOf(s.preclose);
    if (preclose <= 0)
        return false; // no base for the percentages
    // The pull-back is measured from the day's own high: none known yet
    // (a new day before its first price) judges none.
    const bool highKnown = high > 0;
    qint64 pullBack = Prices::percentOfFen(high - price, preclose);
    if (hundredths(s.openinc) >= 0) {
        if (!highKnown)
            return false;
        const qint64 gain = Prices::percentOfFen(high - preclose, preclose);
        if (s.openedAtLimit && tradingMinute < sealTestEndMinute) {
            if (s.amountbuy1 > s.peakBuyOneAmount)
                s.peakBuyOneAmount = s.amountbuy1;
            else if (double(s.peakBuyOneAmount) * 0.3 > double(s.amountbuy1))
                pullBack = 1000;
        }
        const qint64 threshold = gain > 700 ? 300 : gain > 500 ? 200 : gain > 300 ? 150 : 50;
        return pullBack > threshold;
    }
    if (hundredths(s.openinc) < -500 && hundredths(s.inc) < 0)
        return highKnown && pullBack > 100;
    if (p.bars.empty())
        return false;
    if (p.bars.size() == 1) {
        trailFirstBar(p);
    } else if (above(p.bars.back().low, p.rulePriceA)) {
        p.rulePriceA = p.bars.back().low;
        p.rulePriceB = p.bars.back().high;
    }
    return above(p.rulePriceA, s.currentPrice);
}

// T+1: shares bought on a market day can be sold from the next trading
// day. The buy's day is the market's (Shanghai's), whatever zone the
// machine keeps, and so is today.
bool boughtBefore(const PositionRecord &p, const QDate &today)
{
    return MarketTime::fromEpoch(p.buytime).date < today;
}

bool steadySellRule(PositionRecord &p, const Stock &s)
{
    if (p.bars.empty())
        return false;
    trailFirstBar(p);
    const PositionBar &last = p.bars.back();
    const float price = s.currentPrice;
    const qint64 inc = hundredths(s.inc);
    if (inc < 0) {
        if (above(last.low, p.rulePriceA)) {
            p.rulePriceA = last.low;
            p.rulePriceB = last.high;
        }
    } else {
        // Main board only below 8 %, ChiNext always, STAR never.
        const bool qualifies = s.market == 0 ? inc < 800 : s.market == 1;
        if (above(last.low, p.rulePriceA) && above(last.close, p.rulePriceB) && qualifies) {
            p.rulePriceA = last.low;
            p.rulePriceB = last.high;
        }
    }
    return above(p.rulePriceA, price) && above(last.close, price)
           && ((inc < 0 && above(p.buyprice, price)) || inc > 0);
}

} // namespace

void ThreadDriver::commanddrv(int type)
{
    if (type == 1)
        buildPositionBars();
    else if (type == 2)
        applySellRules();
}

void ThreadDriver::startMarketDay()
{
    unjudgeable.clear();
}

void ThreadDriver::buildPositionBars()
{
    const QString label = QStringLiteral("%1:%2")
                              .arg(int(clockHour), 2, 10, QLatin1Char('0'))
                              .arg(int(clockMinute), 2, 10, QLatin1Char('0'));
    const QString minute = prevMinuteText();
    QReadLocker tableLock(&stockTableLock);
    QMutexLocker lock(&positionRecordsMutex);
    for (PositionRecord &p : positionRecords) {
        const Stock *s = positionStock(p);
        // One bar per minute: the market tick asks on every second of the
        // minute from its second 2.
        if (s && (p.bars.empty() || p.bars.back().time != label))
            p.bars.push_back(minuteBar(p, *s, label, minute));
    }
}

void ThreadDriver::applySellRules()
{
    std::vector<int> sold;
    QStringList reports;
    {
        QWriteLocker tableLock(&stockTableLock);
        QMutexLocker lock(&positionRecordsMutex);
        const int minute = marketMinutes;
        const QDateTime clock = Clock::now();
        const qint64 now = clock.toSecsSinceEpoch();
        const QDate today = clock.date();
        const DayPrecloses precloses = dayPreclosesNow();
        for (PositionRecord &p : positionRecords) {
            if (p.state != 1)
                continue;
            Stock *s = positionStock(p);
            if (!s) {
                if (!unjudgeable.contains(p.orderid)) {
                    unjudgeable.insert(p.orderid);
                    const Stock *other = stockOfId(p.stockid);
                    const QString found = other ? QStringLiteral("是另一只股票%1").arg(other->code)
                                                : QStringLiteral("找不到股票");
                    reports << QStringLiteral("持仓%1（%2 %3）的位置ID %4 %5，无法判断卖出，请手动处理！")
                                   .arg(QString::number(p.orderid), p.name, p.code, QString::number(p.stockid), found);
                }
                continue;
            }
            // No shares (a row written by hand): a sale of them is no order
            // the market takes. Named once a day, like a position without
            // its stock.
            if (p.num <= 0) {
                if (!unjudgeable.contains(p.orderid)) {
                    unjudgeable.insert(p.orderid);
                    reports << QStringLiteral("持仓%1（%2 %3）的数量为%4股，无法卖出，请在订单中改正数量！")
                                   .arg(QString::number(p.orderid), p.name, p.code, QString::number(p.num));
                }
                continue;
            }
            // Without a price of the day there is nothing to judge by
            // (yet): not a price worked out on another day's previous
            // close, nor the day before's close a stock suspended for the
            // day (or not priced yet) stands at, which is no sale the
            // market takes (pricedByTheDay).
            if (!precloses.of(*s) || !pricedByTheDay(*s))
                continue;
            // Bought today: the market refuses the sale until the next
            // trading day, so no rule judges it (not even its trail).
            if (!boughtBefore(p, today))
                continue;
            bool sell = false;
            switch (p.sellmode) {
            case 0: sell = safeSellRule(p, *s, minute); break;
            case 1: sell = steadySellRule(p, *s); break;
            case 3: sell = above(p.stopprice, s->currentPrice); break;
            default: break; // 5分钟稳健 has no rule
            }
            if (!sell)
                continue;
            p.sellprice = s->currentPrice;
            p.state = 2;
            p.selltime = now;
            p.saleRaised = true;
            // What was judged: a sale booked after the position came to
            // name another stock would sell what no rule judged.
            p.saleStockId = p.stockid;
            p.saleCode = p.code;
            sold.push_back(p.orderid);
        }
    }
    for (const QString &line : qAsConst(reports))
        emit tradelog(line);
    for (int orderid : sold)
        emit selltrade(orderid);
}
