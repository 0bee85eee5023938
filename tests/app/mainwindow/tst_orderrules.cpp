#include "testmain.h"

#include "clock.h"
#include "fakelinkpeer.h"
#include "globals.h"
#include "loginharness.h"
#include "marketdays.h"
#include "mainwindow.h"
#include "orderbook.h"
#include "stockdbfixture.h"
#include "tcpclientsocket.h"
#include "threaddriver.h"
#include "tradebox.h"
#include "tradecommand.h"
#include "tradepage.h"
#include "tradetables.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>

#include <memory>

// The market's rules through the main window: the automatic buy carries
// the board's minimum or is refused with a line, a position bought on the
// running market day waits for the next one, and an order sent outside the
// queue takes the waiting cancel out before it can cancel that order.
class OrderRulesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoginHarness> h;
    TradePage *page = nullptr;
    const QDateTime monday10 = QDateTime(QDate(2024, 6, 3), QTime(10, 0));

    QString lastMessage() const
    {
        const int n = page->messageList->count();
        return n ? page->messageList->item(n - 1)->text() : QString();
    }

private slots:
    void init()
    {
        Clock::pin(monday10);
        resetTrading();
        Clock::pin(monday10);
        h = std::make_unique<LoginHarness>();
        QVERIFY(h->build());
        page = h->window().findChild<TradePage *>();
        QVERIFY(page);
        page->realTradeBox->setChecked(true);
        tradeTotalBuy = 5;
    }
    void cleanup()
    {
        h.reset();
        resetTrading();
    }

    // The scanner's buy of a fixed amount: 688001 must carry 200 shares at
    // least; a buy the board refuses is not booked and says why.
    void automaticBuyOfTheBoardsMinimum_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("queued"); // empty: nothing
        QTest::addColumn<QString>("message");
        QTest::newRow("科创板 at 40.00 with 5000: 100 shares, refused")
            << "688001" << 40.00f << "5000" << ""
            << "科创金融为科创板股票，单笔买入不少于200股，固定金额5000元在40.48元只能买100股，不下单！";
        QTest::newRow("科创板 at 60.00 with 9000: 100 shares, refused")
            << "688001" << 60.00f << "9000" << ""
            << "科创金融为科创板股票，单笔买入不少于200股，固定金额9000元在60.72元只能买100股，不下单！";
        QTest::newRow("control: 科创板 at 20.00 with 5000: 200 shares")
            << "688001" << 20.00f << "5000" << "威特策略：信号：688001|1|0|20.24|200" << "买入科创金融";
        QTest::newRow("control: 主板 at 40.00 with 5000: 100 shares")
            << "600000" << 40.00f << "5000" << "威特策略：信号：600000|1|0|40.48|100" << "买入浦发银行";
    }
    void automaticBuyOfTheBoardsMinimum()
    {
        QFETCH(QString, code);
        QFETCH(float, price);
        QFETCH(QString, amount);
        QFETCH(QString, queued);
        QFETCH(QString, message);
        setQuote(code, price, price * 1.2f, price * 0.8f);
        setMarks(code, true, false);
        page->fixedAmountEdit->setText(amount);
        h->window().showtrades(QStringLiteral("10:00 buy 龙头"), positionOf(code), code);
        QCOMPARE(page->orderBook->commands(), queued.isEmpty() ? QStringList() : QStringList{queued});
        QCOMPARE(heldPositions().size(), queued.isEmpty() ? size_t(0) : size_t(1));
        QCOMPARE(rowCount(QStringLiteral("position")), queued.isEmpty() ? 0 : 1);
        QCOMPARE(lastMessage(), message);
    }

    // An automatic buy at 10:00, held after the fill, priced under its
    // break price: the market clock's seconds judge it not before the next
    // trading day; a position of the trading day before sells at once.
    void aPositionBoughtTodayWaitsForTheNextDay_data()
    {
        QTest::addColumn<QDateTime>("bought");
        QTest::addColumn<bool>("soldToday");
        QTest::newRow("bought today at 10:00") << monday10 << false;
        QTest::newRow("control: bought on Friday") << QDateTime(QDate(2024, 5, 31), QTime(14, 0)) << true;
    }
    void aPositionBoughtTodayWaitsForTheNextDay()
    {
        QFETCH(QDateTime, bought);
        QFETCH(bool, soldToday);
        PositionRecord r;
        r.orderid = 2024060300;
        r.stockid = 1;
        r.code = QStringLiteral("600000");
        r.name = QStringLiteral("浦发银行");
        r.buyprice = 10.00f;
        r.num = 1000;
        r.buytime = bought.toSecsSinceEpoch();
        r.state = 1;
        r.sellmode = 3;
        r.stopprice = 9.50f;
        QVERIFY(StockSqlMng().insertPosition(r));
        QVERIFY(StockDbFixture::exec(h->dbPath, "update position set stopprice = 9.5 where orderid = 2024060300"));
        QVERIFY(page->orderBook->load());
        MainWindow &w = h->window();
        const auto unlisted = qScopeGuard([] { marketDayListedSecs = 0; });
        const auto second = [&w](const QDateTime &t) {
            Clock::pin(t);
            // The day's own list came (its previous close is the day's):
            // the driver judges nothing on another day's.
            MarketDays::dayListCame(t);
            setQuote(QStringLiteral("600000"), 9.49f, 10.45f, 8.55f);
            QMetaObject::invokeMethod(&w, "checkmarket");
            // What the tick sent the driver is done, and what it raised is
            // handled.
            QVERIFY(QMetaObject::invokeMethod(w.positionDriver(), "commanddrv", Qt::BlockingQueuedConnection,
                                              Q_ARG(int, 0)));
            QCoreApplication::sendPostedEvents(&w, QEvent::MetaCall);
        };
        for (const QTime &t : {QTime(10, 1, 2), QTime(14, 59, 2)}) {
            second(QDateTime(monday10.date(), t));
            if (soldToday)
                break;
        }
        QCOMPARE(page->orderBook->closedTrades().size(), soldToday ? size_t(1) : size_t(0));
        QCOMPARE(heldPositions().size(), soldToday ? size_t(0) : size_t(1));
        if (soldToday)
            return;
        QCOMPARE(heldPositions().front().state, 1);
        // The run goes on overnight: the next trading day's first second
        // sells it.
        second(QDateTime(monday10.date(), QTime(23, 59, 59)));
        second(QDateTime(monday10.date().addDays(1), QTime(9, 30, 2)));
        QCOMPARE(page->orderBook->closedTrades().size(), size_t(1));
        QVERIFY(heldPositions().empty());
    }

    // 撤单, then 全仓 (or a custom buy) while the cancel still waits: the
    // cancel is taken out with a line, so 启用转发 switched on afterwards
    // never cancels the new buy.
    void anOrderSentAtOnceTakesOutTheWaitingCancel_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("全仓") << "全仓";
        QTest::newRow("a custom buy") << "custom";
        QTest::newRow("执行填单") << "执行填单";
        QTest::newRow("仅填单 核卖出, then 执行填单") << "仅填单 核卖出 执行填单";
        QTest::newRow("control: nothing sent meanwhile") << "";
        // 仅填单 only fills 通达信's form: no order is out that the cancel
        // could take, and the orders the user meant to cancel still are.
        QTest::newRow("仅填单 核卖出: the cancel goes") << "仅填单 核卖出";
        QTest::newRow("仅填单 1/2 buy: the cancel goes") << "仅填单 1/2";
    }
    void anOrderSentAtOnceTakesOutTheWaitingCancel()
    {
        QFETCH(QString, then);
        Clock::pinMonotonic(5000000);
        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        MainWindow &w = h->window();
        w.setLanLinkPort(peer.port());
        linkServerIp = QStringLiteral("127.0.0.1");
        w.linktosrv(true);
        QVERIFY(peer.waitForClient() && QTest::qWaitFor([&] { return w.lanLink()->isConnected(); }, 5000));
        QVERIFY(w.setCurrentTradeStock(QStringLiteral("SH"), QStringLiteral("600000")));
        auto *grid = page->tradeBox->findChild<QGridLayout *>();
        const auto button = [grid](int row, int column) {
            return qobject_cast<QAbstractButton *>(grid->itemAtPosition(row, column)->widget());
        };
        button(2, 6)->click(); // 撤单, 启用转发 off
        QCOMPARE(page->orderBook->commands(), QStringList{cancelSignalText});
        Clock::pinMonotonic(5003000);
        QByteArray direct;
        if (then == QStringLiteral("全仓")) {
            button(0, 1)->click();
            direct = "ORDER|3|0|600000|0";
        } else if (then == QStringLiteral("执行填单")) {
            button(0, 7)->click();
            direct = "ORDER|3|10||0";
        } else if (then.startsWith(QStringLiteral("仅填单"))) {
            button(0, 6)->click(); // 仅填单
            QVERIFY(currentTrade.fillOnly);
            if (then.contains(QStringLiteral("核卖出"))) {
                button(2, 1)->click();
                direct = "ORDER|3|5|600000|1";
            } else {
                button(0, 2)->click();
                direct = "ORDER|3|1|600000|1";
            }
            if (then.endsWith(QStringLiteral("执行填单")))
                button(0, 7)->click();
        } else if (then == QLatin1String("custom")) {
            setMarks(QStringLiteral("600000"), false, true);
            setQuote(QStringLiteral("600000"), 10.00f, 11.00f, 9.00f);
            tradeBuyNums = 1;
            w.custombuy(QStringLiteral("10:00 自定义"), positionOf(QStringLiteral("600000")), QStringLiteral("600000"));
            direct = "ORDER|3|0|600000|0";
        }
        page->forwardBox->setChecked(true);
        page->execTimer->stop();
        QVERIFY(QMetaObject::invokeMethod(page, "exectrades"));
        page->execTimer->stop();
        w.linknet(QStringLiteral("#end#"), 0);
        QVERIFY(QTest::qWaitFor([&] { return peer.received().endsWith("#end#"); }, 5000));
        const QByteArray received = peer.received();
        const QByteArray cancel = "ORDER|2|000000|1|2|0|0";
        if (then.isEmpty()) {
            QVERIFY(received.contains(cancel));
            return;
        }
        if (!then.contains(QStringLiteral("执行填单")) && then.startsWith(QStringLiteral("仅填单"))) {
            // The form filled, then the cancel the user pressed before it.
            QVERIFY2(received.contains(direct), received.constData());
            QVERIFY2(received.indexOf(cancel) > received.indexOf(direct), received.constData());
            QVERIFY(page->orderBook->commands().isEmpty());
            return;
        }
        QVERIFY(!direct.isEmpty() && received.contains(direct));
        QVERIFY2(!received.contains(cancel), received.constData());
        QVERIFY(page->orderBook->commands().isEmpty());
        const QStringList journal = w.tradeJournalLines();
        QVERIFY(!journal.isEmpty());
        QVERIFY2(journal.last().startsWith(QStringLiteral("撤单指令之后已发出新委托")), qPrintable(journal.last()));
    }
};

KELVANE_TEST(OrderRulesTest)
#include "tst_orderrules.moc"
