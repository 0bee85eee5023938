/*
 * Drives ThreadDriver through its numbered commands over a small fixture stock table and checks
 * what becomes of the shared position records: command 1 adds one-minute bars, command 2 applies
 * the sell rules. A test installs stocks, then positions, sets the minute globals, calls
 * commanddrv and compares the records read back with the selltrade and tradelog signals. Table,
 * positions and clock values are process-wide, so the classes empty the first two in cleanup. The
 * last class runs the driver on a thread of its own while the main thread changes the same data
 * under the locks.
 */
#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "threaddriver.h"
#include "tradefixture.h"
#include "tradingclock.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// The sell time of a record is compared with this instant. Bars take their minute from setClock()
// instead: one test stamps a bar 10:03 while this still says 10:01:02.
const QDateTime pinnedNow(QDate(2024, 6, 3), QTime(10, 1, 2));

// A position of the stock that has the id in the table (no code when none
// has it). Takes the table lock: never call it under positionRecordsMutex.
PositionRecord held(qint32 orderid, qint32 stockid, int sellmode, int state = 1)
{
    PositionRecord p;
    p.orderid = orderid;
    p.stockid = stockid;
    {
        // The read lock covers the lookup and the copy of the code, since s points to a stock of
        // the shared table. It ends with the block, before the rest of the record is filled in.
        QReadLocker lock(&stockTableLock);
        if (const Stock *s = stockOfId(stockid))
            p.code = s->code;
    }
    p.sellmode = sellmode;
    p.state = state;
    p.buyprice = 10;
    // A held position holds shares: one of none is never sold.
    p.num = 1000;
    return p;
}

// Builds a bar from the three prices the trail rules are tested with; open simply repeats close,
// and time and amount keep their defaults.
PositionBar bar(float low, float high, float close)
{
    PositionBar b;
    b.low = low;
    b.high = high;
    b.close = close;
    b.open = close;
    return b;
}

// The clock as the shell's market tick leaves it at hh:mm:02.
void setClock(int hour, int minute, const QString &previousMinute)
{
    // A new bar is stamped with this hour and minute but built from the points of previousMinute:
    // with 10, 1 and "10:00" the bar reads 10:01 and sums the points of 10:00.
    clockHour = hour;
    clockMinute = minute;
    setPrevMinuteText(previousMinute);
}

} // namespace

