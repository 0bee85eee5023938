/*
 * Checks how ThreadRead sorts the stock table into named model lists, and what it answers and
 * writes from them. Two test classes install a small hand-built table before each test, run a
 * reader on it and compare its map, the window slots, the pool files and the block files with
 * literal values. The stock table, tdxDirPath, the switches and the files on disk are shared and
 * outlive a test, so init sets up what a test may have changed. Within a test the order counts:
 * classifyDailyModels fills the map that reqmodelbuffer and saveReservePool read, while
 * exportModelLists is run on a fresh reader.
 */
#include "testmain.h"

#include "datafile.h"
#include "globals.h"
#include "threadread.h"
#include "tradefixture.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QReadLocker>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

using Models = QMap<QString, QList<int>>;

// Gives a record the amplitude and lastinc that the classification takes for a strong day. Without
// them digit 1 or digit 4 puts a stock in no model, as ids 2 and 11 show.
Stock strongDay(Stock s)
{
    s.amplitude = 9;
    s.lastinc = 8;
    return s;
}

// Makes the parent folders first, because QFile creates the file but not its path. An existing
// file is truncated, and a short write counts as failure.
bool putFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The marker keeps a file that is not there apart from one that is there but empty, which reads as
// an empty array.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Has no trailing slash. DailyModelTest adds one to tdxDirPath and ModelExportTest does not, so
// both spellings are exercised.
QString tdxFolder()
{
    return TestSupport::programDir() + QStringLiteral("/tdx");
}

// Keeps order and repeats, so a comparison also catches a wrong order or a lost duplicate.
QStringList codesOf(const StockPtrList &list)
{
    QStringList out;
    for (const Stock *s : list)
        out << s->code;
    return out;
}

// Windows count from 1 and the slots from 0, so window must be at least 1: a 0 would wrap to a
// huge index in size_t. The lock is held while the list is read.
QStringList windowCodes(int window)
{
    QMutexLocker lock(&modelWindowStocksMutex);
    return codesOf(modelWindowStocks[size_t(window - 1)]);
}

// The classification fixture: ids are position + 1; the models hold ids.
// The block "bbc" lists an ST stock twice, an ordinary one and an unknown code.
void installClassificationTable()
{
    using TradeFixture::stock;
    std::vector<Stock> t;
    Stock s = strongDay(stock(1, "600001", "甲"));  // 0
    s.digit = 1;
    s.price = 10;
    s.whitepos = 9;
    t.push_back(s);
    s = stock(2, "600002", "乙");  // 1: digit 1 without a strong day
    s.digit = 1;
    t.push_back(s);
    // Digit 2 without a strong day still has a list of its own, 2-终日乾乾, where id 3 is expected. Id
    // 4, with the same digit and a strong day, goes to 2-终日乾乾-涨停.
    s = stock(3, "600003", "丙");  // 2
    s.digit = 2;
    t.push_back(s);
    s = strongDay(stock(4, "600004", "丁"));  // 3
    s.digit = 2;
    t.push_back(s);
    // num 1 also puts this stock in 一进二, so one stock can stand in a ladder list and a streak list
    // at once.
    s = strongDay(stock(5, "000001", "戊"));  // 4
    s.digit = 3;
    s.num = 1;
    t.push_back(s);
    s = strongDay(stock(6, "300001", "己"));  // 5
    s.digit = 6;
    s.stopwave = 1;
    s.threewave = 1;
    s.price = 10;
    s.whitepos = 9;
    t.push_back(s);
    // Suspension keeps id 7 out of the digit ladder, 止跌一浪, 日线白轨上 and 永生三浪 although its values fit
    // them. The streak list 二进三 and the candle lists still take it.
    s = strongDay(stock(7, "600007", "庚"));  // 6: suspended, every flag
    s.stop = true;
    s.digit = 2;
    s.num = 2;
    s.stopwave = 1;
    s.threewave = 1;
    s.price = 10;
    s.whitepos = 9;
    s.klinetype = 1;
    s.bigklineBit1 = s.bigklineBit5 = s.bigklineBit6 = s.bigklineBit7 = s.bigklineBit8 = s.bigklineBit9 = true;
    t.push_back(s);
    // The ST name keeps id 8 out of every model but 备标池: num 3 would otherwise put it in 三进四
    // beside id 9, and bit 1 in a candle list beside id 7.
    s = strongDay(stock(8, "600008", "*ST辛"));  // 7
    s.digit = 2;
    s.num = 3;
    s.bigklineBit1 = true;
    t.push_back(s);
    // The one 688 code, and the sole member of 三进四, so the STAR filter in modelWindows turns that
    // list from one stock to none.
    s = strongDay(stock(9, "688001", "壬"));  // 8
    s.digit = 4;
    s.num = 3;
    t.push_back(s);
    s = strongDay(stock(10, "600010", "癸"));  // 9
    s.digit = 5;
    t.push_back(s);
    s = stock(11, "600011", "子");  // 10: digit 4 without a strong day
    s.digit = 4;
    t.push_back(s);
    TradeFixture::install(std::move(t));
    QVERIFY(putFile(tdxFolder() + "/T0002/blocknew/bbc.blk", "1600008\r\n1600002\r\n0999999\r\n\r\n1600008\r\n"));
}

