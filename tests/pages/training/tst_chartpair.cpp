/*
 * Drives the training room's page through commands, steps, mode changes and period actions, then
 * checks what its two chart views did. The first class builds the page on recording views and
 * compares their logged call strings, so both the calls and their order can be pinned down without
 * a data source. The second class uses real chart views fed by a bar server on the local machine;
 * its answers arrive asynchronously, so those tests wait on a bar date or count, or on the number
 * of barsReady signals, before judging the chart. Rooms, servers and prompts are made afresh per
 * test, because the rooms share global settings and a single data centre.
 */
#include "testmain.h"
#include "barserverrig.h"

#include "chartservice.h"
#include "chartview.h"
#include "fakebarserver.h"
#include "globals.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// The chart pair: reloads, periods travelling between the two views, the
// period bar keeping each view's replay date, load-more and the header feed.
class ChartPairTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RoomFixture> room;
    // Borrowed from room: the page sits in the room's window and goes with it, so this pointer is
    // valid from init to cleanup.
    HistroyPage *page = nullptr;

    // Goes through the period bar's own action, so whatever is connected to it runs as on a click.
    // The period id doubles as the index into periodActions.
    void choosePeriod(int id) { page->periodActions.at(id)->trigger(); }

private slots:
    void init()
    {
        // A new room per test function, so call logs, anchors and modes left by one test cannot
        // reach the next.
        room = std::make_unique<RoomFixture>();
        // 30 weekdays from 2024-01-02 run to 2024-02-12, holidays not taken out, so the bar dates
        // the tests below expect lie within the range.
        QVERIFY(room->buildWithDays(30));
        page = room->page;
    }
    void cleanup()
    {
        // The room's destructor also removes the saved room settings and resets globals such as
        // wjfRealtimeEnabled, which is why the tests that turn that one on need not turn it off.
        room.reset();
        page = nullptr;
    }

    void createdViewsAreSetUp()
    {
        // The log has not been cleared since the views were made, so it still holds the set-up
        // calls. They are looked up singly because their order does not matter here.
        QVERIFY(room->main()->calls.contains(QStringLiteral("setMinVisibleCount 80")));
        QVERIFY(room->sub()->calls.contains(QStringLiteral("setWatermarkEnabled 0")));
        QVERIFY(!room->main()->calls.contains(QStringLiteral("setWatermarkEnabled 0")));
        QVERIFY(room->main()->calls.contains(QStringLiteral("setTheme 0"))); // the dark skin
        // A missing entry would read as 0, while the day period is 5, so this also proves that the
        // second view was entered in the map.
        QCOMPARE(page->periodIndexByView.value(QStringLiteral("history_sub")), int(PeriodDay));
    }

    void reloadAppliesTheDateOnce()
    {
        RecordingPairView *main = room->main();
        room->window->show();
        page->requestChartReload(true); // no stock yet: nothing to load
        QVERIFY(main->callsOf(QStringLiteral("backToLatest")).isEmpty());
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // The anchor is the replay date kept per view; it is set directly here so that the reload
        // alone has to bring it to the chart.
        page->anchorDates.insert(QStringLiteral("history_main"), QStringLiteral("2024-01-10"));
        page->requestChartReload(true);
        // Comparing the whole filtered list demands exactly one jump, not merely that one
        // occurred.
        QCOMPARE(main->callsOf(QStringLiteral("jumpToDate")), QStringList{QStringLiteral("jumpToDate 2024-01-10")});
        QVERIFY(main->calls.contains(QStringLiteral("setRealtimeRequestMode 0")));
        page->requestChartReload(true); // loaded already
        QCOMPARE(main->callsOf(QStringLiteral("jumpToDate")).size(), 1);
    }

    void dayToWeekAfterSteppingBackKeepsTheDate()
    {
        RecordingPairView *main = room->main();
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600000"), QStringLiteral("2024-02-01")));
        // Three bars back from Thursday 2024-02-01: 01-31, 01-30, then Monday 01-29. The step must
        // move the anchor along with the chart, as the period switch below takes its date from
        // there.
        page->stepReplay(-3);
        QCOMPARE(main->lastBarDate(), QStringLiteral("2024-01-29"));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-29"));
        // Emptied so that the next comparison sees the calls of the period switch alone.
        main->calls.clear();
        choosePeriod(PeriodWeek);
        // The full log is compared, so order counts: first the period changes, then the view jumps
        // to the date.
        QCOMPARE(main->calls, QStringList({QStringLiteral("switchPeriod 6"), QStringLiteral("jumpToDate 2024-01-29")}));
        QCOMPARE(page->periodIndexByView.value(QStringLiteral("history_main")), int(PeriodWeek));

        // A view at the latest bars stays there.
        page->anchorDates.remove(QStringLiteral("history_main"));
        // With no anchor left the view counts as being at the latest bars, so the same switch must
        // end in backToLatest instead of a jump.
        main->calls.clear();
        choosePeriod(PeriodDay);
        QCOMPARE(main->calls, QStringList({QStringLiteral("switchPeriod 5"), QStringLiteral("backToLatest")}));
    }

    // 000001 is 上证指数 and 平安银行: the second view, left on the index while
    // the main view went on alone to the stock, is loaded again when the
    // room shows two views of the stock.
    void theSecondViewLeavesAnIndexForTheStockOfItsDigits()
    {
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        page->requestChartReload(false); // the room loads views from now on
        // In mode 1 the second view follows the main view's stock, so the call below puts the
        // index into both.
        page->setViewMode(1, false);
        page->showStockAtDate(QStringLiteral("000001"), QStringLiteral("上证指数"), QStringLiteral("2024-01-10"));
        QVERIFY(sub->isIndexView());
        // Mode 0 leaves the main view alone; the second one keeps the index while the main view
        // moves on.
        page->setViewMode(0, false);
        // Same digits, other security: a comparison of codes alone would find both views equal and
        // leave the index standing in the second one.
        page->showStockAtDate(QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-01-10"));
        QVERIFY(!main->isIndexView());
        sub->calls.clear();
        page->setViewMode(1, false);
        QCOMPARE(sub->name(), QStringLiteral("平安银行"));
        QCOMPARE(sub->callsOf(QStringLiteral("jumpToDate")), QStringList{QStringLiteral("jumpToDate 2024-01-10")});

        // The same stock again loads nothing.
        page->setViewMode(0, false);
        // Cleared once more, so a reload on re-entering mode 1 would show up although both views
        // already agree.
        sub->calls.clear();
        page->setViewMode(1, false);
        QVERIFY(sub->callsOf(QStringLiteral("jumpToDate")).isEmpty());
    }

    void compareModeMirrorsAPeriodExactlyOnce()
    {
        // The field is set directly, without setViewMode, so the logs hold nothing from a mode
        // change.
        page->viewMode = 2;
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        // The period change starts in one view; the page must pass it to the other as setPeriod.
        // PeriodM15 has the id 2 and PeriodM60 the id 4, as the logs show.
        main->changePeriod(QStringLiteral("user"), PeriodM15);
        QCOMPARE(sub->callsOf(QStringLiteral("setPeriod")), QStringList{QStringLiteral("setPeriod 2")});
        // An echo from the mirrored view back to the one that started the change would appear
        // here.
        QVERIFY(main->callsOf(QStringLiteral("setPeriod")).isEmpty());
        sub->changePeriod(QStringLiteral("user"), PeriodM60);
        QCOMPARE(main->callsOf(QStringLiteral("setPeriod")), QStringList{QStringLiteral("setPeriod 4")});
        // Still the one call from the first change: the second change started in this view and
        // must not return to it.
        QCOMPARE(sub->callsOf(QStringLiteral("setPeriod")).size(), 1);
        // The guard has to be released after mirroring, or later period changes would no longer be
        // passed on.
        QVERIFY(!page->periodSyncGuard);

        // The period bar switches both, each at its own date.
        page->anchorDates.insert(QStringLiteral("history_sub"), QStringLiteral("2024-01-05"));
        // Moves the recording view itself to its anchor, so that chart and anchor agree before the
        // period bar is used. The main view has no anchor and so goes to the latest bars below.
        sub->jumpToDate(QStringLiteral("2024-01-05"));
        main->calls.clear();
        sub->calls.clear();
        choosePeriod(PeriodDay);
        QCOMPARE(main->calls, QStringList({QStringLiteral("switchPeriod 5"), QStringLiteral("backToLatest")}));
        QCOMPARE(sub->calls, QStringList({QStringLiteral("switchPeriod 5"), QStringLiteral("jumpToDate 2024-01-05")}));
    }

    void multiPeriodWithTheSubViewFocused()
    {
        page->viewMode = 1;
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        // Both views hold the same stock; that is the case in which the second view takes its
        // position from the main one.
        main->setSymbol(QStringLiteral("600000"), QString());
        sub->setSymbol(QStringLiteral("600000"), QString());
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        main->calls.clear();
        sub->calls.clear();
        choosePeriod(PeriodM15);
        // The period bar acts on the focused view alone in this mode, so the main view must see no
        // call.
        QVERIFY(main->calls.isEmpty());
        // Same stock, main view at the latest bars: the sub view goes there too.
        QCOMPARE(sub->calls, QStringList({QStringLiteral("switchPeriod 2"), QStringLiteral("backToLatest")}));

        // Main view replaying: the sub view jumps to its shown day.
        page->anchorDates.insert(QStringLiteral("history_main"), QStringLiteral("2024-01-20"));
        // 2024-01-20 is a Saturday, so anchor and shown day differ on purpose: the main view
        // stands on Friday the 19th, and it is this day the second view must take over.
        main->jumpToDate(QStringLiteral("2024-01-19"));
        sub->calls.clear();
        choosePeriod(PeriodM30);
        QCOMPARE(sub->calls, QStringList({QStringLiteral("switchPeriod 3"), QStringLiteral("jumpToDate 2024-01-19")}));
        // The second view's own anchor is rewritten too, so a later switch starts from the day it
        // really shows.
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_sub")), QStringLiteral("2024-01-19"));
        QVERIFY(page->loadedViews.contains(QStringLiteral("history_sub")));
    }

    void futureMinutesAreMirroredOnce()
    {
        page->viewMode = 1;
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // Three default-made bars: their number is what the log records, their contents play no
        // part.
        const KLineList minutes(3);
        // The second view has no stock at this point, so the page must give it the symbol as well
        // as pass on the minutes.
        emit main->futureMinutesAppended(QStringLiteral("history_main"), QStringLiteral("600000"), minutes);
        // The sub view took the stock and the minutes; nothing came back.
        QCOMPARE(sub->code(), QStringLiteral("600000"));
        QCOMPARE(sub->callsOf(QStringLiteral("appendMinuteBars")), QStringList{QStringLiteral("appendMinuteBars 3")});
        QVERIFY(main->callsOf(QStringLiteral("appendMinuteBars")).isEmpty());
        // Minutes of a stock other than the one the views hold must be dropped, so the count below
        // stays at one.
        emit main->futureMinutesAppended(QStringLiteral("history_main"), QStringLiteral("000001"), minutes);
        QCOMPARE(sub->callsOf(QStringLiteral("appendMinuteBars")).size(), 1);
    }

    void loadMoreAsksForMoreEachTime()
    {
        wjfRealtimeEnabled = true;
        ChartPageState state;
        state.code = QStringLiteral("SH600000");
        state.period = QStringLiteral("1d");
        // Each request asks for 420 bars more than the largest answer so far: 420 leads to 840,
        // and an answer of 840 leads to 1260.
        state.largestAnswer = 420;
        page->chartStates.insert(QStringLiteral("history_main"), state);
        RecordingPairView *main = room->main();

        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main")); // pending: nothing sent
        QCOMPARE(room->wjfRequests, QStringList{QStringLiteral("SH600000|1d|chart_load_more|840")});
        // Ends the pending state and records 840 as the new largest answer, without which the next
        // request would be swallowed like the one before.
        page->finishLoadMore(QStringLiteral("history_main"), 840);
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        QCOMPARE(room->wjfRequests.last(), QStringLiteral("SH600000|1d|chart_load_more|1260"));

        // An answer short of what was asked: there is nothing older.
        page->finishLoadMore(QStringLiteral("history_main"), 900);
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        QCOMPARE(room->wjfRequests.size(), 2);

        // Without the channel, or for a view without a state, nothing is asked.
        wjfRealtimeEnabled = false;
        page->chartStates[QStringLiteral("history_main")].period = QStringLiteral("1w");
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        wjfRealtimeEnabled = true;
        // No state was ever entered for the second view, so there is no code or period to ask
        // with.
        emit room->sub()->wjfLoadMoreRequested(QStringLiteral("history_sub"));
        QCOMPARE(room->wjfRequests.size(), 2);
    }

    void loadMoreNeverSticks()
    {
        wjfRealtimeEnabled = true;
        ChartPageState state;
        state.code = QStringLiteral("SZ000001");
        state.period = QStringLiteral("5m");
        page->chartStates.insert(QStringLiteral("history_main"), state);
        RecordingPairView *main = room->main();

        // The hub drops it as a duplicate of one under way.
        room->wjfRequestsGoOut = false;
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        QVERIFY(!page->chartStates.value(QStringLiteral("history_main")).loadMorePending);
        // The view has to be told as well, or it would go on waiting for bars that will not come.
        QCOMPARE(main->callsOf(QStringLiteral("cancelLoadMore")).size(), 1);

        // Sent, but no answer comes: the time-out frees it.
        room->wjfRequestsGoOut = true;
        // 30 ms, set before the request so that the test need not sit through the normal time-out.
        page->setLoadMoreTimeout(30);
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        // Two entries: the refused request and this one.
        QCOMPARE(room->wjfRequests.size(), 2);
        // Checked before the event loop runs again, so the time-out cannot have fired yet; the
        // line after it spins the loop until it has.
        QVERIFY(page->chartStates.value(QStringLiteral("history_main")).loadMorePending);
        QTRY_VERIFY(!page->chartStates.value(QStringLiteral("history_main")).loadMorePending);
        // One cancel for the refusal, one for the time-out.
        QCOMPARE(main->callsOf(QStringLiteral("cancelLoadMore")).size(), 2);
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        QCOMPARE(room->wjfRequests.size(), 3);
        // No answer has been taken in yet, so the request is for 840 bars.
        QCOMPARE(room->wjfRequests.last(), QStringLiteral("SZ000001|5m|chart_load_more|840"));

        // An answer in time: its time-out changes nothing later.
        page->finishLoadMore(QStringLiteral("history_main"), 840);
        // Twice the time-out: a timer left running after the answer would fire within this wait
        // and add a third cancel.
        QTest::qWait(60);
        QCOMPARE(main->callsOf(QStringLiteral("cancelLoadMore")).size(), 2);
    }

    void currentStock()
    {
        RecordingPairView *main = room->main();
        // The blanks around the name are deliberate: currentName must return it trimmed.
        main->setSymbol(QStringLiteral("600000"), QStringLiteral(" 浦发银行 "));
        room->sub()->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        chartCmdWindowId.clear();
        QCOMPARE(page->currentCode(), QStringLiteral("600000"));
        QCOMPARE(page->currentName(), QStringLiteral("浦发银行"));
        // The lower chart, shown in the paired modes only.
        page->setViewMode(2, false);
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        QCOMPARE(page->currentCode(), QStringLiteral("000001"));
        // The focus still names the second view, but mode 0 does not show it, so the current stock
        // falls back to the main view's.
        page->setViewMode(0, false);
        QCOMPARE(page->currentCode(), QStringLiteral("600000"));
    }

    void staleHeaderUpdatesAreDropped()
    {
        page->realtimeMode = true;
        // Opening a stock marks its code as awaited by the header until a daily update for that
        // code arrives.
        page->openStock(QStringLiteral("000001"), QStringLiteral("平安银行"), QString());
        QVERIFY(page->headerCodePending);
        QCOMPARE(page->pendingHeaderCode, QStringLiteral("000001"));
        // A late update of another stock: it must neither fill the header nor end the waiting.
        emit room->main()->latestDailyChanged(QStringLiteral("history_main"), QStringLiteral("600000"),
                                              QStringLiteral("浦发银行"), 10, 0.1, 1);
        QVERIFY(page->headerCodePending);
        // The update carries the market prefix and the awaited code does not; the two must still
        // match.
        emit room->main()->latestDailyChanged(QStringLiteral("history_main"), QStringLiteral("SZ000001"),
                                              QStringLiteral("平安银行"), 10, 0.1, 1);
        QVERIFY(!page->headerCodePending);
        page->realtimeMode = false;
    }
};