// One one-minute bar per position and minute.
class PositionBarTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Clock::pin(pinnedNow);
        Stock s = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // Lower than both 09:30 points, so a bar that opens at the day's opening price can be told
        // from one that opens at the first point, 9.9.
        s.openPrice = 9.8f;
        // Differs from the last 10:00 price, 10.20, so the tests can see whether a flat bar took
        // the previous close or the current price.
        s.currentPrice = 10.3f;
        // The points at 09:59 and 10:01 stand on either side of the 10:00 ones: if a neighbour
        // leaked into that bar, its low would read 9.9 or its high 10.3.
        s.minutePoints = {{QStringLiteral("09:30"), 9.9f, 40}, {QStringLiteral("09:30"), 10.1f, 60},
                          {QStringLiteral("09:59"), 9.9f, 50}, {QStringLiteral("10:00"), 10.00f, 100},
                          {QStringLiteral("10:00"), 10.10f, 200}, {QStringLiteral("10:00"), 10.20f, 300},
                          {QStringLiteral("10:01"), 10.3f, 10}};
        TradeFixture::install({s});
    }
    void cleanup()
    {
        // A null time replaces the pinned one, so the fixed instant does not carry over into later
        // tests.
        Clock::pin(QDateTime());
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    void barsOfTheMinuteBefore()
    {
        // One held position, one only submitted (state 0) and one whose stock id 99 is not in the
        // table and whose code therefore stays empty.
        TradeFixture::setPositions({held(1, 1, 0), held(2, 1, 3, 0), held(3, 99, 0)});
        ThreadDriver driver;
        setClock(10, 1, QStringLiteral("10:00"));
        driver.commanddrv(1);
        // A fast clock tick sees second 2 of the minute twice: still one bar
        // for the minute.
        driver.commanddrv(1);
        // With no 10:02 point the second bar is flat at the close of the bar before it, 10.20, and
        // not at the current price of 10.3.
        setClock(10, 3, QStringLiteral("10:02")); // a minute without points
        driver.commanddrv(1);
        driver.commanddrv(7); // no such command

        const std::vector<PositionRecord> p = TradeFixture::positions();
        // Four commands but two bars: the repeat within minute 10:01 and the unknown command 7 add
        // nothing.
        QCOMPARE(p[0].bars.size(), size_t(2));
        const PositionBar &b = p[0].bars[0];
        QCOMPARE(b.time, QStringLiteral("10:01"));
        QCOMPARE(b.open, 10.00f);
        QCOMPARE(b.high, 10.20f);
        QCOMPARE(b.low, 10.00f);
        QCOMPARE(b.close, 10.20f);
        QCOMPARE(b.amount, 6.0f); // (100 + 200 + 300) / 100
        const PositionBar &flat = p[0].bars[1];
        QCOMPARE(flat.time, QStringLiteral("10:03"));
        QCOMPARE(flat.open, 10.20f);
        QCOMPARE(flat.high, 10.20f);
        QCOMPARE(flat.low, 10.20f);
        QCOMPARE(flat.close, 10.20f);
        QCOMPARE(flat.amount, 0.0f);
        QCOMPARE(p[1].bars.size(), size_t(2)); // submitted positions gain bars too
        QVERIFY(p[2].bars.empty());            // no stock: nothing to build from
    }

    // The two cases without an earlier bar to go on from: the first minute of the day, and a
    // position that gets its first bar in a minute without points.
    void openingMinuteAndFirstFlatBar()
    {
        TradeFixture::setPositions({held(1, 1, 0)});
        ThreadDriver driver;
        setClock(9, 31, QStringLiteral("09:30"));
        driver.commanddrv(1);
        // Copied, not bound by reference as in the test above: there the vector has a name and
        // outlives the bar, here it is a temporary.
        const PositionBar b = TradeFixture::positions().front().bars.front();
        QCOMPARE(b.time, QStringLiteral("09:31"));
        QCOMPARE(b.open, 9.8f); // the day's opening price, not the first point
        // The opening price counts towards the low as well: 9.8 is under both points of the
        // minute, 9.9 and 10.1.
        QCOMPARE(b.low, 9.8f);
        QCOMPARE(b.high, 10.1f);
        QCOMPARE(b.close, 10.1f);
        // The two 09:30 points give (40 + 60) / 100.
        QCOMPARE(b.amount, 1.0f);

        // A position's first bar in a minute without points: the current price.
        TradeFixture::setPositions({held(2, 1, 0)});
        setClock(11, 5, QStringLiteral("11:04"));
        driver.commanddrv(1);
        const PositionBar flat = TradeFixture::positions().front().bars.front();
        QCOMPARE(flat.open, 10.3f);
        QCOMPARE(flat.close, 10.3f);
        QCOMPARE(flat.amount, 0.0f);
    }
};
KELVANE_TEST(PositionBarTest)

struct SellCase
{
    // Picks the rule: 0 is 安全型, 1 is 1分钟稳健, 2 is 5分钟稳健 and 3 is 下破. With the default, a case that
    // sets only stop and price tests the break price.
    int mode = 3;
    // 0 is submitted, 1 held, 2 sold; the rows expect a sale from state 1 alone.
    int state = 1;
    int market = 0;
    // Goes into the global marketMinutes. The default of 100 lies before minute 237, from which
    // the seal test no longer applies.
    int minute = 100;
    // The opening change in percent decides which 安全型 test a row reaches: pull-back by gain for 0
    // and 1, the first bar's low for -2, a fixed pull-back for -6.
    float openinc = 0;
    float inc = 0;
    // The base of the gain and pull-back percentages; a case with 0 has no base and keeps its
    // position.
    float preclose = 10;
    float dayHigh = 10;
    float price = 10;
    bool openedAtLimit = false;
    float buyOne = 0;
    float peak = 0;
    float stop = 0;
    float buyprice = 10;
    // The trail stored in the record, as rulePriceA and rulePriceB. Cases that leave both at 0 are
    // judged by the low of their first bar.
    float trailLow = 0;
    float trailHigh = 0;
    std::vector<PositionBar> bars;
};
// Lets a SellCase travel through QVariant, which addColumn() and QFETCH need for a type of one's
// own.
Q_DECLARE_METATYPE(SellCase)

// The sell rules, each decision from one second's quote.
class SellRuleTest : public QObject
{
    Q_OBJECT

