#include "testmain.h"

#include "fakestockdllcontrol.h"
#include "globals.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketinfo.h"
#include "marketpage.h"
#include "netcomm.h"
#include "processprobe.h"
#include "realstockdata.h"

#include <QCheckBox>
#include <QDir>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The 网际风 switch: the check before switching on, the busy dialog until
// the channel is ready, and the stored key.
class RealtimeSourceTest : public QObject
{
    Q_OBJECT
    FakeProcessProbe probe;
    ProcessProbe *previousProbe = nullptr;

private slots:
    void init()
    {
        previousProbe = ProcessProbe::install(&probe);
        probe.names.clear();
        thirdProgramEnabled = 1;
        wjfRealtimeEnabled = false;
        quoteDriverDirPath.clear();
    }
    void cleanup()
    {
        ProcessProbe::install(previousProbe);
        thirdProgramEnabled = 0;
        wjfRealtimeEnabled = false;
        stockDllRunning = false;
        stockDllInitialized = false;
        quoteDriverDirPath.clear();
        tradeSettings->remove("Setup/chartUseWjfRealtime");
    }

    void checkQuoteProgram_data()
    {
        QTest::addColumn<int>("enabled");
        QTest::addColumn<bool>("withLibrary");
        QTest::addColumn<QString>("folderEnd");
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<QString>("message");
        const QStringList wjf{"explorer.exe", "网际风.exe"};
        QTest::newRow("passes") << 1 << true << "" << wjf << "";
        // The doubled separator is cleaned away before Stock.dll.
        QTest::newRow("folder ends in a separator") << 1 << true << "/" << wjf << "";
        QTest::newRow("name differs in case") << 1 << true << "" << QStringList{" 网际风.EXE "} << "";
        QTest::newRow("interface off") << 0 << true << "" << wjf << "行情接口未启动";
        QTest::newRow("no library") << 1 << false << "" << wjf << "行情接口启动失败";
        QTest::newRow("not running") << 1 << true << "" << QStringList{"other.exe"} << "请先启动第三方行情程序";
        QTest::newRow("empty or failed list") << 1 << true << "/" << QStringList() << "请先启动第三方行情程序";
    }
    void checkQuoteProgram()
    {
        QFETCH(int, enabled);
        QFETCH(bool, withLibrary);
        QFETCH(QString, folderEnd);
        QFETCH(QStringList, running);
        QFETCH(QString, message);
        LoginHarness h;
        QVERIFY(h.build());
        QTemporaryDir dir;
        if (withLibrary) {
            QFile file(QDir(dir.path()).filePath("Stock.dll"));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        thirdProgramEnabled = enabled;
        quoteDriverDirPath = dir.path() + folderEnd;
        probe.names = running;
        QCOMPARE(h.window().checkQuoteProgram(), message);
    }

    // A refused switch puts the toggle back, keeps the stored key and says why.
    void failedToggleKeepsTheStoredKey()
    {
        LoginHarness h;
        QVERIFY(h.build());
        tradeSettings->setValue("Setup/chartUseWjfRealtime", true);
        thirdProgramEnabled = 0;
        auto *toggle = h.window().findChild<MarketPage *>()->wjfToggle;
        toggle->setEnabled(true);
        toggle->click();
        QVERIFY(!toggle->isChecked());
        QVERIFY(!wjfRealtimeEnabled);
        QCOMPARE(tradeSettings->value("Setup/chartUseWjfRealtime").toBool(), true);
        const QList<ScriptedPrompts::Call> messages = h.prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().title, QStringLiteral("提示"));
        QCOMPARE(messages.first().text, QStringLiteral("行情接口未启动"));
        QVERIFY(!h.window().quoteProgramProgress());
    }

