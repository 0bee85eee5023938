/*
 * Checks the functions that turn gateway bars, 网际风 bars and live quotes into chart bars, each
 * filed under an integer key that grows with time. Builders in the unnamed namespace make the
 * input bars, and the slots compare the results with keys, labels and sums worked out by hand.
 * Most expectations rest on one rule: a minute bar is named by the end of its slot, while day and
 * longer bars are keyed by their date. The cases build their own input, except the name lookup,
 * which first loads the shared stock table and edits it under its lock.
 */
#include "testmain.h"

#include "barconversion.h"
#include "wjftestutil.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <limits>

using WsBar = KlineGatewayClient::WsBar;

namespace {

// Inputs and expected times are both local, so the hand-written clock times don't depend on the
// zone of the machine.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

// Whole minutes in milliseconds, so a case can step from bar to bar by adding 60000.
qint64 msAt(int y, int mo, int d, int h, int mi)
{
    return at(y, mo, d, h, mi).toMSecsSinceEpoch();
}

// The key is taken as given and not derived from the date, so a case can tell which of the two a
// function reads. One price fills all four fields, which lets the merge case recognise a bar by
// its close.
ChartShow::KLineData bar(qint64 key, float close, const QString &date = QStringLiteral("2024-03-15"))
{
    ChartShow::KLineData b;
    b.timeKey = key;
    b.date = date;
    b.open = b.high = b.low = b.close = close;
    return b;
}

// A one-minute bar labelled with its end, as the 网际风 channel sends them.
ChartShow::KLineData minuteBar(const QDate &day, int minute, float price, qint64 volume)
{
    // The minute counts from midnight: 571 is 09:31, the end of the first one-minute bar.
    ChartShow::KLineData b = bar(minuteTimeKey(day.year(), day.month(), day.day(), minute), price,
                                 day.toString(QStringLiteral("yyyy-MM-dd")));
    b.time = barTimeText(minute);
    // The clock time as a decimal number: minute 575 gives 9 * 100 + 35 = 935.
    b.hourMinute = minute / 60 * 100 + minute % 60;
    // High and low lie one away from the price, so a fold that took its extremes from opens or
    // closes would show.
    b.high = price + 1;
    b.low = price - 1;
    b.volume = volume;
    // Ten times the volume, so a folded amount can be checked from the lots: ten bars of volume 1
    // give 100.
    b.amount = float(volume) * 10;
    return b;
}

// The key is the date as a number, 20241230 for 30 December 2024. The high lies one above the
// larger of open and close and the low one below the smaller, so open 10 and close 11 give 12 and
// 9.
ChartShow::KLineData dayBar(const QDate &day, float open, float close, qint64 volume = 100)
{
    ChartShow::KLineData b;
    b.date = day.toString(QStringLiteral("yyyy-MM-dd"));
    b.timeKey = dateKey(day);
    b.open = open;
    b.close = close;
    b.high = std::max(open, close) + 1;
    b.low = std::min(open, close) - 1;
    b.volume = volume;
    return b;
}

// The start is in milliseconds since the epoch. The default volume is no multiple of 100, so where
// volumes are brought to hundreds the dropped remainder shows: 12345 becomes 123.
WsBar wsBar(const QString &period, qint64 startMs, double volume = 12345)
{
    WsBar b;
    b.market = QStringLiteral("sh");
    b.code = QStringLiteral("600000");
    b.period = period;
    b.barStart = startMs;
    b.open = 10.5;
    b.high = 11;
    b.low = 10;
    b.close = 10.8;
    b.volume = volume;
    b.amount = 1.5e6;
    return b;
}

// Order and repeats are kept, so comparing the result checks the sorting as well as which bars are
// there.
QVector<qint64> keysOf(const KLineList &bars)
{
    QVector<qint64> keys;
    for (const auto &b : bars)
        keys.append(b.timeKey);
    return keys;
}

// Every field of every bar, for comparing vectors.
QStringList fieldsOf(const KLineList &bars)
{
    // Prices and amounts are written with QString's default of six significant digits, so two
    // floats that differ only beyond that count as equal here.
    QStringList out;
    for (const auto &b : bars)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                   .arg(b.timeKey)
                   .arg(b.date, b.time)
                   .arg(b.open)
                   .arg(b.high)
                   .arg(b.low)
                   .arg(b.close)
                   .arg(b.volume)
                   .arg(b.amount)
                   .arg(b.hourMinute);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. A failed comparison leaves
// the slot at once, so the checks after it are not made for that row.
class BarConversionTest : public QObject
{
    Q_OBJECT
private slots:
    void periodCodes()
    {
        const char *gateway[] = {"1m", "5m", "15m", "30m", "60m", "1d", "1d", "1d", "1d", "1d"};
        const char *view[] = {"1m", "5m", "15m", "30m", "60m", "1d", "1w", "1mon", "1q", "1y"};
        // The id indexes both tables. From id 5 on they part: the gateway is asked for days
        // whatever the view shows, so weeks, months, quarters and years have to be folded from
        // days afterwards.
        for (int id = 0; id < 10; ++id) {
            QCOMPARE(gatewayPeriodCode(id), QString::fromLatin1(gateway[id]));
            QCOMPARE(periodCodeOfPeriodId(id), QString::fromLatin1(view[id]));
        }
        // Ids outside the table on either side, and a missing view, fall back to the day.
        QCOMPARE(gatewayPeriodCode(-1), QStringLiteral("1d"));
        QCOMPARE(periodCodeOfPeriodId(12), QStringLiteral("1d"));
        QCOMPARE(periodCodeOfView(nullptr), QStringLiteral("1d"));

        // The period to ask the 网际风 channel for, after trimming and lowering the case. Views
        // longer than five minutes but within the day are built from fives, longer ones from days.
        // Since 1mon begins like 1m, matching by prefix would confuse month and minute. An unknown
        // period gives an empty string, not a default.
        QCOMPARE(wjfSourcePeriod(QStringLiteral(" 1M ")), QStringLiteral("1m"));
        QCOMPARE(wjfSourcePeriod(QStringLiteral("60m")), QStringLiteral("5m"));
        QCOMPARE(wjfSourcePeriod(QStringLiteral("1mon")), QStringLiteral("1d"));
        QCOMPARE(wjfSourcePeriod(QStringLiteral("2h")), QString());

        // The counts are in bars of the source period, not of the view. A 15m bar takes three
        // fives, so 420 * 3 = 1260; a 60m bar takes twelve, 420 * 12 = 5040; a week takes five
        // days, 420 * 5 = 2100. The year's 3000 doesn't follow this product, and an unknown period
        // gets the plain 420.
        QCOMPARE(loadMoreBaseCount(QStringLiteral("15m")), 1260);
        QCOMPARE(loadMoreBaseCount(QStringLiteral("60m")), 5040);
        QCOMPARE(loadMoreBaseCount(QStringLiteral("1w")), 2100);
        QCOMPARE(loadMoreBaseCount(QStringLiteral("1y")), 3000);
        QCOMPARE(loadMoreBaseCount(QStringLiteral("?")), 420);
    }

    // Inside a session the end is the quote's minute plus one, so 10:00:00 already belongs to the
    // bar ending 10:01. Outside, the end is held at a session's edge: 09:31 before the open, 11:30
    // through lunch until 12:59:59, and 15:00 after the close. No quote falls into a bar that the
    // sessions don't have.
    void oneMinuteBarEnd_data()
    {
        QTest::addColumn<QTime>("quote");
        QTest::addColumn<QTime>("end");
        QTest::newRow("auction belongs to the first bar") << QTime(9, 20, 10) << QTime(9, 31);
        QTest::newRow("early morning too") << QTime(8, 0) << QTime(9, 31);
        QTest::newRow("first minute") << QTime(9, 30, 59) << QTime(9, 31);
        QTest::newRow("whole minute starts the next bar") << QTime(10, 0, 0) << QTime(10, 1);
        QTest::newRow("last morning second") << QTime(11, 30, 0) << QTime(11, 30);
        QTest::newRow("after the morning close") << QTime(11, 30, 40) << QTime(11, 30);
        QTest::newRow("lunch belongs to the morning's last bar") << QTime(12, 10, 5) << QTime(11, 30);
        QTest::newRow("last lunch second") << QTime(12, 59, 59) << QTime(11, 30);
        QTest::newRow("afternoon open") << QTime(13, 0, 0) << QTime(13, 1);
        QTest::newRow("last afternoon minute") << QTime(14, 59, 59) << QTime(15, 0);
        QTest::newRow("after the close") << QTime(15, 0, 30) << QTime(15, 0);
        QTest::newRow("after-hours trade") << QTime(15, 17) << QTime(15, 0);
    }
    void oneMinuteBarEnd()
    {
        QFETCH(QTime, quote);
        QFETCH(QTime, end);
        const QDateTime got = minuteBarEndTimeFromOpen(QDateTime(QDate(2024, 3, 15), quote));
        QCOMPARE(got, QDateTime(QDate(2024, 3, 15), end));
        // The key made straight from the quote must name the same bar as the end time above. A
        // quote at 10:00:00 ends at 10:01, so its minute part is 10 * 60 + 1 = 601.
        QCOMPARE(barKeyForTime(QStringLiteral("1m"), QDateTime(QDate(2024, 3, 15), quote)),
                 minuteTimeKey(2024, 3, 15, end.hour() * 60 + end.minute()));
    }

    // The input is a bar's start, so a start on a boundary opens the next bucket. In a session,
    // buckets count from the open: 09:36 is 6 minutes after 09:30, one whole five has passed, and
    // the second ends at 09:40. At 11:30 the next end would leave the session, so it stays.
    // Outside the sessions, buckets follow the clock: 11:40 in quarters gives 11:45.
    void bucketEnds_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::newRow("09:30 is the first 5m bucket") << "5m" << QTime(9, 30) << QTime(9, 35);
        QTest::newRow("09:31 in the first bar") << "5m" << QTime(9, 31) << QTime(9, 35);
        QTest::newRow("09:35 starts the second bar") << "5m" << QTime(9, 35) << QTime(9, 40);
        QTest::newRow("09:36 starts the next") << "5m" << QTime(9, 36) << QTime(9, 40);
        QTest::newRow("11:26 to the morning close") << "5m" << QTime(11, 26) << QTime(11, 30);
        QTest::newRow("11:30 stays") << "5m" << QTime(11, 30) << QTime(11, 30);
        QTest::newRow("60m first hour") << "60m" << QTime(9, 30) << QTime(10, 30);
        QTest::newRow("60m capped at 11:30") << "60m" << QTime(10, 31) << QTime(11, 30);
        QTest::newRow("60m afternoon") << "60m" << QTime(13, 0) << QTime(14, 0);
        QTest::newRow("60m to the close") << "60m" << QTime(14, 1) << QTime(15, 0);
        QTest::newRow("15m in the session") << "15m" << QTime(11, 20) << QTime(11, 30);
        QTest::newRow("15m outside the sessions") << "15m" << QTime(11, 40) << QTime(11, 45);
        QTest::newRow("30m outside the sessions") << "30m" << QTime(12, 10) << QTime(12, 30);
        QTest::newRow("case and blanks") << " 30M " << QTime(9, 45) << QTime(10, 0);
    }
    void bucketEnds()
    {
        QFETCH(QString, period);
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        const qint64 ms = QDateTime(QDate(2024, 3, 15), start).toMSecsSinceEpoch();
        QCOMPARE(bucketEndMsecs(period, ms), QDateTime(QDate(2024, 3, 15), end).toMSecsSinceEpoch());
    }
    void bucketEndsLeaveOtherPeriodsAlone()
    {
        // The odd 123 milliseconds show that periods without a bucket rule get their time back
        // untouched, not even rounded to the second.
        const qint64 ms = msAt(2024, 3, 15, 10, 7) + 123;
        for (const char *p : {"1m", "1d", "1w", "", "7m"})
            QCOMPARE(bucketEndMsecs(QString::fromLatin1(p), ms), ms);
    }

    void quoteKeys()
    {
        // (34 × 512 + 3 × 32 + 15) × 65536 + 607: 10:07 on 15 March 2024.
        const qint64 key1007 = qint64(34 * 512 + 3 * 32 + 15) * 65536 + 607;
        // The date sits above the low 16 bits and the minute of the day, 10 * 60 + 7 = 607, within
        // them. Keys of one day therefore differ by their minutes, which is why the next check can
        // add 3 to get from 10:07 to 10:10.
        QCOMPARE(minuteTimeKey(2024, 3, 15, 607), key1007);
        QCOMPARE(barKeyForTime(QStringLiteral("1m"), at(2024, 3, 15, 10, 6, 20)), key1007);
        // A five-minute view: 10:06:20 ends at 10:07, in the 10:10 bucket.
        QCOMPARE(barKeyForTime(QStringLiteral("5m"), at(2024, 3, 15, 10, 6, 20)), key1007 + 3);
        // Between the sessions a quote stays in the morning's last bar, whatever N.
        QCOMPARE(barKeyForTime(QStringLiteral("30m"), at(2024, 3, 15, 12, 10, 5)),
                 minuteTimeKey(2024, 3, 15, 690));
        // The auction and the first minutes share the 09:35 bar.
        QCOMPARE(barKeyForTime(QStringLiteral("5m"), at(2024, 3, 15, 9, 29, 40)), minuteTimeKey(2024, 3, 15, 575));
        // Two steps: 09:33:10 goes to the one-minute bar ending 09:34, and that bar to the five
        // ending 09:35, minute 575.
        QCOMPARE(barKeyForTime(QStringLiteral("5m"), at(2024, 3, 15, 9, 33, 10)), minuteTimeKey(2024, 3, 15, 575));
        QCOMPARE(barKeyForTime(QStringLiteral("1d"), at(2024, 3, 15, 10, 6)), qint64(20240315));
        // The clock time plays no part for date periods. The week's year is the ISO one, so the
        // last day of 2024 is filed under 2025.
        QCOMPARE(barKeyForTime(QStringLiteral("1w"), at(2024, 12, 31, 10, 6)), qint64(202501));
    }

    // Week and month keys are year * 100 plus the number, quarter keys year * 10 plus the quarter.
    // Taking the calendar year for a week would split the one that spans New Year into two keys.
    // Keys compare only within one period, as 202412 is both a month and a possible week.
    void dateBuckets_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("key");
        QTest::newRow("day") << "1d" << QDate(2024, 12, 31) << qint64(20241231);
        QTest::newRow("31 Dec 2024 is in ISO week 1 of 2025") << "1w" << QDate(2024, 12, 31) << qint64(202501);
        QTest::newRow("1 Jan 2021 is in week 53 of 2020") << " 1W" << QDate(2021, 1, 1) << qint64(202053);
        QTest::newRow("month") << "1mon" << QDate(2024, 12, 31) << qint64(202412);
        QTest::newRow("fourth quarter") << "1q" << QDate(2024, 12, 31) << qint64(20244);
        QTest::newRow("first quarter") << "1q" << QDate(2024, 3, 31) << qint64(20241);
        QTest::newRow("year") << "1y" << QDate(2024, 12, 31) << qint64(2024);
        QTest::newRow("anything else is the day") << "15m" << QDate(2024, 12, 31) << qint64(20241231);
        QTest::newRow("invalid date") << "1w" << QDate() << qint64(0);
    }
    void dateBuckets()
    {
        QFETCH(QString, period);
        QFETCH(QDate, date);
        QFETCH(qint64, key);
        QCOMPARE(bucketKeyOfDate(period, date), key);
        // An invalid date gives 0 here as well, a value no real date in the table produces.
        QCOMPARE(dateKey(date), date.isValid() ? qint64(date.year() * 10000 + date.month() * 100 + date.day()) : 0);
    }
    // Minute periods return the bar's stored key, while date periods ignore it and parse the date
    // text. That text must be written yyyy-MM-dd: with slashes it doesn't parse and the key is 0.
    void barBuckets()
    {
        const ChartShow::KLineData b = bar(123456789, 1, QStringLiteral("2024-12-31"));
        QCOMPARE(bucketKeyOfBar(QStringLiteral("5m"), b), qint64(123456789)); // a minute bar's own key
        QCOMPARE(bucketKeyOfBar(QStringLiteral("1w"), b), qint64(202501));
        QCOMPARE(bucketKeyOfBar(QStringLiteral("1q"), bar(1, 1, QStringLiteral("2024/12/31"))), qint64(0));
    }

