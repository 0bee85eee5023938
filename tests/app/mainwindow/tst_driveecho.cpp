#include "testmain.h"

#include "browserbackendfactory.h"
#include "clock.h"
#include "custompage.h"
#include "fakebrowserbackend.h"
#include "fakelinkpeer.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "tcpclientsocket.h"
#include "tradebox.h"
#include "tradepage.h"
#include "tradetables.h"
#include "webview2wrapper.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The echo guard: a code the program sends to 通达信 comes back through the
// drive message, and that echo (the same code, within its second) is not a
// new choice. Any other code 通达信 sends meanwhile is the user's next pick:
// it becomes the order box's stock, and 核卖出 sells it.
class DriveEchoTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScopedBrowserBackendFactory> browsers;
    std::unique_ptr<LoginHarness> h;
    FakeLinkPeer *peer = nullptr;
    const qint64 m0 = 7000000; // the monotonic clock, ms

    bool connectLink()
    {
        h->window().setLanLinkPort(peer->port());
        linkServerIp = QStringLiteral("127.0.0.1");
        h->window().linktosrv(true);
        return peer->waitForClient()
               && QTest::qWaitFor([this] { return h->window().lanLink()->isConnected() && lanLinkEnabled; }, 5000);
    }
    CustomPage *navPage() { return h->window().findChild<CustomPage *>(); }

    // A page of plug-in window 1 sends a code to 通达信 (what: "ctrlclick
    // <text>" a script's Ctrl-click message, "navigates <url>" an address).
    void pageSends(const QString &what)
    {
        const QString how = what.section(QLatin1Char(' '), 0, 0);
        const QString arg = what.section(QLatin1Char(' '), 1);
        auto *web = static_cast<FakeBrowserBackend *>(navPage()->pluginWindow(0)->backend());
        if (how == QLatin1String("ctrlclick"))
            web->pagePosts(QStringLiteral(R"({"type":"CTRL_CLICK","payload":{"text":"%1","url":""}})").arg(arg));
        else
            web->pageNavigates(arg);
    }

private slots:
    void init()
    {
        Clock::pinMonotonic(m0);
        browsers = std::make_unique<ScopedBrowserBackendFactory>(
            [](QObject *parent) -> BrowserBackend * { return new FakeBrowserBackend(parent); });
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        peer = new FakeLinkPeer(this);
        QVERIFY(peer->listen());
        QVERIFY(connectLink());
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
        tradeSettings->setValue(QStringLiteral("Custom/customweb1"), QStringLiteral("https://q.cn/a.html"));
        navPage()->rebuildPlugins();
        QVERIFY(navPage()->pluginWindow(0));
    }
    void cleanup()
    {
        h.reset();
        browsers.reset();
        delete peer;
        peer = nullptr;
        resetTrading();
        currentTrade = Trade();
        Clock::pinMonotonic(-1);
    }

    void onlyTheEchoIsDropped_data()
    {
        QTest::addColumn<QString>("page");   // what a web page sends to 通达信 first; empty: nothing
        QTest::addColumn<QStringList>("drive"); // then the drive messages from 通达信, 300 ms apart
        QTest::addColumn<QString>("box");    // the order box's stock, which 核卖出 sells
        QTest::newRow("a Ctrl-click on 300750, the user's pick of 000001")
            << "ctrlclick 宁德时代" << QStringList{"0000001"} << "000001";
        QTest::newRow("a quote link's address, the user's pick of 000001")
            << "navigates https://q.cn/stock_300750.html" << QStringList{"0000001"} << "000001";
        QTest::newRow("six digits naming no stock, the user's pick of 000001")
            << "navigates https://q.cn/stock_123456.html" << QStringList{"0000001"} << "000001";
        QTest::newRow("its echo, then the user's pick of 300750 itself")
            << "ctrlclick 宁德时代" << QStringList{"0300750", "0300750"} << "300750";
        QTest::newRow("control: no page code, the user's pick of 000001") << "" << QStringList{"0000001"}
                                                                          << "000001";
        QTest::newRow("control: the echo of the page's own 300750") << "ctrlclick 宁德时代" << QStringList{"0300750"}
                                                                    << "600000";
        QTest::newRow("control: the echo with the market's letters") << "ctrlclick 宁德时代"
                                                                     << QStringList{"SZ300750|1"} << "600000";
    }
    void onlyTheEchoIsDropped()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, drive);
        QFETCH(QString, box);
        MainWindow &w = h->window();
        TradePage *trade = w.findChild<TradePage *>();
        QVERIFY(w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000")));
        // What the pick of 600000 sent is long past: its echo guard is over.
        Clock::pinMonotonic(m0 + 5000);
        QMetaObject::invokeMethod(&w, "checkclick");
        const int before = peer->received().size();
        if (!page.isEmpty()) {
            pageSends(page);
            // The page's code reached the link, and the box stayed.
            QVERIFY(QTest::qWaitFor([&] { return peer->received().size() > before; }, 5000));
            QCOMPARE(currentTrade.code, QStringLiteral("600000"));
        }
        for (const QString &message : drive) {
            Clock::pinMonotonic(Clock::monotonicMs() + 300);
            QVERIFY(w.handleDriveMessage(message.toLatin1()));
        }
        QCOMPARE(currentTrade.code, box);
        QCOMPARE(trade->tradeBox->codeLabel->text(), box);

        auto *grid = trade->tradeBox->findChild<QGridLayout *>();
        qobject_cast<QAbstractButton *>(grid->itemAtPosition(2, 1)->widget())->click(); // 核卖出
        const QByteArray sale = "ORDER|3|5|" + box.toLatin1() + "|0";
        QVERIFY(QTest::qWaitFor([&] { return peer->received().endsWith(sale); }, 5000));
    }

    // A page that posts six digits every 0.9 s keeps its own code guarded,
    // and nothing else: the user's pick goes through while it runs.
    void aPagePostingOnKeepsNoOtherCodeOut()
    {
        MainWindow &w = h->window();
        QVERIFY(w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000")));
        for (int i = 0; i < 5; ++i) {
            Clock::pinMonotonic(m0 + 900 * i);
            pageSends(QStringLiteral("navigates https://q.cn/stock_123456.html?n=%1").arg(i));
            QVERIFY(w.isCodeEchoGuarded());
        }
        QVERIFY(w.handleDriveMessage("0000001"));
        QCOMPARE(currentTrade.code, QStringLiteral("000001"));
    }
};

KELVANE_TEST(DriveEchoTest)
#include "tst_driveecho.moc"
