/*
 * Drives a gateway client over real WebSocket links to a fake gateway and checks both ends: the
 * signals the client emits and the JSON messages the gateway received. Requests leave as "get",
 * "sub" and "unsub" messages, and bars come back as historyReady or klineDelta under a
 * market|code|period key. Much of the file is about outages: what is queued, asked again or
 * renewed after a reconnect, and how long each retry waits. Tests set the URL before start(), and
 * signal spies are attached before the event they count.
 */
#include "testmain.h"

#include "debugcapture.h"
#include "fakeklinegateway.h"
#include "heldport.h"
#include "klinegatewayclient.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

using WsBar = KlineGatewayClient::WsBar;

namespace {

// Only op and code are compared, not market, period or type, so a test that counts this way should
// not use one code for two different requests under the same op.
int countOf(const QVector<QJsonObject> &msgs, const QString &op, const QString &code)
{
    int n = 0;
    for (const QJsonObject &m : msgs)
        if (m.value(QLatin1String("op")).toString() == op && m.value(QLatin1String("code")).toString() == code)
            ++n;
    return n;
}

} // namespace

// The class has no members: each test makes its own gateway and client, with the client declared
// last so that it is destroyed before the gateway it talks to.
class KlineGatewayClientTest : public QObject
{
    Q_OBJECT
private slots:
    // Market and period are trimmed and lower-cased, while the code is only trimmed: " SZ",
    // "000001 ", "15M" gives "sz|000001|15m", but "Ab1" stays "Ab1".
    void makeKey_data()
    {
        QTest::addColumn<QString>("market");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("key");
        QTest::newRow("upper case") << "SH" << "600000" << "1D" << "sh|600000|1d";
        QTest::newRow("blanks trimmed") << " SZ" << "000001 " << "15M" << "sz|000001|15m";
        QTest::newRow("code keeps its case") << "hk" << "Ab1" << "1mon" << "hk|Ab1|1mon";
    }
    void makeKey()
    {
        QFETCH(QString, market);
        QFETCH(QString, code);
        QFETCH(QString, period);
        QFETCH(QString, key);
        QCOMPARE(KlineGatewayClient::makeKey(market, code, period), key);
    }

    // Parsing is lenient: a field of the wrong type or out of range becomes zero instead of
    // failing, and isValid() then tells whether the bar can be used.
    void readsBars()
    {
        const QJsonObject full = QJsonDocument::fromJson(
            R"({"market":"sh","code":"600000","period":"1D","bar_start":1700000000.9,"bar_end":-5.7,
                "o":10.5,"h":11,"l":10,"c":10.8,"v":12345,"a":1.5e8,"is_closed":true,"ts":1700000059})").object();
        const WsBar b = WsBar::fromJson(full);
        QCOMPARE(b.market, QStringLiteral("sh"));
        QCOMPARE(b.period, QStringLiteral("1d"));
        QCOMPARE(b.barStart, qint64(1700000000));
        // Fractions are cut towards zero: -5.7 gives -5, where rounding down would give -6.
        QCOMPARE(b.barEnd, qint64(-5));
        QCOMPARE(b.open, 10.5);
        QCOMPARE(b.high, 11.0);
        QCOMPARE(b.low, 10.0);
        QCOMPARE(b.close, 10.8);
        QCOMPARE(b.volume, 12345.0);
        QCOMPARE(b.amount, 1.5e8);
        QVERIFY(b.closed);
        QCOMPARE(b.timestamp, qint64(1700000059));
        QVERIFY(b.isValid());

        // Numbers written as strings are not converted, so "17" and "10.5" read as 0, and 1e300
        // does not fit a qint64 and reads as 0 as well. The bar has its market, code and period
        // but no start time, and so is invalid.
        const WsBar odd = WsBar::fromJson(QJsonDocument::fromJson(
            R"({"market":"sh","code":"1","period":"1m","bar_start":"17","o":"10.5","ts":1e300})").object());
        QCOMPARE(odd.barStart, qint64(0));
        QCOMPARE(odd.open, 0.0);
        QCOMPARE(odd.timestamp, qint64(0));
        QVERIFY(!odd.closed);
        QVERIFY(!odd.isValid());

