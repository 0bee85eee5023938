#include "testmain.h"

#include "clock.h"
#include "conindumodel.h"
#include "daylimits.h"
#include "figureday.h"
#include "globals.h"
#include "limitupmodel.h"
#include "limituprow.h"
#include "marketday.h"
#include "marketstate.h"
#include "markettablemodel.h"
#include "prices.h"
#include "realpricemodel.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QMap>
#include <QRandomGenerator>
#include <QReadLocker>
#include <QSqlQuery>
#include <QTest>
#include <QTimeZone>
#include <QWriteLocker>

#include <cmath>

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

// One seeded run of days of 600000 through the store: the clock moves
// through weekdays and weekends, quotes of the session come (as the list and
// the stream give them, stamped with their day), the quotes are saved (the
// login, 更新行情, the close), the program restarts and the day's data is
// stored after the close. Each weekday closes flat or at its limit-up price.
// After every event:
//   I1 the stored close is the stored day's close;
//   I2 the quote's price is its day's close (the stored day's without a day);
//   I3 at the limit, the streak shown is the one through the quote's day;
//   I4 the week's change is inc5, compounded with the quote's day's change
//      only when that day comes after the stored day;
//   I5 a load judges the limit state on the quote's day.
// I3 and I4 hold while the quote's day is the stored day or the weekday after
// it (the store cannot know the boards of a day it never stored).
class FigureDaySequence
{
public:
    explicit FigureDaySequence(quint32 seed) : seed(seed), rng(seed) {}

    // Empty when every invariant held; else the seed, the event and the
    // events before it.
    QString run(int length)
    {
        now = Clock::at(QDate(2024, 3, 4), QTime(15, 30)); // Monday after the close
        Clock::pin(now);
        closes.clear();
        limits.clear();
        for (int back = 10; back >= 1; --back) {
            closes.insert(weekdayBefore(QDate(2024, 3, 4), back), 10.f);
            limits.insert(weekdayBefore(QDate(2024, 3, 4), back), false);
        }
        dayOf(QDate(2024, 3, 4));
        if (!storeDay(QDate(2024, 3, 4)))
            return failed(QStringLiteral("the first day was not stored"));
        for (int i = 0; i < length; ++i) {
            const int kind = int(rng.bounded(6));
            QString event;
            bool ok = true;
            switch (kind) {
            case 0:
            case 1: event = advance(); break;
            case 2: event = QStringLiteral("quote"); quote(); break;
            case 3:
                event = rng.bounded(2) ? QStringLiteral("savePrices") : QStringLiteral("saveStockInfo");
                ok = event == QLatin1String("savePrices") ? StockSqlMng().savePrices() : StockSqlMng().saveStockInfo();
                break;
            case 4: event = QStringLiteral("restart"); ok = StockSqlMng().loadStocks(); loaded = true; break;
            case 5: event = QStringLiteral("update"); ok = update(); loaded = true; break;
            }
            events << event;
            if (!ok)
                return failed(event + QStringLiteral(" failed"));
            const QString broken = check();
            if (!broken.isEmpty())
                return failed(broken);
            loaded = false;
        }
        return QString();
    }

private:
    static QDate weekdayBefore(QDate d, int n = 1)
    {
        while (n > 0) {
            d = d.addDays(-1);
            if (d.dayOfWeek() <= 5)
                --n;
        }
        return d;
    }
    // The close and limit state of weekday d, drawn when first asked.
    float dayOf(const QDate &d)
    {
        if (closes.contains(d))
            return closes.value(d);
        const float before = dayOf(weekdayBefore(d));
        const bool sealed = rng.bounded(2) == 0;
        const float close = sealed ? dayLimits(code, name, before, d).up : before;
        closes.insert(d, close);
        limits.insert(d, sealed);
        return close;
    }
    int streakOf(const QDate &d)
    {
        int n = 0;
        for (QDate day = d; (dayOf(day), limits.value(day)); day = weekdayBefore(day))
            ++n;
        return n;
    }
    float changeOf(const QDate &d) { return (dayOf(d) / dayOf(weekdayBefore(d)) - 1) * 100; }
    float inc5Of(const QDate &d) { return (dayOf(d) / dayOf(weekdayBefore(d, 5)) - 1) * 100; }

