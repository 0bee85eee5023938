#include "testmain.h"

#include "fakelinkpeer.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketpage.h"
#include "orderbook.h"
#include "peerclose.h"
#include "tcpclientsocket.h"
#include "tradecommand.h"
#include "tradepage.h"
#include "tradetables.h"
#include "vanishingloopback.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// The local link of the whole window when its peer goes silent: the link is
// ended as a drop (the switch unticked, one box) within seconds, and no
// order line counts as sent into it: the order queue says 未发送.

namespace {

// What the peer does once the link is up. The first four must end in a drop; StaysQuiet is the
// control that must not.
enum Leaves { Vanishes, StopsReading, ClosesUnhandled, Closes, StaysQuiet };

// Milliseconds. A drop must show within bound + slack, 5000 ms; the quiet row waits 3 * 2000 =
// 6000 ms, so the bound passes three times over.
constexpr int bound = 2000;
constexpr int slack = 3000;

const QString buyLine = QStringLiteral("ORDER|2|600000|1|0|10.15|1000");

QString lastMessage(TradePage *page)
{
    // An empty list has no item at count - 1, so it gives an empty string.
    return page->messageList->count() ? page->messageList->item(page->messageList->count() - 1)->text() : QString();
}

} // namespace

class LocalLinkSilenceShellTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;

private slots:
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
    }
    void cleanup()
    {
        // The window goes before the trading state is reset, so no page is alive while that state
        // changes under it.
        h.reset();
        resetTrading();
    }

    void silentPeerIsADrop_data()
    {
        QTest::addColumn<int>("leaves");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("peer machine vanishes (loopback down): unticked, box, 未发送") << int(Vanishes) << true;
        QTest::newRow("peer stops reading, buffers full: unticked, box, 未发送") << int(StopsReading) << true;
        QTest::newRow("peer's close not yet handled: the line 未发送, then unticked, box")
            << int(ClosesUnhandled) << true;
        QTest::newRow("control: peer closes: unticked, box, 未发送") << int(Closes) << true;
        QTest::newRow("control: live peer quiet: kept, the line goes") << int(StaysQuiet) << false;
    }
    void silentPeerIsADrop()
    {
        QFETCH(int, leaves);
        QFETCH(bool, dropped);
        std::unique_ptr<VanishingLoopback> net;
        // Comes before the peer listens and the window links, so both ends use the loopback that
        // vanish() takes down.
        if (leaves == Vanishes)
            ENTER_OWN_NETWORK_OR_SKIP(net);
        if (leaves == ClosesUnhandled) {
#ifndef Q_OS_LINUX
            QSKIP("the system's view of a link is read on Linux only");
#endif
        }
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        QCheckBox *lanBox = w.findChild<MarketPage *>()->lanLinkBox;
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        w.lanLink()->setSilenceBound(bound);
        w.setLanLinkPort(peer.port());
        linkServerIp = QStringLiteral("127.0.0.1");
        w.linktosrv(true);
        QVERIFY(peer.waitForClient());
        QVERIFY(QTest::qWaitFor([&] { return w.lanLink()->isConnected() && lanLinkEnabled; }, 5000));
        QVERIFY(w.linknet(QStringLiteral("600000"), 0));
        // The code arrives as its six characters. The later count and mid(6) start behind them.
        QVERIFY(peer.waitForReceived(6));

        switch (leaves) {
        case Vanishes:
            QVERIFY(net->vanish());
            break;
        case StopsReading:
            peer.stopReading();
            // 128 texts of 65536 characters are about 8 million, enough to back up behind a peer
            // that no longer reads.
            for (int i = 0; i < 128; ++i)
                w.lanLink()->sendText(QString(64 * 1024, QLatin1Char('x')));
            break;
        case ClosesUnhandled: {
            auto *socket = w.lanLink()->findChild<QTcpSocket *>();
            QVERIFY(socket);
            peer.dropClient();
            // The system is asked through the descriptor, because Qt's own socket state changes
            // only when its event loop handles the close.
            QVERIFY(peerCloseArrived(socket->socketDescriptor(), 3000));
            // Qt has not seen the close: the line would go into a link
            // the peer closed.
            QVERIFY(!w.linknet(QStringLiteral("600000|1|0|10.15|1000"), 2));
            break;
        }
        case Closes:
            peer.dropClient();
            break;
        default:
            break;
        }

        if (!dropped) {
            QTest::qWait(3 * bound); // nothing ends a live link
            QVERIFY(lanLinkEnabled);
            QVERIFY(lanBox->isChecked());
            QVERIFY(h->prompts.calls().isEmpty());
            page->realTradeBox->setChecked(true);
            page->updateServer(buySignalText(QStringLiteral("600000"), 10.15, 1000));
            page->forwardBox->setChecked(true);
            QVERIFY(peer.waitForReceived(6 + buyLine.size()));
            QCOMPARE(peer.received().mid(6), buyLine.toUtf8());
            return;
        }

        QTRY_VERIFY_WITH_TIMEOUT(!lanLinkEnabled && !lanBox->isChecked(), bound + slack);
        QTest::qWait(200); // a second report would be here by now
        const QList<ScriptedPrompts::Call> boxes = h->prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().title, QStringLiteral("联动服务器出错！"));

        // The next order is not counted as sent.
        page->realTradeBox->setChecked(true);
        page->updateServer(buySignalText(QStringLiteral("600000"), 10.15, 1000));
        page->forwardBox->setChecked(true);
        // Once the queue is empty the order has been dealt with, so the last message is the one
        // about it.
        QVERIFY(QTest::qWaitFor([&] { return page->orderBook->commands().isEmpty(); }, 5000));
        const QString notSent = QStringLiteral("局域网联动未连接，未发送：") + buyLine;
        QCOMPARE(lastMessage(page), notSent);
        QCOMPARE(w.tradeJournalLines().last(), notSent);
        QVERIFY(!w.linknet(QStringLiteral("600000"), 0));
    }
};

KELVANE_TEST(LocalLinkSilenceShellTest)

#include "tst_locallinksilence.moc"
