/*
 * Saves and loads indicator configurations through ChartIndicatorController and checks both what
 * comes back and what the SQLite table INDICATOR_CFG really holds. putRow and rows bypass the
 * controller with plain SQL, so a test can plant text that is no configuration and can read a
 * row's raw JSON and time. The tests share one database file and Qt Test runs them in declaration
 * order, so they use view ids of their own. A test that alters the schema restores it before its
 * checks, because a failed check returns at once and would leave the change to the tests after it.
 */
#include "testmain.h"

#include "chartindicatorcontroller.h"
#include "clock.h"
#include "globals.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QVariant>

namespace {

// Looks up the calling thread's connection by name and does not create one, so openIndicatorStore,
// a save or a load has to run first on the same thread.
QSqlDatabase store()
{
    return QSqlDatabase::database(indicatorConnectionName());
}

// data is JSON written with ' in place of ".
void putRow(const QString &id, const QString &data)
{
    // QVERIFY returns from this helper only. The calling test goes on after a failure here and
    // then fails on the configuration it loads.
    QVERIFY(openIndicatorStore());
    QSqlQuery q(store());
    QVERIFY(q.prepare(QStringLiteral("INSERT OR REPLACE INTO INDICATOR_CFG (ID, DATA, UPDATED_AT) "
                                     "VALUES (?, ?, 0)")));
    q.addBindValue(id);
    // replace works in place, so it is given a copy of the const argument. The text therefore
    // cannot hold a literal apostrophe.
    q.addBindValue(QString(data).replace(QLatin1Char('\''), QLatin1Char('"')));
    QVERIFY(q.exec());
}

// DATA and UPDATED_AT of every row of id.
QList<QPair<QJsonObject, qint64>> rows(const QString &id)
{
    QList<QPair<QJsonObject, qint64>> out;
    QSqlQuery q(store());
    // A query that fails gives an empty list, the same as an id without rows, so callers check the
    // size or use value(0) before they trust a row.
    q.prepare(QStringLiteral("SELECT DATA, UPDATED_AT FROM INDICATOR_CFG WHERE ID = ?"));
    q.addBindValue(id);
    if (!q.exec())
        return out;
    while (q.next())
        out.append({QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object(), q.value(1).toLongLong()});
    return out;
}

// The default is an empty main chart and a single pane, number 1, showing "vol". The viewId is the
// id that was asked for, even when that is empty.
void verifyDefault(const IndicatorViewConfig &c, const QString &id)
{
    QCOMPARE(c.viewId, id);
    QCOMPARE(c.subCount, 1);
    QVERIFY(c.main.isEmpty());
    // The key list is compared before subs[1] is read, because on a const map a missing key gives
    // a default entry instead of an error.
    QCOMPARE(c.subs.keys(), QList<int>{1});
    QCOMPARE(c.subs[1].subIndex, 1);
    QCOMPARE(c.subs[1].indicator.typeId, QStringLiteral("vol"));
}

// Builds a view with one moving average. It is normalised here so that its pane entry has an
// instance id before any save: saving normalises a copy, and an id made only in that copy would
// never reach the caller, who compares it with the loaded one.
IndicatorViewConfig withMa(const QString &id, int period)
{
    IndicatorViewConfig c;
    c.viewId = id;
    IndicatorInstance ma;
    ma.instanceId = makeInstanceId(QStringLiteral("ma"));
    ma.typeId = QStringLiteral("ma");
    ma.params = QJsonObject{{"period", period}};
    c.main.append(ma);
    normaliseIndicatorConfig(c);
    return c;
}

} // namespace

