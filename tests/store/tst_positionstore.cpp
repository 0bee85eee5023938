/*
 * Checks how positions and closed trades travel between PositionRecord values, the position and
 * histrades tables and the shared positionRecords vector. A typical test builds a record with
 * position(), writes it through StockSqlMng, loads it back and compares, with positionsNow()
 * showing what the load left in memory. init() empties that vector, opens a new database and loads
 * the stocks before each test, as positionRecords outlives a single one. Failures are provoked
 * from outside the store, by a dropped table, a lock held on another connection or a commit made
 * to fail, and then both the answer and the data left behind are checked.
 */
#include "testmain.h"

#include "databaselock.h"
#include "positionrecord.h"
#include "stocktable.h"
#include "failingcommit.h"
#include "storetestutil.h"

#include <QTest>

namespace {

// The constants come back as literals in the round-trip tests (300 shares, state 1, sellmode 2,
// the buy time and the texts), so change both together. Code, name, stopprice and inc are left at
// their defaults; tests that need them set them afterwards.
PositionRecord position(int orderid, int stockid, float buyprice)
{
    PositionRecord r;
    r.orderid = orderid;
    r.stockid = stockid;
    r.buyprice = buyprice;
    r.num = 300;
    r.tactics = QStringLiteral("一剑封喉");
    r.buytime = 1709861400;
    // The single quotes would end an SQL text literal if the value were pasted into a statement,
    // so a round trip also proves that such text arrives whole.
    r.content = QStringLiteral("放量突破 'A'");
    r.state = 1;
    r.sellmode = 2;
    return r;
}

std::vector<PositionRecord> positionsNow()
{
    // The copy is finished before the lock is released, so the caller holds a snapshot that a
    // later load does not change.
    QMutexLocker lock(&positionRecordsMutex);
    return positionRecords;
}

} // namespace

class PositionStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A load marks the stocks of the positions in memory: none yet.
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.clear();
        }
        // An empty result fails init(), and Qt Test then does not run the test function.
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void emptyTable()
    {
        StockSqlMng store;
        // An empty table answers 0; failingQueries() expects -1 when the query itself fails, so
        // the two can be told apart.
        QCOMPARE(store.maxOrderId(), 0);
        store.loadPositions();
        QVERIFY(positionsNow().empty());
        QVERIFY(store.positionExists(1) == StockSqlMng::Lookup::Missing);
    }

    void failingQueries()
    {
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(), QStringLiteral("drop table position")));
        StockSqlMng store;
        QCOMPARE(store.maxOrderId(), -1);
        QVERIFY(!store.insertPosition(position(1, 1, 10.f)));
        store.loadPositions();
        QVERIFY(positionsNow().empty());
    }

    // While another connection holds the database's lock every read fails,
    // and each says so with the database's reason: no lookup answers "no
    // such row", no load answers "no rows", no largest id answers 0.
    void aFailedReadIsNoAnswer()
    {
        StockSqlMng store;
        // One open position and one closed trade, so that every read under the lock has a row it
        // could wrongly report as absent.
        QVERIFY(store.insertPosition(position(21, 1, 10.f)));
        QVERIFY(store.insertHistrade(position(20, 1, 9.f)));
        store.loadPositions();
        QCOMPARE(positionsNow().size(), size_t(1));
        {
            // The lock lasts until the end of this block. The same reads are repeated after it and
            // must then succeed, which shows that only the lock made them fail.
            DatabaseLock lock(stockDb.databaseName(), StockSqlMng::database());
            QVERIFY(lock.locked);
            QString exists, max, positions, trades;
            QVERIFY(store.positionExists(21, &exists) == StockSqlMng::Lookup::Failed);
            QVERIFY(store.positionExists(22) == StockSqlMng::Lookup::Failed);
            QCOMPARE(store.maxOrderId(&max), -1);
            QVERIFY(!store.loadPositions(&positions));
            // One row was in memory before the lock, so a failed load empties the vector instead
            // of leaving the old rows there.
            QVERIFY(positionsNow().empty());
            // Starts with a record in it, as an empty vector could not show that the failed load
            // clears its output.
            std::vector<PositionRecord> closed{position(1, 1, 1.f)};
            QVERIFY(!store.loadHistrades(closed, &trades));
            QVERIFY(closed.empty());
            for (const QString &why : {exists, max, positions, trades})
                QVERIFY2(why.contains(QStringLiteral("database is locked")), qPrintable(why));
        }
        QVERIFY(store.positionExists(21) == StockSqlMng::Lookup::Found);
        QVERIFY(store.positionExists(22) == StockSqlMng::Lookup::Missing);
        QCOMPARE(store.maxOrderId(), 21);
        QVERIFY(store.loadPositions());
        QCOMPARE(positionsNow().size(), size_t(1));
        std::vector<PositionRecord> closed;
        QVERIFY(store.loadHistrades(closed));
        QCOMPARE(closed.size(), size_t(1));
    }

    void positionsRoundTripAndMarkTheirStocks()
    {
        StockSqlMng store;
        PositionRecord a = position(2024030800, 2, 2.40f);
        a.stopprice = 2.2f; // not written on insert
        QVERIFY(store.insertPosition(a));
        QVERIFY(store.insertPosition(position(2024030801, 9, 3.50f)));
        QCOMPARE(store.maxOrderId(), 2024030801);
        QVERIFY(store.positionExists(2024030800) == StockSqlMng::Lookup::Found);

        store.loadPositions();
        const std::vector<PositionRecord> rows = positionsNow();
        QCOMPARE(rows.size(), size_t(2));
        // Rows are compared by index: the smaller order id, which was also inserted first, is
        // expected first.
        const PositionRecord &r = rows[0];
        QCOMPARE(r.orderid, 2024030800);
        QCOMPARE(r.stockid, 2);
        // position() sets neither code nor name; the load fills them in from the stock id, here 2.
        QCOMPARE(r.code, QStringLiteral("000001"));
        QCOMPARE(r.name, QStringLiteral("平安银行"));
        QCOMPARE(r.buyprice, 2.40f);
        QCOMPARE(r.stopprice, 0.f);
        QCOMPARE(r.num, 300);
        QCOMPARE(r.tactics, QStringLiteral("一剑封喉"));
        QCOMPARE(r.buytime, qint64(1709861400));
        QCOMPARE(r.content, QStringLiteral("放量突破 'A'"));
        QCOMPARE(r.state, 1);
        QCOMPARE(r.sellmode, 2);
        QCOMPARE(rows[1].code, QStringLiteral("002009"));

        QVERIFY(stockOfId(2)->inPosition);
        QVERIFY(stockOfId(9)->inPosition);
        QVERIFY(!stockOfId(1)->inPosition);
    }

    void unknownStockIdsKeepTheirRowButNoOtherStock()
    {
        StockSqlMng store;
        QVERIFY(store.insertPosition(position(1, 10, 1.f)));  // a gap in the ids
        QVERIFY(store.insertPosition(position(2, 999, 1.f))); // beyond the id table
        QVERIFY(store.insertPosition(position(3, 5, 1.f)));   // turned ST: not loaded
        store.loadPositions();
        const std::vector<PositionRecord> rows = positionsNow();
        QCOMPARE(rows.size(), size_t(3));
        // An id without a stock costs the row its code and name, not its place in the result.
        QVERIFY(rows[0].code.isEmpty() && rows[0].name.isEmpty());
        QVERIFY(rows[1].code.isEmpty());
        QCOMPARE(rows[2].code, QStringLiteral("600005"));
        QCOMPARE(rows[2].name, QStringLiteral("ST钢铁"));
        // Goes through the whole list, because an id that was wrongly resolved could mark any
        // other stock.
        for (const Stock *s : stockList)
            QVERIFY2(!s->inPosition, qPrintable(s->code));
    }

    void updateLeavesIncAndSaveIncsGoesByOrder()
    {
        StockSqlMng store;
        QVERIFY(store.insertPosition(position(11, 1, 10.f)));
        QVERIFY(store.insertPosition(position(12, 1, 11.f)));
        store.loadPositions();
        {
            // savePositionIncs() takes no arguments: the values it stores are those set here in
            // positionRecords. The lock is released before it is called.
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords[0].inc = 3.5f;
            positionRecords[1].inc = -2.f;
        }
        store.savePositionIncs();

        // Four fields differ from the stored row: buy price 10.5, stop price 9.8 and state 2 must
        // arrive, while inc 50 must not replace the saved 3.5.
        PositionRecord edited = position(11, 1, 10.5f);
        edited.stopprice = 9.8f;
        edited.inc = 50.f;
        edited.state = 2;
        QVERIFY(store.updatePosition(edited));

        store.loadPositions();
        const std::vector<PositionRecord> rows = positionsNow();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0].inc, 3.5f); // updatePosition never writes inc
        QCOMPARE(rows[1].inc, -2.f); // same stock, its own change
        QCOMPARE(rows[0].buyprice, 10.5f);
        QCOMPARE(rows[0].stopprice, 9.8f);
        QCOMPARE(rows[0].state, 2);
    }

    void deletePosition()
    {
        StockSqlMng store;
        QVERIFY(store.insertPosition(position(21, 1, 10.f)));
        QVERIFY(store.deletePosition(21));
        QVERIFY(store.positionExists(21) == StockSqlMng::Lookup::Missing);
        QVERIFY(store.deletePosition(21)); // nothing to delete is no failure
        // With its only row gone the table answers 0 again, as an empty one does.
        QCOMPARE(store.maxOrderId(), 0);
    }

    void closedTradesRoundTrip()
    {
        StockSqlMng store;
        PositionRecord sold = position(31, 3, 10.f);
        sold.code = QStringLiteral("300750");
        sold.name = QStringLiteral("宁德时代");
        sold.sellprice = 11.f;
        sold.selltime = Q_INT64_C(2240611200); // 2041: past 32-bit seconds
        sold.inc = 10.f;
        sold.stopprice = 9.f;
        QVERIFY(store.insertHistrade(sold));
        // The record carries no profit, so the column is filled by SQL to show that the load reads
        // it.
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(),
                                     QStringLiteral("update histrades set profit = 300 where orderid = 31")));

        // Four default records go in and one row comes out: the load replaces the contents and
        // does not append.
        std::vector<PositionRecord> out(4);
        store.loadHistrades(out);
        QCOMPARE(out.size(), size_t(1));
        const PositionRecord &r = out[0];
        QCOMPARE(r.orderid, 31);
        QCOMPARE(r.code, QStringLiteral("300750"));
        QCOMPARE(r.name, QStringLiteral("宁德时代"));
        QCOMPARE(r.buyprice, 10.f);
        QCOMPARE(r.sellprice, 11.f);
        QCOMPARE(r.buytime, qint64(1709861400));
        QCOMPARE(r.selltime, Q_INT64_C(2240611200));
        QCOMPARE(r.num, 300);
        QCOMPARE(r.inc, 10.f);
        QCOMPARE(r.profit, 300.f);
        QCOMPARE(r.sellmode, 2);
        QCOMPARE(r.tactics, QStringLiteral("一剑封喉"));
        // Not read back, whatever was written.
        QCOMPARE(r.stockid, 0);
        QCOMPARE(r.state, 0);
        QCOMPARE(r.stopprice, 0.f);
    }

    // A sale taken back: its own closed trade goes (an older one of the
    // same order id, from an earlier run, stays) and the position is held
    // again with its break price; when the commit fails, or its row is
    // gone, nothing changes at all.
    void saleTakenBack_data()
    {
        // The text selects the failure in saleTakenBack(); an empty one means that the sale is
        // taken back successfully.
        QTest::addColumn<QString>("how");
        QTest::newRow("committed") << "";
        QTest::newRow("commit fails: neither") << "commit fails";
        QTest::newRow("its row gone: neither") << "row gone";
    }
    void saleTakenBack()
    {
        QFETCH(QString, how);
        const bool fails = !how.isEmpty();
        StockSqlMng store;
        PositionRecord r = position(41, 1, 10.f);
        r.stopprice = 10.5f;
        r.sellmode = 3;
        // Shares order id 41 with the sale under test, so deleting closed trades by order id would
        // remove this one too. Its price of 2 identifies it below.
        PositionRecord earlier = position(41, 2, 2.f);
        QVERIFY(store.insertHistrade(earlier));
        QVERIFY(store.insertPosition(r));
        // Closing moves the position into histrades and leaves the new row's key in r.rowKey,
        // which reopenPosition() needs to pick the right trade.
        QVERIFY(store.closePosition(r, nullptr, &r.rowKey));
        QVERIFY(r.rowKey > 0);
        QVERIFY(store.positionExists(41) == StockSqlMng::Lookup::Missing);
        // Set up only now, so that the inserts and the closing above still commit.
        if (how == QLatin1String("commit fails"))
            QVERIFY(failCommitsAfter(QStringLiteral("INSERT"), QStringLiteral("position")));
        if (how == QLatin1String("row gone"))
            QVERIFY(StockDbFixture::exec(stockDb.databaseName(),
                                         QStringLiteral("delete from histrades where rowid = %1").arg(r.rowKey)));

        QString error;
        QCOMPARE(store.reopenPosition(r, &error), !fails);
        QVERIFY(noTransactionLeftOpen());
        std::vector<PositionRecord> closed;
        store.loadHistrades(closed);
        // Commit fails: the earlier trade and the sale both stay, 2. Committed: the sale is
        // removed, 1. Row gone: the test itself deleted the sale, 1.
        QCOMPARE(closed.size(), size_t(how == QLatin1String("commit fails") ? 2 : 1));
        QCOMPARE(closed.front().stockid, 0); // not read back; the price tells them apart
        QCOMPARE(closed.front().buyprice, 2.f);
        QCOMPARE(store.positionExists(41) == StockSqlMng::Lookup::Found, !fails);
        if (fails) {
            QVERIFY(!error.isEmpty());
            return;
        }
        store.loadPositions();
        const std::vector<PositionRecord> held = positionsNow();
        QCOMPARE(held.size(), size_t(1));
        QCOMPARE(held[0].state, 1);
        // insertPosition() does not store the break price, so reopening has to write it from the
        // record; otherwise 0 would come back.
        QCOMPARE(held[0].stopprice, 10.5f);
        QCOMPARE(held[0].sellmode, 3);
        QCOMPARE(held[0].num, 300);
    }
};
KELVANE_TEST(PositionStoreTest)

#include "tst_positionstore.moc"