    // Installs the case's stock and position and runs one second of the
    // rules; the order ids sold.
    QList<int> run(const SellCase &c)
    {
        Stock s = TradeFixture::stock(1, c.market == 2 ? QStringLiteral("688001") : QStringLiteral("600000"),
                                      QStringLiteral("浦发银行"));
        s.market = c.market;
        s.openinc = c.openinc;
        s.inc = c.inc;
        s.preclose = c.preclose;
        s.dayHigh = c.dayHigh;
        s.currentPrice = c.price;
        s.openedAtLimit = c.openedAtLimit;
        s.amountbuy1 = c.buyOne;
        s.peakBuyOneAmount = c.peak;
        // Has to come before held(), which copies the code out of the table; in the other order
        // the record would be left without a code.
        TradeFixture::install({s});
        PositionRecord p = held(2024060300, 1, c.mode, c.state);
        p.stopprice = c.stop;
        p.buyprice = c.buyprice;
        p.rulePriceA = c.trailLow;
        p.rulePriceB = c.trailHigh;
        p.bars = c.bars;
        TradeFixture::setPositions({p});
        marketMinutes = c.minute;
        ThreadDriver driver;
        QList<int> sold;
        // Driver and test live on one thread, so the lambda runs inside commanddrv() and sold is
        // complete when that call returns.
        connect(&driver, &ThreadDriver::selltrade, this, [&sold](int id) { sold << id; });
        driver.commanddrv(2);
        return sold;
    }

private slots:
    void init() { Clock::pin(pinnedNow); }
    void cleanup()
    {
        Clock::pin(QDateTime());
        marketMinutes = 0;
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    // The row helper takes its case by value, so a case can be changed after it was added. Fields
    // that are not set again carry over to the next row of the same case, so the order of the
    // assignments matters.
    void rules_data()
    {
        QTest::addColumn<SellCase>("c");
        QTest::addColumn<bool>("sells");
        const auto row = [](const char *name, SellCase c, bool sells) { QTest::newRow(name) << c << sells; };
        SellCase breakDown;
        breakDown.stop = 9.50f;
        breakDown.price = 9.49f;
        row("下破: 9.49 under 9.50 sells", breakDown, true);
        breakDown.price = 9.50f;
        row("下破: at 9.50 keeps", breakDown, false);

        // With a previous close of 100, one unit of price is one percent: from a high of 110, a
        // price of 106.9 has pulled back 3.1. The allowed pull-back shrinks with the gain, from 3
        // to 2 to 0.5, and must be exceeded, so exactly 3.0 keeps.
        SellCase safe;
        safe.mode = 0;
        safe.openinc = 1;
        safe.preclose = 100;
        safe.dayHigh = 110; // gain 10: threshold 3
        safe.price = 106.9f;
        row("安全型: gain 10, pull-back 3.1 sells", safe, true);
        safe.price = 107;
        row("安全型: gain 10, pull-back 3.0 keeps", safe, false);
        safe.dayHigh = 106; // gain 6: threshold 2
        safe.price = 104.1f;
        row("安全型: gain 6, pull-back 1.9 keeps", safe, false);
        safe.dayHigh = 102; // gain 2: threshold 0.5
        safe.price = 101.4f;
        row("安全型: gain 2, pull-back 0.6 sells", safe, true);

        // 30 % of the peak bid of 1e7 is 3e6, and the bid of 2.9e6 is under it. The price stands
        // at the day's high, so no pull-back can cause the sale.
        SellCase seal;
        seal.mode = 0;
        seal.openinc = 10;
        seal.openedAtLimit = true;
        seal.preclose = 10;
        seal.dayHigh = 11;
        seal.price = 11;
        seal.peak = 1e7f;
        seal.buyOne = 2.9e6f;
        row("安全型: seal under 30 % of its peak at minute 100 sells", seal, true);
        seal.minute = 237;
        row("安全型: no seal test from minute 237", seal, false);

        // After an opening of -6 the allowed pull-back is 1 % of the previous close: 100 to 98.99
        // is 1.01 and sells, 100 to 99 is exactly 1 and keeps.
        SellCase weak;
        weak.mode = 0;
        weak.openinc = -6;
        weak.inc = -1;
        weak.preclose = 100;
        weak.dayHigh = 100;
        weak.price = 98.99f;
        row("安全型: opened -6, down, pull-back 1.01 sells", weak, true);
        weak.price = 99;
        row("安全型: opened -6, down, pull-back 1 keeps", weak, false);

        // Opened at -2, the position is judged by its first bar and not by the pull-back: at 9.8
        // it stands 2 % under the day's high of 10 and still keeps.
        SellCase trail;
        trail.mode = 0;
        trail.openinc = -2;
        trail.inc = -1;
        trail.bars = {bar(9.8f, 10.0f, 9.9f)};
        trail.price = 9.7f;
        row("安全型: below the first bar's low sells", trail, true);
        trail.price = 9.8f;
        row("安全型: at the first bar's low keeps", trail, false);
        // Without a bar there is no low to fall under, so even a price of 1 does not sell.
        trail.bars.clear();
        trail.price = 1;
        row("安全型: no bar to trail keeps", trail, false);

        // Bar and price stay the same in these rows; the sign of the day change picks the test. A
        // rising day compares 9.7 with the trail's low of 9.8, a falling day with the buy price,
        // and 0 does neither.
        SellCase steady;
        steady.mode = 1;
        steady.bars = {bar(9.8f, 10.0f, 10.0f)};
        steady.price = 9.7f;
        steady.inc = 0;
        row("1分钟稳健: a day change of exactly 0 keeps", steady, false);
        steady.inc = 0.5f;
        row("1分钟稳健: rising day, under the trail sells", steady, true);
        steady.inc = -0.5f;
        row("1分钟稳健: falling day, under the buy price sells", steady, true);
        // 9.7 is now above the buy price but still under the bar's low of 9.8, which shows that a
        // falling day does not look at the trail.
        steady.buyprice = 9.6f;
        row("1分钟稳健: falling day, above the buy price keeps", steady, false);

        // 9.85 lies under the newer bar's low of 9.9 but above the stored low of 9.5, so the
        // position sells only if the trail has moved up to the newer bar.
        SellCase rise;
        rise.mode = 1;
        rise.trailLow = 9.5f;
        rise.trailHigh = 9.8f;
        rise.bars = {bar(9.5f, 9.8f, 9.7f), bar(9.9f, 10.1f, 10.0f)};
        rise.inc = 5;
        rise.price = 9.85f;
        row("1分钟稳健: main board under 8 % raises the trail", rise, true);
        rise.inc = 8.5f;
        row("1分钟稳健: main board at 8.5 % keeps its trail", rise, false);
        // Back to the change that raised the trail on the main board, so the market alone makes
        // the next row keep.
        rise.inc = 5;
        rise.market = 2;
        row("1分钟稳健: STAR market keeps its trail", rise, false);

        // At the fen and the hundredth of a percent: a threshold the rule
        // names is judged as it states it on both sides, where the floats
        // (10.70 is 10.6999998, a pull-back of 3.0000019) judged otherwise.
        const auto safeCase = [](float openinc, float inc, float preclose, float high, float price) {
            SellCase c;
            c.mode = 0;
            c.openinc = openinc;
            c.inc = inc;
            c.preclose = preclose;
            c.dayHigh = high;
            c.price = price;
            return c;
        };
        // (11.00 - 10.70) / 10.00 is exactly 3.0 %, which does not exceed the threshold of 3.
        row("安全型 at the fen: 10.00 / 11.00 / 10.70, pull-back 3.0 keeps", safeCase(1, 7, 10, 11, 10.70f), false);
        row("安全型 at the fen: 10.00 / 12.00 / 11.70, pull-back 3.0 keeps", safeCase(1, 17, 10, 12, 11.70f), false);
        row("安全型 at the fen: 10.00 / 10.00 / 9.95, pull-back 0.5 keeps", safeCase(0, -0.5f, 10, 10, 9.95f), false);
        row("安全型 at the fen: opened -6, 10.00 / 9.50 / 9.40, pull-back 1.0 keeps",
            safeCase(-6, -6, 10, 9.50f, 9.40f), false);
        // The gain is 0.15 / 5 = 3 % and the pull-back 0.05 / 5 = 1 %: over the 0.5 allowed at a
        // gain of 3, but under the 2 that a higher gain allows.
        row("安全型 at the fen: gain exactly 3 takes 0.5, 5.00 / 5.15 / 5.10 sells", safeCase(1, 2, 5, 5.15f, 5.10f),
            true);
        // The gain is 1.75 / 25 = 7 % and the pull-back 0.70 / 25 = 2.8 %, which sells at a
        // threshold of 2 and would keep at 3.
        row("安全型 at the fen: gain exactly 7 takes 2, 25.00 / 26.75 / 26.05 sells",
            safeCase(1, 4.2f, 25, 26.75f, 26.05f), true);
        row("安全型 at the fen: 10.00 / 11.00 / 10.69, pull-back 3.1 sells", safeCase(1, 6.9f, 10, 11, 10.69f), true);
        row("安全型 at the fen: 5.00 / 5.15 / 5.05, pull-back 2.0 sells", safeCase(1, 1, 5, 5.15f, 5.05f), true);
        row("安全型 at the fen: opened -6, 10.00 / 9.50 / 9.39, pull-back 1.1 sells",
            safeCase(-6, -6.1f, 10, 9.50f, 9.39f), true);

        // The quote stream derives the price as (inc / 100 + 1) x preclose:
        // 9.50 from 8.75 and +8.57 % is 9.4998751, which is 9.50 at the fen.
        const float derived950 = (8.57f / 100.0f + 1.0f) * 8.75f;
        SellCase derived = breakDown;
        derived.price = derived950;
        row("下破: the stream's 9.50 (9.4998751) keeps", derived, false);
        derived.price = (8.46f / 100.0f + 1.0f) * 8.75f; // 9.49
        row("下破: the stream's 9.49 sells", derived, true);

        // The day is rising, so the trail decides; its low is the bar's 9.50, the same price the
        // stream delivers as 9.4998751.
        SellCase trailAtTheFen;
        trailAtTheFen.mode = 1;
        trailAtTheFen.inc = 8.57f;
        trailAtTheFen.bars = {bar(9.50f, 9.60f, 9.55f)};
        trailAtTheFen.price = derived950;
        row("1分钟稳健: the stream's 9.50 at the trail's low keeps", trailAtTheFen, false);
        trailAtTheFen.price = 9.49f;
        row("1分钟稳健: a fen under the trail's low sells", trailAtTheFen, true);

        // 9.49 is under the break price of 9.50, so each of the next three rows would sell but for
        // its state or its mode.
        SellCase other = breakDown;
        other.price = 9.49f;
        other.state = 0;
        row("已提交 never sells", other, false);
        other.state = 2;
        row("已卖出 is not sold again", other, false);
        other.state = 1;
        other.mode = 2;
        row("5分钟稳健 has no rule", other, false);
        other.mode = 3;
        // 0 is under the break price as a number, yet it stands for a missing quote and must not
        // trigger a sale.
        other.price = 0;
        row("no current price keeps", other, false);
        SellCase noBase = safe;
        noBase.preclose = 0;
        noBase.price = 50;
        row("安全型: no previous close keeps", noBase, false);
    }
    void rules()
    {
        QFETCH(SellCase, c);
        QFETCH(bool, sells);
        const QList<int> sold = run(c);
        const PositionRecord p = TradeFixture::positions().front();
        // Comparing the whole list also catches an order id sold twice in one second.
        QCOMPARE(sold, sells ? QList<int>{2024060300} : QList<int>());
        if (sells) {
            QCOMPARE(p.state, 2);
            QCOMPARE(p.selltime, pinnedNow.toSecsSinceEpoch());
            QCOMPARE(p.sellprice, c.price);
        } else {
            // Compared with the state the case began with, since some keeping rows start as
            // submitted or already sold.
            QCOMPARE(p.state, c.state);
            QCOMPARE(p.selltime, qint64(0));
        }
    }

    // The seal test keeps the peak bid and sells when the bid thins.
    void sealPeakFollowsTheBid()
    {
        SellCase c;
        c.mode = 0;
        c.openinc = 10;
        c.openedAtLimit = true;
        c.preclose = 10;
        c.dayHigh = 11;
        c.price = 11;
        c.buyOne = 5e6f;
        // No peak is stored yet, so this pass has to take the bid of 5e6 as the peak, and a bid at
        // its own peak does not sell.
        run(c);
        QCOMPARE(TradeFixture::read(QStringLiteral("600000")).peakBuyOneAmount, 5e6f);
        QCOMPARE(TradeFixture::positions().front().state, 1);

        // 30 % of the stored peak is 1.5e6, and the new bid is under it.
        TradeFixture::edit(QStringLiteral("600000"), [](Stock &s) { s.amountbuy1 = 1.4e6f; });
        // A second driver still sells, because the peak is kept in the stock and not in the
        // driver.
        ThreadDriver driver;
        QSignalSpy sold(&driver, &ThreadDriver::selltrade);
        driver.commanddrv(2);
        QCOMPARE(sold.size(), 1);
    }

    // A sold position is no longer held: later seconds do not sell it again.
    void oneSellPerPosition()
    {
        SellCase c;
        c.stop = 9.5f;
        c.price = 9.0f;
        QCOMPARE(run(c).size(), 1);
        // A fresh driver has no memory of the first sale; the state in the record is what prevents
        // another one.
        ThreadDriver driver;
        QSignalSpy sold(&driver, &ThreadDriver::selltrade);
        for (int i = 0; i < 3; ++i)
            driver.commanddrv(2);
        QCOMPARE(sold.size(), 0);

        // A second position of the same stock: the sold mark belongs to the position, so this one
        // still sells, and once only. It is built before the mutex is taken, because held() takes
        // the table lock.
        PositionRecord twin = held(7, 1, 3);
        twin.stopprice = 9.5f;
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.push_back(twin);
        }
        for (int i = 0; i < 3; ++i)
            driver.commanddrv(2);
        QCOMPARE(sold.size(), 1);
        QCOMPARE(sold.first().first().toInt(), 7);
    }

