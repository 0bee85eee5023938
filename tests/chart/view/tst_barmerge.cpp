/*
 * Checks how chart bars get their keys, merge with incoming bars, are summed into longer bars, and
 * are matched with share counts and trades. The helpers in the unnamed namespace build flat or
 * nearly flat bars and uniform trades, so the expected figures can be worked out by hand. The
 * tests build their own input from these helpers, call the function in question and compare the
 * result field by field, sharing no state. The figures rest on the helpers' fixed prices, volumes
 * and session bounds, so a change to a helper shifts expectations further down.
 */
#include "testmain.h"

#include "barmerge.h"
#include "minutebars.h"
#include "period.h"
#include "trademarkers.h"
#include "xdxradjust.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

namespace {

// The key comes from the date text, so a date that dateKeyFromText refuses, such as an empty one,
// gives key 0. A test that needs an undated bar with a key of its own has to set timeKey
// afterwards.
ChartShow::KLineData dayBar(const QString &date, float close)
{
    ChartShow::KLineData b;
    b.date = date;
    b.timeKey = dateKeyFromText(date);
    b.open = b.high = b.low = b.close = close;
    return b;
}

// A one-minute (or n-minute) bar of 2024-01-05 at hh:mm.
ChartShow::KLineData minuteBar(int hour, int minute, float price, qint64 volume = 10, int day = 5)
{
    ChartShow::KLineData b;
    b.date = QDate(2024, 1, day).toString(QStringLiteral("yyyy-MM-dd"));
    b.time = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    // The key takes the minute of the day while hourMinute below takes clock digits: 09:30 is 570
    // here and 930 there.
    b.timeKey = minuteTimeKey(2024, 1, day, hour * 60 + minute);
    b.open = b.close = price;
    // High and low stand one off the price, so an aggregated bar shows whether its extremes came
    // from the highs and lows or from open and close.
    b.high = price + 1;
    b.low = price - 1;
    b.volume = volume;
    b.amount = float(volume) * price;
    b.hourMinute = hour * 100 + minute;
    return b;
}

// Every minute of a trading day.
KLineList tradingDayMinutes(int day)
{
    KLineList out;
    // Both bounds are included, so each session gives 121 bars (570 to 690, then 780 to 900) and a
    // day 242. With volume 1 a bar, a day's total volume is also 242.
    for (int m = 570; m <= 690; ++m)
        out.append(minuteBar(m / 60, m % 60, 10, 1, day));
    for (int m = 780; m <= 900; ++m)
        out.append(minuteBar(m / 60, m % 60, 10, 1, day));
    return out;
}

// The date and time are taken as local time, so the seconds differ between time zones while the
// wall clock time stays the same.
qint64 secsAt(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// Price and quantity are fixed because the tests tell trades apart by time and side alone.
TradeMark trade(qint64 time, int side)
{
    TradeMark t;
    t.time = time;
    t.side = side;
    t.price = 10;
    t.quantity = 100;
    return t;
}

} // namespace

// A slot whose name ends in _data fills the rows for the slot of the same name without it, which
// runs once a row and reads the columns by QFETCH. Column names and types must therefore agree
// between the two.
class BarMergeTest : public QObject
{
    Q_OBJECT

private slots:
    void dateKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("key");
        QTest::newRow("dashed") << "2024-01-05" << 20240105u;
        QTest::newRow("eight digits") << "20240105" << 20240105u;
        QTest::newRow("eight characters, not all digits") << "2024-01-0x" << 0u;
        // Month 13 passes through as digits, so a nonzero key does not prove that the date exists.
        QTest::newRow("eight digits are not checked as a date") << "20241305" << 20241305u;
        QTest::newRow("one-digit month") << "2024-1-05" << 0u;
        QTest::newRow("slashes") << "2024/01/05" << 0u;
        QTest::newRow("empty") << "" << 0u;
        QTest::newRow("time after the date") << "2024-01-05 09:30" << 0u;
    }
    void dateKeys()
    {
        QFETCH(QString, text);
        QFETCH(uint, key);
        QCOMPARE(dateKeyFromText(text), key);
    }

