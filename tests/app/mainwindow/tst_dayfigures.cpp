#include "testmain.h"

#include "breadth.h"
#include "clock.h"
#include "datafile.h"
#include "globals.h"
#include "loginharness.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "daysession.h"
#include "marketdays.h"
#include "marketinfo.h"
#include "monitor.h"
#include "realstockdata.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "threaddriver.h"
#include "threadread.h"
#include "tradesettings.h"
#include "tradetables.h"
#include "wjfanswerbuilder.h"
#include "wjfparser.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWriteLocker>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

// Each stock is priced, limited and judged on the day's own, newest
// figures: through the logged-in main window, its market clock ticked
// across the close, midnight and a weekend into the next session, with the
// day's figures from the login's realtime list, the quote stream (which
// carries only the changes) and 网际风 records.

namespace {

using namespace MarketDays;

template<typename Change>
void changeStock(Change change)
{
    MarketDays::changeStock(code, change);
}

// A 网际风 realtime record of 600000 at t.
WjfAnswerBuilder::Quote wjfQuote(const QDateTime &t, float preclose, float price, float high = 0)
{
    WjfAnswerBuilder::Quote q =
        WjfAnswerBuilder::quoteAt(QStringLiteral("SH600000"), quint32(t.toSecsSinceEpoch()), price, preclose);
    q.name = QStringLiteral("浦发银行");
    if (high > 0)
        q.high = high;
    return q;
}

void applyWjf(const WjfAnswerBuilder::Quote &q)
{
    const QByteArray answer = WjfAnswerBuilder(QStringLiteral("实时数据")).quote(q).bytes();
    parseStockDllResponse(answer.constData(), answer.size());
}

} // namespace

Q_DECLARE_METATYPE(WjfAnswerBuilder::Quote)

class DayFiguresTest : public QObject
{
    Q_OBJECT

    DaySession day;

    MainWindow &window() { return day.window(); }
    bool start(const QDateTime &at, const ListQuote &list) { return day.start(at, list); }
    bool stream(float inc, float openinc = 0, quint32 flags = 0) { return day.stream(inc, openinc, flags); }
    bool tick(const QDateTime &t) { return day.tick(t); }
    // Into the second day, whose list the server gives from its opening:
    // its previous close, nothing traded yet.
    bool throughTheNight(int first, int second, float previousClose, const std::function<void()> &atNight = {})
    {
        return day.throughTheNight(first, second, opening(previousClose), atNight);
    }

    // The alert dialog that allows a monitor's own buy opens only from 备标池,
    // and a stock outside it keeps no such setting: 600000 is put in the
    // 通达信 block "bbc".
    static bool inReservePool()
    {
        tdxDirPath = TestSupport::programDir() + QStringLiteral("/tdx/");
        QFile block(tdxDirPath.value() + QStringLiteral("T0002/blocknew/bbc.blk"));
        return QDir().mkpath(tdxDirPath.value() + QStringLiteral("T0002/blocknew"))
               && block.open(QIODevice::WriteOnly) && block.write("1600000\n") == 8;
    }

    // The trading minute 600000 entered the strength board at; -1 when it
    // is not on it.
    static int strengthEntry()
    {
        QMutexLocker lock(&strengthListMutex);
        for (const Stock *s : strengthList) {
            if (s->code == code)
                return s->strengthMinutes;
        }
        return -1;
    }

private slots:
    void cleanup()
    {
        day.end();
        stockDllRunning = false;
        strengthLowerBound = 0;
        strengthUpperBound = 0;
        strengthMoveOutBound = 3;
        tradeLimitTime = 0;
        tradeFqsoubanNum = 0;
        tradeDeepDec = 0;
        resetTrading();
    }

