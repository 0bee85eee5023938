#include "testmain.h"
#include "barserverrig.h"

#include "chartservice.h"
#include "chartview.h"
#include "clock.h"
#include "fakebarserver.h"
#include "globals.h"
#include "histroypage.h"
#include "marketdatacenter.h"
#include "replaymarket.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// 实时 switched off while a view of the room still waits on the live mode,
// on the room's real pair with the fake bar server and the fake K-line
// gateway: nothing of the live mode acts after it.
class RealtimeOffMidLoadTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RoomFixture> room;
    HistroyPage *page = nullptr;
    ChartView *main = nullptr;
    ChartView *sub = nullptr;

    void show(const QString &code, const QString &date, const QString &period)
    {
        page->handleChartCommand(QStringLiteral("history_main"), RoomFixture::showCommand(code, date, period));
    }
    bool settled()
    {
        return QTest::qWaitFor(
            [&] {
                return !main->awaitsBars() && !sub->awaitsBars() && !main->realtimeTimersRunning()
                       && !sub->realtimeTimersRunning();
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
        Clock::pin(QDateTime(QDate(2024, 2, 9), QTime(15, 30)));
        currentDataDate = QStringLiteral("2024-02-09");
        room = std::make_unique<RoomFixture>();
        QVERIFY(room->build(false));
        page = room->page;
        page->onFocusedChartChanged(QStringLiteral("history_main"));
        page->requestChartReload(false);
        main = page->chartServiceObject()->view(QStringLiteral("history_main"));
        sub = page->chartServiceObject()->view(QStringLiteral("history_sub"));
        for (ChartView *v : {main, sub})
            v->setRealtimeWaitTimes(30, 100);
    }
    void cleanup()
    {
        room.reset();
        prompts.reset();
        MarketDataCenter::resetInstance();
        server.reset();
        wjfRealtimeEnabled = false;
        currentDataDate.clear();
        Clock::pin(QDateTime());
    }

    // In 实时 on the K-line gateway a view sent to the latest bars holds the
    // bar server's answer back until the gateway's bars join it, at most the
    // settle time. 实时 switched off in that time ends the wait: the answer
    // stands at once, and no timer of the live mode is left to act on the
    // replay the user places next (a stock at a date keeps its date). The
    // control switches off after the settle time.
    void aLiveWaitEndsWithTheLiveMode_data()
    {
        QTest::addColumn<bool>("midWait");
        QTest::addColumn<bool>("replayAfter");
        QTest::newRow("mid-wait") << true << false;
        QTest::newRow("mid-wait, then a stock at a date") << true << true;
        QTest::newRow("after the wait") << false << false;
    }
    void aLiveWaitEndsWithTheLiveMode()
    {
        QFETCH(bool, midWait);
        QFETCH(bool, replayAfter);
        show(QStringLiteral("600300"), QStringLiteral("2024-01-25"), QStringLiteral("DAY"));
        QVERIFY(settled());
        // The gateway sends nothing: the view waits out the settle time.
        main->setRealtimeWaitTimes(midWait ? 60000 : 30, 100);
        QSignalSpy answered(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        page->setRealtimeMode(true);
        QTRY_VERIFY(!answered.isEmpty());
        if (!midWait)
            QTRY_VERIFY(!main->realtimeTimersRunning());
        QCOMPARE(main->realtimeTimersRunning(), midWait);
        page->setRealtimeMode(false);
        QVERIFY(!main->realtimeTimersRunning());
        QVERIFY(!main->awaitsBars());
        QCOMPARE(main->cutBars().size(), main->barCount());
        QCOMPARE(main->cursorTime(), QStringLiteral("2024-02-09"));
        if (replayAfter) {
            show(QStringLiteral("600300"), QStringLiteral("2024-01-18"), QStringLiteral("DAY"));
            QVERIFY(settled());
            QCOMPARE(main->cursorTime(), QStringLiteral("2024-01-18"));
        }
    }
};

KELVANE_TEST(RealtimeOffMidLoadTest)
#include "tst_realtimeoffmidload.moc"
