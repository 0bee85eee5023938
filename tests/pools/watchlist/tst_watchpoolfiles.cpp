/*
 * Checks the functions that turn watchlist pools into files on disk and back: the line written for
 * a code, reading, saving, naming, and the scan that lists the pools. Most tests are table driven,
 * a _data slot filling rows that the slot of the same name fetches one at a time. The tests share
 * one pools folder and one settings store with no reset between them, so they use block names of
 * their own, rewrite what they read, or empty the folder first.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "blockfiles.h"
#include "diskfull.h"
#include "globals.h"

#include <QLocalServer>

using namespace WatchlistTest;

class WatchPoolFilesTest : public QObject
{
    Q_OBJECT
private slots:
    // A block line is a market digit plus the six-digit code: 1 before a code starting with 6, 0
    // before one starting with 0 or 3. So 300750 gives 0300750, while a code starting with 8 or 4,
    // or text that isn't six digits, gives an empty string.
    void blockLine_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("line");
        QTest::newRow("Shanghai") << "600000" << "1600000";
        QTest::newRow("Shenzhen") << "000001" << "0000001";
        QTest::newRow("ChiNext") << "300750" << "0300750";
        QTest::newRow("Beijing has none") << "830000" << "";
        QTest::newRow("4 has none") << "430047" << "";
        QTest::newRow("five characters") << "60000" << "";
        QTest::newRow("with prefix") << "SH600000" << "";
    }
    void blockLine()
    {
        QFETCH(QString, code);
        QFETCH(QString, line);
        QCOMPARE(tdxBlockLine(code), line);
    }

    // A limit of 0 means no limit: those rows expect every code in the file. Codes come back in
    // file order and without their market digit.
    void reader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("prefixed and bare lines read alike")
            << QByteArray("1600000\n0000001\n600519\n") << 0 << QStringList{"600000", "000001", "600519"};
        QTest::newRow("CR LF and trailing blanks cost no code")
            << QByteArray("1600000\r\n600519  \r\n\r\n  \n0300750\t\n") << 0
            << QStringList{"600000", "600519", "300750"};
        QTest::newRow("a shorter line is taken whole") << QByteArray("12345\nabc\n") << 0 << QStringList{"12345", "abc"};
        QTest::newRow("duplicates stay") << QByteArray("1600000\n1600000\n") << 0 << QStringList{"600000", "600000"};
        // The limit keeps the first codes and drops the rest, here 600003 and 600004.
        QTest::newRow("limit 3 of 5") << QByteArray("1600000\n1600001\n1600002\n1600003\n1600004\n") << 3
                                       << QStringList{"600000", "600001", "600002"};
        // The literal is split in two because a hex escape takes every hex digit after it: joined,
        // \xBF would swallow the 1600000.
        QTest::newRow("UTF-8 mark at the start") << QByteArray("\xEF\xBB\xBF" "1600000\n") << 0
                                                  << QStringList{"600000"};
        // A file that passed through an old editor: every line still counts.
        QTest::newRow("CR alone ends a line") << QByteArray("1600000\r0000001\r0300750\r") << 0
                                              << QStringList{"600000", "000001", "300750"};
        // The CR LF pair ends one line, not two, and the last line counts although nothing ends
        // it.
        QTest::newRow("CR, LF and CR LF mixed") << QByteArray("1600000\r0000001\n0300750\r\n1600519") << 0
                                                << QStringList{"600000", "000001", "300750", "600519"};
        // 1000001 is 上证指数: written back as its digits it would be 平安银行.
        QTest::newRow("an index's line names no stock")
            << QByteArray("1000001\n0000001\n1000688\n") << 0 << QStringList{"000001"};
        // With limit 2 both stocks still load: 1000001 is dropped before the limit counts,
        // otherwise 600001 would be missing.
        QTest::newRow("an index's line takes no place under the limit")
            << QByteArray("1000001\n1600000\n1600001\n") << 2 << QStringList{"600000", "600001"};
    }
    void reader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, limit);
        QFETCH(QStringList, codes);
        writeRaw("qrfav_r", bytes);
        QCOMPARE(loadPoolFile("qrfav_r", limit), codes);
    }

    void missingFileIsAnEmptyPool()
    {
        QVERIFY(loadPoolFile("qrfav_none", 0).isEmpty());
    }

    // An edit reads the whole pool: missing is empty, but a file that cannot
    // be read or is past any real size is an error, never an empty pool.
    void readForEdit()
    {
        // Starts with a leftover code, so the test shows that a missing file clears the caller's
        // list as well as returning true.
        QStringList codes{"stale"};
        QString error;
        QVERIFY(readPoolForEdit("qrfav_none", &codes, &error));
        QVERIFY(codes.isEmpty());

        // Reading for an edit leaves out the index's line too and keeps the other codes in file
        // order.
        writeRaw("qrfav_e", "1000001\n0000001\n1600000\n");
        QVERIFY(readPoolForEdit("qrfav_e", &codes, &error));
        QCOMPARE(codes, (QStringList{"000001", "600000"}));

        // On Unix a listening local server leaves a socket at this path: it exists, so it isn't a
        // missing file, yet it can't be opened for reading.
        QLocalServer socket;
        QVERIFY(socket.listen(poolFilePath("qrfav_s")));
        QVERIFY(!readPoolForEdit("qrfav_s", &codes, &error));
        QVERIFY2(error.startsWith(QStringLiteral("无法读取文件")), qPrintable(error));

        {
            // The inner block closes the file before the read below, so its full length is on disk
            // by then: one byte past the limit.
            QFile huge(poolFilePath("qrfav_h")); // sparse: costs no disk
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.write("1600000\n") > 0);
            QVERIFY(huge.resize(kMaxBlockFileBytes + 1));
        }
        QVERIFY(!readPoolForEdit("qrfav_h", &codes, &error));
        QVERIFY2(error.startsWith(QStringLiteral("文件过大")), qPrintable(error));
    }

    void writerKeepsValidCodesOnce()
    {
        // Codes are trimmed before they are compared, so " 600000" is a duplicate of the first.
        // 830799, 430047, 12345 and the empty string have no block line and are dropped; the
        // remaining three keep their order.
        QVERIFY(savePoolFile("qrfav_w", {"600000", " 600000", "000001 ", "830799", "12345", "430047", "", "300750"}));
        // CR LF on every system, as 通达信 writes its own block files.
        QCOMPARE(readRaw("qrfav_w"), QByteArray("1600000\r\n0000001\r\n0300750\r\n"));
        // Nothing valid: an empty file, still a success.
        QVERIFY(savePoolFile("qrfav_w", {"12345"}));
        QCOMPARE(readRaw("qrfav_w"), QByteArray());
    }

    void unwritableFileKeepsItsContent()
    {
        writePool("qrfav_w", {"600000"});
        // A folder in the file's place cannot be replaced.
        QVERIFY(QFile::remove(poolFilePath("qrfav_w")));
        // The folder stays behind under this name, so a later test can write qrfav_w only after
        // emptying the pools folder.
        QVERIFY(QDir().mkpath(poolFilePath("qrfav_w")));
        QVERIFY(!savePoolFile("qrfav_w", {"000001"}));
        QVERIFY(QFileInfo(poolFilePath("qrfav_w")).isDir());
    }

    // A disk that fills while a pool (40 codes) or an exported block file is
    // written: the call fails with its reason and the old file stays whole.
    void fullDiskKeepsTheOldFile_data()
    {
        // The enum travels as an int, which needs no metatype of its own, and is cast back in the
        // test.
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("block");
        QTest::newRow("pool file, size limit") << int(TestSupport::DiskFull::SizeLimit) << false;
        QTest::newRow("pool file, full tmpfs") << int(TestSupport::DiskFull::Tmpfs) << false;
        QTest::newRow("block export, size limit") << int(TestSupport::DiskFull::SizeLimit) << true;
        QTest::newRow("block export, full tmpfs") << int(TestSupport::DiskFull::Tmpfs) << true;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, how);
        QFETCH(bool, block);
        QStringList codes;
        // Pads the counter to two digits, giving 600000 to 600039. At 9 bytes a line the pool file
        // would take 360 bytes, against 16 in the old file.
        for (int i = 0; i < 40; ++i)
            codes << QStringLiteral("6000%1").arg(i, 2, 10, QLatin1Char('0'));
        const QString path = block ? TestSupport::programDir() + QStringLiteral("/tdx/ZXG.blk") : poolFilePath("qrfav_full");
        QString error;
        // The helper watches path while the lambda writes, so both must mean the same file:
        // savePoolFile gets the block name whose poolFilePath is path.
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), path, "1600000\n0000001\n", [&] {
            return block ? exportBlockFile(path, codes, false, &error, nullptr) : savePoolFile("qrfav_full", codes);
        });
        if (r.skipped)
            QSKIP("no small tmpfs for this folder here");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        // The prefix is 7 characters long, so a size above 7 proves that a reason follows it. Only
        // the export is handed the error string, so pool rows skip this check.
        if (block)
            QVERIFY2(error.startsWith(QStringLiteral("无法写入文件：")) && error.size() > 7, qPrintable(error));
    }

    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("blank") << "   " << "自选池";
        QTest::newRow("slash") << " A/B " << "A_B";
        QTest::newRow("all nine") << "a\\b/c:d*e?f\"g<h>i|j" << "a_b_c_d_e_f_g_h_i_j";
        QTest::newRow("trimmed again") << "短线 " << "短线";
    }
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanPoolName(typed), cleaned);
    }

    void uniqueNamesCountUp()
    {
        // Names already on disk decide the suffix, so leftovers from other tests would shift the
        // numbers expected below.
        emptyPoolsFolder();
        // The typed name is cleaned first, A/B becoming A_B, and then gets the prefix. Later
        // clashes count up from _2.
        QCOMPARE(uniqueBlockName("A/B", QString()), QStringLiteral("qrfav_A_B"));
        writePool("qrfav_A_B", {});
        QCOMPARE(uniqueBlockName("A/B", QString()), QStringLiteral("qrfav_A_B_2"));
        writePool("qrfav_A_B_2", {});
        QCOMPARE(uniqueBlockName("A/B", QString()), QStringLiteral("qrfav_A_B_3"));
        // The pool's own name is free for it.
        QCOMPARE(uniqueBlockName("A/B", "qrfav_A_B"), QStringLiteral("qrfav_A_B"));
        QCOMPARE(uniqueBlockName("", QString()), QStringLiteral("qrfav_自选池"));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<QString>("display");
        QTest::newRow("prefix removed") << "qrfav_短线" << "短线";
        QTest::newRow("nothing left") << "qrfav_" << "自选池";
        QTest::newRow("dots kept") << "qrfav_a.b" << "a.b";
        QTest::newRow("prefix is case-sensitive") << "QRFAV_x" << "QRFAV_x";
    }
    void displayNames()
    {
        QFETCH(QString, block);
        QFETCH(QString, display);
        QCOMPARE(poolDisplayName(block), display);
    }

    void loadLimit_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("limit");
        // An invalid QVariant stands for a setting that isn't there. Missing or non-numeric values
        // fall back to 100; numbers are held within 1 to 10000.
        QTest::newRow("missing") << QVariant() << 100;
        QTest::newRow("0 counts as 1") << QVariant(0) << 1;
        QTest::newRow("negative counts as 1") << QVariant(-5) << 1;
        QTest::newRow("50000 counts as 10000") << QVariant(50000) << 10000;
        QTest::newRow("in range") << QVariant(250) << 250;
        QTest::newRow("not a number") << QVariant("abc") << 100;
    }
    void loadLimit()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, limit);
        if (stored.isValid())
            tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", stored);
        else
            tradeSettings->remove("Setup/FavoritePoolMaxLoadCount");
        QCOMPARE(GlobalFavoritePanel::maxLoadCount(), limit);
    }

    void scanOfAnEmptyFolderMakesTheDefaultPool()
    {
        emptyPoolsFolder();
        QCOMPARE(GlobalFavoritePanel::scanPoolFiles(), QStringList{"qrfav_自选池.blk"});
        // The default pool is really created on disk, not just listed.
        QVERIFY(QFileInfo::exists(poolFilePath("qrfav_自选池")));
    }

    void scanFollowsTheSavedOrder()
    {
        emptyPoolsFolder();
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c", "qrfav_"})
            writePool(block, {});
        writeRaw("x", "1600000\n"); // not a pool
        // The setting holds block names without .blk, while the scan returns file names with it.
        // qrfav_gone has no file and the second qrfav_c is a repeat, so the saved part comes to c,
        // a; the pools it doesn't mention, qrfav_ and qrfav_b, follow in name order.
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder",
                                QStringList{"qrfav_c", "qrfav_gone", "qrfav_a", "qrfav_c"});
        QCOMPARE(GlobalFavoritePanel::scanPoolFiles(),
                 (QStringList{"qrfav_c.blk", "qrfav_a.blk", "qrfav_.blk", "qrfav_b.blk"}));
        // With no saved order the whole list is in name order, the bare prefix first.
        tradeSettings->remove("MainWindow/GlobalFavoritePoolOrder");
        QCOMPARE(GlobalFavoritePanel::scanPoolFiles(),
                 (QStringList{"qrfav_.blk", "qrfav_a.blk", "qrfav_b.blk", "qrfav_c.blk"}));
    }
};
KELVANE_TEST(WatchPoolFilesTest)

#include "tst_watchpoolfiles.moc"
