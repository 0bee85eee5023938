/*
 * Feeds small made-up trade exports through the import's parsing functions and compares the exact
 * text that comes out. A file's bytes are first decoded to text, then the 同花顺 or 通达信 parser turns
 * the table into one line per stock: code, name and a comma-separated list of trades, each of them
 * side, minute, price and quantity joined by bars. Further tests take such lines apart again and
 * check the trade text on its own. No state is shared between the tests, so they run in any order.
 */
#include "testmain.h"
#include "tradeimport.h"

#include <QTest>
#include <QTextCodec>

namespace {

// Separated by blanks, with the quantity before the price; the 通达信 header below has them the other
// way round and calls the side 买卖标志.
const QString kThsHeader = QStringLiteral("成交日期 成交时间 证券代码 证券名称 操作 成交数量 成交均价");

// Every row ends in CR LF, the last one too, so each text ends with a line break as a text file
// usually does.
QString lines(const QStringList &rows)
{
    return rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A 通达信 export: title lines, the header, dashed separators.
QString tdxExport()
{
    // The rows are not in code order: 600000 stands before 000001, which the parser is expected to
    // turn round. The second dashed line lies between trades, so separators have to be skipped
    // there as well as under the header.
    return lines({QStringLiteral("历史成交查询"), QStringLiteral("查询日期：20240301-20240305"), QString(),
                  QStringLiteral("成交日期\t成交时间\t证券代码\t证券名称\t买卖标志\t成交价格\t成交数量\t成交金额"),
                  QStringLiteral("--------------------------------------------------------------"),
                  QStringLiteral("20240301\t09:25:00\t600000\t浦发银行\t买入\t10.00\t1000\t10000.00"),
                  QStringLiteral("20240304\t14:59:59\t600000\t浦发银行\t卖出\t10.80\t1000\t10800.00"),
                  QStringLiteral("-----"),
                  QStringLiteral("20240304\t10:15:20\t000001\t平安银行\t证券买入\t11.2\t300\t3360.00")});
}

} // namespace

class TradeRecordParseTest : public QObject
{
    Q_OBJECT
private slots:
    // Without GB18030 every such export would be read as UTF-8.
    void gb18030Codec() { QVERIFY(QTextCodec::codecForName("GB18030")); }

    // A trade belongs to the minute bar named by its end, so 10:15:20 goes to 10:16 and a trade
    // exactly at 09:30 to 09:31. The ends of both sessions are the exception and stay where they
    // are.
    void tradeMinute_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QTime>("minute");
        // Adding a minute would give 09:26, which lies before the first bar, so the result is
        // raised to 09:31.
        QTest::newRow("call auction") << QTime(9, 25) << QTime(9, 31);
        QTest::newRow("open") << QTime(9, 30) << QTime(9, 31);
        QTest::newRow("within a minute") << QTime(10, 15, 20) << QTime(10, 16);
        QTest::newRow("before the morning close") << QTime(11, 29, 59) << QTime(11, 30);
        QTest::newRow("morning close") << QTime(11, 30) << QTime(11, 30);
        // Not 11:31, which is in the midday break: a late print is held at the morning's last bar.
        QTest::newRow("just after it") << QTime(11, 30, 3) << QTime(11, 30);
        QTest::newRow("afternoon open") << QTime(13, 0) << QTime(13, 1);
        QTest::newRow("before the close") << QTime(14, 59, 59) << QTime(15, 0);
        QTest::newRow("close") << QTime(15, 0) << QTime(15, 0);
    }
    void tradeMinute()
    {
        QFETCH(QTime, time);
        QFETCH(QTime, minute);
        const QDate day(2024, 3, 1);
        QCOMPARE(tradeMinuteOf(day, time), QDateTime(day, minute));
        // Without a valid date or time there is no minute, and the caller gets an invalid
        // QDateTime it can test for.
        QVERIFY(!tradeMinuteOf(QDate(), time).isValid());
        QVERIFY(!tradeMinuteOf(day, QTime()).isValid());
    }

