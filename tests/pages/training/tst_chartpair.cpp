#include "testmain.h"

#include "chartservice.h"
#include "chartview.h"
#include "fakebarserver.h"
#include "globals.h"
#include "histroypage.h"
#include "marketdatacenter.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QAction>
#include <QDate>
#include <QTest>

namespace {

ChartCmd showCommand(const QString &code, const QString &date)
{
    ChartCmd cmd;
    cmd.code = code;
    cmd.name = QStringLiteral("浦发银行");
    cmd.date = date;
    cmd.command = QStringLiteral("SHOW_HISTORY");
    return cmd;
}

} // namespace

// The chart pair: reloads, periods travelling between the two views, the
// period bar keeping each view's replay date, load-more and the header feed.
class ChartPairTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RoomFixture> room;
    HistroyPage *page = nullptr;

    void choosePeriod(int id) { page->periodActions.at(id)->trigger(); }

private slots:
    void init()
    {
        room = std::make_unique<RoomFixture>();
        QVERIFY(room->buildWithDays(30));
        page = room->page;
    }
    void cleanup()
    {
        room.reset();
        page = nullptr;
    }

    void createdViewsAreSetUp()
    {
        QVERIFY(room->main()->calls.contains(QStringLiteral("setMinVisibleCount 80")));
        QVERIFY(room->sub()->calls.contains(QStringLiteral("setWatermarkEnabled 0")));
        QVERIFY(!room->main()->calls.contains(QStringLiteral("setWatermarkEnabled 0")));
        QVERIFY(room->main()->calls.contains(QStringLiteral("setTheme 0"))); // the dark skin
        QCOMPARE(page->periodIndexByView.value(QStringLiteral("history_sub")), int(PeriodDay));
    }

    void reloadAppliesTheDateOnce()
    {
        RecordingPairView *main = room->main();
        room->window->show();
        page->requestChartReload(true); // no stock yet: nothing to load
        QVERIFY(main->callsOf(QStringLiteral("backToLatest")).isEmpty());
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        page->anchorDates.insert(QStringLiteral("history_main"), QStringLiteral("2024-01-10"));
        page->requestChartReload(true);
        QCOMPARE(main->callsOf(QStringLiteral("jumpToDate")), QStringList{QStringLiteral("jumpToDate 2024-01-10")});
        QVERIFY(main->calls.contains(QStringLiteral("setRealtimeRequestMode 0")));
        page->requestChartReload(true); // loaded already
        QCOMPARE(main->callsOf(QStringLiteral("jumpToDate")).size(), 1);
    }

    void dayToWeekAfterSteppingBackKeepsTheDate()
    {
        RecordingPairView *main = room->main();
        page->handleChartCommand(QStringLiteral("history_main"),
                                 showCommand(QStringLiteral("600000"), QStringLiteral("2024-02-01")));
        page->stepReplay(-3);
        QCOMPARE(main->lastBarDate(), QStringLiteral("2024-01-29"));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-29"));
        main->calls.clear();
        choosePeriod(PeriodWeek);
        QCOMPARE(main->calls, QStringList({QStringLiteral("switchPeriod 6"), QStringLiteral("jumpToDate 2024-01-29")}));
        QCOMPARE(page->periodIndexByView.value(QStringLiteral("history_main")), int(PeriodWeek));

        // A view at the latest bars stays there.
        page->anchorDates.remove(QStringLiteral("history_main"));
        main->calls.clear();
        choosePeriod(PeriodDay);
        QCOMPARE(main->calls, QStringList({QStringLiteral("switchPeriod 5"), QStringLiteral("backToLatest")}));
    }

    void compareModeMirrorsAPeriodExactlyOnce()
    {
        page->viewMode = 2;
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        main->changePeriod(QStringLiteral("user"), PeriodM15);
        QCOMPARE(sub->callsOf(QStringLiteral("setPeriod")), QStringList{QStringLiteral("setPeriod 2")});
        QVERIFY(main->callsOf(QStringLiteral("setPeriod")).isEmpty());
        sub->changePeriod(QStringLiteral("user"), PeriodM60);
        QCOMPARE(main->callsOf(QStringLiteral("setPeriod")), QStringList{QStringLiteral("setPeriod 4")});
        QCOMPARE(sub->callsOf(QStringLiteral("setPeriod")).size(), 1);
        QVERIFY(!page->periodSyncGuard);

        // The period bar switches both, each at its own date.
        page->anchorDates.insert(QStringLiteral("history_sub"), QStringLiteral("2024-01-05"));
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
        main->setSymbol(QStringLiteral("600000"), QString());
        sub->setSymbol(QStringLiteral("600000"), QString());
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        main->calls.clear();
        sub->calls.clear();
        choosePeriod(PeriodM15);
        QVERIFY(main->calls.isEmpty());
        // Same stock, main view at the latest bars: the sub view goes there too.
        QCOMPARE(sub->calls, QStringList({QStringLiteral("switchPeriod 2"), QStringLiteral("backToLatest")}));

        // Main view replaying: the sub view jumps to its shown day.
        page->anchorDates.insert(QStringLiteral("history_main"), QStringLiteral("2024-01-20"));
        main->jumpToDate(QStringLiteral("2024-01-19"));
        sub->calls.clear();
        choosePeriod(PeriodM30);
        QCOMPARE(sub->calls, QStringList({QStringLiteral("switchPeriod 3"), QStringLiteral("jumpToDate 2024-01-19")}));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_sub")), QStringLiteral("2024-01-19"));
        QVERIFY(page->loadedViews.contains(QStringLiteral("history_sub")));
    }

    void futureMinutesAreMirroredOnce()
    {
        page->viewMode = 1;
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        const KLineList minutes(3);
        emit main->futureMinutesAppended(QStringLiteral("history_main"), QStringLiteral("600000"), minutes);
        // The sub view took the stock and the minutes; nothing came back.
        QCOMPARE(sub->code(), QStringLiteral("600000"));
        QCOMPARE(sub->callsOf(QStringLiteral("appendMinuteBars")), QStringList{QStringLiteral("appendMinuteBars 3")});
        QVERIFY(main->callsOf(QStringLiteral("appendMinuteBars")).isEmpty());
        emit main->futureMinutesAppended(QStringLiteral("history_main"), QStringLiteral("000001"), minutes);
        QCOMPARE(sub->callsOf(QStringLiteral("appendMinuteBars")).size(), 1);
    }

    void loadMoreAsksForMoreEachTime()
    {
        wjfRealtimeEnabled = true;
        ChartPageState state;
        state.code = QStringLiteral("SH600000");
        state.period = QStringLiteral("1d");
        state.largestAnswer = 420;
        page->chartStates.insert(QStringLiteral("history_main"), state);
        RecordingPairView *main = room->main();

        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main")); // pending: nothing sent
        QCOMPARE(room->wjfRequests, QStringList{QStringLiteral("SH600000|1d|chart_load_more|840")});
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
        QCOMPARE(main->callsOf(QStringLiteral("cancelLoadMore")).size(), 1);

        // Sent, but no answer comes: the time-out frees it.
        room->wjfRequestsGoOut = true;
        page->setLoadMoreTimeout(30);
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        QCOMPARE(room->wjfRequests.size(), 2);
        QVERIFY(page->chartStates.value(QStringLiteral("history_main")).loadMorePending);
        QTRY_VERIFY(!page->chartStates.value(QStringLiteral("history_main")).loadMorePending);
        QCOMPARE(main->callsOf(QStringLiteral("cancelLoadMore")).size(), 2);
        emit main->wjfLoadMoreRequested(QStringLiteral("history_main"));
        QCOMPARE(room->wjfRequests.size(), 3);
        QCOMPARE(room->wjfRequests.last(), QStringLiteral("SZ000001|5m|chart_load_more|840"));

        // An answer in time: its time-out changes nothing later.
        page->finishLoadMore(QStringLiteral("history_main"), 840);
        QTest::qWait(60);
        QCOMPARE(main->callsOf(QStringLiteral("cancelLoadMore")).size(), 2);
    }

    void currentStock()
    {
        RecordingPairView *main = room->main();
        main->setSymbol(QStringLiteral("600000"), QStringLiteral(" 浦发银行 "));
        room->sub()->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        chartCmdWindowId.clear();
        QCOMPARE(page->currentCode(), QStringLiteral("600000"));
        QCOMPARE(page->currentName(), QStringLiteral("浦发银行"));
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        QCOMPARE(page->currentCode(), QStringLiteral("000001"));
    }

    void staleHeaderUpdatesAreDropped()
    {
        page->realtimeMode = true;
        page->openStock(QStringLiteral("000001"), QStringLiteral("平安银行"), QString());
        QVERIFY(page->headerCodePending);
        QCOMPARE(page->pendingHeaderCode, QStringLiteral("000001"));
        emit room->main()->latestDailyChanged(QStringLiteral("history_main"), QStringLiteral("600000"),
                                              QStringLiteral("浦发银行"), 10, 0.1, 1);
        QVERIFY(page->headerCodePending);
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
    std::unique_ptr<ScriptedPrompts> prompts;

private slots:
    void initTestCase() { QVERIFY(!StockDbFixture::create(TestSupport::programDir(), false).isEmpty()); }
    void init()
    {
        MarketDataCenter::resetInstance();
        server = std::make_unique<FakeBarServer>();
        QVERIFY(server->listen());
        MarketDataCenter *mdc = MarketDataCenter::instance();
        mdc->setInFlightTimeout(3000);
        mdc->setRetryDelays(20, 200);
        mdc->setConnectTimeout(500);
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), server->port());
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        prompts.reset();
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
        page->handleChartCommand(QStringLiteral("history_main"), cmd);
        QTRY_COMPARE_WITH_TIMEOUT(view->lastBarDate(), QStringLiteral("2024-01-05"), 3000);

        page->stepReplay(-3);
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-02"));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-02"));

        page->periodActions.at(PeriodWeek)->trigger();
        QCOMPARE(view->periodId(), int(PeriodWeek));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-02"));
        // The week of the replay date ends on it, not on the latest day.
        QTRY_COMPARE_WITH_TIMEOUT(view->lastBarDate(), QStringLiteral("2024-01-02"), 3000);
        QVERIFY(!view->isShowingLatest());
        QVERIFY(prompts->calls().isEmpty());
    }
};

KELVANE_TEST(ChartPairTest)
KELVANE_TEST(RealPairTest)
#include "tst_chartpair.moc"
