#include "testmain.h"

#include "clock.h"
#include "figureday.h"
#include "fakequoteserver.h"
#include "globals.h"
#include "machinezone.h"
#include "marketclock.h"
#include "marketinfo.h"
#include "silentport.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"

#include <QElapsedTimer>
#include <QReadLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>

namespace {

using Q = FakeQuoteServer;

const QDateTime T0(QDate(2024, 3, 5), QTime(10, 0));
// Where the monotonic clock stands at the start of each test.
constexpr qint64 m0 = 5000000;
// Stock 11 carries the sync frames; the tests leave it alone otherwise.
constexpr int syncId = 11;

// A record for stock id with inc id x 1.11 %, to tell the records apart.
QByteArray q(int id)
{
    return Q::stockRecord(quint16(id), qint16(id * 111));
}

quint32 bitsOf(float f)
{
    quint32 b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

Stock stockCopy(int id)
{
    QReadLocker lock(&stockTableLock);
    const Stock *s = stockOfId(id);
    return s ? *s : Stock();
}

Stock indexCopy(const QString &code)
{
    QReadLocker lock(&stockTableLock);
    const auto it = indexMap.find(code);
    return it == indexMap.end() ? Stock() : it->second;
}

// Every field the stream writes, of every record, one line per record.
QStringList tableState()
{
    QReadLocker lock(&stockTableLock);
    QStringList lines;
    auto line = [&lines](const Stock &s) {
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8%9%10%11 %12")
                     .arg(s.code)
                     .arg(double(s.inc))
                     .arg(double(s.openinc))
                     .arg(double(s.currentPrice))
                     .arg(s.enter_time)
                     .arg(bitsOf(s.amountbuy1))
                     .arg(s.whitetype)
                     .arg(int(s.openedAtLimit))
                     .arg(int(s.atLimitUp))
                     .arg(int(s.atLimitDown))
                     .arg(int(s.singlePriceQuote))
                     .arg(int(s.id));
    };
    for (const Stock *s : stockList)
        line(*s);
    for (const QString &code : StockDbFixture::indexCodes()) {
        const auto it = indexMap.find(code);
        if (it != indexMap.end())
            line(it->second);
    }
    lines.sort();
    return lines;
}

// What the main window receives: every signal, queued to the test thread.
class Receiver : public QObject
{
public:
    QList<int> driverIds;
    int finished = 0;
    QList<QPair<QString, int>> infos;
    QList<int> reporters;

    void attach(MarketInfo *info)
    {
        connect(info, &MarketInfo::priceDriver, this, [this](int id) { driverIds << id; });
        connect(info, &MarketInfo::realDataFinished, this, [this](int v) {
            QCOMPARE(v, 0);
            ++finished;
        });
        connect(info, &MarketInfo::netinfo, this, [this](tools who, const QString &text, int kind) {
            reporters << int(who);
            infos << qMakePair(text, kind);
        });
    }
    QList<int> idsBesideSync() const
    {
        QList<int> out;
        for (int id : driverIds)
            if (id != syncId)
                out << id;
        return out;
    }
    bool sawInfo(int kind) const
    {
        for (const auto &i : infos)
            if (i.second == kind)
                return true;
        return false;
    }
};

} // namespace

using Pieces = QList<QByteArray>;
using Ids = QList<int>;

// One moment of a quote stream's day (silenceOfTheStream).
struct Step
{
    enum Kind { Frame, AskAgain, Silent };
    // What the silence leads to.
    enum Outcome { None, Drop, QuietRedial };
    Kind kind;
    QDateTime at; // the wall clock
    Outcome outcome;
};
using Steps = QVector<Step>;
Q_DECLARE_METATYPE(Steps)

class MarketInfoTest : public QObject
{
    Q_OBJECT

    QThread *thread = nullptr;
    MarketInfo *info = nullptr; // deleted when its thread finishes
    FakeQuoteServer *server = nullptr;
    Receiver *rx = nullptr;
    int syncSerial = 0;