    void mergeReplacesInPlaceAndAddsInOrder()
    {
        const KLineList base{dayBar("2024-01-02", 1), dayBar("2024-01-04", 2), dayBar("2024-01-08", 3)};
        // The incoming bars are out of order on purpose: one goes after the base, one replaces a
        // bar and one goes between two.
        const KLineList incoming{dayBar("2024-01-09", 5), dayBar("2024-01-04", 9), dayBar("2024-01-03", 7)};
        const KLineList merged = mergeBarsByKey(base, incoming);
        // Three held and three incoming bars share the key 20240104, which leaves 3 + 3 - 1 = 5.
        QCOMPARE(merged.size(), 5);
        const QVector<qint64> keys{20240102, 20240103, 20240104, 20240108, 20240109};
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(merged[i].timeKey, keys[i]);
        QCOMPARE(merged[2].close, 9.0f); // the incoming bar wins its key
        QCOMPARE(merged[1].close, 7.0f);
        QCOMPARE(mergeBarsByKey(base, {}).size(), 3);
        // Even with nothing held the incoming bars come out sorted: 2024-01-03 was passed last and
        // must be first.
        QCOMPARE(mergeBarsByKey({}, incoming).first().timeKey, qint64(20240103));
    }

    void upsertAndNewKeys()
    {
        KLineList bars{dayBar("2024-01-02", 1), dayBar("2024-01-04", 2)};
        upsertBarByKey(bars, dayBar("2024-01-04", 5));
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars.last().close, 5.0f);
        upsertBarByKey(bars, dayBar("2024-01-03", 6));
        QCOMPARE(bars.size(), 3);
        // The new key lies between the two held ones, so the bar is inserted at index 1 and not
        // appended.
        QCOMPARE(bars[1].close, 6.0f);