// indicators.db: open, exists, load and save.
class IndicatorStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, passed or failed, so a time pinned by
    // saveAndLoad does not reach the next test.
    void cleanup() { Clock::pin(QDateTime()); }

    // First, while the program folder is still empty.
    void emptyIdTouchesNoFile()
    {
        // Load, save and lookup must each turn the empty id away before opening the store, since
        // the last check expects no database file. Moving a test that opens the store ahead of
        // this one breaks that check.
        verifyDefault(ChartIndicatorController::loadConfig(QString()), QString());
        QVERIFY(!ChartIndicatorController::saveConfig(withMa(QString(), 5)));
        QVERIFY(!hasIndicatorConfig(QString()));
        QVERIFY(!QFile::exists(dataFilePath(QStringLiteral("indicators.db"))));
    }

    void openMakesFolderFileAndTable()
    {
        QVERIFY(indicatorConnectionName().startsWith(QLatin1String("indicators_conn_")));
        QVERIFY(openIndicatorStore());
        QVERIFY(QFile::exists(dataFilePath(QStringLiteral("indicators.db"))));
        QVERIFY(store().tables().contains(QStringLiteral("INDICATOR_CFG")));
        QVERIFY(openIndicatorStore()); // again, on the same connection

        // Another thread gets a connection of its own.
        QString otherName;
        // The name is taken inside the worker because it depends on the calling thread. wait()
        // returns after the lambda has ended, so otherName can be read here without a lock.
        QThread *worker = QThread::create([&otherName] { otherName = indicatorConnectionName(); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(otherName.startsWith(QLatin1String("indicators_conn_")));
        QVERIFY(otherName != indicatorConnectionName());
    }

    // Each thread has its own connection; one that ended leaves nothing a
    // later thread with the same id could trip over.
    void workerThreads()
    {
        // The workers only fill these locals, and the checks run on the test's own thread after
        // wait(). The writer is deleted before the reader starts, so the two threads never
        // overlap.
        bool saved = false;
        int period = 0;
        QThread *writer = QThread::create([&saved] {
            saved = ChartIndicatorController::saveConfig(withMa(QStringLiteral("from_worker"), 7));
        });
        writer->start();
        QVERIFY(writer->wait(5000));
        delete writer;
        QVERIFY(saved);
        QThread *reader = QThread::create([&period] {
            // value(0) gives a default instance when main is empty, so a lost row shows as period
            // 0 against the expected 7 and not as an index out of range.
            period = ChartIndicatorController::loadConfig(QStringLiteral("from_worker"))
                         .main.value(0).params.value("period").toInt();
        });
        reader->start();
        QVERIFY(reader->wait(5000));
        delete reader;
        QCOMPARE(period, 7);
        QVERIFY(hasIndicatorConfig(QStringLiteral("from_worker")));
    }

    void missingIdGivesAFreshDefault()
    {
        const IndicatorViewConfig a = ChartIndicatorController::loadConfig(QStringLiteral("nav_main"));
        verifyDefault(a, QStringLiteral("nav_main"));
        const IndicatorViewConfig b = ChartIndicatorController::loadConfig(QStringLiteral("nav_main"));
        // Different instance ids show that each load builds a new default, and the lookup after it
        // shows that loading did not write that default to the table.
        QVERIFY(a.subs[1].indicator.instanceId != b.subs[1].indicator.instanceId);
        QVERIFY(!hasIndicatorConfig(QStringLiteral("nav_main")));
    }

    void saveAndLoad()
    {
        // The two saves are pinned 100 seconds apart. One row with 1700000100 then proves that the
        // second save replaced the first and that UPDATED_AT counts whole seconds.
        Clock::pin(QDateTime::fromSecsSinceEpoch(1700000000));
        IndicatorViewConfig c = withMa(QStringLiteral("view_a"), 5);
        QVERIFY(ChartIndicatorController::saveConfig(c));
        Clock::pin(QDateTime::fromSecsSinceEpoch(1700000100));
        c.main[0].params = QJsonObject{{"period", 60}};
        QVERIFY(ChartIndicatorController::saveConfig(c));

        QVERIFY(hasIndicatorConfig(QStringLiteral("view_a")));
        const auto stored = rows(QStringLiteral("view_a"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0].second, qint64(1700000100));
        QCOMPARE(stored[0].first.value("viewId").toString(), QStringLiteral("view_a"));

        const IndicatorViewConfig back = ChartIndicatorController::loadConfig(QStringLiteral("view_a"));
        QCOMPARE(back.main.size(), 1);
        QCOMPARE(back.main[0].instanceId, c.main[0].instanceId);
        QCOMPARE(back.main[0].params.value("period").toInt(), 60);
        QCOMPARE(back.subs[1].indicator.instanceId, c.subs[1].indicator.instanceId);
    }

    void saveStoresANormalisedCopy()
    {
        IndicatorViewConfig c = withMa(QStringLiteral("view_zero"), 5);
        c.subCount = 0;
        c.subs.clear();
        QVERIFY(ChartIndicatorController::saveConfig(c));
        // The caller's object still has no panes while the stored JSON has pane 1 with "vol", so
        // the correction was made on a copy.
        QCOMPARE(c.subCount, 0);
        QVERIFY(c.subs.isEmpty());
        const QJsonObject stored = rows(QStringLiteral("view_zero")).value(0).first;
        QCOMPARE(stored.value("subCount").toInt(), 1);
        QCOMPARE(stored.value("subs").toObject().value("1").toObject().value("indicator").toObject()
                     .value("typeId").toString(),
                 QStringLiteral("vol"));
    }

    // A line added without a colour keeps drawing in its type's own colour
    // after a restart instead of turning black.
    void invalidColourSurvivesTheStore()
    {
        IndicatorViewConfig c = withMa(QStringLiteral("view_colour"), 5);
        c.main[0].typeId = QStringLiteral("double_track_line");
        QVERIFY(ChartIndicatorController::saveConfig(c));
        QVERIFY(!ChartIndicatorController::loadConfig(QStringLiteral("view_colour")).main[0].color.isValid());
    }

    void storedRows_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("subCount");
        QTest::addColumn<int>("mainCount");
        // The id of the row wins over the viewId inside its JSON; storedRows compares c.viewId
        // with the row's id.
        QTest::newRow("another viewId inside") << "{'viewId':'elsewhere','main':{'instances':[{'typeId':'ma'}]}}"
                                               << 1 << 1;
        QTest::newRow("subCount 6 loads as 4") << "{'subCount':6}" << 4 << 0;
        QTest::newRow("subCount 0 without subs loads one vol") << "{'subCount':0}" << 1 << 0;
        QTest::newRow("an array is no configuration") << "[{'subCount':3}]" << 1 << 0;
        QTest::newRow("not JSON") << "subCount=3" << 1 << 0;
        QTest::newRow("empty text") << "" << 1 << 0;
    }
    void storedRows()
    {
        QFETCH(QString, data);
        QFETCH(int, subCount);
        QFETCH(int, mainCount);
        // The data tag is part of the id, so no data row overwrites the one before it.
        const QString id = QStringLiteral("stored_") + QString::fromLatin1(QTest::currentDataTag());
        putRow(id, data);
        // The warning has to be announced before the load that prints it, and Qt Test also fails
        // the test if it never comes. Text that does not begin with a brace, the empty text
        // included, must therefore be reported.
        if (!data.startsWith(QLatin1Char('{')))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("is no JSON object")));
        const IndicatorViewConfig c = ChartIndicatorController::loadConfig(id);
        QCOMPARE(c.viewId, id);
        QCOMPARE(c.subCount, subCount);
        QCOMPARE(c.main.size(), mainCount);
        // The panes have to be exactly 1 to subCount. For a stored 6 that is panes 1 to 4, each
        // filled with "vol".
        QCOMPARE(c.subs.size(), subCount);
        for (int i = 1; i <= subCount; ++i)
            QCOMPARE(c.subs.value(i).indicator.typeId, QStringLiteral("vol"));
    }

    // A write that fails reports it and leaves the stored configuration.
    void failedSaveKeepsTheOldRow()
    {
        IndicatorViewConfig c = withMa(QStringLiteral("view_kept"), 5);
        QVERIFY(ChartIndicatorController::saveConfig(c));
        QSqlQuery q(store());
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON INDICATOR_CFG "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        c.main[0].params = QJsonObject{{"period", 99}};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("saving .*view_kept.* failed")));
        const bool saved = ChartIndicatorController::saveConfig(c);
        // The trigger goes before the result is checked. If QVERIFY(!saved) came first and failed,
        // every later insert into the table would be refused too.
        QVERIFY(q.exec(QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(!saved);
        const IndicatorViewConfig back = ChartIndicatorController::loadConfig(QStringLiteral("view_kept"));
        QCOMPARE(back.main.size(), 1);
        QCOMPARE(back.main[0].params.value("period").toInt(), 5);
    }

    // Found, missing, or not known because the table cannot be read: only
    // the last leaves read false, for the lookup and for a load alike.
    void lookupTellsAFailureFromNone_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("read");
        QTest::newRow("found") << "look_a" << false << true << true;
        QTest::newRow("missing") << "look_none" << false << false << true;
        QTest::newRow("table unreadable") << "look_a" << true << false << false;
    }
    void lookupTellsAFailureFromNone()
    {
        QFETCH(QString, id);
        QFETCH(bool, unreadable);
        QFETCH(bool, found);
        QFETCH(bool, read);
        QVERIFY(ChartIndicatorController::saveConfig(withMa(QStringLiteral("look_a"), 5)));
        QSqlQuery q(store());
        if (unreadable) {
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE INDICATOR_CFG RENAME TO cfg_rows")));
            // The view takes over the table's name and columns, so a statement naming them still
            // prepares. It fails when run, because abs() of the smallest 64-bit integer is an
            // overflow error in SQLite. The rows wait untouched in cfg_rows.
            QVERIFY(q.exec(QStringLiteral("CREATE VIEW INDICATOR_CFG AS SELECT ID, DATA, UPDATED_AT FROM cfg_rows "
                                          "WHERE abs(-9223372036854775808) > 0")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("lookup of .* failed")));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("reading .* failed")));
        }
        // Starts as the opposite of the expected value, so a call that leaves the flag alone fails
        // the comparison below. loaded is preset the same way.
        bool lookedUp = !read;
        const bool has = hasIndicatorConfig(id, &lookedUp);
        bool loaded = !read;
        const IndicatorViewConfig c = ChartIndicatorController::loadConfig(id, &loaded);
        // The real table is put back before any comparison can end the test.
        if (unreadable) {
            QVERIFY(q.exec(QStringLiteral("DROP VIEW INDICATOR_CFG")));
            QVERIFY(q.exec(QStringLiteral("ALTER TABLE cfg_rows RENAME TO INDICATOR_CFG")));
        }
        QCOMPARE(has, found);
        QCOMPARE(lookedUp, read);
        QCOMPARE(loaded, read);
        // A load that could not read still returns a usable configuration with an empty main list,
        // so the flag alone tells it from a missing row.
        QCOMPARE(c.main.size(), found ? 1 : 0);
    }
};

KELVANE_TEST(IndicatorStoreTest)
#include "tst_indicatorstore.moc"
