/*
 * Checks the way of price bars from raw bytes to the longer periods: decodeNetBars() turns 32-byte
 * records into bars, barsInKeyOrder() sorts them and drops repeated keys, and aggregateBars()
 * joins day bars into weeks, months, quarters or years. Two tests spell records out in hex and
 * hold both FakeBarServer's encoder and the decoder against them; the other decoding tests then
 * use the encoder. The ordering and aggregation tests build their bars directly with dayBar() or
 * by hand and touch no shared state.
 */
#include "testmain.h"

#include "fakebarserver.h"
#include "klinedata.h"
#include "netbars.h"
#include "period.h"

#include <QTest>

namespace {

// Builds a day bar whose key is its date without the dashes, so "2024-01-05" gets 20240105. A date
// that is cut short still gets a number: "2024-01" gives 202401.
ChartShow::KLineData dayBar(const QString &date, float open, float high, float low, float close,
                            qint64 volume, float amount = 0)
{
    ChartShow::KLineData bar;
    bar.date = date;
    bar.timeKey = QString(date).remove(QLatin1Char('-')).toLongLong();
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    bar.volume = volume;
    bar.amount = amount;
    return bar;
}

} // namespace

class NetBarsTest : public QObject
{
    Q_OBJECT
private slots:
    void dayRecord()
    {
        // 20240105, open 1050, high 1100, low 1000, close 1080, amount 2.5, volume 777
        const QByteArray record = QByteArray::fromHex("e9d63401"
                                                      "1a040000"
                                                      "4c040000"
                                                      "e8030000"
                                                      "38040000"
                                                      "00002040"
                                                      "09030000"
                                                      "ffffffff");
        // Only the first 28 bytes are compared, as the last field holds no value the bar uses.
        // Once the encoder matches the hex, the tests below can rely on it.
        QCOMPARE(FakeBarServer::dayRecord(20240105, 1050, 1100, 1000, 1080, 2.5f, 777).left(28),
                 record.left(28));
        // The first argument selects the layout: 4 reads day records, while 0 and 9 are used below
        // with minute records.
        const auto bars = decodeNetBars(4, record);
        QCOMPARE(bars.size(), 1);
        const ChartShow::KLineData &b = bars.first();
        QCOMPARE(b.date, QStringLiteral("2024-01-05"));
        QCOMPARE(b.time, QStringLiteral("00:00"));
        QCOMPARE(b.timeKey, qint64(20240105));
        QCOMPARE(b.open, 10.5f);
        QCOMPARE(b.high, 11.0f);
        QCOMPARE(b.low, 10.0f);
        QCOMPARE(b.close, 10.8f);
        QCOMPARE(b.amount, 2.5f);
        QCOMPARE(b.volume, qint64(777));
        QCOMPARE(b.hourMinute, 0);
    }

    void minuteRecord()
    {
        // 2024-01-05 09:30 packs to 0x4425; open 10.5, high 11, low 10, close 10.75
        const QByteArray record = QByteArray::fromHex("25443a02"
                                                      "00002841"
                                                      "00003041"
                                                      "00002041"
                                                      "00002c41"
                                                      "00007a44"
                                                      "ffffffff"
                                                      "00000000");
        QCOMPARE(FakeBarServer::minuteRecord(2024, 1, 5, 570, 10.5f, 11, 10, 10.75f, 1000,
                                             0xffffffffu),
                 record);
        const auto bars = decodeNetBars(9, record);
        QCOMPARE(bars.size(), 1);
        const ChartShow::KLineData &b = bars.first();
        QCOMPARE(b.date, QStringLiteral("2024-01-05"));
        QCOMPARE(b.time, QStringLiteral("09:30"));
        // The packed day sits above the lower 16 bits and the minute within them, so keys sort by
        // day first: 17445 * 65536 + 570 = 1143276090.
        QCOMPARE(b.timeKey, qint64(0x4425) * 65536 + 570);
        QCOMPARE(b.timeKey, minuteTimeKey(2024, 1, 5, 570));
        QCOMPARE(b.open, 10.5f);
        QCOMPARE(b.high, 11.0f);
        QCOMPARE(b.low, 10.0f);
        QCOMPARE(b.close, 10.75f);
        QCOMPARE(b.amount, 1000.0f);
        // The volume field is ffffffff, so the bar must hold 4294967295; read as a signed 32-bit
        // number it would be -1.
        QCOMPARE(b.volume, qint64(0xffffffffu)); // zero-extended, not negative
        QCOMPARE(b.hourMinute, 0);
    }

