#include "testmain.h"

#include "clock.h"
#include "custompage.h"
#include "databaselock.h"
#include "fakelinkpeer.h"
#include "favorites.h"
#include "fightpage.h"
#include "globals.h"
#include "histroypage.h"
#include "lockaroundwrite.h"
#include "loginharness.h"
#include "machinezone.h"
#include "marketlists.h"
#include "mainwindow.h"
#include "marketdays.h"
#include "marketpage.h"
#include "monitor.h"
#include "orderbook.h"
#include "positionlist.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tcpclientsocket.h"
#include "topstatepage.h"
#include "threaddriver.h"
#include "threadread.h"
#include "tradebox.h"
#include "tradecommand.h"
#include "tradedialog.h"
#include "tradepage.h"
#include "tradetables.h"
#include "tradesettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

namespace {

// 2024-06-03 10:00 in the market's time zone.
QDateTime tradingDay()
{
    return QDateTime(QDate(2024, 6, 3), QTime(10, 0));
}

QString lastMessage(TradePage *page)
{
    return page->messageList->count() ? page->messageList->item(page->messageList->count() - 1)->text() : QString();
}

// A window logged in on a trading day with no positions; its trade page
// buys for 10000 with 允许实盘 on and one buy allowed. Null when it failed.
TradePage *openTradePage(std::unique_ptr<LoginHarness> &h)
{
    Clock::pin(tradingDay());
    {
        QMutexLocker lock(&positionRecordsMutex);
        positionRecords.clear();
    }
    h = std::make_unique<LoginHarness>();
    if (!h->build())
        return nullptr;
    // The day's previous closes are the table's (the server gives no list):
    // 分仓 prices from them whether or not the window's clock ticked yet.
    MarketDays::dayListCame(tradingDay());
    auto *page = h->window().findChild<TradePage *>();
    if (!page)
        return nullptr;
    page->fixedAmountEdit->setText(QStringLiteral("10000"));
    page->realTradeBox->setChecked(true);
    tradeTotalBuy = 1;
    return page;
}

// A refused sale: no order, no closed trade, and the one position is held
// again (state 1).
bool nothingSoldAndHeldAgain(TradePage *page)
{
    const std::vector<PositionRecord> held = heldPositions();
    return page->orderBook->commands().isEmpty() && page->orderBook->closedTrades().empty() && held.size() == 1 && held.front().state == 1;
}

// What the driver does to a position before it raises its sale.
void markSold(PositionRecord &r)
{
    r.state = 2;
    r.selltime = 1717380000;
    r.saleRaised = true;
    r.saleStockId = r.stockid;
    r.saleCode = r.code;
}

// Position 2024060300 of 1000 shares bought at buyPrice, which the driver
// marked for sale.
PositionRecord forSale(int stockid, const QString &code, const QString &name, float buyPrice = 10)
{
    PositionRecord r;
    r.orderid = 2024060300;
    r.stockid = stockid;
    r.code = code;
    r.name = name;
    r.buyprice = buyPrice;
    r.num = 1000;
    markSold(r);
    return r;
}

// 1000 shares of 600000 bought at 9.50 and held under sellmode, in the
// file only; update then sets what insertPosition leaves out.
bool storeHeldAt950(const QString &dbPath, int sellmode, const char *update)
{
    PositionRecord r = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"), 9.5f);
    r.state = 1;
    r.selltime = 0;
    clearSaleMark(r);
    r.sellmode = sellmode;
    return StockSqlMng().insertPosition(r) && StockDbFixture::exec(dbPath, update);
}

void holdInMemory(const PositionRecord &r)
{
    QMutexLocker lock(&positionRecordsMutex);
    positionRecords.push_back(r);
}

// The day's previous close of 600000 arrives: the web API's realtime list
// (one 38-byte record, as refreshAfterLogin fetches it) with the day's
// preclose and the current price. The stock table holds yesterday's close
// of 10.00 and the limits loaded from it, 11.00 and 9.00.
bool daysCloseArrives(FakeWebApi &api, float preclose, float current)
{
    setQuote(QStringLiteral("600000"), 10.00f, 11.00f, 9.00f);
    QByteArray record;
    QDataStream out(&record, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << qint32(1) << preclose << current << current << current << 0.0f << preclose << qint32(1000) << 0.0f
        << quint8(0) << quint8(0);
    api.setRoute(QStringLiteral("api/getfile=newreallist"), 200, record);
    Monitor monitor;
    QSignalSpy applied(&monitor, &Monitor::getTableDataFinished);
    monitor.getdatas(webKindRealList);
    return applied.size() == 1;
}

} // namespace

// Buy and sell signals into order texts and positions, custom buys and
// order ids.

namespace {

// The window's local link, connected to peer on 127.0.0.1.
bool linkTo(MainWindow &w, FakeLinkPeer &peer)
{
    if (!peer.listen())
        return false;
    w.setLanLinkPort(peer.port());
    linkServerIp = QStringLiteral("127.0.0.1");
    w.linktosrv(true);
    return peer.waitForClient() && QTest::qWaitFor([&] { return w.lanLink()->isConnected(); }, 5000);
}

} // namespace

class TradeSignalTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    TradePage *page = nullptr;

private slots:
    void init()
    {
        page = openTradePage(h);
        QVERIFY(page);
        tradeBuyNums = 1;
        setMarks(QStringLiteral("600000"), true, true);
        setQuote(QStringLiteral("600000"), 10.00f, 10.05f, 9.00f);
    }
    void cleanup()
    {
        h.reset();
        resetTrading();
    }

