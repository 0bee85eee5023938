#pragma once

// Access to the stock database <appdir>/data/nvtinfo.sq: the stockinfo rows,
// the in-memory stock table built from them (stocktable.h), and the
// positions and closed trades of the trading assistant (positionrecord.h),
// and the limit-up table (limituprow.h).
//
// Connections: a database connection is used only by the thread that opened
// it. stockDb ("stock_connection") serves the thread that ran openDatabase,
// the GUI thread; every other thread gets a connection of its own to the same
// file, named after the thread, through database(). The objects keep no
// state: every operation works on the calling thread's connection, so the
// main window's instance may live on the database thread while the GUI thread
// calls its plain member functions directly.
//
// Failures go to the debug output; results come back as values.

#include "limituprow.h"
#include "marketday.h"
#include "positionrecord.h"
#include "stock.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

class QSqlQuery;

// The program-wide handle of the stock database on the GUI thread.
extern QSqlDatabase stockDb;

// While it lives, the calling thread's connection waits at most ms for a
// lock another connection holds, instead of its own busy time (SQLite's
// five seconds), and gets its own back afterwards: for a read retried on a
// timer, which must not hold its thread up that long every time while the
// lock lasts.
class ShortLockWait
{
public:
    explicit ShortLockWait(int ms);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait &) = delete;
    ShortLockWait &operator=(const ShortLockWait &) = delete;

private:
    int previous = -1; // the connection's own busy time; -1: left alone
};

class StockSqlMng : public QObject
{
    Q_OBJECT
public:
    explicit StockSqlMng(QObject *parent = nullptr);

    // --- database and stockinfo ---

    // Takes the connection "stock_connection" into stockDb, adding it on
    // <appdir>/data/nvtinfo.sq when missing, opens it and, when stockinfo
    // exists, makes sure it has its pinying column. A failed open is logged;
    // every later statement then fails.
    void openDatabase();
    // Closes stockDb and removes its connection (end of the process, tests).
    static void closeDatabase();
    // The calling thread's connection: stockDb on the thread that opened it,
    // else one of the thread's own (removed when the thread finishes).
    static QSqlDatabase database();

    // Whether a table of that name exists, asked on the given query object.
    static bool tableExists(QSqlQuery &query, const QString &name);
    // Makes sure stockinfo has the pinying column (any letter case counts);
    // true when it has it afterwards.
    static bool addPinyinColumn(QSqlDatabase db);
    // Makes sure stockinfo has the columns of the quote's own price and its
    // day (quoteprice, quoteday; figureday.h), kept apart from the stored
    // day's close; true when it has them afterwards.
    static bool addQuoteColumns(QSqlDatabase db);

    // Rebuilds stockinfo from daySnapshotStocks (creating the table when
    // missing), each row with the record's own id and its code in the
    // table's form (a record without a stock code is skipped with a debug
    // line), all rows or none: a failing row rolls back and keeps the old
    // table. Refuses an empty snapshot, and one with an id beyond StockIdMax.
    bool rebuildStockInfo();
    // The largest id in stockinfo; 0 for an empty table, -1 when it cannot
    // be read (a locked or broken database is not an empty one).
    int maxStockId();
    // Inserts the records whose id is above maxId, each with its own id and
    // its code in the table's form (StockCode::tableCode: "SZ301999" and
    // "301999.SZ" are 301999), in one transaction; a record whose code names
    // no stock ("30199", the other market's mark) is skipped with a debug
    // line, never stored. A record of a stored row whose name still carries
    // a new listing's mark ("N", "C") gives that row its name, when it has
    // one. Nothing to do is success; an id beyond StockIdMax, or a negative
    // maxId (the largest id unknown), refuses the lot.
    bool insertStocks(const std::vector<Stock> &stocks, int maxId);
    // Renames every row from daySnapshotStocks; rows whose code the snapshot
    // lacks become "-" and drop out at the next load, a record without a
    // name (empty or blank) keeps the row's stored name. All or nothing;
    // refuses an empty snapshot and a second run while one is going on.
    // Lets the event loop run between records while it matches them
    // (curprocess), with no transaction open; the names are then written in
    // one short transaction without the event loop.
    bool rematchNames();

