/*
 * Exercises the writing side of StockSqlMng against a real SQLite file: opening and upgrading it,
 * inserting new stocks, rebuilding and renaming stockinfo, and using it from another thread. Each
 * test starts with openFreshStockDb, which leaves the global stockDb open on a new file, then
 * calls the store and reads the outcome back with plain SQL through the helpers below.
 * daySnapshotStocks is the global input of the rebuild and the renaming, so a test fills it before
 * the call and cleanup empties it. Several tests also probe that no transaction stayed open, since
 * that would spoil the next write on the shared connection.
 */
#include "testmain.h"

#include "databaselock.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTimer>
#include <QTest>

#include <memory>

namespace {

// Field 1 of a table_info row is the column name, and the rows come in table order, so callers can
// compare the whole list. A missing table gives an empty list, not an error.
QStringList columnsOfStockInfo()
{
    QStringList names;
    QSqlQuery q(stockDb);
    q.exec(QStringLiteral("PRAGMA table_info(stockinfo)"));
    while (q.next())
        names << q.value(1).toString();
    return names;
}

QString nameOfId(int id)
{
    QSqlQuery q(stockDb);
    q.prepare(QStringLiteral("select name from stockinfo where id = ?"));
    q.addBindValue(id);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// A failed query gives -1, so a missing table does not pass for an empty one.
int rowCount()
{
    QSqlQuery q(stockDb);
    return q.exec(QStringLiteral("select count(*) from stockinfo")) && q.next() ? q.value(0).toInt() : -1;
}

// True when no transaction is left open on stockDb.
bool noOpenTransaction()
{
    // SQLite refuses a transaction inside another on the same connection, so a refused begin shows
    // that one is still open.
    if (!stockDb.transaction())
        return false;
    // Ends the transaction the probe itself began; otherwise the next check would find that one.
    stockDb.rollback();
    return true;
}

// The price goes into currentPrice, while price keeps its default, so a test can tell which of the
// two a rebuild stores. 12.5 has an exact binary form and comes back from the database unchanged.
Stock snapshotStock(int id, const QString &code, const QString &name)
{
    Stock s;
    s.id = id;
    s.code = code;
    s.name = name;
    s.currentPrice = 12.5f;
    s.industry = QStringLiteral("银行");
    return s;
}

} // namespace

class StockDatabaseTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test and every data row, also when a check has failed and returned early,
    // so no snapshot reaches a test that expects an empty one.
    void cleanup() { daySnapshotStocks.clear(); }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void openDatabaseUsesTheProgramFolder()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        // The main thread's connection has this fixed name; otherThreadsUseTheirOwnConnection
        // relies on it to tell the connections apart.
        QCOMPARE(stockDb.connectionName(), QStringLiteral("stock_connection"));
        QCOMPARE(stockDb.databaseName(), appDirPath + QStringLiteral("/data/nvtinfo.sq"));
        QVERIFY(stockDb.isOpen());
    }

    void pinyinColumnIsAddedOnce()
    {
        const QString path = openFreshStockDb(false);
        // The table is swapped while the store is closed, so the openDatabase below is the call
        // that meets the old layout.
        StockSqlMng::closeDatabase();
        // An older table without the column.
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("drop table stockinfo")));
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("create table stockinfo(id integer primary key,code varchar(20),name varchar(20))")));
        StockSqlMng store;
        store.openDatabase();
        // The column is there before addPinyinColumn is called directly, so opening does the
        // upgrade by itself. It is added at the end and the older columns keep their places.
        QCOMPARE(columnsOfStockInfo(), (QStringList{"id", "code", "name", "pinying"}));
        store.openDatabase();
        // A column that is already there counts as success, and nothing is added.
        QVERIFY(StockSqlMng::addPinyinColumn(stockDb));
        QCOMPARE(columnsOfStockInfo(), (QStringList{"id", "code", "name", "pinying"}));
    }

    void pinyinColumnInCapitalsCounts()
    {
        const QString path = openFreshStockDb(false);
        StockSqlMng::closeDatabase();
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("drop table stockinfo")));
        // SQLite ignores case in column names, so adding pinying next to PINYING would fail as a
        // duplicate. The search for the column has to ignore case too.
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("create table stockinfo(id integer primary key,PINYING text)")));
        StockSqlMng().openDatabase();
        QVERIFY(StockSqlMng::addPinyinColumn(stockDb));
        QCOMPARE(columnsOfStockInfo(), (QStringList{"id", "PINYING"}));
    }

    void addPinyinColumnWithoutTableFails()
    {
        const QString path = openFreshStockDb(false);
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("drop table stockinfo")));
        // False means that the column could not be provided, unlike the case where it already
        // exists.
        QVERIFY(!StockSqlMng::addPinyinColumn(stockDb));
    }

    void tableExistsBindsTheName()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        QSqlQuery q(stockDb);
        QVERIFY(StockSqlMng::tableExists(q, QStringLiteral("stockinfo")));
        QVERIFY(StockSqlMng::tableExists(q, QStringLiteral("position")));
        QVERIFY(!StockSqlMng::tableExists(q, QStringLiteral("nosuchtable")));
        // Pasted into the SQL text, this name would close the quote and make the condition true
        // for every table. As a bound value it is only a name that no table has.
        QVERIFY(!StockSqlMng::tableExists(q, QStringLiteral("x' or '1'='1")));
    }

    void maxStockId()
    {
        QVERIFY(!openFreshStockDb(false).isEmpty());
        StockSqlMng store;
        // An empty table has a largest id of 0, which leaves -1 free to mean that the id could not
        // be read.
        QCOMPARE(store.maxStockId(), 0);
        QVERIFY(!openFreshStockDb().isEmpty());
        // Ten rows with a largest id of 11: the ids have gaps, so a row count would be the wrong
        // answer.
        QCOMPARE(store.maxStockId(), 11);
    }

    // A largest id that cannot be read (another connection holds the
    // file's lock) is no empty table: -1, and a batch given no known
    // largest id writes nothing. A free file (control) answers.
    void maxStockIdOfALockedFile_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("locked by another connection") << true;
        QTest::newRow("free") << false;
    }
    void maxStockIdOfALockedFile()
    {
        QFETCH(bool, locked);
        const QString path = openFreshStockDb();
        QVERIFY(!path.isEmpty());
        StockSqlMng store;
        {
            // The lock ends with this block. The insert further down meets a free file in both
            // cases, so a refusal there comes from the -1 and not from the lock.
            std::unique_ptr<DatabaseLock> held;
            if (locked) {
                held = std::make_unique<DatabaseLock>(path, stockDb);
                QVERIFY(held->locked);
            }
            QCOMPARE(store.maxStockId(), locked ? -1 : 11);
        }
        // What the new-stock step would do with that answer.
        const int maxId = locked ? -1 : 11;
        // Id 40 is above 11 and is written. It is above -1 as well, so the store must refuse the
        // unknown bound itself instead of just comparing ids.
        QCOMPARE(store.insertStocks({snapshotStock(40, QStringLiteral("603040"), QStringLiteral("新股"))}, maxId),
                 !locked);
        QCOMPARE(nameOfId(40), locked ? QStringLiteral("<none>") : QStringLiteral("新股"));
        QVERIFY(noOpenTransaction());
    }

    void insertStocksWithNothingNew()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng store;
        // An empty batch is a success.
        QVERIFY(store.insertStocks({}, 11));
        // Id 3 is not above the bound of 11, so it is passed over without an error and the table
        // keeps its ten rows.
        QVERIFY(store.insertStocks({snapshotStock(3, QStringLiteral("300750"), QStringLiteral("宁德时代"))}, 11));
        QVERIFY(noOpenTransaction());
        QCOMPARE(rowCount(), 10);
    }

    void insertStocksKeepsIdsAndNames()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng store;
        // The new ids come out of order, so the store may not assume a sorted batch. The
        // apostrophes would break a statement that had the name pasted into it.
        const std::vector<Stock> fresh{
            snapshotStock(9, QStringLiteral("002009"), QStringLiteral("旧的")), // not new
            snapshotStock(40, QStringLiteral("603040"), QStringLiteral("O'Neil's 股份")),
            snapshotStock(35, QStringLiteral("301035"), QStringLiteral("新股")),
        };
        QVERIFY(store.insertStocks(fresh, 11));
        QVERIFY(noOpenTransaction());
        QCOMPARE(nameOfId(40), QStringLiteral("O'Neil's 股份"));
        QCOMPARE(nameOfId(35), QStringLiteral("新股"));
        // The batch carried another name for id 9, but only ids above the bound are written, so
        // the stored name stays.
        QCOMPARE(nameOfId(9), QStringLiteral("跌停股份"));
        QCOMPARE(store.maxStockId(), 40);
    }

    void insertStocksIsAllOrNothing()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng store;
        // maxId too low: id 11 is taken, so the batch fails and 20 is not kept.
        const std::vector<Stock> fresh{snapshotStock(20, QStringLiteral("600020"), QStringLiteral("二十")),
                                       snapshotStock(11, QStringLiteral("300011"), QStringLiteral("重复"))};
        // With a bound of 5 both stocks count as new. 20 goes in first, 11 clashes with its
        // existing row, and the rollback must take 20 out again.
        QVERIFY(!store.insertStocks(fresh, 5));
        QVERIFY(noOpenTransaction());
        QCOMPARE(nameOfId(20), QStringLiteral("<none>"));
        QCOMPARE(nameOfId(11), QStringLiteral("创业电池"));

        // An id no quote can carry would be a row every load refuses.
        QVERIFY(!store.insertStocks({snapshotStock(20, QStringLiteral("600020"), QStringLiteral("二十")),
                                     snapshotStock(70000, QStringLiteral("600070"), QStringLiteral("七万"))},
                                    11));
        // 70000 does not fit the 16 bits of a quote's id, whose largest value is 65535. The good
        // stock ahead of it is dropped with it.
        QCOMPARE(nameOfId(20), QStringLiteral("<none>"));
        QCOMPARE(rowCount(), 10);
    }

    void rebuildKeepsExtraColumnsAndSnapshotIds()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        // Taken before the rebuild, so the comparison below shows that no column was lost, added
        // or moved.
        const QStringList columns = columnsOfStockInfo();
        // Ids with gaps: a rebuild that numbered its rows afresh would give 1, 2, 3 and no longer
        // match the ids in the quotes.
        daySnapshotStocks = {snapshotStock(5, QStringLiteral("600005"), QStringLiteral("五")),
                             snapshotStock(7, QStringLiteral("600007"), QStringLiteral("七")),
                             snapshotStock(9, QStringLiteral("600009"), QStringLiteral("九"))};
        StockSqlMng store;
        QSignalSpy progress(&store, &StockSqlMng::curprocess);
        QSignalSpy tips(&store, &StockSqlMng::showtips);
        QVERIFY(store.rebuildStockInfo());
        QCOMPARE(columnsOfStockInfo(), columns);
        QCOMPARE(rowCount(), 3);
        QCOMPARE(nameOfId(7), QStringLiteral("七"));
        QCOMPARE(nameOfId(1), QStringLiteral("<none>"));
        QCOMPARE(progress.count(), 3);
        // The percentage is a whole number rounded down: 1 of 3 is 33, 2 of 3 is 66, and the last
        // stock gives 100.
        QCOMPARE(progress.at(0).at(0).toInt(), 33);
        QCOMPARE(progress.at(1).at(0).toInt(), 66);
        QCOMPARE(progress.at(2).at(0).toInt(), 100);
        QCOMPARE(progress.at(2).at(1).toString(), QStringLiteral("九"));
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("股票信息表创建成功！"));
        QSqlQuery q(stockDb);
        // Reads the price column, which the rebuild fills from the snapshot's currentPrice.
        QVERIFY(q.exec(QStringLiteral("select price, industry from stockinfo where id = 5")) && q.next());
        QCOMPARE(q.value(0).toFloat(), 12.5f);
        QCOMPARE(q.value(1).toString(), QStringLiteral("银行"));
    }

    void rebuildCreatesAMissingTableTheWritersCanUse()
    {
        const QString path = openFreshStockDb();
        // With the table gone there is no layout to copy, so the rebuild has to create the columns
        // on its own.
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("drop table stockinfo")));
        daySnapshotStocks = {snapshotStock(3, QStringLiteral("600003"), QStringLiteral("三")),
                             snapshotStock(0, QStringLiteral("600004"), QStringLiteral("无号"))};
        StockSqlMng store;
        QVERIFY(store.rebuildStockInfo());
        const QStringList columns = columnsOfStockInfo();
        // The snapshot helper sets none of these, yet the new table must have them. On a failure
        // QVERIFY2 prints the missing column's name.
        for (const char *c : {"pinying", "profit", "whitetype", "bigkline", "fightmode", "lastinc"})
            QVERIFY2(columns.contains(QLatin1String(c)), c);
        QCOMPARE(nameOfId(3), QStringLiteral("三"));
        QCOMPARE(nameOfId(4), QStringLiteral("无号")); // no id of its own: the next free one
        // Loading reads the new table through the store's own query, so the created layout must
        // suit the reader as well as the writers.
        store.loadStocks();
        QCOMPARE(stockList.size(), size_t(2));
    }

    // Nothing to rebuild from, or a stock whose id no quote can carry (the
    // load would refuse its row): the old rows stay.
    void rebuildRefusesABrokenSnapshot_data()
    {
        QTest::addColumn<int>("id");
        QTest::newRow("empty snapshot") << 0;
        QTest::newRow("an id beyond the bound") << 70000;
    }
    void rebuildRefusesABrokenSnapshot()
    {
        QFETCH(int, id);
        QVERIFY(!openFreshStockDb().isEmpty());
        // The id 0 of the first data row leaves the snapshot empty. Otherwise a good stock stands
        // before the bad one, so a rebuild that fails part-way would show in the row count.
        if (id > 0)
            daySnapshotStocks = {snapshotStock(5, QStringLiteral("600005"), QStringLiteral("五")),
                                 snapshotStock(id, QStringLiteral("600070"), QStringLiteral("七万"))};
        StockSqlMng store;
        QSignalSpy tips(&store, &StockSqlMng::showtips);
        QVERIFY(!store.rebuildStockInfo());
        QCOMPARE(rowCount(), 10);
        QCOMPARE(tips.count(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("股票信息表创建失败！"));
        // Through the slot as well.
        QVERIFY(QMetaObject::invokeMethod(&store, "sqlcommand", Q_ARG(int, 0)));
        QCOMPARE(rowCount(), 10);
    }

    void rematchNames()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        // The snapshot ids are 0 here, because the renaming finds its rows by code.
        daySnapshotStocks = {snapshotStock(0, QStringLiteral("600000"), QStringLiteral("浦发新")),
                             snapshotStock(0, QStringLiteral("600005"), QStringLiteral("钢铁复牌")),
                             snapshotStock(0, QStringLiteral("688999"), QStringLiteral("不在库里"))};
        StockSqlMng store;
        QSignalSpy progress(&store, &StockSqlMng::curprocess);
        QVERIFY(store.rematchNames());
        QVERIFY(noOpenTransaction());
        QCOMPARE(nameOfId(1), QStringLiteral("浦发新"));
        QCOMPARE(nameOfId(5), QStringLiteral("钢铁复牌"));
        // A stock that the snapshot lacks is renamed to "-", which loadStocks skips.
        QCOMPARE(nameOfId(2), QStringLiteral("-"));
        // 688999 has no row, and the renaming does not add one.
        QCOMPARE(rowCount(), 10);
        // Progress counts the snapshot's records, the one without a row included.
        QCOMPARE(progress.count(), 3);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        store.loadStocks();
        // Only the two matched stocks load; the other eight rows are now named "-".
        QCOMPARE(codesOfLoaded(), (QStringList{"600000", "600005"}));
    }

    // Writes made from the event loop while the names are matched are their
    // own: they stay when the renaming fails and rolls back, and a
    // transaction begun there works.
    void rematchNamesLeavesOtherWritesAlone_data()
    {
        QTest::addColumn<bool>("renamingFails");
        QTest::newRow("renaming succeeds") << false;
        QTest::newRow("renaming fails after the write") << true;
    }
    void rematchNamesLeavesOtherWritesAlone()
    {
        QFETCH(bool, renamingFails);
        QVERIFY(!openFreshStockDb().isEmpty());
        QSqlQuery q(stockDb);
        // Lets the database itself refuse one name. RAISE(ABORT) undoes only the failing
        // statement, so names already written go back only if the renaming rolls its transaction
        // back.
        QVERIFY(q.exec(QStringLiteral(
            "CREATE TRIGGER refuse_name BEFORE UPDATE OF name ON stockinfo "
            "WHEN NEW.name = '坏名字' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        daySnapshotStocks = {snapshotStock(0, QStringLiteral("600000"), QStringLiteral("浦发新")),
                             snapshotStock(0, QStringLiteral("000001"),
                                           renamingFails ? QStringLiteral("坏名字") : QStringLiteral("平安新")),
                             snapshotStock(0, QStringLiteral("300750"), QStringLiteral("宁德新"))};
        StockSqlMng store;
        QSignalSpy progress(&store, &StockSqlMng::curprocess);
        bool inserted = false, ownTransaction = false;
        // A click handled while the first record's progress is shown.
        connect(&store, &StockSqlMng::curprocess, this, [&](int percent) {
            // Three records report 33, 66 and 100, so only the first one sets the timer and the
            // two orders are inserted once.
            if (percent > 50)
                return;
            // A zero timer waits for the event loop. The writes therefore run only if rematchNames
            // handles events between its records; if it did not, both flags would still be false
            // below.
            QTimer::singleShot(0, this, [&] {
                PositionRecord p;
                p.orderid = 77;
                p.stockid = 2;
                inserted = StockSqlMng().insertPosition(p);
                p.orderid = 78;
                // This begin would fail if the renaming held a transaction open on the shared
                // connection while it handles events.
                ownTransaction = stockDb.transaction() && StockSqlMng().insertPosition(p) && stockDb.commit();
            });
        });

        QCOMPARE(store.rematchNames(), !renamingFails);
        QVERIFY(inserted);
        QVERIFY(ownTransaction);
        QVERIFY(noOpenTransaction());
        // Order 77 was written without a transaction of its own, so it would vanish in the failing
        // case if the renaming's transaction had been around it.
        QVERIFY(StockSqlMng().positionExists(77) == StockSqlMng::Lookup::Found);
        QVERIFY(StockSqlMng().positionExists(78) == StockSqlMng::Lookup::Found);
        QCOMPARE(progress.count(), 3);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(progress.first().at(1).toString(), QStringLiteral("浦发新"));
        // All names or none.
        QCOMPARE(nameOfId(1), renamingFails ? QStringLiteral("浦发银行") : QStringLiteral("浦发新"));
        QCOMPARE(nameOfId(2), renamingFails ? QStringLiteral("平安银行") : QStringLiteral("平安新"));
        // Id 4 is not in the snapshot. Its change to "-" belongs to the same all-or-nothing step
        // as the new names.
        QCOMPARE(nameOfId(4), renamingFails ? QStringLiteral("科创金融") : QStringLiteral("-"));
    }

    void rematchNamesRefusesAnEmptySnapshot()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng store;
        // Without this refusal an empty snapshot would match nothing and every stock would be
        // renamed to "-".
        QVERIFY(!store.rematchNames());
        QVERIFY(noOpenTransaction());
        QCOMPARE(nameOfId(2), QStringLiteral("平安银行"));
    }

    void otherThreadsUseTheirOwnConnection()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        QThread worker;
        // The thread's name becomes part of its connection's name, which is checked below.
        worker.setObjectName(QStringLiteral("dbworker"));
        QString connection;
        int maxId = -1;
        QObject context;
        // The invoked function runs in the thread its context object belongs to, so both store
        // calls below happen on the worker.
        context.moveToThread(&worker);
        worker.start();
        // The blocking call returns only when the function is done, so it may write to these
        // locals by reference and they can be read afterwards without a lock.
        QMetaObject::invokeMethod(&context, [&] {
            connection = StockSqlMng::database().connectionName();
            maxId = StockSqlMng().maxStockId();
        }, Qt::BlockingQueuedConnection);
        worker.quit();
        QVERIFY(worker.wait(5000));
        QCOMPARE(maxId, 11);
        QVERIFY(connection.startsWith(QLatin1String("stock_dbworker_")));
        QVERIFY(!QSqlDatabase::contains(connection)); // gone with its thread
        QCOMPARE(StockSqlMng::database().connectionName(), QStringLiteral("stock_connection"));
    }

private:
    // Keeps the order of stockList, so a comparison checks the sequence as well as the members.
    static QStringList codesOfLoaded()
    {
        QStringList codes;
        for (const Stock *s : stockList)
            codes << s->code;
        return codes;
    }
};
KELVANE_TEST(StockDatabaseTest)

#include "tst_stockdatabase.moc"