    QString advance()
    {
        static const QTime moments[] = {QTime(8, 50), QTime(10, 0), QTime(15, 30)};
        int steps = 1 + int(rng.bounded(3));
        QDate day = now.date();
        int at = 0;
        while (at < 3 && moments[at] <= now.time())
            ++at;
        while (steps-- > 0) {
            if (at >= 3) {
                day = day.addDays(1);
                at = 0;
            }
            ++at;
        }
        now = Clock::at(day, moments[at - 1]);
        Clock::pin(now);
        return now.toString(QStringLiteral("ddd yyyy-MM-dd HH:mm"));
    }
    // A quote of the session the sources give now.
    void quote()
    {
        const QDate q = quoteSessionDay();
        QWriteLocker lock(&stockTableLock);
        Stock &s = stockMap.at(code);
        s.preclose = dayOf(weekdayBefore(q));
        s.currentPrice = dayOf(q);
        s.inc = changeOf(q);
        s.atLimitUp = limits.value(q);
        s.quoteDay = q;
    }
    // The day's data after its close: the newest weekday whose close passed.
    bool update()
    {
        QDate d = now.date();
        if (d.dayOfWeek() > 5 || now.time() < QTime(15, 0))
            d = weekdayBefore(d.addDays(1));
        while (d.dayOfWeek() > 5)
            d = d.addDays(-1);
        if (d <= stored)
            return true;
        return storeDay(d);
    }
    bool storeDay(const QDate &d)
    {
        Stock s;
        {
            QReadLocker lock(&stockTableLock);
            s = stockMap.at(code);
        }
        s.price = dayOf(d);
        s.preclose = dayOf(weekdayBefore(d));
        s.inc = changeOf(d);
        s.num = streakOf(d);
        s.inc5 = inc5Of(d);
        daySnapshotStocks = {s};
        const bool saved = StockSqlMng().saveRealtime();
        daySnapshotStocks.clear();
        if (!saved)
            return false;
        currentDataDate = d.toString(Qt::ISODate);
        stored = d;
        return StockSqlMng().loadStocks();
    }

    QString check()
    {
        Stock s;
        {
            QReadLocker lock(&stockTableLock);
            s = stockMap.at(code);
        }
        if (Prices::fenOf(s.price) != Prices::fenOf(dayOf(stored)))
            return QStringLiteral("I1: close %1, the stored day's %2").arg(double(s.price)).arg(double(dayOf(stored)));
        const QDate q = s.quoteDay.isValid() ? s.quoteDay : stored;
        if (Prices::fenOf(s.currentPrice) != Prices::fenOf(dayOf(q)))
            return QStringLiteral("I2: quote %1 of %2, that day's close %3")
                .arg(double(s.currentPrice))
                .arg(q.toString(Qt::ISODate))
                .arg(double(dayOf(q)));
        if (loaded && s.atLimitUp != limits.value(q))
            return QStringLiteral("I5: loaded at the limit %1, %2 was %3").arg(s.atLimitUp).arg(q.toString(Qt::ISODate)).arg(limits.value(q));
        if (q != stored && q != nextWeekday(stored))
            return QString();
        if (s.atLimitUp) {
            const QString shown = MarketTableModel::nameWithBoards(s);
            const QString truth = s.name + QLatin1Char(' ') + QString::number(streakOf(q));
            if (shown != truth)
                return QStringLiteral("I3: %1 shown, %2 through %3").arg(shown, truth, q.toString(Qt::ISODate));
        }
        const double week = q == stored ? double(inc5Of(stored))
                                        : ((1 + double(inc5Of(stored)) / 100) * (1 + double(changeOf(q)) / 100) - 1) * 100;
        if (std::abs(double(weekChangeOf(s)) - week) > 0.01)
            return QStringLiteral("I4: week %1, %2 through %3").arg(double(weekChangeOf(s))).arg(week).arg(q.toString(Qt::ISODate));
        return QString();
    }
    static QDate nextWeekday(QDate d)
    {
        do {
            d = d.addDays(1);
        } while (d.dayOfWeek() > 5);
        return d;
    }
    QString failed(const QString &what) const
    {
        return QStringLiteral("seed %1, event %2: %3\nevents: %4")
            .arg(seed)
            .arg(events.size())
            .arg(what, events.join(QStringLiteral(", ")));
    }