    void minuteTimeTexts_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("time");
        QTest::newRow("midnight") << 0 << "00:00";
        QTest::newRow("morning close") << 690 << "11:30";
        QTest::newRow("last minute") << 1439 << "23:59";
        // The hours are not wrapped at 24 nor cut to two digits: 6001 is 100 * 60 + 1.
        QTest::newRow("past a hundred hours") << 6001 << "100:01";
    }
    void minuteTimeTexts()
    {
        QFETCH(int, minutes);
        QFETCH(QString, time);
        const auto bars =
            decodeNetBars(0, FakeBarServer::minuteRecord(1999, 12, 31, minutes, 1, 1, 1, 1));
        QCOMPARE(bars.first().time, time);
        QCOMPARE(bars.first().date, QStringLiteral("1999-12-31"));
    }

    void barsShareTheirTexts()
    {
        // Bars of one day hold one text, not a copy each.
        QByteArray minutes = FakeBarServer::minuteRecord(2024, 1, 5, 570, 1, 1, 1, 1);
        minutes += FakeBarServer::minuteRecord(2024, 1, 5, 571, 1, 1, 1, 1);
        const auto bars = decodeNetBars(9, minutes);
        const auto again = decodeNetBars(0, minutes);
        // constData() gives the address of the characters, so these lines compare storage and not
        // content; equal texts in separate copies would fail.
        QCOMPARE(bars.at(1).date.constData(), bars.at(0).date.constData());
        // The sharing has to reach beyond one call: this text comes from a second decode with
        // another first argument.
        QCOMPARE(again.at(0).time.constData(), bars.at(0).time.constData());
        const auto days = decodeNetBars(4, FakeBarServer::dayRecord(20240105, 1, 1, 1, 1));
        // A day record and a minute record of the same day must also end up with the same date
        // text.
        QCOMPARE(days.at(0).date.constData(), bars.at(0).date.constData());
    }

    void recordCount_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("bars");
        QTest::newRow("empty") << 0 << 0;
        // A record counts only when all its 32 bytes are there; a remainder is dropped, so 65
        // bytes give two bars.
        QTest::newRow("part record") << 31 << 0;
        QTest::newRow("one") << 32 << 1;
        QTest::newRow("two and a byte") << 65 << 2;
    }
    void recordCount()
    {
        QFETCH(int, bytes);
        QFETCH(int, bars);
        // Three day records make 96 bytes, enough for the longest row to cut from.
        const QByteArray payload = FakeBarServer::daySeries(QDate(2024, 1, 2), 3).left(bytes);
        QCOMPARE(decodeNetBars(4, payload).size(), bars);
        // The count depends on the size alone, so the same bytes serve for another layout; the
        // values decoded from them are not looked at.
        QCOMPARE(decodeNetBars(1, payload).size(), bars);
    }

    void dayDateNotEightDigits_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("six digits") << 990105 << "990105";
        // The dashes go in by position whenever the number has eight characters, and here the
        // minus sign is one of them.
        QTest::newRow("negative of eight characters") << -1234567 << "-123-45-67";
        QTest::newRow("eight digits before the shared years") << 10000101 << "1000-01-01";
        // No calendar check takes place: the digits are split as they come, and the key stays the
        // plain number.
        QTest::newRow("eight digits that are no date") << 99991299 << "9999-12-99";
    }
    void dayDateNotEightDigits()
    {
        QFETCH(int, date);
        QFETCH(QString, text);
        const auto bars = decodeNetBars(4, FakeBarServer::dayRecord(date, 1, 1, 1, 1));
        QCOMPARE(bars.first().date, text);
        QCOMPARE(bars.first().timeKey, qint64(date));
    }

    // Bars as a server may send them, into the order every view keeps:
    // ascending keys, one bar per key, the later of two bars of a key.
    void barsInKeyOrder_data()
    {
        QTest::addColumn<QList<int>>("days");   // day of January 2024 of each bar, as sent
        QTest::addColumn<QList<int>>("kept");   // the days kept, by the place they were sent at
        QTest::newRow("none") << QList<int>{} << QList<int>{};
        QTest::newRow("in order") << QList<int>{2, 3, 4} << QList<int>{0, 1, 2};
        QTest::newRow("newest first") << QList<int>{4, 3, 2} << QList<int>{2, 1, 0};
        QTest::newRow("a day twice in a row") << QList<int>{2, 3, 3, 4} << QList<int>{0, 2, 3};
        // Day 3 is sent at places 0 and 3 and the later one wins, so the order is day 2 from place
        // 1, day 3 from place 3 and day 4 from place 2.
        QTest::newRow("a day twice apart") << QList<int>{3, 2, 4, 3} << QList<int>{1, 3, 2};
    }
    void barsInKeyOrder()
    {
        QFETCH(QList<int>, days);
        QFETCH(QList<int>, kept);
        KLineList sent;
        // The close price carries the place a bar was sent at, which tells two bars of the same
        // day apart after sorting.
        for (int i = 0; i < days.size(); ++i)
            sent << dayBar(QStringLiteral("2024-01-%1").arg(days[i], 2, 10, QLatin1Char('0')), 10, 11, 9,
                           float(i), 100);
        // The leading "::" is needed because this test function has the same name and would hide
        // the free function.
        const KLineList ordered = ::barsInKeyOrder(sent);
        QCOMPARE(ordered.size(), kept.size());
        for (int i = 0; i < kept.size(); ++i) {
            QCOMPARE(ordered[i].timeKey, sent[kept[i]].timeKey);
            QCOMPARE(ordered[i].close, float(kept[i]));
        }
    }

    void aggregateGroups_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("expected"); // the dates of the aggregated bars
        // Monday 2024-12-30 already belongs to ISO week 1 of 2025, so the change of year must not
        // split the group.
        QTest::newRow("ISO week spans New Year")
            << int(PeriodWeek) << QStringList{"2024-12-30", "2024-12-31", "2025-01-02"}
            << QStringList{"2025-01-02"};
        QTest::newRow("Friday and Monday are two weeks")
            << int(PeriodWeek) << QStringList{"2024-01-05", "2024-01-08"}
            << QStringList{"2024-01-05", "2024-01-08"};
        QTest::newRow("month boundary") << int(PeriodMonth)
                                        << QStringList{"2024-01-30", "2024-01-31", "2024-02-01"}
                                        << QStringList{"2024-01-31", "2024-02-01"};
        // Both are January, so the year has to be compared along with the month.
        QTest::newRow("same month of two years")
            << int(PeriodMonth) << QStringList{"2023-01-31", "2024-01-02"}
            << QStringList{"2023-01-31", "2024-01-02"};
        QTest::newRow("quarter") << int(PeriodQuarter)
                                 << QStringList{"2024-01-02", "2024-03-29", "2024-04-01"}
                                 << QStringList{"2024-03-29", "2024-04-01"};
        QTest::newRow("year") << int(PeriodYear)
                              << QStringList{"2023-06-01", "2023-12-29", "2024-01-02"}
                              << QStringList{"2023-12-29", "2024-01-02"};
        // Only dates of ten characters count; "2024-1-5" has eight and is passed over.
        QTest::newRow("short dates are skipped")
            << int(PeriodMonth) << QStringList{"", "2024-1-5", "2024-01-08"}
            << QStringList{"2024-01-08"};
        // 2024-02-30 and 2024-13-01 fall into one group of their own. It also parts 02-28 from
        // 02-29, which share an ISO week: only neighbouring bars are joined, and a closed group is
        // not opened again.
        QTest::newRow("days that are no date form one week")
            << int(PeriodWeek) << QStringList{"2024-02-28", "2024-02-30", "2024-13-01", "2024-02-29"}
            << QStringList{"2024-02-28", "2024-13-01", "2024-02-29"};
        // 0001-01-01 is a Monday in QDate's calendar, so the 7th ends the first week and the 8th
        // starts the next.
        QTest::newRow("years before 1000") << int(PeriodWeek)
                                           << QStringList{"0001-01-01", "0001-01-07", "0001-01-08"}
                                           << QStringList{"0001-01-07", "0001-01-08"};
        QTest::newRow("nothing") << int(PeriodWeek) << QStringList{} << QStringList{};
    }
    void aggregateGroups()
    {
        QFETCH(int, period);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, expected);
        QVector<ChartShow::KLineData> bars;
        for (const QString &d : dates)
            bars.append(dayBar(d, 1, 2, 0.5f, 1.5f, 10));
        const auto out = aggregateBars(bars, period);
        QStringList got;
        for (const auto &b : out)
            got << b.date;
        QCOMPARE(got, expected);
    }

    void weeksAreIsoWeeks()
    {
        // Every day of two centuries and a few of the first years: each week
        // bar must end where QDate's ISO week changes.
        QVector<ChartShow::KLineData> bars;
        QStringList expected;
        // Appends one bar a day and, beside it, the last day of each week as QDate sees it. Only
        // the date is filled in, since nothing else is compared.
        const auto addDays = [&](QDate d, const QDate &end) {
            for (; d <= end; d = d.addDays(1)) {
                ChartShow::KLineData bar;
                bar.date = d.toString(QStringLiteral("yyyy-MM-dd"));
                bars.append(bar);
                int year = 0;
                const int week = d.weekNumber(&year);
                const QDate next = d.addDays(1);
                int nextYear = 0;
                // The last day of a range closes its week even in mid-week, because the bars that
                // follow lie in another year.
                if (next > end || next.weekNumber(&nextYear) != week || nextYear != year)
                    expected << bar.date;
            }
        };
        // The two ranges share one list, so the aggregation also has to cope with the jump from
        // year 1 to 1899.
        addDays(QDate(1, 1, 1), QDate(1, 3, 1));
        addDays(QDate(1899, 12, 20), QDate(2101, 1, 10));
        QStringList got;
        for (const auto &b : aggregateBars(bars, PeriodWeek))
            got << b.date;
        QCOMPARE(got, expected);
    }

    void aggregateFields()
    {
        // One ISO week across New Year: open of the first day, extremes of
        // all, close, date and key of the last, sums of volume and amount.
        QVector<ChartShow::KLineData> bars{
            dayBar("2024-12-30", 10, 11, 9.5f, 10.5f, 100, 1.5f),
            dayBar("2024-12-31", 10.5f, 12, 10, 11, 200, 2.5f),
            dayBar("2025-01-02", 11, 11.5f, 9, 9.8f, 300, 3),
        };
        // Set on the first bar only, so that the 7 found in the result shows which bar the field
        // is taken from.
        bars[0].hourMinute = 7;
        const auto out = aggregateBars(bars, PeriodWeek);
        QCOMPARE(out.size(), 1);
        const ChartShow::KLineData &w = out.first();
        QCOMPARE(w.open, 10.0f);
        // The high comes from the second day and the low from the third, so taking either from the
        // first or last bar alone would fail one of the two checks.
        QCOMPARE(w.high, 12.0f);
        QCOMPARE(w.low, 9.0f);
        QCOMPARE(w.close, 9.8f);
        QCOMPARE(w.volume, qint64(600));
        QCOMPARE(w.amount, 7.0f);
        QCOMPARE(w.date, QStringLiteral("2025-01-02"));
        QCOMPARE(w.timeKey, qint64(20250102));
        QCOMPARE(w.hourMinute, 7);
    }

    void skippedBarLeavesNoTrace()
    {
        // The middle bar has a seven-character date and values that would show up anywhere: high
        // 99, low 0.1 and volume 1000.
        QVector<ChartShow::KLineData> bars{dayBar("2024-01-02", 1, 2, 1, 2, 10),
                                           dayBar("2024-01", 1, 99, 0.1f, 5, 1000),
                                           dayBar("2024-01-03", 2, 3, 1.5f, 2.5f, 20)};
        const auto out = aggregateBars(bars, PeriodMonth);
        // The skipped bar does not end the month either: the bars on both sides of it still join
        // into one.
        QCOMPARE(out.size(), 1);
        // 10 + 20, without the 1000 of the skipped bar.
        QCOMPARE(out.first().volume, qint64(30));
        QCOMPARE(out.first().high, 3.0f);
        QCOMPARE(out.first().low, 1.0f);
        QCOMPARE(out.first().close, 2.5f);
    }
};
KELVANE_TEST(NetBarsTest)

#include "tst_netbars.moc"
