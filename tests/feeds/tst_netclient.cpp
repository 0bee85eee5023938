/*
 * Runs NetClient against a FakeBarServer over loopback TCP and checks both directions of the
 * traffic. Requests are compared as the server recorded them, and replies are followed through
 * signal spies created before the action that should fire them. Each test function, and each data
 * row, starts with a fresh listening server and an unconnected client. Most tests call link()
 * first; the others dial themselves to look at the time before or during a connect.
 */
#include "testmain.h"

#include "fakebarserver.h"
#include "netclient.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

class NetClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<NetClient> client;

    // A client linked to the server, ready to read replies.
    bool link()
    {
        // wait() only counts signals that arrive after it starts, so this helper suits a fresh
        // dial. On an endpoint already linked, connected comes inside connectToServer() and the
        // wait would run out.
        QSignalSpy connected(client.get(), &NetClient::connected);
        client->connectToServer(QStringLiteral("127.0.0.1"), server->port());
        return connected.wait(10000);
    }
    // Waits for at least n requests, then insists on exactly n, so a surplus request already
    // recorded fails the test. One that arrives later goes unnoticed here.
    bool waitForRequests(int n)
    {
        return QTest::qWaitFor([&] { return server->requests().size() >= n; }, 10000)
               && server->requests().size() == n;
    }

