/*
 * Checks what the program sets up around its main window: finding a style sheet, applying a skin,
 * building the window behind its login window, styling the bars, and loading fonts, Qt's
 * translation and server addresses. Much of this works through globals such as skinIndex,
 * skinColorTable, tradeSettings and the application's style sheet, so a test typically sets a
 * global, calls the function and reads the globals back. Classes that change such state have a
 * cleanup() that resets it for the next test. Failures are partly read from debug output, so a
 * DebugCapture has to exist before the call it watches.
 */
#include "testmain.h"

#include "debugcapture.h"
#include "embeddedfonts.h"
#include "globals.h"
#include "heldport.h"
#include "klinegatewayclient.h"
#include "loginharness.h"
#include "loginwindow.h"
#include "mainwindow.h"
#include "marketdatacenter.h"
#include "marketinfo.h"
#include "netcomm.h"
#include "serverendpoints.h"
#include "skinsheet.h"
#include "skinsheets.h"
#include "skinstyle.h"
#include "startup.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

namespace {

// An unreadable path gives an empty string, which compares equal to a style sheet that was not
// set. Check the text for something known before relying on it.
QString resourceText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces what the file held. The QFile closes on return, so the caller can read the bytes back
// at once; a short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A count rather than a yes or no, so a test can demand that one failed load is reported exactly
// once.
int failedSheetLines(const DebugCapture &debug)
{
    int n = 0;
    for (const QString &line : debug.lines())
        n += line.startsWith(QLatin1String("Failed to load QSS file:")) ? 1 : 0;
    return n;
}

} // namespace

class QssPathTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { initSkinStyleSheets(); }

    void existingPathIsTakenAsItIs()
    {
        QCOMPARE(resolveQssPath(":/uiQss_dark.qss"), QStringLiteral(":/uiQss_dark.qss"));
        // An absolute path, because the result is compared as text and has to come back unchanged.
        const QString onDisk = QDir::current().absoluteFilePath("mine.qss");
        QVERIFY(writeFile(onDisk, "QWidget {}"));
        QCOMPARE(resolveQssPath(onDisk), onDisk);
    }
    void bareNameFindsTheResource()
    {
        QCOMPARE(resolveQssPath("uiQss_dark.qss"), QStringLiteral(":/uiQss_dark.qss"));
        // A name found nowhere comes back as it was given, with no ":/" put in front.
        QCOMPARE(resolveQssPath("nowhere.qss"), QStringLiteral("nowhere.qss"));
    }
    void missingResourceFallsBackToFiles()
    {
        // Beside the program first, then the working directory, else unchanged.
        const QString name = QStringLiteral("kelvane_test_%1.qss").arg(QCoreApplication::applicationPid());
        // The process id in the name keeps this file, which goes into the program's own folder,
        // apart from real sheets and from other test runs at the same time.
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        const QString inWorkingDir = QDir::current().filePath(name);
        const QString resource = QStringLiteral(":/") + name;
        QCOMPARE(resolveQssPath(resource), resource);
        QVERIFY(writeFile(inWorkingDir, "QWidget {}"));
        // The two files are written in reverse order of precedence: the one in the working
        // directory is found while it is alone, then has to give way to the one beside the program
        // although it still exists.
        QCOMPARE(resolveQssPath(resource), inWorkingDir);
        QVERIFY(writeFile(beside, "QWidget {}"));
        const QString found = resolveQssPath(resource);
        // Removed before the comparison, because a failing QCOMPARE returns from the test and
        // would leave the file in the program's folder.
        QFile::remove(beside);
        QCOMPARE(found, beside);
    }
};
KELVANE_TEST(QssPathTest)

class StartupSkinTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test, a failed one included. The empty sheet is also what
    // unknownSkinAppliesNothing expects to find.
    void cleanup()
    {
        qApp->setStyleSheet(QString());
        applySkinColors(1);
    }

    // headerRule is a piece of text expected in that skin's sheet. Light and gray share a mark
    // colour, so it is the sheet that tells those two rows apart.
    void eachSkinSetsItsSheetAndColours_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("headerRule");
        QTest::addColumn<QColor>("mark");
        QTest::newRow("light") << 0 << ":/uiQss_light.qss" << "background-color: white; color: black;"
                               << QColor(62, 166, 255);
        QTest::newRow("dark") << 1 << ":/uiQss_dark.qss" << "background-color: #400000; color: #E0E0E0;"
                              << QColor(Qt::yellow);
        QTest::newRow("gray") << 2 << ":/uiQss_gray.qss" << "background-color: #2a2a2a; color: #D4D4D4;"
                              << QColor(62, 166, 255);
    }
    void eachSkinSetsItsSheetAndColours()
    {
        QFETCH(int, skin);
        QFETCH(QString, sheet);
        QFETCH(QString, headerRule);
        QFETCH(QColor, mark);
        skinIndex = skin;
        // Starts from a fresh table, so that the mark colour compared below is not one left by an
        // earlier row.
        skinColorTable = SkinColorTable();
        QVERIFY(applyStartupSkin());
        const QString text = resourceText(sheet);
        // Comes before the comparison with the application's sheet: a resource that could not be
        // read would give an empty text here and fail, instead of matching a sheet that was not
        // set.
        QVERIFY(text.contains("QHeaderView::section { " + headerRule));
        QCOMPARE(qApp->styleSheet(), text);
        QCOMPARE(skinColorTable.markColor, mark);
    }

    void unknownSkinAppliesNothing()
    {
        // Gives the table a known state, so that a change made by the refused call would show.
        applyLightSkinColors();
        const QColor before = skinColorTable.markColor;
        skinIndex = 5;
        DebugCapture debug;
        QVERIFY(!applyStartupSkin());
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(skinColorTable.markColor, before);
        // The index is neither clamped nor reset: 5 stays 5, although no sheet belongs to it.
        QCOMPARE(skinIndex, 5);
        QCOMPARE(failedSheetLines(debug), 1);
    }
};
KELVANE_TEST(StartupSkinTest)

class MainWindowStartTest : public QObject
{
    Q_OBJECT
    QString programDir;

private slots:
    void init()
    {
        // Kept because constructing a MainWindow changes appDirPath; cleanup() needs the old value
        // to reopen the settings there.
        programDir = appDirPath;
        // The window asks the web API for the model list once the event loop
        // runs: a closed local port answers at once. No other link may
        // reach a server of the machine either.
        pointLinksAtClosedPorts();
    }
    void cleanup()
    {
        // The window points these at the real program; the next test wants its folder.
        appDirPath = programDir;
        openSettings(programDir);
        // The scale, the addresses, the sheet and the colours are global as well and would carry
        // over into the next test.
        publishUiScale(1.0, 1.0);
        accountServerAddresses = AccountServerAddresses();
        qApp->setStyleSheet(QString());
        applySkinColors(1);
    }

    void constructorRunsTheStartup()
    {
        tradeSettings->setValue("Setup/skin", 2);
        tradeSettings->setValue("Setup/lasttime", "2024-01-05");
        tradeSettings->setValue("Chart/main/code", "600000");
        // A loopback port held closed: nothing the window may ask of the web
        // API leaves the machine or reaches a server of it.
        HeldPort webApi;
        const QString webApiBase = QStringLiteral("https://127.0.0.1:%1").arg(webApi.port());
        tradeSettings->setValue("Server/webapi", webApiBase);
        // Writes the values to the file before the constructor runs, which has to pick up the
        // skin, the date and the web API address from them.
        tradeSettings->sync();
        // Created before the window, since the lines naming the two settings files are logged
        // while it is being built.
        DebugCapture debug;
        MainWindow window;
        QCOMPARE(appDirPath, QCoreApplication::applicationDirPath());
        // Settings stay in the working directory and say so.
        QCOMPARE(tradeSettings->fileName(), QDir::current().absoluteFilePath("config_trade.ini"));
        QVERIFY(debug.contains(tradeSettings->fileName()));
        QVERIFY(debug.contains(chartSettings->fileName()));
        // The key stored above has to be gone: the constructor drops this chart entry from the
        // trade settings.
        QVERIFY(!tradeSettings->contains("Chart/main/code"));
        QCOMPARE(currentDataDate.value(), QStringLiteral("2024-01-05"));
        QCOMPARE(skinIndex, 2);
        QCOMPARE(skinColorTable.labelText, QStringLiteral("#D4D4D4"));
        QCOMPARE(qApp->styleSheet(), resourceText(":/uiQss_gray.qss"));
        QCOMPARE(accountServerAddresses.webApiBase, webApiBase + QLatin1Char('/'));
        QVERIFY(uiScaleFactor > 0);
    }

