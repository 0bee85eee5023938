/*
 * Drives RealStockData end to end against a fake Stock.dll and checks what it asks for, what it
 * delivers and what it leaves in shared globals. Most tests start a worker, switch the channel on
 * with askdata mode 1, issue requestChartData calls, then compare the request strings the library
 * recorded. Answers travel the other way: fired or scripted in the fake, parsed by the channel and
 * received as signals on the test thread. Because request records, flags and clocks are global,
 * init resets them before each test and cleanup stops the thread before freeing what it uses.
 */
#include "testmain.h"

#include "chartwjfrealtimeclient.h"
#include "clock.h"
#include "fakestockdllcontrol.h"
#include "globals.h"
#include "realstockdata.h"
#include "wjfanswerbuilder.h"
#include "wjftestutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// requestsSoFar drops whatever begins with this text, so a request that a test wants to see must
// not start with it.
const QString marker = QStringLiteral("股票数据?请求=标记");

// Builds the full text the library should receive, so tests can compare whole strings. Kind and
// code go in through one arg call, which keeps a percent sign in either from being taken as a
// placeholder; count and number then fill the two that remain.
QString barRequest(const QString &kind, const QString &code, int count, int number)
{
    return QStringLiteral("股票数据?请求=%1&代码=%2&数量=%3&复权=0&等待=2000&编号=%4")
        .arg(kind, code)
        .arg(count)
        .arg(number);
}

// Text as the library passes it: two bytes per UTF-16 unit plus a two-byte terminator, so "x"
// becomes 4 bytes.
QByteArray utf16Bytes(const QString &text)
{
    // The constructor copies the bytes, so the result does not depend on text staying alive.
    QByteArray out(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    out.append(2, '\0');
    return out;
}

} // namespace

// The channel as the program runs it: a worker on a thread of its own that
// loads the stand-in library from quoteDriverDirPath.
class WjfChannelTest : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Null when a test started no worker; cleanup relies on that.
    QThread *m_thread = nullptr;
    // Held as a raw pointer because it may only be deleted once its thread has finished.
    RealStockData *m_worker = nullptr;
    std::unique_ptr<FakeStockDll> m_fake;
    // Counted on the test thread through a queued signal, so it lags behind the worker; tests wait
    // for it with QTRY_COMPARE.
    int m_ready = 0;
    QStringList m_failures;

    // Installs the stand-in (unless told not to) and starts a worker.
    void startWorker(bool install = true, bool withStop = true)
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Has to be set before askdata, which is when the worker looks for the library.
        quoteDriverDirPath = m_dir->path();
        if (install) {
            const QString path = FakeStockDll::install(m_dir->path(), withStop);
            QVERIFY(!path.isEmpty());
            m_fake = std::make_unique<FakeStockDll>(path);
            QVERIFY(m_fake->isValid());
            // Clears what the fake recorded, so start counts and requests belong to this worker
            // alone.
            m_fake->reset();
        }
        // Created without a parent, since Qt refuses to move an object that has one to another
        // thread.
        m_worker = new RealStockData;
        m_thread = new QThread;
        m_worker->moveToThread(m_thread);
        m_thread->start();
        realStockDataWorker = m_worker;
        // Passing this as the context makes the lambda run on the test thread, so the counter and
        // the failure list need no lock.
        connect(m_worker, &RealStockData::wjfConnectionReady, this, [this] { ++m_ready; });
        connect(m_worker, &RealStockData::wjfConnectionFailed, this, [this](const QString &why) { m_failures << why; });
    }
    // Runs askdata on the worker's thread and waits for it.
    void askdata(const QString &request, int mode)
    {
        // The blocking call returns once askdata has finished. It would deadlock if the worker
        // lived on the calling thread, and it needs the worker's event loop running, so
        // startWorker must come first.
        QVERIFY(QMetaObject::invokeMethod(m_worker, "askdata", Qt::BlockingQueuedConnection,
                                          Q_ARG(QString, request), Q_ARG(int, mode)));
        // Signals emitted during the call are waiting in this thread's queue; this delivers them
        // before the caller checks results.
        QCoreApplication::processEvents();
    }
    // Every request the library got, once the worker has drained its queue
    // (a marker request sent last has arrived).
    QStringList requestsSoFar()
    {
        // The number keeps growing across calls and tests. With a fixed marker, a second call in
        // one test would find the earlier one and return before the queue had drained.
        static int markers = 0;
        const QString mark = marker + QStringLiteral("&编号=") + QString::number(++markers);
        postStockDllRequest(mark);
        // QTRY_VERIFY expands to a plain return, which is not allowed in a function returning a
        // list, hence the void lambda. On a timeout the failure is recorded and the function still
        // returns what has arrived.
        [&] { QTRY_VERIFY(m_fake->requests().contains(mark)); }();
        QStringList r;
        // The initialisation request stays in the result, so one chart request after a start gives
        // a size of 2.
        for (const QString &request : m_fake->requests())
            if (!request.startsWith(marker))
                r << request;
        return r;
    }

