/*
 * Stress tests that let a worker thread change a shared list while the test thread drives the page
 * showing it for 200 rounds. Both sides take the lists' guards, so a missing one shows up as a
 * data race or a crash rather than as a failed comparison inside the loops. Each test stops and
 * joins its worker before the closing checks, which need a list that has come to rest.
 */
#include "testmain.h"

#include "datafile.h"
#include "fightmodel.h"
#include "fightpage.h"
#include "limituppage.h"
#include "marketfixture.h"
#include "modelmodel.h"
#include "modelviewmodel.h"
#include "realpricemodel.h"

#include <QComboBox>
#include <QThread>

#include <atomic>

using namespace MarketFixture;

namespace {

// Runs body on a thread of its own until stopped.
class Worker : public QThread
{
public:
    explicit Worker(std::function<void(int)> body) : body(std::move(body)) {}
    // The thread reads stop and body, both members, so it has to be finished before they are
    // destroyed.
    ~Worker() override
    {
        stop = true;
        wait();
    }
    std::atomic<bool> stop{false};

protected:
    void run() override
    {
        // The flag is looked at between passes only, so a pass under way ends normally and
        // releases its locks.
        for (int i = 0; !stop; ++i)
            body(i);
    }

private:
    std::function<void(int)> body;
};

std::vector<float> spread(int n)
{
    std::vector<float> incs;
    // The changes cycle from -5 to 14, so 300 stocks hold each value 15 times. Strictly between 0
    // and 9 lie 120 of them, strictly between 0 and 4 only 45.
    for (int i = 0; i < n; ++i)
        incs.push_back(float(i % 20) - 5.f);
    return incs;
}

void installMany(int n)
{
    std::vector<Stock> stocks;
    const std::vector<float> incs = spread(n);
    for (int i = 0; i < n; ++i)
        stocks.push_back(stock(QString::number(600000 + i), incs[size_t(i)], i + 1));
    install(stocks);
}

} // namespace

// The pages and the scanner's thread on the same lists at once: every access
// goes through the lists' guards (run under the sanitizer build).
class SharedListsTest : public QObject
{
    Q_OBJECT
private slots:
    void strengthListWithTheScanner()
    {
        installMany(300);
        LimitUpPage page;
        strengthLowerBound = 0.f;
        strengthUpperBound = 9.f;
        strengthMoveOutBound = -1.f;
        Worker scanner([](int i) {
            // Moving the range adds and drops stocks on every pass.
            strengthUpperBound = i % 2 ? 9.f : 4.f;
            scannerShare(i % 240);
        });
        scanner.start();
        for (int round = 0; round < 200; ++round) {
            switch (round % 4) {
            case 0: rebuildStrengthList(); break;
            case 1: clearStrengthList(); break;
            default: break;
            }
            page.refreshStrengthBoard();
            page.strengthView->setCurrentIndex(page.strengthModel->index(round % 7, 0));
            pressKey(page.strengthView, round % 3 ? Qt::Key_Space : Qt::Key_Home);
            for (int r = 0; r < page.strengthModel->rowCount(); ++r)
                page.strengthModel->index(r, 0).data(); // the pin, read under the guard
        }
        scanner.stop = true;
        scanner.wait();
        // At rest, list and flag must agree: no stock may be listed without its mark.
        QMutexLocker lock(&strengthListMutex);
        for (const Stock *s : strengthList)
            QVERIFY(s->inStrengthList);
    }

    void fightListsWithTheScanner()
    {
        installMany(300);
        FightPage page;
        page.lowerSelector->setCurrentIndex(1);
        Worker scanner([](int i) {
            // The table lock comes before the list lock and stays held while the stock's pointer
            // is stored.
            QReadLocker tableLock(&stockTableLock);
            QMutexLocker listLock(&fightListsMutex);
            Stock *s = stockList[size_t(i % 300)];
            // Left alone, the list settles at 51: at 50 it only grows, at 51 the oldest moves out
            // before the next goes in.
            if (fightStrikeList.size() > 50) {
                fightRemovedList.push_back(fightStrikeList.front());
                fightStrikeList.erase(fightStrikeList.begin());
            }
            fightStrikeList.push_back(s);
            if (fightRemovedList.size() > 100)
                fightRemovedList.clear();
        });
        scanner.start();
        for (int round = 0; round < 200; ++round) {
            page.refreshTables();
            page.zbready(QStringLiteral("甲"), round % 4);
            page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(round % 5, 0));
            // Four keys against five rows: every pairing comes up within 20 rounds.
            const Qt::Key keys[] = {Qt::Key_Home, Qt::Key_Space, Qt::Key_Delete, Qt::Key_End};
            pressKey(page.lowerLeftView, keys[round % 4]);
        }
        scanner.stop = true;
        scanner.wait();
        // With the worker still running, new pushes could refill the list before the check.
        page.ClearKelvaneView();
        QVERIFY(fightStrikeList.empty());
    }

    void modelWindowsWithTheScanner()
    {
        installMany(300);
        ModelViewModel page;
        Worker scanner([](int i) {
            // Filled under the table lock and handed over under the other, so this thread never
            // holds both at once.
            StockPtrList stocks;
            {
                QReadLocker tableLock(&stockTableLock);
                for (int k = 0; k < 40 + i % 30; ++k)
                    stocks.push_back(stockList[size_t((i + k) % 300)]);
            }
            QMutexLocker lock(&modelWindowStocksMutex);
            modelWindowStocks[size_t(i % 4)] = std::move(stocks);
        });
        scanner.start();
        for (int round = 0; round < 200; ++round) {
            page.updatemodelwin(1 + round % 4, round % 2);
            page.refreshTables();
            page.sortModelStocksByColumn(1 + round % 4, 2);
        }
        scanner.stop = true;
        scanner.wait();
        page.refreshCounts();
        QMutexLocker lock(&modelWindowStocksMutex);
        QCOMPARE(size_t(page.models[0]->rowCount()), modelWindowStocks[0].size());
    }
};

KELVANE_TEST(SharedListsTest)
#include "tst_sharedlists.moc"
