#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "machinezone.h"
#include "orderbook.h"
#include "threaddriver.h"
#include "tradebox.h"
#include "tradecommand.h"
#include "tradefixture.h"
#include "tradepage.h"
#include "tradepagefixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

// The market's own rules on what the assistant may send: shares bought on
// the running market day are sold from the next trading day (T+1), a buy
// carries at least the board's minimum (科创板 200 shares), and a cancel
// never leaves after an order placed later.

namespace {

using TestSupport::MachineZone;
using TestSupport::shanghaiTime;

using TradeFixture::logLines;
using TradeFixture::step;

} // namespace

// T+1: the driver judges only shares that can be sold on the market day
// that runs now, whatever zone the machine keeps.
class TPlusOneTest : public QObject
{
    Q_OBJECT

    // One held position of 600000 bought at boughtAt, priced below its
    // break price 9.50 (下破卖出) or 0.6 % under its high (安全型); the
    // order ids the driver sells at now.
    QList<int> judge(const QDateTime &boughtAt, const QDateTime &now, int sellmode)
    {
        hold(boughtAt, now, sellmode, 1000);
        ThreadDriver driver;
        QList<int> sold;
        connect(&driver, &ThreadDriver::selltrade, this, [&sold](int id) { sold << id; });
        driver.commanddrv(2);
        return sold;
    }
    // The stock and the position of judge, num shares, the clock at now.
    static void hold(const QDateTime &boughtAt, const QDateTime &now, int sellmode, qint32 num)
    {
        Stock s = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        s.preclose = 10.00f;
        s.openinc = 1;
        s.inc = 1;
        s.dayHigh = 10.20f;
        s.currentPrice = sellmode == 3 ? 9.49f : 10.14f;
        TradeFixture::install({s});
        PositionRecord p;
        p.orderid = 2024060300;
        p.stockid = 1;
        p.code = QStringLiteral("600000");
        p.name = QStringLiteral("浦发银行");
        p.buyprice = 10.00f;
        p.num = num;
        p.state = 1;
        p.sellmode = sellmode;
        p.stopprice = 9.50f;
        p.buytime = boughtAt.toSecsSinceEpoch();
        TradeFixture::setPositions({p});
        Clock::pin(now);
        marketMinutes = 30;
    }

private slots:
    void cleanup()
    {
        Clock::pin(QDateTime());
        marketMinutes = 0;
        TradeFixture::setPositions({});
        TradeFixture::clearTable();
    }

