#include "testmain.h"

#include "clock.h"
#include "databaselock.h"
#include "globals.h"
#include "orderbook.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "tradecommand.h"
#include "tradefixture.h"

#include <QMutexLocker>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

// The book on its own, over the fixture database: the rules that keep a
// line from leaving, or an id from being given, when something changed the
// book behind its back.
class OrderBookTest : public QObject
{
    Q_OBJECT

    const QDate day = QDate(2024, 6, 3);
    StockSqlMng store;

    PositionRecord bought(qint32 orderid)
    {
        PositionRecord r;
        r.orderid = orderid;
        r.stockid = 1;
        r.code = QStringLiteral("600000");
        r.name = QStringLiteral("浦发银行");
        r.buyprice = 10.05f;
        r.num = 1000;
        return r;
    }

private slots:
    void init()
    {
        StockSqlMng::closeDatabase();
        QVERIFY(!StockDbFixture::create(appDirPath).isEmpty());
        store.openDatabase();
        TradeFixture::setPositions({});
        Clock::pinMonotonic(5000000);
    }
    void cleanup()
    {
        TradeFixture::setPositions({});
        StockSqlMng::closeDatabase();
        Clock::pinMonotonic(-1);
    }

    // A new id is none a waiting line carries, even when its position left
    // the book some other way.
    void newIdsSkipWaitingLines()
    {
        OrderBook book;
        book.setStore(&store);
        book.setArmed(true);
        QString error;
        QVERIFY(book.bookBuy(bought(2024060300), buySignalText(QStringLiteral("600000"), 10.05, 1000), &error));
        TradeFixture::setPositions({});
        QVERIFY(store.deletePosition(2024060300));

        QCOMPARE(book.newOrderId(day, false), 2024060301);
        QCOMPARE(book.newOrderId(day, true), 2024060301);
    }

    // A book whose closed trades could not be read books nothing (a new id
    // could be one they carry) and says why; it reads them again before the
    // next booking and books once that read works. While another connection
    // holds the database's lock no id is given at all.
    void aBookNotReadBooksNothing()
    {
        QVERIFY(StockDbFixture::exec(store.database().databaseName(),
                                     "insert into histrades (orderid, stockid, code, name, buyprice, sellprice, num) "
                                     "values (2024060305, 1, '600000', '浦发银行', 9.5, 9.8, 500)"));
        QVERIFY(StockDbFixture::exec(store.database().databaseName(), "alter table histrades rename to gone"));
        OrderBook book;
        book.setStore(&store);
        QSignalSpy journal(&book, &OrderBook::journal);
        QSignalSpy told(&book, &OrderBook::bookNotRead);
        book.setArmed(true);
        book.load();
        QCOMPARE(journal.size(), 1);
        QVERIFY2(journal.at(0).at(0).toString().startsWith(QStringLiteral("持仓和成交记录读取失败（")),
                 qPrintable(journal.at(0).at(0).toString()));
        QString error;
        QVERIFY(!book.bookBuy(bought(2024060300), buySignalText(QStringLiteral("600000"), 10.05, 1000), &error));
        QVERIFY2(error.startsWith(QStringLiteral("持仓记录未能读取：")), qPrintable(error));
        QCOMPARE(book.newOrderId(day, true), 0);
        QVERIFY(!book.addPosition(day, &error));
        QVERIFY(book.lines().isEmpty());
        QCOMPARE(book.boughtCount(), 0);
        QSqlQuery q(store.database());
        QVERIFY(q.exec("select count(*) from position") && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        q.finish();
        // Told once for the outage, however often it is tried again.
        QVERIFY(!book.retryLoad());
        QVERIFY(!book.isRead());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), journal.at(0).at(0).toString());

