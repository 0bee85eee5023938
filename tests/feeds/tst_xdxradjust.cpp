/*
 * Checks how share prices are adjusted for bonus shares, dividends and rights issues, first as
 * plain arithmetic and then from stored rows. The arithmetic tests turn events into factors with
 * an offset and a ratio and apply them to bars, forward to the latest price level or backward to
 * the earliest. The reader tests share one database, made once in the program folder. Their rows
 * are not removed between tests, so each test that adds rows uses symbols of its own, and share
 * counts must be stored before their symbol is first asked for.
 */
#include "testmain.h"

#include "debugcapture.h"
#include "globals.h"
#include "netbars.h"
#include "period.h"
#include "stockdbfixture.h"
#include "xdxradjust.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

namespace {

// Bonus, cash and rights ratio are given per 10 shares, the rights price per share; zeros mean no
// rights issue. The date text is passed on unchecked, so tests can hand in unusual forms.
XdxrEvent xdxr(const QString &date, double bonus, double cash, double rationRatio = 0,
                double rationPrice = 0)
{
    XdxrEvent e;
    e.date = date;
    e.bonusRatio = bonus;
    e.cashDividend = cash;
    e.rationRatio = rationRatio;
    e.rationPrice = rationPrice;
    return e;
}

// High and low lie one yuan either side of the price, which shows whether they are adjusted as
// well. Volume and amount are fixed because adjustment must leave them alone.
ChartShow::KLineData bar(const QString &date, float price)
{
    ChartShow::KLineData b;
    b.date = date;
    b.timeKey = parseDateKey(date);
    b.open = b.close = price;
    b.high = price + 1;
    b.low = price - 1;
    b.volume = 1234;
    b.amount = 5678;
    return b;
}

// The difference is absolute, since a relative comparison would fail on an expected 0.0. It also
// absorbs the rounding between the bars' floats and the doubles expected.
bool near(double a, double b)
{
    return qAbs(a - b) < 1e-4;
}

} // namespace

// QFETCH and addColumn need these types registered, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(XdxrEvent)
Q_DECLARE_METATYPE(QVector<XdxrEvent>)

