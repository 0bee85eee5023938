#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "marketday.h"
#include "orderbook.h"
#include "tradebox.h"
#include "tradefixture.h"
#include "tradepage.h"
#include "tradepagefixture.h"

#include <QLineEdit>
#include <QTest>

// 分仓 prices its limit order from the day's previous close (through the
// price and the limit-up it gives): until the day's own close is known, an
// ex-rights day is priced on the day before's, above the day's limit, and
// the market refuses the order. No order then, and the log says why.
class FixedBuyOnTheDaysCloseTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        currentTrade = Trade();
        marketDayStartSecs = 0;
        marketDayListedSecs = 0;
        Clock::pin(QDateTime());
        TradeFixture::clearTable();
    }

    void fixedAmountBuy_data()
    {
        QTest::addColumn<QTime>("time");      // of 2024-06-03, a Monday
        QTest::addColumn<bool>("ticked");     // the market clock named the day
        QTest::addColumn<bool>("listed");     // the day's own list came
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("limitUp");
        QTest::addColumn<bool>("sealed");     // a single-price quote
        QTest::addColumn<QString>("queued");  // empty: nothing
        // 10送10: the day before closed at 20.00, the day's reference price
        // is 10.00 (limit-up 11.00). Until the day's list, the table still
        // holds 20.00's limit (22.00), and the stream's change on it.
        QTest::newRow("ex-rights day before its list: priced on the day before's close")
            << QTime(10, 0) << true << false << 21.00f << 22.00f << false << "";
        QTest::newRow("sealed before the list: the day before's limit-up")
            << QTime(9, 31) << true << false << 10.90f << 22.00f << true << "";
        QTest::newRow("in the auction before the list") << QTime(9, 20) << true << false << 20.00f << 22.00f << true << "";
        // Controls: the day's close is known.
        QTest::newRow("control: the day's list came") << QTime(10, 0) << true << true << 10.90f << 11.00f << false
                                                      << "威特策略：信号：600000|1|0|11.00|900";
        QTest::newRow("control: before the opening, the day before's close stands")
            << QTime(8, 50) << true << false << 10.00f << 11.00f << false << "威特策略：信号：600000|1|0|10.15|1000";
        QTest::newRow("control: before the clock's first tick") << QTime(10, 0) << false << false << 10.00f << 11.00f
                                                                << false << "威特策略：信号：600000|1|0|10.15|1000";
    }
    void fixedAmountBuy()
    {
        QFETCH(QTime, time);
        QFETCH(bool, ticked);
        QFETCH(bool, listed);
        QFETCH(float, price);
        QFETCH(float, limitUp);
        QFETCH(bool, sealed);
        QFETCH(QString, queued);
        const QDateTime now(QDate(2024, 6, 3), time);
        Clock::pin(now);
        marketDayStartSecs = ticked ? marketDayStartOf(now) : 0;
        marketDayListedSecs = listed ? marketDayStartOf(now) : 0;
        Stock s = TradeFixture::stock(1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        s.currentPrice = price;
        s.limitUpPrice = limitUp;
        s.singlePriceQuote = sealed;
        TradeFixture::install({s});
        currentTrade.code = QStringLiteral("600000");
        TradePage page;
        page.fixedAmountEdit->setText(QStringLiteral("10000"));
        emit page.tradeBox->buyfixed(); // 分仓
        QCOMPARE(page.orderBook->commands(), queued.isEmpty() ? QStringList() : QStringList{queued});
        const QStringList log = TradeFixture::logLines(page);
        if (queued.isEmpty())
            QCOMPARE(log, QStringList{QStringLiteral("浦发银行当日昨收未定（行情列表尚未读取），无法计算限价，不下单！")});
        else
            QCOMPARE(log, QStringList());
    }
};
KELVANE_TEST(FixedBuyOnTheDaysCloseTest)

#include "tst_fixedbuyonthedaysclose.moc"
