#include "testmain.h"

#include "stocktable.h"
#include "stocktablenotifier.h"
#include "storetestutil.h"

#include <QElapsedTimer>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Spins the event loop until pred holds or two seconds pass.
template <typename Pred>
bool waitFor(Pred pred)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > 2000)
            return false;
        QCoreApplication::processEvents();
        QThread::yieldCurrentThread();
    }
    return true;
}

} // namespace

class StockTableConcurrencyTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString path = openFreshStockDb();
        QVERIFY(!path.isEmpty());
        QVector<StockDbFixture::Row> more;
        for (int i = 0; i < 400; ++i) {
            StockDbFixture::Row r;
            r.id = 100 + i;
            r.code = QStringLiteral("60%1").arg(1000 + i, 4, 10, QLatin1Char('0'));
            r.name = QStringLiteral("股票%1").arg(i);
            r.price = 5.f + i % 50;
            r.industry = QStringLiteral("行业%1").arg(i % 7);
            more << r;
        }
        QVERIFY(StockDbFixture::addRows(path, more));
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    // A reader that keeps pointers across lock releases, re-taking them when
    // the generation moves, and a quote-like writer, while the GUI thread
    // reloads the table again and again. Run under AddressSanitizer, any
    // touch of a freed record fails the run.
    void reloadWhileOtherThreadsReadAndWrite()
    {
        StockSqlMng store;
        store.loadStocks();

        std::atomic<bool> stop{false};
        std::atomic<bool> inconsistent{false};
        std::atomic<int> reads{0};
        std::atomic<int> writes{0};

        std::unique_ptr<QThread> reader(QThread::create([&] {
            quint64 generation = ~quint64(0);
            std::vector<Stock *> held;
            while (!stop.load()) {
                QReadLocker lock(&stockTableLock);
                if (generation != stockTableGeneration) {
                    held = stockList;
                    generation = stockTableGeneration;
                }
                double sum = 0;
                for (const Stock *s : held)
                    sum += double(s->currentPrice) + s->name.size() + s->minutePoints.size();
                for (qint32 id = 0; id < qint32(stockIdTable.size()); ++id) {
                    const Stock *s = stockOfId(id);
                    if (s && s->id != id && stockMap.at(s->code).id != s->id)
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
                Stock *index = defaultIndexCodes(60001 + tick % 8);
                if (index)
                    index->enter_time += 1;
                ++tick;
                ++writes;
                lock.unlock();
                QThread::usleep(300); // frames come apart, as on the wire
            }
        }));
        reader->start();
        writer->start();

        for (int round = 0; round < 40; ++round) {
            store.loadStocks();
            const int readsBefore = reads.load();
            const int writesBefore = writes.load();
            // Each table generation is read and written before the next reload.
            QVERIFY(waitFor([&] { return reads.load() > readsBefore + 1 && writes.load() > writesBefore + 1; }));
        }
        stop = true;
        QVERIFY(reader->wait(5000));
        QVERIFY(writer->wait(5000));
        QVERIFY(!inconsistent.load());
        QCOMPARE(stockList.size(), size_t(407));
        QCOMPARE(indexMap.size(), size_t(7));
    }

    // Holders on the GUI thread re-take their pointers when told; holders on
    // other threads get the news queued.
    void holdersAreToldOfAReload()
    {
        StockSqlMng store;
        store.loadStocks();
        const Stock *held = &stockMap.at(QStringLiteral("600000"));
        int guiCalls = 0;
        QObject guiHolder;
        connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, &guiHolder, [&] {
            ++guiCalls;
            held = &stockMap.at(QStringLiteral("600000"));
        });

        QThread worker;
        QObject workerHolder;
        workerHolder.moveToThread(&worker);
        std::atomic<int> workerCalls{0};
        std::atomic<bool> workerSawNewGeneration{false};
        const quint64 before = stockTableGeneration;
        connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, &workerHolder, [&] {
            QReadLocker lock(&stockTableLock);
            workerSawNewGeneration = stockTableGeneration > before;
            ++workerCalls;
        });
        worker.start();

        store.loadStocks();
        QCOMPARE(guiCalls, 1); // before the event loop runs again
        QCOMPARE(held, &stockMap.at(QStringLiteral("600000")));
        QVERIFY(waitFor([&] { return workerCalls.load() == 1; }));
        QVERIFY(workerSawNewGeneration.load());
        worker.quit();
        QVERIFY(worker.wait(5000));
    }
};
KELVANE_TEST(StockTableConcurrencyTest)

#include "tst_stocktableconcurrency.moc"