    void buyFilters_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("limitUp");
        QTest::addColumn<bool>("execute");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("realTrade");
        QTest::addColumn<QString>("order");   // queued text, empty for none
        QTest::addColumn<QString>("message"); // last message line
        const QString bought = QStringLiteral("买入浦发银行");
        QTest::newRow("capped at the limit-up price")
            << 10.00f << 10.05f << true << "10000" << true << "威特策略：信号：600000|1|0|10.05|1000" << bought;
        QTest::newRow("79.10 gives 80.0492: refused")
            << 79.10f << 100.0f << true << "100000" << true << "" << "禁止买入价格超过80元的股票！";
        QTest::newRow("79.00 gives 79.948: passes")
            << 79.00f << 100.0f << true << "100000" << true << "威特策略：信号：600000|1|0|79.95|1300" << bought;
        QTest::newRow("no limit-up price: no cap")
            << 10.00f << 0.0f << true << "10000" << true << "威特策略：信号：600000|1|0|10.12|1000" << bought;
        QTest::newRow("both execute boxes off")
            << 10.00f << 10.05f << false << "10000" << true << "" << "此票被手工过滤，不再执行！";
        QTest::newRow("real trading off") << 10.00f << 10.05f << true << "10000" << false << "" << "允许实盘没有打开！";
        QTest::newRow("no price") << 0.0f << 10.05f << true << "10000" << true << "" << "浦发银行当前价格无效，不执行买入！";
        QTest::newRow("amount not a number")
            << 10.00f << 10.05f << true << "abc" << true << "" << "浦发银行买入数量为0，请检查固定金额！";
        QTest::newRow("amount below one hand")
            << 10.00f << 10.05f << true << "400" << true << "" << "浦发银行买入数量为0，请检查固定金额！";
    }
    void buyFilters()
    {
        QFETCH(float, price);
        QFETCH(float, limitUp);
        QFETCH(bool, execute);
        QFETCH(QString, amount);
        QFETCH(bool, realTrade);
        QFETCH(QString, order);
        QFETCH(QString, message);
        setQuote(QStringLiteral("600000"), price, limitUp);
        setMarks(QStringLiteral("600000"), execute, false);
        page->fixedAmountEdit->setText(amount);
        page->realTradeBox->setChecked(realTrade);
        QSignalSpy voices(&h->window(), &MainWindow::playvoice);

        h->window().showtrades(QStringLiteral("10:00 buy 龙头 x"), positionOf(QStringLiteral("600000")), QStringLiteral("600000"));

        QCOMPARE(lastMessage(page), message);
        QCOMPARE(page->orderBook->commands(), order.isEmpty() ? QStringList() : QStringList{order});
        const size_t stored = order.isEmpty() ? 0 : 1;
        QCOMPARE(heldPositions().size(), stored);
        QCOMPARE(rowCount(QStringLiteral("position")), int(stored));
        QCOMPARE(page->positionModel->positions().size(), order.isEmpty() ? size_t(0) : size_t(1));
        QCOMPARE(voices.size(), int(stored));
        QCOMPARE(h->window().tradeJournalLines().first(), QStringLiteral("10:00 buy 龙头 x"));
    }

    // The limit is "greater than": with 0 the first buy passes, the second
    // is refused; a position is stored as the signal gave it.
    void totalLimitAndStoredPosition()
    {
        tradeTotalBuy = 0;
        QCOMPARE(page->orderBook->boughtCount(), 0);
        const int pos = positionOf(QStringLiteral("600000"));

        h->window().showtrades(QStringLiteral("10:00 信号"), pos, QStringLiteral("600000"));
        QCOMPARE(page->orderBook->boughtCount(), 1);
        h->window().showtrades(QStringLiteral("10:01 again x"), pos, QStringLiteral("600000"));
        QCOMPARE(lastMessage(page), QStringLiteral("已超过买入总数0个股票的限制，不再执行操作！"));
        QCOMPARE(page->orderBook->commands().size(), 1);

        const std::vector<PositionRecord> held = heldPositions();
        QCOMPARE(held.size(), size_t(1));
        const PositionRecord &r = held.front();
        QCOMPARE(r.orderid, 2024060300);
        QCOMPARE(r.stockid, 1);
        QCOMPARE(r.code, QStringLiteral("600000"));
        QCOMPARE(r.name, QStringLiteral("浦发银行"));
        QCOMPARE(r.buyprice, 10.05f);
        QCOMPARE(r.num, 1000);
        QCOMPARE(r.tactics, QStringLiteral("未知")); // two parts only
        QCOMPARE(r.content, QStringLiteral("10:00 信号"));
        QCOMPARE(r.buytime, tradingDay().toSecsSinceEpoch());
        QCOMPARE(r.state, 0);
        QVERIFY(StockSqlMng().positionExists(2024060300) == StockSqlMng::Lookup::Found);

        // A note (-1) is journalled and shown, nothing more.
        h->window().showtrades(QStringLiteral("只是提示"), -1, QString());
        QCOMPARE(lastMessage(page), QStringLiteral("只是提示"));
        QCOMPARE(h->window().tradeJournalLines().last(), QStringLiteral("只是提示"));
    }

    // A restart on the same day starts boughtCount at 0 again: the new id
    // goes above the stored ones, also above manual ids.
    void orderIdsNeverCollide()
    {
        QVERIFY(StockDbFixture::exec(h->dbPath,
                                     "insert into position (orderid, stockid, buyprice, num, state, sellmode) "
                                     "values (2024060300, 2, 2.4, 100, 1, 0), (2024060301, 0, 0, 0, 0, 0)"));
        const int pos = positionOf(QStringLiteral("600000"));
        h->window().showtrades(QStringLiteral("a b c"), pos, QStringLiteral("600000"));
        h->window().doaddpositions();
        tradeTotalBuy = 5;
        h->window().showtrades(QStringLiteral("a b c"), pos, QStringLiteral("600000")); // boughtCount 1 → 2024060301 is taken
        std::vector<qint32> ids;
        for (const PositionRecord &r : heldPositions())
            ids.push_back(r.orderid);
        QCOMPARE(ids, (std::vector<qint32>{2024060302, 2024060303, 2024060304}));
        QCOMPARE(rowCount(QStringLiteral("position")), 5);
    }

    // An order id carries the market's day, and a position's buy time its
    // hour, on a machine set to any zone: near midnight in Shanghai it is
    // the day before in New York and the morning after in Auckland.
    void idsTakeTheMarketsDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("at"); // Shanghai's time
        QTest::addColumn<qint32>("firstId");
        for (const QByteArray &zone : TestSupport::machineZones()) {
            QTest::addRow("%s: 00:05 Wednesday", zone.constData())
                << zone << TestSupport::shanghaiTime(QDate(2024, 6, 5), QTime(0, 5)) << qint32(2024060500);
            QTest::addRow("%s: 23:55 Tuesday", zone.constData())
                << zone << TestSupport::shanghaiTime(QDate(2024, 6, 4), QTime(23, 55)) << qint32(2024060400);
        }
    }
    void idsTakeTheMarketsDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, at);
        QFETCH(qint32, firstId);
        const TestSupport::MachineZone machine(zone);
        Clock::pin(TestSupport::asMachineReadsIt(at));
        h->window().checkmarket(); // the clock's tick
        h->window().doaddpositions();
        const std::vector<PositionRecord> held = heldPositions();
        QCOMPARE(held.size(), size_t(1));
        QCOMPARE(held.front().orderid, firstId);
        QCOMPARE(held.front().buytime, at.toSecsSinceEpoch());
        // Shown as the market's hour (column 8, 买入时间).
        QTRY_COMPARE(page->positionModel->rowCount(), 1);
        QCOMPARE(page->positionModel->index(0, 8).data().toString(),
                 at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }

    // A minute's position bars are due from its second 2. A tick that
    // skips that second (a late or coarse timer) leaves them to the
    // minute's next tick, which builds them once, on a machine set to any
    // zone. Ticks are the market's hh:mm:ss of 2024-06-03.
    void barsOfAMinuteWhoseSecondTwoIsSkipped_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<QStringList>("bars");
        struct Row
        {
            const char *name;
            QStringList ticks, bars;
            bool everyZone;
        };
        const QList<Row> rows = {
            {"control: second 2", {"10:15:00", "10:15:01", "10:15:02", "10:15:03"}, {"10:15"}, true},
            {"second 2 skipped", {"10:15:01", "10:15:03", "10:15:04"}, {"10:15"}, true},
            {"the minute's first tick at second 40", {"10:15:40"}, {"10:15"}, false},
            {"two minutes skip it", {"10:15:01", "10:15:03", "10:16:01", "10:16:03"}, {"10:15", "10:16"}, false},
            {"control: seconds 0 and 1 only", {"10:15:00", "10:15:01"}, {}, false},
            {"control: the auction's 9:29:59", {"09:29:58", "09:29:59", "09:30:01"}, {}, true},
            {"the open's minute skips it", {"09:29:59", "09:30:03"}, {"09:30"}, true},
            {"13:00 after lunch", {"13:00:05"}, {"13:00"}, false},
            {"control: lunch", {"11:31:05"}, {}, false},
        };
        for (const QByteArray &zone : TestSupport::machineZones()) {
            for (const Row &r : rows) {
                if (r.everyZone || zone == "Asia/Shanghai")
                    QTest::addRow("%s: %s", zone.constData(), r.name) << zone << r.ticks << r.bars;
            }
        }
    }
    void barsOfAMinuteWhoseSecondTwoIsSkipped()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QStringList, ticks);
        QFETCH(QStringList, bars);
        const TestSupport::MachineZone machine(zone);
        // Held under 5分钟稳健, which never sells.
        PositionRecord r = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        r.state = 1;
        clearSaleMark(r);
        r.sellmode = 2;
        holdInMemory(r);
        MainWindow &w = h->window();
        w.resetMarketClock();
        for (const QString &tick : ticks) {
            const QTime time = QTime::fromString(tick, QStringLiteral("hh:mm:ss"));
            Clock::pin(TestSupport::asMachineReadsIt(TestSupport::shanghaiTime(QDate(2024, 6, 3), time)));
            w.checkmarket();
            // What the tick sent the driver is done before the next one, a
            // second later.
            QVERIFY(QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection,
                                              Q_ARG(int, 0)));
        }
        const std::vector<PositionRecord> held = heldPositions();
        QVERIFY(!held.empty());
        QStringList built;
        for (const PositionBar &bar : held.front().bars)
            built << bar.time;
        QCOMPARE(built, bars);
    }

    // Manual positions: the first one of a day without date-based ids
    // starts the day's range.
    void manualPositionIds()
    {
        QVERIFY(StockDbFixture::exec(h->dbPath, "insert into position (orderid, stockid) values (17, 0)"));
        h->window().doaddpositions();
        h->window().doaddpositions();
        const std::vector<PositionRecord> held = heldPositions();
        QCOMPARE(held.size(), size_t(2));
        QCOMPARE(held[0].orderid, 2024060300);
        QCOMPARE(held[1].orderid, 2024060301);
        QCOMPARE(held[0].buytime, tradingDay().toSecsSinceEpoch());
        QCOMPARE(held[0].buyprice, 0.0f);

        // Save: an id the book holds is rewritten; another is refused.
        PositionRecord edit = held[1];
        edit.num = 700;
        h->window().dosavepositions(edit);
        QCOMPARE(heldPositions()[1].num, 700);
        edit.orderid = 42;
        h->window().dosavepositions(edit);
        QCOMPARE(lastMessage(page), QStringLiteral("持仓42保存失败（找不到此订单号的持仓），修改未保存！"));
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select num from position where orderid = 2024060301") && q.next());
        QCOMPARE(q.value(0).toInt(), 700);

        // Delete removes the first match and the row, and refreshes.
        h->window().dodelpositions(2024060300);
        QCOMPARE(heldPositions().size(), size_t(1));
        QCOMPARE(page->positionModel->positions().size(), size_t(1));
        QVERIFY(StockSqlMng().positionExists(2024060300) == StockSqlMng::Lookup::Missing);
    }

    void sell_data()
    {
        QTest::addColumn<float>("buyPrice");
        QTest::addColumn<float>("limitDown");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QString>("order");
        QTest::addColumn<float>("change");
        QTest::newRow("10 to 11: 10.835 written 10.84")
            << 10.0f << 9.0f << true << "威特策略：信号：600000|1|1|10.84|1000" << 10.0f;
        QTest::newRow("floored at the limit-down price")
            << 10.0f << 10.9f << true << "威特策略：信号：600000|1|1|10.90|1000" << 10.0f;
        QTest::newRow("manual position bought at 0: no change") << 0.0f << 9.0f << true
                                                              << "威特策略：信号：600000|1|1|10.84|1000" << 0.0f;
        QTest::newRow("forwarding off: closed, not sent") << 10.0f << 9.0f << false << "" << 10.0f;
    }
    void sell()
    {
        QFETCH(float, buyPrice);
        QFETCH(float, limitDown);
        QFETCH(bool, forward);
        QFETCH(QString, order);
        QFETCH(float, change);
        setQuote(QStringLiteral("600000"), 11.0f, 12.1f, limitDown);
        page->forwardBox->setChecked(forward);
        const PositionRecord r = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"), buyPrice);
        QVERIFY(StockSqlMng().insertPosition(r));
        holdInMemory(r);
        QSignalSpy voices(&h->window(), &MainWindow::playvoice);

        h->window().selltrade(2024060300);

        QCOMPARE(page->orderBook->commands(), order.isEmpty() ? QStringList() : QStringList{order});
        const QString line = QStringLiteral("卖出浦发银行 1000股 10:00:00");
        QVERIFY(h->window().tradeJournalLines().contains(line));
        const QString warning = QStringLiteral("尚未连接交易软件，若错过信号请及时手动卖出！");
        QCOMPARE(h->window().tradeJournalLines().contains(warning), !forward);
        QCOMPARE(lastMessage(page), forward ? line : warning);
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        const PositionRecord &closed = page->orderBook->closedTrades().front();
        QVERIFY(std::isfinite(closed.inc));
        QCOMPARE(closed.inc, change);
        QCOMPARE(closed.sellprice, 11.0f);
        QCOMPARE(closed.state, 2);
        QCOMPARE(closed.selltime, qint64(1717380000));
        QCOMPARE(page->historyModel->positions().size(), size_t(1));
        QVERIFY(heldPositions().empty());
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select inc, sellprice from histrades where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toFloat(), change);
        QCOMPARE(voices.size(), 1);
        QCOMPARE(voices.first().first().toString(), QStringLiteral("卖出浦发银行"));
    }

    // A sale is floored at the day's own limit-down, from the day's
    // previous close and the stock's board, never at one loaded from
    // yesterday's close: the day after a dividend or bonus shares that floor
    // sits above the market, and the order would never fill while the
    // position is booked sold.
    void saleFlooredAtTheDaysLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<float>("current");
        QTest::addColumn<QString>("order");
        QTest::newRow("after a 0.30 dividend, 8.80 sells at 8.73")
            << "XD浦发银" << 9.70f << 8.80f << "威特策略：信号：600000|1|1|8.73|1000";
        QTest::newRow("after 10 bonus shares per 10, 4.80 sells at 4.73")
            << "XR浦发银" << 5.00f << 4.80f << "威特策略：信号：600000|1|1|4.73|1000";
        QTest::newRow("an ordinary day, 9.50 sells at 9.36")
            << "浦发银行" << 10.00f << 9.50f << "威特策略：信号：600000|1|1|9.36|1000";
        QTest::newRow("an ST stock, floored at its 5 %")
            << "ST浦发" << 10.00f << 9.55f << "威特策略：信号：600000|1|1|9.50|1000";
    }
    void saleFlooredAtTheDaysLimit()
    {
        QFETCH(QString, name);
        QFETCH(float, preclose);
        QFETCH(float, current);
        QFETCH(QString, order);
        // The name as the day's quotes give it.
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.at(QStringLiteral("600000")).name = name;
        }
        QVERIFY(daysCloseArrives(h->api, preclose, current));
        page->forwardBox->setChecked(true);
        holdInMemory(forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行")));
        h->window().selltrade(2024060300);
        QCOMPARE(page->orderBook->commands(), QStringList{order});
    }

    // An automatic buy is capped at the day's own limit-up: after a 0.30
    // dividend 10.60 x 1.012 is capped at 10.67, not at yesterday's 11.00.
    void buyCappedAtTheDaysLimit_data()
    {
        QTest::addColumn<float>("preclose");
        QTest::addColumn<float>("current");
        QTest::addColumn<QString>("order");
        QTest::newRow("after a 0.30 dividend, capped at 10.67")
            << 9.70f << 10.60f << "威特策略：信号：600000|1|0|10.67|900";
        QTest::newRow("an ordinary day, 10.00 buys at 10.12")
            << 10.00f << 10.00f << "威特策略：信号：600000|1|0|10.12|1000";
    }
    void buyCappedAtTheDaysLimit()
    {
        QFETCH(float, preclose);
        QFETCH(float, current);
        QFETCH(QString, order);
        setMarks(QStringLiteral("600000"), true, false);
        QVERIFY(daysCloseArrives(h->api, preclose, current));
        h->window().showtrades(QStringLiteral("10:00 buy 龙头 x"), positionOf(QStringLiteral("600000")),
                               QStringLiteral("600000"));
        QCOMPARE(page->orderBook->commands(), QStringList{order});
    }

    void sellWithoutPositionOrStock()
    {
        h->window().selltrade(42);
        QCOMPARE(lastMessage(page), QStringLiteral("找不到持仓单！"));

        // Settled 已卖出 by hand, with no sale of the driver's on it.
        PositionRecord settled = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        clearSaleMark(settled);
        holdInMemory(settled);
        page->forwardBox->setChecked(true);
        h->window().selltrade(2024060300);
        QCOMPARE(lastMessage(page), QStringLiteral("不执行卖出信号：持仓2024060300已不在待卖出状态，未下单"));
        QVERIFY(page->orderBook->commands().isEmpty());
        QVERIFY(page->orderBook->closedTrades().empty());
        QCOMPARE(heldPositions().front().state, 2);
        {
            QMutexLocker lock(&positionRecordsMutex);
            positionRecords.clear();
        }

        // A stock that left the table: the position stays held, nothing is sent.
        page->forwardBox->setChecked(true);
        holdInMemory(forSale(999, QStringLiteral("600999"), QStringLiteral("退市股")));
        h->window().selltrade(2024060300);
        QVERIFY(nothingSoldAndHeldAgain(page));
        QCOMPARE(heldPositions().front().selltime, qint64(0));
        QVERIFY(lastMessage(page).contains(QStringLiteral("未能卖出")));
    }

    // The stock table was reloaded between the scan and the slot: the
    // position now holds another stock, and no order goes out for it.
    void movedStockIsRefused()
    {
        const int pos = positionOf(QStringLiteral("600000"));
        h->window().showtrades(QStringLiteral("10:00 buy 龙头 x"), pos, QStringLiteral("600004"));
        QVERIFY(page->orderBook->commands().isEmpty());
        QVERIFY(heldPositions().empty());
        const QString refused = QStringLiteral("600004已不在原位置（股票表已重新载入），不执行买入！");
        QCOMPARE(lastMessage(page), refused);
        QCOMPARE(h->window().tradeJournalLines().last(), refused);
        QSignalSpy voices(&h->window(), &MainWindow::playvoice);
        h->window().custombuy(QStringLiteral("custom"), pos, QStringLiteral("600004"));
        QCOMPARE(lastMessage(page), refused);
        QCOMPARE(voices.size(), 0);
    }

    // A position whose code is not the code of the stock its id names is
    // not sold under either: it stays held and the user is told.
    void sellOfAnotherStockRefused()
    {
        page->forwardBox->setChecked(true);
        holdInMemory(forSale(1 /* 600000 */, QStringLiteral("000001"), QStringLiteral("平安银行")));
        h->window().selltrade(2024060300);
        QVERIFY(nothingSoldAndHeldAgain(page));
        QVERIFY(lastMessage(page).contains(QStringLiteral("未能卖出")));
    }

    // The driver judged 600000; by the time the sale is booked the position
    // names 300011, however it came to: no rule judged 300011, so nothing
    // is booked or sent, it is held again without the mark, and the log
    // says so.
    void saleOfAStockNotJudgedRefused()
    {
        page->forwardBox->setChecked(true);
        PositionRecord r = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        r.stockid = 11;
        r.code = QStringLiteral("300011");
        r.name = QStringLiteral("创业电池");
        holdInMemory(r);
        h->window().selltrade(2024060300);
        QVERIFY(nothingSoldAndHeldAgain(page));
        QCOMPARE(lastMessage(page), QStringLiteral("不执行卖出信号：持仓2024060300已手工改为300011，未下单"));
        QCOMPARE(h->window().tradeJournalLines().last(), lastMessage(page));
        const PositionRecord held = heldPositions().front();
        QVERIFY(!held.saleRaised);
        QCOMPARE(held.sellprice, 0.0f);
        QCOMPARE(held.code, QStringLiteral("300011"));
    }

    // A sale the database cannot record sends nothing, keeps the position
    // held in memory and in the file, and says so; once the database is
    // free the next sale goes through whole.
    void sellWithDatabaseLocked()
    {
        page->forwardBox->setChecked(true);
        setQuote(QStringLiteral("600000"), 11.0f, 12.1f, 9.0f);
        PositionRecord r = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        r.state = 1;
        r.selltime = 0;
        clearSaleMark(r);
        QVERIFY(StockSqlMng().insertPosition(r));
        holdInMemory(forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行")));
        {
            DatabaseLock lock(h->dbPath, StockSqlMng::database());
            QVERIFY(lock.locked);
            h->window().selltrade(2024060300);
            QVERIFY(nothingSoldAndHeldAgain(page));
            const QString failed = lastMessage(page);
            QVERIFY2(failed.startsWith(QStringLiteral("卖出浦发银行 1000股的记录保存失败")), qPrintable(failed));
            // The reason is the database's own, not a follow-on error.
            QVERIFY2(failed.contains(QStringLiteral("database is locked")), qPrintable(failed));
            QCOMPARE(h->window().tradeJournalLines().last(), failed);
            QVERIFY(!h->window().tradeJournalLines().contains(QStringLiteral("卖出浦发银行 1000股 10:00:00")));
        }
        QCOMPARE(rowCount(QStringLiteral("position")), 1);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 0);

        {
            QMutexLocker lock(&positionRecordsMutex);
            markSold(positionRecords.front());
        }
        h->window().selltrade(2024060300);
        QCOMPARE(page->orderBook->commands(), QStringList{QStringLiteral("威特策略：信号：600000|1|1|10.84|1000")});
        QVERIFY(heldPositions().empty());
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
    }

    // A buy whose position cannot be stored is not sent: nobody would
    // watch those shares after a restart.
    void buyWithDatabaseLocked()
    {
        {
            DatabaseLock lock(h->dbPath, StockSqlMng::database());
            QVERIFY(lock.locked);
            h->window().showtrades(QStringLiteral("10:00 buy 龙头 x"), positionOf(QStringLiteral("600000")),
                                   QStringLiteral("600000"));
            QVERIFY(page->orderBook->commands().isEmpty());
            QVERIFY(heldPositions().empty());
            QCOMPARE(page->orderBook->boughtCount(), 0);
            QVERIFY2(lastMessage(page).startsWith(QStringLiteral("浦发银行持仓记录保存失败")), qPrintable(lastMessage(page)));
            QVERIFY2(lastMessage(page).contains(QStringLiteral("database is locked")), qPrintable(lastMessage(page)));
            h->window().doaddpositions();
            QVERIFY(heldPositions().empty());
            QVERIFY(lastMessage(page).startsWith(QStringLiteral("新增持仓保存失败")));
        }
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
    }

    // Custom buys go straight to the link as a type command.
    void customBuy()
    {
        FakeLinkPeer peer;
        MainWindow &w = h->window();
        QVERIFY(linkTo(w, peer));
        const int pos = positionOf(QStringLiteral("600000"));

        tradeBuyNums = 7; // outside 1..5: dropped silently
        w.custombuy(QStringLiteral("custom 1"), pos, QStringLiteral("600000"));
        setMarks(QStringLiteral("600000"), true, false);
        tradeBuyNums = 3;
        w.custombuy(QStringLiteral("custom 2"), pos, QStringLiteral("600000"));
        QCOMPARE(lastMessage(page), QStringLiteral("此票被手工过滤，不再执行！"));
        setMarks(QStringLiteral("600000"), true, true);
        QSignalSpy voices(&w, &MainWindow::playvoice);
        // No price (no daily bar yet, or the stream's preclose 0): an order
        // at 0 is not sent.
        setQuote(QStringLiteral("600000"), 0, 0, 0);
        w.custombuy(QStringLiteral("custom at 0"), pos, QStringLiteral("600000"));
        QCOMPARE(lastMessage(page), QStringLiteral("浦发银行当前价格无效，不执行买入！"));
        QCOMPARE(voices.size(), 0);
        setQuote(QStringLiteral("600000"), 9.40f, 10.34f, 8.46f);
        w.custombuy(QStringLiteral("custom 3"), pos, QStringLiteral("600000"));
        QCOMPARE(voices.size(), 1);
        // The trading page's fraction buttons send the same command.
        Trade trade;
        trade.code = QStringLiteral("000001");
        trade.fillOnly = true;
        page->sendTradeTypeToLinkNet(TradeType::SellHalf, trade);

        const QByteArray expected = "ORDER|3|2|600000|0ORDER|3|6|000001|1";
        QVERIFY(peer.waitForReceived(expected.size()));
        QCOMPARE(peer.received(), expected);
        QVERIFY(page->orderBook->commands().isEmpty());
        QVERIFY(heldPositions().empty());
    }

    // A custom buy the link cannot carry is not announced as bought: the
    // log and the journal say it was not sent. Control: a connected link
    // carries it and the voice says 买入.
    void customBuyWithTheLinkDown()
    {
        MainWindow &w = h->window();
        const int pos = positionOf(QStringLiteral("600000"));
        QSignalSpy voices(&w, &MainWindow::playvoice);
        w.custombuy(QStringLiteral("custom down"), pos, QStringLiteral("600000"));
        QCOMPARE(voices.size(), 0);
        const QString notSent = QStringLiteral("局域网联动未连接，未发送：ORDER|3|0|600000|0");
        QCOMPARE(lastMessage(page), notSent);
        QCOMPARE(w.tradeJournalLines().last(), notSent);

        FakeLinkPeer peer;
        QVERIFY(linkTo(w, peer));
        w.custombuy(QStringLiteral("custom up"), pos, QStringLiteral("600000"));
        QCOMPARE(voices.size(), 1);
        const QByteArray expected = "ORDER|3|0|600000|0";
        QVERIFY(peer.waitForReceived(expected.size()));
        QCOMPARE(peer.received(), expected);
    }
};

