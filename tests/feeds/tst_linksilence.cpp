#include "testmain.h"

#include "clock.h"
#include "fakeaccountserver.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "fakelinkpeer.h"
#include "fakequoteserver.h"
#include "globals.h"
#include "klinegatewayclient.h"
#include "marketinfo.h"
#include "netclient.h"
#include "netcomm.h"
#include "peerclose.h"
#include "silentwspeer.h"
#include "tcpclientsocket.h"
#include "vanishingloopback.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

// Links whose peer goes silent: the peer's machine vanishes (the loopback of
// a network of the test's own taken down: no FIN, no RST), its program stops
// reading, it closes, or it stays quiet but alive. A silent link is ended
// within seconds and reported as a drop; a live quiet one is kept. The
// system's own limit (about 15 minutes) is never waited for: the rows set
// short bounds.

namespace {

// How a peer leaves a link that carried a line.
enum Leaves { Vanishes, StopsReading, Closes, StaysQuiet };

constexpr int bound = 2000; // the silence bound the rows set
// Beyond the bound, for the end to be seen and reported on a busy machine.
constexpr int slack = 3000;

const QByteArray saleLine = "ORDER|2|600000|1|1|9.50|500";

int textsSaid(const QSignalSpy &spy, const QString &text)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.at(1).toString() == text ? 1 : 0;
    return n;
}

} // namespace

// The local link: its peer never answers, so only TCP can tell it is there.
class LocalLinkSilenceTest : public QObject
{
    Q_OBJECT
private slots:
    void silentPeerIsEnded_data()
    {
        QTest::addColumn<int>("leaves");
        QTest::addColumn<bool>("ended");
        QTest::newRow("peer machine vanishes (loopback down): ended and said") << int(Vanishes) << true;
        QTest::newRow("peer stops reading, buffers full: ended and said") << int(StopsReading) << true;
        QTest::newRow("control: peer closes: ended and said") << int(Closes) << true;
        QTest::newRow("control: live peer quiet after a line: kept") << int(StaysQuiet) << false;
    }
    void silentPeerIsEnded()
    {
        QFETCH(int, leaves);
        QFETCH(bool, ended);
        std::unique_ptr<VanishingLoopback> net;
        if (leaves == Vanishes)
            ENTER_OWN_NETWORK_OR_SKIP(net);
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        TcpClientSocket link;
        link.setSilenceBound(bound);
        QSignalSpy connected(&link, &TcpClientSocket::connected);
        QSignalSpy disconnected(&link, &TcpClientSocket::disconnected);
        QSignalSpy errors(&link, &TcpClientSocket::errorOccurred);
        link.connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(connected.wait());
        QVERIFY(link.sendText(QString::fromLatin1(saleLine)));
        QVERIFY(peer.waitForReceived(saleLine.size()));

        switch (leaves) {
        case Vanishes:
            QVERIFY(net->vanish());
            // Written the moment the machine went: nothing TCP says tells it
            // from a line delivered. The link is ended within the bound.
            QVERIFY(link.sendText(QString::fromLatin1(saleLine)));
            break;
        case StopsReading:
            peer.stopReading();
            // Past what both systems buffer: the rest waits in the socket.
            for (int i = 0; i < 128; ++i)
                link.sendText(QString(64 * 1024, QLatin1Char('x')));
            break;
        case Closes:
            peer.dropClient();
            break;
        default:
            break;
        }

        if (ended) {
            QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, bound + slack);
            QVERIFY(errors.count() >= 1);
            QVERIFY(!link.isConnected());
            QVERIFY(!link.canCarry());
            QVERIFY(!link.sendText(QString::fromLatin1(saleLine)));
            return;
        }
        QTest::qWait(3 * bound); // nothing ends a live link
        QCOMPARE(disconnected.count(), 0);
        QCOMPARE(errors.count(), 0);
        QVERIFY(link.canCarry());
        QVERIFY(link.sendText(QString::fromLatin1(saleLine)));
        QVERIFY(peer.waitForReceived(2 * saleLine.size()));
    }

    // The peer's close is in the system, Qt has not handled it yet: a line
    // written now would go into a link the peer closed. It is not carried,
    // and the close is said once.
    void closeNotYetHandledCarriesNothing()
    {
#ifndef Q_OS_LINUX
        QSKIP("the system's view of a link is read on Linux only");
#endif
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        TcpClientSocket link;
        link.setSilenceBound(bound);
        QSignalSpy connected(&link, &TcpClientSocket::connected);
        QSignalSpy disconnected(&link, &TcpClientSocket::disconnected);
        QSignalSpy errors(&link, &TcpClientSocket::errorOccurred);
        link.connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(connected.wait());
        QVERIFY(peer.waitForClient());
        auto *socket = link.findChild<QTcpSocket *>();
        QVERIFY(socket);

        peer.dropClient();
        QVERIFY(peerCloseArrived(socket->socketDescriptor(), 3000));
        QVERIFY(link.isConnected()); // as far as Qt knows
        QVERIFY(!link.canCarry());
        QVERIFY(!link.sendText(QString::fromLatin1(saleLine)));

        QTRY_COMPARE(disconnected.count(), 1);
        QTest::qWait(200); // a second report would be here by now
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(errors.count(), 1);
    }
};

