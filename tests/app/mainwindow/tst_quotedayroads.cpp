#include "testmain.h"

#include "daysession.h"
#include "figureday.h"
#include "globals.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketdays.h"
#include "stockdbfixture.h"
#include "tradepage.h"

#include <QReadLocker>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

// The day a stock's quote is of, through the roads into a session day:
//  - a reload of the stock table in the session (更新模型 stores the day
//    before's snapshot and reads the table again) keeps the running day's
//    quote and the day it is of: the day's board and change still count on
//    top of the stored day's streak and week, in memory and in the row the
//    close writes;
//  - a start in the session whose day's list does not come prices the
//    day's changes on the day before's last price, not on that day's own
//    previous close;
//  - a start on the day's own stored quote takes the day's limits.

namespace {

using namespace MarketDays;

// The day snapshot of 2024-06-03 (Monday): 600000 closed at 11.00 from
// 10.00, the highest id 11.
QByteArray mondaySnapshot()
{
    return snapshotOf(11.f, 10.f);
}

} // namespace

class QuoteDayRoadsTest : public QObject
{
    Q_OBJECT

    DaySession day;

    MainWindow &window() { return day.window(); }

private slots:
    void cleanup() { day.end(); }

    // Tuesday opens from Monday's 11.00 and seals at 12.10 (+10 %).
    // Monday's snapshot holds no board (num 0) and a week of 0 %: the
    // streak shown is 1 and the week +10 %, before and after the update.
    void anUpdateInTheSessionKeepsTheQuotesDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("update");
        QTest::newRow("更新模型 at 10:00") << QByteArray("Asia/Shanghai") << true;
        QTest::newRow("New York: 更新模型 at 10:00") << QByteArray("America/New_York") << true;
        QTest::newRow("control: no update") << QByteArray("Asia/Shanghai") << false;
    }
    void anUpdateInTheSessionKeepsTheQuotesDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, update);
        const TestSupport::MachineZone machine(zone);
        const auto prepare = [](LoginHarness &h) {
            h.api.setRoute(QStringLiteral("api/download=curdayinfo_2024-06-03"), 200, mondaySnapshot());
            QVERIFY(StockDbFixture::exec(h.dbPath,
                                         "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,"
                                         "date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),"
                                         "hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
                                         "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)"));
            QVERIFY(StockDbFixture::exec(h.dbPath, "insert into Energy (total,date) values (3,'2024-06-03')"));
            QVERIFY(StockDbFixture::exec(h.dbPath, "update stockinfo set num = 0, inc5 = 0 where code = '600000'"));
        };
        QVERIFY(day.start(sh(1, 9, 35), listRecord(opening(11)), prepare));
        QVERIFY(day.stream(10));
        QVERIFY(day.tick(sh(1, 9, 59, 50)));
        if (update) {
            window().updateModelData();
            QStringList told;
            for (const ScriptedPrompts::Call &call : day.h->prompts.calls(ScriptedPrompts::MessageCall))
                told << call.text;
            QVERIFY2(told.contains(QStringLiteral("数据更新完成！")), qPrintable(told.join('|')));
            QCOMPARE(currentDataDate.value(), QStringLiteral("2024-06-03"));
        }
        QVERIFY(day.tick(sh(1, 10, 0, 5)));
        {
            QReadLocker lock(&stockTableLock);
            const Stock &s = stockMap.at(code);
            QCOMPARE(fen(s.currentPrice), 1210);
            QCOMPARE(s.num, 0);
            QCOMPARE(limitUpStreakOf(s), 1);
            QCOMPARE(qRound(weekChangeOf(s) * 100), 1000);
            QCOMPARE(s.quoteDay, MarketDays::day(1));
        }
        // The close stores the quote with its day.
        QVERIFY(day.tick(sh(1, 15, 30)));
        window().exitApplication();
        QVERIFY(window().isShutDown());
        QCOMPARE(StockDbFixture::select(day.h->dbPath,
                                        "select quoteday || ' ' || cast(round(quoteprice * 100) as int)"
                                        " from stockinfo where code = '600000'")
                     .value(0),
                 QStringLiteral("2024-06-04 1210"));
    }

    // Monday closed at 11.00 from 10.00 and the close stored that quote. On
    // Tuesday the program starts in the session and the day's list does
    // not come: the day starts from Monday's close, as a run across
    // midnight starts it, so the flat day is priced 11.00 on a previous
    // close of 11.00 (limit-up 12.10), in memory and in the row the close
    // writes. A quote the close stored on Tuesday itself is the day's own
    // and stays.
    void aStartInTheSessionWithoutTheDaysListPricesTheDayFromTheDayBefore_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("start");     // on Tuesday
        QTest::addColumn<QString>("quoteDay"); // of the stored quote
        QTest::addColumn<float>("stored");    // its price
        QTest::addColumn<float>("change");    // the stream's, in percent
        QTest::addColumn<int>("preclose");    // in fen, after the stream
        QTest::addColumn<int>("price");
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("started 09:35, Monday's quote") << shanghai << QTime(9, 35) << "2024-06-03" << 11.f << 0.f
                                                      << 1100 << 1100;
        QTest::newRow("started 13:10, Monday's close unstamped")
            << shanghai << QTime(13, 10) << QString() << 11.f << 0.f << 1100 << 1100;
        QTest::newRow("New York: started 09:35, Monday's quote")
            << QByteArray("America/New_York") << QTime(9, 35) << "2024-06-03" << 11.f << 0.f << 1100 << 1100;
        QTest::newRow("control: started 08:50, Monday's quote")
            << shanghai << QTime(8, 50) << "2024-06-03" << 11.f << 0.f << 1100 << 1100;
        // Closed at 10:30 at 11.00 (+10 % on Monday's 10.00), started again.
        QTest::newRow("control: started 10:40, Tuesday's own quote")
            << shanghai << QTime(10, 40) << "2024-06-04" << 11.f << 10.f << 1000 << 1100;
    }
    void aStartInTheSessionWithoutTheDaysListPricesTheDayFromTheDayBefore()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QTime, start);
        QFETCH(QString, quoteDay);
        QFETCH(float, stored);
        QFETCH(float, change);
        QFETCH(int, preclose);
        QFETCH(int, price);
        const TestSupport::MachineZone machine(zone);
        const auto prepare = [&](LoginHarness &h) {
            QVERIFY(StockDbFixture::exec(h.dbPath, "alter table stockinfo add column quoteprice REAL"));
            QVERIFY(StockDbFixture::exec(h.dbPath, "alter table stockinfo add column quoteday VARCHAR(10)"));
            QVERIFY(StockDbFixture::exec(
                h.dbPath, QStringLiteral("update stockinfo set preclose = 10, price = 11, inc = 10, quoteprice = %1,"
                                         " quoteday = %2 where code = '600000'")
                              .arg(double(stored))
                              .arg(quoteDay.isEmpty() ? QStringLiteral("NULL") : "'" + quoteDay + "'")));
        };
        // The list is not served: every request of it fails.
        QVERIFY(day.build(sh(1, start.hour(), start.minute()), QByteArray(), prepare));
        day.h->api.setRoute(QStringLiteral("api/getfile=newreallist"), 500, QByteArray());
        QVERIFY(day.logIn());
        QVERIFY(day.tick(sh(1, start.hour(), start.minute())));
        const QDateTime at = start < QTime(9, 30) ? sh(1, 9, 35) : sh(1, start.hour(), start.minute(), 30);
        QVERIFY(day.tick(at));
        QVERIFY(day.stream(change));
        QVERIFY(day.tick(at.addSecs(5)));
        {
            const Stock s = stockCopy();
            QCOMPARE(fen(s.preclose), preclose);
            QCOMPARE(fen(s.currentPrice), price);
            // The limits follow the day's previous close: 12.10 on a day
            // started again, 11.00 on Tuesday's own 10.00.
            QCOMPARE(fen(s.limitUpPrice), preclose * 11 / 10);
        }
        window().exitApplication();
        QVERIFY(window().isShutDown());
        QCOMPARE(StockDbFixture::select(day.h->dbPath,
                                        "select cast(round(preclose * 100) as int) || ' ' ||"
                                        " cast(round(quoteprice * 100) as int) || ' ' || quoteday"
                                        " from stockinfo where code = '600000'")
                     .value(0),
                 QStringLiteral("%1 %2 2024-06-04").arg(preclose).arg(price));
    }

    // The program closed on Tuesday in the session and stored the day's own
    // quote; it starts again at 10:40 and the day's list does not come. The
    // day's limits follow the day's own previous close the quote was read
    // on, not the stored day's close: the stored day lies two days back
    // (更新模型 not run on Monday), or Tuesday is an ex-rights day. A fixed-
    // amount buy is priced at the price × 1.015, capped at the day's
    // limit-up. The stored day's own quote (control) takes the limits of
    // the day after its close.
    void aStartInTheSessionOnTheDaysOwnQuoteTakesItsLimits_data()
    {
        QTest::addColumn<QString>("quoteDay"); // of the stored quote
        QTest::addColumn<float>("close");      // the stored day's
        QTest::addColumn<float>("preclose");   // the quote's
        QTest::addColumn<float>("stored");     // its price
        QTest::addColumn<int>("limitUp");      // in fen
        QTest::addColumn<int>("limitDown");
        QTest::addColumn<QString>("buyPrice");
        QTest::newRow("stored day two days back") << "2024-06-04" << 10.f << 11.f << 12.f << 1210 << 990 << "12.10";
        QTest::newRow("ex-rights day") << "2024-06-04" << 11.f << 10.f << 10.9f << 1100 << 900 << "11.00";
        QTest::newRow("control: the stored day's own quote")
            << QString() << 11.f << 10.f << 11.f << 1210 << 990 << "11.17";
    }
    void aStartInTheSessionOnTheDaysOwnQuoteTakesItsLimits()
    {
        QFETCH(QString, quoteDay);
        QFETCH(float, close);
        QFETCH(float, preclose);
        QFETCH(float, stored);
        QFETCH(int, limitUp);
        QFETCH(int, limitDown);
        QFETCH(QString, buyPrice);
        const auto prepare = [&](LoginHarness &h) {
            QVERIFY(StockDbFixture::exec(h.dbPath, "alter table stockinfo add column quoteprice REAL"));
            QVERIFY(StockDbFixture::exec(h.dbPath, "alter table stockinfo add column quoteday VARCHAR(10)"));
            QVERIFY(StockDbFixture::exec(
                h.dbPath, QStringLiteral("update stockinfo set price = %1, preclose = %2, inc = %3, quoteprice = %4,"
                                         " quoteday = %5 where code = '600000'")
                              .arg(double(close))
                              .arg(double(preclose))
                              .arg(double((stored - preclose) / preclose * 100))
                              .arg(quoteDay.isEmpty() ? QStringLiteral("NULL") : QString::number(double(stored)))
                              .arg(quoteDay.isEmpty() ? QStringLiteral("NULL") : "'" + quoteDay + "'")));
        };
        QVERIFY(day.build(sh(1, 10, 40), QByteArray(), prepare));
        day.h->api.setRoute(QStringLiteral("api/getfile=newreallist"), 500, QByteArray());
        QVERIFY(day.logIn());
        QVERIFY(day.tick(sh(1, 10, 40)));
        {
            const Stock s = stockCopy();
            QCOMPARE(fen(s.limitUpPrice), limitUp);
            QCOMPARE(fen(s.limitDownPrice), limitDown);
        }
        currentTrade.code = code;
        const auto forget = qScopeGuard([] { currentTrade = Trade(); });
        float price = 0;
        QCOMPARE(window().findChild<TradePage *>()->limitOrderPrice(0, &price), buyPrice);
    }
};

KELVANE_TEST(QuoteDayRoadsTest)
#include "tst_quotedayroads.moc"
