/*
 * Follows an order from a button or a signal text to the line given to the link, and checks what
 * is refused on the way. Texts enter through updateServer() or the order box's signals, then leave
 * at once on linknet or wait in the page's order book until step() moves the queue on. Refused
 * ones show up in the page's log. The tests share global state, namely currentTrade, the stock
 * table filled by TradeFixture and the pinned clocks, so a test must put back what it changed.
 * Where the tests step by hand they stop execTimer, so that it adds no steps of its own.
 */
#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "orderbook.h"
#include "tcpclientsocket.h"
#include "tradebox.h"
#include "tradecommand.h"
#include "tradefixture.h"
#include "tradepage.h"
#include "tradepagefixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTimer>

namespace {

using TradeFixture::logLines;
using TradeFixture::step;

// What a double-click sends to a widget: press, release, double-click,
// release.
void doubleClick(QWidget *widget)
{
    // The centre lies inside the button's hit area, which a QAbstractButton checks before it takes
    // a press or release as a click.
    const QPoint at = widget->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Qt reports in buttons() the state after the event, so a release of the only held button
        // carries none, while press and double-click carry the left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        // sendEvent() runs the handlers before it returns, so the event may live on the stack and
        // the four arrive strictly in turn.
        QApplication::sendEvent(widget, &event);
    }
}

} // namespace

// The order texts as the link peer reads them.
class OrderTextTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this first and then calls lines() once per row. The column types must match the
    // QFETCH types there; the plain string literals are stored as QString by Qt Test's own
    // overload.
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        Trade third;
        third.code = QStringLiteral("600000");
        third.fillOnly = true;
        // Signal commands travel as their payload, after "信号：".
        const auto payload = [](const QString &command) { return command.section(QStringLiteral("："), 2); };
        // Section 2 onward of the signal text is "600000|1|0|10.15|1000"; formatLine() then puts
        // "ORDER|2|" in front of it.
        QTest::newRow("buy 1000 at 10.15") << payload(buySignalText(QStringLiteral("600000"), 10.15, 1000)) << 2
                                           << "ORDER|2|600000|1|0|10.15|1000";
        // The price is written with two decimals, so 9.5 becomes 9.50, and the third field is 1
        // for a sell where the buy above has 0.
        QTest::newRow("sell 500 at 9.5") << payload(sellSignalText(QStringLiteral("000001"), 9.5, 500)) << 2
                                         << "ORDER|2|000001|1|1|9.50|500";
        // A cancel names no stock: the code is 000000, the third field is 2, and price and
        // quantity are 0.
        QTest::newRow("cancel") << payload(cancelSignalText) << 2 << "ORDER|2|000000|1|2|0|0";
        // Box commands have no signal prefix to strip and travel with kind 3. The last field is
        // fillOnly, 1 here because the trade sets it.
        QTest::newRow("1/3 buy, fill only") << formatTradeCommand(TradeType::BuyThird, third) << 3
                                            << "ORDER|3|2|600000|1";
        // A default Trade has an empty code, so two bars stand side by side: the field is kept,
        // and the peer can still count positions.
        QTest::newRow("execute fill") << formatTradeCommand(TradeType::ExecuteFill, Trade()) << 3 << "ORDER|3|10||0";
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, line);
        QCOMPARE(TcpClientSocket::formatLine(text, kind), line);
    }

    void fields()
    {
        QCOMPARE(buySignalText(QStringLiteral("600000"), 10.15, 1000), QStringLiteral("威特策略：信号：600000|1|0|10.15|1000"));
        // The bar, the carriage return and the line feed each become one space, hence two spaces
        // before C. A cleaned field can neither add a field nor end the line early.
        QCOMPARE(cleanLinkField(QStringLiteral("A|B\r\nC")), QStringLiteral("A B  C"));
    }
};
KELVANE_TEST(OrderTextTest)

