#pragma once

// The program-wide stock table: every listed stock and the seven indices.
//
// A record, once created, lives until the program ends: a Stock* handed out
// by any list, lookup or query stays valid for good, on any thread. A reload
// (StockSqlMng::loadStocks, through replaceStockTable) updates the records in
// place by code, creates records for new codes and retires those whose code
// left the table (Stock::retired); stockList, stockMap, stockIdTable and
// indexMap lead only to live records. Holders keep their pointers across a
// reload; StockTableNotifier::stocksReloaded tells views that values, order
// and membership changed, so they re-read their rows. Positions in stockList
// and entries of stockIdTable do change at a reload.
//
// Guard: stockTableLock. The quote stream, the 网际风 parser, the scanner, the
// position driver and the GUI thread all touch the records, so
//  - lock it for read to look a record up, to read its fields, or to use a
//    position taken earlier;
//  - lock it for write to change fields of any record, and (reloads only)
//    to change which records are live, stockList, stockIdTable, indexMap.
// Never reload while holding the lock; it cannot be upgraded. Never erase
// from stockMap or indexMap: only replaceStockTable changes which records
// are live, and it frees none.
// Lock order: stockTableLock before positionRecordsMutex.

#include "marketday.h"
#include "stock.h"

#include <QReadWriteLock>
#include <QString>

#include <unordered_map>
#include <vector>

extern QReadWriteLock stockTableLock;

// Code to record, live records only. Node-based: a record's node moves to
// the retired records and back without moving the record.
extern std::unordered_map<QString, Stock> stockMap;

// The live records in load order. Positions in it are what stockIdTable and
// the limit-up rows store; they hold until the next reload.
extern std::vector<Stock *> stockList;

// stockinfo id to position in stockList, or StockIdNone.
constexpr qint32 StockIdNone = -1;
extern std::vector<qint32> stockIdTable;

// The largest stock id the program takes from the database or the web API:
// quote records carry the id in 16 bits, and the id table is sized from the
// largest id, so a damaged row must not make it (or anything else) huge.
constexpr qint32 StockIdMax = 65535;

// The seven index records by code ("SH999999", …). Not in stockList.
extern std::unordered_map<QString, Stock> indexMap;

// Installs a freshly read table, under the write lock, then emits
// StockTableNotifier::stocksReloaded. records are in load order; each one's
// values go into the record of its code (live, revived from the retired
// ones, or new); a code met again overwrites the earlier values and appears
// twice in stockList. stockIdTable gets idTableSize entries, ids beyond it
// take no quotes. Live records whose code is not among them are retired.
// With indices, the seven index records are reset to their defaults (other
// index codes retired); without, every index record is retired. The stocks
// of positionRecords are marked inPosition again (their values came back
// from the row). A record that was live takes along what carry names of the
// running day (marketday.h); a new or revived one takes the row alone. The
// table counts as whole afterwards. Must not be called while holding
// stockTableLock, strengthListMutex or positionRecordsMutex.
void replaceStockTable(std::vector<Stock> records, size_t idTableSize, bool withIndices = true,
                       DayCarry carry = DayCarry::None);

// Whether the table is a whole read of stockinfo: true once a load read
// every row, false before and after a load that stopped with an error (the
// table then keeps what it had, which may be nothing, or older than the
// database). What takes the table for the market and writes lists of it back
// (tactics.txt, the stock table at close) does nothing while it is false.
bool stockTableIsWhole();
// A load stopped with an error: the table is no longer whole.
void markStockTableLoadFailed();

// The retired record of a code, or nullptr (tests and diagnostics). Caller
// holds the lock.
Stock *retiredStock(const QString &code);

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
// Whether name is the name of one of those indexes. The views tell an index
// by its name: 科创50 carries 000688, the digits of a stock.
bool isIndexName(const QString &name);

// The index record of a quote-stream index id: 60001 and 60002 "SH999999",
// 60003 "SH000688", 60004 "SZ399001", 60005 "SH399905", 60006 "SH000852",
// 60007 "SZ399006", 60008 "SH399300"; any other id gives nullptr. A missing
// record is created, so the caller holds stockTableLock for write.
Stock *defaultIndexCodes(int id);

// The records of the last day snapshot or code list; the stock database
// writes them into stockinfo. GUI thread only.
extern std::vector<Stock> daySnapshotStocks;
