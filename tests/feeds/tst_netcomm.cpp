#include "testmain.h"

#include "fakeaccountserver.h"
#include "globals.h"
#include "heldport.h"
#include "netcomm.h"
#include "silentport.h"

#include <QEventLoop>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

struct Delivered
{
    quint16 kind;
    QByteArray body;
};

// What the main window does with each packet: read the header and the body,
// then clear the body (except kind 52, whose body it never looks at).
struct Recorder
{
    QVector<Delivered> packets;
    void attach(netcomm *link)
    {
        QObject::connect(link, &netcomm::netready, link, [this] {
            packets.append({netPacketHeader.kind, netBody});
            if (netPacketHeader.kind != netKindCommand)
                netBody.clear();
        });
    }
};

// Starts server listening and connects link to it: true once the server
// holds the client.
bool linkUp(FakeAccountServer &server, netcomm &link)
{
    if (!server.listen())
        return false;
    link.setPort(server.port());
    return link.connectServer(QStringLiteral("127.0.0.1")) && server.waitForClient();
}

// A link to its fake server, with what it delivered and the partial-packet
// time-out given.
struct RecordedLink
{
    FakeAccountServer server;
    netcomm link;
    Recorder rec;
    explicit RecordedLink(int partialPacketTimeoutMs)
    {
        link.setPartialPacketTimeout(partialPacketTimeoutMs);
        rec.attach(&link);
    }
};

} // namespace

using Chunks = QList<QByteArray>;
using Kinds = QList<int>;

class NetcommTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        netPacketHeader = NetPacketHeader();
        netBody.clear();
        accountServerAddresses = AccountServerAddresses();
    }

    void headerGoldenBytes()
    {
        NetPacketHeader h;
        h.word = 0x01020304;
        h.kind = 61;
        h.flag = 1;
        h.time = 0x5f5e1000;
        h.length = 300;
        const QByteArray expected = QByteArray::fromHex("04030201" "3d00" "0100" "0000" "0000"
                                                        "00105e5f" "2c010000");
        QCOMPARE(h.toBytes(), expected);
        const NetPacketHeader back = NetPacketHeader::fromBytes(expected.constData());
        QCOMPARE(back.toBytes(), expected);
        QCOMPARE(back.length, quint32(300));
        QCOMPARE(FakeAccountServer::header(61, 300, 1, 0x5f5e1000, 0x01020304), expected);
    }

    void framing_data()
    {
        QTest::addColumn<Chunks>("chunks");
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<QList<QByteArray>>("bodies");

        const QByteArray chat = FakeAccountServer::packet(62, "62 anna 你好");
        const QByteArray login = FakeAccountServer::packet(67, {}, 0, 1700000000);
        QTest::newRow("header split 12 + 8") << Chunks{login.left(12), login.mid(12)} << Kinds{67}
                                             << QList<QByteArray>{QByteArray()};
        QTest::newRow("body in three pieces")
            << Chunks{chat.left(22), chat.mid(22, 4), chat.mid(26)} << Kinds{62}
            << QList<QByteArray>{QByteArray("62 anna 你好")};
        QTest::newRow("two packets in one read") << Chunks{chat + login} << Kinds{62, 67}
                                                 << QList<QByteArray>{QByteArray("62 anna 你好"), QByteArray()};
        QTest::newRow("second header split after a body")
            << Chunks{chat + login.left(5), login.mid(5)} << Kinds{62, 67}
            << QList<QByteArray>{QByteArray("62 anna 你好"), QByteArray()};
    }
    void framing()
    {
        QFETCH(Chunks, chunks);
        QFETCH(Kinds, kinds);
        QFETCH(QList<QByteArray>, bodies);

        FakeAccountServer server;
        netcomm link;
        Recorder rec;
        rec.attach(&link);
        QVERIFY(linkUp(server, link));

        for (const QByteArray &c : chunks) {
            server.send(c);
            QTest::qWait(30); // let each chunk arrive as a read of its own
        }
        QTRY_COMPARE_WITH_TIMEOUT(rec.packets.size(), kinds.size(), 2000);
        QTest::qWait(30);
        QCOMPARE(rec.packets.size(), kinds.size());
        for (int i = 0; i < kinds.size(); ++i) {
            QCOMPARE(int(rec.packets[i].kind), kinds[i]);
            QCOMPARE(rec.packets[i].body, bodies[i]);
        }
    }

    void headerFieldsOfLoginReply()
    {
        FakeAccountServer server;
        netcomm link;
        NetPacketHeader seen;
        connect(&link, &netcomm::netready, this, [&] { seen = netPacketHeader; });
        QVERIFY(linkUp(server, link));
        server.sendPacket(67, {}, 1, 1700000000);
        QTRY_COMPARE(seen.kind, quint16(67));
        QCOMPARE(seen.flag, quint16(1));
        QCOMPARE(seen.time, quint32(1700000000));
    }

    void commandPacketLeavesBodyAlone()
    {
        FakeAccountServer server;
        netcomm link;
        QByteArray bodyAtSignal = "unset";
        int count = 0;
        connect(&link, &netcomm::netready, this, [&] {
            ++count;
            bodyAtSignal = netBody;
        });
        QVERIFY(linkUp(server, link));
        netBody = "pending";
        server.sendPacket(52);
        QTRY_COMPARE(count, 1);
        QCOMPARE(bodyAtSignal, QByteArray("pending"));
        QCOMPARE(netBody, QByteArray("pending"));
    }

    void uploadAckReportsText()
    {
        FakeAccountServer server;
        netcomm link;
        QSignalSpy info(&link, &netcomm::netinfo);
        QSignalSpy ready(&link, &netcomm::netready);
        QVERIFY(linkUp(server, link));
        info.clear();
        server.sendPacket(54);
        QTRY_COMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("上传成功！"));
        QCOMPARE(info.at(0).at(2).toInt(), 3);
        QCOMPARE(ready.count(), 0);
    }

    // Every packet the protocol allows is read: kinds the main window does
    // not use, and bodies where it expects none, are delivered whole (an
    // upload acknowledgement's body is skipped) and the stream stays in
    // step, so what follows still arrives and the link stays up.
    void everyAllowedPacketIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kinds>("kinds");
        QTest::addColumn<QList<QByteArray>>("bodies");
        QTest::addColumn<int>("uploadAcks");

        using Bodies = QList<QByteArray>;
        using S = FakeAccountServer;
        const QByteArray date = S::packet(66, {}, 0, 1700000000);
        QTest::newRow("kind 63 without a body") << S::packet(63) + date << Kinds{63, 66} << Bodies{"", ""} << 0;
        QTest::newRow("kind 63 with a body") << S::packet(63, "notice") + date << Kinds{63, 66} << Bodies{"notice", ""}
                                             << 0;
        QTest::newRow("kind 99 without a body") << S::packet(99) + date << Kinds{99, 66} << Bodies{"", ""} << 0;
        QTest::newRow("kind 99 with a short body") << S::packet(99, "xyz") + date << Kinds{99, 66}
                                                   << Bodies{"xyz", ""} << 0;
        QTest::newRow("server date with a body") << S::packet(66, "2023-11-14", 0, 1700000000) + date << Kinds{66, 66}
                                                 << Bodies{"2023-11-14", ""} << 0;
        QTest::newRow("login reply with a body") << S::packet(67, "ok", 0, 1700000000) + date << Kinds{67, 66}
                                                 << Bodies{"ok", ""} << 0;
        QTest::newRow("go-ahead with a body") << S::packet(61, "go") + date << Kinds{61, 66} << Bodies{"go", ""} << 0;
        QTest::newRow("command with a body") << S::packet(52, "68") + date << Kinds{52, 66} << Bodies{"68", ""} << 0;
        QTest::newRow("empty chat line") << S::header(62, 0) + date << Kinds{62, 66} << Bodies{"", ""} << 0;
        QTest::newRow("upload ack with a body, then 52, 62 and a kick")
            << S::packet(54, "junk!") + S::packet(52) + S::packet(62, "62 bob hi") + S::packet(67, {}, 1, 1700000000)
            << Kinds{52, 62, 67} << Bodies{"", "62 bob hi", ""} << 1;
        const QByteArray largest(int(netcomm::maxBodyLength), 'b');
        QTest::newRow("a body of the largest length") << S::packet(99, largest) + date << Kinds{99, 66}
                                                      << Bodies{largest, ""} << 0;
    }
    void everyAllowedPacketIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kinds, kinds);
        QFETCH(QList<QByteArray>, bodies);
        QFETCH(int, uploadAcks);

        const int timeoutMs = 200;
        RecordedLink f(timeoutMs);
        auto &[server, link, rec] = f;
        QSignalSpy info(&link, &netcomm::netinfo);
        QVERIFY(linkUp(server, link));
        info.clear();

        server.send(bytes);
        QTRY_COMPARE_WITH_TIMEOUT(rec.packets.size(), kinds.size(), 5000);
        for (int i = 0; i < kinds.size(); ++i) {
            QCOMPARE(int(rec.packets[i].kind), kinds[i]);
            QCOMPARE(rec.packets[i].body, bodies[i]);
        }
        // Nothing is left half read: no partial-packet time-out runs that
        // could drop the link.
        QVERIFY(!link.partialPacketPending());
        QCOMPARE(rec.packets.size(), kinds.size());
        QVERIFY(link.isConnected());
        QVERIFY(server.hasClient());
        QCOMPARE(info.size(), uploadAcks);
        for (const QList<QVariant> &i : qAsConst(info)) {
            QCOMPARE(i.at(1).toString(), QStringLiteral("上传成功！"));
            QCOMPARE(i.at(2).toInt(), 3);
        }
    }

    // Nothing marks where a header starts: bytes out of step are read as a
    // header whose made-up length swallows the packets behind it while the
    // link still looks fine. Where no packet can be - a length over the
    // bound, a packet that stops arriving midway - the link is dropped and
    // reported as any drop.
    void brokenStreamDropsTheLink_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("timeoutMs"); // the partial-packet time-out
        QTest::addColumn<int>("delivered"); // real packets delivered before the drop

        using S = FakeAccountServer;
        // What follows the stray bytes: everything the main window waits for.
        QByteArray later;
        for (int i = 0; i < 10; ++i) {
            later += S::packet(62, "62 bob line " + QByteArray::number(i));
            later += S::packet(66, {}, 0, 1700000000 + quint32(i));
            later += S::packet(52);
            later += S::packet(67, {}, 1, 1700000000);
        }
        // Rows caught by the bound wait far longer than the test for the
        // time-out: the bound alone drops them.
        const int never = 600000;
        QTest::newRow("13 stray bytes before 40 packets") << QByteArray(13, '\x5a') + later << 200 << 0;
        QTest::newRow("1 stray byte") << QByteArray(1, '\0') + later << 200 << 0;
        QTest::newRow("stray bytes after 40 packets") << later + QByteArray(7, '\x5a') << 200 << 40;
        QTest::newRow("a body that stops arriving") << S::header(62, 50) + "62 bob" << 200 << 0;
        QTest::newRow("an upload ack's body that stops") << S::header(54, 10) + "abc" << 200 << 0;
        QTest::newRow("stray bytes announcing a length over the bound") << QByteArray(20, '\xff') + later << never
                                                                        << 0;
        QTest::newRow("a length over the bound") << S::header(62, netcomm::maxBodyLength + 1) + QByteArray(64, 'x')
                                                 << never << 0;
        QTest::newRow("an upload ack over the bound") << S::header(54, netcomm::maxBodyLength + 1) + later << never
                                                      << 0;
    }
    void brokenStreamDropsTheLink()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, timeoutMs);
        QFETCH(int, delivered);

        RecordedLink f(timeoutMs);
        auto &[server, link, rec] = f;
        QSignalSpy info(&link, &netcomm::netinfo);
        QVERIFY(linkUp(server, link));
        server.sendPacket(62, "62 anna hi");
        QTRY_COMPARE(rec.packets.size(), 1);
        info.clear();

        server.send(bytes);
        QTRY_VERIFY_WITH_TIMEOUT(!link.isConnected(), 10000);
        // Said as any drop (an upload ack's text may come first).
        QCOMPARE(info.last().at(1).toString(), QStringLiteral("已断开"));
        QCOMPARE(info.last().at(2).toInt(), 8);
        QCOMPARE(std::count_if(info.cbegin(), info.cend(), [](const QList<QVariant> &i) { return i.at(2).toInt() == 8; }),
                 1);
        // Nothing made up was delivered, and nothing more can come.
        QCOMPARE(rec.packets.size(), 1 + delivered);
        QCOMPARE(rec.packets.at(0).body, QByteArray("62 anna hi"));
        QVERIFY(netBody.isEmpty());
        QTRY_VERIFY(!server.hasClient());
    }

    // A drop leaves nothing half read, whoever dropped: no part of a body
    // stays in netBody, no time-out runs, and the next link is read from its
    // first byte.
    void dropLeavesTheReaderEmpty_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("serverDrops");
        using S = FakeAccountServer;
        QTest::newRow("half a body, the server drops") << S::header(62, 50) + "62 bob" << true;
        QTest::newRow("half a body, disconnectServer") << S::header(62, 50) + "62 bob" << false;
        QTest::newRow("half a header, the server drops") << S::header(67, 0).left(9) << true;
        QTest::newRow("an upload ack's body half skipped, disconnectServer") << S::header(54, 10) + "abc" << false;
    }
    void dropLeavesTheReaderEmpty()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, serverDrops);
        RecordedLink f(600000);
        auto &[server, link, rec] = f;
        QSignalSpy info(&link, &netcomm::netinfo);
        QVERIFY(linkUp(server, link));
        server.send(head);
        QTRY_VERIFY(link.partialPacketPending());
        info.clear();
        if (serverDrops)
            server.dropClient();
        else
            link.disconnectServer();
        QTRY_VERIFY(!link.isConnected());
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.at(0).at(2).toInt(), 8);
        QVERIFY(netBody.isEmpty());
        QVERIFY(!link.partialPacketPending());
        QVERIFY(rec.packets.isEmpty());

        QVERIFY(link.connectServer(QStringLiteral("127.0.0.1")));
        const QTcpSocket *socket = link.findChild<QTcpSocket *>();
        QTRY_COMPARE(server.clientPort(), socket->localPort());
        server.sendPacket(62, "62 anna hi");
        QTRY_COMPARE(rec.packets.size(), 1);
        QCOMPARE(int(rec.packets.at(0).kind), 62);
        QCOMPARE(rec.packets.at(0).body, QByteArray("62 anna hi"));
    }

    // A handler that drops the link (a login elsewhere) ends the delivery:
    // the packets that came in the same read belong to a link that is gone.
    void handlerDropEndsDelivery_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("dropAt"); // the kind whose handler drops; 54 at its 上传成功！ report
        using S = FakeAccountServer;
        const QByteArray behind = S::packet(62, "62 bob hi") + S::packet(67, {}, 0, 1700000000);
        QTest::newRow("login elsewhere") << S::packet(67, {}, 1, 1700000000) + behind << 67;
        QTest::newRow("a command") << S::packet(52) + behind << 52;
        QTest::newRow("an upload acknowledgement") << S::packet(54) + behind << 54;
    }
    void handlerDropEndsDelivery()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, dropAt);
        RecordedLink f(600000);
        auto &[server, link, rec] = f;
        QStringList order; // packets and reports as they come
        connect(&link, &netcomm::netready, this, [&] {
            order << QString::number(netPacketHeader.kind);
            if (netPacketHeader.kind == dropAt)
                link.disconnectServer();
        });
        connect(&link, &netcomm::netinfo, this, [&](tools, const QString &text, int kind) {
            order << text;
            if (kind == 3 && dropAt == 54)
                link.disconnectServer();
        });
        QVERIFY(linkUp(server, link));
        order.clear();
        server.send(bytes);
        QTRY_VERIFY(!link.isConnected());
        QTRY_VERIFY(!server.hasClient());
        const QString first = dropAt == 54 ? QStringLiteral("上传成功！") : QString::number(dropAt);
        QCOMPARE(order, QStringList({first, QStringLiteral("已断开")}));
        QVERIFY(!link.partialPacketPending());
    }

    // The login reply's handler asks the web API in a local event loop, and
    // the server may meanwhile send more (a login elsewhere) and close. What
    // it sent whole before the close is delivered, in order, and then the
    // drop is reported; a handler that drops the link itself ends the
    // delivery, as above.
    void serverCloseUnderSlowHandler_data()
    {
        QTest::addColumn<Chunks>("behind");     // written while the 67 flag 0 handler runs, one write each
        QTest::addColumn<bool>("oneSegment");   // the last chunk and the close in one segment
        QTest::addColumn<bool>("slow");         // the handler waits in a local loop until the close was seen
        QTest::addColumn<bool>("handlerDrops"); // and then drops the link itself
        QTest::addColumn<QStringList>("order");
        using S = FakeAccountServer;
        const QByteArray elsewhere = S::packet(67, {}, 1, 1700000000);
        const QByteArray date = S::packet(66, {}, 0, 1700000000);
        const QString lost = QStringLiteral("已断开");
        QTest::newRow("slow login reply, 67 elsewhere + FIN in one segment")
            << Chunks{elsewhere} << true << true << false << QStringList{"67/0", "67/1", lost};
        QTest::newRow("slow login reply, 66, 67 elsewhere, FIN in separate writes")
            << Chunks{date, elsewhere} << false << true << false << QStringList{"67/0", "66/0", "67/1", lost};
        QTest::newRow("slow login reply, 66 and half a chat line before the close")
            << Chunks{date + S::packet(62, "62 bob hi").left(25)} << true << true << false
            << QStringList{"67/0", "66/0", lost};
        QTest::newRow("slow login reply, a chat line body in pieces")
            << Chunks{S::packet(62, "62 bob hi").left(23), S::packet(62, "62 bob hi").mid(23), elsewhere} << false
            << true << false << QStringList{"67/0", "62/0", "67/1", lost};
        QTest::newRow("no slow handler, 67 elsewhere + FIN in one segment")
            << Chunks{elsewhere} << true << false << false << QStringList{"67/0", "67/1", lost};
        QTest::newRow("no slow handler, 66, 67 elsewhere, FIN in separate writes")
            << Chunks{date, elsewhere} << false << false << false << QStringList{"67/0", "66/0", "67/1", lost};
        QTest::newRow("slow login reply that drops the link itself")
            << Chunks{date, elsewhere} << false << true << true << QStringList{"67/0", lost};
    }
    void serverCloseUnderSlowHandler()
    {
        QFETCH(Chunks, behind);
        QFETCH(bool, oneSegment);
        QFETCH(bool, slow);
        QFETCH(bool, handlerDrops);
        QFETCH(QStringList, order);
        RecordedLink f(600000);
        auto &[server, link, rec] = f;
        auto *socket = link.findChild<QTcpSocket *>();
        QVERIFY(socket);
        // The server writes each chunk once the last reached the client's
        // machine, then closes.
        const auto serverSendsAndCloses = [&] {
            for (int i = 0; i < behind.size(); ++i) {
                if (oneSegment && i == behind.size() - 1) {
                    server.sendAndClose(behind.at(i));
                    return;
                }
                server.send(behind.at(i));
                QTest::qWaitFor([&] { return server.clientHasAll(); });
            }
            server.dropClient();
        };
        QStringList seen;
        connect(&link, &netcomm::netready, this, [&] {
            const NetPacketHeader h = netPacketHeader;
            seen << QStringLiteral("%1/%2").arg(h.kind).arg(h.flag);
            if (h.kind == netKindLogin && h.flag != 0) {
                link.disconnectServer(); // as the main window does
                return;
            }
            if (h.kind != netKindLogin)
                return;
            QTimer::singleShot(0, this, serverSendsAndCloses);
            if (!slow)
                return;
            // The web API's wait: a local loop, here until the close was seen.
            QEventLoop loop;
            QTimer safety;
            connect(&safety, &QTimer::timeout, &loop, &QEventLoop::quit);
            connect(socket, &QAbstractSocket::stateChanged, &loop, [&](QAbstractSocket::SocketState s) {
                if (s == QAbstractSocket::UnconnectedState)
                    loop.quit();
            });
            safety.start(5000);
            loop.exec();
            QVERIFY2(safety.isActive(), "the close was never seen");
            if (handlerDrops)
                link.disconnectServer();
        });
        connect(&link, &netcomm::netinfo, this, [&](tools, const QString &text, int) { seen << text; });
        QVERIFY(linkUp(server, link));
        seen.clear();
        server.sendPacket(67, {}, 0, 1700000000);
        QTRY_VERIFY(seen.contains(QStringLiteral("已断开")));
        QTest::qWait(50); // nothing more comes
        QCOMPARE(seen, order);
        QVERIFY(!link.isConnected());
        QVERIFY(!link.partialPacketPending());
        QVERIFY(netBody.isEmpty());

        // The next link is read from its first byte.
        seen.clear();
        QVERIFY(link.connectServer(QStringLiteral("127.0.0.1")));
        QTRY_COMPARE(server.clientPort(), socket->localPort());
        server.sendPacket(62, "62 anna hi");
        QTRY_COMPARE(seen, QStringList({"已连接", "62/0"}));
        QCOMPARE(rec.packets.last().body, QByteArray("62 anna hi"));
    }

    // A handler may wait long inside netready() (the login reply asks the
    // web API in a local event loop): the packets behind it wait unread, and
    // that is no packet that stopped arriving.
    void slowHandlerIsNoStalledPacket()
    {
        const int timeoutMs = 100;
        RecordedLink f(timeoutMs);
        auto &[server, link, rec] = f;
        connect(&link, &netcomm::netready, this, [&] {
            // The web API answers after three time-outs, and the link must
            // not drop meanwhile: a wait that shows nothing happens.
            if (netPacketHeader.kind == netKindLogin)
                QTest::qWait(timeoutMs * 3);
        });
        QVERIFY(linkUp(server, link));
        const QByteArray login = FakeAccountServer::packet(67, {}, 0, 1700000000);
        // Half a header first: the time-out runs until the rest comes.
        server.send(login.left(10));
        QTRY_VERIFY(link.partialPacketPending());
        server.send(login.mid(10) + FakeAccountServer::packet(66, {}, 0, 1700000000));
        QTRY_COMPARE(rec.packets.size(), 2);
        QCOMPARE(int(rec.packets.at(1).kind), 66);
        QVERIFY(link.isConnected());
    }

    // The heartbeat fills the shared header while a body is still arriving;
    // the packet must still be framed and reported by its own header.
    void senderFillingHeaderMidBody()
    {
        FakeAccountServer server;
        netcomm link;
        Recorder rec;
        rec.attach(&link);
        QVERIFY(linkUp(server, link));

        const QByteArray chat = FakeAccountServer::packet(62, "abcdef");
        server.send(chat.left(23));
        QTest::qWait(30);
        netPacketHeader = NetPacketHeader();
        netPacketHeader.kind = netKindTime;
        QVERIFY(link.sendHeader());
        server.send(chat.mid(23));
        QTRY_COMPARE(rec.packets.size(), 1);
        QCOMPARE(int(rec.packets[0].kind), 62);
        QCOMPARE(rec.packets[0].body, QByteArray("abcdef"));
        QVERIFY(server.waitForReceived(20));
        QCOMPARE(server.received(), FakeAccountServer::header(66, 0));
    }

    void sendingNeedsConnection()
    {
        netcomm link;
        QVERIFY(!link.sendHeader());
        QVERIFY(!link.sendData("62 anna hi"));

        FakeAccountServer server;
        QVERIFY(linkUp(server, link));
        netPacketHeader = NetPacketHeader();
        netPacketHeader.kind = netKindChat;
        netPacketHeader.length = 10;
        QVERIFY(link.sendHeader());
        QVERIFY(link.sendData("62 anna hi"));
        QVERIFY(server.waitForReceived(30));
        QCOMPARE(server.received(), FakeAccountServer::header(61, 10) + "62 anna hi");
    }

    void stateTexts()
    {
        FakeAccountServer server;
        netcomm link;
        QSignalSpy info(&link, &netcomm::netinfo);
        QVERIFY(linkUp(server, link));
        QCOMPARE(info.count(), 1);
        QCOMPARE(info.at(0).at(0).value<tools>(), linkReport);
        QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("已连接"));
        QCOMPARE(info.at(0).at(2).toInt(), 2);
        server.dropClient();
        QTRY_COMPARE(info.count(), 2);
        QCOMPARE(info.at(1).at(1).toString(), QStringLiteral("已断开"));
        QCOMPARE(info.at(1).at(2).toInt(), 8);
    }

    void serverAddress_data()
    {
        QTest::addColumn<QVariant>("select");
        QTest::addColumn<QString>("host");
        QTest::newRow("1 loopback") << QVariant(1) << "127.0.0.1";
        QTest::newRow("2 LAN server") << QVariant(2) << "10.9.8.7";
        QTest::newRow("3 first public server") << QVariant(3) << "one.test";
        QTest::newRow("4 host of Setup/server") << QVariant(4) << "my.host.test";
        QTest::newRow("5 second public server") << QVariant(5) << "two.test";
        QTest::newRow("0 none") << QVariant(0) << "";
        QTest::newRow("6 none") << QVariant(6) << "";
        QTest::newRow("missing") << QVariant() << "";
        QTest::newRow("text") << QVariant("abc") << "";
    }
    void serverAddress()
    {
        QFETCH(QVariant, select);
        QFETCH(QString, host);
        accountServerAddresses.lanHost = QStringLiteral("10.9.8.7");
        accountServerAddresses.publicHost1 = QStringLiteral("one.test");
        accountServerAddresses.publicHost2 = QStringLiteral("two.test");
        accountServerAddresses.webApiBase = QStringLiteral("http://127.0.0.1:8080/base");
        tradeSettings->clear();
        if (select.isValid())
            tradeSettings->setValue(QStringLiteral("Setup/select"), select);
        tradeSettings->setValue(QStringLiteral("Setup/server"), QStringLiteral("my.host.test:7777"));
        accountServerHost = QStringLiteral("stale");

        netcomm link;
        QCOMPARE(link.serverAddress(), host);
        QCOMPARE(accountServerHost, host);
        QCOMPARE(webApiBaseUrl, QStringLiteral("http://127.0.0.1:8080/base/"));
    }

    void defaultsAreNamed()
    {
        const AccountServerAddresses d;
        QVERIFY(!d.lanHost.isEmpty() && !d.publicHost1.isEmpty() && !d.publicHost2.isEmpty());
        QVERIFY(d.webApiBase.startsWith(QLatin1String("https://")) && d.webApiBase.endsWith(QLatin1Char('/')));
        QCOMPARE(netcomm().port(), quint16(5566));
    }

    void selectedHostConnects_data()
    {
        QTest::addColumn<int>("select");
        QTest::addColumn<bool>("connects");
        QTest::newRow("select 1 loopback") << 1 << true;
        QTest::newRow("select 4 ignores the written port") << 4 << true;
        QTest::newRow("select 0 gives no host") << 0 << false;
    }
    void selectedHostConnects()
    {
        QFETCH(int, select);
        QFETCH(bool, connects);
        FakeAccountServer server;
        QVERIFY(server.listen());
        // The written port is held closed: taking it would fail, never reach
        // whatever listens on the machine.
        HeldPort written;
        tradeSettings->setValue(QStringLiteral("Setup/select"), select);
        tradeSettings->setValue(QStringLiteral("Setup/server"), QStringLiteral("127.0.0.1:%1").arg(written.port()));
        netcomm link;
        link.setPort(server.port());
        const QString host = link.serverAddress();
        QCOMPARE(link.connectServer(host), connects);
        QCOMPARE(server.waitForClient(connects ? 3000 : 100), connects);
    }

    void refusedConnectionFails()
    {
        HeldPort closed;
        netcomm link;
        link.setPort(closed.port());
        QVERIFY(!link.connectServer(QStringLiteral("127.0.0.1")));
        QVERIFY(!link.isConnected());
    }

    // A dial neither taken nor refused (a server machine that is down, a
    // firewall that drops) is given up within the connect time-out and
    // reported as a failed dial: no dial hangs on behind connectServer.
    void unansweredDialIsGivenUp()
    {
        SilentPort silent;
        QVERIFY(silent.port() != 0);
        netcomm link;
        QSignalSpy info(&link, &netcomm::netinfo);
        link.setPort(silent.port());
        link.setConnectTimeout(200);
        QVERIFY(!link.connectServer(QStringLiteral("127.0.0.1")));
        const QTcpSocket *socket = link.findChild<QTcpSocket *>();
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info.at(0).at(1).toString(), QStringLiteral("已断开"));
        QCOMPARE(info.at(0).at(2).toInt(), 8);
    }
};
KELVANE_TEST(NetcommTest)

#include "tst_netcomm.moc"
