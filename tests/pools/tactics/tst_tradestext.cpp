/*
 * Checks the text form of trades in both directions, with no store or tree involved.
 * normalizeTradesText and parseTradesText read type|time|price|qty records, while
 * formatTradeRecords and formatTradesPrice write them from broker totals and numbers. The tests
 * tie the two sides together: text that was written is fed back to the reader, which must accept
 * it unchanged or, where the value is no price, refuse it.
 */
#include "testmain.h"
#include "tradestext.h"

#include <QTest>

class TradesTextTest : public QObject
{
    Q_OBJECT
private slots:
    void normalize_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result"); // normalized text, or the message

        // In these messages %1 is the record's number and %2 its original text. Chained arg()
        // calls fill the lowest placeholder left, so the number has to be given first.
        const QString format = QStringLiteral("第%1笔格式错误：必须为 type|yyyy-MM-dd HH:mm|price|qty\n原始内容：%2");
        const QString side = QStringLiteral("第%1笔方向错误：必须是 b 或 s\n原始内容：%2");
        const QString time = QStringLiteral("第%1笔时间格式错误：必须为 yyyy-MM-dd HH:mm\n原始内容：%2");
        const QString price = QStringLiteral("第%1笔成交均价错误：必须是 >0 的数字\n原始内容：%2");
        const QString qty = QStringLiteral("第%1笔成交数量错误：必须是 >0 的整数\n原始内容：%2");

        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("only separators and blanks") << QStringLiteral(" , \r\n,\n  ,") << true << QString();
        QTest::newRow("crlf lines with blank lines between")
            << QStringLiteral("b|2024-03-01 09:31|10.5|100\r\n\r\n  \r\ns|2024-03-01 14:00|11|100\r\n") << true
            << QStringLiteral("b|2024-03-01 09:31|10.5|100,s|2024-03-01 14:00|11|100");
        // A lone CR is no separator, unlike CRLF. The text stays one record of seven fields, the
        // fourth being 100, CR and s, so it is record 1 that fails, and for its format.
        QTest::newRow("bare cr joins two records")
            << QStringLiteral("b|2024-03-01 09:31|10|100\rs|2024-03-01 09:32|10|100") << false
            << format.arg(1).arg(QStringLiteral("b|2024-03-01 09:31|10|100\rs|2024-03-01 09:32|10|100"));
        // The blank part between the commas gets no number, so the bad record is reported as 2,
        // not 3.
        QTest::newRow("blank part is not counted")
            << QStringLiteral("b|2024-03-01 09:31|10|100,   ,x|2024-03-01 09:32|10|100") << false
            << side.arg(2).arg(QStringLiteral("x|2024-03-01 09:32|10|100"));
        QTest::newRow("upper-case side and blanks around fields")
            << QStringLiteral(" B | 2024-03-01 09:31 | 10.50 | 100 ") << true
            << QStringLiteral("b|2024-03-01 09:31|10.5|100");
        QTest::newRow("prices lose trailing zeros")
            << QStringLiteral("s|2024-03-01 09:31|12.00|1,b|2024-03-01 09:32|0.50|2") << true
            << QStringLiteral("s|2024-03-01 09:31|12|1,b|2024-03-01 09:32|0.5|2");
        // Two decimals are kept: 10.996 rounds to 11.00, and the trailing zeros then go.
        QTest::newRow("more decimals are rounded") << QStringLiteral("b|2024-03-01 09:31|10.996|1") << true
                                                   << QStringLiteral("b|2024-03-01 09:31|11|1");
        // A fund or bond price under half a cent must not print as "0",
        // which the same grammar refuses.
        QTest::newRow("price under half a cent keeps its digit")
            << QStringLiteral("b|2024-03-01 09:31|0.004|100,s|2024-03-01 09:32|0.0049|100,b|2024-03-01 09:33|0.00001|1")
            << true
            << QStringLiteral("b|2024-03-01 09:31|0.004|100,s|2024-03-01 09:32|0.0049|100,b|2024-03-01 09:33|0.00001|1");
        // To six significant digits 0.0049999999 is 0.005, which is no longer under half a cent,
        // so the two-decimal form 0.01 is expected. normalize() also demands that the result read
        // back as itself.
        QTest::newRow("six digits rounding up to half a cent")
            << QStringLiteral("b|2024-03-01 09:31|0.0049999999|1") << true << QStringLiteral("b|2024-03-01 09:31|0.01|1");
        QTest::newRow("time with seconds") << QStringLiteral("b|2024-03-01 09:31:00|10|1") << false
                                           << time.arg(1).arg(QStringLiteral("b|2024-03-01 09:31:00|10|1"));
        QTest::newRow("date without time") << QStringLiteral("b|2024-03-01|10|1") << false
                                           << time.arg(1).arg(QStringLiteral("b|2024-03-01|10|1"));
        QTest::newRow("five fields") << QStringLiteral("b|2024-03-01 09:31|10|1|x") << false
                                     << format.arg(1).arg(QStringLiteral("b|2024-03-01 09:31|10|1|x"));
        QTest::newRow("price zero") << QStringLiteral("b|2024-03-01 09:31|0|1") << false
                                    << price.arg(1).arg(QStringLiteral("b|2024-03-01 09:31|0|1"));
        QTest::newRow("price not a number") << QStringLiteral("b|2024-03-01 09:31|abc|1") << false
                                            << price.arg(1).arg(QStringLiteral("b|2024-03-01 09:31|abc|1"));
        // 1e999 is beyond the range of a double, so it must be refused like text that is no
        // number.
        QTest::newRow("price infinite") << QStringLiteral("b|2024-03-01 09:31|1e999|1") << false
                                        << price.arg(1).arg(QStringLiteral("b|2024-03-01 09:31|1e999|1"));
        // A whole value is not enough: the quantity has to be written as an integer, without a
        // decimal point.
        QTest::newRow("quantity with a point") << QStringLiteral("b|2024-03-01 09:31|10|100.0") << false
                                               << qty.arg(1).arg(QStringLiteral("b|2024-03-01 09:31|10|100.0"));
        QTest::newRow("quantity negative") << QStringLiteral("b|2024-03-01 09:31|10|-5") << false
                                           << qty.arg(1).arg(QStringLiteral("b|2024-03-01 09:31|10|-5"));
    }

    // Both outputs start with a marker text, because only one may be written: the normalized text
    // on success, the error on failure. The last comparison checks that the other still holds the
    // marker.
    void normalize()
    {
        QFETCH(QString, input);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        QString normalized = QStringLiteral("untouched");
        QString error = QStringLiteral("untouched");
        QCOMPARE(normalizeTradesText(input, normalized, error), ok);
        QCOMPARE(ok ? normalized : error, result);
        QCOMPARE(ok ? error : normalized, QStringLiteral("untouched"));
        if (ok) {
            // The canonical form reads back as itself.
            QString again;
            QVERIFY2(normalizeTradesText(normalized, again, error), qPrintable(error));
            QCOMPARE(again, normalized);
        }
    }

    // Whatever price the parser takes, the normaliser's text is taken again.
    void normalizedPricesReadBack()
    {
        for (double price : {1e-300, 1e-9, 0.0004, 0.004999, 0.0049999999, 0.005, 0.01, 1.0 / 3, 10.996,
                             123456.789, 1e15}) {
            // Seventeen significant digits give back the exact double, so the parser meets the
            // listed value itself. 1e-300 arrives in exponent form, which it must read as well.
            const QString input = QStringLiteral("b|2024-03-01 09:31|%1|1").arg(QString::number(price, 'g', 17));
            QString normalized;
            QString error;
            QVERIFY2(normalizeTradesText(input, normalized, error), qPrintable(input));
            const TradesTextParse parse = parseTradesText(normalized);
            QVERIFY2(parse.ok(), qPrintable(normalized));
            // A tiny price must not have been rounded to 0 on the way through the text.
            QVERIFY2(parse.records.first().price > 0, qPrintable(normalized));
            QString again;
            // Normalizing a second time must change nothing, also where the first pass rounded, as
            // with 10.996 to 11.
            QVERIFY(normalizeTradesText(normalized, again, error));
            QCOMPARE(again, normalized);
        }
    }

    // The price printer is defined for every input. What is no price prints
    // as a text the grammar refuses, so it never passes as one.
    void priceTextOfAnyInput_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0") << false;
        QTest::newRow("negative") << -1.0 << QStringLiteral("-1") << false;
        // The digits of a price under half a cent are kept only above zero: -0.001 becomes -0,
        // while 0.001 below keeps its text.
        QTest::newRow("negative under half a cent") << -0.001 << QStringLiteral("-0") << false;
        QTest::newRow("a tenth of a cent") << 0.001 << QStringLiteral("0.001") << true;
        QTest::newRow("not a number") << qQNaN() << QStringLiteral("nan") << false;
        QTest::newRow("infinite") << qInf() << QStringLiteral("inf") << false;
    }
    void priceTextOfAnyInput()
    {
        QFETCH(double, price);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QCOMPARE(formatTradesPrice(price), text);
        QString normalized;
        QString error;
        QCOMPARE(normalizeTradesText(QStringLiteral("b|2024-03-01 09:31|%1|1").arg(text), normalized, error), accepted);

        // The same price as a broker average: the line carries it, and the
        // import refuses the line for it.
        BrokerTradeBook book;
        // An entry is the quantity and the total amount, so the average is 100 * price / 100, the
        // price itself.
        book[QStringLiteral("600000")].minutes[QDateTime(QDate(2024, 3, 1), QTime(9, 31))]['b'] = {100, 100 * price};
        const QStringList lines = formatTradeRecords(book);
        QCOMPARE(lines.size(), 1);
        // section() from field 2 drops the code and the empty name and leaves the trades. The line
        // exists even at price 0, because its quantity is not 0.
        QCOMPARE(normalizeTradesText(lines.first().section(QLatin1Char('|'), 2), normalized, error), accepted);
    }

    // The parser hands the reason to each reader, which words it.
    void parseGivesTheReason()
    {
        // The second record has both a wrong side and a wrong time; Side is expected, so the side
        // is judged first. The good record before it stays in records, and numbering starts at 1.
        const TradesTextParse parse = parseTradesText(QStringLiteral("b|2024-03-01 09:31|10|1\nq|x|1|1"));
        QCOMPARE(parse.error, TradesTextError::Side);
        QCOMPARE(parse.recordNumber, 2);
        QCOMPARE(parse.records.size(), 1);
        QCOMPARE(parse.records.first().time, QDateTime(QDate(2024, 3, 1), QTime(9, 31)));
    }

    void formatRecords()
    {
        BrokerTradeBook book;
        const QDateTime m1(QDate(2024, 3, 1), QTime(9, 31));
        const QDateTime m2(QDate(2024, 3, 1), QTime(10, 5));
        // Listed after 000001 although added first: lines go by code.
        book[QStringLiteral("600000")].name = QStringLiteral("浦发银行");
        // m2 is filled before m1, and its sale before its purchase, so the expected line shows
        // that trades are sorted by minute and that b comes before s within a minute.
        book[QStringLiteral("600000")].minutes[m2]['s'] = {200, 200 * 10.0};
        // The amount is 1000 + 2200 = 3200 over 300 shares. The average prints as 10.667, with
        // three decimals, where the normalizer keeps two.
        book[QStringLiteral("600000")].minutes[m2]['b'] = {300, 100 * 10.0 + 200 * 11.0}; // 10.666…
        book[QStringLiteral("600000")].minutes[m1]['b'] = {100, 100 * 10.5};
        book[QStringLiteral("000001")].name = QStringLiteral("平安银行");
        book[QStringLiteral("000001")].minutes[m1]['b'] = {0, 0}; // nothing printable
        book[QStringLiteral("000001")].minutes[m2]['s'] = {50, 50 * 2.35};
        // Its only entry has quantity 0, so no trade is left and the whole stock is dropped;
        // 000001 keeps its line through the sale at m2.
        book[QStringLiteral("300750")].minutes[m1]['b'] = {0, 0}; // no line at all

        const QStringList lines = formatTradeRecords(book);
        QCOMPARE(lines, QStringList({
                            QStringLiteral("000001|平安银行|s|2024-03-01 10:05|2.35|50"),
                            QStringLiteral("600000|浦发银行|b|2024-03-01 09:31|10.5|100,"
                                           "b|2024-03-01 10:05|10.667|300,s|2024-03-01 10:05|10|200"),
                        }));
        QVERIFY(formatTradeRecords(BrokerTradeBook()).isEmpty());
    }

    // The import line is "code|name|trades": a name must not add a field,
    // and a tiny average must not print as a refused "0".
    void formatRecordsKeepsTheLineReadable()
    {
        BrokerTradeBook book;
        const QDateTime m1(QDate(2024, 3, 1), QTime(9, 31));
        // The bar, the CR and the LF each become one blank, hence the two blanks before A in the
        // expected line.
        book[QStringLiteral("511990")].name = QStringLiteral("华宝|添益\r\nA");
        // The total of 0.4 over 1000 shares is 0.0004, which three decimals would turn into 0.
        book[QStringLiteral("511990")].minutes[m1]['b'] = {1000, 1000 * 0.0004};
        const QStringList lines = formatTradeRecords(book);
        QCOMPARE(lines, QStringList({QStringLiteral("511990|华宝 添益  A|b|2024-03-01 09:31|0.0004|1000")}));
        // A bar left in the name would shift the fields, and section() would then begin inside the
        // name instead of at the side.
        const QString trades = lines.first().section(QLatin1Char('|'), 2);
        QString normalized;
        QString error;
        QVERIFY2(normalizeTradesText(trades, normalized, error), qPrintable(error));
        QCOMPARE(normalized, trades);
    }
};

KELVANE_TEST(TradesTextTest)
#include "tst_tradestext.moc"
