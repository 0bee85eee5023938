/*
 * Pins down the period rules of the training room with worked values: table rows feed the
 * StoneRoom functions a period, time, date or code and compare the result. One group of slots
 * covers names and counts for a period id, a second covers the keys that place a time or date in a
 * bar, and a third builds and folds whole bars using those keys. Minute keys hold a packed date
 * above the low 16 bits and the minute of the bar's end below, while day and longer periods use
 * plain decimal keys such as 20240305. The slots are independent except that stockRecords() fills
 * the shared stock table and empties it again at its end.
 */
#include "testmain.h"

#include "minutebars.h"
#include "period.h"
#include "periodkeys.h"
#include "stocktable.h"

#include <QDate>
#include <QDateTime>
#include <QTest>

using WsBar = KlineGatewayClient::WsBar;

namespace {

// Fixes the clock reading to local time, the same spec the expected values below are built with,
// so quotes and expectations agree in whatever zone the test runs.
QDateTime at(const QDate &day, int h, int m, int s = 0)
{
    return QDateTime(day, QTime(h, m, s), Qt::LocalTime);
}

const QDate Mar5(2024, 3, 5);
// The packed date moved up by 16 bits, which leaves the low bits zero for a minute of the day.
// Mar5Key | 575 is therefore the bar ending at 09:35. A day has 1440 minutes, so the minute can't
// spill into the date. barKeys() checks that packedDate(Mar5) really is 17509.
const qint64 Mar5Key = qint64(17509) << 16;

// The four prices are all 10 and market and code stay unset, so a conversion test built on this
// bar can turn on period, start and volume alone.
WsBar gatewayBar(const QString &period, qint64 startMs, double volume)
{
    WsBar b;
    b.period = period;
    b.barStart = startMs;
    b.open = b.high = b.low = b.close = 10;
    b.volume = volume;
    return b;
}

// Makes n bars one minute apart, firstMinute being a minute of the day: 571 is 09:31. The minutes
// run straight on, so a caller wanting both sessions has to join two lists instead of counting
// through the lunch break.
KLineList oneMinuteBars(const QDate &day, int firstMinute, int n)
{
    KLineList bars;
    for (int i = 0; i < n; ++i) {
        const int m = firstMinute + i;
        ChartShow::KLineData b;
        b.date = day.toString(QStringLiteral("yyyy-MM-dd"));
        b.time = barTimeText(m);
        b.timeKey = minuteTimeKey(day.year(), day.month(), day.day(), m);
        // Clock digits as one decimal number: minute 571 gives 571 / 60 * 100 + 571 % 60 = 931.
        b.hourMinute = m / 60 * 100 + m % 60;
        // The price climbs by 0.01 a bar so that a fold's open and close show which bar they came
        // from: the first bar has 10, the sixtieth 10.59.
        b.open = b.close = 10 + 0.01f * i;
        b.high = b.close + 1;
        b.low = b.close - 1;
        b.volume = 100;
        b.amount = 1000;
        bars.append(b);
    }
    return bars;
}

} // namespace