    // On with the stand-in library: the busy dialog stays until the channel
    // reports ready; a ready report while nothing waits changes nothing.
    void switchingOnWaitsForTheChannel()
    {
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        w.onWjfConnectionReady(); // nothing waits: no dialog is made
        QVERIFY(!w.quoteProgramProgress());

        QTemporaryDir dir;
        QVERIFY(!FakeStockDll::install(dir.path()).isEmpty());
        thirdProgramEnabled = 1; // read from the settings by the window
        quoteDriverDirPath = dir.path() + "/";
        probe.names = QStringList{"网际风.exe"};
        w.show();
        QSignalSpy asks(&w, &MainWindow::askdata);
        auto *toggle = w.findChild<MarketPage *>()->wjfToggle;
        toggle->setEnabled(true);
        toggle->click();
        QVERIFY2(h.prompts.calls().isEmpty(), qPrintable(h.prompts.calls().value(0).text));
        QVERIFY(wjfRealtimeEnabled);
        QVERIFY(w.isWaitingForWjf());
        QVERIFY(w.quoteProgramProgress() && w.quoteProgramProgress()->isVisible());
        QCOMPARE(w.quoteProgramProgress()->labelText(), QStringLiteral("正在连接第三方行情服务器..."));
        QCOMPARE(asks.size(), 1);
        QCOMPARE(asks.first().at(1).toInt(), 1);
        QCOMPARE(tradeSettings->value("Setup/chartUseWjfRealtime").toBool(), true);

        QVERIFY(QTest::qWaitFor([&] { return !w.isWaitingForWjf(); }, 5000));
        QVERIFY(!w.quoteProgramProgress()->isVisible());
        QVERIFY(stockDllRunning);

        toggle->click(); // off
        QVERIFY(!wjfRealtimeEnabled);
        QCOMPARE(asks.last().at(1).toInt(), 2);
        QCOMPARE(tradeSettings->value("Setup/chartUseWjfRealtime").toBool(), false);
        QVERIFY(QTest::qWaitFor([] { return !stockDllRunning; }, 10000));
        w.hide();
    }