// The pair over real chart views and the bar server on 127.0.0.1: what the
// room decides meets what the views do.
class RealPairTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    // Answers in place of message boxes and records them, so an empty calls() means that no box
    // came up.
    std::unique_ptr<ScriptedPrompts> prompts;

    // Days of a stock on the server from 2023-12-04 (Monday) to 2024-02-09,
    // but for the days left out (suspended).
    void serveDays(quint32 code, const QStringList &without = QStringList())
    {
        QByteArray records;
        int i = 0;
        for (QDate d(2023, 12, 4); d <= QDate(2024, 2, 9); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5 || without.contains(d.toString(QStringLiteral("yyyy-MM-dd"))))
                continue;
            // Prices are in cents and rise by one per served day: the first has open 10.00, high
            // 10.20, low 9.90 and close 10.05. A day left out is skipped before i advances, so it
            // leaves a gap in the dates but none in the prices.
            const qint32 base = 1000 + i++;
            records += FakeBarServer::dayRecord(d.year() * 10000 + d.month() * 100 + d.day(), base, base + 20,
                                                base - 10, base + 5, 1000, 100);
        }
        server->setBars(51, code, 4, records);
    }
    // No bar after the date on the view's chart.
    static bool nothingAfter(ChartView *view, const QString &date)
    {
        // Without dashes a date is eight digits, year first, so comparing the strings orders them
        // as dates whichever of the two forms a bar uses. The copy is needed because remove
        // changes the string in place.
        const QString limit = QString(date).remove(QLatin1Char('-'));
        for (const ChartShow::KLineData &bar : view->chartWidget()->shownBarList()) {
            if (QString(bar.date).remove(QLatin1Char('-')) > limit)
                return false;
        }
        // An empty chart passes too, which is why callers check lastBarDate as well.
        return true;
    }

