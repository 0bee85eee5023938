#include "testmain.h"

#include "clock.h"
#include "configpage.h"
#include "globals.h"
#include "loginharness.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "marketdatacenter.h"
#include "marketinfo.h"
#include "marketpage.h"
#include "netcomm.h"
#include "stockdbfixture.h"
#include "webapistate.h"
#include "webpopwindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString loginGoesOn = QStringLiteral("验证通过，登录中...");

QString startDateAsked(const FakeWebApi &api)
{
    const QList<FakeWebApi::Request> asked = api.requestsTo("api/adjust-data");
    if (asked.isEmpty())
        return QStringLiteral("<none>");
    return QUrlQuery(QString::fromLatin1(asked.last().query)).queryItemValue("start_date");
}

} // namespace

class LoginFlowTest : public QObject
{
    Q_OBJECT
private slots:
    // The whole road from 登录 to the running main window.
    void loginRunsThroughBothServers()
    {
        LoginHarness h;
        // Ex-rights dates taken from the GUI thread's database connection.
        QVERIFY(StockDbFixture::exec(h.dbPath, "insert into XDXR_DATA (SYMBOL, DATE) values ('600000', '2024-05-31')"));
        QVERIFY(StockDbFixture::exec(h.dbPath, "insert into SHARE_EVENT (SYMBOL, DATE) values ('600000', '2024-06-15')"));
        h.upgrade["announce"] = QStringLiteral("<b>停牌</b>公告");
        QVERIFY(h.build());
        MainWindow &w = h.window();
        QVERIFY(!w.isVisible());

        h.clickLogin();
        QCOMPARE(h.api.requestsTo("api/login").size(), 1);
        QVERIFY(h.account.waitForClient());
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QVERIFY(!w.isVisible());

        h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
        QVERIFY(QTest::qWaitFor([&] { return w.isVisible(); }, 5000));
        QCOMPARE(h.api.requestsTo("api/set-online").size(), 1);
        QCOMPARE(startDateAsked(h.api), QStringLiteral("2024-06-16"));
        QVERIFY(!LoginHarness::loginWindow()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return w.isMaximized(); }, 10000));
        QVERIFY(w.isLoggedIn());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已连接"));
        QVERIFY(h.quotes.waitForClient());
        QCOMPARE(MarketDataCenter::instance()->serverHost(), QStringLiteral("127.0.0.1"));
        QCOMPARE(MarketDataCenter::instance()->serverPort(), int(h.bars.port()));
        QCOMPARE(w.nickname(), QStringLiteral("*_(*4952)"));
        QCOMPARE(w.newestDate(), QStringLiteral("2024-06-03"));

        // The token link, the one announcement (escaped, news label only),
        // and no pop-up: the model list names our own version.
        const QString help = w.helpLink()->text();
        QVERIFY2(help.contains("https://site.example.net/api/token-login?token=tok-1&amp;next=%2Fblog%3Fcategory_id%3D3"),
                 qPrintable(help));
        QVERIFY(help.contains(">使用说明</a>"));
        auto *page = w.findChild<MarketPage *>();
        QCOMPARE(page->newsLabel->text(), QStringLiteral("&lt;b&gt;停牌&lt;/b&gt;公告"));
        QVERIFY(w.announcementLink()->text().isEmpty());
        QVERIFY(!w.popup().isVisible());
        QCOMPARE(page->updateButton->text(), QStringLiteral("有新数据"));
        QVERIFY(h.prompts.calls().isEmpty());
    }

    void exRightsStartDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("xdxr");
        QTest::addColumn<QDate>("share");
        QTest::addColumn<QString>("repair");
        QTest::addColumn<QString>("start");
        const QDate none;
        QTest::newRow("stored date") << "2024-06-30" << QDate(2024, 8, 1) << none << "" << "2024-07-01";
        QTest::newRow("later table") << "" << QDate(2024, 5, 31) << QDate(2024, 6, 15) << "" << "2024-06-16";
        QTest::newRow("one table") << "garbage" << none << QDate(2024, 2, 29) << "" << "2024-03-01";
        QTest::newRow("nothing") << "" << none << none << "" << "2025-01-01";
        QTest::newRow("repair wins") << "2024-06-30" << QDate(2024, 5, 31) << none << "2023-03-03" << "2023-03-03";
        // Events announced for days ahead: the request still starts today
        // (it started after them, skipping what is announced later).
        QTest::newRow("stored date ahead") << "2025-09-01" << none << none << "" << "2025-06-01";
        QTest::newRow("table date ahead") << "" << QDate(2025, 9, 1) << QDate(2025, 5, 1) << "" << "2025-06-01";
    }
    void exRightsStartDate()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, xdxr);
        QFETCH(QDate, share);
        QFETCH(QString, repair);
        QFETCH(QString, start);
        QCOMPARE(MainWindow::adjustStartDateFor(stored, xdxr, share, repair, QDate(2025, 6, 1)), start);
    }

    void upgradeOnlyForANewerVersion_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("newer");
        QTest::newRow("same") << "1.5" << "1.5" << false;
        QTest::newRow("older") << "1.4" << "1.5" << false;
        QTest::newRow("newer") << "1.6" << "1.5" << true;
        QTest::newRow("numeric, not text") << "1.10" << "1.9" << true;
        QTest::newRow("failed model list") << "" << "1.5" << false;
        QTest::newRow("not a number") << "abc" << "1.5" << false;
    }
    void upgradeOnlyForANewerVersion()
    {
        QFETCH(QString, latest);
        QFETCH(QString, installed);
        QFETCH(bool, newer);
        QCOMPARE(MainWindow::isNewerVersion(latest, installed), newer);
    }

    // A newer version offers the upgrade and not the announcement; the
    // announcement list's last two entries make the status-bar link.
    void newerVersionOffersTheUpgrade()
    {
        LoginHarness h;
        h.upgrade["newversion"] = 999; // "99.9"
        h.upgrade["popmsg"] = QString(QStringLiteral("1|p7|") + h.api.baseUrl() + "pop");
        h.upgrade["announce"] = QStringLiteral("第一条|说明|/notes?id=1");
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        QVERIFY(w.popup().isVisible());
        QCOMPARE(w.popup().windowTitle(), QStringLiteral("软件升级"));
        QCOMPARE(w.popup().actionButton()->property("action").toString(), QStringLiteral("upgrade"));
        QVERIFY(shownPopupId != QStringLiteral("p7"));
        const QString link = w.announcementLink()->text();
        QVERIFY2(link.contains("next=%2Fnotes%3Fid%3D1") && link.contains(">说明</a>"), qPrintable(link));
        w.popup().close();
    }

    // The model list names the settings file for the pop-up, remembered
    // login and all: the pop-up shows its failure text, never the file.
    void popupShowsNoFileOfThisMachine_data()
    {
        QTest::addColumn<bool>("upgradeNotice");
        QTest::newRow("announcement (popmsg)") << false;
        QTest::newRow("upgrade notice (updateinfo)") << true;
    }
    void popupShowsNoFileOfThisMachine()
    {
        QFETCH(bool, upgradeNotice);
        LoginHarness h;
        tradeSettings->setValue(QStringLiteral("Login/remembered"), QStringLiteral("alice-secret-hash"));
        tradeSettings->sync();
        const QString settings = QUrl::fromLocalFile(tradeSettings->fileName()).toString();
        if (upgradeNotice) {
            h.upgrade["newversion"] = 999;
            h.upgrade["updateinfo"] = settings;
        } else {
            h.upgrade["popmsg"] = QString(QStringLiteral("1|p9|") + settings);
        }
        QVERIFY(h.build());
        QVERIFY(h.login());
        WebPopWindow &pop = h.window().popup();
        QVERIFY(pop.isVisible());
        QCOMPARE(pop.windowTitle(), upgradeNotice ? QStringLiteral("软件升级") : QStringLiteral("公告"));
        QTRY_VERIFY(pop.textBrowser()->toPlainText().startsWith(QStringLiteral("加载失败")));
        QTest::qWait(50); // the file would come after the failure text
        const QString shown = pop.textBrowser()->toPlainText();
        tradeSettings->remove(QStringLiteral("Login/remembered"));
        QVERIFY2(!shown.contains(QStringLiteral("alice-secret-hash")), qPrintable(shown));
        pop.close();
    }

    void clicksTooCloseAreRefused()
    {
        LoginHarness h;
        h.loginPayload = QJsonObject{{"success", false}, {"message", "密码错误"}};
        QVERIFY(h.build());
        const qint64 m0 = 5000000;
        Clock::pinMonotonic(m0);
        h.clickLogin();
        QCOMPARE(LoginHarness::loginStatus(), QStringLiteral("密码错误"));
        QVERIFY(LoginHarness::loginButton()->isEnabled());
        Clock::pinMonotonic(m0 + 1999);
        h.clickLogin();
        QCOMPARE(LoginHarness::loginStatus(), QStringLiteral("操作过快，请稍候再试..."));
        QVERIFY(LoginHarness::loginButton()->isEnabled());
        QCOMPARE(h.api.requestsTo("api/login").size(), 1);
        Clock::pinMonotonic(m0 + 2000);
        h.clickLogin();
        QCOMPARE(h.api.requestsTo("api/login").size(), 2);
    }

    // The gap is timed on the monotonic clock: a wall clock set back does
    // not refuse every click until it catches up, one set forward does not
    // let a quick second click through.
    void clickGapIgnoresWallClockSteps_data()
    {
        QTest::addColumn<int>("wallStepSecs");
        QTest::addColumn<int>("laterMs");
        QTest::addColumn<bool>("refused");
        QTest::newRow("wall clock back 1 h, 2 s later: taken") << -3600 << 2000 << false;
        QTest::newRow("wall clock forward 1 h, 100 ms later: refused") << 3600 << 100 << true;
    }
    void clickGapIgnoresWallClockSteps()
    {
        QFETCH(int, wallStepSecs);
        QFETCH(int, laterMs);
        QFETCH(bool, refused);
        LoginHarness h;
        h.loginPayload = QJsonObject{{"success", false}, {"message", "密码错误"}};
        QVERIFY(h.build());
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1717400000);
        const qint64 m0 = 5000000;
        Clock::pin(t0);
        Clock::pinMonotonic(m0);
        h.clickLogin();
        QCOMPARE(h.api.requestsTo("api/login").size(), 1);
        Clock::pin(t0.addSecs(wallStepSecs));
        Clock::pinMonotonic(m0 + laterMs);
        h.clickLogin();
        QCOMPARE(LoginHarness::loginStatus(),
                 refused ? QStringLiteral("操作过快，请稍候再试...") : QStringLiteral("密码错误"));
        QCOMPARE(h.api.requestsTo("api/login").size(), refused ? 1 : 2);
    }

    // Link lost after the login: OK reconnects and the next reply only
    // restores the state; no second login round.
    void lostLinkReconnectsAndOnlyRestores()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        QVERIFY(h.quotes.waitForClient());
        QSignalSpy loginTexts(&w, &MainWindow::loginmsg);
        h.prompts.queueConfirm(true);
        h.account.dropClient();
        QVERIFY(QTest::qWaitFor([&] { return h.account.connectionCount() == 2; }, 10000));
        QCOMPARE(h.prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        QCOMPARE(h.prompts.calls().first().title, QStringLiteral("网络断开"));
        QCOMPARE(h.prompts.calls().first().text, QStringLiteral("点击重新连接！"));
        QVERIFY(!w.isLoggedIn());
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QVERIFY(w.isReconnecting());

        h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
        QVERIFY(QTest::qWaitFor([&] { return w.isLoggedIn(); }, 10000));
        QVERIFY(!w.isReconnecting());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已连接"));
        QCOMPARE(h.api.requestsTo("api/set-online").size(), 2);
        QCOMPARE(h.api.requestsTo("api/adjust-data").size(), 1);
        for (const QList<QVariant> &args : loginTexts)
            QVERIFY(args.at(0).toString() != loginGoesOn);
    }

    // Before the login completes, Cancel gives the button back with the reason.
    void lostLinkBeforeLoginCancelledEnablesTheButton()
    {
        LoginHarness h;
        QVERIFY(h.build());
        h.prompts.queueConfirm(false);
        h.clickLogin();
        QVERIFY(h.account.waitForClient());
        QVERIFY(!LoginHarness::loginButton()->isEnabled());
        h.account.dropClient();
        QVERIFY(QTest::qWaitFor([] { return LoginHarness::loginButton()->isEnabled(); }, 10000));
        QVERIFY(LoginHarness::loginStatus().startsWith(QStringLiteral("网络断开")));
        QVERIFY(LoginHarness::loginWindow()->isVisible());
        QVERIFY(!h.window().isVisible());
        QCOMPARE(h.account.connectionCount(), 1);
    }

    // Kind 67 with a flag after login: no reconnect question, a box on the
    // main window, no more heartbeats.
    void loginElsewhereAfterLogin()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        h.account.sendPacket(netKindLogin, QByteArray(), 1, 0);
        QVERIFY(QTest::qWaitFor([&] { return !w.isLoggedIn(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !h.account.hasClient(); }, 10000));
        QTest::qWait(50); // the link's own "已断开" report comes and is ignored
        QCOMPARE(h.prompts.calls(ScriptedPrompts::ConfirmCall).size(), 0);
        const QList<ScriptedPrompts::Call> messages = h.prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text, QStringLiteral("有用户在其它地方登录，请检查！"));
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已在其它地方登录"));
        h.account.clearReceived();
        w.monitortimer();
        QTest::qWait(50);
        QVERIFY(h.account.received().isEmpty());
        // A logout: the quote stream stops too, and stays down.
        QVERIFY(QTest::qWaitFor([&] { return !h.quotes.hasClient(); }, 10000));
        MarketInfo *stream = w.quoteStream();
        bool retrying = true;
        QMetaObject::invokeMethod(stream, [&] { retrying = stream->retryArmed(); }, Qt::BlockingQueuedConnection);
        QVERIFY(!retrying);
        QCOMPARE(h.quotes.connectionCount(), 1);
    }

    // Every login reply asks the web API (set-online) in a local event loop.
    // A login elsewhere that the server sends, and closes behind, while the
    // answer is late still logs out: its box, the quote stream stopped, and
    // no offer to reconnect, whose yes would log in over the other login.
    void loginElsewhereWhileTheLoginReplyWaits_data()
    {
        QTest::addColumn<bool>("afterLogin");
        QTest::newRow("the login's reply") << false;
        QTest::newRow("a repeated reply after the login") << true;
    }
    void loginElsewhereWhileTheLoginReplyWaits()
    {
        QFETCH(bool, afterLogin);
        LoginHarness h;
        QVERIFY(h.build());
        if (afterLogin) {
            QVERIFY(h.login());
            QVERIFY(h.quotes.waitForClient());
        } else {
            h.clickLogin();
            QVERIFY(h.account.waitForClient());
            QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        }
        MainWindow &w = h.window();
        h.prompts.queueConfirm(true);
        h.api.setRoute("api/set-online", 200, "{}", 300);
        bool kicked = false;
        connect(&h.api, &FakeWebApi::requestReceived, this, [&](const FakeWebApi::Request &r) {
            if (!kicked && r.path.endsWith(QLatin1String("set-online"))) {
                kicked = true;
                h.account.sendAndClose(FakeAccountServer::packet(netKindLogin, QByteArray(), 1, 0));
            }
        });
        h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
        QVERIFY(QTest::qWaitFor([&] { return !h.prompts.calls(ScriptedPrompts::MessageCall).isEmpty(); }, 10000));
        QCOMPARE(h.prompts.calls(ScriptedPrompts::MessageCall).first().text,
                 QStringLiteral("有用户在其它地方登录，请检查！"));
        QVERIFY(QTest::qWaitFor([&] { return !h.quotes.hasClient(); }, 10000));
        QTest::qWait(100); // no offer to reconnect comes
        QCOMPARE(h.prompts.calls(ScriptedPrompts::ConfirmCall).size(), 0);
        QCOMPARE(h.account.connectionCount(), 1);
        QVERIFY(!w.isLoggedIn());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已在其它地方登录"));
        MarketInfo *stream = w.quoteStream();
        bool retrying = true;
        bool wanted = true;
        QMetaObject::invokeMethod(
            stream, [&] { retrying = stream->retryArmed(), wanted = stream->wanted(); }, Qt::BlockingQueuedConnection);
        QVERIFY(!retrying);
        QVERIFY(!wanted);
    }

    // A server that sends a notice of a kind the window does not use after
    // the login, or a date with a body, keeps the link: each is read and let
    // go, and what follows arrives.
    void unusedPacketsKeepTheLink()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        h.account.send(FakeAccountServer::packet(63, "notice") + FakeAccountServer::packet(99)
                       + FakeAccountServer::packet(netKindTime, "2024-06-06", 0, 1717632000)); // 2024-06-06 00:00 UTC
        QVERIFY(QTest::qWaitFor([&] { return w.newestDate() == QStringLiteral("2024-06-06"); }, 10000));
        QVERIFY(w.isLoggedIn());
        QVERIFY(h.account.hasClient());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已连接"));
        QCOMPARE(h.prompts.calls().size(), 0);
    }

    // Stray bytes on the account link: with no marker in the header the
    // reader takes them for a header whose made-up body swallows every
    // later packet while the status bar kept 已连接. Once that body stops
    // arriving the link is dropped instead, reported as any drop.
    void strayBytesDropTheLinkAndOfferToReconnect()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        auto *link = w.findChild<netcomm *>();
        QVERIFY(link);
        link->setPartialPacketTimeout(300);
        h.account.sendPacket(netKindTime, QByteArray(), 0, 1717632000); // 2024-06-06 00:00 UTC
        QVERIFY(QTest::qWaitFor([&] { return w.newestDate() == QStringLiteral("2024-06-06"); }, 10000));
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已连接"));

        h.prompts.queueConfirm(false);
        QByteArray later;
        for (int i = 0; i < 20; ++i) {
            later += FakeAccountServer::packet(netKindTime, QByteArray(), 0, 1717718400); // 2024-06-07
            later += FakeAccountServer::packet(netKindLogin, QByteArray(), 1, 0);
        }
        h.account.send(QByteArray(13, '\x5a') + later);
        QVERIFY(QTest::qWaitFor([&] { return h.prompts.calls(ScriptedPrompts::ConfirmCall).size() == 1; }, 10000));
        QCOMPARE(h.prompts.calls().first().title, QStringLiteral("网络断开"));
        QCOMPARE(h.prompts.calls().first().text, QStringLiteral("点击重新连接！"));
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已断开"));
        QVERIFY(!w.isLoggedIn());
        QVERIFY(QTest::qWaitFor([&] { return !h.account.hasClient(); }, 10000));
        // Nothing behind the stray bytes was taken for a packet.
        QCOMPARE(w.newestDate(), QStringLiteral("2024-06-06"));
        QCOMPARE(h.prompts.calls(ScriptedPrompts::MessageCall).size(), 0);
    }

    // Kind 66: the date labels and the notice; kind 62: chat lines, ours in
    // blue as "我", others escaped and with the sound; a chat send waits
    // for kind 61 and then writes the body.
    void serverDateAndChat()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        auto *page = w.findChild<MarketPage *>();
        page->updateButton->setText(QStringLiteral("更新数据"));
        newDataNoticeShown = false;
        h.account.sendPacket(netKindTime, QByteArray(), 0, 1717632000); // 2024-06-06 00:00 UTC
        QVERIFY(QTest::qWaitFor([&] { return w.newestDate() == QStringLiteral("2024-06-06"); }, 10000));
        QCOMPARE(w.dataDateStatus()->text(), QStringLiteral(" 当前数据：2024-01-04 最新数据：2024-06-06"));
        QCOMPARE(page->updateButton->text(), QStringLiteral("有新数据"));
        QCOMPARE(page->updateButton->styleSheet(), QStringLiteral("color: yellow;"));

        chatDisplayOn = true;
        tipSoundEnabled = 1;
        QSignalSpy sounds(&w, &MainWindow::sendsound);
        auto *display = w.findChild<ConfigPage *>()->chatDisplay;
        h.account.sendPacket(netKindChatLine, QStringLiteral("*_(*4952) 你好").toUtf8());
        h.account.sendPacket(netKindChatLine, QStringLiteral("bob <i>hi</i>").toUtf8());
        QVERIFY(QTest::qWaitFor([&] { return display->toPlainText().contains("bob"); }, 10000));
        const QString html = display->toHtml();
        QVERIFY2(html.contains(QStringLiteral("我 你好")), qPrintable(html));
        QVERIFY(html.contains("#0099ff"));
        QVERIFY(display->toPlainText().contains("bob <i>hi</i>"));
        QCOMPARE(sounds.size(), 1);
        tipSoundEnabled = 0;

        h.account.clearReceived();
        w.sendchats(QStringLiteral("早"));
        QVERIFY(w.isChatSending());
        const QByteArray body = QStringLiteral("62 *_(*4952) 早").toUtf8();
        const QByteArray head = h.accountBytes(NetPacketHeader::size);
        const NetPacketHeader sent = NetPacketHeader::fromBytes(head.constData());
        QCOMPARE(sent.kind, quint16(netKindChat));
        QCOMPARE(sent.length, quint32(body.size()));
        h.account.clearReceived();
        h.account.sendPacket(netKindChat);
        QCOMPARE(h.accountBytes(body.size()), body);
        QVERIFY(!w.isChatSending());
    }
};

KELVANE_TEST(LoginFlowTest)
#include "tst_loginflow.moc"