    // The window takes in 09:15:00 and leaves out 09:30:00, when the session begins. The period
    // counts as well: at 09:20, inside the window, a week view still says no.
    void preOpen()
    {
        QVERIFY(isPreOpenTick(QStringLiteral("1m"), at(2024, 3, 15, 9, 15)));
        QVERIFY(isPreOpenTick(QStringLiteral("1d"), at(2024, 3, 15, 9, 29, 59)));
        QVERIFY(!isPreOpenTick(QStringLiteral("1d"), at(2024, 3, 15, 9, 30)));
        QVERIFY(!isPreOpenTick(QStringLiteral("5m"), at(2024, 3, 15, 9, 14, 59)));
        QVERIFY(!isPreOpenTick(QStringLiteral("1w"), at(2024, 3, 15, 9, 20)));
    }

    void flatBars()
    {
        // 10:07:30 belongs to the minute ending 10:08 and so to the quarter ending 10:15, minute
        // 615. Key, time text and hourMinute must all name that end.
        const ChartShow::KLineData m = makeFlatBar(QStringLiteral("15m"), at(2024, 3, 15, 10, 7, 30), 10.25, 7, 70.f);
        QCOMPARE(m.timeKey, minuteTimeKey(2024, 3, 15, 615));
        QCOMPARE(m.date, QStringLiteral("2024-03-15"));
        QCOMPARE(m.time, QStringLiteral("10:15"));
        QCOMPARE(m.hourMinute, 1015);
        QCOMPARE(m.open, 10.25f);
        QCOMPARE(m.low, 10.25f);
        QCOMPARE(m.volume, qint64(7));
        QCOMPARE(m.amount, 70.f);

        const ChartShow::KLineData w = makeFlatBar(QStringLiteral("1w"), at(2024, 3, 15, 10, 7), 9, 0, 0);
        // A flat bar for a week carries the key of its day, not the week key 202411 that
        // bucketKeyOfDate gives for the same date. Code that looks for its week has to derive the
        // bucket from the date.
        QCOMPARE(w.timeKey, qint64(20240315));
        QCOMPARE(w.date, QStringLiteral("2024-03-15"));
        QCOMPARE(w.time, QStringLiteral("00:00"));
        QCOMPARE(w.hourMinute, 0);
    }

