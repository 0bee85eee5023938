#pragma once

// What the trading tests share: a stock's quote and the scanner's buy set
// up, what they read back (the rows of a table of the stock database and
// the positions held in memory), and the reset after them.

#include "clock.h"
#include "globals.h"
#include "positionrecord.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tradesettings.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QString>
#include <QWriteLocker>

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
