/*
 * Runs a Monitor against a fake web API server inside the test program and checks three things:
 * the requests that reach the server, the global tables the replies change, and the signals sent.
 * A test sets the routes it needs, calls getdatas or httpRequest, and can look at the recorded
 * requests straight after, because these calls return only when their request is over. The first
 * class uses a Monitor on the test's own thread. The second uses one that belongs to a worker
 * thread and asks it from both threads, to check that requests take turns. The base URL and the
 * tables are globals, so init points them at the new server before a Monitor sends anything.
 */
#include "testmain.h"

#include "clock.h"
#include "fakewebapi.h"
#include "globals.h"
#include "modellist.h"
#include "monitor.h"
#include "netcomm.h"
#include "webapistate.h"
#include "webapitestsupport.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

// The state a test puts in modelList before a request. A table that was left alone still has one
// group whose first entry is "old"; a replaced one has two groups.
ModelGroup oldGroup()
{
    ModelGroup g;
    g.window = 1;
    ModelEntry e;
    e.name = QStringLiteral("old");
    g.entries.push_back(e);
    return g;
}

} // namespace

class MonitorRequestTest : public QObject
{
    Q_OBJECT
    FakeWebApi *api = nullptr;

private slots:
    // Qt Test calls this before each test function and again for each data row, so the count of
    // recorded requests starts at zero every time. The globals outlive a test, so what an earlier
    // row left in them is cleared here.
    void init()
    {
        api = new FakeWebApi;
        QVERIFY(api->listen());
        webApiBaseUrl = api->baseUrl();
        loginUserName.clear();
        modelList.clear();
        marketServerHost.clear();
    }
    // Runs after a failed test too. The Monitors are locals of the test functions, so they are
    // gone before the server is deleted.
    void cleanup()
    {
        delete api;
        api = nullptr;
    }