    void gatewayBars_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("index");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("time");
        QTest::addColumn<qint64>("volume");
        // Shifting by 16 bits leaves room for the minute, so each row just adds its label's
        // minute: 11:30 is 690.
        const qint64 d16 = qint64(packBarDate(2024, 3, 15)) << 16;
        // A one-minute bar keeps the time the gateway sent, while the longer minute bars are moved
        // from their start to the end of their bucket.
        QTest::newRow("1m keeps its start") << "1m" << false << QTime(10, 7) << d16 + 607 << "10:07" << qint64(12345);
        QTest::newRow("15m labelled by its end") << "15m" << false << QTime(11, 20) << d16 + 690 << "11:30"
                                                 << qint64(12345);
        QTest::newRow("index minute volume unchanged") << "5m" << true << QTime(9, 30) << d16 + 575 << "09:35"
                                                       << qint64(12345);
        QTest::newRow("stock day") << "1d" << false << QTime(0, 0) << qint64(20240315) << "00:00" << qint64(12345);
        // Only here is the volume divided: 12345 / 100 leaves 123 with the fraction dropped. The
        // index minute row above and the stock's day keep theirs.
        QTest::newRow("index day volume in hundreds") << "1d" << true << QTime(0, 0) << qint64(20240315) << "00:00"
                                                      << qint64(123);
    }
    void gatewayBars()
    {
        QFETCH(QString, period);
        QFETCH(bool, index);
        QFETCH(QTime, start);
        QFETCH(qint64, key);
        QFETCH(QString, time);
        QFETCH(qint64, volume);
        const WsBar b = wsBar(period, QDateTime(QDate(2024, 3, 15), start).toMSecsSinceEpoch());
        const ChartShow::KLineData k = wsBarToKLine(period, index, b);
        QCOMPARE(k.timeKey, key);
        QCOMPARE(k.time, time);
        QCOMPARE(k.date, QStringLiteral("2024-03-15"));
        QCOMPARE(k.volume, volume);
        // Rebuilt from the label, so "11:30" must give 1130. Day bars have no clock time and hold
        // 0.
        QCOMPARE(k.hourMinute, period == QLatin1String("1d") ? 0 : time.left(2).toInt() * 100 + time.right(2).toInt());
        QCOMPARE(k.open, 10.5f);
        QCOMPARE(k.close, 10.8f);
        QCOMPARE(k.amount, 1.5e6f);
    }
    // A minute key holds the years 1990-2117; a bar outside them would wrap
    // (1975 would sort as 2103). Day keys hold any year.
    void gatewayBarsOutsideTheMinuteKeyYears_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("usable");
        // 1975 lies 15 years before 1990. In a field of 128 years, -15 wraps to 113, which reads
        // as 2103.
        QTest::newRow("1975 minute") << "1m" << QDateTime(QDate(1975, 3, 7), QTime(10, 7)) << false;
        QTest::newRow("last day before 1990") << "5m" << QDateTime(QDate(1989, 12, 29), QTime(14, 55)) << false;
        QTest::newRow("first year") << "1m" << QDateTime(QDate(1990, 1, 2), QTime(9, 30)) << true;
        QTest::newRow("last year") << "60m" << QDateTime(QDate(2117, 12, 31), QTime(14, 0)) << true;
        QTest::newRow("after 2117") << "1m" << QDateTime(QDate(2118, 1, 3), QTime(9, 30)) << false;
        QTest::newRow("1975 day") << "1d" << QDateTime(QDate(1975, 3, 7), QTime(0, 0)) << true;
    }
    void gatewayBarsOutsideTheMinuteKeyYears()
    {
        QFETCH(QString, period);
        QFETCH(QDateTime, start);
        QFETCH(bool, usable);
        const WsBar bar = wsBar(period, start.toMSecsSinceEpoch());
        QCOMPARE(isUsableGatewayBar(bar), usable);
        // The list conversion must apply the same test as the single check, leaving out an
        // unusable bar instead of adding an empty one in its place.
        QCOMPARE(gatewayBarsToKLines({bar}, false).size(), usable ? 1 : 0);
    }

    void gatewayBarsThatCannotBeShownAreDropped()
    {
        // Each bar gets its own minute, so the labels of the survivors tell which ones came
        // through.
        const qint64 ms = msAt(2024, 3, 15, 10, 7);
        QVector<WsBar> bars{wsBar(QStringLiteral("1m"), ms), wsBar(QStringLiteral("1m"), ms + 60000)};
        WsBar nan = wsBar(QStringLiteral("1m"), ms + 120000);
        // NaN compares false with everything, so a check for prices below 0 would not stop it by
        // itself.
        nan.high = std::numeric_limits<double>::quiet_NaN();
        WsBar inf = wsBar(QStringLiteral("1m"), ms + 180000);
        inf.close = std::numeric_limits<double>::infinity();
        WsBar negative = wsBar(QStringLiteral("1m"), ms + 240000);
        negative.low = -0.01;
        WsBar noStart = wsBar(QStringLiteral("1m"), 0);
        WsBar badVolume = wsBar(QStringLiteral("1m"), ms + 300000, -5);
        bars << nan << inf << negative << noStart << badVolume;
        const KLineList out = gatewayBarsToKLines(bars, false);
        // The two plain bars and the one with the negative volume remain. The last started five
        // minutes after 10:07, hence its label 10:12.
        QCOMPARE(out.size(), 3);
        QCOMPARE(out.at(1).time, QStringLiteral("10:08"));
        QCOMPARE(out.at(2).time, QStringLiteral("10:12"));
        QCOMPARE(out.at(2).volume, qint64(0)); // a volume below 0 counts as none
        WsBar zeroPrice = wsBar(QStringLiteral("1d"), ms);
        // Zero is allowed as a price; the bar dropped above had one below 0.
        zeroPrice.open = 0;
        QVERIFY(isUsableGatewayBar(zeroPrice));
    }

    void minuteFolds()
    {
        const QDate d1(2024, 3, 14), d2(2024, 3, 15);
        KLineList minutes;
        // The price rises by 0.1 a minute, so the open and low of a fold must come from its first
        // bar and the close and high from its last.
        for (int m = 571; m <= 580; ++m) // 09:31 .. 09:40
            minutes.append(minuteBar(d1, m, 10 + (m - 571) * 0.1f, 1));
        minutes.append(minuteBar(d2, 571, 20, 5));

        const KLineList fives = adaptWjfBars(minutes, QStringLiteral("1m"), QStringLiteral("5m"));
        // The first minute is 571, so adding 4 gives the end of the first five, 575 (09:35), and
        // adding 9 the second, 580 (09:40). The lone bar of the next day makes a five of its own,
        // although its minute equals that of the first bar.
        QCOMPARE(keysOf(fives), (QVector<qint64>{minutes.at(0).timeKey + 4, minutes.at(0).timeKey + 9,
                                                 minutes.at(10).timeKey + 4}));
        QCOMPARE(fives.at(0).time, QStringLiteral("09:35"));
        QCOMPARE(fives.at(0).hourMinute, 935); // the slot's, not the first minute's
        QCOMPARE(fives.at(0).volume, qint64(5));
        // The second five starts with the bar labelled 09:36, index 5. The one labelled 09:35 is
        // an end and belongs to the five before.
        QCOMPARE(fives.at(1).open, minutes.at(5).open);
        QCOMPARE(fives.at(1).close, minutes.at(9).close);

        const KLineList days = minuteBarsToDaily(minutes);
        QCOMPARE(keysOf(days), (QVector<qint64>{20240314, 20240315}));
        QCOMPARE(days.at(0).time, QStringLiteral("00:00"));
        QCOMPARE(days.at(0).hourMinute, 0);
        QCOMPARE(days.at(0).open, minutes.at(0).open);
        QCOMPARE(days.at(0).close, minutes.at(9).close);
        QCOMPARE(days.at(0).high, minutes.at(9).high);
        QCOMPARE(days.at(0).low, minutes.at(0).low);
        QCOMPARE(days.at(0).volume, qint64(10));
        QCOMPARE(days.at(0).amount, 100.f);
        QCOMPARE(adaptOneMinuteBars(minutes, QStringLiteral("1d")).size(), 2);
        // 14 and 15 March are the Thursday and Friday of one week, so the two days become a single
        // bar.
        QCOMPARE(adaptOneMinuteBars(minutes, QStringLiteral("1w")).size(), 1);
        QCOMPARE(adaptOneMinuteBars(minutes, QStringLiteral("?")).size(), minutes.size());

        // A date seen before still starts a run of its own.
        QCOMPARE(minuteBarsToDaily(KLineList{minutes.at(0), minutes.at(10), minutes.at(1)}).size(), 3);
    }
    void wjfAnswersInTheViewPeriod()
    {
        const QDate mon(2024, 12, 30);
        KLineList days;
        for (int i = 0; i < 7; ++i) // Mon 30 Dec 2024 .. Tue 7 Jan 2025, weekdays
            days.append(dayBar(mon.addDays(i < 5 ? i : i + 2), 10 + i, 11 + i, 100));
        const KLineList weeks = adaptWjfBars(days, QStringLiteral("1d"), QStringLiteral("1w"));
        // The first week runs from 30 December to 3 January and stays whole across New Year,
        // because its five days share the ISO week key 202501.
        QCOMPARE(weeks.size(), 2);
        QCOMPARE(weeks.at(0).open, 10.f);
        QCOMPARE(weeks.at(0).volume, qint64(500));
        QCOMPARE(weeks.at(1).volume, qint64(200));
        // By year the same seven days divide as two in 2024 and five in 2025.
        QCOMPARE(adaptWjfBars(days, QStringLiteral("1d"), QStringLiteral("1y")).size(), 2);
        QCOMPARE(fieldsOf(adaptWjfBars(days, QStringLiteral("1d"), QStringLiteral("1d"))), fieldsOf(days));
        QCOMPARE(fieldsOf(adaptWjfBars(days, QStringLiteral("1d"), QStringLiteral("5m"))), fieldsOf(days)); // no rule: as they came
        QVERIFY(adaptWjfBars({}, QStringLiteral("1d"), QStringLiteral("1w")).isEmpty());

        KLineList fives;
        for (int m = 575; m <= 600; m += 5) // 09:35 .. 10:00
            fives.append(minuteBar(QDate(2024, 3, 15), m, 10, 2));
        QCOMPARE(fieldsOf(adaptWjfBars(fives, QStringLiteral("5m"), QStringLiteral("5m"))), fieldsOf(fives));
        const KLineList fifteens = adaptWjfBars(fives, QStringLiteral("5m"), QStringLiteral("15m"));
        // These bars are labelled by their ends, so 09:35, 09:40 and 09:45 fill the quarter ending
        // 09:45, with volume 3 * 2 = 6, and the other three the one ending 10:00. Reading 09:45 as
        // a start would push that bar into the next quarter.
        QCOMPARE(fifteens.size(), 2);
        QCOMPARE(fifteens.at(0).time, QStringLiteral("09:45"));
        QCOMPARE(fifteens.at(0).volume, qint64(6));
        QCOMPARE(adaptWjfBars(fives, QStringLiteral("5m"), QStringLiteral("1d")).size(), 1);
        // A source period without a rule leaves the bars as they came, even when the target is
        // known.
        QCOMPARE(fieldsOf(adaptWjfBars(fives, QStringLiteral("2m"), QStringLiteral("1d"))), fieldsOf(fives));
    }

    void merge()
    {
        // The existing bars are in key order, while the incoming ones are unordered and hold key 4
        // twice. The result must be sorted with one bar per key.
        const KLineList existing{bar(1, 1), bar(3, 3), bar(5, 5)};
        const KLineList incoming{bar(4, 40), bar(3, 30), bar(4, 41), bar(0, 0)};
        const KLineList merged = mergeKLineBars(existing, incoming);
        QCOMPARE(keysOf(merged), (QVector<qint64>{0, 1, 3, 4, 5}));
        QCOMPARE(merged.at(2).close, 30.f); // an equal key replaces
        QCOMPARE(merged.at(3).close, 41.f); // the later incoming bar of a key wins

        const KLineList unsorted{bar(9, 9), bar(2, 2)};
        // With one side empty nothing is sorted, so a caller that needs ordered bars must see to
        // the order of a first batch itself.
        QCOMPARE(keysOf(mergeKLineBars({}, unsorted)), (QVector<qint64>{9, 2})); // given back as it is
        QCOMPARE(keysOf(mergeKLineBars(unsorted, {})), (QVector<qint64>{9, 2}));
        QCOMPARE(keysOf(mergeKLineBars(existing, {bar(6, 6), bar(7, 7)})), (QVector<qint64>{1, 3, 5, 6, 7}));
    }

    // The second column says whether a code without a market prefix may name an index. An empty
    // result means the code is not taken as one. Bare 000001 is refused even when bare codes are
    // allowed, because those digits are also a stock's.
    void indexCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("bare");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("SH000001 is SH999999") << "sh000001" << false << "SH999999";
        QTest::newRow("SH999999") << " SH999999 " << false << "SH999999";
        QTest::newRow("bare 999999") << "999999" << true << "SH999999";
        QTest::newRow("bare 999999 not allowed") << "999999" << false << "";
        QTest::newRow("STAR 50") << "sh000688" << false << "SH000688";
        QTest::newRow("bare STAR 50") << "000688" << true << "SH000688";
        QTest::newRow("Shenzhen component") << "SZ399001" << false << "SZ399001";
        // The prefix can change as well: this index is filed under Shanghai, whichever market the
        // code came with.
        QTest::newRow("CSI 500 from Shenzhen") << "SZ399905" << false << "SH399905";
        QTest::newRow("CSI 500 bare") << "399905" << true << "SH399905";
        QTest::newRow("CSI 1000") << "SH000852" << false << "SH000852";
        QTest::newRow("ChiNext") << "SZ399006" << false << "SZ399006";
        QTest::newRow("ChiNext bare not allowed") << "399006" << false << "";
        QTest::newRow("ChiNext bare") << "399006" << true << "SZ399006";
        QTest::newRow("CSI 300 from Shenzhen") << "SZ399300" << false << "SH399300";
        QTest::newRow("bare 000001 is a stock") << "000001" << true << "";
        QTest::newRow("a stock") << "SH600000" << true << "";
    }
    void indexCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, bare);
        QFETCH(QString, canonical);
        QCOMPARE(canonicalIndexCode(code, bare), canonical);
    }

    void names()
    {
        WjfTest::loadSmallTable();
        {
            // The lock guards the table only while the names are changed and is released at the
            // end of the block. QReadWriteLock is not recursive by default, so a lookup below that
            // takes it would hang if it were still held.
            QWriteLocker lock(&stockTableLock);
            stockMap.at(QStringLiteral("600000")).name = QStringLiteral(" 浦发银行 ");
            stockMap.at(QStringLiteral("000001")).name = QStringLiteral("  ");
        }
        // Both the code asked for and the stored name are trimmed.
        QCOMPARE(stockNameForCode(QStringLiteral(" 600000")), QStringLiteral("浦发银行"));
        QCOMPARE(stockNameForCode(QStringLiteral("000001")), QString()); // blank name, and no index
        // With its prefix the code names an index and gets the index's name. Without it, as in the
        // check above, the same digits mean the stock, and its blank name is not filled from the
        // index.
        QCOMPARE(stockNameForCode(QStringLiteral("sh000001")), QStringLiteral("上证指数"));
        QCOMPARE(stockNameForCode(QStringLiteral("SZ399006")), QStringLiteral("创业板指"));
        // The lookup doesn't accept a bare index code, though canonicalIndexCode can be told to.
        QCOMPARE(stockNameForCode(QStringLiteral("399006")), QString());
        QCOMPARE(stockNameForCode(QString()), QString());
    }
};

KELVANE_TEST(BarConversionTest)

#include "tst_barconversion.moc"
