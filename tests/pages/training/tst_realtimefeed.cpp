/*
 * Drives a history page through its two live sources, the 网际风 channel and the gateway, and checks
 * requests, subscriptions and the bars the views end up with. wjfRealtimeEnabled picks the source
 * and switchRealtimeSource() applies it, so tests set the flag first. Replies and quotes are then
 * handed straight to the page's slots, which fold them into the state kept per view id in
 * chartStates. Tests that need real views start from buildLive(), the others from a room whose
 * main view records its calls. The clock is pinned and prompts are scripted around each test.
 */
#include "testmain.h"

#include "chartpagestate.h"
#include "chartservice.h"
#include "chartview.h"
#include "clock.h"
#include "exrightsweeks.h"
#include "globals.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "markettime.h"
#include "pairview.h"
#include "periodkeys.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QDate>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// n bars of one period from start on (minute bars of one morning, or days).
KLineList barsOf(const QString &period, const QDate &day, int n)
{
    KLineList bars;
    for (int i = 0; i < n; ++i) {
        // Day quotes are set at the 15:00 close; other periods step by five minutes from 09:35
        // whatever their name. Twenty-four of them run to 11:30, and a longer list would enter the
        // lunch break.
        const qint64 secs = period == QLatin1String("1d") ? 15 * 3600 : 9 * 3600 + 35 * 60 + i * 5 * 60;
        // Days are consecutive calendar days, weekends included, so dates can be counted on
        // simply: three from 5 January end on the 7th.
        const QDate d = period == QLatin1String("1d") ? day.addDays(i) : day;
        bars << StoneRoom::newBarFromQuote(period, QDateTime(d, QTime(0, 0).addSecs(int(secs))), 10 + i * 0.1f,
                                           100, 1000);
    }
    return bars;
}

// Always a day bar of 600000 in Shanghai, which matches the subscription key sh|600000|1d used by
// the tests.
KlineGatewayClient::WsBar gatewayBar(qint64 startMs, double close)
{
    KlineGatewayClient::WsBar bar;
    bar.market = QStringLiteral("sh");
    bar.code = QStringLiteral("600000");
    bar.period = QStringLiteral("1d");
    bar.barStart = startMs;
    bar.open = bar.high = bar.low = bar.close = close;
    return bar;
}

// A day bar as the gateway sends it, starting at the market's midnight.
KlineGatewayClient::WsBar gatewayDay(const ChartShow::KLineData &day)
{
    // The start is midnight in the market's zone, not the machine's, and toEpoch() gives seconds
    // while barStart is in milliseconds, hence the factor of 1000.
    KlineGatewayClient::WsBar bar = gatewayBar(
        MarketTime::toEpoch(QDate::fromString(day.date, QStringLiteral("yyyy-MM-dd")), 0) * 1000, day.close);
    bar.open = day.open;
    bar.high = day.high;
    bar.low = day.low;
    bar.volume = double(day.volume);
    return bar;
}

} // namespace

class RealtimeFeedTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;

    // A room with real views on 600000: main on mainPeriod, sub (multi-period
    // mode) on subPeriod, realtime on without any view being reloaded.
    static bool buildLive(RoomFixture &room, int mainPeriod, int subPeriod)
    {
        if (!room.build(false))
            return false;
        HistroyPage *page = room.page;
        ChartView *main = page->chartViewOf(QStringLiteral("history_main"));
        ChartView *sub = page->chartViewOf(QStringLiteral("history_sub"));
        if (!main || !sub)
            return false;
        // Both views get the same stock, so what they ask for can differ by period alone.
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        sub->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        main->setPeriod(mainPeriod);
        sub->setPeriod(subPeriod);
        // Mode 1 brings the second view into play; tests that want the main view alone set it back
        // to 0 after this call.
        page->viewMode = 1;
        page->realtimeMode = true;
        return true;
    }

