#include "testmain.h"

#include "databaselock.h"
#include "debugcapture.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QReadLocker>
#include <QSqlQuery>
#include <QTest>
#include <QWriteLocker>

#include <memory>

namespace {

QVariant storedValue(const char *column, const QString &code)
{
    QSqlQuery q(stockDb);
    q.prepare(QStringLiteral("SELECT %1 FROM stockinfo WHERE code = ?").arg(QLatin1String(column)));
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0) : QVariant();
}

Stock dayRecord(int id, const char *code, float price)
{
    Stock s;
    s.id = id;
    s.code = QLatin1String(code);
    s.price = price;
    return s;
}

Stock dayRecord(const char *code)
{
    Stock s;
    s.code = QLatin1String(code);
    return s;
}

} // namespace

// What replaces stored stock data is whole and checked: the day's snapshot
// only with every stock's row, the running quotes only from a table that
// loaded whole, names only where the list gives one, and the stored day's
// close judged at its limit by price.
class CheckedWritesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        QVERIFY(StockSqlMng().loadStocks());
    }
    void cleanup() { daySnapshotStocks.clear(); }

    // A record whose id has no row (a new listing not inserted) or a row of
    // another stock: nothing of the day is written, and the codes are
    // named. The record without a row was dropped and the rest stored as
    // the whole day; the one on another stock's row wrote over it.
    void snapshotNeedsEveryStocksRow_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("stored");
        QTest::newRow("its own row (control)") << 3 << false << true;
        QTest::newRow("no row for its id") << 20 << false << false;
        QTest::newRow("the row of another stock") << 2 << false << false;
        // A failed read of the rows is no stock missing: a failure, named
        // as none.
        QTest::newRow("the rows cannot be read") << 3 << true << false;
    }
    void snapshotNeedsEveryStocksRow()
    {
        QFETCH(int, id);
        QFETCH(bool, locked);
        QFETCH(bool, stored);
        daySnapshotStocks = {dayRecord(1, "600000", 11.0f), dayRecord(id, id == 3 ? "300750" : "301999", 30.0f)};
        QStringList missing{QStringLiteral("left over")};
        {
            std::unique_ptr<DatabaseLock> held;
            if (locked) {
                held = std::make_unique<DatabaseLock>(stockDb.databaseName(), stockDb);
                QVERIFY(held->locked);
            }
            QCOMPARE(StockSqlMng().saveRealtime(&missing), stored);
        }
        QCOMPARE(missing, stored || locked ? QStringList() : QStringList{QStringLiteral("301999")});
        QCOMPARE(storedValue("price", QStringLiteral("600000")).toFloat(), stored ? 11.0f : 10.0f);
        QCOMPARE(storedValue("price", QStringLiteral("000001")).toFloat(), 2.35f);
    }

    // The reload after the day was stored meets another program's lock: the
    // table keeps the day before's values (600000 opened +10.00 %) while the
    // file holds the new day's (+5.00 %). The running quotes are not written
    // from it; they wrote the old openinc over the day's. A reload that
    // reads (control) is written.
    void quotesOfATableNotWhole_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("reload locked") << true;
        QTest::newRow("reload free (control)") << false;
    }
    void quotesOfATableNotWhole()
    {
        QFETCH(bool, locked);
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(), "update stockinfo set openinc = 5 where id = 1"));
        {
            std::unique_ptr<DatabaseLock> held;
            if (locked) {
                held = std::make_unique<DatabaseLock>(stockDb.databaseName(), stockDb);
                QVERIFY(held->locked);
            }
            QCOMPARE(StockSqlMng().loadStocks(), !locked);
        }
        QCOMPARE(stockTableIsWhole(), !locked);
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.at(QStringLiteral("000001")).currentPrice = 2.40f;
        }
        DebugCapture log;
        QCOMPARE(StockSqlMng().savePrices(), !locked);
        QCOMPARE(log.contains(QStringLiteral("the stock table did not load whole")), locked);
        QCOMPARE(storedValue("openinc", QStringLiteral("600000")).toFloat(), 5.0f);
        // The quote's own column (the stored close stays the stored day's).
        QCOMPARE(storedValue("quoteprice", QStringLiteral("000001")).toFloat(), locked ? 0.f : 2.40f);
        QCOMPARE(storedValue("price", QStringLiteral("000001")).toFloat(), 2.35f);
    }

    // A code list entry without a name still lists its stock, under the
    // name it has; the ST stock keeps its ST name and stays out of the
    // table. Renamed to "", it came back as an ordinary, nameless stock.
    void renamingKeepsTheNamesTheListLacks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("againNameless"); // each code once more, without a name
        QTest::newRow("named (control)") << "新名" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "  " << false;
        QTest::newRow("named, then again without a name") << "新名" << true;
    }
    void renamingKeepsTheNamesTheListLacks()
    {
        QFETCH(QString, name);
        QFETCH(bool, againNameless);
        const bool named = !name.trimmed().isEmpty();
        daySnapshotStocks.clear();
        for (const char *code : {"600000", "000001", "600005"}) {
            daySnapshotStocks.push_back(dayRecord(code));
            daySnapshotStocks.back().name = named ? name + QLatin1String(code) : name;
        }
        if (againNameless) {
            for (const char *code : {"600000", "000001", "600005"})
                daySnapshotStocks.push_back(dayRecord(code));
        }
        QVERIFY(StockSqlMng().rematchNames());
        QCOMPARE(storedValue("name", QStringLiteral("600000")).toString(),
                 named ? QStringLiteral("新名600000") : QStringLiteral("浦发银行"));
        QCOMPARE(storedValue("name", QStringLiteral("000001")).toString(),
                 named ? QStringLiteral("新名000001") : QStringLiteral("平安银行"));
        QCOMPARE(storedValue("name", QStringLiteral("600005")).toString(),
                 named ? QStringLiteral("新名600005") : QStringLiteral("ST钢铁"));
        QCOMPARE(storedValue("name", QStringLiteral("300750")).toString(), QStringLiteral("-"));
        QVERIFY(StockSqlMng().loadStocks());
        QReadLocker lock(&stockTableLock);
        QCOMPARE(stockMap.count(QStringLiteral("600005")), size_t(named ? 1 : 0));
    }

    // A listing inserted on its first day as "N新股" keeps that mark, and
    // with it no price limits, until the new-stock list names it again:
    // then it takes the name given ("C新股" on the days after, the name
    // proper later). Names without the mark, and a list entry without a
    // name or of another code, change nothing (controls).
    void newListingsTakeTheirNameFromTheList_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("listedCode");
        QTest::addColumn<QString>("listedName");
        QTest::addColumn<QString>("after");
        QTest::newRow("N, listed as C") << "N新股" << "301999" << "C新股" << "C新股";
        QTest::newRow("C, listed by its name") << "C新股" << "301999" << "新股" << "新股";
        QTest::newRow("no mark (control)") << "新股" << "301999" << "新股改" << "新股";
        QTest::newRow("a name of its own (control)") << "NBA体育" << "301999" << "体育" << "NBA体育";
        QTest::newRow("listed without a name (control)") << "N新股" << "301999" << "" << "N新股";
        QTest::newRow("listed under another code (control)") << "N新股" << "301998" << "C新股" << "N新股";
    }
    void newListingsTakeTheirNameFromTheList()
    {
        QFETCH(QString, stored);
        QFETCH(QString, listedCode);
        QFETCH(QString, listedName);
        QFETCH(QString, after);
        StockDbFixture::Row row;
        row.id = 20;
        row.code = QStringLiteral("301999");
        row.name = stored;
        QVERIFY(StockDbFixture::addRows(stockDb.databaseName(), {row}));
        Stock listed = dayRecord(listedCode.toLatin1().constData());
        listed.id = 20;
        listed.name = listedName;
        Stock fresh = dayRecord("301888");
        fresh.id = 21;
        fresh.name = QStringLiteral("N另股");
        QVERIFY(StockSqlMng().insertStocks({listed, fresh}, 20));
        QCOMPARE(storedValue("name", QStringLiteral("301999")).toString(), after);
        QCOMPARE(storedValue("name", QStringLiteral("301888")).toString(), QStringLiteral("N另股"));
    }

    // A low price closes at its limit below 9.9 %: 1.94 to 2.13 is +9.79 %,
    // and the limit from 1.94 is 2.13. Judged by the change alone it was not
    // marked after a reload. The limit-down likewise; a cent short is not at
    // the limit (control), nor is a change that reaches the band without
    // the price, which the change still marks (control).
    void storedCloseAtItsLimit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("inc");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::newRow("1.94 to 2.13, +9.79 %") << "600201" << 1.94f << 2.13f << 9.79f << true << false;
        QTest::newRow("1.94 to 2.12, a cent short (control)") << "600202" << 1.94f << 2.12f << 9.28f << false << false;
        QTest::newRow("1.94 to 1.75, -9.79 %") << "600203" << 1.94f << 1.75f << -9.79f << false << true;
        QTest::newRow("30: 1.94 to 2.33, +20.10 % (control)") << "300204" << 1.94f << 2.33f << 20.10f << true << false;
        QTest::newRow("no previous close, +9.95 % (control)") << "600205" << 0.0f << 11.0f << 9.95f << true << false;
    }
    void storedCloseAtItsLimit()
    {
        QFETCH(QString, code);
        QFETCH(float, preclose);
        QFETCH(float, price);
        QFETCH(float, inc);
        QFETCH(bool, up);
        QFETCH(bool, down);
        const QString path = openFreshStockDb(false);
        StockDbFixture::Row r;
        r.id = 1;
        r.code = code;
        r.name = QStringLiteral("低价股份");
        r.price = price;
        r.preclose = preclose;
        r.inc = inc;
        QVERIFY(StockDbFixture::addRows(path, {r}));
        QVERIFY(StockSqlMng().loadStocks());
        QReadLocker lock(&stockTableLock);
        const Stock &s = stockMap.at(code);
        QCOMPARE(s.atLimitUp, up);
        QCOMPARE(s.atLimitDown, down);
    }
};
KELVANE_TEST(CheckedWritesTest)

#include "tst_checkedwrites.moc"
