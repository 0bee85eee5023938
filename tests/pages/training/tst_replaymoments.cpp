#include "testmain.h"
#include "barserverrig.h"

#include "chartservice.h"
#include "chartview.h"
#include "fakebarserver.h"
#include "globals.h"
#include "hislimitupmodel.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "limituprow.h"
#include "marketdatacenter.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QAction>
#include <QDate>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QDate Day(2024, 1, 31);

// Where a view's chart ends: "yyyy-MM-dd" for a day bar, with " HH:mm" for a
// minute bar; empty without bars.
QString shownEnd(const ChartView *view)
{
    const KLineList &shown = view->chartWidget()->shownBarList();
    if (shown.isEmpty())
        return QString();
    const ChartShow::KLineData &last = shown.last();
    if (view->periodId() > PeriodM60)
        return last.date;
    const int m = int(last.timeKey & 0xffff);
    return QStringLiteral("%1 %2:%3").arg(last.date).arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

ChartCmd showAt(const QString &code, const QString &period)
{
    return RoomFixture::showCommand(code, Day.toString(QStringLiteral("yyyy-MM-dd")), period);
}

} // namespace

// A replay on minute bars hands its minute on: to another period of its
// view, to a stock opened at the replay's time, to the compared stock and
// to the second view of 多周期 and 股票比对. The views are real, the bar
// server a fake on 127.0.0.1 serving 2024-01-31 in one- and five-minute
// bars and the days around it, that day's bar high 12.00 and close 11.50.
class ReplayMomentTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<RoomFixture> room;
    HistroyPage *page = nullptr;
    ChartView *main = nullptr;
    ChartView *sub = nullptr;

    void serve(quint32 code)
    {
        QByteArray days;
        for (QDate d(2024, 1, 2); d <= QDate(2024, 2, 9); d = d.addDays(1)) {
            if (d.dayOfWeek() > 5)
                continue;
            const qint32 key = d.year() * 10000 + d.month() * 100 + d.day();
            days += d == Day ? FakeBarServer::dayRecord(key, 1000, 1200, 990, 1150, 0, 100)
                             : FakeBarServer::dayRecord(key, 1000, 1010, 990, 1000, 0, 100);
        }
        server->setBars(51, code, 4, days);
        QByteArray ones, fives;
        for (int m = 571; m <= 900; ++m) {
            if (m > 690 && m < 781)
                continue;
            const float p = 10.0f + 0.01f * float(m % 60);
            ones += FakeBarServer::minuteRecord(Day.year(), Day.month(), Day.day(), m, p, p + 0.02f, p - 0.02f, p, 100, 10);
            if (m % 5 == 0)
                fives += FakeBarServer::minuteRecord(Day.year(), Day.month(), Day.day(), m, p, p + 0.05f, p - 0.05f, p, 500, 50);
        }
        server->setBars(51, code, 9, ones);
        server->setBars(51, code, 0, fives);
    }
    // The main view shows 600300 at the close of the day on the period
    // named, then steps back n bars.
    void replayStepsBack(const QString &period, int n)
    {
        page->handleChartCommand(QStringLiteral("history_main"), showAt(QStringLiteral("600300"), period));
        QTRY_COMPARE_WITH_TIMEOUT(shownEnd(main), QStringLiteral("2024-01-31 15:00"), 10000);
        if (n > 0)
            page->stepReplay(-n);
    }

