#pragma once

// Helpers shared by the 网际风 channel tests: a debug-output recorder that
// works across threads, a small hand-made stock table, and a reset of the
// channel's program-wide state.

#include "debugcapture.h"
#include "globals.h"
#include "positionrecord.h"
#include "realstockdata.h"
#include "stocktable.h"
#include "wjfparser.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QWriteLocker>

#include <limits>


namespace WjfTest {

// Puts the channel back to its state at program start, the channel on.
inline void resetChannel(bool running = true)
{
    stockDllRunning = running;
    stockDllInitialized = false;
    stockDllRequestNumber = 90000;
    clearChartDataRequests();
    {
        QMutexLocker lock(&chartRequestMutex);
        pendingSourcePeriods.clear();
    }
    wjfRefreshTick = std::numeric_limits<qint64>::min() / 2;
    realStockData->financeLoaded = false;
    marketIsOpen = false;
    marketMinutes = 0;
}

inline Stock makeStock(int id, const QString &code, qint32 market)
{
    Stock s;
    s.id = id;
    s.code = code;
    s.name = code;
    s.market = market;
    return s;
}

// A table of 600000 (id 1, main board), 000001 (id 2, main board),
// 300750 (id 3, "30"), 688001 (id 4, "68") and the seven index records;
// positions are emptied.
inline void loadSmallTable()
{
    {
        QWriteLocker lock(&stockTableLock);
        stockMap.clear();
        stockList.clear();
        stockIdTable.assign(5, StockIdNone);
        indexMap.clear();
        const Stock stocks[] = {makeStock(1, QStringLiteral("600000"), 0),
                                makeStock(2, QStringLiteral("000001"), 0),
                                makeStock(3, QStringLiteral("300750"), 1),
                                makeStock(4, QStringLiteral("688001"), 2)};
        for (const Stock &s : stocks) {
            Stock &stored = stockMap[s.code];
            stored = s;
            stockIdTable[size_t(s.id)] = qint32(stockList.size());
            stockList.push_back(&stored);
        }
        for (const IndexInfo &info : stockIndexInfos) {
            Stock s;
            s.code = QString::fromLatin1(info.code);
            s.name = QString::fromUtf8(info.name);
            indexMap.emplace(s.code, s);
        }
    }
    QMutexLocker lock(&positionRecordsMutex);
    positionRecords.clear();
}

// A copy of a record, taken under the lock.
inline Stock stockCopy(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    auto it = indexMap.find(code);
    if (it != indexMap.end())
        return it->second;
    auto s = stockMap.find(code);
    return s == stockMap.end() ? Stock() : s->second;
}

template<typename F>
void editStock(const QString &code, F f)
{
    QWriteLocker lock(&stockTableLock);
    auto it = indexMap.find(code);
    if (it != indexMap.end()) {
        f(it->second);
        return;
    }
    f(stockMap.at(code));
}

inline quint32 epoch(int y, int mo, int d, int h, int mi, int s = 0)
{
    return quint32(QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch());
}

inline void parse(const QByteArray &answer)
{
    parseStockDllResponse(answer.constData(), answer.size());
}

} // namespace WjfTest