        // Older pages never replace a loaded bar; repeats within the page count once.
        const int added = addNewKeys(bars, {dayBar("2023-12-29", 8), dayBar("2024-01-02", 9), dayBar("2023-12-29", 8)});
        // Of the three bars passed, 2024-01-02 is already held and 2023-12-29 comes twice, so one
        // is added.
        QCOMPARE(added, 1);
        QCOMPARE(bars.size(), 4);
        QCOMPARE(bars.first().timeKey, qint64(20231229));
        // The held bar keeps its close of 1, not the 9 passed for the same key, and has moved to
        // index 1 behind the older bar.
        QCOMPARE(bars[1].close, 1.0f);
        QCOMPARE(addNewKeys(bars, {dayBar("2024-01-02", 9)}), 0);
    }

    // Week to year bars merge by bucket, whatever day each source keys them
    // by: the incoming bar replaces the held one when it reaches the same or
    // a later day, and is dropped otherwise. A live bar goes the same way.
    void mergeByBucket_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QStringList>("expected");
        const auto l = [](std::initializer_list<const char *> dates) {
            QStringList out;
            for (const char *d : dates)
                out << QString::fromLatin1(d);
            return out;
        };
        QTest::newRow("week, a later day") << int(PeriodWeek) << l({"2024-03-08", "2024-03-13"}) << "2024-03-14"
                                           << l({"2024-03-08", "2024-03-14"});
        QTest::newRow("week, the same day") << int(PeriodWeek) << l({"2024-03-08", "2024-03-13"}) << "2024-03-13"
                                            << l({"2024-03-08", "2024-03-13"});
        QTest::newRow("week, an earlier day") << int(PeriodWeek) << l({"2024-03-08", "2024-03-13"}) << "2024-03-12"
                                              << l({"2024-03-08", "2024-03-13"});
        // 2024-03-11 is the Monday after Friday 2024-03-08, so it opens a new bucket although the
        // two are three days apart.
        QTest::newRow("week, a new one") << int(PeriodWeek) << l({"2024-03-08"}) << "2024-03-11"
                                         << l({"2024-03-08", "2024-03-11"});
        // 2024-12-31 and 2025-01-03 both lie in ISO week 1 of 2025, so they share a bucket
        // although their calendar years differ.
        QTest::newRow("ISO week across the new year") << int(PeriodWeek) << l({"2024-12-27", "2024-12-31"})
                                                       << "2025-01-03" << l({"2024-12-27", "2025-01-03"});
        QTest::newRow("month") << int(PeriodMonth) << l({"2024-02-29", "2024-03-13"}) << "2024-03-29"
                               << l({"2024-02-29", "2024-03-29"});
        QTest::newRow("quarter, an earlier day") << int(PeriodQuarter) << l({"2024-03-13"}) << "2024-02-01"
                                                 << l({"2024-03-13"});
        QTest::newRow("year") << int(PeriodYear) << l({"2023-12-29", "2024-03-13"}) << "2024-12-31"
                              << l({"2023-12-29", "2024-12-31"});
        // Day bars have no wider bucket: the earlier day is put in as a bar of its own, where the
        // week row above drops it.
        QTest::newRow("day, by key") << int(PeriodDay) << l({"2024-03-13"}) << "2024-03-12"
                                     << l({"2024-03-12", "2024-03-13"});
    }
    void mergeByBucket()
    {
        QFETCH(int, period);
        QFETCH(QStringList, base);
        QFETCH(QString, incoming);
        QFETCH(QStringList, expected);
        KLineList held;
        for (const QString &d : base)
            held.append(dayBar(d, 1));
        // Held bars close at 1 and the incoming one at 9, so the close shows which bar survived.
        // On the same day the date alone could not tell. QCOMPARE returns from the lambda here, so
        // after a mismatch the test function itself runs on.
        const auto verify = [&](const KLineList &bars) {
            QStringList dates;
            for (const ChartShow::KLineData &b : bars) {
                dates << b.date;
                QCOMPARE(b.timeKey, qint64(dateKeyFromText(b.date)));
                QCOMPARE(b.close, b.date == incoming ? 9.0f : 1.0f);
            }
            QCOMPARE(dates, expected);
        };
        verify(mergeBarsOfPeriod(period, held, {dayBar(incoming, 9)}));
        // This changes held in place, so it has to follow the merge, which needs the bars as they
        // were.
        upsertBarOfPeriod(period, held, dayBar(incoming, 9));
        verify(held);
    }

    // An undated bar has no bucket: it merges by key.
    void undatedBarsMergeByKey()
    {
        ChartShow::KLineData undated = dayBar(QString(), 1);
        // Set by hand, since the empty date gives key 0. Key 5 also sorts before any dated bar,
        // which puts this one first.
        undated.timeKey = 5;
        const KLineList base{undated, dayBar("2024-03-13", 1)};
        undated.close = 9;
        const KLineList merged = mergeBarsOfPeriod(PeriodWeek, base, {undated, dayBar("2024-03-14", 9)});
        // The undated bar replaces its namesake by key 5, and 2024-03-14 replaces 2024-03-13 in
        // the same week, so two bars remain of four.
        QCOMPARE(merged.size(), 2);
        QCOMPARE(merged.first().close, 9.0f);
        QCOMPARE(merged.last().date, QStringLiteral("2024-03-14"));
        KLineList bars = base;
        upsertBarOfPeriod(PeriodWeek, bars, undated);
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars.first().close, 9.0f);
    }

    // A zero count never replaces the count in force; bars before the first
    // event carry 0; an undated bar keeps the count before it.
    void shareCounts()
    {
        const QVector<ShareEvent> events{{QStringLiteral("2020-01-01"), 1000}, {QStringLiteral("2021-01-01"), 0},
                                         {QStringLiteral("2022-03-01"), 2500}};
        KLineList bars{dayBar("2019-12-31", 1), dayBar("2020-01-01", 1), dayBar("2020-06-01", 1),
                       dayBar("2021-01-04", 1),  dayBar("2022-02-28", 1), dayBar("2022-03-01", 1)};
        ChartShow::KLineData undated;
        undated.timeKey = 20220302;
        bars.append(undated);
        const QVector<double> counts = shareCountsForBars(bars, events);
        // 2021-01-04 stays at 1000 because the event of 2021-01-01 has a zero count. An event
        // counts from its own day: 2022-02-28 still has 1000, 2022-03-01 has 2500.
        QCOMPARE(counts, (QVector<double>{0, 1000, 1000, 1000, 1000, 2500, 2500}));
        // Without events the result still has one entry for each bar, all 0, so it can be indexed
        // like the bars.
        QCOMPARE(shareCountsForBars(bars, {}), QVector<double>(bars.size(), 0.0));
    }

    // A bar is named by the minute it ends on, and that minute belongs to it: 575 stays in the bar
    // ending 575, 576 goes to 580. The opening minutes 570 and 780 would end a bar before the
    // session, so they join the first one. Hours count from the session's start: 640 is 70 minutes
    // after 570, so it falls in the second hour, ending 690.
    void bucketEnds_data()
    {
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("end");
        QTest::newRow("09:30 falls into the first bar") << 570 << 5 << 575;
        QTest::newRow("09:35 closes it") << 575 << 5 << 575;
        QTest::newRow("09:36 starts the next") << 576 << 5 << 580;
        QTest::newRow("10:31 on five minutes") << 631 << 5 << 635;
        QTest::newRow("11:30 closes the morning") << 690 << 5 << 690;
        QTest::newRow("13:00 opens the afternoon") << 780 << 5 << 785;
        QTest::newRow("60 minutes: 10:30") << 571 << 60 << 630;
        QTest::newRow("60 minutes: 11:30") << 640 << 60 << 690;
        QTest::newRow("60 minutes: 14:00") << 800 << 60 << 840;
        QTest::newRow("60 minutes: 15:00") << 900 << 60 << 900;
        QTest::newRow("one minute: 09:30 and 09:31 share a bar") << 570 << 1 << 571;
        // 12:07 is minute 727, in the lunch break, and is still rounded up to 730 instead of being
        // refused.
        QTest::newRow("outside the sessions") << 12 * 60 + 7 << 5 << 12 * 60 + 10;
    }
    void bucketEnds()
    {
        QFETCH(int, minute);
        QFETCH(int, n);
        QFETCH(int, end);
        QCOMPARE(minuteBucketEnd(minute, n), end);
    }

    // The price equals the minute, 30 to 36, so the first bar can be traced: it takes the six
    // minutes 09:30 to 09:35, opens at 30, closes at 35, has high 35 + 1 and low 30 - 1, and
    // volume 6 * 10 = 60.
    void fiveMinuteBars()
    {
        KLineList minutes;
        for (int m = 30; m <= 36; ++m)
            minutes.append(minuteBar(9, m, float(m), 10));
        minutes.append(minuteBar(11, 30, 50, 10));
        minutes.append(minuteBar(13, 0, 60, 10));
        const KLineList bars = aggregateMinuteBars(minutes, 5);
        QCOMPARE(bars.size(), 4);
        QCOMPARE(bars[0].time, QStringLiteral("09:35"));
        QCOMPARE(bars[0].timeKey, minuteTimeKey(2024, 1, 5, 575));
        QCOMPARE(bars[0].open, 30.0f);
        QCOMPARE(bars[0].close, 35.0f);
        QCOMPARE(bars[0].high, 36.0f);
        QCOMPARE(bars[0].low, 29.0f);
        QCOMPARE(bars[0].volume, qint64(60));
        // The time is the bar's end, 09:35, but hourMinute is that of its first minute, 09:30.
        QCOMPARE(bars[0].hourMinute, 930);
        QCOMPARE(bars[1].time, QStringLiteral("09:40"));
        QCOMPARE(bars[1].volume, qint64(10));
        QCOMPARE(bars[2].time, QStringLiteral("11:30"));
        QCOMPARE(bars[3].time, QStringLiteral("13:05"));
        // With one minute the bars are not merged: 09:30 and 09:31 stay apart here, though
        // minuteBucketEnd gives both 571.
        QCOMPARE(aggregateMinuteBars(minutes, 1).size(), minutes.size());
        QVERIFY(aggregateMinuteBars({}, 5).isEmpty());
    }

    // Each day gives four hour bars, so the two days give eight, and i % 4 repeats the same four
    // end times. Day bars carry a plain date key and the time 00:00.
    void hourBarsAndDayBars()
    {
        const KLineList twoDays = tradingDayMinutes(4) + tradingDayMinutes(5);
        const KLineList hours = aggregateMinuteBars(twoDays, 60);
        QCOMPARE(hours.size(), 8);
        const QStringList ends{"10:30", "11:30", "14:00", "15:00"};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(hours[i].time, ends[i % 4]);

        const KLineList days = dailyBarsFromMinutes(twoDays);
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].time, QStringLiteral("00:00"));
        QCOMPARE(days[0].timeKey, qint64(20240104));
        QCOMPARE(days[1].timeKey, qint64(20240105));
        QCOMPARE(days[1].volume, qint64(242));
        QCOMPARE(days[1].hourMinute, 930);
    }

    // A trade at 10:31 on a five-minute chart goes to the bar ending 10:35,
    // or to the one before when the chart has no such bar.
    void tradesOnMinuteBars()
    {
        KLineList bars;
        for (int m = 575; m <= 690; m += 5)
            bars.append(minuteBar(m / 60, m % 60, 10));
        // Bars end every five minutes from 575, so the one ending at 635 has index 12.
        const int at1035 = (635 - 575) / 5;
        const qint64 t = secsAt(2024, 1, 5, 10, 31);
        const QVector<TradeMark> marks{trade(t, 0), trade(t + 60, 1), trade(t + 120, 0)};
        QVector<TradeMarker> markers = tradeMarkersForBars(marks, 1, bars);
        // The trades at 10:31, 10:32 and 10:33 all fall in the 10:35 bar. The two of side 0 share
        // a marker, and the one of side 1 gets its own.
        QCOMPARE(markers.size(), 2);
        QCOMPARE(markers[0].barIndex, at1035);
        QCOMPARE(markers[0].side, 0);
        QCOMPARE(markers[0].trades.size(), 2);
        QCOMPARE(markers[1].side, 1);

        // With this bar gone, index 12 holds the 10:40 bar, so a wrong step forward would show up
        // as at1035.
        bars.remove(at1035);
        markers = tradeMarkersForBars({trade(t, 0)}, 1, bars);
        QCOMPARE(markers.size(), 1);
        QCOMPARE(markers[0].barIndex, at1035 - 1); // the 10:30 bar

        // Off the bars, undated trades and trades outside the minute keys'
        // years (1990-2117) are left out.
        QVERIFY(tradeMarkersForBars({trade(secsAt(2024, 1, 6, 10, 31), 0), trade(0, 0),
                                     trade(secsAt(1989, 6, 1, 10, 31), 0), trade(secsAt(2118, 1, 3, 10, 31), 0),
                                     trade(secsAt(2121, 1, 4, 10, 31), 0)},
                                    1, bars)
                    .isEmpty());
    }

    // The trades are passed out of date order, but the markers come back in bar order: Thursday's
    // at index 0, then Saturday's at index 2. The trade of 2024-01-09 is dropped, so three trades
    // give two markers.
    void tradesOnDayBars()
    {
        const KLineList bars{dayBar("2024-01-04", 1), dayBar("2024-01-05", 1), dayBar("2024-01-08", 1)};
        // Saturday's trade goes to Monday; one after the last bar has no place.
        const QVector<TradeMarker> markers = tradeMarkersForBars(
            {trade(secsAt(2024, 1, 6, 10, 0), 1), trade(secsAt(2024, 1, 4, 10, 0), 0), trade(secsAt(2024, 1, 9, 10, 0), 0)},
            5, bars);
        QCOMPARE(markers.size(), 2);
        QCOMPARE(markers[0].barIndex, 0);
        QCOMPARE(markers[1].barIndex, 2);
        QCOMPARE(markers[1].side, 1);
    }
};
KELVANE_TEST(BarMergeTest)

#include "tst_barmerge.moc"