    void datesTimesAndCells()
    {
        QDate date;
        // Blanks around the value are allowed, and the date may be written with dashes or as eight
        // digits.
        QVERIFY(parseTradeDate(QStringLiteral(" 2024-03-01 "), date));
        QCOMPARE(date, QDate(2024, 3, 1));
        QVERIFY(parseTradeDate(QStringLiteral("20240229"), date));
        QCOMPARE(date, QDate(2024, 2, 29));
        // In turn: a 29 February outside a leap year, month 13, seven digits, slashes, nothing,
        // and eight characters that are no digits.
        for (const char *bad : {"2023-02-29", "20241301", "2024031", "2024/03/01", "", "abcdefgh"})
            QVERIFY2(!parseTradeDate(QString::fromLatin1(bad), date), bad);
        QTime time;
        QVERIFY(parseTradeTime(QStringLiteral("09:31:05"), time));
        QCOMPARE(time, QTime(9, 31, 5));
        QVERIFY(parseTradeTime(QStringLiteral(" 14:02 "), time));
        QCOMPARE(time, QTime(14, 2));
        // Hours end at 23 and minutes at 59, and the colon is required, so 0931 is not read as
        // 09:31.
        for (const char *bad : {"24:00:00", "09:61", "0931", ""})
            QVERIFY2(!parseTradeTime(QString::fromLatin1(bad), time), bad);

        // A line with a tab is split at tabs alone: empty cells keep their place and "b c" stays
        // one cell, which makes four here.
        QCOMPARE(splitTradeColumns(QStringLiteral("a\t\tb c\t")), QStringList({"a", "", "b c", ""}));
        // Without a tab, any run of blanks separates and those at the ends are dropped, so an
        // empty cell or a blank inside a name cannot be told apart in this form.
        QCOMPARE(splitTradeColumns(QStringLiteral("  a  b c ")), QStringList({"a", "b", "c"}));

        TradeColumnIndexes at;
        // 证券代码 stands at 0, with blanks around it, and again at 3; the unknown column x only takes
        // up a place.
        const QStringList header = {" 证券代码 ", "操作", "成交日期", "证券代码", "成交时间", "证券名称", "x",
                                    "成交数量", "成交均价"};
        QVERIFY(mapTradeColumns(header, thsTradeColumnWords(), at));
        QCOMPARE(at[TradeCodeColumn], 0); // the first match
        QCOMPARE(at[TradeDateColumn], 2);
        QCOMPARE(at[TradePriceColumn], 8);
        // The same header fails with the other program's words, as it has neither 买卖标志 nor 成交价格.
        QVERIFY(!mapTradeColumns(header, tdxTradeColumnWords(), at));
    }

