#include "testmain.h"
#include "barserverrig.h"

#include "chartservice.h"
#include "chartview.h"
#include "clock.h"
#include "fakebarserver.h"
#include "globals.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "replaymarket.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// A replay steps on past the end of its history a few minutes at a time:
// each step takes the minutes after the last one it holds, of the same day
// while the day goes on, on the room's real pair with the fake bar server,
// which ends a history load at its date as the market's server does.
class StepsPastTheHistoryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RoomFixture> room;
    HistroyPage *page = nullptr;
    ChartView *main = nullptr;
    ChartView *sub = nullptr;

    static QString shownEnd(const ChartView *view)
    {
        const KLineList &shown = view->chartWidget()->shownBarList();
        return shown.isEmpty() ? QString() : ReplayMarket::dataEnd(shown.last(), view->periodId());
    }
    bool settled()
    {
        return QTest::qWaitFor([&] { return !main->awaitsBars() && !sub->awaitsBars(); }, 10000);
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
        page->requestChartReload(false);
        main = page->chartServiceObject()->view(QStringLiteral("history_main"));
        sub = page->chartServiceObject()->view(QStringLiteral("history_sub"));
    }
    void cleanup()
    {
        room.reset();
        prompts.reset();
        MarketDataCenter::resetInstance();
        server.reset();
    }

    // A replay at 2024-01-29, the end of its history, steps 10 on, and 10
    // again: the second step goes on from 2024-01-30 09:40 to 09:50 of the
    // same day. The control steps once.
    void aSecondStepGoesOnInTheSameDay_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("shown");
        for (const char *period : {"DAY", "WEEK", "MIN1", "MIN5"}) {
            QTest::addRow("%s, two steps", period) << period << 2 << "2024-01-30 09:50";
            QTest::addRow("%s, one step", period) << period << 1 << "2024-01-30 09:40";
        }
    }
    void aSecondStepGoesOnInTheSameDay()
    {
        QFETCH(QString, period);
        QFETCH(int, steps);
        QFETCH(QString, shown);
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600300"), QStringLiteral("2024-01-29"), period));
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), QStringLiteral("2024-01-29"));
        QSignalSpy appended(main, &ChartView::futureMinutesAppended);
        for (int i = 1; i <= steps; ++i) {
            page->stepReplay(10);
            QTRY_COMPARE_WITH_TIMEOUT(appended.size(), i, 10000);
        }
        QCOMPARE(shownEnd(main), shown);
        QCOMPARE(main->cursorTime(), shown);
    }

    // 多周期 with the lower chart on 1分: the upper chart's day replay at
    // 2024-01-29 steps 10 on past its history, one back, and 10 on again.
    // The second forward step first shows the day it holds in part, then
    // asks for more minutes; the lower chart goes on with it to 09:49, not
    // stopping at the 09:40 the upper one stood on before its minutes came.
    // The control steps on without the step back.
    void theLowerChartGoesOnWithTheUpper_data()
    {
        QTest::addColumn<bool>("stepBack");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stepped back between") << true << "2024-01-30 09:49";
        QTest::newRow("straight on") << false << "2024-01-30 09:50";
    }
    void theLowerChartGoesOnWithTheUpper()
    {
        QFETCH(bool, stepBack);
        QFETCH(QString, shown);
        page->setViewMode(1, false);
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600300"), QStringLiteral("2024-01-29"),
                                                          QStringLiteral("DAY")));
        QVERIFY(settled());
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        page->periodActions.at(PeriodM1)->trigger();
        QVERIFY(settled());
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        QCOMPARE(shownEnd(sub), QStringLiteral("2024-01-29"));
        QSignalSpy appended(main, &ChartView::futureMinutesAppended);
        page->stepReplay(10);
        QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
        QVERIFY(settled());
        QCOMPARE(shownEnd(sub), QStringLiteral("2024-01-30 09:40"));
        if (stepBack) {
            page->stepReplay(-1);
            QVERIFY(settled());
            QCOMPARE(shownEnd(main), QStringLiteral("2024-01-29"));
        }
        page->stepReplay(10);
        QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 2, 10000);
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), shown);
        QCOMPARE(shownEnd(sub), shown);
        QCOMPARE(sub->cursorTime(), shown);
    }

    // A day replay at 2024-01-29 steps 10 on past its history, in 个股 and
    // in 多周期 with the lower chart on 1分; then the room is shown again.
    // Both charts stay at the moment the step reached, 2024-01-30 09:40,
    // not the one the step started from; so does the lower chart 多周期
    // brings in after a step in 个股. The control steps back within the
    // history.
    void theRoomShownAgainKeepsTheStep_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("thenMulti");
        QTest::newRow("个股, past the history") << 0 << 10 << "2024-01-30 09:40" << false;
        QTest::newRow("多周期, past the history") << 1 << 10 << "2024-01-30 09:40" << false;
        QTest::newRow("个股, past the history, then 多周期") << 0 << 10 << "2024-01-30 09:40" << true;
        QTest::newRow("多周期, back within it") << 1 << -1 << "2024-01-26" << false;
    }
    void theRoomShownAgainKeepsTheStep()
    {
        QFETCH(int, mode);
        QFETCH(int, step);
        QFETCH(QString, shown);
        QFETCH(bool, thenMulti);
        page->setViewMode(mode, false);
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600300"), QStringLiteral("2024-01-29"),
                                                          QStringLiteral("DAY")));
        QVERIFY(settled());
        if (mode == 1) {
            page->onFocusedChartChanged(QStringLiteral("history_sub"));
            page->periodActions.at(PeriodM1)->trigger();
            QVERIFY(settled());
            page->onFocusedChartChanged(QStringLiteral("history_main"));
        }
        QSignalSpy appended(main, &ChartView::futureMinutesAppended);
        page->stepReplay(step);
        if (step > 0)
            QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), shown);
        room->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room->window.get()));
        if (thenMulti) {
            page->setViewMode(1, false);
            page->onFocusedChartChanged(QStringLiteral("history_sub"));
            page->periodActions.at(PeriodM1)->trigger();
        } else {
            page->reloadChartPair();
            page->syncSubViewOnShow();
        }
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), shown);
        QCOMPARE(main->cursorTime(), shown);
        if (mode == 1 || thenMulti)
            QCOMPARE(shownEnd(sub), shown);
    }

    // 股票比对 on one-minute bars, both stocks at 2024-01-29, the end of
    // their histories: the upper chart steps 10 on past its history, and
    // the other stock comes to the moment the step reached, 2024-01-30
    // 09:40, not the one it started from. The control steps back within the
    // history.
    void theComparedStockComesToTheStepsMoment_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("shown");
        QTest::newRow("past the history") << 10 << "2024-01-30 09:40";
        QTest::newRow("back within it") << -10 << "2024-01-29 14:50";
    }
    void theComparedStockComesToTheStepsMoment()
    {
        QFETCH(int, step);
        QFETCH(QString, shown);
        page->setViewMode(2, false);
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        page->handleChartCommand(QStringLiteral("history_sub"),
                                 RoomFixture::showCommand(QStringLiteral("600301"), QStringLiteral("2024-01-29"),
                                                          QStringLiteral("MIN1")));
        QVERIFY(settled());
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        page->handleChartCommand(QStringLiteral("history_main"),
                                 RoomFixture::showCommand(QStringLiteral("600300"), QStringLiteral("2024-01-29"),
                                                          QStringLiteral("MIN1")));
        QVERIFY(settled());
        QCOMPARE(shownEnd(sub), QStringLiteral("2024-01-29"));
        QSignalSpy appended(main, &ChartView::futureMinutesAppended);
        page->stepReplay(step);
        if (step > 0)
            QTRY_COMPARE_WITH_TIMEOUT(appended.size(), 1, 10000);
        QVERIFY(settled());
        QCOMPARE(shownEnd(main), shown);
        QCOMPARE(shownEnd(sub), shown);
        QCOMPARE(sub->code(), QStringLiteral("600301"));
    }
};

KELVANE_TEST(StepsPastTheHistoryTest)
#include "tst_stepspastthehistory.moc"