// The local link: line kinds, the switch with its address check, the echo
// guard and a peer that goes away.
class LocalLinkTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    FakeLinkPeer *peer = nullptr;

    bool connectLink(const QString &address)
    {
        h->window().setLanLinkPort(peer->port());
        linkServerIp = address;
        h->window().linktosrv(true);
        return peer->waitForClient()
               && QTest::qWaitFor([this] { return h->window().lanLink()->isConnected() && lanLinkEnabled; }, 5000);
    }

private slots:
    void init()
    {
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        peer = new FakeLinkPeer(this);
        QVERIFY(peer->listen());
    }
    void cleanup()
    {
        h.reset();
        delete peer;
        peer = nullptr;
        resetTrading();
        currentTrade = Trade();
        conceptStockList.clear();
        industryStockList.clear();
    }

    void linesGoOutUnterminated()
    {
        MainWindow &w = h->window();
        w.linknet(QStringLiteral("600001"), 0); // link off: dropped
        QVERIFY(connectLink(QStringLiteral("  127.0.0.1 ")));
        QCOMPARE(TcpClientSocket::defaultPort, quint16(5200));
        QVERIFY(h->window().findChild<MarketPage *>()->lanLinkBox->isChecked());
        chartCmdFromPool = 1;
        w.linknet(QStringLiteral("600000"), 0);
        QCOMPARE(chartCmdFromPool, 0);
        w.linknet(QStringLiteral("600000|1|0|10.05|1000"), 2);
        w.linknet(QStringLiteral("浦发银行"), 4);
        w.linknet(QStringLiteral("hello"), 5);
        w.linknet(QStringLiteral("x"), 9);
        const QByteArray expected =
            QStringLiteral("600000ORDER|2|600000|1|0|10.05|1000SOUND|4|浦发银行VOICE|5|hellox").toUtf8();
        QVERIFY(peer->waitForReceived(expected.size()));
        QCOMPARE(peer->received(), expected);

        // Switched off: the socket goes and lines are dropped again.
        w.linktosrv(false);
        QVERIFY(!lanLinkEnabled);
        QVERIFY(!h->window().findChild<MarketPage *>()->lanLinkBox->isChecked());
        QVERIFY(QTest::qWaitFor([&] { return !w.lanLink()->isConnected(); }, 5000));
        w.linknet(QStringLiteral("000001"), 0);
        QTest::qWait(100);
        QCOMPARE(peer->received(), expected);
        QVERIFY(h->prompts.calls().isEmpty());
    }

    void badAddressesWarn_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("warning");
        QTest::newRow("empty") << "  " << "请先在配置页的联动设置中填写局域网联动服务器IP。";
        QTest::newRow("not an address") << "abc" << "当前联动服务器IP无效，请检查配置。";
        QTest::newRow("host name") << "localhost" << "当前联动服务器IP无效，请检查配置。";
    }
    void badAddressesWarn()
    {
        QFETCH(QString, address);
        QFETCH(QString, warning);
        auto *box = h->window().findChild<MarketPage *>()->lanLinkBox;
        linkServerIp = address;
        box->setChecked(true); // the user ticks the market page's box
        QVERIFY(!lanLinkEnabled);
        QVERIFY(!box->isChecked());
        const QList<ScriptedPrompts::Call> calls = h->prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().title, QStringLiteral("提示"));
        QCOMPARE(calls.first().text, warning);
        QCOMPARE(peer->connectionCount(), 0);
    }

    void peerClosingUnticksAndWarnsOnce()
    {
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        peer->dropClient();
        auto *box = h->window().findChild<MarketPage *>()->lanLinkBox;
        QVERIFY(QTest::qWaitFor([&] { return !lanLinkEnabled && !box->isChecked(); }, 5000));
        QTest::qWait(200); // a second report would arrive by now
        const QList<ScriptedPrompts::Call> calls = h->prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first().title, QStringLiteral("联动服务器出错！"));
        QCOMPARE(calls.first().text, QStringLiteral("请查检联动服务器是否启动或者IP地址是否正确！"));
    }

    // The trading page's queue, paced by its own timer, through the link to
    // the peer; with the peer gone an order is logged and journalled as not
    // sent.
    void orderQueueToThePeer()
    {
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        page->realTradeBox->setChecked(true);
        page->updateServer(buySignalText(QStringLiteral("600000"), 10.15, 1000));
        page->on_Ths_cancel_clicked();
        page->updateServer(sellSignalText(QStringLiteral("000001"), 9.5, 500));
        page->forwardBox->setChecked(true);
        const QByteArray expected = "ORDER|2|600000|1|0|10.15|1000ORDER|2|000000|1|2|0|0ORDER|2|000001|1|1|9.50|500";
        QVERIFY(peer->waitForReceived(expected.size()));
        QCOMPARE(peer->received(), expected);

        peer->dropClient();
        QVERIFY(QTest::qWaitFor([] { return !lanLinkEnabled; }, 5000));
        page->updateServer(buySignalText(QStringLiteral("600000"), 10.15, 1000));
        QVERIFY(QTest::qWaitFor([&] { return page->orderBook->commands().isEmpty(); }, 5000));
        const QString notSent = QStringLiteral("局域网联动未连接，未发送：ORDER|2|600000|1|0|10.15|1000");
        QCOMPARE(lastMessage(page), notSent);
        QCOMPARE(w.tradeJournalLines().last(), notSent);
        page->forwardBox->setChecked(false);
        QCOMPARE(peer->received(), expected);
    }

    // The order box's buttons, through the page and the shell, to the peer:
    // each button its type, 仅填单 its flag, and no code no line.
    void orderBoxToThePeer()
    {
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        const auto button = [grid](int row, int column) {
            return qobject_cast<QAbstractButton *>(grid->itemAtPosition(row, column)->widget());
        };
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        currentTrade = Trade();
        button(0, 1)->click();
        QCOMPARE(lastMessage(page), QStringLiteral("没有选中股票或者未连接通达信！"));

        currentTrade.code = QStringLiteral("600000");
        emit w.updatecode();
        QCOMPARE(page->tradeBox->codeLabel->text(), QStringLiteral("600000"));
        QCOMPARE(page->tradeBox->nameLabel->text(), QStringLiteral("未知名称"));
        struct Case
        {
            int row, column;
            bool fillOnly;
            const char *line;
        };
        const Case cases[] = {
            {0, 1, false, "ORDER|3|0|600000|0"}, // 全仓
            {0, 2, false, "ORDER|3|1|600000|0"}, {0, 3, false, "ORDER|3|2|600000|0"},
            {0, 4, false, "ORDER|3|3|600000|0"}, {0, 5, false, "ORDER|3|4|600000|0"},
            {2, 1, false, "ORDER|3|5|600000|0"}, // 核卖出
            {2, 2, false, "ORDER|3|6|600000|0"}, {2, 3, true, "ORDER|3|7|600000|1"},
            {2, 4, false, "ORDER|3|8|600000|0"}, {2, 5, false, "ORDER|3|9|600000|0"},
            {0, 7, true, "ORDER|3|10||0"}, // 执行填单 carries no code
        };
        auto *fillOnly = qobject_cast<QCheckBox *>(grid->itemAtPosition(0, 6)->widget());
        QByteArray expected;
        for (const Case &c : cases) {
            fillOnly->setChecked(c.fillOnly);
            button(c.row, c.column)->click();
            expected += c.line;
        }
        QVERIFY(peer->waitForReceived(expected.size()));
        QCOMPARE(peer->received(), expected);

        // 撤单 and 分仓 go through the queue, which waits for 启用转发.
        setQuote(QStringLiteral("600000"), 10.00f, 11.00f);
        page->fixedAmountEdit->setText(QStringLiteral("10000"));
        page->realTradeBox->setChecked(true);
        button(2, 6)->click();
        button(2, 7)->click();
        QCOMPARE(page->orderBook->commands(),
                 (QStringList{cancelSignalText, buySignalText(QStringLiteral("600000"), 10.15, 1000)}));
        QTest::qWait(250);
        QCOMPARE(peer->received(), expected);
        currentTrade = Trade();
    }

    // A row picked on the trading page is the order box's stock before the
    // link hears of it: 核卖出 then sells the picked stock, as it does one
    // picked on the market page.
    void pickedRowIsTheOrderBoxsStock_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("position row") << "positions";
        QTest::newRow("history row") << "history";
        QTest::newRow("control: the market page") << "market";
        QTest::newRow("market page's concept table") << "concept table";
        QTest::newRow("nav page") << "nav";
        QTest::newRow("training room") << "training";
        QTest::newRow("training room's pool tree") << "pool";
        QTest::newRow("control: sentiment window") << "sentiment";
    }
    void pickedRowIsTheOrderBoxsStock()
    {
        QFETCH(QString, where);
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000"));
        PositionRecord r;
        r.orderid = 2024060300;
        r.code = QStringLiteral("000001");
        r.name = QStringLiteral("平安银行");
        r.state = 1;
        if (where == QLatin1String("positions")) {
            holdInMemory(r);
            page->refreshPositions();
            page->positionView->setCurrentIndex(page->positionModel->index(0, 2));
        } else if (where == QLatin1String("history")) {
            page->historyModel->setPositions({r});
            page->historyView->setCurrentIndex(page->historyModel->index(0, 2));
        } else if (where == QLatin1String("market")) {
            // What a row picked in the market page's lists emits.
            FightPage *fight = w.findChild<MarketPage *>()->fightPage;
            emit fight->getconcept_industry(r.code);
            emit fight->telltdx(r.code);
        } else if (where == QLatin1String("concept table")) {
            MarketPage *market = w.findChild<MarketPage *>();
            w.hotconceptlinks(QStringLiteral("金融"));
            QAbstractItemModel *model = market->conceptTable->model();
            QModelIndex picked;
            for (int row = 0; row < model->rowCount() && !picked.isValid(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex cell = model->index(row, column);
                    if (cell.data(Qt::ToolTipRole).toString() == r.code
                        || cell.data().toString().contains(r.name)) {
                        picked = model->index(row, column);
                        break;
                    }
                }
            }
            QVERIFY(picked.isValid());
            market->conceptTable->setCurrentIndex(picked);
        } else if (where == QLatin1String("nav")) {
            w.findChild<CustomPage *>()->onKeyWizardSearch(QStringLiteral("个股"), r.code, r.name,
                                                           QStringLiteral("深证A股"));
        } else if (where == QLatin1String("training")) {
            emit w.findChild<HistroyPage *>()->telltdx(r.code);
        } else if (where == QLatin1String("pool")) {
            emit w.findChild<HistroyPage *>()->favorites->linknet(r.code, 0);
        } else {
            // The sentiment window tells the link, then asks for the lists.
            MarketPage *market = w.findChild<MarketPage *>();
            auto *dialog = new TopStatePage(market);
            market->sentimentDialog = dialog;
            emit market->popwincreate();
            emit dialog->telltdx(r.code);
            emit dialog->getconcept_industry(r.code);
        }
        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        qobject_cast<QAbstractButton *>(grid->itemAtPosition(2, 1)->widget())->click(); // 核卖出

        const QByteArray expected = "000001ORDER|3|5|000001|0";
        QVERIFY(peer->waitForReceived(expected.size()));
        QCOMPARE(peer->received(), expected);
        QCOMPARE(currentTrade.code, r.code);
        QCOMPARE(page->tradeBox->codeLabel->text(), r.code);
    }

    // The guard knows the order, not just the button: 全仓 for one stock,
    // then for another a moment later, sends both; the same order again
    // within the interval sends nothing and says so in the trade log.
    void anotherStockOnTheSameButtonIsAnotherOrder()
    {
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        auto *buyAll = qobject_cast<QAbstractButton *>(grid->itemAtPosition(0, 1)->widget());
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        const qint64 m0 = 5000000;
        Clock::pinMonotonic(m0);
        w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000"));
        buyAll->click();
        Clock::pinMonotonic(m0 + 150);
        w.setCurrentTradeStock(QStringLiteral("SZ"), QStringLiteral("000001"));
        buyAll->click();
        buyAll->click();
        QCOMPARE(lastMessage(page), QStringLiteral("重复点击已忽略：全仓 000001"));
        w.linknet(QStringLiteral("600004"), 0); // a later line: nothing else is on its way

        const QByteArray expected = "ORDER|3|0|600000|0ORDER|3|0|000001|0600004";
        QVERIFY(peer->waitForReceived(expected.size()));
        QCOMPARE(peer->received(), expected);
    }

    // A buy or sell is priced when it is queued, and a cancel meant the
    // orders out when it was pressed: one that waited too long never
    // leaves (the cancel once went at any age); a fresh buy still goes.
    void staleOrdersNeverReachThePeer()
    {
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        const qint64 m0 = 5000000;
        Clock::pinMonotonic(m0);
        const QString oldBuy = buySignalText(QStringLiteral("600000"), 10.12, 1000);
        page->updateServer(oldBuy);
        page->on_Ths_cancel_clicked();
        const QString oldSell = sellSignalText(QStringLiteral("000001"), 9.5, 500);
        page->updateServer(oldSell);
        Clock::pinMonotonic(m0 + 11000);
        page->updateServer(buySignalText(QStringLiteral("600000"), 8.50, 1000));
        page->forwardBox->setChecked(true);

        const QByteArray expected = "ORDER|2|600000|1|0|8.50|1000";
        QVERIFY(peer->waitForReceived(expected.size()));
        QTRY_VERIFY(page->orderBook->commands().isEmpty());
        QCOMPARE(peer->received(), expected);
        const QStringList journal = w.tradeJournalLines();
        QVERIFY(journal.contains(QStringLiteral("指令排队超过10秒，价格已过时，丢弃：") + oldBuy));
        QVERIFY(journal.contains(QStringLiteral("撤单指令排队超过10秒，已过时，丢弃：") + cancelSignalText
                                 + QStringLiteral("，如需撤单请重新点击撤单")));
        QVERIFY(journal.contains(QStringLiteral("指令排队超过10秒，价格已过时，丢弃：") + oldSell));
        page->forwardBox->setChecked(false);
        Clock::pinMonotonic(-1);
    }

    // The scanner's sound line reaches the peer with "|", CR and LF replaced
    // in the name.
    void scannerSoundLineIsCleaned()
    {
        MainWindow &w = h->window();
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        {
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap.at(QStringLiteral("600000"));
            s.name = QStringLiteral("浦发|银行\r\n");
            s.alertprice = 5; // an upper-break alert
            s.currentPrice = 10;
        }
        // The lunch break: in trading hours the market clock's tick sets the
        // minute this pass reads.
        Clock::pin(QDateTime(QDate(2024, 6, 3), QTime(12, 0)));
        marketMinutes = 10;
        tradeDeepTime = 60;
        emit w.command(1);
        const QByteArray expected = QStringLiteral("SOUND|4|浦发 银行  ").toUtf8();
        QVERIFY(peer->waitForReceived(expected.size()));
        QCOMPARE(peer->received(), expected);
        marketMinutes = 0;
        tradeDeepTime = 0;
    }

    // A code sent to 通达信 comes back through the drive message; for a
    // second that echo is not a new choice. Order lines do not arm it.
    void echoGuard()
    {
        Clock::pin(QDateTime(QDate(2024, 6, 3), QTime(10, 0))); // the guard runs on the timer, not the clock
        MainWindow &w = h->window();
        QVERIFY(connectLink(QStringLiteral("127.0.0.1")));
        w.linknet(QStringLiteral("600000|1|0|10.05|1000"), 2);
        QVERIFY(!w.isCodeEchoGuarded());
        w.linknet(QStringLiteral("600000"), 0);
        QElapsedTimer sinceArmed; // started after the guard, so never long
        sinceArmed.start();
        QVERIFY(w.isCodeEchoGuarded());
        QVERIFY(QTest::qWaitFor([&] { return !w.isCodeEchoGuarded(); }, 5000));
        // It lasted its second (a coarse timer may fire a little early); a
        // slow machine only makes it look longer.
        QVERIFY2(sinceArmed.elapsed() >= 900, qPrintable(QString::number(sinceArmed.elapsed())));
        Clock::pin(QDateTime());
    }

    // The order box takes a stock of the table by its market and code; an
    // index, a code the table lacks or another market's leaves it as it was.
    void currentTradeStock()
    {
        MainWindow &w = h->window();
        QSignalSpy updates(&w, &MainWindow::updatecode);
        QVERIFY(!w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("   ")));
        QCOMPARE(updates.size(), 0);
        QVERIFY(w.setCurrentTradeStock(QStringLiteral(" sh "), QStringLiteral(" 600000 ")));
        QCOMPARE(currentTrade.code, QStringLiteral("600000"));
        QCOMPARE(currentTrade.text5, QStringLiteral("10.00"));
        QCOMPARE(currentTrade.text6, QStringLiteral("10.00"));
        const struct
        {
            const char *market, *code;
        } refused[] = {{"SH", "999999"}, {"SH", "000001"}, {"SZ", "600000"}, {"", "000001"},
                       {"SH", "SH600000"}, {"SZ", "123456"}};
        for (const auto &r : refused) {
            QVERIFY2(!w.setCurrentTradeStock(QLatin1String(r.market), QLatin1String(r.code)), r.code);
            QCOMPARE(currentTrade.code, QStringLiteral("600000"));
            QCOMPARE(currentTrade.text5, QStringLiteral("10.00"));
        }
        QCOMPARE(updates.size(), 1);
        currentTrade = Trade();
    }

    // The order box closed and shown again by 下单工具 shows the stock
    // picked while it was hidden, and its buttons order that stock.
    void orderBoxShownAgainShowsTheStockPickedMeanwhile()
    {
        MainWindow &w = h->window();
        TradePage *page = w.findChild<TradePage *>();
        page->orderToolButton->click();
        QVERIFY(page->tradeBox->isVisible());
        w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000"));
        QCOMPARE(page->tradeBox->codeLabel->text(), QStringLiteral("600000"));
        page->tradeBox->close();
        QVERIFY(page->tradeBox->isHidden());
        emit page->telltdx(QStringLiteral("000001"));
        page->orderToolButton->click();
        QVERIFY(page->tradeBox->isVisible());
        QCOMPARE(page->tradeBox->codeLabel->text(), QStringLiteral("000001"));
        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        qobject_cast<QAbstractButton *>(grid->itemAtPosition(2, 1)->widget())->click(); // 核卖出
        const QString line = lastMessage(page);
        QVERIFY2(line.contains(QStringLiteral("|000001|")), qPrintable(line));
        currentTrade = Trade();
    }
};