    void modelListIsAPlainGet()
    {
        api->setRoute(QStringLiteral("api/modellist"), 200,
                      R"({"win1":[{"name":"A","file":"a","role":1}],"upgrade":[{"klinesrv":"10.1.2.3"}]})");
        Monitor m;
        m.getdatas(webKindModelList);
        QCOMPARE(api->requests().size(), 1);
        const FakeWebApi::Request r = api->lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.target, QByteArray("/api/modellist"));
        QVERIFY(r.body.isEmpty());
        QVERIFY(r.header("Authorization").isEmpty());
        // Two groups are expected although win1 is the only window in the reply. The klinesrv
        // value under "upgrade" goes to marketServerHost.
        QCOMPARE(int(modelList.size()), 2);
        QCOMPARE(marketServerHost.value(), QStringLiteral("10.1.2.3"));
        QCOMPARE(m.lastKind(), int(webKindModelList));
    }

    // Whatever goes wrong, the tables keep what they had.
    void failedRequestChangesNothing_data()
    {
        using Ending = FakeWebApi::Route::Ending;
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("cutAfter");
        QTest::addColumn<QString>("line");
        const int whole = int(Ending::Whole);
        // This body would parse as a model list, so the old tables survive only if the status
        // decides before the content is used.
        QTest::newRow("404") << 404 << QByteArray(R"({"win1":[]})") << 0 << whole << 0
                             << QStringLiteral("HTTP Status Code: 404");
        QTest::newRow("500") << 500 << QByteArray("{}") << 0 << whole << 0
                             << QStringLiteral("HTTP Status Code: 500");
        // The server waits 2000 ms while the test sets a limit of 150 ms, so the client has to
        // give up by itself.
        QTest::newRow("time-out") << 200 << QByteArray("{}") << 2000 << whole << 0
                                  << QStringLiteral("Network Error:");
        // An empty line column means that the exchange itself went well: no status or network
        // message is looked for, only the parse error that every row must log.
        QTest::newRow("not json") << 200 << QByteArray("<html>busy</html>") << 0 << whole << 0 << QString();
        QTest::newRow("empty body") << 200 << QByteArray() << 0 << whole << 0 << QString();
        // What arrived before the cut parses, yet the reply is not whole.
        const QByteArray list = R"({"win1":[{"name":"A","file":"a","role":1}],"upgrade":[{"klinesrv":"10.1.2.3"}]})";
        // The 64 blanks put the cut exactly behind the closing brace. The client then holds a
        // complete JSON document but fewer bytes than the full body, and must still treat the
        // reply as failed.
        QTest::newRow("cut after a whole document")
            << 200 << list + QByteArray(64, ' ') << 0 << int(Ending::Cut) << int(list.size())
            << QStringLiteral("Network Error:");
        // Twenty bytes of the list are {"win1":[{"name":"A" and so end inside the first entry.
        QTest::newRow("cut mid-body") << 200 << list << 0 << int(Ending::Cut) << 20
                                      << QStringLiteral("Network Error:");
        // The first 20 bytes arrive and then nothing more, so the time limit has to end this
        // request as well, not just one without any answer.
        QTest::newRow("stalled mid-body") << 200 << list << 0 << int(Ending::Stall) << 20
                                          << QStringLiteral("Network Error:");
        QTest::newRow("link dropped") << 200 << list << 0 << int(Ending::Drop) << 0
                                      << QStringLiteral("Network Error:");
    }
    // Fills both tables with old values, lets one request fail in the way the row describes, and
    // then checks the log, the time taken and that the old values are still there.
    void failedRequestChangesNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(int, ending);
        QFETCH(int, cutAfter);
        QFETCH(QString, line);
        FakeWebApi::Route route;
        route.status = status;
        route.body = body;
        route.delayMs = delayMs;
        route.ending = FakeWebApi::Route::Ending(ending);
        route.cutAfterBytes = cutAfter;
        api->setRoute(QStringLiteral("api/modellist"), route);
        modelList = {oldGroup()};
        marketServerHost = QStringLiteral("old.host");

        Monitor m;
        // Short enough that the time-out and stalled rows end quickly, while the other rows are
        // answered without delay.
        m.setRequestTimeout(150);
        QElapsedTimer clock;
        clock.start();
        {
            DebugCapture debug;
            m.getdatas(webKindModelList);
            if (!line.isEmpty())
                QVERIFY2(debug.contains(line), qPrintable(debug.lines().join('\n')));
            // Expected in every row, network failures included: a failed request hands on an empty
            // body, and the parser then reports that. In the 404 row the message also shows that
            // the parseable body was dropped.
            QVERIFY(debug.contains(QStringLiteral("Json文件解析错误。 ") + api->baseUrl()
                                   + QStringLiteral("api/modellist")));
        }
        // Lies between the 150 ms limit and the 2000 ms delay, so it fails if the client waited
        // for the slow reply instead of giving up.
        QVERIFY(clock.elapsed() < 1500);
        QCOMPARE(int(modelList.size()), 1);
        QCOMPARE(modelList.front().entries.front().name, QStringLiteral("old"));
        QCOMPARE(marketServerHost.value(), QStringLiteral("old.host"));
    }

    // JSON without a list in it (the server's error object, an array in
    // place of the object) keeps the models and the market host; an object
    // of lists, even empty ones, is the new model list.
    void modelListOfAnotherShape_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        QTest::newRow("error object") << QByteArray(R"({"error":"busy"})") << false;
        QTest::newRow("array") << QByteArray(R"([{"win1":[]}])") << false;
        QTest::newRow("empty lists") << QByteArray(R"({"win1":[],"win2":[]})") << true;
    }
    void modelListOfAnotherShape()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        api->setRoute(QStringLiteral("api/modellist"), 200, body);
        modelList = {oldGroup()};
        marketServerHost = QStringLiteral("old.host");
        Monitor m;
        QSignalSpy failed(&m, &Monitor::requestFailed);
        m.getdatas(webKindModelList);
        // A reply that arrives whole but holds no list still counts as a failed request and is
        // reported once; a list that is taken reports no failure.
        QCOMPARE(failed.size(), taken ? 0 : 1);
        QCOMPARE(int(modelList.size()), taken ? 2 : 1);
        if (!taken)
            QCOMPARE(modelList.front().entries.front().name, QStringLiteral("old"));
        // Holds for the taken row too: none of these bodies names a market host, and a new model
        // list without one does not clear the old host.
        QCOMPARE(marketServerHost.value(), QStringLiteral("old.host"));
    }

    void timeOutGivesAnEmptyResult()
    {
        FakeWebApi::Route silent;
        // A negative delay stands for a server that takes the request and never answers, so only
        // the client's limit can end the wait.
        silent.delayMs = -1;
        api->setRoute(QStringLiteral("api/getfile=market"), silent);
        Monitor m;
        m.setRequestTimeout(100);
        QCOMPARE(m.requestTimeout(), 100);
        // The limit belongs to one Monitor. A new one still has 15000 ms while m is set to 100.
        QCOMPARE(Monitor().requestTimeout(), 15000);
        DebugCapture debug;
        QVERIFY(m.httpRequest(webApiBaseUrl + QStringLiteral("api/getfile=market"), 0).isEmpty());
        QVERIFY(debug.contains(QStringLiteral("Network Error:")));
        // Later requests of the same client are not disturbed; a loaded machine may need
        // more than the short limit to answer, so it goes back to the usual one.
        m.setRequestTimeout(15000);
        api->setRoute(QStringLiteral("api/ok"), 200, "fine");
        QCOMPARE(m.httpRequest(webApiBaseUrl + QStringLiteral("api/ok"), 0), QByteArray("fine"));
    }

    // A body past the largest reply taken is refused, announced or not,
    // and the next request of the client is answered as usual.
    void oversizedReplyIsRefused_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<bool>("taken");
        QTest::newRow("announced, too large") << 300000 << true << false;
        QTest::newRow("unannounced, too large") << 300000 << false << false;
        // The limit itself is allowed: 100000 bytes pass with a maximum of 100000.
        QTest::newRow("at the limit") << 100000 << true << true;
    }
    void oversizedReplyIsRefused()
    {
        QFETCH(int, bytes);
        QFETCH(bool, announced);
        QFETCH(bool, taken);
        FakeWebApi::Route big;
        big.body = QByteArray(bytes, 'x');
        // Without an announced length the client cannot refuse on the headers and has to notice
        // the size while the body comes in.
        big.announceLength = announced;
        api->setRoute(QStringLiteral("api/getfile=market"), big);
        Monitor m;
        m.setMaxReplyBytes(100000);
        DebugCapture debug;
        const QByteArray body = m.httpRequest(webApiBaseUrl + QStringLiteral("api/getfile=market"), 0);
        // A refused body comes back empty, not cut to the first 100000 bytes, so a caller never
        // gets part of a reply.
        QCOMPARE(body.size(), taken ? bytes : 0);
        QCOMPARE(debug.contains(QStringLiteral("larger than")), !taken);
        api->setRoute(QStringLiteral("api/ok"), 200, "fine");
        QCOMPARE(m.httpRequest(webApiBaseUrl + QStringLiteral("api/ok"), 0), QByteArray("fine"));
    }

    void formPostCarriesLengthAndType()
    {
        api->setRoute(QStringLiteral("api/echo"), 200, "ok");
        Monitor m;
        QCOMPARE(m.httpRequest(webApiBaseUrl + QStringLiteral("api/echo"), 1, "a=1&b=2"),
                 QByteArray("ok"));
        const FakeWebApi::Request r = api->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The text a=1&b=2 is 7 bytes long.
        QCOMPARE(r.header("Content-Length"), QByteArray("7"));
        QCOMPARE(r.body, QByteArray("a=1&b=2"));
    }

    void onlineAndOffline_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("body");
        // The kinds are plain numbers here, so these rows also fail if the value behind a kind
        // changes.
        QTest::newRow("online") << 7 << "/api/set-online" << "trader01" << QByteArray("username=trader01");
        QTest::newRow("offline") << 8 << "/api/set-offline" << "trader01"
                                 << QByteArray("username=trader01");
        QTest::newRow("empty user") << 7 << "/api/set-online" << "" << QByteArray("username=");
        // The & has to go out as %26, because a bare one would end the user name and begin another
        // form field.
        QTest::newRow("non-ASCII user, delimiters") << 8 << "/api/set-offline" << QStringLiteral("张 三+&")
                                                    << QStringLiteral("username=张 三+%26").toUtf8();
    }
    void onlineAndOffline()
    {
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, user);
        QFETCH(QByteArray, body);
        api->setRoute(path, 200, R"({"data":"ok"})");
        loginUserName = user;
        Monitor m;
        m.getdatas(kind);
        QCOMPARE(api->requests().size(), 1);
        const FakeWebApi::Request r = api->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.path, path);
        QCOMPARE(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(r.body, body);
        QCOMPARE(r.form().queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded), user);
    }

    // Every request whose body the server reads as fixed text, byte for
    // byte: a peer that matches the text refuses anything else (JSON
    // members in another order included).
    void everyFixedRequestBody_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("arg"); // intraday code, else the user name
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        // The timestamp is the time the test pins below. The other two fields follow from the
        // pinned key and time and the fixed login data, so a change to any of those needs new
        // expected text here.
        QTest::newRow("login") << int(webKindLogin) << QStringLiteral("张三") << "/api/login" << QByteArray("POST")
                               << QByteArray("credentials=RA9yQP1/PKhiH2jwLE4/1HgYjmqLwqY+KmVM8Xw%3D"
                                             "&signature=H8K7ucdqZS+DRRfQeiddXN/fxdBZW8OcT1I+J4lg0Q0%3D"
                                             "&timestamp=1700000000");
        QTest::newRow("intraday stock") << int(webKindIntradayBars) << "600000" << "/api/stockkline"
                                        << QByteArray("POST")
                                        << QByteArray(R"({"code":"600000","period":8,"start":0,"numbers":240})");
        // With an empty code the index request falls back to 000001.
        QTest::newRow("intraday index without code")
            << int(webKindIntradayBars) << "" << "/api/indexkline" << QByteArray("POST")
            << QByteArray(R"({"code":"000001","period":8,"start":0,"numbers":240})");
        // The code is 60"0\1. Its quote and its backslash each get a backslash in front, as JSON
        // strings require.
        QTest::newRow("intraday code escaped") << int(webKindIntradayBars) << "60\"0\\1" << "/api/stockkline"
                                               << QByteArray("POST")
                                               << QByteArray("{\"code\":\"60\\\"0\\\\1\",\"period\":8,\"start\":0,\"numbers\":240}");
        QTest::newRow("online") << int(webKindSetOnline) << "trader01" << "/api/set-online" << QByteArray("POST")
                                << QByteArray("username=trader01");
        QTest::newRow("offline") << int(webKindSetOffline) << "trader01" << "/api/set-offline"
                                 << QByteArray("POST") << QByteArray("username=trader01");
        QTest::newRow("today's limit-ups") << int(webKindTodayLimitups) << "" << "/api/limitup"
                                           << QByteArray("GET") << QByteArray();
        QTest::newRow("model list") << int(webKindModelList) << "" << "/api/modellist" << QByteArray("GET")
                                    << QByteArray();
        QTest::newRow("short codes") << int(webKindShortCodes) << "" << "/api/getlist" << QByteArray("GET")
                                     << QByteArray();
    }
    void everyFixedRequestBody()
    {
        QFETCH(int, kind);
        QFETCH(QString, arg);
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        // One reply serves all rows, since only the request that was sent is checked.
        api->setRoute(path, 200, R"({"data":[]})");
        loginUserName = arg;
        loginPassword = QStringLiteral("pw100000xyzabcdefghijk");
        // The login body is signed with a key and the time; both pinned.
        tradeSettings->setValue(QStringLiteral("Setup/loginkey"),
                                QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a"));
        // Must come before the request, as the login body takes its timestamp from this clock.
        Clock::pin(QDateTime::fromSecsSinceEpoch(1700000000));
        Monitor m;
        // The key is in the settings only while the Monitor is constructed. The login row
        // therefore also requires that the constructor reads it, not the request.
        tradeSettings->remove(QStringLiteral("Setup/loginkey"));
        // Both intraday calls share one kind, so the path tells which of the two methods the row
        // is for.
        if (kind == webKindIntradayBars && path.endsWith(QLatin1String("indexkline")))
            m.requestIntradayIndexKline(arg);
        else if (kind == webKindIntradayBars)
            m.requestIntradayStockKline(arg);
        else
            m.getdatas(kind);
        // Done before the checks: a failing QCOMPARE leaves the function at once and would keep
        // the clock pinned for the tests that follow.
        Clock::pin(QDateTime());
        QCOMPARE(api->requests().size(), 1);
        const FakeWebApi::Request r = api->lastRequest();
        QCOMPARE(r.method, method);
        QCOMPARE(r.path, path);
        QCOMPARE(r.body, body);
    }

    // Sends three downloads through one Monitor and the same two spies: the real list with a known
    // length, the same list without one, and a large model list. Only the first may report
    // progress.
    void progressOnlyForTheRealList()
    {
        const QByteArray big(300000, 'x');
        api->setRoute(QStringLiteral("api/getfile=newreallist"), 200, big);
        Monitor m;
        QSignalSpy percents(&m, &Monitor::processwin);
        QSignalSpy texts(&m, &Monitor::loginmsg);
        m.getdatas(webKindRealList);
        QCOMPARE(api->requests().size(), 1);
        QCOMPARE(api->lastRequest().method, QByteArray("GET"));
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last().at(0).toInt(), 100);
        // Each percentage is sent twice, as a number for processwin and as text for loginmsg, so
        // both spies hold equally many calls.
        QCOMPARE(texts.size(), percents.size());
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral("正在下载数据：100%"));
        QCOMPARE(texts.last().at(1).toInt(), 0);
        // The percentage may repeat but must not go back.
        for (int i = 1; i < percents.size(); ++i)
            QVERIFY(percents.at(i).at(0).toInt() >= percents.at(i - 1).at(0).toInt());

        // No announced length: nothing to report.
        percents.clear();
        texts.clear();
        FakeWebApi::Route unknownSize;
        unknownSize.body = big;
        unknownSize.announceLength = false;
        api->setRoute(QStringLiteral("api/getfile=newreallist"), unknownSize);
        m.getdatas(webKindRealList);
        // Qt may send the GET once more when the link closes as the reply
        // ends (the close marks the end here); each try reports nothing.
        QVERIFY(api->requests().size() >= 2);
        QVERIFY(percents.isEmpty());
        QVERIFY(texts.isEmpty());

        // Another kind's download is not reported.
        QByteArray list = "{\"win1\":[";
        // Every entry ends with a comma, so the list needs a last element to be valid JSON. The {}
        // added below is that element and counts as an entry: 5000 + 1 = 5001.
        for (int i = 0; i < 5000; ++i)
            list += "{\"name\":\"model\",\"file\":\"file\",\"role\":1},";
        list += "{}]}";
        api->setRoute(QStringLiteral("api/modellist"), 200, list);
        m.getdatas(webKindModelList);
        QCOMPARE(modelList.front().entries.size(), size_t(5001));
        QVERIFY(percents.isEmpty());
        QVERIFY(texts.isEmpty());
    }

    // Kinds 2 and 9 are plain GETs; their replies are handed on by signal.
    void adjustAndShortCodeRequests()
    {
        setStockTable({});
        api->setRoute(QStringLiteral("api/getlist"), 200, R"([{"code":"600000","py":"PFYH","name":"浦发银行"}])");
        api->setRoute(QStringLiteral("api/adjust-data"), 200, R"({"adjust_data":{}})");
        Monitor m;
        m.adjustStartDate = QStringLiteral("2024-01-02");
        QSignalSpy rights(&m, &Monitor::updateRightsData);
        QSignalSpy pinyin(&m, &Monitor::updatePinyinData);
        m.getdatas(webKindAdjustData);
        m.getdatas(webKindShortCodes);
        QCOMPARE(api->requests().size(), 2);
        QCOMPARE(api->requests().at(0).method, QByteArray("GET"));
        // The start date set on the Monitor travels in the query string, which target includes and
        // path does not.
        QCOMPARE(api->requests().at(0).target, QByteArray("/api/adjust-data?start_date=2024-01-02"));
        QCOMPARE(api->requests().at(1).method, QByteArray("GET"));
        QCOMPARE(api->requests().at(1).target, QByteArray("/api/getlist"));
        // An empty adjust_data object is still a valid update and is handed on.
        QCOMPARE(rights.size(), 1);
        QCOMPARE(pinyin.size(), 1); // the stock table is empty: all for the database
    }
};
KELVANE_TEST(MonitorRequestTest)

