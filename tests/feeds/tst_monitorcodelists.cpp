#include "testmain.h"

#include "debugcapture.h"
#include "diskfull.h"
#include "fakewebapi.h"
#include "globals.h"
#include "monitor.h"
#include "netcomm.h"
#include "stocktable.h"
#include "webapitestsupport.h"

#include <QDir>
#include <QFile>
#include <QReadLocker>
#include <QSignalSpy>
#include <QTest>

namespace {

QJsonObject entry(const QString &code, const QString &py, const QString &name)
{
    QJsonObject o;
    o.insert(QStringLiteral("code"), code);
    o.insert(QStringLiteral("py"), py);
    o.insert(QStringLiteral("name"), name);
    return o;
}

// Loaded: 600000 and 000001. Not loaded: 300750. Without short letters: 600008.
QJsonArray shortCodes()
{
    return {entry("600000", "PFYH", "浦发新"), entry("000001", "PAYH", ""),
            entry("300750", "NDSD", "宁德时代"), entry("600008", "", "停牌银行"),
            QStringLiteral("not an object")};
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QString nameOf(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    return it == stockMap.end() ? QString() : it->second.name;
}

QString pinyinOf(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    return it == stockMap.end() ? QString() : it->second.pinying;
}

} // namespace

class MonitorCodeListTest : public QObject
{
    Q_OBJECT
    FakeWebApi *api = nullptr;

    // data/ holding an old code_list.txt and code.txt ("old <name>"), and
    // the web API's list with one stock (a 25-byte list, a 35-byte code
    // file); empty when the files cannot be made.
    QString oldCodeListsAndOneStock()
    {
        const QString dir = appDirPath + QStringLiteral("/data/");
        QDir().mkpath(dir);
        for (const char *name : {"code_list.txt", "code.txt"}) {
            QFile f(dir + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray("old ") + name) < 0)
                return QString();
        }
        const QJsonArray list{QJsonObject{{"code", "600000"}, {"name", "浦发银行"}, {"py", "PFYH"},
                                          {"price", 10}, {"industry", "银行"}}};
        api->setRoute(QStringLiteral("api/getlist"), 200, jsonBytes(list));
        return dir;
    }

private slots:
    void init()
    {
        api = new FakeWebApi;
        QVERIFY(api->listen());
        webApiBaseUrl = api->baseUrl();
        setStockTable({{"600000", "浦发银行", "", ""}, {"000001", "平安银行", "", ""}});
        daySnapshotStocks.clear();
    }
    void cleanup()
    {
        delete api;
        api = nullptr;
        setStockTable({});
        daySnapshotStocks.clear();
    }

    void rightsData()
    {
        const QByteArray events =
            R"({"600000":[{"code":"600000","drexDate":"20240105","songzhuangu":3}]})";
        api->setRoute(QStringLiteral("api/adjust-data"), 200, "{\"adjust_data\":" + events + "}");
        Monitor m;
        m.adjustStartDate = QStringLiteral("2024-01-02");
        QStringList order;
        QJsonObject handed;
        connect(&m, &Monitor::updateRightsData, this, [&](const QJsonObject &data) {
            order << QStringLiteral("rights");
            handed = data;
        });
        connect(&m, &Monitor::adjustDataFetched, this, [&] { order << QStringLiteral("fetched"); });
        m.getdatas(webKindAdjustData);
        QCOMPARE(api->lastRequest().target, QByteArray("/api/adjust-data?start_date=2024-01-02"));
        QCOMPARE(order, (QStringList{"rights", "fetched"}));
        QCOMPARE(handed, QJsonDocument::fromJson(events).object());

        // No data object (an error object, a list in its place): nothing is
        // handed on, so the refresh cannot count 0 new events as done.
        QSignalSpy failed(&m, &Monitor::requestFailed);
        for (const QByteArray reply : {QByteArray(R"({"adjust_data":[1,2]})"), QByteArray(R"({"error":"busy"})")}) {
            api->setRoute(QStringLiteral("api/adjust-data"), 200, reply);
            m.getdatas(webKindAdjustData);
        }
        QCOMPARE(order.size(), 2);
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.at(1).at(0).toInt(), int(webKindAdjustData));
        // An empty data object is an update without events.
        api->setRoute(QStringLiteral("api/adjust-data"), 200, R"({"adjust_data":{}})");
        m.getdatas(webKindAdjustData);
        QCOMPARE(order.size(), 4);
        QVERIFY(handed.isEmpty());

