#include "testmain.h"

#include "markdatmanager.h"
#include "stocktable.h"
#include "storetestutil.h"
#include "tdxblockfile.h"
#include "tdxsignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTextCodec>
#include <QTest>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// A fresh 通达信 folder in the program folder.
void freshTdxDir()
{
    QDir(appDirPath + "/tdx").removeRecursively();
    tdxDirPath = appDirPath + "/tdx/";
}

QString stockinfoText(const QString &column, const QString &code)
{
    QSqlQuery q(stockDb);
    q.prepare(QStringLiteral("select %1 from stockinfo where code = ?").arg(column));
    q.addBindValue(code);
    return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

} // namespace

class TdxSignalsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(QTextCodec::codecForName("GBK")); }
    void init()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();
        freshTdxDir();
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void gbkGoldenBytes()
    {
        // 600000 and 300750 are at their limit-up; 600000's kind 1 row is
        // replaced in place (place, market and value kept), its kind 2 row
        // is found by a longer code text, 300750's new row goes first;
        // 通达信's own kind 3 row stays, the blank line goes.
        QVERIFY(putFile(tdxSignalsFilePath(),
                        gbk("1|600000|1|旧概念|9.99\r\n\r\n0|000001|3|通达信自己的|1.00\r\n"
                            "1|01600000|2|旧文本|0.00\r\n")));
        QVERIFY(exportTdxSignals());
        QCOMPARE(fileBytes(tdxSignalsFilePath()).toHex(),
                 QByteArray("307c3330303735307c317c").append(gbk("锂电池").toHex())
                     + QByteArray("7c302e30300d0a")                     // |0.00\r\n
                     + QByteArray("317c3630303030307c317c") + QByteArray("bdf0c8da")  // 金融
                     + QByteArray("7c392e39390d0a")                                   // |9.99\r\n
                     + gbk("0|000001|3|通达信自己的|1.00\r\n").toHex()
                     + QByteArray("317c30313630303030307c327c") + QByteArray("d1ebc6f3")  // 央企
                     + QByteArray("7c302e30300d0a"));
    }

    void newRowsFirstAndSafeTexts()
    {
        stockMap.at("300750").nvt2arrs = QStringLiteral("锂|电\n池");
        stockMap.at("300750").nvt3arrs = QStringLiteral("储能");
        QVERIFY(putFile(tdxSignalsFilePath(), QByteArray()));
        QVERIFY(exportTdxSignals());
        // Newest stock on top, its kind 2 row above its kind 1 row; "|" and
        // line breaks cannot add fields or records.
        QCOMPARE(QTextCodec::codecForName("GBK")->toUnicode(fileBytes(tdxSignalsFilePath())),
                 QStringLiteral("0|300750|2|储能|0.00\r\n0|300750|1|锂/电 池|0.00\r\n"
                                "1|600000|2|央企|0.00\r\n1|600000|1|金融|0.00\r\n"));
    }

    void missingFileIsNotCreated()
    {
        QVERIFY(!exportTdxSignals());
        QVERIFY(!QFile::exists(tdxSignalsFilePath()));
    }

    void importSkipsAndReportsProgress()
    {
        QVERIFY(putFile(tdxSignalsFilePath(),
                        gbk("1|600000|1|新概念甲|0.00\r\n0|000001|2|新概念乙|0.00\r\n"
                            "0|300750|3|第三种|0.00\r\n\r\n残缺|行\r\n")));
        StockSqlMng mng;
        QSignalSpy progress(&mng, &StockSqlMng::curprocess);
        QSignalSpy tips(&mng, &StockSqlMng::showtips);
        QSignalSpy hots(&mng, &StockSqlMng::updatehots);
        QVERIFY(importTdxSignals(mng));

        // Two of five lines went in: progress stays below 100.
        QCOMPARE(progress.size(), 2);
        QCOMPARE(progress.at(0).at(0).toInt(), 20);
        QCOMPARE(progress.at(0).at(1).toString(), QStringLiteral("600000：新概念甲"));
        QCOMPARE(progress.at(1).at(0).toInt(), 40);
        QCOMPARE(tips.size(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), QStringLiteral("更新完成，共添加了：2个概念属性"));
        QCOMPARE(hots.size(), 1);
        // The stock table was reloaded.
        QCOMPARE(stockMap.at("600000").nvt2arrs, QStringLiteral("新概念甲"));
        QCOMPARE(stockMap.at("000001").nvt3arrs, QStringLiteral("新概念乙"));
        QCOMPARE(stockMap.at("300750").nvt3arrs, QString());
    }

    // The summary counts the stocks that took a text, not the lines read:
    // a code the table does not hold adds nothing.
    void importCountsWhatItAdded_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<QString>("tip");
        QTest::newRow("every code known") << QByteArray("1|600000|1|甲|0.00\r\n0|000001|2|乙|0.00\r\n")
                                          << QStringLiteral("更新完成，共添加了：2个概念属性");
        QTest::newRow("a code in no table") << QByteArray("1|600000|1|甲|0.00\r\n0|000001|2|乙|0.00\r\n"
                                                          "0|399999|1|丙|0.00\r\n")
                                            << QStringLiteral("更新完成，共添加了：2个概念属性");
    }
    void importCountsWhatItAdded()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QString, tip);
        QVERIFY(putFile(tdxSignalsFilePath(), gbk(QString::fromUtf8(lines))));
        StockSqlMng mng;
        QSignalSpy tips(&mng, &StockSqlMng::showtips);
        QVERIFY(importTdxSignals(mng));
        QCOMPARE(tips.size(), 1);
        QCOMPARE(tips.at(0).at(0).toString(), tip);
    }

    void failingImportKeepsEarlierRows()
    {
        QSqlQuery q(stockDb);
        QVERIFY(q.exec("CREATE TRIGGER refuse BEFORE UPDATE ON stockinfo WHEN NEW.code = '000001' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY(putFile(tdxSignalsFilePath(),
                        gbk("1|600000|1|新概念甲|0.00\n0|000001|1|失败|0.00\n0|300750|1|不到|0.00\n")));
        StockSqlMng mng;
        QSignalSpy progress(&mng, &StockSqlMng::curprocess);
        QSignalSpy tips(&mng, &StockSqlMng::showtips);
        QSignalSpy hots(&mng, &StockSqlMng::updatehots);
        QVERIFY(!importTdxSignals(mng));
        QCOMPARE(progress.size(), 1);
        QCOMPARE(tips.size(), 0);
        QCOMPARE(hots.size(), 0);
        QCOMPARE(stockinfoText("nvt2arrs", "600000"), QStringLiteral("新概念甲"));
        QCOMPARE(stockinfoText("nvt2arrs", "300750"), QStringLiteral("锂电池"));
    }

    // 通达信's own rows may hold bytes that are not GBK (a GB18030 four-byte
    // character, a lead byte before a blank): a row the export leaves goes
    // back byte for byte, while the row it edits (control) is written anew.
    void rowsLeftKeepTheirBytes()
    {
        const QByteArray foreign = QByteArray("0|000002|3|") + "\x81\x30\x81\x30 \x81 " + "|1.00";
        QVERIFY(putFile(tdxSignalsFilePath(), foreign + "\n" + gbk("1|600000|1|旧概念|0.00") + "\r\n"));
        QVERIFY(exportTdxSignals());
        const QByteArray out = fileBytes(tdxSignalsFilePath());
        QVERIFY2(out.contains(foreign + "\r\n" + gbk("1|600000|1|金融|0.00\r\n")), out.toHex().constData());
    }

    // 000001 is both 上证指数 and 平安银行: a row whose market field or code
    // prefix names Shanghai is the index's. The export leaves its text and
    // adds the stock's own rows; the import does not put it on the stock.
    // The stock's own rows (control) are edited in place and imported.
    void indexRowsAreNotTheStocks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("exported");
        QTest::addColumn<QString>("imported2");
        QTest::addColumn<QString>("imported3");
        QTest::newRow("market field and prefix name the index")
            << "1|000001|1|上证指数的|0.00\r\n0|SH000001|2|指数二|0.00\r\n"
            << "0|000001|2|金融科技|0.00\r\n0|000001|1|银行|0.00\r\n"
               "1|000001|1|上证指数的|0.00\r\n0|SH000001|2|指数二|0.00\r\n"
            << "<kept>" << "<kept>";
        QTest::newRow("the stock's own rows")
            << "0|000001|1|旧一|0.00\r\n0|000001|2|旧二|0.00\r\n"
            << "0|000001|1|银行|0.00\r\n0|000001|2|金融科技|0.00\r\n"
            << "旧一" << "旧二";
    }
    void indexRowsAreNotTheStocks()
    {
        QFETCH(QString, file);
        QFETCH(QString, exported);
        QFETCH(QString, imported2);
        QFETCH(QString, imported3);
        const QString kept2 = stockinfoText("nvt2arrs", "000001");
        const QString kept3 = stockinfoText("nvt3arrs", "000001");
        QVERIFY(putFile(tdxSignalsFilePath(), gbk(file)));
        StockSqlMng mng;
        QVERIFY(importTdxSignals(mng));
        QCOMPARE(stockinfoText("nvt2arrs", "000001"), imported2 == "<kept>" ? kept2 : imported2);
        QCOMPARE(stockinfoText("nvt3arrs", "000001"), imported3 == "<kept>" ? kept3 : imported3);

        for (const char *code : {"600000", "300750"})
            stockMap.at(code).atLimitUp = false;
        Stock &pingan = stockMap.at("000001");
        pingan.atLimitUp = true;
        pingan.nvt2arrs = QStringLiteral("银行");
        pingan.nvt3arrs = QStringLiteral("金融科技");
        QVERIFY(putFile(tdxSignalsFilePath(), gbk(file)));
        QVERIFY(exportTdxSignals());
        QCOMPARE(QTextCodec::codecForName("GBK")->toUnicode(fileBytes(tdxSignalsFilePath())), exported);
    }

    void missingFileImportsNothing()
    {
        StockSqlMng mng;
        QSignalSpy tips(&mng, &StockSqlMng::showtips);
        QVERIFY(!importTdxSignals(mng));
        QCOMPARE(tips.size(), 0);
    }

    // A signal list that opens and then fails to read (a link to
    // /proc/self/mem, whose first bytes answer every read with EIO) is no
    // empty list: nothing is said to be imported. An empty file (control)
    // imports nothing and says so.
    void failingFileImportsNothing_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("a read that fails") << true;
        QTest::newRow("an empty file") << false;
    }
    void failingFileImportsNothing()
    {
        QFETCH(bool, failing);
        QVERIFY(QDir().mkpath(QFileInfo(tdxSignalsFilePath()).absolutePath()));
        if (failing)
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), tdxSignalsFilePath()));
        else
            QVERIFY(putFile(tdxSignalsFilePath(), QByteArray()));
        StockSqlMng mng;
        QSignalSpy tips(&mng, &StockSqlMng::showtips);
        QCOMPARE(importTdxSignals(mng), !failing);
        QCOMPARE(tips.size(), failing ? 0 : 1);
        QVERIFY(!exportTdxSignals() || !failing);
    }
};
KELVANE_TEST(TdxSignalsTest)

class MarkDatManagerTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { freshTdxDir(); }

    void roundTrip()
    {
        const QString path = tdxDirPath.value() + "T0002/mark.dat";
        QVERIFY(putFile(path, gbk("; 通达信的说明\r\n"
                                  "[TIP]\r\n"
                                  "  00000001=提示一  \r\n"
                                  "[MARK]\r\n"
                                  "01600001=3\r\n"
                                  "00000002=5\r\n"
                                  "无等号的行\r\n"
                                  "[mark]\r\n"
                                  "00300750=1\r\n"
                                  "[TIPWORD]\r\n"
                                  "00000002=a=b\r\n"
                                  "00000003=\r\n"
                                  "[OTHER]\r\n"
                                  "x=1\r\n"
                                  "\r\n"
                                  "y\r\n")));
        MarkDatManager m(path);
        QVERIFY(m.load());
        QCOMPARE(m.tip.value("00000001"), QStringLiteral("提示一"));
        QCOMPARE(m.tipWord.value("00000002"), QStringLiteral("a=b"));
        QVERIFY(m.tipWord.contains("00000003"));
        QVERIFY(!m.mark.contains("00300750"));  // lower-case header is no known section

        m.setStockMark(QStringLiteral("600000"), QStringLiteral("旧的"));
        m.setStockMark(QStringLiteral("600000"), QStringLiteral("机器人|算力\r\n=新"));
        m.setStockMark(QStringLiteral("300750"), QStringLiteral("锂电池"));
        QVERIFY(m.save());

        // New entries go into their sections in key order, the missing
        // [TIPCOLOR] is added at the end; every other line stays as it was.
        const QByteArray expected = gbk(
            "; 通达信的说明\r\n"
            "[TIP]\r\n"
            "  00000001=提示一  \r\n"
            "[MARK]\r\n"
            "00300750=7\r\n"
            "01600000=7\r\n"
            "01600001=3\r\n"
            "00000002=5\r\n"
            "无等号的行\r\n"
            "[mark]\r\n"
            "00300750=1\r\n"
            "[TIPWORD]\r\n"
            "00000002=a=b\r\n"
            "00000003=\r\n"
            "00300750=锂电池\r\n"
            "01600000=机器人/算力 =新\r\n"
            "[OTHER]\r\n"
            "x=1\r\n"
            "\r\n"
            "y\r\n"
            "\r\n"
            "[TIPCOLOR]\r\n"
            "00300750=16048642\r\n"
            "01600000=16048642\r\n"
            "\r\n");
        // Text first for a readable difference, then the bytes.
        QCOMPARE(QTextCodec::codecForName("GBK")->toUnicode(fileBytes(path)),
                 QTextCodec::codecForName("GBK")->toUnicode(expected));
        QCOMPARE(fileBytes(path), expected);

        // What was written loads back to the same file, marked again or not.
        MarkDatManager again(path);
        QVERIFY(again.load());
        QCOMPARE(again.tipWord.value("01600000"), QStringLiteral("机器人/算力 =新"));
        again.setStockMark(QStringLiteral("300750"), QStringLiteral("锂电池"));
        QVERIFY(again.save());
        QCOMPARE(fileBytes(path), expected);
        MarkDatManager third(path);
        QVERIFY(third.load());
        QVERIFY(third.save());
        QCOMPARE(fileBytes(path), expected);
    }

    // A changed value replaces its line (the last of its key), a removed
    // entry loses its lines; line ends and neighbours stay as they were.
    void editsInPlace()
    {
        const QString path = tdxDirPath.value() + "T0002/mark.dat";
        QVERIFY(putFile(path, gbk("[MARK]\n00000001=1\n01600000=3\n01600000=5\n[TIPWORD]\r\n"
                                  "01600000=旧\r\n00000001=走\r\n00000009=留")));
        MarkDatManager m(path);
        QVERIFY(m.load());
        QCOMPARE(m.mark.value("01600000"), QStringLiteral("5"));
        m.setStockMark(QStringLiteral("600000"), QStringLiteral("新"));
        m.mark.remove(QStringLiteral("00000001"));
        m.tipWord.remove(QStringLiteral("00000001"));
        m.setStockMark(QStringLiteral("000010"), QStringLiteral("末"));
        QVERIFY(m.save());
        // 00000010 goes before the first greater key; the last line gets
        // its line end when something follows it.
        QCOMPARE(fileBytes(path), gbk("[MARK]\n00000010=7\n01600000=3\n01600000=7\n[TIPWORD]\r\n"
                                      "00000010=末\r\n01600000=新\r\n00000009=留\r\n"
                                      "\r\n[TIPCOLOR]\r\n00000010=16048642\r\n01600000=16048642\r\n\r\n"));
    }

    // What the manager does not understand (bytes that are not GBK,
    // unknown sections, odd lines) survives load-save passes byte for byte.
    void keepsWhatItDoesNotUnderstand_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("mark");
        QTest::newRow("fuzz case, no edit") << QByteArray("l\xE1\xBE\r\n[TIPWORD]\r\n\xEA" "18=\r\n\r\nx=y\r\n") << false;
        QTest::newRow("fuzz case, marked") << QByteArray("l\xE1\xBE\r\n[TIPWORD]\r\n\xEA" "18=\r\n\r\nx=y\r\n") << true;
        QTest::newRow("non-GBK byte in an untouched section")
            << QByteArray("[TIP]\r\n00000001=\x80\xFF\xA1\r\n00000002=ok\r\n[MARK]\r\n01600001=7\r\n"
                          "[OTHER]\r\n\x81\x7F=\xFE\r\n")
            << true;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("no line end at the end") << QByteArray("[MARK]\n00000001=1") << false;
    }
    void keepsWhatItDoesNotUnderstand()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, mark);
        const QString path = tdxDirPath.value() + "T0002/mark.dat";
        QVERIFY(putFile(path, file));
        QByteArray afterFirst;
        for (int pass = 0; pass < 3; ++pass) {
            MarkDatManager m(path);
            QVERIFY(m.load());
            if (mark)
                m.setStockMark(QStringLiteral("600000"), QStringLiteral("机器人"));
            QVERIFY(m.save());
            if (pass == 0)
                afterFirst = fileBytes(path);
            QCOMPARE(fileBytes(path), afterFirst);
        }
        if (!mark) {
            QCOMPARE(afterFirst, file);
            return;
        }
        // The file's own lines are all there, unchanged and in order.
        int from = 0;
        for (const QByteArray &line : file.split('\n')) {
            const int at = afterFirst.indexOf(line, from);
            QVERIFY2(at >= 0, line.toHex().constData());
            from = at + line.size();
        }
        QVERIFY(afterFirst.contains(gbk("01600000=机器人\r\n")));
    }

    void emptyFileGetsOnlyTheSectionsItNeeds()
    {
        const QString path = tdxDirPath.value() + "T0002/mark.dat";
        QVERIFY(putFile(path, QByteArray()));
        MarkDatManager m(path);
        QVERIFY(m.load());
        m.setStockMark(QStringLiteral("000001"), QStringLiteral("x"));
        QVERIFY(m.save());
        QCOMPARE(fileBytes(path),
                 QByteArray("[MARK]\r\n00000001=7\r\n\r\n[TIPWORD]\r\n00000001=x\r\n\r\n"
                            "[TIPCOLOR]\r\n00000001=16048642\r\n\r\n"));
    }

    // A mark file that opens and then fails to read (a link to
    // /proc/self/mem) is not loaded: saved, what it read would be the file.
    // A file that reads (control) loads.
    void failingReadIsNoLoad_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("a read that fails") << true;
        QTest::newRow("a file that reads") << false;
    }
    void failingReadIsNoLoad()
    {
        QFETCH(bool, failing);
        const QString path = tdxDirPath.value() + "T0002/mark.dat";
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (failing)
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        else
            QVERIFY(putFile(path, "[MARK]\r\n01600000=7\r\n"));
        MarkDatManager m(path);
        QCOMPARE(m.load(), !failing);
        QCOMPARE(m.mark.size(), failing ? 0 : 1);
    }

    void unopenableFiles()
    {
        MarkDatManager m(tdxDirPath.value() + "T0002/mark.dat");
        QVERIFY(!m.load());
        m.setStockMark(QStringLiteral("000001"), QStringLiteral("x"));
        QVERIFY(!m.save());  // no T0002 folder
        QVERIFY(!QFile::exists(tdxDirPath.value() + "T0002/mark.dat"));
    }
};
KELVANE_TEST(MarkDatManagerTest)

class TdxBlockFileTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        freshTdxDir();
        QVERIFY(QDir().mkpath(tdxDirPath.value() + "T0002/blocknew"));
    }

    void addCreatesAndRefusesDuplicates()
    {
        const QString path = tdxBlockFilePath(QStringLiteral("bbc"));
        QVERIFY(!QFile::exists(path));
        QVERIFY(writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("600000")));
        QCOMPARE(fileBytes(path), QByteArray("1600000\r\n"));
        QVERIFY(!writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("600000")));
        QVERIFY(writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral(" 300750 ")));
        QVERIFY(writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("000001")));
        QCOMPARE(fileBytes(path), QByteArray("1600000\r\n0300750\r\n0000001\r\n"));
        QCOMPARE(readTdxBlockFile(QStringLiteral("bbc")),
                 QStringList({"600000", "300750", "000001"}));
    }

    void refusedCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("begins with 8") << "830001";
        QTest::newRow("begins with 4") << "430001";
        QTest::newRow("begins with 9") << "900001";
        QTest::newRow("five digits") << "60000";
        QTest::newRow("seven digits") << "6000001";
        QTest::newRow("a letter") << "60000a";
        QTest::newRow("with a prefix") << "SH600000";
        QTest::newRow("line break inside") << "600\n000";
        QTest::newRow("empty") << "";
    }
    void refusedCodes()
    {
        QFETCH(QString, code);
        QVERIFY(!writeTdxBlockFile(QStringLiteral("bbc"), code));
        QVERIFY(!QFile::exists(tdxBlockFilePath(QStringLiteral("bbc"))));
    }

    void readsForeignLines()
    {
        // CRLF lines, a three-character prefix, blank lines and a last line
        // without its end, as other tools leave them.
        const QString path = tdxBlockFilePath(QStringLiteral("mine"));
        QVERIFY(putFile(path, "1600000\r\n\r\nSH#600001\r\n  \r\n0000001\r\n0000001\r\n0300750"));
        QCOMPARE(readTdxBlockFile(QStringLiteral("mine")),
                 QStringList({"600000", "600001", "000001", "000001", "300750"}));
        QVERIFY(writeTdxBlockFile(QStringLiteral("mine"), QStringLiteral("002009")));
        QCOMPARE(fileBytes(path),
                 QByteArray("1600000\r\n\r\nSH#600001\r\n  \r\n0000001\r\n0000001\r\n0300750\r\n0002009\r\n"));
        QVERIFY(readTdxBlockFile(QStringLiteral("none")).isEmpty());
    }

    // 1000001 is 上证指数, not 平安银行: the 备标池 holds no index, so 平安银行
    // can still be added beside it.
    void anIndexLineIsNoStock()
    {
        const QString path = tdxBlockFilePath(QStringLiteral("bbc"));
        QVERIFY(putFile(path, "1000001\r\n1000688\r\nSH000852\r\n1600000\r\n0300750\r\n"));
        QCOMPARE(readTdxBlockFile(QStringLiteral("bbc")), QStringList({"600000", "300750"}));
        QVERIFY(writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("000001")));
        QCOMPARE(readTdxBlockFile(QStringLiteral("bbc")), QStringList({"600000", "300750", "000001"}));
    }

    // A block that opens and then fails to read (a link to /proc/self/mem)
    // reads as no codes and takes none: written, the new code would be
    // the whole block.
    void failingReadAddsNothing()
    {
        const QString path = tdxBlockFilePath(QStringLiteral("bbc"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        QVERIFY(readTdxBlockFile(QStringLiteral("bbc")).isEmpty());
        QVERIFY(!writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("600000")));
        QVERIFY(QFileInfo(path).isSymLink());
    }

    void missingFolderFails()
    {
        QDir(tdxDirPath.value() + "T0002/blocknew").removeRecursively();
        QVERIFY(!writeTdxBlockFile(QStringLiteral("bbc"), QStringLiteral("600000")));
    }
};
KELVANE_TEST(TdxBlockFileTest)

#include "tst_tdxfiles.moc"