// One request at a time per client, whichever thread asks.
class MonitorGuardTest : public QObject
{
    Q_OBJECT
    FakeWebApi *api = nullptr;

private slots:
    // The delays keep a request open long enough for another one to be asked for meanwhile. With
    // instant replies the requests would hardly meet, and the checks on maxInFlight would prove
    // little.
    void init()
    {
        api = new FakeWebApi;
        QVERIFY(api->listen());
        webApiBaseUrl = api->baseUrl();
        api->setRoute(QStringLiteral("api/limitup"), 200, "[]", 150);
        api->setRoute(QStringLiteral("api/modellist"), 200, "{}", 150);
        api->setRoute(QStringLiteral("api/stockkline"), 200, "[]", 100);
    }
    void cleanup()
    {
        delete api;
        api = nullptr;
    }

    void guiRequestWaitsForTheWorker()
    {
        MonitorThread client;
        client.queue(webKindTodayLimitups);
        // Without this wait the GUI thread could take its turn first, and the order checked below
        // would be left to chance.
        QVERIFY(api->waitForRequests(1));
        // The worker's request is on the wire; the GUI thread asks now.
        client.monitor->getdatas(webKindModelList);
        QCOMPARE(api->requests().size(), 2);
        QCOMPARE(api->requests().at(0).path, QStringLiteral("/api/limitup"));
        QCOMPARE(api->requests().at(1).path, QStringLiteral("/api/modellist"));
        // The order alone would also fit two overlapping requests; the highest number open at once
        // shows that the second one waited.
        QCOMPARE(api->maxInFlight(), 1);
    }

