/*
 * Feeds built answers to the parser and follows the bars to the places they end up: the
 * chartHistoryReady signal, a stock's stored minute series and the position records. A typical
 * test marks a code and period as pending, parses an answer, then reads a signal spy or a copy of
 * the stock; a few call the conversion and lookup functions directly. The stock table, the pending
 * requests, the positions and the clock are globals shared with the code under test. The tables
 * are therefore touched under their own locks, and the tests that pin the clock hand it a null
 * time when done.
 */
#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "machinezone.h"
#include "wjfanswerbuilder.h"
#include "wjfbars.h"
#include "wjftestutil.h"

#include <QSignalSpy>
#include <QTest>

using WjfTest::epoch;
using WjfTest::parse;
using Bar = WjfAnswerBuilder::Bar;

namespace {

// Builds one record as the data source delivers it. The fields are set by name, so the order in
// which StockDllBar declares them does not matter.
StockDllBar record(quint32 time, float open, float high, float low, float close, float volume,
                   float amount = 0)
{
    StockDllBar r;
    r.time = time;
    r.open = open;
    r.high = high;
    r.low = low;
    r.close = close;
    r.volume = volume;
    r.amount = amount;
    return r;
}

// Builds the bytes of a whole answer for one code, with the bars in the order given. They are not
// sorted here, so a test that wants them in time order has to list them so.
QByteArray barAnswer(const QString &kind, const QString &code, const QVector<Bar> &bars)
{
    WjfAnswerBuilder b(kind);
    b.code(code);
    for (const Bar &bar : bars)
        b.bar(bar);
    return b.bytes();
}

// Notes that a chart page waits for this code and period. A one-minute answer parsed without such
// a mark is stored but emits no chartHistoryReady, so tests that count the signal call this first.
// The code is the one the page uses, which for 上证指数 is SH999999 although the answer says SH000001.
// Marking twice leaves one entry, as the periods are a set.
void markPending(const QString &code, const QString &period)
{
    QMutexLocker lock(&chartRequestMutex);
    pendingSourcePeriods[code].insert(period);
}

} // namespace

class WjfBarsTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this before every data row too, so a row does not see the minute series or
    // pending marks of the row before it.
    void init()
    {
        WjfTest::resetChannel(true);
        WjfTest::loadSmallTable();
    }
    // Done here and not at the end of the tests, because QTest calls cleanup after a failed row as
    // well.
    void cleanup() { stockDllRunning = false; }

    // Rows cover the three things that depend on kind, code and time: which minute a bar is filed
    // under, whether its prices are flattened to the close, and how its volume is scaled.
    void barFromRecord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<uint>("time");
        QTest::addColumn<float>("volume");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("hhmm");
        QTest::addColumn<int>("hourMinute");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<qint64>("barVolume");
        // 571 is 9 × 60 + 31, the minute of the day. The open, high and low of a record from
        // before the open are replaced by its close, 11 in this test.
        QTest::newRow("pre-open minute is flat at 09:31")
            << "1分钟线" << "SH600000" << uint(epoch(2024, 3, 8, 9, 25)) << 100.f << "2024-03-08"
            << "09:31" << 931 << minuteTimeKey(2024, 3, 8, 571) << true << qint64(100);
        // Same minute as the row above but not flat: the flattening covers 09:25 and has ended by
        // 09:30:59.
        QTest::newRow("09:30:59 is timed 09:31 with its prices")
            << "1分钟线" << "SH600000" << uint(epoch(2024, 3, 8, 9, 30, 59)) << 100.f << "2024-03-08"
            << "09:31" << 931 << minuteTimeKey(2024, 3, 8, 571) << false << qint64(100);
        QTest::newRow("09:31 keeps its time and prices")
            << "1分钟线" << "SH600000" << uint(epoch(2024, 3, 8, 9, 31)) << 100.f << "2024-03-08"
            << "09:31" << 931 << minuteTimeKey(2024, 3, 8, 571) << false << qint64(100);
        // Cut, not rounded up: 14:07:42 stays in 14:07, which is minute 14 × 60 + 7 = 847.
        QTest::newRow("seconds are dropped")
            << "1分钟线" << "SH600000" << uint(epoch(2024, 3, 8, 14, 7, 42)) << 100.f << "2024-03-08"
            << "14:07" << 1407 << minuteTimeKey(2024, 3, 8, 847) << false << qint64(100);
        // The key is written as a number to pin its layout, not just its agreement with
        // minuteTimeKey. It equals 34 × 2^25 + 3 × 2^21 + 8 × 2^16 + 605: years since 1990, month,
        // day, and 10:05 as a minute of the day. Larger fields come first, so keys sort by time.
        QTest::newRow("five minutes at 10:05") << "5分钟线" << "SH600000" << uint(epoch(2024, 3, 8, 10, 5))
                                               << 100.f << "2024-03-08" << "10:05" << 1005
                                               << qint64(1147667037) << false << qint64(100);
        // A day key is 2024 × 10000 + 3 × 100 + 8. The volume is below 2^24, so a float holds it
        // exactly and it can be compared as a whole number.
        QTest::newRow("day bar keys yyyymmdd") << "日线" << "SH600000" << uint(epoch(2024, 3, 8, 0, 0))
                                               << 12345678.f << "2024-03-08" << "00:00" << 0
                                               << qint64(20240308) << false << qint64(12345678);
        // The same volume as the row above; for an index 12345678 / 100 = 123456.78 is cut to
        // 123456.
        QTest::newRow("index day volume over 100") << "日线" << "SH000001" << uint(epoch(2024, 3, 8, 0, 0))
                                                   << 12345678.f << "2024-03-08" << "00:00" << 0
                                                   << qint64(20240308) << false << qint64(123456);
        QTest::newRow("negative volume is 0") << "5分钟线" << "SH600000" << uint(epoch(2024, 3, 8, 10, 5))
                                              << -5.f << "2024-03-08" << "10:05" << 1005
                                              << qint64(1147667037) << false << qint64(0);
    }
    // The four prices all differ (10, 12, 9, 11), so a field copied to the wrong place shows up.
    void barFromRecord()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(uint, time);
        QFETCH(float, volume);
        QFETCH(QString, date);
        QFETCH(QString, hhmm);
        QFETCH(int, hourMinute);
        QFETCH(qint64, key);
        QFETCH(bool, flat);
        QFETCH(qint64, barVolume);
        // The leading :: is needed: inside this class the plain name means the test slot, which
        // hides the global function.
        const ChartShow::KLineData bar = ::barFromRecord(kind, code, record(time, 10.f, 12.f, 9.f, 11.f, volume, 77.f));
        QCOMPARE(bar.date, date);
        QCOMPARE(bar.time, hhmm);
        QCOMPARE(bar.hourMinute, hourMinute);
        QCOMPARE(bar.timeKey, key);
        QCOMPARE(bar.close, 11.f);
        QCOMPARE(bar.open, flat ? 11.f : 10.f);
        QCOMPARE(bar.high, flat ? 11.f : 12.f);
        QCOMPARE(bar.low, flat ? 11.f : 9.f);
        QCOMPARE(bar.volume, barVolume);
        QCOMPARE(bar.amount, 77.f);
    }

    // The summer time rows start at noon on the day before the change, so the short or long day
    // lies inside the three days that the test covers.
    void answerBarsFollowTheMarketsClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QDateTime>("from");
        // Shanghai kept summer time 1986-1991: 1990-04-15 had 23 hours and
        // 1990-09-16 had 25.
        for (const QByteArray &zone : {QByteArray("Asia/Shanghai"), QByteArray("America/New_York")}) {
            // addRow formats its name in the manner of printf and needs a char pointer; this one
            // is valid as long as zone is.
            const char *z = zone.constData();
            QTest::addRow("%s: five minutes over three days", z)
                << zone << "5分钟线" << Clock::at(QDate(2024, 3, 7), QTime(12, 0));
            QTest::addRow("%s: five minutes into summer time", z)
                << zone << "5分钟线" << Clock::at(QDate(1990, 4, 14), QTime(12, 0));
            QTest::addRow("%s: five minutes out of summer time", z)
                << zone << "5分钟线" << Clock::at(QDate(1990, 9, 15), QTime(12, 0));
            QTest::addRow("%s: one minute into summer time", z)
                << zone << "1分钟线" << Clock::at(QDate(1990, 4, 14), QTime(12, 0));
        }
    }
    void answerBarsFollowTheMarketsClock()
    {
        // Bars of a long answer are timed day by day; each must read the
        // market's clock as a bar of its own does, on a machine in any zone.
        QFETCH(QByteArray, zone);
        QFETCH(QString, kind);
        QFETCH(QDateTime, from);
        // Lives to the end of the test, so the answer and the single bars it is compared with are
        // made under the same machine zone.
        const TestSupport::MachineZone machine(zone);
        QVector<Bar> records;
        // The step is 19 and a half minutes, giving 222 records. Every other one falls on a half
        // minute, so the dropping of seconds is covered as well. Steps are counted in epoch
        // seconds, which a change of the clock does not disturb.
        for (qint64 t = from.toSecsSinceEpoch(); t < from.toSecsSinceEpoch() + 3 * 86400; t += 1170)
            records.append({quint32(t), 1, 2, 0.5f, 1.5f, 10, 1});
        QSignalSpy bars(realStockData, &RealStockData::chartHistoryReady);
        markPending(QStringLiteral("SH600000"), barKindToPeriod(kind));
        parse(barAnswer(kind, QStringLiteral("SH600000"), records));
        QCOMPARE(bars.size(), 1);
        // The signal carries the code, the period, a flag and the bars, in that order, so the list
        // is argument 3.
        const KLineList list = bars.at(0).at(3).value<KLineList>();
        QCOMPARE(list.size(), records.size());
        for (int i = 0; i < records.size(); ++i) {
            const QDateTime local = Clock::fromSecs(records.at(i).time);
            // The reference: the same record converted on its own, without the neighbours that
            // share its day in the answer.
            const ChartShow::KLineData one = ::barFromRecord(kind, QStringLiteral("SH600000"),
                                                             record(records.at(i).time, 1, 2, 0.5f, 1.5f, 10, 1));
            QCOMPARE(list.at(i).date, local.date().toString(QStringLiteral("yyyy-MM-dd")));
            QCOMPARE(list.at(i).date, one.date);
            QCOMPARE(list.at(i).time, one.time);
            QCOMPARE(list.at(i).timeKey, one.timeKey);
            QCOMPARE(list.at(i).hourMinute, one.hourMinute);
            QCOMPARE(list.at(i).open, one.open);
            // One-minute bars are left out because records from before the open are timed 09:31,
            // not by their own clock.
            if (kind == QLatin1String("5分钟线"))
                QCOMPARE(list.at(i).time, local.toString(QStringLiteral("HH:mm")));
        }
    }

    // A minute key holds the years 1990-2117; a bar outside them would wrap
    // onto another year and sort among the real ones.
    void barsOutsideTheMinuteKeyYearsAreDropped()
    {
        QSignalSpy bars(realStockData, &RealStockData::chartHistoryReady);
        markPending(QStringLiteral("SH600000"), QStringLiteral("5m"));
        // The two middle records stand on either side of the lower limit. With 128 years to a key,
        // 1989 would wrap to 2117 and 1975 to 2103, and both would sort after the 2024 bar.
        parse(barAnswer(QStringLiteral("5分钟线"), QStringLiteral("SH600000"),
                        {{epoch(1975, 3, 7, 10, 5), 1, 1, 1, 1, 10, 1},
                         {epoch(1989, 12, 29, 10, 5), 1, 1, 1, 1, 10, 1},
                         {epoch(1990, 1, 2, 10, 5), 1, 1, 1, 2, 10, 1},
                         {epoch(2024, 3, 8, 10, 5), 1, 1, 1, 3, 10, 1}}));
        QCOMPARE(bars.size(), 1);
        const KLineList list = bars.at(0).at(3).value<KLineList>();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).date, QStringLiteral("1990-01-02"));
        QCOMPARE(list.at(1).date, QStringLiteral("2024-03-08"));
        // Guards the order that a wrapped year would break.
        QVERIFY(list.at(0).timeKey < list.at(1).timeKey);

        // Day keys hold any year.
        markPending(QStringLiteral("SH600000"), QStringLiteral("1d"));
        parse(barAnswer(QStringLiteral("日线"), QStringLiteral("SH600000"), {{epoch(1975, 3, 7, 0, 0), 1, 1, 1, 1, 10, 1}}));
        QCOMPARE(bars.size(), 2);
        QCOMPARE(bars.at(1).at(3).value<KLineList>().size(), 1);

        // A quote of such a time makes no minute bar.
        Stock s;
        // Called directly on a Stock outside the table. The last two arguments are the day's
        // running volume and amount, not those of one trade.
        appendQuoteToMinuteBars(s, epoch(1975, 3, 7, 10, 5), 0, 0, 0, 10.f, 300, 3000);
        QVERIFY(s.minuteBars.isEmpty());
    }

    // An unknown kind maps to an empty period, and an answer of that kind is parsed without
    // emitting anything.
    void periodsOfBarKinds()
    {
        QCOMPARE(barKindToPeriod(QStringLiteral("15分钟线")), QStringLiteral("15m"));
        QCOMPARE(barKindToPeriod(QStringLiteral("月线")), QStringLiteral("1mon"));
        QCOMPARE(barKindToPeriod(QStringLiteral("多日线")), QString());
        QSignalSpy bars(realStockData, &RealStockData::chartHistoryReady);
        parse(barAnswer(QStringLiteral("多日线"), QStringLiteral("SH600000"), {{epoch(2024, 3, 8, 0, 0), 1, 1, 1, 1, 1, 1}}));
        QCOMPARE(bars.size(), 0);
    }

    // The answer names the index SH000001 while the page asked for SH999999. The pending mark, the
    // request entries and the emitted code all use the page's name, so the answer has to be
    // translated before it is matched.
    void indexDayAnswer()
    {
        QSignalSpy bars(realStockData, &RealStockData::chartHistoryReady);
        {
            // The inner scope gives the mutex back before markPending takes it again. QMutex is
            // not recursive, so holding it on would block this thread for good.
            QMutexLocker lock(&chartRequestMutex);
            chartDataRequestTimes.insert(QStringLiteral("SH999999|1d|420"), ChartRequestEntry());
            chartDataRequestTimes.insert(QStringLiteral("SH999999|1d|2100"), ChartRequestEntry());
            chartDataRequestTimes.insert(QStringLiteral("SH999999|5m|420"), ChartRequestEntry());
        }
        markPending(QStringLiteral("SH999999"), QStringLiteral("1d"));
        parse(barAnswer(QStringLiteral("日线"), QStringLiteral("SH000001"),
                        {{epoch(2024, 3, 7, 0, 0), 1, 2, 1, 2, 500, 1},
                         {epoch(2024, 3, 8, 0, 0), 2, 3, 1, 2, 12345678.f, 1}}));
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0).at(0).toString(), QStringLiteral("SH999999"));
        QCOMPARE(bars.at(0).at(1).toString(), QStringLiteral("1d"));
        QCOMPARE(bars.at(0).at(2).toBool(), true);
        const KLineList list = bars.at(0).at(3).value<KLineList>();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(1).volume, qint64(123456));
        QCOMPARE(list.at(1).timeKey, qint64(20240308));
        QMutexLocker lock(&chartRequestMutex);
        // Both 1d entries are gone whatever number ends their key, since one day answer settles
        // every request for that period. The 5m entry still waits for its own answer.
        QCOMPARE(chartDataRequestTimes.keys(), QStringList{QStringLiteral("SH999999|5m|420")});
        QVERIFY(pendingSourcePeriods.isEmpty());
    }

    // A one-minute answer goes two ways. The page gets all its days, while the stock keeps just
    // the bars of the last one.
    void minuteHistoryKeepsTheLastDay()
    {
        QSignalSpy bars(realStockData, &RealStockData::chartHistoryReady);
        markPending(QStringLiteral("SH600000"), QStringLiteral("1m"));
        markPending(QStringLiteral("SH600000"), QStringLiteral("5m"));
        // Set up as if quotes had already been counted, so that the reset by the history can be
        // seen further down.
        WjfTest::editStock(QStringLiteral("600000"), [](Stock &s) {
            s.minuteTotalsKnown = true;
            s.lastCumVolume = 99;
        });
        // Four records become three bars: two on 7 March, and one on 8 March into which the 09:25
        // and 09:31 records are merged.
        const QByteArray answer = barAnswer(QStringLiteral("1分钟线"), QStringLiteral("SH600000"),
                                            {{epoch(2024, 3, 7, 14, 59), 1, 1, 1, 1, 10, 1},
                                             {epoch(2024, 3, 7, 15, 0), 1, 1, 1, 1, 10, 1},
                                             {epoch(2024, 3, 8, 9, 25), 1, 1, 1, 1.2f, 10, 1},
                                             {epoch(2024, 3, 8, 9, 31), 1, 1.3f, 1, 1.1f, 10, 1}});
        parse(answer);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0).at(3).value<KLineList>().size(), 3); // the auction opens the 09:31 bar
        Stock s = WjfTest::stockCopy(QStringLiteral("600000"));
        // One bar, as the two of 7 March are not kept in the series.
        QCOMPARE(s.minuteBars.size(), 1);
        QCOMPARE(s.minuteBars.at(0).date, QStringLiteral("2024-03-08"));
        QVERIFY(s.minuteBarsLoaded);
        // The old running total does not belong to the new series. With the totals unknown, the
        // next quote sets a fresh base instead of adding its whole rise since 99 to one bar.
        QVERIFY(!s.minuteTotalsKnown);
        QCOMPARE(s.lastCumVolume, 0.0);
        QCOMPARE(s.lastMinuteKey, minuteTimeKey(2024, 3, 8, 571));
        {
            QMutexLocker lock(&chartRequestMutex);
            // Only the period that was answered is taken off the list; a page waiting for 5m keeps
            // its mark.
            QCOMPARE(pendingSourcePeriods.value(QStringLiteral("SH600000")), QSet<QString>{QStringLiteral("5m")});
        }

        // Not asked for by a page: stored but not emitted.
        parse(answer);
        // The first answer used up the 1m mark, so the same answer parsed again stays silent.
        QCOMPARE(bars.size(), 1);
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("600000")).minuteBars.size(), 1);

        // A code missing from the table: neither stored nor emitted.
        markPending(QStringLiteral("SZ123456"), QStringLiteral("1m"));
        parse(barAnswer(QStringLiteral("1分钟线"), QStringLiteral("SZ123456"), {{epoch(2024, 3, 8, 9, 31), 1, 1, 1, 1, 1, 1}}));
        QCOMPARE(bars.size(), 1);
    }

    // The opening auction is timed 09:31 like the first minute: one bar of
    // that key, opening at the auction price, with both volumes; the
    // series and the answer keep every lot of the day.
    void auctionOpensTheFirstMinute_data()
    {
        // With the auction, volume is 500 + 300 = 800 and amount 5000 + 3000 = 8000. The low is
        // the lesser of the auction price and the first minute's 9.98, so it is 9.98 after an
        // auction at 10.0 and 9.9 after one at 9.9.
        QTest::addColumn<bool>("auction");
        QTest::addColumn<float>("open");
        QTest::addColumn<float>("low");
        QTest::addColumn<qint64>("firstVolume");
        QTest::addColumn<float>("firstAmount");
        QTest::newRow("with the 09:25 auction") << true << 10.0f << 9.98f << qint64(800) << 8000.f;
        QTest::newRow("without it") << false << 10.05f << 9.98f << qint64(300) << 3000.f;
        QTest::newRow("auction below the first minute") << true << 9.9f << 9.9f << qint64(800) << 8000.f;
    }
    void auctionOpensTheFirstMinute()
    {
        QFETCH(bool, auction);
        QFETCH(float, open);
        QFETCH(float, low);
        QFETCH(qint64, firstVolume);
        QFETCH(float, firstAmount);
        QSignalSpy ready(realStockData, &RealStockData::chartHistoryReady);
        markPending(QStringLiteral("SH600000"), QStringLiteral("1m"));
        QVector<Bar> records;
        // Open, high and low are 1 on purpose. The auction counts by its close alone, and a low of
        // 1 in the merged bar would show that the others had leaked in.
        if (auction)
            records.append({epoch(2024, 3, 8, 9, 25), 1, 1, 1, open, 500, 5000});
        records.append({epoch(2024, 3, 8, 9, 31), 10.05f, 10.1f, 9.98f, 10.02f, 300, 3000});
        records.append({epoch(2024, 3, 8, 9, 32), 10.02f, 10.06f, 10.0f, 10.04f, 200, 2000});
        parse(barAnswer(QStringLiteral("1分钟线"), QStringLiteral("SH600000"), records));
        QCOMPARE(ready.size(), 1);
        const KLineList emitted = ready.at(0).at(3).value<KLineList>();
        const KLineList series = WjfTest::stockCopy(QStringLiteral("600000")).minuteBars;
        // Every record is of one day, so the emitted bars and the stored series must agree here.
        for (const KLineList &bars : {emitted, series}) {
            QCOMPARE(bars.size(), 2);
            QCOMPARE(bars[0].time, QStringLiteral("09:31"));
            QCOMPARE(bars[0].timeKey, minuteTimeKey(2024, 3, 8, 571));
            QCOMPARE(bars[1].timeKey, minuteTimeKey(2024, 3, 8, 572));
            QCOMPARE(bars[0].open, open);
            QCOMPARE(bars[0].high, 10.1f);
            QCOMPARE(bars[0].low, low);
            // The close comes from the 09:31 record, the later of the two merged.
            QCOMPARE(bars[0].close, 10.02f);
            QCOMPARE(bars[0].volume, firstVolume);
            QCOMPARE(bars[0].amount, firstAmount);
            QCOMPARE(bars[0].volume + bars[1].volume, firstVolume + 200);
        }
    }

    // Quotes extend the series: the first only moves the close, later ones
    // add the rise of the day volume, a falling total adds nothing.
    void quotesExtendTheMinuteSeries()
    {
        QSignalSpy m1(realStockData, &RealStockData::chartM1Updated);
        // No pending mark is needed: the history is stored for the quotes to build on even when no
        // page asked for it.
        parse(barAnswer(QStringLiteral("1分钟线"), QStringLiteral("SH600000"),
                        {{epoch(2024, 3, 8, 10, 0), 10, 10.2f, 9.9f, 10.1f, 700, 1}}));
        // A quote belongs to the bar that ends its minute, so 10:01:10 goes to 10:02, minute 602.
        // History records differ: they keep the minute they carry.
        const qint64 key1002 = minuteTimeKey(2024, 3, 8, 602);

        // A quote's volume is the total of the day so far, so a bar's share has to be worked out
        // from the difference between two quotes.
        auto quoteAt = [](quint32 time, float price, float volume) {
            WjfAnswerBuilder::Quote q;
            q.code = QStringLiteral("SH600000");
            q.time = time;
            q.price = price;
            q.preclose = 10.f;
            q.volume = volume;
            return WjfAnswerBuilder(QStringLiteral("实时数据")).quote(q).bytes();
        };
        parse(quoteAt(epoch(2024, 3, 8, 10, 1, 10), 10.3f, 1000));
        Stock s = WjfTest::stockCopy(QStringLiteral("600000"));
        QCOMPARE(s.minuteBars.size(), 2);
        QCOMPARE(s.minuteBars.last().timeKey, key1002);
        QCOMPARE(s.minuteBars.last().time, QStringLiteral("10:02"));
        // The history left the totals unknown, so the 1000 of this first quote becomes the base
        // and adds no volume.
        QCOMPARE(s.minuteBars.last().volume, qint64(0));
        QCOMPARE(s.lastMinuteKey, key1002);
        QCOMPARE(m1.size(), 1);
        QCOMPARE(m1.at(0).at(0).toString(), QStringLiteral("SH600000"));
        QCOMPARE(m1.at(0).at(1).toBool(), false);

        // From 1000 to 1600 adds 600. The fall to 1500 adds nothing but still becomes the new
        // base, so a later rise would be counted from 1500. The prices 10.3, 10.5 and 10.2 leave a
        // high of 10.5, with 10.2 as both low and close.
        parse(quoteAt(epoch(2024, 3, 8, 10, 1, 40), 10.5f, 1600));
        parse(quoteAt(epoch(2024, 3, 8, 10, 1, 50), 10.2f, 1500));
        s = WjfTest::stockCopy(QStringLiteral("600000"));
        QCOMPARE(s.minuteBars.size(), 2);
        const ChartShow::KLineData last = s.minuteBars.last();
        QCOMPARE(last.volume, qint64(600));
        QCOMPARE(last.close, 10.2f);
        QCOMPARE(last.high, 10.5f);
        QCOMPARE(last.low, 10.2f);
        QCOMPARE(s.lastCumVolume, 1500.0);

        // Older than the series: nothing changes, not even the totals.
        parse(quoteAt(epoch(2024, 3, 8, 9, 50), 9.f, 5000));
        // The late quote's 5000 must not become the base, or the next current quote would look
        // like a fall and lose its volume.
        s = WjfTest::stockCopy(QStringLiteral("600000"));
        QCOMPARE(s.minuteBars.size(), 2);
        QCOMPARE(s.lastCumVolume, 1500.0);
    }

    // A quote at 09:10 makes no bar but sets the base of 300 and 3000. The one at 09:20 already
    // counts as auction, is timed 09:31 and adds just the rise: 500 - 300 = 200 in volume and 4000
    // - 3000 = 1000 in amount.
    void appendQuoteBeforeTheAuction()
    {
        Stock s;
        appendQuoteToMinuteBars(s, epoch(2024, 3, 8, 9, 10), 0, 0, 0, 10.f, 300, 3000);
        QVERIFY(s.minuteBars.isEmpty());
        QVERIFY(s.minuteTotalsKnown);
        QCOMPARE(s.lastCumVolume, 300.0);
        QCOMPARE(s.lastQuoteTime, qint64(epoch(2024, 3, 8, 9, 10)));
        appendQuoteToMinuteBars(s, epoch(2024, 3, 8, 9, 20), 0, 0, 0, 10.1f, 500, 4000);
        QCOMPARE(s.minuteBars.size(), 1);
        QCOMPARE(s.minuteBars.at(0).time, QStringLiteral("09:31"));
        QCOMPARE(s.minuteBars.at(0).volume, qint64(200));
        QCOMPARE(s.minuteBars.at(0).amount, 1000.f);
    }

    // Results are compared by address: the function must return the entry in the map itself.
    // SH000001 leads to the index kept under SH999999, SZ000001 to the stock kept under its bare
    // digits.
    void findQuoteRecordPrefersIndices()
    {
        // Held while the pointers are compared, because they point into the shared maps.
        QReadLocker lock(&stockTableLock);
        QCOMPARE(findQuoteRecord(QStringLiteral("SH000001")), &indexMap.at(QStringLiteral("SH999999")));
        QCOMPARE(findQuoteRecord(QStringLiteral("SZ000001")), &stockMap.at(QStringLiteral("000001")));
        QCOMPARE(findQuoteRecord(QStringLiteral("SH600001")), nullptr);
        // An index the table does not keep is not the stock of its digits:
        // SH000016 is 上证50, not 深康佳A.
        lock.unlock();
        // The read lock has to be released first: QReadWriteLock cannot turn a read lock into a
        // write lock, and the thread would wait for itself.
        QWriteLocker write(&stockTableLock);
        // Adds the stock whose digits match, so that a lookup by digits alone would find it and
        // fail the check below.
        stockMap[QStringLiteral("000016")].code = QStringLiteral("000016");
        QCOMPARE(findQuoteRecord(QStringLiteral("SH000016")), nullptr);
        QCOMPARE(findQuoteRecord(QStringLiteral("SZ000016")), &stockMap.at(QStringLiteral("000016")));
    }

    // One answer gives one bar, its last, to one record. The first record already has as many bars
    // as marketMinutes, 2, and is passed over, the second has no code, the third takes the 09:32
    // bar, and the fourth, though equal to the third, gets nothing.
    void minuteAnswerFeedsAPosition()
    {
        Clock::pin(QDateTime(QDate(2024, 3, 8), QTime(9, 32)));
        marketMinutes = 2;
        {
            QMutexLocker lock(&positionRecordsMutex);
            PositionRecord full;
            full.code = QStringLiteral("600000");
            full.bars.resize(2);
            PositionRecord blank; // no code: matches nothing
            PositionRecord open;
            open.code = QStringLiteral("600000");
            PositionRecord later = open;
            positionRecords = {full, blank, open, later};
        }
        parse(barAnswer(QStringLiteral("1分钟线"), QStringLiteral("SH600000"),
                        {{epoch(2024, 3, 8, 9, 31), 1, 1, 1, 1, 1, 1},
                         {epoch(2024, 3, 8, 9, 32), 1.1f, 1.3f, 1.0f, 1.2f, 1, 9}}));
        QMutexLocker lock(&positionRecordsMutex);
        QCOMPARE(positionRecords.at(0).bars.size(), size_t(2));
        QCOMPARE(positionRecords.at(1).bars.size(), size_t(0));
        QCOMPARE(positionRecords.at(2).bars.size(), size_t(1));
        QCOMPARE(positionRecords.at(3).bars.size(), size_t(0));
        const PositionBar &b = positionRecords.at(2).bars.at(0);
        QCOMPARE(b.time, QStringLiteral("09:32"));
        QCOMPARE(b.high, 1.3f);
        QCOMPARE(b.close, 1.2f);
        QCOMPARE(b.amount, 9.f);
        Clock::pin(QDateTime());
    }

    // A position is the stock of its exchange: 上证指数's answer (SH000001)
    // leaves a position in 平安银行 (000001) alone, 平安银行's own feeds it.
    void minuteAnswerFeedsOnlyItsOwnStocksPosition_data()
    {
        // A position's code has no exchange prefix, so the exchange must follow from the digits:
        // 000001 goes with SZ and 600001 with SH.
        QTest::addColumn<QString>("answerCode");
        QTest::addColumn<QString>("positionCode");
        QTest::addColumn<bool>("fed");
        QTest::newRow("index of the same digits") << "SH000001" << "000001" << false;
        QTest::newRow("the stock itself") << "SZ000001" << "000001" << true;
        QTest::newRow("科创50 and 国城矿业") << "SH000688" << "000688" << false;
        // SH600001 is not in the small table, where findQuoteRecord finds nothing for it. Its
        // position is fed all the same, so feeding does not depend on the table.
        QTest::newRow("a Shanghai stock") << "SH600001" << "600001" << true;
    }
    void minuteAnswerFeedsOnlyItsOwnStocksPosition()
    {
        QFETCH(QString, answerCode);
        QFETCH(QString, positionCode);
        QFETCH(bool, fed);
        Clock::pin(QDateTime(QDate(2024, 3, 8), QTime(9, 32)));
        marketMinutes = 2;
        {
            QMutexLocker lock(&positionRecordsMutex);
            PositionRecord p;
            p.code = positionCode;
            positionRecords = {p};
        }
        // The bar is of the pinned day and minute, and the position is still empty, so the code
        // alone decides whether it is fed.
        parse(barAnswer(QStringLiteral("1分钟线"), answerCode,
                        {{epoch(2024, 3, 8, 9, 32), 3000, 3010, 2990, 3005, 1, 1}}));
        // Comes before the check because a failing QCOMPARE leaves the function at once, and the
        // clock would stay pinned for the tests that follow.
        Clock::pin(QDateTime());
        QMutexLocker lock(&positionRecordsMutex);
        QCOMPARE(positionRecords.at(0).bars.size(), size_t(fed ? 1 : 0));
    }

    // A position holds bars of the market's day only: in Monday's auction
    // (the trading minute still 999) an answer that ends on Friday gives it
    // none; one that reaches Monday gives it Monday's last bar.
    void minuteAnswerOfAnotherDayFeedsNoPosition_data()
    {
        // Run in several machine zones, because the day of a bar and the day of the clock must
        // both be the market's, whatever the machine's own date is.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("monday");
        for (const QByteArray &zone : TestSupport::machineZones()) {
            QTest::addRow("%s: ends on Friday", zone.constData()) << zone << false;
            QTest::addRow("%s: reaches Monday", zone.constData()) << zone << true;
        }
    }
    void minuteAnswerOfAnotherDayFeedsNoPosition()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, monday);
        const TestSupport::MachineZone machine(zone);
        Clock::pin(TestSupport::shanghaiTime(QDate(2024, 3, 11), QTime(9, 26)));
        // Against 999 an empty position is far from full, so the count of bars does not hold
        // anything back and only the date can keep Friday's bars out.
        marketMinutes = 999;
        {
            QMutexLocker lock(&positionRecordsMutex);
            PositionRecord p;
            p.code = QStringLiteral("600000");
            positionRecords = {p};
        }
        // Named in Shanghai's time: the machine's zone does not move them.
        const auto at = [](int d, int h, int m) {
            // Takes a day of March 2024: 8 is the Friday, 11 the Monday on which the clock is
            // pinned.
            return quint32(TestSupport::shanghaiTime(QDate(2024, 3, d), QTime(h, m)).toSecsSinceEpoch());
        };
        QVector<Bar> bars = {{at(8, 14, 59), 1, 1, 1, 1, 1, 1}, {at(8, 15, 0), 1, 1.2f, 1, 1.1f, 1, 1}};
        if (monday)
            bars.append({at(11, 9, 25), 1.3f, 1.3f, 1.3f, 1.3f, 1, 1});
        parse(barAnswer(QStringLiteral("1分钟线"), QStringLiteral("SH600000"), bars));
        Clock::pin(QDateTime());
        QMutexLocker lock(&positionRecordsMutex);
        // One bar and not three: Friday's two are not carried along when the answer reaches
        // Monday. The close of 1.3 differs from Friday's 1 and 1.1, so it tells which bar was
        // taken.
        QCOMPARE(positionRecords.at(0).bars.size(), size_t(monday ? 1 : 0));
        if (monday)
            QCOMPARE(positionRecords.at(0).bars.front().close, 1.3f);
    }
};
KELVANE_TEST(WjfBarsTest)

#include "tst_wjfbars.moc"
