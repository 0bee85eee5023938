#include "testmain.h"
#include "barserverrig.h"

#include "chartservice.h"
#include "clock.h"
#include "daybars.h"
#include "chartview.h"
#include "fakebarserver.h"
#include "globals.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "replaymarket.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "timeaxiswidget.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Where a view's chart ends, as the data it shows holds it: "yyyy-MM-dd"
// for a day or longer bar of whole days, with " HH:mm" for a minute bar or a
// bar that holds only the start of its last day; empty without bars.
QString shownEnd(const ChartView *view)
{
    const KLineList &shown = view->chartWidget()->shownBarList();
    return shown.isEmpty() ? QString() : ReplayMarket::dataEnd(shown.last(), view->periodId());
}

// The market's days as the 网际风 channel gives them to the room.
KLineList dayBars()
{
    KLineList days;
    for (const QDate &d : ReplayMarket::tradingDays()) {
        ChartShow::KLineData bar;
        bar.date = d.toString(QStringLiteral("yyyy-MM-dd"));
        bar.time = QStringLiteral("00:00");
        bar.timeKey = d.year() * 10000 + d.month() * 100 + d.day();
        bar.open = bar.high = bar.low = bar.close = 10;
        bar.volume = ReplayMarket::MinutesADay;
        days << bar;
    }
    return days;
}

float shownHigh(const ChartView *view)
{
    float high = 0;
    for (const ChartShow::KLineData &bar : view->chartWidget()->shownBarList())
        high = std::max(high, bar.high);
    return high;
}

} // namespace

// A replay steps on and shows only its past, on the room's real pair and
// chart views with the fake bar server, which ends a history load at its
// date as the market's server does: the moment a stepped view hands on is
// the moment its data is complete at (a day made of its first minutes is
// not the whole day); a request a new load makes moot goes whole; a view
// handed a moment while its load is on its way hands on that moment; a
// source switch leaves no view waiting on the source switched off.
class ReplayStepTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RoomFixture> room;
    HistroyPage *page = nullptr;
    ChartView *main = nullptr;
    ChartView *sub = nullptr;

    void show(const QString &viewId, const QString &code, const QString &date, const QString &period)
    {
        page->handleChartCommand(viewId, RoomFixture::showCommand(code, date, period));
    }
    // 股票比对 of two stocks on days: the lower chart on 600301 at subDate
    // (no stock when empty), then the upper one on 600300 at mainDate.
    bool compareAt(const QString &subDate, const QString &mainDate)
    {
        page->setViewMode(2, false);
        if (!subDate.isEmpty()) {
            page->onFocusedChartChanged(QStringLiteral("history_sub"));
            show(QStringLiteral("history_sub"), QStringLiteral("600301"), subDate, QStringLiteral("DAY"));
            if (!settled())
                return false;
            page->onFocusedChartChanged(QStringLiteral("history_main"));
        }
        show(QStringLiteral("history_main"), QStringLiteral("600300"), mainDate, QStringLiteral("DAY"));
        return settled();
    }
    // Waits until no view of the pair waits for bars.
    bool settled()
    {
        return QTest::qWaitFor(
            [&] {
                return !main->awaitsBars() && !sub->awaitsBars();
            },
            10000);
    }