    // 同花顺 exports: the header on the first line, tab or blank separated.
    void thsTables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The columns are found by their header words, not by position. The empty 合同编号 cell must
        // keep its place or the date behind it would be lost, and the second row is dropped
        // because it has no time.
        QTest::newRow("tabs, empty cell, columns in another order")
            << lines({QStringLiteral("成交时间\t证券代码\t证券名称\t操作\t成交数量\t成交均价\t合同编号\t成交日期"),
                      QStringLiteral("09:35:10\t600000\t浦发银行\t证券买入\t100\t10.50\t\t20240301"),
                      QStringLiteral("\t600000\t浦发银行\t买入\t100\t10.50\t\t20240301")})
            << QStringList({"600000|浦发银行|b|2024-03-01 09:36|10.5|100"});
        // The row begins with a tab. Trimming the line before the split would move every cell one
        // column to the left.
        QTest::newRow("leading empty cell keeps its place")
            << lines({QStringLiteral("备注\t成交日期\t成交时间\t证券代码\t证券名称\t操作\t成交数量\t成交均价"),
                      QStringLiteral("\t2024-03-01\t10:00:00\t600000\t浦发银行\t卖出\t100\t10.5")})
            << QStringList({"600000|浦发银行|s|2024-03-01 10:01|10.5|100"});
        QTest::newRow("blanks, 8-digit date, HH:mm")
            << lines({kThsHeader, QStringLiteral("20240301   10:02   000001  平安银行  卖出  200  11")})
            << QStringList({"000001|平安银行|s|2024-03-01 10:03|11|200"});
        // 09:35:10 and 09:35:40 both fall in the 09:36 bar and become one trade of 300 at the
        // weighted price (100 × 10.50 + 200 × 10.51) / 300 = 10.5067, kept as 10.507. 09:36:00
        // already belongs to 09:37 and stays apart.
        QTest::newRow("partial fills summed, 3 decimals")
            << lines({kThsHeader, QStringLiteral("2024-03-01 09:35:10 600000 浦发银行 买入 100 10.50"),
                      QStringLiteral("2024-03-01 09:35:40 600000 浦发银行 买入 200 10.51"),
                      QStringLiteral("2024-03-01 09:36:00 600000 浦发银行 买入 100 10.6")})
            << QStringList({"600000|浦发银行|b|2024-03-01 09:36|10.507|300,b|2024-03-01 09:37|10.6|100"});
        // The sell comes first in the file, yet the buy is written first; the two sides of a
        // minute are never summed together.
        QTest::newRow("buy and sell in one minute, buy first")
            << lines({kThsHeader, QStringLiteral("2024-03-01 10:00:40 600000 浦发银行 卖出 100 10.8"),
                      QStringLiteral("2024-03-01 10:00:10 600000 浦发银行 买入 100 10.7")})
            << QStringList({"600000|浦发银行|b|2024-03-01 10:01|10.7|100,s|2024-03-01 10:01|10.8|100"});
        // The sign of the quantity is dropped, because the side already says it is a sale: -300
        // becomes 300. 99.5 is rounded to 100.
        QTest::newRow("negative sell quantity, half rounds up")
            << lines({kThsHeader, QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 卖出 -300 10.8"),
                      QStringLiteral("2024-03-01 10:05:00 600000 浦发银行 买入 99.5 10")})
            << QStringList({"600000|浦发银行|s|2024-03-01 10:01|10.8|300,b|2024-03-01 10:06|10|100"});
        // In turn: a date that does not exist, a code of five digits, a cancelled order, a
        // quantity that rounds to 0, one that is no number, missing cells, and a name whose blank
        // pushes the code out of its column. The two good rows come out in time order, not file
        // order.
        QTest::newRow("unusable lines skipped, the rest read")
            << lines({kThsHeader, QStringLiteral("2024-02-30 10:00:00 600000 浦发银行 买入 100 10"),
                      QStringLiteral("2024-03-01 10:00:00 60000 浦发银行 买入 100 10"),
                      QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 撤单 100 10"),
                      QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 买入 0.4 10"),
                      QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 买入 x 10"),
                      QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 买入"),
                      QStringLiteral("2024-03-01 10:00:00 ST 海润 600001 买入 100 10"),
                      QStringLiteral("2024-03-04 13:10:00 300750 宁德时代 买入 100 180"),
                      QStringLiteral("2024-03-01 13:10:00 300750 宁德时代 卖出 100 170")})
            << QStringList({"300750|宁德时代|s|2024-03-01 13:11|170|100,b|2024-03-04 13:11|180|100"});
        // This parser looks for its header on the first line alone, so one title line above it
        // leaves nothing to read.
        QTest::newRow("header not on the first line")
            << lines({QStringLiteral("同花顺交割单"), kThsHeader,
                      QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 买入 100 10")})
            << QStringList();
        // 买卖标志 is the other program's word for 操作, so one required column is not found and the
        // whole table is refused.
        QTest::newRow("a column missing")
            << lines({QStringLiteral("成交日期 成交时间 证券代码 证券名称 买卖标志 成交数量 成交均价"),
                      QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 买入 100 10")})
            << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
    }
    void thsTables()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(parseThsTradeRecords(text), expected);
    }

    // A price of 0 or below is no trade price. The stock still gets its
    // line, so the import counts it as failed, even where a good fill of the
    // same minute would average it away; the other stocks are read.
    void pricesAtOrBelowZero()
    {
        // For 300750 a fill at 0 and one at 10, of 100 each in the same minute, would average to a
        // plausible 5. The last row, at 0.001, is the smallest price that three decimals can hold
        // and must pass.
        const QStringList got = parseThsTradeRecords(
            lines({kThsHeader, QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 买入 100 0"),
                   QStringLiteral("2024-03-01 10:00:00 000001 平安银行 卖出 100 -1"),
                   QStringLiteral("2024-03-01 10:00:10 300750 宁德时代 买入 100 0"),
                   QStringLiteral("2024-03-01 10:00:20 300750 宁德时代 买入 100 10"),
                   QStringLiteral("2024-03-01 10:00:00 511990 华宝添益 买入 1000 0.001")}));
        QStringList codes;
        QStringList normalized;
        for (const QString &line : got) {
            codes << line.left(6);
            QString text;
            QString error;
            // The trades are all that follows the second bar. Of a refusal only the first line is
            // kept for the comparison.
            normalized << (normalizeTradesText(line.section(QLatin1Char('|'), 2), text, error)
                               ? text
                               : error.section(QLatin1Char('\n'), 0, 0));
        }
        // The lines come in code order, though the file begins with 600000.
        QCOMPARE(codes, QStringList({"000001", "300750", "511990", "600000"}));
        const QString refused = QStringLiteral("第1笔成交均价错误：必须是 >0 的数字");
        QCOMPARE(normalized, QStringList({refused, refused, "b|2024-03-01 10:01|0.001|1000", refused}));
    }

    // 通达信: title lines above the header, dashed lines, its own column
    // words; the GB18030 bytes read the same as the UTF-8 ones.
    void tdxExports()
    {
        // The auction trade at 09:25 is raised to 09:31 and 14:59:59 goes to 15:00. 证券买入 counts as
        // a buy just as 买入 does, and the amount column is not carried over.
        const QStringList expected = {"000001|平安银行|b|2024-03-04 10:16|11.2|300",
                                      "600000|浦发银行|b|2024-03-01 09:31|10|1000,s|2024-03-04 15:00|10.8|1000"};
        QCOMPARE(parseTdxTradeRecords(tdxExport()), expected);
        // Neither parser falls back to the other's columns: a table given to the wrong one yields
        // an empty list.
        QCOMPARE(parseThsTradeRecords(tdxExport()), QStringList());
        QCOMPARE(parseTdxTradeRecords(lines({kThsHeader, QStringLiteral("2024-03-01 10:00:00 600000 浦发银行 买入 "
                                                                         "100 10")})),
                 QStringList());

        const QByteArray gb = QTextCodec::codecForName("GB18030")->fromUnicode(tdxExport());
        // Were the two encodings the same bytes, the next check would prove nothing about
        // decoding.
        QVERIFY(gb != tdxExport().toUtf8());
        QCOMPARE(parseTdxTradeRecords(decodeTradeFile(gb)), expected);
        QCOMPARE(decodeTradeFile(tdxExport().toUtf8()), tdxExport());
        // A byte order mark in front is removed; left in, it would stick to the first cell of the
        // text.
        QCOMPARE(decodeTradeFile("\xef\xbb\xbf" + tdxExport().toUtf8()), tdxExport());
        // No header word: valid UTF-8 reads as UTF-8, anything else as
        // GB18030.
        QCOMPARE(decodeTradeFile(QStringLiteral("600000|浦发").toUtf8()), QStringLiteral("600000|浦发"));
        QCOMPARE(decodeTradeFile(QStringLiteral("002594|比亚迪|b").toUtf8()), QStringLiteral("002594|比亚迪|b"));
        // The same text as in the line above, in the other encoding: both have to come out alike
        // without a header word to go by.
        QCOMPARE(decodeTradeFile(QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("002594|比亚迪|b"))),
                 QStringLiteral("002594|比亚迪|b"));
        // A file cut inside a character is not valid UTF-8.
        QCOMPARE(decodeTradeFile(QStringLiteral("浦发").toUtf8().left(5)),
                 QTextCodec::codecForName("GB18030")->toUnicode(QStringLiteral("浦发").toUtf8().left(5)));
    }

    void importLines()
    {
        QString code;
        QString trades;
        // The blank at the end is trimmed but the comma before it stays, so code that reads the
        // trades has to accept a trailing comma.
        QVERIFY(splitImportLine(QStringLiteral("600000|x|b|2024-03-01 09:31|10.5|100, "), code, trades));
        QCOMPARE(code, QStringLiteral("600000"));
        QCOMPARE(trades, QStringLiteral("b|2024-03-01 09:31|10.5|100,"));
        // The code is the whole field before the first bar (it was its first
        // six characters, which made 0000651 the code 000065).
        QVERIFY(splitImportLine(QStringLiteral("SH600000|x|t"), code, trades));
        QCOMPARE(code, QStringLiteral("SH600000"));
        QVERIFY(splitImportLine(QStringLiteral("0000651|x|t"), code, trades));
        QCOMPARE(code, QStringLiteral("0000651"));
        QVERIFY(splitImportLine(QStringLiteral("600000 |x|t"), code, trades));
        QCOMPARE(code, QStringLiteral("600000"));
        // A line needs two bars with something other than blanks after the second. The name
        // between them is not checked, and neither is the form of the code, which isSixDigitCode()
        // tests separately.
        for (const char *bad : {"600000|", "600000|x", "600000|name", "600000|x|  "})
            QVERIFY2(!splitImportLine(QString::fromLatin1(bad), code, trades), bad);

        QVERIFY(isSixDigitCode(QStringLiteral("000001")));
        // Length alone is not enough: SH6000 and "60 000" have six characters but not six digits.
        for (const char *bad : {"60000", "6000001", "60000a", "SH6000", "60 000"})
            QVERIFY2(!isSixDigitCode(QString::fromLatin1(bad)), bad);

        QString day;
        // Trades on two days give 2024-03-04, the later day and also the last in the text; the
        // trailing comma does not count as an empty trade.
        QVERIFY(tradeDayOfTrades(QStringLiteral("b|2024-03-01 09:31|10|1,s|2024-03-04 10:02|11|1,"), day));
        QCOMPARE(day, QStringLiteral("2024-03-04"));
        // Text without a trade has no day, and a trade must have a minute beside its date as well
        // as all four fields.
        for (const char *bad : {"", ",,", "b|2024-03-01|10|1", "b|2024-03-01 09:31|10"})
            QVERIFY2(!tradeDayOfTrades(QString::fromLatin1(bad), day), bad);
    }
};

KELVANE_TEST(TradeRecordParseTest)

#include "tst_tradeimport.moc"