        // A failed request emits nothing.
        api->setRoute(QStringLiteral("api/adjust-data"), 500, "{}");
        m.getdatas(webKindAdjustData);
        QCOMPARE(order.size(), 4);
    }

    void shortCodeShapes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("bare array") << jsonBytes(shortCodes());
        QTest::newRow("data member") << jsonBytes(QJsonObject{{"data", shortCodes()}});
        QTest::newRow("list member") << jsonBytes(QJsonObject{{"list", shortCodes()}});
        QTest::newRow("stocks member, data not an array")
            << jsonBytes(QJsonObject{{"data", 1}, {"stocks", shortCodes()}});
    }
    void shortCodeShapes()
    {
        QFETCH(QByteArray, reply);
        api->setRoute(QStringLiteral("api/getlist"), 200, reply);
        Monitor m;
        QSignalSpy toStore(&m, &Monitor::updatePinyinData);
        QSignalSpy finished(&m, &Monitor::pinyinUpdateFinished);
        m.getdatas(webKindShortCodes);
        QCOMPARE(api->lastRequest().target, QByteArray("/api/getlist"));
        QCOMPARE(finished.size(), 0);
        QCOMPARE(toStore.size(), 1);
        // Every entry with a code and short letters goes to the store, loaded
        // stock or not; the store counts what it changed. The table is the
        // store's to rename once the names are stored: renamed here, the
        // names lived in memory only until the close.
        const QJsonArray handed = toStore.at(0).at(0).value<QJsonArray>();
        QCOMPARE(handed, (QJsonArray{entry("600000", "PFYH", "浦发新"), entry("000001", "PAYH", ""),
                                     entry("300750", "NDSD", "宁德时代")}));
        QCOMPARE(toStore.at(0).at(1).toInt(), 0); // memoryUpdated
        QCOMPARE(toStore.at(0).at(2).toInt(), 5); // total
        QCOMPARE(toStore.at(0).at(3).toInt(), 3); // skipped until the store finds them
        QCOMPARE(pinyinOf("600000"), QString());
        QCOMPARE(nameOf("600000"), QStringLiteral("浦发银行"));
    }

    // Codes as the code list files read them: a market mark in front or
    // behind is the stock of its digits, handed on as six digits; one of the
    // other market names no stock of the table.
    void shortCodeForms()
    {
        api->setRoute(QStringLiteral("api/getlist"), 200,
                      jsonBytes(QJsonArray{entry("SH600000", "PF", "浦发"), entry("000001.SZ", "PA", "平安"),
                                           entry("SH300750", "ND", "宁德"), entry("30199", "X", "新")}));
        Monitor m;
        QSignalSpy toStore(&m, &Monitor::updatePinyinData);
        m.getdatas(webKindShortCodes);
        QCOMPARE(toStore.size(), 1);
        QCOMPARE(toStore.at(0).at(0).value<QJsonArray>(),
                 (QJsonArray{entry("600000", "PF", "浦发"), entry("000001", "PA", "平安")}));
    }

    void shortCodesWithoutUsableEntries()
    {
        Monitor m;
        QSignalSpy toStore(&m, &Monitor::updatePinyinData);
        QSignalSpy finished(&m, &Monitor::pinyinUpdateFinished);
        api->setRoute(QStringLiteral("api/getlist"), 200,
                      jsonBytes(QJsonArray{entry("600000", "", "浦发"), entry("新股", "XG", "新股")}));
        m.getdatas(webKindShortCodes);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0), (QList<QVariant>{0, 2, 0}));

        // No list where one is looked for (an error object): the update
        // failed, it did not finish with nothing.
        QSignalSpy failed(&m, &Monitor::requestFailed);
        api->setRoute(QStringLiteral("api/getlist"), 200, R"({"items":[{"code":"600000"}]})");
        m.getdatas(webKindShortCodes);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toInt(), int(webKindShortCodes));
        // An empty list is a list.
        api->setRoute(QStringLiteral("api/getlist"), 200, "[]");
        m.getdatas(webKindShortCodes);
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.at(1), (QList<QVariant>{0, 0, 0}));

        // A failed request emits nothing.
        api->setRoute(QStringLiteral("api/getlist"), 404, "");
        m.getdatas(webKindShortCodes);
        QCOMPARE(finished.size(), 2);
        QVERIFY(toStore.isEmpty());
    }

    // As the main window runs it: queued on the client's thread.
    void shortCodesOnTheClientThread()
    {
        api->setRoute(QStringLiteral("api/getlist"), 200, jsonBytes(shortCodes()));
        MonitorThread worker;
        QSignalSpy toStore(worker.monitor, &Monitor::updatePinyinData);
        worker.queue(webKindShortCodes);
        QVERIFY(toStore.wait(5000));
        QCOMPARE(toStore.at(0).at(0).value<QJsonArray>().size(), 3);
    }

    void codeListFiles()
    {
        QJsonArray list{QJsonObject{{"code", "600000"}, {"name", "浦发银行"}, {"py", "PFYH"},
                                    {"price", 10}, {"industry", "银行"}},
                        QJsonObject{{"code", "000001"}, {"name", "平安银行"}, {"py", "PAYH"},
                                    {"price", 9.5}, {"industry", "银行"}}};
        api->setRoute(QStringLiteral("api/getlist"), 200, jsonBytes(list));
        Monitor m;
        const bool written = m.updateCodeListFiles();
        QCOMPARE(api->lastRequest().target, QByteArray("/api/getlist"));
        QVERIFY(written);
        const QString dir = appDirPath + QStringLiteral("/data/");
        QCOMPARE(readFile(dir + "code_list.txt"),
                 QByteArray("600000,浦发银行,PFYH\n000001,平安银行,PAYH\n"));
        QCOMPARE(readFile(dir + "code.txt"),
                 QByteArray("SH600000|浦发银行|10.00|银行\nSZ000001|平安银行|9.50|银行\n"));
        QCOMPARE(daySnapshotStocks.size(), size_t(2));
        QCOMPARE(daySnapshotStocks[1].code, QStringLiteral("000001"));
        QCOMPARE(daySnapshotStocks[1].name, QStringLiteral("平安银行"));

        // The same list inside "data" gives the same files.
        QFile::remove(dir + "code.txt");
        api->setRoute(QStringLiteral("api/getlist"), 200, jsonBytes(QJsonObject{{"data", list}}));
        QVERIFY(m.updateCodeListFiles());
        QCOMPARE(readFile(dir + "code.txt"),
                 QByteArray("SH600000|浦发银行|10.00|银行\nSZ000001|平安银行|9.50|银行\n"));
    }

    // Codes are read as the stock table keeps them: trimmed, a market prefix
    // taken for the market. A prefix of the other market names another
    // instrument (SH000001 is the index) and is left out, as is anything that
    // is no code.
    void codeListReadsPrefixesAndBlanks()
    {
        const QJsonArray list{
            QJsonObject{{"code", "SH600000"}, {"name", "浦发银行"}, {"py", "PFYH"}, {"price", 10}},
            QJsonObject{{"code", "000001 "}, {"name", "平安银行"}, {"py", "PAYH"}, {"price", 9.5}},
            QJsonObject{{"code", " sz300750"}, {"name", "宁德时代"}, {"py", "NDSD"}, {"price", 200}},
            QJsonObject{{"code", "SH000001"}, {"name", "上证指数"}, {"py", "SZZS"}, {"price", 3000}},
            QJsonObject{{"code", "SZ600001"}, {"name", "错市场"}, {"py", "X"}, {"price", 1}},
            QJsonObject{{"code", "60000"}, {"name", "五位"}, {"py", "X"}, {"price", 1}},
        };
        api->setRoute(QStringLiteral("api/getlist"), 200, jsonBytes(list));
        Monitor m;
        QVERIFY(m.updateCodeListFiles());
        const QString dir = appDirPath + QStringLiteral("/data/");
        QCOMPARE(readFile(dir + "code_list.txt"),
                 QByteArray("600000,浦发银行,PFYH\n000001,平安银行,PAYH\n300750,宁德时代,NDSD\n"));
        QCOMPARE(readFile(dir + "code.txt"),
                 QByteArray("SH600000|浦发银行|10.00|\nSZ000001|平安银行|9.50|\nSZ300750|宁德时代|200.00|\n"));
        QStringList codes;
        for (const Stock &s : daySnapshotStocks)
            codes << s.code;
        QCOMPARE(codes, (QStringList{"600000", "000001", "300750"}));

        // The short codes read them the same way.
        api->setRoute(QStringLiteral("api/getlist"), 200,
                      jsonBytes(QJsonArray{entry("sh600000 ", "PF", "浦发"), entry("SH000001", "SZZS", "上证指数")}));
        QSignalSpy toStore(&m, &Monitor::updatePinyinData);
        m.getdatas(webKindShortCodes);
        QCOMPARE(toStore.size(), 1);
        QCOMPARE(toStore.at(0).at(0).value<QJsonArray>(), (QJsonArray{entry("600000", "PF", "浦发")}));
    }

    void codeListFailureKeepsFiles_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("[]");
        QTest::newRow("empty list") << 200 << QByteArray("[]");
        QTest::newRow("not found") << 200 << QByteArray(R"({"error":"Not Found"})");
        QTest::newRow("no code in any entry") << 200 << QByteArray(R"([{"name":"x"}])");
    }
    void codeListFailureKeepsFiles()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const QString dir = appDirPath + QStringLiteral("/data/");
        for (const char *name : {"code_list.txt", "code.txt"}) {
            QFile f(dir + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old\n");
        }
        daySnapshotStocks.resize(3);
        api->setRoute(QStringLiteral("api/getlist"), status, body);
        Monitor m;
        QVERIFY(!m.updateCodeListFiles());
        QCOMPARE(readFile(dir + "code_list.txt"), QByteArray("old\n"));
        QCOMPARE(readFile(dir + "code.txt"), QByteArray("old\n"));
        // Nothing to rename after.
        QVERIFY(daySnapshotStocks.empty());
    }

    // A disk that fills while the lists are written keeps both old files.
    void codeListFullDiskKeepsFiles_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("name");
        QTest::newRow("size limit, code list") << int(TestSupport::DiskFull::SizeLimit) << "code_list.txt";
        QTest::newRow("size limit, code file") << int(TestSupport::DiskFull::SizeLimit) << "code.txt";
    }
    void codeListFullDiskKeepsFiles()
    {
        QFETCH(int, how);
        QFETCH(QString, name);
        const QJsonArray list{QJsonObject{{"code", "600000"}, {"name", "浦发银行"}, {"py", "PFYH"},
                                          {"price", 10}, {"industry", "银行"}}};
        api->setRoute(QStringLiteral("api/getlist"), 200, jsonBytes(list));
        Monitor m;
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how),
                                                       appDirPath + QStringLiteral("/data/") + name, "old\n",
                                                       [&] { return m.updateCodeListFiles(); });
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
    }

    // The second file fails once the first is written: neither is replaced,
    // so the two lists still agree, and nothing is left beside them.
    void codeListSecondFileFailing()
    {
        const QString dir = oldCodeListsAndOneStock();
        QVERIFY(!dir.isEmpty());
        const QStringList before = TestSupport::filesIn(dir);
        // 25 bytes for the list, 35 for the code file: a 30-byte limit stops only the second.
        daySnapshotStocks.resize(3);
        Monitor m;
        bool written = true;
        {
            TestSupport::FileSizeLimit limit(30);
            QVERIFY(limit.isActive());
            written = m.updateCodeListFiles();
        }
        QVERIFY(!written);
        QCOMPARE(readFile(dir + "code_list.txt"), QByteArray("old code_list.txt"));
        QCOMPARE(readFile(dir + "code.txt"), QByteArray("old code.txt"));
        QCOMPARE(TestSupport::filesIn(dir), before);
        QVERIFY(daySnapshotStocks.empty());
        // With room for both, both are replaced.
        QVERIFY(m.updateCodeListFiles());
        QCOMPARE(readFile(dir + "code_list.txt"), QByteArray("600000,浦发银行,PFYH\n"));
        QCOMPARE(readFile(dir + "code.txt"), QByteArray("SH600000|浦发银行|10.00|银行\n"));
    }

    // The code file's rename fails after the list was renamed, and the
    // disk is full by then: the old list cannot be put back. The lists no
    // longer agree, and the log line says which one is new.
    void codeListsOutOfStepAreNamed()
    {
        const QString dir = oldCodeListsAndOneStock();
        QVERIFY(!dir.isEmpty());
        Monitor m;
        DebugCapture debug;
        bool written = true;
        {
            TestSupport::RenameFault fault(dir + QStringLiteral("code.txt"), 5);
            written = m.updateCodeListFiles();
        }
        QVERIFY(!written);
        QCOMPARE(readFile(dir + "code_list.txt"), QByteArray("600000,浦发银行,PFYH\n"));
        QVERIFY(debug.contains(QStringLiteral("Code list files do not agree, new on disk: ") + dir
                               + QStringLiteral("code_list.txt - ") + dir + QStringLiteral("code.txt: ")));
        QVERIFY(debug.contains(dir + QStringLiteral("code_list.txt is new (putting the old one back failed: ")));
        QVERIFY(!debug.contains(QStringLiteral("Code list files not written")));
        QDir(dir + QStringLiteral("code.txt")).removeRecursively();
    }

    void newStocks()
    {
        api->setRoute(QStringLiteral("api/newstock"), 200,
                      R"({"stock_list":[{"id":5301,"code":"301001","name":"新股份","nvt1arrs":"a",)"
                      R"("nvt2arrs":"b","nvt3arrs":"c","industry":"电池"},{"name":"no id"}]})");
        Monitor m;
        std::vector<Stock> stocks(2);
        QVERIFY(m.fetchNewStocks(stocks));
        QCOMPARE(api->lastRequest().target, QByteArray("/api/newstock"));
        QCOMPARE(stocks.size(), size_t(1));
        QCOMPARE(stocks[0].id, 5301);
        QCOMPARE(stocks[0].code, QStringLiteral("301001"));
        QCOMPARE(stocks[0].name, QStringLiteral("新股份"));
        QCOMPARE(stocks[0].nvt1arrs + stocks[0].nvt2arrs + stocks[0].nvt3arrs, QStringLiteral("abc"));
        QCOMPARE(stocks[0].industry, QStringLiteral("电池"));

        // A failed or unreadable reply leaves the list alone.
        api->setRoute(QStringLiteral("api/newstock"), 500, "{}");
        QVERIFY(!m.fetchNewStocks(stocks));
        api->setRoute(QStringLiteral("api/newstock"), 200, "<html>");
        QVERIFY(!m.fetchNewStocks(stocks));
        // An error object is no list of no new stocks.
        api->setRoute(QStringLiteral("api/newstock"), 200, R"({"error":"busy"})");
        QVERIFY(!m.fetchNewStocks(stocks));
        QCOMPARE(stocks.size(), size_t(1));
        api->setRoute(QStringLiteral("api/newstock"), 200, R"({"stock_list":[]})");
        QVERIFY(m.fetchNewStocks(stocks));
        QVERIFY(stocks.empty());
    }
};
KELVANE_TEST(MonitorCodeListTest)

#include "tst_monitorcodelists.moc"
