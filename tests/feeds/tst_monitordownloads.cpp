/*
 * Drives a Monitor against an in-process fake web server and checks what its downloads of the day
 * snapshot, the market breadth file and the realtime list leave in the global tables. Helper
 * functions build little-endian records field by field. A test serves them, or a damaged or
 * foreign body, on a route, calls the download, then compares the globals, the finished signal and
 * the log with the numbers it put in. The downloads reach the server through webApiBaseUrl and
 * find stocks through the id table, so both are set up before a test runs and the shared tables
 * are emptied after it.
 */
#include "testmain.h"

#include "breadth.h"
#include "clock.h"
#include "debugcapture.h"
#include "fakewebapi.h"
#include "globals.h"
#include "monitor.h"
#include "netcomm.h"
#include "stocktable.h"
#include "webapifiles.h"
#include "webapistate.h"
#include "webapitestsupport.h"

#include <QDate>
#include <QReadLocker>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QWriteLocker>
#include <QtEndian>
#include <QTest>

#include <cmath>

#include <cstring>

namespace {

// Little-endian golden bytes.
struct Bytes
{
    // Bytes land here in call order, so a chain of calls spells out a record's layout. The append
    // methods return *this, and the caller takes b at the end of the chain.
    QByteArray b;
    Bytes &i32(qint32 v)
    {
        char p[4];
        qToLittleEndian(v, p);
        b.append(p, 4);
        return *this;
    }
    // The float's bits are copied into an integer with memcpy, because reading them through a cast
    // pointer would break the aliasing rules. The integer is then stored low byte first.
    Bytes &f32(float v)
    {
        quint32 bits;
        std::memcpy(&bits, &v, 4);
        char p[4];
        qToLittleEndian(bits, p);
        b.append(p, 4);
        return *this;
    }
    Bytes &i16(qint16 v)
    {
        char p[2];
        qToLittleEndian(v, p);
        b.append(p, 2);
        return *this;
    }
    // The cast keeps the bit pattern, so i16 can write the two bytes for a flag word such as
    // 0x079a.
    Bytes &u16(quint16 v) { return i16(qint16(v)); }
    Bytes &u8(quint8 v)
    {
        b.append(char(v));
        return *this;
    }
    Bytes &zeros(int n)
    {
        b.append(QByteArray(n, '\0'));
        return *this;
    }
};

// A snapshot record whose float fields hold 1.5, 2.5, … in table order, so a
// wrong offset shows as a wrong value.
QByteArray snapshotRecord(qint32 code, qint32 id, quint16 flags)
{
    // The fields add up to 114 bytes: 96 up to and including amountbuy1, 12 of zeros and 6 for the
    // three 16-bit values. The tests that use 113 bytes are therefore one byte short of a record.
    Bytes r;
    r.i32(code).i32(id);
    r.f32(1.5f).f32(2.5f).f32(3.5f).f32(4.5f); // whitepos yellowpos m15yellowpos high40days
    r.i32(7);                                  // whitetype
    r.f32(5.5f).f32(6.5f).f32(7.5f).f32(8.5f).f32(9.5f).f32(10.5f); // ma5 ma14 high prehigh low prelow
    r.f32(11.5f).f32(12.5f).f32(13.5f).f32(14.5f).f32(15.5f).f32(16.5f); // price preclose inc openinc amplitude inc5
    r.i32(1).i32(4321);                        // klinetype m5maxvol
    r.f32(17.5f);                              // m60yellowpos
    r.i32(98765);                              // enter_time
    r.f32(18.5f);                              // amountbuy1
    // Fills offsets 96 to 107. Without it digit, num and the flags would sit 12 bytes too early.
    r.zeros(12);
    r.i16(-3).i16(7).u16(flags);
    return r.b;
}

// Builds a 38-byte record: id, open, high, current, low, change, previous close, volume, amount
// and two single bytes. The high is derived from the price (11.0 gives 11.1), while the change
// stays 1.25 whatever the prices are, so finding 1.25 in a stock shows that it was read and not
// computed.
QByteArray realRecord(qint32 id, float preclose, float current, qint32 volume = 12345,
                      quint8 openedAtLimit = 0)
{
    Bytes r;
    r.i32(id).f32(9.8f).f32(current + 0.1f).f32(current).f32(9.5f).f32(1.25f).f32(preclose);
    r.i32(volume).f32(3000.5f).u8(openedAtLimit).u8(0xff);
    return r.b;
}

// Five 32-bit integers, 20 bytes. The day is written as the number yyyymmdd, and the counts are in
// hundredths: 5099 is read back as 50.
QByteArray breadthRecord(qint32 day, qint32 up, qint32 down, qint32 limitUp, qint32 limitDown)
{
    return Bytes().i32(day).i32(up).i32(down).i32(limitUp).i32(limitDown).b;
}

// Stocks by id: 1 600000 (main), 2 000001 (main), 3 300750 (market 1),
// 4 688001 (market 2); id 5 is a gap, 6 600006 (main).
void setIdTable()
{
    // The list, the maps and the id table refer to one another, so they are rebuilt under a single
    // write lock and a reader cannot see them half filled. The list goes first, because it holds
    // pointers into stockMap.
    QWriteLocker lock(&stockTableLock);
    stockList.clear();
    stockMap.clear();
    indexMap.clear();
    // Seven slots cover ids 0 to 6. Those without a row below, 0 and 5, keep StockIdNone.
    stockIdTable.assign(7, StockIdNone);
    const struct
    {
        int id;
        const char *code;
        int market;
    } rows[] = {{1, "600000", 0}, {2, "000001", 0}, {3, "300750", 1}, {4, "688001", 2}, {6, "600006", 0}};
    for (const auto &r : rows) {
        Stock &s = stockMap[QString::fromLatin1(r.code)];
        s.code = QString::fromLatin1(r.code);
        s.id = r.id;
        s.market = r.market;
        // The table maps an id to a position in stockList, so the size is taken before the push.
        // Id 6 gets position 4, because id 5 has no stock.
        stockIdTable[size_t(r.id)] = qint32(stockList.size());
        stockList.push_back(&s);
    }
}

// Hands back a copy made under the read lock, so a test can compare fields without holding it. An
// unknown code gives a default Stock, whose price of 0 looks the same as a stock that was not
// updated.
Stock stock(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = stockMap.find(code);
    return it == stockMap.end() ? Stock() : it->second;
}

// Looks up with find and not with operator[], which would add an entry and spoil the check on the
// size of indexMap in realList.
Stock indexRecord(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = indexMap.find(code);
    return it == indexMap.end() ? Stock() : it->second;
}

} // namespace

