#pragma once

// What the trading tests share: a stock's quote and the scanner's buy set
// up, what they read back (the rows of a table of the stock database and
// the positions held in memory), and the reset after them.

#include "clock.h"
#include "datafile.h"
#include "globals.h"
#include "positionrecord.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tradedialog.h"
#include "tradepage.h"
#include "tradesettings.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QWriteLocker>

#include <functional>
#include <vector>

inline int rowCount(const QString &table)
{
    QSqlQuery q(StockSqlMng::database());
    if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

inline std::vector<PositionRecord> heldPositions()
{
    QMutexLocker lock(&positionRecordsMutex);
    return positionRecords;
}

// The fields in which two records differ, by name; empty when they agree
// in every field, the driver's bars and trail included.
inline QString recordDifference(const PositionRecord &a, const PositionRecord &b)
{
    QStringList apart;
    const auto field = [&apart](const char *name, bool same) {
        if (!same)
            apart << QLatin1String(name);
    };
    field("orderid", a.orderid == b.orderid);
    field("stockid", a.stockid == b.stockid);
    field("name", a.name == b.name);
    field("code", a.code == b.code);
    field("buyprice", a.buyprice == b.buyprice);
    field("sellprice", a.sellprice == b.sellprice);
    field("stopprice", a.stopprice == b.stopprice);
    field("inc", a.inc == b.inc);
    field("profit", a.profit == b.profit);
    field("num", a.num == b.num);
    field("buytime", a.buytime == b.buytime);
    field("selltime", a.selltime == b.selltime);
    field("sellmode", a.sellmode == b.sellmode);
    field("state", a.state == b.state);
    field("tactics", a.tactics == b.tactics);
    field("content", a.content == b.content);
    field("rowKey", a.rowKey == b.rowKey);
    field("rulePriceA", a.rulePriceA == b.rulePriceA);
    field("rulePriceB", a.rulePriceB == b.rulePriceB);
    field("saleRaised", a.saleRaised == b.saleRaised);
    field("saleStockId", a.saleStockId == b.saleStockId);
    field("saleCode", a.saleCode == b.saleCode);
    bool sameBars = a.bars.size() == b.bars.size();
    for (size_t i = 0; sameBars && i < a.bars.size(); ++i) {
        const PositionBar &x = a.bars[i];
        const PositionBar &y = b.bars[i];
        sameBars = x.time == y.time && x.high == y.high && x.low == y.low && x.open == y.open && x.close == y.close
                   && x.amount == y.amount;
    }
    field("bars", sameBars);
    return apart.join(QStringLiteral(", "));
}

// then runs when the dialog hands its 确认 or 删除 on, before the shell
// writes it: the dialog has read the book and the write is about to begin.
inline void beforeTheWrite(TradeDialog *dialog, TradePage *page, const std::function<void()> &then)
{
    // The page's connections go behind the hook: slots run in the order
    // they were connected.
    QObject::disconnect(dialog, &TradeDialog::savepositions, page, &TradePage::savepositions);
    QObject::disconnect(dialog, &TradeDialog::delpositions, page, &TradePage::delpositions);
    QObject::connect(dialog, &TradeDialog::savepositions, dialog, [then](const PositionRecord &) { then(); });
    QObject::connect(dialog, &TradeDialog::delpositions, dialog, [then](int) { then(); });
    QObject::connect(dialog, &TradeDialog::savepositions, page, &TradePage::savepositions);
    QObject::connect(dialog, &TradeDialog::delpositions, page, &TradePage::delpositions);
}

// The stock's position in stockList, as a buy signal carries it; -1 when
// the table lacks it.
inline int positionOf(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    for (size_t i = 0; i < stockList.size(); ++i) {
        if (stockList[i] && stockList[i]->code == code)
            return int(i);
    }
    return -1;
}

// The buy-point monitor's marks of a stock: either 执行 box (execute) and
// the custom buy's mark (bought).
inline void setMarks(const QString &code, bool execute, bool bought)
{
    QWriteLocker lock(&stockTableLock);
    Stock &s = stockMap.at(code);
    s.fightExecute1 = execute;
    s.fightExecute2 = false;
    setAlertBought(s, bought);
}

inline void setQuote(const QString &code, float current, float limitUp, float limitDown = 0)
{
    QWriteLocker lock(&stockTableLock);
    Stock &s = stockMap.at(code);
    s.currentPrice = current;
    s.limitUpPrice = limitUp;
    s.limitDownPrice = limitDown;
}

// Puts back what a trading test changes for the whole program: both clocks
// unpinned, the local link off, the scanner's arming (armStrongWaveBuy)
// undone and no position held.
inline void resetTrading()
{
    Clock::pin(QDateTime());
    Clock::pinMonotonic(-1);
    lanLinkEnabled = false;
    linkServerIp.clear();
    marketMinutes = 0;
    tradeMaxBuyTime = 0;
    tradeMaxShizhi = 0;
    tradeFqsoubanKey = 0;
    {
        // The scan takes a stock found in the monitor's lists as listed
        // there: a list left by one test would buy in the next.
        QMutexLocker lists(&fightListsMutex);
        for (StockPtrList &list : fightLists)
            list.clear();
    }
    QMutexLocker lock(&positionRecordsMutex);
    positionRecords.clear();
}

// Ten minutes into the session code has broken its strong wave's high, so
// the scanner's next pass buys it by the 峰回路转 rule.
inline void armStrongWaveBuy(const QString &code)
{
    marketMinutes = 10;
    tradeMaxBuyTime = 240;
    tradeMaxShizhi = 100000000;
    tradeFqsoubanKey = 1;
    tradeFqhotKey = 0;
    QWriteLocker lock(&stockTableLock);
    Stock &s = stockMap.at(code);
    s.dayHigh = 10.00f;
    s.strongRise = true;
    s.turnListed = true;
    s.tacticBought = false;
}
