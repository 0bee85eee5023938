/*
 * Drives a real main window through the login harness to check two things: which scanner-raised
 * buys become queued orders, and how volume is counted when the clock crosses a minute. A test
 * writes the global stock table and fight lists directly, works the pages with keys and clicks,
 * then runs one pass on the scanner's thread and delivers what that pass posted to the window.
 * Results are read from the message list, the journal, the order book, the held positions and the
 * stock entry. Those globals outlive a window, so init and cleanup put them back around every data
 * row.
 */
#include "testmain.h"

#include "clock.h"
#include "datafile.h"
#include "fightpage.h"
#include "globals.h"
#include "loginharness.h"
#include "machinezone.h"
#include "mainwindow.h"
#include "marketdays.h"
#include "orderbook.h"
#include "stocktable.h"
#include "threadread.h"
#include "tradepage.h"
#include "tradesettings.h"
#include "tradetables.h"
#include "tradingclock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMutexLocker>
#include <QReadLocker>
#include <QTableView>
#include <QTest>
#include <QWriteLocker>

#include <memory>

namespace {

const QString pufa = QStringLiteral("600000");

// Stores pointers to stockMap's own entries, so later changes to a Stock show through the list.
// stockTableLock is taken before fightListsMutex, and a read lock is enough because the map itself
// is not altered. A code missing from the map makes at() throw.
void setList(StockPtrList &list, const QStringList &codes)
{
    QReadLocker tableLock(&stockTableLock);
    QMutexLocker lock(&fightListsMutex);
    list.clear();
    for (const QString &code : codes)
        list.push_back(&stockMap.at(code));
}

void clearFightLists()
{
    QMutexLocker lock(&fightListsMutex);
    for (StockPtrList &list : fightLists)
        list.clear();
}

// The row of view's model that shows code made current, as a click does.
void pick(QTableView *view, const QString &code)
{
    // Rows are matched by the tooltip of column 1, which carries the stock code, while the cell
    // made current is in column 0.
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        if (view->model()->index(r, 1).data(Qt::ToolTipRole).toString() == code) {
            view->setCurrentIndex(view->model()->index(r, 0));
            return;
        }
    }
    // QFAIL marks the test failed and returns from this helper alone; the caller's next statement
    // still runs.
    QFAIL(qPrintable(QStringLiteral("%1 is not shown").arg(code)));
}

// One pass of the window's own scanner on its thread, and what it raised
// handled here.
bool scannerPass(MainWindow &w)
{
    // Blocks until command(1) has returned on the scanner's thread, so its results are complete
    // afterwards. This connection type deadlocks if the receiver lives in the calling thread.
    if (!QMetaObject::invokeMethod(w.scanner(), "command", Qt::BlockingQueuedConnection, Q_ARG(int, 1)))
        return false;
    // No event loop runs here between test steps, so queued calls from the scanner would stay
    // pending. Only those addressed to the window are delivered.
    QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
    return true;
}

QString lastMessage(TradePage *page)
{
    // An empty list gives an empty string instead of dereferencing the null that item(-1) returns.
    return page->messageList->count() ? page->messageList->item(page->messageList->count() - 1)->text() : QString();
}

} // namespace

// The buy-point monitor's tables decide which automatic buys go out: the
// scanner raises a 一剑封喉 buy for every stock it once listed, and the shell
// lets it through only while a box the user can see shows the stock armed.
class BuyPointArmingTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    // Not owned: both pages are children of the harness's window, looked up afresh by init for
    // each data row.
    TradePage *trade = nullptr;
    FightPage *fight = nullptr;

