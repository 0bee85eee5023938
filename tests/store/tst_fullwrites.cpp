/*
 * Runs each file writer against two kinds of full disk and gathers what went wrong per writer.
 * writers() builds the table of cases, and keepTheOldFile hands each one's path, old bytes, write
 * call and preparation to writerKeepsOldFile, which answers with a fault text or a skip. The cases
 * rely on shared state that initTestCase sets first: the open database, the loaded stock table and
 * the 通达信 folder.
 */
#include "testmain.h"

#include "datafile.h"
#include "diskfull.h"
#include "energystore.h"
#include "globals.h"
#include "markdatmanager.h"
#include "storetestutil.h"
#include "tdxblockfile.h"
#include "stocktable.h"
#include "tdxsignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QSqlQuery>
#include <QTest>

#include <functional>

using namespace TestSupport;

namespace {

// One case: the file, the bytes it holds before the call, and the call that should replace them.
// The old bytes have to differ from what write produces, or a replaced file would look like a kept
// one.
struct Writer
{
    const char *name;
    QString path;
    QByteArray old;
    // Returns the writer's own result, where false means that the new content did not get to the
    // file.
    std::function<bool()> write;
    std::function<void()> prepare; // after the old file is in place
};

// Builds the cases anew at each call, with paths taken from appDirPath at that moment. The lambdas
// run after this function has returned, so they capture source and tdx by value.
QList<Writer> writers()
{
    const QString tdx = appDirPath + QStringLiteral("/tdx/");
    const QString source = appDirPath + QStringLiteral("/source/fav.xml");
    return {
        {"tactics list", dataFilePath(QStringLiteral("tactics.txt")), "1,2\n\n\n\n",
         [] {
             {
                 // The inner scope releases both locks before writeTactics is called, so the
                 // writer starts with neither held by this thread.
                 QReadLocker tableLock(&stockTableLock);
                 QMutexLocker lock(&fightListsMutex);
                 fightLists[0].clear();
                 for (Stock *s : stockList)
                     fightLists[0].push_back(s);
             }
             return DataFile::writeTactics();
         },
         {}},
        {"pool file", DataFile::poolFilePath(QStringLiteral("2024-05-10"), QStringLiteral("dragon")),
         DataFile::encodePoolText(QStringLiteral("600000,1,1")),
         [] {
             // Three entries against the single one in the old file, so the new content is the
             // longer.
             return DataFile::writePoolFile(QStringLiteral("600000,3,1|300750,2,3|000001,1,1"),
                                            QStringLiteral("2024-05-10"), QStringLiteral("dragon"));
         },
         {}},
        {"tell info", appDirPath + QStringLiteral("/tell/tellinfo.txt"), "yesterday's note",
         [] { return DataFile::writeTellInfo(QStringLiteral("today's note, longer than the limit")); },
         [] { DataFile::setTellInfoDirPath(appDirPath + QStringLiteral("/tell")); }},
        {"backup copy", appDirPath + QStringLiteral("/backup/fav.xml"), "<fav>last good</fav>",
         [source] { return DataFile::copyIfNewer(source, appDirPath + QStringLiteral("/backup/fav.xml")); },
         [source] {
             // The folder has to exist before the source can be opened for writing.
             QDir().mkpath(QFileInfo(source).absolutePath());
             QFile s(source);
             s.open(QIODevice::WriteOnly);
             s.write("<fav>newer and longer than the old one</fav>");
             s.close();
             QFile b(appDirPath + QStringLiteral("/backup/fav.xml"));
             // ReadWrite keeps the bytes already in the file, while WriteOnly alone would truncate
             // it and destroy the old content that the test compares.
             b.open(QIODevice::ReadWrite);
             // copyIfNewer goes by age, so the old copy is dated 60 seconds before the source.
             // Written moments apart, the two files could carry the same time, and no copy would
             // be tried.
             b.setFileTime(QFileInfo(source).lastModified().addSecs(-60), QFileDevice::FileModificationTime);
         }},
        {"通达信 block", tdx + QStringLiteral("T0002/blocknew/ZXG.blk"), "\r\n1600000\r\n",
         [] { return writeTdxBlockFile(QStringLiteral("ZXG"), QStringLiteral("300750")); }, {}},
        {"通达信 block replaced", tdx + QStringLiteral("T0002/blocknew/ZXG.blk"), "\r\n1600000\r\n",
         [tdx] {
             return replaceTdxBlockFile(tdx + QStringLiteral("T0002/blocknew/ZXG.blk"),
                                        {QStringLiteral("300750"), QStringLiteral("000001")});
         },
         {}},
        {"通达信 signals", tdx + QStringLiteral("T0002/signals/extern_user.txt"), "0|600000|1|old\n",
         [] {
             return writeTdxSignalsFile({{QStringLiteral("0"), QStringLiteral("600000"), QStringLiteral("1"),
                                          QStringLiteral("a longer text than the old one")}});
         },
         {}},
        {"通达信 marks", tdx + QStringLiteral("T0002/mark.dat"), "[MARK]\r\n01600000=3\r\n",
         [tdx] {
             MarkDatManager m(tdx + QStringLiteral("T0002/mark.dat"));
             if (!m.load())
                 return false;
             // A mark for a second stock makes the content to save differ from the file just
             // loaded.
             m.setStockMark(QStringLiteral("300750"), QStringLiteral("锂电池"));
             return m.save();
         },
         {}},
        {"sentiment export", dataFilePath(QStringLiteral("sentiment/Sentiment_Cycle.json")), "[{\"old\":1}]",
         [] { return exportSentimentCycle(stockDb); },
         [] {
             // A day, so that the new file is longer than the limit.
             ensureEnergyTable(stockDb);
             QSqlQuery(stockDb).exec(QStringLiteral("INSERT INTO Energy (date) VALUES ('2024-05-10')"));
         }},
    };
}

} // namespace

