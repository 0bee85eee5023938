#include "stocktable.h"

QReadWriteLock stockTableLock(QReadWriteLock::Recursive);
quint64 stockTableGeneration = 0;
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
    if (it == indexMap.end()) {
        Stock s;
        for (const IndexInfo &info : stockIndexInfos) {
            if (key == QLatin1String(info.code)) {
                s.code = key;
                s.name = QString::fromUtf8(info.name);
                s.pinying = QString::fromLatin1(info.pinying);
            }
        }
        it = indexMap.emplace(key, s).first;
    }
    return &it->second;
}
