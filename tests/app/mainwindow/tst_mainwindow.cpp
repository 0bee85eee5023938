/*
 * Drives the real main window from its construction, through its market clock, to its close.
 * ShellFixture prepares a program folder, a fixture database and a fake web server, then builds
 * the window with the login start-up set to Skip. The clock tests share one window and move time
 * by pinning Clock and calling checkmarket(), while the build and shutdown tests make a fixture of
 * their own. Settings, the stock table, the fight lists and the positions are global to the
 * process, so state is set before build() and put back or cleared where a later test could meet
 * it. The shutdown tests then judge the close by the thread log, the files on disk and the
 * requests the server saw.
 */
#include "testmain.h"

#include "clock.h"
#include "loginharness.h"
#include "databaselock.h"
#include "datafile.h"
#include "debugcapture.h"
#include "fakewebapi.h"
#include "globals.h"
#include "limituppage.h"
#include "limituprow.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketclock.h"
#include "positionrecord.h"
#include "smoothradiobutton.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tradingclock.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QAtomicInt>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWriteLocker>

#include <array>
#include <memory>
#include <thread>

namespace {

// The log lines of a start, in order. Their count also serves as the offset at which the stop
// lines begin in threadLog().
const QStringList threadStartOrder = {"start webApiThread", "start dbThread", "start quoteDriverThread",
                                      "start scannerThread", "start quoteStreamThread", "start driverThread"};
// Not the reverse of the start order: dbThread starts second but stops fourth, after the web API
// thread and both quote threads.
const QStringList threadStopOrder = {"stop webApiThread", "stop quoteDriverThread", "stop quoteStreamThread",
                                     "stop dbThread", "stop scannerThread", "stop driverThread"};
const QStringList threadNames = {"webApiThread", "dbThread", "quoteDriverThread",
                                 "scannerThread", "quoteStreamThread", "driverThread"};

// A program folder with the fixture database, the web API on a fake server
// and the clock pinned; builds main windows the way the program does, but
// without taking the program's own folder.
class ShellFixture
{
public:
    // The shared connection is closed first, because it may still be open on an earlier test's
    // database. The folder must be set before dataFile() is used, and an old database is removed
    // so that withDatabase = false really leaves none. The server has to listen before its
    // baseUrl() can be stored in the settings.
    explicit ShellFixture(bool withDatabase = true)
    {
        StockSqlMng::closeDatabase();
        dir = TestSupport::programDir();
        appDirPath = dir;
        QFile::remove(dataFile("nvtinfo.sq"));
        {
            // The lists are global to the process, so entries left by an earlier test would
            // otherwise be found by the next window.
            QMutexLocker lock(&fightListsMutex);
            for (StockPtrList &list : fightLists)
                list.clear();
        }
        if (withDatabase)
            dbPath = StockDbFixture::create(dir);
        api.listen();
        pointLinksAtClosedPorts();
        tradeSettings->setValue("Server/webapi", api.baseUrl());
        tradeSettings->sync();
    }
    // The window goes first, so whatever it does with tradeSettings on its way out comes before
    // the keys are removed. The keys taken away here would otherwise steer the next fixture's
    // window.
    ~ShellFixture()
    {
        window.reset();
        resetProgramLook();
        tradeSettings->remove("Setup/select");
        for (const QString &key : linkPortKeys())
            tradeSettings->remove(key);
    }

    // Called once in each fixture, after the settings, files and clock the window should find are
    // in place. A second call would construct the new window before releasing the old one, so two
    // would be alive for a moment.
    MainWindow &build()
    {
        window = std::make_unique<MainWindow>(nullptr, LoginWindow::Startup::Skip);
        return *window;
    }
    // Lets the start-up requests run (the model list: 404 unless routed).
    void settle() { QTest::qWait(50); }

    QString dataFile(const QString &name) const { return QDir(dir).filePath("data/" + name); }
    // Found among the application's top-level widgets, so it works without a pointer from the main
    // window. It gives null when there is none, and loginStatus() does not check for that: call it
    // only after build().
    static LoginWindow *loginWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *login = qobject_cast<LoginWindow *>(w))
                return login;
        }
        return nullptr;
    }
    static QString loginStatus() { return loginWindow()->findChild<QLabel *>("label_info")->text(); }

    QString dir;
    QString dbPath;
    FakeWebApi api;
    // Declared last, so it is also the first member to be destroyed, ahead of the server and the
    // paths it uses.
    std::unique_ptr<MainWindow> window;
};

// Gives local time without a zone of its own: at(5, 10, 0, 0) is 2024-06-08 10:00 and at(7, 10, 0,
// 0) is the Monday after, 2024-06-10. Callers that mean Shanghai's time pass it through
// Clock::inMarketZone() or tick().
QDateTime at(int day, int h, int m, int s, int ms = 0)
{
    // 2024-06-03 is a Monday; day 0 is that Monday, 5 the Saturday.
    return QDateTime(QDate(2024, 6, 3).addDays(day), QTime(h, m, s, ms));
}

// Class names of the visible top-level windows. A main window that is built but not yet shown is
// left out, which lets a test tell the login stage from the program proper.
QStringList topLevelShown()
{
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            shown << QString::fromLatin1(w->metaObject()->className());
    }
    return shown;
}

} // namespace

