#pragma once

// Access to the stock database <appdir>/data/nvtinfo.sq: the stockinfo rows,
// the in-memory stock table built from them (stocktable.h), and the
// positions and closed trades of the trading assistant (positionrecord.h).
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

#include "positionrecord.h"
#include "stock.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <vector>

class QSqlQuery;

// The program-wide handle of the stock database on the GUI thread.
extern QSqlDatabase stockDb;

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

    // Rebuilds stockinfo from daySnapshotStocks (creating the table when
    // missing), each row with the record's own id. Refuses an empty snapshot.
    bool rebuildStockInfo();
    // The largest id in stockinfo; 0 for an empty table.
    int maxStockId();
    // Inserts the records whose id is above maxId, each with its own id, in
    // one transaction. Nothing new is success.
    bool insertStocks(const std::vector<Stock> &stocks, int maxId);
    // Renames every row from daySnapshotStocks; rows whose code the snapshot
    // lacks become "-" and drop out at the next load. All or nothing;
    // refuses an empty snapshot. Lets the event loop run between rows.
    bool rematchNames();

    // --- the stock table ---

    // Rebuilds stockMap, stockList, stockIdTable and indexMap from stockinfo
    // and emits StockTableNotifier::stocksReloaded. Must not be called while
    // the caller holds stockTableLock.
    void loadStocks();
    // The stocks of one concept (substring of any concept text), of one
    // industry, or both at once (exact second concept text; suspended stocks
    // left out), appended to the lists and sorted in board order. STAR-market
    // stocks only while starMarketEnabled is 1; names with "ST" never.
    // The pointers live until the next loadStocks.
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

    // Rebuilds positionRecords from table position and marks each held
    // stock inPosition. A row whose stock is not in the table is kept, with
    // the code and name stockinfo has for it, if any.
    void loadPositions();
    bool positionExists(int orderid);
    // The largest orderid; 0 for an empty table, -1 when the query fails.
    int maxOrderId();
    bool insertPosition(const PositionRecord &r);
    // Rewrites the row of r.orderid; inc is left alone.
    bool updatePosition(const PositionRecord &r);
    bool deletePosition(int orderid);
    // Writes every position's inc back, row by row by orderid.
    void savePositionIncs();
    bool insertHistrade(const PositionRecord &r);
    // Rebuilds out from table histrades; stockid, stopprice and state stay 0.
    void loadHistrades(std::vector<PositionRecord> &out);

public slots:
    // 0 rebuilds stockinfo; other values do nothing.
    void sqlcommand(int command);

signals:
    void showtips(QString text);
    void curprocess(int percent, QString info);
    void updatehots();
    void rightsDataSaved(int xdxrInserted, int xdxrUpdated, int shareInserted, int shareUpdated);
    void pinyinDataSaved(int updated, int total, int skipped);
};