    // A Stock.dll that is there but cannot be used: the channel says why,
    // the busy dialog goes, the quote stream is the source again and the box
    // names the reason; the stored key stays as for a failed check.
    void brokenLibraryFallsBackToTheQuoteStream_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a library") << "garbage" << "无法加载";
        QTest::newRow("functions missing") << "no stop" << "缺少接口函数";
        QTest::newRow("start fails") << "start fails" << "初始化失败";
    }
    void brokenLibraryFallsBackToTheQuoteStream()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login()); // only a logged-in session has a quote stream to fall back to
        MainWindow &w = h.window();
        QTemporaryDir dir;
        if (kind == "garbage") {
            QFile file(QDir(dir.path()).filePath("Stock.dll"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("MZ not a library");
        } else {
            const QString path = FakeStockDll::install(dir.path(), kind != "no stop");
            QVERIFY(!path.isEmpty());
            if (kind == "start fails") {
                FakeStockDll control(path);
                QVERIFY(control.isValid());
                control.setStartResult(0);
            }
        }
        thirdProgramEnabled = 1; // read from the settings by the window
        quoteDriverDirPath = dir.path();
        probe.names = QStringList{"网际风.exe"};
        w.show();
        QSignalSpy connects(&w, &MainWindow::marketServerConnectRequested);
        auto *toggle = w.findChild<MarketPage *>()->wjfToggle;
        toggle->setEnabled(true);
        toggle->click();
        QVERIFY(w.isWaitingForWjf());
        QVERIFY(QTest::qWaitFor([&] { return !w.isWaitingForWjf(); }, 5000));
        QVERIFY(!w.quoteProgramProgress()->isVisible());
        QVERIFY(!wjfRealtimeEnabled);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(connects.size(), 1);
        const QList<ScriptedPrompts::Call> messages = h.prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().title, QStringLiteral("提示"));
        QVERIFY2(messages.first().text.contains(reason), qPrintable(messages.first().text));
        QCOMPARE(tradeSettings->value("Setup/chartUseWjfRealtime").toBool(), true);
        w.hide();
    }

    // A channel that never answers: the busy wait ends after its time-out.
    void busyWaitEndsAfterATimeOut()
    {
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login()); // only a logged-in session has a quote stream to fall back to
        MainWindow &w = h.window();
        QTemporaryDir dir;
        QVERIFY(!FakeStockDll::install(dir.path()).isEmpty());
        thirdProgramEnabled = 1;
        quoteDriverDirPath = dir.path();
        probe.names = QStringList{"网际风.exe"};
        w.setWjfWaitTimeout(300);
        // The channel hears nothing of the switch.
        disconnect(&w, &MainWindow::askdata, nullptr, nullptr);
        w.show();
        QSignalSpy connects(&w, &MainWindow::marketServerConnectRequested);
        w.findChild<MarketPage *>()->wjfToggle->setEnabled(true);
        w.findChild<MarketPage *>()->wjfToggle->click();
        QVERIFY(w.quoteProgramProgress()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return !w.isWaitingForWjf(); }, 5000));
        QVERIFY(!w.quoteProgramProgress()->isVisible());
        QVERIFY(!wjfRealtimeEnabled);
        QCOMPARE(connects.size(), 1);
        const QList<ScriptedPrompts::Call> messages = h.prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().text.contains(QStringLiteral("超时")), qPrintable(messages.first().text));
        w.hide();
    }

    // A login elsewhere is a logout: whatever the switch does afterwards
    // (switched off, refused when switched on, its channel failing while it
    // was waited for) the quote stream stays down.
    void switchAfterALogoutLeavesTheQuoteStreamDown_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("switched off") << "off";
        QTest::newRow("switching on refused") << "refused";
        QTest::newRow("channel fails while waited for") << "fails";
    }
    void switchAfterALogoutLeavesTheQuoteStreamDown()
    {
        QFETCH(QString, way);
        QTemporaryDir dir;
        QVERIFY(!FakeStockDll::install(dir.path()).isEmpty());
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        QVERIFY(h.quotes.waitForClient());
        thirdProgramEnabled = 1;
        quoteDriverDirPath = dir.path();
        probe.names = QStringList{"网际风.exe"};
        auto *toggle = w.findChild<MarketPage *>()->wjfToggle;
        toggle->setEnabled(true);
        if (way == "fails")
            disconnect(&w, &MainWindow::askdata, nullptr, nullptr); // the channel hears nothing
        if (way != "refused") {
            toggle->click(); // on
            QVERIFY(wjfRealtimeEnabled);
            if (way == "off")
                QVERIFY(QTest::qWaitFor([&] { return !w.isWaitingForWjf(); }, 5000));
        }

        h.account.sendPacket(netKindLogin, QByteArray(), 1, 0);
        QVERIFY(QTest::qWaitFor([&] { return !w.isLoggedIn(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return !h.quotes.hasClient(); }, 10000));

        QSignalSpy connects(&w, &MainWindow::marketServerConnectRequested);
        if (way == "off") {
            toggle->click();
        } else if (way == "refused") {
            thirdProgramEnabled = 0;
            toggle->click();
        } else {
            w.onWjfConnectionFailed(QStringLiteral("Stock.dll 初始化失败"));
        }
        QVERIFY(!wjfRealtimeEnabled);
        QVERIFY(!toggle->isChecked());
        QCOMPARE(connects.size(), 0);
        // Asked on the stream's thread behind anything the switch sent it.
        MarketInfo *stream = w.quoteStream();
        bool retrying = true;
        QMetaObject::invokeMethod(stream, [&] { retrying = stream->retryArmed(); }, Qt::BlockingQueuedConnection);
        QVERIFY(!retrying);
        QCOMPARE(h.quotes.connectionCount(), 1);
        if (way == "off")
            QVERIFY(QTest::qWaitFor([] { return !stockDllRunning; }, 10000));
    }

    // At login a stored "on" is checked: a passing check switches the
    // channel on (busy dialog, toggle on); a failing one falls back to the
    // quote stream with the reason in a box.
    void checkAtLogin_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("program running") << true;
        QTest::newRow("program not running") << false;
    }
    void checkAtLogin()
    {
        QFETCH(bool, running);
        QTemporaryDir dir;
        QVERIFY(!FakeStockDll::install(dir.path()).isEmpty());
        LoginHarness h;
        tradeSettings->setValue("Setup/thirdprograme", 1);
        tradeSettings->setValue("Setup/chartUseWjfRealtime", true);
        tradeSettings->setValue("Path/thirdPath2", dir.path());
        if (running)
            probe.names = QStringList{"网际风.exe"};
        QVERIFY(h.build());
        QVERIFY(h.login());
        MainWindow &w = h.window();
        auto *toggle = w.findChild<MarketPage *>()->wjfToggle;
        QVERIFY(toggle->isEnabled());
        QCOMPARE(toggle->isChecked(), running);
        QCOMPARE(bool(wjfRealtimeEnabled), running);
        QCOMPARE(tradeSettings->value("Setup/chartUseWjfRealtime").toBool(), true);
        if (running) {
            QVERIFY(QTest::qWaitFor([&] { return !w.isWaitingForWjf(); }, 5000));
            QVERIFY(w.quoteProgramProgress());
            QVERIFY(!w.quoteProgramProgress()->isVisible());
            QVERIFY(h.prompts.calls().isEmpty());
            QTest::qWait(100);
            QVERIFY(!h.quotes.hasClient()); // the quote stream stays off
        } else {
            QVERIFY(h.quotes.waitForClient());
            const QList<ScriptedPrompts::Call> messages = h.prompts.calls(ScriptedPrompts::MessageCall);
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.first().text, QStringLiteral("请先启动第三方行情程序"));
        }
        tradeSettings->remove("Setup/thirdprograme");
        tradeSettings->remove("Path/thirdPath2");
    }
};

KELVANE_TEST(RealtimeSourceTest)
#include "tst_realtimesource.moc"
