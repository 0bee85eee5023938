#include "testmain.h"

#include "breadth.h"
#include "clock.h"
#include "daysession.h"
#include "globals.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketdays.h"
#include "orderbook.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "threadread.h"
#include "tradepage.h"
#include "tradetables.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QTest>
#include <QtEndian>

#include <functional>

// Every road into a market day prices and judges it on the day's own
// figures: a start at any hour, a wake, a reload of the stock table in the
// session and an ex-rights day reach the state a run across midnight
// reaches. The fake web API gives, before a day's opening, the last
// session's list, and from the opening the day's own.

namespace {

using namespace MarketDays;

ListQuote closedAt(float close)
{
    return {10, 10, std::max(10.f, close), std::min(10.f, close), close, 100000};
}

} // namespace

class MarketDayRoadsTest : public QObject
{
    Q_OBJECT

    DaySession day;

    MainWindow &window() { return day.window(); }
    bool tick(const QDateTime &t) { return day.tick(t); }

    // The closed trades of the book, newest first.
    std::vector<PositionRecord> closedTrades()
    {
        return window().findChild<TradePage *>()->orderBook->closedTrades();
    }

private slots:
    void cleanup()
    {
        day.end();
        resetTrading();
    }

    // The day before (Monday, or Friday before a weekend) closes at 11.00
    // from 10.00; the day trades flat, so its price is 11.00 on a previous
    // close of 11.00 and its limit-up 12.10, and a position held under
    // 下破卖出 10.50 stays. Started before the opening the login's list is
    // the last session's: the day starts from it.
    void aStartAtAnyHourPricesTheDayFromTheDayBeforesClose_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("first");   // the day that closed at 11.00
        QTest::addColumn<int>("second");  // the day judged
        QTest::addColumn<QTime>("start"); // on the second day; invalid: a run from the first
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("started Tuesday 03:00") << shanghai << 0 << 1 << QTime(3, 0);
        QTest::newRow("started Tuesday 08:50") << shanghai << 0 << 1 << QTime(8, 50);
        QTest::newRow("started Monday 08:50 after the weekend") << shanghai << 4 << 7 << QTime(8, 50);
        QTest::newRow("New York: started Tuesday 08:50") << QByteArray("America/New_York") << 0 << 1 << QTime(8, 50);
        QTest::newRow("New York: started Tuesday 03:00") << QByteArray("America/New_York") << 0 << 1 << QTime(3, 0);
        QTest::newRow("control: left running Monday→Tuesday") << shanghai << 0 << 1 << QTime();
        QTest::newRow("control: started Tuesday 09:35 with Tuesday's list") << shanghai << 0 << 1 << QTime(9, 35);
    }
    void aStartAtAnyHourPricesTheDayFromTheDayBeforesClose()
    {
        QFETCH(QByteArray, zone);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(QTime, start);
        const TestSupport::MachineZone machine(zone);
        if (!start.isValid()) {
            QVERIFY(day.start(sh(first, 14, 50), closedAt(11)));
            QVERIFY(day.stream(10));
            QVERIFY(tick(sh(first, 14, 55)));
            QVERIFY(day.throughTheNight(first, second, opening(11)));
        } else if (start < QTime(9, 15)) {
            QVERIFY(day.start(sh(second, start.hour(), start.minute()), closedAt(11)));
            day.serveList(opening(11));
            QVERIFY(tick(sh(second, 9, 15)) && tick(sh(second, 9, 25)));
        } else {
            QVERIFY(day.start(sh(second, start.hour(), start.minute()), opening(11)));
        }
        holdPosition(3, 10.5f);
        QVERIFY(day.stream(0));
        const QDateTime at = start.isValid() && start > QTime(9, 30) ? sh(second, start.hour(), start.minute())
                                                                     : sh(second, 9, 29, 59);
        QVERIFY(tick(at) && tick(at.addSecs(7)));
        const Stock s = stockCopy();
        QCOMPARE(fen(s.preclose), 1100);
        QCOMPARE(fen(s.currentPrice), 1100);
        QCOMPARE(fen(s.limitUpPrice), 1210);
        QCOMPARE(int(day.sales), 0);
    }

    // 更新模型 in the session stores the day before's snapshot (11.00 from
    // 10.00) and reloads the table: the day goes on with its own previous
    // close of 11.00, so the flat day stays at 11.00 and 下破卖出 10.50 holds.
    void anUpdateInTheSessionKeepsTheDaysFigures_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("overnight"); // else started Tuesday 09:35
        QTest::addColumn<QTime>("update");   // invalid: no update
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("overnight, 更新模型 at 10:00") << shanghai << true << QTime(10, 0);
        QTest::newRow("started 09:35, 更新模型 at 10:00") << shanghai << false << QTime(10, 0);
        QTest::newRow("Auckland: overnight, 更新模型 at 10:00") << QByteArray("Pacific/Auckland") << true << QTime(10, 0);
        QTest::newRow("control: overnight, 更新模型 at 03:00") << shanghai << true << QTime(3, 0);
        QTest::newRow("control: overnight, no update") << shanghai << true << QTime();
    }
    void anUpdateInTheSessionKeepsTheDaysFigures()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, overnight);
        QFETCH(QTime, update);
        const TestSupport::MachineZone machine(zone);
        const auto prepare = [](LoginHarness &h) {
            // The account server names 2024-06-03 the newest day.
            h.api.setRoute(QStringLiteral("api/download=curdayinfo_2024-06-03"), 200, snapshotOf(11, 10));
            QVERIFY(StockDbFixture::exec(h.dbPath,
                                         "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,"
                                         "date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),"
                                         "hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
                                         "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)"));
            QVERIFY(StockDbFixture::exec(h.dbPath, "insert into Energy (total,date) values (3,'2024-06-03')"));
        };
        const auto modelUpdate = [this] {
            window().updateModelData();
            QStringList told;
            for (const ScriptedPrompts::Call &call : day.h->prompts.calls(ScriptedPrompts::MessageCall))
                told << call.text;
            QVERIFY2(told.contains(QStringLiteral("数据更新完成！")), qPrintable(told.join('|')));
        };
        if (overnight) {
            QVERIFY(day.start(sh(0, 14, 50), listRecord(closedAt(11)), prepare));
            QVERIFY(day.stream(10));
            QVERIFY(tick(sh(0, 14, 55)));
            QVERIFY(day.throughTheNight(0, 1, opening(11), [&] {
                if (update == QTime(3, 0))
                    modelUpdate();
            }));
        } else {
            QVERIFY(day.start(sh(1, 9, 35), listRecord(opening(11)), prepare));
        }
        holdPosition(3, 10.5f);
        QVERIFY(day.stream(0));
        QVERIFY(tick(sh(1, 9, 59, 50)));
        if (update.isValid() && update > QTime(9, 0))
            modelUpdate();
        QVERIFY(day.stream(0));
        QVERIFY(tick(sh(1, 10, 0, 5)));
        const Stock s = stockCopy();
        QCOMPARE(fen(s.preclose), 1100);
        QCOMPARE(fen(s.currentPrice), 1100);
        QCOMPARE(fen(s.limitUpPrice), 1210);
        if (update.isValid())
            QCOMPARE(fen(s.price), 1100); // the stored close of the snapshot
        QCOMPARE(int(day.sales), 0);
    }

    // Monday closes at 10.00; Tuesday goes ex-dividend 0.50 a share, its
    // reference price 9.50, and trades at -2 % (9.31): a position under
    // 下破卖出 9.40 is sold, one under 9.90 is sold at 9.31, not at 9.80.
    void anExRightsDayIsPricedFromItsReferencePrice_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<float>("reference"); // Tuesday's previous close
        QTest::addColumn<float>("stop");
        QTest::addColumn<float>("sold");      // the price sold at; 0 kept
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("ex-dividend, 下破 9.40") << shanghai << 9.5f << 9.4f << 9.31f;
        QTest::newRow("ex-dividend, 下破 9.90") << shanghai << 9.5f << 9.9f << 9.31f;
        QTest::newRow("Auckland: ex-dividend, 下破 9.40") << QByteArray("Pacific/Auckland") << 9.5f << 9.4f << 9.31f;
        QTest::newRow("control: no dividend, 下破 9.40") << shanghai << 10.f << 9.4f << 0.f;
        QTest::newRow("control: no dividend, 下破 9.90") << shanghai << 10.f << 9.9f << 9.8f;
    }
    void anExRightsDayIsPricedFromItsReferencePrice()
    {
        QFETCH(QByteArray, zone);
        QFETCH(float, reference);
        QFETCH(float, stop);
        QFETCH(float, sold);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(day.start(sh(0, 14, 50), closedAt(10)));
        QVERIFY(tick(sh(0, 14, 55)));
        // Tuesday's list: its reference price as its previous close.
        QVERIFY(day.throughTheNight(0, 1, opening(reference)));
        holdPosition(3, stop);
        QVERIFY(day.stream(-2));
        QVERIFY(tick(sh(1, 9, 29, 59)) && tick(sh(1, 9, 30, 6)));
        const Stock s = stockCopy();
        QCOMPARE(fen(s.preclose), fen(reference));
        QCOMPARE(fen(s.currentPrice), fen(reference * 0.98f));
        QCOMPARE(fen(s.limitDownPrice), fen(reference * 0.9f));
        QCOMPARE(int(day.sales), sold > 0 ? 1 : 0);
        if (sold > 0) {
            QTRY_COMPARE(closedTrades().size(), size_t(1));
            QCOMPARE(fen(closedTrades().front().sellprice), fen(sold));
        }
    }

    // Before the opening the list is Monday's close (11.00 from 10.00, +10 %,
    // 100,000 lots): the row of 600000 stores it, whether the login or
    // 更新行情 read it and however the day began, not the day started again
    // from it (11.00, 11.00, 0, nothing traded), and keeps it through a
    // close before the opening. Control: in the session the row takes the
    // day's own figures.
    void theListBeforeTheOpeningStoresTheDayBeforesClose_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("road"); // "overnight", "start" or "session"
        QTest::addColumn<QString>("stored"); // preclose, price and change in hundredths, volume
        const QByteArray shanghai("Asia/Shanghai");
        const QString monday = QStringLiteral("1000 1100 1000 100000");
        QTest::newRow("overnight, 更新行情 at 08:50") << shanghai << "overnight" << monday;
        QTest::newRow("started Tuesday 08:50, the login's list") << shanghai << "start" << monday;
        QTest::newRow("New York: overnight, 更新行情 at 08:50") << QByteArray("America/New_York") << "overnight"
                                                              << monday;
        QTest::newRow("New York: started Tuesday 08:50") << QByteArray("America/New_York") << "start" << monday;
        QTest::newRow("control: started Tuesday 09:35, 更新行情 at 09:40")
            << shanghai << "session" << QStringLiteral("1100 1111 100 5000");
    }
    void theListBeforeTheOpeningStoresTheDayBeforesClose()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, road);
        QFETCH(QString, stored);
        const TestSupport::MachineZone machine(zone);
        const auto stockRow = [this] {
            return StockDbFixture::select(day.h->dbPath,
                                          "select cast(round(preclose * 100) as int), cast(round(coalesce(quoteprice, price) * 100) as int),"
                                          " cast(round(inc * 100) as int), enter_time from stockinfo"
                                          " where code = '600000'")
                .value(0);
        };
        const auto updateQuotes = [this](const QDateTime &at) {
            Clock::pin(TestSupport::asMachineReadsIt(at));
            day.h->prompts.queueConfirm(true);
            window().showhistrymodel(3);
        };
        if (road == QLatin1String("overnight")) {
            QVERIFY(day.start(sh(0, 14, 50), closedAt(11)));
            QVERIFY(day.stream(10));
            QVERIFY(tick(sh(0, 15, 0, 30)) && tick(sh(1, 0, 0)) && tick(sh(1, 3, 0)) && tick(sh(1, 8, 50)));
            updateQuotes(sh(1, 8, 50));
        } else if (road == QLatin1String("start")) {
            QVERIFY(day.start(sh(1, 8, 50), closedAt(11)));
        } else {
            QVERIFY(day.start(sh(1, 9, 35), opening(11)));
            day.serveList(ListQuote{11, 11, 11.2f, 10.9f, 11.11f, 5000});
            updateQuotes(sh(1, 9, 40));
        }
        QCOMPARE(stockRow(), stored);
        // The day itself goes on from Monday's close.
        if (road != QLatin1String("session")) {
            const Stock s = stockCopy();
            QCOMPARE(fen(s.preclose), 1100);
            QCOMPARE(fen(s.currentPrice), 1100);
            QCOMPARE(s.enter_time, 0);
        }
        // Closed before the opening, the row keeps it.
        window().exitApplication();
        QVERIFY(window().isShutDown());
        QCOMPARE(stockRow(), stored);
    }

    // A stock suspended on the day started before the opening: the login's
    // list is the last session's, at its limit-up; the day gives it no
    // quote, so it is neither up nor at its limit in the day's breadth.
    void aSuspendedStockStartedBeforeTheOpeningIsNotCountedAtItsLimit_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("start");
        QTest::newRow("started Tuesday 08:50") << QByteArray("Asia/Shanghai") << QTime(8, 50);
        QTest::newRow("New York: started Tuesday 03:00") << QByteArray("America/New_York") << QTime(3, 0);
        QTest::newRow("control: started Tuesday 09:35") << QByteArray("Asia/Shanghai") << QTime(9, 35);
    }
    void aSuspendedStockStartedBeforeTheOpeningIsNotCountedAtItsLimit()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QTime, start);
        const TestSupport::MachineZone machine(zone);
        const bool before = start < QTime(9, 15);
        // The other stocks of the list flat, at the day's previous close.
        QByteArray others;
        for (const qint32 id : {2, 3, 4, 8, 9, 11})
            others += listRecord(opening(10), id);
        const ListQuote pufa = before ? ListQuote{10, 10, 11, 10, 11, 1000} : opening(11);
        QVERIFY(day.start(sh(1, start.hour(), start.minute()), listRecord(pufa) + others));
        day.serveList(listRecord(opening(11)) + others);
        QVERIFY(tick(sh(1, 9, 31)));
        QVERIFY(QMetaObject::invokeMethod(window().scanner(), "countupdownlimit", Qt::BlockingQueuedConnection));
        QMutexLocker lock(&breadthMutex);
        QCOMPARE(breadthLimitUpCount, 0);
        QCOMPARE(breadthUpCount, 0);
    }

    // The machine sleeps from Monday's close (11.00) into Tuesday's session;
    // a frame of Tuesday (+1 %) lands before the clock's first tick: it is
    // no price of Monday's close, and not the day's previous close after it.
    void aFrameBeforeTheWakesFirstTickIsNotTheDaysClose_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("asleep");
        QTest::newRow("woke 10:30, a frame before the tick") << QByteArray("Asia/Shanghai") << true;
        QTest::newRow("UTC: woke 10:30, a frame before the tick") << QByteArray("UTC") << true;
        QTest::newRow("control: awake, the frame after 10:30's tick") << QByteArray("Asia/Shanghai") << false;
    }
    void aFrameBeforeTheWakesFirstTickIsNotTheDaysClose()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, asleep);
        const TestSupport::MachineZone machine(zone);
        QVERIFY(day.start(sh(0, 14, 50), closedAt(11)));
        QVERIFY(day.stream(10));
        QVERIFY(tick(sh(0, 15, 0, 30)));
        day.serveList(opening(11));
        if (!asleep)
            QVERIFY(tick(sh(1, 10, 30)));
        Clock::pin(TestSupport::asMachineReadsIt(sh(1, 10, 30)));
        QVERIFY(day.stream(1));
        QVERIFY(tick(sh(1, 10, 30, 1)));
        QCOMPARE(fen(stockCopy().preclose), 1100);
        QVERIFY(day.stream(1));
        QVERIFY(tick(sh(1, 10, 30, 2)));
        const Stock s = stockCopy();
        QCOMPARE(fen(s.preclose), 1100);
        QCOMPARE(fen(s.currentPrice), 1111);
    }
};

KELVANE_TEST(MarketDayRoadsTest)
#include "tst_marketdayroads.moc"
