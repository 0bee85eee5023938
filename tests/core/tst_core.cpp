/*
 * Checks the small shared parts the program rests on: period names and time keys, bar texts, stock
 * codes, price rounding, market hours, the clock and the global settings. Most tests are tables:
 * the slot ending in _data fills the rows and the slot of the same name reads them with QFETCH.
 * Expected values are mostly written out as literals, while the zone rules are held against Qt's
 * own zone database. The clock and the globals are shared by the whole process, so tests that pin
 * the clock release it again.
 */
#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "klinedata.h"
#include "machinezone.h"
#include "marketclock.h"
#include "markettime.h"
#include "period.h"
#include "prices.h"
#include "stockcode.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSettings>
#include <QTest>
#include <QTime>
#include <QTimeZone>

#include <limits>
#include <thread>
#include <vector>

// A period has an id, three spellings and a server code. The spellings must lead back to the id
// through one function, so no two periods may share one.
class PeriodTest : public QObject
{
    Q_OBJECT
private slots:
    void spellings_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("toolbar");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<int>("serverCode");
        // Server codes do not follow the ids: one minute is 9 while five minutes is 0.
        QTest::newRow("one minute") << 0 << "M1" << "MIN1" << "1m" << 9;
        QTest::newRow("five minutes") << 1 << "M5" << "MIN5" << "5m" << 0;
        QTest::newRow("sixty minutes") << 4 << "M60" << "MIN60" << "60m" << 3;
        QTest::newRow("day") << 5 << "日" << "DAY" << "1d" << 4;
        // "1mon" begins with "1m", so names must be compared whole; matching by prefix would read
        // a month as one minute.
        QTest::newRow("month is not a minute") << 7 << "月" << "MONTH" << "1mon" << 4;
        QTest::newRow("year") << 9 << "年" << "YEAR" << "1y" << 4;
    }
    void spellings()
    {
        QFETCH(int, id);
        QFETCH(QString, toolbar);
        QFETCH(QString, command);
        QFETCH(QString, gateway);
        QFETCH(int, serverCode);
        QCOMPARE(periodToolbarName(id), toolbar);
        QCOMPARE(periodCommandName(id), command);
        QCOMPARE(periodGatewayName(id), gateway);
        QCOMPARE(periodFromName(toolbar), id);
        QCOMPARE(periodFromName(command), id);
        QCOMPARE(periodFromName(gateway), id);
        // Checked one way only: day, month and year all give 4, so the code cannot be turned back
        // into an id.
        QCOMPARE(serverPeriodCode(id), serverCode);
    }
    void unknownSpellings()
    {
        // Ids on either side of the range give an empty name instead of reading past a table.
        QCOMPARE(periodToolbarName(10), QString());
        QCOMPARE(periodCommandName(-1), QString());
        QCOMPARE(periodFromName(QStringLiteral("2m")), -1);
    }
    void minuteKeysRoundTrip()
    {
        // 9:31 is minute 9 * 60 + 31 = 571 of the day.
        const qint64 key = minuteTimeKey(2024, 1, 5, 9 * 60 + 31);
        // The minute fills the low 16 bits and the date sits above it, so comparing keys as plain
        // numbers orders by day first and by minute within the day.
        QCOMPARE(key & 0xffff, qint64(571));
        QCOMPARE(dateOfMinuteKey(key), QDate(2024, 1, 5));
        // Later days sort after earlier ones whatever the minute.
        QVERIFY(minuteTimeKey(2024, 1, 6, 0) > minuteTimeKey(2024, 1, 5, 15 * 60));
    }
};
KELVANE_TEST(PeriodTest)

class BarTextTest : public QObject
{
    Q_OBJECT
private slots:
    void everyMinuteOfTheDay()
    {
        // Qt's own formatting is the reference for all 1440 minutes, 00:00 to 23:59.
        for (int m = 0; m < 1440; ++m)
            QCOMPARE(barTimeText(m), QTime(0, 0).addSecs(m * 60).toString(QStringLiteral("HH:mm")));
    }

