#pragma once

// What the trading tests read back: the rows of a table of the stock
// database and the positions held in memory.

#include "positionrecord.h"
#include "stocksqlmng.h"

#include <QMutexLocker>
#include <QSqlQuery>
#include <QString>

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