private slots:
    void initTestCase() { QVERIFY(!StockDbFixture::create(TestSupport::programDir(), false).isEmpty()); }
    void init()
    {
        server = TestSupport::listeningBarServer(30000);
        QVERIFY(server);
        server->setAnchorsEndHistory(true);
        ReplayMarket::serve(*server, 600300);
        ReplayMarket::serve(*server, 600301);
        prompts = std::make_unique<ScriptedPrompts>();
        room = std::make_unique<RoomFixture>();
        QVERIFY(room->build(false));
        page = room->page;
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        page->requestChartReload(false); // the room loads its views from now on
        main = page->chartServiceObject()->view(QStringLiteral("history_main"));
        sub = page->chartServiceObject()->view(QStringLiteral("history_sub"));
    }
    void cleanup()
    {
        room.reset();
        prompts.reset();
        MarketDataCenter::resetInstance();
        server.reset();
        wjfRealtimeEnabled = false;
        Clock::pin(QDateTime());
    }

    // A day replay stands on 2024-01-29, the end of its history; 快进 asks
    // for the next ten minutes, which make a day bar of 2024-01-30 09:31 ..
    // 09:40. Every road that takes the replay's moment from it stops there,
    // never at the close (the afternoon rose to 12.00). Without the step
    // they stop at 2024-01-29.
    void aPartOfADayIsHandedOnAsItsMinutes_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1分") << "M1" << true << "2024-01-30 09:40";
        QTest::newRow("周") << "week" << true << "2024-01-29";
        QTest::newRow("个股") << "wizard" << true << "2024-01-29";
        QTest::newRow("多周期 lower chart to 1分") << "multi" << true << "2024-01-30 09:40";
        QTest::newRow("1分, not stepped") << "M1" << false << "2024-01-29";
        QTest::newRow("周, not stepped") << "week" << false << "2024-01-29";
        QTest::newRow("个股, not stepped") << "wizard" << false << "2024-01-29";
        QTest::newRow("多周期 lower chart to 1分, not stepped") << "multi" << false << "2024-01-29";
    }
    void aPartOfADayIsHandedOnAsItsMinutes()
    {
        QFETCH(QString, road);
        QFETCH(bool, stepped);
        QFETCH(QString, shown);
        const bool multi = road == QLatin1String("multi");
        if (multi)
            page->setViewMode(1, false);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("DAY"));
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), QStringLiteral("2024-01-29"));
        if (stepped) {
            QSignalSpy appended(main, &ChartView::futureMinutesAppended);
            page->stepReplay(10);
            QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
            QCOMPARE(shownEnd(main), QStringLiteral("2024-01-30 09:40"));
        }
        ChartView *target = main;
        if (road == QLatin1String("M1")) {
            page->periodActions.at(PeriodM1)->trigger();
        } else if (road == QLatin1String("week")) {
            page->periodActions.at(PeriodWeek)->trigger();
        } else if (road == QLatin1String("wizard")) {
            page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600301"), QStringLiteral("乙"), QString());
            QCOMPARE(main->code(), QStringLiteral("600301"));
        } else {
            target = sub;
            page->onFocusedChartChanged(QStringLiteral("history_sub"));
            page->periodActions.at(PeriodM1)->trigger();
            QCOMPARE(sub->periodId(), int(PeriodM1));
        }
        QVERIFY(settled());
        QCOMPARE(shownEnd(target), shown);
        QVERIFY2(shownHigh(target) < 11.f, qPrintable(QString::number(shownHigh(target))));
        QVERIFY(prompts->calls().isEmpty());
    }

    // A five-minute replay at the end of its history steps one minute on:
    // its new bar holds 09:31 only, and 1分 stops there, not at the 09:35
    // its bar is named by.
    void aPartOfABucketIsHandedOnAsItsMinutes_data()
    {
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stepped") << true << "2024-01-30 09:31";
        QTest::newRow("not stepped") << false << "2024-01-29";
    }
    void aPartOfABucketIsHandedOnAsItsMinutes()
    {
        QFETCH(bool, stepped);
        QFETCH(QString, shown);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("MIN5"));
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), QStringLiteral("2024-01-29"));
        if (stepped) {
            QSignalSpy appended(main, &ChartView::futureMinutesAppended);
            page->stepReplay(1);
            QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
            QCOMPARE(shownEnd(main), QStringLiteral("2024-01-30 09:31"));
        }
        page->periodActions.at(PeriodM1)->trigger();
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), shown);
    }

    // A step past the end of the history waits for its minutes; another
    // stock shown meanwhile (or the same one again) drops that request
    // whole, and the next step at the end of the new history asks again.
    // The control switches after the answer came.
    void aSwitchedStockStepsOn_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("beforeTheAnswer");
        QTest::newRow("another stock, before the answer") << "600301" << QString() << true;
        QTest::newRow("the same stock again, before the answer") << "600300" << QString() << true;
        QTest::newRow("another period, before the answer") << "600300" << "WEEK" << true;
        QTest::newRow("another stock, after the answer") << "600301" << QString() << false;
    }
    void aSwitchedStockStepsOn()
    {
        QFETCH(QString, code);
        QFETCH(QString, period);
        QFETCH(bool, beforeTheAnswer);
        const QString day = QStringLiteral("2024-01-05");
        show(QStringLiteral("history_main"), QStringLiteral("600300"), day, QStringLiteral("DAY"));
        QVERIFY(settled());
        QCOMPARE(main->lastBarDate(), day);
        server->setSilent(beforeTheAnswer);
        const int asked = server->requests().size();
        page->stepReplay(1);
        QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), asked + 1, 10000);
        QCOMPARE(int(server->requests().last().count), -1);
        if (!beforeTheAnswer)
            QTRY_COMPARE_WITH_TIMEOUT(main->lastBarDate(), QStringLiteral("2024-01-08"), 10000);

        // The minutes asked for (if still to come), then the new load.
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        show(QStringLiteral("history_main"), code, day, period);
        server->setSilent(false);
        server->answerPending();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), beforeTheAnswer ? 2 : 1, 10000);
        QCOMPARE(main->code(), code);
        QCOMPARE(main->lastBarDate(), day);

        const int before = server->requests().size();
        page->stepReplay(1);
        QTRY_COMPARE_WITH_TIMEOUT(main->lastBarDate(), QStringLiteral("2024-01-08"), 10000);
        QCOMPARE(server->requests().size(), before + 1);
        QCOMPARE(int(server->requests().last().count), -1);
        QCOMPARE(server->requests().last().times, 20240105u);
    }

    // A step past the end of the history waits for its minutes; the user
    // steps back before they come. They come, and go: the replay stays
    // where it was stepped back to. The control waits for them.
    void aStepBackDropsTheMinutesAskedBeforeIt_data()
    {
        QTest::addColumn<bool>("stepBack");
        QTest::addColumn<QString>("moment");
        QTest::newRow("stepped back before the answer") << true << "2024-01-26";
        QTest::newRow("no step back") << false << "2024-01-30 09:31";
    }
    void aStepBackDropsTheMinutesAskedBeforeIt()
    {
        QFETCH(bool, stepBack);
        QFETCH(QString, moment);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("DAY"));
        QVERIFY(settled());
        server->setSilent(true);
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        page->stepReplay(1);
        if (stepBack)
            page->stepReplay(-1);
        server->setSilent(false);
        server->answerPending();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        QVERIFY(settled());
        QCOMPARE(main->cursorTime(), moment);
        QCOMPARE(shownEnd(main), moment);
    }

    // 多周期 on days, the lower chart of few bars: a step from 2024-01-25
    // past the end of the history sends the lower chart to 2024-01-29 by a
    // new load and asks for the next day's minutes. The minutes come before
    // that load and are not put on the bars it leaves: the lower chart
    // stands at 2024-01-29. The control steps within the history.
    void theLowerChartMidLoadTakesNoMinutes_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("subEnd");
        QTest::newRow("past the end") << 10 << "2024-01-29";
        QTest::newRow("within the history") << 1 << "2024-01-26";
    }
    void theLowerChartMidLoadTakesNoMinutes()
    {
        QFETCH(int, steps);
        QFETCH(QString, subEnd);
        page->setViewMode(1, false);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("DAY"));
        QVERIFY(settled());
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        page->periodActions.at(PeriodDay)->trigger();
        QVERIFY(settled());
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        page->stepReplay(-2);
        QVERIFY(settled());
        QCOMPARE(main->cursorTime(), QStringLiteral("2024-01-25"));
        QCOMPARE(sub->cursorTime(), QStringLiteral("2024-01-25"));
        page->stepReplay(steps);
        QVERIFY(settled());
        QCOMPARE(shownEnd(sub), subEnd);
        QCOMPARE(sub->cursorTime(), subEnd);
    }

    // 股票比对 on five minutes: the lower chart steps past the end of its
    // history and waits for its minutes; the upper one then steps back, and
    // the lower chart, placed at its moment, leaves the minutes too. The
    // control: the lower chart asked for nothing.
    void theComparedChartPlacedDropsTheMinutesItAsked_data()
    {
        QTest::addColumn<bool>("subStepped");
        QTest::newRow("the lower chart asked") << true;
        QTest::newRow("the lower chart asked nothing") << false;
    }
    void theComparedChartPlacedDropsTheMinutesItAsked()
    {
        QFETCH(bool, subStepped);
        page->setViewMode(2, false);
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        show(QStringLiteral("history_sub"), QStringLiteral("600301"), QStringLiteral("2024-01-29"),
             QStringLiteral("MIN5"));
        QVERIFY(settled());
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("MIN5"));
        QVERIFY(settled());
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        if (subStepped) {
            server->setSilent(true);
            page->compareStep(1, QStringLiteral("history_sub"));
            QVERIFY(sub->awaitsBars());
            QVERIFY(!main->awaitsBars());
        }
        page->compareStep(-1, QStringLiteral("history_main"));
        QCOMPARE(main->cursorTime(), QStringLiteral("2024-01-29 14:55"));
        QCOMPARE(sub->cursorTime(), QStringLiteral("2024-01-29 14:55"));
        if (subStepped) {
            server->setSilent(false);
            server->answerPending();
            QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        }
        QVERIFY(settled());
        QCOMPARE(sub->cursorTime(), QStringLiteral("2024-01-29 14:55"));
        QCOMPARE(shownEnd(sub), QStringLiteral("2024-01-29 14:55"));
    }

    // 多周期: the day chart steps back past what the lower chart holds, which
    // loads the day; the room is shown again before that load is answered
    // and gives the lower chart its stock again. The load still lands: the
    // lower chart never stays on the later bars it showed. The control
    // reloads after the answer.
    void theSameStockAgainKeepsItsLoad_data()
    {
        QTest::addColumn<bool>("beforeTheAnswer");
        QTest::newRow("before the answer") << true;
        QTest::newRow("after the answer") << false;
    }
    void theSameStockAgainKeepsItsLoad()
    {
        QFETCH(bool, beforeTheAnswer);
        sub->setPeriod(PeriodM5);
        page->setViewMode(1, false);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("DAY"));
        QVERIFY(settled());
        QCOMPARE(sub->cursorTime(), QStringLiteral("2024-01-29"));
        QCOMPARE(sub->barCount(), 420); // 2024-01-17 .. 29
        server->setSilent(beforeTheAnswer);
        page->stepReplay(-10);
        QCOMPARE(main->cursorTime(), QStringLiteral("2024-01-15"));
        if (!beforeTheAnswer)
            QVERIFY(settled());
        page->reloadChartPair();
        server->setSilent(false);
        server->answerPending();
        QVERIFY(settled());
        QCOMPARE(shownEnd(sub), QStringLiteral("2024-01-15"));
        QCOMPARE(sub->cursorTime(), QStringLiteral("2024-01-15"));
    }

    // 股票比对: the other chart goes to the moment of the one stepped or
    // aligned to, which its loaded bars do not reach; its load is answered
    // later (from the cache too), and the room keeps the moment it was sent
    // to, not the place it left. A reload from the kept moments shows it
    // there.
    void theOtherChartKeepsTheMomentItWasSentTo_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("date");
        QTest::newRow("compare step") << "step" << "2024-02-05";
        QTest::newRow("对齐股票") << "align" << "2024-02-02";
    }
    void theOtherChartKeepsTheMomentItWasSentTo()
    {
        QFETCH(QString, road);
        QFETCH(QString, date);
        QVERIFY(compareAt(QStringLiteral("2024-01-19"), QStringLiteral("2024-01-19")));
        QCOMPARE(sub->code(), QStringLiteral("600301"));
        QCOMPARE(sub->cursorTime(), QStringLiteral("2024-01-19"));
        // The upper chart alone goes on to 2024-02-02, with later days loaded.
        main->jumpToDate(QStringLiteral("2024-02-09"));
        QVERIFY(settled());
        main->stepBars(-5);
        page->anchorDates.insert(QStringLiteral("history_main"), main->cursorTime());
        QCOMPARE(main->cursorTime(), QStringLiteral("2024-02-02"));
        if (road == QLatin1String("step"))
            page->compareStep(1, QStringLiteral("history_main"));
        else
            page->alignCompareViews();
        QCOMPARE(main->cursorTime(), date);
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_sub")), date);
        QVERIFY(settled());
        QCOMPARE(sub->cursorTime(), date);
        page->loadViewIfNeeded(QStringLiteral("history_sub"), true);
        QVERIFY(settled());
        QCOMPARE(sub->cursorTime(), date);
    }

    // 股票比对: a pool's chart command with a period puts the other stock on
    // that period too, and it loads its bars of it where it stood, never
    // keeping the old period's bars under the new one. Without a period
    // the other stock stays as it was (the control).
    void theOtherStockTakesTheCommandsPeriod_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("subPeriod");
        QTest::newRow("周") << "WEEK" << int(PeriodWeek);
        QTest::newRow("no period") << QString() << int(PeriodDay);
    }
    void theOtherStockTakesTheCommandsPeriod()
    {
        QFETCH(QString, period);
        QFETCH(int, subPeriod);
        QVERIFY(compareAt(QStringLiteral("2024-01-19"), QStringLiteral("2024-01-19")));
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-19"), period);
        QVERIFY(settled());
        QCOMPARE(sub->code(), QStringLiteral("600301"));
        QCOMPARE(sub->periodId(), subPeriod);
        QVERIFY(sub->barCount() > 0);
        QCOMPARE(sub->cutBars().size(), sub->barCount());
        QCOMPARE(shownEnd(sub), QStringLiteral("2024-01-19"));
    }

    // 股票比对 with a lower chart that has no stock yet (a pool's command
    // shows only the upper one): a step and 对齐股票 leave it alone, no box
    // says it has no stock. The control compares two stocks.
    void aChartWithoutAStockIsLeftAlone_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("subHasAStock");
        QTest::newRow("compare step") << "step" << false;
        QTest::newRow("对齐股票") << "align" << false;
        QTest::newRow("compare step, two stocks") << "step" << true;
        QTest::newRow("对齐股票, two stocks") << "align" << true;
    }
    void aChartWithoutAStockIsLeftAlone()
    {
        QFETCH(QString, road);
        QFETCH(bool, subHasAStock);
        QVERIFY(compareAt(subHasAStock ? QStringLiteral("2024-02-09") : QString(), QStringLiteral("2024-02-09")));
        QCOMPARE(sub->code().isEmpty(), !subHasAStock);
        if (road == QLatin1String("step")) {
            page->stepReplay(-1);
        } else {
            main->stepBars(-1);
            page->alignCompareViews();
        }
        QVERIFY(settled());
        QCOMPARE(main->cursorTime(), QStringLiteral("2024-02-08"));
        QVERIFY2(prompts->calls().isEmpty(), qPrintable(prompts->calls().isEmpty() ? QString() : prompts->calls().first().text));
        QCOMPARE(sub->cursorTime(), subHasAStock ? QStringLiteral("2024-02-08") : QString());
    }

    // 股票比对 shown again (the room made current) gives a lower chart
    // without a stock the upper one's, at the replay's moment, not at the
    // latest bars; a lower chart with a stock of its own followed the step
    // and stays there (the control).
    void theComparedChartShownAgainStaysInTheReplay_data()
    {
        QTest::addColumn<bool>("subHasAStock");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no stock below") << false << "2024-02-05";
        QTest::newRow("a stock below") << true << "2024-02-05";
    }
    void theComparedChartShownAgainStaysInTheReplay()
    {
        QFETCH(bool, subHasAStock);
        QFETCH(QString, shown);
        QVERIFY(compareAt(subHasAStock ? QStringLiteral("2024-01-19") : QString(), QStringLiteral("2024-02-09")));
        page->stepReplay(-4);
        QCOMPARE(main->cursorTime(), QStringLiteral("2024-02-05"));
        page->reloadChartPair();
        QVERIFY(settled());
        QVERIFY(!sub->code().isEmpty());
        QCOMPARE(shownEnd(sub), shown);
    }

    // A trade of the replay's future is not marked, on the cursor's own bar
    // neither: a day made of 09:31 .. 09:40 marks the trade of 09:35 and not
    // the one of 14:00. Without the step the whole day of 2024-01-29 marks
    // its trade of 14:00 (the control).
    void aTradeAfterTheMomentIsNotMarked_data()
    {
        QTest::addColumn<bool>("stepped");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("a day of ten minutes") << true << QStringList{"2024-01-29 14:00", "2024-01-30 09:35"};
        QTest::newRow("a whole day") << false << QStringList{"2024-01-29 14:00"};
    }
    void aTradeAfterTheMomentIsNotMarked()
    {
        QFETCH(bool, stepped);
        QFETCH(QStringList, marked);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("DAY"));
        QVERIFY(settled());
        QVector<TradeMark> marks;
        for (const QDateTime &at : {QDateTime(QDate(2024, 1, 29), QTime(14, 0)), QDateTime(QDate(2024, 1, 30), QTime(9, 35)),
                                    QDateTime(QDate(2024, 1, 30), QTime(14, 0))}) {
            TradeMark mark;
            mark.time = at.toSecsSinceEpoch();
            mark.price = 10;
            mark.quantity = 100;
            marks << mark;
        }
        main->setTradeRecords(marks);
        if (stepped) {
            QSignalSpy appended(main, &ChartView::futureMinutesAppended);
            page->stepReplay(10);
            QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
        }
        QStringList shownTrades;
        for (const TradeMarker &marker : main->chartWidget()->tradeMarkerList()) {
            for (const TradeMark &mark : marker.trades)
                shownTrades << Clock::fromSecs(mark.time).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
        shownTrades.sort();
        QCOMPARE(shownTrades, marked);
    }

    // A replay stepped past the end of its history shows every bar it
    // holds, no cursor on the chart; it names no time right of its last bar:
    // any there is one the replay has not reached. After 最新 the chart is
    // live and names the times to come (the control).
    void aReplaysAxisNamesNoTimeToCome_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("latest");
        QTest::newRow("five minutes, a replay") << "MIN5" << false;
        QTest::newRow("five minutes, 最新") << "MIN5" << true;
    }
    void aReplaysAxisNamesNoTimeToCome()
    {
        QFETCH(QString, period);
        QFETCH(bool, latest);
        room->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room->window.get()));
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"), period);
        QVERIFY(settled());
        if (latest) {
            page->jumpToLatest();
        } else {
            page->stepReplay(1);
            QTRY_COMPARE_WITH_TIMEOUT(main->cursorTime(), QStringLiteral("2024-01-30 09:31"), 10000);
        }
        QVERIFY(settled());
        KChartWidget *chart = main->chartWidget();
        QVERIFY(!chart->isLimited());
        const int c = chart->barCount();
        chart->setViewState(c - 40, 80, 40); // forty blank slots right of the last bar
        int past = 0;
        for (const TimeAxisFrame::Label &label : main->timeAxisWidget()->frame().labels) {
            if (label.index >= c)
                ++past;
        }
        QCOMPARE(past > 0, latest);
    }

    // A year chart switched to 1分 keeps showing its year bars until the
    // minutes come: meanwhile it names no day of them read as minute bars
    // (a year bar's day key read as a packed minute date was 1990-09-20),
    // in a replay and in 实时. Its moment in a replay is the one it was
    // sent to.
    void aViewMidLoadNamesNoDayOfTheBarsItLeft_data()
    {
        QTest::addColumn<bool>("realtime");
        QTest::addColumn<QString>("moment");
        QTest::newRow("replay") << false << "2024-01-29";
        QTest::newRow("实时") << true << QString();
    }
    void aViewMidLoadNamesNoDayOfTheBarsItLeft()
    {
        QFETCH(bool, realtime);
        QFETCH(QString, moment);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-01-29"),
             QStringLiteral("YEAR"));
        QVERIFY(settled());
        if (realtime) {
            page->setRealtimeMode(true);
            QVERIFY(settled());
        }
        QCOMPARE(main->lastBarDate().left(4), QStringLiteral("2024"));
        server->setSilent(true);
        page->periodActions.at(PeriodM1)->trigger();
        QCOMPARE(main->lastBarDate(), QString());
        QCOMPARE(main->cursorTime(), moment);
        server->setSilent(false);
        server->answerPending();
        QVERIFY(settled());
        QCOMPARE(main->lastBarDate().left(4), QStringLiteral("2024"));
    }

    // In 实时, 盘中更新's minutes of a new day reach a one-minute view the
    // user stepped back, which stays where it was stepped; the control
    // takes no step and shows them.
    void aLiveMinuteBatchKeepsTheStepBack_data()
    {
        QTest::addColumn<int>("stepsBack");
        QTest::addColumn<QString>("moment");
        QTest::newRow("stepped back") << 5 << "2024-02-09 14:55";
        QTest::newRow("no step") << 0 << "2024-02-12 09:33";
    }
    void aLiveMinuteBatchKeepsTheStepBack()
    {
        QFETCH(int, stepsBack);
        QFETCH(QString, moment);
        show(QStringLiteral("history_main"), QStringLiteral("600300"), QStringLiteral("2024-02-09"),
             QStringLiteral("MIN1"));
        QVERIFY(settled());
        page->setRealtimeMode(true); // the view goes to the latest bars, live
        QVERIFY(settled());
        QTRY_COMPARE_WITH_TIMEOUT(main->cursorTime(), QStringLiteral("2024-02-09"), 10000);
        if (stepsBack > 0)
            page->stepReplay(-stepsBack);
        QJsonArray minutes;
        for (int m : {931, 932, 933}) {
            QJsonObject row;
            row.insert(QStringLiteral("minute"), m);
            row.insert(QStringLiteral("open"), 10.5);
            row.insert(QStringLiteral("high"), 10.6);
            row.insert(QStringLiteral("low"), 10.4);
            row.insert(QStringLiteral("close"), 10.5);
            row.insert(QStringLiteral("vol"), 1);
            minutes.append(row);
        }
        page->onIntradayM1Buffered(QStringLiteral("600300"), false, QStringLiteral("20240212"),
                                   QJsonDocument(minutes).toJson(QJsonDocument::Compact));
        QCOMPARE(main->barsForAdjustType().last().date, QStringLiteral("2024-02-12"));
        QCOMPARE(main->cursorTime(), moment);
    }

    // In 实时 with 网际风 on the room feeds its views from the channel; after
    // the channel is switched off the views take the bar server again, and
    // older bars for the left edge come from there. The control keeps the
    // channel on: its request goes to the channel. A request the room cannot
    // serve lets the view go: it asks again at the next edge.
    void aSourceSwitchLeavesNoViewWaiting_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("网际风 switched off") << "off";
        QTest::newRow("网际风 still on") << "on";
        QTest::newRow("asked before the channel answered") << "unanswered";
    }
    void aSourceSwitchLeavesNoViewWaiting()
    {
        QFETCH(QString, how);
        wjfRealtimeEnabled = true;
        main->setSymbol(QStringLiteral("600300"), QStringLiteral("浦发银行"));
        page->setRealtimeMode(true);
        QVERIFY(room->wjfRequests.contains(QStringLiteral("SH600300|1d|chart_history|-1")));
        QSignalSpy asked(main, &ChartView::wjfLoadMoreRequested);
        const KLineList days = dayBars();
        if (how == QLatin1String("unanswered")) {
            // Bars of the view's own before the channel answered the room.
            main->setHistoryBars(days);
            main->requestOlderBars(30, 60);
            main->requestOlderBars(30, 60);
            QCOMPARE(asked.size(), 2);
            return;
        }
        page->onWjfChartHistory(QStringLiteral("SH600300"), QStringLiteral("1d"), false, days);
        QTRY_COMPARE(main->barCount(), days.size());
        if (how == QLatin1String("off")) {
            wjfRealtimeEnabled = false;
            page->switchRealtimeSource();
        }
        const int before = server->requests().size();
        main->requestOlderBars(30, 60);
        if (how == QLatin1String("on")) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(room->wjfRequests.last(), QStringLiteral("SH600300|1d|chart_load_more|840"));
            return;
        }
        QCOMPARE(asked.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(server->requests().size(), before + 1, 10000);
        QCOMPARE(server->requests().last().times, 20240102u);
    }

    // In 实时 on the 网际风 channel a live quote reaches the newest bar of a
    // view stepped back, which stays where the user stepped it; the control
    // takes no step and shows the quote's bar.
    void aLiveQuoteKeepsTheStepBack_data()
    {
        QTest::addColumn<int>("stepsBack");
        QTest::addColumn<QString>("shownEnd");
        QTest::addColumn<int>("shown");
        QTest::newRow("向前一根 twice") << 2 << "2024-03-13" << 52;
        QTest::newRow("no step") << 0 << "2024-03-15" << 54;
    }
    void aLiveQuoteKeepsTheStepBack()
    {
        QFETCH(int, stepsBack);
        QFETCH(QString, shownEnd);
        QFETCH(int, shown);
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        wjfRealtimeEnabled = true;
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        page->setRealtimeMode(true);
        page->onWjfChartHistory(QStringLiteral("SH600000"), QStringLiteral("1d"), false,
                                TestSupport::risingDayBars(54));
        QCOMPARE(main->barCount(), 54);
        for (int i = 0; i < stepsBack; ++i)
            page->stepReplay(-1);
        QCOMPARE(main->lastBarDate(), shownEnd);
        page->onChartQuoteUpdated(QStringLiteral("SH600000"), false,
                                  QDateTime(QDate(2024, 3, 15), QTime(10, 0, 20)).toSecsSinceEpoch(), 0, 0, 0, 10.2,
                                  5000, 50000);
        QCOMPARE(main->barsForAdjustType().size(), 54);
        QCOMPARE(main->barsForAdjustType().last().close, 10.2f);
        QCOMPARE(main->lastBarDate(), shownEnd);
        QCOMPARE(main->barCount(), shown);
    }
};

KELVANE_TEST(ReplayStepTest)
#include "tst_replaysteps.moc"