private slots:
    void initTestCase() { QVERIFY(!StockDbFixture::create(TestSupport::programDir(), false).isEmpty()); }
    void init()
    {
        server = TestSupport::listeningBarServer(30000);
        QVERIFY(server);
        serve(600300);
        serve(600301);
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
    }

    // The period bar keeps the replay's minute: a longer period shows only
    // bars over by then (no bar of the day at 09:50), a shorter one stops
    // at the minute.
    void anotherPeriodStopsAtTheMinute_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("stepsBack");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one minute at 09:50 to days") << "MIN1" << 220 << int(PeriodDay) << "2024-01-30";
        QTest::newRow("one minute at 09:48 to five minutes") << "MIN1" << 222 << int(PeriodM5) << "2024-01-31 09:45";
        QTest::newRow("five minutes at 09:50 to one minute") << "MIN5" << 44 << int(PeriodM1) << "2024-01-31 09:50";
        QTest::newRow("one minute at the close to days") << "MIN1" << 0 << int(PeriodDay) << "2024-01-31";
        QTest::newRow("five minutes at the close to one minute") << "MIN5" << 0 << int(PeriodM1) << "2024-01-31 15:00";
    }
    void anotherPeriodStopsAtTheMinute()
    {
        QFETCH(QString, from);
        QFETCH(int, stepsBack);
        QFETCH(int, to);
        QFETCH(QString, shown);
        replayStepsBack(from, stepsBack);
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        page->periodActions.at(to)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        QCOMPARE(main->periodId(), to);
        QCOMPARE(shownEnd(main), shown);
        QVERIFY(prompts->calls().isEmpty());
    }

    // A stock opened at the replay's time, the compared stock, and the
    // second view of a mode entered stop at the replay's minute (a day view
    // at the day before), never at the close of its day.
    void theOtherChartStopsAtTheMinute_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("stepsBack");
        QTest::addColumn<QString>("shown");
        const QString minute = QStringLiteral("2024-01-31 09:50");
        const QString close = QStringLiteral("2024-01-31 15:00");
        QTest::newRow("key wizard") << "wizard" << 220 << minute;
        QTest::newRow("index test") << "index" << 220 << minute;
        QTest::newRow("compare step") << "compare" << 220 << minute;
        QTest::newRow("multi-period entered") << "multi" << 220 << "2024-01-30";
        QTest::newRow("compare entered") << "enterCompare" << 220 << minute;
        QTest::newRow("key wizard at the close") << "wizard" << 0 << close;
        QTest::newRow("compare step at the close") << "compare" << 0 << close;
        QTest::newRow("multi-period entered at the close") << "multi" << 0 << "2024-01-31";
        QTest::newRow("compare entered at the close") << "enterCompare" << 0 << close;
    }
    void theOtherChartStopsAtTheMinute()
    {
        QFETCH(QString, road);
        QFETCH(int, stepsBack);
        QFETCH(QString, shown);
        QSignalSpy ready(MarketDataCenter::instance(), &MarketDataCenter::barsReady);
        ChartView *other = sub;
        if (road == QLatin1String("wizard") || road == QLatin1String("index")) {
            replayStepsBack(QStringLiteral("MIN1"), stepsBack);
            const int before = ready.size();
            if (road == QLatin1String("wizard"))
                page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600301"), QStringLiteral("乙"), QString());
            else
                page->requestIndexTest(QStringLiteral("600301"), QStringLiteral("乙"));
            QTRY_COMPARE_WITH_TIMEOUT(ready.size(), before + 1, 10000);
            QCOMPARE(main->code(), QStringLiteral("600301"));
            other = main;
        } else if (road == QLatin1String("compare")) {
            page->setViewMode(2, false);
            ChartCmd second = showAt(QStringLiteral("600301"), QStringLiteral("MIN1"));
            page->handleChartCommand(QStringLiteral("history_sub"), second);
            QTRY_COMPARE_WITH_TIMEOUT(shownEnd(sub), QStringLiteral("2024-01-31 15:00"), 10000);
            replayStepsBack(QStringLiteral("MIN1"), 0);
            page->compareStep(-stepsBack, QStringLiteral("history_main"));
            QTRY_COMPARE_WITH_TIMEOUT(shownEnd(sub), shown, 10000);
        } else {
            replayStepsBack(QStringLiteral("MIN1"), stepsBack);
            const int before = ready.size();
            page->setViewMode(road == QLatin1String("multi") ? 1 : 2, false);
            QTRY_COMPARE_WITH_TIMEOUT(ready.size(), before + 1, 10000);
            QCOMPARE(sub->code(), QStringLiteral("600300"));
        }
        QCOMPARE(shownEnd(other), shown);
        QVERIFY(prompts->calls().isEmpty());
    }
};

