#include "testmain.h"

#include "datafile.h"
#include "realpricemodel.h"
#include "stocktable.h"
#include "stocktablenotifier.h"
#include "storetestutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Spins the event loop until pred holds or five seconds pass.
template <typename Pred>
bool waitFor(Pred pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents();
        QThread::yieldCurrentThread();
    }
    return true;
}

// Stops and joins the threads when the test leaves, on every path: a failed
// check returns from the middle of the test while the threads still use its
// locals. Declare it after everything the threads touch.
class ThreadsJoiner
{
public:
    ThreadsJoiner(std::atomic<bool> &stop, std::initializer_list<QThread *> threads)
        : m_stop(stop)
        , m_threads(threads)
    {
    }
    ~ThreadsJoiner()
    {
        m_stop = true;
        for (QThread *t : m_threads)
            t->wait();
    }

private:
    std::atomic<bool> &m_stop;
    std::vector<QThread *> m_threads;
};

QString stockCode(int n)
{
    return QStringLiteral("60%1").arg(1000 + n, 4, 10, QLatin1Char('0'));
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class StockTableConcurrencyTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_path = openFreshStockDb();
        QVERIFY(!m_path.isEmpty());
        QVector<StockDbFixture::Row> more;
        for (int i = 0; i < 400; ++i) {
            StockDbFixture::Row r;
            r.id = 100 + i;
            r.code = stockCode(i);
            r.name = QStringLiteral("股票%1").arg(i);
            r.price = 5.f + i % 50;
            r.inc = float(i % 21) - 10.f;
            r.industry = QStringLiteral("行业%1").arg(i % 7);
            more << r;
        }
        QVERIFY(StockDbFixture::addRows(m_path, more));
        StockSqlMng().loadStocks();
    }
    void cleanup()
    {
        for (StockPtrList &list : fightLists)
            list.clear();
        for (StockPtrList &list : modelWindowStocks)
            list.clear();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    // Holders keep the pointers they took (the monitor lists, a model
    // window, a table model, a worker thread) while the table is reloaded
    // again and again with codes leaving, coming back, new codes and moved
    // ids, and a quote-like writer runs. Under AddressSanitizer any touch of
    // a freed record fails the run.
    void holdersKeepTheirRecordsAcrossReloads()
    {
        StockSqlMng store;
        // Monitor lists from tactics.txt, a model window from a pool file.
        QVERIFY(putFile(appDirPath + "/data/tactics.txt", "1,100,101,102\n3,150\n\n399\n"));
        DataFile::readTactics();
        QVERIFY(DataFile::writePoolFile(QStringLiteral("%1,2,110|%2,3,111|600000,1,1")
                                            .arg(stockCode(10), stockCode(11)),
                                        QStringLiteral("2024-05-10"), QStringLiteral("m1")));
        DataFile::readPoolFile(QStringLiteral("2024-05-10"), QStringLiteral("m1"), 1);
        QCOMPARE(fightLists[0].size(), size_t(4));
        QCOMPARE(modelWindowStocks[0].size(), size_t(3));
        RealPriceModel model;
        model.setRows(stockList);
        QVERIFY(model.rowCount() > 400);

        const std::array<StockPtrList, 4> monitorBefore = fightLists;
        const StockPtrList windowBefore = modelWindowStocks[0];
        const StockPtrList everyRecord = stockList;
        Stock *const moving = &stockMap.at(QStringLiteral("600000"));

        std::atomic<bool> stop{false};
        std::atomic<bool> inconsistent{false};
        std::atomic<int> reads{0};
        std::atomic<int> writes{0};
        // The worker takes its pointers once and never again.
        std::unique_ptr<QThread> reader(QThread::create([&] {
            StockPtrList held;
            {
                QReadLocker lock(&stockTableLock);
                held = stockList;
            }
            while (!stop.load()) {
                QReadLocker lock(&stockTableLock);
                double sum = 0;
                for (const Stock *s : held)
                    sum += double(s->currentPrice) + s->name.size() + s->minutePoints.size();
                for (qint32 id = 0; id < qint32(stockIdTable.size()); ++id) {
                    const Stock *s = stockOfId(id);
                    if (s && (s->id != id || s->retired || &stockMap.at(s->code) != s))
                        inconsistent = true;
                }
                if (sum < 0)
                    inconsistent = true;
                ++reads;
            }
        }));
        std::unique_ptr<QThread> writer(QThread::create([&] {
            int tick = 0;
            while (!stop.load()) {
                QWriteLocker lock(&stockTableLock);
                for (Stock *s : stockList) {
                    s->inc += 0.01f;
                    s->currentPrice = s->price * (1.f + s->inc / 100.f);
                    s->name = QStringLiteral("股票%1").arg(tick % 10);
                    if (s->minutePoints.size() < 4)
                        s->minutePoints.append({QStringLiteral("09:31"), s->currentPrice, 1.f});
                }
                if (Stock *index = defaultIndexCodes(60001 + tick % 8))
                    index->enter_time += 1;
                ++tick;
                ++writes;
                lock.unlock();
                QThread::usleep(300); // frames come apart, as on the wire
            }
        }));
        ThreadsJoiner joiner(stop, {reader.get(), writer.get()});
        reader->start();
        writer->start();

        for (int round = 0; round < 24; ++round) {
            // A band of codes leaves, the band of the round before returns,
            // a new code is listed and 600000 moves to another id.
            const int band = 100 + (round % 4) * 50;
            const int back = 100 + ((round + 3) % 4) * 50;
            QVERIFY(StockDbFixture::exec(
                m_path, QStringLiteral("UPDATE stockinfo SET name = '股票' || id WHERE id BETWEEN %1 AND %2")
                            .arg(back)
                            .arg(back + 39)));
            QVERIFY(StockDbFixture::exec(
                m_path, QStringLiteral("UPDATE stockinfo SET name = '-' WHERE id BETWEEN %1 AND %2")
                            .arg(band)
                            .arg(band + 39)));
            QVERIFY(StockDbFixture::exec(
                m_path, QStringLiteral("INSERT INTO stockinfo (id, code, name, price) "
                                       "VALUES (%1, '%2', '新股%1', 8)")
                            .arg(1000 + round)
                            .arg(stockCode(500 + round))));
            QVERIFY(StockDbFixture::exec(
                m_path, QStringLiteral("UPDATE stockinfo SET id = %1 WHERE code = '600000'")
                            .arg(2000 + round)));
            store.loadStocks();
            const int readsBefore = reads.load();
            const int writesBefore = writes.load();
            // Each table is read and written before the next reload.
            QVERIFY(waitFor([&] { return reads.load() > readsBefore + 1 && writes.load() > writesBefore + 1; }));
        }
        stop = true;
        QVERIFY(reader->wait(5000));
        QVERIFY(writer->wait(5000));
        QVERIFY(!inconsistent.load());

        // Every pointer held is the record of its code, live or retired.
        QCOMPARE(fightLists, monitorBefore);
        QCOMPARE(modelWindowStocks[0], windowBefore);
        int retired = 0;
        for (Stock *s : everyRecord) {
            if (s->retired) {
                QCOMPARE(retiredStock(s->code), s);
                QVERIFY(!stockMap.count(s->code));
                ++retired;
            } else {
                QCOMPARE(&stockMap.at(s->code), s);
            }
        }
        QCOMPARE(retired, 40); // the band of the last round
        QCOMPARE(stockMap.size() + retired, everyRecord.size() + 24);
        QVERIFY(stockMap.count(stockCode(523)));

        // The moved stock kept its record and carries its new id, which the
        // monitor list writes.
        QCOMPARE(moving->id, 2023);
        QCOMPARE(stockOfId(2023), moving);
        QCOMPARE(stockOfId(1), nullptr);
        QVERIFY(DataFile::writeTactics());
        QCOMPARE(fileBytes(appDirPath + "/data/tactics.txt"), "2023,100,101,102\n3,150\n\n399\n" + tacticsDayLines());

        // The model dropped the rows whose code left at any reload (the page
        // hands it new rows when it wants them back) and reads the rest.
        QCOMPARE(model.rows().size(), everyRecord.size() - 4 * 40);
        for (const Stock *s : model.rows())
            QVERIFY(!s->retired);
        QVERIFY(model.rowCount() > 200);
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                QVERIFY(model.data(model.index(r, c), Qt::DisplayRole).isValid());
        QCOMPARE(model.rows().front(), moving);
    }

    // A code that leaves and comes back keeps its record; a failed load
    // retires none, and changes no record.
    void retiredRecordsComeBack()
    {
        StockSqlMng store;
        Stock *const held = &stockMap.at(stockCode(7));
        Stock *const index = &indexMap.at(QStringLiteral("SH999999"));
        QVERIFY(StockDbFixture::exec(m_path, QStringLiteral("UPDATE stockinfo SET name = 'ST股票' WHERE id = 107")));
        store.loadStocks();
        {
            QReadLocker lock(&stockTableLock);
            QVERIFY(held->retired);
            QCOMPARE(stockMap.count(stockCode(7)), size_t(0));
            QCOMPARE(stockOfId(107), nullptr);
            for (const Stock *s : stockList)
                QVERIFY(s != held);
        }
        QVERIFY(StockDbFixture::exec(m_path, QStringLiteral("UPDATE stockinfo SET name = '回来了' WHERE id = 107")));
        store.loadStocks();
        QVERIFY(!held->retired);
        QCOMPARE(held->name, QStringLiteral("回来了"));
        QCOMPARE(stockOfId(107), held);

        QVERIFY(StockDbFixture::exec(m_path, QStringLiteral("ALTER TABLE stockinfo RENAME TO gone")));
        const size_t stocks = stockList.size();
        QVERIFY(!store.loadStocks());
        QCOMPARE(stockList.size(), stocks);
        QCOMPARE(stockOfId(107), held);
        QVERIFY(!held->retired && !index->retired);
        QVERIFY(StockDbFixture::exec(m_path, QStringLiteral("ALTER TABLE gone RENAME TO stockinfo")));
        QVERIFY(store.loadStocks());
        QCOMPARE(&stockMap.at(stockCode(7)), held);
        QCOMPARE(&indexMap.at(QStringLiteral("SH999999")), index);
        QVERIFY(!held->retired && !index->retired);
    }

    // Views hear of a reload on the GUI thread before the event loop runs
    // again, workers queued; pointers held stay the records of their codes.
    void holdersAreToldOfAReload()
    {
        StockSqlMng store;
        Stock *const held = &stockMap.at(QStringLiteral("600000"));
        int guiCalls = 0;
        float priceSeen = 0;
        QObject guiHolder;
        connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, &guiHolder, [&] {
            ++guiCalls;
            priceSeen = held->price;
        });

        QThread worker;
        QObject workerHolder;
        workerHolder.moveToThread(&worker);
        std::atomic<int> workerCalls{0};
        std::atomic<bool> workerSawNewPrice{false};
        connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, &workerHolder, [&] {
            QReadLocker lock(&stockTableLock);
            workerSawNewPrice = held->price == 12.5f;
            ++workerCalls;
        });
        worker.start();
        struct Quit
        {
            QThread &t;
            ~Quit()
            {
                t.quit();
                t.wait();
            }
        } quit{worker};

        QVERIFY(StockDbFixture::exec(m_path, QStringLiteral("UPDATE stockinfo SET price = 12.5 WHERE id = 1")));
        store.loadStocks();
        QCOMPARE(guiCalls, 1); // before the event loop runs again
        QCOMPARE(priceSeen, 12.5f);
        QCOMPARE(&stockMap.at(QStringLiteral("600000")), held);
        QVERIFY(waitFor([&] { return workerCalls.load() == 1; }));
        QVERIFY(workerSawNewPrice.load());
    }

private:
    QString m_path;
};
KELVANE_TEST(StockTableConcurrencyTest)

#include "tst_stocktableconcurrency.moc"