    void workerWaitsForTheGuiRequest()
    {
        MonitorThread client;
        // While the GUI request is on the wire, the timer's call comes in.
        connect(api, &FakeWebApi::requestReceived, this, [&client](const FakeWebApi::Request &r) {
            // The worker's own request raises this signal too. Without the check on the path, each
            // limitup request would queue the next one.
            if (r.path == QStringLiteral("/api/modellist"))
                client.queue(webKindTodayLimitups);
        });
        client.monitor->getdatas(webKindModelList);
        QVERIFY(api->waitForRequests(2));
        // The second request has arrived but may still be open on the worker, so wait for its end
        // before reading the totals.
        QTRY_COMPARE(api->inFlight(), 0);
        QCOMPARE(api->requests().at(0).path, QStringLiteral("/api/modellist"));
        QCOMPARE(api->requests().at(1).path, QStringLiteral("/api/limitup"));
        QCOMPARE(api->maxInFlight(), 1);
    }

    // Posts three calls to the worker in a row. The later ones wait in its event queue while the
    // first request is open; they must neither run in the middle of it nor get lost, and must keep
    // their order.
    void queuedCallsDuringARequestRunAfterIt()
    {
        MonitorThread client;
        client.queue(webKindTodayLimitups);
        // The method is called by name, so it has to stay known to Qt's meta-object system with a
        // QString argument. A rename would still compile here and fail only at run time.
        QMetaObject::invokeMethod(client.monitor, "requestIntradayStockKline", Qt::QueuedConnection,
                                  Q_ARG(QString, QStringLiteral("600000")));
        client.queue(webKindModelList);
        QVERIFY(api->waitForRequests(3));
        QTRY_COMPARE(api->inFlight(), 0);
        QCOMPARE(api->requests().at(0).path, QStringLiteral("/api/limitup"));
        QCOMPARE(api->requests().at(1).path, QStringLiteral("/api/stockkline"));
        QCOMPARE(api->requests().at(2).path, QStringLiteral("/api/modellist"));
        QCOMPARE(api->maxInFlight(), 1);
    }