    void texts_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("text");
        // The shared years run from 1900 to 2411, 512 in all; the rows for 1899 and 2412 lie just
        // outside and must read the same way.
        QTest::newRow("first shared year") << 1900 << 1 << 1 << "1900-01-01";
        QTest::newRow("last shared year") << 2411 << 12 << 31 << "2411-12-31";
        QTest::newRow("month and day zero of a packed date") << 1990 << 0 << 0 << "1990-00-00";
        // 15 and 31 are the largest values that four and five bits can hold, so this is the far
        // corner for a date packed that way.
        QTest::newRow("month fifteen of a packed date") << 2117 << 15 << 31 << "2117-15-31";
        QTest::newRow("before the table") << 1899 << 12 << 31 << "1899-12-31";
        QTest::newRow("after the table") << 2412 << 1 << 5 << "2412-01-05";
        // The numbers are written as given, with no check against the calendar.
        QTest::newRow("digits of a yyyymmdd that is no date") << 2024 << 99 << 45 << "2024-99-45";
        QTest::newRow("short year padded") << 999 << 1 << 2 << "0999-01-02";
    }
    void texts()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, text);
        QCOMPARE(barDateText(year, month, day), text);
    }

    void timesPastTheDay_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("text");
        // Times do not wrap at midnight: 1440 is 24:00, not 00:00.
        QTest::newRow("midnight after the day") << 1440 << "24:00";
        // 6001 is 100 * 60 + 1; the hours may grow to three digits.
        QTest::newRow("past a hundred hours") << 6001 << "100:01";
    }
    void timesPastTheDay()
    {
        QFETCH(int, minutes);
        QFETCH(QString, text);
        QCOMPARE(barTimeText(minutes), text);
    }

    void textsAreSharedAcrossThreads()
    {
        // Threads race for the same empty slots; every caller must end up
        // with the one text that won, whatever thread made it.
        constexpr int threads = 8;
        // 3000 days from 2300-01-01 end in 2308, inside the shared years and away from the dates
        // used by the tests above, so the slots start out empty here.
        constexpr int days = 3000;
        // Sized in full beforehand: each thread writes only its own row, so the vectors need no
        // lock.
        std::vector<std::vector<const QChar *>> seen(threads, std::vector<const QChar *>(days));
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([t, &seen] {
                for (int i = 0; i < days; ++i) {
                    // Walking from both ends makes threads ask for a day first at either end and
                    // meet in the middle.
                    const int n = t % 2 ? days - 1 - i : i; // half of them walk backwards
                    const QDate d = QDate(2300, 1, 1).addDays(n);
                    // Keeps the address of the characters, not the text. The returned string is a
                    // temporary, so the address stays good only because the shared table holds on
                    // to the buffer.
                    seen[size_t(t)][size_t(n)] = barDateText(d.year(), d.month(), d.day()).constData();
                    // The result is dropped; the call is there to put the table of times under the
                    // same race.
                    barTimeText(n % 1440);
                }
            });
        }
        // All threads must be done before their rows are read below.
        for (std::thread &w : workers)
            w.join();
        for (int n = 0; n < days; ++n) {
            const QDate d = QDate(2300, 1, 1).addDays(n);
            const QString text = barDateText(d.year(), d.month(), d.day());
            QCOMPARE(text, d.toString(QStringLiteral("yyyy-MM-dd")));
            // Equal addresses, not just equal texts: a thread that lost the race must have been
            // given the winner's buffer.
            for (int t = 0; t < threads; ++t)
                QCOMPARE(seen[size_t(t)][size_t(n)], text.constData());
        }
        // Two calls for one minute must hand out the same buffer as well.
        QCOMPARE(barTimeText(571).constData(), barTimeText(571).constData());
    }

    void changingACopyLeavesTheSharedTextAlone()
    {
        QString date = barDateText(2024, 1, 5);
        QString time = barTimeText(570);
        // Writing through a shared QString detaches it first, so the X lands in a private copy and
        // the table keeps its text.
        date[0] = QLatin1Char('X');
        time.append(QLatin1Char('!'));
        QCOMPARE(date, QStringLiteral("X024-01-05"));
        QCOMPARE(barDateText(2024, 1, 5), QStringLiteral("2024-01-05"));
        // 570 is 9 * 60 + 30, so the shared text is still 09:30 without the exclamation mark.
        QCOMPARE(barTimeText(570), QStringLiteral("09:30"));
    }
};
KELVANE_TEST(BarTextTest)