// Orders booked when they are queued (a buy's stored position, a sale's
// closed trade), driven from the scanner or the driver to the link peer:
// what the book shows is what was sent.
class BookedOrderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    std::unique_ptr<FakeLinkPeer> peer;
    TradePage *page = nullptr;
    const qint64 m0 = 5000000; // the monotonic clock, ms

    bool linkUp()
    {
        MainWindow &w = h->window();
        w.setLanLinkPort(peer->port());
        linkServerIp = QStringLiteral("127.0.0.1");
        w.linktosrv(true);
        return QTest::qWaitFor([&] { return w.lanLink()->isConnected() && lanLinkEnabled; }, 5000);
    }

    // The scanner's pass: 600000 breaks its strong wave's high and the
    // 峰回路转 rule buys it; true once the buy is booked (stored, counted
    // and queued). The pass runs on the scanner's thread, and all it raised
    // (the buy, then its sound line) is handled here at once: neither the
    // queue's step nor the rest of the pass comes after this returns.
    bool scannerBuys()
    {
        armStrongWaveBuy(QStringLiteral("600000"));
        const int counted = page->orderBook->boughtCount();
        if (!QMetaObject::invokeMethod(h->window().scanner(), "command", Qt::BlockingQueuedConnection,
                                       Q_ARG(int, 1)))
            return false;
        QCoreApplication::sendPostedEvents(&h->window(), QEvent::MetaCall);
        return page->orderBook->boughtCount() > counted;
    }

    // 1000 shares of 600000 held (in the file and in memory), to be sold
    // on a break below 10.50.
    void holdPosition()
    {
        PositionRecord r = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        r.state = 1;
        r.selltime = 0;
        clearSaleMark(r);
        r.sellmode = 3;
        r.stopprice = 10.50f;
        QVERIFY(StockSqlMng().insertPosition(r));
        QVERIFY(StockDbFixture::exec(h->dbPath, "update position set stopprice = 10.5 where orderid = 2024060300"));
        holdInMemory(r);
    }

    // The driver's second: its rules run on its thread, and the sale they
    // raise is handled here at once, before the queue can take a step.
    bool driverSells()
    {
        if (!driverPass())
            return false;
        QCoreApplication::sendPostedEvents(&h->window(), QEvent::MetaCall);
        return true;
    }

    // The driver's pass alone, from any thread; what it raises waits in the
    // window's queue.
    bool driverPass()
    {
        return QMetaObject::invokeMethod(h->window().positionDriver(), "commanddrv", Qt::BlockingQueuedConnection,
                                         Q_ARG(int, 2));
    }

    // Counts the sales the driver raises, on its thread, as it raises them.
    QMetaObject::Connection countSales(std::atomic<int> &raised)
    {
        return connect(h->window().positionDriver(), &ThreadDriver::selltrade, this,
                       [&raised](int) { ++raised; }, Qt::DirectConnection);
    }

    // 1000 of 600000 held at 9.50, to be sold below 10.50, priced 10.80:
    // the book loaded, the link up, 启用转发 on and the position's order
    // dialog open; null when any of it failed.
    TradeDialog *heldAboveBreakInTheDialog()
    {
        if (!storeHeldAt950(h->dbPath, 3, "update position set stopprice = 10.5 where orderid = 2024060300"))
            return nullptr;
        setQuote(QStringLiteral("600000"), 10.80f, 11.0f, 9.0f);
        page->orderBook->load();
        if (!linkUp())
            return nullptr;
        page->forwardBox->setChecked(true);
        return openFirstRow();
    }

    // The order dialog of the position table's first row, as a
    // double-click opens it.
    TradeDialog *openFirstRow()
    {
        emit page->positionView->doubleClicked(page->positionModel->index(0, 1));
        const QList<TradeDialog *> dialogs = page->findChildren<TradeDialog *>();
        return dialogs.isEmpty() ? nullptr : dialogs.last();
    }

    // No order line reached the peer (the scanner's sound lines may have):
    // the link keeps order, so one sent before a later line would have
    // come first.
    bool noOrderReachedThePeer()
    {
        if (!h->window().lanLink()->isConnected() && !linkUp())
            return false;
        h->window().linknet(QStringLiteral("600004"), 0);
        return QTest::qWaitFor([this] { return peer->received().contains("600004"); }, 5000)
               && !peer->received().contains("ORDER|");
    }

