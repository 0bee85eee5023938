/*
 * Checks the rebuild of the Energy table from the limitups rows, plus the breadth counts that come
 * from a market file served by a fake web API. The first class runs the rebuild thread directly on
 * its own SQLite database. The second starts it through the main window and checks the messages
 * the user gets. Tests follow one path: fill the database with raw SQL, set the market route, run
 * to the end, then compare the whole table as text through energyRows. The insert helper and the
 * old table definition serve both classes.
 */
#include "testmain.h"

#include "energyrebuild.h"
#include "fakewebapi.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketfile.h"
#include "netcomm.h"
#include "progresswindow.h"
#include "stockdbfixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <memory>

namespace {

using TestSupport::marketRecord;

// Repeats one row count times in a single INSERT, so count is the number the rebuild should find
// for that reason. It must be at least 1, or nothing follows "values" and the SQL is refused. The
// texts go in unescaped, so they must hold no single quote.
QString limitupInsert(const QString &date, const QString &name, const QString &reason, int count)
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << QStringLiteral("('%1','%2','%3')").arg(date, name, reason);
    return QStringLiteral("insert into limitups (limitupdate,name,resons) values ") + values.join(',');
}

// There is no IF NOT EXISTS, so this can run only while the database has no Energy table yet;
// tests that skip it leave the table to the rebuild. Inserts that leave out maxvol are fine, as
// energyRows does not read it.
const char *const oldEnergy =
    "CREATE TABLE Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,"
    "hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,down INT DEFAULT 0,"
    "limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)";

// Rows of Energy as "date total hot1 hot1num hot2 hot2num hot3 hot3num up down limitupnum limitdownnum".
QStringList energyRows(const QString &dbPath)
{
    // The list stays empty when the database does not open or has no Energy table, so an empty
    // result does not tell these from a table without rows.
    QStringList rows;
    {
        // The connection and the query live in this inner block because both must be gone before
        // removeDatabase runs; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("energy_probe"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT date,total,hot1,hot1num,hot2,hot2num,hot3,hot3num,up,down,limitupnum,"
                                  "limitdownnum FROM Energy ORDER BY date"));
            while (q.next()) {
                QStringList fields;
                // 12 is the number of columns in the SELECT above and has to change with it. A
                // NULL turns into an empty text, which shows up as two blanks in a row.
                for (int i = 0; i < 12; ++i)
                    fields << q.value(i).toString();
                rows << fields.join(' ');
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("energy_probe"));
    return rows;
}

} // namespace

// The rebuild thread on a database and a web API of its own.
class EnergyRebuildThreadTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString dbPath;
    FakeWebApi api;

    // Waits with qWaitFor, which keeps this thread's events running, and hands the finished thread
    // to the caller to read its state and message. A timeout only warns: the caller's own state
    // check then has to fail the test. The market timeout of 5 s stays well under the 20 s allowed
    // here.
    std::unique_ptr<EnergyRebuildThread> run()
    {
        auto thread = std::make_unique<EnergyRebuildThread>(QStringLiteral("QSQLITE"), dbPath, api.baseUrl());
        thread->setMarketTimeoutMs(5000);
        thread->start();
        if (!QTest::qWaitFor([&] { return thread->isFinished(); }, 20000))
            qWarning("the rebuild did not finish in time");
        return thread;
    }

