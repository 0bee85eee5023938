#include "testmain.h"

#include "clock.h"
#include "debugcapture.h"
#include "detachedpagewindow.h"
#include "fakesecretstore.h"
#include "globals.h"
#include "limituppage.h"
#include "loginharness.h"
#include "loginwindow.h"
#include "marketfile.h"
#include "mainwindow.h"
#include "marketpage.h"
#include "netcomm.h"
#include "smoothradiobutton.h"
#include "stockdbfixture.h"
#include "tradepage.h"
#include "windowsystem.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <functional>

// The GUI thread waits in a direct web request (a local event loop) while the
// user closes the window, clicks 登录 or starts another workflow.

namespace {

const QString rememberedMark = QStringLiteral("kc1:");

// Runs start under the application's own event loop, as the program runs,
// until the close has ended (shutDownFinished quits it, as main() does) or
// limitMs passed. True when the close ended.
bool runLikeTheProgram(MainWindow &w, const std::function<void()> &start, int limitMs = 30000)
{
    QSignalSpy done(&w, &MainWindow::shutDownFinished);
    const QMetaObject::Connection quit =
        QObject::connect(&w, &MainWindow::shutDownFinished, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, qApp, &QCoreApplication::quit);
    limit.start(limitMs);
    QTimer::singleShot(0, qApp, start);
    qApp->exec();
    QObject::disconnect(quit);
    return done.size() == 1;
}

// Counts the times a widget was shown.
class ShowCounter : public QObject
{
public:
    explicit ShowCounter(QWidget *widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

// A key as the settings file on disk holds it.
QString storedValue(const LoginHarness &h, const char *key)
{
    return QSettings(QDir(h.dir).filePath("config_trade.ini"), QSettings::IniFormat).value(key).toString();
}

// Rows of the stock table with that code, as the database file holds them.
int stockRows(const QString &dbPath, const QString &code)
{
    int rows = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("requestwait_probe"));
        db.setDatabaseName(dbPath);
        QSqlQuery q(db);
        if (db.open() && q.exec(QStringLiteral("SELECT COUNT(*) FROM stockinfo WHERE code = '%1'").arg(code)) && q.next())
            rows = q.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("requestwait_probe"));
    return rows;
}

// Table Energy with a row of the day (total 3).
bool addEnergyDay(const QString &dbPath, const char *day)
{
    return StockDbFixture::exec(dbPath, "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,"
                                        "date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),"
                                        "hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
                                        "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)")
        && StockDbFixture::exec(dbPath,
                                QStringLiteral("insert into Energy (total,date) values (3,'%1')").arg(QLatin1String(day)));
}

QString journalText(const LoginHarness &h)
{
    QFile file(QDir(h.dir).filePath("data/tradelog.txt"));
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class RequestWaitTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { Clock::pin(QDateTime()); }

    // The close asked inside the reconnect's set-online: with the minute's
    // limit-up request queued behind it the worker waits for the lock that
    // request holds, so a close run inside it could never stop that worker;
    // with nothing queued it could not send the goodbye. The close runs when
    // the request returns, whole.
    void closeDuringADirectRequest_data()
    {
        QTest::addColumn<bool>("inRequest");
        QTest::addColumn<bool>("workerQueued");
        QTest::newRow("worker request queued behind it") << true << true;
        QTest::newRow("nothing queued") << true << false;
        QTest::newRow("control: no request waits") << false << false;
    }
    void closeDuringADirectRequest()
    {
        QFETCH(bool, inRequest);
        QFETCH(bool, workerQueued);
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        w.setThreadStopWarnMs(1000);
        w.findChild<TradePage *>()->fixedAmountEdit->setText(QStringLiteral("8800"));
        w.addTradeJournalLine(QStringLiteral("买入 600000 浦发银行 关闭前"));
        LimitUpPage *limitUp = w.findChild<MarketPage *>()->limitUpPage;
        limitUp->yesterdayRadio->setChecked(true);
        DebugCapture debug;

        bool closedInside = false;
        bool workerWaited = false;
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (!r.path.endsWith(QLatin1String("set-online")) || closedInside)
                return;
            closedInside = true;
            if (workerQueued) {
                limitUp->todayRadio->click(); // 今日: today's list, asked on the worker's thread
                workerWaited = QTest::qWaitFor(
                    [&] { return debug.contains(QStringLiteral("the client's thread waits for another")); }, 5000);
            }
            w.close();
        });
        const bool ended = runLikeTheProgram(w, [&] {
            if (!inRequest) {
                w.close();
                return;
            }
            // The link drops, OK reconnects, and the server's login reply
            // asks set-online, answered late.
            h.prompts.queueConfirm(true);
            h.account.dropClient();
            if (!QTest::qWaitFor([&] { return h.account.connectionCount() == 2; }, 10000))
                return;
            if (h.accountBytes(LoginHarness::clientLine().size()) != LoginHarness::clientLine())
                return;
            h.api.setRoute("api/set-online", 200, "{}", 1500);
            h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
        });
        QVERIFY(ended);
        QCOMPARE(closedInside, inRequest);
        QCOMPARE(workerWaited, workerQueued);
        QCOMPARE(h.api.requestsTo("api/set-offline").size(), 1);
        QVERIFY(!w.threadLog().join(' ').contains(QStringLiteral("left ")));
        QVERIFY(w.threadLog().endsWith(QStringLiteral("stop driverThread")));
        QCOMPARE(storedValue(h, "Custom/fixedAmount"), QStringLiteral("8800"));
        QVERIFY(journalText(h).contains(QStringLiteral("买入 600000 浦发银行 关闭前")));
        QVERIFY(!w.isVisible());
        QVERIFY(!LoginHarness::loginWindow()->isVisible());
    }

    // 更新模型 closed while the new codes come: the close runs when that
    // request returns, and the update writes nothing after it.
    void closeWhileTheModelUpdateFetchesNewStocks_data()
    {
        QTest::addColumn<bool>("closeInside");
        QTest::newRow("closed while they come") << true;
        QTest::newRow("control: not closed, the new code is stored") << false;
    }
    void closeWhileTheModelUpdateFetchesNewStocks()
    {
        QFETCH(bool, closeInside);
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        QVERIFY(addEnergyDay(h.dbPath, "2024-01-04"));
        // The day's snapshot: highest id 20, one record (600000, id 1).
        QByteArray snapshot(4 + 114, '\0');
        qToLittleEndian(qint32(20), snapshot.data());
        qToLittleEndian(qint32(600000), snapshot.data() + 4);
        qToLittleEndian(qint32(1), snapshot.data() + 8);
        h.api.setRoute("api/download=curdayinfo_2024-01-04", 200, snapshot);
        h.api.setRoute("api/newstock", 200, R"({"stock_list":[{"id":20,"code":"688999","name":"新股"}]})", 800);
        h.prompts.queueConfirm(true);
        if (!closeInside) {
            w.updateModelData();
            QCOMPARE(stockRows(h.dbPath, QStringLiteral("688999")), 1);
            return;
        }
        bool closedInside = false;
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (r.path.endsWith(QLatin1String("api/newstock")) && !closedInside) {
                closedInside = true;
                w.close();
            }
        });
        QVERIFY(runLikeTheProgram(w, [&] { w.updateModelData(); }));
        QVERIFY(closedInside);
        QCOMPARE(stockRows(h.dbPath, QStringLiteral("688999")), 0);
        QCOMPARE(stockRows(h.dbPath, QStringLiteral("600000")), 1);
    }

    // 跳过更新 gives the button back while the skipped request still waits:
    // a click then is never lost. It says why it waits and goes out when
    // that request ends.
    void loginClickWhileTheSkippedRequestWaits_data()
    {
        QTest::addColumn<bool>("clickInside");
        QTest::newRow("clicked while it waits") << true;
        QTest::newRow("control: clicked after it ended") << false;
    }
    void loginClickWhileTheSkippedRequestWaits()
    {
        QFETCH(bool, clickInside);
        LoginHarness h;
        // Model data of Friday 2024-01-05 after the close; Thursday is the
        // first missing limit-up day, and its list answers late.
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(16, 0)));
        QVERIFY(StockDbFixture::exec(h.dbPath, "insert into limitups (code,name,limitupdate,enter_time,resons) "
                                               "values ('600000','浦发银行','2024-01-03',1704245400,'银行')"));
        h.upgrade["modeldate"] = "2024-01-05";
        h.api.setRoute("api/limituplist=2024-01-04", 200, "[]", 1500);
        QString statusAtClick;
        bool buttonFreeAtClick = true;
        h.onBuilt = [&](MainWindow &w) {
            QObject::connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
                if (!r.target.contains("limituplist=2024-01-04"))
                    return;
                LoginHarness::loginWindow()->findChild<QPushButton *>("pushButton_skipUpdate")->click();
                if (!clickInside)
                    return;
                h.clickLogin();
                statusAtClick = LoginHarness::loginStatus();
                buttonFreeAtClick = LoginHarness::loginButton()->isEnabled();
            });
        };
        // Clicked inside, the skip's line gives way to the click's at once.
        h.build(QStringLiteral("已跳过自动更新，可直接登录"), clickInside ? 1 : 10000);
        if (clickInside) {
            QTRY_VERIFY_WITH_TIMEOUT(!statusAtClick.isEmpty(), 10000);
            QCOMPARE(statusAtClick, QStringLiteral("正在等待数据请求结束，随后登录..."));
            QVERIFY(!buttonFreeAtClick);
        } else {
            QCOMPARE(LoginHarness::loginStatus(), QStringLiteral("已跳过自动更新，可直接登录"));
            // The skipped request has ended.
            QTRY_COMPARE(h.api.inFlight(), 0);
            h.clickLogin();
        }
        QVERIFY(h.account.waitForClient(10000));
        QCOMPARE(h.api.requestsTo("api/login").size(), 1);
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QVERIFY(!LoginHarness::loginButton()->isEnabled());
    }

    // Closing the login window while the login reply waits in the refresh
    // after login: the login stops there. No main window, the goodbye goes
    // out, and the remembered password is as it was (mark and secret).
    void closeDuringTheRefreshAfterLogin_data()
    {
        QTest::addColumn<bool>("closeInside");
        QTest::newRow("closed while the quote list loads") << true;
        QTest::newRow("control: not closed") << false;
    }
    void closeDuringTheRefreshAfterLogin()
    {
        QFETCH(bool, closeInside);
        FakeSecretStore store;
        store.secrets.insert(QStringLiteral("alice"), QStringLiteral("pw"));
        tradeSettings->setValue("Setup/username", QStringLiteral("alice"));
        tradeSettings->setValue("Setup/passward", rememberedMark);
        tradeSettings->sync();
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        ShowCounter mainShown(&w);
        h.clickLogin();
        QVERIFY(h.account.waitForClient());
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QTRY_COMPARE(store.pendingAnswers(), 0);
        const int storeCallsBefore = store.calls().size();
        h.api.setRoute("api/getfile=newreallist", 404, "{}", 800);
        QString statusAtClose;
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (!closeInside || !r.path.endsWith(QLatin1String("newreallist")) || !statusAtClose.isEmpty())
                return;
            statusAtClose = LoginHarness::loginStatus();
            LoginHarness::loginWindow()->findChild<QPushButton *>("pushButton_close")->click();
        });

        if (!closeInside) {
            h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
            QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), 10000);
            QTRY_COMPARE(store.pendingAnswers(), 0);
            QCOMPARE(storedValue(h, "Setup/passward"), rememberedMark);
            QCOMPARE(store.secrets.value(QStringLiteral("alice")), QStringLiteral("pw"));
            return;
        }
        QVERIFY(runLikeTheProgram(w, [&] { h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800); }));
        QCOMPARE(statusAtClose, QStringLiteral("正在更新股票信息..."));
        QCOMPARE(mainShown.shown, 0);
        QCOMPARE(h.api.requestsTo("api/set-offline").size(), 1);
        // As it was when the program ended: nothing asked of the store.
        QCOMPARE(storedValue(h, "Setup/username"), QStringLiteral("alice"));
        QCOMPARE(storedValue(h, "Setup/passward"), rememberedMark);
        QCOMPARE(store.calls().size(), storeCallsBefore);
        QCOMPARE(store.secrets.value(QStringLiteral("alice")), QStringLiteral("pw"));
    }

    // The reconnected link's login reply arrives while the GUI thread waits
    // in another request: it is handled when that ends, set-online included.
    void loginReplyInsideARequestIsHandledAfterIt()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        h.prompts.queueConfirm(true);
        h.account.dropClient();
        QVERIFY(QTest::qWaitFor([&] { return h.account.connectionCount() == 2; }, 10000));
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QVERIFY(!w.isLoggedIn());
        const int online = h.api.requestsTo("api/set-online").size();
        h.api.setRoute("api/getfile=market", 404, "{}", 600);
        QSignalSpy packets(w.findChild<netcomm *>(), &netcomm::netready);
        bool arrivedInside = false;
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (!r.path.endsWith(QLatin1String("getfile=market")))
                return;
            // The reply arrives while the breadth file is still on its way.
            h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
            arrivedInside = packets.wait(5000);
        });
        w.showhistrylimitup(4);
        QVERIFY(arrivedInside);
        QTRY_COMPARE_WITH_TIMEOUT(h.api.requestsTo("api/set-online").size(), online + 1, 10000);
        QTRY_VERIFY(w.isLoggedIn());
        QCOMPARE(h.connectionLabel()->text(), QStringLiteral("已连接"));
    }

    // A workflow started inside another request's wait could not send its
    // own request then: it waits for the end, says so, and goes out after.
    // A workflow asked while a request of something else waits is kept and
    // runs when it returns; asked while a data update waits, another data
    // update is refused at once, saying which one runs.
    void workflowStartedInsideARequestRunsAfterIt_data()
    {
        QTest::addColumn<int>("workflow");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("waitIn"); // 0: no wait, 1: the reconnect's set-online, 2: the breadth update
        QTest::addColumn<bool>("kept");
        QTest::newRow("quote list refresh in the reconnect's set-online")
            << 0 << "api/getfile=newreallist" << 1 << true;
        QTest::newRow("market code clean-up in the reconnect's set-online") << 1 << "api/getlist" << 1 << true;
        QTest::newRow("ex-rights refill in the breadth update") << 2 << "api/adjust-data" << 2 << true;
        QTest::newRow("quote list refresh in the breadth update: refused")
            << 0 << "api/getfile=newreallist" << 2 << false;
        QTest::newRow("limit-up refill in the breadth update: refused")
            << 3 << "api/limituplist=2024-01-03" << 2 << false;
        QTest::newRow("control: quote list refresh outside a wait") << 0 << "api/getfile=newreallist" << 0 << true;
    }
    void workflowStartedInsideARequestRunsAfterIt()
    {
        QFETCH(int, workflow);
        QFETCH(QString, path);
        QFETCH(int, waitIn);
        QFETCH(bool, kept);
        LoginHarness h;
        if (workflow == 3) {
            // Limit-up days stored up to Tuesday; the refill fetches from Wednesday.
            Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
            QVERIFY(StockDbFixture::exec(h.dbPath, "insert into limitups (code,name,limitupdate,enter_time,resons) "
                                                   "values ('600000','浦发银行','2024-01-02',1704159000,'银行')"));
        }
        QVERIFY(h.build());
        if (waitIn == 1)
            QVERIFY(h.login());
        MainWindow &w = h.window();
        const auto start = [&] {
            switch (workflow) {
            case 0:
                h.prompts.queueConfirm(true);
                w.showhistrymodel(3);
                break;
            case 1:
                w.clearstock();
                break;
            case 2:
                w.startAdjustDataRefreshTask();
                break;
            default:
                w.startLimitupRefill(false);
                break;
            }
        };
        const auto refusals = [&] {
            QStringList texts;
            for (const auto &c : h.prompts.calls(ScriptedPrompts::MessageCall)) {
                if (c.text.contains(QStringLiteral("正在执行中，请稍候。")))
                    texts << c.text;
            }
            return texts;
        };
        const int before = h.api.requestsTo(path).size();
        if (waitIn == 0) {
            start();
            QCOMPARE(h.api.requestsTo(path).size(), before + 1);
            return;
        }
        const QString waitPath = waitIn == 1 ? QStringLiteral("set-online") : QStringLiteral("getfile=market");
        QString said;
        bool started = false;
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (!r.path.endsWith(waitPath) || started)
                return;
            started = true;
            start();
            said = w.statusBar()->currentMessage();
        });
        if (waitIn == 1) {
            // The link drops, OK reconnects, and the server's login reply
            // asks set-online, answered late.
            h.prompts.queueConfirm(true);
            h.account.dropClient();
            QVERIFY(QTest::qWaitFor([&] { return h.account.connectionCount() == 2; }, 10000));
            QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
            h.api.setRoute("api/set-online", 200, "{}", 600);
            h.account.sendPacket(netKindLogin, QByteArray(), 0, 1717372800);
            QTRY_VERIFY_WITH_TIMEOUT(started, 10000);
        } else {
            // The breadth file of the training room, answered late.
            h.api.setRoute("api/getfile=market", 404, "{}", 600);
            w.showhistrylimitup(4);
            QVERIFY(started);
        }
        if (!kept) {
            QCOMPARE(refusals(), QStringList{QStringLiteral("更新涨跌家数正在执行中，请稍候。")});
            // Nothing was kept: once the wait is over and the loop has run,
            // still no request.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QCOMPARE(h.api.requestsTo(path).size(), before);
            return;
        }
        QCOMPARE(said, QStringLiteral("正在等待数据请求结束，随后继续..."));
        QCOMPARE(refusals(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(h.api.requestsTo(path).size(), before + 1, 10000);
    }

    // Every close of the login window before the login ends the program,
    // once: its × and a close the window manager sends (Alt+F4, the task
    // bar, the session ending), which only hid the window. The start-up
    // requests have ended; nothing else of the program is on screen.
    void closingTheLoginWindowEndsTheProgram_data()
    {
        QTest::addColumn<bool>("fromTheWindowManager");
        QTest::newRow("closed by the window manager") << true;
        QTest::newRow("control: its close button") << false;
    }
    void closingTheLoginWindowEndsTheProgram()
    {
        QFETCH(bool, fromTheWindowManager);
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        LoginWindow *login = LoginHarness::loginWindow();
        QVERIFY(login->isVisible() && !w.isVisible());
        const bool ended = runLikeTheProgram(
            w,
            [&] {
                if (!fromTheWindowManager) {
                    login->findChild<QPushButton *>("pushButton_close")->click();
                    return;
                }
                WindowSystem::closeWindow(login);
            },
            5000);
        QVERIFY(ended);
        QVERIFY(w.isShutDown());
        QVERIFY(w.threadLog().endsWith(QStringLiteral("stop driverThread")));
        QCOMPARE(h.api.requestsTo("api/set-offline").size(), 1);
        QVERIFY(!login->isVisible());
    }

    // 登录 clicked while the start-up model list loads is kept; when the
    // list names newer data the start-up update runs first, and the login
    // goes out once after it, never inside it.
    void loginKeptDuringTheModelListGoesOutAfterTheUpdate_data()
    {
        QTest::addColumn<bool>("newerData");
        QTest::newRow("the list names newer data") << true;
        QTest::newRow("control: no newer data") << false;
    }
    void loginKeptDuringTheModelListGoesOutAfterTheUpdate()
    {
        QFETCH(bool, newerData);
        LoginHarness h;
        // Model data of Friday 2024-01-05 after the close; Thursday's
        // limit-ups are stored, Friday's list is empty, and the snapshot
        // holds 600000 with no new id.
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(16, 0)));
        QVERIFY(StockDbFixture::exec(h.dbPath, "insert into limitups (code,name,limitupdate,enter_time,resons) "
                                               "values ('600000','浦发银行','2024-01-04',1704331800,'银行')"));
        if (newerData)
            h.upgrade["modeldate"] = "2024-01-05";
        h.api.setRoute("api/limituplist=2024-01-05", 200, "[]");
        QByteArray snapshot(4 + 114, '\0');
        qToLittleEndian(qint32(1), snapshot.data());
        qToLittleEndian(qint32(600000), snapshot.data() + 4);
        qToLittleEndian(qint32(1), snapshot.data() + 8);
        h.api.setRoute("api/download=curdayinfo_2024-01-05", 200, snapshot);
        QStringList statusLines;
        QStringList paths;
        h.onBuilt = [&](MainWindow &w) {
            QObject::connect(&w, &MainWindow::loginmsg, &w, [&](const QString &text) { statusLines << text; });
            QObject::connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
                paths << r.path;
                if (r.path.endsWith(QLatin1String("api/modellist")) && paths.size() == 1)
                    h.clickLogin();
            });
        };
        h.build(QStringLiteral("正在等待数据请求结束，随后登录..."), 10000);
        QVERIFY2(h.account.waitForClient(10000), qPrintable(statusLines.join(QLatin1Char('|'))));
        QCOMPARE(h.accountBytes(LoginHarness::clientLine().size()), LoginHarness::clientLine());
        QCOMPARE(h.api.requestsTo("api/login").size(), 1);
        QVERIFY(!statusLines.contains(QStringLiteral("正在自动更新模型数据，请稍候...")));
        if (newerData) {
            const int update = statusLines.indexOf(QStringLiteral("自动更新完成，准备就绪"));
            const int snapshotAt = paths.indexOf(QStringLiteral("/api/download=curdayinfo_2024-01-05"));
            const int loginAt = paths.indexOf(QStringLiteral("/api/login"));
            QVERIFY2(update >= 0 && snapshotAt >= 0 && snapshotAt < loginAt, qPrintable(paths.join(' ')));
        }
    }

    // A close deferred until the request returns leaves no window of the
    // program to use meanwhile: a detached page is hidden with the rest.
    void deferredCloseHidesADetachedPage_data()
    {
        QTest::addColumn<bool>("inRequest");
        QTest::newRow("closed while the breadth file comes") << true;
        QTest::newRow("control: no request waits") << false;
    }
    void deferredCloseHidesADetachedPage()
    {
        QFETCH(bool, inRequest);
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        w.detachPage(QStringLiteral("stone"));
        QPointer<DetachedPageWindow> room = w.detachedWindow(QStringLiteral("stone"));
        QVERIFY(room && room->isVisible());
        h.api.setRoute("api/getfile=market", 404, "{}", 600);
        bool roomShownAfterClose = true;
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (!r.path.endsWith(QLatin1String("getfile=market")))
                return;
            w.close();
            roomShownAfterClose = room && room->isVisible();
        });
        QVERIFY(runLikeTheProgram(w, [&] {
            if (inRequest) {
                w.showhistrylimitup(4);
                return;
            }
            w.close();
            roomShownAfterClose = room && room->isVisible();
        }));
        QVERIFY(!roomShownAfterClose);
        QVERIFY(!room || !room->isVisible());
        QCOMPARE(h.api.requestsTo("api/set-offline").size(), 1);
    }

    // A close while a reply trickles in (bytes now and then, never silent
    // long enough to time out) ends the program at once: the request is
    // given up, not waited for to its end.
    void aCloseGivesUpATricklingReply_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("delayMs"); // negative: never answered
        QTest::newRow("closed while the breadth file trickles") << 60 << 0;
        // The request's own time-out (15 s) is past the limit too.
        QTest::newRow("closed while the server says nothing") << 1 << -1;
        QTest::newRow("control: closed while it comes at once") << 1 << 300;
    }
    void aCloseGivesUpATricklingReply()
    {
        QFETCH(int, pieces);
        QFETCH(int, delayMs);
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        FakeWebApi::Route trickle;
        trickle.body = QByteArray(6000, 'x');
        trickle.pieces = pieces;
        trickle.pieceGapMs = 500; // 30 s in all, each gap far under the time-out
        trickle.delayMs = delayMs;
        h.api.setRoute(QStringLiteral("api/getfile=market"), trickle);
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (r.path.endsWith(QLatin1String("getfile=market")))
                QTimer::singleShot(200, &w, [&w] { w.close(); });
        });
        // Far less than the trickle takes, far more than a close needs. At
        // the limit the application quits, and a goodbye sent then never
        // leaves: it went out only when the close ran before.
        QVERIFY(runLikeTheProgram(w, [&] { w.showhistrylimitup(4); }, 8000));
        QCOMPARE(h.api.requestsTo("api/set-offline").size(), 1);
    }

    // A close while the client's own thread waits in a trickling request
    // (the names of the stock-information refresh): the goodbye, which
    // waits for that request, goes at once, and the refresh the close broke
    // off ends without a box over a program that is going.
    void aCloseGivesUpTheClientThreadsRequestSilently()
    {
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        FakeWebApi::Route trickle;
        trickle.body = QByteArray(6000, ' ');
        trickle.pieces = 60;
        trickle.pieceGapMs = 500;
        h.api.setRoute(QStringLiteral("api/getlist"), trickle);
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (!r.path.endsWith(QLatin1String("getlist")))
                return;
            // The breadth download waits for the list's request; the close
            // comes while it waits.
            QTimer::singleShot(100, &w, [&w] { w.showhistrylimitup(4); });
            QTimer::singleShot(300, &w, [&w] { w.close(); });
        });
        w.show();
        QVERIFY(runLikeTheProgram(w, [&] { w.startStockInfoRefreshWorkflow(); }, 8000));
        QCOMPARE(h.api.requestsTo("api/set-offline").size(), 1);
        QVERIFY(!w.isStockInfoRunning());
        for (const auto &c : h.prompts.calls(ScriptedPrompts::MessageCall))
            QVERIFY2(c.title != QStringLiteral("更新股票基础信息"), qPrintable(c.text));
    }

    // A workflow whose request ends in the close writes nothing after the
    // close: the code list files are written before it runs, and the breadth
    // file that came is not stored once it has run.
    void nothingIsWrittenAfterTheClose_data()
    {
        QTest::addColumn<QString>("workflow");
        QTest::addColumn<bool>("closeInside");
        QTest::newRow("code clean-up closed while the list comes") << "clean-up" << true;
        QTest::newRow("control: code clean-up not closed") << "clean-up" << false;
        QTest::newRow("breadth update closed while the file comes") << "breadth" << true;
        QTest::newRow("control: breadth update not closed") << "breadth" << false;
    }
    void nothingIsWrittenAfterTheClose()
    {
        QFETCH(QString, workflow);
        QFETCH(bool, closeInside);
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        const bool cleanUp = workflow == QLatin1String("clean-up");
        const QString file = cleanUp ? QDir(h.dir).filePath("data/code_list.txt")
                                     : QDir(h.dir).filePath("data/sentiment/Sentiment_Cycle.json");
        QFile::remove(file);
        QVERIFY(addEnergyDay(h.dbPath, "2024-01-05"));
        const QString path = cleanUp ? QStringLiteral("api/getlist") : QStringLiteral("api/getfile=market");
        const QByteArray body = cleanUp ? QByteArray(R"([{"code":"600000","name":"浦发银行","py":"PFYH"}])")
                                        : TestSupport::marketRecord(20240105, 123456, 654300, 4599, 250);
        h.api.setRoute(path, 200, body, 600);
        const auto start = [&] {
            if (cleanUp)
                w.clearstock();
            else
                w.showhistrylimitup(4);
        };
        if (!closeInside) {
            start();
            QVERIFY(QFile::exists(file));
            return;
        }
        bool writtenAtClose = false;
        connect(&w, &MainWindow::shutDownFinished, &w, [&] { writtenAtClose = QFile::exists(file); });
        connect(&h.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            if (r.path.endsWith(path))
                w.close();
        });
        QVERIFY(runLikeTheProgram(w, start));
        QCOMPARE(QFile::exists(file), writtenAtClose);
    }

};
KELVANE_TEST(RequestWaitTest)

#include "tst_requestwait.moc"