private slots:
    void initTestCase() { QVERIFY(!StockDbFixture::create(TestSupport::programDir(), false).isEmpty()); }
    void init()
    {
        server = TestSupport::listeningBarServer(3000);
        // A failed check in init makes Qt Test skip the test function, so the tests can use server
        // without testing it.
        QVERIFY(server);
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        prompts.reset();
        // The data centre outlives a single room, so it is dropped here, after the test's local
        // room is gone and before the server it talks to.
        MarketDataCenter::resetInstance();
        server.reset();
    }

    void dayToWeekKeepsTheReplayDate()
    {
        server->setBars(51, 600300, 4, FakeBarServer::daySeries(QDate(2023, 12, 4), 27)); // to 2024-01-09
        RoomFixture room;
        QVERIFY(room.build(false));
        HistroyPage *page = room.page;
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        ChartView *view = page->chartServiceObject()->view(QStringLiteral("history_main"));
        ChartCmd cmd;
        cmd.code = QStringLiteral("600300");
        cmd.name = QStringLiteral("甲");
        cmd.date = QStringLiteral("2024-01-05");
        cmd.command = QStringLiteral("SHOW_HISTORY");
        // Created before the command, so the very first answer is counted.
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        page->handleChartCommand(QStringLiteral("history_main"), cmd);
        QTRY_COMPARE_WITH_TIMEOUT(view->lastBarDate(), QStringLiteral("2024-01-05"), 3000);

        // From Friday 01-05 back over the 4th and 3rd to Tuesday the 2nd.
        page->stepReplay(-3);
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-02"));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-02"));

        // The day chart already ends on 01-02, so the date alone could not tell whether the week's
        // bars have come; the count of answers can.
        const int answered = ready.size();
        page->periodActions.at(PeriodWeek)->trigger();
        QCOMPARE(view->periodId(), int(PeriodWeek));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-02"));
        // The week of the replay date ends on it, not on the latest day (the
        // day chart shows until the week's answer is in).
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), answered + 1, 3000);
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-02"));
        QVERIFY(nothingAfter(view, QStringLiteral("2024-01-02")));
        QVERIFY(!view->isShowingLatest());
        QVERIFY(prompts->calls().isEmpty());
    }

    // A day replay at a Wednesday switched to weeks shows the week up to
    // that Wednesday, and back on days it stands on the Wednesday again;
    // no box, the days after it served all along.
    void aWednesdayToWeeksAndBack()
    {
        serveDays(600300);
        RoomFixture room;
        QVERIFY(room.build(false));
        HistroyPage *page = room.page;
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        ChartView *view = page->chartServiceObject()->view(QStringLiteral("history_main"));
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600300"), QStringLiteral("2024-01-31")));
        // One answer per load: the command brings the first, the switch to weeks the second and
        // the switch back the third.
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-31"));

        page->periodActions.at(PeriodWeek)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 10000);
        QCOMPARE(view->periodId(), int(PeriodWeek));
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-31"));
        QVERIFY(nothingAfter(view, QStringLiteral("2024-01-31")));
        // Weeks beginning 12-04, 12-11, 12-18, 12-25, 01-01, 01-08, 01-15, 01-22 and 01-29; the
        // ninth is cut off at the Wednesday.
        QCOMPARE(view->barCount(), 9); // the weeks from 2023-12-04 on
        QVERIFY(prompts->calls().isEmpty());

        page->periodActions.at(PeriodDay)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 10000);
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-31"));
        QVERIFY(nothingAfter(view, QStringLiteral("2024-01-31")));
        QVERIFY(prompts->calls().isEmpty());
    }

    // With KELVANE_SHOTS naming a folder and a display (Xvfb): the room at
    // the screen's size after the switch to weeks at a Wednesday, for a
    // person to look at. Checks what the row above checks; skipped otherwise.
    void shotOfWeeksAtAWednesday()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("pictures only with KELVANE_SHOTS and a display");
        serveDays(600300);
        RoomFixture room;
        QVERIFY(room.build(false));
        // The style sheet belongs to the whole application, not to this room, so it is put back at
        // the end.
        QVERIFY(RoomFixture::useSkin(1));
        HistroyPage *page = room.page;
        const QSize screen = QGuiApplication::primaryScreen()->size();
        room.window->setGeometry(QRect(QPoint(0, 0), screen));
        room.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        ChartView *view = page->chartServiceObject()->view(QStringLiteral("history_main"));
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600300"), QStringLiteral("2024-01-31")));
        QTRY_COMPARE_WITH_TIMEOUT(view->lastBarDate(), QStringLiteral("2024-01-31"), 10000);
        page->periodActions.at(PeriodWeek)->trigger();
        // The bar count tells weeks from days, since both end on 01-31: the served days up to then
        // number 43, the weeks 9.
        QTRY_VERIFY_WITH_TIMEOUT(view->barCount() == 9, 10000);
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-31"));
        QVERIFY(nothingAfter(view, QStringLiteral("2024-01-31")));
        QVERIFY(prompts->calls().isEmpty());
        QTest::qWait(200); // the picture only
        QDir().mkpath(dir);
        room.window->grab().save(
            QDir(dir).filePath(QStringLiteral("room-week-at-wednesday-%1x%2.png").arg(screen.width()).arg(screen.height())));
        RoomFixture::useSkin(-1);
    }

    // A case or a limit-up row dated on a day without trading shows the
    // stock up to the day before it, no later day and no box.
    void aStockShownAtADate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("shown");
        // Saturday the 27th has no bar, so the chart must end on Friday the 26th; the second row
        // is the plain case where both dates agree.
        QTest::newRow("a Saturday") << "2024-01-27" << "2024-01-26";
        QTest::newRow("a trading day") << "2024-01-31" << "2024-01-31";
    }
    void aStockShownAtADate()
    {
        QFETCH(QString, date);
        QFETCH(QString, shown);
        serveDays(600300);
        RoomFixture room;
        QVERIFY(room.build(false));
        HistroyPage *page = room.page;
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        ChartView *view = page->chartServiceObject()->view(QStringLiteral("history_main"));
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        page->showStockAtDate(QStringLiteral("600300"), QStringLiteral("甲"), date);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        QCOMPARE(view->lastBarDate(), shown);
        QVERIFY(nothingAfter(view, date));
        // The server holds days up to 2024-02-09, so a chart ending in January must not count as
        // being at the latest bars.
        QVERIFY(!view->isShowingLatest());
        QVERIFY(prompts->calls().isEmpty());
    }

    // Compare mode: the second stock, suspended on the day the first steps
    // onto, stands on its day before and shows no later one.
    void theComparedStockSuspendedOnTheDay()
    {
        serveDays(600300);
        serveDays(600301, {QStringLiteral("2024-01-31")});
        RoomFixture room;
        QVERIFY(room.build(false));
        HistroyPage *page = room.page;
        // Compare mode comes first, so that each view keeps the stock its own command gives it.
        page->setViewMode(2, false);
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        ChartView *main = page->chartServiceObject()->view(QStringLiteral("history_main"));
        ChartView *sub = page->chartServiceObject()->view(QStringLiteral("history_sub"));
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600300"), QStringLiteral("2024-01-30")));
        ChartCmd second = RoomFixture::showCommand(QStringLiteral("600301"), QStringLiteral("2024-01-30"));
        second.name = QStringLiteral("乙");
        page->handleChartCommand(QStringLiteral("history_sub"), second);
        // Both dates are the same, so the second view's code is checked too: the date alone would
        // not show which stock it holds.
        QTRY_VERIFY_WITH_TIMEOUT(main->lastBarDate() == QLatin1String("2024-01-30")
                                     && sub->code() == QLatin1String("600301")
                                     && sub->lastBarDate() == QLatin1String("2024-01-30"),
                                 10000);
        const int answered = ready.size();

        // The main view steps to the 31st at once from bars it already has; the second view is
        // loaded anew for that day and so needs a wait.
        page->compareStep(1, QStringLiteral("history_main"));
        QCOMPARE(main->lastBarDate(), QStringLiteral("2024-01-31"));
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), answered + 1, 10000); // the follower's load at the day
        // 600301 has no bar on the 31st, so the last one not after it is the 30th, where it
        // already stood.
        QCOMPARE(sub->lastBarDate(), QStringLiteral("2024-01-30"));
        QVERIFY(nothingAfter(sub, QStringLiteral("2024-01-31")));
        QVERIFY(prompts->calls().isEmpty());
    }
};

// Both Q_OBJECT classes are defined in a .cpp file, so their moc output has to be included here,
// after the definitions.
KELVANE_TEST(ChartPairTest)
KELVANE_TEST(RealPairTest)
#include "tst_chartpair.moc"