class StockCodeTest : public QObject
{
    Q_OBJECT
private slots:
    void withMarket_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        // With no prefix or suffix, the first digit decides the exchange.
        QTest::newRow("6 is Shanghai") << "600000" << "SH600000";
        QTest::newRow("0 is Shenzhen") << "000001" << "SZ000001";
        QTest::newRow("3 is Shenzhen") << "300750" << "SZ300750";
        // A named exchange beats the digits: 000001 alone would become SZ000001.
        QTest::newRow("prefix kept") << "SH000001" << "SH000001";
        QTest::newRow("lower-case prefix") << "sz399001" << "SZ399001";
        QTest::newRow("suffix form") << "600000.SS" << "SH600000";
        // Input that is not a full code of a known market gives an empty string, so callers must
        // be ready for one.
        QTest::newRow("five digits") << "60000" << "";
        QTest::newRow("letters") << "60000A" << "";
        // Beijing is refused here although marketNamed below does recognise its prefix.
        QTest::newRow("unknown market") << "BJ830000" << "";
    }
    void withMarket()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(StockCode::withMarket(in), out);
    }
    // 000688 is 国城矿业 in Shenzhen and 科创50 in Shanghai: what a code
    // names, never the digits alone.
    void marketNamed_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("bare: the digits' own") << "000688" << "SZ";
        // Spaces around the code are ignored.
        QTest::newRow("bare 6") << " 600000 " << "SH";
        QTest::newRow("prefix") << "SH000688" << "SH";
        QTest::newRow("lower-case prefix") << "sz000001" << "SZ";
        // The suffix overrules the digits, which alone would say Shenzhen.
        QTest::newRow("suffix") << "000001.SS" << "SH";
        QTest::newRow("Beijing prefix") << "BJ830799" << "BJ";
        // The same digits with BJ in front give BJ; bare, they are left undecided.
        QTest::newRow("bare, no exchange") << "830799" << "";
        QTest::newRow("unknown letters") << "XY600000" << "";
        // Eight digits, as in a date, must not be taken for a code with something attached.
        QTest::newRow("not a code") << "20240115" << "";
    }
    void marketNamed()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(StockCode::marketNamed(in), out);
    }
    void bare()
    {
        QCOMPARE(StockCode::bare(QStringLiteral("SH600000")), QStringLiteral("600000"));
        QCOMPARE(StockCode::bare(QStringLiteral("000001.SZ")), QStringLiteral("000001"));
        // Five digits make no code, and the answer is empty rather than the digits handed back.
        QCOMPARE(StockCode::bare(QStringLiteral("12345")), QString());
    }

    // 000001 is 上证指数 in Shanghai and 平安银行 in Shenzhen: what is named
    // beside the digits tells them apart.
    void otherExchange_data()
    {
        QTest::addColumn<QString>("text");
        // The index in the text where the six digits begin; what stands before or after them is
        // the evidence.
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("other");
        // The digits 000001 alone mean Shenzhen while the prefix says SH, so another exchange is
        // named.
        QTest::newRow("SH index digits") << "SH000001" << 2 << true;
        QTest::newRow("STAR 50") << "sh000688" << 2 << true;
        QTest::newRow("SZ stock") << "SZ000001" << 2 << false;
        QTest::newRow("SH stock") << "SH600000" << 2 << false;
        // One separator may stand between prefix and digits, which moves the start to index 3.
        QTest::newRow("separator after the prefix") << "SH#600001" << 3 << false;
        QTest::newRow("separator, other exchange") << "SH#000001" << 3 << true;
        QTest::newRow("suffix") << "000001.SH" << 0 << true;
        QTest::newRow("suffix SS") << "600000.SS" << 0 << false;
        QTest::newRow("suffix SZ") << "000001.SZ" << 0 << false;
        // In a block line the digit before the code names the market, 1 for Shanghai and 0 for
        // Shenzhen. Here 1 stands before 000001, which by itself is Shenzhen's, so the answer is
        // true.
        QTest::newRow("block line, Shanghai index") << "1000001" << 1 << true;
        QTest::newRow("block line, Shenzhen stock") << "0000001" << 1 << false;
        QTest::newRow("block line, Shanghai stock") << "1600000" << 1 << false;
        QTest::newRow("block line, 0 with 6") << "0600000" << 1 << true;
        // A leading 4 names neither exchange, so nothing contradicts the digits.
        QTest::newRow("unknown market digit") << "4300470" << 1 << false;
        QTest::newRow("bare digits") << "000001" << 0 << false;
        // The SH here is the end of a longer word and must not count as a prefix.
        QTest::newRow("letters of a word") << "HASH000001" << 4 << false;
        QTest::newRow("words around") << "贵州茅台 600519 备注" << 5 << false;
        QTest::newRow("Chinese prefix") << "沪深600000" << 2 << false;
        // Codes starting with 5 or 8 are not judged, so no prefix can contradict them.
        QTest::newRow("fund code") << "SZ510050" << 2 << false;
        QTest::newRow("Beijing code is not judged") << "1830799" << 1 << false;
        // Only four digits follow index 2; the answer is false, with no reading past the end.
        QTest::newRow("out of range") << "SH0001" << 2 << false;
    }
    void otherExchange()
    {
        QFETCH(QString, text);
        QFETCH(int, at);
        QFETCH(bool, other);
        QCOMPARE(StockCode::namesOtherExchange(text, at), other);
    }
};
KELVANE_TEST(StockCodeTest)

