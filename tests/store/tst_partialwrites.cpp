/*
 * Runs the store's multi-row writers against a database in which one row is made to fail, and
 * checks that the table ends up unchanged. cases() describes each writer as a set of callbacks,
 * and one data-driven test method carries them out: note the old contents, prepare input and
 * failure, run the writer, then check its report, its debug output, the transaction state and the
 * table. The failure mostly comes from an SQLite trigger, so the writers run unmodified. Input
 * passes through shared globals such as daySnapshotStocks, stockList and positionRecords, which is
 * why init and cleanup reset state around each case.
 */
#include "testmain.h"

#include "breadth.h"
#include "debugcapture.h"
#include "energystore.h"
#include "failingcommit.h"
#include "globals.h"
#include "positionrecord.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QWriteLocker>
#include <QTest>

#include <functional>

namespace {

// Reports failure by return value, so that setUp callbacks can chain statements with && and stop
// at the first one that fails.
bool exec(const QString &sql)
{
    QSqlQuery q(stockDb);
    if (!q.exec(sql)) {
        qWarning() << sql << q.lastError().text();
        return false;
    }
    return true;
}

// The values of one column of a table, in row order, joined by ",".
QString columnOf(const QString &table, const QString &column)
{
    // Reads through stockDb, the connection the test statements use too. An empty table gives an
    // empty string, and a NULL gives an empty entry between commas.
    QSqlQuery q(stockDb);
    // The marker keeps a failed query from looking like an empty table, which some cases expect.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(column, table)))
        return QStringLiteral("<query failed>");
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values.join(QLatin1Char(','));
}

// Makes every write of table whose row matches `when` fail, the others pass.
bool refuseRow(const QString &event, const QString &table, const QString &when)
{
    // RAISE(ABORT) undoes just the statement that hit the row and leaves the transaction open with
    // the earlier rows in it, so undoing those is left to the writer. The trigger name is fixed: a
    // second call on the same database fails, so each case can refuse one condition.
    return exec(QStringLiteral("CREATE TRIGGER refuse_row BEFORE %1 ON %2 WHEN %3 "
                               "BEGIN SELECT RAISE(ABORT, 'refused row'); END")
                    .arg(event, table, when));
}

// Changes the loaded stocks in place, through the pointers in stockList, and leaves the database
// alone. The write lock is held while f runs and is released before the writer starts.
void editEveryLoaded(const std::function<void(Stock &)> &f)
{
    QWriteLocker lock(&stockTableLock);
    for (Stock *s : stockList)
        f(*s);
}

// Text that doesn't parse gives an empty object without any error, so a typo in the test data
// would show up as a run with no events.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Joins both tables into one value so that a single comparison covers them: "|" means both are
// empty, "600000|" means an ex-rights row stayed behind without its share row.
QString rightsRows()
{
    return columnOf(QStringLiteral("XDXR_DATA"), QStringLiteral("SYMBOL")) + QLatin1Char('|')
           + columnOf(QStringLiteral("SHARE_EVENT"), QStringLiteral("SYMBOL"));
}

// Three ex-rights events with share changes; the second is 000001.
const char kRightsData[] = R"({"x":[
    {"code":"600000","drexDate":"20240105","fenhong":1,"event":"送转","preShares":100,"postShares":130},
    {"code":"000001","drexDate":"20240105","fenhong":2,"event":"送转","preShares":200,"postShares":260},
    {"code":"300750","drexDate":"20240105","fenhong":3,"event":"送转","preShares":300,"postShares":390}]})";

// One writer given one bad row among good ones.
struct Case
{
    const char *name;
    // Prepares the input and the failing row; false when that fails.
    std::function<bool()> setUp;
    // Runs the writer: whether it reported success.
    std::function<bool()> run;
    // What the table holds afterwards: the run is one unit, so what it held
    // before.
    std::function<QString()> held;
    // Null makes the test read held() before setUp and compare with that. A value is given where
    // setUp itself creates the rows, or where the tables must end up empty.
    QString expected;
    // What the debug output says: the failure and the row.
    QStringList logged;
};