        QVERIFY(StockDbFixture::exec(store.database().databaseName(), "alter table gone rename to histrades"));
        QCOMPARE(book.newOrderId(day, true), 2024060306);
        QCOMPARE(book.closedTrades().size(), size_t(1));
        {
            DatabaseLock lock(store.database().databaseName(), store.database());
            QVERIFY(lock.locked);
            QCOMPARE(book.newOrderId(day, false), 0);
        }
        QVERIFY(book.bookBuy(bought(2024060306), buySignalText(QStringLiteral("600000"), 10.05, 1000), &error));
        QCOMPARE(book.lines().size(), 1);
    }

    // The closed trades are newest first, as a sale puts its own on top;
    // read from the table they came oldest first, so that after a restart
    // the next sale stood above the oldest. A single stored trade (control)
    // reads the same either way.
    void closedTradesReadNewestFirst_data()
    {
        QTest::addColumn<QList<int>>("stored"); // order ids, in the order written
        QTest::newRow("one (control)") << QList<int>{2024060301};
        QTest::newRow("three") << QList<int>{2024060301, 2024060302, 2024060303};
    }
    void closedTradesReadNewestFirst()
    {
        QFETCH(QList<int>, stored);
        for (int id : stored)
            QVERIFY(StockDbFixture::exec(store.database().databaseName(),
                                         QStringLiteral("insert into histrades (orderid, stockid, code, name, buyprice, "
                                                        "sellprice, num) values (%1, 1, '600000', '浦发银行', 9.5, 9.8, 500)")
                                             .arg(id)));
        OrderBook book;
        book.setStore(&store);
        QVERIFY(book.load());
        QList<int> read;
        for (const PositionRecord &r : book.closedTrades())
            read << r.orderid;
        std::reverse(stored.begin(), stored.end());
        QCOMPARE(read, stored);
    }

    // The queue step looks at the booking once more: a buy whose position
    // was changed behind the book's back is not sent, and its slot comes
    // back.
    void aLineLeavesOnlyWithItsBooking()
    {
        OrderBook book;
        book.setStore(&store);
        QStringList sent;
        book.setLinkSender([&sent](const QString &text, int) {
            sent << text;
            return true;
        });
        QSignalSpy journal(&book, &OrderBook::journal);
        book.setArmed(true);
        QString error;
        QVERIFY(book.bookBuy(bought(2024060300), buySignalText(QStringLiteral("600000"), 10.05, 1000), &error));
        QVERIFY(book.bookBuy(bought(2024060301), buySignalText(QStringLiteral("600000"), 10.05, 1000), &error));
        QCOMPARE(book.boughtCount(), 2);
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.front().state = 1;
        }

        book.step();
        book.step();
        QCOMPARE(sent, QStringList{QStringLiteral("600000|1|0|10.05|1000")});
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.at(0).at(0).toString(),
                 QStringLiteral("持仓2024060300已被手工修改，丢弃未发送的指令：威特策略：信号：600000|1|0|10.05|1000，"
                                "买入名额已退回"));
        QCOMPARE(book.boughtCount(), 1);
        QCOMPARE(TradeFixture::positions().size(), size_t(2));
    }

    // A new market day counts from 0 and takes every position's bars and
    // trail; a buy of the day before that still waits stays queued, and when
    // it is withdrawn its slot is not given to the new day's count.
    void aNewMarketDayStartsTheCountAfresh()
    {
        OrderBook book;
        book.setStore(&store);
        book.setLinkSender([](const QString &, int) { return true; });
        book.setArmed(true);
        QString error;
        QVERIFY(book.bookBuy(bought(2024060300), buySignalText(QStringLiteral("600000"), 10.05, 1000), &error));
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.front().bars.resize(3);
            positionRecords.front().rulePriceA = 10.1f;
            positionRecords.front().rulePriceB = 10.3f;
        }
        QSignalSpy journal(&book, &OrderBook::journal);

        book.startMarketDay();
        QCOMPARE(book.boughtCount(), 0);
        QCOMPARE(book.lines().size(), 1);
        QVERIFY(journal.isEmpty());
        {
            QMutexLocker lock(&positionRecordsMutex);
            QVERIFY(positionRecords.front().bars.empty());
            QCOMPARE(positionRecords.front().rulePriceA, 0.0f);
            QCOMPARE(positionRecords.front().rulePriceB, 0.0f);
        }
        QVERIFY(book.bookBuy(bought(2024060400), buySignalText(QStringLiteral("600000"), 10.05, 1000), &error));
        QCOMPARE(book.boughtCount(), 1);
        // The day before's buy changed by hand: withdrawn, the new day's
        // count stays.
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.front().state = 1;
        }
        book.step();
        QCOMPARE(journal.size(), 1);
        QVERIFY2(journal.at(0).at(0).toString().startsWith(QStringLiteral("持仓2024060300已被手工修改")),
                 qPrintable(journal.at(0).at(0).toString()));
        QCOMPARE(book.boughtCount(), 1);
    }
};
KELVANE_TEST(OrderBookTest)

#include "tst_orderbook.moc"
