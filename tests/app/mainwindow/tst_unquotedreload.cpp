#include "testmain.h"

#include "daysession.h"
#include "figureday.h"
#include "globals.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketdays.h"
#include "stockdbfixture.h"

#include <QTest>
#include <QtEndian>

// A stock no source has quoted yet in the running day holds the stored
// day's own figures. 更新模型 stores a newer day: that stock's figures are
// then the new stored day's, not the old day's carried over them. Else the
// day is priced on the old day's close, and the close writes the old day's
// quote into the new day's row as that day's own.

namespace {

using namespace MarketDays;

// The day snapshot of 2024-06-03 (Monday): 600000 closed at 11.00 from
// 10.00, the highest id 11.
QByteArray mondaySnapshot()
{
    return snapshotOf(11.f, 10.f);
}

} // namespace

class UnquotedReloadTest : public QObject
{
    Q_OBJECT

    DaySession day;

    MainWindow &window() { return day.window(); }

private slots:
    void cleanup() { day.end(); }

    // The stored day is 2024-01-04, 600000 at 9.00 on it. On Tuesday
    // 2024-06-04 the program starts, the day's list does not come and no
    // record of 600000 has come yet when 更新模型 stores Monday's day
    // (close 11.00). Then the stream gives Tuesday's +1 %: the day is priced
    // on Monday's 11.00 (11.11, limit-up 12.10), in memory and in the row
    // the close writes.
    void anUpdateBeforeTheStocksFirstQuoteTakesTheNewDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QTime>("start"); // and 更新模型, on Tuesday
        const QByteArray shanghai("Asia/Shanghai");
        QTest::newRow("更新模型 at 10:40") << shanghai << QTime(10, 40);
        QTest::newRow("更新模型 at 15:30, after the close") << shanghai << QTime(15, 30);
        QTest::newRow("Auckland: 更新模型 at 10:40") << QByteArray("Pacific/Auckland") << QTime(10, 40);
        QTest::newRow("UTC: 更新模型 at 13:10") << QByteArray("UTC") << QTime(13, 10);
        // Before the opening the day starts again from the new stored day.
        QTest::newRow("control: 更新模型 at 08:50") << shanghai << QTime(8, 50);
    }
    void anUpdateBeforeTheStocksFirstQuoteTakesTheNewDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QTime, start);
        const TestSupport::MachineZone machine(zone);
        const auto prepare = [](LoginHarness &h) {
            h.api.setRoute(QStringLiteral("api/download=curdayinfo_2024-06-03"), 200, mondaySnapshot());
            QVERIFY(StockDbFixture::exec(h.dbPath,
                                         "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,"
                                         "date VARCHAR(20),hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),"
                                         "hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
                                         "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)"));
            QVERIFY(StockDbFixture::exec(h.dbPath, "insert into Energy (total,date) values (3,'2024-06-03')"));
            QVERIFY(StockDbFixture::exec(
                h.dbPath, "update stockinfo set price = 9, preclose = 9, inc = 0, openinc = 0 where code = '600000'"));
        };
        QVERIFY(day.build(sh(1, start.hour(), start.minute()), QByteArray(), prepare));
        day.h->api.setRoute(QStringLiteral("api/getfile=newreallist"), 500, QByteArray());
        QVERIFY(day.logIn());
        QVERIFY(day.tick(sh(1, start.hour(), start.minute())));
        window().updateModelData();
        QStringList told;
        for (const ScriptedPrompts::Call &call : day.h->prompts.calls(ScriptedPrompts::MessageCall))
            told << call.text;
        QVERIFY2(told.contains(QStringLiteral("数据更新完成！")), qPrintable(told.join('|')));
        QCOMPARE(currentDataDate.value(), QStringLiteral("2024-06-03"));
        const QDateTime at = start < QTime(9, 30) ? sh(1, 9, 35) : sh(1, start.hour(), start.minute(), 30);
        QVERIFY(day.tick(at));
        QVERIFY(day.stream(1));
        QVERIFY(day.tick(at.addSecs(5)));
        {
            const Stock s = stockCopy();
            QCOMPARE(fen(s.preclose), 1100);
            QCOMPARE(fen(s.currentPrice), 1111);
            QCOMPARE(fen(s.limitUpPrice), 1210);
        }
        window().exitApplication();
        QVERIFY(window().isShutDown());
        QCOMPARE(StockDbFixture::select(day.h->dbPath,
                                        "select cast(round(price * 100) as int) || ' ' ||"
                                        " cast(round(preclose * 100) as int) || ' ' ||"
                                        " cast(round(quoteprice * 100) as int) || ' ' || quoteday"
                                        " from stockinfo where code = '600000'")
                     .value(0),
                 QStringLiteral("1100 1100 1111 2024-06-04"));
    }
};

KELVANE_TEST(UnquotedReloadTest)
#include "tst_unquotedreload.moc"