    void invoke(void (MarketInfo::*slot)())
    {
        MarketInfo *target = info;
        QMetaObject::invokeMethod(info, [target, slot] { (target->*slot)(); }, Qt::QueuedConnection);
    }
    // Moves the wall clock (as the machine reads wallTime, with the main
    // window's market hours) and the monotonic clock to ms, and asks whether
    // the link takes its silence for a stall there: what its stall watch
    // acts on. All in one call on the link's thread, so its watch never
    // meets a moment the caller has not asked about yet.
    bool standAt(const QDateTime &wallTime, qint64 ms)
    {
        bool yes = true;
        MarketInfo *target = info;
        QMetaObject::invokeMethod(info, [target, wallTime, ms, &yes] {
            Clock::pin(TestSupport::asMachineReadsIt(wallTime));
            Clock::pinMonotonic(ms);
            marketIsOpen = marketHoursOpen(wallTime);
            yes = target->stalled();
        }, Qt::BlockingQueuedConnection);
        return yes;
    }
    // Whether a retry waits, asked on the link's thread once what it was
    // doing is done: with none armed and the link not wanted, or handed to
    // the other source, nothing connects again.
    bool retryArmed()
    {
        bool armed = true;
        MarketInfo *target = info;
        QMetaObject::invokeMethod(info, [target, &armed] { armed = target->retryArmed(); },
                                  Qt::BlockingQueuedConnection);
        return armed;
    }
    // The wait of the armed refresh (-1 none), asked on the link's thread
    // once what it was doing is done.
    int armedRefreshDelay()
    {
        int wait = -1;
        MarketInfo *target = info;
        QMetaObject::invokeMethod(info, [target, &wait] { wait = target->armedRefreshDelay(); },
                                  Qt::BlockingQueuedConnection);
        return wait;
    }
    bool connectLink()
    {
        const int before = server->connectionCount();
        invoke(&MarketInfo::connectServer);
        return QTest::qWaitFor([&] {
            return server->connectionCount() > before && server->hasClient() && rx->sawInfo(2);
        });
    }
    // Sends a frame behind everything sent so far and waits until it was
    // applied: the reader has then dealt with all the bytes before it.
    bool sync()
    {
        const int serial = ++syncSerial;
        server->sendFrame(Q::stockRecord(syncId, qint16(serial)));
        return QTest::qWaitFor([&] { return rx->driverIds.count(syncId) == serial; });
    }

private slots:
    void initTestCase()
    {
        const QString path = StockDbFixture::create(appDirPath);
        QVERIFY(!path.isEmpty());
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("update stockinfo set preclose=10 where id=1")));
        StockSqlMng().openDatabase();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void init()
    {
        StockSqlMng().loadStocks();
        QVERIFY(stockOfId(1) && stockOfId(syncId));
        wjfRealtimeEnabled = false;
        marketIsOpen = false;
        marketServerHost = QStringLiteral("127.0.0.1");
        Clock::pin(T0);
        Clock::pinMonotonic(m0);
        syncSerial = 0;

        server = new FakeQuoteServer;
        QVERIFY(server->listen());
        rx = new Receiver;
        thread = new QThread;
        info = new MarketInfo;
        info->setPort(server->port());
        info->moveToThread(thread);
        connect(thread, &QThread::finished, info, &QObject::deleteLater);
        rx->attach(info);
        thread->start();
    }
    void cleanup()
    {
        thread->quit();
        QVERIFY(thread->wait(5000));
        delete thread;
        delete rx;
        delete server;
        info = nullptr;
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
        wjfRealtimeEnabled = false;
        marketIsOpen = false;
    }

    void defaults()
    {
        MarketInfo fresh;
        QCOMPARE(fresh.port(), quint16(5567));
        QCOMPARE(fresh.refreshInterval(), 3000);
    }