// Builds the list anew at each call, always in the same order; the test relies on that to find a
// case by its index.
std::vector<Case> cases()
{
    std::vector<Case> all;
    all.push_back({"saveRealtime", [] {
                       Stock a, b, c;
                       a.id = 1, b.id = 2, c.id = 3;
                       a.code = QStringLiteral("600000"), b.code = QStringLiteral("000001");
                       c.code = QStringLiteral("300750");
                       a.price = b.price = c.price = 99.f;
                       daySnapshotStocks = {a, b, c};
                       return refuseRow("UPDATE", "stockinfo", "NEW.id = 2");
                   },
                   [] { return StockSqlMng().saveRealtime(); },
                   [] { return columnOf("stockinfo", "price"); }, QString(),
                   {"Error updating record for ID: 2"}});
    all.push_back({"savePrices", [] {
                       // Only the copy in memory gets the new price, so the price column still
                       // shows the old one unless the writer stores it.
                       editEveryLoaded([](Stock &s) { s.currentPrice = 99.f; });
                       return refuseRow("UPDATE", "stockinfo", "NEW.id = 2");
                   },
                   [] { return StockSqlMng().savePrices(); },
                   [] { return columnOf("stockinfo", "price"); }, QString(),
                   {"Error updating record for ID: 2"}});
    all.push_back({"saveStockInfo", [] {
                       editEveryLoaded([](Stock &s) { s.name = QStringLiteral("新名"); });
                       return refuseRow("UPDATE", "stockinfo", "NEW.id = 2");
                   },
                   [] { return StockSqlMng().saveStockInfo(); },
                   [] { return columnOf("stockinfo", "name"); }, QString(),
                   {"Error updating record for ID: 2"}});
    all.push_back({"saveConceptArrays", [] {
                       editEveryLoaded([](Stock &s) { s.nvt2arrs = QStringLiteral("新概念"); });
                       return refuseRow("UPDATE", "stockinfo", "NEW.id = 2");
                   },
                   [] { return StockSqlMng().saveConceptArrays(false); },
                   [] { return columnOf("stockinfo", "nvt2arrs"); }, QString(),
                   {"Error updating record for ID: 2"}});
    // This writer reports through signals, so run turns them into a result: true, meaning success,
    // unless there was no saved signal and exactly one failed signal. Silence or a double report
    // thus fails the test too.
    all.push_back({"savePinyinData", [] { return refuseRow("UPDATE", "stockinfo", "NEW.code = '000001'"); },
                   [] {
                       QJsonArray data;
                       for (const char *code : {"600000", "000001", "300750"})
                           data << QJsonObject{{"code", code}, {"py", "XX"}};
                       StockSqlMng store;
                       // The spies must exist before the call, and they are read right after it,
                       // so the writer has to emit before it returns.
                       QSignalSpy saved(&store, &StockSqlMng::pinyinDataSaved);
                       QSignalSpy failed(&store, &StockSqlMng::pinyinDataSaveFailed);
                       store.savePinyinData(data, 10, 100, 5);
                       // Told that nothing was stored, never counts as if it were.
                       return !saved.isEmpty() || failed.count() != 1;
                   },
                   [] { return columnOf("stockinfo", "pinying"); }, QString(),
                   {"更新股票拼音失败:", "000001"}});
    all.push_back({"savePositionIncs", [] {
                       StockSqlMng store;
                       QMutexLocker lock(&positionRecordsMutex);
                       positionRecords.clear();
                       for (int orderid : {1, 2, 3}) {
                           PositionRecord r;
                           r.orderid = orderid;
                           // Both ids are equal, so "ID: 2" in the log points to the same record
                           // whichever of them the writer prints.
                           r.stockid = orderid;
                           r.inc = 0.5f;
                           if (!store.insertPosition(r))
                               return false;
                           // The records in memory get 1, 2 and 3 while the table holds 0.5
                           // throughout. If the good rows stayed written, the column would read
                           // "1,0.5,3" instead of "0.5,0.5,0.5".
                           r.inc = float(orderid);
                           positionRecords.push_back(r);
                       }
                       // The trigger has to come last: if it existed already, it would abort this
                       // UPDATE at orderid 2.
                       return exec("UPDATE position SET inc = 0.5")
                              && refuseRow("UPDATE", "position", "NEW.orderid = 2");
                   },
                   [] { return StockSqlMng().savePositionIncs(); },
                   [] { return columnOf("position", "inc"); }, QStringLiteral("0.5,0.5,0.5"),
                   {"Error updating record for ID: 2"}});
    all.push_back({"saveRightsData: an ex-rights row", [] {
                       return refuseRow("INSERT", "XDXR_DATA", "NEW.SYMBOL = '000001'");
                   },
                   [] {
                       StockSqlMng store;
                       QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
                       QSignalSpy failed(&store, &StockSqlMng::rightsDataSaveFailed);
                       store.saveRightsData(json(kRightsData));
                       // Success is claimed unless exactly the failure is told.
                       return saved.count() > 0 || failed.count() != 1;
                   },
                   rightsRows,
                   QStringLiteral("|"),
                   {"Insert rights data error:", "000001"}});
    all.push_back({"saveRightsData: a share row", [] {
                       // The ex-rights rows pass here and just the share row is refused, so the
                       // expected "|" also requires that ex-rights rows written in the same run
                       // are undone.
                       return refuseRow("INSERT", "SHARE_EVENT", "NEW.SYMBOL = '000001'");
                   },
                   [] {
                       StockSqlMng store;
                       QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
                       QSignalSpy failed(&store, &StockSqlMng::rightsDataSaveFailed);
                       store.saveRightsData(json(kRightsData));
                       // Success is claimed unless exactly the failure is told.
                       return saved.count() > 0 || failed.count() != 1;
                   },
                   rightsRows,
                   QStringLiteral("|"),
                   {"Insert share event error:", "000001"}});
    // A table whose lookup cannot run: taking that for "not found" would
    // insert the events again at every call.
    all.push_back({"saveRightsData: a failed lookup", [] {
                       // No trigger is needed, as the replaced table itself makes the lookup fail.
                       // It still has a SYMBOL column, so rightsRows can read it, and it starts
                       // empty. The log names 600000 because the first event already fails.
                       return exec("DROP TABLE XDXR_DATA")
                              && exec("CREATE TABLE XDXR_DATA (SYMBOL TEXT, DATE TEXT, TYPE INT, "
                                      "BONUS_RATIO REAL, CASH_DIV REAL, RATION_RATIO REAL, "
                                      "RATION_PRICE REAL, UPDATED_AT INT)");
                   },
                   [] {
                       StockSqlMng store;
                       QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
                       QSignalSpy failed(&store, &StockSqlMng::rightsDataSaveFailed);
                       store.saveRightsData(json(kRightsData));
                       // Success is claimed unless exactly the failure is told.
                       return saved.count() > 0 || failed.count() != 1;
                   },
                   rightsRows,
                   QStringLiteral("|"),
                   {"Find rights data error:", "600000"}});
    all.push_back({"rebuildStockInfo", [] {
                       Stock a, b, c;
                       a.id = 1, b.id = 2, c.id = 3;
                       a.code = QStringLiteral("600000"), b.code = QStringLiteral("000001"),
                       c.code = QStringLiteral("300750");
                       a.name = b.name = c.name = QStringLiteral("新名");
                       daySnapshotStocks = {a, b, c};
                       // The rebuild inserts its rows, so the trigger watches INSERT and picks the
                       // row by code. Comparing the names afterwards shows both lost old rows and
                       // new ones left behind.
                       return refuseRow("INSERT", "stockinfo", "NEW.code = '000001'");
                   },
                   [] { return StockSqlMng().rebuildStockInfo(); },
                   [] { return columnOf("stockinfo", "name"); }, QString(),
                   {"Error inserting record for code:", "000001"}});
    all.push_back({"saveEnergyBreadth", [] {
                       // The table must exist before the rows and the trigger can be added.
                       return ensureEnergyTable(stockDb)
                              && exec("INSERT INTO Energy (date, up) VALUES ('2024-05-08', 1), "
                                      "('2024-05-09', 1), ('2024-05-10', 1)")
                              && refuseRow("UPDATE", "Energy", "NEW.date = '2024-05-09'");
                   },
                   [] {
                       // The dates match the rows from setUp, so the writer meets existing rows
                       // and reaches the UPDATE trigger at the middle one.
                       const std::vector<MarketBreadthDay> days = {
                           {QStringLiteral("2024-05-08"), 10, 0, 0, 0},
                           {QStringLiteral("2024-05-09"), 20, 0, 0, 0},
                           {QStringLiteral("2024-05-10"), 30, 0, 0, 0}};
                       return saveEnergyBreadth(stockDb, days);
                   },
                   [] { return columnOf("Energy", "up"); }, QStringLiteral("1,1,1"),
                   {"Error updating record for date:", "2024-05-09"}});
    return all;
}

} // namespace