// Every writer of the store, on a disk that fills while it writes: the call
// says it failed and the old file stays byte for byte.
class FullDiskWritersTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(!openFreshStockDb().isEmpty());
        StockSqlMng().loadStocks();
        // The block and signals writers are called without a folder, so this global has to name
        // the same one as the paths in writers().
        tdxDirPath = appDirPath + QStringLiteral("/tdx/");
    }
    void cleanupTestCase()
    {
        // The "tell info" case pointed this folder into the test's directory; the empty path takes
        // that back.
        DataFile::setTellInfoDirPath(QString());
        StockSqlMng::closeDatabase();
    }

    void keepTheOldFile_data()
    {
        // The kind is carried as an int, so the enum needs no metatype for QFETCH, and is cast
        // back at the call.
        QTest::addColumn<int>("how");
        QTest::newRow("size limit") << int(DiskFull::SizeLimit);
        QTest::newRow("full tmpfs") << int(DiskFull::Tmpfs);
    }
    void keepTheOldFile()
    {
        QFETCH(int, how);
        int skipped = 0;
        // Faults are collected rather than checked in the loop, so one run names each writer that
        // failed and not just the first.
        QStringList faults;
        const QList<Writer> all = writers();
        for (const Writer &w : all) {
            const DiskFullResult r = writerKeepsOldFile(DiskFull(how), w.path, w.old, w.write, w.prepare);
            skipped += r.skipped ? 1 : 0;
            if (!r.fault.isEmpty())
                faults << QStringLiteral("%1: %2").arg(QString::fromUtf8(w.name), r.fault);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
        // The row is skipped only when no writer could be tried. With 3 of the 9 skipped, the
        // other 6 still decide the result. Faults are checked before this, so a skip cannot hide
        // one.
        if (skipped == all.size())
            QSKIP("no writer's folder could take a small tmpfs here");
    }
};
KELVANE_TEST(FullDiskWritersTest)

#include "tst_fullwrites.moc"
