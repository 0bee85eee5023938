#pragma once

// Stock records for the trading tests: set directly, installed as the stock
// table with ids as given (positions follow the order of the list).

#include "positionrecord.h"
#include "stocktable.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QString>
#include <QWriteLocker>

#include <algorithm>
#include <functional>
#include <vector>

namespace TradeFixture {

inline Stock stock(qint32 id, const QString &code, const QString &name)
{
    Stock s;
    s.id = id;
    s.code = code;
    s.name = name;
    s.market = code.startsWith(QLatin1String("30")) ? 1 : code.startsWith(QLatin1String("68")) ? 2 : 0;
    s.closeOnly = true;
    return s;
}

inline void install(std::vector<Stock> records)
{
    qint32 maxId = 0;
    for (const Stock &s : records)
        maxId = std::max(maxId, s.id);
    replaceStockTable(std::move(records), size_t(maxId) + 1, false);
}

inline void clearTable()
{
    replaceStockTable({}, 0, false);
}

// Changes the live record of a code under the table's write lock.
inline void edit(const QString &code, const std::function<void(Stock &)> &change)
{
    QWriteLocker lock(&stockTableLock);
    change(stockMap.at(code));
}

// A copy of the live record of a code.
inline Stock read(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    return stockMap.at(code);
}

inline void setPositions(std::vector<PositionRecord> records)
{
    QMutexLocker lock(&positionRecordsMutex);
    positionRecords = std::move(records);
}

inline std::vector<PositionRecord> positions()
{
    QMutexLocker lock(&positionRecordsMutex);
    return positionRecords;
}

} // namespace TradeFixture