// The full map for installClassificationTable, in ids. Names with no stock are listed too, since
// the comparison covers the keys: a missing or an extra name fails as well. A change to a record
// in the table has to be carried over here.
Models expectedModels()
{
    return Models{
        {"一进二", {5}},
        {"二进三", {7}},
        {"三进四", {9}},
        {"烂板大阳", {7}},
        {"1-见龙在田", {}},
        {"2-终日乾乾", {3}},
        {"3-或跃在渊", {}},
        {"1-见龙在田-涨停", {1}},
        {"2-终日乾乾-涨停", {4}},
        {"3-或跃在渊-涨停", {5}},
        {"4-飞龙在天-涨停", {9}},
        {"5-飞龙在天-涨停", {10}},
        {"6-亢龙有悔-涨停", {6}},
        {"风起云涌", {7}},
        {"回手掏", {7}},
        {"顺势而为", {7}},
        {"止跌一浪", {6}},
        {"日线白轨上", {1, 6}},
        {"永生三浪", {6}},
        {"长上影", {7}},
        {"水到渠成", {}},
        {"卷土重来", {7}},
        {"备标池", {8, 2, 8}},
        {"事不过三", {7}},
    };
}

// Records of a pool file as "code,middle,id", decoded as the readers do.
QStringList poolEntries(const QString &path)
{
    // Two markers stand for a file that does not open and for a record cut short, so neither
    // passes for an empty pool, which gives an empty list.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    QDataStream in(&f);
    QStringList out;
    while (!in.atEnd()) {
        // The fields must be read in the order and widths they were written. The middle number is
        // the stock's whitetype, or its num in toplist: 600000 gives 600000,5,1 in digit1 and
        // 600000,2,1 in toplist.
        QString code;
        qint32 middle = 0;
        qint32 id = 0;
        in >> code >> middle >> id;
        if (in.status() != QDataStream::Ok)
            return {QStringLiteral("<damaged>")};
        out << QStringLiteral("%1,%2,%3").arg(code).arg(middle).arg(id);
    }
    return out;
}

QString modeFile(const QString &date, const QString &key)
{
    return appDirPath + QStringLiteral("/data/mode/%1/%2.dat").arg(date, key);
}

QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    // QDirIterator promises no order, so two listings of the same folder compare equal only once
    // sorted.
    out.sort();
    return out;
}

} // namespace

class DailyModelTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and writes bbc.blk again, which two of the tests take away.
    void init()
    {
        tdxDirPath = tdxFolder() + QLatin1Char('/');
        installClassificationTable();
    }
    void cleanupTestCase()
    {
        TradeFixture::clearTable();
        tdxDirPath.clear();
    }

    void everyModelStartsEmpty()
    {
        ThreadRead reader;
        // Takes the names from the expected map and empties their lists, so the set of names is
        // kept in one place.
        Models empty = expectedModels();
        for (QList<int> &list : empty)
            list.clear();
        QCOMPARE(reader.modelMap, empty);
        // A name outside the fixed set must be gone after modelDisplayNames, which puts the map
        // back to its starting state.
        reader.modelMap.insert(QStringLiteral("旧"), {1});
        reader.modelDisplayNames();
        QCOMPARE(reader.modelMap, empty);
    }

    // Ladder by digit and strong day, suspended and ST stocks, the streaks,
    // the candle bits, and 备标池 from the block (repeats kept, ST kept,
    // unknown code dropped). Classifying again gives the same lists.
    void classificationTable()
    {
        ThreadRead reader;
        reader.classifyDailyModels();
        QCOMPARE(reader.modelMap, expectedModels());
        // A second run has to replace the lists: if it appended, 备标池 would grow from three ids to
        // six.
        reader.classifyDailyModels();
        QCOMPARE(reader.modelMap, expectedModels());
    }

    void missingBlockGivesAnEmptyReservePool()
    {
        QVERIFY(QFile::remove(tdxFolder() + "/T0002/blocknew/bbc.blk"));
        ThreadRead reader;
        reader.classifyDailyModels();
        QVERIFY(reader.modelMap.value(QStringLiteral("备标池")).isEmpty());
        // The other models come from the stock table alone, so the missing block must not empty
        // them.
        QCOMPARE(reader.modelMap.value(QStringLiteral("1-见龙在田-涨停")), QList<int>{1});
    }

    // A block 通达信 holds at the classification is no empty pool: 备标池
    // keeps the list it had (and 更新模型 stores that, not an empty day).
    // Control: missingBlockGivesAnEmptyReservePool.
    void unreadableBlockKeepsTheReservePool()
    {
        ThreadRead reader;
        reader.classifyDailyModels();
        const QString block = tdxFolder() + "/T0002/blocknew/bbc.blk";
        QVERIFY(QFile::remove(block));
        QVERIFY(QDir().mkpath(block)); // opens as a held file does: not at all
        reader.classifyDailyModels();
        // Comes before the comparisons because a failed QCOMPARE leaves the function at once. A
        // folder left at this path would stop the next init from writing the block file.
        QDir(block).removeRecursively();
        QCOMPARE(reader.modelMap.value(QStringLiteral("备标池")), expectedModels().value(QStringLiteral("备标池")));
        QCOMPARE(reader.modelMap.value(QStringLiteral("1-见龙在田-涨停")), QList<int>{1});
    }

    // The ladder's windows: the STAR filter, the order flag, slots outside
    // 1..4, ids that are not in the table.
    void modelWindows()
    {
        ThreadRead reader;
        reader.classifyDailyModels();
        // Ids 99 and -1 lie beyond and below the ids of the table. Both must be skipped, leaving
        // 600001.
        reader.modelMap.insert(QStringLiteral("旧表"), {99, 1, -1});
        QSignalSpy answered(&reader, &ThreadRead::updatemodelwin);
        // Returns the signal's second argument, the order flag, or -1 unless the request was
        // answered exactly once. The spy is cleared first, so answered.at(0) afterwards belongs to
        // the latest request.
        const auto ask = [&](const QString &name, int window) {
            answered.clear();
            reader.reqmodelbuffer(name, window);
            return answered.size() == 1 ? answered.at(0).at(1).toInt() : -1;
        };

        starMarketEnabled = 0;
        QCOMPARE(ask("1-见龙在田-涨停", 1), 1);
        QCOMPARE(windowCodes(1), QStringList{"600001"});
        QCOMPARE(answered.at(0).at(0).toInt(), 1);
        QCOMPARE(ask("三进四", 2), 1);
        QVERIFY(windowCodes(2).isEmpty()); // 688001 left out
        QCOMPARE(ask("备标池", 3), 0);
        QCOMPARE(windowCodes(3), QStringList({"600008", "600002", "600008"}));
        QCOMPARE(ask("旧表", 4), 1);
        QCOMPARE(windowCodes(4), QStringList{"600001"});

        // The same reader answers differently without classifying again: the map keeps 688001, and
        // the filter works when a window is filled.
        starMarketEnabled = 1;
        QCOMPARE(ask("三进四", 2), 1);
        QCOMPARE(windowCodes(2), QStringList{"688001"});
        starMarketEnabled = 0;

        // A known model with no stocks still answers and empties window 1, which held 600001. The
        // unknown name below does the same to window 3, but with flag 0.
        QCOMPARE(ask("水到渠成", 1), 1);
        QVERIFY(windowCodes(1).isEmpty());
        QCOMPARE(ask("不存在", 3), 0);
        QVERIFY(windowCodes(3).isEmpty());

        for (int window : {0, 5, -1})
            QCOMPARE(ask("备标池", window), -1);
        // The refused slots left window 2 as it was.
        QCOMPARE(windowCodes(2), QStringList{"688001"});
    }

    // The table reloaded before the next classification, without a stock
    // ahead of the others, so every later stock moves up one place: the
    // windows and the reserve pool still name the stocks classified, and
    // the stock that left is skipped.
    void aReloadMovesNoModelOntoOtherStocks()
    {
        ThreadRead reader;
        reader.classifyDailyModels();
        std::vector<Stock> t;
        {
            // The records are copied by value, and the lock is released at the end of the block,
            // before install replaces the table.
            QReadLocker lock(&stockTableLock);
            for (const Stock *s : stockList) {
                if (s->code != QLatin1String("600001"))
                    t.push_back(*s);
            }
        }
        TradeFixture::install(std::move(t));
        starMarketEnabled = 0;

        // The model holds id 4. Read as a position, the 600004 that stood at 3 would now be
        // 000001, since 600004 has moved to 2.
        reader.reqmodelbuffer(QStringLiteral("2-终日乾乾-涨停"), 1);
        QCOMPARE(windowCodes(1), QStringList{"600004"});
        // The list is ids 1 and 6. Id 1 has left the table, so 300001 remains alone.
        reader.reqmodelbuffer(QStringLiteral("日线白轨上"), 2);
        QCOMPARE(windowCodes(2), QStringList{"300001"});
        reader.reqmodelbuffer(QStringLiteral("备标池"), 3);
        QCOMPARE(windowCodes(3), QStringList({"600008", "600002", "600008"}));
        reader.saveReservePool(QStringLiteral("2024-06-05"));
        QCOMPARE(poolEntries(appDirPath + "/data/bbc/mystock_2024-06-05.dat"),
                 QStringList({"600008,0,8", "600002,0,2", "600008,0,8"}));
    }

    void reservePoolFile()
    {
        // A whitetype other than 0 shows up as the middle number of 600002's record, while 600008
        // keeps 0.
        TradeFixture::edit("600002", [](Stock &s) { s.whitetype = 4; });
        ThreadRead reader;
        reader.classifyDailyModels();
        reader.saveReservePool(QStringLiteral("2024-06-03"));
        QCOMPARE(poolEntries(appDirPath + "/data/bbc/mystock_2024-06-03.dat"),
                 QStringList({"600008,0,8", "600002,4,2", "600008,0,8"}));

        // Without the name the file is written empty.
        reader.modelMap.clear();
        reader.saveReservePool(QStringLiteral("2024-06-04"));
        QCOMPARE(fileBytes(appDirPath + "/data/bbc/mystock_2024-06-04.dat"), QByteArray());
    }
};

