#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "wjfanswerbuilder.h"
#include "wjftestutil.h"

#include <QTest>

// A 网际风 record names its instrument by a market and six digits
// ("SH600000"). A code slot holding more ("SH60000001") names no stock of
// the table: read as its last six digits it priced 平安银行 (000001, a
// Shenzhen stock) with a Shanghai record.
using Quote = WjfAnswerBuilder::Quote;

class WjfWholeCodesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        WjfTest::resetChannel(true);
        WjfTest::loadSmallTable();
        WjfTest::editStock(QStringLiteral("000001"), [](Stock &s) {
            s.currentPrice = 10.f;
            s.preclose = 10.f;
        });
    }
    void cleanup()
    {
        Clock::pin(QDateTime());
        stockDllRunning = false;
    }

    void aQuoteGoesToTheStockOfItsWholeCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("price");
        // Before: 平安银行 at 8.00 (−20 %).
        QTest::newRow("Shanghai mark, eight digits") << "SH60000001" << 10.f;
        QTest::newRow("Shenzhen mark, seven digits") << "SZ0000001" << 10.f;
        QTest::newRow("its own code (control)") << "SZ000001" << 8.f;
    }
    void aQuoteGoesToTheStockOfItsWholeCode()
    {
        QFETCH(QString, code);
        QFETCH(float, price);
        WjfAnswerBuilder b(QStringLiteral("实时数据"));
        b.quote(WjfAnswerBuilder::quoteAt(code, WjfTest::epoch(2024, 3, 8, 10, 0, 20), 8.f, 10.f));
        WjfTest::parse(b.bytes());
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("000001")).currentPrice, price);
    }

    void financeGoesToTheStockOfItsWholeCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("value");
        // Before: 1900000.
        QTest::newRow("Shanghai mark, eight digits") << "SH60000001" << 0;
        QTest::newRow("its own code (control)") << "SZ000001" << 1900000;
    }
    void financeGoesToTheStockOfItsWholeCode()
    {
        QFETCH(QString, code);
        QFETCH(int, value);
        WjfTest::editStock(QStringLiteral("000001"), [](Stock &s) { s.circulation_value = 0; });
        WjfTest::parse(WjfAnswerBuilder(QStringLiteral("财务")).finance(code, 1.9e9f).bytes());
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("000001")).circulation_value, value);
    }
};

KELVANE_TEST(WjfWholeCodesTest)
#include "tst_wjfwholecodes.moc"
