/*
 * Drives the links page of the settings through its real widgets and checks four results together:
 * what the widgets show, the program-wide values, the keys in the settings store and the signals
 * sent out. The first class builds the page alone, with scripted answers standing in for folder
 * dialogs and message boxes, and starts each case from cleared state because the values outlive a
 * page. The second builds a whole main window to follow the driver switch on to the market page,
 * and can also save pictures of three settings pages.
 */
#include "testmain.h"

#include "configpage.h"
#include "globals.h"
#include "lightfiledialog.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "marketpage.h"
#include "scriptedprompts.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The 联动 page: the LAN link address, the 通达信 and 网际风 folders and the
// 网际风 启动 switch with its driver check.
class ConfigLinksTest : public QObject
{
    Q_OBJECT

    static QCheckBox *check(ConfigPage &page, const char *name)
    {
        // Looks the box up by object name. The callers use the result without a null check, so a
        // renamed box crashes the test instead of failing a comparison.
        return page.findChild<QCheckBox *>(QLatin1String(name));
    }

    // Opening for writing creates the file with no content, and the destructor closes it. An empty
    // file is enough here: the accepted rows below pass with a zero-byte library, so the page
    // can't be looking inside it.
    static bool touch(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }

private slots:
    // Qt Test runs this before each test function and again before each data row. The checks for
    // an empty key list depend on it, since a key left by an earlier case would look like a write
    // by the page.
    void init()
    {
        tradeSettings->clear();
        linkServerIp.clear();
        lanLinkEnabled = false;
        tdxDirPath.clear();
        quoteDriverDirPath.clear();
        thirdProgramEnabled = 0;
        wjfRealtimeEnabled = false;
    }

    void buildingShowsTheValuesAndWritesNothing()
    {
        linkServerIp = QStringLiteral("10.0.0.7");
        tdxDirPath = QStringLiteral("/opt/tdx/");
        quoteDriverDirPath = QStringLiteral("/opt/wjf/");
        thirdProgramEnabled = 1;
        ConfigPage page;
        QCOMPARE(page.linkServerIpEdit->text(), QStringLiteral("10.0.0.7"));
        QVERIFY(!page.lanLinkCheck->isChecked());
        QCOMPARE(page.tdxDirEdit->text(), QStringLiteral("/opt/tdx/"));
        QCOMPARE(page.driverDirEdit->text(), QStringLiteral("/opt/wjf/"));
        QVERIFY(check(page, "thirdProgramCheck")->isChecked());
        // No key is stored for this switch, so unchecked is its default.
        QVERIFY(!check(page, "tdxDriveCheck")->isChecked());
        // Filling the widgets can set off the same toggle handlers a user does. The empty key list
        // shows that building the page stores nothing through them.
        QVERIFY(tradeSettings->allKeys().isEmpty());

        linkServerIp.clear();
        // The values are read when a page is built, so a second page is needed to see the cleared
        // address. The hint text shows only while the field is empty.
        ConfigPage empty;
        QVERIFY(empty.linkServerIpEdit->text().isEmpty());
        QCOMPARE(empty.linkServerIpEdit->placeholderText(), QStringLiteral("局域网联动服务器IP"));
    }

    void lanLinkStoresTheAddressAsTypedOnEveryToggle()
    {
        ConfigPage page;
        QSignalSpy links(&page, &ConfigPage::linktosrv);
        // The spaces at both ends are deliberate: the address must reach the global and the
        // settings untrimmed.
        page.linkServerIpEdit->setText(QStringLiteral(" 192.168.1.5 "));
        page.lanLinkCheck->setChecked(true);
        QVERIFY(lanLinkEnabled);
        QCOMPARE(linkServerIp, QStringLiteral(" 192.168.1.5 "));
        QCOMPARE(tradeSettings->value("Setup/linksrvip").toString(), QStringLiteral(" 192.168.1.5 "));

        // Switching off stores an edited address too, for the next try.
        page.linkServerIpEdit->setText(QStringLiteral("192.168.1.6"));
        page.lanLinkCheck->setChecked(false);
        QVERIFY(!lanLinkEnabled);
        QCOMPARE(tradeSettings->value("Setup/linksrvip").toString(), QStringLiteral("192.168.1.6"));
        // One signal per toggle, carrying the new state: true for on, then false for off. Editing
        // the address between them sends none.
        QCOMPARE(links.size(), 2);
        QCOMPARE(links.at(0).at(0).toBool(), true);
        QCOMPARE(links.at(1).at(0).toBool(), false);
    }

