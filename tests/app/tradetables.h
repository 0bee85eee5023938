#pragma once

// What the trading tests share: the scanner's buy set up, and what they
// read back (the rows of a table of the stock database and the positions
// held in memory).

#include "globals.h"
#include "positionrecord.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tradesettings.h"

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