    void loginWindowComesFirst()
    {
        tradeSettings->setValue("Setup/username", "alice");
        tradeSettings->sync();
        MainWindow window;
        // The login window is reached through the application's list of top-level widgets. The
        // cast gives null for other widgets, and once a match is found it is kept.
        LoginWindow *login = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            login = login ? login : qobject_cast<LoginWindow *>(w);
        QVERIFY(login);
        QVERIFY(login->isVisible());
        QVERIFY(!window.isVisible());
        QCOMPARE(login->findChild<QLineEdit *>("lineEdit_username")->text(), QStringLiteral("alice"));

        login->findChild<QLineEdit *>("lineEdit_password")->setText("pw");
        // No login key in this folder: the web API step refuses, the window
        // stays hidden and the button comes back (the whole login is in
        // tst_loginflow.cpp).
        QPushButton *button = login->findChild<QPushButton *>("pushButton_login");
        // The checks follow without running the event loop, so the refusal has to be complete when
        // click() returns.
        button->click();
        QVERIFY(!window.isVisible());
        QVERIFY(login->isVisible());
        QVERIFY(button->isEnabled());
    }

    void failedSkinSwitchChangesNothing()
    {
        tradeSettings->setValue("Setup/skin", 1);
        MainWindow window;
        const QString sheet = qApp->styleSheet();
        QSignalSpy commands(&window, &MainWindow::command);
        // Differs from the stored 1 on purpose: if the failed switch saved the index, the setting
        // would read 0 below.
        skinIndex = 0;
        DebugCapture debug;
        window.changeskin(QStringLiteral(":/uiQss_missing.qss"));
        QCOMPARE(failedSheetLines(debug), 1);
        QCOMPARE(tradeSettings->value("Setup/skin").toString(), QStringLiteral("1"));
        QCOMPARE(qApp->styleSheet(), sheet);
        QVERIFY(commands.isEmpty());
    }

    void skinSwitchRestylesAndRemembers()
    {
        MainWindow window;
        window.statusBar()->setSizeGripEnabled(false);
        auto *indexBar = window.findChild<QWidget *>("indexBar");
        QVERIFY(indexBar);
        QSignalSpy commands(&window, &MainWindow::command);

        // The caller sets the index and the colours first; changeskin() then loads the sheet,
        // stores the current index and restyles the bars. The path passed in does not choose the
        // index.
        skinIndex = 0;
        applyLightSkinColors();
        window.changeskin(QStringLiteral(":/uiQss_light.qss"));
        QCOMPARE(qApp->styleSheet(), resourceText(":/uiQss_light.qss"));
        QCOMPARE(tradeSettings->value("Setup/skin").toString(), QStringLiteral("0"));
        // One switch sends one command. Its first argument is 2 while the skin index is 0, so the
        // two numbers must not be confused.
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.first().first().toInt(), 2);
        QVERIFY(indexBar->styleSheet().contains("color: #404040;"));
        QVERIFY(!window.statusBar()->autoFillBackground());

        skinIndex = 1;
        applyDarkSkinColors();
        window.changeskin(QStringLiteral(":/uiQss_dark.qss"));
        QCOMPARE(tradeSettings->value("Setup/skin").toString(), QStringLiteral("1"));
        QVERIFY(indexBar->styleSheet().contains("color: #101010;"));
        // Of the two skins tried here, only dark makes the status bar fill its own background;
        // under light it was off.
        QVERIFY(window.statusBar()->autoFillBackground());
        // The status bar is styled once more on the next turn of the loop.
        indexBar->setStyleSheet(QString());
        // The sheet was cleared just above, so the colour can only return through the later pass.
        // QTRY_VERIFY runs the event loop while it waits for it.
        QTRY_VERIFY(indexBar->styleSheet().contains("color: #101010;"));
    }
};
KELVANE_TEST(MainWindowStartTest)

class SkinStyleTest : public QObject
{
    Q_OBJECT
private slots:
    // skinIndex is not set here directly; the tests that depend on it set it themselves.
    void cleanup()
    {
        applySkinColors(1);
        publishUiScale(1.0, 1.0);
    }

    void darkStatusBarIsLight()
    {
        QStatusBar bar;
        skinIndex = 1;
        applyStatusBarPalette(&bar);
        QVERIFY(bar.autoFillBackground());
        QCOMPARE(bar.palette().color(QPalette::Inactive, QPalette::Window), QColor("#f0f0f0"));
        QCOMPARE(bar.palette().color(QPalette::Active, QPalette::Button), QColor("#f0f0f0"));
        // The same bar is used again, to show that leaving the dark skin switches the fill off and
        // does not merely leave it unset.
        skinIndex = 2;
        applyStatusBarPalette(&bar);
        QVERIFY(!bar.autoFillBackground());
    }

