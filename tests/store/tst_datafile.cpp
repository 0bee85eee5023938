#include "testmain.h"

#include "datafile.h"
#include "debugcapture.h"
#include "limituprow.h"
#include "modellist.h"
#include "stocktable.h"
#include "storetestutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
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

QStringList codesOf(const StockPtrList &list)
{
    QStringList codes;
    for (const Stock *s : list)
        codes << s->code;
    return codes;
}

QStringList codesOf(const std::vector<LimitupRow> &rows)
{
    QStringList codes;
    for (const LimitupRow &r : rows)
        codes << r.code;
    return codes;
}

Stock &loaded(const QString &code)
{
    return stockMap.at(code);
}

// Record bytes of one pool record: code text, count, id.
QByteArray record(const char *codeUtf16Hex, const char *count, const char *id)
{
    return QByteArray::fromHex(codeUtf16Hex) + QByteArray::fromHex(count)
           + QByteArray::fromHex(id);
}

} // namespace

class DataFileTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(!openFreshStockDb().isEmpty()); }
    void init()
    {
        // Tests rename records in memory; a reload restores them.
        StockSqlMng().loadStocks();
        starMarketEnabled = 0;
        limitupBoardMode = 0;
    }
    void cleanupTestCase() { StockSqlMng::closeDatabase(); }

    void poolFileGoldenBytes()
    {
        // The middle part has two fields, the fourth four: only two records;
        // a field that is no number counts 0; the trailing "|" adds nothing.
        QVERIFY(DataFile::writePoolFile(
            QStringLiteral("600000,3,1|300750,2|000001,x,2|300750,2,3,4|"),
            QStringLiteral("2024-05-10"), QStringLiteral("toplist")));
        const QByteArray golden =
            record("0000000c003600300030003000300030", "00000003", "00000001")
            + record("0000000c003000300030003000300031", "00000000", "00000002");
        QCOMPARE(fileBytes(appDirPath + "/data/mode/2024-05-10/toplist.dat").toHex(),
                 golden.toHex());

        QVERIFY(DataFile::writePoolFile(QStringLiteral("600000,1,1"), QStringLiteral("2024-05-10"),
                                        QStringLiteral("mystock")));
        QVERIFY(QFile::exists(appDirPath + "/data/bbc/mystock_2024-05-10.dat"));

        // Names and days that would leave the data folder are refused.
        QVERIFY(!DataFile::writePoolFile(QStringLiteral("600000,1,1"), QStringLiteral("2024-05-10"),
                                         QStringLiteral("../../escape")));
        QVERIFY(!DataFile::writePoolFile(QStringLiteral("600000,1,1"), QStringLiteral(".."),
                                         QStringLiteral("toplist")));
        QVERIFY(!QFile::exists(appDirPath + "/escape.dat"));
    }

    void poolRecordsRead()
    {
        // A null code text (0xFFFFFFFF) and an empty one both read.
        const QByteArray bytes = record("0000000c003600300030003000300030", "00000003", "00000001")
                                 + record("ffffffff", "00000002", "00000003")
                                 + record("00000000", "fffffffe", "00000004");
        const QString path = appDirPath + "/data/mode/d/p.dat";
        QVERIFY(putFile(path, bytes));
        std::vector<PoolRecord> recs;
        QVERIFY(DataFile::readPoolRecords(path, recs));
        QCOMPARE(int(recs.size()), 3);
        QCOMPARE(recs[0].code, QStringLiteral("600000"));
        QCOMPARE(recs[0].count, 3);
        QCOMPARE(recs[0].id, 1);
        QVERIFY(recs[1].code.isNull());
        QCOMPARE(recs[1].id, 3);
        QCOMPARE(recs[2].count, -2);
        const QString missing = appDirPath + "/data/mode/d/none.dat";
        DebugCapture log;
        QVERIFY(!DataFile::readPoolRecords(missing, recs));
        QVERIFY(recs.empty());
        // The log names the file that could not be read, and why.
        const QStringList lines = log.lines().filter(QStringLiteral("Failed to open file for reading:"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(missing) && lines.first().contains(QStringLiteral("No such file")),
                 qPrintable(lines.first()));
    }

    // A pool file that opens and then fails to read (here a link to
    // /proc/self/mem, whose first bytes answer every read with EIO) is no
    // empty pool. An empty file (control) is one.
    void failingPoolFileIsNoEmptyPool_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("a read that fails") << true;
        QTest::newRow("an empty file") << false;
    }
    void failingPoolFileIsNoEmptyPool()
    {
        QFETCH(bool, failing);
        const QString path = appDirPath + "/data/mode/d/failing.dat";
        QFile::remove(path);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        if (failing)
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        else
            QVERIFY(putFile(path, QByteArray()));
        std::vector<PoolRecord> recs{PoolRecord()};
        bool whole = !failing;
        QCOMPARE(DataFile::readPoolRecords(path, recs, &whole), !failing);
        QCOMPARE(whole, !failing);
        QVERIFY(recs.empty());
        QFile::remove(path);
    }

    void damagedPoolRecords_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("huge text length") << QByteArray::fromHex("7fffffff0036");
        QTest::newRow("odd text length") << record("00000003003600", "00000001", "00000001");
        QTest::newRow("text past the end") << QByteArray::fromHex("0000000c00360030");
        QTest::newRow("numbers cut short") << QByteArray::fromHex("00000000000000010000");
        QTest::newRow("null text, numbers cut short") << QByteArray::fromHex("ffffffff00");
        QTest::newRow("two stray bytes") << QByteArray::fromHex("0000");
    }
    void damagedPoolRecords()
    {
        QFETCH(QByteArray, tail);
        const QByteArray good = record("0000000c003600300030003000300030", "00000003", "00000001");
        const QString path = appDirPath + "/data/mode/d/bad.dat";
        QVERIFY(putFile(path, good + tail));
        std::vector<PoolRecord> recs;
        QVERIFY(DataFile::readPoolRecords(path, recs));
        QCOMPARE(int(recs.size()), 1);
        QCOMPARE(recs[0].code, QStringLiteral("600000"));
    }

    void poolFileIntoModelWindow()
    {
        // 688001 is STAR market, 600005 (ST) is never loaded, 99 is unknown,
        // and 600008 becomes an ST stock here.
        loaded("600008").name = QStringLiteral("ST停牌");
        QVERIFY(DataFile::writePoolFile(
            QStringLiteral("600000,2,1|688001,2,4|600005,2,5|x,1,99|600008,2,8|300750,1,3"),
            QStringLiteral("2024-05-10"), QStringLiteral("model1")));
        modelWindowStocks[1] = {&loaded("000001")};
        DataFile::readPoolFile(QStringLiteral("2024-05-10"), QStringLiteral("model1"), 2);
        QCOMPARE(codesOf(modelWindowStocks[1]), QStringList({"600000", "300750"}));

        starMarketEnabled = 1;
        DataFile::readPoolFile(QStringLiteral("2024-05-10"), QStringLiteral("model1"), 2);
        QCOMPARE(codesOf(modelWindowStocks[1]), QStringList({"600000", "688001", "300750"}));

        // A missing file leaves the window empty.
        DataFile::readPoolFile(QStringLiteral("2024-05-11"), QStringLiteral("model1"), 2);
        QVERIFY(modelWindowStocks[1].empty());
    }

    void toplistRows()
    {
        loaded("600008").name = QStringLiteral("ST停牌");
        // Count 1, a "68" code, an ST stock and an unknown id give no row.
        QVERIFY(DataFile::writePoolFile(
            QStringLiteral("600000,3,1|000001,1,2|688001,4,4|300750,5,3|600008,2,8|600009,6,99"),
            QStringLiteral("2024-05-10"), QStringLiteral("toplist")));
        limitupRows.assign(3, LimitupRow());
        DataFile::readToplist(QStringLiteral("2024-05-10"));
        QCOMPARE(codesOf(limitupRows), QStringList({"300750", "600000"}));

        const LimitupRow &r = limitupRows[1];
        QCOMPARE(r.limitupdate, QStringLiteral("2024-05-10"));
        QCOMPARE(r.name, QStringLiteral("浦发银行"));
        QCOMPARE(r.boards, QStringLiteral("3 ↑"));
        QCOMPARE(r.boardCount, 3);
        QCOMPARE(r.dayCount, 3);
        QCOMPARE(r.inc, loaded("600000").inc);
        QVERIFY(r.atLimitUp);
        QCOMPARE(r.description, QStringLiteral("上海的银行"));
        QCOMPARE(r.label, QStringLiteral("银行"));
        QCOMPARE(r.resons, QStringLiteral("金融改革"));
        QCOMPARE(r.reason2, QStringLiteral("金融"));
        QCOMPARE(stockList[size_t(r.stockIndex)]->code, QStringLiteral("600000"));

        // A day without the file leaves the list empty.
        DataFile::readToplist(QStringLiteral("2024-05-11"));
        QVERIFY(limitupRows.empty());
    }

    void popularityRowsByWhich()
    {
        QVERIFY(DataFile::writePoolFile(QStringLiteral("600000,3,1|300750,2,3"),
                                        QStringLiteral("2024-05-10"), QStringLiteral("popularity")));
        QVERIFY(DataFile::writePoolFile(QStringLiteral("300750,4,3"), QStringLiteral("2024-05-10"),
                                        QStringLiteral("toplist")));
        QVERIFY(DataFile::readPopularityRows(QStringLiteral("2024-05-10"), 0));
        QCOMPARE(codesOf(popularityRows), QStringList({"600000", "300750"}));
        QVERIFY(DataFile::readPopularityRows(QStringLiteral("2024-05-10"), 1));
        QCOMPARE(codesOf(popularityRows), QStringList({"300750"}));

        QVERIFY(!DataFile::readPopularityRows(QStringLiteral("2024-05-10"), 2));
        QCOMPARE(codesOf(popularityRows), QStringList({"300750"}));

        // A file that cannot be read is not the day's list: the rows shown
        // stay (they were emptied, as if the day had none). A day without
        // the file has no list saved: none.
        const QString unreadable = DataFile::poolFilePath(QStringLiteral("2024-05-12"), QStringLiteral("popularity"));
        QVERIFY(QDir().mkpath(unreadable));
        QVERIFY(!DataFile::readPopularityRows(QStringLiteral("2024-05-12"), 0));
        QCOMPARE(codesOf(popularityRows), QStringList({"300750"}));
        QVERIFY(DataFile::readPopularityRows(QStringLiteral("2024-05-11"), 0));
        QVERIFY(popularityRows.empty());
    }

    // The ladders read from the day's files are in board-count order
    // whatever the limit-up page shows (its weekly ranking sorts column 3
    // by price, which these rows do not have).
    void laddersInBoardOrderInEveryMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("limit-up lists shown") << 0;
        QTest::newRow("weekly ranking shown") << 1;
    }
    void laddersInBoardOrderInEveryMode()
    {
        QFETCH(int, mode);
        const QString day = QStringLiteral("2024-05-10");
        // Written in rising order.
        const QString rows = QStringLiteral("600000,2,1|000001,3,2|300750,5,3");
        for (const char *name : {"toplist", "popularity"})
            QVERIFY(DataFile::writePoolFile(rows, day, QString::fromLatin1(name)));
        const QStringList ladder{"300750", "000001", "600000"};
        limitupBoardMode = mode;
        DataFile::readToplist(day);
        QCOMPARE(codesOf(limitupRows), ladder);
        for (int kind : {0, 1}) {
            QVERIFY(DataFile::readPopularityRows(day, kind));
            QCOMPARE(codesOf(popularityRows), ladder);
        }
        limitupBoardMode = 0;
    }

    void tacticsLists()
    {
        {
            QMutexLocker lock(&fightListsMutex);
            for (auto &list : fightLists)
                list = {&loaded("300011")};
        }
        // Line 1: "abc", an empty item and an unknown id are skipped; line 2
        // is empty and keeps its list; line 3 names an ST stock that is not
        // loaded; line 4 is missing.
        QVERIFY(putFile(appDirPath + "/data/tactics.txt", "1,abc,,2,99\n\n5,3\n"));
        DataFile::readTactics();
        {
            QMutexLocker lock(&fightListsMutex);
            QCOMPARE(codesOf(fightLists[0]), QStringList({"600000", "000001"}));
            QCOMPARE(codesOf(fightLists[1]), QStringList({"300011"}));
            QCOMPARE(codesOf(fightLists[2]), QStringList({"300750"}));
            QCOMPARE(codesOf(fightLists[3]), QStringList({"300011"}));
            fightLists[3].clear();
        }
        QVERIFY(DataFile::writeTactics());
        QCOMPARE(fileBytes(appDirPath + "/data/tactics.txt"), "1,2\n11\n3\n\n" + tacticsDayLines());

        // An unreadable file changes nothing.
        QFile::remove(appDirPath + "/data/tactics.txt");
        DataFile::readTactics();
        QMutexLocker lock(&fightListsMutex);
        QCOMPARE(codesOf(fightLists[0]), QStringList({"600000", "000001"}));
    }

    // tactics.txt that is there but cannot be read (a folder behind its
    // name, a size no list file has, a read that fails) is not an empty file: the lists stay as
    // they were and the next write leaves the file alone. A missing file is
    // written.
    void unreadableTacticsFileIsKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("written");
        QTest::newRow("a folder behind its name") << "folder" << false;
        QTest::newRow("past any real size") << "huge" << false;
        QTest::newRow("a read that fails") << "failing" << false;
        QTest::newRow("missing") << "missing" << true;
    }
    void unreadableTacticsFileIsKept()
    {
        QFETCH(QString, kind);
        QFETCH(bool, written);
        const QString path = appDirPath + "/data/tactics.txt";
        QFile::remove(path);
        {
            QMutexLocker lock(&fightListsMutex);
            for (auto &list : fightLists)
                list = {&loaded("300011")};
        }
        const qint64 hugeSize = 17 * 1024 * 1024;
        if (kind == "folder") {
            const QString folder = appDirPath + "/data/elsewhere";
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(folder, path));
        } else if (kind == "huge") {
            QVERIFY(putFile(path, "1,2\n"));
            QFile f(path);
            QVERIFY(f.resize(hugeSize));
        } else if (kind == "failing") {
            // Opens, then every read at its start fails (EIO).
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
        }
        DataFile::readTactics();
        {
            QMutexLocker lock(&fightListsMutex);
            for (const auto &list : fightLists)
                QCOMPARE(codesOf(list), QStringList({"300011"}));
        }
        // The file reads again (the fault passed) before the next write:
        // what it holds was never read, and stays.
        if (kind == "failing") {
            QVERIFY(QFile::remove(path));
            QVERIFY(putFile(path, "1,2\n"));
        }
        QCOMPARE(DataFile::writeTactics(), written);
        const QFileInfo after(path);
        if (kind == "folder")
            QVERIFY(after.isSymLink());
        else if (kind == "failing")
            QCOMPARE(fileBytes(path), QByteArray("1,2\n"));
        else if (kind == "huge")
            QCOMPARE(after.size(), hugeSize);
        else
            QCOMPARE(fileBytes(path), "11\n11\n11\n11\n" + tacticsDayLines());

        // A file that reads again is written again.
        QFile::remove(path);
        DataFile::readTactics();
        QVERIFY(DataFile::writeTactics());
        QCOMPARE(fileBytes(path), "11\n11\n11\n11\n" + tacticsDayLines());
    }

    void copyIfNewer()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath("src.xml"), dst = dir.filePath("backup/src.xml");

        QVERIFY(!DataFile::copyIfNewer(src, dst));  // no source

        QVERIFY(putFile(src, "new"));
        QVERIFY(DataFile::copyIfNewer(src, dst));  // folder made
        QCOMPARE(fileBytes(dst), QByteArray("new"));

        // A backup newer than (or as new as) its source is left alone.
        QVERIFY(putFile(dst, "backup"));
        QFile b(dst);
        QVERIFY(b.open(QIODevice::ReadWrite));
        QVERIFY(b.setFileTime(QFileInfo(src).lastModified().addSecs(60),
                              QFileDevice::FileModificationTime));
        b.close();
        QVERIFY(DataFile::copyIfNewer(src, dst));
        QCOMPARE(fileBytes(dst), QByteArray("backup"));

        // An older backup is replaced.
        QVERIFY(b.open(QIODevice::ReadWrite));
        QVERIFY(b.setFileTime(QFileInfo(src).lastModified().addSecs(-60),
                              QFileDevice::FileModificationTime));
        b.close();
        QVERIFY(DataFile::copyIfNewer(src, dst));
        QCOMPARE(fileBytes(dst), QByteArray("new"));

        // A copy that fails (the source cannot be read) keeps the old backup.
        const QString srcDir = dir.filePath("fav.sqlite3"), dst2 = dir.filePath("backup/fav.sqlite3");
        QVERIFY(QDir().mkpath(srcDir));
        QVERIFY(putFile(dst2, "last good"));
        QFile b2(dst2);
        QVERIFY(b2.open(QIODevice::ReadWrite));
        QVERIFY(b2.setFileTime(QFileInfo(srcDir).lastModified().addSecs(-60),
                               QFileDevice::FileModificationTime));
        b2.close();
        QVERIFY(!DataFile::copyIfNewer(srcDir, dst2));
        QCOMPARE(fileBytes(dst2), QByteArray("last good"));
        QCOMPARE(QDir(dir.filePath("backup")).entryList(QDir::Files),
                 QStringList({"fav.sqlite3", "src.xml"}));
    }

    void backupFavorites()
    {
        DataFile files;
        QVERIFY(!files.backupFavorites(appDirPath));  // no stores yet
        QVERIFY(putFile(appDirPath + "/data/fav.xml", "<fav/>"));
        QVERIFY(!files.backupFavorites(appDirPath));  // the xml is copied all the same
        QCOMPARE(fileBytes(appDirPath + "/data/策略池自动备份/fav.xml"), QByteArray("<fav/>"));
        QVERIFY(putFile(appDirPath + "/data/fav.sqlite3", "db"));
        QVERIFY(files.backupFavorites(appDirPath));
        QCOMPARE(fileBytes(appDirPath + "/data/策略池自动备份/fav.sqlite3"), QByteArray("db"));
    }

    void tellInfo()
    {
        const QString defaultDir = DataFile::tellInfoDirPath();
        QVERIFY(defaultDir.endsWith(QLatin1String("zivurudi")));

        QTemporaryDir dir;
        DataFile::setTellInfoDirPath(dir.filePath("zivurudi"));
        QVERIFY(DataFile::writeTellInfo(QStringLiteral("  20240510 \n")));
        QCOMPARE(fileBytes(dir.filePath("zivurudi/tellinfo.txt")), QByteArray("20240510"));
        QVERIFY(DataFile::writeTellInfo(QStringLiteral("0")));
        QCOMPARE(fileBytes(dir.filePath("zivurudi/tellinfo.txt")), QByteArray("0"));
        DataFile::setTellInfoDirPath(QString());
        QCOMPARE(DataFile::tellInfoDirPath(), defaultDir);
    }

    void modelLookups()
    {
        auto entry = [](const char *name, const char *file, int key) {
            ModelEntry e;
            e.name = QString::fromUtf8(name);
            e.file = QString::fromUtf8(file);
            e.key = key;
            return e;
        };
        modelList.clear();
        modelList.push_back({{entry("额外", "ext", 0)}, 5});
        modelList.push_back({{entry("首板", "model_1", 0), entry("二板", "model-2.v2", 7)}, 1});
        modelList.push_back({{entry("妖股", "../../evil", 0), entry("空", "", 1)}, 2});
        modelList.push_back({{entry("后来的", "late", 7)}, 1});

        QCOMPARE(modelNameOf(0, 1), QStringLiteral("首板"));
        QCOMPARE(modelFileOf(0, 1), QStringLiteral("model_1"));
        QCOMPARE(modelFileOf(7, 1), QStringLiteral("model-2.v2"));  // first entry with the key wins
        QCOMPARE(modelNameOf(0, 5), QStringLiteral("额外"));
        QCOMPARE(modelNameOf(3, 1), QString());
        QCOMPARE(modelFileOf(0, 4), QString());
        // Server file names that are no plain name are refused.
        QCOMPARE(modelNameOf(0, 2), QStringLiteral("妖股"));
        QCOMPARE(modelFileOf(0, 2), QString());
        QCOMPARE(modelFileOf(1, 2), QString());
        modelList.clear();
    }

    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("letters digits _ - .") << "model_1-a.v2" << true;
        QTest::newRow("Chinese letters") << "首板模型" << true;
        QTest::newRow("date") << "2024-05-10" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("dots inside") << "a..b" << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("drive") << "C:x" << false;
        QTest::newRow("blank") << "a b" << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(isPlainFileName(name), plain);
    }
};
KELVANE_TEST(DataFileTest)

#include "tst_datafile.moc"
