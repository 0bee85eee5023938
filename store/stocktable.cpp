#include "stocktable.h"

#include "positionrecord.h"
#include "stocktablenotifier.h"
#include "strengthlist.h"

#include <QMutexLocker>
#include <QSet>
#include <QWriteLocker>

#include <atomic>

QReadWriteLock stockTableLock(QReadWriteLock::Recursive);
std::unordered_map<QString, Stock> stockMap;
std::vector<Stock *> stockList;
std::vector<qint32> stockIdTable;
std::unordered_map<QString, Stock> indexMap;
std::vector<Stock> daySnapshotStocks;

const IndexInfo stockIndexInfos[7] = {
    {"SH999999", "上证指数", "SZZS"}, {"SZ399001", "深圳成指", "SZCZ"},
    {"SZ399006", "创业板指", "CYBZ"}, {"SH000688", "科创50", "KC50"},
    {"SH399300", "沪深300", "HS300"}, {"SH399905", "中证500", "ZZ500"},
    {"SH000852", "中证1000", "ZZ1000"},
};

bool isIndexName(const QString &name)
{
    const QString trimmed = name.trimmed();
    for (const IndexInfo &info : stockIndexInfos) {
        if (trimmed == QString::fromUtf8(info.name))
            return true;
    }
    return false;
}

namespace {

using StockNodes = std::unordered_map<QString, Stock>;
// Records whose code left the table, and index records of other codes.
// Multimaps take the nodes of the maps above as they are (same node type),
// so a record moves between them without being copied or freed. Guarded by
// stockTableLock.
std::unordered_multimap<QString, Stock> retiredStocks;
std::unordered_multimap<QString, Stock> retiredIndices;

std::atomic<bool> tableWhole{false};

// The live record of code in map: the one there, else the retired one
// brought back, else a new one.
Stock &liveRecord(StockNodes &map, std::unordered_multimap<QString, Stock> &retired,
                  const QString &code)
{
    auto it = map.find(code);
    if (it != map.end())
        return it->second;
    auto old = retired.find(code);
    if (old != retired.end()) {
        auto node = retired.extract(old);
        it = map.insert(std::move(node)).position;
        it->second.retired = false;
        return it->second;
    }
    return map.emplace(code, Stock()).first->second;
}

// Moves every record of map whose key keep() refuses to retired.
template <typename Keep>
void retireRecords(StockNodes &map, std::unordered_multimap<QString, Stock> &retired, Keep keep)
{
    for (auto it = map.begin(); it != map.end();) {
        if (keep(it->first)) {
            ++it;
            continue;
        }
        auto next = std::next(it);
        auto node = map.extract(it);
        node.mapped().retired = true;
        retired.insert(std::move(node));
        it = next;
    }
}

Stock defaultIndexRecord(const IndexInfo &info)
{
    Stock s;
    s.code = QString::fromLatin1(info.code);
    s.name = QString::fromUtf8(info.name);
    s.pinying = QString::fromLatin1(info.pinying);
    return s;
}

} // namespace

void replaceStockTable(std::vector<Stock> records, size_t idTableSize, bool withIndices, DayCarry carry)
{
    // Keys are worked out before the lock; under it only moves and assignments.
    QSet<QString> codes;
    codes.reserve(int(records.size()));
    for (const Stock &s : records)
        codes.insert(s.code);
    {
        QWriteLocker lock(&stockTableLock);
        // The strength-list marks go with the day (lock order: the table,
        // then the strength list).
        QMutexLocker strength(&strengthListMutex);
        retireRecords(stockMap, retiredStocks, [&](const QString &code) { return codes.contains(code); });
        stockList.clear();
        stockList.reserve(records.size());
        stockIdTable.assign(idTableSize, StockIdNone);
        for (Stock &s : records) {
            // A record of the running day: what it holds of the day goes on.
            const bool wasLive = stockMap.find(s.code) != stockMap.end();
            Stock &stored = liveRecord(stockMap, retiredStocks, s.code);
            if (wasLive)
                carryDay(s, stored, carry);
            const qint32 id = s.id;
            stored = std::move(s);
            stored.retired = false;
            if (id >= 0 && size_t(id) < stockIdTable.size())
                stockIdTable[size_t(id)] = qint32(stockList.size());
            stockList.push_back(&stored);
        }
        strength.unlock();
        // The records took their row's values, inPosition (false) among
        // them; the held stocks would take no minute points until a restart.
        {
            QMutexLocker held(&positionRecordsMutex);
            for (const PositionRecord &r : positionRecords) {
                if (Stock *s = stockOfId(r.stockid))
                    s->inPosition = true;
            }
        }

        retireRecords(indexMap, retiredIndices, [&](const QString &code) {
            if (!withIndices)
                return false;
            for (const IndexInfo &info : stockIndexInfos) {
                if (code == QLatin1String(info.code))
                    return true;
            }
            return false;
        });
        if (withIndices) {
            for (const IndexInfo &info : stockIndexInfos) {
                const QString code = QString::fromLatin1(info.code);
                liveRecord(indexMap, retiredIndices, code) = defaultIndexRecord(info);
            }
        }
    }
    tableWhole = true;
    emit StockTableNotifier::instance()->stocksReloaded();
}

bool stockTableIsWhole()
{
    return tableWhole;
}

void markStockTableLoadFailed()
{
    tableWhole = false;
}

Stock *retiredStock(const QString &code)
{
    const auto it = retiredStocks.find(code);
    return it == retiredStocks.end() ? nullptr : &it->second;
}

qint32 stockPositionOfId(qint32 id)
{
    if (id < 0 || size_t(id) >= stockIdTable.size())
        return StockIdNone;
    const qint32 pos = stockIdTable[size_t(id)];
    if (pos < 0 || size_t(pos) >= stockList.size())
        return StockIdNone;
    return pos;
}

Stock *stockOfId(qint32 id)
{
    const qint32 pos = stockPositionOfId(id);
    return pos == StockIdNone ? nullptr : stockList[size_t(pos)];
}

Stock *defaultIndexCodes(int id)
{
    const char *code = nullptr;
    switch (id) {
    case 60001:
    case 60002: code = "SH999999"; break;
    case 60003: code = "SH000688"; break;
    case 60004: code = "SZ399001"; break;
    case 60005: code = "SH399905"; break;
    case 60006: code = "SH000852"; break;
    case 60007: code = "SZ399006"; break;
    case 60008: code = "SH399300"; break;
    default: return nullptr;
    }
    const QString key = QString::fromLatin1(code);
    auto it = indexMap.find(key);
    if (it != indexMap.end())
        return &it->second;
    for (const IndexInfo &info : stockIndexInfos) {
        if (key == QLatin1String(info.code)) {
            Stock &s = liveRecord(indexMap, retiredIndices, key);
            s = defaultIndexRecord(info);
            return &s;
        }
    }
    return nullptr;
}