// Every writer of many rows treats its run as one unit: one bad row among
// good ones rolls it all back, the writer reports failure and says which row
// on the debug output, and the table holds what it held before.
class PartialWritesTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row. The fresh database drops the trigger and any replaced table of
    // the previous case, and loadStocks refills the stocks that editEveryLoaded changes.
    void init()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();
        tradeSettings->remove(QStringLiteral("Data/AdjustLastUpdateDate"));
    }
    // Runs after failed cases as well, where a QVERIFY has left the test method early, so no input
    // reaches the next case.
    void cleanup()
    {
        daySnapshotStocks.clear();
        QMutexLocker lock(&positionRecordsMutex);
        positionRecords.clear();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void oneBadRowFailsTheRun_data()
    {
        // A data row carries just the index; the callbacks are looked up again from cases() in the
        // test.
        QTest::addColumn<int>("index");
        const std::vector<Case> all = cases();
        for (size_t i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << int(i);
    }
    void oneBadRowFailsTheRun()
    {
        QFETCH(int, index);
        // Copied, because the vector is a temporary that is gone after this statement.
        const Case c = cases()[size_t(index)];
        // Without the failing row the table holds this (the stockinfo cases
        // expect the rows as the fixture has them).
        const QString before = c.expected.isNull() ? c.held() : c.expected;
        QVERIFY(c.setUp());
        // Starts after setUp, so that messages from the preparation can't satisfy the checks on
        // the log.
        DebugCapture log;
        QVERIFY(!c.run());
        for (const QString &part : c.logged)
            QVERIFY2(log.contains(part), qPrintable(part));
        // A writer that returned without ending its transaction would still show its pending rows
        // to columnOf, and later writes on the connection would join that transaction.
        QVERIFY(noTransactionLeftOpen());
        QCOMPARE(c.held(), before);
        // init removed this key, so finding it here means the failed run recorded an update date
        // for data that was not kept.
        QVERIFY(!tradeSettings->contains(QStringLiteral("Data/AdjustLastUpdateDate")));
    }
};
KELVANE_TEST(PartialWritesTest)

#include "tst_partialwrites.moc"
