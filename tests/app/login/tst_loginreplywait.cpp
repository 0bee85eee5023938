#include "testmain.h"

#include "clock.h"
#include "loginharness.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "netcomm.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTextBrowser>

// The account server takes the link after the web-API login and must send
// its login reply (kind 67): a server that accepts and never answers is
// waited for a bounded time, never for good.
class LoginReplyWaitTest : public QObject
{
    Q_OBJECT

    static constexpr int replyWait = 1000; // the bound the rows set
    static constexpr int slack = 3000;

private slots:
    void cleanup()
    {
        Clock::pinMonotonic(-1);
    }

    void unansweredLoginGivesTheButtonBack_data()
    {
        QTest::addColumn<int>("answerAfterMs");
        QTest::addColumn<int>("wait");
        QTest::newRow("never answered: 登录 back with the reason, link ended") << -1 << replyWait;
        // The bound far past the answer: a busy machine cannot make it late.
        QTest::newRow("control: answered after 1 s: logged in") << 1000 << 60000;
    }
    void unansweredLoginGivesTheButtonBack()
    {
        QFETCH(int, answerAfterMs);
        QFETCH(int, wait);
        LoginHarness h;
        QVERIFY(h.build());
        h.window().setLoginReplyTimeout(wait);
        const qint64 m0 = 5000000;
        Clock::pinMonotonic(m0);
        h.clickLogin();
        QVERIFY(h.account.waitForClient());
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QVERIFY(!LoginHarness::loginButton()->isEnabled());

        if (answerAfterMs >= 0) {
            // The server answers at its own pace, well inside the bound.
            QTimer::singleShot(answerAfterMs, &h.account,
                               [&h] { h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800); });
            QVERIFY(QTest::qWaitFor([&] { return h.window().isVisible() && !LoginHarness::loginWindow()->isVisible(); },
                                    answerAfterMs + 10000));
            QVERIFY(h.window().isLoggedIn());
            QVERIFY(h.prompts.calls().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(LoginHarness::loginButton()->isEnabled(), wait + slack);
        QCOMPARE(LoginHarness::loginButton()->text(), QStringLiteral("登录"));
        QCOMPARE(LoginHarness::loginStatus(), QStringLiteral("账户服务器没有应答，请重新登录"));
        QVERIFY(h.prompts.calls().isEmpty()); // the reason is on the status line, no box
        QTRY_VERIFY(!h.account.hasClient());
        QVERIFY(!h.window().isVisible());
        QVERIFY(!h.window().isLoggedIn());

        // The user tries again, and this time the server answers.
        h.account.clearReceived();
        Clock::pinMonotonic(m0 + 2000);
        QVERIFY(h.login());
        QVERIFY(h.window().isLoggedIn());
    }

    // After a drop the user reconnects; a server that takes the new link and
    // never answers is a drop again: asked again, never 已连接 for good.
    void unansweredReconnectIsADrop()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        w.setLoginReplyTimeout(replyWait);
        h.prompts.queueConfirm(true);
        h.prompts.queueConfirm(false);
        h.account.dropClient();
        QVERIFY(QTest::qWaitFor([&] { return h.account.connectionCount() == 2 && h.account.hasClient(); }, 10000));
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QVERIFY(w.isReconnecting());

        QTRY_COMPARE_WITH_TIMEOUT(h.prompts.calls(ScriptedPrompts::ConfirmCall).size(), 2, replyWait + slack);
        QCOMPARE(h.prompts.calls().last().title, QStringLiteral("网络断开"));
        QVERIFY(!w.isLoggedIn());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已断开"));
        QTRY_VERIFY(!h.account.hasClient());
    }
};

KELVANE_TEST(LoginReplyWaitTest)

#include "tst_loginreplywait.moc"
