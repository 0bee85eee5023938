/*
 * Checks how saveRightsData() turns JSON into rows of XDXR_DATA (rights) and SHARE_EVENT (share
 * counts). A test passes JSON text through json(), then compares the rows as text from rowsOf(),
 * the date kept in tradeSettings and its file, and the four numbers of rightsDataSaved: rights
 * rows inserted and updated, then share rows inserted and updated. init() pins the clock, because
 * the time of saving is part of the stored rows, and removes the date left by an earlier test.
 * Further tests cover a failed commit, which must leave no trace, and a store living on a worker
 * thread.
 */
#include "testmain.h"

#include "clock.h"
#include "debugcapture.h"
#include "failingcommit.h"
#include "globals.h"
#include "storetestutil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QTest>

namespace {

// QSettings writes this as the key AdjustLastUpdateDate in the section [Data]; adjustDateOnDisk()
// searches for both names, so they have to change together.
const char kAdjustKey[] = "Data/AdjustLastUpdateDate";

// The text must be valid JSON with an object at the top. The assertion works only in builds that
// keep Q_ASSERT; elsewhere a typing error would give an empty object.
QJsonObject json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    Q_ASSERT(error.error == QJsonParseError::NoError);
    return doc.object();
}

// Every row of a table after its ID, values joined by "|", in ID order.
QStringList rowsOf(const QString &table)
{
    QStringList rows;
    QSqlQuery q(stockDb);
    // The marker row matches no expected row and makes isEmpty() false, so a failed query cannot
    // pass for an empty table.
    if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table)))
        return {QStringLiteral("<query failed>")};
    while (q.next()) {
        QStringList values;
        // Values follow the column order of the table. Whole doubles print without decimals, 3 and
        // not 3.0, and NULL gives an empty text.
        for (int i = 1; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The setting as the file holds it (another QSettings would share the
// object's unsynced changes), or an empty text.
QString adjustDateOnDisk()
{
    QFile file(QDir(appDirPath).filePath(QStringLiteral("config_trade.ini")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QString text = QString::fromUtf8(file.readAll());
    // (?m) lets ^ and $ match at each line. [^\[]* cannot cross the next "[", so a key of the same
    // name in a later section is not taken.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?m)^\\[Data\\][^\\[]*^AdjustLastUpdateDate=(.*)$")).match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

using Counts = QList<QVariant>;
// Has the type in which QSignalSpy keeps the arguments of a signal, so one comparison covers all
// four numbers.
Counts counts(int a, int b, int c, int d)
{
    return {a, b, c, d};
}

} // namespace

class RightsStoreTest : public QObject
{
    Q_OBJECT

private:
    const QDateTime pinnedNow{QDate(2024, 1, 6), QTime(9, 0)};
    qint64 nowSecs() const { return pinnedNow.toSecsSinceEpoch(); }

private slots:
    void init()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        tradeSettings->remove(QLatin1String(kAdjustKey));
        // Writes the removal to the file as well, since adjustDateOnDisk() reads the file and not
        // this object.
        tradeSettings->sync();
        Clock::pin(pinnedNow);
    }
    void cleanup() { Clock::pin(QDateTime()); }

    void takesArraysAndObjectsOfArrays()
    {
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
        // Two entries are stored: the one in a_list and 000001, which has no date of its own and
        // takes the key 20240301. The text under "note", the number in c_other and the entry
        // without a code are passed over, and peigujia alone makes no rights row.
        store.saveRightsData(json(R"({
            "a_list": [{"code": "600000", "drexDate": "20240105", "songzhuangu": 3, "event": "10送3"}],
            "b_grouped": {
                "20240301": [{"code": "000001", "fenhong": 2}],
                "note": "not an array",
                "20240302": [{}]
            },
            "c_other": 5,
            "d_price_only": [{"code": "300750", "date": "2024-02-01", "peigujia": 8.5}]
        })"));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0), counts(2, 0, 0, 0));
        const QString t = QString::number(nowSecs());
        // After code and date comes a 1, then songzhuangu, fenhong, peigu, peigujia and the time
        // of saving.
        QCOMPARE(rowsOf("XDXR_DATA"), (QStringList{"600000|2024-01-05|1|3|0|0|0|" + t,
                                                   "000001|2024-03-01|1|0|2|0|0|" + t}));
        QVERIFY(rowsOf("SHARE_EVENT").isEmpty());
        // The latest date among the stored rows. 20240302 is later, but its entry was not stored
        // and so does not count.
        QCOMPARE(tradeSettings->value(QLatin1String(kAdjustKey)).toString(), QStringLiteral("2024-03-01"));
        QCOMPARE(adjustDateOnDisk(), QStringLiteral("2024-03-01"));
    }

    // The date comes from drexDate, from date when drexDate is empty, and otherwise from the key
    // above the array. Only eight digits get dashes: 20240105 becomes 2024-01-05, while the seven
    // of 2024015 stay as they are.
    void storedKeys_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("date");
        QTest::newRow("eight digits get dashes")
            << QByteArray(R"({"x":[{"code":"600000","drexDate":"20240105","fenhong":1}]})")
            << "600000" << "2024-01-05";
        QTest::newRow("dashed date kept")
            << QByteArray(R"({"x":[{"code":"600000","drexDate":"2024-01-05","fenhong":1}]})")
            << "600000" << "2024-01-05";
        QTest::newRow("other length kept")
            << QByteArray(R"({"x":[{"code":"600000","drexDate":"2024015","fenhong":1}]})")
            << "600000" << "2024015";
        QTest::newRow("date when drexDate is empty")
            << QByteArray(R"({"x":[{"code":"600000","drexDate":"","date":"20240110","fenhong":1}]})")
            << "600000" << "2024-01-10";
        QTest::newRow("inner key when there is no date")
            << QByteArray(R"({"x":{"20240112":[{"code":"600000","fenhong":1}]}})")
            << "600000" << "2024-01-12";
        QTest::newRow("outer key when there is no date")
            << QByteArray(R"({"20240115":[{"code":"600000","fenhong":1}]})")
            << "600000" << "2024-01-15";
        QTest::newRow("nine-character code cut to six")
            << QByteArray(R"({"x":[{"code":"600000.SH","drexDate":"20240105","peigu":3,"peigujia":8}]})")
            << "600000" << "2024-01-05";
    }
    void storedKeys()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, symbol);
        QFETCH(QString, date);
        StockSqlMng store;
        store.saveRightsData(json(data.constData()));
        const QStringList rows = rowsOf("XDXR_DATA");
        // Must come before rows.first(), which needs a row; a failed comparison leaves the
        // function here.
        QCOMPARE(rows.size(), 1);
        // Sections 0 to 1 are the code and the date; the amounts differ between the data rows and
        // are not compared.
        QCOMPARE(rows.first().section(QLatin1Char('|'), 0, 1), symbol + QLatin1Char('|') + date);
    }

    // Both spellings of the date lead to one key, so the second entry finds the row that the first
    // one inserted in the same call.
    void sameCodeAndDateInsertsThenUpdates()
    {
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
        store.saveRightsData(json(R"({"x":[
            {"code":"600000","drexDate":"20240105","songzhuangu":3},
            {"code":"600000","drexDate":"2024-01-05","fenhong":1.5,"peigu":2,"peigujia":6.5}]})"));
        QCOMPARE(saved.at(0), counts(1, 1, 0, 0));
        const QString t = QString::number(nowSecs());
        // An update replaces all the amounts: songzhuangu was 3 and is now 0, because the second
        // entry does not name it.
        QCOMPARE(rowsOf("XDXR_DATA"), QStringList{"600000|2024-01-05|1|0|1.5|2|6.5|" + t});

        // A later run finds the row too.
        Clock::pin(pinnedNow.addDays(1));
        store.saveRightsData(json(R"({"x":[{"code":"600000","drexDate":"20240105","songzhuangu":4}]})"));
        QCOMPARE(saved.at(1), counts(0, 1, 0, 0));
        QCOMPARE(rowsOf("XDXR_DATA"),
                 QStringList{"600000|2024-01-05|1|4|0|0|0|" + QString::number(nowSecs() + 86400)});
    }

    void shareChanges()
    {
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
        store.saveRightsData(json(R"({"s":[
            {"code":"600000","date":"20240105","event":" 送股 ","preShares":1000,"postShares":1300},
            {"code":"000001","date":"20240105","event":"123","preShares":1000,"postShares":1300},
            {"code":"300750","date":"20240105","event":"","pre_shares":"2000","post_shares":"2500"},
            {"code":"002009","date":"20240105","event":"增发","preShares":1000,"postShares":1000.0000001},
            {"code":"300011","date":"20240106","event":"上市","postShares":1000},
            {"code":"600008","date":"20240107","event":"缩股","preShares":1000,"postShares":0},
            {"code":"600000","date":"2024-01-05","event":"送股","preShares":1000,"postShares":1400}]})"));
        // Inserted are 600000, 300750 (other key names, numbers as text, empty event) and 300011
        // (no count before, stored as 0). The last entry updates 600000 to 1400. Dropped are
        // 000001, whose event is only digits, 002009, whose count changes by just 0.0000001, and
        // 600008, with 0 shares afterwards.
        QCOMPARE(saved.at(0), counts(0, 0, 3, 1));
        const QString t = QString::number(nowSecs());
        QCOMPARE(rowsOf("SHARE_EVENT"), (QStringList{"600000|2024-01-05|1000|1400|送股|" + t,
                                                     "300750|2024-01-05|2000|2500||" + t,
                                                     "300011|2024-01-06|0|1000|上市|" + t}));
        QVERIFY(rowsOf("XDXR_DATA").isEmpty());
        // Share rows move the date forward as well.
        QCOMPARE(adjustDateOnDisk(), QStringLiteral("2024-01-06"));
    }

    // PRE_SHARE and PRE_SHARES both serve, likewise for the later count, and EVENT and UPDATED_AT
    // may be absent. Without a count before or a DATE column no share row is written, yet the
    // rights row still is, hence counts(1, 0, 0, 0).
    void shareTableColumnsAreFoundAtRunTime_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<Counts>("expected");
        QTest::newRow("singular counts, no EVENT or UPDATED_AT")
            << "CREATE TABLE SHARE_EVENT (ID integer primary key, SYMBOL text, DATE text, "
               "PRE_SHARE double, POST_SHARE double)"
            << QStringList{"600000|2024-01-05|1000|1400"} << counts(1, 0, 1, 1);
        QTest::newRow("EVENT without UPDATED_AT")
            << "CREATE TABLE SHARE_EVENT (ID integer primary key, SYMBOL text, DATE text, "
               "PRE_SHARES double, POST_SHARES double, EVENT text)"
            << QStringList{"600000|2024-01-05|1000|1400|送股"} << counts(1, 0, 1, 1);
        QTest::newRow("no pre-count column")
            << "CREATE TABLE SHARE_EVENT (ID integer primary key, SYMBOL text, DATE text, "
               "POST_SHARES double, EVENT text, UPDATED_AT integer)"
            << QStringList{} << counts(1, 0, 0, 0);
        QTest::newRow("no DATE column")
            << "CREATE TABLE SHARE_EVENT (ID integer primary key, SYMBOL text, "
               "PRE_SHARES double, POST_SHARES double)"
            << QStringList{} << counts(1, 0, 0, 0);
    }
    void shareTableColumnsAreFoundAtRunTime()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, rows);
        QFETCH(Counts, expected);
        QSqlQuery q(stockDb);
        // init() has already opened the database, so the table is exchanged here, before the store
        // exists and first looks at its columns.
        QVERIFY(q.exec(QStringLiteral("DROP TABLE SHARE_EVENT")));
        QVERIFY2(q.exec(table), qPrintable(q.lastError().text()));
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
        // The second event updates the row the first one inserted.
        store.saveRightsData(json(R"({"s":[
            {"code":"600000","date":"20240105","event":"送股","songzhuangu":3,"preShares":1000,"postShares":1300},
            {"code":"600000","date":"20240105","event":"送股","preShares":1000,"postShares":1400}]})"));
        QCOMPARE(saved.count(), 1);
        // With a usable table this is 1, 0, 1, 1: the first event gives a rights row through
        // songzhuangu and a share row, the second only changes 1300 to 1400.
        QCOMPARE(saved.at(0), expected);
        QCOMPARE(rowsOf("SHARE_EVENT"), rows);
        QCOMPARE(rowsOf("XDXR_DATA").size(), 1);
    }

    void otherShapesWriteNothing()
    {
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
        store.saveRightsData(QJsonObject());
        // Covers plain values, an object holding no arrays at its first level, and an array whose
        // items are not objects.
        store.saveRightsData(json(R"({"a":5,"b":"x","c":{"k":1,"l":{"m":[]}},"d":[1,"two",[]]})"));
        // The signal comes once per call even when nothing was stored, so a receiver still learns
        // that the call has ended.
        QCOMPARE(saved.count(), 2);
        QCOMPARE(saved.at(0), counts(0, 0, 0, 0));
        QCOMPARE(saved.at(1), counts(0, 0, 0, 0));
        QVERIFY(rowsOf("XDXR_DATA").isEmpty());
        QVERIFY(!tradeSettings->contains(QLatin1String(kAdjustKey)));
    }

    void laterCallMaySetTheDateBack()
    {
        StockSqlMng store;
        store.saveRightsData(json(R"({"x":[{"code":"600000","drexDate":"20240301","fenhong":1}]})"));
        store.saveRightsData(json(R"({"x":[{"code":"000001","drexDate":"20240105","fenhong":1}]})"));
        // Only the dates of the current call are compared with each other; the stored 2024-03-01
        // does not hold back the earlier one.
        QCOMPARE(adjustDateOnDisk(), QStringLiteral("2024-01-05"));
    }

    void failedCommitEmitsNothing()
    {
        // A known old date shows whether the failed call touched the setting.
        tradeSettings->setValue(QLatin1String(kAdjustKey), QStringLiteral("2000-01-01"));
        QVERIFY(failCommitsAfter(QStringLiteral("INSERT"), QStringLiteral("XDXR_DATA")));
        StockSqlMng store;
        QSignalSpy saved(&store, &StockSqlMng::rightsDataSaved);
        DebugCapture log;
        // The entry carries both a rights amount and a share count, so the rollback has to cover
        // both tables.
        store.saveRightsData(json(R"({"x":[
            {"code":"600000","drexDate":"20240105","songzhuangu":3,"postShares":1300}]})"));
        QCOMPARE(saved.count(), 0);
        QVERIFY(log.contains(QStringLiteral("saveRightsData commit failed:")));
        QVERIFY(noTransactionLeftOpen());
        QVERIFY(rowsOf("XDXR_DATA").isEmpty());
        QVERIFY(rowsOf("SHARE_EVENT").isEmpty());
        QCOMPARE(tradeSettings->value(QLatin1String(kAdjustKey)).toString(), QStringLiteral("2000-01-01"));
    }

    void runsOnTheDatabaseThread()
    {
        QThread worker;
        worker.setObjectName(QStringLiteral("sqlthread"));
        StockSqlMng store;
        store.moveToThread(&worker);
        // What the main window's handler sees when the signal reaches it.
        QList<Counts> results;
        QStringList settingOnArrival;
        // With this as context the lambda runs on the test's thread, so results and
        // settingOnArrival need no lock. QTRY_COMPARE below runs the event loop that delivers the
        // signal.
        connect(&store, &StockSqlMng::rightsDataSaved, this, [&](int a, int b, int c, int d) {
            results << counts(a, b, c, d);
            settingOnArrival << tradeSettings->value(QLatin1String(kAdjustKey)).toString();
        });
        worker.start();
        // A direct call would run on the test's thread; the queued one runs on the worker, where
        // the store now lives.
        QVERIFY(QMetaObject::invokeMethod(&store, "saveRightsData", Qt::QueuedConnection,
                                          Q_ARG(QJsonObject, json(R"({"x":[
            {"code":"600000","drexDate":"20240105","songzhuangu":3,"preShares":1000,"postShares":1300}]})"))));
        QTRY_COMPARE(results.size(), 1);
        // The worker has to be finished before store and worker go out of scope, as destroying a
        // running QThread aborts the program.
        worker.quit();
        QVERIFY(worker.wait(5000));
        QCOMPARE(results.first(), counts(1, 0, 1, 0));
        // Read inside the handler, so the new date must already be visible when the receiver gets
        // the signal.
        QCOMPARE(settingOnArrival.first(), QStringLiteral("2024-01-05"));
        QCOMPARE(adjustDateOnDisk(), QStringLiteral("2024-01-05"));
        QCOMPARE(rowsOf("XDXR_DATA").size(), 1);
        QCOMPARE(rowsOf("SHARE_EVENT").size(), 1);
    }
};
KELVANE_TEST(RightsStoreTest)

#include "tst_rightsstore.moc"
