/*
 * Checks how stock codes travel between block files, watchlist pools and drag payloads. The first
 * test class calls the file functions directly: extracting codes, wording the import summary,
 * writing both export formats and choosing a file suffix. The second drives a shown panel through
 * imports, exports, a menu and drops, then compares the stored pool files with the expected codes.
 * File dialogs and message boxes go through a ScriptedPrompts object, which hands out queued paths
 * and records each call, so paths must be queued before the panel is asked to import or export.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "blockfiles.h"
#include "dragpayloads.h"
#include "favoriteverticalpoollabel.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"

#include <QDropEvent>
#include <QMenu>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace WatchlistTest;

namespace {

// Stocks the import takes: a name and a stored price.
void setKnownStocks(const QStringList &codes)
{
    // Ids count up from 1, and after the loop id is one past the last one used; that value goes to
    // replaceStockTable as its second argument. With three codes the stocks have ids 1 to 3 and
    // the argument is 4. A code left out of the list has no name or price here, which is how the
    // import tests get their filtered 688981.
    std::vector<Stock> records;
    int id = 1;
    for (const QString &code : codes) {
        Stock s;
        s.id = id++;
        s.code = code;
        s.name = QStringLiteral("股") + code;
        s.price = 10;
        s.currentPrice = 10;
        records.push_back(std::move(s));
    }
    replaceStockTable(std::move(records), size_t(id));
}

// Returns the path even when the file could not be opened, so a failed write shows up later as a
// failed import or comparison. The QFile closes at the end of the function, which flushes the
// bytes before a caller reads them. The file lives only as long as dir does.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// A missing file and an empty one both give an empty array, so a comparison is telling only when
// the expected bytes are not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The caller owns the returned object; the drop tests hold it in a unique_ptr, because a drop
// event only points at its mime data.
QMimeData *mimeOf(const char *type, const QByteArray &payload)
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(type), payload);
    return mime;
}

// Collects the text of each message box in the order calls() gives them. Comparing the whole list
// therefore also proves that no further box was shown.
QStringList messageTexts(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const ScriptedPrompts::Call &c : prompts.calls(ScriptedPrompts::MessageCall))
        texts << c.text;
    return texts;
}

} // namespace

// Tests the file functions without a panel. Each slot with a _data partner runs once per row, and
// QFETCH picks up the columns by name, so a column's name and type must agree in both functions.
class BlockFilesTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the file's bytes, the codes expected in order of first appearance, and the
    // error text, which is empty when at least one code was found. In 1600000 the leading 1 is the
    // market digit and 600000 the code; in 0300750 the leading 0 is dropped the same way.
    void extraction_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("error");
        QTest::newRow("通达信 line") << QByteArray("1600000\r\n") << QStringList{"600000"} << QString();
        QTest::newRow("同花顺 line with market") << QByteArray("SH600000\n") << QStringList{"600000"} << QString();
        QTest::newRow("code inside text") << QByteArray("贵州茅台 600519 备注\n") << QStringList{"600519"} << QString();
        // The blank line is skipped, and the last line has no market digit yet still counts as a
        // repeat of the first. Four codes are read and three are returned, with 600000 keeping its
        // first place.
        QTest::newRow("three lines, a repeat")
            << QByteArray("1600000\n0000001\n\n0300750\n600000\n") << QStringList{"600000", "000001", "300750"}
            << QString();
        // 830799 has six digits but is not among the codes taken, so the search goes on along the
        // same line. The letter right after 000002 does not stop it from being read as a code.
        QTest::newRow("tail not a code: the first run") << QByteArray("830799 and 000002x\n")
                                                       << QStringList{"000002"} << QString();
        // Was 300470: a code is a whole number, and 4 is no market digit of
        // 通达信's lines, so the seven digits name no stock.
        QTest::newRow("seven digits without a market digit") << QByteArray("4300470\n") << QStringList()
                                                             << QStringLiteral("未解析到有效股票代码");
        // Lines end at CR, LF or CR LF alike: none of the three drops a row.
        QTest::newRow("LF lines") << QByteArray("1600000\n0000001\n0300750\n")
                                  << QStringList{"600000", "000001", "300750"} << QString();
        QTest::newRow("CR LF lines") << QByteArray("1600000\r\n0000001\r\n0300750\r\n")
                                     << QStringList{"600000", "000001", "300750"} << QString();
        QTest::newRow("CR-only lines") << QByteArray("1600000\r0000001\r0300750\r")
                                       << QStringList{"600000", "000001", "300750"} << QString();
        // The last line has no line end at all and must still give its code.
        QTest::newRow("CR-only 同花顺 lines") << QByteArray("SH600000\rSZ000001\rSZ300750")
                                            << QStringList{"600000", "000001", "300750"} << QString();
        // CR, LF and CR LF are mixed within one file, and the repeats sit under different line
        // ends. Removing repeats therefore has to work across the whole file, not just between
        // neighbouring lines.
        QTest::newRow("repeats far apart") << QByteArray("600000\r000001\r600000\n000001\r\n300750\n")
                                           << QStringList{"600000", "000001", "300750"} << QString();
        // Letters, a run of five digits and a six-digit number starting with 8: each line fails
        // for its own reason, and only when all of them fail is the error set.
        QTest::newRow("nothing found") << QByteArray("hello\n12345\n830799\n") << QStringList()
                                       << QStringLiteral("未解析到有效股票代码");
        // 上证指数 and 科创50 carry the digits of 平安银行 and 国城矿业: their
        // market digit or prefix says they are no stock of the table.
        QTest::newRow("index block lines")
            << QByteArray("1000001\n1000688\n0000001\n") << QStringList{"000001"} << QString();
        // The market may stand before the code or after it. SH000688 and 000852.SH are refused
        // since these digits do not go with SH, while SZ000001 and 600000.SH are kept.
        QTest::newRow("index with a market prefix")
            << QByteArray("SH000688\nSZ000001\n600000.SH\n000852.SH\n") << QStringList{"000001", "600000"} << QString();
        QTest::newRow("index inside text") << QByteArray("科创50 SH000688 指数\n") << QStringList()
                                           << QStringLiteral("未解析到有效股票代码");
        QTest::newRow("only an index") << QByteArray("1000001\n") << QStringList()
                                       << QStringLiteral("未解析到有效股票代码");
    }
    // The temporary folder has to outlive the import call, as its destructor deletes the file. The
    // error is compared in the successful rows too, so a leftover text beside valid codes would
    // fail.
    void extraction()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, codes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QString got;
        QCOMPARE(importBlockFile(writeFile(dir, "a.blk", bytes), &got), codes);
        QCOMPARE(got, error);
    }

    // The error carries only the file name, not the folder, which keeps the temporary path out of
    // the expected text.
    void unreadableFileNamesItself()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(importBlockFile(dir.filePath("gone.blk"), &error).isEmpty());
        QCOMPARE(error, QStringLiteral("无法打开文件：gone.blk"));
    }

    // A wrong pick, far past any real block file, is not read: a code at its
    // head is not imported. At the limit it still reads.
    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("error");
        // The limit is inclusive: kMaxBlockFileBytes itself is still read, and one byte more is
        // refused with its own message rather than the one for a file without codes.
        QTest::newRow("a byte past the limit") << kMaxBlockFileBytes + 1 << QStringList() << "文件过大：big.blk";
        QTest::newRow("at the limit") << kMaxBlockFileBytes << QStringList{"600000"} << "";
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QStringList, codes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The QFile is built from the path and never opened, so resize works on the file by name.
        // It only lengthens the file, leaving the code line at the head in place, so the size
        // alone decides between the two rows.
        QFile big(writeFile(dir, "big.blk", "1600000\r\n"));
        QVERIFY(big.resize(size)); // zero bytes after the line, no disk spent
        QString got;
        QCOMPARE(importBlockFile(big.fileName(), &got), codes);
        QCOMPARE(got, error);
    }

    // Each row fills one report and lists the expected lines. A part with nothing to tell gives no
    // line, so an empty report gives an empty list.
    void summary_data()
    {
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("duplicates");
        QTest::addColumn<QStringList>("invalid");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<int>("overflow");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("nothing") << 0 << QStringList() << QStringList() << QStringList() << 0 << QStringList();
        QTest::newRow("added") << 3 << QStringList() << QStringList() << QStringList() << 0
                               << QStringList{"成功导入 3 只股票到“短线”"};
        // Stocks and invalid codes are named once however often they occur, so 600000 appears a
        // single time. Failed files keep their repeats, since two files from different folders may
        // share a name.
        QTest::newRow("repeats removed, files kept")
            << 0 << QStringList{"600000 浦发银行", "600000 浦发银行", "000001 平安银行"}
            << QStringList{"688981", "688981"} << QStringList{"a.blk", "a.blk"} << 0
            << QStringList{"以下重复股票已过滤：600000 浦发银行、000001 平安银行",
                           "以下股票名称不完整或价格为 0，已过滤：688981",
                           "以下文件导入失败或未解析到有效股票：a.blk、a.blk"};
        QStringList first20;
        for (int i = 0; i < 20; ++i)
            first20 << QStringLiteral("%1 x").arg(600000 + i);
        // Twenty entries is the most that is written out without a closing count; at 45 the same
        // twenty are followed by the total.
        QTest::newRow("overflow of 20 shown whole")
            << 5 << QStringList() << QStringList() << QStringList() << 20
            << QStringList{"成功导入 5 只股票到“短线”", "单个股票池最大只加载 100 只，以下超出部分已丢弃：" + first20.join("、")};
        QTest::newRow("overflow of 45 cut at 20")
            << 5 << QStringList() << QStringList() << QStringList() << 45
            << QStringList{"成功导入 5 只股票到“短线”",
                           "单个股票池最大只加载 100 只，以下超出部分已丢弃：" + first20.join("、") + " 等 45 只"};
        // A big file's box names 20 entries of each list, as the overflow does.
        QStringList many;
        QStringList files;
        for (int i = 0; i < 45; ++i) {
            many << QStringLiteral("%1 x").arg(600000 + i);
            files << QStringLiteral("f%1.blk").arg(i);
        }
        QStringList firstFiles = files.mid(0, 20);
        // The duplicates are passed as the same 45 entries twice, 90 in all, yet the line ends in
        // 45. Repeats are thus removed before the list is cut and counted. Files are counted with
        // 个 and stocks with 只.
        QTest::newRow("45 duplicates, invalid codes and files cut at 20")
            << 0 << many + many << many << files << 0
            << QStringList{"以下重复股票已过滤：" + first20.join("、") + " 等 45 只",
                           "以下股票名称不完整或价格为 0，已过滤：" + first20.join("、") + " 等 45 只",
                           "以下文件导入失败或未解析到有效股票：" + firstFiles.join("、") + " 等 45 个"};
    }
    void summary()
    {
        QFETCH(int, added);
        QFETCH(QStringList, duplicates);
        QFETCH(QStringList, invalid);
        QFETCH(QStringList, failed);
        QFETCH(int, overflow);
        QFETCH(QStringList, lines);
        BlockImportReport report;
        report.added = added;
        report.poolName = QStringLiteral("短线");
        report.duplicates = duplicates;
        report.invalid = invalid;
        report.failedFiles = failed;
        report.limit = 100;
        // Builds the same 600000, 600001 and so on as first20 in the data function. The two must
        // stay in step, or the rows with an overflow would no longer match.
        for (int i = 0; i < overflow; ++i)
            report.overflow << QStringLiteral("%1 x").arg(600000 + i);
        QCOMPARE(blockImportSummary(report), lines);
    }

    // Both rows use the same input, so the difference lies in the format alone. With ths false
    // each line gets a market digit and 830799 is left out, giving two lines; with ths true the
    // bare codes are written and 830799 stays, giving three. Blanks are trimmed, and the empty
    // entry and the repeat are dropped in both.
    void exportFormats_data()
    {
        QTest::addColumn<bool>("ths");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("通达信") << false << QStringList{"600000", " 000001", "600000", "830799", ""}
                             << QByteArray("1600000\r\n0000001\r\n");
        QTest::newRow("同花顺") << true << QStringList{"600000", " 000001", "600000", "830799", ""}
                             << QByteArray("600000\r\n000001\r\n830799\r\n");
    }
    void exportFormats()
    {
        QFETCH(bool, ths);
        QFETCH(QStringList, codes);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("out.blk");
        QString error;
        int written = 0;
        QVERIFY(exportBlockFile(path, codes, ths, &error, &written));
        QCOMPARE(readFile(path), bytes);
        // The count handed back is that of the lines written, not of the codes passed in: five
        // entries go in, and 2 or 3 come out.
        QCOMPARE(written, bytes.count('\n'));
    }

    // The two failures differ in the error text. Having no code to write returns false with an
    // empty error and leaves the old bytes alone; a path that cannot be opened returns false with
    // a message. A caller that looks only at the text would miss the first case.
    void exportWithoutAValidCodeLeavesTheFile()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, "old.blk", "1600519\n");
        QString error;
        QVERIFY(!exportBlockFile(path, {"830799", "430047"}, false, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(readFile(path), QByteArray("1600519\n"));
        // A folder in the file's place cannot be written.
        QVERIFY(QDir(dir.path()).mkdir("taken.blk"));
        QVERIFY(!exportBlockFile(dir.filePath("taken.blk"), {"600000"}, false, &error));
        QVERIFY(error.startsWith(QStringLiteral("无法写入文件：")));
    }

    // A suffix already typed wins, then one named by the chosen filter, then the default. Filter
    // patterns match in either case, and blk is taken before sel even when sel is listed first.
    // The default is trimmed, and an empty path stays empty so that a cancelled dialog is still
    // seen as cancelled.
    void suffix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("result");
        QTest::newRow("SEL filter") << "/d/pool" << "SEL文件 (*.sel)" << "blk" << "/d/pool.sel";
        QTest::newRow("blk before sel") << "/d/pool" << "X (*.SEL *.BLK)" << "" << "/d/pool.blk";
        QTest::newRow("typed suffix kept") << "/d/pool.txt" << "SEL文件 (*.sel)" << "sel" << "/d/pool.txt";
        QTest::newRow("all files: the default") << "/d/pool" << "所有文件 (*.*)" << " sel " << "/d/pool.sel";
        QTest::newRow("no filter, no default") << "/d/pool" << "" << "" << "/d/pool";
        QTest::newRow("cancelled") << "" << "SEL文件 (*.sel)" << "sel" << "";
    }
    void suffix()
    {
        QFETCH(QString, path);
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QFETCH(QString, result);
        QCOMPARE(blockFileNameWithSuffix(path, filter, suffix), result);
    }
};
KELVANE_TEST(BlockFilesTest)

class BlockExchangeTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(); }
    // Runs after each test, also after one that failed halfway. tdxDirPath is shared by all tests,
    // so a value left behind would change the start folder of a later open dialog.
    void cleanup()
    {
        unpinClocks();
        tdxDirPath.clear();
    }

    void importIntoTheActivePool()
    {
        setKnownStocks({"600000", "000001", "300750"});
        writePool(QStringLiteral("qrfav_短线"), {});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QTemporaryDir dir;
        // The fourth code, 688981, is well formed but not in the stock table. It gets through the
        // file reader and is filtered only when the panel looks up its name and price.
        const QString tdx = writeFile(dir, "a.blk", "1600000\n0000001\n0300750\n1688981\n");
        tdxDirPath = QStringLiteral("/opt/tdx/");
        {
            ScriptedPrompts prompts;
            prompts.queuePaths({tdx});
            panel->importIntoActivePool(false);
            const auto open = prompts.calls(ScriptedPrompts::OpenFileCall);
            QCOMPARE(open.size(), 1);
            QCOMPARE(open.first().title, QStringLiteral("导入通达信板块文件"));
            // The start folder is built from tdxDirPath, whose closing slash must not be doubled.
            // The other kind of import, further down, ignores that setting and starts in the
            // current folder.
            QCOMPARE(open.first().initial, QStringLiteral("/opt/tdx/T0002/blocknew"));
            QCOMPARE(messageTexts(prompts),
                     QStringList{"成功导入 3 只股票到“短线”\n以下股票名称不完整或价格为 0，已过滤：688981"});
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).first().messageKind, Prompts::Information);
        }
        // The pool file holds market digits and CR LF ends although the source had bare LF ends,
        // so the import writes its own format rather than copying lines.
        QCOMPARE(readRaw(QStringLiteral("qrfav_短线")), QByteArray("1600000\r\n0000001\r\n0300750\r\n"));
        QCOMPARE(columnTexts(tableOf(*panel, 0)), (QStringList{"600000", "000001", "300750"}));
        {
            // Again, with a file that fails beside it: duplicates only, as a warning.
            ScriptedPrompts prompts;
            prompts.queuePaths({tdx, dir.filePath("gone.sel")});
            panel->importIntoActivePool(true);
            QCOMPARE(prompts.calls(ScriptedPrompts::OpenFileCall).first().initial, QDir::currentPath());
            QCOMPARE(messageTexts(prompts),
                     QStringList{"以下重复股票已过滤：600000 股600000、000001 股000001、300750 股300750\n"
                                 "以下股票名称不完整或价格为 0，已过滤：688981\n"
                                 "以下文件导入失败或未解析到有效股票：gone.sel"});
            // The kind of box follows from whether anything was added: three stocks with one
            // filtered code was still an Information, while here nothing is new and it becomes a
            // Warning.
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).first().messageKind, Prompts::Warning);
        }
        {
            ScriptedPrompts prompts;
            // A file that opens but holds no code is reported in the same line as one that cannot
            // be opened.
            prompts.queuePaths({writeFile(dir, "empty.blk", "")});
            panel->importIntoActivePool(false);
            QCOMPARE(messageTexts(prompts),
                     QStringList{"以下文件导入失败或未解析到有效股票：empty.blk"});
        }
    }

    // The reported file: CR-only lines, each a stock; all three arrive.
    void importOfCrOnlyLines()
    {
        setKnownStocks({"600000", "000001", "300750"});
        writePool(QStringLiteral("qrfav_短线"), {});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        prompts.queuePaths({writeFile(dir, "cr.blk", "1600000\r0000001\r0300750\r")});
        panel->importIntoActivePool(false);
        QCOMPARE(messageTexts(prompts), QStringList{"成功导入 3 只股票到“短线”"});
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_短线"), 0), (QStringList{"600000", "000001", "300750"}));
    }

    void importStopsAtTheLoadLimit()
    {
        const QStringList held = codeRange(95);
        const QStringList incoming = codeRange(50, 601000);
        // Both ranges must be known stocks. Otherwise the incoming ones would be filtered as
        // invalid before the limit had any effect.
        setKnownStocks(held + incoming);
        writePool(QStringLiteral("qrfav_短线"), held);
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QTemporaryDir dir;
        ScriptedPrompts prompts;
        prompts.queuePaths({writeFile(dir, "b.sel", incoming.join('\n').toUtf8())});
        panel->importIntoActivePool(true);
        // With 95 stocks held and a limit of 100, five of the 50 fit: 601000 to 601004. The other
        // 45 are dropped in file order, so the message starts at 601005 and names twenty, up to
        // 601024, before giving the total of 45.
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_短线"), 0), held + incoming.mid(0, 5));
        const QStringList lines = messageTexts(prompts).value(0).split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("单个股票池最大只加载 100 只，以下超出部分已丢弃：601005 股601005、")));
        QVERIFY(lines.at(1).endsWith(QStringLiteral("601024 股601024 等 45 只")));
    }

    void exportTheActivePool()
    {
        writePool(QStringLiteral("qrfav_短线"), {"600000", "000001"});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QTemporaryDir dir;
        const QString path = dir.filePath("短线.blk");
        {
            ScriptedPrompts prompts;
            prompts.queuePath(path);
            panel->exportActivePool(false);
            const auto save = prompts.calls(ScriptedPrompts::SaveFileCall);
            QCOMPARE(save.first().title, QStringLiteral("导出通达信板块文件"));
            // The suggested name is the pool's display name without the qrfav_ prefix and without
            // a suffix.
            QCOMPARE(save.first().initial, QDir::currentPath() + QStringLiteral("/短线"));
            QCOMPARE(messageTexts(prompts), QStringList{"成功导出 2 只股票到文件：\n" + path});
        }
        QCOMPARE(readFile(path), QByteArray("1600000\r\n0000001\r\n"));
        {
            // The typed name has no suffix: the default of the kind.
            ScriptedPrompts prompts;
            prompts.queuePath(dir.filePath("pool"));
            panel->exportActivePool(true);
            QCOMPARE(readFile(dir.filePath("pool.sel")), QByteArray("600000\r\n000001\r\n"));
        }
        // A pool of no code 通达信 takes: 导出失败 and the old file stays.
        writeRaw(QStringLiteral("qrfav_短线"), "1830799\n");
        {
            // The path is that of the first export, so a file with good content is already there.
            // The comparison after this block shows that the failed export did not empty it.
            ScriptedPrompts prompts;
            prompts.queuePath(path);
            panel->exportActivePool(false);
            QCOMPARE(messageTexts(prompts), QStringList{"导出失败"});
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).first().messageKind, Prompts::Warning);
        }
        QCOMPARE(readFile(path), QByteArray("1600000\r\n0000001\r\n"));
        // An empty pool is turned away before the save dialog opens, so no path is queued and no
        // SaveFileCall may be recorded.
        writeRaw(QStringLiteral("qrfav_短线"), "");
        ScriptedPrompts prompts;
        panel->exportActivePool(false);
        QCOMPARE(messageTexts(prompts), QStringList{"当前股票池没有股票可导出"});
        QVERIFY(prompts.calls(ScriptedPrompts::SaveFileCall).isEmpty());
    }

    void menusReachTheExchange()
    {
        writePool(QStringLiteral("qrfav_短线"), {"600000"});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        // Stands in for showing the menu, which would wait for a click. It looks for the 导出
        // submenu and returns its second action; value(1) gives a null pointer instead of failing
        // if there are fewer.
        const auto previous = ChartMenus::setMenuRunner([](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *a : menu->actions()) {
                if (a->menu() && a->text() == QStringLiteral("导出"))
                    return a->menu()->actions().value(1);
            }
            return nullptr;
        });
        ScriptedPrompts prompts;
        panel->showPoolMenu(0, QPoint());
        // Put back before the checks, because a failing QCOMPARE leaves the function at once and
        // the replaced runner would then stay in place for later tests.
        ChartMenus::setMenuRunner(previous);
        const auto save = prompts.calls(ScriptedPrompts::SaveFileCall);
        QCOMPARE(save.size(), 1);
        QCOMPARE(save.first().title, QStringLiteral("导出同花顺板块文件"));
    }

    // Each row gives the pool's codes, the payload's name and codes, the pool file afterwards and
    // the message. The message names only the counts above zero, and its wording turns to 失败 when
    // nothing was added.
    void tacticPoolDrops_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("2 added, 1 duplicate")
            << codeRange(10) << "打板" << QStringList{"600009", "601000", "601001"}
            << codeRange(10) + QStringList{"601000", "601001"}
            << "已将策略池打板中的股票追加到自选池短线末尾：成功追加 2 只，重复过滤 1 只。";
        QTest::newRow("all duplicates") << codeRange(3) << "打板" << codeRange(3) << codeRange(3)
                                        << "策略池打板导入到自选池短线失败：重复过滤 3 只。";
        QTest::newRow("150 new: 100 and 50 over") << QStringList() << "打板" << codeRange(150) << codeRange(100)
                                               << "已将策略池打板中的股票追加到自选池短线末尾：成功追加 100 只，超出上限 50 只。";
        // The second 600000 is skipped without being counted: the message shows one added and one
        // invalid, the five-character code, but no duplicate. Only codes the pool already held
        // count as duplicates.
        QTest::newRow("a repeat and a five-character code")
            << QStringList() << "打板" << QStringList{"600000", "600000", "60000"} << QStringList{"600000"}
            << "已将策略池打板中的股票追加到自选池短线末尾：成功追加 1 只，无效代码 1 只。";
        QTest::newRow("codes of 4 and 8 are invalid")
            << QStringList() << "打板" << QStringList{"430047", "830799"} << QStringList()
            << "策略池打板导入到自选池短线失败：无效代码 2 只。";
        QTest::newRow("no name") << QStringList() << "" << QStringList{"600000"} << QStringList{"600000"}
                                 << "已将策略池未命名节点中的股票追加到自选池短线末尾：成功追加 1 只。";
    }
    void tacticPoolDrops()
    {
        QFETCH(QStringList, held);
        QFETCH(QString, name);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, file);
        QFETCH(QString, message);
        // The load count is set far above 100, yet the row with 150 new codes still expects 100 to
        // be added. The limit for these drops therefore does not follow this setting.
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 10000);
        writePool(QStringLiteral("qrfav_短线"), held);
        writePool(QStringLiteral("qrfav_观察"), {});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        const QByteArray before = readRaw(QStringLiteral("qrfav_短线"));
        ScriptedPrompts prompts;
        // Built by hand: the payload builder keeps only six-character codes,
        // the reader takes what another writer sends.
        const QJsonObject o{{"name", name}, {"codes", QJsonArray::fromStringList(codes)}};
        std::unique_ptr<QMimeData> mime(
            mimeOf(TacticsPoolMimeType, QJsonDocument(o).toJson(QJsonDocument::Compact)));
        // Makes the second pool active, so that a successful drop on the first table has to bring
        // the active mark back to 短线.
        panel->markActivePool(1);
        QVERIFY(dropOn(tableOf(*panel, 0)->viewport(), mime.get()));
        QCOMPARE(messageTexts(prompts), QStringList{message});
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_短线"), 0), file);
        // When nothing was added the raw bytes are compared, not just the codes, to show that the
        // file was left as it was. The active pool is checked only when something was added.
        if (file == held)
            QCOMPARE(readRaw(QStringLiteral("qrfav_短线")), before);
        else
            QCOMPARE(panel->activeBlockName(), QStringLiteral("qrfav_短线"));
    }

    void poolDropsMoveColumns()
    {
        for (const char *block : {"qrfav_A", "qrfav_B", "qrfav_C"})
            writePool(QString::fromUtf8(block), {});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        // Reads the records afresh at each call, since a drop changes their order. The labels
        // below are fetched again by position for the same reason.
        const auto order = [&] {
            QStringList names;
            for (const WatchPoolRecord &r : panel->poolRecords())
                names << r.displayName;
            return names;
        };
        QCOMPARE(order(), (QStringList{"A", "B", "C"}));
        std::unique_ptr<QMimeData> a(mimeOf(FavoritePoolMimeType, favoritePoolPayload("qrfav_A", "A", {})));
        // Onto the next column's strip the order stays: refused.
        QVERIFY(!dropOn(panel->poolRecords().at(1).label, a.get()));
        QCOMPARE(order(), (QStringList{"A", "B", "C"}));
        // The dragged pool is placed in front of the strip it lands on. A dropped on C turns A B C
        // into B A C, while A dropped on B would change nothing. C dropped on the first strip, now
        // B, then gives C B A.
        QVERIFY(dropOn(panel->poolRecords().at(2).label, a.get()));
        QCOMPARE(order(), (QStringList{"B", "A", "C"}));
        // A bare block name (not JSON) reads as the block name.
        std::unique_ptr<QMimeData> c(mimeOf(FavoritePoolMimeType, "qrfav_C"));
        QVERIFY(dropOn(panel->poolRecords().at(0).label, c.get()));
        QCOMPARE(order(), (QStringList{"C", "B", "A"}));
        // Highlighted while a pool hovers over a strip, until it leaves.
        FavoriteVerticalPoolLabel *strip = panel->poolRecords().at(2).label;
        QDragEnterEvent over(QPoint(5, 5), Qt::MoveAction, a.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &over);
        QVERIFY(over.isAccepted());
        QVERIFY(strip->isDropHighlighted());
        QDragLeaveEvent leave;
        QApplication::sendEvent(strip, &leave);
        QVERIFY(!strip->isDropHighlighted());
        // A pool dragged over a table is refused there.
        QDragEnterEvent enter(QPoint(5, 5), Qt::MoveAction, a.get(), Qt::LeftButton, Qt::NoModifier);
        // The flag starts out cleared, so it could be true afterwards only if the table had
        // accepted the drag.
        enter.setAccepted(false);
        QApplication::sendEvent(tableOf(*panel, 0)->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void stockDrops()
    {
        writePool(QStringLiteral("qrfav_短线"), {"600000"});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        // One object serves the whole test, so its messages add up: the later comparison expects
        // the text of the first drop as well as its own.
        ScriptedPrompts prompts;
        std::unique_ptr<QMimeData> held(mimeOf(FavStockMimeType, favStockPayload("600000", "", "")));
        QVERIFY(!dropOn(tableOf(*panel, 0)->viewport(), held.get()));
        QCOMPARE(messageTexts(prompts), QStringList{"股票已存在"});
        std::unique_ptr<QMimeData> fresh(mimeOf(FavStockMimeType, favStockPayload("000001", "", "")));
        // 上证指数's bar carries 000001, the digits of 平安银行.
        std::unique_ptr<QMimeData> index(mimeOf(FavStockMimeType, favStockPayload("000001", "上证指数", "")));
        // The index is dropped before the stock with the same digits. In the other order 000001
        // would already be in the pool, and the refusal could come from the duplicate check rather
        // than from the name.
        QVERIFY(!dropOn(tableOf(*panel, 0)->viewport(), index.get()));
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_短线"), 0), QStringList{"600000"});
        QCOMPARE(messageTexts(prompts), (QStringList{"股票已存在", "无效的股票代码：000001"}));
        // The same code with an empty name is taken, and a drop on the pool's strip adds a stock
        // just as one on its table would. It goes to the end, after 600000.
        QVERIFY(dropOn(panel->poolRecords().at(0).label, fresh.get()));
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_短线"), 0), (QStringList{"600000", "000001"}));
    }
};
KELVANE_TEST(BlockExchangeTest)

#include "tst_blockexchange.moc"