// The paced queue: one command per step while 启用转发 is on.
class OrderQueueTest : public QObject
{
    Q_OBJECT
private slots:
    void leavesInOrderOnlyWhileForwarding()
    {
        TradePage page;
        page.realTradeBox->setChecked(true);
        QSignalSpy sent(&page, &TradePage::linknet);
        QVERIFY(!page.forwardBox->isChecked());
        QVERIFY(!page.execTimer->isActive());
        // The second argument is 0 here, yet the order leaves with kind 2 below.
        page.updateServer(buySignalText(QStringLiteral("600000"), 10.15, 1000), 0);
        page.on_Ths_cancel_clicked();
        page.updateServer(sellSignalText(QStringLiteral("000001"), 9.5, 500), 7);
        // Longer than the timer's 200 ms interval, so a timer running by mistake would have sent
        // something by now.
        QTest::qWait(250);
        QCOMPARE(sent.size(), 0);
        QCOMPARE(page.orderBook->commands().size(), 3);

        page.forwardBox->setChecked(true);
        QVERIFY(page.execTimer->isActive());
        QCOMPARE(page.execTimer->interval(), 200);
        QCOMPARE(logLines(page).last(), QStringLiteral("局域网下单转发已开启！"));
        // Stops the real timer so that the queue moves by step() alone; a timeout in between would
        // send a second command and spoil the counts.
        page.execTimer->stop();

        step(page);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0), (QVariantList{QStringLiteral("600000|1|0|10.15|1000"), 2}));
        QVERIFY(page.execTimer->isActive()); // each step starts the timer again
        page.execTimer->stop();

        // Off between two: the rest stays queued.
        page.forwardBox->setChecked(false);
        QVERIFY(!page.execTimer->isActive());
        QCOMPARE(logLines(page).last(), QStringLiteral("已关闭局域网下单转发!"));
        QTest::qWait(250);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(page.orderBook->commands().size(), 2);

        // Ticking the box again starts the timer for what was left in the queue, so it has to be
        // stopped again before stepping by hand.
        page.forwardBox->setChecked(true);
        page.execTimer->stop();
        step(page);
        step(page);
        step(page); // empty queue: nothing
        page.execTimer->stop();
        QCOMPARE(sent.size(), 3);
        // The commands leave in the order they came in: buy, cancel, sell. A cancel does not
        // overtake an order queued before it.
        QCOMPARE(sent.at(1).at(0).toString(), QStringLiteral("000000|1|2|0|0"));
        QCOMPARE(sent.at(2).at(0).toString(), QStringLiteral("000001|1|1|9.50|500"));
        QVERIFY(page.orderBook->commands().isEmpty());
    }

    void textsThatAreNoOrderGoToTheLog()
    {
        TradePage page;
        page.realTradeBox->setChecked(true);
        QSignalSpy sent(&page, &TradePage::linknet);
        // Three ways to be no order: no signal prefix at all, a prefix with 提示 in place of 信号, and
        // a proper prefix with a broken code. The first two are logged as they are, the third with
        // the reason for the refusal.
        page.updateServer(QStringLiteral("买入: 600000 浦发银行 见龙在田"));
        page.updateServer(QStringLiteral("威特策略：提示：600000|1|0|10.15|1000"));
        page.updateServer(QStringLiteral("威特策略：信号：60000|\n|1|0|10.15|1000"));
        // One step per text, so a text that had been queued by mistake would be sent and counted
        // here.
        for (int i = 0; i < 3; ++i)
            step(page);
        page.execTimer->stop();
        QCOMPARE(sent.size(), 0);
        const QStringList log = logLines(page);
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0), QStringLiteral("买入: 600000 浦发银行 见龙在田"));
        QCOMPARE(log.at(1), QStringLiteral("威特策略：提示：600000|1|0|10.15|1000"));
        // The line feed inside the code is shown as a space, which keeps the log entry on one
        // line; the bar stays as it was.
        QCOMPARE(log.at(2), QStringLiteral("代码无效，不下单：威特策略：信号：60000| |1|0|10.15|1000"));
        // Row 2 is the newest of the three entries: the list moves its selection along with the
        // log.
        QCOMPARE(page.messageList->currentRow(), 2);
    }

    void orderBoxCommands()
    {
        TradePage page;
        QSignalSpy sent(&page, &TradePage::linknet);
        Trade trade;
        trade.code = QStringLiteral("600000");
        trade.fillOnly = true;
        // Emitting the box's signals takes the place of pressing its buttons. These commands go
        // straight out on linknet with kind 3, without a queue step and with 允许实盘 left alone.
        emit page.tradeBox->tradenow(TradeType::BuyThird, trade);
        emit page.tradeBox->exefill();
        // A bar inside the code would shift the fields that follow it, so the command is refused
        // and its text, "5|6000|0|1", goes to the log instead.
        trade.code = QStringLiteral("6000|0");
        emit page.tradeBox->tradenow(TradeType::SellAll, trade);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0), (QVariantList{QStringLiteral("2|600000|1"), 3}));
        QCOMPARE(sent.at(1), (QVariantList{QStringLiteral("10||0"), 3}));
        QCOMPARE(logLines(page), QStringList{QStringLiteral("代码无效，不下单：5|6000|0|1")});
        QVERIFY(page.orderBook->commands().isEmpty()); // none of them waits in the queue

        // The box's cancel takes the other path: it becomes a signal text and waits in the queue
        // like the priced orders.
        emit page.tradeBox->tradecancel();
        QCOMPARE(page.orderBook->commands(), QStringList{cancelSignalText});
    }
};
KELVANE_TEST(OrderQueueTest)

