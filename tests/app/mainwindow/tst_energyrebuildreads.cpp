// The energy rebuild stores a day only when its rows were read to the end.

#include "testmain.h"

#include "energyrebuild.h"
#include "fakewebapi.h"
#include "marketfile.h"
#include "stockdbfixture.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>


class EnergyRebuildReadsTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    FakeWebApi api;

private slots:
    void initTestCase()
    {
        QVERIFY(api.listen());
        api.setRoute("api/getfile=market", 200, TestSupport::marketRecord(20240105, 500, 600, 700, 800));
    }

    // The day's rows are read by reason; the name of its last row (reason
    // "Z") cannot be read (here: it is worked out of a text that is no JSON
    // at each read), so the rows stop after "A" and "B". The day was stored
    // with those 5 rows as its whole and the old row gone; now the rebuild
    // fails on the day and keeps the old table. A day that reads (control)
    // is rebuilt with its 6 rows.
    void dayReadPartWayIsNotStored_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::newRow("a row of the day unreadable") << true;
        QTest::newRow("the day reads (control)") << false;
    }
    void dayReadPartWayIsNotStored()
    {
        QFETCH(bool, unreadable);
        const QString dbPath = StockDbFixture::create(dir.path(), false);
        QVERIFY(!dbPath.isEmpty());
        QVERIFY(StockDbFixture::exec(dbPath, "DROP TABLE limitups"));
        QVERIFY(StockDbFixture::exec(dbPath, "CREATE TABLE limitups (id integer primary key,limitupdate varchar(30),"
                                             "raw text,resons text)"));
        QVERIFY(StockDbFixture::exec(dbPath, "create index limitup_reasons on limitups(limitupdate, resons)"));
        QStringList values;
        for (const char *reason : {"A", "A", "A", "B", "B", "Z"}) {
            const bool bad = unreadable && QLatin1String(reason) == QLatin1String("Z");
            values << QStringLiteral("('2024-01-05','%1','%2')")
                          .arg(bad ? QStringLiteral("no json") : QStringLiteral(R"({"n":"甲"})"), QLatin1String(reason));
        }
        QVERIFY(StockDbFixture::exec(dbPath, "insert into limitups (limitupdate,raw,resons) values " + values.join(',')));
        QVERIFY(StockDbFixture::exec(dbPath, "ALTER TABLE limitups ADD COLUMN name text "
                                             "GENERATED ALWAYS AS (json_extract(raw, '$.n')) VIRTUAL"));
        QVERIFY(StockDbFixture::exec(dbPath, "CREATE TABLE Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),"
                                             "hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),"
                                             "hot3num INT,maxvol INT,up INT DEFAULT 0,down INT DEFAULT 0,limitupnum INT "
                                             "DEFAULT 0,limitdownnum INT DEFAULT 0)"));
        QVERIFY(StockDbFixture::exec(dbPath, "insert into Energy (total,date,hot1,hot1num) values (9,'2024-01-05','old',9)"));

        EnergyRebuildThread thread(QStringLiteral("QSQLITE"), dbPath, api.baseUrl());
        thread.setMarketTimeoutMs(5000);
        thread.start();
        QVERIFY(QTest::qWaitFor([&] { return thread.isFinished(); }, 20000));
        const QStringList rows =
            StockDbFixture::select(dbPath, QStringLiteral("SELECT date, total, hot1, hot1num FROM Energy ORDER BY date"));
        if (unreadable) {
            QCOMPARE(thread.state(), int(EnergyRebuildThread::Failed));
            QVERIFY2(thread.message().contains(QStringLiteral("2024-01-05")), qPrintable(thread.message()));
            QCOMPARE(rows, QStringList{"2024-01-05 9 old 9"});
        } else {
            QCOMPARE(thread.state(), int(EnergyRebuildThread::Finished));
            QCOMPARE(rows, QStringList{"2024-01-05 6 A 3"});
        }
    }
};
KELVANE_TEST(EnergyRebuildReadsTest)

#include "tst_energyrebuildreads.moc"