    const QString code = QStringLiteral("600000");
    const QString name = QStringLiteral("浦发银行");
    quint32 seed;
    QRandomGenerator rng;
    QDateTime now;
    QDate stored;
    bool loaded = false;
    QMap<QDate, float> closes;
    QMap<QDate, bool> limits;
    QStringList events;
};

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

    // 周榜's 涨幅 is drawn in the colour of the week it shows (the five days
    // ending on the quote's day), not of inc5 when that ends the day before.
    void theWeeksChangeWearsItsOwnColour_data()
    {
        QTest::addColumn<float>("inc5");
        QTest::addColumn<float>("today");
        QTest::addColumn<bool>("rises");
        QTest::newRow("inc5 -3 %, today +5 %: the week +1.85 %") << -3.f << 5.f << true;
        QTest::newRow("inc5 +2 %, today -5 %: the week -3.10 %") << 2.f << -5.f << false;
        QTest::newRow("control: inc5 +20 %, today +10 %") << 20.f << 10.f << true;
        QTest::newRow("control: inc5 -4 %, today -1 %") << -4.f << -1.f << false;
    }
    void theWeeksChangeWearsItsOwnColour()
    {
        QFETCH(float, inc5);
        QFETCH(float, today);
        QFETCH(bool, rises);
        const StoredDay stored(QStringLiteral("2024-03-14"));
        Stock s = stock(QStringLiteral("600000"), 10.f, 10.f * (1 + today / 100));
        s.inc = today;
        s.inc5 = inc5;
        s.quoteDay = QDate(2024, 3, 15); // the day after the stored day
        // The row as 周榜 builds it.
        LimitupRow row;
        row.code = s.code;
        row.name = s.name;
        row.price = s.inc;
        row.inc = s.inc5;
        row.amountbuy1 = weekChangeOf(s);
        limitupBoardMode = 1;
        LimitupModel m;
        m.setRows({row});
        const QString text = m.index(0, 2).data().toString();
        const QColor colour = m.index(0, 2).data(Qt::ForegroundRole).value<QColor>();
        limitupBoardMode = 0;
        QCOMPARE(text.startsWith(QLatin1Char('-')), !rises);
        QCOMPARE(colour, rises ? skinColorTable.riseColor : skinColorTable.fallColor);
    }

    // The suite's seeds; KELVANE_FIGUREDAY_SEEDS=n runs seeds 1..n instead.
    void aSequenceOfDaysKeepsEachFigureOnItsDay()
    {
        QList<quint32> seeds = {1, 2, 3, 4, 5};
        if (qEnvironmentVariableIsSet("KELVANE_FIGUREDAY_SEEDS")) {
            seeds.clear();
            for (int seed = 1; seed <= qEnvironmentVariableIntValue("KELVANE_FIGUREDAY_SEEDS"); ++seed)
                seeds << quint32(seed);
        }
        const StoredDay stored{QString()};
        for (const quint32 seed : qAsConst(seeds)) {
            QVERIFY(!openFreshStockDb().isEmpty());
            QVERIFY(StockSqlMng().loadStocks());
            const QString failure = FigureDaySequence(seed).run(80);
            StockSqlMng::closeDatabase();
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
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

    // A price of the day at the fen: a stock standing at its previous close
    // with no high has not traded; a cent either side of it has.
    void pricedByTheDayAtTheFen_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("high");
        QTest::addColumn<bool>("priced");
        QTest::newRow("at the previous close, no high") << 10.00f << 0.f << false;
        QTest::newRow("at the previous close as float noise, no high") << 10.0000004f << 0.f << false;
        QTest::newRow("a cent above, no high") << 10.01f << 0.f << true;
        QTest::newRow("a cent below, no high") << 9.99f << 0.f << true;
        QTest::newRow("at the previous close, traded there") << 10.00f << 10.00f << true;
        QTest::newRow("no price") << 0.f << 0.f << false;
    }
    void pricedByTheDayAtTheFen()
    {
        QFETCH(float, price);
        QFETCH(float, high);
        QFETCH(bool, priced);
        Stock s;
        s.preclose = 10.00f;
        s.currentPrice = price;
        s.dayHigh = high;
        QCOMPARE(pricedByTheDay(s), priced);
    }
};

KELVANE_TEST(FigureDayTest)
#include "tst_figureday.moc"