    // The distinct codes of the rows stockinfo names (not renamed to "-"),
    // read to the end; false, with codes empty, when they cannot be.
    bool namedStockCodes(QSet<QString> &codes);
    // Code and name of every stockinfo row by id, read to the end; false,
    // with rows empty, when they cannot be.
    bool stockRowsById(QHash<qint32, QPair<QString, QString>> &rows);

    // --- the stock table ---

    // Reloads the stock table from stockinfo (replaceStockTable, which keeps
    // every record alive and emits StockTableNotifier::stocksReloaded), all
    // rows or none: a query that fails, or stops part-way (a damaged page),
    // leaves the table as it was, no longer whole (stockTableIsWhole), with
    // the reason on the debug output, and gives false. A row whose id is
    // beyond StockIdMax is refused. carry names what each record takes
    // along of the running day (marketday.h): nothing at a start, the day's
    // working state and, once its session has begun, its quote at a reload.
    // Must not be called while the caller holds stockTableLock.
    bool loadStocks(DayCarry carry = DayCarry::None);
    // The stocks of one concept (substring of any concept text), of one
    // industry, or both at once (exact second concept text; suspended stocks
    // left out), appended to the lists and sorted in board order. STAR-market
    // stocks only while starMarketEnabled is 1; names with "ST" never.
    void stocksOfConcept(StockPtrList &out, const QString &concept);
    void stocksOfIndustry(StockPtrList &out, const QString &industry);
    void stocksOfConceptAndIndustry(StockPtrList &concepts, StockPtrList &industries,
                                    const QString &concept, const QString &industry);
    // The second concept text, industry, description and third concept text
    // of a stock (database first, then its record), and the stocks sharing
    // its concept and industry. True when any of the four texts is set.
    bool conceptInfoOf(StockPtrList &concepts, StockPtrList &industries, const QString &code,
                       QString *concept2 = nullptr, QString *industry = nullptr,
                       QString *description = nullptr, QString *concept3 = nullptr);

    // --- positions and closed trades ---

    // What a lookup found: a row, none, or nothing known because the read
    // failed (a locked or broken database is not an empty one).
    enum class Lookup { Missing, Found, Failed };

    // Rebuilds positionRecords from table position and marks each held
    // stock inPosition. A row whose stock is not in the table is kept, with
    // the code and name stockinfo has for it, if any. False, with the
    // database's reason in *error and positionRecords empty, when a read
    // failed.
    bool loadPositions(QString *error = nullptr);
    Lookup positionExists(int orderid, QString *error = nullptr);
    // The largest orderid; 0 for an empty table, -1 when the query fails
    // (the reason in *error).
    int maxOrderId(QString *error = nullptr);
    // The writers below put the database's message into *error on failure.
    bool insertPosition(const PositionRecord &r, QString *error = nullptr);
    // Rewrites the row of r.orderid; inc is left alone.
    bool updatePosition(const PositionRecord &r, QString *error = nullptr);
    bool deletePosition(int orderid, QString *error = nullptr);
    // A sale: r goes into histrades (its row key to *rowKey) and its
    // position row goes, in one transaction; on failure neither happened.
    bool closePosition(const PositionRecord &r, QString *error = nullptr, qint64 *rowKey = nullptr);
    // Takes a sale back (its order never left): the histrades row
    // r.rowKey goes and r is a position again, break price included, in
    // one transaction; on failure (that row gone too) neither happened.
    // Other closed trades of the same order id stay.
    bool reopenPosition(const PositionRecord &r, QString *error = nullptr);
    // Writes every position's inc back, row by row by orderid, as one unit:
    // a failing row or commit rolls it all back. True when it committed.
    bool savePositionIncs();
    bool insertHistrade(const PositionRecord &r);
    // Rebuilds out from table histrades, each with its row key; stockid,
    // stopprice and state stay 0. False, with the reason in *error and out
    // empty, when a read failed.
    bool loadHistrades(std::vector<PositionRecord> &out, QString *error = nullptr);

    // --- limit-ups (table limitups) ---
    // The lists they rebuild are GUI-thread lists; limitupDaySummary is read
    // and written under todayLimitupMutex, so do not call these holding it.