    // A GUI call re-entered from the GUI thread's own waiting request does
    // not start a second request.
    void reenteredGuiCallIsRefused()
    {
        MonitorThread client;
        bool nestedReturned = false;
        connect(api, &FakeWebApi::requestReceived, this, [&](const FakeWebApi::Request &r) {
            if (r.path != QStringLiteral("/api/modellist"))
                return;
            // Runs on the GUI thread inside the outer getdatas, which handles events while it
            // waits. This call must return at once: if it waited for its turn, the outer request
            // below it on the stack could never finish.
            client.monitor->getdatas(webKindSetOnline);
            nestedReturned = true;
        });
        DebugCapture debug;
        client.monitor->getdatas(webKindModelList);
        QVERIFY(nestedReturned);
        QVERIFY(debug.contains(QStringLiteral("Web API busy")));
        // Gives a request that was wrongly started time to reach the server before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(api->requests().size(), 1);
        QCOMPARE(api->lastRequest().path, QStringLiteral("/api/modellist"));
    }

    // A login refused that way is an outcome too: a success of an earlier
    // login is not read as this one's.
    void refusedLoginLeavesNoSuccess()
    {
        MonitorThread client;
        webLoginSucceeded = true;
        // Starts as true so that the test also fails if the nested login never ran.
        bool afterRefusal = true;
        connect(api, &FakeWebApi::requestReceived, this, [&](const FakeWebApi::Request &r) {
            if (r.path != QStringLiteral("/api/modellist"))
                return;
            client.monitor->getdatas(webKindLogin);
            // Read straight after the refused login and before the outer request goes on, so the
            // cleared flag is the refusal's own doing.
            afterRefusal = webLoginSucceeded;
        });
        client.monitor->getdatas(webKindModelList);
        QVERIFY(!afterRefusal);
        QVERIFY(api->requestsTo("api/login").isEmpty());
    }