private slots:
    // Qt Test runs this before each test and each data row, which is why request numbers can be
    // expected to begin at 90001 every time.
    void init()
    {
        WjfTest::resetChannel(false);
        WjfTest::loadSmallTable();
        m_ready = 0;
        m_failures.clear();
    }
    void cleanup()
    {
        // The thread must have ended before the worker is deleted from here; otherwise it could
        // still be handling an event on the object.
        if (m_thread) {
            m_thread->quit();
            m_thread->wait();
        }
        delete m_worker;
        delete m_thread;
        m_worker = nullptr;
        m_thread = nullptr;
        // The fake goes before the directory that holds its library file.
        m_fake.reset();
        m_dir.reset();
        // Keeps a time pinned by one test from carrying over into the next.
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
    }

    void initialisationSendsInitFirstAndStartsOnce()
    {
        startWorker();
        askdata(QString(), 1);
        QTRY_COMPARE(m_ready, 1);
        QVERIFY(stockDllRunning);
        QVERIFY(stockDllInitialized);
        QVERIFY(isStockDllReady());
        QCOMPARE(m_fake->startCount(), 1);

        // A count of -1 asks for the default, which is 420 bars for both of these periods.
        requestChartData(QStringLiteral("SH600000"), QStringLiteral("1d"), false, QStringLiteral("chart_history"), -1);
        requestChartData(QStringLiteral("SZ000001"), QStringLiteral("1m"), false, QStringLiteral("chart_history"), -1);
        // The whole list is compared, so the order counts too: initialisation goes out with number
        // -1 ahead of the first chart request.
        QCOMPARE(requestsSoFar(),
                 QStringList({QStringLiteral("股票数据?请求=初始化&来源=自定义&编号=-1"),
                              barRequest(QStringLiteral("日线"), QStringLiteral("SH600000"), 420, 90001),
                              barRequest(QStringLiteral("1分钟线"), QStringLiteral("SZ000001"), 420, 90002)}));

        // Paused and switched on again: no second start, ready once more.
        askdata(QString(), 2);
        QVERIFY(!stockDllRunning);
        QVERIFY(!isStockDllReady());
        askdata(QString(), 1);
        // Ready is announced again on resuming although Start is not called a second time.
        QTRY_COMPARE(m_ready, 2);
        QCOMPARE(m_fake->startCount(), 1);
        QVERIFY(isStockDllReady());
    }

    void failuresLeaveTheChannelOff_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("reason"); // told the window, which waits otherwise
        QTest::newRow("no file") << 0 << "Failed to find Stock.dll:" << false << "找不到 Stock.dll";
        QTest::newRow("not a library") << 1 << "Failed to load Stock.dll:" << false << "无法加载 Stock.dll";
        QTest::newRow("no Stop export") << 2 << "Failed to get function pointers" << false << "缺少接口函数";
        // The only row where running stays true: the library was loaded and its entries resolved,
        // but it refused to initialise. Readiness therefore cannot be judged from stockDllRunning
        // alone.
        QTest::newRow("Start returns 0") << 3 << "初始化失败" << true << "Stock.dll 初始化失败";
    }
    void failuresLeaveTheChannelOff()
    {
        QFETCH(int, setup);
        QFETCH(QString, line);
        QFETCH(bool, running);
        QFETCH(QString, reason);
        // Rows 2 and 3 install the fake, and row 2 leaves out its Stop export. Rows 0 and 1
        // install nothing, so m_fake stays null there.
        startWorker(setup >= 2, setup != 2);
        // Written after startWorker, which creates the directory, and before askdata, which loads
        // from it. Leaving the block closes the file, so its contents are on disk by then.
        if (setup == 1) {
            QFile junk(m_dir->filePath(QStringLiteral("Stock.dll")));
            QVERIFY(junk.open(QIODevice::WriteOnly));
            junk.write("not a library");
        }
        if (setup == 3)
            m_fake->setStartResult(0);
        // Set beforehand so the check below can tell whether it was cleared: it survives in rows 0
        // and 1, which never get as far as resolving entries.
        realStockData->financeLoaded = true;

        DebugCapture debug;
        askdata(QString(), 1);
        QVERIFY2(debug.contains(line), qPrintable(debug.all().join(QLatin1Char('\n'))));
        QCOMPARE(bool(stockDllRunning), running);
        QVERIFY(!stockDllInitialized);
        QVERIFY(!isStockDllReady());
        QCOMPARE(m_ready, 0);
        QTRY_COMPARE(m_failures.size(), 1);
        QVERIFY2(m_failures.first().startsWith(QStringLiteral("行情接口启动失败：")), qPrintable(m_failures.first()));
        QVERIFY2(m_failures.first().contains(reason), qPrintable(m_failures.first()));
        // Resolving the entries, even in vain, forgets the finance answer.
        QCOMPARE(bool(realStockData->financeLoaded), setup < 2);

        // A request made while the channel is off must leave no record; a record would make a
        // later identical request look like a repeat. Even the forced flag does not change this.
        requestChartData(QStringLiteral("SH600000"), QStringLiteral("1d"), true, QString(), -1);
        QVERIFY(chartDataRequestTimes.isEmpty());
        if (setup == 3)
            QCOMPARE(m_fake->requests(), QStringList()); // never asked
    }

    void identicalRequestsWithinFiveSecondsMerge()
    {
        startWorker();
        askdata(QString(), 1);
        const qint64 m0 = 5000000;
        Clock::pinMonotonic(m0);
        const QString code = QStringLiteral("SH600000");
        // 15-minute bars are built from 5-minute ones, three to a bar, so the default 420 becomes
        // 1260 and the key reads SH600000|5m|1260.
        requestChartData(code, QStringLiteral("15m"), false, QStringLiteral("chart_history"), -1);
        // Same code, source period and count, so nothing new is sent; the second consumer is only
        // added to the existing entry.
        requestChartData(code, QStringLiteral("15m"), false, QStringLiteral("chart_load_more"), -1);
        {
            // The lock ends with this block, before requestChartData works on the same records
            // again.
            QMutexLocker lock(&chartRequestMutex);
            const ChartRequestEntry e = chartDataRequestTimes.value(QStringLiteral("SH600000|5m|1260"));
            QCOMPARE(e.count, 1260);
            QCOMPARE(e.sourcePeriod, QStringLiteral("5m"));
            QCOMPARE(e.consumerKeys, (QSet<QString>{QStringLiteral("chart_history"), QStringLiteral("chart_load_more")}));
            QCOMPARE(e.time, m0);
            QCOMPARE(pendingSourcePeriods.value(code), QSet<QString>{QStringLiteral("5m")});
        }
        // One millisecond short of the limit still merges: the list holds the initialisation and
        // one bar request.
        Clock::pinMonotonic(m0 + 4999);
        requestChartData(code, QStringLiteral("15m"), false, QString(), -1);
        QCOMPARE(requestsSoFar().size(), 2);

        // The limit itself is already outside the window, so a repeat at exactly 5000 ms goes out.
        Clock::pinMonotonic(m0 + 5000);
        requestChartData(code, QStringLiteral("15m"), false, QString(), -1);
        // Sent in the same instant as the previous one, because the forced flag skips merging.
        requestChartData(code, QStringLiteral("15m"), true, QString(), -1);
        const QStringList sent = requestsSoFar();
        QCOMPARE(sent.size(), 4);
        // Consecutive numbers show that merged requests do not use one up.
        QCOMPARE(sent.at(1), barRequest(QStringLiteral("5分钟线"), code, 1260, 90001));
        QCOMPARE(sent.at(2), barRequest(QStringLiteral("5分钟线"), code, 1260, 90002));
        QCOMPARE(sent.at(3), barRequest(QStringLiteral("5分钟线"), code, 1260, 90003));

        clearChartDataRequests();
        QVERIFY(chartDataRequestTimes.isEmpty());
    }

    // The five seconds are timed on the monotonic clock: a wall clock set
    // back does not hold every reload of the chart until it catches up, one
    // set forward does not let a repeat through at once.
    void requestMergeIgnoresWallClockSteps_data()
    {
        QTest::addColumn<int>("wallStepSecs");
        QTest::addColumn<int>("laterMs");
        // Counts include the initialisation, so 3 means both chart requests went out and 2 means
        // the second was merged. Judged by wall time, the rows would swap: an hour back looks like
        // no time passed, an hour forward like long expired.
        QTest::addColumn<int>("sent");
        QTest::newRow("wall clock back 1 h, 5 s later: sent again") << -3600 << 5000 << 3;
        QTest::newRow("wall clock forward 1 h, 1 s later: merged") << 3600 << 1000 << 2;
    }
    void requestMergeIgnoresWallClockSteps()
    {
        QFETCH(int, wallStepSecs);
        QFETCH(int, laterMs);
        QFETCH(int, sent);
        startWorker();
        askdata(QString(), 1);
        const QDateTime t0(QDate(2024, 3, 8), QTime(10, 0));
        const qint64 m0 = 5000000;
        Clock::pin(t0);
        Clock::pinMonotonic(m0);
        const QString code = QStringLiteral("SH600000");
        requestChartData(code, QStringLiteral("1d"), false, QStringLiteral("chart_history"), -1);
        QCOMPARE(requestsSoFar().size(), 2); // the start and the request
        Clock::pin(t0.addSecs(wallStepSecs));
        Clock::pinMonotonic(m0 + laterMs);
        requestChartData(code, QStringLiteral("1d"), false, QStringLiteral("chart_history"), -1);
        QCOMPARE(requestsSoFar().size(), sent);
    }

    void codesPeriodsAndCounts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("count");
        // The key and the request can name the same index differently: the key uses the program's
        // code, the request the one the library expects.
        QTest::addColumn<QString>("key");     // empty: nothing is sent
        QTest::addColumn<QString>("request"); // without the number
        QTest::newRow("SH000001 keyed SH999999, asked SH000001")
            << "SH000001" << "1d" << -1 << "SH999999|1d|420" << "请求=日线&代码=SH000001&数量=420";
        QTest::newRow("SH399300 asked SZ399300")
            << "SH399300" << "5m" << -1 << "SH399300|5m|420" << "请求=5分钟线&代码=SZ399300&数量=420";
        // A count of 0 also means the default. An hour takes twelve 5-minute bars, so 420 becomes
        // 5040.
        QTest::newRow("SZ399905 keyed SH399905") << "SZ399905" << "60m" << 0 << "SH399905|5m|5040"
                                                  << "请求=5分钟线&代码=SZ399905&数量=5040";
        // Code and period are trimmed and case is ignored; a week takes five daily bars, giving
        // 2100.
        QTest::newRow("lower case, spaces, week") << " sh600000 " << " 1W " << -1 << "SH600000|1d|2100"
                                                   << "请求=日线&代码=SH600000&数量=2100";
        QTest::newRow("count 1 sent as 1") << "SZ300750" << "1m" << 1 << "SZ300750|1m|1"
                                           << "请求=1分钟线&代码=SZ300750&数量=1";
        QTest::newRow("unknown period") << "SH600000" << "2m" << -1 << "" << "";
        // The code is pasted into a text of name=value pairs, so an ampersand in it would add a
        // second count.
        QTest::newRow("code adding a parameter") << "SH600000&数量=1" << "1d" << -1 << "" << "";
        QTest::newRow("code of another market") << "BJ830000" << "1d" << -1 << "" << "";
        QTest::newRow("bare code") << "600000" << "1d" << -1 << "" << "";
    }
    void codesPeriodsAndCounts()
    {
        QFETCH(QString, code);
        QFETCH(QString, period);
        QFETCH(int, count);
        QFETCH(QString, key);
        QFETCH(QString, request);
        startWorker();
        askdata(QString(), 1);
        requestChartData(code, period, false, QString(), count);
        // Skips the initialisation request.
        const QStringList sent = requestsSoFar().mid(1);
        if (key.isEmpty()) {
            QCOMPARE(sent, QStringList());
            QVERIFY(chartDataRequestTimes.isEmpty());
            // A refused request does not use up a number either.
            QCOMPARE(stockDllRequestNumber.load(), 90000);
            return;
        }
        QCOMPARE(chartDataRequestTimes.keys(), QStringList{key});
        QCOMPARE(sent.size(), 1);
        // Including the field that follows the count fixes where the number ends, so 4200 would
        // not pass for 420.
        QVERIFY2(sent.first().contains(QStringLiteral("股票数据?") + request + QStringLiteral("&复权=0")),
                 qPrintable(sent.first()));
    }

    // A message from the library's own thread reaches receivers on the GUI
    // thread as a queued delivery.
    void callbackFromTheLibraryThreadIsQueued()
    {
        startWorker();
        askdata(QString(), 1);
        // Atomic because it is written on the library's thread and read on this one.
        std::atomic<QThread *> emitter{nullptr};
        QThread *received = nullptr;
        QStringList keys;
        QObject direct;
        QObject queued;
        // A direct connection runs in the emitting thread, which is how the test learns where the
        // signal came from.
        connect(realStockData, &RealStockData::chartQuoteUpdated, &direct,
                [&] { emitter = QThread::currentThread(); }, Qt::DirectConnection);
        // The receiver lives on this thread, so the default connection type queues the call when
        // the signal comes from another.
        connect(realStockData, &RealStockData::chartQuoteUpdated, &queued,
                [&](const QString &key) {
                    received = QThread::currentThread();
                    keys << key;
                });

        WjfAnswerBuilder::Quote q;
        q.code = QStringLiteral("SH600000");
        q.price = 10.5f;
        q.preclose = 10.f;
        const QByteArray answer = WjfAnswerBuilder(QStringLiteral("实时数据")).quote(q).bytes();
        // The emitter is read straight afterwards, so fire must not return before the callback has
        // run.
        QCOMPARE(m_fake->fire(QStringLiteral("股票数据"), answer), 1);
        QVERIFY(emitter.load() != nullptr);
        QVERIFY(emitter.load() != QThread::currentThread());
        QVERIFY(emitter.load() != m_thread);
        QCOMPARE(keys, QStringList()); // not yet: it waits in the GUI thread's queue
        QTRY_COMPARE(keys, QStringList{QStringLiteral("SH600000")});
        QCOMPARE(received, QThread::currentThread());
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("600000")).currentPrice, 10.5f);

        // Paused: the library's messages change nothing.
        askdata(QString(), 2);
        q.price = 10.8f;
        // A paused channel still answers the library with 1; only the price and the signal are
        // held back.
        QCOMPARE(m_fake->fire(QStringLiteral("股票数据"), WjfAnswerBuilder(QStringLiteral("实时数据")).quote(q).bytes()), 1);
        QCoreApplication::processEvents();
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("600000")).currentPrice, 10.5f);
        QCOMPARE(keys.size(), 1);
    }

    // Asked on the worker thread, answered in the buffer or through the
    // callback: bars reach the GUI thread and the request is settled.
    void barAnswersReachTheCharts()
    {
        startWorker();
        askdata(QString(), 1);
        const QByteArray day = WjfAnswerBuilder(QStringLiteral("日线"))
                                   .code(QStringLiteral("SH000001"))
                                   .bar({WjfTest::epoch(2024, 3, 8, 0, 0), 1, 2, 0.5f, 1.5f, 12345678.f, 9.f})
                                   .bytes();
        const QByteArray five = WjfAnswerBuilder(QStringLiteral("5分钟线"))
                                    .code(QStringLiteral("SH600000"))
                                    .bar({WjfTest::epoch(2024, 3, 8, 10, 5), 1, 2, 0.5f, 1.5f, 100.f, 9.f})
                                    .bytes();
        // Both answers are scripted before the requests that trigger them. The two calls differ in
        // the last argument, so both ways of answering are covered.
        m_fake->script(QStringLiteral("代码=SH000001"), day);
        m_fake->script(QStringLiteral("代码=SH600000"), five, true);

        QObject receiver;
        QStringList got;
        QVector<KLineList> bars;
        connect(realStockData, &RealStockData::chartHistoryReady, &receiver,
                [&](const QString &code, const QString &period, bool isIndex, const KLineList &b) {
                    got << code + QLatin1Char(' ') + period + QLatin1Char(' ') + QString::number(isIndex);
                    bars << b;
                });
        requestChartData(QStringLiteral("SH000001"), QStringLiteral("1d"), false, QString(), -1);
        requestChartData(QStringLiteral("SH600000"), QStringLiteral("15m"), false, QString(), -1);
        QTRY_COMPARE(got.size(), 2);
        // The index arrives under its program code SH999999 with the index flag set, and the
        // 15-minute request yields its 5-minute source bars; grouping them is left to the
        // receiver.
        QCOMPARE(got, QStringList({QStringLiteral("SH999999 1d 1"), QStringLiteral("SH600000 5m 0")}));
        // The volume is divided by 100 and the fraction cut: 12345678 becomes 123456. The input is
        // below 2^24, so the float holds it exactly.
        QCOMPARE(bars.at(0).at(0).volume, qint64(123456));
        QCOMPARE(bars.at(1).at(0).timeKey, qint64(1147667037));
        QMutexLocker lock(&chartRequestMutex);
        // A settled request leaves neither a merge record nor a pending period, so the same bars
        // can be asked for again at once.
        QVERIFY(chartDataRequestTimes.isEmpty());
        QVERIFY(pendingSourcePeriods.isEmpty());
    }

    void companionProgramFromTheProgramFolder()
    {
        startWorker();
        m_worker->setCompanionTimeout(5000);
        const QString exe = QDir(appDirPath).filePath(QStringLiteral("Stock.exe"));
        // The program folder outlasts a test, so a leftover file would spoil the case where there
        // is none.
        QFile::remove(exe);
        {
            DebugCapture debug;
            askdata(QString(), 0);
            QVERIFY(debug.contains(QStringLiteral("Error: Failed to start the external exe file.")));
            // A companion that cannot be started is logged but does not stop the channel from
            // coming up.
            QTRY_COMPARE(m_ready, 1); // goes on to initialise
        }
#ifndef Q_OS_WIN
        // Only where a shell script can pass as an executable whatever its extension; Windows
        // would not run it.
        QFile script(exe);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho started\necho warned >&2\n");
        // Must be closed before it is run: the text has to be on disk, and Linux refuses to
        // execute a file still open for writing.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        DebugCapture debug;
        askdata(QString(), 0);
        QVERIFY2(debug.contains(QStringLiteral("Standard Output: started")), qPrintable(debug.all().join(QLatin1Char('\n'))));
        QVERIFY(debug.contains(QStringLiteral("Standard Error: warned")));
        // Ready is announced a second time, yet the library was started only once.
        QTRY_COMPARE(m_ready, 2);
        QCOMPARE(m_fake->startCount(), 1);
        QFile::remove(exe);
#endif
    }

    void libraryMessagesAreLogged()
    {
        // The callback is called directly here, without a worker; this flag is what makes it take
        // messages.
        stockDllRunning = true;
        DebugCapture debug;
        // The length is in bytes and includes the terminator: 14 characters give 28 + 2 = 30. The
        // log gets a fixed notice in place of the message text.
        QCOMPARE(onStockDllMessage(u"内部指令", utf16Bytes(QStringLiteral("重新载入 Stock.dll")).constData(), 30), 1);
        QCOMPARE(onStockDllMessage(u"提示信息", utf16Bytes(QStringLiteral("连接成功")).constData(), 10), 1);
        // The length bounds the text even without its NUL in reach.
        QCOMPARE(onStockDllMessage(u"无效请求", utf16Bytes(QStringLiteral("不完整的文字")).constData(), 4), 1);
        QCOMPARE(debug.all(), QStringList({QStringLiteral("Stock.dll 有升级，需要重启程序后生效."),
                                           QStringLiteral("连接成功"), QStringLiteral("不完")}));
        stockDllRunning = false;
        // With the flag off the message is dropped, though the return value stays 1.
        QCOMPARE(onStockDllMessage(u"提示信息", utf16Bytes(QStringLiteral("x")).constData(), 4), 1);
        QCOMPARE(debug.all().size(), 3);
    }

    void convertsEveryStocksFiveMinuteFile()
    {
        const QString data = dataDirPath();
        QVERIFY(QDir(data).mkpath(QStringLiteral("SH/Min5")));
        QVERIFY(QDir(data).mkpath(QStringLiteral("SH/Min15")));
        // Created so that the missing SZ output checked below comes from the missing input and not
        // from a missing folder.
        QVERIFY(QDir(data).mkpath(QStringLiteral("SZ/Min15")));
        QFile in(data + QStringLiteral("/SH/Min5/SH600000.lc5"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        // Three records of 32 bytes, just enough for one 15-minute bar, so the output is expected
        // to be 32 bytes long.
        in.write(QByteArray(3 * 32, '\1'));
        in.close();
        {
            // Puts a stock with an empty code at the front of the list. The conversion must report
            // it and carry on with those behind it.
            QWriteLocker lock(&stockTableLock);
            Stock &blank = stockMap[QString()];
            stockList.insert(stockList.begin(), &blank);
        }
        // Stays on this thread, so askdata can be called directly and has finished when it
        // returns.
        RealStockData converter;
        DebugCapture debug;
        converter.askdata(QString(), 4);
        QVERIFY(debug.contains(QStringLiteral("列表有问题")));
        QCOMPARE(QFileInfo(data + QStringLiteral("/SH/Min15/SH600000.t15")).size(), qint64(32));
        QCOMPARE(converter.conversionBars.size(), 3);
        QVERIFY(!QFile::exists(data + QStringLiteral("/SZ/Min15/SZ000001.t15"))); // no input
        // A code naming anything but one stock's file is refused.
        converter.convertMin5ToMin15(QStringLiteral("SH/../SH600000"));
        // Still 3: the refused code neither added bars nor cleared those already read.
        QCOMPARE(converter.conversionBars.size(), 3);
    }

    void chartClientRegistersTheBarTypes()
    {
        ChartWjfRealtimeClient *client = ChartWjfRealtimeClient::instance();
        QVERIFY(client);
        // Being a child of the application object, the single instance is deleted along with it.
        QCOMPARE(client->parent(), QCoreApplication::instance());
        QCOMPARE(ChartWjfRealtimeClient::instance(), client);
        // Looked up by name, since a queued signal can only carry argument types registered under
        // the spelling its signature uses.
        QVERIFY(QMetaType::type("ChartShow::KLineData") != QMetaType::UnknownType);
        QVERIFY(QMetaType::type("QVector<ChartShow::KLineData>") != QMetaType::UnknownType);
    }
};
KELVANE_TEST(WjfChannelTest)

#include "tst_realstockdata.moc"
