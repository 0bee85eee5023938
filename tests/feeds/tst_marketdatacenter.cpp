#include "testmain.h"

#include "debugcapture.h"
#include "fakebarserver.h"
#include "heldport.h"
#include "marketdatacenter.h"
#include "netbars.h"
#include "netclient.h"
#include "period.h"
#include "serverendpoints.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString dayView = QStringLiteral("chartview:nav_main:1");
const QString monthView = QStringLiteral("chartview:market_2:2");

KLineList barsAt(const QSignalSpy &spy, int i)
{
    return spy.at(i).at(5).value<KLineList>();
}

// The barsReady emission carrying a token, or -1.
int indexOfToken(const QSignalSpy &spy, quint64 token, int tokenArg = 1)
{
    for (int i = 0; i < spy.size(); ++i) {
        if (spy.at(i).at(tokenArg).toULongLong() == token)
            return i;
    }
    return -1;
}

} // namespace

class MarketDataCenterTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBarServer> server;
    MarketDataCenter *mdc = nullptr;
    // Setting the server dials it at once: ports held closed, so no test
    // reaches what listens on the machine.
    HeldPort givenPort;
    HeldPort configuredPort;

    bool waitForRequests(int n, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return server->requests().size() >= n; }, ms)
               && server->requests().size() == n;
    }
    // Loads day bars of 600000 (cmd 51) through the server, as a day view would.
    void loadDays(int count)
    {
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        mdc->requestBars(dayView, QStringLiteral("SH600000"), 4, count, 0, PeriodDay, 51);
        QVERIFY(ready.wait(10000));
    }

