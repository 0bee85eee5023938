/*
 * Drives a real main window, built by a login harness, through its training room and checks what
 * reaches the charts, the shared globals, the database and a fake link peer on the local machine.
 * The first test class links the window to that peer before each test, then emits tree signals and
 * compares what the peer received with what the chart shows. The second works on a stored database
 * with a pinned clock: it stores rows, shows the room, lets a refill or login change the data
 * behind the table, and then clicks. Both lean on process-wide globals that outlive a window, so
 * their cleanup puts these back.
 */
#include "testmain.h"

#include "chartservice.h"
#include "chartview.h"
#include "clock.h"
#include "energylist.h"
#include "fakelinkpeer.h"
#include "followroles.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "loginharness.h"
#include "mainwindow.h"
#include "progresswindow.h"
#include "skinsheet.h"
#include "stockdbfixture.h"
#include "tablesort.h"
#include "tcpclientsocket.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

// The training room in the main window: a followed stock reaches the chart
// and, through the shell, the local link.
class TrainingRoomTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    std::unique_ptr<FakeLinkPeer> peer;

private slots:
    // The order matters: the peer must listen before its port can be handed over, and both port
    // and address must be set before linktosrv() starts the connection.
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        peer = std::make_unique<FakeLinkPeer>();
        QVERIFY(peer->listen());
        MainWindow &w = h->window();
        w.setLanLinkPort(peer->port());
        linkServerIp = QStringLiteral("127.0.0.1");
        w.linktosrv(true);
        QVERIFY(peer->waitForClient());
        // The peer accepting a client does not mean the window has handled its own connected
        // signal yet, so the event loop runs until the socket and the global flag both agree.
        QVERIFY(QTest::qWaitFor([&w] { return w.lanLink()->isConnected() && lanLinkEnabled; }, 5000));
    }
    void cleanup()
    {
        // The window goes first, while the peer it is connected to still exists; the globals below
        // would otherwise carry over into the next test.
        h.reset();
        peer.reset();
        lanLinkEnabled = false;
        linkServerIp.clear();
        chartCmdWindowId.clear();
        tacticCode.clear();
    }

    void followedStockGoesToTheChartAndTheLink()
    {
        auto *room = h->window().findChild<HistroyPage *>();
        QVERIFY(room);
        // The same id fetches the view further down, so the chart given the focus is the one whose
        // code is checked.
        room->onFocusedChartChanged(QStringLiteral("history_main"));
        auto *tree = room->findChild<QTreeWidget *>(QStringLiteral("followTree"));
        QVERIFY(tree);
        // The tree owns the item through the parent argument, so nothing here deletes it.
        auto *item = new QTreeWidgetItem(tree, {QStringLiteral("平安银行")});
        item->setData(0, FollowRole::IsStock, true);
        // The text starts with six good digits, so a check of the prefix alone would let it
        // through; the code has to be judged as a whole.
        item->setData(0, FollowRole::Code, QStringLiteral("000001'; x"));
        item->setData(0, FollowRole::Date, QStringLiteral("2024-01-10"));
        item->setData(0, FollowRole::Name, QStringLiteral("平安银行"));
        ChartView *main = room->chartServiceObject()->view(QStringLiteral("history_main"));
        QVERIFY(main);

        emit tree->itemPressed(item, 0); // a bad code: nowhere
        // That nothing arrives cannot be waited for, so the event loop gets a fixed 100 ms in
        // which a wrongly sent code could still reach the peer.
        QTest::qWait(100);
        QVERIFY(peer->receivedText().isEmpty());
        QVERIFY(main->code().isEmpty());

        item->setData(0, FollowRole::Code, QStringLiteral("000001"));
        emit tree->itemPressed(item, 0);
        // The code travels over a socket and is polled for; the chart and tacticCode are compared
        // directly once it has arrived.
        QTRY_COMPARE(peer->receivedText(), QStringLiteral("000001"));
        QCOMPARE(main->code(), QStringLiteral("000001"));
        QCOMPARE(main->name(), QStringLiteral("平安银行"));
        QCOMPARE(tacticCode, QStringLiteral("000001"));
    }

    // The whole room in each skin, for a person to look at (run under Xvfb
    // with KELVANE_SCREENSHOT_DIR set).
    void screenshotsOfTheThreeSkins()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        MainWindow &w = h->window();
        auto *room = w.findChild<HistroyPage *>();
        const struct
        {
            const char *code, *name, *date, *reason;
        } rows[] = {{"600519", "贵州茅台", "2024-01-10", "白酒 消费龙头"},
                    {"300750", "宁德时代", "2024-01-10", "锂电池 储能"},
                    {"002594", "比亚迪", "2024-01-10", "新能源车"},
                    {"601318", "中国平安", "2024-01-10", "金融科技"}};
        std::vector<LimitupRow> limitups;
        for (const auto &r : rows) {
            LimitupRow row;
            row.code = QString::fromUtf8(r.code);
            row.name = QString::fromUtf8(r.name);
            row.limitupdate = QString::fromUtf8(r.date);
            row.resons = QString::fromUtf8(r.reason);
            limitups.push_back(row);
        }
        std::vector<EnergyRow> days;
        // Twelve consecutive days, 2024-01-02 to 2024-01-13, with figures that vary so the columns
        // are not flat: hot1num cycles 12, 11, 10, 9, 8, total climbs from 60 to 71 and up from
        // 2500 to 2907.
        for (int i = 0; i < 12; ++i) {
            EnergyRow e;
            e.date = QDate(2024, 1, 2).addDays(i).toString(QStringLiteral("yyyy-MM-dd"));
            e.hot1 = QStringLiteral("人工智能");
            e.hot2 = QStringLiteral("半导体");
            e.hot3 = QStringLiteral("汽车整车");
            e.hot1num = 12 - i % 5;
            e.hot2num = 6;
            e.hot3num = 3;
            e.total = 60 + i;
            e.up = 2500 + 37 * i;
            e.down = 2100;
            days.push_back(e);
        }
        w.resize(1600, 900);
        w.show();
        // Opening the room reloads its lists from the database: fill them after.
        w.findChild<QTabWidget *>()->setCurrentWidget(room);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The shared list and the model get the same rows, so that code reading either one sees
        // the same stocks.
        hisLimitupRows = limitups;
        room->hisLimitupModel->setRows(hisLimitupRows);
        room->energyModel->setRows(days);
        const char *const names[] = {"light", "dark", "gray"};
        // The index is both the skin number and the place in names, so the two must stay in step:
        // 0 is light, 1 dark, 2 gray.
        for (int skin = 0; skin < 3; ++skin) {
            applySkinColors(skin);
            w.changeskin(skinStyleSheetPath(skin));
            // Lets pending style and paint events run before the room is grabbed.
            QTest::qWait(200);
            QVERIFY(room->grab().save(QDir(shots).filePath(QStringLiteral("63-room-%1.png").arg(QLatin1String(names[skin])))));
        }
        // The list and the skin colours are global, so they are put back for later tests, with
        // skin 1 as the one left in force.
        hisLimitupRows.clear();
        applySkinColors(1);
    }
};