// A priced order is sent soon or not at all.
class StaleOrderTest : public QObject
{
    Q_OBJECT
    const QDateTime t0 = QDateTime(QDate(2024, 6, 3), QTime(10, 0));
    const qint64 m0 = 5000000; // the monotonic clock, ms

private slots:
    // Qt Test calls this after each test row, also after one that failed halfway, so a pinned
    // clock does not reach the next test. An invalid QDateTime and -1 are passed where a pin would
    // have a time.
    void cleanup()
    {
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
    }

    // 允许实盘 is the right to place automatic orders: the user's own lines
    // (分仓, 撤单, a typed order) wait for 启用转发 whether it is ticked or not,
    // and unticking it leaves them queued.
    void usersOwnLinesGoRegardlessOfRealTrade()
    {
        Stock a = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        a.currentPrice = 10.00f;
        a.limitUpPrice = 11.00f;
        TradeFixture::install({a});
        currentTrade.code = QStringLiteral("600000");
        TradePage page;
        page.fixedAmountEdit->setText(QStringLiteral("10000"));
        QVERIFY(!page.realTradeBox->isChecked());
        QSignalSpy sent(&page, &TradePage::linknet);
        QSignalSpy journal(&page, &TradePage::tradelog);
        // Priced at 10.00 * 1.015 = 10.15, below the limit-up of 11.00. 10000 / 10.15 is about 985
        // shares or 9.85 hands, which rounds to 10 hands: 1000 shares.
        emit page.tradeBox->buyfixed(); // 分仓
        const QString sell = sellSignalText(QStringLiteral("000001"), 9.5, 500);
        page.updateServer(sell);
        page.on_Ths_cancel_clicked();
        page.realTradeBox->setChecked(true);
        page.realTradeBox->setChecked(false);
        // The queued lines already hold code, price and quantity, so they still go out once the
        // current stock and the table are gone. The reset stands before the comparisons because a
        // failed one returns at once, and cleanup() here resets the clocks alone.
        currentTrade = Trade();
        TradeFixture::clearTable();

        const QString fixed = QStringLiteral("威特策略：信号：600000|1|0|10.15|1000");
        QCOMPARE(page.orderBook->commands(), (QStringList{fixed, sell, cancelSignalText}));
        QVERIFY(logLines(page).isEmpty());
        QCOMPARE(journal.size(), 0);
        // The test never ticks 启用转发: step() drives the queue by hand and the lines leave in the
        // order they were queued.
        for (int i = 0; i < 3; ++i)
            step(page);
        page.execTimer->stop();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0), (QVariantList{QStringLiteral("600000|1|0|10.15|1000"), 2}));
        QCOMPARE(sent.at(2), (QVariantList{QStringLiteral("000000|1|2|0|0"), 2}));
    }

    // A buy, sell or cancel that waited more than ten seconds is dropped
    // when its turn comes; ten seconds exactly still goes. A cancel ages
    // too: it was meant for the orders out when it was pressed, and one
    // that left later would cancel the orders placed since (it once went
    // at any age).
    void ordersThatWaitedTooLongAreDropped()
    {
        Clock::pinMonotonic(m0);
        TradePage page;
        page.realTradeBox->setChecked(true);
        QSignalSpy sent(&page, &TradePage::linknet);
        QSignalSpy journal(&page, &TradePage::tradelog);
        const QString oldBuy = buySignalText(QStringLiteral("600000"), 10.12, 1000);
        page.updateServer(oldBuy);
        page.on_Ths_cancel_clicked();
        Clock::pinMonotonic(m0 + 1);
        page.updateServer(sellSignalText(QStringLiteral("000001"), 9.5, 500));
        // The buy and the cancel are now 10001 ms old and the sell, queued 1 ms later, exactly
        // 10000 ms. So the two are dropped and the sell goes, which fixes the limit as "more than"
        // ten seconds.
        Clock::pinMonotonic(m0 + 10001);

        step(page);
        step(page);
        step(page);
        page.execTimer->stop();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("000001|1|1|9.50|500"));
        const QStringList lines = {QStringLiteral("指令排队超过10秒，价格已过时，丢弃：") + oldBuy,
                                   QStringLiteral("撤单指令排队超过10秒，已过时，丢弃：") + cancelSignalText
                                       + QStringLiteral("，如需撤单请重新点击撤单")};
        QCOMPARE(logLines(page), lines);
        // Each dropped line is reported twice with the same text: in the page's log and through
        // the tradelog signal. The cancel has its own wording, which tells the user to press
        // cancel again.
        QCOMPARE(journal.size(), 2);
        QCOMPARE(journal.at(0).at(0).toString(), lines.at(0));
        QCOMPARE(journal.at(1).at(0).toString(), lines.at(1));
        QVERIFY(page.orderBook->commands().isEmpty());
    }

    // An order's age is how long it really waited: a step of the wall
    // clock (NTP, the user) neither drops a fresh order nor keeps a stale
    // one.
    void ageIgnoresTheWallClock_data()
    {
        QTest::addColumn<int>("wallStepSecs");
        QTest::addColumn<int>("waitedMs");
        QTest::addColumn<bool>("sent");
        QTest::newRow("set back 1 s, 0 s old: sent") << -1 << 0 << true;
        // Both edges at once: 10000 ms is the oldest age that still goes, and the wall clock has
        // moved the other way meanwhile.
        QTest::newRow("set back 1 min, 10 s old: sent") << -60 << 10000 << true;
        // Measured by the wall clock this order would be an hour old and be dropped, though it has
        // not waited at all.
        QTest::newRow("set forward 1 h, 0 s old: sent") << 3600 << 0 << true;
        QTest::newRow("unchanged, 10.001 s old: dropped") << 0 << 10001 << false;
        // Measured by the wall clock this order would have been queued in the future and be kept,
        // though it waited too long.
        QTest::newRow("set back 1 min, 10.001 s old: dropped") << -60 << 10001 << false;
    }
    void ageIgnoresTheWallClock()
    {
        QFETCH(int, wallStepSecs);
        QFETCH(int, waitedMs);
        QFETCH(bool, sent);
        Clock::pin(t0);
        Clock::pinMonotonic(m0);
        TradePage page;
        page.realTradeBox->setChecked(true);
        QSignalSpy lines(&page, &TradePage::linknet);
        const QString sell = sellSignalText(QStringLiteral("000001"), 9.5, 500);
        page.updateServer(sell);
        // Both clocks move only after the order is queued, so it is stamped with t0 and m0 and the
        // row's values are the difference seen at the step.
        Clock::pin(t0.addSecs(wallStepSecs));
        Clock::pinMonotonic(m0 + waitedMs);

        step(page);
        page.execTimer->stop();
        QCOMPARE(lines.size(), sent ? 1 : 0);
        QCOMPARE(logLines(page), sent ? QStringList()
                                      : QStringList{QStringLiteral("指令排队超过10秒，价格已过时，丢弃：") + sell});
        QVERIFY(page.orderBook->commands().isEmpty());
    }

    // The age limit holds while 启用转发 is off: the page's own timer drops
    // a line past it within a second, without a queue step.
    void ageHoldsWithoutForwarding()
    {
        Clock::pinMonotonic(m0);
        TradePage page;
        QSignalSpy journal(&page, &TradePage::tradelog);
        const QString buy = buySignalText(QStringLiteral("600000"), 10.15, 1000);
        page.updateServer(buy);
        page.on_Ths_cancel_clicked();
        QVERIFY(!page.forwardBox->isChecked());
        // Within a second by the book's own timer; a busy machine may
        // deliver its tick later, so the wait is not the measure.
        auto *ageTimer = page.findChild<QTimer *>(QStringLiteral("orderAgeTimer"));
        QVERIFY(ageTimer && ageTimer->isActive() && ageTimer->interval() <= 1000);
        // Ages the two lines by moving the pinned clock alone. The QTimer itself runs on real
        // time, so its next real tick finds both past the limit.
        Clock::pinMonotonic(m0 + 10001);
        QVERIFY(QTest::qWaitFor([&] { return journal.size() == 2; }, 5000));
        QCOMPARE(journal.at(0).at(0).toString(), QStringLiteral("指令排队超过10秒，价格已过时，丢弃：") + buy);
        // The cancel as well: it once waited with no limit for 启用转发.
        QCOMPARE(journal.at(1).at(0).toString(), QStringLiteral("撤单指令排队超过10秒，已过时，丢弃：") + cancelSignalText
                                                     + QStringLiteral("，如需撤单请重新点击撤单"));
        QVERIFY(page.orderBook->commands().isEmpty());
    }
};
KELVANE_TEST(StaleOrderTest)

