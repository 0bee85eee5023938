/*
 * Drives the training room's page through chart commands, tool-bar steps, key-wizard words,
 * limit-up rows and followed stocks, and checks what reaches its two chart views. The room fixture
 * supplies recording views that log each call as text, such as "stepBars 1", so a test acts on the
 * page and then compares the logs, the anchor dates and the emitted signals. The page, its views
 * and their logs are built afresh for each test and each data row, while some state lives in
 * globals that outlast the room. Tests often clear a log between setup and action, because the
 * comparisons cover what was recorded since the last clear.
 */
#include "testmain.h"

#include "clock.h"
#include "coloredtableview.h"
#include "followroles.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "limituprow.h"
#include "roomfixture.h"

#include <QAction>
#include <QDate>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>

namespace {

// The defaults give 600000 at 2024-02-01 with a step count of 0; tests change the period or date
// afterwards where they need another. The period is left unset, so a command built here asks for
// no period switch of its own.
ChartCmd command(const QString &text, int steps = 0, const QString &code = QStringLiteral("600000"))
{
    ChartCmd cmd;
    cmd.code = code;
    cmd.name = QStringLiteral("浦发银行");
    cmd.date = QStringLiteral("2024-02-01");
    cmd.command = text;
    cmd.stepCount = steps;
    return cmd;
}

LimitupRow limitupRow(const QString &code, const QString &name, const QString &date)
{
    LimitupRow row;
    row.code = code;
    row.name = name;
    row.limitupdate = date;
    return row;
}

} // namespace

// Chart commands, replay steps, the second view following the first, the
// key wizard's stock, limit-up rows and followed stocks.
class ReplayTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RoomFixture> room;
    // Borrowed from the room, which owns it: valid from init() until cleanup() drops the room.
    HistroyPage *page = nullptr;