        // A default-made bar must have its numbers and flag initialised, not left undefined.
        const WsBar none;
        QVERIFY(none.market.isEmpty() && none.barStart == 0 && none.close == 0 && !none.closed);
    }

    // Follows one history reply and one live bar from the gateway to the signals, with a batch of
    // messages in between that must produce neither.
    void historyAndLiveBars()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        KlineGatewayClient client;
        // The blanks around the URL must be trimmed for the connection to succeed.
        client.setUrl(QStringLiteral("  ") + gw.url() + QStringLiteral(" "));
        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        QSignalSpy history(&client, &KlineGatewayClient::historyReady);
        QSignalSpy delta(&client, &KlineGatewayClient::klineDelta);
        client.start();
        QVERIFY(state.wait());
        QCOMPARE(state.at(0).at(0).toBool(), true);

        QJsonArray data;
        data.append(FakeKlineGateway::bar("sh", "600000", "1d", 20240102, 10, 11, 9, 10.5));
        data.append(FakeKlineGateway::bar("sh", "600000", "1d", 20240103, 10.5, 12, 10, 11.5));
        // An array element that is no object is skipped without spoiling the bars around it.
        data.append(7);
        data.append(FakeKlineGateway::bar("sh", "600000", "1d", 20240104, 11.5, 12, 11, 11.8));
        data.append(FakeKlineGateway::bar("sh", "", "1d", 20240105, 1, 1, 1, 1)); // no code
        gw.setHistory("sh", "600000", "1d", data);

        client.requestHistory(QStringLiteral("SH"), QStringLiteral("600000"), QStringLiteral("1D"));
        QVERIFY(history.wait());
        QCOMPARE(history.at(0).at(0).toString(), QStringLiteral("sh|600000|1d"));
        const auto bars = history.at(0).at(1).value<QVector<WsBar>>();
        // Five elements went in; the number 7 and the bar without a code are dropped, and the
        // other three keep their order.
        QCOMPARE(bars.size(), 3);
        QCOMPARE(bars[0].barStart, qint64(20240102));
        QCOMPARE(bars[2].close, 11.8);
        // The request was made with "SH" and "1D" and goes out in lower case. The whole object is
        // compared, so an extra or renamed field fails here too.
        const QJsonObject get = gw.messages().at(0);
        QCOMPARE(get, QJsonDocument::fromJson(R"({"op":"get","type":"history_kline","market":"sh",
                                                   "code":"600000","period":"1d"})").object());

        // Replies the client must ignore; frames that are no JSON object are logged.
        DebugCapture log;
        // It carries the same usable data as the reply accepted above, so only the "ok" field can
        // be the reason to ignore it. It is sent once with false and once with the field missing.
        QJsonObject notOk{{"op", "get"}, {"type", "history_kline"}, {"ok", false}, {"market", "sh"},
                          {"code", "600000"}, {"period", "1d"}, {"data", data}};
        gw.sendJson(notOk);
        notOk.remove(QStringLiteral("ok"));
        gw.sendJson(notOk);
        gw.sendText(QStringLiteral("not json"));
        gw.sendText(QStringLiteral("[1,2]"));
        // A bar start of 0 makes this bar invalid, and an empty code does the same to the next
        // one.
        gw.pushBar(FakeKlineGateway::bar("sh", "600000", "1m", 0, 1, 1, 1, 1));
        gw.pushBar(FakeKlineGateway::bar("sh", "", "1m", 5, 1, 1, 1, 1));
        gw.sendJson(QJsonObject{{"type", "tick"}, {"market", "sh"}, {"code", "600000"}});
        // A live bar; "op" is not looked at.
        QJsonObject live = FakeKlineGateway::bar("SH", "600000", "1M", 1700000040, 10, 10.2, 9.9, 10.1, 300);
        live.insert(QStringLiteral("op"), QStringLiteral("push"));
        gw.pushBar(live);
        // Messages on one link arrive in order, so once this last one is delivered the earlier
        // ones have been processed. That is what lets the two counts below prove that they were
        // ignored.
        QVERIFY(delta.wait());
        QCOMPARE(delta.count(), 1);
        QCOMPARE(history.count(), 1);
        QCOMPARE(delta.at(0).at(0).toString(), QStringLiteral("sh|600000|1m"));
        const WsBar bar = delta.at(0).at(1).value<WsBar>();
        QCOMPARE(bar.barStart, qint64(1700000040));
        QCOMPARE(bar.volume, 300.0);
        QVERIFY(log.contains(QStringLiteral("not a JSON object: illegal value - not json")));
        QVERIFY(log.contains(QStringLiteral("not a JSON object: an array - [1,2]")));
    }

    // A history request on the wire when the link drops is asked again after
    // the reconnect, ahead of those made while down; one answered is not.
    void unansweredHistoryIsAskedAgain()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        QJsonArray data;
        data.append(FakeKlineGateway::bar("sh", "600000", "1d", 20240102, 10, 11, 9, 10.5));
        gw.setHistory("sh", "600000", "1d", data);
        gw.setHistory("sz", "000001", "5m", data);
        // With replies held back, both history requests are still unanswered when the link drops.
        gw.setHoldHistory(true);

        KlineGatewayClient client;
        client.setReconnectInterval(50);
        client.setUrl(gw.url());
        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        QSignalSpy history(&client, &KlineGatewayClient::historyReady);
        client.start();
        QVERIFY(state.wait());
        client.requestHistory(QStringLiteral("SH"), QStringLiteral("600000"), QStringLiteral("1D"));
        client.requestHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("5m"));
        client.subscribe(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1m"));
        // Two "get" and one "sub" must have arrived before the drop; otherwise the test would
        // cover queued requests, not ones already on the wire.
        QVERIFY(gw.waitForMessages(3));
        gw.clearMessages();

        DebugCapture log;
        gw.dropClients();
        QTRY_COMPARE(state.count(), 2);
        // While down, and as a page does when the link is back.
        client.requestHistory(QStringLiteral("sh"), QStringLiteral("600001"), QStringLiteral("1d"));
        // This runs while the client is still announcing the new link, so its request is sent
        // ahead of the ones the client has kept. It repeats a request that was on the wire at the
        // drop, which must not lead to a second "get" for 000001.
        connect(&client, &KlineGatewayClient::connectionStateChanged, &client, [&client](bool up) {
            if (up)
                client.requestHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("5m"));
        });
        // Released while the link is down, so that requests asked after the reconnect are
        // answered.
        gw.setHoldHistory(false);
        // Only two answers are expected for three requests: no history was set for 600001, and its
        // request stays open for the second drop below.
        QTRY_COMPARE(history.count(), 2);
        QVERIFY(gw.waitForMessages(4));
        // Gives a surplus message time to arrive, since the wait above ends as soon as four are
        // there.
        QTest::qWait(50);
        QVERIFY(log.contains(QStringLiteral("2 history request(s) unanswered")));

        // The page's request first, then the two on the wire at the drop, the
        // one made while down, and the renewed subscription: nothing twice.
        auto msgs = gw.messages();
        QCOMPARE(msgs.size(), 4);
        QCOMPARE(msgs[0].value("code").toString(), QStringLiteral("000001"));
        QCOMPARE(msgs[1].value("code").toString(), QStringLiteral("600000"));
        QCOMPARE(msgs[1].value("market").toString(), QStringLiteral("sh"));
        QCOMPARE(msgs[2].value("code").toString(), QStringLiteral("600001"));
        QCOMPARE(msgs[3].value("op").toString(), QStringLiteral("sub"));
        QStringList answered{history.at(0).at(0).toString(), history.at(1).at(0).toString()};
        answered.sort();
        QCOMPARE(answered, (QStringList{"sh|600000|1d", "sz|000001|5m"}));

        // Answered requests are not asked again; the unanswered one is.
        gw.clearMessages();
        gw.dropClients();
        // Up, down, up, down, up: the fifth change is the second reconnect.
        QTRY_COMPARE(state.count(), 5);
        // The page's "get", the "get" for 600001 that is still open, and the renewed subscription.
        QVERIFY(gw.waitForMessages(3));
        QTest::qWait(50);
        msgs = gw.messages();
        QCOMPARE(msgs.size(), 3);
        QCOMPARE(countOf(msgs, "get", "000001"), 1); // the page's own request
        QCOMPARE(countOf(msgs, "get", "600001"), 1);
        QCOMPARE(countOf(msgs, "get", "600000"), 0);
    }

    // An empty history must still be reported, or a caller waiting for it could not tell "no bars"
    // from "no answer yet". The request is made right after start(), before the link is up, so it
    // also passes through the queue.
    void emptyHistoryStillSignals()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        gw.setHistory("sz", "000001", "5m", QJsonArray());
        KlineGatewayClient client;
        client.setUrl(gw.url());
        QSignalSpy history(&client, &KlineGatewayClient::historyReady);
        client.start();
        client.requestHistory(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("5m"));
        QVERIFY(history.wait());
        QVERIFY(history.at(0).at(1).value<QVector<WsBar>>().isEmpty());
    }

    // A reply past the largest message taken ends the link, and nothing of
    // it is delivered; a reply under it comes whole.
    void oversizedReplyEndsTheLink_data()
    {
        // The limit is set to 16 KiB below: five day bars fit well within it, four hundred go far
        // past it.
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("under the limit") << 5 << true;
        QTest::newRow("past the limit") << 400 << false;
    }
    void oversizedReplyEndsTheLink()
    {
        QFETCH(int, days);
        QFETCH(bool, delivered);
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        gw.setDayHistory("sh", "600000", FakeKlineGateway::weekdays(QDate(2024, 1, 1), days), 10.0);
        KlineGatewayClient client;
        client.setUrl(gw.url());
        // A minute's wait keeps the client from reconnecting during the test, so the state changes
        // stay at two: up, then down.
        client.setReconnectDelays(60000, 60000);
        client.setMaxMessageBytes(16 * 1024);
        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        QSignalSpy history(&client, &KlineGatewayClient::historyReady);
        client.start();
        QVERIFY(state.wait());
        client.requestHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"));
        if (delivered) {
            QVERIFY(history.wait());
            QCOMPARE(history.at(0).at(1).value<QVector<WsBar>>().size(), days);
            QVERIFY(client.isConnected());
        } else {
            QTRY_COMPARE(state.size(), 2);
            QCOMPARE(state.at(1).at(0).toBool(), false);
            QVERIFY(history.isEmpty());
        }
    }

    // Requests made before the link is up wait; a "sub" goes out from the
    // queue and again as a renewed subscription.
    void queuedUntilConnected()
    {
        // The three calls are made before start(), so they must be held in order without opening a
        // link by themselves.
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        KlineGatewayClient client;
        client.setUrl(gw.url());
        client.requestHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"));
        client.subscribe(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1m"));
        client.unsubscribe(QStringLiteral("sz"), QStringLiteral("000002"), QStringLiteral("1m"));
        QTest::qWait(30);
        QCOMPARE(gw.connectionCount(), 0);

        client.start();
        // Four messages for three calls: the queue goes out first as get, sub, unsub, and then the
        // subscription is renewed. The "unsub" for 000002, which was never subscribed, is sent all
        // the same.
        QVERIFY(gw.waitForMessages(4));
        QTest::qWait(30);
        const auto msgs = gw.messages();
        QCOMPARE(msgs.size(), 4);
        QCOMPARE(msgs[0].value("op").toString(), QStringLiteral("get"));
        QCOMPARE(msgs[1].value("op").toString(), QStringLiteral("sub"));
        QCOMPARE(msgs[2].value("op").toString(), QStringLiteral("unsub"));
        QCOMPARE(msgs[3], msgs[1]);
        QCOMPARE(msgs[1], QJsonDocument::fromJson(R"({"op":"sub","type":"kline","market":"sh",
                                                       "code":"600000","period":"1m"})").object());
    }

    // The set of subscriptions is kept by key and outlives the link, while each call made on a
    // live link sends its own message.
    void reconnectRenewsSubscriptions()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        KlineGatewayClient client;
        client.setReconnectInterval(50);
        client.setUrl(gw.url());
        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        client.start();
        QVERIFY(state.wait());
        client.subscribe(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1m"));
        client.subscribe(QStringLiteral("SH"), QStringLiteral("600000"), QStringLiteral("1M")); // same key
        client.subscribe(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("5m"));
        client.subscribe(QStringLiteral("sz"), QStringLiteral("000002"), QStringLiteral("5m"));
        client.unsubscribe(QStringLiteral("sz"), QStringLiteral("000002"), QStringLiteral("5m"));
        // Four "sub" and one "unsub": the repeated subscription to the same key is sent as well,
        // although it adds nothing to the set.
        QVERIFY(gw.waitForMessages(5));
        gw.clearMessages();

        gw.dropClients();
        QTRY_COMPARE(state.count(), 2);
        QCOMPARE(state.at(1).at(0).toBool(), false);
        // Made while down: removed at once, sent after the reconnect.
        client.unsubscribe(QStringLiteral("sz"), QStringLiteral("000001"), QStringLiteral("5m"));
        QTRY_COMPARE(state.count(), 3);
        QCOMPARE(state.at(2).at(0).toBool(), true);
        QVERIFY(gw.waitForMessages(2));
        QTest::qWait(50);
        const auto msgs = gw.messages();
        // After the reconnect come the queued "unsub" and a single "sub" for 600000, though it was
        // subscribed twice. Neither 000002, removed before the drop, nor 000001, removed during
        // it, is renewed.
        QCOMPARE(msgs.size(), 2);
        QCOMPARE(msgs[0].value("op").toString(), QStringLiteral("unsub"));
        QCOMPARE(msgs[0].value("code").toString(), QStringLiteral("000001"));
        QCOMPARE(countOf(msgs, "sub", "600000"), 1);
        QCOMPARE(gw.connectionCount(), 2);
    }

    // Covers an outage that is there from the start and a second one after the gateway has
    // delivered something. Each is to be reported once, however many tries fail.
    void retriesWhileGatewayIsDown()
    {
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        // Listening and closing again yields a port number where nobody answers, and the gateway
        // can come back on it later.
        const quint16 port = gw.port();
        gw.close();

        KlineGatewayClient client;
        client.setReconnectInterval(30);
        client.setUrl(KlineGatewayClient::urlForHost(QStringLiteral("127.0.0.1"), port));
        QSignalSpy errors(&client, &KlineGatewayClient::gatewayError);
        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        client.subscribe(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1m"));
        client.start();
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(!errors.at(0).at(0).toString().isEmpty());
        // Refused again and again, with longer and longer waits: said once.
        QTRY_VERIFY(client.armedRetryDelay() >= 8 * 30);
        QCOMPARE(errors.count(), 1);

        QVERIFY(gw.listen(port));
        // The retry armed by now may be a long one, so this waits longer than usual.
        QVERIFY(gw.waitForClients(1, 10000));
        QVERIFY(gw.waitForMessages(2));
        // One "sub" comes from the queue, as the call was made before start(), and one is the
        // renewal on connecting.
        QCOMPARE(countOf(gw.messages(), "sub", "600000"), 2);
        QVERIFY(client.isConnected());

        // Once the gateway has spoken, the next outage is said again, once.
        QSignalSpy delta(&client, &KlineGatewayClient::klineDelta);
        // Connecting alone does not end the outage for the client; it takes a message, and this
        // bar is one.
        gw.pushBar(FakeKlineGateway::bar("sh", "600000", "1m", 1700000000, 10, 11, 9, 10.5));
        QVERIFY(delta.wait());
        gw.dropClients();
        gw.close();
        QTRY_COMPARE(errors.count(), 2);
        // With doubling waits of 30, 60 and 120 ms this is reached at the third failure, so
        // several tries have failed behind the one new report.
        QTRY_VERIFY(client.armedRetryDelay() >= 4 * 30);
        QCOMPARE(errors.count(), 2);
    }

    // A gateway that takes the connection and closes it at once is tried
    // less and less often: connecting is not delivering, only a message
    // from the gateway starts the waits over.
    void acceptAndCloseIsBackedOff()
    {
        // A bare WebSocket server is used here because it must close each connection at once, and
        // later send a message just before closing.
        QWebSocketServer closer(QStringLiteral("closer"), QWebSocketServer::NonSecureMode);
        QVERIFY(closer.listen(QHostAddress::LocalHost));
        int dials = 0;
        bool messageFirst = false;
        connect(&closer, &QWebSocketServer::newConnection, this, [&] {
            while (QWebSocket *c = closer.nextPendingConnection()) {
                ++dials;
                // The server would otherwise own the accepted sockets until the end of the test.
                connect(c, &QWebSocket::disconnected, c, &QObject::deleteLater);
                // The text is sent before the close, so the client has received a message on this
                // link by the time it drops. An empty object is enough.
                if (messageFirst)
                    c->sendTextMessage(QStringLiteral("{}"));
                c->close();
            }
        });
        KlineGatewayClient client;
        client.setReconnectDelays(50, 800);
        client.setUrl(KlineGatewayClient::urlForHost(QStringLiteral("127.0.0.1"), closer.serverPort()));
        // Each armed wait, read right after the drop that armed it.
        QList<int> waits;
        // The zero timer reads the delay after the signal's handlers have returned, so the result
        // does not depend on whether the client arms its retry before or after it emits the
        // signal.
        connect(&client, &KlineGatewayClient::connectionStateChanged, &client, [&](bool up) {
            if (!up)
                QTimer::singleShot(0, &client, [&] { waits << client.armedRetryDelay(); });
        });

        QElapsedTimer clock;
        clock.start();
        client.start();
        // Six dials are the first one plus five waits: 50 + 100 + 200 + 400 + 800 = 1550 ms, of
        // which nine tenths, 1395 ms, are demanded below.
        QTRY_COMPARE_WITH_TIMEOUT(dials, 6, 10000);
        // A client that retries at a fixed interval dials six times in a
        // few hundred milliseconds.
        // (Coarse timers may fire up to 5 % early.)
        QVERIFY2(clock.elapsed() >= (50 + 100 + 200 + 400 + 800) * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        // Each wait doubles the one before until it reaches the upper bound of 800.
        QCOMPARE(waits.mid(0, 5), QList<int>({50, 100, 200, 400, 800}));

        messageFirst = true;
        const int before = waits.size();
        // Two more waits are needed because the first may belong to a connection that was closed
        // before the flag was set. The second follows a link that did carry a message, and so is
        // back at 50.
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= before + 2, 10000);
        QCOMPARE(waits.last(), 50);
    }

    // Started anew (the login names the market server), the client owes no
    // wait: a retry armed in the outage before is stopped, so the first try
    // against a refusing address waits the first delay, and no second link
    // is opened over the new one.
    void startStopsAPendingRetry()
    {
        // Supplies an address that refuses the dial, so the waits can grow before the client is
        // started anew.
        HeldPort refusing;
        QVERIFY(refusing.port() != 0);
        FakeKlineGateway gw;
        QVERIFY(gw.listen());
        gw.setHoldHistory(true); // the request stays unanswered on the link
        KlineGatewayClient client;
        const int first = 40;
        client.setReconnectDelays(first, 5000);
        client.setUrl(KlineGatewayClient::urlForHost(QStringLiteral("127.0.0.1"), refusing.port()));
        client.start();
        // Waits double from 40 ms, so 320 is the fourth. The client is then well into its
        // back-off, which the new start must forget.
        QTRY_VERIFY_WITH_TIMEOUT(client.armedRetryDelay() >= 8 * first, 10000);

        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        client.start();
        // -1 means that no retry is armed; start() has to stop the old one before it returns.
        QCOMPARE(client.armedRetryDelay(), -1);
        QVERIFY(state.wait(10000)); // refused
        // The refusal of the new first try arms the first delay, 40 ms, and not the next step
        // after 320.
        QCOMPARE(client.armedRetryDelay(), first);

        QTRY_VERIFY_WITH_TIMEOUT(client.armedRetryDelay() >= 4 * first, 10000);
        client.setUrl(gw.url());
        // Made while no link is up, so it is queued and goes out on the link that the next start()
        // opens.
        client.requestHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"));
        client.start();
        QCOMPARE(client.armedRetryDelay(), -1);
        QVERIFY(gw.waitForMessages(1, 10000));
        // Nothing more can happen: no retry is armed over the live link,
        // which is the one link, and the request was asked once.
        QCOMPARE(client.armedRetryDelay(), -1);
        // A retry left over from the outage would show up here as a second connection, and could
        // have the request asked twice.
        QCOMPARE(gw.connectionCount(), 1);
        QCOMPARE(countOf(gw.messages(), "get", "600000"), 1);
        QVERIFY(client.isConnected());
    }

    // The login points the client at another gateway while a history
    // request waits on the first: the new gateway is asked it, once, with
    // the subscription, whether the old link was dropped by the gateway or
    // replaced by the start.
    void historyOnTheWireFollowsTheLink_data()
    {
        // Both rows change the URL while the old link is up; they differ only in who ends that
        // link, the gateway or the client's own start().
        QTest::addColumn<bool>("restarted");
        QTest::newRow("gateway drops the link") << false;
        QTest::newRow("started at another gateway") << true;
    }
    void historyOnTheWireFollowsTheLink()
    {
        QFETCH(bool, restarted);
        FakeKlineGateway first;
        QVERIFY(first.listen());
        // The first gateway never answers, so the one history signal expected at the end can only
        // come from the second.
        first.setHoldHistory(true);
        FakeKlineGateway second;
        QVERIFY(second.listen());
        QJsonArray data;
        data.append(FakeKlineGateway::bar("sh", "600000", "1d", 20240102, 10, 11, 9, 10.5));
        second.setHistory("sh", "600000", "1d", data);

        KlineGatewayClient client;
        client.setReconnectInterval(20);
        client.setUrl(first.url());
        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        QSignalSpy history(&client, &KlineGatewayClient::historyReady);
        client.start();
        QVERIFY(state.wait());
        client.subscribe(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1m"));
        client.requestHistory(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"));
        // Both messages must have reached the first gateway before the URL changes, so that the
        // request is truly on the wire and not still queued.
        QVERIFY(first.waitForMessages(2));

        client.setUrl(second.url());
        if (restarted) {
            client.start();
        } else {
            // It stops listening before it drops its client, so a reconnect cannot land on it
            // again.
            first.close();
            first.dropClients();
        }
        QVERIFY(history.wait(3000));
        QCOMPARE(history.at(0).at(0).toString(), QStringLiteral("sh|600000|1d"));
        // Leaves time for a duplicate request or a second answer to show itself before the counts
        // are taken.
        QTest::qWait(50);
        QCOMPARE(countOf(second.messages(), "get", "600000"), 1);
        QCOMPARE(countOf(second.messages(), "sub", "600000"), 1);
        QCOMPARE(history.size(), 1);
    }

    // A URL of blanks is trimmed to an empty one. start() then neither dials nor reports an error,
    // and subscribing does not open a link either.
    void emptyUrlOpensNothing()
    {
        KlineGatewayClient client;
        client.setReconnectInterval(10);
        client.setUrl(QStringLiteral("   "));
        QSignalSpy state(&client, &KlineGatewayClient::connectionStateChanged);
        QSignalSpy errors(&client, &KlineGatewayClient::gatewayError);
        client.start();
        client.subscribe(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1m"));
        // Six times the retry interval, long enough for a wrongly armed retry to have fired.
        QTest::qWait(60);
        QCOMPARE(state.count(), 0);
        QCOMPARE(errors.count(), 0);
        QVERIFY(!client.isConnected());
        QCOMPARE(client.url(), QString());
    }

    // Without a port argument the URL gets port 8012. Brackets are added to an IPv6 address only
    // if it does not have them already, so "::" becomes "[::]" and "[::1]" is left as it is.
    void urlForHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::newRow("address") << "10.0.0.5" << "ws://10.0.0.5:8012";
        QTest::newRow("name") << "kline.example.net" << "ws://kline.example.net:8012";
        // An IPv6 address goes in brackets, or its colons read as the port's.
        QTest::newRow("IPv6") << "2001:db8::5" << "ws://[2001:db8::5]:8012";
        QTest::newRow("IPv6 any") << "::" << "ws://[::]:8012";
        QTest::newRow("IPv6 already in brackets") << "[::1]" << "ws://[::1]:8012";
    }
    void urlForHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, url);
        QCOMPARE(KlineGatewayClient::urlForHost(host), url);
        // The expected text is parsed as well, which checks that the table itself holds URLs whose
        // port QUrl reads as 8012.
        QVERIFY(QUrl(url).isValid());
        QCOMPARE(QUrl(url).port(), 8012);
    }
};
KELVANE_TEST(KlineGatewayClientTest)

#include "tst_klinegatewayclient.moc"