    void accentColourBySkin()
    {
        QWidget w;
        QPalette p = w.palette();
        // A link colour unlike the fixed accents, so that it shows where the result comes from:
        // light and gray ignore it, dark returns it.
        p.setColor(QPalette::Link, QColor("#123456"));
        w.setPalette(p);
        skinIndex = 0;
        QCOMPARE(indexAccentColor(&w), QStringLiteral("#0000ff"));
        skinIndex = 2;
        QCOMPARE(indexAccentColor(&w), QStringLiteral("#ff4444"));
        skinIndex = 1;
        QCOMPARE(indexAccentColor(&w), QStringLiteral("#123456"));
        // Still the dark skin, but without a widget there is no palette to read, so the fixed red
        // is returned.
        QCOMPARE(indexAccentColor(nullptr), QStringLiteral("#ff4444"));
    }

    void indexBarStyleNeedsBothBars()
    {
        skinIndex = 2;
        // statusBar() must not be called on this window: QMainWindow creates the bar on the first
        // call, and the case without one would be lost.
        QMainWindow withoutStatusBar;
        auto *lonely = new QWidget(&withoutStatusBar);
        lonely->setObjectName("indexBar");
        applyIndexBarStyle(&withoutStatusBar);
        QVERIFY(lonely->styleSheet().isEmpty());

        QMainWindow window;
        // This call creates the status bar. Its font size sets that of the index labels: 11 points
        // here gives "font-size: 11pt" in the sheet.
        QFont font = window.statusBar()->font();
        font.setPointSize(11);
        window.statusBar()->setFont(font);
        auto *indexBar = new QWidget(&window);
        indexBar->setObjectName("indexBar");
        applyIndexBarStyle(&window);
        const QString sheet = indexBar->styleSheet();
        QVERIFY(sheet.startsWith("QLabel#statusIndexName { color: #D4D4D4; font-size: 11pt; font-weight: 400; }"));
        // The percentage takes the accent colour, #ff4444 under skin 2, as in
        // accentColourBySkin().
        QVERIFY(sheet.contains("QLabel#statusIndexPct { color: #ff4444; font-size: 11pt; font-weight: 700; }"));
        QVERIFY(sheet.contains("QPushButton#indexBtn:hover { text-decoration: underline; }"));
    }

    void groupBoxSpacingAndTableMargins()
    {
        publishUiScale(1.5, 1.0); // spacing trunc(4.5) = 4
        QWidget root;
        auto *outer = new QVBoxLayout(&root);
        // All three box layouts start at 9. This one and the nested row each hold a group box
        // directly and go to 4; the third holds none and stays at 9.
        outer->setSpacing(9);
        auto *withTable = new QGroupBox("涨停");
        auto *tableLayout = new QVBoxLayout(withTable);
        // The margins differ from side to side to show which ones are cleared: left and right
        // become 0, while top 7 and bottom 5 stay.
        tableLayout->setContentsMargins(9, 7, 9, 5);
        // The table sits one widget deeper than the group box's own layout, so looking only at
        // direct children would miss it.
        auto *inner = new QWidget;
        (new QVBoxLayout(inner))->addWidget(new QTableView);
        tableLayout->addWidget(inner);
        outer->addWidget(withTable);
        auto *row = new QHBoxLayout;
        row->setSpacing(9);
        auto *plain = new QGroupBox("设置");
        auto *plainLayout = new QVBoxLayout(plain);
        // A group box without a table keeps all its margins.
        plainLayout->setContentsMargins(9, 9, 9, 9);
        row->addWidget(plain);
        outer->addLayout(row);
        auto *noBoxes = new QHBoxLayout;
        noBoxes->setSpacing(9);
        noBoxes->addWidget(new QWidget);
        outer->addLayout(noBoxes);

        tightenGroupBoxSpacing(&root);
        zeroGroupBoxTableMargins(&root);
        QCOMPARE(outer->spacing(), 4);
        QCOMPARE(row->spacing(), 4);
        QCOMPARE(noBoxes->spacing(), 9);
        QCOMPARE(tableLayout->contentsMargins(), QMargins(0, 7, 0, 5));
        QCOMPARE(plainLayout->contentsMargins(), QMargins(9, 9, 9, 9));
    }
};
KELVANE_TEST(SkinStyleTest)