class XdxrAdjustTest : public QObject
{
    Q_OBJECT
private slots:
    // A text of eight characters gives 0, the key of an undated event. In a long enough text with
    // dashes the day is the last two characters, so "2024-01-0515" is the 15th; without a dash the
    // whole text is converted as one number.
    void dateKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::newRow("dashed date") << "2024-01-05" << 20240105;
        QTest::newRow("eight digits are too short") << "20240105" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("long text without dash is a number") << "0020240105" << 20240105;
        QTest::newRow("long text without dash, not a number") << "abcdefghij" << 0;
        QTest::newRow("day from the end of the text") << "2024-01-0515" << 20240115;
    }
    void dateKeys()
    {
        QFETCH(QString, text);
        QFETCH(int, key);
        QCOMPARE(parseDateKey(text), key);
    }

    // A factor turns a price p into (p + offset) / ratio. The offset is the rights money paid less
    // the cash received, per share; the ratio is the number of shares held afterwards for one
    // before. Three bonus shares per 10 make 1 + 0.3.
    void factors_data()
    {
        QTest::addColumn<XdxrEvent>("e");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("ratio");
        QTest::newRow("bonus 3 per 10") << xdxr("2024-01-05", 3, 0) << 0.0 << 1.3;
        QTest::newRow("cash 2 per 10") << xdxr("2024-01-05", 0, 2) << -0.2 << 1.0;
        // Per share: 0.3 rights shares at 5 yuan paid, 0.1 yuan received;
        // 1 + 0.2 + 0.3 shares afterwards.
        QTest::newRow("rights with bonus and cash")
            << xdxr("2024-01-05", 2, 1, 3, 5) << 1.4 << 1.5;
    }
    void factors()
    {
        QFETCH(XdxrEvent, e);
        QFETCH(double, offset);
        QFETCH(double, ratio);
        const QVector<AdjustFactor> f = buildAdjustFactors({e});
        QCOMPARE(f.size(), 1);
        QCOMPARE(f[0].date, 20240105);
        QVERIFY2(near(f[0].offset, offset), qPrintable(QString::number(f[0].offset)));
        QVERIFY2(near(f[0].ratio, ratio), qPrintable(QString::number(f[0].ratio)));
    }

    // The eight-digit date gets key 0 and its event is dropped. The other two come out oldest
    // first, although the newer one was given first.
    void factorsSortedAndUndatedDropped()
    {
        const QVector<AdjustFactor> f = buildAdjustFactors(
            {xdxr("2024-06-05", 1, 0), xdxr("20240105", 3, 0), xdxr("2023-01-05", 0, 2)});
        QCOMPARE(f.size(), 2);
        QCOMPARE(f[0].date, 20230105);
        QCOMPARE(f[1].date, 20240605);
    }

    // One bar before, one on and one after the event day.
    void adjustment_data()
    {
        // Forward changes only the bar before the event, because the event day already trades at
        // the new level. Backward leaves that bar alone and lifts the event day and what follows.
        QTest::addColumn<QVector<XdxrEvent>>("events");
        QTest::addColumn<QVector<float>>("raw");
        QTest::addColumn<QVector<float>>("forward");
        QTest::addColumn<QVector<float>>("backward");
        // 13.0 / 1.3 = 10.0 going forward, 10.0 × 1.3 = 13.0 going backward.
        const QVector<XdxrEvent> bonus{xdxr("2024-01-05", 3, 0)};
        QTest::newRow("bonus 3 per 10") << bonus << QVector<float>{13.0f, 10.0f, 10.0f}
                                        << QVector<float>{10.0f, 10.0f, 10.0f}
                                        << QVector<float>{13.0f, 13.0f, 13.0f};
        const QVector<XdxrEvent> cash{xdxr("2024-01-05", 0, 2)};
        QTest::newRow("cash 2 per 10") << cash << QVector<float>{10.2f, 10.0f, 10.0f}
                                       << QVector<float>{10.0f, 10.0f, 10.0f}
                                       << QVector<float>{10.2f, 10.2f, 10.2f};
        // 2 rights shares per 10 at 2 yuan: 8.00 before the event is worth
        // (8 + 0.4) / 1.2 = 7.00 after it.
        const QVector<XdxrEvent> rights{xdxr("2024-01-05", 0, 0, 2, 2)};
        // Backward undoes the same step: 7 × 1.2 − 0.4 = 8.00.
        QTest::newRow("rights 2 per 10 at 2 yuan") << rights << QVector<float>{8.0f, 7.0f, 7.0f}
                                                   << QVector<float>{7.0f, 7.0f, 7.0f}
                                                   << QVector<float>{8.0f, 8.0f, 8.0f};
        // A rights price without a ratio changes nothing.
        const QVector<XdxrEvent> priceOnly{xdxr("2024-01-05", 0, 0, 0, 5)};
        // With a ratio of 0 no money is paid, so offset 0 and ratio 1 remain.
        QTest::newRow("rights price alone") << priceOnly << QVector<float>{8.0f, 7.0f, 7.0f}
                                            << QVector<float>{8.0f, 7.0f, 7.0f}
                                            << QVector<float>{8.0f, 7.0f, 7.0f};
    }
    void adjustment()
    {
        QFETCH(QVector<XdxrEvent>, events);
        QFETCH(QVector<float>, raw);
        QFETCH(QVector<float>, forward);
        QFETCH(QVector<float>, backward);
        const KLineList bars{bar("2024-01-04", raw[0]), bar("2024-01-05", raw[1]),
                             bar("2024-01-08", raw[2])};
        const KLineList f = adjustBarsForward(bars, events);
        const KLineList b = adjustBarsBackward(bars, events);
        QCOMPARE(f.size(), 3);
        QCOMPARE(b.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(near(f[i].close, forward[i]), qPrintable(QStringLiteral("forward %1: %2").arg(i).arg(f[i].close)));
            QVERIFY2(near(f[i].open, forward[i]), qPrintable(QString::number(i)));
            QVERIFY2(near(b[i].close, backward[i]), qPrintable(QStringLiteral("backward %1: %2").arg(i).arg(b[i].close)));
            QVERIFY2(near(b[i].open, backward[i]), qPrintable(QString::number(i)));
            // Only prices are adjusted; volume, amount, date and time key must pass through
            // unchanged.
            QCOMPARE(f[i].volume, bars[i].volume);
            QCOMPARE(b[i].amount, bars[i].amount);
            QCOMPARE(f[i].date, bars[i].date);
            QCOMPARE(b[i].timeKey, bars[i].timeKey);
        }
    }

    // Forward oldest first: ((p + o1) / r1 + o2) / r2; backward newest first:
    // (p × r2 − o2) × r1 − o1.
    void twoEventsCompose()
    {
        // The newer event is given first on purpose: the result must not depend on the order of
        // the list.
        const QVector<XdxrEvent> events{xdxr("2024-06-05", 3, 0), xdxr("2024-01-05", 0, 2)};
        const KLineList bars{bar("2024-01-04", 13.2f), bar("2024-03-01", 13.0f),
                             bar("2024-07-01", 10.0f)};
        const KLineList f = adjustBarsForward(bars, events);
        // Dividend first, then bonus: (13.2 − 0.2) / 1.3 = 10.0. High and low go through the same
        // two steps.
        QVERIFY2(near(f[0].close, (13.2 - 0.2) / 1.3), qPrintable(QString::number(f[0].close)));
        QVERIFY(near(f[0].high, (14.2 - 0.2) / 1.3));
        QVERIFY(near(f[0].low, (12.2 - 0.2) / 1.3));
        // March lies between the events, so only the bonus applies: 13.0 / 1.3.
        QVERIFY(near(f[1].close, 10.0));
        QVERIFY(near(f[2].close, 10.0));
        const KLineList b = adjustBarsBackward(bars, events);
        // January precedes both events and stays. March takes back only the dividend, 13.0 + 0.2,
        // and July both events, the bonus first.
        QVERIFY(near(b[0].close, 13.2));
        QVERIFY(near(b[1].close, 13.2));
        QVERIFY2(near(b[2].close, 10.0 * 1.3 + 0.2), qPrintable(QString::number(b[2].close)));
    }

    // A 2 yuan dividend per 10 and 3 bonus shares per 10 on one day are one
    // step, (p - 0.2) / 1.3, in whichever order the rows are stored.
    void eventsOfOneDay_data()
    {
        // Taken as two steps the order would matter: dividend first gives (13 − 0.2) / 1.3 =
        // 9.846, bonus first gives 13 / 1.3 − 0.2 = 9.80. Only the first is right.
        QTest::addColumn<QVector<XdxrEvent>>("events");
        const XdxrEvent cash = xdxr("2024-01-05", 0, 2);
        const XdxrEvent bonus = xdxr("2024-01-05", 3, 0);
        QTest::newRow("dividend stored first") << QVector<XdxrEvent>{cash, bonus};
        QTest::newRow("bonus stored first") << QVector<XdxrEvent>{bonus, cash};
    }
    void eventsOfOneDay()
    {
        QFETCH(QVector<XdxrEvent>, events);
        const KLineList bars{bar("2024-01-04", 13.0f), bar("2024-01-05", 10.0f)};
        const KLineList forward = adjustBarsForward(bars, events);
        QVERIFY2(near(forward[0].close, 12.8 / 1.3), qPrintable(QString::number(forward[0].close)));
        QCOMPARE(forward[1].close, 10.0f);
        const KLineList backward = adjustBarsBackward(bars, events);
        QCOMPARE(backward[0].close, 13.0f);
        QVERIFY2(near(backward[1].close, 13.2), qPrintable(QString::number(backward[1].close)));
    }

    // Folded bars whose days are not all given are adjusted whole: right
    // for a week without an event inside, and all that can be done for one
    // with it. With its days the week with the event is their fold.
    void foldedBarsWithoutTheirDays()
    {
        const QVector<XdxrEvent> bonus{xdxr("2024-04-03", 10, 0)};
        // Monday to Wednesday of one week, the bonus on Wednesday, and a
        // week after it.
        KLineList days{bar("2024-04-01", 20.0f), bar("2024-04-02", 20.4f), bar("2024-04-03", 10.0f),
                       bar("2024-04-08", 10.2f)};
        // The raw first week mixes both price levels: open 20.0 and high 21.4 from before the
        // bonus, low 9.0 and close 10.0 from its day.
        const KLineList weeks = aggregateBars(days, PeriodWeek);
        QCOMPARE(weeks.size(), 2);

        // All days there: open 20.0 / 2, high and low Wednesday's 11.0 and
        // 9.0 (Tuesday's come to 10.7 and 9.7), close 10.0.
        KLineList f = adjustFoldedBarsForward(weeks, days, PeriodWeek, bonus);
        // Halving the raw week's high of 21.4 would give 10.7 and miss Wednesday's 11.0, so the
        // days are adjusted before they are folded.
        QVERIFY2(near(f[0].open, 10.0) && near(f[0].high, 11.0) && near(f[0].low, 9.0) && near(f[0].close, 10.0),
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(f[0].open).arg(f[0].high).arg(f[0].low).arg(f[0].close)));
        QCOMPARE(f[0].volume, weeks[0].volume);
        QCOMPARE(f[0].timeKey, weeks[0].timeKey);
        QCOMPARE(f[1].close, 10.2f);

        // Monday missing: the first week is not made of the days given.
        f = adjustFoldedBarsForward(weeks, days.mid(1), PeriodWeek, bonus);
        // Tuesday's open of 20.4 would be wrong for this week. It is treated as one bar instead,
        // and forward adjustment leaves it raw, as it does a bar of the event day or later.
        QCOMPARE(f[0].open, weeks[0].open);
        QCOMPARE(f[0].high, weeks[0].high);
        // No days at all: the whole bars, as plain bars are adjusted.
        const KLineList whole = adjustBarsBackward(weeks, bonus);
        const KLineList b = adjustFoldedBarsBackward(weeks, KLineList(), PeriodWeek, bonus);
        for (int i = 0; i < weeks.size(); ++i) {
            QCOMPARE(b[i].open, whole[i].open);
            QCOMPARE(b[i].close, whole[i].close);
        }
        QVERIFY(adjustFoldedBarsForward(KLineList(), days, PeriodWeek, bonus).isEmpty());
    }

    void forwardStopsAtTheLastBar()
    {
        // The event comes after the last bar. Forward prices are in terms of that bar, so 13.0
        // stays and does not become 10.0. Empty bars or events are allowed and change nothing.
        const QVector<XdxrEvent> later{xdxr("2024-06-05", 3, 0)};
        const KLineList bars{bar("2024-01-04", 13.0f), bar("2024-01-05", 13.0f)};
        QCOMPARE(adjustBarsForward(bars, later)[0].close, 13.0f);
        QVERIFY(adjustBarsForward(KLineList(), later).isEmpty());
        QVERIFY(adjustBarsBackward(KLineList(), later).isEmpty());
        QCOMPARE(adjustBarsBackward(bars, {})[1].close, 13.0f);
        QCOMPARE(adjustBarsForward(bars, {}).size(), 2);
    }
};
KELVANE_TEST(XdxrAdjustTest)