// What the room does between replays never moves one: a refresh of the
// limit-up table, and 多周期 entered after the main view went back to the
// latest bars. The views record what the room asks of them.
class RoomRefreshTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RoomFixture> room;
    HistroyPage *page = nullptr;

    static LimitupRow row(const QString &code, const QString &name, const QString &date)
    {
        LimitupRow r;
        r.code = code;
        r.name = name;
        r.limitupdate = date;
        return r;
    }

private slots:
    void init()
    {
        room = std::make_unique<RoomFixture>();
        QVERIFY(room->buildWithDays(40)); // 2024-01-02 .. 2024-02-26
        page = room->page;
        page->requestChartReload(false);
    }
    void cleanup()
    {
        room.reset();
        page = nullptr;
        hisLimitupRows.clear();
        tacticCode.clear();
    }

    // The table refilled (the main window shows a day, 上一日/下一日, a
    // search) or sorted makes the picked stock's row current; the replay of
    // that stock stays at its day.
    void aRefreshOfTheLimitupTableMovesNoReplay_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("listsTheStock");
        QTest::newRow("refreshed, the stock listed") << "refresh" << true;
        QTest::newRow("sorted, the stock listed") << "sort" << true;
        QTest::newRow("refreshed, the stock not listed") << "refresh" << false;
    }
    void aRefreshOfTheLimitupTableMovesNoReplay()
    {
        QFETCH(QString, how);
        QFETCH(bool, listsTheStock);
        page->showStockAtDate(QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-01-10"));
        tacticCode = QStringLiteral("600000");
        hisLimitupRows = {row(QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-02-20"))};
        if (listsTheStock)
            hisLimitupRows.push_back(row(QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-02-20")));
        if (how == QLatin1String("sort")) {
            // The rows on the table first, as a day shown put them there.
            page->limitupTableLoading = true;
            page->hisLimitupModel->setRows(hisLimitupRows);
            page->limitupTableLoading = false;
        }
        room->main()->calls.clear();
        if (how == QLatin1String("refresh"))
            page->refreshHisLimitupTable();
        else
            page->sortHisLimitupRows(0);
        QCOMPARE(room->main()->callsOf(QStringLiteral("jumpToDate")), QStringList());
        QCOMPARE(room->main()->lastBarDate(), QStringLiteral("2024-01-10"));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-10"));
    }

    // Back in 多周期 after the main view went to the latest bars alone (最新,
    // or realtime switched on), the second view goes there too; after a
    // step it goes to the main view's day (the control).
    void multiPeriodAgainAfterTheLatest_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("最新") << "latest";
        QTest::newRow("实时") << "realtime";
        QTest::newRow("stepped back") << "step";
    }
    void multiPeriodAgainAfterTheLatest()
    {
        QFETCH(QString, how);
        RecordingPairView *main = room->main();
        RecordingPairView *sub = room->sub();
        page->setViewMode(1, false);
        page->showStockAtDate(QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-02-01"));
        QCOMPARE(sub->lastBarDate(), QStringLiteral("2024-02-01"));
        page->setViewMode(0, false);
        if (how == QLatin1String("latest"))
            page->jumpToLatest();
        else if (how == QLatin1String("realtime"))
            page->setRealtimeMode(true);
        else
            page->stepReplay(-3);
        const QString upper = main->lastBarDate();
        QCOMPARE(upper, how == QLatin1String("step") ? QStringLiteral("2024-01-29") : QStringLiteral("2024-02-26"));
        page->setViewMode(1, false);
        QCOMPARE(sub->lastBarDate(), upper);
    }
};

KELVANE_TEST(ReplayMomentTest)
KELVANE_TEST(RoomRefreshTest)
#include "tst_replaymoments.moc"