    void tdxDriveSwitchWritesItsKey()
    {
        ConfigPage page;
        check(page, "tdxDriveCheck")->setChecked(true);
        QCOMPARE(tradeSettings->value("Setup/tdxChartDriveEnabledStartup"), QVariant(true));
        check(page, "tdxDriveCheck")->setChecked(false);
        // Switching off stores an explicit false. Comparing the variant, not its toBool(), tells
        // that apart from a missing key, which would also read as false.
        QCOMPARE(tradeSettings->value("Setup/tdxChartDriveEnabledStartup"), QVariant(false));
    }

    // The column "driver" picks which of the two folders is set. A slash is added only where it is
    // missing: "/data/tdx" becomes "/data/tdx/", while "/" stays "/" and does not become "//". An
    // empty choice stands for a cancelled dialog and leaves the earlier folder in place.
    void chosenFolderGetsOneTrailingSlash_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("stored");
        QTest::newRow("通达信") << false << "/data/tdx" << "/data/tdx/";
        QTest::newRow("网际风") << true << "/data/wjf" << "/data/wjf/";
        QTest::newRow("already ends in a slash") << true << "/" << "/";
        QTest::newRow("cancelled") << false << "" << "/before/";
    }
    void chosenFolderGetsOneTrailingSlash()
    {
        QFETCH(bool, driver);
        QFETCH(QString, chosen);
        QFETCH(QString, stored);
        // Set before the page is built, because the field takes its text then. The cancelled row
        // expects "/before/" in both the field and the global afterwards.
        if (driver)
            quoteDriverDirPath = QStringLiteral("/before/");
        else
            tdxDirPath = QStringLiteral("/before/");
        ConfigPage page;
        ScriptedPrompts prompts;
        // The answer must be queued before the click, which asks for it at once.
        prompts.queuePath(chosen);
        (driver ? page.driverDirButton : page.tdxDirButton)->click();

        const auto folderCalls = prompts.calls(ScriptedPrompts::DirectoryCall);
        QCOMPARE(folderCalls.size(), 1);
        QCOMPARE(folderCalls.at(0).title, QStringLiteral("Select Directory"));
        // The dialog gets no starting folder, even though "/before/" is already set.
        QVERIFY(folderCalls.at(0).initial.isEmpty());
        QCOMPARE(driver ? quoteDriverDirPath.value() : tdxDirPath.value(), stored);
        QCOMPARE((driver ? page.driverDirEdit : page.tdxDirEdit)->text(), stored);
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        // Cancelling gives no message; a real choice gives exactly one, which names the folder
        // with its slash added.
        if (chosen.isEmpty()) {
            QVERIFY(messages.isEmpty());
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).title, QStringLiteral("选择目录"));
            QCOMPARE(messages.at(0).text, QStringLiteral("选中目录为: ") + stored);
        }
        // The folders are written when the main window closes, not here.
        QVERIFY(tradeSettings->allKeys().isEmpty());
    }

    void startNeedsTheDriverLibrary_data()
    {
        QTest::addColumn<QString>("folder"); // "<tmp>" stands for a folder with Stock.dll
        QTest::addColumn<bool>("accepted");
        QTest::newRow("library there") << "<tmp>" << true;
        // Joining "/Stock.dll" to this folder doubles the slash, and the library must still be
        // found.
        QTest::newRow("folder ends in a slash") << "<tmp>/" << true;
        QTest::newRow("no library") << "<empty>" << false;
        // The check is "/Stock.dll", never a Stock.dll in the current folder.
        QTest::newRow("no folder") << "" << false;
    }
    void startNeedsTheDriverLibrary()
    {
        QFETCH(QString, folder);
        QFETCH(bool, accepted);
        QTemporaryDir withLibrary;
        QTemporaryDir empty;
        QVERIFY(touch(withLibrary.filePath("Stock.dll")));
        // A decoy for the "no folder" row. If an empty folder led to a lookup relative to the
        // current one, this file would be found and the row would wrongly be accepted.
        QVERIFY(touch(QDir::current().filePath("Stock.dll")));
        // The rows are made before the temporary folders exist, so they carry placeholders that
        // are filled in here. The empty row has none and stays empty.
        folder.replace("<tmp>", withLibrary.path()).replace("<empty>", empty.path());
        quoteDriverDirPath = folder;

        ConfigPage page;
        ScriptedPrompts prompts;
        QSignalSpy changes(&page, &ConfigPage::thirdPartyProgramChanged);
        QCheckBox *start = check(page, "thirdProgramCheck");
        start->setChecked(true);
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).title, QStringLiteral("提示"));
        if (accepted) {
            QVERIFY(start->isChecked());
            QCOMPARE(thirdProgramEnabled, 1);
            QCOMPARE(tradeSettings->value("Setup/thirdprograme"), QVariant(1));
            QCOMPARE(changes.size(), 1);
            QCOMPARE(changes.at(0).at(0).toBool(), true);
            QCOMPARE(messages.at(0).messageKind, Prompts::Information);
            QCOMPARE(messages.at(0).text, QStringLiteral("已检测到行情驱动接口，请手动启动程序，然后在市场页面点击连接行情"));
        } else {
            // The page unchecks the box itself after a refusal. That must not count as the user
            // switching off, which would write both keys and send a signal; hence the empty key
            // list and the empty spy below.
            QVERIFY(!start->isChecked());
            QCOMPARE(thirdProgramEnabled, 0);
            QVERIFY(tradeSettings->allKeys().isEmpty());
            QVERIFY(changes.isEmpty());
            QCOMPARE(messages.at(0).messageKind, Prompts::Warning);
            QCOMPARE(messages.at(0).text, QStringLiteral("当前第三方行情接口目录下无法找到行情驱动程序"));
        }
        // The decoy lies in the shared current folder, so it is taken away after each row.
        QFile::remove(QDir::current().filePath("Stock.dll"));
    }

    void startOffAlwaysTurnsTheRealtimeSourceOff()
    {
        // Stored false already and no library at all: switching off still
        // writes both keys.
        thirdProgramEnabled = 1;
        tradeSettings->setValue("Setup/chartUseWjfRealtime", false);
        ConfigPage page;
        ScriptedPrompts prompts;
        QSignalSpy changes(&page, &ConfigPage::thirdPartyProgramChanged);
        // Set after the page is built, so that the cleared flag below can be put down to the
        // switch alone.
        wjfRealtimeEnabled = true;
        check(page, "thirdProgramCheck")->setChecked(false);
        QVERIFY(!wjfRealtimeEnabled);
        QCOMPARE(thirdProgramEnabled, 0);
        QCOMPARE(tradeSettings->value("Setup/thirdprograme"), QVariant(0));
        QCOMPARE(tradeSettings->value("Setup/chartUseWjfRealtime"), QVariant(false));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        // The driver check and its message belong to switching on; switching off asks and tells
        // nothing.
        QVERIFY(prompts.calls().isEmpty());
    }

    void lightBoxesGoThroughThePromptsWithTheirLook()
    {
        const QString sheet = lightFileDialogStyleSheet();
        // The exact length pins the whole sheet, so any edit to its text has to be matched here.
        QCOMPARE(sheet.size(), 966);
        QVERIFY(sheet.startsWith("QFileDialog,QFileDialog QWidget{background:#f0f0f0;color:#000000;}"));

        ScriptedPrompts prompts;
        prompts.queuePath("/a/b.html");
        QCOMPARE(getOpenFileNameLight(nullptr, "t", "/a", "HTML Files (*.html)"), QStringLiteral("/a/b.html"));
        // The one queued path was used up by the call above. With nothing left, the folder dialog
        // returns empty, as if cancelled.
        QVERIFY(getExistingDirectoryLight(nullptr, "d", "/a", QFileDialog::ShowDirsOnly).isEmpty());
        QCOMPARE(prompts.calls(ScriptedPrompts::OpenFileCall).size(), 1);
        QCOMPARE(prompts.calls(ScriptedPrompts::DirectoryCall).size(), 1);
    }
};