// The readers against a stock database in the program folder.
class XdxrReaderTest : public QObject
{
    Q_OBJECT
    QString db;

    // Symbol and date are stored exactly as given, bare or prefixed, dashed or not, since the
    // tests depend on those forms. A failing QVERIFY leaves only this helper, not the calling
    // test; the failure is still recorded.
    void insertEvent(const QString &symbol, const QString &date, double bonus, double cash,
                     double ratio = 0, double price = 0)
    {
        QVERIFY(StockDbFixture::exec(
            db, QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,CASH_DIV,"
                               "RATION_RATIO,RATION_PRICE,UPDATED_AT) values ('%1','%2',1,%3,%4,%5,%6,0)")
                    .arg(symbol, date)
                    .arg(bonus)
                    .arg(cash)
                    .arg(ratio)
                    .arg(price)));
    }
    // The share counts are texts put in without quotes, so a test can pass NULL as an SQL word.
    void insertShares(int id, const QString &symbol, const QString &date, const QString &pre,
                      const QString &post)
    {
        QVERIFY(StockDbFixture::exec(
            db, QStringLiteral("insert into SHARE_EVENT (ID,SYMBOL,DATE,PRE_SHARES,POST_SHARES) "
                               "values (%1,'%2','%3',%4,%5)")
                    .arg(id)
                    .arg(symbol, date, pre, post)));
    }