// The K-line gateway: a WebSocket peer must answer a ping, and every
// history request must be answered within a bound.
class GatewaySilenceTest : public QObject
{
    Q_OBJECT

    static constexpr int pingAfter = 500;
    static constexpr int answerWithin = 500;

    static QJsonObject liveBar(qint64 start)
    {
        return FakeKlineGateway::bar(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1m"), start, 10,
                                     10.2, 9.9, 10.1);
    }

private slots:
    void silentGatewayIsLeft_data()
    {
        QTest::addColumn<int>("leaves");
        QTest::addColumn<bool>("reconnects");
        QTest::newRow("gateway silent, then restarted: reconnect, subscribe, bars") << int(StopsReading) << true;
        QTest::newRow("gateway machine vanishes, comes back: reconnect, subscribe, bars") << int(Vanishes) << true;
        QTest::newRow("control: gateway drops the link: reconnect, subscribe, bars") << int(Closes) << true;
        QTest::newRow("control: live gateway quiet: kept") << int(StaysQuiet) << false;
    }
    void silentGatewayIsLeft()
    {
        QFETCH(int, leaves);
        QFETCH(bool, reconnects);
        std::unique_ptr<VanishingLoopback> net;
        if (leaves == Vanishes)
            ENTER_OWN_NETWORK_OR_SKIP(net);
        SilentWsPeer silent;
        FakeKlineGateway gateway;
        KlineGatewayClient client;
        client.setReconnectDelays(100, 400);
        client.setSilenceBounds(pingAfter, answerWithin);
        QSignalSpy bars(&client, &KlineGatewayClient::klineDelta);
        QSignalSpy states(&client, &KlineGatewayClient::connectionStateChanged);
        client.subscribe(QStringLiteral("SH"), QStringLiteral("600000"), QStringLiteral("1m"));

        if (leaves == StopsReading) {
            // The machine restarts: the link it had dies without a word, and
            // a gateway comes up on its port.
            QVERIFY(silent.listen());
            client.setUrl(silent.url());
            client.start();
            QVERIFY(silent.waitForAnswered());
            QTRY_VERIFY(client.isConnected());
            silent.closeListener();
            QVERIFY(gateway.listen(silent.port()));
        } else {
            QVERIFY(gateway.listen());
            client.setUrl(gateway.url());
            client.start();
            QVERIFY(gateway.waitForMessages(1)); // the subscription
            gateway.clearMessages();
            if (leaves == Vanishes) {
                QVERIFY(net->vanish());
                QTRY_VERIFY_WITH_TIMEOUT(!client.isConnected(), pingAfter + answerWithin + slack);
                QVERIFY(net->comeBack());
            } else if (leaves == Closes) {
                gateway.dropClients();
            }
        }

        if (!reconnects) {
            QTest::qWait(3 * (pingAfter + answerWithin)); // nothing ends a live link
            QCOMPARE(gateway.connectionCount(), 1);
            QCOMPARE(states.count(), 1);
            QVERIFY(client.isConnected());
            gateway.pushBar(liveBar(1717378200));
            QVERIFY(bars.wait());
            return;
        }
        // Bars pushed twice a second, as a live market does.
        QTimer pusher;
        qint64 start = 1717378200;
        connect(&pusher, &QTimer::timeout, &gateway, [&] { gateway.pushBar(liveBar(start += 60)); });
        pusher.start(500);
        QTRY_VERIFY_WITH_TIMEOUT(bars.count() > 0, pingAfter + answerWithin + slack);
        QVERIFY(!gateway.messagesWithOp(QStringLiteral("sub")).isEmpty());
        QVERIFY(client.isConnected());
    }