    void stockRecordUpdatesTheRecord()
    {
        QVERIFY(connectLink());
        // A quiet NaN with payload bits: amountbuy1 must keep them.
        const quint32 nanBits = 0x7fc00123u;
        server->sendFrame(Q::stockRecord(1, -1000, 250, 5, Q::atLimitDownBit | Q::singlePriceQuoteBit, nanBits));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds == Ids{1}; }));
        Stock s = stockCopy(1);
        QCOMPARE(s.inc, -10.0f);
        QCOMPARE(s.openinc, 2.5f);
        QCOMPARE(s.currentPrice, 9.0f); // preclose 10.00
        QCOMPARE(bitsOf(s.amountbuy1), nanBits);
        QVERIFY(s.atLimitDown && s.singlePriceQuote && !s.atLimitUp && !s.openedAtLimit);
        QCOMPARE(s.whitetype, 2); // market closed: the loaded value stays
        // The record's quote is of the session's day (figureday.h).
        QCOMPARE(s.quoteDay, quoteSessionDay());
        QVERIFY(s.quoteDay.isValid());

        marketIsOpen = true;
        server->sendFrame(Q::stockRecord(1, 995, -30, 5, Q::atLimitUpBit | Q::openedAtLimitBit, bitsOf(1.5e6f)));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds == Ids({1, 1}); }));
        s = stockCopy(1);
        QCOMPARE(s.inc, 9.95f);
        QCOMPARE(s.openinc, -0.3f);
        QCOMPARE(s.currentPrice, 10.995f);
        QCOMPARE(s.amountbuy1, 1.5e6f);
        QVERIFY(s.atLimitUp && s.openedAtLimit && !s.atLimitDown && !s.singlePriceQuote);
        QCOMPARE(s.whitetype, 5);
    }

    void indexRecords_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::newRow("60001") << 60001 << "SH999999";
        QTest::newRow("60002 is SH999999 too") << 60002 << "SH999999";
        QTest::newRow("60003") << 60003 << "SH000688";
        QTest::newRow("60004") << 60004 << "SZ399001";
        QTest::newRow("60005") << 60005 << "SH399905";
        QTest::newRow("60006") << 60006 << "SH000852";
        QTest::newRow("60007") << 60007 << "SZ399006";
        QTest::newRow("60008") << 60008 << "SH399300";
    }
    void indexRecords()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QVERIFY(connectLink());
        QStringList expected = tableState();
        server->sendFrame(Q::indexRecord(quint16(id), -150, -12399, 3012.5f));
        QVERIFY(sync());
        const Stock index = indexCopy(code);
        QCOMPARE(index.inc, -1.5f);
        QCOMPARE(index.enter_time, -123); // truncated toward zero
        QCOMPARE(index.currentPrice, 3012.5f);
        QVERIFY(rx->idsBesideSync().isEmpty());
        // Nothing else changed but the sync stock.
        QStringList after = tableState();
        const auto drop = [](QStringList &l, const QString &prefix) {
            l.erase(std::remove_if(l.begin(), l.end(), [&](const QString &s) { return s.startsWith(prefix); }), l.end());
        };
        for (QStringList *l : {&expected, &after}) {
            drop(*l, code + QLatin1Char(' '));
            drop(*l, QStringLiteral("300011 "));
        }
        QCOMPARE(after, expected);
    }

    void idsWithoutARecordChangeNothing()
    {
        QVERIFY(connectLink());
        const QStringList before = tableState();
        // 10 is a gap, 5 an ST stock that is never loaded, 9999 beyond the
        // id table, 60000 and 60009 next to the index ids.
        QByteArray payload;
        for (int id : {0, 5, 10, 9999, 60000, 60009, 65535})
            payload += Q::record(quint32(id) | 0xfffe0000u, 0x12345678u, bitsOf(99.f));
        server->sendFrame(payload);
        server->sendFrame(Q::stockRecord(syncId, 0)); // the sync stock's own value
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds == Ids{syncId}; }));
        QStringList after = tableState();
        QStringList expected = before;
        // Only the sync stock moved (inc 0 at preclose 20.00).
        for (QStringList *l : {&expected, &after})
            l->erase(std::remove_if(l->begin(), l->end(), [](const QString &s) { return s.startsWith(QLatin1String("300011 ")); }), l->end());
        QCOMPARE(after, expected);
    }

    void framing_data()
    {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<Ids>("applied");

        const QByteArray f1 = Q::frame(q(1));
        const QByteArray f12 = Q::frame(q(1) + q(2));
        const QByteArray f3 = Q::frame(q(3));
        const QByteArray marker = QByteArray::fromHex("66bb55aa");
        const quint16 crc1 = qChecksum(q(1).constData(), 12);

        QTest::newRow("two frames in one read") << Pieces{f1 + Q::frame(q(2))} << Ids{1, 2};
        QTest::newRow("frame split over three reads")
            << Pieces{f12.left(6), f12.mid(6, 10), f12.mid(16)} << Ids{1, 2};
        QTest::newRow("marker split across reads after garbage")
            << Pieces{Q::garbage(20) + f3.left(2), f3.mid(2)} << Ids{3};
        QTest::newRow("garbage between frames")
            << Pieces{Q::garbage(7) + f1 + Q::garbage(30) + Q::frame(q(2)) + Q::garbage(5)} << Ids{1, 2};
        QTest::newRow("false marker right before a frame") << Pieces{marker + Q::frame(q(4))} << Ids{4};
        QTest::newRow("length 0") << Pieces{Q::header(0, 0) + f1} << Ids{1};
        QTest::newRow("length over 1 MiB") << Pieces{Q::header(0x100001, 0) + Q::frame(q(2))} << Ids{2};
        QTest::newRow("false marker whose length covers the next frame")
            << Pieces{Q::header(40, 0x1234) + f3 + Q::garbage(20)} << Ids{3};
        QTest::newRow("checksum with the high half set")
            << Pieces{Q::frame(q(1), crc1 | 0x10000u) + Q::frame(q(2))} << Ids{2};
        QTest::newRow("wrong checksum") << Pieces{Q::frame(q(1), crc1 ^ 1u) + f3} << Ids{3};
        QTest::newRow("payload of 25 bytes applies two records")
            << Pieces{Q::frame(q(1) + q(2) + QByteArray(1, '\x7f'))} << Ids{1, 2};
        QTest::newRow("payload shorter than a record") << Pieces{Q::frame("abc") + Q::frame(q(4))} << Ids{4};
        QTest::newRow("records in frame order") << Pieces{Q::frame(q(2) + q(1) + q(2))} << Ids{2, 1, 2};

        // The largest frame: 87,381 records and 4 spare bytes.
        QByteArray big;
        big.reserve(int(MarketInfo::maxPayloadLength));
        big += q(1);
        const QByteArray none = Q::stockRecord(10, 1); // id 10 is a gap
        while (big.size() + 24 <= int(MarketInfo::maxPayloadLength))
            big += none;
        big += q(2);
        big += QByteArray(int(MarketInfo::maxPayloadLength) - big.size(), '\0');
        QTest::newRow("frame of exactly 1 MiB") << Pieces{Q::frame(big)} << Ids{1, 2};
    }
    void framing()
    {
        QFETCH(Pieces, pieces);
        QFETCH(Ids, applied);
        QVERIFY(connectLink());
        const QStringList before = tableState();
        server->sendPieces(pieces);
        QVERIFY(sync());
        QCOMPARE(rx->idsBesideSync(), applied);
        for (int id = 1; id <= 4; ++id) {
            const Stock s = stockCopy(id);
            if (applied.contains(id))
                QCOMPARE(s.inc, float(qint16(id * 111)) / 100.0f);
        }
        if (applied.isEmpty())
            QCOMPARE(tableState().size(), before.size());
    }

    void framingAtEveryCut_data() { framing_data(); }
    void framingAtEveryCut()
    {
        // The same streams handed to the reader cut anywhere: whole frames
        // are read where they lie and a frame cut apart is completed from
        // the next bytes, so every cut must apply the same records.
        QFETCH(Pieces, pieces);
        QFETCH(Ids, applied);
        const QByteArray stream = pieces.join();
        QList<QList<int>> cutsList; // piece sizes of each way to cut
        cutsList << QList<int>{stream.size()};
        if (stream.size() <= 2048) {
            for (int k = 1; k < stream.size(); ++k)
                cutsList << QList<int>{k, stream.size() - k};
            cutsList << QList<int>();
            for (int k = 0; k < stream.size(); ++k)
                cutsList.last() << 1;
        } else {
            for (int k : {1, 4, 11, 12, 13, 65536, stream.size() - 1})
                cutsList << QList<int>{k, stream.size() - k};
            cutsList << QList<int>();
            for (int at = 0; at < stream.size(); at += 65536)
                cutsList.last() << qMin(65536, stream.size() - at);
        }
        for (const QList<int> &cuts : qAsConst(cutsList)) {
            MarketInfo reader;
            Ids ids;
            connect(&reader, &MarketInfo::priceDriver, this, [&ids](int id) { ids << id; });
            int at = 0;
            for (int n : cuts) {
                reader.receiveBytes(stream.constData() + at, n);
                at += n;
            }
            if (ids != applied)
                QFAIL(qPrintable(QStringLiteral("cut into %1 pieces (first %2 bytes) applied %3 records")
                                     .arg(cuts.size())
                                     .arg(cuts.first())
                                     .arg(ids.size())));
        }
    }

    void refreshIsThrottledByTheClock()
    {
        QVERIFY(connectLink());
        server->sendFrame(q(1));
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 1; }));

        // The clock stands still: any number of frames bring no second refresh.
        for (int i = 0; i < 5; ++i)
            server->sendFrame(q(2));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds.size() == 6; }));
        QTest::qWait(100);
        QCOMPARE(rx->finished, 1);

        Clock::pinMonotonic(m0 + 2999);
        server->sendFrame(q(3));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds.size() == 7; }));
        QTest::qWait(100);
        QCOMPARE(rx->finished, 1);

        Clock::pinMonotonic(m0 + 3000);
        server->sendFrame(q(4));
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 2; }));
        QTest::qWait(50);
        QCOMPARE(rx->finished, 2);
    }

    // The throttle is timed on the monotonic clock: a step of the wall
    // clock after a refresh neither lets the next one out early nor holds
    // it back once the interval is over.
    void refreshThrottleIgnoresWallClockSteps_data()
    {
        QTest::addColumn<int>("wallStepSecs");
        QTest::newRow("wall clock back 1 h") << -3600;
        QTest::newRow("wall clock forward 1 h") << 3600;
    }
    void refreshThrottleIgnoresWallClockSteps()
    {
        QFETCH(int, wallStepSecs);
        QVERIFY(connectLink());
        server->sendFrame(q(1));
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 1; }));

        // A second on, with the wall clock stepped: the next refresh waits
        // for the rest of the interval.
        Clock::pin(T0.addSecs(wallStepSecs));
        Clock::pinMonotonic(m0 + 1000);
        server->sendFrame(q(2));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds.size() == 2; }));
        // The 2000 ms left, give or take the timer's coarse rounding.
        const int wait = armedRefreshDelay();
        QVERIFY2(wait > 1000 && wait <= 2200, qPrintable(QString::number(wait)));
        QCOMPARE(rx->finished, 1);

        // The interval over on the monotonic clock: the next frame refreshes.
        Clock::pinMonotonic(m0 + 3000);
        server->sendFrame(q(3));
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 2; }));
    }

    void pendingFramesRefreshWhenTheIntervalEnds()
    {
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
        MarketInfo *target = info;
        QMetaObject::invokeMethod(info, [target] { target->setRefreshInterval(60); }, Qt::BlockingQueuedConnection);
        QVERIFY(connectLink());
        server->sendFrame(q(1));
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 1; }));
        server->sendFrame(q(2));
        // No further bytes: the timer alone sends the second refresh.
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 2; }, 2000));
        QCOMPARE(rx->driverIds, Ids({1, 2}));
    }

    void frameWithAPartialFrameBehindItRefreshes()
    {
        QVERIFY(connectLink());
        const QByteArray f2 = Q::frame(q(2));
        server->send(Q::frame(q(1)) + f2.left(15));
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 1; }));
        QCOMPARE(rx->driverIds, Ids{1});
        server->send(f2.mid(15));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds == Ids({1, 2}); }));
    }

    void noRefreshWithoutAGoodFrame()
    {
        QVERIFY(connectLink());
        const QByteArray f2 = Q::frame(q(2));
        server->send(Q::garbage(40) + Q::frame(q(1), 0) + Q::header(0, 0) + f2.left(20));
        QTest::qWait(150);
        QCOMPARE(rx->finished, 0);
        QVERIFY(rx->driverIds.isEmpty());
        server->send(f2.mid(20));
        QVERIFY(QTest::qWaitFor([&] { return rx->finished == 1; }));
        QCOMPARE(rx->driverIds, Ids{2});
    }

    void wjfSwitchDiscardsTheStream()
    {
        QVERIFY(connectLink());
        const QStringList before = tableState();
        const QByteArray f1 = Q::frame(q(1));
        server->send(f1.left(10)); // waits in the reader
        QTest::qWait(30);
        wjfRealtimeEnabled = true;
        server->send(f1.mid(10) + Q::frame(q(2)));
        QVERIFY(QTest::qWaitFor([&] { return rx->sawInfo(8); }));
        QTest::qWait(50);
        QVERIFY(rx->driverIds.isEmpty());
        QCOMPARE(rx->finished, 0);
        QCOMPARE(tableState(), before);

        // Asked to connect while the switch is on: stays down.
        invoke(&MarketInfo::connectServer);
        QTest::qWait(100);
        QCOMPARE(server->connectionCount(), 1);

        wjfRealtimeEnabled = false;
        QVERIFY(connectLink());
        server->sendFrame(q(3));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds == Ids{3}; }));
    }

    void newLinkStartsWithAnEmptyBuffer()
    {
        QVERIFY(connectLink());
        // The head of a long frame: left over, it would hold back the next
        // link's frames until its announced length had arrived.
        server->send(Q::frame(q(1).repeated(100)).left(20));
        QTest::qWait(30);
        server->dropClient();
        QVERIFY(QTest::qWaitFor([&] { return rx->sawInfo(8); }));
        QVERIFY(connectLink());
        server->sendFrame(q(2));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds == Ids{2}; }));
    }

    void reconnectWaitsDoubleUpToTheCap()
    {
        const QList<int> waits = {0, 1, 2, 3, 4, 5, 40, 1000};
        QList<int> got;
        for (int attempt : waits)
            got << MarketInfo::reconnectDelay(attempt, 1000, 30000);
        QCOMPARE(got, QList<int>({1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
        QCOMPARE(MarketInfo::reconnectDelay(3, 50, 120), 120);
    }

    // A cut stream says so at once and comes back by itself, also when the
    // server stays away for a few tries.
    void droppedLinkReportsAndReconnects()
    {
        const int fastFirst = 20;
        const int fastCap = 80;
        QMetaObject::invokeMethod(info, [target = info, fastFirst, fastCap] {
            target->setReconnectDelays(fastFirst, fastCap);
        }, Qt::BlockingQueuedConnection);
        QVERIFY(connectLink());
        QCOMPARE(rx->infos.last(), qMakePair(QStringLiteral("行情服务器已连接"), 2));
        rx->infos.clear();
        server->dropClient();
        QVERIFY(QTest::qWaitFor([&] { return rx->sawInfo(8); }));
        QCOMPARE(rx->infos.first(), qMakePair(QStringLiteral("行情服务器已断开"), 8));
        QVERIFY(QTest::qWaitFor([&] { return server->connectionCount() == 2 && rx->sawInfo(2); }));
        server->sendFrame(q(3));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds.contains(3); }));

        // The server goes away: the tries fail and go on.
        const quint16 port = server->port();
        server->dropClient();
        server->close();
        rx->infos.clear();
        QVERIFY(QTest::qWaitFor([&] { return rx->infos.count(qMakePair(QStringLiteral("行情服务器已断开"), 8)) >= 4; }));
        QVERIFY(!rx->sawInfo(2));
        QVERIFY(server->listen(port));
        QVERIFY(QTest::qWaitFor([&] { return server->connectionCount() == 3 && rx->sawInfo(2); }));
        for (int who : rx->reporters)
            QCOMPARE(who, int(linkReport));

        // Asked to stop, it stays down.
        invoke(&MarketInfo::disconnectServer);
        QVERIFY(QTest::qWaitFor([&] { return !server->hasClient(); }));
        QVERIFY(!retryArmed());
        QCOMPARE(server->connectionCount(), 3);
    }

    // A server that takes every connection and closes it at once (or after
    // one frame) is tried less and less often: connecting is not
    // delivering, only a good frame starts the waits over.
    void acceptAndCloseIsBackedOff()
    {
        QTcpServer closer;
        QVERIFY(closer.listen(QHostAddress::LocalHost));
        int dials = 0;
        bool frameFirst = false;
        connect(&closer, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *c = closer.nextPendingConnection()) {
                ++dials;
                connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
                if (frameFirst)
                    c->write(Q::frame(q(3)));
                c->disconnectFromHost();
            }
        });
        // On this thread, so that each armed wait can be read right after
        // the drop that armed it.
        MarketInfo link;
        link.setPort(closer.serverPort());
        link.setConnectTimeout(0);
        link.setReconnectDelays(50, 800);
        QList<int> waits;
        QList<int> applied;
        connect(&link, &MarketInfo::priceDriver, this, [&](int id) { applied << id; });
        connect(&link, &MarketInfo::netinfo, this, [&](tools, const QString &, int kind) {
            if (kind == 8)
                QTimer::singleShot(0, &link, [&] { waits << link.armedRetryDelay(); });
        });

        QElapsedTimer clock;
        clock.start();
        link.connectServer();
        QTRY_COMPARE_WITH_TIMEOUT(dials, 6, 10000);
        // A client that starts over on every connection dials six times in
        // a few hundred milliseconds.
        // (Coarse timers may fire up to 5 % early.)
        QVERIFY2(clock.elapsed() >= (50 + 100 + 200 + 400 + 800) * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(waits.mid(0, 5), QList<int>({50, 100, 200, 400, 800}));

        frameFirst = true;
        QTRY_VERIFY_WITH_TIMEOUT(applied.contains(3), 10000);
        const int before = waits.size();
        QTRY_VERIFY(waits.size() > before);
        QCOMPARE(waits.last(), 50);
        link.disconnectServer();
    }

    // A dial that is neither taken nor refused (the server machine down, a
    // firewall that drops) is given up after the dial wait: 已断开, then the
    // back-off, as for a refused dial. The quiet redial of a link that died
    // overnight must not leave 已连接 standing while it waits.
    void hangingDialIsGivenUp_data()
    {
        QTest::addColumn<bool>("quietRedial"); // else connectServer dials the silent port
        QTest::newRow("quiet redial on a day without a frame") << true;
        QTest::newRow("connectServer") << false;
    }
    void hangingDialIsGivenUp()
    {
        QFETCH(bool, quietRedial);
        SilentPort silent;
        QVERIFY(silent.port() != 0);
        const int dialWaitMs = 300;
        MarketInfo link; // on this thread: each armed wait is read right after its report
        link.setConnectTimeout(0);
        link.setStallTimeout(300);
        link.setReconnectDelays(50, 100);
        link.setDialWait(dialWaitMs);
        QStringList reports;
        QList<int> waits;
        connect(&link, &MarketInfo::netinfo, this, [&](tools, const QString &text, int kind) {
            reports << text;
            if (kind == 8)
                QTimer::singleShot(0, &link, [&] { waits << link.armedRetryDelay(); });
        });
        // National Day: the stream has said nothing today.
        Clock::pin(QDateTime(QDate(2024, 10, 1), QTime(10, 0)));
        if (quietRedial) {
            link.setPort(server->port());
            link.connectServer();
            QTRY_COMPARE(reports, QStringList {"行情服务器已连接"});
            QVERIFY(server->waitForClient());
            // The server machine goes down; the old link's socket still looks up.
            link.setPort(silent.port());
            Clock::pinMonotonic(m0 + 100 * link.stallTimeout());
            const auto *socket = link.findChild<QTcpSocket *>();
            QTRY_COMPARE(socket->state(), QAbstractSocket::ConnectingState);
            QCOMPARE(link.wanted(), true);
            QCOMPARE(reports, QStringList {"行情服务器已连接"}); // quiet while it dials
        } else {
            link.setPort(silent.port());
            link.connectServer();
        }
        // Given up after the dial wait, long before the system would, and
        // retried through the back-off: the retries hang too and are given
        // up in turn.
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 2, 10 * dialWaitMs);
        QCOMPARE(waits.mid(0, 2), QList<int>({50, 100}));
        QCOMPARE(reports.count("行情服务器已连接"), quietRedial ? 1 : 0);
        QCOMPARE(reports.last(), QStringLiteral("行情服务器已断开"));
        link.disconnectServer();
        QVERIFY(!link.retryArmed());
    }

    // Silence counts only in continuous trading, from the latest of the last
    // frame, the connection and the session's opening. On a day the stream
    // has spoken it is a stall in either session and after a reconnect: the
    // link is dropped once the time-out has passed (not before), reported,
    // and dialled again. On a day it has not, the link is asked once a
    // session: dropped and dialled again without a report; a new link that
    // is silent too is left alone, so a holiday does not churn.
    void silenceOfTheStream_data()
    {
        QTest::addColumn<Steps>("steps"); // the link is made at the first step's moment
        QTest::addColumn<int>("drops");   // 行情服务器已断开 reports
        QTest::addColumn<int>("dials");   // connections the server took

        const QDate tue(2024, 3, 5);
        const QDate wed = tue.addDays(1);
        const QDate nationalDay(2024, 10, 1); // a Tuesday
        const auto at = [](const QDate &d, int h, int m, int s = 0, int ms = 0) {
            return QDateTime(d, QTime(h, m, s, ms));
        };
        const auto on = [&](int h, int m, int s = 0, int ms = 0) { return at(tue, h, m, s, ms); };
        const auto frame = [](const QDateTime &t) { return Step {Step::Frame, t, Step::None}; };
        const auto askAgain = [](const QDateTime &t) { return Step {Step::AskAgain, t, Step::None}; };
        const auto silent = [](const QDateTime &t, Step::Outcome o) { return Step {Step::Silent, t, o}; };
        const auto None = Step::None, Drop = Step::Drop, Quiet = Step::QuietRedial;

        QTest::newRow("spoke 11:29, dead over lunch: dropped at 13:05")
            << Steps {frame(on(11, 29)), silent(on(13, 5), Drop)} << 1 << 2;
        QTest::newRow("13:30 after morning frames only: dropped")
            << Steps {frame(on(11, 0)), silent(on(13, 30), Drop)} << 1 << 2;
        QTest::newRow("frames until 11:30: not before 13:00 and the time-out")
            << Steps {frame(on(11, 29, 59)), silent(on(13, 0, 0, 299), None), silent(on(13, 0, 0, 300), Drop)} << 1
            << 2;
        // Asking again drops the old link on purpose: one report of its own.
        QTest::newRow("spoke 10:00, asked again 10:01, new link silent 10:05: dropped")
            << Steps {frame(on(10, 0)), askAgain(on(10, 1)), silent(on(10, 5), Drop)} << 2 << 3;
        QTest::newRow("spoke yesterday 14:59, silent at 9:30 and the time-out: asked once, the new link kept")
            << Steps {frame(on(14, 59)), silent(at(wed, 9, 30, 0, 299), None), silent(at(wed, 9, 30, 0, 300), Quiet),
                      frame(at(wed, 9, 31))}
            << 0 << 2;
        QTest::newRow("spoke yesterday, the new link silent too: left alone")
            << Steps {frame(on(10, 0)), silent(at(wed, 10, 0), Quiet), silent(at(wed, 10, 30), None),
                      silent(at(wed, 11, 29), None)}
            << 0 << 2;
        QTest::newRow("National Day, no frame all day: one quiet redial a session")
            << Steps {silent(at(nationalDay, 10, 0), Quiet), silent(at(nationalDay, 10, 30), None),
                      silent(at(nationalDay, 12, 0), None), silent(at(nationalDay, 13, 0, 0, 300), Quiet),
                      silent(at(nationalDay, 14, 30), None)}
            << 0 << 3;
        QTest::newRow("National Day, asked again in the session: no second quiet redial")
            << Steps {silent(at(nationalDay, 10, 0), Quiet), askAgain(at(nationalDay, 10, 10)),
                      silent(at(nationalDay, 10, 30), None)}
            << 1 << 3;
        QTest::newRow("Spring Festival, a Monday afternoon, no frame")
            << Steps {silent(at(QDate(2024, 2, 12), 14, 0), Quiet), silent(at(QDate(2024, 2, 12), 14, 30), None)} << 0
            << 2;
        QTest::newRow("call auction 9:20 after frames") << Steps {frame(on(9, 20)), silent(on(9, 20), None)} << 0 << 1;
        QTest::newRow("frames in the auction: silence counts from 9:30")
            << Steps {frame(on(9, 27)), silent(on(9, 29, 59), None), silent(on(9, 30, 0, 299), None),
                      silent(on(10, 0), Drop)}
            << 1 << 2;
        QTest::newRow("10:00 after frames") << Steps {frame(on(10, 0)), silent(on(10, 0), Drop)} << 1 << 2;
        QTest::newRow("9:30 after a frame at the opening")
            << Steps {frame(on(9, 30)), silent(on(9, 30, 40), Drop)} << 1 << 2;
        QTest::newRow("14:00 after frames") << Steps {frame(on(14, 0)), silent(on(14, 0), Drop)} << 1 << 2;
        QTest::newRow("lunch 12:00 after frames") << Steps {frame(on(12, 0)), silent(on(12, 0), None)} << 0 << 1;
        QTest::newRow("lunch after morning frames") << Steps {frame(on(11, 29, 50)), silent(on(12, 0), None)} << 0
                                                    << 1;
        QTest::newRow("closing minute 15:00:30 after frames")
            << Steps {frame(on(15, 0, 30)), silent(on(15, 0, 30), None)} << 0 << 1;
        QTest::newRow("closing minute after afternoon frames")
            << Steps {frame(on(14, 59, 50)), silent(on(15, 0, 30), None)} << 0 << 1;
        QTest::newRow("evening after frames") << Steps {frame(on(14, 59)), silent(on(20, 0), None)} << 0 << 1;
        QTest::newRow("Saturday after frames")
            << Steps {frame(at(QDate(2024, 3, 9), 10, 0)), silent(at(QDate(2024, 3, 9), 10, 0), None)} << 0 << 1;
    }
    void silenceOfTheStream()
    {
        QFETCH(Steps, steps);
        QFETCH(int, drops);
        QFETCH(int, dials);
        const int stallMs = 300;
        QMetaObject::invokeMethod(info, [target = info, stallMs] {
            target->setStallTimeout(stallMs);
            target->setReconnectDelays(20, 20);
        }, Qt::BlockingQueuedConnection);
        const auto reports = [this](const QString &text) {
            return rx->infos.count(qMakePair(text, text == QStringLiteral("行情服务器已连接") ? 2 : 8));
        };
        const auto dropReports = [&] { return reports(QStringLiteral("行情服务器已断开")); };
        const auto upReports = [&] { return reports(QStringLiteral("行情服务器已连接")); };
        // A new link is up once the server holds it and it was reported.
        const auto newLinkUp = [&](int dialsBefore, int upBefore) {
            return QTest::qWaitFor([&] {
                return server->connectionCount() == dialsBefore + 1 && server->hasClient() && upReports() == upBefore + 1;
            }, 10000);
        };

        // The main window's clock says open from 9:15 to 15:00:59 on every
        // weekday; that alone makes no stall.
        qint64 since = m0; // the monotonic clock at the last frame or connection
        QVERIFY(!standAt(steps.first().at, since));
        QVERIFY(connectLink());
        for (int i = 0; i < steps.size(); ++i) {
            const Step &step = steps.at(i);
            const QByteArray stepName = QByteArray("step ") + QByteArray::number(i);
            const char *where = stepName.constData();
            // The monotonic clock back at the last frame as the wall clock
            // moves: no silence yet at the step's moment. Left where the
            // last step stood, the link would see a stall of its own there.
            QVERIFY2(!standAt(step.at, since), where);
            if (step.kind == Step::Frame) {
                QVERIFY2(sync(), where);
                continue;
            }
            const int dropsBefore = dropReports();
            const int dialsBefore = server->connectionCount();
            const int upBefore = upReports();
            if (step.kind == Step::AskAgain) {
                invoke(&MarketInfo::connectServer);
                QVERIFY2(newLinkUp(dialsBefore, upBefore), where);
                continue;
            }
            // Just short of the time-out: what the link's stall watch finds
            // now it finds at every check.
            QVERIFY2(!standAt(step.at, since + stallMs - 1), where);
            QCOMPARE(dropReports(), dropsBefore);
            const qint64 mono = since + 100 * stallMs;
            const bool stalledNow = standAt(step.at, mono);
            QVERIFY2(stalledNow == (step.outcome != Step::None), where);
            switch (step.outcome) {
            case Step::None:
                QCOMPARE(server->connectionCount(), dialsBefore);
                break;
            case Step::Drop:
                // Reported, and it comes back.
                QVERIFY2(QTest::qWaitFor([&] { return dropReports() == dropsBefore + 1; }, 10000), where);
                QVERIFY2(newLinkUp(dialsBefore, upBefore), where);
                since = mono;
                break;
            case Step::QuietRedial:
                QVERIFY2(newLinkUp(dialsBefore, upBefore), where);
                since = mono;
                break;
            }
            QCOMPARE(dropReports(), dropsBefore + (step.outcome == Step::Drop ? 1 : 0));
        }
        QCOMPARE(dropReports(), drops);
        QCOMPARE(server->connectionCount(), dials);
        // What the status bar shows.
        QCOMPARE(rx->infos.last().first, QStringLiteral("行情服务器已连接"));
        // The link in place delivers.
        server->sendFrame(q(3));
        QVERIFY(QTest::qWaitFor([&] { return rx->driverIds.contains(3); }));
        QCOMPARE(server->connectionCount(), dials);
    }

    // The market keeps Shanghai's hours on a machine set to any zone: in the
    // small hours of UTC a stream silent at 10:00 Shanghai is a stall, and
    // New York's trading day is Shanghai's night.
    void silenceInAnyZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("drops");
        QTest::addColumn<int>("dials");
        const QDate tue(2024, 3, 5);
        const auto on = [&](int h, int m, int s = 0, int ms = 0) {
            return TestSupport::shanghaiTime(tue, QTime(h, m, s, ms));
        };
        const auto frame = [](const QDateTime &t) { return Step {Step::Frame, t, Step::None}; };
        const auto silent = [](const QDateTime &t, Step::Outcome o) { return Step {Step::Silent, t, o}; };
        for (const QByteArray &zone : TestSupport::machineZones()) {
            QTest::addRow("%s: spoke 10:00, silent for the time-out: dropped", zone.constData())
                << zone << Steps {frame(on(10, 0)), silent(on(10, 0, 0, 300), Step::Drop)} << 1 << 2;
            QTest::addRow("%s: spoke 14:59, silent after the close: nothing", zone.constData())
                << zone << Steps {frame(on(14, 59)), silent(on(20, 0), Step::None)} << 0 << 1;
            QTest::addRow("%s: spoke 11:29, silent at 13:00 and the time-out: dropped", zone.constData())
                << zone << Steps {frame(on(11, 29)), silent(on(13, 0, 0, 299), Step::None),
                                  silent(on(13, 0, 0, 300), Step::Drop)} << 1 << 2;
            QTest::addRow("%s: spoke yesterday, silent at 9:30 and the time-out: asked once", zone.constData())
                << zone << Steps {frame(on(14, 59)),
                                  silent(TestSupport::shanghaiTime(tue.addDays(1), QTime(9, 30, 0, 300)),
                                         Step::QuietRedial)} << 0 << 2;
        }
    }
    void silenceInAnyZone()
    {
        QFETCH(QByteArray, zone);
        const TestSupport::MachineZone machine(zone);
        silenceOfTheStream();
    }

    // The stall watch belongs to a connected link: when a drop is reported,
    // whoever dropped, it has stopped.
    void stallWatchStopsWithTheLink()
    {
        std::atomic<int> drops {0};
        std::atomic<int> runningAtDrop {0};
        MarketInfo *target = info;
        connect(info, &MarketInfo::netinfo, info, [&, target](tools, const QString &, int kind) {
            if (kind != 8)
                return;
            ++drops;
            if (target->stallWatchRunning())
                ++runningAtDrop;
        }, Qt::DirectConnection);
        QVERIFY(connectLink());
        bool running = false;
        QMetaObject::invokeMethod(info, [target, &running] { running = target->stallWatchRunning(); },
                                  Qt::BlockingQueuedConnection);
        QVERIFY(running);
        server->dropClient();
        QTRY_VERIFY(drops >= 1);
        QCOMPARE(runningAtDrop.load(), 0);
        invoke(&MarketInfo::disconnectServer);
    }

    // Meeting the 网际风 switch on, at a drop or when a retry comes due, the
    // link hands over as disconnectServer does: it is no longer wanted, and
    // the switch turned off again brings nothing back by itself.
    void switchMetByTheLinkHandsOver_data()
    {
        QTest::addColumn<bool>("atRetry");
        QTest::newRow("at a drop") << false;
        QTest::newRow("when a retry comes due") << true;
    }
    void switchMetByTheLinkHandsOver()
    {
        QFETCH(bool, atRetry);
        MarketInfo *target = info;
        QMetaObject::invokeMethod(info, [target] { target->setReconnectDelays(20, 20); },
                                  Qt::BlockingQueuedConnection);
        const auto wanted = [&] {
            bool yes = true;
            QMetaObject::invokeMethod(info, [target, &yes] { yes = target->wanted(); }, Qt::BlockingQueuedConnection);
            return yes;
        };
        QVERIFY(connectLink());
        if (atRetry) {
            // Down and dialled again and again, then the switch.
            server->close();
            server->dropClient();
            QTRY_VERIFY(retryArmed());
            wjfRealtimeEnabled = true;
        } else {
            wjfRealtimeEnabled = true;
            server->dropClient();
            QTRY_VERIFY(rx->sawInfo(8));
        }
        QTRY_VERIFY(!retryArmed());
        QVERIFY(!wanted());
        wjfRealtimeEnabled = false;
        QVERIFY(!retryArmed());
        QVERIFY(!wanted());
        QCOMPARE(server->connectionCount(), 1);
    }

    void noRetryOnceTheOtherSourceTakesOver()
    {
        QMetaObject::invokeMethod(info, [target = info] { target->setReconnectDelays(20, 20); },
                                  Qt::BlockingQueuedConnection);
        QVERIFY(connectLink());
        wjfRealtimeEnabled = true;
        server->dropClient();
        QVERIFY(QTest::qWaitFor([&] { return rx->sawInfo(8); }));
        QVERIFY(!retryArmed());
        QCOMPARE(server->connectionCount(), 1);
    }

    void tableReloadWhileStreaming()
    {
        QVERIFY(connectLink());
        QByteArray payload;
        for (int id = 1; id <= 4; ++id)
            payload += q(id);
        payload += Q::indexRecord(60001, 100, 1000, 3000.f);
        for (int i = 0; i < 30; ++i) {
            server->sendFrame(payload);
            StockSqlMng().loadStocks();
        }
        QVERIFY(sync());
        server->sendFrame(q(2));
        QVERIFY(QTest::qWaitFor([&] { return stockCopy(2).inc == 2.22f; }));
    }
};
KELVANE_TEST(MarketInfoTest)

#include "tst_marketinfo.moc"