// The room's limit-up table acts on the rows it shows, by their stock and
// day, also after the main window rewrote the shared list behind it: a
// refill stopped by a failed day (the table is refreshed only after the
// last one) or the reload after login.
class RoomLimitupTableTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;

    // Reads the model rather than the shared list, giving texts such as "600000 2024-01-02";
    // comparing the lists checks row order and count too.
    static QStringList shownRows(const HistroyPage *room)
    {
        QStringList out;
        for (const LimitupRow &r : room->hisLimitupModel->rows())
            out << r.code + QLatin1Char(' ') + r.limitupdate;
        return out;
    }

    // The window on Friday 2024-01-05 after the close, the limit-up rows
    // given ("(code, name, day, reason), ...") stored.
    bool build(const char *limitups)
    {
        h = std::make_unique<LoginHarness>();
        // The clock is pinned before the window is built, so "today" is already that Friday during
        // start-up.
        Clock::pin(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
        // The rows go in before h->build(), so the window finds them when it starts; a failed
        // insert stops the chain and the window is not built.
        return StockDbFixture::exec(h->dbPath, QStringLiteral("insert into limitups (code,name,limitupdate,resons) "
                                                              "values %1").arg(QString::fromUtf8(limitups)))
            && h->build();
    }

    // The room on screen, its limit-up table on the newest stored day.
    HistroyPage *showRoom()
    {
        MainWindow &w = h->window();
        auto *room = w.findChild<HistroyPage *>();
        w.resize(1600, 900);
        w.show();
        w.findChild<QTabWidget *>()->setCurrentWidget(room);
        // QVERIFY returns without a value and so cannot be used here; a window that never appears
        // is reported as null, which callers must check.
        return QTest::qWaitForWindowExposed(&w) ? room : nullptr;
    }

    // Finds the button by its caption, so a changed caption means no click at all; callers notice
    // through the day shown afterwards.
    static void clickPreviousDay(HistroyPage *room)
    {
        for (QPushButton *b : room->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("上一日"))
                b->click();
    }

private slots:
    void cleanup()
    {
        h.reset();
        // Takes back the Friday pinned in build(); the stock code and sort flags below are globals
        // that the click and header sort cases change.
        Clock::pin(QDateTime());
        tacticCode.clear();
        sortAscending = userSorted = false;
    }

    // Three roads times three actions give nine cases, with tags such as "reload after login,
    // note".
    void actsOnTheRowShown_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("action");
        for (const char *road : {"nothing rewritten", "refill stopped by a failed day", "reload after login"})
            for (const char *action : {"click", "note", "header sort"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(road), QLatin1String(action))))
                    << QString::fromLatin1(road) << QString::fromLatin1(action);
    }
    void actsOnTheRowShown()
    {
        QFETCH(QString, road);
        QFETCH(QString, action);
        const bool login = road == QLatin1String("reload after login");
        // After login the newest stored day is loaded again: the table shows
        // the day before it (上一日).
        QVERIFY(build(login ? "('600000','浦发银行','2024-01-02','银行'),('000001','平安银行','2024-01-03','金融')"
                            : "('600000','浦发银行','2024-01-02','银行')"));
        MainWindow &w = h->window();
        HistroyPage *room = showRoom();
        QVERIFY(room);
        if (login)
            clickPreviousDay(room);
        // Whatever the road, the table must hold this one row before it, after it and after the
        // action, so one expectation serves all the cases.
        const QStringList shown{QStringLiteral("600000 2024-01-02")};
        QCOMPARE(shownRows(room), shown);

        if (road == QLatin1String("refill stopped by a failed day")) {
            // The 3rd succeeds with another stock and the 4th fails, so the refill stops after
            // taking in 000001. An action that looked up row 0 in the rewritten list would hit
            // 000001 instead of the 600000 on screen.
            h->api.setRoute("api/limituplist=2024-01-03", 200,
                            R"([{"code":"000001","name":"平安银行","reson1":"金融","state":"首板"}])");
            h->api.setRoute("api/limituplist=2024-01-04", 500, "{}");
            QVERIFY(w.startLimitupRefill(false));
            // The refill runs on after the call returns; the message box call marks its end, and
            // its text must name the day that failed.
            QTRY_VERIFY_WITH_TIMEOUT(!h->prompts.calls(ScriptedPrompts::MessageCall).isEmpty(), 15000);
            QVERIFY(h->prompts.calls(ScriptedPrompts::MessageCall).first().text.contains("2024-01-04"));
        } else if (login) {
            QVERIFY(h->login());
        }
        QCOMPARE(shownRows(room), shown);

        auto *table = room->findChild<QTableView *>(QStringLiteral("tableView_hislimitup"));
        QVERIFY(table);
        // With no current cell, the click below is a change of row even if the room had already
        // selected one on opening.
        table->setCurrentIndex(QModelIndex());
        // Centre of the cell in row 0, column 1, in viewport coordinates, which is why the clicks
        // go to table->viewport().
        const QPoint row0 = table->visualRect(room->hisLimitupModel->index(0, 1)).center();
        // The spies start after the road has run, so they count signals from the action alone.
        QSignalSpy told(room, &HistroyPage::telltdx);
        QSignalSpy featureDays(room, &HistroyPage::showhistryfeature);
        if (action == QLatin1String("click")) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row0);
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().first().toString(), QStringLiteral("600000"));
            QCOMPARE(featureDays.first().first().toString(), QStringLiteral("2024-01-02"));
            ChartView *main = room->chartServiceObject()->view(QStringLiteral("history_main"));
            QCOMPARE(main->code(), QStringLiteral("600000"));
            QCOMPARE(main->name(), QStringLiteral("浦发银行"));
        } else if (action == QLatin1String("note")) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row0);
            QString title;
            // The note dialog blocks inside mouseDClick() below, so its handling is queued
            // beforehand and runs in the dialog's own event loop. Without it nobody would press
            // the close button and the test would hang.
            QTimer::singleShot(0, [&title] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                title = dialog->windowTitle();
                dialog->findChild<QTextEdit *>()->setPlainText(QStringLiteral("龙头"));
                dialog->findChild<QPushButton *>(QStringLiteral("closeButton"))->click();
            });
            QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row0);
            // Searching by the note's text instead of by stock also exposes a note saved to a
            // wrong row or to several.
            QCOMPARE(StockDbFixture::select(h->dbPath, "SELECT code, limitupdate FROM limitups WHERE content = ?",
                                            {QStringLiteral("龙头")}),
                     shown);
            QCOMPARE(title, QStringLiteral("浦发银行"));
            QCOMPARE(room->hisLimitupModel->rows().front().content, QStringLiteral("龙头"));
        } else {
            QHeaderView *header = table->horizontalHeader();
            // Aims 5 pixels inside the left edge of the first column; sectionViewportPosition()
            // allows for horizontal scrolling.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
            // Proves that the click reached the sorting code; the comparison after the branches
            // then shows that sorting did not swap in rows from the shared list.
            QVERIFY(userSorted);
        }
        QCOMPARE(shownRows(room), shown);
    }

    // 上一日 steps from the day the table shows, whichever road showed it:
    // a day chosen in the tactic pools, a day of the energy table, the
    // newest day after a refill.
    void previousDayStepsFromTheDayShown_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("day"); // after 上一日
        QTest::newRow("day from the tactic pools") << "pools" << "2024-01-02";
        QTest::newRow("day of the energy table") << "energy" << "2024-01-02";
        QTest::newRow("newest day after a refill") << "refill" << "2024-01-04";
    }
    void previousDayStepsFromTheDayShown()
    {
        QFETCH(QString, road);
        QFETCH(QString, day);
        // The room opens on the newest day, 2024-01-04. Stepping back from there would give 01-03,
        // so the expected 01-02 shows that the step started from the chosen 01-03.
        QVERIFY(build("('600000','浦发银行','2024-01-02','银行'),('000001','平安银行','2024-01-03','金融'),"
                      "('600000','浦发银行','2024-01-04','银行')"));
        QVERIFY(StockDbFixture::exec(h->dbPath, "CREATE TABLE Energy (id INTEGER PRIMARY KEY,total INT,"
                                                "date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),"
                                                "hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
                                                "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)"));
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into Energy (total,date) values "
                                                "(1,'2024-01-02'),(1,'2024-01-03'),(1,'2024-01-04')"));
        MainWindow &w = h->window();
        HistroyPage *room = showRoom();
        QVERIFY(room);
        if (road == QLatin1String("pools")) {
            room->showlimitup(QStringLiteral("2024-01-03"));
        } else if (road == QLatin1String("energy")) {
            // The Energy rows were stored after the window was built, so the list is read again
            // before one of its days is opened.
            room->reloadEnergyList();
            room->showenergy(QStringLiteral("2024-01-03"));
        } else {
            // Stored days end at 01-04 and the clock stands at 01-05 after the close, so this is
            // the one day given an answer.
            h->api.setRoute("api/limituplist=2024-01-05", 200,
                            R"([{"code":"000001","name":"平安银行","reson1":"金融","state":"首板"}])");
            QVERIFY(w.startLimitupRefill(false));
            QTRY_VERIFY_WITH_TIMEOUT(w.progress()->label()->text().contains("已全部完成"), 15000);
        }
        // Checks the starting day first, so a road that showed the wrong day is not mistaken for a
        // wrong step.
        QCOMPARE(room->hisLimitupModel->rows().front().limitupdate,
                 road == QLatin1String("refill") ? QStringLiteral("2024-01-05") : QStringLiteral("2024-01-03"));
        clickPreviousDay(room);
        // A step that ends in a prompt counts as a failure, and its text is printed; value(0)
        // copes with an empty list, where first() would not.
        QVERIFY2(h->prompts.calls().isEmpty(), qPrintable(h->prompts.calls().value(0).text));
        // The day kept by the window and the rows in the table must move together.
        QCOMPARE(w.historyLimitupDate(), day);
        QCOMPARE(room->hisLimitupModel->rows().front().limitupdate, day);
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// their definitions.
KELVANE_TEST(TrainingRoomTest)
KELVANE_TEST(RoomLimitupTableTest)
#include "tst_trainingroom.moc"