// Qt Test calls init and cleanup around every row of a data-driven test, not just around the
// function, so rows do not see one another's routes or tables.
class MonitorDownloadTest : public QObject
{
    Q_OBJECT
    FakeWebApi *api = nullptr;

private slots:
    void init()
    {
        // A new server starts with no routes and no recorded requests, which the checks on
        // requests().size() count on.
        api = new FakeWebApi;
        QVERIFY(api->listen());
        webApiBaseUrl = api->baseUrl();
        // This date becomes part of the snapshot's route, so it has to agree with the
        // curdayinfo_20240105 paths registered in the tests.
        modelDate = QStringLiteral("20240105");
        daySnapshotStocks.clear();
        daySnapshotHeader = 0;
        marketBreadthDays.clear();
        setIdTable();
    }
    void cleanup()
    {
        delete api;
        api = nullptr;
        setStockTable({});
        {
            // The id table holds positions in the stock list, so it must not outlive the stocks
            // removed just above.
            QWriteLocker lock(&stockTableLock);
            stockIdTable.clear();
            indexMap.clear();
        }
        daySnapshotStocks.clear();
        marketBreadthDays.clear();
    }

    void daySnapshot()
    {
        // The ids run 2, 1, 3 and differ from the codes, so a reader that swaps the two fields or
        // sorts the records fails the checks below.
        const QByteArray data = Bytes().i32(5301).b + snapshotRecord(1, 2, 0x0005)
                                + snapshotRecord(600000, 1, 0x0060) + snapshotRecord(2, 3, 0x079a);
        Monitor m;
        // A last record cut short is a download cut on its way: none of it
        // is taken (it was dropped, and the stocks before it stored as the
        // whole day).
        api->setRoute(QStringLiteral("api/download=curdayinfo_20240105"), 200, data + QByteArray(113, '\x7f'));
        // The header and three whole records did arrive, yet the header reads 0 as well: the
        // snapshot is taken whole or not at all.
        QVERIFY(!m.downloadDaySnapshot());
        QVERIFY(daySnapshotStocks.empty());
        QCOMPARE(daySnapshotHeader, 0);
        api->setRoute(QStringLiteral("api/download=curdayinfo_20240105"), 200, data);
        QVERIFY(m.downloadDaySnapshot());
        QCOMPARE(api->lastRequest().target, QByteArray("/api/download=curdayinfo_20240105"));
        QCOMPARE(daySnapshotHeader, 5301);
        QCOMPARE(daySnapshotStocks.size(), size_t(3));

        const Stock &s = daySnapshotStocks[0];
        // The file holds the code as the number 1, and the leading zeros are put back to make six
        // digits.
        QCOMPARE(s.code, QStringLiteral("000001"));
        QCOMPARE(s.id, 2);
        const float floats[] = {s.whitepos, s.yellowpos, s.m15yellowpos, s.high40days, s.ma5,
                                s.ma14, s.high, s.prehigh, s.low, s.prelow, s.price, s.preclose,
                                s.inc, s.openinc, s.amplitude, s.inc5, s.m60yellowpos, s.amountbuy1};
        // The array follows the order of the record, so element i must be 1.5 + i, from 1.5 for
        // whitepos to 18.5 for amountbuy1. A failure at i points to the field with the wrong
        // offset.
        for (int i = 0; i < 18; ++i)
            QCOMPARE(floats[i], 1.5f + i);
        QCOMPARE(s.whitetype, 7);
        QCOMPARE(s.klinetype, 1);
        QCOMPARE(s.m5maxvol, 4321);
        QCOMPARE(s.enter_time, 98765);
        QCOMPARE(s.digit, -3);
        QCOMPARE(s.num, 7);
        // Bits 0 and 2.
        QVERIFY(s.onwhite10 && s.stop);
        // Flags that were not sent must stay clear. This catches a mask shifted by one, which the
        // check on the set bits could miss.
        QVERIFY(!s.bigklineBit1 && !s.bigklineBit5 && !s.bigklineBit6 && !s.bigklineBit10);
        QCOMPARE(s.stopwave + s.threewave, 0);
        // Untouched fields keep their defaults.
        QVERIFY(s.name.isEmpty());
        QCOMPARE(s.currentPrice, 0.0f);

        const Stock &t = daySnapshotStocks[1];
        QCOMPARE(t.code, QStringLiteral("600000"));
        QVERIFY(t.bigklineBit5 && t.bigklineBit6);
        QVERIFY(!t.onwhite10 && !t.stop && !t.bigklineBit1);

        // 0x079a: bits 1, 3, 4, 7, 8, 9, 10.
        const Stock &u = daySnapshotStocks[2];
        // Bits 3 and 4 set stopwave and threewave, which are compared as numbers below. The
        // remaining five bits land in the bigkline flags checked here.
        QVERIFY(u.bigklineBit1 && u.bigklineBit7 && u.bigklineBit8 && u.bigklineBit9 && u.bigklineBit10);
        QCOMPARE(u.stopwave, 1);
        QCOMPARE(u.threewave, 1);
        QVERIFY(!u.onwhite10 && !u.stop && !u.bigklineBit5 && !u.bigklineBit6);
    }