KELVANE_TEST(ConfigLinksTest)

// The main window's answer to the 启动 switch: the market page's 网际风
// toggle follows it, and a live 网际风 source is switched off with it.
class ConfigLinksWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void startSwitchGovernsTheMarketToggle()
    {
        QTemporaryDir dir;
        {
            // The inner scope closes the file before the window looks for it.
            QFile library(dir.filePath("Stock.dll"));
            QVERIFY(library.open(QIODevice::WriteOnly));
        }
        LoginHarness h;
        QVERIFY(h.build());
        QVERIFY(h.login()); // only a logged-in session has a quote stream to go back to
        MainWindow &w = h.window();
        // Set after the harness is built, since start-up loads the folder paths from the settings
        // and would replace it.
        quoteDriverDirPath = dir.path();
        auto *start = w.findChild<ConfigPage *>()->findChild<QCheckBox *>(QStringLiteral("thirdProgramCheck"));
        QAbstractButton *toggle = w.findChild<MarketPage *>()->wjfToggle;
        start->setChecked(true);
        QVERIFY(toggle->isEnabled());

        // The 网际风 source is live when the interface goes off.
        {
            // Blocks the toggle's own signals, so it looks checked without its handlers starting a
            // connection. The scope ends before the switch goes off, so later changes are
            // signalled normally.
            const QSignalBlocker block(toggle);
            toggle->setChecked(true);
        }
        wjfRealtimeEnabled = true;
        // The spies start only now, so nothing sent while logging in or switching on is counted.
        QSignalSpy asks(&w, &MainWindow::askdata);
        QSignalSpy reconnects(&w, &MainWindow::marketServerConnectRequested);
        start->setChecked(false);
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!toggle->isChecked());
        QVERIFY(!wjfRealtimeEnabled);
        QCOMPARE(asks.size(), 1);
        QCOMPARE(asks.at(0).at(1).toInt(), 2);
        QCOMPARE(reconnects.size(), 1);

        // With the source already off nothing more is stopped.
        start->setChecked(true);
        start->setChecked(false);
        QCOMPARE(asks.size(), 1);
        QCOMPARE(reconnects.size(), 1);
        // This class has no init(), so the program-wide values are put back by hand.
        quoteDriverDirPath.clear();
        thirdProgramEnabled = 0;
    }

    // Pictures of the 联动, 导航 and 市场 pages in the light skin, for a
    // person to look at (run under Xvfb with KELVANE_SCREENSHOT_DIR set).
    void screenshots()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        plugStyle = 1;
        tacticNames = QStringList{"突破", "回踩", "龙头", "战法4", "战法5", "战法6"};
        // The start-up reads these into the program-wide values.
        tradeSettings->setValue("Path/thirdPath1", "D:/new_tdx/");
        tradeSettings->setValue("Path/thirdPath2", "D:/wjf/");
        tradeSettings->setValue("Setup/linksrvip", "192.168.1.20");
        tradeSettings->setValue("Custom/customweb1", "https://quote.example.com/board");
        tradeSettings->setValue("Custom/customweb2", "D:/html/news.html");
        LoginHarness h;
        QVERIFY(h.build());
        MainWindow &w = h.window();
        w.changeskin(QStringLiteral(":/uiQss_light.qss"));
        w.show();
        auto *dialog = w.findChild<QDialog *>(QStringLiteral("settingsDialog"));
        auto *page = w.findChild<ConfigPage *>();
        dialog->show();
        // Grabbing waits until the dialog is really on screen; the short wait after each row
        // change lets the new page paint.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        const struct { int row; const char *name; } pages[] = {
            {ConfigPage::LinkRow, "35-link.png"}, {ConfigPage::NavRow, "35-nav.png"}, {ConfigPage::MarketRow, "35-market.png"}};
        for (const auto &p : pages) {
            page->navList->setCurrentRow(p.row);
            QTest::qWait(50);
            // save() returns false when the picture can't be written, so a bad folder fails the
            // test.
            QVERIFY(dialog->grab().save(QDir(shots).filePath(QLatin1String(p.name))));
        }
        dialog->hide();
        w.hide();
        plugStyle = 0;
        tacticNames.clear();
        tdxDirPath.clear();
        quoteDriverDirPath.clear();
        linkServerIp.clear();
    }
};

KELVANE_TEST(ConfigLinksWindowTest)

#include "tst_configlinks.moc"
