#include "testmain.h"

#include "loginharness.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "netcomm.h"
#include "vanishingloopback.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// The login reply (kind 67) is worked through web requests that wait
// (set-online, the ex-rights data, the refresh). The account link can be
// ended meanwhile: its server's machine vanishes and the silence rule ends
// it, the user is asked and declines. Whatever the reply goes on to do then
// is about a link that is gone: the login is never said done over it, and a
// reconnect is never said 已连接.
class LoginLinkDropTest : public QObject
{
    Q_OBJECT

    static constexpr int silenceBound = 1500;

    // The server's machine vanishes once set-online has reached the web API
    // (its answer waits behind the loopback too), and comes back once the
    // user has answered the question the drop asks: set-online then returns
    // to a reply handler whose link is gone.
    static void vanishDuringSetOnline(LoginHarness &h, VanishingLoopback &net, int questionsBefore)
    {
        FakeWebApi::Route slow;
        slow.body = "{}";
        slow.delayMs = 300; // goes out into the vanished loopback
        h.api.setRoute(QStringLiteral("api/set-online"), slow);
        auto once = std::make_shared<bool>(false);
        QObject::connect(&h.api, &FakeWebApi::requestReceived, &h.api,
                         [&net, once](const FakeWebApi::Request &request) {
                             if (*once || request.path != QLatin1String("/api/set-online"))
                                 return;
                             *once = true;
                             QVERIFY(net.vanish());
                         });
        auto *back = new QTimer(&h.api);
        back->setInterval(20);
        QObject::connect(back, &QTimer::timeout, back, [&h, &net, back, questionsBefore] {
            if (h.prompts.calls(ScriptedPrompts::ConfirmCall).size() > questionsBefore) {
                net.comeBack();
                back->stop();
            }
        });
        back->start();
    }

    static void slowSetOnline(LoginHarness &h)
    {
        FakeWebApi::Route slow;
        slow.body = "{}";
        slow.delayMs = 2000;
        h.api.setRoute(QStringLiteral("api/set-online"), slow);
    }

private slots:
    void firstLoginLosesItsLink_data()
    {
        QTest::addColumn<bool>("vanishes");
        QTest::newRow("server machine vanishes during set-online, no reconnect: no login") << true;
        QTest::newRow("control: set-online slow, link kept: logged in") << false;
    }
    void firstLoginLosesItsLink()
    {
        QFETCH(bool, vanishes);
        std::unique_ptr<VanishingLoopback> net;
        ENTER_OWN_NETWORK_OR_SKIP(net);
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        w.findChild<netcomm *>()->setSilenceBound(silenceBound);
        h.prompts.queueConfirm(false); // 网络断开: the user does not reconnect
        h.clickLogin();
        QVERIFY(h.account.waitForClient());
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        if (vanishes)
            vanishDuringSetOnline(h, *net, 0);
        else
            slowSetOnline(h);
        h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
        const auto mainUp = [&] { return w.isVisible() && !LoginHarness::loginWindow()->isVisible(); };
        if (!vanishes) {
            QVERIFY(QTest::qWaitFor(mainUp, 10000));
            QVERIFY(w.isLoggedIn());
            QVERIFY(h.prompts.calls().isEmpty());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(h.prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1, 10000);
        QCOMPARE(h.prompts.calls().first().title, QStringLiteral("网络断开"));
        // Set-online returns once the loopback is back; nothing of a login follows.
        QVERIFY(!QTest::qWaitFor(mainUp, 6000));
        QVERIFY(!w.isLoggedIn());
        QVERIFY(LoginHarness::loginWindow()->isVisible());
        QVERIFY(LoginHarness::loginButton()->isEnabled());
        QVERIFY(LoginHarness::loginStatus().startsWith(QStringLiteral("网络断开")));
        for (const FakeWebApi::Request &request : h.api.requests())
            QVERIFY2(request.path != QLatin1String("/api/adjust-data"), "the reply went on to the ex-rights data");

        // The user logs in again over a new link.
        h.account.clearReceived();
        QVERIFY(h.login());
        QVERIFY(w.isLoggedIn());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已连接"));
    }

    void reconnectLosesItsLink_data()
    {
        QTest::addColumn<bool>("vanishes");
        QTest::newRow("server machine vanishes during the reconnect's set-online: 已断开") << true;
        QTest::newRow("control: set-online slow, link kept: 已连接") << false;
    }
    void reconnectLosesItsLink()
    {
        QFETCH(bool, vanishes);
        std::unique_ptr<VanishingLoopback> net;
        ENTER_OWN_NETWORK_OR_SKIP(net);
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        w.findChild<netcomm *>()->setSilenceBound(silenceBound);
        h.prompts.queueConfirm(true);  // the first drop: reconnect
        h.prompts.queueConfirm(false); // the second: not
        h.account.clearReceived();
        h.account.dropClient();
        QVERIFY(QTest::qWaitFor([&] { return h.account.connectionCount() == 2 && h.account.hasClient(); }, 10000));
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QVERIFY(w.isReconnecting());
        if (vanishes)
            vanishDuringSetOnline(h, *net, 1);
        else
            slowSetOnline(h);
        h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
        if (!vanishes) {
            QTRY_VERIFY_WITH_TIMEOUT(w.isLoggedIn(), 10000);
            QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已连接"));
            QCOMPARE(h.prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(h.prompts.calls(ScriptedPrompts::ConfirmCall).size(), 2, 10000);
        QVERIFY(!QTest::qWaitFor([&] { return w.isLoggedIn(); }, 6000));
        QVERIFY(!w.isReconnecting());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已断开"));
    }
};

KELVANE_TEST(LoginLinkDropTest)

#include "tst_loginlinkdrop.moc"