private slots:
    void init()
    {
        room = std::make_unique<RoomFixture>();
        // The expected dates below count weekdays with no holidays: 2024-02-26 is the 40th weekday
        // from 2024-01-02, and ten steps back from 2024-02-01 land on 2024-01-18.
        QVERIFY(room->buildWithDays(40));
        page = room->page;
    }
    void cleanup()
    {
        room.reset();
        page = nullptr;
        // The limit-up rows and the pending command are globals that outlive the room; left
        // filled, they would be seen by the page of the next test.
        hisLimitupRows.clear();
        pendingChartCmd = ChartCmd();
        Clock::pin(QDateTime());
    }

    // The direction comes from the command and the size from the count, with 1 as the smallest
    // size. So STEP_NEXT with -3 gives stepBars 1, still forwards, and STEP_PREV with 2 gives
    // stepBars -2.
    void stepCountsBelowOneStepOne_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("step");
        QTest::newRow("next with 0") << "STEP_NEXT" << 0 << "stepBars 1";
        QTest::newRow("next with -3") << "STEP_NEXT" << -3 << "stepBars 1";
        QTest::newRow("next with 4") << "STEP_NEXT" << 4 << "stepBars 4";
        QTest::newRow("back with 0") << "STEP_PREV" << 0 << "stepBars -1";
        QTest::newRow("back with 2") << "STEP_PREV" << 2 << "stepBars -2";
    }
    void stepCountsBelowOneStepOne()
    {
        QFETCH(QString, command);
        QFETCH(int, count);
        QFETCH(QString, step);
        // The fetched column is a local named command and hides the helper, hence the global
        // qualifier.
        page->handleChartCommand(QStringLiteral("history_main"), ::command(command, count));
        QCOMPARE(room->main()->callsOf(QStringLiteral("stepBars")), QStringList{step});
        // A step command carries a stock too, and the view takes it even though nothing was shown
        // before.
        QCOMPARE(room->main()->code(), QStringLiteral("600000"));
    }

    void showHistoryAndItsPeriod()
    {
        ChartCmd cmd = command(QStringLiteral("SHOW_HISTORY"));
        cmd.period = QStringLiteral("WEEK");
        page->handleChartCommand(QStringLiteral("history_main"), cmd);
        // Only the last four calls are compared, since building the room may have logged others.
        // Their order is part of the check: stock first, then old trade records cleared, then the
        // period, and the jump last, so that it acts on the stock and period just set.
        QCOMPARE(room->main()->calls.mid(room->main()->calls.size() - 4),
                 QStringList({QStringLiteral("setSymbol 600000 浦发银行"), QStringLiteral("clearTradeRecords"),
                              QStringLiteral("switchPeriod 6"), QStringLiteral("jumpToDate 2024-02-01")}));
        // Showing a date leaves two traces on the page: the anchor, which is the replay date later
        // steps move, and the entry that marks the view as loaded.
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-02-01"));
        QVERIFY(page->loadedViews.contains(QStringLiteral("history_main")));

        // A period name outside the table keeps the period; an unknown command only sets the stock.
        room->main()->calls.clear();
        // Period names are matched by case: WEEK gave switchPeriod 6 above, while week matches
        // nothing. The empty view id in the call below ends up at the main view.
        cmd.period = QStringLiteral("week");
        cmd.command = QStringLiteral("ZOOM");
        page->handleChartCommand(QString(), cmd);
        QCOMPARE(room->main()->calls,
                 QStringList({QStringLiteral("setSymbol 600000 浦发银行"), QStringLiteral("clearTradeRecords")}));
    }

    void commandCodesAreChecked()
    {
        // Five digits, seven digits, a prefixed code with trailing text, nothing at all, and six
        // letters: each must be turned away before setSymbol is reached. The code has to match as
        // a whole, so a valid part inside a longer string is not enough.
        for (const char *bad : {"60000", "6000001", "SH600000; rm", "", "ABCDEF"}) {
            page->handleChartCommand(QStringLiteral("history_main"),
                                     command(QStringLiteral("SHOW_HISTORY"), 0, QString::fromUtf8(bad)));
        }
        QVERIFY(room->main()->calls.filter(QStringLiteral("setSymbol")).isEmpty());
        // A lower-case market prefix before six digits is accepted. The count of exactly 1 also
        // shows that none of the rejected codes set a stock.
        page->handleChartCommand(QStringLiteral("history_main"),
                                 command(QStringLiteral("SHOW_HISTORY"), 0, QStringLiteral("sh000001")));
        QCOMPARE(room->main()->callsOf(QStringLiteral("setSymbol")).size(), 1);
    }

    // The second view is always scrolled to the new day; it also jumps when it holds fewer than 80
    // bars or does not have the day. The rows 80 and 79 pin both sides of the limit, and 200 bars
    // without the day show that a large count alone does not prevent the jump.
    void subViewFollowsByThreshold_data()
    {
        QTest::addColumn<int>("subBars");
        QTest::addColumn<bool>("hasTheDay");
        QTest::addColumn<bool>("jumps");
        QTest::newRow("80 bars with the day: scrolls only") << 80 << true << false;
        QTest::newRow("79 bars: jumps") << 79 << true << true;
        QTest::newRow("day not loaded: jumps") << 200 << false << true;
    }
    void subViewFollowsByThreshold()
    {
        QFETCH(int, subBars);
        QFETCH(bool, hasTheDay);
        QFETCH(bool, jumps);
        page->viewMode = 1;
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        page->handleChartCommand(QStringLiteral("history_main"), command(QStringLiteral("SHOW_HISTORY")));
        sub->switchPeriod(PeriodM5);
        sub->barsOverride = subBars;
        // Replaces the second view's days with five near 2024-03-01, so 2024-01-18 is not among
        // them although the bar count is well above the limit.
        if (!hasTheDay)
            sub->days = RoomFixture::tradingDays(QDate(2024, 3, 1), 5);
        // SHOW_HISTORY has already made the second view jump to 2024-02-01; without this clear
        // that jump would be counted as a result of the step.
        sub->calls.clear();
        page->stepReplay(-10);
        const QString day = main->lastBarDate();
        QCOMPARE(day, QStringLiteral("2024-01-18"));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), day);
        QCOMPARE(sub->callsOf(QStringLiteral("scrollToDate")), QStringList{QStringLiteral("scrollToDate ") + day});
        QCOMPARE(sub->callsOf(QStringLiteral("jumpToDate")),
                 jumps ? QStringList{QStringLiteral("jumpToDate ") + day} : QStringList());
        // A scroll leaves the second view's anchor at 2024-02-01, the date it was loaded for; only
        // a jump moves it to 2024-01-18.
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_sub")), jumps ? day : QStringLiteral("2024-02-01"));
    }

    // In replay no view of the room shows a bar after the replay date (the
    // main view's anchor), whatever the user does: tool-bar and key-wizard
    // steps, mode switches, stock and period switches. Checked after every
    // step, on the main view and on the second view whenever it is shown.
    // Steps: single, multi, compare; show D (a pool's SHOW_HISTORY); row
    // CODE D (a limit-up row); +n / -n (tool bar); 前一日 / 后一日 (key
    // wizard); focus sub / focus main; period P (period bar).
    void noViewPassesTheReplayDate_data()
    {
        // Dates are counted in weekdays. In the first row 2024-02-01 goes +10 to 2024-02-15 and
        // then -20 to 2024-01-18 while the second view is hidden, so it must be brought back when
        // multi shows it again. In the tool-bar row -3, +1, +10 and -10 add up to -2, which gives
        // 2024-01-30.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("replayDate");
        QTest::newRow("stepped alone, then multi-period")
            << "multi; show 2024-02-01; +10; single; -20; multi" << "2024-01-18";
        QTest::newRow("opened earlier alone, then multi-period")
            << "multi; show 2024-02-15; single; show 2024-01-18; multi" << "2024-01-18";
        QTest::newRow("key wizard steps back") << "multi; show 2024-02-01; 前一日; 前一日; 前一日" << "2024-01-29";
        QTest::newRow("key wizard steps both ways") << "multi; show 2024-02-01; 后一日; 前一日; 前一日" << "2024-01-31";
        QTest::newRow("tool bar both ways") << "multi; show 2024-02-01; -3; +1; +10; -10" << "2024-01-30";
        QTest::newRow("compare after a single replay") << "show 2024-02-01; compare; 前一日; 前一日" << "2024-01-30";
        QTest::newRow("compare keeps its stock, not its later date")
            << "show 2024-02-15; compare; row 000001 2024-01-10" << "2024-01-10";
        // Both steps move the same replay date whichever view has the focus: 2024-02-15 less 5 is
        // 2024-02-08, and less 1 more is 2024-02-07.
        QTest::newRow("compare steps the focused view") << "show 2024-02-15; compare; focus sub; -5; focus main; -1"
                                                        << "2024-02-07";
        QTest::newRow("period switches") << "multi; show 2024-02-01; focus sub; period 1; focus main; -2; period 6"
                                         << "2024-01-30";
    }
    void noViewPassesTheReplayDate()
    {
        QFETCH(QString, steps);
        QFETCH(QString, replayDate);
        page->requestChartReload(false);
        // Without the dashes a date reads as yyyyMMdd, whose text order is its time order, so
        // dates written with and without dashes can be compared. The argument is taken by value
        // because remove() changes the string in place.
        const auto plain = [](QString date) { return date.remove(QLatin1Char('-')); };
        for (const QString &step : steps.split(QLatin1Char(';'))) {
            // Splitting at the semicolons leaves a leading space on later steps; untrimmed, their
            // first word would be empty and match no branch.
            const QStringList words = step.trimmed().split(QLatin1Char(' '));
            const QString &what = words.first();
            if (what == QLatin1String("single") || what == QLatin1String("multi") || what == QLatin1String("compare")) {
                page->setViewMode(what == QLatin1String("single") ? 0 : what == QLatin1String("multi") ? 1 : 2, true);
            } else if (what == QLatin1String("show")) {
                ChartCmd cmd = command(QStringLiteral("SHOW_HISTORY"));
                cmd.date = words.at(1);
                page->handleChartCommand(QStringLiteral("history_main"), cmd);
            } else if (what == QLatin1String("row")) {
                page->showStockAtDate(words.at(1), QStringLiteral("平安银行"), words.at(2));
            } else if (what.startsWith(QLatin1Char('+')) || what.startsWith(QLatin1Char('-'))) {
                page->stepReplay(what.toInt());
            } else if (what == QStringLiteral("前一日") || what == QStringLiteral("后一日")) {
                page->onKeyWizardSearch(what, QString(), QString(), QString());
            } else if (what == QLatin1String("focus")) {
                page->onFocusedChartChanged(QStringLiteral("history_") + words.at(1));
            } else if (what == QLatin1String("period")) {
                // The actions are indexed by period id, so "period 6" is the week, the same 6 that
                // WEEK gives in a chart command.
                page->periodActions.at(words.at(1).toInt())->trigger();
            } else {
                // A mistyped step fails the row instead of being passed over, which would leave
                // the row testing less than it says.
                QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
            }
            const QString date = page->anchorDates.value(QStringLiteral("history_main"));
            if (date.isEmpty())
                continue; // the main view shows the latest bars
            // The second view counts only when the mode shows it and it has a stock. While hidden
            // it may still hold later bars from before; the check after the next mode switch
            // catches them.
            QList<RecordingPairView *> shown{room->main()};
            if (page->viewMode != 0 && !room->sub()->code().isEmpty())
                shown << room->sub();
            for (RecordingPairView *view : shown) {
                QVERIFY2(plain(view->lastBarDate()) <= plain(date),
                         qPrintable(QStringLiteral("after \"%1\" %2 shows %3, the replay date is %4")
                                        .arg(step.trimmed(), view->viewId(), view->lastBarDate(), date)));
            }
        }
        // The loop only sets an upper limit, which a view stuck on too early a date would also
        // meet. This pins the exact date the steps add up to.
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), replayDate);
    }

    // With futureNeeded set on the main view, both ways of stepping, tool bar and command, still
    // reach that view, but the second view gets no call at all: it is not moved to a day the main
    // view has not reached.
    void steppingPastTheLoadedDaysLeavesTheSubView()
    {
        page->viewMode = 1;
        page->handleChartCommand(QStringLiteral("history_main"), command(QStringLiteral("SHOW_HISTORY")));
        room->main()->futureNeeded = true;
        room->sub()->calls.clear();
        page->stepReplay(1);
        page->handleChartCommand(QStringLiteral("history_main"), command(QStringLiteral("STEP_NEXT"), 1));
        QVERIFY(room->sub()->calls.isEmpty());
        QCOMPARE(room->main()->callsOf(QStringLiteral("stepBars")).size(), 2);

        // On a minute period the tool bar steps nothing; commands step the target.
        room->main()->switchPeriod(PeriodM5);
        room->main()->calls.clear();
        page->stepReplay(1);
        QVERIFY(room->main()->callsOf(QStringLiteral("stepBars")).isEmpty());
        page->handleChartCommand(QStringLiteral("history_main"), command(QStringLiteral("STEP_NEXT"), 1));
        QCOMPARE(room->main()->callsOf(QStringLiteral("stepBars")), QStringList{QStringLiteral("stepBars 1")});
    }

    // The views are aligned by date, not by number of bars. From 2024-01-03 one step takes the
    // main view to 2024-01-04; one bar in the second view would be 2024-01-05, a day ahead, so it
    // is sent to 2024-01-04 by date instead.
    void compareAlignsByCalendarDate()
    {
        page->viewMode = 2;
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        main->setDays({"2024-01-02", "2024-01-03", "2024-01-04", "2024-01-05"});
        sub->setDays({"2024-01-02", "2024-01-03", "2024-01-05"}); // suspended on the 4th
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        sub->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        main->jumpToDate(QStringLiteral("2024-01-03"));
        sub->jumpToDate(QStringLiteral("2024-01-03"));
        page->periodSyncGuard = true; // the sub view on weeks, not mirrored
        sub->switchPeriod(PeriodWeek);
        page->periodSyncGuard = false;
        sub->calls.clear();
        page->compareStep(1, QStringLiteral("history_main"));
        QCOMPARE(main->lastBarDate(), QStringLiteral("2024-01-04"));
        // The whole log is compared, so a stepBars on the second view would fail here. The period
        // is set before the two date calls, because the view was left on weeks and the date has to
        // be found on the compared period.
        QCOMPARE(sub->calls, QStringList({QStringLiteral("setPeriod 5"), QStringLiteral("scrollToDate 2024-01-04"),
                                          QStringLiteral("jumpToDate 2024-01-04")}));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-04"));
        QVERIFY(page->loadedViews.contains(QStringLiteral("history_sub")));
        // The guard stops period changes from being mirrored between the views; if it stayed set
        // after the step, later switches by the user would no longer be mirrored.
        QVERIFY(!page->periodSyncGuard);
    }

    void latestClearsTheAnchors()
    {
        page->viewMode = 2;
        page->handleChartCommand(QStringLiteral("history_main"), command(QStringLiteral("SHOW_HISTORY")));
        // Gives the second view an anchor of its own, different from the main view's, so that
        // clearing just one of them would be noticed.
        page->anchorDates.insert(QStringLiteral("history_sub"), QStringLiteral("2024-01-05"));
        page->onKeyWizardSearch(QStringLiteral("最新"), QString(), QString(), QString());
        QVERIFY(page->anchorDates.isEmpty());
        // Both views end on the same two calls, in this order: the live source is switched off
        // first, then the view returns to the latest bars.
        for (RecordingPairView *view : {room->main(), room->sub()})
            QCOMPARE(view->calls.mid(view->calls.size() - 2),
                     QStringList({QStringLiteral("setUseWjfRealtime 0"), QStringLiteral("backToLatest")}));
    }

    void wizardPeriodWords()
    {
        page->onKeyWizardSearch(QStringLiteral("60分钟"), QString(), QString(), QString());
        QCOMPARE(room->main()->periodId(), int(PeriodM60));
        QVERIFY(page->periodActions.at(PeriodM60)->isChecked());
        room->main()->calls.clear();
        // A word that names no known period leaves the view alone: no switch, no new stock, no
        // jump.
        page->onKeyWizardSearch(QStringLiteral("季线图"), QString(), QString(), QString());
        QVERIFY(room->main()->calls.isEmpty());
    }

    // Each row removes one more source, which shows the order of preference: last shown bar,
    // anchor, data date, today. In the first row the anchor and the data date are both set, yet
    // the last bar, 2024-02-26, wins.
    void individualStockDate_data()
    {
        QTest::addColumn<bool>("withBars");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("dataDate");
        QTest::addColumn<QString>("date");
        QTest::newRow("the last shown bar") << true << "2024-01-10" << "2024-02-02" << "2024-02-26";
        QTest::newRow("else the anchor") << false << "2024-01-10" << "2024-02-02" << "2024-01-10";
        QTest::newRow("else the data date") << false << "" << "2024-02-02" << "2024-02-02";
        QTest::newRow("else today") << false << "" << "" << "2024-03-08";
    }
    void individualStockDate()
    {
        QFETCH(bool, withBars);
        QFETCH(QString, anchor);
        QFETCH(QString, dataDate);
        QFETCH(QString, date);
        // Today is fixed at a date that none of the other sources use, so the last row can only
        // pass by reading the clock.
        Clock::pin(QDateTime(QDate(2024, 3, 8), QTime(10, 0)));
        currentDataDate = dataDate;
        if (!withBars)
            room->main()->setDays({});
        if (!anchor.isEmpty())
            page->anchorDates.insert(QStringLiteral("history_main"), anchor);
        page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("000001"), QStringLiteral("平安银行"), QString());
        QCOMPARE(room->main()->callsOf(QStringLiteral("jumpToDate")), QStringList{QStringLiteral("jumpToDate ") + date});
        // The chosen date also becomes the replay date, whichever source it came from.
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), date);
        QCOMPARE(room->main()->code(), QStringLiteral("000001"));
    }

    void limitupRowsKeepOrClearTheTacticStock()
    {
        hisLimitupRows = {limitupRow(QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-01-05")),
                          limitupRow(QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-01-08"))};
        page->hisLimitupModel->setRows(hisLimitupRows);
        QSignalSpy tdx(page, &HistroyPage::telltdx);
        QSignalSpy feature(page, &HistroyPage::showhistryfeature);
        tacticCode = QStringLiteral("600000");
        // The row holds the tactic's own stock, so the tactic code stays; the second row holds
        // another stock and empties it.
        page->showHisLimitupRow(page->hisLimitupModel->index(0, 0));
        QCOMPARE(tacticCode, QStringLiteral("600000"));
        QCOMPARE(room->main()->callsOf(QStringLiteral("jumpToDate")), QStringList{QStringLiteral("jumpToDate 2024-01-05")});
        page->showHisLimitupRow(page->hisLimitupModel->index(1, 0));
        QVERIFY(tacticCode.isEmpty());
        // The page also leaves the shown row in the global pending command, so that it describes
        // the last row picked.
        QCOMPARE(pendingChartCmd.command, QStringLiteral("SHOW_HISTORY"));
        QCOMPARE(pendingChartCmd.code, QStringLiteral("000001"));
        QCOMPARE(pendingChartCmd.date, QStringLiteral("2024-01-08"));
        QCOMPARE(tdx.size(), 2);
        QCOMPARE(tdx.last().at(0).toString(), QStringLiteral("000001"));
        QCOMPARE(feature.last().at(0).toString(), QStringLiteral("2024-01-08"));

        // Invalid indexes and rows of another table do nothing.
        page->showHisLimitupRow(QModelIndex());
        // Row 1 exists in the limit-up model as well, so the row number alone would show 000001;
        // only the index's model tells the two tables apart.
        QStandardItemModel other(2, 1);
        page->showHisLimitupRow(other.index(1, 0));
        QCOMPARE(tdx.size(), 2);
    }

    // The room shown with no stock shows the first limit-up row of the day;
    // the user picked none, so 通达信 and the order box are not told. A row
    // the user clicks is.
    void theFirstLimitupRowShownIsNoPick()
    {
        hisLimitupRows = {limitupRow(QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-01-05")),
                          limitupRow(QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-01-08"))};
        room->window->show();
        // Listening starts before the reload, so a signal sent while the first row is being
        // selected would be counted.
        QSignalSpy tdx(page, &HistroyPage::telltdx);
        page->requestChartReload(true);
        QCOMPARE(room->main()->code(), QStringLiteral("600000"));
        QCOMPARE(page->hisLimitupTable->currentIndex().row(), 0);
        QVERIFY(tdx.isEmpty());
        // Row 0 is already current after the reload, so the pick has to move to row 1 to be a
        // change of row.
        page->hisLimitupTable->setCurrentIndex(page->hisLimitupModel->index(1, 0));
        QCOMPARE(tdx.size(), 1);
        QCOMPARE(tdx.first().first().toString(), QStringLiteral("000001"));
        hisLimitupRows.clear();
    }

    void followedStocks()
    {
        page->viewMode = 1;
        QSignalSpy tdx(page, &HistroyPage::telltdx);
        // The tree owns the item, so it is not deleted here. The stock is read from the item's
        // roles, not from its text.
        auto *item = new QTreeWidgetItem(page->followTree, {QStringLiteral("浦发银行 600000")});
        item->setData(0, FollowRole::IsStock, true);
        item->setData(0, FollowRole::Code, QStringLiteral("600000"));
        item->setData(0, FollowRole::Date, QStringLiteral("2024-01-10"));
        item->setData(0, FollowRole::Note, QStringLiteral("<b>突破</b>"));
        // Stands in for a mouse press on the item.
        emit page->followTree->itemPressed(item, 0);
        QCOMPARE(tacticCode, QStringLiteral("600000"));
        QVERIFY(tacticIsStock);
        QVERIFY(page->noteSource == HistroyPage::NoteSource::Followed);
        for (RecordingPairView *view : {room->main(), room->sub()}) {
            QCOMPARE(view->code(), QStringLiteral("600000"));
            QCOMPARE(view->name(), QStringLiteral("600000")); // no stored name: the code
            QVERIFY(view->calls.contains(QStringLiteral("clearTradeRecords")));
            QCOMPARE(view->callsOf(QStringLiteral("jumpToDate")), QStringList{QStringLiteral("jumpToDate 2024-01-10")});
        }
        QCOMPARE(tdx.size(), 1);

        // A code that is not six digits reaches neither the views nor the link.
        item->setData(0, FollowRole::Code, QStringLiteral("60000'"));
        item->setData(0, FollowRole::Note, QStringLiteral("plain"));
        emit page->followTree->itemPressed(item, 0);
        QCOMPARE(tdx.size(), 1);
        // Still the one setSymbol from the first press: the views keep the earlier stock while the
        // note changes.
        QCOMPARE(room->main()->callsOf(QStringLiteral("setSymbol")).size(), 1);
        QVERIFY(!tacticIsStock); // the note was still shown

        // A folder only shows its note.
        auto *folder = new QTreeWidgetItem(page->followTree, {QStringLiteral("强势股")});
        emit page->followTree->itemPressed(folder, 0);
        QCOMPARE(tdx.size(), 1);
    }
};

KELVANE_TEST(ReplayTest)
#include "tst_replay.moc"