private slots:
    void init()
    {
        server = std::make_unique<FakeBarServer>();
        // Listening comes first because the tests dial whatever port() reports afterwards.
        QVERIFY(server->listen());
        client = std::make_unique<NetClient>();
    }
    void cleanup()
    {
        // The client goes first, so it is torn down while its server still exists.
        client.reset();
        server.reset();
    }

    void requestBytes_data()
    {
        QTest::addColumn<uint>("code");
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("count");
        QTest::addColumn<uint>("times");
        QTest::addColumn<int>("cmd");
        QTest::addColumn<QByteArray>("bytes");
        // Fields are little-endian: 51 is 33 00, period 4 is 04 00, count 420 (0x01a4) is a4 01,
        // then after two zero bytes come four for times and four for code 600000 (0x000927c0), c0
        // 27 09 00. Four zero bytes bring it to 20.
        QTest::newRow("600000 day 420 latest")
            << 600000u << 4 << 420 << 0u << 51
            << QByteArray::fromHex("33000400a401000000000000c027090000000000");
        // A negative count travels as two's complement: -20 is 0xffec, sent as ec ff. The anchor
        // 20240105 is 0x0134d6e9, sent as e9 d6 34 01.
        QTest::newRow("index one minute 20 after anchor")
            << 1u << 9 << -20 << 20240105u << 54
            << QByteArray::fromHex("36000900ecff0000e9d634010100000000000000");
    }
    void requestBytes()
    {
        QFETCH(uint, code);
        QFETCH(int, period);
        QFETCH(int, count);
        QFETCH(uint, times);
        QFETCH(int, cmd);
        QFETCH(QByteArray, bytes);
        QVERIFY(link());
        client->sendRequest(code, short(period), short(count), times, short(cmd));
        QVERIFY(waitForRequests(1));
        QCOMPARE(server->requests().first().raw, bytes);
    }

    void requestWhileConnectingWaitsAndIsReplaced()
    {
        client->connectToServer(QStringLiteral("127.0.0.1"), server->port());
        // The event loop has not run since the dial, so both requests below are made before the
        // link is up.
        QVERIFY(!client->isConnected());
        client->sendRequest(600000, 4, 420, 0, 51);
        client->sendRequest(600001, 4, 100, 0, 51); // replaces the first
        QVERIFY(waitForRequests(1));
        // The second request's arrival proves the link is up, so this one goes out directly
        // instead of replacing a waiting one.
        client->sendRequest(600002, 4, 5, 0, 51);
        QVERIFY(waitForRequests(2));
        // Had the first one gone out it would sit before the third.
        QCOMPARE(server->requests().at(0).code, 600001u);
        QCOMPARE(server->requests().at(1).code, 600002u);
    }

    void repliesAreCutWhole_data()
    {
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("merge");
        QTest::newRow("one reply in three reads") << 3 << 1;
        QTest::newRow("two replies in one read") << 1 << 2;
    }
    void repliesAreCutWhole()
    {
        QFETCH(int, split);
        QFETCH(int, merge);
        // The series differ in length, three bars against two, so a cut at the wrong place shows
        // up in the byte comparison.
        const QByteArray a = FakeBarServer::daySeries(QDate(2024, 1, 2), 3);
        const QByteArray b = FakeBarServer::daySeries(QDate(2023, 1, 2), 2);
        server->setBars(51, 600000, 4, a);
        server->setBars(54, 1, 4, b);
        server->setSplitWrites(split);
        server->setMergeReplies(merge);
        QVERIFY(link());
        QSignalSpy data(client.get(), &NetClient::dataReceived);
        client->sendRequest(600000, 4, 420, 0, 51);
        if (merge > 1)
            client->sendRequest(1, 4, 420, 0, 54);
        QTRY_COMPARE_WITH_TIMEOUT(data.size(), merge, 10000);
        QCOMPARE(data.at(0).at(0).toUInt(), 600000u);
        QCOMPARE(data.at(0).at(1).value<short>(), short(4));
        QCOMPARE(data.at(0).at(2).value<short>(), short(51));
        QCOMPARE(data.at(0).at(3).toByteArray(), a);
        if (merge > 1) {
            QCOMPARE(data.at(1).at(0).toUInt(), 1u);
            QCOMPARE(data.at(1).at(2).value<short>(), short(54));
            QCOMPARE(data.at(1).at(3).toByteArray(), b);
        }
    }

    void otherReplies()
    {
        QVERIFY(link());
        QSignalSpy data(client.get(), &NetClient::dataReceived);
        QSignalSpy finished(client.get(), &NetClient::historyLoadFinished);
        QSignalSpy commands(client.get(), &NetClient::commandReceived);
        const QByteArray good = FakeBarServer::daySeries(QDate(2024, 1, 2), 1);
        // The client can report connected before the server has accepted the socket, and
        // writeRaw() needs that accepted connection.
        QTRY_COMPARE_WITH_TIMEOUT(server->connectionCount(), 1, 10000);
        // No data; no data yet a payload (consumed all the same); a server
        // command; an unknown reply with a payload; then a good reply.
        server->writeRaw(FakeBarServer::header(51, 4, 0, 0, 600000, 0)
                         + FakeBarServer::header(54, 9, 0, 0, 1, 64) + QByteArray(64, '\x7f')
                         + FakeBarServer::header(52, 68, 0, 20240105, 0, 0)
                         + FakeBarServer::header(99, 4, 1, 0, 5, 40) + QByteArray(40, '\x01')
                         + FakeBarServer::header(51, 4, 1, 0, 600000, 32) + good);
        // The good reply is last in the stream, so once it is delivered everything before it has
        // been handled and the counts below need no waiting.
        QTRY_COMPARE_WITH_TIMEOUT(data.size(), 1, 10000);
        QCOMPARE(data.first().at(3).toByteArray(), good);
        // One for each reply without data, 51 and 54. Neither the unknown 99 nor the good reply
        // may add another.
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.at(0).at(0).toUInt(), 600000u);
        QCOMPARE(finished.at(0).at(1).value<short>(), short(4));
        QCOMPARE(finished.at(0).at(2).value<short>(), short(51));
        QCOMPARE(finished.at(1).at(0).toUInt(), 1u);
        QCOMPARE(finished.at(1).at(1).value<short>(), short(9));
        QCOMPARE(finished.at(1).at(2).value<short>(), short(54));
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.first().at(0).value<short>(), short(68));
        QCOMPARE(commands.first().at(1).toUInt(), 20240105u);
        QCOMPARE(commands.first().at(2).toUInt(), 0u);
        QCOMPARE(commands.first().at(3).toByteArray(), QByteArray());
    }

    void oversizedReplyDropsTheLink()
    {
        QVERIFY(link());
        QSignalSpy errors(client.get(), &NetClient::errorOccurred);
        QSignalSpy data(client.get(), &NetClient::dataReceived);
        QTRY_COMPARE_WITH_TIMEOUT(server->connectionCount(), 1, 10000);
        // Only 64 bytes follow the announced 0x7fffffff, so the client has to reject the length
        // itself; waiting for the body would never end.
        server->writeRaw(FakeBarServer::header(51, 4, 1, 0, 600000, 0x7fffffff)
                         + QByteArray(64, '\0'));
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, 10000);
        QVERIFY(errors.first().first().toString().startsWith(QLatin1String("Reply too long")));
        QVERIFY(!client->isConnected());
        // The next request opens a new link and reads cleanly.
        const QByteArray bars = FakeBarServer::daySeries(QDate(2024, 1, 2), 2);
        server->setBars(51, 600000, 4, bars);
        // No connectToServer() here: the client has to redial the last endpoint by itself.
        client->sendRequest(600000, 4, 2, 0, 51);
        QTRY_COMPARE_WITH_TIMEOUT(data.size(), 1, 10000);
        QCOMPARE(data.first().at(3).toByteArray(), bars);
        // The count includes the dropped link, hence 1 + 1.
        QCOMPARE(server->connectionCount(), 2);
    }

    void partialReplyIsDroppedWithTheLink()
    {
        QVERIFY(link());
        QSignalSpy data(client.get(), &NetClient::dataReceived);
        QSignalSpy gone(client.get(), &NetClient::disconnected);
        QTRY_COMPARE_WITH_TIMEOUT(server->connectionCount(), 1, 10000);
        // Announces 96 bytes but sends 40. If those survived the drop, the next reply would lose
        // its first 56 bytes to them and be reported under 600001, which the code check below
        // would catch.
        server->writeRaw(FakeBarServer::header(51, 4, 3, 0, 600001, 96) + QByteArray(40, '\0'));
        // Gives the client time to read the partial body before the link closes.
        QTest::qWait(50);
        server->disconnectClients();
        QVERIFY(gone.wait(10000));
        const QByteArray bars = FakeBarServer::daySeries(QDate(2024, 1, 2), 2);
        server->setBars(51, 600000, 4, bars);
        client->sendRequest(600000, 4, 2, 0, 51);
        QTRY_COMPARE_WITH_TIMEOUT(data.size(), 1, 10000);
        QCOMPARE(data.first().at(0).toUInt(), 600000u);
        QCOMPARE(data.first().at(3).toByteArray(), bars);
    }

    void newHostOnSamePortOpensNewLink()
    {
        FakeBarServer second;
        // Using the same port on another address means only the host tells the two endpoints
        // apart.
        if (!second.listen(QHostAddress(QStringLiteral("127.0.0.2")), server->port()))
            QSKIP("127.0.0.2 is not a loopback address here");
        QVERIFY(link());
        // The same endpoint keeps its link.
        QSignalSpy connected(client.get(), &NetClient::connected);
        client->connectToServer(QStringLiteral("127.0.0.1"), server->port());
        // Checked without waiting: connected must be emitted again within the call, while the
        // server still counts one connection.
        QCOMPARE(connected.size(), 1);
        QCOMPARE(server->connectionCount(), 1);

        client->connectToServer(QStringLiteral("127.0.0.2"), server->port());
        QVERIFY(connected.wait(10000));
        client->sendRequest(600000, 4, 1, 0, 51);
        QTRY_COMPARE_WITH_TIMEOUT(second.requests().size(), 1, 10000);
        QCOMPARE(server->requests().size(), 0);
    }

    void refusedConnectReportsError()
    {
        server->refuse();
        QSignalSpy errors(client.get(), &NetClient::errorOccurred);
        client->connectToServer(QStringLiteral("127.0.0.1"), server->port());
        // Made while the dial is still undecided, so it is held as the pending request.
        client->sendRequest(600000, 4, 1, 0, 51);
        QVERIFY(errors.wait(10000));
        QVERIFY(!errors.first().first().toString().isEmpty());
        // The pending request went with the failure: a new link carries nothing.
        QVERIFY(server->resume());
        QSignalSpy connected(client.get(), &NetClient::connected);
        client->connectToServer(QStringLiteral("127.0.0.1"), server->port());
        QVERIFY(connected.wait(10000));
        // A request that should not come cannot be waited for, so this allows a stray one time to
        // arrive before the count is checked.
        QTest::qWait(30);
        QCOMPARE(server->requests().size(), 0);
    }
};
KELVANE_TEST(NetClientTest)

#include "tst_netclient.moc"
