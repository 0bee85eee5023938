/*
 * Drives a TcpClientSocket against listeners on the machine's own loopback and checks the wording
 * of lines by kind, the bytes that reach the far end, and the signals that follow a dial that is
 * answered, refused, dropped or left unanswered. The tests that dial build their own link and
 * peer, so no connection passes from one to the next. Dials complete through the event loop, so
 * the spies are attached before connectTo and the outcome is waited for. That nothing happened is
 * shown by letting a fixed time pass and then counting.
 */
#include "testmain.h"

#include "fakelinkpeer.h"
#include "silentport.h"
#include "tcpclientsocket.h"

#include <memory>

#include <QSignalSpy>
#include <QTest>

// Within a test the peer is declared before the link, and the link before its spies. Destruction
// runs the other way round, so a link goes away while its peer still exists.
class TcpClientSocketTest : public QObject
{
    Q_OBJECT
private slots:
    // Kinds 2 to 5 put a word and the kind's own number before the text, so 3 gives
    // ORDER|3|600000. Kinds 0 and 1 give the bare text, and so do the numbers on either side of
    // the range, -1 and 6.
    void formatLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::newRow("0 code") << 0 << "600000";
        QTest::newRow("1 code") << 1 << "600000";
        QTest::newRow("2 order") << 2 << "ORDER|2|600000";
        QTest::newRow("3 order") << 3 << "ORDER|3|600000";
        QTest::newRow("4 sound") << 4 << "SOUND|4|600000";
        QTest::newRow("5 voice") << 5 << "VOICE|5|600000";
        QTest::newRow("6 unknown") << 6 << "600000";
        QTest::newRow("-1 unknown") << -1 << "600000";
    }
    void formatLine()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        QCOMPARE(TcpClientSocket::formatLine(QStringLiteral("600000"), kind), line);
    }

    // The second text follows the first directly: 10.50 and 000001 arrive as 10.50000001.
    void linesGoOutAsUtf8WithoutSeparators()
    {
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        TcpClientSocket link;
        QSignalSpy connected(&link, &TcpClientSocket::connected);
        link.connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(connected.wait());
        QVERIFY(link.isConnected());

        link.sendText(TcpClientSocket::formatLine(QStringLiteral("买入 600000 10.50"), 2));
        link.sendText(TcpClientSocket::formatLine(QStringLiteral("000001"), 0));
        // The escapes are 买入 in UTF-8, three bytes a character, written out so that the expected
        // bytes do not come from the conversion under test.
        const QByteArray expected = QByteArray("ORDER|2|") + "\xe4\xb9\xb0\xe5\x85\xa5" + " 600000 10.50" + "000001";
        QVERIFY(peer.waitForReceived(expected.size()));
        QCOMPARE(peer.received(), expected);
    }

    // Text sent before the dial is dropped, not queued: a queued 600000 would reach the peer once
    // the link is up. Text sent after hanging up is dropped too, and neither counts as an error.
    void nothingSentWhileUnconnected()
    {
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        TcpClientSocket link;
        QSignalSpy errors(&link, &TcpClientSocket::errorOccurred);
        link.sendText(QStringLiteral("600000"));
        QVERIFY(!link.isConnected());

        QSignalSpy connected(&link, &TcpClientSocket::connected);
        link.connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(connected.wait());
        link.disconnectFromServer();
        QTRY_VERIFY(!link.isConnected());
        link.sendText(QStringLiteral("600001"));
        // Gives a stray byte time to arrive before the peer is found empty.
        QTest::qWait(50);
        QVERIFY(peer.received().isEmpty());
        QCOMPARE(errors.count(), 0);
    }

    // A name would resolve to the listening peer; it must not be looked up.
    void hostNameIsRefused()
    {
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        TcpClientSocket link;
        QSignalSpy errors(&link, &TcpClientSocket::errorOccurred);
        link.connectTo(QStringLiteral("localhost"), peer.port());
        QTRY_COMPARE(errors.count(), 1);
        QVERIFY(errors.at(0).at(0).toString().contains(QLatin1String("localhost")));
        // A lookup and the connection after it would need the event loop, so it runs a little
        // before the peer's connections are counted.
        QTest::qWait(50);
        QCOMPARE(peer.connectionCount(), 0);
        QVERIFY(!link.isConnected());
    }

    // The address is given bare, without brackets. A machine that cannot listen on the IPv6
    // loopback skips the test instead of failing it.
    void ipv6AddressConnects()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHostIPv6, 0))
            QSKIP("no IPv6 loopback here");
        TcpClientSocket link;
        QSignalSpy connected(&link, &TcpClientSocket::connected);
        link.connectTo(QStringLiteral("::1"), server.serverPort());
        QVERIFY(connected.wait());
    }

    void refusedAndDroppedReportErrors()
    {
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        // Kept while the peer listens, so that the same port can be dialled again after it has
        // closed.
        const quint16 port = peer.port();
        TcpClientSocket link;
        QSignalSpy errors(&link, &TcpClientSocket::errorOccurred);
        QSignalSpy connected(&link, &TcpClientSocket::connected);
        QSignalSpy disconnected(&link, &TcpClientSocket::disconnected);
        QSignalSpy text(&link, &TcpClientSocket::textReceived);

        link.connectTo(QStringLiteral("127.0.0.1"), port);
        QVERIFY(connected.wait());
        peer.send("ok 好");
        QVERIFY(text.wait());
        QCOMPARE(text.at(0).at(0).toString(), QStringLiteral("ok 好"));

        peer.dropClient();
        QTRY_COMPARE(disconnected.count(), 1);
        QVERIFY(errors.count() >= 1);

        peer.close();
        // The drop has already left an error here; without clearing it the wait below would pass
        // before the second dial had failed.
        errors.clear();
        link.connectTo(QStringLiteral("127.0.0.1"), port);
        QTRY_VERIFY(errors.count() >= 1);
        QVERIFY(!errors.at(0).at(0).toString().isEmpty());
        // Still the one from the first dial: a refused dial does not report a connection.
        QCOMPARE(connected.count(), 1);
    }

    // A dial is answered, given up after the dial wait, or ended when the
    // link is switched off; nothing of an ended dial comes later.
    void dialEndsWithinTheWait_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("errors");
        QTest::newRow("answered dial stays up past the wait") << false << false << true << 0;
        QTest::newRow("unanswered dial is given up and said") << true << false << false << 1;
        QTest::newRow("switched off while dialling says nothing later") << true << true << false << 0;
    }
    void dialEndsWithinTheWait()
    {
        QFETCH(bool, silent);
        QFETCH(bool, switchedOff);
        QFETCH(bool, up);
        QFETCH(int, errors);
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        // Held by pointer so that the port can be closed in the middle of the test.
        auto dead = std::make_unique<SilentPort>();
        if (silent && dead->port() == 0)
            QSKIP("the backlog of a local port could not be filled here");
        TcpClientSocket link;
        // Switched off: a wait the switch comes well within, however busy the
        // machine, so the dial is still under way when it does.
        link.setDialWait(switchedOff ? 1000 : 300);
        QSignalSpy failed(&link, &TcpClientSocket::errorOccurred);
        QSignalSpy connected(&link, &TcpClientSocket::connected);
        link.connectTo(QStringLiteral("127.0.0.1"), silent ? dead->port() : peer.port());
        if (switchedOff) {
            QTest::qWait(50);
            link.disconnectFromServer();
            // The port closes: a dial still under way would now be refused.
            dead.reset();
        }
        // An error is waited for; its absence is shown past the wait and past
        // the system's first repeat of the dial.
        if (errors)
            QTRY_COMPARE_WITH_TIMEOUT(failed.count(), errors, 10000);
        else
            QTest::qWait(1500);
        // 1500 ms is five times the answered dial's wait of 300, so a timer left running after the
        // connection would have cut it by now. It is also past the 1000 ms of the dial that was
        // switched off.
        QCOMPARE(link.isConnected(), up);
        QCOMPARE(connected.count(), up ? 1 : 0);
        QCOMPARE(failed.count(), errors);
        if (errors)
            QVERIFY(!failed.at(0).at(0).toString().isEmpty());
    }
};
KELVANE_TEST(TcpClientSocketTest)

#include "tst_tcpclientsocket.moc"