    void onlySharesOfAnEarlierDaySell_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("bought"); // Shanghai's time
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("sellmode");
        QTest::addColumn<bool>("sells");
        const QDate mon(2024, 6, 3);
        const QDate fri(2024, 5, 31);
        const auto at = [](const QDate &d, int h, int m, int s = 0) { return shanghaiTime(d, QTime(h, m, s)); };
        for (const QByteArray &zone : TestSupport::machineZones()) {
            const auto name = [&zone](const char *what) { return QByteArray(QByteArray(what) + " (" + zone + ")"); };
            QTest::newRow((name("bought 10:00, 下破 at 10:30: waits")).constData()) << zone << at(mon, 10, 0) << at(mon, 10, 30) << 3
                                                                   << false;
            QTest::newRow((name("bought 10:00, 安全型 pull-back at 14:55: waits")).constData())
                << zone << at(mon, 10, 0) << at(mon, 14, 55) << 0 << false;
            QTest::newRow((name("bought at 00:00:00 of the day: waits")).constData())
                << zone << at(mon, 0, 0) << at(mon, 9, 31) << 3 << false;
            QTest::newRow((name("control: bought the day before at 23:59:59, 09:31: sells")).constData())
                << zone << at(mon.addDays(-1), 23, 59, 59) << at(mon, 9, 31) << 3 << true;
            QTest::newRow((name("control: bought Friday 14:50, Monday 09:31: sells")).constData())
                << zone << at(fri, 14, 50) << at(mon, 9, 31) << 3 << true;
            QTest::newRow((name("control: bought Friday, 安全型 on Monday: sells")).constData())
                << zone << at(fri, 10, 0) << at(mon, 14, 55) << 0 << true;
        }
    }
    void onlySharesOfAnEarlierDaySell()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, bought);
        QFETCH(QDateTime, now);
        QFETCH(int, sellmode);
        QFETCH(bool, sells);
        const MachineZone machine(zone);
        const QList<int> sold = judge(bought, now, sellmode);
        QCOMPARE(sold, sells ? QList<int>{2024060300} : QList<int>());
        const PositionRecord p = TradeFixture::positions().front();
        QCOMPARE(p.state, sells ? 2 : 1);
        QCOMPARE(p.saleRaised, sells);
    }

    // A run left open: the position bought today waits every second of the
    // day, and the first second of the next trading day sells it (after a
    // weekend too).
    void theNextTradingDaySells_data()
    {
        QTest::addColumn<QDateTime>("bought");
        QTest::addColumn<QDateTime>("nextDay");
        QTest::newRow("across midnight") << shanghaiTime(QDate(2024, 6, 3), QTime(10, 0))
                                         << shanghaiTime(QDate(2024, 6, 4), QTime(9, 30, 1));
        QTest::newRow("across a weekend") << shanghaiTime(QDate(2024, 5, 31), QTime(14, 56))
                                          << shanghaiTime(QDate(2024, 6, 3), QTime(9, 30, 1));
    }
    void theNextTradingDaySells()
    {
        QFETCH(QDateTime, bought);
        QFETCH(QDateTime, nextDay);
        for (const QTime &t : {QTime(10, 1), QTime(13, 0), QTime(15, 0, 59)})
            QVERIFY(judge(bought, QDateTime(bought.date(), t, Qt::OffsetFromUTC, 8 * 3600), 3).isEmpty());
        QCOMPARE(judge(bought, nextDay, 3), QList<int>{2024060300});
    }

    // A held position of no shares (a row written by hand) is no order the
    // market takes: it is named once, and no sale of 0 is raised.
    void aPositionOfNoSharesIsNeverSold_data()
    {
        QTest::addColumn<int>("num");
        QTest::addColumn<bool>("sells");
        QTest::newRow("0 shares") << 0 << false;
        QTest::newRow("-100 shares") << -100 << false;
        QTest::newRow("control: 100 shares") << 100 << true;
    }
    void aPositionOfNoSharesIsNeverSold()
    {
        QFETCH(int, num);
        QFETCH(bool, sells);
        const QDateTime friday = shanghaiTime(QDate(2024, 5, 31), QTime(10, 0));
        const QDateTime monday = shanghaiTime(QDate(2024, 6, 3), QTime(10, 0));
        hold(friday, monday, 3, num);
        ThreadDriver driver;
        QList<int> sold;
        QStringList said;
        connect(&driver, &ThreadDriver::selltrade, this, [&sold](int id) { sold << id; });
        connect(&driver, &ThreadDriver::tradelog, this, [&said](const QString &line) { said << line; });
        driver.commanddrv(2);
        driver.commanddrv(2);
        QCOMPARE(sold, sells ? QList<int>{2024060300} : QList<int>());
        if (sells) {
            QVERIFY(said.isEmpty());
            return;
        }
        QCOMPARE(said, QStringList{QStringLiteral("持仓2024060300（浦发银行 600000）的数量为%1股，无法卖出，请在订单中改正数量！")
                                       .arg(num)});
        QCOMPARE(TradeFixture::positions().front().state, 1);
    }
};
KELVANE_TEST(TPlusOneTest)