private slots:
    void initTestCase() { QVERIFY(api.listen()); }
    void init()
    {
        // init runs before every data row too, so each one needs a database without the rows of
        // the one before.
        dbPath = StockDbFixture::create(dir.path(), false);
        QVERIFY(!dbPath.isEmpty());
        api.clearRoutes();
        // Tests that set no route of their own get this record, dated 2024-01-05. Its counts do
        // not divide evenly by 100, so the expected 1234 6543 45 2 also shows that the remainder
        // is dropped.
        api.setRoute("api/getfile=market", 200, marketRecord(20240105, 123456, 654300, 4599, 250));
    }

    // Reasons counted without ST names, "其他" never a hot reason, ties in
    // locale order; the market record's counts divided by 100.
    void daysAndBreadth()
    {
        // For 2024-01-05 the total is 5 + 5 + 9 = 19: "其他" counts there although it is never a hot
        // reason. The six ST rows, in upper and lower case, count nowhere; with them A would have
        // 11 and no longer tie with B.
        for (const QString &sql :
             {limitupInsert("2024-01-05", "甲", "B", 5), limitupInsert("2024-01-05", "乙", "A", 5),
              limitupInsert("2024-01-05", "丙", "其他", 9), limitupInsert("2024-01-05", "*ST丁", "A", 4),
              limitupInsert("2024-01-05", "st戊", "A", 2), limitupInsert("2024-01-04", "ST己", "C", 3),
              limitupInsert("2024-01-03", "庚", "C", 2)})
            QVERIFY2(StockDbFixture::exec(dbPath, sql), qPrintable(sql));
        const auto thread = run();
        QCOMPARE(thread->state(), int(EnergyRebuildThread::Finished));
        QVERIFY(!thread->breadthFailed());
        // The ST-only day has no row.
        QCOMPARE(thread->insertedRows(), 2);
        // Only the day the market record names gets its counts; 2024-01-03 keeps zeros. A reason
        // slot with nothing to fill it reads "无数据 0".
        QCOMPARE(energyRows(dbPath), (QStringList{"2024-01-03 2 C 2 无数据 0 无数据 0 0 0 0 0",
                                                  "2024-01-05 19 A 5 B 5 无数据 0 1234 6543 45 2"}));
    }

    // Without the market file the days keep the breadth they had; an error
    // object in its place is no file either, however long it is.
    void failedMarketFileKeepsTheStoredCounts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("row");
        QTest::newRow("a record (control)") << 200 << marketRecord(20240105, 500, 600, 700, 800) << false
                                            << "2024-01-05 2 A 2 无数据 0 无数据 0 5 6 7 8";
        // Only the last four figures are the old ones. The total and the hot reason are rebuilt
        // even when the market file fails.
        const QString kept = "2024-01-05 2 A 2 无数据 0 无数据 0 100 200 30 4";
        QTest::newRow("not found") << 404 << QByteArray(R"({"error":"Not Found"})") << true << kept;
        QTest::newRow("another error object") << 200 << QByteArray(R"({"error":"Internal Server Error"})") << true
                                              << kept;
        QTest::newRow("an HTML page") << 200 << QByteArray("<html><body><h1>502 Bad Gateway</h1></body></html>")
                                      << true << kept;
        QTest::newRow("an error object over 4096 bytes")
            << 200 << QByteArray(QByteArray("{\"error\":\"Internal Server Error\",\"trace\":\"") + QByteArray(5000, 'x') + "\"}")
            << true << kept;
    }
    void failedMarketFileKeepsTheStoredCounts()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, failed);
        QFETCH(QString, row);
        QVERIFY(StockDbFixture::exec(dbPath, limitupInsert("2024-01-05", "甲", "A", 2)));
        QVERIFY(StockDbFixture::exec(dbPath, oldEnergy));
        // Total 9 and reason "old" differ from what the rebuild works out (2 and A), so a row left
        // untouched cannot pass for a rebuilt one.
        QVERIFY(StockDbFixture::exec(dbPath, "insert into Energy (total,date,hot1,up,down,limitupnum,limitdownnum) "
                                             "values (9,'2024-01-05','old',100,200,30,4)"));
        api.setRoute("api/getfile=market", status, body);
        const auto thread = run();
        // A failed market file does not fail the rebuild: the state is Finished either way, and
        // breadthFailed alone tells the difference.
        QCOMPARE(thread->state(), int(EnergyRebuildThread::Finished));
        QCOMPARE(thread->breadthFailed(), failed);
        QCOMPARE(energyRows(dbPath), QStringList{row});
    }

    // A write the table refuses: a day row fails the rebuild and keeps the
    // old table whole; a day's counts keep every day's stored counts.
    void refusedWritesKeepTheStoredRows_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("rows");
        // 2024-01-04 has no stored row to take counts from and is not the market record's day, so
        // its counts are zeros.
        const QStringList rebuilt{"2024-01-04 2 B 2 无数据 0 无数据 0 0 0 0 0",
                                  "2024-01-05 2 A 2 无数据 0 无数据 0 1234 6543 45 2"};
        QTest::newRow("none (control)") << QString() << int(EnergyRebuildThread::Finished) << QString() << rebuilt;
        // The insert for 2024-01-04 is not refused, yet that day must be missing afterwards: one
        // refused day undoes the days already written.
        QTest::newRow("a day row") << "BEFORE INSERT ON Energy WHEN NEW.date = '2024-01-05'"
                                   << int(EnergyRebuildThread::Failed) << "2024-01-05 的能量流转写入失败，已保留原有能量流转"
                                   << QStringList{"2024-01-05 9 old 9 无数据 0 无数据 0 100 200 30 4"};
        // This fires only for an UPDATE that sets up, so the day rows still go in. The kept 100
        // 200 30 4 must therefore reach the new row by some way other than such an UPDATE.
        QTest::newRow("a day's counts") << "BEFORE UPDATE OF up ON Energy" << int(EnergyRebuildThread::Finished)
                                        << QString()
                                        << QStringList{"2024-01-04 2 B 2 无数据 0 无数据 0 0 0 0 0",
                                                       "2024-01-05 2 A 2 无数据 0 无数据 0 100 200 30 4"};
    }
    void refusedWritesKeepTheStoredRows()
    {
        QFETCH(QString, trigger);
        QFETCH(int, state);
        QFETCH(QString, message);
        QFETCH(QStringList, rows);
        QVERIFY(StockDbFixture::exec(dbPath, limitupInsert("2024-01-05", "甲", "A", 2)));
        QVERIFY(StockDbFixture::exec(dbPath, limitupInsert("2024-01-04", "乙", "B", 2)));
        QVERIFY(StockDbFixture::exec(dbPath, oldEnergy));
        QVERIFY(StockDbFixture::exec(dbPath, "insert into Energy (total,date,hot1,hot1num,hot2,hot2num,hot3,hot3num,up,"
                                             "down,limitupnum,limitdownnum) values (9,'2024-01-05','old',9,'无数据',0,"
                                             "'无数据',0,100,200,30,4)"));
        // The trigger has to come after the stored row, or the "a day row" case would refuse the
        // test's own insert for 2024-01-05. RAISE(ABORT) undoes just the refused statement and
        // leaves an open transaction open, so earlier rows go only if the rebuild rolls them back.
        if (!trigger.isEmpty())
            QVERIFY(StockDbFixture::exec(dbPath, "CREATE TRIGGER refuse " + trigger +
                                                     " BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const auto thread = run();
        QCOMPARE(thread->state(), state);
        QCOMPARE(thread->message(), message);
        // Only the counts case has UPDATE in its trigger text. When a day row is refused, the
        // rebuild fails without reporting the breadth as failed.
        QCOMPARE(thread->breadthFailed(), trigger.contains("UPDATE"));
        QCOMPARE(energyRows(dbPath), rows);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // The three cases get past one check each: no table, a table without rows, then a row
        // whose date is empty and so gives no day to count.
        QTest::newRow("no limitups table") << "DROP TABLE limitups" << "涨停榜数据库表 limitups 不存在";
        QTest::newRow("empty limitups table") << "" << "涨停榜数据库表 limitups 为空";
        QTest::newRow("only empty dates") << "insert into limitups (limitupdate,name) values ('','甲')"
                                          << "未找到可用于统计的涨停日期";
    }
    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        // Empty sql leaves the database as the fixture made it, with limitups there but holding no
        // rows.
        if (!sql.isEmpty())
            QVERIFY(StockDbFixture::exec(dbPath, sql));
        const auto thread = run();
        QCOMPARE(thread->state(), int(EnergyRebuildThread::Failed));
        QCOMPARE(thread->message(), message);
    }

    // Destroying a rebuild that waits for the market file stops it at once
    // and writes nothing.
    void destroyingARunningRebuildStopsIt()
    {
        QVERIFY(StockDbFixture::exec(dbPath, limitupInsert("2024-01-05", "甲", "A", 2)));
        // The answer is held back for 8 s, so the thread is still waiting for it when it is
        // destroyed.
        api.setRoute("api/getfile=market", 200, marketRecord(20240105, 1, 2, 3, 4), 8000);
        api.clearRequests();
        auto thread = std::make_unique<EnergyRebuildThread>(QStringLiteral("QSQLITE"), dbPath, api.baseUrl());
        thread->start();
        // Without this wait the thread could be destroyed before it asked for the file, and the
        // test would pass without meeting the case.
        QVERIFY(api.waitForRequests(1, 5000));
        QElapsedTimer clock;
        clock.start();
        thread.reset();
        // The limit is half the 8 s delay, so a destructor that sat out the answer would fail
        // here.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(energyRows(dbPath).isEmpty());
    }

    void unopenableDatabase()
    {
        // SQLite creates a missing file but not a missing folder, so opening this path fails.
        auto thread = std::make_unique<EnergyRebuildThread>(QStringLiteral("QSQLITE"), dir.path() + "/no/such/dir/x.sq",
                                                            api.baseUrl());
        thread->start();
        QVERIFY(thread->wait(20000));
        QCOMPARE(thread->message(), QStringLiteral("打开数据库失败"));
    }

    // An older table gets the columns it lacks.
    void olderTableIsMigrated()
    {
        QVERIFY(StockDbFixture::exec(dbPath, "CREATE TABLE Energy (id INTEGER PRIMARY KEY, date VARCHAR(20))"));
        QStringList columns;
        {
            // As in energyRows, the inner block ends the connection's use before removeDatabase.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("migrate"));
            db.setDatabaseName(dbPath);
            QVERIFY(db.open());
            QVERIFY(EnergyRebuildThread::ensureEnergyTable(db));
            QSqlQuery q(db);
            QVERIFY(q.exec("PRAGMA table_info(Energy)"));
            while (q.next())
                columns << q.value(1).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("migrate"));
        // The order matters: added columns go to the end of a table, so date stays ahead of total,
        // unlike in a table created whole.
        QCOMPARE(columns, (QStringList{"id", "date", "total", "hot1", "hot1num", "hot2", "hot2num", "hot3", "hot3num",
                                       "maxvol", "up", "down", "limitupnum", "limitdownnum"}));
    }

    void progress_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("text");
        // The days share the first 90 percent: day 1 of 3 gives 1 * 90 / 3 = 30. An index of 7 is
        // held to the last day, and a total of 0 gives 0 percent rather than a division by zero.
        QTest::newRow("day 1 of 3") << 1 << 3 << 0 << 30 << "正在重建能量流转：1/3";
        QTest::newRow("day 2 of 3") << 1 << 3 << 1 << 60 << "正在重建能量流转：2/3";
        QTest::newRow("day 3 of 3") << 1 << 3 << 2 << 90 << "正在重建能量流转：3/3";
        QTest::newRow("index past the end") << 1 << 3 << 7 << 90 << "正在重建能量流转：3/3";
        QTest::newRow("no days yet") << 1 << 0 << 0 << 0 << "正在重建能量流转：0/0";
        QTest::newRow("market step") << 2 << 3 << 2 << 95 << "正在更新涨跌家数...";
        QTest::newRow("finished") << 3 << 3 << 2 << 100 << "更新完成";
    }
    void progress()
    {
        QFETCH(int, state);
        QFETCH(int, total);
        QFETCH(int, index);
        QFETCH(int, percent);
        QFETCH(QString, text);
        int p = -1;
        QString t;
        QVERIFY(energyRebuildProgress(state, total, index, &p, &t));
        QCOMPARE(p, percent);
        QCOMPARE(t, text);
    }
    void progressOfOtherStates()
    {
        int p = -1;
        QString t;
        // For these states the function returns false and must leave the outputs alone, so p still
        // holds its -1 after all three calls.
        for (int state : {0, -1, -2})
            QVERIFY(!energyRebuildProgress(state, 3, 1, &p, &t));
        QCOMPARE(p, -1);
    }
};