class MainWindowBuildTest : public QObject
{
    Q_OBJECT
private slots:
    void loginWindowFirstThreadsInOrder()
    {
        ShellFixture f;
        tradeSettings->setValue("Setup/lasttime", "2024-05-31");
        MainWindow &w = f.build();
        // Looked at before the event loop has run and again after settle(): neither the
        // construction nor the start-up requests may bring up the main window before a login.
        QCOMPARE(topLevelShown(), QStringList{"LoginWindow"});
        QCOMPARE(w.threadLog(), threadStartOrder);
        for (const QString &name : threadNames)
            QVERIFY2(w.workerThread(name) && w.workerThread(name)->isRunning(), qPrintable(name));
        f.settle();
        QCOMPARE(topLevelShown(), QStringList{"LoginWindow"});
        QCOMPARE(ShellFixture::loginStatus(), QStringLiteral("准备就绪"));
        QCOMPARE(f.api.requestsTo("api/modellist").size(), 1);

        // The frame: four pages as tabs without a tab bar, top-bar keys in order.
        QCOMPARE(w.windowTitle(), QStringLiteral("Quorra岛"));
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        auto *tabs = w.findChild<QTabWidget *>("mainTabWidget");
        QVERIFY(tabs && tabs->tabBar()->isHidden());
        QStringList keys;
        // Pages are told apart by their topbarKey property, the same key the top-bar buttons
        // carry, since the hidden tab bar offers nothing to read.
        for (int i = 0; i < tabs->count(); ++i)
            keys << tabs->widget(i)->property("topbarKey").toString();
        QCOMPARE(keys, (QStringList{"market", "trade", "stone", "nav"}));
        QVERIFY(stockMap.count("600000"));
        const QList<QLabel *> labels = w.statusBar()->findChildren<QLabel *>("downstate");
        QCOMPARE(labels.size(), 4);
        QCOMPARE(labels.at(1)->text(), QStringLiteral("当前数据：2024-05-31"));
        QCOMPARE(labels.at(3)->text(), QStringLiteral("未登录 "));
    }

    void topBarSwitchesPages()
    {
        ShellFixture f;
        MainWindow &w = f.build();
        auto *tabs = w.findChild<QTabWidget *>("mainTabWidget");
        QPushButton *stone = nullptr;
        for (auto *b : w.findChildren<QPushButton *>()) {
            if (b->property("topbarKey").toString() == "stone")
                stone = b;
        }
        QVERIFY(stone);
        // Checks both directions: a click on the button changes the page, and a page changed
        // through the tab widget unticks the button.
        stone->click();
        QCOMPARE(tabs->currentWidget()->property("topbarKey").toString(), QStringLiteral("stone"));
        tabs->setCurrentIndex(0);
        QVERIFY(!stone->isChecked());
    }

    void delayTimerWaitsForTheNextWholeSecond_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("interval");
        QTest::newRow("at .400") << 400 << 600;
        QTest::newRow("on a whole second") << 0 << 1000;
        QTest::newRow("at .999") << 999 << 1;
    }
    void delayTimerWaitsForTheNextWholeSecond()
    {
        QFETCH(int, ms);
        QFETCH(int, interval);
        // The wait is what is left of the running second: .400 leaves 600 ms and .999 leaves 1 ms.
        // On a whole second it is 1000 and not 0, so the timer never fires within the second it
        // was started in.
        QCOMPARE(msToNextWholeSecond(at(0, 10, 0, 0, ms).toMSecsSinceEpoch()), interval);
        // This row checks the arithmetic only; a timer with 1 ms to run is no steady thing to look
        // at in a built window.
        if (ms == 999)
            return;
        ShellFixture f;
        // Pinned before build(), because the window works out the timer's interval from the clock
        // while it is being constructed.
        Clock::pin(at(0, 10, 0, 0, ms));
        MainWindow &w = f.build();
        auto *timer = w.findChild<QTimer *>("delayTimer");
        QVERIFY(timer->isActive() && timer->isSingleShot());
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(w.findChild<QTimer *>("monitorTimer")->interval(), 60000);
    }

    void sizesFollowTheScale()
    {
        ShellFixture f;
        // The scale has to be published before the window is built. At 1.5 the dialog's 975 by 900
        // stands for 650 by 600 at scale 1, and equal minimum and maximum sizes keep it fixed.
        publishUiScale(1.5, 1.0);
        MainWindow &w = f.build();
        auto *dialog = w.findChild<QDialog *>("settingsDialog");
        QCOMPARE(dialog->size(), QSize(975, 900));
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("设置"));
        const QList<QLabel *> labels = w.statusBar()->findChildren<QLabel *>("downstate");
        QCOMPARE(labels.at(0)->minimumWidth(), 260);
        // The date and price labels are as wide as their longest texts need.
        const QString dates = QStringLiteral(" 当前数据：0000-00-00 最新数据：0000-00-00");
        QVERIFY(labels.at(1)->minimumWidth() >= labels.at(1)->fontMetrics().horizontalAdvance(dates));
        QCOMPARE(labels.at(1)->minimumWidth(), labels.at(1)->maximumWidth());
        QVERIFY(labels.at(2)->minimumWidth()
                >= labels.at(2)->fontMetrics().horizontalAdvance(QStringLiteral("*ST某某某某↑")));
    }

    void narrowIndexBarHidesAWideEntryKeepsALaterNarrowOne()
    {
        ShellFixture f;
        MainWindow &w = f.build();
        auto *bar = w.findChild<QWidget *>("indexBar");
        const QList<QWidget *> entries = bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(entries.size(), 4);
        // Sixty digits make the second entry wider than the third and fourth together, so it
        // cannot take their place in the room set aside below.
        entries.at(1)->findChild<QLabel *>("statusIndexAmount")->setText(QString(60, QLatin1Char('8')));
        for (QWidget *e : entries)
            e->show();
        // The width is measured for the first, third and fourth entries only. A fit that stopped
        // at the first entry too wide would hide the last two as well, although there is room for
        // them.
        const int room = entries.at(0)->sizeHint().width() + entries.at(2)->sizeHint().width()
                         + entries.at(3)->sizeHint().width() + 4;
        // Checks the premise of the test: with a narrower second entry the outcome below would
        // prove nothing.
        QVERIFY(entries.at(1)->sizeHint().width() > entries.at(2)->sizeHint().width() + entries.at(3)->sizeHint().width());
        bar->resize(room + 6 + 10, bar->height());
        w.fitIndexEntries();
        // isHidden() tells what was asked of the entry itself. isVisible() would be false for each
        // entry here, because the main window around them is not shown.
        QVERIFY(!entries.at(0)->isHidden());
        QVERIFY(entries.at(1)->isHidden());
        QVERIFY(!entries.at(2)->isHidden());
        QVERIFY(!entries.at(3)->isHidden());
    }

    void missingDatabaseIsReportedNeverCreated()
    {
        ShellFixture f(false);
        // In place before build(), since the message is written while the window is being
        // constructed.
        DebugCapture debug;
        MainWindow &w = f.build();
        QVERIFY(debug.contains("Error: Failed to connect database."));
        QVERIFY(!w.hasStockDatabase());
        f.settle();
        QVERIFY(ShellFixture::loginStatus().contains("nvtinfo.sq"));
        w.exitApplication();
        QVERIFY(w.isShutDown());
        // Looked at after the close, so a file left by the failed open and one left by the
        // write-back at the end would both be noticed. Without a stock table the buy-point lists
        // are not written either.
        QVERIFY(!QFile::exists(f.dataFile("nvtinfo.sq")));
        QVERIFY(!QFile::exists(f.dataFile("tactics.txt")));
    }
};
KELVANE_TEST(MainWindowBuildTest)

class MarketClockTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<ShellFixture> fixture;
    // Points into fixture, which owns the window. The tests of this class share it, so each has to
    // put back what it changes in the window and the stock table.
    MainWindow *window = nullptr;

    QLabel *clockLabel() const { return window->findChild<QLabel *>("marketClockLabel"); }
    // As the machine's own clock reads t, in whatever zone it is set to.
    void tick(const QDateTime &t)
    {
        // One tick is one direct call of checkmarket() under a pinned clock. No timer takes part,
        // so a test decides how many ticks there are and what time each one sees.
        Clock::pin(TestSupport::asMachineReadsIt(t));
        window->checkmarket();
    }

private slots:
    void initTestCase()
    {
        fixture = std::make_unique<ShellFixture>();
        window = &fixture->build();
        // Lets the start-up requests finish here, so that they do not run in the middle of a test
        // that counts signals.
        fixture->settle();
    }
    void cleanupTestCase() { fixture.reset(); }
    // Tick counts, the clearing owed and the last minute seen would otherwise carry over from the
    // row before.
    void init() { window->resetMarketClock(); }

    // Shanghai's hours on a machine set to any zone.
    void tradingHours_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("previous"); // a tick before, or none
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");      // tradingSecond; 0 = not checked
        QTest::addColumn<QList<int>>("driver"); // commanddrv of the tick

        const QDateTime none;
        // Named in Shanghai's time; kept with its offset, so a row means the
        // same moment whatever zone the machine is set to.
        const auto sh = [](int day, int h, int m, int s) { return Clock::inMarketZone(at(day, h, m, s)); };
        struct Row
        {
            const char *name;
            QDateTime previous, now;
            const char *label;
            int minute, second;
            QList<int> driver;
        };
        // Minutes count from 09:30 and leave out lunch: 10:15 is 45, 11:30 is 120, and 13:00 goes
        // on at 120, so 15:00 is 240. The auction and the closed market both read 999. Seconds
        // follow from the tick before: 10:14:59 and then 10:15:00 give 45 * 60 = 2700, and the
        // next tick gives 2701. In these rows the driver is sent 1 ahead of 2 when a minute's
        // first tick comes at its second 2 or later; 09:29:59, which opens minute 0, gets 2 alone.
        const QList<Row> rows = {
            {"9:20 auction", none, sh(0, 9, 20, 0), "竞价时段", 999, -999, {}},
            {"9:29:59 starts at 0", none, sh(0, 9, 29, 59), "市场已运行0分钟", 0, 0, {2}},
            {"10:15 counts in its own minute", sh(0, 10, 14, 59), sh(0, 10, 15, 0), "市场已运行45分钟", 45, 2700, {2}},
            {"10:15:01", sh(0, 10, 15, 0), sh(0, 10, 15, 1), "市场已运行45分钟", 45, 2701, {2}},
            {"10:15:02 builds bars first", none, sh(0, 10, 15, 2), "市场已运行45分钟", 45, 0, {1, 2}},
            {"10:15:03, the minute's first tick, builds bars", none, sh(0, 10, 15, 3), "市场已运行45分钟", 45, 0, {1, 2}},
            {"11:30:30", none, sh(0, 11, 30, 30), "市场已运行120分钟", 120, 0, {1, 2}},
            {"13:00 goes on at 120", none, sh(0, 13, 0, 0), "市场已运行120分钟", 120, 0, {2}},
            {"15:00:59 still open", none, sh(0, 15, 0, 59), "市场已运行240分钟", 240, 0, {1, 2}},
            {"11:31 lunch", none, sh(0, 11, 31, 0), "市场闭市中", 999, 0, {}},
            {"12:59:59 lunch", none, sh(0, 12, 59, 59), "市场闭市中", 999, 0, {}},
            {"15:01 closed", none, sh(0, 15, 1, 0), "市场闭市中", 999, 0, {}},
            {"Saturday", none, sh(5, 10, 0, 0), "市场闭市中", 999, 0, {}},
            {"Sunday", none, sh(6, 14, 0, 0), "市场闭市中", 999, 0, {}},
            // 02:00 in UTC, Sunday night in New York, 14:00 in Auckland.
            {"Monday 10:00", none, sh(7, 10, 0, 0), "市场已运行30分钟", 30, 0, {2}},
            // Friday afternoon in New York.
            {"Saturday 02:00", none, sh(5, 2, 0, 0), "市场闭市中", 999, 0, {}},
        };
        // Each row is run in each zone. The zone is part of the row's name, so a failure tells
        // which setting of the machine it needs.
        for (const QByteArray &zone : TestSupport::machineZones()) {
            for (const Row &r : rows)
                QTest::addRow("%s: %s", zone.constData(), r.name) << zone << r.previous << r.now
                                                                    << QString::fromUtf8(r.label) << r.minute
                                                                    << r.second << r.driver;
        }
    }
    void tradingHours()
    {
        QFETCH(QByteArray, zone);
        // The zone holds for the life of this object. It has to be set before the first tick,
        // which turns the row's moment into what the machine's clock reads.
        const TestSupport::MachineZone machine(zone);
        QFETCH(QDateTime, previous);
        QFETCH(QDateTime, now);
        QFETCH(QString, label);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(QList<int>, driver);
        // Runs before the spies are made, so the signals of this earlier tick are not counted with
        // those of the tick under test.
        if (previous.isValid())
            tick(previous);
        QSignalSpy drv(window, &MainWindow::commanddrv);
        QSignalSpy scans(window, &MainWindow::command);
        tick(now);
        const bool open = label != QStringLiteral("市场闭市中");
        QCOMPARE(clockLabel()->text(), label);
        QCOMPARE(int(marketMinutes), minute);
        QCOMPARE(bool(marketIsOpen), open);
        QCOMPARE(window->isMarketOpen(), open);
        if (second)
            QCOMPARE(int(tradingSecond), second);
        QList<int> sent;
        for (const QList<QVariant> &args : drv)
            sent << args.first().toInt();
        QCOMPARE(sent, driver);
        // The call auction counts as open: its tick asks the scanner once, though the driver is
        // sent nothing.
        QCOMPARE(scans.size(), open ? 1 : 0);
        QCOMPARE(clockLabel()->styleSheet(), open ? QStringLiteral("color:red;") : QStringLiteral("color:#E0E0E0;"));
        // The minute before the tick, in Shanghai's time: a tick at 10:15:03 gives 10:14, and one
        // at 13:00:00 gives 12:59 although that lies in the lunch break.
        QCOMPARE(prevMinuteText(), now.addSecs(-60).toString("hh:mm"));
        QCOMPARE(int(clockHour), now.time().hour());
    }

    // The clearing of a weekday is owed while the lists are another day's:
    // once a day, at 09:26:16. (The lists standing are the Friday's before,
    // as a start on that Friday names them.)
    void auctionClearingOncePerDayAndAgainNextDay()
    {
        {
            QMutexLocker lock(&fightListsMutex);
            fightListsDay = QDate(2024, 5, 31);
        }
        tick(at(0, 9, 26, 15));
        QVERIFY(window->isAuctionClearPending());
        tick(at(0, 9, 26, 16));
        QVERIFY(!window->isAuctionClearPending());
        // Leaves the clock at the end of a full day, so the next tick has to bring the minute
        // count and the clearing back from there and not from a fresh reset.
        tick(at(0, 15, 0, 0));
        QCOMPARE(int(marketMinutes), 240);
        // The next morning starts in the call auction again.
        tick(at(1, 9, 20, 0));
        QCOMPARE(clockLabel()->text(), QStringLiteral("竞价时段"));
        QVERIFY(window->isAuctionClearPending());
        tick(at(1, 9, 26, 16));
        QVERIFY(!window->isAuctionClearPending());
    }

    // A new market day starts at Shanghai's midnight whatever the machine's
    // zone, and only there: the positions' bars and trail, each stock's day
    // fields and today's limit-up list start as at start, and newer data
    // may be told again.
    void aNewMarketDayStartsAtShanghaisMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("shanghais"); // else the machine's own midnight
        for (const QByteArray &zone : TestSupport::machineZones()) {
            QTest::addRow("%s: Shanghai's midnight", zone.constData()) << zone << true;
            // On a machine set to Shanghai both midnights are the same moment, so a second row
            // would contradict the first.
            if (zone != "Asia/Shanghai")
                QTest::addRow("%s: the machine's midnight", zone.constData()) << zone << false;
        }
    }
    void aNewMarketDayStartsAtShanghaisMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, shanghais);
        const TestSupport::MachineZone machine(zone);
        const QDate tuesday(2024, 6, 4);
        // The other rows take the midnight the machine itself would see. In UTC, for example, that
        // is 08:00 in Shanghai, in the middle of a market day, and nothing may be reset.
        const QDateTime midnight = shanghais ? TestSupport::shanghaiTime(tuesday, QTime(0, 0))
                                             : QDateTime(tuesday, QTime(0, 0));
        // One second before, so that the later tick is the one that crosses midnight. The fields
        // are filled between the two ticks, otherwise this one could already change them.
        tick(midnight.addSecs(-1));

        // The position and the stock get values other than zero in each field a new day clears, so
        // a field that was left alone can be told from one that was reset.
        PositionRecord held;
        held.orderid = 2024060300;
        held.state = 1;
        held.bars.resize(2);
        held.rulePriceA = 10;
        held.rulePriceB = 11;
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords = {held};
        }
        Stock *s = stockList.front();
        {
            QWriteLocker lock(&stockTableLock);
            s->peakBuyOneAmount = 1e8f;
            s->minutePoints = {{QStringLiteral("14:59"), 10, 5}};
            s->lastAmount = 5;
            s->refPrices = {5, 4, 3, 2, 1};
            s->maxMinuteVolume = 99;
            s->lastSampleVolume = 12;
            s->tacticBought = s->turnListed = s->swordListed = s->touchedLimit = true;
            s->breakoutLevel = 10.5f;
            s->fightExecute1 = true;
            s->breakDownPrice = 9.5f;
            s->allowBuyOnBreakDown = true;
            setAlertBought(*s, true);
            // The day closed at its limit, 11.00 on 10.00.
            s->preclose = 10;
            s->currentPrice = 11;
            s->openPrice = 10.5f;
            s->dayHigh = 11;
            s->dayLow = 10.4f;
            s->inc = 10;
            s->openinc = 5;
            s->enter_time = 5000;
            s->turnoverAmount = 550;
            s->atLimitUp = true;
        }
        {
            QMutexLocker lock(&todayLimitupMutex);
            todayLimitupRows = {LimitupRow()};
        }
        newDataNoticeShown = true;
        // Made after the first tick, so only a day started by the crossing is counted.
        QSignalSpy days(window, &MainWindow::marketDayStarted);

        tick(midnight);
        QCOMPARE(days.size(), shanghais ? 1 : 0);
        QCOMPARE(newDataNoticeShown, !shanghais);
        {
            QMutexLocker lock(&todayLimitupMutex);
            QCOMPARE(todayLimitupRows.size(), size_t(shanghais ? 0 : 1));
            // Emptied in both kinds of row, because the kept list would otherwise stay in the
            // global for the next test.
            todayLimitupRows.clear();
        }
        {
            QMutexLocker lock(&positionRecordsMutex);
            const PositionRecord &p = positionRecords.front();
            QCOMPARE(p.bars.size(), size_t(shanghais ? 0 : 2));
            QCOMPARE(p.rulePriceA, shanghais ? 0.0f : 10.0f);
            QCOMPARE(p.rulePriceB, shanghais ? 0.0f : 11.0f);
            positionRecords.clear();
        }
        // A write lock although most lines only read: the last lines change the stock again. It is
        // held to the end of the test.
        QWriteLocker lock(&stockTableLock);
        QCOMPARE(s->peakBuyOneAmount, shanghais ? 0.0f : 1e8f);
        QCOMPARE(s->minutePoints.size(), shanghais ? 0 : 1);
        QCOMPARE(s->lastAmount, shanghais ? 0.0f : 5.0f);
        QCOMPARE(s->refPrices[0], shanghais ? 0.0f : 5.0f);
        QCOMPARE(s->maxMinuteVolume, shanghais ? 0 : 99);
        QCOMPARE(s->lastSampleVolume, shanghais ? 0 : 12);
        QCOMPARE(s->tacticBought || s->turnListed || s->swordListed || s->touchedLimit, !shanghais);
        QCOMPARE(s->breakoutLevel, shanghais ? 0.0f : 10.5f);
        // The new day is priced from the day before's last price; its own
        // figures are unknown until it gives them.
        QCOMPARE(s->preclose, shanghais ? 11.0f : 10.0f);
        QCOMPARE(s->currentPrice, 11.0f);
        QCOMPARE(s->limitUpPrice, shanghais ? 12.1f : s->limitUpPrice);
        QCOMPARE(s->limitDownPrice, shanghais ? 9.9f : s->limitDownPrice);
        QCOMPARE(s->inc, shanghais ? 0.0f : 10.0f);
        QCOMPARE(s->openinc, shanghais ? 0.0f : 5.0f);
        // None of the three prices is negative, so a sum of zero means that each of them is zero.
        QCOMPARE(s->openPrice + s->dayHigh + s->dayLow, shanghais ? 0.0f : 10.5f + 11 + 10.4f);
        QCOMPARE(s->enter_time, shanghais ? 0 : 5000);
        QCOMPARE(s->turnoverAmount, shanghais ? 0.0f : 550.0f);
        QCOMPARE(s->atLimitUp, !shanghais);
        // The 执行 mark stays with the monitor's tables; the alert dialog's
        // memory-only settings and its bought mark go, as after a restart.
        QVERIFY(s->fightExecute1);
        QCOMPARE(alertBought(*s), !shanghais);
        QCOMPARE(s->allowBuyOnBreakDown, !shanghais);
        QCOMPARE(s->breakDownPrice, shanghais ? 0.0f : 9.5f);
        if (shanghais)
            QCOMPARE(int(marketMinutes), 999);
        // The stock belongs to the table the whole class uses. fightExecute1 survives a new day,
        // and in the rows without one the alert settings do too, so they are taken back by hand.
        s->fightExecute1 = false;
        s->breakDownPrice = 0;
        s->allowBuyOnBreakDown = false;
        setAlertBought(*s, false);
    }

    void minutePricesShiftOnThe62ndOpenTickThenEvery61()
    {
        QVERIFY(!stockList.empty());
        Stock *s = stockList.front();
        s->refPrices = {5, 4, 3, 2, 1};
        QDateTime t = at(0, 10, 0, 0);
        // Ticks 1 to 61 leave the samples alone; tick 62 shifts.
        for (int n = 1; n <= 62; ++n) {
            // Each tick has a price of its own, so the sample tells which tick took it: 162 is the
            // price of tick 62 and 223 that of tick 123. A shift puts the new price in front and
            // drops the oldest, so 5, 4, 3, 2, 1 becomes 162, 5, 4, 3, 2.
            s->currentPrice = float(100 + n);
            tick(t.addSecs(n));
            if (n == 61)
                QCOMPARE(s->refPrices[0], 5.0f);
        }
        QCOMPARE(s->refPrices, (std::array<float, 5>{162, 5, 4, 3, 2}));
        for (int n = 63; n <= 123; ++n) {
            s->currentPrice = float(100 + n);
            tick(t.addSecs(n));
            if (n == 122)
                QCOMPARE(s->refPrices[0], 162.0f);
        }
        QCOMPARE(s->refPrices, (std::array<float, 5>{223, 162, 5, 4, 3}));
        // A closed tick starts the count again.
        tick(at(0, 12, 0, 0));
        for (int n = 1; n <= 61; ++n)
            tick(at(0, 13, 0, 0).addSecs(n));
        QCOMPARE(s->refPrices[0], 223.0f);
    }

    void firstWholeSecondStartsTheOneSecondTicks()
    {
        Clock::pin(at(0, 10, 0, 0));
        QSignalSpy scans(window, &MainWindow::command);
        // Stands in for the single shot running out: the same timer object must go on as a
        // repeating one of 1000 ms.
        window->delaymarket();
        auto *timer = window->findChild<QTimer *>("delayTimer");
        QVERIFY(!timer->isSingleShot());
        QCOMPARE(timer->interval(), 1000);
        // This waits on the real timer, while the pinned clock stays at 10:00:00, an open market,
        // so the tick that comes does ask the scanner.
        QVERIFY(scans.wait(10000));
        QCOMPARE(scans.first().first().toInt(), 1);
        // The window lives on for the other tests, and a running timer would add ticks to the ones
        // they count.
        timer->stop();
    }

    // Only while 今日 shows and the market is open.
    void monitorTimerAsksTodaysLimitupsOnlyWhileOpen()
    {
        LimitUpPage *limitUp = window->findChild<LimitUpPage *>();
        QVERIFY(limitUp->yesterdaySelected()); // the page starts on 昨日
        QSignalSpy lists(window, &MainWindow::startThreadTable);
        tick(at(0, 10, 0, 0));
        window->monitortimer();
        QVERIFY(lists.isEmpty());
        // The two conditions are taken one at a time: first an open market with 昨日 chosen, now 今日
        // with the market at lunch, and last both together, which alone sends a request.
        limitUp->todayRadio->setChecked(true);
        tick(at(0, 12, 0, 0));
        window->monitortimer();
        QVERIFY(lists.isEmpty());
        tick(at(0, 10, 0, 0));
        window->monitortimer();
        QCOMPARE(lists.size(), 1);
        QCOMPARE(lists.first().first().toInt(), 1);
        // Back to the page's first choice, which this test itself expects at its start.
        limitUp->yesterdayRadio->setChecked(true);
    }
};
KELVANE_TEST(MarketClockTest)

