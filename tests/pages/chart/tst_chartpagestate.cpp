#include "testmain.h"

#include "barconversion.h"
#include "chartpagestate.h"
#include "clock.h"
#include "wjfanswerbuilder.h"
#include "wjftestutil.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

namespace {

qint64 secs(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s)).toSecsSinceEpoch();
}

ChartPageState stateOf(const QString &period, const KLineList &bars = {})
{
    ChartPageState s;
    s.code = QStringLiteral("SH600000");
    s.period = period;
    s.sourcePeriod = wjfSourcePeriod(period);
    s.bars = bars;
    s.lastKey = bars.isEmpty() ? 0 : bucketKeyOfBar(period, bars.last());
    return s;
}

ChartShow::KLineData dayBar(const QDate &d, float close, qint64 volume)
{
    ChartShow::KLineData b;
    b.date = d.toString(QStringLiteral("yyyy-MM-dd"));
    b.timeKey = dateKey(d);
    b.open = b.high = b.low = b.close = close;
    b.volume = volume;
    return b;
}

// What the 网际风 parser makes of one realtime record: the table's values and
// the live quote it emits.
struct ParsedQuote
{
    qint64 time = 0;
    double close = 0;
    double volume = 0;
    double amount = 0;
};

ParsedQuote parseQuote(const QString &libraryCode, quint32 time, float price, float volume, float amount)
{
    WjfAnswerBuilder::Quote q;
    q.code = libraryCode;
    q.name = libraryCode;
    q.time = time;
    q.open = q.high = q.low = q.price = price;
    q.preclose = price;
    q.volume = volume;
    q.amount = amount;
    ParsedQuote out;
    QObject receiver;
    QObject::connect(realStockData, &RealStockData::chartQuoteUpdated, &receiver,
                     [&](const QString &, bool, qlonglong t, double, double, double, double c, double v, double a) {
                         out = ParsedQuote{t, c, v, a};
                     });
    WjfTest::parse(WjfAnswerBuilder(QStringLiteral("实时数据")).quote(q).bytes());
    return out;
}

} // namespace

class ChartPageStateTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        WjfTest::resetChannel(true);
        WjfTest::loadSmallTable();
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 0)));
    }
    void cleanup()
    {
        WjfTest::resetChannel(false);
        Clock::pin(QDateTime());
    }

    void quotesFoldIntoTheirMinute()
    {
        ChartPageState s = stateOf(QStringLiteral("1m"));
        applyQuoteTick(s, secs(2024, 3, 15, 10, 0, 5), 10.0, 1000, 10000);
        QCOMPARE(s.bars.size(), 1);
        QCOMPARE(s.bars.last().time, QStringLiteral("10:01"));
        QCOMPARE(s.bars.last().volume, qint64(0)); // the first totals of a day are only the base
        QCOMPARE(s.lastKey, minuteTimeKey(2024, 3, 15, 601));
        QVERIFY(s.haveCumulative);
        QCOMPARE(s.cumulativeDay, qint64(20240315));

        applyQuoteTick(s, secs(2024, 3, 15, 10, 0, 40), 10.4, 1300, 13500);
        applyQuoteTick(s, secs(2024, 3, 15, 10, 0, 50), 9.8, 1350, 14000);
        QCOMPARE(s.bars.size(), 1);
        const ChartShow::KLineData &b = s.bars.last();
        QCOMPARE(b.open, 10.f);
        QCOMPARE(b.high, 10.4f);
        QCOMPARE(b.low, 9.8f);
        QCOMPARE(b.close, 9.8f);
        QCOMPARE(b.volume, qint64(350));
        QCOMPARE(b.amount, 4000.f);

        applyQuoteTick(s, secs(2024, 3, 15, 10, 1, 0), 10.1, 1360, 14100);
        QCOMPARE(s.bars.size(), 2);
        QCOMPARE(s.bars.last().time, QStringLiteral("10:02"));
        QCOMPARE(s.bars.last().volume, qint64(10));
    }

    void lowerTotalsRebase()
    {
        ChartPageState s = stateOf(QStringLiteral("5m"));
        applyQuoteTick(s, secs(2024, 3, 15, 10, 0, 5), 10, 1000, 10000);
        applyQuoteTick(s, secs(2024, 3, 15, 10, 0, 10), 10, 400, 12000); // the feed restarted
        QCOMPARE(s.bars.last().volume, qint64(0));
        QCOMPARE(s.cumulativeVolume, 400.0);
        QCOMPARE(s.cumulativeAmount, 12000.0);
        applyQuoteTick(s, secs(2024, 3, 15, 10, 0, 20), 10, 450, 12500);
        QCOMPARE(s.bars.last().volume, qint64(50));
        QCOMPARE(s.bars.last().amount, 500.f);
        // A new day: its totals start the base again, whatever their size.
        applyQuoteTick(s, secs(2024, 3, 18, 9, 31, 0), 11, 5000, 50000);
        QCOMPARE(s.bars.last().volume, qint64(0));
        QCOMPARE(s.cumulativeDay, qint64(20240318));
    }

    void auctionAndEarlyQuotes()
    {
        ChartPageState s = stateOf(QStringLiteral("5m"));
        applyQuoteTick(s, secs(2024, 3, 15, 9, 10, 0), 9.0, 10, 100);
        QVERIFY(s.bars.isEmpty()); // before 09:15: totals only
        QCOMPARE(s.cumulativeVolume, 10.0);

        applyQuoteTick(s, secs(2024, 3, 15, 9, 16, 0), 9.5, 20, 200);
        applyQuoteTick(s, secs(2024, 3, 15, 9, 20, 0), 9.2, 30, 300);
        QCOMPARE(s.bars.size(), 1);
        QCOMPARE(s.bars.last().time, QStringLiteral("09:35")); // the auction belongs to the first bar
        QCOMPARE(s.bars.last().open, 9.2f); // reset to the auction price
        QCOMPARE(s.bars.last().high, 9.2f);
        QCOMPARE(s.bars.last().low, 9.2f);
        QCOMPARE(s.bars.last().volume, qint64(20));

        applyQuoteTick(s, secs(2024, 3, 15, 9, 31, 0), 9.6, 40, 400);
        QCOMPARE(s.bars.last().open, 9.2f);
        QCOMPARE(s.bars.last().high, 9.6f);

        // 09:40:00 opens the 09:45 bar with what traded since the last quote.
        applyQuoteTick(s, secs(2024, 3, 15, 9, 40, 0), 9.7, 55, 550);
        QCOMPARE(s.bars.size(), 2);
        QCOMPARE(s.bars.last().time, QStringLiteral("09:45"));
        QCOMPARE(s.bars.last().volume, qint64(15));
        QCOMPARE(s.bars.last().amount, 150.f);
    }

    // Every quote lands in a bar of the sessions: the auction in the first,
    // the lunch break and the after-hours trade in the last bar before
    // them, nothing before 09:15. Per row the quote's time and the label of
    // the bar it lands in for 1, 5, 15, 30 and 60 minutes (empty: none).
    // The day bar is the quote's day whatever the time.
    void quotesStayInTheSessions_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QStringList>("labels");
        const auto all = [](const char *label) {
            const QString l = QString::fromLatin1(label);
            return QStringList{l, l, l, l, l};
        };
        QTest::newRow("09:14 before the auction") << QTime(9, 14) << all("");
        QTest::newRow("09:25 auction") << QTime(9, 25) << QStringList{"09:31", "09:35", "09:45", "10:00", "10:30"};
        QTest::newRow("09:30 open") << QTime(9, 30) << QStringList{"09:31", "09:35", "09:45", "10:00", "10:30"};
        QTest::newRow("11:29") << QTime(11, 29) << all("11:30");
        QTest::newRow("11:30 close of the morning") << QTime(11, 30) << all("11:30");
        QTest::newRow("11:45 lunch") << QTime(11, 45) << all("11:30");
        QTest::newRow("12:59 lunch") << QTime(12, 59, 59) << all("11:30");
        QTest::newRow("13:00 afternoon") << QTime(13, 0) << QStringList{"13:01", "13:05", "13:15", "13:30", "14:00"};
        QTest::newRow("14:59") << QTime(14, 59) << all("15:00");
        QTest::newRow("15:00 close") << QTime(15, 0) << all("15:00");
        QTest::newRow("15:17 after-hours trade") << QTime(15, 17) << all("15:00");
        QTest::newRow("15:31 evening") << QTime(15, 31) << all("15:00");
    }
    void quotesStayInTheSessions()
    {
        QFETCH(QTime, time);
        QFETCH(QStringList, labels);
        const QDate today(2024, 3, 15);
        const QDate yesterday(2024, 3, 14);
        const qint64 at = QDateTime(today, time).toSecsSinceEpoch();
        const QStringList periods{"1m", "5m", "15m", "30m", "60m"};
        for (int i = 0; i < periods.size(); ++i) {
            const QString &p = periods.at(i);
            ChartShow::KLineData held = makeFlatBar(p, QDateTime(yesterday, QTime(15, 0)), 10, 9, 90);
            ChartPageState s = stateOf(p, {held});
            applyQuoteTick(s, at, 10.5, 1000, 10000);
            if (labels.at(i).isEmpty()) {
                QCOMPARE(s.bars.size(), 1);
                continue;
            }
            QCOMPARE(s.bars.size(), 2);
            const QTime label = QTime::fromString(labels.at(i), QStringLiteral("HH:mm"));
            QVERIFY2(s.bars.last().time == labels.at(i), qPrintable(p + QLatin1Char(' ') + s.bars.last().time));
            QCOMPARE(s.bars.last().timeKey, minuteTimeKey(2024, 3, 15, label.hour() * 60 + label.minute()));
            QCOMPARE(s.lastKey, s.bars.last().timeKey);
        }
        ChartPageState day = stateOf(QStringLiteral("1d"), {dayBar(yesterday, 10, 100)});
        applyQuoteTick(day, at, 10.5, 1000, 10000);
        QCOMPARE(day.bars.size(), time < QTime(9, 15) ? 1 : 2);
        QCOMPARE(day.bars.last().timeKey, qint64(time < QTime(9, 15) ? 20240314 : 20240315));
        QCOMPARE(day.bars.last().time, QStringLiteral("00:00"));
    }

    // Quotes between the sessions add to the last bar before them, as the
    // auction adds to the first: the lunch to 11:30, the after-hours trade
    // to 15:00, so the bars still sum to the day's totals.
    void quotesBetweenTheSessionsFoldIntoTheLastBar()
    {
        ChartPageState s = stateOf(QStringLiteral("5m"));
        applyQuoteTick(s, secs(2024, 3, 15, 11, 29, 30), 10.0, 1000, 10000);
        applyQuoteTick(s, secs(2024, 3, 15, 11, 45, 0), 10.1, 1100, 11000);
        applyQuoteTick(s, secs(2024, 3, 15, 12, 59, 0), 10.2, 1150, 11500);
        QCOMPARE(s.bars.size(), 1);
        QCOMPARE(s.bars.last().time, QStringLiteral("11:30"));
        QCOMPARE(s.bars.last().volume, qint64(150));
        QCOMPARE(s.bars.last().close, 10.2f);
        applyQuoteTick(s, secs(2024, 3, 15, 14, 59, 50), 10.3, 1200, 12000);
        applyQuoteTick(s, secs(2024, 3, 15, 15, 17, 0), 10.3, 1500, 15000);
        applyQuoteTick(s, secs(2024, 3, 15, 15, 31, 0), 10.3, 1510, 15100);
        QCOMPARE(s.bars.size(), 2);
        QCOMPARE(s.bars.last().time, QStringLiteral("15:00"));
        QCOMPARE(s.bars.last().hourMinute, 1500);
        QCOMPARE(s.bars.last().volume, qint64(360));
        QCOMPARE(s.bars.last().amount, 3600.f);
    }

    // Today's day and week bars start with the day's totals so far, as the
    // stock table has them when the history ends yesterday: opened at 10:00
    // with 80,000 lots traded, 500 more by the 10:01 quote.
    void todaysBarStartsWithTheDaysTotals_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<qint64>("held");  // volume of the last bar held before today
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<qint64>("volume");
        QTest::newRow("day, history up to yesterday") << "1d" << qint64(100) << true << qint64(80500);
        QTest::newRow("week, history up to yesterday") << "1w" << qint64(4000) << true << qint64(84500);
        QTest::newRow("control: the history holds today's bar") << "1d" << qint64(79000) << false << qint64(79500);
    }
    void todaysBarStartsWithTheDaysTotals()
    {
        QFETCH(QString, period);
        QFETCH(qint64, held);
        QFETCH(bool, seeded);
        QFETCH(qint64, volume);
        WjfTest::editStock(QStringLiteral("600000"), [](Stock &r) {
            r.quoteTime = WjfTest::epoch(2024, 3, 15, 10, 0);
            r.currentPrice = 10.5f;
            r.enter_time = 80000;
        });
        const QDate last = seeded ? QDate(2024, 3, 14) : QDate(2024, 3, 15);
        ChartPageState s = stateOf(period, {dayBar(last, 10, held)});
        QCOMPARE(applyStockSnapshot(s), seeded);
        if (!seeded) // the first quote is the base of what follows
            applyQuoteToState(s, secs(2024, 3, 15, 10, 0), 10.5, 80000, 0);
        applyQuoteToState(s, secs(2024, 3, 15, 10, 1), 10.6, 80500, 0);
        QCOMPARE(s.bars.last().volume, volume);
        QCOMPARE(s.bars.last().close, 10.6f);
    }

    // A quote older than the last one folded in (a late packet, the day
    // before's close replayed) changes neither the bars nor the totals: the
    // bars are those the quotes give in time order.
    void lateQuotesChangeNothing_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("todayHeld"); // 1d: the history holds today's bar
        QTest::addColumn<QStringList>("quotes"); // "yyyy-MM-dd HH:mm:ss price total"
        QTest::addColumn<QStringList>("bars");
        const QStringList fiveMinutes{"2024-03-15 10:10 10.00 10.50 9.90 10.50 300",
                                      "2024-03-15 10:15 10.30 10.40 10.30 10.40 700"};
        QTest::newRow("5m: a quote of the bar before, late")
            << "5m" << false
            << QStringList{"2024-03-15 10:06:00 10.00 1000", "2024-03-15 10:07:00 9.90 1100",
                           "2024-03-15 10:09:00 10.50 1300", "2024-03-15 10:11:00 10.30 1700",
                           "2024-03-15 10:08:00 10.25 1200", "2024-03-15 10:12:00 10.40 2000"}
            << fiveMinutes;
        QTest::newRow("5m: a quote of the same bar, late")
            << "5m" << false
            << QStringList{"2024-03-15 10:06:00 10.00 1000", "2024-03-15 10:07:00 9.90 1100",
                           "2024-03-15 10:09:00 10.50 1300", "2024-03-15 10:11:40 10.30 1700",
                           "2024-03-15 10:11:20 10.20 1500", "2024-03-15 10:12:00 10.40 2000"}
            << fiveMinutes;
        QTest::newRow("control: 5m, the same quotes in time order")
            << "5m" << false
            << QStringList{"2024-03-15 10:06:00 10.00 1000", "2024-03-15 10:07:00 9.90 1100",
                           "2024-03-15 10:08:00 10.25 1200", "2024-03-15 10:09:00 10.50 1300",
                           "2024-03-15 10:11:00 10.30 1700", "2024-03-15 10:12:00 10.40 2000"}
            << fiveMinutes;
        const QStringList days{"2024-03-14 00:00 10.00 10.00 10.00 10.00 100",
                               "2024-03-15 00:00 10.50 10.60 10.50 10.60 5300"};
        QTest::newRow("1d: yesterday's quote after today's")
            << "1d" << true
            << QStringList{"2024-03-15 10:00:00 10.50 5000", "2024-03-14 15:00:00 10.00 90000",
                           "2024-03-15 10:01:00 10.60 5300"}
            << days;
        QTest::newRow("control: 1d, today's quotes in time order")
            << "1d" << true << QStringList{"2024-03-15 10:00:00 10.50 5000", "2024-03-15 10:01:00 10.60 5300"}
            << days;
    }
    void lateQuotesChangeNothing()
    {
        QFETCH(QString, period);
        QFETCH(bool, todayHeld);
        QFETCH(QStringList, quotes);
        QFETCH(QStringList, bars);
        KLineList held;
        if (todayHeld) {
            held << dayBar(QDate(2024, 3, 14), 10, 100);
            ChartShow::KLineData today = dayBar(QDate(2024, 3, 15), 10.5f, 5000);
            held << today;
        }
        ChartPageState s = stateOf(period, held);
        for (const QString &q : quotes) {
            const QStringList f = q.split(QLatin1Char(' '));
            const QDateTime t = QDateTime::fromString(f[0] + QLatin1Char(' ') + f[1], QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            applyQuoteTick(s, t.toSecsSinceEpoch(), f[2].toDouble(), f[3].toDouble(), 0);
        }
        QStringList shown;
        for (const ChartShow::KLineData &b : qAsConst(s.bars))
            shown << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                         .arg(b.date, period == QLatin1String("1d") ? QStringLiteral("00:00") : b.time)
                         .arg(double(b.open), 0, 'f', 2)
                         .arg(double(b.high), 0, 'f', 2)
                         .arg(double(b.low), 0, 'f', 2)
                         .arg(double(b.close), 0, 'f', 2)
                         .arg(b.volume);
        QCOMPARE(shown, bars);
    }

    // A load-more answer overlapping the held bars replaces the overlap and
    // keeps the bars after it; the largest answer counts.
    void loadMoreMergesWithoutRepeats()
    {
        const QDate d(2024, 3, 4);
        ChartPageState s;
        fillChartPageState(s, QStringLiteral(" sh600000"), QStringLiteral("1d"), QStringLiteral("1d"), false,
                           {dayBar(d.addDays(2), 12, 1), dayBar(d.addDays(3), 13, 1)}, 420, false);
        QCOMPARE(s.code, QStringLiteral("SH600000"));
        s.loadMorePending = true;
        applyWjfHistory(s, QStringLiteral("SH600000"), QStringLiteral("1d"), QStringLiteral("1d"), false,
                        {dayBar(d, 10, 1), dayBar(d.addDays(1), 11, 1), dayBar(d.addDays(2), 99, 1)}, 300, true);
        QCOMPARE(s.bars.size(), 4);
        QCOMPARE(s.bars.at(2).close, 99.f);
        QCOMPARE(s.bars.last().close, 13.f);
        QCOMPARE(s.largestAnswer, 420);
        QVERIFY(!s.loadMorePending);
        QCOMPARE(s.lastKey, qint64(20240307));
    }

    // A week to year bar carries the date of its latest quote; a load-more
    // answer that ends before that quote holds the same bar under its own
    // last day. One bar per bucket stays, the one that reaches further.
    void loadMoreKeepsOneBarPerBucket_data()
    {
        QTest::addColumn<QString>("period");
        QTest::newRow("week") << "1w";
        QTest::newRow("month") << "1mon";
        QTest::newRow("quarter") << "1q";
        QTest::newRow("year") << "1y";
        QTest::newRow("day") << "1d";
    }
    void loadMoreKeepsOneBarPerBucket()
    {
        QFETCH(QString, period);
        const QDate tuesday(2024, 1, 16);
        const auto daysUpTo = [](const QDate &first, const QDate &last) {
            KLineList out;
            for (QDate d = first; d <= last; d = d.addDays(1)) {
                if (d.dayOfWeek() <= 5)
                    out.append(dayBar(d, 10, 100));
            }
            return out;
        };
        const KLineList first = daysUpTo(QDate(2023, 11, 1), tuesday);
        ChartPageState s;
        fillChartPageState(s, QStringLiteral("SH600000"), period, QStringLiteral("1d"), false,
                           adaptWjfBars(first, QStringLiteral("1d"), period), first.size(), false);
        // Wednesday's quote (or the stock table's seed) moves the bar on.
        applyQuoteTick(s, secs(2024, 1, 17, 10, 0), 10.5, 1000, 10000);
        QCOMPARE(s.bars.last().close, 10.5f);

        s.loadMorePending = true;
        const KLineList more = daysUpTo(QDate(2022, 6, 1), tuesday);
        fillChartPageState(s, QStringLiteral("SH600000"), period, QStringLiteral("1d"), false,
                           adaptWjfBars(more, QStringLiteral("1d"), period), more.size(), true);
        QVector<qint64> buckets;
        for (const ChartShow::KLineData &b : qAsConst(s.bars))
            buckets.append(bucketKeyOfBar(period, b));
        for (int i = 1; i < buckets.size(); ++i)
            QVERIFY2(buckets.at(i - 1) < buckets.at(i), qPrintable(QString::number(buckets.at(i))));
        QCOMPARE(s.bars.last().close, 10.5f);
        QCOMPARE(s.bars.last().date, QStringLiteral("2024-01-17"));
        QCOMPARE(s.lastKey, bucketKeyOfDate(period, QDate(2024, 1, 17)));
        // A later quote of the week updates that one bar.
        const int n = s.bars.size();
        applyQuoteTick(s, secs(2024, 1, 17, 10, 5), 10.7, 1100, 11000);
        QCOMPARE(s.bars.size(), n);
        QCOMPARE(s.bars.last().close, 10.7f);
    }

    // A view keeps the bars it holds beyond an answer of its stock and
    // period that it did not ask for (another view of the same source asked).
    void sharedAnswerKeepsTheBarsHeld()
    {
        const QDate monday(2024, 1, 15);
        ChartPageState s;
        KLineList held;
        for (int i = 0; i < 10; ++i)
            held.append(dayBar(monday.addDays(-7 * (9 - i)), 9 + i * 0.1f, 100));
        fillChartPageState(s, QStringLiteral("SH600000"), QStringLiteral("1d"), QStringLiteral("1d"), false, held,
                           10, false);
        const KLineList answer{dayBar(monday.addDays(-7), 20, 1), dayBar(monday, 21, 1)};
        fillChartPageState(s, QStringLiteral("SH600000"), QStringLiteral("1d"), QStringLiteral("1d"), false, answer,
                           2, false);
        QCOMPARE(s.bars.size(), 10);
        QCOMPARE(s.bars.first().timeKey, held.first().timeKey);
        QCOMPARE(s.bars.last().close, 21.f);
        QCOMPARE(s.largestAnswer, 10);
        // Another stock or period is an answer of its own.
        fillChartPageState(s, QStringLiteral("SZ000001"), QStringLiteral("1d"), QStringLiteral("1d"), false, answer,
                           2, false);
        QCOMPARE(s.bars.size(), 2);
    }

    void longerPeriodsCarryTheLatestDate()
    {
        const QDate mon(2024, 3, 11);
        ChartPageState s = stateOf(QStringLiteral("1w"), {dayBar(mon.addDays(-7), 8, 100), dayBar(mon, 9, 500)});
        QCOMPARE(s.lastKey, qint64(202411));
        applyQuoteTick(s, secs(2024, 3, 13, 10, 0), 9.5, 100, 1000);
        applyQuoteTick(s, secs(2024, 3, 13, 10, 5), 9.7, 160, 1600);
        QCOMPARE(s.bars.size(), 2);
        QCOMPARE(s.bars.last().date, QStringLiteral("2024-03-13"));
        QCOMPARE(s.bars.last().timeKey, qint64(20240313));
        QCOMPARE(s.bars.last().volume, qint64(560));
        QCOMPARE(s.bars.last().high, 9.7f);
        QCOMPARE(s.lastKey, qint64(202411));
        // The next week opens a bar of its own.
        applyQuoteTick(s, secs(2024, 3, 18, 9, 35), 10, 10, 100);
        QCOMPARE(s.bars.size(), 3);
        QCOMPARE(s.lastKey, qint64(202412));
        QCOMPARE(s.bars.last().timeKey, qint64(20240318));
    }

    // The table's day totals are brought to the units of the live quotes, so
    // the first live quote after the seed adds what was traded since, not
    // the day so far. Both numbers go through the 网际风 parser as the
    // program runs it.
    void seededTotalsMatchTheLiveQuotes_data()
    {
        QTest::addColumn<QString>("libraryCode");
        QTest::addColumn<QString>("code");
        QTest::newRow("stock") << "SH600000" << "SH600000";
        QTest::newRow("index") << "SH000001" << "SH999999";
    }
    void seededTotalsMatchTheLiveQuotes()
    {
        QFETCH(QString, libraryCode);
        QFETCH(QString, code);
        const QDate yesterday(2024, 3, 14);
        ChartPageState s = stateOf(QStringLiteral("1m"), {});
        s.code = code;
        ChartShow::KLineData last = makeFlatBar(QStringLiteral("1m"), QDateTime(yesterday, QTime(15, 0)), 10, 9, 90);
        s.bars = {last};
        s.lastKey = last.timeKey;

        parseQuote(libraryCode, WjfTest::epoch(2024, 3, 15, 10, 0, 5), 10.5f, 5.0e6f, 6.0e7f);
        QVERIFY(seedStateFromStockTable(s));
        QCOMPARE(s.bars.size(), 2);
        QCOMPARE(s.bars.last().time, QStringLiteral("10:01"));
        QCOMPARE(s.bars.last().close, 10.5f);
        QCOMPARE(s.bars.last().volume, qint64(0));

        // 10,000 shares and 105,000 of amount trade before the next quote.
        const ParsedQuote next = parseQuote(libraryCode, WjfTest::epoch(2024, 3, 15, 10, 0, 35), 10.6f,
                                            5.0e6f + 10000, 6.0e7f + 105000);
        applyQuoteTick(s, next.time, next.close, next.volume, next.amount);
        QCOMPARE(s.bars.size(), 2);
        const qint64 volumeUnit = code == QLatin1String("SH999999") ? 100 : 1;
        QCOMPARE(s.bars.last().volume, qint64(10000 / volumeUnit));
        QCOMPARE(s.bars.last().amount, 105000.f);
        QCOMPARE(s.bars.last().close, 10.6f);
    }

    void seedingOnlyWhenTheBarsDoNotReachTheQuote()
    {
        WjfTest::editStock(QStringLiteral("600000"), [](Stock &r) {
            r.quoteTime = WjfTest::epoch(2024, 3, 15, 10, 30);
            r.currentPrice = 10.5f;
            r.enter_time = 5000;
            r.turnoverAmount = 520.f; // 5.2 million
        });
        const QDate today(2024, 3, 15);

        // A day bar of the quote's day is there already: nothing to add.
        ChartPageState s = stateOf(QStringLiteral("1d"), {dayBar(today, 10, 100)});
        QVERIFY(!seedStateFromStockTable(s));
        QCOMPARE(s.bars.size(), 1);
        QVERIFY(!s.haveCumulative);

        // History up to yesterday: today's day bar starts with the day so far.
        s = stateOf(QStringLiteral("1d"), {dayBar(today.addDays(-1), 10, 100)});
        QVERIFY(seedStateFromStockTable(s));
        QCOMPARE(s.bars.size(), 2);
        QCOMPARE(s.bars.last().timeKey, qint64(20240315));
        QCOMPARE(s.bars.last().volume, qint64(5000));
        QCOMPARE(s.bars.last().amount, 5.2e6f);
        QCOMPARE(s.cumulativeVolume, 5000.0);

        // A week that began yesterday: its bar takes today's totals too.
        s = stateOf(QStringLiteral("1w"), {dayBar(today.addDays(-1), 10, 100)});
        QVERIFY(seedStateFromStockTable(s));
        QCOMPARE(s.bars.size(), 1);
        QCOMPARE(s.bars.last().volume, qint64(5100));
        QCOMPARE(s.bars.last().date, QStringLiteral("2024-03-15"));

        // Without bars: only a quote of today or later.
        s = stateOf(QStringLiteral("1d"));
        QVERIFY(seedStateFromStockTable(s));
        Clock::pin(QDateTime(QDate(2024, 3, 16), QTime(9, 0)));
        s = stateOf(QStringLiteral("1d"));
        QVERIFY(!seedStateFromStockTable(s));

        // No record, no quote time, no code: nothing.
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        s = stateOf(QStringLiteral("1d"));
        s.code = QStringLiteral("SZ300001");
        QVERIFY(!seedStateFromStockTable(s));
        s.code.clear();
        QVERIFY(!seedStateFromStockTable(s));
        WjfTest::editStock(QStringLiteral("600000"), [](Stock &r) { r.quoteTime = 0; });
        s = stateOf(QStringLiteral("1d"));
        QVERIFY(!seedStateFromStockTable(s));
    }
};

KELVANE_TEST(ChartPageStateTest)

#include "tst_chartpagestate.moc"