// The rebuild as the settings page starts it: progress window, Close, report.
class EnergyRebuildWindowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginHarness> h;

private slots:
    // Two days have limit-up rows but only 2024-01-05 has a stored Energy row, so the tests can
    // tell counts that were kept from counts that start at zero.
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(StockDbFixture::exec(h->dbPath, limitupInsert("2024-01-05", "甲", "A", 2)));
        QVERIFY(StockDbFixture::exec(h->dbPath, limitupInsert("2024-01-04", "乙", "B", 1)));
        QVERIFY(StockDbFixture::exec(h->dbPath, oldEnergy));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date,hot1,hot1num,hot2,hot2num,hot3,"
                                                "hot3num,up,down,limitupnum,limitdownnum) values "
                                                "(9,'2024-01-05','old',9,'无数据',0,'无数据',0,100,200,30,4)"));
        QVERIFY(h->build());
    }
    void cleanup() { h.reset(); }

    void rebuildReportsTheDays()
    {
        // The record is dated 2024-01-04, the day without a stored row: that day takes 5 6 7 8
        // while 2024-01-05 keeps its old counts.
        h->api.setRoute("api/getfile=market", 200, marketRecord(20240104, 500, 600, 700, 800));
        MainWindow &w = h->window();
        w.rebuildEnergyFlow();
        QCOMPARE(w.progress()->windowTitle(), QStringLiteral("更新能量流转"));
        // rebuildEnergyFlow returns while the rebuild is still running, so the report and the
        // table can be read only after this wait.
        QVERIFY(QTest::qWaitFor([&] { return !w.isEnergyRebuildRunning(); }, 20000));
        QCOMPARE(h->prompts.calls(ScriptedPrompts::MessageCall).value(0).text, QStringLiteral("能量流转已重建：2天"));
        QVERIFY(!w.progress()->isVisible());
        QCOMPARE(energyRows(h->dbPath), (QStringList{"2024-01-04 1 B 1 无数据 0 无数据 0 5 6 7 8",
                                                     "2024-01-05 2 A 2 无数据 0 无数据 0 100 200 30 4"}));
    }

    // Close while the rebuild waits for the market file: nothing changes.
    void closeCancelsAndKeepsTheTable()
    {
        // The 1.5 s delay leaves time to press Close between the request's arrival and its answer.
        h->api.setRoute("api/getfile=market", 200, marketRecord(20240105, 1, 2, 3, 4), 1500);
        const QStringList before = energyRows(h->dbPath);
        MainWindow &w = h->window();
        w.rebuildEnergyFlow();
        QVERIFY(h->api.waitForRequests(1, 5000));
        w.progress()->closeButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return !w.isEnergyRebuildRunning(); }, 20000));
        QCOMPARE(h->prompts.calls(ScriptedPrompts::MessageCall).value(0).text, QStringLiteral("已取消更新"));
        // The day rows must not show up either, so a cancelled rebuild leaves nothing half done.
        QCOMPARE(energyRows(h->dbPath), before);
    }

    void failedMarketFileIsReported()
    {
        h->api.setRoute("api/getfile=market", 500, "{}");
        MainWindow &w = h->window();
        w.rebuildEnergyFlow();
        QVERIFY(QTest::qWaitFor([&] { return !w.isEnergyRebuildRunning(); }, 20000));
        const auto call = h->prompts.calls(ScriptedPrompts::MessageCall).value(0);
        // The days were rebuilt but the counts were not, so the user gets a warning, and its text
        // must not claim a full rebuild.
        QCOMPARE(call.messageKind, Prompts::Warning);
        QVERIFY2(call.text.contains(QStringLiteral("涨跌家数更新失败")), qPrintable(call.text));
        QVERIFY(!call.text.contains(QStringLiteral("已重建")));
        // Rows come sorted by date, so index 1 is 2024-01-05: new total and reason, old counts.
        QCOMPARE(energyRows(h->dbPath).value(1), QStringLiteral("2024-01-05 2 A 2 无数据 0 无数据 0 100 200 30 4"));
    }

    void missingTableIsReported()
    {
        // The table is dropped only after init has built the window, so the rebuild itself is what
        // finds it missing.
        QVERIFY(StockDbFixture::exec(h->dbPath, "DROP TABLE limitups"));
        MainWindow &w = h->window();
        w.rebuildEnergyFlow();
        QVERIFY(QTest::qWaitFor([&] { return !w.isEnergyRebuildRunning(); }, 20000));
        const auto call = h->prompts.calls(ScriptedPrompts::MessageCall).value(0);
        QCOMPARE(call.title, QStringLiteral("提示"));
        QCOMPARE(call.text, QStringLiteral("涨停榜数据库表 limitups 不存在"));
    }
};

// Both Q_OBJECT classes are declared in a .cpp, so the moc output has to be included here, after
// them.
KELVANE_TEST(EnergyRebuildThreadTest)
KELVANE_TEST(EnergyRebuildWindowTest)
#include "tst_energyrebuild.moc"