    // The time-out measures silence: a snapshot that keeps coming on a slow
    // link is read to its end, however long it takes in all.
    void daySnapshotThatTricklesIsRead_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::newRow("8 pieces 150 ms apart, 1 s in all") << 150;
        QTest::newRow("the same sent fast") << 0;
    }
    void daySnapshotThatTricklesIsRead()
    {
        QFETCH(int, gapMs);
        QByteArray data = Bytes().i32(5301).b;
        for (int i = 1; i <= 40; ++i)
            data += snapshotRecord(600000 + i, i, 0);
        FakeWebApi::Route route;
        route.body = data;
        // The body is 4 + 40 * 114 = 4564 bytes, so eight pieces cannot all end on a record
        // boundary, and the reader has to join them before it cuts out records.
        route.pieces = 8;
        route.pieceGapMs = gapMs;
        api->setRoute(QStringLiteral("api/download=curdayinfo_20240105"), route);
        Monitor m;
        // The limit lies between one gap of 150 ms and the whole transfer of about 1 s. A limit on
        // the total time would fail the slow row, and a limit on silence lets it pass.
        m.setRequestTimeout(500);
        QVERIFY(m.downloadDaySnapshot());
        QCOMPARE(daySnapshotStocks.size(), size_t(40));
        // A single request shows that the snapshot came in on the first attempt and not through a
        // retry.
        QCOMPARE(api->requests().size(), 1);
    }

    void daySnapshotFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << snapshotRecord(1, 1, 0);
        QTest::newRow("empty") << 200 << QByteArray();
        QTest::newRow("shorter than the header") << 200 << QByteArray(3, '\1');
        // A header without records counts as a failure, and its value 9 is not kept.
        QTest::newRow("header only") << 200 << Bytes().i32(9).b;
        QTest::newRow("record cut short") << 200 << (Bytes().i32(9).b + snapshotRecord(1, 1, 0).left(113));
        // Long enough to read as records.
        QTest::newRow("an error object") << 200 << QByteArray(R"({"error":"Internal Server Error","detail":")")
                                                       + QByteArray(120, 'x') + QByteArray(R"("})");
    }
    void daySnapshotFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Leftovers of an earlier download, which the failed one must clear. Empty globals here
        // would let the test pass without any clearing.
        daySnapshotStocks.resize(2);
        daySnapshotHeader = 77;
        api->setRoute(QStringLiteral("api/download=curdayinfo_20240105"), status, body);
        Monitor m;
        QVERIFY(!m.downloadDaySnapshot());
        QVERIFY(daySnapshotStocks.empty());
        QCOMPARE(daySnapshotHeader, 0);
    }

    // Asked while a request of this thread waits, the client refuses: the
    // snapshot or code list that request's caller may be about to store
    // stays as it was. Once held, a failure empties it (daySnapshotFailures).
    void refusedDownloadsKeepTheLists_data()
    {
        QTest::addColumn<QString>("download");
        QTest::newRow("day snapshot") << "snapshot";
        QTest::newRow("code list") << "code list";
    }
    void refusedDownloadsKeepTheLists()
    {
        QFETCH(QString, download);
        Stock kept;
        kept.code = QStringLiteral("600000");
        daySnapshotStocks = {kept, kept};
        daySnapshotHeader = 77;
        api->setRoute(QStringLiteral("api/slow"), 200, "{}", 300);
        Monitor m;
        // Stays -1 if the inner call does not run, which the comparison with 1 then reports. A
        // bool could not tell that case from an accepted download.
        int refused = -1;
        // Runs inside the slow request's wait.
        connect(api, &FakeWebApi::requestReceived, &m, [&](const FakeWebApi::Request &r) {
            // Lets just the slow request start the inner download. If the client failed to refuse,
            // that download's own request would also arrive here.
            if (!r.path.contains(QLatin1String("slow")))
                return;
            // Queued, so the second download starts from the event loop that the slow request is
            // waiting in and not from within the server's signal.
            QTimer::singleShot(0, &m, [&] {
                refused = download == QLatin1String("snapshot") ? !m.downloadDaySnapshot() : !m.updateCodeListFiles();
            });
        });
        // The outer request must still get its own answer although another download was tried
        // during its wait.
        QCOMPARE(m.httpRequest(webApiBaseUrl + QStringLiteral("api/slow"), 0), QByteArray("{}"));
        QCOMPARE(refused, 1);
        QCOMPARE(daySnapshotStocks.size(), size_t(2));
        QCOMPARE(daySnapshotStocks[0].code, QStringLiteral("600000"));
        QCOMPARE(daySnapshotHeader, 77);
        // The refusal happens in the client: the server saw nothing but the slow request.
        QCOMPARE(api->requests().size(), 1);
    }

    // The list brings the day's own previous close: the day's limits, and
    // the at-limit flags judged by them, follow it. A record without one
    // keeps the limits it had.
    void realListRenewsTheDaysLimits()
    {
        // In the session: a list read before the opening starts the day
        // again from its price (the weekend and the night with it).
        Clock::pin(Clock::at(QDate(2024, 3, 8), QTime(10, 0)));
        // A failed QCOMPARE returns from the function at once. The guard releases the clock on
        // that path too, so later tests do not run at the pinned time.
        const auto unpin = qScopeGuard([] { Clock::pin(QDateTime()); });
        {
            QWriteLocker lock(&stockTableLock);
            for (Stock *s : stockList) {
                // As loaded from yesterday's close of 10.00.
                s->limitUpPrice = s->market == 0 ? 11.0f : 12.0f;
                s->limitDownPrice = s->market == 0 ? 9.0f : 8.0f;
            }
            // 600006 is in the same market as 600000, so the narrower 5 % limit can come from
            // nothing but this name.
            stockMap.at(QStringLiteral("600006")).name = QStringLiteral("ST六六");
        }
        // The expected limits are the sent previous close plus and minus the stock's rate: 10 %
        // for market 0, 20 % for market 1 and 5 % for the ST name. A close of 9.70 gives 10.67 and
        // 8.73, 5.00 gives 6.00 and 4.00, and 10.00 gives 10.50 and 9.50.
        const QByteArray data = realRecord(1, 9.70f, 8.80f)  // after a 0.30 dividend
                                + realRecord(2, 0.0f, 9.50f) // no previous close
                                + realRecord(3, 5.00f, 4.80f) // 创业板 after 10 bonus shares per 10
                                + realRecord(6, 10.0f, 9.50f); // ST: at its 5 % limit-down
        api->setRoute(QStringLiteral("api/getfile=newreallist"), 200, data);
        Monitor m;
        m.getdatas(webKindRealList);

        const Stock a = stock("600000");
        QCOMPARE(a.limitUpPrice, 10.67f);
        QCOMPARE(a.limitDownPrice, 8.73f);
        QVERIFY(!a.atLimitUp && !a.atLimitDown);
        const Stock b = stock("000001");
        // The record's previous close is 0, so the limits set above remain. Computing from 0 would
        // put both limits at 0, and a price of 9.50 would count as limit-up.
        QCOMPARE(b.limitUpPrice, 11.0f);
        QCOMPARE(b.limitDownPrice, 9.0f);
        QVERIFY(!b.atLimitUp && !b.atLimitDown);
        const Stock c = stock("300750");
        QCOMPARE(c.limitUpPrice, 6.0f);
        QCOMPARE(c.limitDownPrice, 4.0f);
        const Stock st = stock("600006");
        QCOMPARE(st.limitUpPrice, 10.5f);
        QCOMPARE(st.limitDownPrice, 9.5f);
        QVERIFY(st.atLimitDown);
    }

    // The limits are judged at the fen: a price a hair under 10.70, as a
    // price derived from the change lands, is at the limit-up of a close of
    // 9.73; 10.69 is not.
    void realListLimitsAtTheFen_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<bool>("atLimitUp");
        // The next float below 10.70f, the smallest step down there is. A plain >= against the
        // limit would miss it.
        QTest::newRow("a hair under the fen") << std::nextafter(10.70f, 0.f) << true;
        QTest::newRow("the limit itself") << 10.70f << true;
        QTest::newRow("a fen under") << 10.69f << false;
    }
    void realListLimitsAtTheFen()
    {
        QFETCH(float, price);
        QFETCH(bool, atLimitUp);
        Clock::pin(Clock::at(QDate(2024, 3, 8), QTime(10, 0)));
        const auto unpin = qScopeGuard([] { Clock::pin(QDateTime()); });
        api->setRoute(QStringLiteral("api/getfile=newreallist"), 200, realRecord(1, 9.73f, price));
        Monitor m;
        m.getdatas(webKindRealList);
        const Stock a = stock("600000");
        // 9.73 * 1.1 is 10.703, which is rounded to the fen and gives 10.70.
        QCOMPARE(a.limitUpPrice, 10.70f);
        QCOMPARE(a.atLimitUp, atLimitUp);
    }

    void realList()
    {
        // Records that name no stock stand between good ones, and a good one closes the list, so
        // the checks show that a skipped record neither stops the reading nor shifts it. The same
        // price of 11.0 is sent for ids 1 and 3 to set the 10 % limit apart from the 20 % one.
        const QByteArray data = realRecord(1, 10.0f, 11.0f, 12345, 1)  // main: at the limit-up
                                + realRecord(2, 10.0f, 9.0f)            // main: at the limit-down
                                + realRecord(3, 10.0f, 11.0f)           // market 1: neither
                                + realRecord(4, 10.0f, 12.0f)           // market 2: limit-up
                                + realRecord(5, 10.0f, 10.0f)           // gap in the id table
                                + realRecord(-1, 10.0f, 10.0f)          // negative
                                + realRecord(60002, 3000.0f, 3010.0f, 12345) // SH999999
                                + realRecord(70000, 10.0f, 10.0f)       // no such index: skipped
                                + realRecord(6, 10.0f, 8.0f);           // read after the skip
        api->setRoute(QStringLiteral("api/getfile=newreallist"), 200, data);
        // Friday in the session: the list is the day's own, stamped with
        // it (figureday.h); before an opening it would start the next day.
        Clock::pin(Clock::at(QDate(2024, 3, 8), QTime(10, 0)));
        Monitor m;
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        m.getdatas(webKindRealList);
        // Released before the first check, so an early return from a failed QCOMPARE cannot leave
        // the clock pinned.
        Clock::pin(QDateTime());
        QCOMPARE(api->lastRequest().target, QByteArray("/api/getfile=newreallist"));
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.at(0).at(0).toInt(), 0);

        const Stock a = stock("600000");
        QCOMPARE(a.openPrice, 9.8f);
        QCOMPARE(a.dayHigh, 11.1f);
        QCOMPARE(a.currentPrice, 11.0f);
        QCOMPARE(a.dayLow, 9.5f);
        QCOMPARE(a.inc, 1.25f);
        QCOMPARE(a.preclose, 10.0f);
        QCOMPARE(a.enter_time, 12345);
        QCOMPARE(a.amountbuy1, 3000.5f);
        QCOMPARE(a.quoteDay, QDate(2024, 3, 8));
        QCOMPARE(indexRecord("SH999999").quoteDay, QDate(2024, 3, 8));
        QVERIFY(a.openedAtLimit);
        QVERIFY(a.atLimitUp && !a.atLimitDown);
        const Stock b = stock("000001");
        QVERIFY(!b.atLimitUp && b.atLimitDown);
        QVERIFY(!b.openedAtLimit);
        const Stock c = stock("300750");
        QVERIFY(!c.atLimitUp && !c.atLimitDown);
        QVERIFY(stock("688001").atLimitUp);
        // 8.0 lies below the limit-down of 9.0, and the flag is still set: it covers prices beyond
        // the limit as well as on it.
        QVERIFY(stock("600006").atLimitDown);
        QCOMPARE(stock("600006").currentPrice, 8.0f);

        const Stock sh = indexRecord("SH999999");
        QCOMPARE(sh.currentPrice, 3010.0f);
        // An index reads the same bytes differently from a stock: the volume is divided by 100
        // (12345 gives 123), and the amount goes to turnoverAmount and leaves amountbuy1 at 0.
        QCOMPARE(sh.enter_time, 123);
        QCOMPARE(sh.turnoverAmount, 3000.5f);
        QCOMPARE(sh.amountbuy1, 0.0f);
        // Id 70000 must not leave an empty index entry behind.
        QCOMPARE(indexMap.size(), size_t(1));
    }

    void realListFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("line");
        QTest::addColumn<float>("price"); // of 600000 afterwards
        QTest::newRow("not found") << QByteArray(R"({"error":"Not Found"})") << "找不到文件" << 0.0f;
        QTest::newRow("empty") << QByteArray() << "Empty download" << 0.0f;
        // Two records long: read as records it would pass as a whole list.
        QTest::newRow("an error object")
            << QByteArray(R"({"error":"Internal Server Error","detail":")") + QByteArray(31, 'x') + QByteArray(R"("})")
            << "answered with" << 0.0f;
        // 20 bytes hold the second record's id and four floats, so reading runs out at the fifth
        // float, the change.
        QTest::newRow("cut short")
            << (realRecord(1, 10.0f, 10.5f) + realRecord(2, 10.0f, 10.0f).left(20))
            << "读取浮点数字段失败" << 10.5f;
    }
    void realListFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, line);
        QFETCH(float, price);
        api->setRoute(QStringLiteral("api/getfile=newreallist"), 200, body);
        Monitor m;
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        DebugCapture log;
        m.getdatas(webKindRealList);
        // The finished signal stands for a list read to its end, so it is withheld even in the row
        // where the first record was stored.
        QVERIFY(done.isEmpty());
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('\n')));
        // In the row that is cut short, 600000 already has its 10.5 when the second record fails.
        // A damaged body at status 200 thus keeps the records read before the fault, unlike a
        // broken connection, which changes nothing.
        QCOMPARE(stock("600000").currentPrice, price);
        QCOMPARE(stock("000001").preclose, 0.0f);
    }

    void marketFile()
    {
        // The third record has 12 of its 20 bytes. Here an incomplete tail is dropped and the two
        // whole days are stored, whereas the day snapshot is refused for the same fault.
        const QByteArray data = breadthRecord(20240105, 123456, 5099, 7599, -250)
                                + breadthRecord(20240108, 100, 0, 0, 0)
                                + breadthRecord(20240109, 100, 200, 300, 400).left(12);
        api->setRoute(QStringLiteral("api/getfile=market"), 200, data);
        Monitor m;
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        QVERIFY(m.downloadMarketFile());
        QCOMPARE(api->lastRequest().target, QByteArray("/api/getfile=market"));
        QCOMPARE(done.size(), 1);
        // The signal's argument tells the downloads apart: 2 for the breadth file, 0 for the
        // realtime list.
        QCOMPARE(done.at(0).at(0).toInt(), 2);
        QCOMPARE(marketBreadthDays.size(), size_t(2));
        const MarketBreadthDay &d = marketBreadthDays[0];
        QCOMPARE(d.date, QStringLiteral("2024-01-05"));
        QCOMPARE(d.up, 1234);
        QCOMPARE(d.down, 50);
        QCOMPARE(d.limitupnum, 75);
        // The division by 100 cuts towards zero, so -250 becomes -2 and not -3.
        QCOMPARE(d.limitdownnum, -2);
        QCOMPARE(marketBreadthDays[1].date, QStringLiteral("2024-01-08"));
        QCOMPARE(marketBreadthDays[1].up, 1);
    }

    void marketFileFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 200 << QByteArray(R"({"error":"Not Found"})");
        QTest::newRow("empty") << 200 << QByteArray();
        QTest::newRow("server error") << 500 << breadthRecord(20240105, 1, 1, 1, 1);
        // One byte short of a single day. With no whole record left the download fails, although a
        // short tail after whole days is accepted.
        QTest::newRow("partial record only") << 200 << breadthRecord(20240105, 1, 1, 1, 1).left(19);
        QTest::newRow("another error object") << 200 << QByteArray(R"({"error":"Internal Server Error"})");
    }
    void marketFileFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        MarketBreadthDay kept;
        kept.date = QStringLiteral("2024-01-04");
        kept.up = 3000;
        // A failed breadth download must leave this day in place. That is the opposite of the day
        // snapshot, which is emptied when it fails.
        marketBreadthDays = {kept};
        api->setRoute(QStringLiteral("api/getfile=market"), status, body);
        Monitor m;
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        QVERIFY(!m.downloadMarketFile());
        QVERIFY(done.isEmpty());
        QCOMPARE(marketBreadthDays.size(), size_t(1));
        QCOMPARE(marketBreadthDays[0].up, 3000);
    }

    // A body that is not the file asked for, whatever its size: an HTML page
    // or a message at status 200, an error object past any short answer, or
    // records whose days are no days. Read as records it stored garbage
    // days (and the update said 涨跌家数已更新!); nothing changes now.
    void textInPlaceOfAFileChangesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("taken");
        const QByteArray html = "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>\n"
                                "<body><center><h1>502 Bad Gateway</h1></center><hr><center>nginx</center>"
                                "</body></html>\n";
        // More than 5000 bytes, so a test for error objects that looks at short answers alone
        // would let it through as records.
        const QByteArray bigError = QByteArray("{\"error\":\"Internal Server Error\",\"trace\":\"") + QByteArray(5000, 'x') + "\"}";
        const QByteArray text = "Service temporarily unavailable, please retry later.\r\n";
        // The control rows prove that the route and the checks work with a good file. Without them
        // the refusals below could pass for the wrong reason.
        QTest::newRow("breadth, a file (control)") << "market" << breadthRecord(20240105, 100, 200, 300, 400) << true;
        QTest::newRow("breadth, HTML page") << "market" << html << false;
        QTest::newRow("breadth, error object of 5 kB") << "market" << bigError << false;
        QTest::newRow("breadth, plain text") << "market" << text << false;
        // The first day is a real one and the second has month 13 and day 32. One impossible date
        // refuses the whole file, the good day included.
        QTest::newRow("breadth, records of no real day")
            << "market" << (breadthRecord(20240105, 1, 1, 1, 1) + breadthRecord(20241332, 1, 1, 1, 1)) << false;
        const QByteArray snapshot = Bytes().i32(5301).b + snapshotRecord(600000, 1, 0);
        QTest::newRow("snapshot, a file (control)") << "snapshot" << snapshot << true;
        QTest::newRow("snapshot, HTML page") << "snapshot" << html.repeated(3) << false;
        QTest::newRow("snapshot, error object of 5 kB") << "snapshot" << bigError << false;
        QTest::newRow("realtime list, a file (control)") << "newreallist" << realRecord(1, 10.0f, 10.5f) << true;
        QTest::newRow("realtime list, HTML page") << "newreallist" << html << false;
        // Cut into whole records, where no id names a stock.
        QTest::newRow("realtime list, HTML page of whole records")
            << "newreallist" << html.leftJustified(realListRecordSize * 8, ' ') << false;
        QTest::newRow("realtime list, error object of 5 kB") << "newreallist" << bigError << false;
    }
    void textInPlaceOfAFileChangesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, body);
        QFETCH(bool, taken);
        MarketBreadthDay kept;
        kept.date = QStringLiteral("2024-01-04");
        kept.up = 3000;
        marketBreadthDays = {kept};
        Monitor m;
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        if (file == QLatin1String("market")) {
            api->setRoute(QStringLiteral("api/getfile=market"), 200, body);
            QCOMPARE(m.downloadMarketFile(), taken);
            QCOMPARE(marketBreadthDays.size(), size_t(1));
            // Both outcomes leave one day in the list, so the count alone proves nothing. The
            // value does: 1 is the served 100 divided by 100, and 3000 is the stored day.
            QCOMPARE(marketBreadthDays[0].up, taken ? 1 : 3000);
        } else if (file == QLatin1String("snapshot")) {
            api->setRoute(QStringLiteral("api/download=curdayinfo_20240105"), 200, body);
            QCOMPARE(m.downloadDaySnapshot(), taken);
            // The list starts empty here, so a refused body has to leave it at 0 records.
            QCOMPARE(daySnapshotStocks.size(), size_t(taken ? 1 : 0));
        } else {
            api->setRoute(QStringLiteral("api/getfile=newreallist"), 200, body);
            QCOMPARE(m.refreshRealList(), taken);
            QCOMPARE(stock(QStringLiteral("600000")).currentPrice, taken ? 10.5f : 0.0f);
        }
        // The condition groups as (snapshot or not taken) ? 0 : 1. The snapshot download does not
        // emit this signal even when it succeeds.
        QCOMPARE(done.size(), file == QLatin1String("snapshot") || !taken ? 0 : 1);
    }

    // A reply that breaks off is a failed download, whatever arrived before
    // the break: the stored days and prices stay as they were.
    void brokenDownloadsChangeNothing_data()
    {
        using Ending = FakeWebApi::Route::Ending;
        QTest::addColumn<QString>("file");
        // The ending travels through the table as an int and is cast back where the route is set.
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("cutAfter");
        // The cut falls on a record boundary, so the bytes that arrived would pass as a complete
        // file of 50 days. Nothing but the broken transfer shows that days are missing.
        QTest::newRow("breadth cut after 1000 bytes (50 whole days)") << "market" << int(Ending::Cut) << 1000;
        QTest::newRow("breadth cut mid-record") << "market" << int(Ending::Cut) << 1010;
        QTest::newRow("breadth stalled") << "market" << int(Ending::Stall) << 1000;
        QTest::newRow("breadth link dropped") << "market" << int(Ending::Drop) << 0;
        QTest::newRow("realtime list cut on a record boundary") << "newreallist" << int(Ending::Cut)
                                                                << 2 * realListRecordSize;
        QTest::newRow("realtime list cut mid-record") << "newreallist" << int(Ending::Cut) << 50;
        QTest::newRow("realtime list stalled") << "newreallist" << int(Ending::Stall) << 2 * realListRecordSize;
        QTest::newRow("realtime list link dropped") << "newreallist" << int(Ending::Drop) << 0;
    }
    void brokenDownloadsChangeNothing()
    {
        QFETCH(QString, file);
        QFETCH(int, ending);
        QFETCH(int, cutAfter);

        // 780 stored days, and a new file of 780 other days.
        std::vector<MarketBreadthDay> stored(780);
        QByteArray breadth;
        for (int i = 0; i < 780; ++i) {
            stored[size_t(i)].date = QStringLiteral("2020-01-01");
            stored[size_t(i)].up = i;
            // Stepping through QDate keeps the days real across month ends. Counting the number up
            // would give 20230132, and the intact file fetched at the end would be refused.
            const QDate day = QDate(2023, 1, 1).addDays(i);
            breadth += breadthRecord(day.year() * 10000 + day.month() * 100 + day.day(), 100, 100, 100, 100);
        }
        marketBreadthDays = stored;
        QByteArray realList;
        for (int id : {1, 2, 3, 4, 6})
            realList += realRecord(id, 10.0f, 10.5f);

        api->setBrokenRoute(QStringLiteral("api/getfile=") + file,
                            file == QLatin1String("market") ? breadth : realList,
                            FakeWebApi::Route::Ending(ending), cutAfter);
        Monitor m;
        // Keeps the stalled rows short: the server goes silent there, so the client has to give up
        // by itself.
        m.setRequestTimeout(300);
        QSignalSpy done(&m, &Monitor::getTableDataFinished);
        DebugCapture log;
        if (file == QLatin1String("market"))
            QVERIFY(!m.downloadMarketFile());
        else
            m.getdatas(webKindRealList);
        QVERIFY2(log.contains(QStringLiteral("Network Error:")), qPrintable(log.lines().join('\n')));
        QVERIFY(done.isEmpty());
        QCOMPARE(marketBreadthDays.size(), size_t(780));
        // The old and the new file both have 780 days, so the last value decides: 779 is the
        // stored one, and 1 would come from the download.
        QCOMPARE(marketBreadthDays.back().up, 779);
        // The rows cut after two records deliver ids 1 and 2 whole, so the first two codes would
        // show 10.5 if a partial list were stored. 600006 stands for the part that did not arrive.
        for (const char *code : {"600000", "000001", "600006"})
            QCOMPARE(stock(QString::fromLatin1(code)).currentPrice, 0.0f);

        // The same client fetches the whole file afterwards.
        api->setRoute(QStringLiteral("api/getfile=market"), 200, breadth);
        // The failure must not leave the client busy, or it would refuse this download as it does
        // one asked for during another's wait.
        QVERIFY(m.downloadMarketFile());
        QCOMPARE(marketBreadthDays.size(), size_t(780));
        QCOMPARE(marketBreadthDays.back().up, 1);
    }
};
// The class with Q_OBJECT is defined in this source and not in a header, so its moc output has to
// be included below, after the full definition.
KELVANE_TEST(MonitorDownloadTest)

#include "tst_monitordownloads.moc"