// Continuous trading: the minutes the market trades, without the call
// auction, the lunch break and the closing minute, and when each session
// opened.
// Prices at the fen and changes at the hundredth, whatever the float held.
class PricesTest : public QObject
{
    Q_OBJECT
private slots:
    void atTheFen()
    {
        // Cutting off instead of rounding would give 1069 here.
        QCOMPARE(Prices::fenOf(10.70f), qint64(1070)); // 10.6999998
        // 1.0857 * 8.75 is 9.499875, or 949.99 fen, which has to round to 950.
        QCOMPARE(Prices::fenOf((8.57f / 100.0f + 1.0f) * 8.75f), qint64(950)); // the stream's 9.4998751
        // Not a number counts as no price.
        QCOMPARE(Prices::fenOf(std::numeric_limits<double>::quiet_NaN()), qint64(0));
        // Infinity is held at a large finite value, since converting it to an integer has no
        // defined result.
        QCOMPARE(Prices::fenOf(std::numeric_limits<double>::infinity()), qint64(1000000000000));
        // The border is half a fen: 0.004 rounds to 0 fen and counts as unpriced, 0.005 rounds to
        // 1.
        QVERIFY(!Prices::priced(0.004) && Prices::priced(0.005));
        QCOMPARE(Prices::hundredthsOf((11.0f - 10.70f) / 10.0f * 100.0f), qint64(300)); // 3.0000019
        QCOMPARE(Prices::hundredthsOf(-5.0), qint64(-500));
    }
    void halvesAwayFromZero()
    {
        // 1.5 goes to 2 and -1.5 to -2, so a rise and a fall of the same size round to the same
        // size.
        QCOMPARE(Prices::roundedRatio(15, 10), qint64(2));
        QCOMPARE(Prices::roundedRatio(-15, 10), qint64(-2));
        QCOMPARE(Prices::roundedRatio(14, 10), qint64(1));
        QCOMPARE(Prices::roundedRatio(-14, 10), qint64(-1));
        // The factor is in thousandths: 1100 * 985 / 1000 = 1083.5, a half, which goes up to 1084.
        QCOMPARE(Prices::fenTimes(1100, 985), qint64(1084)); // 11.00 x 0.985 = 10.835
        QCOMPARE(Prices::fenTimes(7910, 1012), qint64(8005)); // 79.10 x 1.012 = 80.0492
        // The result is in hundredths of a percent: 15 * 10000 / 500 = 300, read as 3.00 %.
        QCOMPARE(Prices::percentOfFen(15, 500), qint64(300)); // 5.00 to 5.15 is 3 %
        // -10000 / 3 is -3333.33 and rounds to -3333.
        QCOMPARE(Prices::percentOfFen(-1, 3), qint64(-3333));
    }
};
KELVANE_TEST(PricesTest)

class TradingSessionTest : public QObject
{
    Q_OBJECT
private slots:
    void sessions_data()
    {
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<int>("session");
        // Invalid outside the sessions, where there is no opening to name.
        QTest::addColumn<QDateTime>("opening"); // of that session
        const QDate tuesday(2024, 3, 5);
        const auto on = [&](int h, int m, int s) { return QDateTime(tuesday, QTime(h, m, s)); };
        // The rows come in pairs one second apart. A session includes its first second and
        // excludes its end: 9:30:00 is in, 11:30:00 is out.
        QTest::newRow("9:29:59 auction") << on(9, 29, 59) << 0 << QDateTime();
        QTest::newRow("9:30:00 morning") << on(9, 30, 0) << 1 << on(9, 30, 0);
        QTest::newRow("11:29:59 morning") << on(11, 29, 59) << 1 << on(9, 30, 0);
        QTest::newRow("11:30:00 lunch") << on(11, 30, 0) << 0 << QDateTime();
        QTest::newRow("12:59:59 lunch") << on(12, 59, 59) << 0 << QDateTime();
        QTest::newRow("13:00:00 afternoon") << on(13, 0, 0) << 2 << on(13, 0, 0);
        QTest::newRow("14:59:59 afternoon") << on(14, 59, 59) << 2 << on(13, 0, 0);
        QTest::newRow("15:00:00 closing minute") << on(15, 0, 0) << 0 << QDateTime();
        QTest::newRow("Friday 10:00") << QDateTime(QDate(2024, 3, 8), QTime(10, 0)) << 1
                                      << QDateTime(QDate(2024, 3, 8), QTime(9, 30));
        QTest::newRow("Saturday 10:00") << QDateTime(QDate(2024, 3, 9), QTime(10, 0)) << 0 << QDateTime();
        QTest::newRow("Sunday 14:00") << QDateTime(QDate(2024, 3, 10), QTime(14, 0)) << 0 << QDateTime();
    }
    void sessions()
    {
        QFETCH(QDateTime, t);
        QFETCH(int, session);
        QFETCH(QDateTime, opening);
        // 1 is the morning, 2 the afternoon and 0 neither.
        QCOMPARE(continuousSession(t), session);
        // The opening belongs to the session, not the moment: 11:29:59 still answers 9:30:00.
        QCOMPARE(continuousSessionOpening(t), opening);
    }
};
KELVANE_TEST(TradingSessionTest)

// The market keeps Shanghai's hours on a machine set to any time zone: the
// clock answers the instant it reads as Shanghai's date and hour, and times
// built beside it are built in the same zone.
class MarketZoneTest : public QObject
{
    Q_OBJECT
    using Zone = TestSupport::MachineZone;

private slots:
    // Runs after each row, also a failed one, so a pinned time cannot leak into the next.
    void cleanup() { Clock::pin(QDateTime()); }