    // A held position whose id names no stock can never be judged: the
    // driver says so once per market day, not every second, and sells
    // nothing.
    void unjudgeablePositionIsReportedOnce()
    {
        Stock s = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        s.currentPrice = 9;
        TradeFixture::install({s});
        PositionRecord lost = held(2024060300, 99, 3);
        // Id 99 finds no stock, so held() left the code empty; the log line is expected to name
        // the code stored in the record.
        lost.code = QStringLiteral("600999");
        lost.name = QStringLiteral("退市股");
        // Far above the stock's price of 9: judged by any quote in the table, the position would
        // sell.
        lost.stopprice = 50;
        TradeFixture::setPositions({lost, held(2024060301, 99, 3, 0)});
        ThreadDriver driver;
        QSignalSpy sold(&driver, &ThreadDriver::selltrade);
        QSignalSpy log(&driver, &ThreadDriver::tradelog);
        for (int i = 0; i < 3; ++i)
            driver.commanddrv(2);
        QCOMPARE(sold.size(), 0);
        QCOMPARE(log.size(), 1); // the submitted one is not judged anyway
        const QString line = log.first().first().toString();
        QVERIFY2(line.contains(QStringLiteral("2024060300")) && line.contains(QStringLiteral("600999"))
                     && line.contains(QStringLiteral("无法判断")),
                 qPrintable(line));
        // A new market day allows the report again, and two more passes add a single line.
        driver.startMarketDay();
        driver.commanddrv(2);
        driver.commanddrv(2);
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.last().first().toString(), line);
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    // A position of 000001 whose stock id now leads to 600000 (the table was
    // reloaded under it): 600000's fall below the break price is no reason
    // to sell 000001, nor are its minutes 000001's bars. It is named once,
    // as a position no rule can judge; the position of 600000 beside it
    // sells.
    void positionOfAnotherStockIsNotJudged()
    {
        Stock s = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        s.currentPrice = 9;
        s.minutePoints = {{QStringLiteral("10:00"), 9, 100}};
        TradeFixture::install({s});
        setClock(10, 1, QStringLiteral("10:00"));
        // held() fills in 600000 from id 1; the code is then replaced, so that id and code
        // disagree.
        PositionRecord other = held(2024060300, 1, 3);
        other.code = QStringLiteral("000001");
        other.name = QStringLiteral("平安银行");
        other.stopprice = 9.5f;
        PositionRecord own = held(2024060301, 1, 3);
        // Same stock, same break price and the same quote of 9 as the other record, so only the
        // code separates the one that sells from the one that keeps.
        own.stopprice = 9.5f;
        TradeFixture::setPositions({other, own});
        ThreadDriver driver;
        QSignalSpy sold(&driver, &ThreadDriver::selltrade);
        QSignalSpy log(&driver, &ThreadDriver::tradelog);
        driver.commanddrv(1);
        for (int i = 0; i < 3; ++i)
            driver.commanddrv(2);
        QCOMPARE(sold.size(), 1);
        QCOMPARE(sold.first().first().toInt(), 2024060301);
        const std::vector<PositionRecord> after = TradeFixture::positions();
        QCOMPARE(after.front().state, 1);
        QVERIFY(after.front().bars.empty());
        QCOMPARE(after.back().bars.size(), size_t(1));
        QCOMPARE(log.size(), 1);
        const QString line = log.first().first().toString();
        // The line has to name the order, the position's own code and the code its id leads to
        // now.
        QVERIFY2(line.contains(QStringLiteral("2024060300")) && line.contains(QStringLiteral("000001"))
                     && line.contains(QStringLiteral("600000")) && line.contains(QStringLiteral("无法判断")),
                 qPrintable(line));
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }
};
KELVANE_TEST(SellRuleTest)