class ShutdownTest : public QObject
{
    Q_OBJECT
private slots:
    // The settings hold the amount and the date while the window is built and are then removed.
    // What the file holds after the close must therefore come from the window's own memory, and a
    // key without a value is still written.
    void closeBeforeLoginStopsInOrderAndWritesTheKeys()
    {
        ShellFixture f;
        tradeSettings->setValue("Custom/fixedAmount", "5000");
        tradeSettings->setValue("Setup/lasttime", "2024-05-31");
        tradeSettings->sync();
        MainWindow &w = f.build();
        f.settle();
        // Keys the user never touched are written all the same.
        tradeSettings->remove("Setup/lasttime");
        tradeSettings->remove("Custom/limitinc");
        tradeSettings->remove("Custom/fixedAmount");
        tradeSettings->sync();
        // Guarded pointers turn null when their thread is deleted, so after the close they show
        // that the threads are gone and not merely stopped.
        QList<QPointer<QThread>> threads;
        for (const QString &name : threadNames)
            threads << w.workerThread(name);
        QSignalSpy done(&w, &MainWindow::shutDownFinished);

        w.exitApplication();
        QCOMPARE(done.size(), 1);
        // Skips the start lines, so only what the close itself logged is compared.
        QCOMPARE(w.threadLog().mid(threadStartOrder.size()), threadStopOrder);
        for (const QPointer<QThread> &t : threads)
            QVERIFY(t.isNull());
        QVERIFY(f.api.requestsTo("api/set-offline").isEmpty());
        // Opened by path, so the check also covers that the close wrote to config_trade.ini in the
        // program folder.
        QSettings file(QDir(f.dir).filePath("config_trade.ini"), QSettings::IniFormat);
        QCOMPARE(file.value("Setup/lasttime").toString(), QStringLiteral("2024-05-31"));
        QCOMPARE(file.value("Custom/limitinc").toString(), QStringLiteral("0"));
        QCOMPARE(file.value("Custom/fixedAmount").toString(), QStringLiteral("5000"));
        for (const char *key : {"Path/thirdPath1", "Path/thirdPath2", "Custom/downinc"})
            QVERIFY2(file.contains(key), key);
        // A second close does nothing more.
        w.close();
        QCOMPARE(done.size(), 1);
    }