    void sessionsInEveryZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("at"); // named in Shanghai's time
        QTest::addColumn<int>("session");
        QTest::addColumn<QTime>("opening"); // of that session, Shanghai's time; null outside
        // Wider than the sessions: the auction, the lunch break and the closing minute count as
        // trading hours although their session is 0.
        QTest::addColumn<bool>("tradingHours");
        const QDate tue(2024, 3, 5);
        const auto sh = [](const QDate &d, int h, int m, int s) { return TestSupport::shanghaiTime(d, QTime(h, m, s)); };
        struct Row
        {
            const char *name;
            QDateTime at;
            int session;
            QTime opening;
            bool tradingHours;
        };
        const QList<Row> rows = {
            {"09:29:59 auction", sh(tue, 9, 29, 59), 0, QTime(), true},
            {"09:30:00 opening", sh(tue, 9, 30, 0), 1, QTime(9, 30), true},
            {"11:30:00 lunch", sh(tue, 11, 30, 0), 0, QTime(), true},
            {"13:00:00 afternoon", sh(tue, 13, 0, 0), 2, QTime(13, 0), true},
            {"14:59:59 afternoon", sh(tue, 14, 59, 59), 2, QTime(13, 0), true},
            {"15:00:59 closing minute", sh(tue, 15, 0, 59), 0, QTime(), true},
            {"15:01:00 closed", sh(tue, 15, 1, 0), 0, QTime(), false},
            {"Saturday 10:00", sh(QDate(2024, 3, 9), 10, 0, 0), 0, QTime(), false},
            // Sunday evening in New York, on the day its clocks went forward.
            {"Monday 09:30, Sunday in New York", sh(QDate(2024, 3, 11), 9, 30, 0), 1, QTime(9, 30), true},
            {"Monday 08:00, before the auction", sh(QDate(2024, 3, 11), 8, 0, 0), 0, QTime(), false},
            // Friday afternoon in New York.
            {"Saturday 02:00", sh(QDate(2024, 3, 9), 2, 0, 0), 0, QTime(), false},
        };
        // Crosses each zone with each row; the zone goes into the row's name so a failure tells
        // which one broke.
        for (const QByteArray &zone : TestSupport::machineZones()) {
            for (const Row &r : rows)
                QTest::addRow("%s: %s", zone.constData(), r.name) << zone << r.at << r.session << r.opening
                                                                    << r.tradingHours;
        }
    }
    void sessionsInEveryZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, at);
        QFETCH(int, session);
        QFETCH(QTime, opening);
        QFETCH(bool, tradingHours);
        // Made before the pin, so the pinned time and the clock's answers below are produced under
        // the zone being tested.
        const Zone machine(zone);
        Clock::pin(TestSupport::asMachineReadsIt(at));
        const QDateTime now = Clock::now();
        // QDateTime compares instants, so equal values may still show different hours; the date
        // and time are therefore checked on their own below.
        QCOMPARE(now, at);
        QCOMPARE(now.date(), at.date());
        QCOMPARE(now.time(), at.time());
        QCOMPARE(continuousSession(now), session);
        QCOMPARE(marketHoursOpen(now), tradingHours);
        const QDateTime open = continuousSessionOpening(now);
        // A null time in the table stands for no session, where the opening must be invalid.
        QCOMPARE(open.isValid(), opening.isValid());
        if (opening.isValid()) {
            QCOMPARE(open, TestSupport::shanghaiTime(at.date(), opening));
            QCOMPARE(open.time(), opening); // read as the market reads it
        }
        // The rules judge any QDateTime by the market's time, the machine's
        // own local one included.
        QCOMPARE(continuousSession(at.toLocalTime()), session);
        // The same instant given in UTC: 01:30 there has to be judged as 09:30 at the market.
        QCOMPARE(marketHoursOpen(at.toUTC()), tradingHours);
    }

    // Built from a date and an hour, from epoch seconds or from text: the
    // same instants on every machine.
    void timesBuiltBesideTheClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        for (const QByteArray &zone : TestSupport::machineZones())
            QTest::newRow(zone.constData()) << zone;
    }
    void timesBuiltBesideTheClock()
    {
        QFETCH(QByteArray, zone);
        const Zone machine(zone);
        // 2024-03-05 09:30 in Shanghai is 01:30 UTC.
        const qint64 opening = 1709602200;
        // The first checks turn date and hour, seconds, milliseconds and text into the same
        // instant.
        QCOMPARE(Clock::at(QDate(2024, 3, 5), QTime(9, 30)).toSecsSinceEpoch(), opening);
        QCOMPARE(Clock::fromSecs(opening).time(), QTime(9, 30));
        QCOMPARE(Clock::fromMSecs(opening * 1000).date(), QDate(2024, 3, 5));
        QCOMPARE(Clock::fromText(QStringLiteral("2024-03-05 09:30"), QStringLiteral("yyyy-MM-dd HH:mm"))
                     .toSecsSinceEpoch(),
                 opening);
        // 02:30 of New York's spring-forward night is no time there, yet a
        // time of the market all the same.
        QCOMPARE(Clock::fromText(QStringLiteral("2024-03-10 02:30"), QStringLiteral("yyyy-MM-dd HH:mm")),
                 TestSupport::shanghaiTime(QDate(2024, 3, 10), QTime(2, 30)));
        // An hour of 25 gives an invalid time and does not roll over into the next day.
        QVERIFY(!Clock::fromText(QStringLiteral("2024-03-10 25:30"), QStringLiteral("yyyy-MM-dd HH:mm")).isValid());
        // Midnight: the day a stamp belongs to is Shanghai's.
        const qint64 midnight = Clock::at(QDate(2024, 3, 6), QTime(0, 0)).toSecsSinceEpoch();
        // One second before Shanghai's midnight still belongs to the 5th.
        QCOMPARE(Clock::fromSecs(midnight - 1).date(), QDate(2024, 3, 5));
        QCOMPARE(Clock::fromSecs(midnight).date(), QDate(2024, 3, 6));
        const MarketTime::Moment m = MarketTime::fromEpoch(opening);
        QCOMPARE(m.date, QDate(2024, 3, 5));
        // Counted from the market's midnight: 9 * 3600 + 30 * 60 = 34200.
        QCOMPARE(m.secs, 9 * 3600 + 30 * 60);
        QCOMPARE(MarketTime::toEpoch(QDate(2024, 3, 5), 9 * 3600 + 30 * 60), opening);
        QCOMPARE(MarketTime::fromEpoch(midnight - 1).date, QDate(2024, 3, 5));
        // A pin is an instant, whatever zone it was given in.
        Clock::pin(QDateTime::fromSecsSinceEpoch(opening, Qt::UTC));
        QCOMPARE(Clock::now().time(), QTime(9, 30));
        Clock::pin(QDateTime::fromSecsSinceEpoch(opening, Qt::LocalTime));
        // The pin was given in the machine's local time, yet the hour read back is Shanghai's.
        QCOMPARE(Clock::now().time(), QTime(9, 30));
        // Eight hours ahead of UTC whatever the machine's zone.
        QCOMPARE(Clock::now().offsetFromUtc(), 8 * 3600);
    }

    // The market's zone is Asia/Shanghai of the zone database, summer time
    // 1986-1991 included, without asking the database.
    void zoneRulesAreShanghais()
    {
        const QTimeZone shanghai("Asia/Shanghai");
        // Without a zone database there is nothing to compare with, so the test is skipped, not
        // failed.
        if (!shanghai.isValid())
            QSKIP("no zone database on this machine");
        // On a machine set to UTC, code that leaned on local time would be eight or nine hours off
        // and could not pass by luck.
        const Zone machine("UTC");
        QVector<qint64> moments;
        const qint64 from = QDateTime(QDate(1985, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        const qint64 to = QDateTime(QDate(1993, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        // Half-hour steps over eight years, 2922 days, give 140256 moments, with a margin on both
        // sides of the summer-time years.
        for (qint64 s = from; s < to; s += 1800)
            moments << s;
        for (QTimeZone::OffsetData t : shanghai.transitions(QDateTime::fromSecsSinceEpoch(from, Qt::UTC),
                                                             QDateTime::fromSecsSinceEpoch(to, Qt::UTC))) {
            const qint64 s = t.atUtc.toSecsSinceEpoch();
            // The steps above would miss the last second before a change, so each change is tested
            // one second before, on it and one second after.
            moments << s - 1 << s << s + 1;
        }
        moments << 0 << 1709602200 << 4102444800; // 1970, 2024, 2100
        for (qint64 s : moments) {
            const QDateTime there = QDateTime::fromSecsSinceEpoch(s, shanghai);
            // The epoch second, printed on failure, since one loop covers all moments.
            const QByteArray where = QByteArray::number(s);
            QVERIFY2(MarketTime::utcOffsetAt(s) == there.offsetFromUtc(), where.constData());
            const MarketTime::Moment m = MarketTime::fromEpoch(s);
            QVERIFY2(m.date == there.date() && m.secs == there.time().msecsSinceStartOfDay() / 1000,
                     where.constData());
            QVERIFY2(Clock::fromSecs(s).date() == there.date() && Clock::fromSecs(s).time() == there.time(),
                     where.constData());
            // Back from the wall clock: the same instant, but in the hour
            // that repeats when summer time ended (its first pass is taken).
            const qint64 back = MarketTime::toEpoch(m.date, m.secs);
            // In the repeated hour one wall time names two instants. For the second pass the way
            // back yields the first, exactly 3600 seconds earlier.
            QVERIFY2(back == s || back == s - 3600, where.constData());
            // Both conversions must choose the same pass, or times built by one would not match
            // the other.
            QVERIFY2(Clock::at(there.date(), there.time()).toSecsSinceEpoch() == back, where.constData());
        }
        // 1990-04-15 had 23 hours, 1990-09-16 had 25.
        QCOMPARE(MarketTime::toEpoch(QDate(1990, 4, 16), 0) - MarketTime::toEpoch(QDate(1990, 4, 15), 0), 23 * 3600);
        // The extra hour comes from turning the clocks back, so the two midnights lie 90000
        // seconds apart instead of 86400.
        QCOMPARE(MarketTime::toEpoch(QDate(1990, 9, 17), 0) - MarketTime::toEpoch(QDate(1990, 9, 16), 0), 25 * 3600);
    }
};
KELVANE_TEST(MarketZoneTest)

class GlobalsTest : public QObject
{
    Q_OBJECT
private slots:
    void settingsLiveInTheProgramFolderAsUtf8()
    {
        QVERIFY(tradeSettings && chartSettings);
        tradeSettings->setValue(QStringLiteral("Setup/name"), QStringLiteral("涨停"));
        // QSettings writes with a delay; without the sync the file might not hold the value yet.
        tradeSettings->sync();
        QFile f(QDir(appDirPath).filePath(QStringLiteral("config_trade.ini")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Looks for the raw UTF-8 bytes, so characters stored as escapes would fail.
        QVERIFY(f.readAll().contains("涨停"));
    }
    void skinColourSets_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QColor>("code");
        QTest::addColumn<QColor>("fall");
        QTest::addColumn<QColor>("mark");
        QTest::addColumn<QColor>("neutral");
        QTest::addColumn<QString>("label");
        QTest::newRow("light") << 0 << QColor(72, 61, 139) << QColor(0, 128, 0) << QColor(62, 166, 255)
                               << QColor(80, 80, 80) << "black";
        QTest::newRow("dark") << 1 << QColor(0, 168, 255) << QColor(0, 230, 0) << QColor(255, 255, 0)
                              << QColor(230, 230, 230) << "white";
        QTest::newRow("gray") << 2 << QColor(0, 168, 255) << QColor(0, 230, 0) << QColor("#3ea6ff")
                              << QColor(212, 212, 212) << "#D4D4D4";
    }
    void skinColourSets()
    {
        QFETCH(int, skin);
        QFETCH(QColor, code);
        QFETCH(QColor, fall);
        QFETCH(QColor, mark);
        QFETCH(QColor, neutral);
        QFETCH(QString, label);
        // Starts from a fresh table, so a colour that applySkinColors forgot cannot be left over
        // from the row before.
        skinColorTable = SkinColorTable();
        applySkinColors(skin);
        QCOMPARE(skinIndex, skin);
        const SkinColorTable &t = skinColorTable;
        QCOMPARE(t.codeColor, code);
        QCOMPARE(t.fallColor, fall);
        QCOMPARE(t.markColor, mark);
        QCOMPARE(t.neutralTextColor, neutral);
        QCOMPARE(t.labelText, label);
        // The same in every skin.
        QCOMPARE(t.highlightColor, QColor(255, 0, 255));
        QCOMPARE(t.cellMarkColor, QColor(Qt::yellow));
        // None may be translucent, including the rise and second highlight colours, which have no
        // column of their own.
        for (const QColor &c : {t.codeColor, t.fallColor, t.riseColor, t.secondHighlightColor, t.highlightColor,
                                t.markColor, t.cellMarkColor, t.neutralTextColor})
            QCOMPARE(c.alpha(), 255);
    }
    void unknownSkinAppliesNoColours()
    {
        applySkinColors(0);
        // No set belongs to 7: the index is taken over, but the colours of skin 0 stay.
        applySkinColors(7);
        QCOMPARE(skinIndex, 7);
        QCOMPARE(skinColorTable.markColor, QColor(62, 166, 255)); // still the light set
        // Leaves a known skin behind, so later tests do not start with index 7.
        applySkinColors(1);
    }
    void uiScale_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<double>("user");
        QTest::addColumn<double>("scale");
        QTest::newRow("plain") << 96.0 << 0 << 1.0 << 1.0;
        QTest::newRow("font size 1") << 96.0 << 1 << 1.0 << 1.1;
        QTest::newRow("font size 3 at 144 dpi") << 144.0 << 3 << 1.0 << 1.425;
        // The user factor is limited before it is applied: asking for 3.0 gives only 1.8 here.
        QTest::newRow("user factor clamped high") << 96.0 << 2 << 3.0 << 1.8;
        // At 96 dpi and font size 0 the scale equals the user factor, so the lower limit shows
        // directly: 0.1 becomes 0.5.
        QTest::newRow("user factor clamped low") << 96.0 << 0 << 0.1 << 0.5;
    }
    void uiScale()
    {
        QFETCH(double, dpi);
        QFETCH(int, fontSize);
        QFETCH(double, user);
        QFETCH(double, scale);
        // Products of doubles are rarely exact, so they are compared with a relative tolerance.
        QVERIFY(qFuzzyCompare(computeUiScale(dpi, fontSize, user), scale));
    }
    void publishClampsTheTextFactor()
    {
        publishUiScale(1.25, 3.0);
        QCOMPARE(uiScaleFactor, 1.25);
        QCOMPARE(qApp->property("uiScale").toDouble(), 1.25);
        // Only the text factor is limited, 3.0 to 1.5; the scale itself goes out unchanged, both
        // as a global and as an application property.
        QCOMPARE(qApp->property("chartTextScaleFactor").toDouble(), 1.5);
    }
    void clockCanBePinned()
    {
        const QDateTime t(QDate(2024, 1, 5), QTime(9, 31));
        Clock::pin(t);
        QCOMPARE(Clock::now(), t);
        Clock::pin(QDateTime());
        // A null time takes the pin off, it does not pin the clock to an invalid time.
        QVERIFY(!Clock::isPinned());
    }

    // Ages run on their own clock: pinning or stepping the wall clock does
    // not move it, and it never runs back.
    void monotonicClockIgnoresTheWallClock()
    {
        const qint64 before = Clock::monotonicMs();
        // Moves the wall clock back by decades between two readings; a timer tied to it would run
        // backwards.
        Clock::pin(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
        const qint64 after = Clock::monotonicMs();
        Clock::pin(QDateTime());
        QVERIFY(after >= before);
        // A minute is generous room for a slow machine, yet far too short for a jump of the wall
        // clock to hide in.
        QVERIFY(after - before < 60000);

        Clock::pinMonotonic(5000);
        QCOMPARE(Clock::monotonicMs(), qint64(5000));
        Clock::pin(QDateTime(QDate(2030, 1, 1), QTime(0, 0)));
        // Two separate pins: moving the wall clock leaves the pinned 5000 as it was.
        QCOMPARE(Clock::monotonicMs(), qint64(5000));
        Clock::pin(QDateTime());
        // A negative value releases the pin; the reading then goes on from the real run and not
        // from 5000.
        Clock::pinMonotonic(-1);
        QVERIFY(Clock::monotonicMs() >= after);
    }

    // The GUI thread writes these while a worker reads them (the scanner the
    // STAR switch and 通达信's folder, the 网际风 thread its folder, the
    // web-API client the login and the data date, the quote and bar threads
    // the market host): a reader sees one whole value or the other, never a
    // text being freed.
    void valuesWorkersReadWhileTheGuiWrites_data()
    {
        QTest::addColumn<int>("which");
        // These names only label the rows, but their order must match the pointer array in the
        // test, because both are looked up by the same index.
        const char *names[] = {"quoteDriverDirPath", "tdxDirPath", "currentDataDate",
                               "loginUserName", "loginPassword", "marketServerHost"};
        for (int i = 0; i < 6; ++i)
            QTest::newRow(names[i]) << i;
    }
    void valuesWorkersReadWhileTheGuiWrites()
    {
        QFETCH(int, which);
        LockedValue<QString> *values[] = {&quoteDriverDirPath, &tdxDirPath, &currentDataDate,
                                          &loginUserName, &loginPassword, &marketServerHost};
        LockedValue<QString> &shared = *values[which];
        // The two texts differ in length and content, so a mix of them would equal neither.
        const QString a = QStringLiteral("/opt/wjf/first-folder-with-a-long-name/");
        const QString b = QStringLiteral("/home/user/another/网际风/");
        // Set before the worker starts; otherwise its first read could be neither text and count
        // as torn.
        shared = a;
        starMarketEnabled = 0;
        std::atomic<bool> stop{false};
        std::atomic<int> torn{0};
        std::atomic<int> reads{0};
        std::thread worker([&] {
            while (!stop) {
                // Copied once and then compared, so both comparisons look at the same value even
                // if the writer has moved on.
                const QString seen = shared;
                const int star = starMarketEnabled;
                if ((seen != a && seen != b) || (star != 0 && star != 1))
                    ++torn;
                ++reads;
            }
        });
        // At least 20000 writes, and on until the worker has made 1000 reads, so a thread that
        // starts late still overlaps with the writing.
        for (int i = 0; i < 20000 || reads < 1000; ++i) {
            // A fresh text each time: the one it replaces is freed.
            const QString &next = (i % 2) ? a : b;
            // This constructor copies the characters. Assigning next directly would only share its
            // buffer, which lives to the end, and nothing would be freed under the reader.
            shared = QString(next.constData(), next.size());
            starMarketEnabled = i % 2;
        }
        // Must come before the join, as the worker loops until it sees the flag.
        stop = true;
        worker.join();
        QCOMPARE(torn.load(), 0);
        // Empties the shared values for the rows and tests that follow.
        shared.clear();
        starMarketEnabled = 0;
    }
};
KELVANE_TEST(GlobalsTest)

#include "tst_core.moc"