private slots:
    void initTestCase()
    {
        db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
    }

    void eventsInDateOrder()
    {
        insertEvent("600100", "2024-06-05", 0, 2);
        // The reader returns this date dashed. Sorting the stored texts would not do: a dash sorts
        // before a digit, so "2024-06-05" would come before "20240105".
        insertEvent("600100", "20240105", 3, 0);
        insertEvent("600100", "2023-05-05", 0, 0, 0, 5.5); // price alone: dropped
        insertEvent("600100", "2022-05-05", 0, 0, 2, 4);
        const QVector<XdxrEvent> events = loadEventsFromDB(QStringLiteral("600100"));
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].date, QStringLiteral("2022-05-05"));
        QCOMPARE(events[0].rationRatio, 2.0);
        QCOMPARE(events[0].rationPrice, 4.0);
        QCOMPARE(events[1].date, QStringLiteral("2024-01-05"));
        QCOMPARE(events[1].bonusRatio, 3.0);
        QCOMPARE(events[2].date, QStringLiteral("2024-06-05"));
        QCOMPARE(events[2].cashDividend, 2.0);
        QCOMPARE(buildAdjustFactors(events)[1].date, 20240105);
    }

    void symbolCandidates_data()
    {
        // A bare code also finds rows under its own market's prefix, SH for 600200 and SZ for
        // 000201. The codes differ from row to row because what one row inserts is still there for
        // the next.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("found");
        QTest::newRow("600000 reads SH600000") << "SH600200" << "600200" << 1;
        QTest::newRow("000001 reads SZ000001") << "SZ000201" << "000201" << 1;
        QTest::newRow("SH600000 reads 600000") << "600300" << "SH600300" << 1;
        QTest::newRow("bare code found as stored") << "000301" << "000301" << 1;
        // SH000401 is an index, 000401 a stock of Shenzhen.
        QTest::newRow("another market's prefix reads only itself") << "000401" << "SH000401" << 0;
    }
    void symbolCandidates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH(int, found);
        insertEvent(stored, "2024-01-05", 1, 0);
        DebugCapture log;
        QCOMPARE(loadEventsFromDB(asked).size(), found);
        // Nothing stored for a stock is no failure.
        QVERIFY(!log.contains(QStringLiteral("loadEventsFromDB")));
    }

    // A query that cannot run is one.
    void brokenTableIsAFailure()
    {
        // A second database takes the damage, so the shared one keeps its table for the other
        // tests.
        QTemporaryDir other;
        const QString path = StockDbFixture::create(other.path(), false);
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("drop table XDXR_DATA")));
        const QString oldApp = appDirPath;
        appDirPath = other.path();
        DebugCapture log;
        const QVector<XdxrEvent> events = loadEventsFromDB(QStringLiteral("600100"));
        // The path is put back before the checks: a failing QVERIFY returns at once and would
        // leave later tests reading this folder.
        appDirPath = oldApp;
        QVERIFY(events.isEmpty());
        QVERIFY(log.contains(QStringLiteral("loadEventsFromDB: Query failed")));
    }

    // A day stored in both forms is the bare row's (the program's own
    // writer's); a day stored only prefixed is read all the same.
    void bareRowsWinOverPrefixedOnes()
    {
        insertEvent("600400", "2024-01-05", 1, 0);
        // The same day as the bare row above, but without dashes. The two are known as one day
        // only after the dates are brought to one form.
        insertEvent("SH600400", "20240105", 2, 0);
        insertEvent("SH600400", "2024-02-05", 3, 0);
        const QVector<XdxrEvent> events = loadEventsFromDB(QStringLiteral("600400"));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].date, QStringLiteral("2024-01-05"));
        QCOMPARE(events[0].bonusRatio, 1.0);
        QCOMPARE(events[1].date, QStringLiteral("2024-02-05"));
        QCOMPARE(events[1].bonusRatio, 3.0);
    }

    // Older files hold the events under "SH600600", the program's writer
    // adds new ones under "600600": after the first one saved, the older
    // ones still adjust the chart. A 2019 close of 13.00 after three events
    // (3 bonus shares per 10, 0.20 and 0.10 cash per share): 9.70. Read by
    // the first form with rows only, it was 12.90 (the one bare event).
    void everyStoredFormIsRead_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("forms"); // the form of each event, oldest first
        QTest::addColumn<QString>("asked");
        QTest::newRow("all prefixed (control)") << "600601" << QStringList{"SH", "SH", "SH"} << "600601";
        QTest::newRow("all bare (control)") << "600602" << QStringList{"", "", ""} << "600602";
        QTest::newRow("prefixed, then one saved bare") << "600603" << QStringList{"SH", "SH", ""} << "600603";
        QTest::newRow("the same, asked with the prefix") << "600604" << QStringList{"SH", "SH", ""} << "SH600604";
        QTest::newRow("Shenzhen, prefixed then bare") << "000605" << QStringList{"SZ", "", ""} << "000605";
    }
    void everyStoredFormIsRead()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, forms);
        QFETCH(QString, asked);
        // The three events take 13.00 to 13 / 1.3 = 10.00, then to 9.80 and 9.70; leaving one out
        // gives another close.
        insertEvent(forms[0] + code, "2020-06-05", 3, 0);
        insertEvent(forms[1] + code, "20210604", 0, 2);
        insertEvent(forms[2] + code, "2023-06-05", 0, 1);
        const QVector<XdxrEvent> events = loadEventsFromDB(asked);
        QCOMPARE(events.size(), 3);
        // The second bar lies after all three events; without it forward adjustment would not
        // apply them.
        const KLineList bars{bar("2019-06-05", 13.0f), bar("2024-01-05", 9.0f)};
        QCOMPARE(adjustBarsForward(bars, events).first().close, 9.70f);
    }

    // The share counts by the same rule: each day once, the bare row's
    // when both forms have it.
    void shareCountsOfEveryForm()
    {
        // Four rows become three days: on 2023-01-05 the bare row's 160 replaces the prefixed 150.
        insertShares(20, "SZ000801", "2020-01-06", "0", "100");
        insertShares(21, "SZ000801", "2023-01-05", "100", "150");
        insertShares(22, "000801", "2023-01-05", "100", "160");
        insertShares(23, "000801", "2024-01-05", "160", "200");
        const QVector<ShareEvent> shares = loadShareEventsFromDB(QStringLiteral("000801"));
        QCOMPARE(shares.size(), 3);
        QCOMPARE(shares[0].shares, 100.0);
        QCOMPARE(shares[1].date, QStringLiteral("2023-01-05"));
        QCOMPARE(shares[1].shares, 160.0);
        QCOMPARE(shares[2].shares, 200.0);
    }

    void readsOnAnotherThread()
    {
        insertEvent("600500", "2024-01-05", 1, 0);
        // -1 tells a thread that did not get to its result from one that found no events.
        int count = -1;
        QThread *t = QThread::create([&count] { count = loadEventsFromDB(QStringLiteral("600500")).size(); });
        t->start();
        // The lambda writes to count by reference, so it may be read only after the thread has
        // ended.
        QVERIFY(t->wait(5000));
        delete t;
        QCOMPARE(count, 1);
        int readers = 0;
        // Qt allows a database connection to be used only in the thread that opened it, so the
        // worker needs its own. This test reads only there; the other name counted comes from
        // reads of earlier tests.
        for (const QString &name : QSqlDatabase::connectionNames())
            readers += name.startsWith(QLatin1String("rights_read_conn_"));
        QVERIFY(readers >= 2);
    }

    void noDatabase()
    {
        QTemporaryDir empty;
        const QString oldApp = appDirPath;
        const QString oldCwd = QDir::currentPath();
        // Program folder and working directory both move to the empty folder, so that neither
        // leads to the shared database.
        appDirPath = empty.path();
        QDir::setCurrent(empty.path());
        DebugCapture log;
        const QVector<XdxrEvent> events = loadEventsFromDB(QStringLiteral("600100"));
        // No other test asks for this symbol, because its empty answer stays with it afterwards.
        const QVector<ShareEvent> shares = loadShareEventsFromDB(QStringLiteral("nofile600100"));
        appDirPath = oldApp;
        QDir::setCurrent(oldCwd);
        QVERIFY(events.isEmpty());
        QVERIFY(shares.isEmpty());
        QVERIFY(log.contains(QStringLiteral("loadEventsFromDB: Database not found!")));
        // The empty answer is kept too.
        insertShares(90, "nofile600100", "2024-01-05", "1", "2");
        // The paths are restored by now, so the row went into the shared database. The result is
        // still empty because the first answer is used again.
        QVERIFY(loadShareEventsFromDB(QStringLiteral("nofile600100")).isEmpty());
    }

    void shareCounts()
    {
        // This row has the lowest position in the test but the latest date: the order of the
        // result comes from the dates, not from insertion or ID.
        insertShares(3, "SZ000700", "20240105", "100", "200");
        insertShares(1, "SZ000700", "2023-01-05", "50", "NULL");  // post missing: pre
        insertShares(2, "SZ000700", "2023-06-05", "80", "0");     // no shares: skipped
        DebugCapture log;
        const QVector<ShareEvent> shares = loadShareEventsFromDB(QStringLiteral("000700"));
        QCOMPARE(shares.size(), 2);
        QCOMPARE(shares[0].date, QStringLiteral("2023-01-05"));
        QCOMPARE(shares[0].shares, 50.0);
        QCOMPARE(shares[1].date, QStringLiteral("2024-01-05"));
        QCOMPARE(shares[1].shares, 200.0);
        QVERIFY(log.lines().isEmpty());

        // Asked once per symbol: a later change is not seen.
        insertShares(4, "SZ000700", "2024-06-05", "200", "300");
        // Answers are kept under the symbol as it was asked. "000700" still gives its first two
        // rows, while "SZ000700" is a new question and also sees the row added since.
        QCOMPARE(loadShareEventsFromDB(QStringLiteral("000700")).size(), 2);
        QCOMPARE(loadShareEventsFromDB(QStringLiteral("SZ000700")).size(), 3);
    }
};
KELVANE_TEST(XdxrReaderTest)

#include "tst_xdxradjust.moc"