    // Appends a row for every remaining result row whose name holds no "ST".
    // Dates and times come from enter_time in the market's time; a row without one
    // keeps its stored day and an empty time. False (logged) when the rows
    // stopped with an error before their end.
    static bool limitupRowFromQuery(QSqlQuery &query, std::vector<LimitupRow> &out);
    // Stores apiLimitupRows under limitupDaySummary.date, all rows or none,
    // unless that day is stored already. True when the day is stored after:
    // no rows (or no day) store nothing, and give false; so does a day
    // whose count cannot be read.
    bool insertLimitups();
    // Whether the table holds a row of that day. False, with *ok false,
    // when the count cannot be read.
    bool countLimitups(const QString &date, bool *ok = nullptr);
    // Rebuilds limitupRows: the day's streaks of two or more limit-ups whose
    // stock is in the stock table, most limit-ups first. False, with
    // limitupRows as it was, when the day could not be read whole.
    bool loadLimitups(const QString &date);
    // Rebuilds out with the day's rows grouped by reason, largest group
    // first, and rewrites limitupDaySummary for the day; summaryOut gets the
    // summary of this load (the shared one may be today's again by the time
    // it is read). False, with out and the summary as they were, when the
    // day could not be read whole.
    bool loadLimitupGroups(const QString &date, std::vector<LimitupRow> &out,
                           LimitupDaySummary *summaryOut = nullptr);
    // 0: newest stored limit-up day; 1: newest day of table stopdown. Empty
    // when there is none, the table is missing or which is unknown. *ok
    // (when not null) is false when the day could not be read (and for an
    // unknown which): empty then is no "none".
    QString latestDate(int which, bool *ok = nullptr);
    // direction 0: the stored day before date, 1: the one after; date itself
    // when there is none; empty on failure or for another direction, with
    // *ok (when not null) false.
    QString adjacentLimitupDate(const QString &date, int direction, bool *ok = nullptr);
    // Rebuild hisLimitupRows, newest day first. The texts are bound, never
    // part of the statement. No words finds nothing; a read that fails,
    // part-way too, returns false and leaves the list as it was.
    bool searchLimitupsByName(const QString &text);
    bool searchLimitupsByReason(const QString &text);
    bool searchLimitupsByCode(const QString &text);
    bool searchLimitupsByContent(const QStringList &words);
    // Sets the note of row id; true when a row changed.
    bool updateLimitupContent(const QString &content, int id);
    // The same, only while row id holds code (as stored).
    bool updateLimitupContent(const QString &content, int id, const QString &code);
    // The note of row id as stored now, and the code the row holds. False
    // when it cannot be read; *found false when there is no such row.
    bool readLimitupContent(int id, QString *code, QString *content, bool *found);
    // Loads the day's limit-up groups and stores the summary of that load in
    // table Energy once; true when the day is stored after.
    bool insertEnergyDay(const QString &date);

    // --- ex-rights data and stock write-back (rightsstore.cpp, stockwriteback.cpp) ---
    // Each list writer updates existing stockinfo rows by id in one
    // transaction and never adds or removes rows. The run is one unit: a
    // failing row ("Error updating record for ID:") or a failing commit
    // ("Transaction failed:") rolls it all back and the writer returns false.
    // True when the run committed. Stock records are copied under
    // stockTableLock and written after it is released.