    // The stream gives only the change: the price is the change on the
    // day's previous close, which on a new day is the day before's last
    // price, and so are the day's limits. Day 1 closes at 11.00 (+10 % on
    // 10.00) or 9.00 (−10 %); day 2 trades flat or at −5 %; a position is
    // held under 下破卖出.
    void theNextDayIsPricedFromTheDayBeforesClose_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<float>("firstInc");
        QTest::addColumn<float>("secondInc");
        QTest::addColumn<float>("stop");
        // 1: day 2's list gives its previous close; 2: the table is reloaded before
        // the open; 3: the realtime list (still the day before's) is fetched
        // then; 4: the stream repeats the day before's change in the night
        QTest::addColumn<int>("dayTwo");
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("limitUp");
        QTest::addColumn<bool>("sells");
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("Mon→Tue: 11.00 flat keeps 下破 10.50") << shanghai << 0 << 1 << 10.f << 0.f << 10.5f << 0
                                                             << 11.f << 12.1f << false;
        QTest::newRow("Mon→Tue: 9.00 then −5 % (8.55) sells 下破 8.60") << shanghai << 0 << 1 << -10.f << -5.f << 8.6f
                                                                       << 0 << 8.55f << 9.9f << true;
        QTest::newRow("Fri→Mon: 11.00 flat keeps 下破 10.50") << shanghai << 4 << 7 << 10.f << 0.f << 10.5f << 0
                                                             << 11.f << 12.1f << false;
        QTest::newRow("New York: Mon→Tue: 11.00 flat keeps 下破 10.50")
            << QByteArray("America/New_York") << 0 << 1 << 10.f << 0.f << 10.5f << 0 << 11.f << 12.1f << false;
        QTest::newRow("Mon→Tue, the table reloaded at 03:00: 11.00 flat keeps 下破 10.50")
            << shanghai << 0 << 1 << 10.f << 0.f << 10.5f << 2 << 11.f << 12.1f << false;
        QTest::newRow("Mon→Tue, Monday's list fetched at 03:00: 11.00 flat keeps 下破 10.50")
            << shanghai << 0 << 1 << 10.f << 0.f << 10.5f << 3 << 11.f << 12.1f << false;
        QTest::newRow("Fri→Mon, the stream repeating Friday's change on Saturday: 11.00 flat keeps 下破 10.50")
            << shanghai << 4 << 7 << 10.f << 0.f << 10.5f << 4 << 11.f << 12.1f << false;
        QTest::newRow("control: the same day, 11.00 keeps 下破 10.50") << shanghai << 0 << 0 << 10.f << 10.f << 10.5f
                                                                      << 0 << 11.f << 11.f << false;
        QTest::newRow("control: day 2 with its own previous close") << shanghai << 0 << 1 << 10.f << 0.f << 10.5f
                                                                   << 1 << 11.f << 12.1f << false;
    }
    void theNextDayIsPricedFromTheDayBeforesClose()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(float, firstInc);
        QFETCH(float, secondInc);
        QFETCH(float, stop);
        QFETCH(int, dayTwo);
        QFETCH(float, price);
        QFETCH(float, limitUp);
        QFETCH(bool, sells);
        const TestSupport::MachineZone machine(zone);
        const float close = 10 * (1 + firstInc / 100);
        QVERIFY(start(sh(first, 14, 50), {10, 10, std::max(10.f, close), std::min(10.f, close), close}));
        holdPosition(3, stop);
        QVERIFY(stream(firstInc));
        QVERIFY(tick(sh(first, 14, 55)));
        QCOMPARE(int(day.sales), 0);

        if (second != first) {
            const auto fetchList = [this](const ListQuote &q) {
                day.serveList(q);
                Monitor monitor;
                QSignalSpy listed(&monitor, &Monitor::getTableDataFinished);
                monitor.getdatas(webKindRealList);
                QCOMPARE(listed.size(), 1);
            };
            QVERIFY(throughTheNight(first, second, close, [&] {
                if (dayTwo == 2)
                    QVERIFY(window().reloadStockTable());
                if (dayTwo == 3)
                    fetchList({10, 10, std::max(10.f, close), std::min(10.f, close), close});
                if (dayTwo == 4)
                    QVERIFY(stream(firstInc));
            }));
            if (dayTwo == 1)
                fetchList({close, close, close, close, close});
            QVERIFY(stream(secondInc));
            QVERIFY(tick(sh(second, 9, 29, 59)) && tick(sh(second, 9, 30, 6)));
        } else {
            QVERIFY(stream(secondInc));
            QVERIFY(tick(sh(first, 14, 56)));
        }
        const Stock s = stockCopy();
        QCOMPARE(fen(s.currentPrice), fen(price));
        QCOMPARE(fen(s.limitUpPrice), fen(limitUp));
        QCOMPARE(int(day.sales), sells ? 1 : 0);
    }

    // 安全型 measures the pull-back from the day's own high: the day before
    // touched 11.00 and closed at 10.00; the new day opens +1 % (10.10) and
    // holds there, with a position held that morning.
    void theSafeRuleMeasuresFromTheDaysOwnHigh_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("Mon→Tue") << QByteArray("Asia/Shanghai") << 0 << 1;
        QTest::newRow("Fri→Mon") << QByteArray("Asia/Shanghai") << 4 << 7;
        QTest::newRow("Auckland: Mon→Tue") << QByteArray("Pacific/Auckland") << 0 << 1;
    }
    void theSafeRuleMeasuresFromTheDaysOwnHigh()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, first);
        QFETCH(int, second);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(start(sh(first, 15, 5), {10, 10.2f, 11, 9.9f, 10}));
        QVERIFY(throughTheNight(first, second, 10));
        holdPosition(0);
        QVERIFY(stream(1, 1));
        QVERIFY(tick(sh(second, 9, 29, 59)));
        QVERIFY(stream(1, 1));
        QVERIFY(tick(sh(second, 9, 30, 1)) && tick(sh(second, 9, 30, 6)));
        QCOMPARE(int(day.sales), 0);
        const Stock s = stockCopy();
        QCOMPARE(fen(s.dayHigh), 1010);
        QCOMPARE(fen(s.openPrice), 1010);
    }
    // Control: the same pull-back within one day sells.
    void theSafeRuleSellsOnTheDaysOwnPullBack()
    {
        QVERIFY(start(sh(0, 10, 0), {10, 10.2f, 11, 9.9f, 10.9f}));
        holdPosition(0);
        QVERIFY(stream(1, 2));
        QVERIFY(tick(sh(0, 10, 0, 1)));
        QCOMPARE(int(day.sales), 1);
        QCOMPARE(fen(stockCopy().dayHigh), 1100);
    }

    // 见龙在田 buys on the day's own opening volume: the day before traded
    // 100,000 lots against a threshold of 500; the user arms the buy on the
    // new morning. A start that morning has the day's volume from its list.
    void theVolumeBuyWaitsForTheDaysOwnVolume_data()
    {
        QTest::addColumn<bool>("spansDays");
        QTest::addColumn<int>("volume"); // of the list at the start
        QTest::addColumn<bool>("buys");
        QTest::newRow("Mon→Tue on Monday's 100,000") << true << 100000 << false;
        QTest::newRow("control: started Tuesday, 1,000 above 500") << false << 1000 << true;
        QTest::newRow("control: started Tuesday, 200 below 500") << false << 200 << false;
    }
    void theVolumeBuyWaitsForTheDaysOwnVolume()
    {
        QFETCH(bool, spansDays);
        QFETCH(int, volume);
        QFETCH(bool, buys);
        QVERIFY(start(spansDays ? sh(0, 14, 50) : sh(1, 9, 20), {10, 10, 10.5f, 10, 10.5f, volume}));
        // Armed before the day's clearing, which drops the arming of a stock
        // outside 备标池.
        QVERIFY(inReservePool());
        changeStock([](Stock &s) { s.openvol = 500; });
        if (spansDays)
            QVERIFY(tick(sh(0, 14, 55)) && throughTheNight(0, 1, 10.5f));
        else
            QVERIFY(tick(sh(1, 9, 25)));
        changeStock([](Stock &s) {
            s.allowBuyOnVolume = true;
            s.closeOnly = false;
        });
        QVERIFY(stream(1, 1));
        QVERIFY(tick(sh(1, 9, 29, 59)) && tick(sh(1, 9, 30, 5)));
        QCOMPARE(int(day.customBuys), buys ? 1 : 0);
        if (buys)
            QVERIFY(day.lastBuyText().contains(QStringLiteral("见龙在田无条件买入")));
    }

    // A machine that sleeps through 09:26 clears the day before's strength
    // board and buy-point lists at its first tick after it: Monday's entry
    // (at minute 30) is not today's, nor Monday's 一剑封喉 candidate.
    void theDayClearingRunsWhenTheMachineWakes_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QList<QDateTime>>("ticks"); // after Monday 15:00:30
        QTest::addColumn<bool>("cleared");           // else still Monday's
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("woke Tuesday 09:30") << shanghai << QList<QDateTime>{sh(1, 9, 30)} << true;
        QTest::newRow("awake at midnight, woke 09:40")
            << shanghai << QList<QDateTime>{sh(0, 23, 59, 59), sh(1, 0, 0), sh(1, 9, 20), sh(1, 9, 40)} << true;
        QTest::newRow("woke Tuesday 12:00") << shanghai << QList<QDateTime>{sh(1, 12, 0)} << true;
        QTest::newRow("woke Monday after the weekend, 10:10") << shanghai << QList<QDateTime>{sh(7, 10, 10)} << true;
        QTest::newRow("New York: woke Tuesday 09:30") << QByteArray("America/New_York")
                                                      << QList<QDateTime>{sh(1, 9, 30)} << true;
        QTest::newRow("control: awake at 09:26") << shanghai << QList<QDateTime>{sh(1, 0, 0), sh(1, 9, 26, 16)}
                                                 << true;
        QTest::newRow("control: asleep, Tuesday still to come") << shanghai << QList<QDateTime>{sh(1, 9, 20)}
                                                                << false;
    }
    void theDayClearingRunsWhenTheMachineWakes()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QList<QDateTime>, ticks);
        QFETCH(bool, cleared);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(start(sh(0, 10, 0), {10, 10, 10.5f, 10, 10.5f}));
        strengthLowerBound = 4;
        strengthUpperBound = 11;
        QVERIFY(stream(5, 5));
        QVERIFY(tick(sh(0, 10, 0)));
        QCOMPARE(strengthEntry(), 30);
        Stock *pufa = nullptr;
        {
            QWriteLocker lock(&stockTableLock);
            pufa = &stockMap.at(code);
            pufa->swordListed = true;
            QMutexLocker lists(&fightListsMutex);
            fightLists[1] = {pufa};
        }
        QVERIFY(tick(sh(0, 15, 0, 30)));
        for (const QDateTime &t : ticks)
            QVERIFY(tick(t));
        {
            QMutexLocker lock(&fightListsMutex);
            QCOMPARE(fightLists[1].size(), size_t(cleared ? 0 : 1));
        }
        if (!cleared)
            return;
        QVERIFY(strengthEntry() != 30);
        // The day's own entry comes with the day's change, in the session.
        const QDateTime last = ticks.last();
        const QDateTime session = last.time() < QTime(13, 0) && last.time() > QTime(11, 31)
                                      ? TestSupport::shanghaiTime(Clock::inMarketZone(last).date(), QTime(13, 0))
                                      : last.addSecs(1);
        QVERIFY(tick(session));
        QVERIFY(stream(5, 5));
        QVERIFY(tick(session.addSecs(1)));
        QVERIFY(strengthEntry() >= 0);
        QVERIFY(strengthEntry() != 30);
    }

    // 峰回路转 buys on the break of the day's high: the stock touched its
    // limit, 11.00, and fell back to 10.65; a start before the touch (the
    // list's high 0.00 in the auction, 10.30 at 09:40) waits for 11.00 as a
    // login after the touch does.
    void theTurnBuyWaitsForTheDaysHigh_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<float>("listHigh");
        QTest::addColumn<float>("listPrice");
        QTest::newRow("started 09:20, high 0.00") << sh(0, 9, 20) << 0.f << 10.f;
        QTest::newRow("started 09:40, high 10.30") << sh(0, 9, 40) << 10.3f << 10.3f;
        QTest::newRow("control: logged in after the touch, high 11.00") << sh(0, 9, 50) << 11.f << 11.f;
    }
    void theTurnBuyWaitsForTheDaysHigh()
    {
        QFETCH(QDateTime, at);
        QFETCH(float, listHigh);
        QFETCH(float, listPrice);
        QVERIFY(start(at, {10, 10, listHigh, 10, listPrice}));
        tradeFqsoubanKey = 1;
        tradeFqsoubanNum = 5;
        tradeMaxBuyTime = 240;
        tradeLimitTime = 240;
        tradeMaxShizhi = 2000;
        changeStock([](Stock &s) {
            s.num = 1;
            s.high40days = 10.5f;
            s.circulation_value = 100;
        });
        if (Clock::inMarketZone(at).time() < QTime(9, 30))
            QVERIFY(tick(sh(0, 9, 25)) && tick(sh(0, 9, 29, 59)));
        const QDateTime t = at.addSecs(20 * 60);
        QVERIFY(stream(10, 2, FakeQuoteServer::atLimitUpBit));
        QVERIFY(tick(t));
        QVERIFY(stream(6.5f, 2));
        QVERIFY(tick(t.addSecs(1)) && tick(t.addSecs(2)));
        QCOMPARE(int(day.tacticBuys), 0);
        QCOMPARE(fen(stockCopy().breakoutLevel), 1100);
        // Back at 11.00 it buys.
        QVERIFY(stream(10, 2));
        QVERIFY(tick(t.addSecs(3)));
        QCOMPARE(int(day.tacticBuys), 1);
        QVERIFY2(day.lastBuyText().contains(QStringLiteral("突破左侧强分时浪1高点：11 ")), qPrintable(day.lastBuyText()));
    }

    // A stock's 网际风 figures move only forward: a record older than the one
    // it holds, or of a day gone by, changes nothing, and a 0 where a price
    // belongs or an empty name leaves what the stock knew. A position is
    // held under 下破卖出 10.30 (or 安全型).
    void wjfRecordsMoveOnlyForward_data()
    {
        QTest::addColumn<QDateTime>("at");
        QTest::addColumn<int>("sellmode");
        QTest::addColumn<QList<WjfAnswerBuilder::Quote>>("records");
        QTest::addColumn<QString>("name"); // 600000's name before the records
        QTest::addColumn<bool>("sells");
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<float>("limitUp");
        QTest::addColumn<float>("inc");
        const QString pufa = QStringLiteral("浦发银行");
        const QDateTime t = sh(1, 10, 0);
        QTest::newRow("a record 3 s older: 10.00 after 10.50")
            << t << 3 << QList<WjfAnswerBuilder::Quote>{wjfQuote(t.addSecs(3), 10, 10.5f), wjfQuote(t, 10, 10)}
            << pufa << false << 10.5f << 10.f << 11.f << 5.f;
        QTest::newRow("Monday's 15:00 record on Tuesday, after the day's list")
            << sh(1, 9, 35) << 3 << QList<WjfAnswerBuilder::Quote>{wjfQuote(sh(0, 15, 0), 9.5f, 10)} << pufa << false
            << 10.5f << 10.f << 11.f << 5.f;
        QTest::newRow("control: newer records apply")
            << t << 3 << QList<WjfAnswerBuilder::Quote>{wjfQuote(t, 10, 10.5f), wjfQuote(t.addSecs(3), 10, 10)}
            << pufa << true << 10.f << 10.f << 11.f << 0.f;
        WjfAnswerBuilder::Quote noPrice = wjfQuote(t.addSecs(3), 10, 0);
        noPrice.open = noPrice.high = noPrice.low = 0;
        QTest::newRow("a price of 0") << t << 3 << QList<WjfAnswerBuilder::Quote>{wjfQuote(t, 10, 10.5f), noPrice}
                                      << pufa << false << 10.5f << 10.f << 11.f << 5.f;
        // 8 % under the day's high of 11.00.
        WjfAnswerBuilder::Quote noPreclose = wjfQuote(t.addSecs(3), 0, 10.2f, 11);
        noPreclose.open = 10.2f;
        noPreclose.limitUp = noPreclose.limitDown = 0;
        WjfAnswerBuilder::Quote high = wjfQuote(t, 10, 11, 11);
        high.open = 10.2f;
        QTest::newRow("a previous close of 0: 安全型 8 % under the high")
            << t << 0 << QList<WjfAnswerBuilder::Quote>{high, noPreclose} << pufa << true << 10.2f << 10.f << 11.f
            << 2.f;
        WjfAnswerBuilder::Quote noName = wjfQuote(t.addSecs(3), 10, 10.2f);
        noName.name.clear();
        noName.limitUp = 10.5f;
        noName.limitDown = 9.5f;
        const QString st = QStringLiteral("ST浦发");
        QTest::newRow("an empty name keeps ST's 5 % limits")
            << t << 3 << QList<WjfAnswerBuilder::Quote>{noName} << st << true << 10.2f << 10.f << 10.5f << 2.f;
        WjfAnswerBuilder::Quote stName = noName;
        stName.name = st;
        QTest::newRow("control: an ST name") << t << 3 << QList<WjfAnswerBuilder::Quote>{stName} << pufa << true
                                             << 10.2f << 10.f << 10.5f << 2.f;
    }
    void wjfRecordsMoveOnlyForward()
    {
        QFETCH(QDateTime, at);
        QFETCH(int, sellmode);
        QFETCH(QList<WjfAnswerBuilder::Quote>, records);
        QFETCH(QString, name);
        QFETCH(bool, sells);
        QFETCH(float, price);
        QFETCH(float, preclose);
        QFETCH(float, limitUp);
        QFETCH(float, inc);
        QVERIFY(start(at, {10, 10, 10.5f, 10, 10.5f}));
        QVERIFY(tick(at));
        changeStock([&name](Stock &s) { s.name = name; });
        holdPosition(sellmode, 10.3f);
        stockDllRunning = true;
        for (const WjfAnswerBuilder::Quote &q : records)
            applyWjf(q);
        QVERIFY(tick(at.addSecs(5)));
        const Stock s = stockCopy();
        QCOMPARE(fen(s.currentPrice), fen(price));
        QCOMPARE(fen(s.preclose), fen(preclose));
        QCOMPARE(fen(s.limitUpPrice), fen(limitUp));
        QCOMPARE(std::lround(s.inc * 100), std::lround(inc * 100));
        QVERIFY(s.name.contains(QStringLiteral("浦发")));
        QCOMPARE(int(day.sales), sells ? 1 : 0);
    }

    // A run across midnight: Monday's last record comes again on Tuesday,
    // as 网际风 sends a stock that has not traded yet; Tuesday keeps its own
    // previous close (Monday's 10.00) and limits.
    void yesterdaysRecordIsNotToday()
    {
        QVERIFY(start(sh(0, 14, 50), {9.5f, 9.5f, 10, 9.5f, 10}));
        QVERIFY(tick(sh(0, 14, 50)));
        stockDllRunning = true;
        applyWjf(wjfQuote(sh(0, 15, 0), 9.5f, 10));
        QCOMPARE(fen(stockCopy().limitUpPrice), 1045);
        QVERIFY(throughTheNight(0, 1, 10));
        applyWjf(wjfQuote(sh(0, 15, 0), 9.5f, 10));
        QVERIFY(tick(sh(1, 9, 35)));
        const Stock s = stockCopy();
        QCOMPARE(fen(s.preclose), 1000);
        QCOMPARE(fen(s.limitUpPrice), 1100);
        QCOMPARE(s.inc, 0.0f);
    }

    // A stock the stream no longer sends on the new day (suspended) is not
    // counted with the day before's change and limit state.
    void aSuspendedStockIsNotCountedWithYesterdaysLimit()
    {
        QVERIFY(start(sh(0, 14, 50), {10, 10, 11, 10, 11}));
        QVERIFY(stream(10, 0, FakeQuoteServer::atLimitUpBit));
        QVERIFY(throughTheNight(0, 1, 11) && tick(sh(1, 9, 31)));
        QVERIFY(QMetaObject::invokeMethod(window().scanner(), "countupdownlimit", Qt::BlockingQueuedConnection));
        QMutexLocker lock(&breadthMutex);
        QCOMPARE(breadthLimitUpCount, 0);
        QCOMPARE(breadthUpCount, 0);
    }

    // The alert dialog's 下破买入价 with 允许买入 lives in memory: set on
    // Monday it is gone on Tuesday, as after a restart; set on Tuesday it
    // buys.
    void aLowerBreakBuyIsOfTheDayItWasSet_data()
    {
        QTest::addColumn<bool>("setMonday");
        QTest::addColumn<bool>("buys");
        QTest::newRow("set Monday") << true << false;
        QTest::newRow("control: set Tuesday") << false << true;
    }
    void aLowerBreakBuyIsOfTheDayItWasSet()
    {
        QFETCH(bool, setMonday);
        QFETCH(bool, buys);
        QVERIFY(start(sh(0, 14, 50), {10, 10, 10, 10, 10}));
        QVERIFY(inReservePool());
        const auto arm = [] {
            changeStock([](Stock &s) {
                s.breakDownPrice = 9.5f;
                s.allowBuyOnBreakDown = true;
            });
        };
        if (setMonday)
            arm();
        QVERIFY(tick(sh(0, 14, 55)) && throughTheNight(0, 1, 10));
        if (!setMonday)
            arm();
        QVERIFY(stream(-6));
        QVERIFY(tick(sh(1, 9, 30, 1)));
        QCOMPARE(int(day.customBuys), buys ? 1 : 0);
    }

    // The first-minute dip is judged against the day's own open: Monday
    // opened at 10.80; Tuesday opens 10.20 and trades 10.30 at 09:30:58
    // (no dip), or opens 10.50 and falls to 10.30 (a dip).
    void theFirstMinuteDipIsJudgedOnTheDaysOpen_data()
    {
        QTest::addColumn<float>("openinc");
        QTest::addColumn<bool>("dipped");
        QTest::newRow("opened 10.20, at 10.30") << 2.f << false;
        QTest::newRow("control: opened 10.50, at 10.30") << 5.f << true;
    }
    void theFirstMinuteDipIsJudgedOnTheDaysOpen()
    {
        QFETCH(float, openinc);
        QFETCH(bool, dipped);
        QVERIFY(start(sh(0, 15, 5), {10, 10.8f, 10.9f, 10, 10}));
        tradeMaxShizhi = 2000;
        tradeDeepDec = 4;
        changeStock([](Stock &s) { s.circulation_value = 100; });
        QVERIFY(throughTheNight(0, 1, 10) && tick(sh(1, 9, 29, 59)));
        QVERIFY(stream(3, openinc));
        QVERIFY(tick(sh(1, 9, 30, 58)));
        QCOMPARE(stockCopy().openDipped, dipped);
    }
};
KELVANE_TEST(DayFiguresTest)

#include "tst_dayfigures.moc"