// Checks the export, whose rules differ from the classification's: digit1 takes 600000 without a
// strong day, and digit4 takes a suspended ST stock. Each test builds its own reader and does not
// classify first.
class ModelExportTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        using TradeFixture::stock;
        std::vector<Stock> t;
        Stock s = stock(1, "600000", "甲");
        s.digit = 1;
        s.whitetype = 5;
        s.num = 2;
        t.push_back(s);
        s = stock(2, "000001", "乙");  // digit 3 without a strong day
        s.digit = 3;
        s.whitetype = 4;
        t.push_back(s);
        // Near misses: num 3 is too short a streak for digithigh, and stopwave 2 is not the 1 that
        // the stopwave file asks for. The stock does belong in limitup3 and toplist.
        s = stock(3, "300001", "丙");  // digit 8 with a streak of 3
        s.digit = 8;
        s.num = 3;
        s.onwhite10 = true;
        s.stopwave = 2;
        t.push_back(s);
        // Meets the conditions of eleven of the pool files at once, so those rows share one
        // expected entry. With num 4 it is in toplist but not in limitup3.
        s = stock(4, "600004", "丁");
        s.digit = 7;
        s.num = 4;
        s.whitetype = 1;
        s.stopwave = 1;
        s.threewave = 1;
        s.klinetype = 1;
        s.bigklineBit1 = s.bigklineBit5 = s.bigklineBit6 = s.bigklineBit7 = s.bigklineBit8 = s.bigklineBit9 = true;
        t.push_back(s);
        s = strongDay(stock(5, "600005", "ST戊"));  // names and suspension do not matter
        s.stop = true;
        s.digit = 4;
        s.whitetype = 5;
        t.push_back(s);
        TradeFixture::install(std::move(t));
        // No trailing "/": the export adds it.
        tdxDirPath = tdxFolder();
        QVERIFY(QDir().mkpath(tdxFolder() + "/T0002/blocknew"));
        tdxBlockExportEnabled = true;
    }
    void cleanupTestCase()
    {
        TradeFixture::clearTable();
        tdxDirPath.clear();
        tdxBlockExportEnabled = false;
    }

    // One row for each of the twenty pool files, the same number as the failed opens expected in
    // unwritableFolderIsReported. A new pool file needs a change in both places.
    void poolFilesAndBlocks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("entries");
        const QStringList full{"600004,1,4"};
        QTest::newRow("digit1") << QStringLiteral("digit1") << QStringList{"600000,5,1"};
        QTest::newRow("digit2") << QStringLiteral("digit2") << QStringList{};
        QTest::newRow("digit3 needs a strong day") << QStringLiteral("digit3") << QStringList{};
        QTest::newRow("digit4") << QStringLiteral("digit4") << QStringList{"600005,5,5"};
        QTest::newRow("digit5") << QStringLiteral("digit5") << QStringList{};
        QTest::newRow("digit6") << QStringLiteral("digit6") << QStringList{};
        QTest::newRow("digithigh needs num over 3") << QStringLiteral("digithigh") << full;
        QTest::newRow("threewave") << QStringLiteral("threewave") << full;
        QTest::newRow("longshadow") << QStringLiteral("longshadow") << full;
        QTest::newRow("besuccess") << QStringLiteral("besuccess") << full;
        QTest::newRow("comeback") << QStringLiteral("comeback") << full;
        QTest::newRow("toplist carries num") << QStringLiteral("toplist") << QStringList{"600000,2,1", "300001,3,3", "600004,4,4"};
        QTest::newRow("limitup1") << QStringLiteral("limitup1") << QStringList{};
        QTest::newRow("limitup2") << QStringLiteral("limitup2") << QStringList{"600000,5,1"};
        QTest::newRow("limitup3") << QStringLiteral("limitup3") << QStringList{"300001,0,3"};
        QTest::newRow("bigsun") << QStringLiteral("bigsun") << full;
        QTest::newRow("crosswind") << QStringLiteral("crosswind") << full;
        QTest::newRow("downup") << QStringLiteral("downup") << full;
        QTest::newRow("followtend") << QStringLiteral("followtend") << full;
        QTest::newRow("stopwave only 1") << QStringLiteral("stopwave") << full;
    }
    void poolFilesAndBlocks()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, entries);
        // The old block is longer than the new one: three lines of 8 bytes make 24, two of 9 make
        // 18. If the export did not truncate, 6 old bytes would stay at the end.
        QVERIFY(putFile(tdxFolder() + "/T0002/blocknew/40RXG.blk", "1699999\n1699998\n1699997\n"));
        ThreadRead reader;
        reader.exportModelLists(QStringLiteral("2024-06-03"));
        QCOMPARE(poolEntries(modeFile("2024-06-03", key)), entries);

        const QString blocks = tdxFolder() + "/T0002/blocknew/";
        // Block lines carry a market digit before the code, 1 for the 600 codes and 0 for 000001
        // and 300001. Here stand the two stocks with whitetype 5, in the next block the one with
        // 4.
        QCOMPARE(fileBytes(blocks + "40RXG.blk"), QByteArray("1600000\r\n1600005\r\n"));
        QCOMPARE(fileBytes(blocks + "2RXG.blk"), QByteArray("0000001\r\n"));
        QCOMPARE(fileBytes(blocks + "flzt.blk"), QByteArray("0300001\r\n"));
        QCOMPARE(fileBytes(blocks + "zd1lyx.blk"), QByteArray("0300001\r\n1600004\r\n"));
    }

    void switchOffWritesNoBlock()
    {
        tdxBlockExportEnabled = false;
        // Clears blocks left by earlier tests, then makes the folder again, so the export has
        // somewhere to write and a file found there can only be its own.
        QVERIFY(QDir(tdxFolder()).removeRecursively());
        QVERIFY(QDir().mkpath(tdxFolder() + "/T0002/blocknew"));
        ThreadRead reader;
        reader.exportModelLists(QStringLiteral("2024-06-05"));
        QCOMPARE(poolEntries(modeFile("2024-06-05", "digit1")), QStringList{"600000,5,1"});
        QVERIFY(filesUnder(tdxFolder()).isEmpty());
    }

    void noFolderWritesNoBlock()
    {
        tdxDirPath.clear();
        ThreadRead reader;
        reader.exportModelLists(QStringLiteral("2024-06-05"));
        QVERIFY(filesUnder(TestSupport::programDir() + "/T0002").isEmpty());
        // The export adds the slash itself, so an empty folder name would turn the path into one
        // at the root of the file system.
        QVERIFY(!QFile::exists("/T0002/blocknew/40RXG.blk"));
    }

    void dateThatIsNoFileNameWritesNothing()
    {
        const QStringList before = filesUnder(TestSupport::programDir());
        ThreadRead reader;
        // Put into the path of a pool file, "../x" and ".." would climb out of data/mode, an empty
        // date would drop files into it directly, and the slashes would make nested folders.
        for (const char *date : {"../x", "..", "", "2024/06/03"}) {
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Model export skipped"));
            reader.exportModelLists(QString::fromUtf8(date));
            reader.saveReservePool(QString::fromUtf8(date));
        }
        QCOMPARE(filesUnder(TestSupport::programDir()), before);
    }

    void unwritableFolderIsReported()
    {
        // The day's folder is taken by a file: no pool file can be written.
        QVERIFY(putFile(appDirPath + "/data/mode/2024-06-06", "x"));
        // With the block folder gone the four blocks cannot be opened either, though the export
        // switch is on.
        QVERIFY(QDir(tdxFolder() + "/T0002/blocknew").removeRecursively());
        for (int i = 0; i < 20; ++i)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Failed to open file for writing"));
        // QtTest fails the test if an expected message does not come, so the two loops pin the
        // counts: twenty pool files and four blocks, each reported.
        for (int i = 0; i < 4; ++i)
            QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Model block not written"));
        ThreadRead reader;
        reader.exportModelLists(QStringLiteral("2024-06-06"));
        // The file in the folder's place must be neither removed nor overwritten.
        QCOMPARE(fileBytes(appDirPath + "/data/mode/2024-06-06"), QByteArray("x"));
    }
};

KELVANE_TEST(DailyModelTest)
KELVANE_TEST(ModelExportTest)

#include "tst_dailymodels.moc"