    // A gateway machine that takes the link and never answers the opening
    // handshake (or never takes it): the opening is given up after the
    // answer wait and tried again, said once.
    void unansweredOpeningIsTriedAgain()
    {
        SilentWsPeer silent;
        QVERIFY(silent.listen());
        silent.setAnswerOpenings(false);
        KlineGatewayClient client;
        client.setReconnectDelays(100, 400);
        client.setSilenceBounds(pingAfter, answerWithin);
        QSignalSpy errors(&client, &KlineGatewayClient::gatewayError);
        client.setUrl(silent.url());
        client.start();
        QTRY_VERIFY_WITH_TIMEOUT(silent.connectionCount() >= 3, 2 * answerWithin + slack);
        QCOMPARE(silent.answeredCount(), 0);
        QVERIFY(!client.isConnected());
        QCOMPARE(errors.count(), 1);
    }

    // A history request the gateway never answers on a live link: the link
    // is ended as a drop, and the request goes again on the new one.
    void unansweredHistoryIsAskedAgain_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("never answered: asked again on a new link") << true;
        QTest::newRow("control: answered: link kept") << false;
    }
    void unansweredHistoryIsAskedAgain()
    {
        QFETCH(bool, held);
        const int historyWait = 800;
        FakeKlineGateway gateway;
        QVERIFY(gateway.listen());
        gateway.setDayHistory(QStringLiteral("sh"), QStringLiteral("600000"),
                              FakeKlineGateway::weekdays(QDate(2024, 6, 3), 3), 10.0);
        gateway.setHoldHistory(held);
        KlineGatewayClient client;
        client.setReconnectDelays(100, 400);
        client.setHistoryWait(historyWait);
        QSignalSpy history(&client, &KlineGatewayClient::historyReady);
        QSignalSpy errors(&client, &KlineGatewayClient::gatewayError);
        client.setUrl(gateway.url());
        client.start();
        client.requestHistory(QStringLiteral("SH"), QStringLiteral("600000"), QStringLiteral("1d"));
        QVERIFY(gateway.waitForMessages(1));
        gateway.setHoldHistory(false);

        QTRY_COMPARE_WITH_TIMEOUT(history.count(), 1, historyWait + slack);
        QCOMPARE(history.at(0).at(0).toString(), QStringLiteral("sh|600000|1d"));
        if (held) {
            QCOMPARE(gateway.connectionCount(), 2);
            QCOMPARE(gateway.messagesWithOp(QStringLiteral("get")).size(), 2);
            QCOMPARE(errors.count(), 1);
            return;
        }
        QTest::qWait(3 * historyWait); // an answered request ends nothing
        QCOMPARE(gateway.connectionCount(), 1);
        QCOMPARE(errors.count(), 0);
    }
};

// The account link: the server answers nothing to the heartbeat, so only
// TCP can tell it is there.
class AccountLinkSilenceTest : public QObject
{
    Q_OBJECT
private slots:
    void silentServerIsReported_data()
    {
        QTest::addColumn<int>("leaves");
        QTest::addColumn<bool>("reported");
        QTest::newRow("server machine vanishes (loopback down): 已断开") << int(Vanishes) << true;
        QTest::newRow("control: server closes: 已断开") << int(Closes) << true;
        QTest::newRow("control: live server quiet: kept") << int(StaysQuiet) << false;
    }
    void silentServerIsReported()
    {
        QFETCH(int, leaves);
        QFETCH(bool, reported);
        std::unique_ptr<VanishingLoopback> net;
        if (leaves == Vanishes)
            ENTER_OWN_NETWORK_OR_SKIP(net);
        FakeAccountServer server;
        QVERIFY(server.listen());
        netcomm link;
        link.setPort(server.port());
        link.setSilenceBound(bound);
        QSignalSpy info(&link, &netcomm::netinfo);
        QVERIFY(link.connectServer(QStringLiteral("127.0.0.1")));
        QVERIFY(server.waitForClient());
        const auto heartbeat = [&link] {
            netPacketHeader = NetPacketHeader();
            netPacketHeader.kind = netKindTime;
            return link.sendHeader();
        };

        if (leaves == Vanishes) {
            QVERIFY(net->vanish());
            QVERIFY(heartbeat());
        } else if (leaves == Closes) {
            server.dropClient();
        }

        const QString lost = QStringLiteral("已断开");
        if (reported) {
            QTRY_COMPARE_WITH_TIMEOUT(textsSaid(info, lost), 1, bound + slack);
            QVERIFY(!link.isConnected());
            return;
        }
        QTest::qWait(3 * bound); // nothing ends a live link
        QCOMPARE(textsSaid(info, lost), 0);
        QVERIFY(heartbeat());
        QVERIFY(server.waitForReceived(NetPacketHeader::size));
    }
};