// The training room's period table, time keys, codes and conversions, from
// the worked cases of the room's rules and where they differ from the chart
// pages'.
class PeriodKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void periodTable_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("wizard");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("base");
        QTest::newRow("M1") << 0 << "MIN1" << "1分钟" << "1m" << "1m" << 420;
        QTest::newRow("M5") << 1 << "MIN5" << "5分钟" << "5m" << "5m" << 420;
        // The base count is in bars of the source period. A 15-minute bar takes three 5-minute
        // ones, so 420 bars on the chart need 420 * 3 = 1260; 30 minutes need 2520 and 60 minutes
        // 5040.
        QTest::newRow("M15") << 2 << "MIN15" << "15分钟" << "15m" << "5m" << 1260;
        QTest::newRow("M30") << 3 << "MIN30" << "30分钟" << "30m" << "5m" << 2520;
        QTest::newRow("M60") << 4 << "MIN60" << "60分钟" << "60m" << "5m" << 5040;
        QTest::newRow("day") << 5 << "DAY" << "日线图" << "1d" << "1d" << 420;
        // Weeks and longer periods are asked from the gateway as days. A week counts five days,
        // 420 * 5 = 2100, while month, quarter and year share a flat 3000.
        QTest::newRow("week from days") << 6 << "WEEK" << "周线图" << "1d" << "1d" << 2100;
        QTest::newRow("month") << 7 << "MONTH" << "月线图" << "1d" << "1d" << 3000;
        QTest::newRow("quarter has no wizard word") << 8 << "QUARTER" << "" << "1d" << "1d" << 3000;
        QTest::newRow("year") << 9 << "YEAR" << "" << "1d" << "1d" << 3000;
    }
    void periodTable()
    {
        QFETCH(int, id);
        QFETCH(QString, command);
        QFETCH(QString, wizard);
        QFETCH(QString, gateway);
        QFETCH(QString, source);
        QFETCH(int, base);
        // The view's own key is a different thing from gatewayPeriodKey(): day and week both ask
        // the gateway for 1d, yet their base counts are 420 and 2100, so the count has to be
        // looked up by the view key.
        const QString viewKey = periodGatewayName(id);
        QCOMPARE(StoneRoom::periodIdFromName(command), id);
        QCOMPARE(StoneRoom::wizardWordOfPeriod(id), wizard);
        // Quarter and year both have an empty word, so the way back from a word to one id exists
        // just for the others.
        if (!wizard.isEmpty())
            QCOMPARE(StoneRoom::periodIdFromWizardWord(wizard), id);
        QCOMPARE(StoneRoom::gatewayPeriodKey(id), gateway);
        QCOMPARE(StoneRoom::sourcePeriodKey(viewKey), source);
        // A leading space and capitals, as in " 15M", must not change the count.
        QCOMPARE(StoneRoom::baseBarCount(QLatin1Char(' ') + viewKey.toUpper()), base);
    }

    void commandNamesAreExact()
    {
        // Core's lookup also takes tool-bar labels and keys; commands do not.
        for (const char *other : {"day", "1d", "日", "M1", " DAY", ""})
            QCOMPARE(StoneRoom::periodIdFromName(QString::fromUtf8(other)), -1);
        // The quarter has no wizard word in either direction: its id gives an empty one, and this
        // likely spelling is refused.
        QCOMPARE(StoneRoom::periodIdFromWizardWord(QStringLiteral("季线图")), -1);
        // An unknown period falls back differently by function: no source key at all, but the
        // day's count of 420 and, for an unknown id or a null view, the key 1d. A caller can tell
        // an unknown period from the empty source key, not from the others.
        QCOMPARE(StoneRoom::sourcePeriodKey(QStringLiteral("2h")), QString());
        QCOMPARE(StoneRoom::baseBarCount(QStringLiteral("2h")), 420);
        QCOMPARE(StoneRoom::gatewayPeriodKey(12), QStringLiteral("1d"));
        QCOMPARE(StoneRoom::viewPeriodKey(nullptr), QStringLiteral("1d"));
    }

    void barKeys_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QTime>("time");
        // The minute of the day at which the bar ends, not the one it starts at: 9 * 60 + 35 = 575
        // for 09:35, 690 for 11:30 and 900 for 15:00.
        QTest::addColumn<int>("minute");
        QTest::newRow("5m 09:30:20 ends 09:35") << "5m" << QTime(9, 30, 20) << 575;
        QTest::newRow("5m 11:29 ends at the morning close") << "5m" << QTime(11, 29) << 690;
        QTest::newRow("60m 14:59 ends at the close") << "60m" << QTime(14, 59) << 900;
        QTest::newRow("30m 13:01 ends 13:30") << "30m" << QTime(13, 1) << 810;
        // A time on a boundary belongs to the bar that begins there. 09:30 sharp opens the minute
        // ending at 09:31, which is 571.
        QTest::newRow("1m 09:30 is the 09:31 bar") << "1m" << QTime(9, 30) << 571;
        // Times outside the sessions are pulled back to the last bar before them, so a late quote
        // at 12:10:05 lands in the bar of 690 and opens no bar of its own. The next row does the
        // same after the close.
        QTest::newRow("15m in the lunch break: the morning's last bar") << "15m" << QTime(12, 10, 5) << 690;
        QTest::newRow("5m after the close: the day's last bar") << "5m" << QTime(15, 17) << 900;
    }
    void barKeys()
    {
        QFETCH(QString, period);
        QFETCH(QTime, time);
        QFETCH(int, minute);
        // Checked apart from the whole key, so a failure tells whether the date half or the minute
        // half is wrong.
        QCOMPARE(StoneRoom::packedDate(Mar5), quint16(17509));
        QCOMPARE(StoneRoom::barKeyForTime(period, QDateTime(Mar5, time, Qt::LocalTime)), Mar5Key | minute);
    }

    void dayBuckets_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<qint64>("key");
        // Weeks follow ISO numbering, running Monday to Sunday, and the key takes the week's year,
        // not the date's. Sunday 3 January 2021 thus keeps 202053 and shares a bar with 31
        // December; Monday the 4th starts 202101.
        QTest::newRow("31 Dec 2020 is week 53") << "1w" << QDate(2020, 12, 31) << qint64(202053);
        QTest::newRow("3 Jan 2021 still week 53 of 2020") << "1w" << QDate(2021, 1, 3) << qint64(202053);
        QTest::newRow("4 Jan 2021 week 1") << "1w" << QDate(2021, 1, 4) << qint64(202101);
        // The year and one digit for the quarter: November is in the fourth, so 2024 * 10 + 4 =
        // 20244. A month takes two digits, giving 202411.
        QTest::newRow("quarter") << "1q" << QDate(2024, 11, 30) << qint64(20244);
        QTest::newRow("month") << "1mon" << QDate(2024, 11, 30) << qint64(202411);
        QTest::newRow("minute key is the day") << "5m" << QDate(2024, 11, 30) << qint64(20241130);
        QTest::newRow("invalid date") << "1y" << QDate() << qint64(0);
    }
    void dayBuckets()
    {
        QFETCH(QString, period);
        QFETCH(QDate, date);
        QFETCH(qint64, key);
        QCOMPARE(StoneRoom::dayBucketKey(period, date), key);
        // A minute period is left out because barKeyForTime() returns the packed minute key for
        // it, not the day, and an invalid date can't make a time at all.
        if (date.isValid() && period != QLatin1String("5m")) {
            QCOMPARE(StoneRoom::barKeyForTime(period, at(date, 10, 0)), key);
            // Just the date text is filled in, so the bucket of a stored bar has to come from its
            // date and not from its timeKey.
            ChartShow::KLineData bar;
            bar.date = date.toString(QStringLiteral("yyyy-MM-dd"));
            QCOMPARE(StoneRoom::lastBarBucketKey(period, bar), key);
        }
    }

    void quoteBars()
    {
        // A quote at 09:44:30 opens the 15-minute bar ending at 09:45: minute 585 in the key, 945
        // as clock digits. The one price becomes open, high, low and close alike.
        const ChartShow::KLineData minute =
            StoneRoom::newBarFromQuote(QStringLiteral("15m"), at(Mar5, 9, 44, 30), 9.5f, 300, 2850);
        QCOMPARE(minute.timeKey, Mar5Key | 585);
        QCOMPARE(minute.date, QStringLiteral("2024-03-05"));
        QCOMPARE(minute.time, QStringLiteral("09:45"));
        QCOMPARE(minute.hourMinute, 945);
        QCOMPARE(minute.open, 9.5f);
        QCOMPARE(minute.low, 9.5f);
        QCOMPARE(minute.volume, qint64(300));
        // A new week bar is keyed by the quote's own day, 20240305, and not by the bucket 202410
        // of its week. Comparing such a bar with a quote therefore has to go through the bucket of
        // its date, as lastBarBucketKey() does.
        const ChartShow::KLineData day =
            StoneRoom::newBarFromQuote(QStringLiteral("1w"), at(Mar5, 14, 0), 9.5f, 300, 2850);
        QCOMPARE(day.timeKey, qint64(20240305));
        QCOMPARE(day.time, QStringLiteral("00:00"));
        QCOMPARE(day.hourMinute, 0);

        // The auction runs from 09:15:00, included, to 09:30:00, excluded, for day and minute
        // periods. A week never counts as in auction, not even at 09:20.
        QVERIFY(StoneRoom::isAuctionQuote(QStringLiteral(" 1D"), at(Mar5, 9, 15)));
        QVERIFY(StoneRoom::isAuctionQuote(QStringLiteral("60m"), at(Mar5, 9, 29, 59)));
        QVERIFY(!StoneRoom::isAuctionQuote(QStringLiteral("5m"), at(Mar5, 9, 30)));
        QVERIFY(!StoneRoom::isAuctionQuote(QStringLiteral("5m"), at(Mar5, 9, 14, 59)));
        QVERIFY(!StoneRoom::isAuctionQuote(QStringLiteral("1w"), at(Mar5, 9, 20)));
    }

    void gatewayBarEnds_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QTime>("start");
        QTest::addColumn<QTime>("end");
        QTest::newRow("15m from 09:30") << "15m" << QTime(9, 30) << QTime(9, 45);
        QTest::newRow("15m from 13:00") << "15m" << QTime(13, 0) << QTime(13, 15);
        QTest::newRow("60m from 09:30") << "60m" << QTime(9, 30) << QTime(10, 30);
        // 10:31 plus an hour would be 11:31, past the morning close, so the end is held at 11:30.
        // Likewise 14:58 in five minutes stops at 15:00.
        QTest::newRow("60m from 10:31 capped at 11:30") << "60m" << QTime(10, 31) << QTime(11, 30);
        QTest::newRow("5m from 14:58") << "5m" << QTime(14, 58) << QTime(15, 0);
        // One-minute and day starts pass through as they came; a caller must not take the result
        // for the end of the minute here.
        QTest::newRow("1m unchanged") << "1m" << QTime(9, 30) << QTime(9, 30);
        QTest::newRow("1d unchanged") << "1d" << QTime(9, 30) << QTime(9, 30);
        // In the lunch break the end is the next quarter of the clock, 12:15, and not the start
        // plus 15 minutes, 12:20. The padded " 15M " has to be read as 15m too.
        QTest::newRow("15m outside the sessions") << " 15M " << QTime(12, 5) << QTime(12, 15);
    }
    void gatewayBarEnds()
    {
        QFETCH(QString, period);
        QFETCH(QTime, start);
        QFETCH(QTime, end);
        const qint64 startMs = QDateTime(Mar5, start, Qt::LocalTime).toMSecsSinceEpoch();
        QCOMPARE(StoneRoom::gatewayBarEndTime(period, startMs),
                 QDateTime(Mar5, end, Qt::LocalTime).toMSecsSinceEpoch());
    }

    void gatewayBars_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("isIndex");
        QTest::addColumn<double>("volume");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<QString>("time");
        // 123456789 / 100 is 1234567.89, and the fraction is cut off, not rounded. The division
        // needs both an index and a day period, as the stock row and the index minute row show.
        QTest::newRow("index day volume in hundreds") << "1d" << true << 123456789.0 << qint64(1234567)
                                                      << qint64(20240305) << "00:00";
        QTest::newRow("stock day volume kept") << "1d" << false << 123456789.0 << qint64(123456789)
                                               << qint64(20240305) << "00:00";
        QTest::newRow("negative volume is 0") << "1d" << false << -5.0 << qint64(0) << qint64(20240305) << "00:00";
        // The chart pages take only an exact "1d" as a day; the room trims
        // and lower-cases first.
        QTest::newRow("day period spelled loosely") << " 1D " << true << 12345.0 << qint64(123) << qint64(20240305)
                                                    << "00:00";
        QTest::newRow("index minute volume kept") << "15m" << true << 12345.0 << qint64(12345)
                                                  << (Mar5Key | 585) << "09:45";
    }
    void gatewayBars()
    {
        QFETCH(QString, period);
        QFETCH(bool, isIndex);
        QFETCH(double, volume);
        QFETCH(qint64, stored);
        QFETCH(qint64, key);
        QFETCH(QString, time);
        // The same 09:30 start serves all rows: a day bar drops the time and shows 00:00, a
        // 15-minute bar moves on to its end, 09:45.
        const qint64 start = QDateTime(Mar5, QTime(9, 30), Qt::LocalTime).toMSecsSinceEpoch();
        const ChartShow::KLineData k = StoneRoom::gatewayBarToKLine(period, isIndex, gatewayBar(period, start, volume));
        QCOMPARE(k.volume, stored);
        QCOMPARE(k.timeKey, key);
        QCOMPARE(k.time, time);
        QCOMPARE(k.date, QStringLiteral("2024-03-05"));
    }

    void codes()
    {
        QCOMPARE(StoneRoom::stripMarketPrefix(QStringLiteral("  sz000001 ")), QStringLiteral("000001"));
        QCOMPARE(StoneRoom::stripMarketPrefix(QStringLiteral("600000")), QStringLiteral("600000"));
        // The prefix settles which 000001 is meant: with sh it maps to SH999999 even when the flag
        // is false. Bare digits need the flag, and a bare 000001 gets no alias even then.
        QCOMPARE(StoneRoom::indexAlias(QStringLiteral("sh000001"), false), QStringLiteral("SH999999"));
        QCOMPARE(StoneRoom::indexAlias(QStringLiteral("999999"), true), QStringLiteral("SH999999"));
        QCOMPARE(StoneRoom::indexAlias(QStringLiteral("000001"), true), QString());
        QCOMPARE(StoneRoom::indexAlias(QStringLiteral("399300"), false), QString());
        QCOMPARE(StoneRoom::indexAlias(QStringLiteral("399300"), true), QStringLiteral("SH399300"));
        QCOMPARE(StoneRoom::normalizeDateKey(QStringLiteral(" 2024-03-05 ")), QStringLiteral("20240305"));
        QCOMPARE(StoneRoom::dayKeyOfDate(Mar5), qint64(20240305));
        QCOMPARE(StoneRoom::dayKeyOfDate(QDate()), qint64(0));
        // Code in capitals, period in small letters, both trimmed, joined by a bar. Views spelling
        // the same stock differently must meet in one buffer, so both halves are normalized.
        QCOMPARE(StoneRoom::wjfBufferKey(QStringLiteral(" sh600000 "), QStringLiteral(" 5M ")),
                 QStringLiteral("SH600000|5m"));
    }

    void stockRecords()
    {
        Stock pufa;
        pufa.code = QStringLiteral("600000");
        pufa.name = QStringLiteral("浦发银行");
        // Three bars on the 4th and two on the 5th, so the size of 2 further down proves that the
        // earlier day was dropped.
        pufa.minuteBars = oneMinuteBars(QDate(2024, 3, 4), 571, 3) + oneMinuteBars(Mar5, 571, 2);
        replaceStockTable({pufa}, 1);

        Stock *stock = StoneRoom::findStockRecord(QStringLiteral(" sh600000"));
        QVERIFY(stock);
        QCOMPARE(stock->name, QStringLiteral("浦发银行"));
        // Both spellings must give the same record, not an equal copy, so a change made through
        // one is seen through the other.
        QCOMPARE(StoneRoom::findStockRecord(QStringLiteral("600000")), stock);
        // The test put just 600000 into the table, yet the index is found under its alias. Its
        // record has no minute bars, so the intraday list below is empty.
        Stock *shanghai = StoneRoom::findStockRecord(QStringLiteral("sh000001"));
        QVERIFY(shanghai);
        QCOMPARE(shanghai->code, QStringLiteral("SH999999"));
        QVERIFY(!StoneRoom::findStockRecord(QStringLiteral("000002")));

        const KLineList today = StoneRoom::latestDayIntradayBars(stock);
        QCOMPARE(today.size(), 2);
        QCOMPARE(today.first().date, QStringLiteral("2024-03-05"));
        QVERIFY(StoneRoom::latestDayIntradayBars(shanghai).isEmpty());
        QVERIFY(StoneRoom::latestDayIntradayBars(nullptr).isEmpty());
        // The table is shared by the whole program, so the test's stock has to go; the pointers
        // found above are not used past this point.
        replaceStockTable({}, 0);
    }

    void minuteFoldsAreTimedByTheirEnd()
    {
        // Sixty bars from 09:31 to 10:30 fill the first hour exactly, and the single bar at 10:31
        // starts a second one.
        const KLineList minutes = oneMinuteBars(Mar5, 571, 60) + oneMinuteBars(Mar5, 631, 1);
        const KLineList hours = StoneRoom::aggregateMinuteBars(minutes, 60);
        QCOMPARE(hours.size(), 2);
        QCOMPARE(hours.at(0).timeKey, Mar5Key | 630);
        QCOMPARE(hours.at(0).time, QStringLiteral("10:30"));
        // The chart views' fold keeps 931 here.
        QCOMPARE(::aggregateMinuteBars(minutes, 60).at(0).hourMinute, 931);
        QCOMPARE(hours.at(0).hourMinute, 1030);
        QCOMPARE(hours.at(0).open, minutes.first().open);
        QCOMPARE(hours.at(0).close, minutes.at(59).close);
        // Volumes add up: 60 bars of 100 make 6000.
        QCOMPARE(hours.at(0).volume, qint64(6000));
        // An hour that has just begun already carries its planned end: one bar at 10:31 gives
        // 1130, not 1031.
        QCOMPARE(hours.at(1).hourMinute, 1130);
        QCOMPARE(StoneRoom::aggregateMinuteBars(minutes, 1).at(5).hourMinute, minutes.at(5).hourMinute);

        // 网际风 five-minute bars shown as 60 minutes take the same fold.
        const KLineList fives = StoneRoom::aggregateMinuteBars(minutes, 5);
        QCOMPARE(StoneRoom::convertWjfBars(fives, QStringLiteral("5m"), QStringLiteral("60m")).first().hourMinute,
                 1030);
        QCOMPARE(StoneRoom::convertMinuteBars(minutes, QStringLiteral("30m")).first().hourMinute, 1000);
        QCOMPARE(StoneRoom::convertWjfBars(fives, QStringLiteral("5m"), QStringLiteral("5m")).size(), fives.size());
        // A day target folds all 61 minutes into one bar.
        QCOMPARE(StoneRoom::convertMinuteBars(minutes, QStringLiteral("1d")).size(), 1);
    }

    void dayBarsAreNotTurnedIntoMinutes()
    {
        ChartShow::KLineData day;
        day.date = QStringLiteral("2024-03-05");
        day.timeKey = 20240305;
        const KLineList days{day};
        // Folding only goes from short to long. A day bar asked for as 60 minutes comes back as it
        // is, with its day key, so a caller can still receive day bars after asking for minutes.
        QCOMPARE(StoneRoom::convertWjfBars(days, QStringLiteral("1d"), QStringLiteral("60m")).size(), 1);
        QCOMPARE(StoneRoom::convertWjfBars(days, QStringLiteral("1d"), QStringLiteral("60m")).first().timeKey,
                 qint64(20240305));
        QVERIFY(StoneRoom::convertWjfBars(KLineList(), QStringLiteral("1m"), QStringLiteral("5m")).isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below it for the test to link.
KELVANE_TEST(PeriodKeysTest)
#include "tst_periodkeys.moc"