// The driver on its own thread, driven by queued commands while the GUI
// thread changes the positions and the stock table under it.
class DriverThreadTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    void queuedCommandsWhilePositionsChange()
    {
        const auto table = [](float price) {
            std::vector<Stock> stocks;
            for (int id = 1; id <= 20; ++id) {
                // The id is padded to five digits, so id 7 becomes 600007 and the ids 1 to 20 give
                // 600001 to 600020.
                Stock s = TradeFixture::stock(id, QStringLiteral("6%1").arg(id, 5, 10, QLatin1Char('0')),
                                              QStringLiteral("股票%1").arg(id));
                s.currentPrice = price;
                s.preclose = 10;
                s.dayHigh = 10.5f;
                s.minutePoints = {{QStringLiteral("10:00"), price, 100}};
                stocks.push_back(s);
            }
            return stocks;
        };
        TradeFixture::install(table(10));
        setClock(10, 1, QStringLiteral("10:00"));

        QThread thread;
        // Has no parent, as moveToThread() requires; deleteLater on the thread's finished signal
        // frees it.
        auto *driver = new ThreadDriver;
        driver->moveToThread(&thread);
        connect(&thread, &QThread::finished, driver, &QObject::deleteLater);
        QList<int> sold;
        // With this as context the lambda runs on the main thread, so sold needs no lock, but it
        // only fills while that thread processes events.
        connect(driver, &ThreadDriver::selltrade, this, [&sold](int id) { sold << id; });
        thread.start();

        qint32 nextId = 1;
        for (int round = 0; round < 300; ++round) {
            // Each third round asks for bars, the other two for the sell rules.
            QMetaObject::invokeMethod(driver, "commanddrv", Qt::QueuedConnection, Q_ARG(int, round % 3 ? 2 : 1));
            // Stock ids run from 1 to 20 and modes from 0 to 3. The record is made before
            // positionRecordsMutex is taken, as held() requires.
            PositionRecord p = held(nextId, (nextId % 20) + 1, nextId % 4);
            p.stopprice = 9.95f;
            {
                QMutexLocker lock(&positionRecordsMutex);
                positionRecords.push_back(p);
                ++nextId;
                // At most 30 records remain; the oldest is erased even if a queued command has yet
                // to judge it.
                if (positionRecords.size() > 30)
                    positionRecords.erase(positionRecords.begin());
            }
            // Moves between 9.90 and 9.99, to both sides of the break price of 9.95.
            TradeFixture::edit(QStringLiteral("600001"), [round](Stock &s) { s.currentPrice = 9.9f + 0.01f * (round % 10); });
            if (round % 50 == 0)
                TradeFixture::install(table(9.9f)); // a reload under the driver
            if (round % 10 == 0)
                QCoreApplication::processEvents();
        }
        // Returns once the driver's thread has worked through the commands queued before it. The
        // sales it reported are then still waiting for this thread, hence the processEvents() that
        // follows.
        QMetaObject::invokeMethod(driver, [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        thread.quit();
        QVERIFY(thread.wait(5000));

        // Without a single sale the check for duplicates below would prove nothing.
        QVERIFY(!sold.isEmpty());
        QCOMPARE(QSet<int>(sold.begin(), sold.end()).size(), sold.size()); // each once
        for (const PositionRecord &p : TradeFixture::positions())
            QVERIFY(p.state == 1 || p.state == 2);
    }
};
KELVANE_TEST(DriverThreadTest)

#include "tst_threaddriver.moc"