private slots:
    void init()
    {
        Clock::pinMonotonic(m0);
        page = openTradePage(h);
        QVERIFY(page);
        peer = std::make_unique<FakeLinkPeer>();
        QVERIFY(peer->listen());
        setMarks(QStringLiteral("600000"), true, false);
        setQuote(QStringLiteral("600000"), 10.00f, 10.05f, 9.00f);
    }
    void cleanup()
    {
        h.reset();
        peer.reset();
        resetTrading();
    }

    // An order line that never leaves takes its booking back in the same
    // step, and the log line says so: a dropped buy leaves no position and
    // gives its slot back; a dropped sale leaves the position held, with
    // its break price, and no closed trade.
    void droppedOrderTakesItsBookingBack_data()
    {
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("drop"); // "real off", "too long", "link down"
        QTest::addColumn<QString>("line");
        const QString buy = QStringLiteral("威特策略：信号：600000|1|0|10.05|1000");
        const QString sell = QStringLiteral("威特策略：信号：600000|1|1|9.85|1000");
        const QString bought = QStringLiteral("，已撤销浦发银行的持仓2024060300，买入名额已退回");
        const QString held = QStringLiteral("，浦发银行 1000股未卖出，已恢复为持仓中");
        const QString off = QStringLiteral("允许实盘已关闭，丢弃未发送的指令：");
        const QString late = QStringLiteral("指令排队超过10秒，价格已过时，丢弃：");
        const QString down = QStringLiteral("局域网联动未连接，未发送：ORDER|2|");
        QTest::newRow("buy, 允许实盘 switched off") << false << "real off" << off + buy + bought;
        QTest::newRow("buy, waited too long") << false << "too long" << late + buy + bought;
        QTest::newRow("buy, link down") << false << "link down" << down + buy.mid(8) + bought;
        QTest::newRow("sale, 允许实盘 switched off") << true << "real off" << off + sell + held;
        QTest::newRow("sale, waited too long") << true << "too long" << late + sell + held;
    }
    void droppedOrderTakesItsBookingBack()
    {
        QFETCH(bool, sale);
        QFETCH(QString, drop);
        QFETCH(QString, line);
        const bool linkDown = drop == QLatin1String("link down");
        if (!linkDown)
            QVERIFY(linkUp());
        PositionRecord held;
        if (sale) {
            holdPosition();
            {
                // Its 盈亏 as a stored dialog save left it: the sale's own is another.
                QMutexLocker lock(&positionRecordsMutex);
                positionRecords.front().inc = 2.5f;
                held = positionRecords.front();
            }
            // A sale is queued only while 启用转发 is on.
            page->forwardBox->setChecked(true);
            QVERIFY(driverSells());
            QCOMPARE(page->orderBook->closedTrades().size(), size_t(1)); // booked when queued
        } else {
            QVERIFY(scannerBuys());
            QCOMPARE(page->orderBook->boughtCount(), 1);
            QCOMPARE(rowCount(QStringLiteral("position")), 1);
        }
        QCOMPARE(page->orderBook->commands().size(), 1);

        if (drop == QLatin1String("real off")) {
            page->realTradeBox->setChecked(false);
        } else if (drop == QLatin1String("too long")) {
            page->forwardBox->setChecked(false);
            Clock::pinMonotonic(m0 + 10001);
            page->forwardBox->setChecked(true);
        } else {
            page->forwardBox->setChecked(true);
        }
        QVERIFY(QTest::qWaitFor([&] { return h->window().tradeJournalLines().contains(line); }, 5000));
        QCOMPARE(lastMessage(page), line);
        QVERIFY(page->orderBook->commands().isEmpty());

        // The peer.
        page->forwardBox->setChecked(false);
        QVERIFY(noOrderReachedThePeer());
        // Memory and the tables.
        const std::vector<PositionRecord> left = heldPositions();
        QVERIFY(page->orderBook->closedTrades().empty());
        QCOMPARE(page->historyModel->rowCount(), 0);
        QCOMPARE(page->positionModel->rowCount(), sale ? 1 : 0);
        QCOMPARE(page->orderBook->boughtCount(), 0);
        // The database.
        QCOMPARE(rowCount(QStringLiteral("histrades")), 0);
        QCOMPARE(rowCount(QStringLiteral("position")), sale ? 1 : 0);
        if (!sale) {
            QVERIFY(left.empty());
            return;
        }
        QCOMPARE(left.size(), size_t(1));
        // Every field as before the driver judged it, 盈亏 included.
        const QString apart = recordDifference(left.front(), held);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select state, stopprice, sellmode from position where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toFloat(), 10.5f);
        QCOMPARE(q.value(2).toInt(), 3);
    }

    // A sale the link refuses stays sold and the user is told to sell by
    // hand: held again, the driver would raise it every second while the
    // link is down.
    void saleTheLinkRefusesIsSoldByHand()
    {
        holdPosition();
        page->forwardBox->setChecked(true);
        QVERIFY(driverSells());
        const QString line = QStringLiteral("局域网联动未连接，未发送：ORDER|2|600000|1|1|9.85|1000"
                                            "，若错过信号请及时手动卖出！");
        QVERIFY(QTest::qWaitFor([&] { return h->window().tradeJournalLines().contains(line); }, 5000));
        QCOMPARE(lastMessage(page), line);
        QVERIFY(page->orderBook->commands().isEmpty());

        page->forwardBox->setChecked(false);
        QVERIFY(noOrderReachedThePeer());
        QVERIFY(heldPositions().empty());
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        QCOMPARE(page->positionModel->rowCount(), 0);
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
        // Nothing is held, so the driver's next second raises nothing.
        const int queued = page->orderBook->commands().size();
        QVERIFY(driverSells());
        QCOMPARE(page->orderBook->commands().size(), queued);
        QCOMPARE(h->window().tradeJournalLines().count(line), 1);
    }



    // The queue is not kept at close: what waits in it takes its booking
    // back, says so in the journal, and after a restart the book shows what
    // was sent. The buy takes no id of the sale before it.
    void queueDroppedAtCloseTakesItsBookingBack()
    {
        QVERIFY(linkUp());
        holdPosition();
        page->forwardBox->setChecked(true);
        QVERIFY(driverSells());
        page->forwardBox->setChecked(false); // the sale waits
        QVERIFY(scannerBuys());
        QCOMPARE(page->orderBook->commands().size(), 2);
        QCOMPARE(heldPositions().front().orderid, 2024060301);

        h->window().close();
        const std::vector<PositionRecord> held = heldPositions();
        QCOMPARE(held.size(), size_t(1));
        QCOMPARE(held.front().orderid, 2024060300);
        QCOMPARE(held.front().state, 1);
        QCOMPARE(held.front().stopprice, 10.5f);
        QCOMPARE(page->positionModel->rowCount(), 1);
        QCOMPARE(page->historyModel->rowCount(), 0);

        QVERIFY(h->restart());
        QFile journal(dataFilePath(QStringLiteral("tradelog.txt")));
        QVERIFY(journal.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'));
        const QString closing = QStringLiteral("程序关闭，丢弃未发送的指令：威特策略：信号：");
        QVERIFY(lines.contains(closing + QStringLiteral("600000|1|1|9.85|1000，浦发银行 1000股未卖出，已恢复为持仓中")));
        QVERIFY(lines.contains(closing
                               + QStringLiteral("600000|1|0|10.05|1000，已撤销浦发银行的持仓2024060301，买入名额已退回")));
        QVERIFY(!peer->received().contains("ORDER|"));
        QCOMPARE(rowCount(QStringLiteral("histrades")), 0);
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select orderid, state, stopprice from position") && q.next());
        QCOMPARE(q.value(0).toInt(), 2024060300);
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toFloat(), 10.5f);
        QVERIFY(!q.next());
        page = nullptr;
    }

    // A save of the order dialog that the database refuses (another
    // connection holds its lock, so even the lookup before the write fails)
    // is no save: the position keeps in memory what the file holds, the log
    // and the dialog give the database's reason, and the dialog stays open
    // so that the same 确认 stores it once the database is free.
    void aSaveTheDatabaseRefusesIsNoSave_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("held set 已卖出") << 1 << 2;
        QTest::newRow("已提交 set 持仓中") << 0 << 1;
    }
    void aSaveTheDatabaseRefusesIsNoSave()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        PositionRecord r = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        r.state = from;
        r.selltime = 0;
        r.sellmode = 3;
        QVERIFY(StockSqlMng().insertPosition(r));
        QVERIFY(StockDbFixture::exec(h->dbPath, "update position set stopprice = 10.5 where orderid = 2024060300"));
        page->orderBook->load();
        const auto stateInFile = [] {
            QSqlQuery q(StockSqlMng::database());
            return q.exec("select state from position where orderid = 2024060300") && q.next() ? q.value(0).toInt()
                                                                                                 : -1;
        };
        TradeDialog *dialog = openFirstRow();
        QVERIFY(dialog);
        dialog->stateCombo->setCurrentIndex(to);
        {
            DatabaseLock lock(h->dbPath, StockSqlMng::database());
            QVERIFY(lock.locked);
            dialog->onConfirmButtonClicked();
        }
        QCOMPARE(stateInFile(), from);
        QCOMPARE(heldPositions().size(), size_t(1));
        QCOMPARE(heldPositions().front().state, from);
        QCOMPARE(page->positionModel->positions().front().state, from);
        const QString line = lastMessage(page);
        QVERIFY2(line.startsWith(QStringLiteral("持仓2024060300保存失败（")), qPrintable(line));
        QVERIFY2(line.contains(QStringLiteral("database is locked")), qPrintable(line));
        QCOMPARE(h->window().tradeJournalLines().last(), line);
        QVERIFY(dialog->isVisible());
        const QString said = h->prompts.calls(ScriptedPrompts::MessageCall).last().text;
        QVERIFY2(said.contains(QStringLiteral("保存失败")) && said.contains(QStringLiteral("database is locked")),
                 qPrintable(said));

        dialog->onConfirmButtonClicked();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(stateInFile(), to);
        QCOMPARE(heldPositions().front().state, to);
    }

    // A delete the database refuses keeps the order dialog open and says
    // why; the position stays in the file, the book and the table.
    void aRefusedDeleteKeepsTheDialogOpen_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("the database locked") << true;
        QTest::newRow("control: the database free") << false;
    }
    void aRefusedDeleteKeepsTheDialogOpen()
    {
        QFETCH(bool, locked);
        QVERIFY(storeHeldAt950(h->dbPath, 2, "update position set inc = 0 where orderid = 2024060300"));
        page->orderBook->load();
        TradeDialog *dialog = openFirstRow();
        QVERIFY(dialog);
        h->prompts.queueConfirm(true);
        if (locked) {
            DatabaseLock lock(h->dbPath, StockSqlMng::database());
            QVERIFY(lock.locked);
            dialog->onDeleteButtonClicked();
        } else {
            dialog->onDeleteButtonClicked();
        }
        QCOMPARE(dialog->isVisible(), locked);
        QCOMPARE(heldPositions().size(), size_t(locked ? 1 : 0));
        QCOMPARE(page->positionModel->rowCount(), locked ? 1 : 0);
        QCOMPARE(rowCount(QStringLiteral("position")), locked ? 1 : 0);
        const QList<ScriptedPrompts::Call> said = h->prompts.calls(ScriptedPrompts::MessageCall);
        if (locked) {
            QVERIFY(!said.isEmpty());
            const QString text = said.last().text;
            QVERIFY2(text.contains(QStringLiteral("删除失败")) && text.contains(QStringLiteral("database is locked")),
                     qPrintable(text));
            // Asked again once the database is free, it deletes.
            h->prompts.queueConfirm(true);
            dialog->onDeleteButtonClicked();
            QVERIFY(!dialog->isVisible());
            QVERIFY(heldPositions().empty());
        } else {
            QVERIFY(said.isEmpty());
        }
    }

    // An order dialog belongs to the position it was opened for: once that
    // position has left the book (its buy dropped, sold, deleted), a new
    // position that takes its order id is neither saved over nor deleted
    // from the old dialog.
    void aDialogNeverActsOnANewPositionOfItsId_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("reused");
        QTest::newRow("确认 after the id was taken") << "确认" << true;
        QTest::newRow("删除 after the id was taken") << "删除" << true;
        QTest::newRow("control: 确认") << "确认" << false;
        QTest::newRow("control: 删除") << "删除" << false;
    }
    void aDialogNeverActsOnANewPositionOfItsId()
    {
        QFETCH(QString, button);
        QFETCH(bool, reused);
        QVERIFY(storeHeldAt950(h->dbPath, 2, "update position set inc = 0 where orderid = 2024060300"));
        page->orderBook->load();
        TradeDialog *dialog = openFirstRow();
        QVERIFY(dialog);
        dialog->stopPriceEdit->setText(QStringLiteral("9.00"));
        if (reused) {
            QVERIFY(page->orderBook->deletePosition(2024060300, nullptr));
            // A later buy of 2000 shares under the same id.
            PositionRecord later = forSale(1, QStringLiteral("600000"), QStringLiteral("浦发银行"), 10.2f);
            later.state = 1;
            later.selltime = 0;
            clearSaleMark(later);
            later.sellmode = 2;
            later.num = 2000;
            later.buytime += 3600;
            QVERIFY(StockSqlMng().insertPosition(later));
            holdInMemory(later);
            page->refreshPositions();
        }
        if (button == QLatin1String("删除")) {
            h->prompts.queueConfirm(true);
            dialog->onDeleteButtonClicked();
        } else {
            dialog->onConfirmButtonClicked();
        }
        if (!reused) {
            QVERIFY(!dialog->isVisible());
            if (button == QLatin1String("删除"))
                QVERIFY(heldPositions().empty());
            else
                QCOMPARE(heldPositions().front().stopprice, 9.0f);
            return;
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(h->prompts.calls(ScriptedPrompts::MessageCall).last().text, QStringLiteral("找不到此订单号的持仓！"));
        QCOMPARE(heldPositions().size(), size_t(1));
        QCOMPARE(heldPositions().front().num, 2000);
        QCOMPARE(heldPositions().front().stopprice, 0.0f);
        QCOMPARE(rowCount(QStringLiteral("position")), 1);
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select num, stopprice from position where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toInt(), 2000);
        QCOMPARE(q.value(1).toFloat(), 0.0f);
    }

    // A dialog save the database refuses changes nothing: every field of
    // the position in memory is what it was before 确认 (盈亏, the driver's
    // bars and trail, and what the driver did while the dialog was open),
    // the table shows what it showed, and the close writes no 盈亏 of the
    // refused edit.
    void aRefusedDialogSaveChangesNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("buy price 9.50 to 5.00") << "buyprice" << "5.00";
        QTest::newRow("quantity 1000 to 2000") << "num" << "2000";
    }
    void aRefusedDialogSaveChangesNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        // Held at 9.50 (盈亏 0.00 in the file) under a mode without a rule,
        // the price 10.00; five bars and the trail at 9.8 / 10.1.
        QVERIFY(storeHeldAt950(h->dbPath, 2, "update position set inc = 0 where orderid = 2024060300"));
        page->orderBook->load();
        const auto driverMinute = [](int minute, float low) {
            QMutexLocker lock(&positionRecordsMutex);
            PositionRecord &p = positionRecords.front();
            PositionBar bar;
            bar.time = QStringLiteral("09:%1").arg(minute);
            bar.open = bar.close = 10.0f;
            bar.low = low;
            bar.high = 10.1f;
            p.bars.push_back(bar);
            p.rulePriceA = low;
            p.rulePriceB = bar.high;
        };
        for (int minute = 31; minute <= 35; ++minute)
            driverMinute(minute, 9.8f);
        page->refreshPositions();
        TradeDialog *dialog = openFirstRow();
        QVERIFY(dialog);
        (field == QLatin1String("num") ? dialog->numEdit : dialog->buyPriceEdit)->setText(value);
        driverMinute(36, 9.9f); // while the dialog is open
        page->refreshPositions();
        const PositionRecord before = heldPositions().front();
        const auto shown = [this] {
            QStringList texts;
            for (int column = 0; column < page->positionModel->columnCount(); ++column)
                texts << page->positionModel->index(0, column).data().toString();
            return texts;
        };
        const QStringList shownBefore = shown();
        {
            DatabaseLock lock(h->dbPath, StockSqlMng::database());
            QVERIFY(lock.locked);
            dialog->onConfirmButtonClicked();
        }
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->numEdit->text(), field == QLatin1String("num") ? value : QStringLiteral("1000"));
        const QString apart = recordDifference(heldPositions().front(), before);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
        QCOMPARE(shown(), shownBefore);

        dialog->onCancelButtonClicked();
        h->window().close();
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select inc, buyprice, num from position where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toFloat(), 0.0f);
        QCOMPARE(q.value(1).toFloat(), 9.5f);
        QCOMPARE(q.value(2).toInt(), 1000);
        page = nullptr;
    }

    // A sale the database refuses leaves the position as the driver found
    // it: held, no sell price, no sell time.
    void aSaleTheDatabaseRefusesLeavesNoMark()
    {
        holdPosition();
        page->forwardBox->setChecked(true);
        const PositionRecord before = heldPositions().front();
        DatabaseLock lock(h->dbPath, StockSqlMng::database());
        QVERIFY(lock.locked);
        QVERIFY(driverSells());
        QVERIFY2(lastMessage(page).contains(QStringLiteral("database is locked")), qPrintable(lastMessage(page)));
        QVERIFY(page->orderBook->commands().isEmpty());
        QVERIFY(page->orderBook->closedTrades().empty());
        QCOMPARE(heldPositions().size(), size_t(1));
        const QString apart = recordDifference(heldPositions().front(), before);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
    }

    // The user settles a held position in the order dialog while its rule
    // has not fired; the price falls to the break, and the driver's pass
    // runs while 确认 (or 删除) waits for the database another program
    // holds. A stored change that leaves the position not held wins: the
    // sale the pass raised is not booked, nothing is sent, and one line
    // with the order id says so. A change that keeps it held lets the sale
    // go. The control: the same pass after the save raises nothing.
    void theUsersSettlementWinsOverASaleRaisedMeanwhile_data()
    {
        // "save", "delete", "save, close" (the window closes before the sale
        // is handled) or "save, refused" (the lock outlasts the save's wait).
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("state");       // the dialog's 当前状态
        QTest::addColumn<bool>("passInside");
        QTest::addColumn<QString>("line");    // empty: the sale goes, or nothing was raised
        const QString settled = QStringLiteral("不执行卖出信号：持仓2024060300已手工%1，未下单");
        QTest::newRow("已卖出, the pass while the save waits") << "save" << 2 << true << settled.arg("设为已卖出");
        QTest::newRow("已卖出, the pass after the save") << "save" << 2 << false << QString();
        QTest::newRow("已提交, the pass while the save waits") << "save" << 0 << true << settled.arg("设为已提交");
        QTest::newRow("持仓中 kept, the pass while the save waits") << "save" << 1 << true << QString();
        QTest::newRow("删除, the pass while the delete waits") << "delete" << 1 << true << settled.arg("删除");
        QTest::newRow("已卖出, the pass while the save waits, then the close")
            << "save, close" << 2 << true << settled.arg("设为已卖出");
        QTest::newRow("已卖出 refused, the pass while the save waits") << "save, refused" << 2 << true << QString();
    }
    void theUsersSettlementWinsOverASaleRaisedMeanwhile()
    {
        QFETCH(QString, change);
        QFETCH(int, state);
        QFETCH(bool, passInside);
        QFETCH(QString, line);
        const bool deleted = change == QLatin1String("delete");
        const bool closes = change == QLatin1String("save, close");
        const bool refused = change == QLatin1String("save, refused");
        // A refused change changes nothing: the sale goes as if 确认 was
        // never pressed.
        const bool sells = (state == 1 && !deleted) || refused;
        TradeDialog *dialog = heldAboveBreakInTheDialog();
        QVERIFY(dialog);
        dialog->stateCombo->setCurrentIndex(state);
        if (state == 1)
            dialog->stopPriceEdit->setText(QStringLiteral("10.60"));
        setQuote(QStringLiteral("600000"), 10.00f, 11.0f, 9.0f);

        std::atomic<int> raised{0};
        const QMetaObject::Connection counting = countSales(raised);
        const auto pass = [this] { return driverPass(); };
        const auto press = [&] {
            if (deleted) {
                h->prompts.queueConfirm(true);
                dialog->onDeleteButtonClicked();
            } else {
                dialog->onConfirmButtonClicked();
            }
        };
        if (passInside) {
            std::atomic<bool> written{false};
            bool ran = false, inside = false;
            LockAroundWrite lock(h->dbPath, StockSqlMng::database(), [&] {
                ran = pass();
                inside = !written;
            }, refused ? LockAroundWrite::WriteRefused : LockAroundWrite::WriteThrough);
            QVERIFY(lock.locked());
            // The pass starts once the dialog has read the book and handed
            // its change on, as the write begins.
            beforeTheWrite(dialog, page, [&lock] { lock.writeStarts(); });
            press();
            written = true;
            lock.finish();
            QVERIFY(ran);
            QVERIFY(inside);
        } else {
            press();
            QVERIFY(pass());
        }
        disconnect(counting);
        QCOMPARE(raised.load(), passInside ? 1 : 0);
        QCOMPARE(dialog->isVisible(), refused); // stored, or kept open with the edit
        if (refused)
            QVERIFY(h->window().tradeJournalLines().last().startsWith(QStringLiteral("持仓2024060300保存失败（")));
        if (closes) {
            // The sale reaches the shell while the window closes: still the
            // user's 已卖出, not held again.
            h->window().close();
            QCoreApplication::sendPostedEvents(&h->window(), QEvent::MetaCall);
            QCOMPARE(h->window().tradeJournalLines().filter(QStringLiteral("不执行卖出信号")), QStringList{line});
            QCOMPARE(heldPositions().size(), size_t(1));
            QCOMPARE(heldPositions().front().state, 2);
            QCOMPARE(rowCount(QStringLiteral("histrades")), 0);
            QSqlQuery q(StockSqlMng::database());
            QVERIFY(q.exec("select state from position where orderid = 2024060300") && q.next());
            QCOMPARE(q.value(0).toInt(), 2);
            QVERIFY(!peer->received().contains("ORDER|"));
            page = nullptr;
            return;
        }
        // The queue's step and the sale's handling.
        QCoreApplication::sendPostedEvents(&h->window(), QEvent::MetaCall);
        const QStringList journal = h->window().tradeJournalLines();
        const auto refusals = std::count_if(journal.begin(), journal.end(), [](const QString &l) {
            return l.startsWith(QStringLiteral("不执行卖出信号"));
        });
        if (sells) {
            QVERIFY(QTest::qWaitFor([this] { return peer->received().contains("ORDER|2|600000|1|1|9.85|1000"); }, 5000));
            QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
            QCOMPARE(rowCount(QStringLiteral("position")), 0);
            QVERIFY(heldPositions().empty());
            QCOMPARE(refusals, 0);
            return;
        }
        // Nothing booked, nothing queued: nothing can leave.
        QVERIFY(page->orderBook->commands().isEmpty());
        page->forwardBox->setChecked(false);
        QVERIFY(noOrderReachedThePeer());
        QCOMPARE(rowCount(QStringLiteral("histrades")), 0);
        QVERIFY(page->orderBook->closedTrades().empty());
        QCOMPARE(refusals, line.isEmpty() ? 0 : 1);
        if (!line.isEmpty())
            QVERIFY2(journal.contains(line), qPrintable(journal.join(QLatin1Char('\n'))));
        if (deleted) {
            QCOMPARE(rowCount(QStringLiteral("position")), 0);
            QVERIFY(heldPositions().empty());
            return;
        }
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select state from position where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toInt(), state);
        QCOMPARE(heldPositions().size(), size_t(1));
        QCOMPARE(heldPositions().front().state, state);
        QCOMPARE(page->positionModel->positions().front().state, state);
    }

    // The user corrects a held position's code (600000 to 300011) or its
    // quantity in the order dialog and keeps it 持仓中; 600000 falls to its
    // break, and the driver's pass runs while 确认 waits for the database
    // another program holds. The pass judged 600000, so its sale is of
    // 600000 or of nothing: with another stock stored, nothing is booked or
    // sent, the position is held (300011, unmarked) in file and memory, and
    // one line says so; the driver judges 300011 from its next pass and
    // sells it once it falls below the break. The same stock with another
    // quantity: the sale goes, in the quantity stored. The control: the
    // pass after the save judges 300011 and raises nothing.
    void aSaleIsOfTheStockTheDriverJudged_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("num");
        QTest::addColumn<bool>("quoted");    // 300011 has a price
        QTest::addColumn<bool>("passInside");
        QTest::addColumn<QString>("line");   // empty: none
        QTest::addColumn<QByteArray>("order"); // the sale at the peer; empty: none goes
        const QString changed = QStringLiteral("不执行卖出信号：持仓2024060300已手工改为300011，未下单");
        QTest::newRow("300011 quoted, the pass while the save waits")
            << "300011" << 1000 << true << true << changed << QByteArray();
        QTest::newRow("300011 not quoted, 300 shares, the pass while the save waits")
            << "300011" << 300 << false << true << changed << QByteArray();
        QTest::newRow("300011 quoted, the pass after the save")
            << "300011" << 1000 << true << false << QString() << QByteArray();
        QTest::newRow("600000, 500 shares, the pass while the save waits")
            << "600000" << 500 << true << true << QString() << QByteArray("ORDER|2|600000|1|1|9.85|500");
    }
    void aSaleIsOfTheStockTheDriverJudged()
    {
        QFETCH(QString, code);
        QFETCH(int, num);
        QFETCH(bool, quoted);
        QFETCH(bool, passInside);
        QFETCH(QString, line);
        QFETCH(QByteArray, order);
        const QString other = QStringLiteral("300011");
        if (quoted)
            setQuote(other, 20.00f, 24.0f, 16.0f);
        else
            setQuote(other, 0, 0, 0);
        TradeDialog *dialog = heldAboveBreakInTheDialog();
        QVERIFY(dialog);
        dialog->codeEdit->setText(code);
        dialog->numEdit->setText(QString::number(num));
        setQuote(QStringLiteral("600000"), 10.00f, 11.0f, 9.0f);

        std::atomic<int> raised{0};
        const QMetaObject::Connection counting = countSales(raised);
        const auto pass = [this] { return driverPass(); };
        if (passInside) {
            std::atomic<bool> written{false};
            bool ran = false, inside = false;
            LockAroundWrite lock(h->dbPath, StockSqlMng::database(), [&] {
                ran = pass();
                inside = !written;
            });
            QVERIFY(lock.locked());
            beforeTheWrite(dialog, page, [&lock] { lock.writeStarts(); });
            dialog->onConfirmButtonClicked();
            written = true;
            lock.finish();
            QVERIFY(ran);
            QVERIFY(inside);
        } else {
            dialog->onConfirmButtonClicked();
            QVERIFY(pass());
        }
        disconnect(counting);
        QCOMPARE(raised.load(), passInside ? 1 : 0);
        QVERIFY(!dialog->isVisible());
        // The sale's handling, then the queue's steps.
        QCoreApplication::sendPostedEvents(&h->window(), QEvent::MetaCall);
        const auto refusals = [this] {
            return h->window().tradeJournalLines().filter(QStringLiteral("不执行卖出信号"));
        };
        if (order.isEmpty()) {
            // Nothing booked, nothing queued: nothing can leave.
            QVERIFY2(page->orderBook->commands().isEmpty(), qPrintable(page->orderBook->commands().join(QLatin1Char(' '))));
            QVERIFY(page->orderBook->closedTrades().empty());
        }
        QCOMPARE(refusals(), line.isEmpty() ? QStringList() : QStringList{line});
        if (!order.isEmpty()) {
            QVERIFY(QTest::qWaitFor([&] { return peer->received().contains(order); }, 5000));
            QCOMPARE(peer->received().count("ORDER|"), 1);
            QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
            QCOMPARE(rowCount(QStringLiteral("position")), 0);
            QVERIFY(heldPositions().empty());
            return;
        }
        page->forwardBox->setChecked(false);
        QVERIFY(noOrderReachedThePeer());
        QCOMPARE(rowCount(QStringLiteral("histrades")), 0);
        // Held as stored, in the file and in memory, with no mark of the
        // sale.
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select stockid, num, state from position where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toInt(), 11);
        QCOMPARE(q.value(1).toInt(), num);
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(heldPositions().size(), size_t(1));
        const PositionRecord held = heldPositions().front();
        QCOMPARE(held.code, other);
        QCOMPARE(held.stockid, 11);
        QCOMPARE(held.num, num);
        QCOMPARE(held.state, 1);
        QCOMPARE(held.sellprice, 0.0f);
        QVERIFY(!held.saleRaised);
        QVERIFY(held.saleCode.isEmpty());
        QCOMPARE(page->positionModel->positions().front().code, other);

        // 300011 falls below the break: its own sale goes.
        setQuote(other, 10.00f, 12.0f, 8.0f);
        page->forwardBox->setChecked(true);
        QVERIFY(driverSells());
        const QByteArray own = QStringLiteral("ORDER|2|300011|1|1|9.85|%1").arg(num).toUtf8();
        QVERIFY(QTest::qWaitFor([&] { return peer->received().contains(own); }, 5000));
        QCOMPARE(peer->received().count("ORDER|"), 1);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(refusals().size(), line.isEmpty() ? 0 : 1);
    }

    // The driver judged 600000 at 10.00, below its break; its quote is gone
    // (price 0) when the shell books the sale. No sell order at 0: nothing
    // is booked or sent (nor recorded to be sold by hand), the position is
    // held as it was, and the log says why. Quoted again, the driver's next
    // pass sells it.
    void aSaleWhosePriceIsGoneIsNotBooked_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("启用转发 on") << true;
        QTest::newRow("启用转发 off") << false;
    }
    void aSaleWhosePriceIsGoneIsNotBooked()
    {
        QFETCH(bool, forward);
        holdPosition();
        QVERIFY(linkUp());
        page->forwardBox->setChecked(forward);
        const PositionRecord before = heldPositions().front();
        QVERIFY(QMetaObject::invokeMethod(h->window().positionDriver(), "commanddrv",
                                          Qt::BlockingQueuedConnection, Q_ARG(int, 2)));
        QVERIFY(heldPositions().front().saleRaised);
        setQuote(QStringLiteral("600000"), 0, 0, 0);
        QCoreApplication::sendPostedEvents(&h->window(), QEvent::MetaCall);

        QVERIFY2(page->orderBook->commands().isEmpty(), qPrintable(page->orderBook->commands().join(QLatin1Char(' '))));
        QVERIFY(page->orderBook->closedTrades().empty());
        const QString why = QStringLiteral("不执行卖出信号：浦发银行 600000（持仓2024060300）当前价格无效，未下单，持仓保留");
        QCOMPARE(h->window().tradeJournalLines().filter(QStringLiteral("不执行卖出信号")), QStringList{why});
        QCOMPARE(rowCount(QStringLiteral("histrades")), 0);
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select state from position where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(heldPositions().size(), size_t(1));
        const QString apart = recordDifference(heldPositions().front(), before);
        QVERIFY2(apart.isEmpty(), qPrintable(apart));
        page->forwardBox->setChecked(false);
        QVERIFY(noOrderReachedThePeer());

        setQuote(QStringLiteral("600000"), 10.00f, 10.05f, 9.00f);
        page->forwardBox->setChecked(true);
        QVERIFY(driverSells());
        QVERIFY(QTest::qWaitFor([this] { return peer->received().contains("ORDER|2|600000|1|1|9.85|1000"); }, 5000));
        QCOMPARE(peer->received().count("ORDER|"), 1);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
    }

    // The positions cannot be read at login (another program holds the
    // database's lock): the log and one box say so, and that held
    // positions are not watched. The market clock reads the book again at
    // each tick without waiting out the lock; the tick after the lock went
    // reads it, and the driver sells the held position whose rule fires.
    void aBookNotReadAtLoginIsReadAtTheNextTick()
    {
        // Sold below 10.50; the price is 10.00.
        QVERIFY(storeHeldAt950(h->dbPath, 3, "update position set stopprice = 10.5 where orderid = 2024060300"));
        QVERIFY(h->restart());
        page = h->window().findChild<TradePage *>();
        QVERIFY(page);
        const auto told = [this] {
            QStringList texts;
            for (const ScriptedPrompts::Call &call : h->prompts.calls(ScriptedPrompts::MessageCall)) {
                if (call.text.startsWith(QStringLiteral("持仓和成交记录读取失败（")))
                    texts << call.text;
            }
            return texts;
        };
        {
            DatabaseLock lock(h->dbPath, StockSqlMng::database());
            QVERIFY(lock.locked);
            QSqlQuery(StockSqlMng::database()).exec(QStringLiteral("PRAGMA busy_timeout = 20"));
            QVERIFY(h->login());
            QTRY_COMPARE(told().size(), 1);
            QVERIFY2(told().first().contains(QStringLiteral("持仓不受监控")), qPrintable(told().first()));
            QVERIFY(heldPositions().empty());
            // A tick under the lock gives up at once rather than after the
            // connection's own busy time, and leaves that time as it was.
            QSqlQuery q(StockSqlMng::database());
            QVERIFY(q.exec("PRAGMA busy_timeout = 3000"));
            QElapsedTimer took;
            took.start();
            h->window().checkmarket();
            QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
            QVERIFY(q.exec("PRAGMA busy_timeout") && q.next());
            QCOMPARE(q.value(0).toInt(), 3000);
            q.finish();
            QVERIFY(heldPositions().empty());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            QCOMPARE(told().size(), 1); // once per outage
        }
        // The day's quote, as the day's list gives it.
        setQuote(QStringLiteral("600000"), 10.00f, 11.0f, 9.0f);
        MarketDays::dayListCame();
        h->window().checkmarket();
        QCOMPARE(heldPositions().size(), size_t(1));
        QVERIFY(h->window().tradeJournalLines().contains(QStringLiteral("持仓和成交记录已重新读取")));
        QTRY_COMPARE(page->orderBook->closedTrades().size(), size_t(1));
        QVERIFY(heldPositions().empty());
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
        QCOMPARE(told().size(), 1);
    }

    // A sale or a buy the driver or the scanner posted while the window
    // closes runs after the queue was dropped and the journal written: it
    // books nothing (the position stays held in the file, so the driver
    // raises the sale again at the next start; no position for a buy that
    // never left), and its refusal reaches tradelog.txt.
    void aSignalRaisedWhileClosingBooksNothing_data()
    {
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("line");
        QTest::newRow("driver sale") << true
                                     << QStringLiteral("程序正在关闭，不执行卖出信号：浦发银行 1000股（订单2024060300），"
                                                       "持仓保留，下次启动后重新判断！");
        QTest::newRow("scanner buy") << false << QStringLiteral("程序正在关闭，不执行买入信号：");
    }
    void aSignalRaisedWhileClosingBooksNothing()
    {
        QFETCH(bool, sale);
        QFETCH(QString, line);
        page->forwardBox->setChecked(true);
        if (sale)
            holdPosition();
        // Posted while the threads stop, after the close's own event loop
        // (the offline call) has run: delivered once the close is done.
        MainWindow &w = h->window();
        QObject::connect(&w, &MainWindow::shutDownFinished, &w, [&w, sale] {
            if (sale) {
                {
                    QMutexLocker lock(&positionRecordsMutex);
                    markSold(positionRecords.front());
                }
                QMetaObject::invokeMethod(&w, "selltrade", Qt::QueuedConnection, Q_ARG(int, 2024060300));
            } else {
                QMetaObject::invokeMethod(&w, "showtrades", Qt::QueuedConnection,
                                          Q_ARG(QString, QStringLiteral("买入: 600000 浦发银行 峰回路转 10.00")),
                                          Q_ARG(int, positionOf(QStringLiteral("600000"))),
                                          Q_ARG(QString, QStringLiteral("600000")));
            }
        });
        w.close();
        QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);

        QVERIFY(page->orderBook->commands().isEmpty());
        QCOMPARE(rowCount(QStringLiteral("histrades")), 0);
        QCOMPARE(rowCount(QStringLiteral("position")), sale ? 1 : 0);
        const std::vector<PositionRecord> held = heldPositions();
        QCOMPARE(held.size(), size_t(sale ? 1 : 0));
        if (sale) {
            QCOMPARE(held.front().state, 1);
            QSqlQuery q(StockSqlMng::database());
            QVERIFY(q.exec("select state from position where orderid = 2024060300") && q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        QFile journal(dataFilePath(QStringLiteral("tradelog.txt")));
        QVERIFY(journal.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'));
        QVERIFY2(std::any_of(lines.begin(), lines.end(), [&line](const QString &l) { return l.startsWith(line); }),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(!peer->received().contains("ORDER|"));
        page = nullptr;
    }

    // Every line still queued at close gets its line in the journal, the
    // user's own 撤单 and 分仓 as much as a booked buy.
    void everyLineQueuedAtCloseIsJournalled()
    {
        setQuote(QStringLiteral("000001"), 2.00f, 2.20f, 1.80f);
        h->window().setCurrentTradeStock(QStringLiteral("SZ"), QStringLiteral("000001"));
        page->on_Ths_cancel_clicked();
        page->buyfixed();
        QCOMPARE(page->orderBook->commands().size(), 2);
        h->window().close();
        QVERIFY(page->orderBook->commands().isEmpty());
        QFile journal(dataFilePath(QStringLiteral("tradelog.txt")));
        QVERIFY(journal.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(journal.readAll()).split(QLatin1Char('\n'));
        const QString closing = QStringLiteral("程序关闭，丢弃未发送的指令：威特策略：信号：");
        QVERIFY2(lines.contains(closing + QStringLiteral("000000|1|2|0|0")), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines.contains(closing + QStringLiteral("000001|1|0|2.03|4900")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        page = nullptr;
    }

    // The same orders when nothing drops them: one line each at the peer,
    // the buy's position kept, the sale a closed trade.
    void bookedOrdersThatLeaveStayBooked()
    {
        QVERIFY(linkUp());
        page->forwardBox->setChecked(true);
        QVERIFY(scannerBuys());
        const QByteArray buy = "ORDER|2|600000|1|0|10.05|1000";
        QVERIFY(QTest::qWaitFor([&] { return peer->received().contains(buy); }, 5000));
        QCOMPARE(peer->received().count("ORDER|"), 1);
        QCOMPARE(rowCount(QStringLiteral("position")), 1);
        QCOMPARE(page->orderBook->boughtCount(), 1);

        {
            QMutexLocker lock(&positionRecordsMutex);
            PositionRecord &p = positionRecords.front();
            p.state = 1;
            p.sellmode = 3;
            p.stopprice = 10.50f;
        }
        // The next trading day: shares bought today are sold from then on
        // (T+1).
        Clock::pin(tradingDay().addDays(1));
        QVERIFY(driverSells());
        const QByteArray sell = "ORDER|2|600000|1|1|9.85|1000";
        QVERIFY(QTest::qWaitFor([&] { return peer->received().contains(sell); }, 5000));
        QCOMPARE(peer->received().count("ORDER|"), 2);
        QVERIFY(heldPositions().empty());
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
        // The buy went out, so it keeps its slot until 允许实盘 is armed anew.
        QCOMPARE(page->orderBook->boughtCount(), 1);
        page->realTradeBox->setChecked(false);
        QCOMPARE(page->orderBook->boughtCount(), 1);
        page->realTradeBox->setChecked(true);
        QCOMPARE(page->orderBook->boughtCount(), 0);
    }

    // A buy waits; the user deletes its row and adds a position by hand.
    // When the buy is dropped, the user's position stays: the delete took
    // the buy out of the queue, and no new id is one a line waits with.
    void reusedIdNeverDeletesTheUsersPosition()
    {
        QVERIFY(scannerBuys());
        TradeDialog *dialog = openFirstRow();
        QVERIFY(dialog);
        h->prompts.queueConfirm(true);
        dialog->onDeleteButtonClicked();
        QVERIFY(heldPositions().empty());
        page->addButton->click();
        QCOMPARE(heldPositions().size(), size_t(1));
        const qint32 own = heldPositions().front().orderid;

        page->realTradeBox->setChecked(false);
        Clock::pinMonotonic(m0 + 20000);
        page->dropQueueAtClose();
        QCOMPARE(heldPositions().size(), size_t(1));
        QCOMPARE(heldPositions().front().orderid, own);
        QCOMPARE(rowCount(QStringLiteral("position")), 1);
        QVERIFY(StockSqlMng().positionExists(own) == StockSqlMng::Lookup::Found);
        for (const QString &line : h->window().tradeJournalLines())
            QVERIFY2(!line.contains(QStringLiteral("已撤销")), qPrintable(line));
    }

    // A waiting buy whose position the user deletes or settles by hand in
    // the order dialog leaves the queue at once, with a journal line, and
    // never reaches the peer: nothing would watch a deleted position's
    // shares, and a settled one is the user's word on the account.
    void aBuyDeletedOrSettledByHandNeverLeaves_data()
    {
        QTest::addColumn<int>("action"); // -1 删除, else the state set: 1 持仓中, 2 已卖出
        QTest::addColumn<QString>("why");
        QTest::newRow("deleted") << -1 << "持仓2024060300已删除";
        QTest::newRow("settled as 持仓中") << 1 << "持仓2024060300已被手工修改";
        QTest::newRow("settled as 已卖出") << 2 << "持仓2024060300已被手工修改";
    }
    void aBuyDeletedOrSettledByHandNeverLeaves()
    {
        QFETCH(int, action);
        QFETCH(QString, why);
        QVERIFY(linkUp());
        QVERIFY(scannerBuys());
        QCOMPARE(page->orderBook->boughtCount(), 1);
        TradeDialog *dialog = openFirstRow();
        QVERIFY(dialog);
        if (action < 0) {
            h->prompts.queueConfirm(true);
            dialog->onDeleteButtonClicked();
        } else {
            dialog->stateCombo->setCurrentIndex(action);
            dialog->onConfirmButtonClicked();
        }
        const QString line = why + QStringLiteral("，丢弃未发送的指令：威特策略：信号：600000|1|0|10.05|1000"
                                                  "，买入名额已退回");
        QCOMPARE(lastMessage(page), line);
        QCOMPARE(h->window().tradeJournalLines().last(), line);
        QVERIFY(page->orderBook->commands().isEmpty());
        QCOMPARE(page->orderBook->boughtCount(), 0);

        page->forwardBox->setChecked(true);
        QVERIFY(QMetaObject::invokeMethod(page, "exectrades")); // its turn
        page->forwardBox->setChecked(false);
        QVERIFY(noOrderReachedThePeer());
        QCOMPARE(heldPositions().size(), size_t(action < 0 ? 0 : 1));
        QCOMPARE(rowCount(QStringLiteral("position")), action < 0 ? 0 : 1);
        if (action >= 0)
            QCOMPARE(heldPositions().front().state, action);
    }

    // The database carries a closed trade of an earlier run under the id of
    // a position held now (ids of earlier runs repeat). Undoing this run's
    // sale of that position deletes only the row the sale wrote.
    void undoOfASaleKeepsEarlierClosedTrades()
    {
        QVERIFY(StockDbFixture::exec(h->dbPath,
                                     "insert into histrades (orderid, stockid, code, name, buyprice, sellprice, num, "
                                     "selltime) values (2024060300, 1, '600000', '浦发银行', 9.5, 9.8, 500, 1717300000)"));
        holdPosition();
        page->orderBook->load();
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        page->forwardBox->setChecked(true);
        QVERIFY(driverSells());
        page->forwardBox->setChecked(false);
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(2));
        QCOMPARE(rowCount(QStringLiteral("histrades")), 2);

        page->realTradeBox->setChecked(false);
        QCOMPARE(lastMessage(page), QStringLiteral("允许实盘已关闭，丢弃未发送的指令：威特策略：信号：600000|1|1|9.85|1000"
                                                   "，浦发银行 1000股未卖出，已恢复为持仓中"));
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        QCOMPARE(page->orderBook->closedTrades().front().num, 500);
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select num from histrades") && q.next());
        QCOMPARE(q.value(0).toInt(), 500);
        QVERIFY(!q.next());
        QCOMPARE(heldPositions().size(), size_t(1));
        QCOMPARE(heldPositions().front().state, 1);
        QVERIFY(StockSqlMng().positionExists(2024060300) == StockSqlMng::Lookup::Found);
    }

    // Setting the break price and sell mode of a buy that waits keeps its
    // order; changing what the order is made of (the quantity) takes it out.
    void anEditThatKeepsTheOrderKeepsItsLine()
    {
        QVERIFY(scannerBuys());
        TradeDialog *dialog = openFirstRow();
        QVERIFY(dialog);
        dialog->sellModeCombo->setCurrentIndex(3);
        dialog->stopPriceEdit->setText(QStringLiteral("9.50"));
        dialog->onConfirmButtonClicked();
        QCOMPARE(page->orderBook->commands().size(), 1);
        QCOMPARE(page->orderBook->boughtCount(), 1);
        QCOMPARE(heldPositions().front().stopprice, 9.5f);

        dialog = openFirstRow();
        QVERIFY(dialog);
        dialog->numEdit->setText(QStringLiteral("2000"));
        dialog->onConfirmButtonClicked();
        QVERIFY(page->orderBook->commands().isEmpty());
        QCOMPARE(page->orderBook->boughtCount(), 0);
        QCOMPARE(lastMessage(page), QStringLiteral("持仓2024060300已被手工修改，丢弃未发送的指令：威特策略：信号："
                                                   "600000|1|0|10.05|1000，买入名额已退回"));
        QCOMPARE(heldPositions().front().num, 2000);
    }

    // A sale whose undo the database refuses stays sold, in memory and in
    // the file alike, and the user is told to sell by hand.
    void anUndoTheDatabaseRefusesLeavesTheSaleSold()
    {
        holdPosition();
        page->forwardBox->setChecked(true);
        QVERIFY(driverSells());
        page->forwardBox->setChecked(false);
        QVERIFY(StockDbFixture::exec(h->dbPath, "create trigger refuse before delete on histrades "
                                                "begin select raise(abort, 'disk I/O error'); end"));
        page->realTradeBox->setChecked(false);
        const QString line = lastMessage(page);
        QVERIFY2(line.startsWith(QStringLiteral("允许实盘已关闭，丢弃未发送的指令：威特策略：信号：600000|1|1|9.85|1000"
                                                "，恢复持仓失败（disk I/O error")),
                 qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral("仍记为已卖出，若错过信号请及时手动卖出！")), qPrintable(line));
        QCOMPARE(h->window().tradeJournalLines().last(), line);
        QVERIFY(heldPositions().empty());
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
    }

    // The age limit holds while 启用转发 is off: a booked buy past it is
    // dropped within a second, its position and its slot taken back.
    void ageHoldsWithoutForwarding()
    {
        QVERIFY(scannerBuys());
        QVERIFY(!page->forwardBox->isChecked());
        // Within a second by the book's own timer; a busy machine may
        // deliver its tick later, so the wait is not the measure.
        auto *ageTimer = page->findChild<QTimer *>(QStringLiteral("orderAgeTimer"));
        QVERIFY(ageTimer && ageTimer->isActive() && ageTimer->interval() <= 1000);
        Clock::pinMonotonic(m0 + 10001);
        const QString line = QStringLiteral("指令排队超过10秒，价格已过时，丢弃：威特策略：信号：600000|1|0|10.05|1000"
                                            "，已撤销浦发银行的持仓2024060300，买入名额已退回");
        QVERIFY(QTest::qWaitFor([&] { return h->window().tradeJournalLines().contains(line); }, 5000));
        QVERIFY(page->orderBook->commands().isEmpty());
        QVERIFY(heldPositions().empty());
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(page->orderBook->boughtCount(), 0);
    }

    // 允许实盘 is the right to place automatic orders: switching it off drops
    // the scanner's buy and leaves the user's 分仓, which goes out once
    // 启用转发 is ticked; 分仓 goes while 允许实盘 is off, like 全仓 and 1/2.
    void realTradeOffDropsOnlyAutomaticLines()
    {
        QVERIFY(linkUp());
        QVERIFY(scannerBuys());
        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        const auto button = [grid](int row, int column) {
            return qobject_cast<QAbstractButton *>(grid->itemAtPosition(row, column)->widget());
        };
        h->window().setCurrentTradeStock(QStringLiteral("SZ"), QStringLiteral("000001"));
        setQuote(QStringLiteral("000001"), 2.00f, 2.20f);
        button(2, 7)->click(); // 分仓
        page->realTradeBox->setChecked(false);
        QVERIFY(heldPositions().empty());
        const QString fixed = QStringLiteral("威特策略：信号：000001|1|0|2.03|4900");
        QCOMPARE(page->orderBook->commands(), QStringList{fixed});
        Clock::pinMonotonic(m0 + 1000);
        button(2, 7)->click();
        button(0, 2)->click(); // 1/2
        QCOMPARE(page->orderBook->commands(), (QStringList{fixed, fixed}));

        page->forwardBox->setChecked(true);
        // After the scanner's sound line.
        const QByteArray expected = "ORDER|3|1|000001|0ORDER|2|000001|1|0|2.03|4900ORDER|2|000001|1|0|2.03|4900";
        QVERIFY2(QTest::qWaitFor([&] { return peer->received().endsWith(expected); }, 5000),
                 peer->received().constData());
        QCOMPARE(peer->received().count("ORDER|"), 3);
        currentTrade = Trade();
    }

    // 允许实盘 is one rule for the driver's sale and the queue: a sale raised
    // after it was switched off sends nothing either; the user is told to
    // sell by hand, as with 启用转发 off.
    void saleAfterRealTradeOffIsNotSent()
    {
        QVERIFY(linkUp());
        holdPosition();
        page->forwardBox->setChecked(true);
        page->realTradeBox->setChecked(false);
        QVERIFY(driverSells());
        QVERIFY(page->orderBook->commands().isEmpty());
        const QString byHand = QStringLiteral("允许实盘没有打开，未下卖单，若错过信号请及时手动卖出！");
        QCOMPARE(lastMessage(page), byHand);
        QCOMPARE(h->window().tradeJournalLines().last(), byHand);
        page->forwardBox->setChecked(false);
        QVERIFY(noOrderReachedThePeer());
        QVERIFY(heldPositions().empty());
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        QCOMPARE(rowCount(QStringLiteral("position")), 0);
        QCOMPARE(rowCount(QStringLiteral("histrades")), 1);
    }

    // The sale told the user to handle a position whose stock left the
    // table by hand: the order dialog lets them mark it sold (or delete
    // it), but never hand it to a sell rule.
    void positionOfAGoneStockIsSettledByHand()
    {
        PositionRecord r = forSale(999, QStringLiteral("600999"), QStringLiteral("退市股"));
        r.state = 1;
        r.selltime = 0;
        clearSaleMark(r);
        QVERIFY(StockSqlMng().insertPosition(r));
        holdInMemory(r);
        h->window().dosavepositions(r); // stores it again and redraws the table
        QCOMPARE(page->positionModel->rowCount(), 1);

        const auto openDialog = [this] {
            emit page->positionView->doubleClicked(page->positionModel->index(0, 1));
            const QList<TradeDialog *> dialogs = page->findChildren<TradeDialog *>();
            return dialogs.isEmpty() ? nullptr : dialogs.last();
        };
        TradeDialog *held = openDialog();
        QVERIFY(held);
        held->sellModeCombo->setCurrentIndex(3);
        held->onConfirmButtonClicked();
        QVERIFY(held->isVisible());
        QCOMPARE(h->prompts.calls(ScriptedPrompts::MessageCall).last().text,
                 QStringLiteral("代码600999找不到对应的股票，卖出模式无法执行，不能设为持仓中，请设为已卖出或删除！"));
        held->reject();

        TradeDialog *sold = openDialog();
        QVERIFY(sold && sold != held);
        sold->stateCombo->setCurrentIndex(2);
        sold->onConfirmButtonClicked();
        QVERIFY(!sold->isVisible());
        QCOMPARE(heldPositions().front().state, 2);
        QCOMPARE(page->positionModel->index(0, 7).data().toString(), QStringLiteral("已卖出"));
        QSqlQuery q(StockSqlMng::database());
        QVERIFY(q.exec("select state, stockid from position where orderid = 2024060300") && q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(1).toInt(), 999);
    }
};

KELVANE_TEST(TradeSignalTest)
KELVANE_TEST(LocalLinkTest)
KELVANE_TEST(BookedOrderTest)
#include "tst_trade.moc"
