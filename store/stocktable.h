#pragma once

// The program-wide stock table: every listed stock and the seven indices.
//
// Guard: stockTableLock. The quote stream, the 网际风 parser, the scanner, the
// position driver and the GUI thread all touch the records, so
//  - lock it for read to look a record up, to read its fields, or to use a
//    pointer or position taken earlier;
//  - lock it for write to change fields of any record, and (loadStocks only)
//    to change the structure: which records exist, stockList, stockIdTable,
//    indexMap.
// The structure changes only in StockSqlMng::loadStocks, which builds the new
// table without the lock, swaps it in under the write lock, bumps
// stockTableGeneration and then emits StockTableNotifier::stocksReloaded.
// Pointers and positions taken before a reload are dead after it:
//  - holders on the GUI thread (table models, monitor lists) re-take them
//    on stocksReloaded, which reaches them before the event loop runs again;
//  - holders on other threads keep the generation they took them in and,
//    each time they lock again, re-take them when stockTableGeneration moved.
// Never call loadStocks while holding the lock; it cannot be upgraded.
// Lock order: stockTableLock before positionRecordsMutex.

#include "stock.h"

#include <QReadWriteLock>
#include <QString>

#include <unordered_map>
#include <vector>

extern QReadWriteLock stockTableLock;

// Bumped by every loadStocks while it holds the write lock.
extern quint64 stockTableGeneration;

// Code to record; owns every loaded stock. Node-based: a record's address
// stays put while its entry exists.
extern std::unordered_map<QString, Stock> stockMap;

// The records in load order. Positions in it are what stockIdTable and the
// limit-up rows store.
extern std::vector<Stock *> stockList;

// stockinfo id to position in stockList, or StockIdNone.
constexpr qint32 StockIdNone = -1;
extern std::vector<qint32> stockIdTable;

// The seven index records by code ("SH999999", …). Not in stockList.
extern std::unordered_map<QString, Stock> indexMap;

// The position of the stock with that database id, or StockIdNone when the
// id is out of range, unknown or maps to no stock. Caller holds the lock.
qint32 stockPositionOfId(qint32 id);
// The record of that database id, or nullptr. Caller holds the lock.
Stock *stockOfId(qint32 id);

// The index records: code, name and short letters in the order loadStocks
// builds them.
struct IndexInfo
{
    const char *code;
    const char *name;  // UTF-8
    const char *pinying;
};
extern const IndexInfo stockIndexInfos[7];

// The index record of a quote-stream index id: 60001 and 60002 "SH999999",
// 60003 "SH000688", 60004 "SZ399001", 60005 "SH399905", 60006 "SH000852",
// 60007 "SZ399006", 60008 "SH399300"; any other id gives nullptr. A missing
// record is created, so the caller holds stockTableLock for write.
Stock *defaultIndexCodes(int id);

// The records of the last day snapshot or code list; the stock database
// writes them into stockinfo. GUI thread only.
extern std::vector<Stock> daySnapshotStocks;
