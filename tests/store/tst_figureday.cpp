#include "testmain.h"

#include "clock.h"
#include "conindumodel.h"
#include "daylimits.h"
#include "figureday.h"
#include "globals.h"
#include "marketstate.h"
#include "markettablemodel.h"
#include "realpricemodel.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QReadLocker>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QWriteLocker>

namespace {

Stock stock(const QString &code, float preclose, float price)
{
    Stock s;
    s.code = code;
    s.name = QStringLiteral("股") + code;
    s.preclose = preclose;
    s.currentPrice = price;
    s.price = preclose;
    s.inc = (price - preclose) / preclose * 100;
    s.market = code.startsWith(QLatin1String("30")) ? 1 : code.startsWith(QLatin1String("68")) ? 2 : 0;
    return s;
}

Stock loaded(const char *code)
{
    QReadLocker lock(&stockTableLock);
    return stockMap.at(QLatin1String(code));
}

// Restores currentDataDate when it goes.
struct StoredDay
{
    explicit StoredDay(const QString &day) : before(currentDataDate.value()) { currentDataDate = day; }
    ~StoredDay() { currentDataDate = before; }
    QString before;
};

} // namespace

// A stock record's stored day's figures and its quote's, each of its own
// day: the figures made of both, the quote's day as the sources give it,
// the store keeping the two apart, and the limit tests at the fen.
class FigureDayTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { Clock::pin(QDateTime()); }

    // The streak, the first boards and the week's change count the quote's
    // day once: after the stored day (num and inc5 end the day before it),
    // or on it (they hold it).
    void figuresOfBothDays_data()
    {
        QTest::addColumn<QDate>("quoteDay");
        QTest::addColumn<bool>("atLimit");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("before");
        QTest::addColumn<double>("week");
        // Stored day 2024-03-14: num 2, inc5 30 %; the quote +10 %.
        QTest::newRow("the day after, sealed") << QDate(2024, 3, 15) << true << 3 << 2 << 43.0;
        QTest::newRow("the day after, not sealed") << QDate(2024, 3, 15) << false << 3 << 2 << 43.0;
        QTest::newRow("the stored day, sealed") << QDate(2024, 3, 14) << true << 2 << 1 << 30.0;
        QTest::newRow("the snapshot's own (no day)") << QDate() << true << 2 << 1 << 30.0;
        QTest::newRow("the snapshot's own, not sealed") << QDate() << false << 2 << 2 << 30.0;
    }
    void figuresOfBothDays()
    {
        QFETCH(QDate, quoteDay);
        QFETCH(bool, atLimit);
        QFETCH(int, streak);
        QFETCH(int, before);
        QFETCH(double, week);
        const StoredDay stored(QStringLiteral("2024-03-14"));
        Stock s = stock(QStringLiteral("600000"), 10, 11);
        s.num = 2;
        s.inc5 = 30;
        s.atLimitUp = atLimit;
        s.quoteDay = quoteDay;
        QCOMPARE(limitUpStreakOf(s), streak);
        QCOMPARE(boardsBeforeQuoteDay(s), before);
        QCOMPARE(qRound(weekChangeOf(s) * 100), qRound(week * 100));
    }

    // 首板 keeps the stocks without a board before the quote's day: after the
    // day's update num holds the day's own first board.
    void theFirstBoardFilterAsksTheDay()
    {
        const StoredDay stored(QStringLiteral("2024-03-14"));
        Stock s = stock(QStringLiteral("600000"), 10, 11);
        s.num = 1;
        s.atLimitUp = true;
        const int boardBefore = marketBoardFilter;
        marketBoardFilter = 2;
        firstBoardFilterOn = true;
        RealPriceModel m;
        m.setRows({&s});
        QCOMPARE(m.rowCount(), 1); // the stored day's first board
        s.quoteDay = QDate(2024, 3, 15);
        m.setRows({&s});
        QCOMPARE(m.rowCount(), 0); // a second board the day after
        firstBoardFilterOn = false;
        marketBoardFilter = boardBefore;
    }

    // The day a realtime list or the stream gives now: the session's from
    // the call auction of a weekday on, else the weekday before; in the
    // market's time on a machine in any zone.
    void theQuotesSessionDay_data()
    {
        QTest::addColumn<QDateTime>("now"); // Shanghai's time
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        const QTimeZone shanghai("Asia/Shanghai");
        const QDate friday(2024, 3, 15);
        QTest::newRow("Friday 10:00") << QDateTime(friday, QTime(10, 0), shanghai) << QByteArray("UTC") << friday;
        QTest::newRow("Friday 09:15, the auction")
            << QDateTime(friday, QTime(9, 15), shanghai) << QByteArray("America/New_York") << friday;
        QTest::newRow("Friday 08:50: Thursday's")
            << QDateTime(friday, QTime(8, 50), shanghai) << QByteArray("Pacific/Auckland") << friday.addDays(-1);
        QTest::newRow("Saturday: Friday's") << QDateTime(friday.addDays(1), QTime(10, 0), shanghai)
                                            << QByteArray("UTC") << friday;
        QTest::newRow("Monday 03:00: Friday's") << QDateTime(friday.addDays(3), QTime(3, 0), shanghai)
                                                << QByteArray("UTC") << friday;
        QTest::newRow("Friday 15:30, after the close")
            << QDateTime(friday, QTime(15, 30), shanghai) << QByteArray("UTC") << friday;
    }
    void theQuotesSessionDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        Clock::pin(now.toTimeZone(QTimeZone(zone)));
        QCOMPARE(quoteSessionDay(), day);
    }

    // A change reaches the limit when its price does, at the fen, from the
    // previous close on the board: the colours of the change columns.
    void aChangeAtTheLimitIsAPrice_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<float>("price");
        QTest::addColumn<bool>("atLimit");
        QTest::newRow("1.94 → 2.13, +9.79 %") << "600000" << 1.94f << 2.13f << true;
        QTest::newRow("100.00 → 109.99, +9.99 % a fen under") << "600000" << 100.f << 109.99f << false;
        QTest::newRow("10.00 → 11.00") << "600000" << 10.f << 11.f << true;
        QTest::newRow("创业板 10.00 → 11.00") << "300750" << 10.f << 11.f << false;
        QTest::newRow("创业板 10.03 → 12.04") << "300750" << 10.03f << 12.04f << true;
        QTest::newRow("no previous close: +9.95 % against the band") << "600000" << 0.f << 11.f << true;
    }
    void aChangeAtTheLimitIsAPrice()
    {
        QFETCH(QString, code);
        QFETCH(float, preclose);
        QFETCH(float, price);
        QFETCH(bool, atLimit);
        Stock s = stock(code, preclose, price);
        if (preclose <= 0)
            s.inc = 9.95f;
        applySkinColors(1);
        QCOMPARE(MarketTableModel::atLimit(s, double(s.inc)), atLimit);
        QCOMPARE(MarketTableModel::changeColor(s, double(s.inc)).value<QColor>(),
                 atLimit ? skinColorTable.highlightColor : skinColorTable.riseColor);
    }

    // The stored day's figures and the quote's come back apart: the close
    // stays the stored day's, the quote's price and day its own, and the
    // limit states are the quote's price at the fen against its previous
    // close (100.00 to 109.95, +9.95 %, is no limit-up).
    void theStoreKeepsTheTwoDaysApart()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        QVERIFY(StockSqlMng::addQuoteColumns(stockDb));
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(),
                                     QStringLiteral("update stockinfo set price = 100, preclose = 100, inc = 9.95, "
                                                    "quoteprice = 109.95, quoteday = '2024-03-15' where id = 1")));
        QVERIFY(StockDbFixture::exec(stockDb.databaseName(),
                                     QStringLiteral("update stockinfo set price = 2.13, preclose = 1.94, inc = 9.79 "
                                                    "where id = 2")));
        QVERIFY(StockSqlMng().loadStocks());
        const Stock pufa = loaded("600000");
        QCOMPARE(pufa.price, 100.f);
        QCOMPARE(pufa.currentPrice, 109.95f);
        QCOMPARE(pufa.quoteDay, QDate(2024, 3, 15));
        QVERIFY(!pufa.atLimitUp);
        const Stock pingan = loaded("000001");
        QCOMPARE(pingan.currentPrice, 2.13f);
        QVERIFY(!pingan.quoteDay.isValid());
        QVERIFY(pingan.atLimitUp);
        StockSqlMng::closeDatabase();
    }
};

KELVANE_TEST(FigureDayTest)
#include "tst_figureday.moc"