// The quote stream: the server pushes frames only while the market trades,
// so on a Saturday evening only TCP can tell its machine is there.
class QuoteStreamSilenceTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        marketServerHost = QStringLiteral("127.0.0.1");
        // No session: the stream's own stall rule says nothing.
        Clock::pin(QDateTime(QDate(2024, 3, 9), QTime(20, 0)));
    }
    void cleanup() { Clock::pin(QDateTime()); }

    void silentServerIsDialledAgain_data()
    {
        QTest::addColumn<int>("leaves");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("server machine vanishes, comes back: 已断开, dialled again") << int(Vanishes) << true;
        QTest::newRow("control: server closes: 已断开, dialled again") << int(Closes) << true;
        QTest::newRow("control: live server quiet: kept") << int(StaysQuiet) << false;
    }
    void silentServerIsDialledAgain()
    {
        QFETCH(int, leaves);
        QFETCH(bool, dropped);
        std::unique_ptr<VanishingLoopback> net;
        if (leaves == Vanishes)
            ENTER_OWN_NETWORK_OR_SKIP(net);
        FakeQuoteServer server;
        QVERIFY(server.listen());
        MarketInfo stream;
        stream.setPort(server.port());
        stream.setConnectTimeout(0);
        stream.setReconnectDelays(50, 200);
        stream.setSilenceBound(bound);
        QStringList reports;
        connect(&stream, &MarketInfo::netinfo, this,
                [&reports](tools, const QString &text, int) { reports << text; });
        stream.connectServer();
        QVERIFY(server.waitForClient());
        QTRY_COMPARE(reports, QStringList {"行情服务器已连接"});

        if (leaves == Vanishes)
            QVERIFY(net->vanish());
        else if (leaves == Closes)
            server.dropClient();

        const QString lost = QStringLiteral("行情服务器已断开");
        if (!dropped) {
            QTest::qWait(3 * bound); // nothing ends a live link
            QCOMPARE(reports.count(lost), 0);
            QCOMPARE(server.connectionCount(), 1);
            stream.disconnectServer();
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(reports.contains(lost), bound + slack);
        if (leaves == Vanishes)
            QVERIFY(net->comeBack());
        QTRY_VERIFY_WITH_TIMEOUT(server.connectionCount() >= 2, slack);
        QTRY_COMPARE(reports.last(), QStringLiteral("行情服务器已连接"));
        stream.disconnectServer();
    }
};

// The bar server: it says nothing between replies, so only TCP can tell its
// machine is there. A link that went silent is dropped and reported, and the
// next request dials afresh.
class BarServerSilenceTest : public QObject
{
    Q_OBJECT
private slots:
    void silentServerIsLeft_data()
    {
        QTest::addColumn<int>("leaves");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("server machine vanishes, comes back: dropped, a new link answers") << int(Vanishes) << true;
        QTest::newRow("control: server closes: dropped, a new link answers") << int(Closes) << true;
        QTest::newRow("control: live server quiet: kept, the same link answers") << int(StaysQuiet) << false;
    }
    void silentServerIsLeft()
    {
        QFETCH(int, leaves);
        QFETCH(bool, dropped);
        std::unique_ptr<VanishingLoopback> net;
        if (leaves == Vanishes)
            ENTER_OWN_NETWORK_OR_SKIP(net);
        FakeBarServer server;
        QVERIFY(server.listen());
        server.setBars(NetClient::CmdStockBars, 600000, 4, FakeBarServer::daySeries(QDate(2024, 3, 4), 3));
        NetClient client;
        client.setSilenceBound(bound);
        QSignalSpy connected(&client, &NetClient::connected);
        QSignalSpy disconnected(&client, &NetClient::disconnected);
        QSignalSpy data(&client, &NetClient::dataReceived);
        client.connectToServer(QStringLiteral("127.0.0.1"), server.port());
        QVERIFY(connected.wait(10000));

        if (leaves == Vanishes)
            QVERIFY(net->vanish());
        else if (leaves == Closes)
            server.disconnectClients();

        if (dropped) {
            QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, bound + slack);
            QVERIFY(!client.isConnected());
            if (leaves == Vanishes)
                QVERIFY(net->comeBack());
        } else {
            QTest::qWait(3 * bound); // nothing ends a live link
            QCOMPARE(disconnected.count(), 0);
        }
        client.sendRequest(600000, 4, 3, 0, NetClient::CmdStockBars);
        QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, slack);
        QCOMPARE(server.connectionCount(), dropped ? 2 : 1);
    }
};

KELVANE_TEST(LocalLinkSilenceTest)
KELVANE_TEST(GatewaySilenceTest)
KELVANE_TEST(AccountLinkSilenceTest)
KELVANE_TEST(QuoteStreamSilenceTest)
KELVANE_TEST(BarServerSilenceTest)

#include "tst_linksilence.moc"