private slots:
    void init()
    {
        // Pinned before the harness is built, so the window never starts on the machine's real
        // time.
        Clock::pin(QDateTime(QDate(2024, 6, 3), QTime(10, 0)));
        clearFightLists();
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        trade = h->window().findChild<TradePage *>();
        fight = h->window().findChild<FightPage *>();
        QVERIFY(trade && fight);
        // 10000 divided by the 10.00 quoted below is 1000, the number that ends the expected order
        // text.
        trade->fixedAmountEdit->setText(QStringLiteral("10000"));
        trade->realTradeBox->setChecked(true);
        tradeTotalBuy = 1;
        setQuote(pufa, 10.00f, 11.00f, 9.00f);
    }
    void cleanup()
    {
        // The harness goes first, so its window is no longer at work when the globals are cleared.
        h.reset();
        clearFightLists();
        reservePool.clear();
        tradeBkpaidanKey = 0;
        resetTrading();
    }

    void aBuyGoesOutOnlyForWhatATableShowsArmed_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("order"); // the queued order, empty for none
        QTest::addColumn<QString>("message");
        const QString bought = QStringLiteral("威特策略：信号：600000|1|0|10.12|1000");
        const QString filtered = QStringLiteral("此票被手工过滤，不再执行！");
        QTest::newRow("一剑封喉: End, then Delete") << "end delete" << "" << filtered;
        QTest::newRow("一剑封喉: Delete unarmed") << "delete" << "" << filtered;
        QTest::newRow("峰回路转: Space, then Delete") << "reversal delete" << "" << filtered;
        QTest::newRow("upper 执行 unticked after End") << "upper off" << "" << filtered;
        QTest::newRow("upper 执行 ticked") << "upper on" << bought << "买入浦发银行";
        QTest::newRow("lower 执行 ticked") << "lower on" << bought << "买入浦发银行";
    }
    void aBuyGoesOutOnlyForWhatATableShowsArmed()
    {
        QFETCH(QString, scene);
        QFETCH(QString, order);
        QFETCH(QString, message);
        setList(scene == "reversal delete" ? fightReversalList : fightStrikeList, {pufa});
        fight->lowerSelector->setCurrentIndex(1); // 一剑封喉
        // setList changed the global list directly, so the tables are refreshed before pick looks
        // for the row.
        fight->refreshTables();
        if (scene == "reversal delete") {
            pick(fight->lowerRightView, pufa);
            QTest::keyClick(fight->lowerRightView, Qt::Key_Space);
            // Proves that Space armed the stock; otherwise Delete would be tested on one that was
            // never armed.
            QVERIFY(fight->reversalBox->isChecked());
            QTest::keyClick(fight->lowerRightView, Qt::Key_Delete);
        } else if (scene.startsWith("upper")) {
            if (scene == "upper off") {
                pick(fight->lowerLeftView, pufa);
                QTest::keyClick(fight->lowerLeftView, Qt::Key_End);
            }
            fight->upperSelector->setCurrentIndex(1);
            pick(fight->upperLeftView, pufa);
            // The upper box must already reflect what was done in the lower table. For "upper
            // off", End armed the stock there, so the box starts ticked and the click clears it;
            // for "upper on" it starts clear and the click ticks it.
            QCOMPARE(fight->upperExecuteBox->isChecked(), scene == "upper off");
            fight->upperExecuteBox->click();
            QCOMPARE(fight->upperExecuteBox->isChecked(), scene == "upper on");
        } else {
            pick(fight->lowerLeftView, pufa);
            if (scene == "lower on")
                fight->lowerExecuteBox->click();
            // "end delete" satisfies this test and the next, so End is pressed before Delete;
            // "delete" gets only the second key. "reversal delete" was handled in the first
            // branch.
            if (scene == "end delete")
                QTest::keyClick(fight->lowerLeftView, Qt::Key_End);
            if (scene.endsWith("delete"))
                QTest::keyClick(fight->lowerLeftView, Qt::Key_Delete);
        }

        // Listed by the scan earlier, the stock seals its board again.
        tradeMaxShizhi = 100000000;
        marketMinutes = 10;
        tradingSecond = 605;
        {
            // The scope releases the write lock before scannerPass. This thread blocks during the
            // pass, so a scanner waiting for the table would otherwise never finish.
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap.at(pufa);
            s.swordListed = s.touchedLimit = s.belowMark85 = s.bigklineBit10 = true;
            s.tacticBought = false;
            s.inc = 9.6f;
        }
        QVERIFY(scannerPass(h->window()));
        // Required in every row: without it, a scan that raised nothing would look the same as a
        // buy that was filtered.
        QVERIFY(h->window().tradeJournalLines().join('\n').contains(QStringLiteral("一剑封喉 主板票炸板回封")));
        QCOMPARE(lastMessage(trade), message);
        QCOMPARE(trade->orderBook->commands(), order.isEmpty() ? QStringList() : QStringList{order});
        // A filtered buy must leave no position behind, and a queued one must leave exactly one.
        QCOMPARE(heldPositions().size(), order.isEmpty() ? size_t(0) : size_t(1));
    }

    // Every 15-second volume window of the session is counted once, in its
    // own minute: the one due at 09:31:00 too, when the clock turns a minute.
    void fifteenSecondWindowsAcrossAMinute_data()
    {
        QTest::addColumn<QTime>("first"); // four ticks 15 seconds apart
        QTest::addColumn<int>("largest"); // 最大分时成交量 after them
        // The ticks fall at 09:30:30, 09:30:45, 09:31:00 and 09:31:15, so the third lands on the
        // turn of the minute. The next row repeats this one minute later.
        QTest::newRow("window due at 09:31:00") << QTime(9, 30, 30) << 1000;
        QTest::newRow("window due at 09:32:00") << QTime(9, 31, 30) << 1000;
    }
    void fifteenSecondWindowsAcrossAMinute()
    {
        QFETCH(QTime, first);
        QFETCH(int, largest);
        MainWindow &w = h->window();
        // init pinned the clock at 10:00 and these ticks are earlier, so the market clock is reset
        // before time moves back.
        w.resetMarketClock();
        // The day's figures are the test's, as its list would give them.
        MarketDays::dayListCame(TestSupport::shanghaiTime(QDate(2024, 6, 3), first));
        tradeMaxShizhi = 100000000;
        for (int i = 0; i < 4; ++i) {
            {
                QWriteLocker lock(&stockTableLock);
                // The figure is cumulative: 1000, 2000, 3000, 4000. If the third tick were missed,
                // the fourth would show a rise from 2000 to 4000, a step of 2000 where 1000 is
                // expected.
                stockMap.at(pufa).enter_time = 1000 * (i + 1); // 1000 lots every window
            }
            Clock::pin(TestSupport::asMachineReadsIt(
                TestSupport::shanghaiTime(QDate(2024, 6, 3), first.addSecs(15 * i))));
            // The order within a tick matters: new volume, then the new time, then checkmarket,
            // and last the pass that reads them.
            w.checkmarket();
            QVERIFY(scannerPass(w));
        }
        QReadLocker lock(&stockTableLock);
        QCOMPARE(stockMap.at(pufa).maxMinuteVolume, largest);
    }
};

KELVANE_TEST(BuyPointArmingTest)
#include "tst_buypointarming.moc"