// One gesture on an order button sends one order; the button's next
// gesture sends again.
class OneGestureTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each row. The pinned clock stands still, so the double-click interval passes
    // only when a test moves it, however slow the machine is. Two stocks are installed for the
    // rows that switch from one to the other.
    void init()
    {
        Clock::pinMonotonic(5000000);
        Stock a = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        a.currentPrice = 10.00f;
        a.limitUpPrice = 11.00f;
        Stock b = TradeFixture::stock(2, QStringLiteral("000001"), QStringLiteral("平安银行"));
        b.currentPrice = 10.00f;
        b.limitUpPrice = 11.00f;
        TradeFixture::install({a, b});
        currentTrade.code = QStringLiteral("600000");
    }
    // currentTrade and the table are global; left as they are, they would give the next test a
    // current stock it did not choose.
    void cleanup()
    {
        Clock::pinMonotonic(-1);
        currentTrade = Trade();
        TradeFixture::clearTable();
    }

    void doubleClickIsOneOrder_data()
    {
        QTest::addColumn<QString>("where"); // "box" or "page"
        QTest::addColumn<int>("row");        // in the box's grid
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("button"); // on the page, by its text
        // The first index is the side: buy buttons, then sell buttons. The names also serve as row
        // titles and stand in the order of the grid columns 1 to 5.
        const char *names[2][5] = {{"全仓", "buy 1/2", "buy 1/3", "buy 1/4", "buy 1/5"},
                                   {"核卖出", "sell 1/2", "sell 1/3", "sell 1/4", "sell 1/5"}};
        // The buy buttons are in grid row 0 and the sell buttons in row 2, hence side * 2. For
        // side 1 and i 0 this gives row 2, column 1: 核卖出. A change to the box's layout has to be
        // followed here.
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < 5; ++i)
                QTest::newRow(names[side][i]) << "box" << side * 2 << 1 + i << "";
        }
        QTest::newRow("执行填单") << "box" << 0 << 7 << "";
        QTest::newRow("box 撤单") << "box" << 2 << 6 << "";
        QTest::newRow("分仓") << "box" << 2 << 7 << "";
        QTest::newRow("page 撤单") << "page" << 0 << 0 << "撤单";
        QTest::newRow("手工新增") << "page" << 0 << 0 << "手工新增";
    }
    void doubleClickIsOneOrder()
    {
        QFETCH(QString, where);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, button);
        TradePage page;
        // 分仓 needs an amount that buys at least one hand; with 0 it would log a refusal and no
        // order would be counted.
        page.fixedAmountEdit->setText(QStringLiteral("10000"));
        page.realTradeBox->setChecked(true);
        QAbstractButton *target = nullptr;
        if (where == QLatin1String("box")) {
            auto *grid = page.tradeBox->findChild<QGridLayout *>();
            target = qobject_cast<QAbstractButton *>(grid->itemAtPosition(row, column)->widget());
        } else {
            // The search also goes down into child windows, and the order box has a 撤单 button of
            // its own. The window() test keeps to the buttons in the page's own window.
            for (QAbstractButton *b : page.findChildren<QAbstractButton *>()) {
                if (b->text() == button && b->window() == &page)
                    target = b;
            }
        }
        QVERIFY(target);
        QSignalSpy sent(&page, &TradePage::linknet);
        QSignalSpy added(&page, &TradePage::doaddpositions);
        // The buttons end in three different places: sent at once, handed to doaddpositions, or
        // queued. The sum lets one check serve every row.
        const auto orders = [&] { return sent.size() + added.size() + page.orderBook->commands().size(); };

        // A QWidget treats a double-click event as another press by default, so a plain button
        // would report two clicks here. The page has to make one order of them.
        doubleClick(target);
        QCOMPARE(orders(), 1);
        target->click(); // at once again: still the same gesture
        QCOMPARE(orders(), 1);

        // Exactly one interval after the order, not more: at that distance the click already
        // counts as a new gesture.
        Clock::pinMonotonic(Clock::monotonicMs() + QGuiApplication::styleHints()->mouseDoubleClickInterval());
        target->click();
        QCOMPARE(orders(), 2);
    }

    // The guard is keyed on what the order is, the button and its stock,
    // and measured from the last order that went out. Clicks are given as
    // "<time> <code>", the time in quarters of the double-click interval.
    void guardKeysOnTheOrder_data()
    {
        QTest::addColumn<QString>("button"); // "全仓" or "分仓"
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("sent"); // codes, in order
        QTest::addColumn<QStringList>("log");
        const QString swallowed = QStringLiteral("重复点击已忽略：");
        QTest::newRow("another stock on the same button goes at once")
            << "全仓" << QStringList{"0 600000", "1 000001"} << QStringList{"600000", "000001"} << QStringList();
        QTest::newRow("the same stock again is swallowed, and logged")
            << "全仓" << QStringList{"0 600000", "1 600000"} << QStringList{"600000"}
            << QStringList{swallowed + QStringLiteral("全仓 600000")};
        // 600000 went at 0 and 000001 at 1, so the clicks at 2 and 3 are each two quarters after
        // their own stock's order and are swallowed. The click on one stock in between does not
        // free the other.
        QTest::newRow("each stock keeps its own interval")
            << "全仓" << QStringList{"0 600000", "1 000001", "2 600000", "3 000001"} << QStringList{"600000", "000001"}
            << QStringList{swallowed + QStringLiteral("全仓 600000"), swallowed + QStringLiteral("全仓 000001")};
        // Sent at 0; 3 is less than four quarters later and is swallowed; 6 is six after the order
        // at 0 and goes; 9 is three after 6 and is swallowed; 12 goes. Were the time taken from
        // the last click, swallowed ones included, nothing after the first would go.
        QTest::newRow("clicks every 3/4 interval: every second one goes")
            << "全仓" << QStringList{"0 600000", "3 600000", "6 600000", "9 600000", "12 600000"}
            << QStringList{"600000", "600000", "600000"}
            << QStringList{swallowed + QStringLiteral("全仓 600000"), swallowed + QStringLiteral("全仓 600000")};
        QTest::newRow("分仓: another stock goes at once")
            << "分仓" << QStringList{"0 600000", "1 000001", "2 000001"} << QStringList{"600000", "000001"}
            << QStringList{swallowed + QStringLiteral("分仓 000001")};
    }
    void guardKeysOnTheOrder()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, log);
        TradePage page;
        page.fixedAmountEdit->setText(QStringLiteral("10000"));
        page.realTradeBox->setChecked(true);
        auto *grid = page.tradeBox->findChild<QGridLayout *>();
        const bool buyAll = button == QStringLiteral("全仓");
        auto *target = qobject_cast<QAbstractButton *>(grid->itemAtPosition(buyAll ? 0 : 2, buyAll ? 1 : 7)->widget());
        // Makes sure the grid position still holds the button the row names, before any click.
        QCOMPARE(target->text(), button);
        QSignalSpy lines(&page, &TradePage::linknet);
        const qint64 start = Clock::monotonicMs();
        // Whole-number division may lose up to 3 ms per interval. That does no harm, as the rows
        // use gaps of at most three quarters or of six, never exactly four.
        const int quarter = QGuiApplication::styleHints()->mouseDoubleClickInterval() / 4;
        for (const QString &click : clicks) {
            // Times count from the start, not from the previous click. Clock and current stock are
            // both set before the click, because the order takes its code and its time from them.
            Clock::pinMonotonic(start + click.section(QLatin1Char(' '), 0, 0).toInt() * quarter);
            currentTrade.code = click.section(QLatin1Char(' '), 1, 1);
            target->click();
        }

        // 全仓 leaves at once as "type|code|flag", so the code is field 1; 分仓 waits in the queue,
        // where the code is the first field after the signal prefix. A row uses one button, so one
        // of the two loops finds nothing and the order of the codes holds.
        QStringList codes;
        for (const QList<QVariant> &line : lines)
            codes << line.at(0).toString().section(QLatin1Char('|'), 1, 1);
        for (const QString &command : page.orderBook->commands())
            codes << command.section(signalSeparator, 2).section(QLatin1Char('|'), 0, 0);
        QCOMPARE(codes, sent);
        QCOMPARE(logLines(page), log);
    }

    // Only a click sends: no key in the order box (nor Space on the page's
    // 撤单) sends an order, on opening (the first button would be the
    // default and hold the focus) or after a click (the clicked button
    // would), however long after. Escape only closes the box.
    void keysSendNothing_data()
    {
        QTest::addColumn<QString>("where");      // "box" or "page"
        QTest::addColumn<QString>("clickFirst"); // a button clicked before the key
        QTest::addColumn<int>("key");            // 0: none
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("sent");
        const int none = Qt::NoModifier;
        // Built by the same formatter as the page's command, for the stock that init() makes
        // current.
        const QString sellAll = formatTradeCommand(TradeType::SellAll, currentStock());
        QTest::newRow("Return on opening") << "box" << "" << int(Qt::Key_Return) << none << QStringList();
        QTest::newRow("keypad Enter on opening")
            << "box" << "" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QStringList();
        QTest::newRow("Space on opening") << "box" << "" << int(Qt::Key_Space) << none << QStringList();
        QTest::newRow("Return after a 核卖出 click")
            << "box" << "核卖出" << int(Qt::Key_Return) << none << QStringList{sellAll};
        QTest::newRow("Space after a 核卖出 click")
            << "box" << "核卖出" << int(Qt::Key_Space) << none << QStringList{sellAll};
        QTest::newRow("Space after the page's 撤单 click")
            << "page" << "撤单" << int(Qt::Key_Space) << none << QStringList{cancelSignalText};
        QTest::newRow("control: Escape closes the box") << "box" << "" << int(Qt::Key_Escape) << none << QStringList();
        // Shows that a click does send in this setup, so the empty results of the key rows mean
        // something.
        QTest::newRow("control: a click on 全仓 buys")
            << "box" << "全仓" << 0 << none
            << QStringList{formatTradeCommand(TradeType::BuyAll, currentStock())};
    }
    void keysSendNothing()
    {
        QFETCH(QString, where);
        QFETCH(QString, clickFirst);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QStringList, sent);
        TradePage page;
        QWidget *window = &page;
        if (where == QLatin1String("box")) {
            // The box is opened as a user would open it, through the page's button, so that its
            // focus and default button are those it has on opening.
            page.orderToolButton->click();
            window = page.tradeBox;
        } else {
            page.show();
        }
        window->activateWindow();
        // Keys go to the focus widget of the active window; without this wait a key might reach
        // nothing and the test would pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QSignalSpy lines(&page, &TradePage::linknet);
        if (!clickFirst.isEmpty()) {
            QAbstractButton *target = nullptr;
            for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
                if (b->text() == clickFirst && b->window() == window)
                    target = b;
            }
            QVERIFY(target);
            // A real mouse press can move the focus to the button, which click() does not do. The
            // rows with a key after a click depend on that.
            QTest::mouseClick(target, Qt::LeftButton);
            // Past the double-click guard: what the key does is no repeat.
            Clock::pinMonotonic(Clock::monotonicMs() + QGuiApplication::styleHints()->mouseDoubleClickInterval());
        }
        // The cast picks the QWidget overload, since a bare nullptr would fit the QWindow one as
        // well.
        if (key) // to the focus widget, as typed
            QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // Gathers queued and sent orders into one list, so an order from the key shows up
        // whichever path it takes.
        QStringList orders = page.orderBook->commands();
        for (const QList<QVariant> &line : lines)
            orders << line.at(0).toString();
        QVERIFY2(orders == sent, qPrintable(orders.join(QStringLiteral(", "))));
        if (key == Qt::Key_Escape)
            QVERIFY(page.tradeBox->isHidden());
    }