class BundledFontsTest : public QObject
{
    Q_OBJECT
private slots:
    void regularFamilyFirst()
    {
        const QStringList files = embeddedFontFiles();
        // The order of the list matters: entry 0 is the regular file, whose family is the one
        // wanted, and entry 1 is the medium file used when the first cannot be loaded.
        QCOMPARE(files.size(), 4);
        const QString family = loadBundledFonts();
        QVERIFY(!family.isEmpty());
        QCOMPARE(family, loadFontFiles({files.at(0)}));
    }
    void mediumFamilyWithoutTheRegularFile()
    {
        QStringList files = embeddedFontFiles();
        const QString medium = loadFontFiles({files.at(1)});
        QVERIFY(!medium.isEmpty());
        // Only the first path is broken, so the family has to come from the next file in the list.
        // Alone, the broken path gives an empty name.
        files[0] = QStringLiteral(":/fonts/Missing-Regular.ttf");
        QCOMPARE(loadFontFiles(files), medium);
        QCOMPARE(loadFontFiles({files.at(0)}), QString());
    }
};
KELVANE_TEST(BundledFontsTest)

// Qt's own texts in Chinese; a missing or broken file leaves Qt's English.
class QtTranslationTest : public QObject
{
    Q_OBJECT

    static QString okText()
    {
        // The box is built anew on each call, so its button texts are looked up with the
        // translators installed at that moment.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        return box.button(QDialogButtonBox::Ok)->text() + QLatin1Char('/')
               + box.button(QDialogButtonBox::Cancel)->text();
    }

private slots:
    void standardButtonsInChinese()
    {
        const QString dir = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
        // Checked on its own, so that a machine without the Qt translation package fails with a
        // clear message and not with a wrong button text.
        QVERIFY2(QFile::exists(QDir(dir).filePath(QStringLiteral("qtbase_zh_CN.qm"))),
                 "qtbase_zh_CN.qm is missing: install qttranslations5-l10n (scripts/setup-debian.sh)");
        QTemporaryDir empty;
        // The empty folder comes first: a folder without the file must not end the search. The
        // translator returned is installed already and is removed and deleted by this test.
        QTranslator *translator = installQtTranslation({empty.path(), dir});
        QVERIFY(translator);
        QCOMPARE(okText(), QStringLiteral("确定/取消"));
        QCoreApplication::removeTranslator(translator);
        delete translator;
        // English is back once the translator is removed, which also leaves the application as the
        // other tests expect it.
        QCOMPARE(okText(), QStringLiteral("OK/Cancel"));
    }

    void missingOrBrokenFileKeepsEnglish_data()
    {
        // The row without bytes writes no file at all, which has to be reported differently from a
        // file that exists but cannot be read as a translation.
        QTest::addColumn<QByteArray>("bytes"); // empty: no file
        QTest::addColumn<QString>("line");
        QTest::newRow("no file") << QByteArray() << "not loaded from";
        QTest::newRow("broken file") << QByteArray("not a translation") << "could not be loaded";
    }
    void missingOrBrokenFileKeepsEnglish()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        QTemporaryDir dir;
        if (!bytes.isEmpty())
            QVERIFY(writeFile(QDir(dir.path()).filePath(QStringLiteral("qtbase_zh_CN.qm")), bytes));
        DebugCapture debug;
        // A null result means nothing was installed, so there is no translator to remove or
        // delete.
        QVERIFY(!installQtTranslation({dir.path()}));
        QVERIFY(debug.contains(line));
        QCOMPARE(okText(), QStringLiteral("OK/Cancel"));
    }
};
KELVANE_TEST(QtTranslationTest)

class ServerEndpointsApplyTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        serverEndpoints = ServerEndpoints();
        accountServerAddresses = AccountServerAddresses();
    }
    void defaultsAreTheLinksOwn()
    {
        // Compares the defaults with the constants each link declares for itself, so a port
        // changed in only one of the two places fails here.
        const ServerEndpoints d;
        QCOMPARE(d.webApiBase, AccountServerAddresses().webApiBase);
        QCOMPARE(d.accountPort, netcomm::defaultPort);
        QCOMPARE(d.quotePort, MarketInfo::defaultPort);
        // QCOMPARE needs both sides to have the same type, hence the cast.
        QCOMPARE(int(d.barPort), MarketDataCenter::DefaultPort);
        QCOMPARE(d.gatewayPort, KlineGatewayClient::defaultPort);
    }
    void webApiBaseReachesTheAccountLink()
    {
        serverEndpoints.webApiBase = QStringLiteral("http://127.0.0.1:8080/api/");
        // Has to run before the link is created below, which is expected to show the new address
        // right after construction.
        applyServerEndpoints();
        tradeSettings->setValue("Setup/select", 1);
        netcomm link;
        // The link takes only the host from the base address, without scheme, port or path, while
        // webApiBaseUrl carries the whole text.
        QCOMPARE(link.serverAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(webApiBaseUrl, QStringLiteral("http://127.0.0.1:8080/api/"));
    }
};
KELVANE_TEST(ServerEndpointsApplyTest)

#include "tst_shell.moc"