private slots:
    // A bar port a test holds closed is refused at once, and no other
    // server can take it while it is held; the machine's own ports are
    // left alone.
    void heldBarPortIsRefusedAtOnce()
    {
        HeldPort held;
        QVERIFY(held.port() != 0);
        QVERIFY(held.port() != MarketDataCenter::DefaultPort);
        QTcpServer squatter;
        QVERIFY(!squatter.listen(QHostAddress::LocalHost, held.port()));
        QTcpSocket socket;
        QSignalSpy failed(&socket, &QAbstractSocket::errorOccurred);
        socket.connectToHost(QHostAddress::LocalHost, held.port());
        QVERIFY(failed.wait(10000));
        QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
    }

    void init()
    {
        MarketDataCenter::resetInstance();
        server = std::make_unique<FakeBarServer>();
        QVERIFY(server->listen());
        server->setBars(51, 600000, 4, FakeBarServer::daySeries(QDate(2012, 1, 2), 3000));
        mdc = MarketDataCenter::instance();
        // Far off, so a slow machine never times a request out; the tests of
        // the time-out set their own.
        mdc->setInFlightTimeout(30000);
        mdc->setRetryDelays(20, 200);
        mdc->setConnectTimeout(500);
        mdc->setServer(QStringLiteral("127.0.0.1"), server->port());
    }
    void cleanup()
    {
        MarketDataCenter::resetInstance();
        mdc = nullptr;
        server.reset();
    }

    void singleton()
    {
        QObject other;
        QCOMPARE(MarketDataCenter::instance(&other), mdc);
        QCOMPARE(mdc->parent(), QCoreApplication::instance());
    }

    void normalizeSymbol_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("sym");
        QTest::newRow("market prefix") << "SH600000" << "600000";
        QTest::newRow("short code padded") << "SZ1" << "000001";
        QTest::newRow("long code kept") << "1234567" << "1234567";
        QTest::newRow("suffix") << "000001.SZ" << "000001";
        QTest::newRow("no digits") << "SH" << "";
    }
    void normalizeSymbol()
    {
        QFETCH(QString, symbol);
        QFETCH(QString, sym);
        QCOMPARE(MarketDataCenter::normalizeSymbol(symbol), sym);
    }

    void symbolWithoutDigitsIsRefused()
    {
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        QCOMPARE(mdc->requestBars(dayView, QStringLiteral("SH"), 4, 420, 0, PeriodDay, 51),
                 quint64(0));
        QTest::qWait(50);
        QCOMPARE(ready.size() + failed.size(), 0);
        QCOMPARE(server->requests().size(), 0);
    }

    void dayRequestBytesAndBars()
    {
        QByteArray records = FakeBarServer::daySeries(QDate(2022, 5, 2), 419);
        QVERIFY(decodeNetBars(4, records).last().timeKey < 20240105);
        records += FakeBarServer::dayRecord(20240105, 1050, 1100, 1000, 1080, 5e6f, 12345);
        server->setBars(51, 600000, 4, records);

        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        const quint64 token =
            mdc->requestBars(dayView, QStringLiteral("SH600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(token != 0);
        QVERIFY(waitForRequests(1));
        QCOMPARE(server->requests().first().raw,
                 QByteArray::fromHex("33000400a401000000000000c027090000000000"));
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first().at(0).toString(), dayView);
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        QCOMPARE(ready.first().at(2).toString(), QStringLiteral("600000"));
        QCOMPARE(ready.first().at(3).toInt(), int(PeriodDay));
        QCOMPARE(ready.first().at(4).toInt(), 420);
        const KLineList bars = barsAt(ready, 0);
        QCOMPARE(bars.size(), 420);
        const ChartShow::KLineData &last = bars.last();
        QCOMPARE(last.date, QStringLiteral("2024-01-05"));
        QCOMPARE(last.timeKey, qint64(20240105));
        QCOMPARE(last.open, 10.5f);
        QCOMPARE(last.high, 11.0f);
        QCOMPARE(last.low, 10.0f);
        QCOMPARE(last.close, 10.8f);
        QCOMPARE(last.volume, qint64(12345));
    }

    void dayAndMonthShareOneRequest()
    {
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        const quint64 dayToken =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        const quint64 monthToken =
            mdc->requestBars(monthView, QStringLiteral("600000"), 4, 3000, 0, PeriodMonth, 51);
        QVERIFY(dayToken != monthToken);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 10000);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->requests().first().count, qint16(3000));

        const KLineList days = decodeNetBars(4, FakeBarServer::daySeries(QDate(2012, 1, 2), 3000));
        const int d = indexOfToken(ready, dayToken);
        const int m = indexOfToken(ready, monthToken);
        QVERIFY(d >= 0 && m >= 0);
        QCOMPARE(ready.at(d).at(0).toString(), dayView);
        QCOMPARE(ready.at(d).at(3).toInt(), int(PeriodDay));
        QCOMPARE(ready.at(d).at(4).toInt(), 420);
        QCOMPARE(barsAt(ready, d).size(), 3000); // the whole reply, more than asked
        QCOMPARE(ready.at(m).at(0).toString(), monthView);
        QCOMPARE(ready.at(m).at(3).toInt(), int(PeriodMonth));
        const KLineList months = aggregateBars(days, PeriodMonth);
        QCOMPARE(barsAt(ready, m).size(), months.size());
        QCOMPARE(barsAt(ready, m).last().date, months.last().date);

        QCOMPARE(mdc->cachedBars(QStringLiteral("d:600000:5:51")).size(), 3000);
        QCOMPARE(mdc->cachedBars(QStringLiteral("d:600000:7:51")).size(), months.size());
        QCOMPARE(mdc->cachedBars(QStringLiteral("n:600000:4:51")).size(), 3000);

        // The month cache is short of 3000, but the day reply behind it is
        // not: answered from memory without the server.
        const quint64 again =
            mdc->requestBars(monthView, QStringLiteral("600000"), 4, 3000, 0, PeriodMonth, 51);
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 3, 10000);
        QCOMPARE(ready.last().at(1).toULongLong(), again);
        QCOMPARE(barsAt(ready, 2).size(), months.size());
        QCOMPARE(server->requests().size(), 1);
    }

    void cacheHitArrivesAfterTheCall()
    {
        loadDays(420);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        const quint64 token =
            mdc->requestBars(dayView, QStringLiteral("SH600000"), 4, 100, 0, PeriodDay, 51);
        QCOMPARE(ready.size(), 0);
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        QCOMPARE(ready.first().at(4).toInt(), 100);
        QCOMPARE(barsAt(ready, 0).size(), 420); // the full cached vector
        QCOMPARE(server->requests().size(), 1);
    }

    void joinerWhileOnTheWireIsAnswered()
    {
        server->setSilent(true);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        const quint64 first =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(1));
        const quint64 second =
            mdc->requestBars(monthView, QStringLiteral("600000"), 4, 1000, 0, PeriodDay, 51);
        server->answerPending();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 2, 10000);
        QCOMPARE(barsAt(ready, indexOfToken(ready, first)).size(), 420);
        QCOMPARE(barsAt(ready, indexOfToken(ready, second)).size(), 420);
        QTest::qWait(30);
        QCOMPARE(server->requests().size(), 1);
    }

    void negativeCountAlwaysAsksTheServer()
    {
        server->setBars(51, 600000, 9,
                        FakeBarServer::minuteRecord(2024, 1, 5, 570, 1, 1, 1, 1)
                            + FakeBarServer::minuteRecord(2024, 1, 5, 571, 1, 1, 1, 1));
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        for (int round = 1; round <= 2; ++round) {
            mdc->requestBars(dayView, QStringLiteral("600000"), 9, -20, 20240104, 1000, 51);
            QTRY_COMPARE_WITH_TIMEOUT(ready.size(), round, 10000);
            QCOMPARE(server->requests().size(), round);
        }
        const FakeBarServer::Request r = server->requests().last();
        QCOMPARE(r.count, qint16(-20));
        QCOMPARE(r.times, 20240104u);
        QCOMPARE(r.period, quint16(9));
        QCOMPARE(ready.last().at(3).toInt(), 1000);
        QCOMPARE(barsAt(ready, 1).size(), 2);
        QVERIFY(mdc->hasCachedBars(QStringLiteral("dt:600000:1000:20240104:51")));
    }

    void noDataFailsEveryWaiter()
    {
        QSignalSpy finished(mdc, &MarketDataCenter::historyLoadFinished);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        const quint64 a = mdc->requestBars(dayView, QStringLiteral("SZ000002"), 4, 420, 0, 5, 51);
        const quint64 b = mdc->requestBars(monthView, QStringLiteral("SZ000002"), 4, 3000, 0, 7, 51);
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
        QCOMPARE(finished.size(), 2);
        QStringList consumers{finished.at(0).at(0).toString(), finished.at(1).at(0).toString()};
        consumers.sort();
        QCOMPARE(consumers, (QStringList{monthView, dayView}));
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral("000002"));
        QCOMPARE(finished.first().at(2).toInt(), 4);
        QCOMPARE(failed.at(0).at(1).toULongLong(), a);
        QCOMPARE(failed.at(1).at(1).toULongLong(), b);
        QCOMPARE(failed.at(0).at(2).toString(), QStringLiteral("no data: code=000002 period=4"));
        QCOMPARE(ready.size(), 0);
    }

    void command68EmptiesTheCaches()
    {
        loadDays(420);
        QVERIFY(mdc->hasCachedBars(QStringLiteral("d:600000:5:51")));
        QSignalSpy invalidated(mdc, &MarketDataCenter::cacheInvalidated);
        server->pushCommand(68, 20240106);
        QVERIFY(invalidated.wait(10000));
        QCOMPARE(invalidated.first().first().toUInt(), 20240106u);
        QVERIFY(!mdc->hasCachedBars(QStringLiteral("d:600000:5:51")));
        QVERIFY(!mdc->hasCachedBars(QStringLiteral("n:600000:4:51")));
        // Other command numbers change nothing.
        loadDays(420);
        server->pushCommand(69, 1);
        QTest::qWait(50);
        QVERIFY(mdc->hasCachedBars(QStringLiteral("d:600000:5:51")));
        QCOMPARE(server->requests().size(), 2);
        // Nothing was owed on the link when the command came: it stays.
        QCOMPARE(server->connectionCount(), 1);
    }

    void command68AsksWaitingViewsAgain()
    {
        server->setSilent(true);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        const quint64 token =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(1));
        server->pushCommand(68, 1);
        QVERIFY(waitForRequests(2)); // asked again, not forgotten
        server->setSilent(false);
        server->answerPending();
        QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        QTest::qWait(50);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(failed.size(), 0);
    }

    // The latest bars and the bars at a date of one code and period: the
    // first is on the wire, the second waits behind it. Command 68 has the
    // first asked again while its first answer is still owed.
    void replyAnswersOnlyItsOwnRequest_data()
    {
        QTest::addColumn<uint>("firstTimes");
        QTest::addColumn<int>("firstCount");
        QTest::addColumn<uint>("secondTimes");
        QTest::addColumn<int>("secondCount");
        QTest::addColumn<bool>("command68");
        QTest::newRow("latest on the wire, date waiting, 68") << 0u << 420 << 20200115u << 100 << true;
        QTest::newRow("date on the wire, latest waiting, 68") << 20200115u << 100 << 0u << 420 << true;
        QTest::newRow("control: latest on the wire, date waiting") << 0u << 420 << 20200115u << 100 << false;
    }
    void replyAnswersOnlyItsOwnRequest()
    {
        QFETCH(uint, firstTimes);
        QFETCH(int, firstCount);
        QFETCH(uint, secondTimes);
        QFETCH(int, secondCount);
        QFETCH(bool, command68);
        server->setSilent(true);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        const quint64 first =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, firstCount, firstTimes, PeriodDay, 51);
        QVERIFY(waitForRequests(1));
        const quint64 second =
            mdc->requestBars(monthView, QStringLiteral("600000"), 4, secondCount, secondTimes, PeriodDay, 51);
        if (command68) {
            server->pushCommand(68, 1);
            QVERIFY(waitForRequests(2));
        }
        server->setSilent(false);
        server->answerPending();
        QTRY_VERIFY_WITH_TIMEOUT(indexOfToken(ready, first) >= 0 && indexOfToken(ready, second) >= 0, 10000);
        // The server answers a count with that many bars: each view has its own.
        QCOMPARE(barsAt(ready, indexOfToken(ready, first)).size(), firstCount);
        QCOMPARE(barsAt(ready, indexOfToken(ready, second)).size(), secondCount);
        const uint anchor = firstTimes ? firstTimes : secondTimes;
        QCOMPARE(mdc->cachedBars(QStringLiteral("d:600000:5:51")).size(), 420);
        QCOMPARE(mdc->cachedBars(QStringLiteral("n:600000:4:51")).size(), 420);
        QCOMPARE(mdc->cachedBars(QStringLiteral("dt:600000:5:%1:51").arg(anchor)).size(), 100);
        QTest::qWait(50);
        QCOMPARE(ready.size(), 2);
    }

    // The server wrote its answer to the request on the wire after command 68:
    // made before the change or after it, it is not the answer to the request
    // asked again, which gets the bars as they are now.
    void answerOwedBefore68IsNotTakenAsFresh()
    {
        server->setSilent(true);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        const quint64 token =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(1));
        server->pushCommand(68, 20240106);
        QVERIFY(waitForRequests(2));
        server->answerPending(1); // the old bars, to the first request
        const QByteArray now = FakeBarServer::daySeries(QDate(2013, 1, 2), 3000, 5000);
        server->setBars(51, 600000, 4, now);
        server->answerPending();
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        const KLineList expected = decodeNetBars(4, now).mid(3000 - 420);
        for (const KLineList &bars : {barsAt(ready, 0), mdc->cachedBars(QStringLiteral("d:600000:5:51")),
                                      mdc->cachedBars(QStringLiteral("n:600000:4:51"))}) {
            QCOMPARE(bars.size(), 420);
            QCOMPARE(bars.first().timeKey, expected.first().timeKey);
            QCOMPARE(bars.last().close, expected.last().close);
        }
        QTest::qWait(50);
        QCOMPARE(ready.size(), 1);
    }

    // Each failure has the next try wait (failures + 1) x step, at most the
    // cap. A gap runs from the failure a try follows to the moment the server
    // sees that try: a slow machine can only make it longer, and a retry
    // timer under two seconds is precise, so it never fires early.
    void silentServerIsAskedAgainAndAgain()
    {
        const int timeout = 60, step = 100, cap = 350;
        mdc->setInFlightTimeout(timeout);
        mdc->setRetryDelays(step, cap);
        server->setSilent(true);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        QList<qint64> arrivals;
        QObject arrivalsAlive;
        connect(server.get(), &FakeBarServer::requestReceived, &arrivalsAlive,
                [&arrivals] { arrivals.append(DebugCapture::now()); });
        DebugCapture log;
        const quint64 token =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(QTest::qWaitFor([&] { return server->requests().size() >= 4; }, 5000));

        // The tries the broker scheduled, in order: when and after how long.
        const QRegularExpression scheduled(QStringLiteral("^Bar request failed, asking again in (\\d+) ms$"));
        QList<QPair<qint64, int>> retries;
        for (const auto &line : log.stampedLines()) {
            const QRegularExpressionMatch m = scheduled.match(line.second);
            if (m.hasMatch())
                retries.append(qMakePair(line.first, m.captured(1).toInt()));
        }
        // Every try but the first follows a failure of its own.
        QVERIFY(retries.size() >= 3);
        const auto requests = server->requests();
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(requests.at(i).raw, requests.at(0).raw);
            const int delay = retries.at(i - 1).second;
            QCOMPARE(delay, qMin((i + 1) * step, cap));
            const qint64 gap = arrivals.at(i) - retries.at(i - 1).first;
            QVERIFY2(gap >= delay - 2, qPrintable(QStringLiteral("gap %1 < %2").arg(gap).arg(delay)));
        }
        // Every retry on a link of its own; the view is told once.
        QVERIFY(server->connectionCount() >= 4);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).toULongLong(), token);
    }

    // A reply that stops half-way is not waited for on the same link.
    void stalledReplyIsRetriedOnANewLink()
    {
        mdc->setInFlightTimeout(150);
        server->stallReplies(1, 20 + 10); // the header and a third of the first record
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        QSignalSpy finished(mdc, &MarketDataCenter::historyLoadFinished);
        DebugCapture log;
        const quint64 token =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(ready.wait(10000));

        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(0).toString(), dayView);
        QCOMPARE(failed.first().at(1).toULongLong(), token);
        QCOMPARE(failed.first().at(2).toString(), QStringLiteral("timed out: code=600000 period=4"));
        QCOMPARE(finished.size(), 0);
        QVERIFY2(log.contains(QStringLiteral(
                     "Network operation timed out (MarketDataCenter in-flight): 600000:4:0:51")),
                 qPrintable(log.lines().join('\n')));

        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(server->connectionCount(), 2);
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        // The stalled bytes did not run into the answer on the new link.
        const KLineList expected =
            decodeNetBars(4, FakeBarServer::daySeries(QDate(2012, 1, 2), 3000)).mid(3000 - 420);
        const KLineList bars = barsAt(ready, 0);
        QCOMPARE(bars.size(), 420);
        QCOMPARE(bars.first().timeKey, expected.first().timeKey);
        QCOMPARE(bars.last().close, expected.last().close);
        QTest::qWait(50);
        QCOMPARE(ready.size() + failed.size(), 2);
    }

    // The time-out measures silence: a reply that keeps coming, however long
    // it takes in all, is read to its end and asked once.
    void replyThatKeepsComingIsWaitedFor_data()
    {
        QTest::addColumn<int>("gapMs");
        QTest::newRow("16 pieces 100 ms apart, 1.5 s in all") << 100;
        QTest::newRow("the same reply sent fast") << 5;
    }
    void replyThatKeepsComingIsWaitedFor()
    {
        QFETCH(int, gapMs);
        mdc->setInFlightTimeout(1000);
        server->setSplitWrites(16, gapMs);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        const quint64 token = mdc->requestBars(dayView, QStringLiteral("600000"), 4, 3000, 0, PeriodDay, 51);
        QVERIFY(QTest::qWaitFor([&] { return !ready.isEmpty(); }, 10000));
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        QCOMPARE(barsAt(ready, 0).size(), 3000);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(server->requests().size(), 1);
        QCOMPARE(server->connectionCount(), 1);
    }

    // The server closes the link half-way through a reply: the half is
    // dropped and the request asked again, without waiting for the timer.
    void replyCutByTheServerIsAskedAgain()
    {
        server->stallReplies(1, 20 + 100);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        const quint64 token =
            mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(1));
        QTest::qWait(20);
        server->disconnectClients();
        QVERIFY(ready.wait(10000)); // the in-flight time-out is far off
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        QCOMPARE(barsAt(ready, 0).size(), 420);
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(failed.size(), 0);
    }

    void refusedServerIsRetriedUntilItAnswers()
    {
        server->refuse();
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QTest::qWait(150);
        // The refused port stays the server's: nothing else may take it
        // while the client dials, or resume() fails now and then.
        QTcpServer squatter;
        QVERIFY(!squatter.listen(QHostAddress::LocalHost, server->port()));
        QVERIFY(server->resume());
        QVERIFY(ready.wait(10000));
        QCOMPARE(barsAt(ready, 0).size(), 420);
    }

    void replyForAnotherCodeIsIgnored()
    {
        mdc->setInFlightTimeout(100);
        server->setReplyCode(600001);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(1));
        QTest::qWait(30);
        QCOMPARE(ready.size(), 0);
        server->setReplyCode(0);
        QVERIFY(ready.wait(10000)); // the in-flight timer sent it again
        QCOMPARE(server->requests().size(), 2);
        QCOMPARE(barsAt(ready, 0).size(), 420);
    }

    // A reply of another period, or of the index with the stock's digits,
    // ahead of the stock's own: only the stock's own answers it.
    void strayAndRightReplyInOneRead_data()
    {
        QTest::addColumn<int>("strayPeriod");
        QTest::addColumn<int>("strayCmd");
        QTest::newRow("another period") << 9 << 51;
        QTest::newRow("the index of the same digits") << 4 << 54;
    }
    void strayAndRightReplyInOneRead()
    {
        QFETCH(int, strayPeriod);
        QFETCH(int, strayCmd);
        server->setBars(54, 600000, 4, FakeBarServer::daySeries(QDate(2012, 1, 2), 3000, 300000));
        server->setSilent(true);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        mdc->requestBars(dayView, QStringLiteral("600000"), 4, 5, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(1));
        const FakeBarServer::Request r = server->requests().first();
        FakeBarServer::Request other = r;
        other.period = quint16(strayPeriod);
        other.cmd = quint16(strayCmd);
        server->writeRaw(server->replyFor(other) + server->replyFor(r));
        QVERIFY(ready.wait(10000));
        QCOMPARE(ready.first().at(3).toInt(), int(PeriodDay));
        const KLineList expected =
            decodeNetBars(4, FakeBarServer::daySeries(QDate(2012, 1, 2), 3000)).mid(3000 - 5);
        for (const KLineList &bars : {barsAt(ready, 0), mdc->cachedBars(QStringLiteral("n:600000:4:51"))}) {
            QCOMPARE(bars.size(), 5);
            QCOMPARE(bars.last().close, expected.last().close);
        }
        QTest::qWait(50);
        QCOMPARE(ready.size(), 1);
    }

    void replyOverThreeReads()
    {
        server->setSplitWrites(3);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        mdc->requestBars(dayView, QStringLiteral("600000"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(ready.wait(10000));
        const KLineList bars = barsAt(ready, 0);
        const KLineList expected =
            decodeNetBars(4, FakeBarServer::daySeries(QDate(2012, 1, 2), 3000)).mid(3000 - 420);
        QCOMPARE(bars.size(), expected.size());
        for (int i = 0; i < bars.size(); ++i) {
            QCOMPARE(bars.at(i).timeKey, expected.at(i).timeKey);
            QCOMPARE(bars.at(i).close, expected.at(i).close);
            QCOMPARE(bars.at(i).volume, expected.at(i).volume);
        }
    }

    void queueMovesOnAfterACacheAnswer()
    {
        loadDays(3000); // "n:600000:4:51" holds 3000 day bars
        server->setBars(51, 600001, 4, FakeBarServer::daySeries(QDate(2024, 1, 2), 10));
        server->setBars(54, 1, 4, FakeBarServer::daySeries(QDate(2024, 1, 2), 10));
        server->setSilent(true);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        mdc->requestBars(dayView, QStringLiteral("600001"), 4, 420, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(2));
        // Both queue behind the request on the wire.
        const quint64 month =
            mdc->requestBars(monthView, QStringLiteral("600000"), 4, 3000, 0, PeriodMonth, 51);
        const quint64 index =
            mdc->requestBars(monthView, QStringLiteral("SH000001"), 4, 420, 0, PeriodDay, 54);
        QTest::qWait(30);
        server->answerPending();
        // The month view is answered from memory and the index goes out at once.
        QVERIFY(waitForRequests(3));
        QCOMPARE(server->requests().last().cmd, quint16(54));
        QVERIFY(indexOfToken(ready, month) >= 0);
        server->answerPending();
        QTRY_VERIFY_WITH_TIMEOUT(indexOfToken(ready, index) >= 0, 10000);
    }

    // The login names the real server while a request is on the link to
    // the first one: the request is asked of the new server at once, and
    // the view hears of no time-out. The same server keeps its link.
    void requestOnTheWireFollowsANewServer_data()
    {
        QTest::addColumn<bool>("moved");
        QTest::newRow("same server keeps the link") << false;
        QTest::newRow("another server is asked at once") << true;
    }
    void requestOnTheWireFollowsANewServer()
    {
        QFETCH(bool, moved);
        mdc->setInFlightTimeout(3000);
        FakeBarServer other;
        QVERIFY(other.listen());
        other.setBars(51, 600000, 4, FakeBarServer::daySeries(QDate(2012, 1, 2), 50));
        server->setSilent(true);
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        QSignalSpy failed(mdc, &MarketDataCenter::barsFailed);
        const quint64 token = mdc->requestBars(dayView, QStringLiteral("600000"), 4, 10, 0, PeriodDay, 51);
        QVERIFY(waitForRequests(1));

        if (moved) {
            mdc->setServer(QStringLiteral("127.0.0.1"), other.port());
        } else {
            mdc->setServer(QStringLiteral("127.0.0.1"), server->port());
            server->answerPending();
        }
        QVERIFY(ready.wait(2000));
        QCOMPARE(ready.first().at(1).toULongLong(), token);
        QCOMPARE(barsAt(ready, 0).size(), 10);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(other.requests().size(), moved ? 1 : 0);
        QCOMPARE(server->connectionCount(), 1);
    }

    void dropCachedBarsForgetsTwoKeys()
    {
        mdc->requestBars(monthView, QStringLiteral("600000"), 4, 3000, 0, PeriodMonth, 51);
        loadDays(420);
        QVERIFY(mdc->hasCachedBars(QStringLiteral("d:600000:7:51")));
        mdc->dropCachedBars(QStringLiteral("SH600000"), 4, PeriodDay, 51);
        QVERIFY(!mdc->hasCachedBars(QStringLiteral("d:600000:5:51")));
        QVERIFY(!mdc->hasCachedBars(QStringLiteral("n:600000:4:51")));
        QVERIFY(mdc->hasCachedBars(QStringLiteral("d:600000:7:51")));
        loadDays(420);
        QCOMPARE(server->requests().size(), 2);
    }

    void serverEndpointFallbacks_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("usedHost");
        QTest::addColumn<int>("usedPort");
        // Ports that cannot be used give the configured bar port (Server/barport).
        const int configured = configuredPort.port();
        QTest::newRow("port 0") << "127.0.0.2" << 0 << "127.0.0.2" << configured;
        QTest::newRow("port 65535") << "127.0.0.2" << 65535 << "127.0.0.2" << configured;
        QTest::newRow("empty host") << "" << int(givenPort.port()) << "127.0.0.1" << int(givenPort.port());
    }
    void serverEndpointFallbacks()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, usedHost);
        QFETCH(int, usedPort);
        serverEndpoints.barPort = configuredPort.port();
        mdc->setServer(host, port);
        QCOMPARE(mdc->serverHost(), usedHost);
        QCOMPARE(mdc->serverPort(), usedPort);
        serverEndpoints = ServerEndpoints();
    }

    // One range for a port: the bar port the settings take is the one the
    // bar client and the data centre dial; one they refuse leaves the
    // default, dialled alike. (Checked without dialling: the ports are not
    // held.)
    void barPortOfTheSettingsIsDialled_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("port");
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("65534") << "65534" << 65534;
        QTest::newRow("65535 refused") << "65535" << int(MarketDataCenter::DefaultPort);
        QTest::newRow("0 refused") << "0" << int(MarketDataCenter::DefaultPort);
        QTest::newRow("70000 refused") << "70000" << int(MarketDataCenter::DefaultPort);
    }
    void barPortOfTheSettingsIsDialled()
    {
        QFETCH(QString, value);
        QFETCH(int, port);
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("config_trade.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Server/barport"), value);
        DebugCapture debug;
        serverEndpoints = readServerEndpoints(settings);
        const bool refused = debug.contains(QStringLiteral("Server/barport ="));
        const int taken = serverEndpoints.barPort;
        const int beforeLogin = NetClient::configuredBarPort();
        MarketDataCenter::resetInstance();
        mdc = MarketDataCenter::instance();
        const int centre = mdc->serverPort();
        serverEndpoints = ServerEndpoints();
        QCOMPARE(taken, port);
        QCOMPARE(refused, port == MarketDataCenter::DefaultPort);
        QCOMPARE(beforeLogin, taken);
        QCOMPARE(centre, taken);
        QVERIFY(isServerPort(taken));
    }

    // Until the login names the server, requests go to 127.0.0.1 on the
    // configured bar port, not on the built-in one.
    void unsetServerUsesTheConfiguredBarPort()
    {
        MarketDataCenter::resetInstance();
        serverEndpoints.barPort = server->port();
        mdc = MarketDataCenter::instance();
        mdc->setInFlightTimeout(30000);
        QCOMPARE(mdc->serverPort(), int(server->port()));
        QSignalSpy ready(mdc, &MarketDataCenter::barsReady);
        mdc->requestBars(dayView, QStringLiteral("SH600000"), 4, 10, 0, PeriodDay, 51);
        const bool answered = ready.wait(10000);
        serverEndpoints = ServerEndpoints();
        QVERIFY(answered);
        QCOMPARE(server->requests().size(), 1);
    }
};
KELVANE_TEST(MarketDataCenterTest)

#include "tst_marketdatacenter.moc"