// 分仓 sizes a buy the board can take, or says why it does not buy.
class BoardMinimumTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        currentTrade = Trade();
        TradeFixture::clearTable();
    }

    void quantities_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<bool>("taken");
        QTest::newRow("科创板 100: refused") << "688001" << qint64(100) << false;
        QTest::newRow("科创板 199: refused") << "688001" << qint64(199) << false;
        QTest::newRow("科创板 0: refused") << "688001" << qint64(0) << false;
        QTest::newRow("科创板 CDR 689009 100: refused") << "689009" << qint64(100) << false;
        QTest::newRow("control: 科创板 200") << "688001" << qint64(200) << true;
        QTest::newRow("control: 科创板 201, any whole count above it") << "688001" << qint64(201) << true;
        QTest::newRow("control: 主板 100") << "600000" << qint64(100) << true;
        QTest::newRow("control: 创业板 100") << "300750" << qint64(100) << true;
        QTest::newRow("主板 0: refused") << "600000" << qint64(0) << false;
        QTest::newRow("主板 150, not whole hands: refused") << "600000" << qint64(150) << false;
        QTest::newRow("negative: refused") << "000001" << qint64(-100) << false;
    }
    void quantities()
    {
        QFETCH(QString, code);
        QFETCH(qint64, quantity);
        QFETCH(bool, taken);
        QCOMPARE(buyQuantityRefusal(code, quantity).isEmpty(), taken);
    }

    void fixedAmountBuys_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("price");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("queued"); // empty: nothing queued
        QTest::addColumn<QString>("log");
        QTest::newRow("科创板 40.00, 5000: 100 shares refused")
            << "688001" << 40.00f << "5000" << ""
            << "688001为科创板股票，单笔买入不少于200股，固定金额5000元在40.60元只能买100股，不下单！";
        QTest::newRow("科创板 60.00, 9000: 100 shares refused")
            << "688001" << 60.00f << "9000" << ""
            << "688001为科创板股票，单笔买入不少于200股，固定金额9000元在60.90元只能买100股，不下单！";
        QTest::newRow("科创板 40.00, 1000: 0 shares refused")
            << "688001" << 40.00f << "1000" << "" << "688001买入数量为0，请检查固定金额！";
        QTest::newRow("control: 科创板 20.00, 5000: 200 shares")
            << "688001" << 20.00f << "5000" << "威特策略：信号：688001|1|0|20.30|200" << "";
        QTest::newRow("control: 主板 40.00, 5000: 100 shares")
            << "600000" << 40.00f << "5000" << "威特策略：信号：600000|1|0|40.60|100" << "";
    }
    void fixedAmountBuys()
    {
        QFETCH(QString, code);
        QFETCH(float, price);
        QFETCH(QString, amount);
        QFETCH(QString, queued);
        QFETCH(QString, log);
        Stock s = TradeFixture::stock(4, code, code.startsWith(QLatin1String("68")) ? QStringLiteral("科创金融")
                                                                                    : QStringLiteral("浦发银行"));
        s.currentPrice = price;
        s.limitUpPrice = price * 1.2f;
        TradeFixture::install({s});
        currentTrade.code = code;
        TradePage page;
        page.fixedAmountEdit->setText(amount);
        emit page.tradeBox->buyfixed(); // 分仓
        QCOMPARE(page.orderBook->commands(), queued.isEmpty() ? QStringList() : QStringList{queued});
        QCOMPARE(logLines(page), log.isEmpty() ? QStringList() : QStringList{log});
    }
};
KELVANE_TEST(BoardMinimumTest)

// A 撤单 waits like any order and goes stale like one: it never leaves after
// orders the user placed since.
class StaleCancelTest : public QObject
{
    Q_OBJECT
    const qint64 m0 = 5000000;

private slots:
    void cleanup() { Clock::pinMonotonic(-1); }