private slots:
    void init()
    {
        prompts = std::make_unique<ScriptedPrompts>();
        // Runs before every data row as well. The quotes further down are dated 10 January 2024,
        // so the pinned day makes them today's, whenever the test is run.
        Clock::pin(QDateTime(QDate(2024, 1, 10), QTime(10, 0)));
    }
    void cleanup()
    {
        // The null date releases the pin, so that the next test does not inherit this one's time.
        Clock::pin(QDateTime());
        prompts.reset();
    }

    void twoPeriodsOfOneStockShareOneRequest()
    {
        RoomFixture room;
        QVERIFY(buildLive(room, PeriodM15, PeriodM60));
        wjfRealtimeEnabled = true;
        room.page->switchRealtimeSource();
        // 15 and 60 minutes are both folded from 5-minute bars, so the two views share one buffer
        // key and a single request goes out. The request names the 60-minute period, but the reply
        // is matched by the buffer's 5m.
        QCOMPARE(room.wjfRequests, QStringList{QStringLiteral("SH600000|60m|chart_history|-1")});
        QCOMPARE(room.page->wjfBufferKeys.value(QStringLiteral("history_main")), QStringLiteral("SH600000|5m"));
        QCOMPARE(room.page->wjfBufferKeys.value(QStringLiteral("history_sub")), QStringLiteral("SH600000|5m"));

        // The one reply feeds both views, each in its own period.
        room.page->onWjfChartHistory(QStringLiteral("SH600000"), QStringLiteral("5m"), false,
                                     barsOf(QStringLiteral("5m"), QDate(2024, 1, 9), 24));
        const ChartPageState main = room.page->chartStates.value(QStringLiteral("history_main"));
        const ChartPageState sub = room.page->chartStates.value(QStringLiteral("history_sub"));
        QCOMPARE(main.period, QStringLiteral("15m"));
        QCOMPARE(sub.period, QStringLiteral("60m"));
        // 24 five-minute bars make 24 / 3 = 8 bars of 15 minutes and 24 / 12 = 2 of an hour.
        QCOMPARE(main.bars.size(), 8);
        QCOMPARE(sub.bars.size(), 2);

        // An empty reply ends the wait and drops the state.
        room.page->onWjfChartHistory(QStringLiteral("SH600000"), QStringLiteral("5m"), false, KLineList());
        QVERIFY(room.page->chartStates.isEmpty());
    }

    // The room made visible again (re-shown, or moved into a window of its
    // own and back) asks its live feed again.
    void aRoomShownAgainAsksItsFeedAgain_data()
    {
        QTest::addColumn<bool>("detach");
        QTest::newRow("hidden and shown again") << false;
        QTest::newRow("detached and re-attached") << true;
    }
    void aRoomShownAgainAsksItsFeedAgain()
    {
        QFETCH(bool, detach);
        RoomFixture room;
        QVERIFY(buildLive(room, PeriodDay, PeriodM5));
        HistroyPage *page = room.page;
        wjfRealtimeEnabled = true;
        page->requestChartReload(false);
        room.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        QTRY_VERIFY(!room.wjfRequests.isEmpty());
        // What the first showing asks for becomes the yardstick. The list is emptied after each
        // check, so an equal list later can come only from a new request, not from the old one.
        const QStringList first = room.wjfRequests;
        room.wjfRequests.clear();
        if (!detach) {
            room.window->hide();
            room.window->show();
            QTRY_COMPARE(room.wjfRequests, first);
            return;
        }
        // The layout makes the page a child of this window. As the window is declared after the
        // room it is destroyed first and would take the page with it, so the page has to be moved
        // back to the room's window before the test ends.
        QWidget own;
        auto *layout = new QVBoxLayout(&own);
        layout->addWidget(page);
        own.resize(1400, 800);
        own.show();
        QVERIFY(QTest::qWaitForWindowExposed(&own));
        QTRY_COMPARE(room.wjfRequests, first);
        room.wjfRequests.clear();
        // Moving the page back is a second change of visibility and must ask the feed once more.
        room.window->layout()->addWidget(page);
        page->show();
        QTRY_COMPARE(room.wjfRequests, first);
    }

    void quotesFoldIntoTheBarOfTheirTime_data()
    {
        QTest::addColumn<QStringList>("quotes"); // "HH:mm:ss price cumulativeVolume"
        QTest::addColumn<int>("newBars");
        QTest::addColumn<QString>("ohlcv"); // of the last bar

        // The feed sends totals since the open. The first quote has no earlier total to subtract,
        // so its bar starts with volume 0 and not 1000.
        QTest::newRow("first quote of the day") << QStringList{"09:35:00 10.2 1000"} << 1 << "10.2 10.2 10.2 10.2 0";
        // The volume is the sum of the steps: (1300 - 1000) + (1350 - 1300) = 350. Open stays at
        // the first price, and close is the last.
        QTest::newRow("deltas") << QStringList{"09:35:00 10.2 1000", "09:36:00 10.4 1300", "09:40:00 10.1 1350"}
                                << 1 << "10.2 10.4 10.1 10.1 350";
        // A total that falls from 1000 to 900 would give a step of -100; the step is dropped,
        // while the price still lifts high and close to 10.4.
        QTest::newRow("counter going back merges the price only")
            << QStringList{"09:35:00 10.2 1000", "09:36:00 10.4 900"} << 1 << "10.2 10.4 10.2 10.4 0";
        QTest::newRow("before 09:15 no bar") << QStringList{"09:10:00 10.2 1000"} << 0 << "";
        // During the auction there is no trading range yet, so the latest price replaces open,
        // high and low as well: 10.0 leaves no trace once 10.3 arrives. The volume still counts,
        // 200 - 100 = 100.
        QTest::newRow("auction sets all four")
            << QStringList{"09:16:00 10.0 100", "09:20:00 10.3 200"} << 1 << "10.3 10.3 10.3 10.3 100";
        // The auction's last price stays as the open. From 09:30 on quotes merge as usual: 10.1
        // lowers the low, 10.2 becomes the close, and the volume is 100 + 50 = 150.
        QTest::newRow("after the auction only widens")
            << QStringList{"09:20:00 10.3 200", "09:35:00 10.1 300", "09:40:00 10.2 350"} << 1
            << "10.3 10.3 10.1 10.2 150";
    }

    void quotesFoldIntoTheBarOfTheirTime()
    {
        QFETCH(QStringList, quotes);
        QFETCH(int, newBars);
        QFETCH(QString, ohlcv);
        RoomFixture room;
        QVERIFY(buildLive(room, PeriodDay, PeriodDay));
        // Back to the single main view, so one state alone receives the quotes.
        room.page->viewMode = 0;
        wjfRealtimeEnabled = true;
        room.page->switchRealtimeSource();
        // The history ends before the pinned day, so a valid first quote has to append a bar
        // instead of merging into the last one.
        const KLineList days = barsOf(QStringLiteral("1d"), QDate(2024, 1, 5), 3); // 5th to 7th
        room.page->onWjfChartHistory(QStringLiteral("SH600000"), QStringLiteral("1d"), false, days);
        QCOMPARE(room.page->chartStates.value(QStringLiteral("history_main")).bars.size(), 3);

        for (const QString &q : quotes) {
            const QStringList f = q.split(QLatin1Char(' '));
            // The clock text becomes seconds since midnight, and toEpoch() joins them to the date
            // in market time. The result does not depend on the machine's zone.
            const qint64 secs = QTime(0, 0).secsTo(QTime::fromString(f.at(0), QStringLiteral("HH:mm:ss")));
            // Small letters and a trailing space are deliberate: the quote must still reach the
            // state of SH600000.
            room.page->onChartQuoteUpdated(QStringLiteral("sh600000 "), false,
                                           MarketTime::toEpoch(QDate(2024, 1, 10), secs), 0, 0, 0, f.at(1).toDouble(),
                                           f.at(2).toDouble(), f.at(2).toDouble() * 10);
        }
        const ChartPageState state = room.page->chartStates.value(QStringLiteral("history_main"));
        QCOMPARE(state.bars.size(), 3 + newBars);
        if (newBars == 0) {
            QVERIFY(state.haveCumulative); // the totals are kept for the next quote
            return;
        }
        const ChartShow::KLineData &bar = state.bars.last();
        QCOMPARE(bar.date, QStringLiteral("2024-01-10"));
        // Six significant digits are printed by default, so the float 10.2, which is not exact
        // when widened to double, still reads as 10.2 and can be compared as text.
        const QString got = QStringLiteral("%1 %2 %3 %4 %5")
                                .arg(double(bar.open))
                                .arg(double(bar.high))
                                .arg(double(bar.low))
                                .arg(double(bar.close))
                                .arg(bar.volume);
        QCOMPARE(got, ohlcv);
    }

    // A week and a month view on the gateway get its days folded into their
    // periods, a live day too, and adjusted copies folded from the adjusted
    // days: the bonus on Wednesday 04-03 splits both.
    void gatewayDaysFoldIntoWeekAndMonthViews()
    {
        const ExRightsWeeks::Case c = ExRightsWeeks::cases().at(0); // bonus on a Wednesday, week
        const QString db = StockDbFixture::create(TestSupport::programDir(), false);
        // The bonus is written before the room is built, so it is already in the database when the
        // views load their stock.
        QVERIFY(StockDbFixture::exec(db, ExRightsWeeks::insertSql(QStringLiteral("600000"), c)));
        RoomFixture room;
        QVERIFY(buildLive(room, PeriodWeek, PeriodMonth));
        QVERIFY(room.gateway.waitForClients(1));
        wjfRealtimeEnabled = false;
        room.page->switchRealtimeSource();
        // The gateway is asked for days in both cases, so the week view and the month view share
        // this one key, and one history call below serves both.
        const QString key = QStringLiteral("sh|600000|1d");
        QCOMPARE(room.page->gatewaySubscriptions.value(QStringLiteral("history_sub")), key);

        const KLineList days = ExRightsWeeks::days();
        QVector<KlineGatewayClient::WsBar> history;
        // Four days arrive as history and the fifth as a live update, so the last week and month
        // bars are right only if the update is folded in as well.
        for (int i = 0; i < 4; ++i) // to Tuesday 04-02
            history.append(gatewayDay(days.at(i)));
        room.page->onGatewayHistory(key, history);
        room.page->onGatewayDelta(key, gatewayDay(days.at(4)));
        for (const QString &id : {QStringLiteral("history_main"), QStringLiteral("history_sub")}) {
            ChartView *v = room.page->chartViewOf(id);
            QCOMPARE(v->barCount(), 2); // two weeks, or March and April
            KChartWidget *chart = v->chartWidget();
            // The raw copy is checked first. Each change of type must give bars adjusted day by
            // day and then folded; adjusting a finished week or month bar would go wrong, since
            // the bonus falls inside it.
            chart->setAdjustType(AdjustNone);
            QCOMPARE(v->barsForAdjustType().last().date, c.barDate());
            QCOMPARE(v->barsForAdjustType().last().volume, c.barVolume());
            chart->setAdjustType(AdjustForward);
            // An empty text means the bars agree; otherwise it says what differs, and the view id
            // and direction are put in front of it.
            QString wrong = ExRightsWeeks::differs(v->barsForAdjustType().last(), c.forward);
            QVERIFY2(wrong.isEmpty(), qPrintable(id + QStringLiteral(" forward: ") + wrong));
            chart->setAdjustType(AdjustBackward);
            wrong = ExRightsWeeks::differs(v->barsForAdjustType().last(), c.backward);
            QVERIFY2(wrong.isEmpty(), qPrintable(id + QStringLiteral(" backward: ") + wrong));
        }
    }

    void realtimeLeavesAViewAtTheDataDayAlone()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(5)); // to 2024-01-08
        room.main()->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        room.main()->jumpToDate(QStringLiteral("2024-01-08"));
        // Calls made while setting up are dropped, so what is found below comes from the switch to
        // realtime.
        room.main()->calls.clear();
        // The global data date equals the day the view stands on, which is the condition for
        // leaving it where it is.
        currentDataDate = QStringLiteral("2024-01-08");
        room.page->setRealtimeMode(true);
        QVERIFY(room.main()->callsOf(QStringLiteral("backToLatest")).isEmpty());
        // Not sent back; it only takes the source now chosen (the gateway),
        // as every view does whenever the room applies the source.
        QCOMPARE(room.main()->callsOf(QStringLiteral("setUseWjfRealtime")), QStringList{"setUseWjfRealtime 0"});

        // Realtime has to go off first, so that the second switch is a real change. With the view
        // on 4 January, before the data date of the 8th, it is sent back exactly once.
        room.page->setRealtimeMode(false);
        room.main()->jumpToDate(QStringLiteral("2024-01-04"));
        room.main()->calls.clear();
        room.page->setRealtimeMode(true);
        QCOMPARE(room.main()->callsOf(QStringLiteral("backToLatest")).size(), 1);
    }

    void gatewaySubscribesAfterTheReplyAndAgainOnReconnect()
    {
        RoomFixture room;
        QVERIFY(buildLive(room, PeriodDay, PeriodDay));
        room.page->viewMode = 0;
        QVERIFY(room.gateway.waitForClients(1));
        // Starts on the other channel so that the switch to the gateway below has state and buffer
        // keys to clear.
        wjfRealtimeEnabled = true;
        room.page->switchRealtimeSource();
        // The channel goes off mid-way: gateway history, no subscription yet.
        room.gateway.setHoldHistory(true);
        wjfRealtimeEnabled = false;
        room.page->switchRealtimeSource();
        QVERIFY(room.page->chartStates.isEmpty());
        QVERIFY(room.page->wjfBufferKeys.isEmpty());
        // The request crosses a real connection, so the test has to wait for it. Checking for the
        // absence of a subscription makes sense only after this wait; earlier it would hold for
        // any code.
        QTRY_COMPARE(room.gateway.messagesWithOp(QStringLiteral("get")).size(), 1);
        QVERIFY(room.gateway.messagesWithOp(QStringLiteral("sub")).isEmpty());

        const QString key = QStringLiteral("sh|600000|1d");
        QCOMPARE(room.page->gatewaySubscriptions.value(QStringLiteral("history_main")), key);
        const qint64 day = QDateTime(QDate(2024, 1, 9), QTime(0, 0)).toMSecsSinceEpoch();
        // Beside one good bar the reply has one with start 0 and one with a price of -1. Such rows
        // must not keep the subscription from going out.
        room.page->onGatewayHistory(key, {gatewayBar(day, 10.0), gatewayBar(0, 9.0), gatewayBar(day + 1, -1.0)});
        QTRY_COMPARE(room.gateway.messagesWithOp(QStringLiteral("sub")).size(), 1);

        // A reconnect asks again, and subscribes again with the answer.
        room.gateway.clearMessages();
        room.page->onGatewayConnectionChanged(true);
        // The message list was emptied before the reconnect, so a count of 1 means a fresh request
        // and not the one from above.
        QTRY_COMPARE(room.gateway.messagesWithOp(QStringLiteral("get")).size(), 1);
        room.page->onGatewayHistory(key, {gatewayBar(day, 10.0)});
        QTRY_COMPARE(room.gateway.messagesWithOp(QStringLiteral("sub")).size(), 1);

        // Realtime off unsubscribes.
        room.page->setRealtimeMode(false);
        // Leaving realtime tells the gateway and also forgets the key, so a later reply for it
        // finds no view waiting.
        QTRY_COMPARE(room.gateway.messagesWithOp(QStringLiteral("unsub")).size(), 1);
        QVERIFY(room.page->gatewaySubscriptions.isEmpty());
    }

    void intradayPayloads_data()
    {
        QTest::addColumn<QString>("dateKey");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("bars"); // "date time key hourMinute close volume"

        // Same layout as the room's minute keys: the packed date above 16 bits, the minute of the
        // day below.
        const qint64 packed = qint64(StoneRoom::packedDate(QDate(2024, 3, 5))) << 16;
        // The payload's minute is clock digits: 1500 means 15 * 60 = 900 in the key, and the
        // missing time text is made from it. A volume of 12.7 is cut to 12.
        QTest::newRow("minute without time")
            << "20240305" << QByteArray(R"([{"minute":1500,"close":10.5,"vol":12.7}])")
            << QStringList{QStringLiteral("2024-03-05 15:00 %1 1500 10.5 12").arg(packed | 900)};
        // 931 becomes 9 * 60 + 31 = 571, the time is trimmed, the negative volume turns to 0 and a
        // missing close reads as 0. The other rows go: 960 has 60 minutes past the hour, 2400 an
        // hour of 24, -5 is below zero, and 7 is not an object.
        QTest::newRow("time given, bad rows skipped")
            << "20240305"
            << QByteArray(R"([{"minute":931,"time":" 09:31 ","vol":-3},{"minute":960},{"minute":2400},{"minute":-5},7])")
            << QStringList{QStringLiteral("2024-03-05 09:31 %1 931 0 0").arg(packed + 9 * 60 + 31)};
        // A date that can't be used rejects the whole payload, even though its single row is good.
        QTest::newRow("bad month") << "20241305" << QByteArray(R"([{"minute":931}])") << QStringList();
        QTest::newRow("before 1990") << "19891231" << QByteArray(R"([{"minute":931}])") << QStringList();
        QTest::newRow("after 2117") << "21180102" << QByteArray(R"([{"minute":931}])") << QStringList();
        QTest::newRow("not an array") << "20240305" << QByteArray(R"({"minute":931})") << QStringList();
        QTest::newRow("empty array") << "20240305" << QByteArray("[]") << QStringList();
    }

    void intradayPayloads()
    {
        QFETCH(QString, dateKey);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, bars);
        QStringList got;
        // Joined into one text per bar, so a single comparison catches a missing bar, an extra one
        // and a wrong field.
        for (const ChartShow::KLineData &b : HistroyPage::intradayPayloadBars(dateKey, payload))
            got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(b.date, b.time)
                       .arg(b.timeKey)
                       .arg(b.hourMinute)
                       .arg(double(b.close))
                       .arg(b.volume);
        QCOMPARE(got, bars);
    }

    void intradayUpdateReachesTheViewsOrSaysItIsLatest()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(5)); // to 2024-01-08, showing the latest
        room.main()->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // The update goes to a view showing the newest data, so it is put there explicitly after
        // the change of stock.
        room.main()->backToLatest();
        QSignalSpy stock(room.page, &HistroyPage::requestIntradayStockKline);
        // The wizard command must lead to one stock request, with the bare code and no market
        // prefix.
        room.page->onKeyWizardSearch(QStringLiteral("盘中更新"), QString(), QString(), QString());
        QCOMPARE(stock.size(), 1);
        QCOMPARE(stock.at(0).at(0).toString(), QStringLiteral("600000"));

        const QByteArray payload(R"([{"minute":931,"close":10}])");
        room.main()->calls.clear();
        room.page->onIntradayM1Buffered(QStringLiteral("sh600000"), false, QStringLiteral("2024-01-08"), payload);
        // A payload for 8 January, which the view already has, brings no new day: the user is told
        // so and nothing is appended.
        QCOMPARE(prompts->calls().size(), 1);
        QCOMPARE(prompts->calls().at(0).title, QStringLiteral("提示"));
        QCOMPARE(prompts->calls().at(0).text, QStringLiteral("当前已经是最新数据了！"));
        QVERIFY(room.main()->callsOf(QStringLiteral("appendMinuteBars")).isEmpty());

        // The 9th is newer than the data, so its one bar is appended. The date comes without
        // dashes this time and the code in capitals; both spellings have to work.
        room.page->onIntradayM1Buffered(QStringLiteral("SH600000"), false, QStringLiteral("20240109"), payload);
        QCOMPARE(room.main()->callsOf(QStringLiteral("appendMinuteBars")), QStringList{"appendMinuteBars 1"});
        // The guard must be down again once the update is done, or it would still be set when the
        // next one arrives.
        QVERIFY(!room.page->minuteSyncGuard);
        // Another stock or an index of the same digits changes nothing.
        room.page->onIntradayM1Buffered(QStringLiteral("600001"), false, QStringLiteral("20240109"), payload);
        room.page->onIntradayM1Buffered(QStringLiteral("600000"), true, QStringLiteral("20240109"), payload);
        // Still the one append from before: a different code and an index flag on the same digits
        // were both turned away.
        QCOMPARE(room.main()->callsOf(QStringLiteral("appendMinuteBars")).size(), 1);
    }
};

KELVANE_TEST(RealtimeFeedTest)
#include "tst_realtimefeed.moc"