    // daySnapshotStocks into stockinfo, the bigkline flags packed into one
    // bit word (bit n = bigklineBitn). Refuses an empty snapshot, and one
    // with a record whose id has no row or a row of another code: nothing
    // is written then and *missing (when given) names their codes. GUI
    // thread.
    bool saveRealtime(QStringList *missing = nullptr);
    // The running quotes of every loaded stock: price <- currentPrice,
    // low <- dayLow. A price, previous close or low no quote gave (0: the
    // day's low is not loaded) keeps its stored value. Refused, nothing
    // written, while the stock table is not whole (stockTableIsWhole).
    // With a list read before the day's opening (dayBefore), its stocks'
    // rows take what it gave, the day before's own figures, and the rest
    // keep theirs: the table holds the day started again, nothing of which
    // is a stored day's.
    bool savePrices(const DayBeforeList &dayBefore = std::nullopt);
    // Names, texts and quotes of every loaded stock (pinying too when the
    // column exists). Called at close.
    bool saveStockInfo();
    // The concept texts, descriptions and circulating values of every
    // loaded stock (the day's limit-up list brings all of them). With
    // fromLimitups it first copies them from the first row of apiLimitupRows
    // with the stock's code into the records; that stays even if the write
    // fails. Refused, nothing copied or written, while the stock table is
    // not whole (stockTableIsWhole). GUI thread (apiLimitupRows).
    bool saveConceptArrays(bool fromLimitups);
    // What saveConceptArrays stores of a record, taken before the records
    // change (a reasons file, the day's limit-up list), so that a store
    // that refuses them puts the records back: a change the store refused
    // is no change, and the close must not write it later.
    struct ConceptFields
    {
        Stock *stock = nullptr;
        QString nvt1arrs, nvt2arrs, nvt3arrs, description;
        qint32 circulation_value = 0;
    };
    // Of every loaded stock. Takes stockTableLock.
    static std::vector<ConceptFields> conceptFieldsOfTable();
    // Puts them back into their records. Takes stockTableLock.
    static void putBackConceptFields(const std::vector<ConceptFields> &fields);
    // Settings of the buy-point monitor for one stock; true when a row changed.
    bool saveFightSettings(qint32 openvol, float alertprice, const QString &fightmode, qint32 id);
    // Clears openvol and alertprice of every row; true when any row exists.
    bool resetOpenVolAlert();

public slots:
    // Upserts the web API's ex-rights events (XDXR_DATA) and share changes
    // (SHARE_EVENT) by (symbol, date) in one transaction, the symbol the
    // table's six digits of the event's code (StockCode::tableCode; an event
    // without one is skipped with a debug line), on the calling
    // thread's connection, then records the newest date written under
    // Data/AdjustLastUpdateDate and emits rightsDataSaved. The setting is
    // written and synced on the thread of tradeSettings: from another thread
    // the write is queued there, ahead of any queued rightsDataSaved. The run
    // is one unit: a failing row, a failing lookup (never taken for "not
    // found") or a failed commit rolls back, writes no setting and emits
    // rightsDataSaveFailed, so the next request asks for the same events again.
    void saveRightsData(const QJsonObject &data);
    // Stores short letters (and non-empty names) by code (read as
    // StockCode::tableCode reads it) from the web API's list, all or
    // nothing; once stored, the loaded records take them too (a new name
    // with its limits, daylimits.h renameStock). Then emits pinyinDataSaved:
    // updated = memoryUpdated plus the rows changed here, skipped lowered by
    // as many (not below 0). When nothing was stored (a failing row rolls
    // the run back) it emits pinyinDataSaveFailed instead, and no record
    // changes. Exactly one of the two answers each call.
    void savePinyinData(const QJsonArray &data, int memoryUpdated, int total, int skipped);
    // --- end of ex-rights data and stock write-back ---

public slots:
    // 0 rebuilds stockinfo, 2 imports the 通达信 signal list; other values do nothing.
    void sqlcommand(int command);
    // Adds the columns amount and amountbuy1 when missing; when the newest
    // stored day is currentDataDate, fills them for that day's rows from the
    // stock table, all rows or none; not while the table is not whole. A
    // stock whose quote is of a later day (figureday.h) keeps its stored
    // amounts. True when the columns are there and the day's amounts (if any
    // are due) are stored.
    bool getnewamount();

signals:
    void showtips(QString text);
    // Progress of a long run. rematchNames emits it with no transaction
    // open; rebuildStockInfo and the signal import emit it inside theirs, so
    // a receiver that runs the event loop (a modal progress dialog) must be
    // connected queued.
    void curprocess(int percent, QString info);
    void updatehots();
    void rightsDataSaved(int xdxrInserted, int xdxrUpdated, int shareInserted, int shareUpdated);
    // saveRightsData stored nothing (rolled back or never began).
    void rightsDataSaveFailed();
    void pinyinDataSaved(int updated, int total, int skipped);
    // savePinyinData stored nothing (rolled back or never began).
    void pinyinDataSaveFailed();
};