    void offlineCallOnlyWithAnAccountHost()
    {
        ShellFixture f;
        // With this selection stored before build() the window has an account host to tell, so the
        // close makes the one call that the close before login leaves out. The fixture's
        // destructor removes the key again.
        tradeSettings->setValue("Setup/select", 1);
        MainWindow &w = f.build();
        f.settle();
        w.exitApplication();
        QCOMPARE(f.api.requestsTo("api/set-offline").size(), 1);
    }

    void tradeJournalAppendsItsLinesOnly_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("no lines: untouched") << 0;
        QTest::newRow("three lines") << 3;
    }
    void tradeJournalAppendsItsLinesOnly()
    {
        QFETCH(int, lines);
        ShellFixture f;
        const QString path = f.dataFile("tradelog.txt");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Text));
            old.write("old 1\nold 2\n");
        }
        // Noted before the window exists. Without new lines the time must still be the same after
        // the close, so even rewriting the file with equal contents would fail the row.
        const QDateTime written = QFileInfo(path).lastModified();
        MainWindow &w = f.build();
        for (int i = 1; i <= lines; ++i)
            w.addTradeJournalLine(QStringLiteral("买入 60000%1").arg(i));
        // Puts some time between the note above and the close, so a write at the close would carry
        // a later time.
        QTest::qWait(20);
        w.exitApplication();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList expected{"old 1", "old 2"};
        for (int i = 1; i <= lines; ++i)
            expected << QStringLiteral("买入 60000%1").arg(i);
        // The two old lines must still be in front and the new ones follow in the order they were
        // added: the file is extended, not replaced.
        QCOMPARE(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts), expected);
        if (!lines)
            QCOMPARE(QFileInfo(path).lastModified(), written);
    }

    void tacticsRoundTripAndStockTableWrittenBack()
    {
        ShellFixture f;
        {
            QFile tactics(f.dataFile("tactics.txt"));
            QVERIFY(tactics.open(QIODevice::WriteOnly | QIODevice::Text));
            // Four lines, one for each list, of which the second and fourth are empty. The empty
            // ones must come back as empty lines, or the later lists would move up.
            tactics.write("1,3\n\n2\n\n");
        }
        MainWindow &w = f.build();
        {
            QWriteLocker lock(&stockTableLock);
            // Changed in memory only. The name can reach the database through nothing but the
            // write-back at the close.
            stockMap.at("600000").name = QStringLiteral("浦发改名");
        }
        w.exitApplication();
        // The lists as read, with the day they belong to (the file's had no
        // day: that of its last change, today).
        QFile tactics(f.dataFile("tactics.txt"));
        QVERIFY(tactics.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromLatin1(tactics.readAll()).split('\n');
        QCOMPARE(lines.mid(0, 4), QStringList({"1,3", "", "2", ""}));
        QCOMPARE(lines.value(4), "lists=" + auctionClearingDay(Clock::now()).toString("yyyyMMdd"));
        // Closed and opened anew, so the name is read from the file and not through the connection
        // the window used.
        StockSqlMng::closeDatabase();
        StockSqlMng mng;
        mng.openDatabase();
        QSqlQuery q(stockDb);
        QVERIFY(q.exec("SELECT name FROM stockinfo WHERE id = 1") && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("浦发改名"));
    }

    // A load that failed leaves a table that is not the database's: the
    // close then writes neither it nor the buy-point lists read against it.
    // Ids 1, 400 and 2: 400 lies past the damaged page of the second row.
    void closeAfterAFailedLoadWritesNoLists_data()
    {
        QTest::addColumn<bool>("atStart"); // else a reload after a whole start
        QTest::newRow("reload locked past the wait") << false;
        QTest::newRow("damaged page at start") << true;
    }
    void closeAfterAFailedLoadWritesNoLists()
    {
        QFETCH(bool, atStart);
        ShellFixture f;
        QVERIFY(StockDbFixture::addRows(f.dbPath, StockDbFixture::marketRows(12, 400)));
        // Kept as raw bytes, because the end of the test compares the file with them. Id 400
        // matters: written from a table that lacks it, the first list would shrink to 1.
        const QByteArray lists("1,400\n\n2\n\n");
        {
            QFile tactics(f.dataFile("tactics.txt"));
            QVERIFY(tactics.open(QIODevice::WriteOnly | QIODevice::Text));
            tactics.write(lists);
        }
        if (atStart) {
            // Damaged before build(), so the window's first load already fails. The other row
            // needs a whole table first and only then a reload that fails.
            QVERIFY(StockDbFixture::damageTablePage(f.dbPath, QStringLiteral("stockinfo")));
            replaceStockTable({}, 1, false); // a fresh process has no table yet
        }
        MainWindow &w = f.build();
        if (atStart) {
            // Retried, because the text appears only once the start-up has run in the event loop.
            QTRY_COMPARE(ShellFixture::loginStatus(), QStringLiteral("股票数据库无法读取 data/nvtinfo.sq"));
            QVERIFY(stockList.empty());
        } else {
            QCOMPARE(stockList.size(), size_t(407));
            {
                QWriteLocker lock(&stockTableLock);
                stockMap.at("600000").name = QStringLiteral("浦发改名");
            }
            // Keeps the database locked from outside while the reload waits for it and gives up.
            // The lock ends with this block, so by the time of the close nothing but the failed
            // load keeps the table from being written.
            DatabaseLock lock(f.dbPath, stockDb);
            QVERIFY(lock.locked);
            QVERIFY(!w.reloadStockTable());
            QCOMPARE(stockList.size(), size_t(407)); // kept, with the lists read against it
            QMutexLocker listLock(&fightListsMutex);
            // Both 1 and 400 are still in the first list, so the failed reload has not cut it down
            // to the stocks it could read.
            QCOMPARE(fightLists[0].size(), size_t(2));
        }
        DebugCapture debug;
        w.exitApplication();
        QVERIFY(w.isShutDown());
        // The lists as read (the reload wrote them with their day first).
        QFile tactics(f.dataFile("tactics.txt"));
        QVERIFY(tactics.open(QIODevice::ReadOnly | QIODevice::Text));
        QVERIFY(tactics.readAll().startsWith(lists));
        QVERIFY(debug.contains("The stock table did not load whole: it is not written back"));
        if (!atStart) {
            StockSqlMng::closeDatabase();
            StockSqlMng().openDatabase();
            QSqlQuery q(stockDb);
            QVERIFY(q.exec("SELECT name FROM stockinfo WHERE id = 1") && q.next());
            // The name as stored. The changed one was in memory when the window closed, so finding
            // it here would mean that the table was written after all.
            QCOMPARE(q.value(0).toString(), QStringLiteral("浦发银行"));
        }
    }

    void closeDuringTheStartupRequestEndsWhenItReturns()
    {
        ShellFixture f;
        // Answered after 800 ms, which leaves the click time to arrive while the request is still
        // open.
        f.api.setRoute("api/modellist", 200, "{}", 800);
        MainWindow &w = f.build();
        QSignalSpy done(&w, &MainWindow::shutDownFinished);
        // Starts as true, so the later check for false passes only if the handler ran and found
        // the window not yet shut down.
        bool shutDownAtClick = true;
        bool clicked = false;
        // Clicked when the request arrives, so always before its answer.
        QObject::connect(&f.api, &FakeWebApi::requestReceived, &w, [&](const FakeWebApi::Request &r) {
            // Only the first request for the model list clicks; other requests and repeats are
            // passed over.
            if (r.path != QStringLiteral("/api/modellist") || clicked)
                return;
            clicked = true;
            shutDownAtClick = w.isShutDown();
            ShellFixture::loginWindow()->findChild<QPushButton *>("pushButton_close")->click();
        });
        // The first turn of the loop runs the start-up request, which waits
        // in its own loop; the click comes while it waits.
        QTest::qWait(0);
        // The close cannot finish at the click, because the start-up code is still on the stack,
        // waiting for its answer. It ends after that answer, well within the limit.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 15000);
        QVERIFY(clicked);
        QVERIFY(!shutDownAtClick);
        QVERIFY(w.isShutDown());
        QVERIFY(w.threadLog().endsWith("stop driverThread"));
        QVERIFY(topLevelShown().isEmpty());
        // Still the text of the interrupted step: the start-up did not go on to 准备就绪 after the
        // close had been asked for.
        QCOMPARE(ShellFixture::loginStatus(), QStringLiteral("更新模型数据..."));
        QTest::qWait(20);
        // Some more turns of the loop, to show that the click and the returning request do not
        // each finish the close.
        QCOMPARE(done.size(), 1);
    }

    void exitBeforeTheEventLoopIsHonoured()
    {
        ShellFixture f;
        MainWindow &w = f.build();
        QSignalSpy done(&w, &MainWindow::shutDownFinished);
        // The close runs to its end inside this call, so the signal is counted before the event
        // loop has turned even once.
        w.exitApplication();
        QCOMPARE(done.size(), 1);
        f.settle();
        // The start-up requests never run.
        QVERIFY(f.api.requestsTo("api/modellist").isEmpty());
    }

    void busyWorkerIsNamedAndWaitedFor()
    {
        ShellFixture f;
        MainWindow &w = f.build();
        w.setThreadStopWarnMs(50);
        std::unique_ptr<QObject> busy(new QObject);
        // The object now lives in the scanner's thread, so the call below is queued there and
        // keeps that thread's event loop busy. The lambda refers to locals of this test, which
        // must outlive it.
        busy->moveToThread(w.workerThread("scannerThread"));
        // The scanner's worker stays busy until the close has named it.
        QAtomicInt release = 0;
        QAtomicInt finished = 0;
        QMetaObject::invokeMethod(busy.get(), [&] {
            while (!release)
                QThread::msleep(5);
            finished = 1;
        });
        DebugCapture debug;
        // A plain thread has to do the releasing, because this one is blocked in
        // exitApplication(). The 5000 ms limit lets the test end with a failure, and not hang, if
        // the message never comes.
        std::thread releaser([&] {
            QElapsedTimer clock;
            clock.start();
            // Another slow worker under load may be named first: wait for this one.
            while (!debug.contains("The worker of scannerThread is still busy") && clock.elapsed() < 5000)
                QThread::msleep(5);
            release = 1;
        });
        w.exitApplication();
        releaser.join();
        // Set by the worker after its loop, so a close that had not waited for it could still find
        // 0 here.
        QCOMPARE(int(finished), 1);
        QVERIFY(debug.contains("The worker of scannerThread is still busy"));
        QCOMPARE(w.threadLog().mid(threadStartOrder.size()), threadStopOrder);
    }

    // A worker that does not stop even after the limit is named and left
    // running: the close ends and writes all the same, and the thread is
    // deleted once it has ended.
    void workerThatDoesNotStopIsLeft()
    {
        ShellFixture f;
        MainWindow &w = f.build();
        f.settle();
        w.setThreadStopWarnMs(50);
        // The warning comes after 50 ms and the close gives up after 200, long before the releaser
        // lets go at 10 s.
        w.setThreadStopLimitMs(200);
        QPointer<QThread> scanner = w.workerThread("scannerThread");
        std::unique_ptr<QObject> busy(new QObject);
        busy->moveToThread(scanner);
        QAtomicInt release = 0;
        QMetaObject::invokeMethod(busy.get(), [&] {
            while (!release)
                QThread::msleep(5);
        });
        // A close that waits for ever is let go after 10 s, so the row ends.
        std::thread releaser([&] {
            QElapsedTimer clock;
            clock.start();
            while (!release && clock.elapsed() < 10000)
                QThread::msleep(5);
            release = 1;
        });
        DebugCapture debug;
        QSignalSpy done(&w, &MainWindow::shutDownFinished);
        w.exitApplication();
        // Read before release is set below. If the close had waited for the worker, the releaser
        // would already have set it and this would be false.
        const bool endedWhileBusy = !release;
        release = 1;
        releaser.join();
        QVERIFY(endedWhileBusy);
        QCOMPARE(done.size(), 1);
        QVERIFY(debug.contains("The worker of scannerThread did not stop"));
        // The log has this line for the thread left behind, and the close still goes on to stop
        // the one after it in the order.
        QVERIFY(w.threadLog().contains("left scannerThread"));
        QVERIFY(w.threadLog().endsWith("stop driverThread"));
        QVERIFY(!scanner.isNull());
        // With release set, the worker returns and its thread can end. The object must stay until
        // then, since a QThread may not be deleted while it runs. Destroying the window afterwards
        // deletes it.
        QTRY_VERIFY(scanner->isFinished());
        f.window.reset();
        QVERIFY(scanner.isNull());
    }

    void destroyedWithoutCloseLeavesNoThreadRunning()
    {
        ShellFixture f;
        MainWindow &w = f.build();
        QList<QPointer<QThread>> threads;
        for (const QString &name : threadNames)
            threads << w.workerThread(name);
        // No exitApplication() before this: the destructor alone has to stop the threads and
        // delete them before it returns. Qt aborts the program when a running QThread is
        // destroyed, so null pointers here also mean that each had ended.
        f.window.reset();
        for (const QPointer<QThread> &t : threads)
            QVERIFY(t.isNull());
    }
};
KELVANE_TEST(ShutdownTest)

#include "tst_mainwindow.moc"