    void aCancelAgesLikeAnOrder_data()
    {
        QTest::addColumn<int>("waitedMs");
        QTest::addColumn<bool>("sent");
        QTest::newRow("waited 10.001 s: dropped and journalled") << 10001 << false;
        QTest::newRow("waited 60 s: dropped and journalled") << 60000 << false;
        QTest::newRow("control: waited 10 s: sent") << 10000 << true;
        QTest::newRow("control: sent at the next step") << 0 << true;
    }
    void aCancelAgesLikeAnOrder()
    {
        QFETCH(int, waitedMs);
        QFETCH(bool, sent);
        Clock::pinMonotonic(m0);
        TradePage page;
        QSignalSpy lines(&page, &TradePage::linknet);
        QSignalSpy journal(&page, &TradePage::tradelog);
        page.on_Ths_cancel_clicked(); // 撤单 while 启用转发 is off
        Clock::pinMonotonic(m0 + waitedMs);
        page.forwardBox->setChecked(true);
        page.execTimer->stop();
        step(page);
        QCOMPARE(lines.size(), sent ? 1 : 0);
        if (sent)
            QCOMPARE(lines.at(0), (QVariantList{QStringLiteral("000000|1|2|0|0"), 2}));
        const QString line =
            QStringLiteral("撤单指令排队超过10秒，已过时，丢弃：") + cancelSignalText + QStringLiteral("，如需撤单请重新点击撤单");
        QCOMPARE(journal.size(), sent ? 0 : 1);
        if (!sent)
            QCOMPARE(journal.at(0).at(0).toString(), line);
        QVERIFY(page.orderBook->commands().isEmpty());
    }

    // A direct order (a fraction button, 执行填单, a custom buy) that leaves
    // while a cancel waits: the cancel would cancel it, so it is dropped.
    void aDirectOrderDropsTheCancelBeforeIt()
    {
        Clock::pinMonotonic(m0);
        TradePage page;
        QSignalSpy lines(&page, &TradePage::linknet);
        QSignalSpy journal(&page, &TradePage::tradelog);
        const QString buy = buySignalText(QStringLiteral("600000"), 10.15, 1000);
        page.updateServer(buy);
        page.on_Ths_cancel_clicked();
        Clock::pinMonotonic(m0 + 3000);
        page.orderBook->directOrderLeft(QStringLiteral("0|600000|0"));
        QCOMPARE(page.orderBook->commands(), QStringList{buy});
        QCOMPARE(journal.size(), 1);
        QCOMPARE(journal.at(0).at(0).toString(),
                 QStringLiteral("撤单指令之后已发出新委托（0|600000|0），撤单若再发出会撤掉新委托，丢弃：") + cancelSignalText
                     + QStringLiteral("，如需撤单请重新点击撤单"));
        // A cancel pressed after the direct order goes as usual.
        page.on_Ths_cancel_clicked();
        page.forwardBox->setChecked(true);
        page.execTimer->stop();
        step(page);
        step(page);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).at(0).toString(), QStringLiteral("000000|1|2|0|0"));
    }

    // Only a type command that places an order takes the cancel out: one
    // with 仅填单 fills 通达信's form and leaves no order for it to cancel.
    void aFillOnlyCommandKeepsTheCancel_data()
    {
        QTest::addColumn<QString>("direct");
        QTest::addColumn<bool>("kept");
        QTest::newRow("仅填单 核卖出") << "5|600000|1" << true;
        QTest::newRow("仅填单 1/3 buy") << "2|600000|1" << true;
        QTest::newRow("control: 核卖出") << "5|600000|0" << false;
        QTest::newRow("control: 全仓") << "0|600000|0" << false;
        QTest::newRow("control: 执行填单") << "10||0" << false;
    }
    void aFillOnlyCommandKeepsTheCancel()
    {
        QFETCH(QString, direct);
        QFETCH(bool, kept);
        Clock::pinMonotonic(m0);
        TradePage page;
        QSignalSpy journal(&page, &TradePage::tradelog);
        page.on_Ths_cancel_clicked();
        page.orderBook->directOrderLeft(direct);
        QCOMPARE(page.orderBook->commands(), kept ? QStringList{cancelSignalText} : QStringList());
        QCOMPARE(journal.size(), kept ? 0 : 1);
    }
};
KELVANE_TEST(StaleCancelTest)

#include "tst_marketrules.moc"