    // The caller can tell that its thread waits in a request, and learns
    // when it left the last one: once per outermost request, never for the
    // worker's own.
    void insideARequestAndItsEnd()
    {
        MonitorThread client;
        QSignalSpy ended(client.monitor, &Monitor::requestsEnded);
        QVERIFY(!client.monitor->insideRequest());
        bool inside = false;
        // Stays at -1 until the handler has run. The handler also uses it to act only once, as the
        // second model list request further down raises the same signal.
        int endedInside = -1;
        connect(api, &FakeWebApi::requestReceived, this, [&](const FakeWebApi::Request &r) {
            if (r.path != QStringLiteral("/api/modellist") || endedInside >= 0)
                return;
            inside = client.monitor->insideRequest();
            client.monitor->getdatas(webKindSetOnline); // refused: no end of its own
            endedInside = ended.size();
        });
        client.monitor->getdatas(webKindModelList);
        QVERIFY(inside);
        // Still zero after the refused inner call: that call sends no end, and the outer request
        // is not over yet.
        QCOMPARE(endedInside, 0);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!client.monitor->insideRequest());

        // The worker's request, then one of ours that waits for its lock.
        client.queue(webKindTodayLimitups);
        // The count includes the model list request from the first part, so two means that the
        // worker's request has now arrived.
        QVERIFY(api->waitForRequests(2));
        client.monitor->getdatas(webKindModelList);
        QCOMPARE(api->requests().size(), 3);
        // Three requests but two ends: one for each model list request of this thread, none for
        // the worker's.
        QCOMPARE(ended.size(), 2);
        QVERIFY(!client.monitor->insideRequest());
    }
};
KELVANE_TEST(MonitorGuardTest)

#include "tst_monitor.moc"