private:
    static Trade currentStock()
    {
        Trade t;
        t.code = QStringLiteral("600000");
        return t;
    }
};
KELVANE_TEST(OneGestureTest)

// 分仓: a fixed-amount buy of the current stock at its limit price.
class BuyFixedTest : public QObject
{
    Q_OBJECT
private slots:
    // The usual case: 10.00 * 1.015 gives 10.15, which stays under the limit-up of 11.00. Rows
    // that need other values change the stock in the test itself.
    void init()
    {
        Stock a = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        a.currentPrice = 10.00f;
        a.limitUpPrice = 11.00f;
        TradeFixture::install({a});
    }
    void cleanup()
    {
        currentTrade = Trade();
        TradeFixture::clearTable();
    }

    void buy_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("current");
        QTest::addColumn<bool>("singlePrice");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("queued"); // empty: nothing queued
        QTest::addColumn<QString>("log");    // empty: no line
        // The quantity is a whole number of hands of 100 shares, rounded to the nearest: 9.85
        // hands become 10, so the order costs slightly more than the amount.
        QTest::newRow("10000 at 10.00: 9.85 hands") << "600000" << 10.00f << false << "10000"
                                                    << "威特策略：信号：600000|1|0|10.15|1000" << "";
        // 1523 / 10.15 is about 150.05 shares or 1.5005 hands, which becomes 2 hands: 200 shares.
        QTest::newRow("half a hand rounds away from zero") << "600000" << 10.00f << false << "1523"
                                                           << "威特策略：信号：600000|1|0|10.15|200" << "";
        // 10.90 * 1.015 would be 11.06, above the limit-up, so the price is 11.00. The quantity
        // uses the capped price: 11000 / 11.00 is 10 hands.
        QTest::newRow("capped at the limit-up price") << "600000" << 10.90f << false << "11000"
                                                      << "威特策略：信号：600000|1|0|11.00|1000" << "";
        // From the current price it would be 9.00 * 1.015 = 9.14; a single-price quote skips that
        // and takes the limit-up of 11.00.
        QTest::newRow("single-price quote buys at the limit") << "600000" << 9.00f << true << "11000"
                                                              << "威特策略：信号：600000|1|0|11.00|1000" << "";
        // A code without a table entry has no price, so it ends in the same message as a stock
        // whose price is 0.
        QTest::newRow("code not in the table") << "600001" << 10.00f << false << "10000" << ""
                                               << "为0，下单价格出错！";
        QTest::newRow("no current stock") << "" << 10.00f << false << "10000" << ""
                                          << "没有选中股票或者未连接通达信！";
        QTest::newRow("amount 0") << "600000" << 10.00f << false << "0" << "" << "600000买入数量为0，请检查固定金额！";
        QTest::newRow("amount empty") << "600000" << 10.00f << false << "" << ""
                                      << "600000买入数量为0，请检查固定金额！";
        // Text that is no number counts as 0 and gets the same refusal as an empty field; the
        // leading 1 is not used.
        QTest::newRow("amount not a number") << "600000" << 10.00f << false << "1万" << ""
                                             << "600000买入数量为0，请检查固定金额！";
        // 1000 / 20.30 is about 49 shares or 0.49 hands, which rounds to 0, so nothing is queued.
        QTest::newRow("1000 at 20.30: 0.49 hands") << "600000" << 20.00f << false << "1000" << ""
                                                   << "600000买入数量为0，请检查固定金额！";
        QTest::newRow("no price") << "600000" << 0.0f << false << "10000" << "" << "为0，下单价格出错！";
    }
    void buy()
    {
        QFETCH(QString, code);
        QFETCH(float, current);
        QFETCH(bool, singlePrice);
        QFETCH(QString, amount);
        QFETCH(QString, queued);
        QFETCH(QString, log);
        TradeFixture::edit(QStringLiteral("600000"), [&](Stock &s) {
            s.currentPrice = current;
            s.singlePriceQuote = singlePrice;
            // The row at 20.00 needs a higher limit-up. With 11.00 the price would be capped
            // there, 1000 would buy 0.91 hands, rounded to 1, and the row could not show a
            // quantity of 0.
            if (current > 15)
                s.limitUpPrice = 22.0f;
        });
        currentTrade.code = code;
        TradePage page;
        page.fixedAmountEdit->setText(amount);
        page.realTradeBox->setChecked(true);
        QSignalSpy sent(&page, &TradePage::linknet);

        emit page.tradeBox->buyfixed();

        QCOMPARE(page.orderBook->commands(), queued.isEmpty() ? QStringList() : QStringList{queued});
        QCOMPARE(logLines(page), log.isEmpty() ? QStringList() : QStringList{log});
        QCOMPARE(sent.size(), 0); // only the queue sends
    }

    // A new listing in its days without limits has a limit-up of 0: the buy
    // is priced from the current price, never capped to 0.
    void newListingWithoutLimits_data()
    {
        QTest::addColumn<bool>("singlePrice");
        QTest::newRow("continuous quote") << false;
        QTest::newRow("single-price quote") << true;
    }
    void newListingWithoutLimits()
    {
        QFETCH(bool, singlePrice);
        TradeFixture::edit(QStringLiteral("600000"), [&](Stock &s) {
            s.currentPrice = 10.00f;
            s.singlePriceQuote = singlePrice;
            // 0 stands for "no limit" here. Taken as a real limit it would cap 10.15 down to 0,
            // and the single-price quote would buy at 0; both rows expect 10.15 instead.
            s.limitUpPrice = 0;
            s.limitDownPrice = 0;
        });
        currentTrade.code = QStringLiteral("600000");
        TradePage page;
        page.fixedAmountEdit->setText(QStringLiteral("10000"));
        page.realTradeBox->setChecked(true);

        emit page.tradeBox->buyfixed();

        QCOMPARE(page.orderBook->commands(),
                 QStringList{QStringLiteral("威特策略：信号：600000|1|0|10.15|1000")});
        QCOMPARE(logLines(page), QStringList());
    }

    void limitPriceText()
    {
        TradePage page;
        // Starts at a value that is no price, so the comparison proves that the call wrote through
        // the pointer.
        float price = -1;
        currentTrade.code = QStringLiteral("600000");
        QCOMPARE(page.limitOrderPrice(0, &price), QStringLiteral("10.15"));
        QCOMPARE(price, float(10.00 * 1.015));
        // init() installs 600000 alone, so this code is not found: the text is empty and the price
        // is set to 0, replacing the 10.15 of the call before.
        currentTrade.code = QStringLiteral("000002");
        QCOMPARE(page.limitOrderPrice(0, &price), QString());
        QCOMPARE(price, 0.0f);
    }
};
KELVANE_TEST(BuyFixedTest)

#include "tst_tradepage.moc"
