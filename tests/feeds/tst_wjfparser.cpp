/*
 * Builds answers of the 网际风 library in memory, runs them through the parser and checks where the
 * results show: the records of the stock table, the signals of realStockData and the debug log. A
 * test makes quotes with quote, packs them with realtime, hands the bytes to parse and then reads
 * a copy of the record. Channel flag, table and clocks are globals, so init sets up channel and
 * table before each test, and cleanup takes back the pinned clocks and the flag.
 */
#include "testmain.h"

#include "clock.h"
#include "globals.h"
#include "wjfanswerbuilder.h"
#include "wjftestutil.h"

#include <QSignalSpy>
#include <QWriteLocker>
#include <QTest>

#include <cmath>

using WjfTest::parse;
using Quote = WjfAnswerBuilder::Quote;

namespace {

// The time is the same in each quote, 2024-03-08 10:00:20, and the name ends in the last two
// characters of the code: SH600000 becomes 名称00. A test overwrites the fields it is about.
Quote quote(const QString &code, float price, float preclose)
{
    Quote q = WjfAnswerBuilder::quoteAt(code, WjfTest::epoch(2024, 3, 8, 10, 0, 20), price, preclose);
    q.name = QStringLiteral("名称") + code.right(2);
    return q;
}

QByteArray realtime(const QVector<Quote> &quotes)
{
    WjfAnswerBuilder b(QStringLiteral("实时数据"));
    for (const Quote &q : quotes)
        b.quote(q);
    return b.bytes();
}

} // namespace

class WjfParserTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        WjfTest::resetChannel(true);
        WjfTest::loadSmallTable();
    }
    void cleanup()
    {
        // Pinned clocks would outlive the test, so an empty time and -1 replace whatever it set.
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
        stockDllRunning = false;
    }

    void quotesUpdateRecordsAndSignal()
    {
        QSignalSpy quotes(realStockData, &RealStockData::chartQuoteUpdated);
        QSignalSpy prices(realStockData, &RealStockData::priceDriver);
        Quote sh = quote(QStringLiteral("SH600000"), 10.5f, 10.f);
        sh.bidQuantity = 300;
        Quote index = quote(QStringLiteral("SH000001"), 3050.f, 3000.f);
        // As a float this is 123456792. Divided by 100 it is 1234567.92, which the signal carries
        // with its fraction and enter_time cuts to 1234567.
        index.volume = 123456789.f;
        index.amount = 4.5e11f;
        parse(realtime({quote(QStringLiteral("BJ830000"), 5.f, 5.f), sh, index,
                        quote(QStringLiteral("SZ123456"), 5.f, 5.f)}));

        // The "BJ" record and the code missing from the table are skipped.
        QCOMPARE(quotes.size(), 2);
        QCOMPARE(quotes.at(0).at(0).toString(), QStringLiteral("SH600000"));
        QCOMPARE(quotes.at(0).at(1).toBool(), false);
        QCOMPARE(quotes.at(0).at(6).toDouble(), 10.5);
        QCOMPARE(quotes.at(0).at(7).toDouble(), 5000.0);
        // priceDriver comes once for the whole answer, chartQuoteUpdated once for each record
        // taken.
        QCOMPARE(prices.size(), 1);
        QCOMPARE(prices.at(0).at(0).toInt(), 1);

        const Stock s = WjfTest::stockCopy(QStringLiteral("600000"));
        QCOMPARE(s.name, QStringLiteral("名称00"));
        QCOMPARE(s.currentPrice, 10.5f);
        QCOMPARE(s.preclose, 10.f);
        QCOMPARE(s.inc, 5.0f);
        QCOMPARE(s.openinc, 0.0f);
        QCOMPARE(s.quoteTime, qint64(sh.time));
        QCOMPARE(s.quoteDay, QDate(2024, 3, 8)); // the quote's own day
        QCOMPARE(s.enter_time, 5000);
        QCOMPARE(s.turnoverAmount, 250.f);
        QCOMPARE(s.averagePrice, 250.f / 5000.f * 100.f);
        QCOMPARE(s.amountbuy1, 10.5f * 300.f / 100.f);
        QVERIFY(!s.atLimitUp);

        // SH000001 is the index record SH999999.
        QCOMPARE(quotes.at(1).at(0).toString(), QStringLiteral("SH999999"));
        QCOMPARE(quotes.at(1).at(1).toBool(), true);
        QCOMPARE(quotes.at(1).at(7).toDouble(), double(123456789.f) / 100);
        const Stock i = WjfTest::stockCopy(QStringLiteral("SH999999"));
        QCOMPARE(i.currentPrice, 3050.f);
        QCOMPARE(i.enter_time, 1234567);
        QCOMPARE(i.turnoverAmount, 4.5e11f);
        QCOMPARE(i.quoteDay, QDate(2024, 3, 8));
        QVERIFY(std::fabs(i.inc - 1.6666666f) < 1e-4f);
    }

    // 网际风 sends Shanghai indexes the table does not keep (SH000016 上证50):
    // they never become the quote of the Shenzhen stock of their digits.
    void anIndexQuoteIsNoStocksQuote()
    {
        {
            // The record is entered under the write lock, and the block ends the lock before parse
            // updates the same table.
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap[QStringLiteral("000016")];
            s.code = QStringLiteral("000016");
            s.currentPrice = 4.f;
        }
        QSignalSpy quotes(realStockData, &RealStockData::chartQuoteUpdated);
        // The quote of 000001 behind the index shows that a skipped record does not end the
        // reading of the answer.
        parse(realtime({quote(QStringLiteral("SH000016"), 2650.f, 2600.f), quote(QStringLiteral("SZ000001"), 9.f, 10.f)}));
        QCOMPARE(quotes.size(), 1);
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("000016")).currentPrice, 4.f);
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("000001")).currentPrice, 9.f);
    }

    // The single price fills open, high, low and current price; the 9.00 given to quote must not
    // show in any of them.
    void singlePriceRecord()
    {
        Quote q = quote(QStringLiteral("SZ000001"), 9.f, 10.f);
        q.singlePriceRecord = true;
        q.singlePrice = 10.3f;
        q.bidQuantity = 2000;
        parse(realtime({q}));
        const Stock s = WjfTest::stockCopy(QStringLiteral("000001"));
        QCOMPARE(s.openPrice, 10.3f);
        QCOMPARE(s.dayHigh, 10.3f);
        QCOMPARE(s.dayLow, 10.3f);
        QCOMPARE(s.currentPrice, 10.3f);
        QCOMPARE(s.inc, s.openinc);
        QVERIFY(s.singlePriceQuote);
        QCOMPARE(s.singlePriceAmount, 10.3f * 2000.f / 100.f);
    }

    // Two rules side by side: codes beginning with 30 or 68 go by the 20 % limit, so 12.001 counts
    // although it is not equal to 12.00; main board codes need the limit price itself.
    void limitFlags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("price");
        QTest::addColumn<float>("limitUp");
        QTest::addColumn<bool>("atLimitUp");
        QTest::newRow("30 stock at +20.01 %, price off the limit") << "SZ300750" << 12.001f << 12.f << true;
        QTest::newRow("68 stock at +19.8 % is not") << "SH688001" << 11.98f << 12.f << false;
        QTest::newRow("main board needs the exact limit price") << "SH600000" << 11.f << 11.f << true;
        QTest::newRow("main board a fen off") << "SH600000" << 10.99f << 11.f << false;
    }
    void limitFlags()
    {
        QFETCH(QString, code);
        QFETCH(float, price);
        QFETCH(float, limitUp);
        QFETCH(bool, atLimitUp);
        Quote q = quote(code, price, 10.f);
        q.limitUp = limitUp;
        // Opening at the upper limit and using the price as the lower one sets openedAtLimit and
        // atLimitDown in each row, whatever atLimitUp comes to.
        q.open = limitUp;
        q.limitDown = price;
        parse(realtime({q}));
        // Stocks are kept under their bare digits, so the market letters are cut off; the index
        // SH999999 keeps its own.
        const Stock s = WjfTest::stockCopy(code.mid(2));
        QCOMPARE(s.atLimitUp, atLimitUp);
        QVERIFY(s.openedAtLimit);
        QVERIFY(s.atLimitDown);
    }

    // 创业板 and 科创板 are at the limit-up on the day's 20 % limit at the
    // fen: a close of 10.03 limits at 12.04, and 12.03 (+19.94 %) is not
    // there yet.
    void twentyPercentBoardsAtTheFen_data()
    {
        // The rows of a board are one fen apart, +19.94 % and +20.04 %, so a percentage test with
        // a slack of 0.1 would take both as the limit.
        QTest::addColumn<QString>("code");
        QTest::addColumn<float>("price");
        QTest::addColumn<bool>("atLimitUp");
        QTest::newRow("30 a fen short") << "SZ300750" << 12.03f << false;
        QTest::newRow("30 at the limit") << "SZ300750" << 12.04f << true;
        QTest::newRow("68 a fen short") << "SH688001" << 12.03f << false;
        QTest::newRow("68 at the limit") << "SH688001" << 12.04f << true;
    }
    void twentyPercentBoardsAtTheFen()
    {
        QFETCH(QString, code);
        QFETCH(float, price);
        QFETCH(bool, atLimitUp);
        Quote q = quote(code, price, 10.03f);
        // 10.03 × 1.2 = 12.036 and 10.03 × 0.8 = 8.024, rounded to the fen.
        q.limitUp = 12.04f;
        q.limitDown = 8.02f;
        parse(realtime({q}));
        const Stock s = WjfTest::stockCopy(code.mid(2));
        QCOMPARE(s.limitUpPrice, 12.04f);
        QCOMPARE(s.atLimitUp, atLimitUp);
    }

    // Each quote brings the day's previous close and the name: the day's
    // limits follow them (a name turned ST takes 5 %); a quote without a
    // previous close keeps them.
    void quotesRenewTheDaysLimits()
    {
        WjfTest::editStock(QStringLiteral("600000"), [](Stock &s) {
            s.limitUpPrice = 11.0f; // as loaded from yesterday's close of 10.00
            s.limitDownPrice = 9.0f;
        });
        Quote q = quote(QStringLiteral("SH600000"), 8.80f, 9.70f);
        q.name = QStringLiteral("XD名称");
        parse(realtime({q}));
        Stock s = WjfTest::stockCopy(QStringLiteral("600000"));
        // 9.70 × 1.1 = 10.67 and 9.70 × 0.9 = 8.73: XD in the name leaves the 10 % range alone.
        QCOMPARE(s.limitUpPrice, 10.67f);
        QCOMPARE(s.limitDownPrice, 8.73f);

        q = quote(QStringLiteral("SH600000"), 10.f, 10.f);
        q.name = QStringLiteral("ST名称");
        parse(realtime({q}));
        s = WjfTest::stockCopy(QStringLiteral("600000"));
        // With the ST name the range is 5 %: 10 × 1.05 and 10 × 0.95.
        QCOMPARE(s.limitUpPrice, 10.5f);
        QCOMPARE(s.limitDownPrice, 9.5f);

        q.preclose = 0;
        parse(realtime({q}));
        s = WjfTest::stockCopy(QStringLiteral("600000"));
        QCOMPARE(s.limitUpPrice, 10.5f);
        QCOMPARE(s.limitDownPrice, 9.5f);
    }

    void tableRefreshIsThrottled()
    {
        QSignalSpy refresh(realStockData, &RealStockData::realDataFinished);
        const qint64 m0 = 5000000;
        // The last refresh is put 100000 ms back, so the first answer is due at once. The interval
        // lies between the 1000 ms that bring nothing and the 1600 ms that bring the next refresh.
        wjfRefreshTick = m0 - 100000;
        const QByteArray answer = realtime({quote(QStringLiteral("SH600000"), 10.f, 10.f)});
        Clock::pinMonotonic(m0);
        parse(answer);
        Clock::pinMonotonic(m0 + 1000);
        parse(answer);
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(refresh.at(0).at(0).toInt(), 0);
        // The answer at m0 + 1000 let no refresh out and must not restart the wait, or 600 ms more
        // would be too short.
        Clock::pinMonotonic(m0 + 1600);
        parse(answer);
        QCOMPARE(refresh.size(), 2);
        // Even an answer without records refreshes when the time has come.
        Clock::pinMonotonic(m0 + 3200);
        parse(realtime({}));
        QCOMPARE(refresh.size(), 3);
    }

    // The throttle is timed on the monotonic clock: a step of the wall
    // clock right after a refresh neither lets the next one out early nor
    // holds it back once the interval is over.
    void tableRefreshIgnoresWallClockSteps_data()
    {
        QTest::addColumn<int>("wallStepSecs");
        QTest::newRow("wall clock back 1 h") << -3600;
        QTest::newRow("wall clock forward 1 h") << 3600;
    }
    // The wall clock jumps an hour while the monotonic one moves 1000 ms, then both go on by 600
    // ms. Timed on the wall clock, the forward step would refresh too early and the backward step
    // too late.
    void tableRefreshIgnoresWallClockSteps()
    {
        QFETCH(int, wallStepSecs);
        QSignalSpy refresh(realStockData, &RealStockData::realDataFinished);
        const QDateTime t0(QDate(2024, 3, 8), QTime(10, 0));
        const qint64 m0 = 5000000;
        const QByteArray answer = realtime({quote(QStringLiteral("SH600000"), 10.f, 10.f)});
        Clock::pin(t0);
        Clock::pinMonotonic(m0);
        parse(answer);
        QCOMPARE(refresh.size(), 1);
        Clock::pin(t0.addSecs(wallStepSecs));
        Clock::pinMonotonic(m0 + 1000);
        parse(answer);
        QCOMPARE(refresh.size(), 1);
        Clock::pin(t0.addSecs(wallStepSecs).addMSecs(600));
        Clock::pinMonotonic(m0 + 1600);
        parse(answer);
        QCOMPARE(refresh.size(), 2);
    }

    // The first quote fills all five reference prices with its own price and leaves refChange as
    // it was, here the 7 set beforehand.
    void refPricesFilledOnFirstQuote()
    {
        WjfTest::editStock(QStringLiteral("600000"), [](Stock &s) { s.refChange = 7.f; });
        parse(realtime({quote(QStringLiteral("SH600000"), 10.f, 9.8f)}));
        Stock s = WjfTest::stockCopy(QStringLiteral("600000"));
        QCOMPARE(s.refPrices, (std::array<float, 5>{10.f, 10.f, 10.f, 10.f, 10.f}));
        QCOMPARE(s.refChange, 7.f);
        parse(realtime({quote(QStringLiteral("SH600000"), 10.5f, 9.8f)}));
        s = WjfTest::stockCopy(QStringLiteral("600000"));
        // (10.5 − 10) / 10 is 5 %, measured from the stored reference price; from the previous
        // close of 9.8 it would be 7.14 %.
        QCOMPARE(s.refChange, 5.f);
    }

    void positionPointsAndWhiteLine()
    {
        marketIsOpen = true;
        marketMinutes = 30;
        WjfTest::editStock(QStringLiteral("600000"), [](Stock &s) {
            s.inPosition = true;
            s.lastAmount = 100.f;
            s.high = 10.2f;
            s.prehigh = 10.1f;
            s.high40days = 12.f;
        });
        parse(realtime({quote(QStringLiteral("SH600000"), 10.5f, 10.f)}));
        const Stock s = WjfTest::stockCopy(QStringLiteral("600000"));
        QCOMPARE(s.minutePoints.size(), 1);
        QCOMPARE(s.minutePoints.at(0).time, QStringLiteral("10:00"));
        QCOMPARE(s.minutePoints.at(0).price, 10.5f);
        // The turnover of 250 less the earlier lastAmount of 100. lastAmount then moves to 250,
        // where the next difference starts.
        QCOMPARE(s.minutePoints.at(0).amountDelta, 150.f);
        QCOMPARE(s.lastAmount, 250.f);
        QCOMPARE(s.whitetype, 4); // day high above both earlier highs
    }

    void financeAppliedOnce()
    {
        // The price goes in first because the value expected below matches 1.9e9 × 10.00 / 10000 =
        // 1900000.
        WjfTest::editStock(QStringLiteral("000001"), [](Stock &s) { s.currentPrice = 10.f; });
        const QByteArray first = WjfAnswerBuilder(QStringLiteral("财务"))
                                     .finance(QStringLiteral("SZ000001"), 1.9e9f)
                                     .finance(QStringLiteral("SZ399001"), 1.f)
                                     .bytes();
        parse(first);
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("000001")).circulation_value, 1900000);
        // With this flag up a further finance answer is not applied: the 1 sent next leaves
        // 1900000 standing.
        QVERIFY(realStockData->financeLoaded);
        parse(WjfAnswerBuilder(QStringLiteral("财务")).finance(QStringLiteral("SZ000001"), 1.f).bytes());
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("000001")).circulation_value, 1900000);
    }

    // Counts and offsets from the answer never take the reader past the
    // bytes the library reported.
    void countsAreBoundedByTheBytes()
    {
        QSignalSpy quotes(realStockData, &RealStockData::chartQuoteUpdated);
        const QByteArray two = realtime({quote(QStringLiteral("SH600000"), 10.1f, 10.f),
                                         quote(QStringLiteral("SZ000001"), 5.f, 5.f)});
        QByteArray lying = two;
        // The count now claims a million records. The header takes 200 bytes and a record 500, so
        // a length of 200 + 500 + 499 ends one byte short of the second record.
        WjfAnswerBuilder::putU32(lying, 24, 1000000);
        // Only the first record is whole within the reported length.
        parseStockDllResponse(lying.constData(), 200 + 500 + 499);
        QCOMPARE(quotes.size(), 1);
        parseStockDllResponse(lying.constData(), 150);
        // Read as unsigned this is 4294967291, as signed it is -5. No record is taken, although
        // two whole ones are there.
        WjfAnswerBuilder::putU32(lying, 24, quint32(-5));
        parse(lying);
        QCOMPARE(quotes.size(), 1);

        QSignalSpy bars(realStockData, &RealStockData::chartHistoryReady);
        // 0x7fffffff times a bar size above one no longer fits a signed 32-bit integer, so a bound
        // worked out from that product would fail. The one bar present must still arrive.
        const QByteArray day = WjfAnswerBuilder(QStringLiteral("日线"))
                                   .code(QStringLiteral("SH600000"))
                                   .bar({WjfTest::epoch(2024, 3, 8, 0, 0), 1, 1, 1, 1, 1, 1})
                                   .count(0x7fffffff)
                                   .bytes();
        parse(day);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0).at(3).value<KLineList>().size(), 1);

        // An F10 text offset far outside the answer reads nothing.
        DebugCapture debug;
        // In 32 bits 0xfffffff0 + 5000 wraps round to 4984, so an end worked out that way would
        // look harmlessly small.
        parse(WjfAnswerBuilder(QStringLiteral("F10资料"))
                  .code(QStringLiteral("SH600000"))
                  .u32At(178, 0xfffffff0u)
                  .u32At(182, 5000)
                  .bytes());
        QCOMPARE(debug.all(), QStringList{QStringLiteral("接收到 SH600000 F10资料 :\r\n")});
    }

    void nothingWhileTheChannelIsOff()
    {
        // init leaves the channel on. With the flag down a quote brings neither a signal nor a
        // price, and the record keeps its 0.
        stockDllRunning = false;
        QSignalSpy quotes(realStockData, &RealStockData::chartQuoteUpdated);
        parse(realtime({quote(QStringLiteral("SH600000"), 10.5f, 10.f)}));
        QCOMPARE(quotes.size(), 0);
        QCOMPARE(WjfTest::stockCopy(QStringLiteral("600000")).currentPrice, 0.f);
    }

    void otherKindsAreLogged()
    {
        DebugCapture debug;
        // The detail is UTF-16 text: X and Y with a zero byte each, then a zero unit as its end.
        // The length 6 is given because the literal has zeros inside.
        parse(WjfAnswerBuilder(QStringLiteral("无效请求"))
                  .textAt(28, QStringLiteral("代码错误"), 172)
                  .detailFlag(1)
                  .raw(QByteArray("X\0Y\0\0\0", 6))
                  .bytes());
        parse(WjfAnswerBuilder(QStringLiteral("分笔")).code(QStringLiteral("SZ000001")).count(12).bytes());
        // The line reports the number of bars and the time of the last one, not the 0 of the
        // first.
        parse(WjfAnswerBuilder(QStringLiteral("分时"))
                  .code(QStringLiteral("SZ000001"))
                  .bar({0, 0, 0, 0, 0, 0, 0})
                  .bar({1709861400u, 0, 0, 0, 0, 0, 0})
                  .bytes());
        // Ex-rights: a group of SZ000001 with one event, then one of SH600000 with two.
        QByteArray groups(200 * 5, '\0');
        // The blocks are 200 bytes long: a header at 0 with one event behind it, a header at 400
        // with two. A group's event count stands 88 bytes into its header, and count(5) covers
        // headers and events together.
        WjfAnswerBuilder::putText(groups, 0, QStringLiteral("SZ000001"), 24);
        WjfAnswerBuilder::putU16(groups, 88, 1);
        WjfAnswerBuilder::putText(groups, 400, QStringLiteral("SH600000"), 24);
        WjfAnswerBuilder::putU16(groups, 488, 2);
        // One line comes out for the whole answer, and it names the last group, SH600000.
        parse(WjfAnswerBuilder(QStringLiteral("除权")).raw(groups).count(5).bytes());
        parse(WjfAnswerBuilder(QStringLiteral("6到10档挂单"))
                  .code(QStringLiteral("SH600000"))
                  .name(QStringLiteral("浦发银行"))
                  .bytes());
        // Without a name no line is written, so the list below has none for this answer.
        parse(WjfAnswerBuilder(QStringLiteral("6到10档挂单")).code(QStringLiteral("SZ000001")).bytes());
        parse(WjfAnswerBuilder(QStringLiteral("代码表"))
                  .u16At(304, 5000)
                  .textAt(202, QStringLiteral("上海"), 102)
                  .textAt(400, QStringLiteral("A股"), 24)
                  .textAt(424, QStringLiteral("全部"), 76)
                  .bytes());
        QCOMPARE(debug.all(),
                 QStringList({QStringLiteral("无效请求：原因 代码错误；详情 XY\r\n\r\n"),
                              QStringLiteral("接收到 SZ000001 12 根 分笔数据。\r\n\r\n"),
                              QStringLiteral("接收到 SZ000001 2 根 分时数据，1709861400"),
                              QStringLiteral("接收到 SH600000 2 个除权数据。\r\n\r\n"),
                              QStringLiteral("接收到 SH600000(浦发银行) 6到10档挂单"),
                              QStringLiteral("接收到 5000上海 代码表 A股(全部")}));
    }
};
KELVANE_TEST(WjfParserTest)

#include "tst_wjfparser.moc"
