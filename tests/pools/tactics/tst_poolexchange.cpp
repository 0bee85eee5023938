/*
 * Tests the files a stock pool is exported to and imported from, in two layers. The first class
 * hands bytes and strings straight to the format functions. The second drives the tree's own
 * entries: ScriptedPrompts answers the file boxes and records the messages, and the tests then
 * compare the tree, the store's tables and the tree file. Most entries find their pool through the
 * global tacticPoolItem, so a test sets it and queues a path before calling one. The helpers build
 * expected bytes with an encoder of their own, so a writer is not compared with itself.
 */
#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "diskfull.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "clock.h"
#include "lightsavedialog.h"
#include "poolfiles.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "testmain.h"

#include "fileusewatch.h"

#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QDomDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QtEndian>

using namespace FavFixture;

namespace {

// Encodes a text as the pool files hold it: a little-endian length in bytes, not characters, then
// the UTF-16 units. "600000" gives 0c000000 and twelve bytes; an empty text gives four zero bytes
// and nothing more, which is not the same as kNullText.
QByteArray utf16le(const QString &text)
{
    // These four bytes are only room for the length, which the next line writes in place; the
    // units are appended behind them.
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(quint32(text.size() * 2), out.data());
    // Goes by UTF-16 unit, as size() does, so a character that takes two units still agrees with
    // the length written above.
    for (const QChar c : text) {
        char unit[2];
        // Converted unit by unit rather than copied from memory, so the bytes do not depend on the
        // byte order of the machine that runs the test.
        qToLittleEndian<quint16>(c.unicode(), unit);
        out.append(unit, 2);
    }
    return out;
}

// Serves for counts, levels and the legacy fields alike. Negative values are allowed and needed:
// -1 becomes ffffffff, which a reader has to refuse as a count.
QByteArray int32le(qint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<qint32>(v, out.data());
    return out;
}

// The length that marks a null text, with no data after it. It is the mark QDataStream uses for a
// null QString, and it lets a null plan be told from an empty one after reading.
const QByteArray kNullText = QByteArray::fromHex("ffffffff");

// One tree record: the level, one byte that tells a stock from a pool, then as many texts as the
// caller gives. The current format has six (name, desc, code, date, plan, trades), V1 has five,
// without the trades, so the caller must match the list to the header it writes.
QByteArray treeRecordBytes(qint32 level, bool stock, const QStringList &texts)
{
    QByteArray out = int32le(level) + QByteArray(1, stock ? 1 : 0);
    for (const QString &t : texts)
        out += t.isNull() ? kNullText : utf16le(t);
    return out;
}

// Joins title and text as "title:text", so one comparison covers both. Order of calls is kept,
// which is why tests can take last() for the newest message. File boxes are left out here and are
// counted through prompts.calls() instead.
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        texts << call.title + QLatin1Char(':') + call.text;
    return texts;
}

QString programFile(const QString &name)
{
    return TestSupport::programDir() + QLatin1Char('/') + name;
}

// Replaces what an earlier test left under the same name. The QFile is closed when it goes out of
// scope at the return, so the bytes are on disk before an import opens the path.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = programFile(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// Counts the rows in a pool's table. A query that fails, as it does on a table that was never
// made, also counts as 0, so a result of 0 says that no rows are there and not that the table
// exists.
int rowCount(int poolId)
{
    QSqlQuery query(favDb);
    return query.exec(QStringLiteral("select count(*) from %1").arg(poolTableName(poolId))) && query.next()
        ? query.value(0).toInt()
        : 0;
}

// 根 (0) > 源 (1: 600000 with plan and trades) > 甲 (2: 000001 with a
// plan), 乙 (3: 300750 without a day); 根 > 目标 (4, empty).
QByteArray exchangeTree()
{
    // The ids matter to the tests: a pool's rows are in the table numbered by its id, so 目标 is
    // read from Folder4. Only 甲 has a description, which the tree round trip looks for after the
    // import.
    return treeXml(pool(0, QStringLiteral("根"),
                        pool(1, QStringLiteral("源"),
                             pool(2, QStringLiteral("甲"), {}, {{QStringLiteral("Desc"), QStringLiteral("甲说明")}})
                                 + pool(3, QStringLiteral("乙")))
                            + pool(4, QStringLiteral("目标"))));
}

// A snapshot of the whole tree's texts, depth first.
QStringList treeTexts(QTreeWidget *tree)
{
    // Each text gets one dot per level, so 甲 under 源 under 根 is "..甲". A node that moved to
    // another level changes the snapshot even when the texts and their order stay the same.
    QStringList out;
    // Held in a std::function because the lambda calls itself by name; it captures by reference,
    // so out and walk must outlive the calls, as they do here.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        out << QString(depth, QLatin1Char('.')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out;
}

// A tree file's records: the exported pool, then a chain of pools, each
// the only child of the one before, and a stock in the last when asked.
QVector<PoolTreeRecord> chainRecords(int pools, bool stockAtTheEnd)
{
    // The exported pool is the record at level 0 and is not part of the chain, so chainRecords(3,
    // true) gives five records at levels 0, 1, 2, 3 and 4, the last being the stock.
    QVector<PoolTreeRecord> records = {{0, false, QStringLiteral("导出"), {}, {}, {}, {}, {}}};
    for (int level = 1; level <= pools; ++level)
        records.append({level, false, QStringLiteral("层%1").arg(level), {}, {}, {}, {}, {}});
    if (stockAtTheEnd)
        records.append({pools + 1, true, QStringLiteral("2024-05-06 浦发银行"), QStringLiteral(""),
                        QStringLiteral("600000"), QStringLiteral("2024-05-06"), QStringLiteral("深"), QStringLiteral("")});
    return records;
}

// Counts the item itself, so a top-level item is at depth 1 and 目标, a child of 根, at depth 2. A
// null item gives 0.
int depthOf(const QTreeWidgetItem *item)
{
    int depth = 0;
    for (; item; item = item->parent())
        ++depth;
    return depth;
}

// Matches by name pattern only. A data folder that does not exist gives an empty list too, so an
// empty result has meaning only together with the checks on the loaded tree.
QStringList setAsideFiles()
{
    return QDir(TestSupport::programDir() + QStringLiteral("/data")).entryList({QStringLiteral("fav.xml.bad-*")});
}

} // namespace

// The formats alone: golden bytes, hostile data, block lines, days, CSV and
// pasted lines.
class PoolFilesTest : public QObject
{
    Q_OBJECT
private slots:
    // Pins the list format byte by byte, then reads the same bytes back.
    void listFileGolden()
    {
        // The plan is null and the trades are empty, so one record covers both ways a text without
        // characters can be written.
        const QByteArray bytes = poolListFileBytes({{QStringLiteral("2024-05-06"), QStringLiteral("600000"),
                                                      QString(), QStringLiteral("")}});
        // The header's length is spelled out as 0x20, 32 bytes for 16 characters, and mid(4) drops
        // the one utf16le worked out. A header of another length therefore fails here. After it
        // come the count of records and the four texts of each.
        const QByteArray expected = QByteArray::fromHex("20000000") + utf16le(kPoolListHeader).mid(4) + int32le(1)
            + utf16le(QStringLiteral("2024-05-06")) + utf16le(QStringLiteral("600000")) + kNullText
            + QByteArray::fromHex("00000000");
        QCOMPARE(bytes, expected);
        QCOMPARE(poolFileKind(bytes), PoolFileKind::List);

        QDataStream in(bytes);
        // Skips the header, 4 bytes of length and 32 of text, because the reader starts at the
        // count. The stream is left in Qt's default big-endian order, so the reader has to set
        // little-endian itself or the count 1 would read as 16777216.
        in.skipRawData(36);
        QVector<PoolListRecord> records;
        QVERIFY(readPoolListRecords(in, records));
        QCOMPARE(records.size(), 1);
        // Null must come back as null and empty as empty; the isNull() checks hold the two apart,
        // since comparing the strings would find them equal.
        QVERIFY(records[0].plan.isNull());
        QVERIFY(!records[0].trades.isNull() && records[0].trades.isEmpty());
    }

    void treeFileGolden()
    {
        // The fields are level, stock flag, name, desc, code, date, plan and trades. A pool has no
        // use for the last four and leaves them null, which the expected bytes below show as null
        // marks, not as empty texts.
        PoolTreeRecord pool{0, false, QStringLiteral("源"), QStringLiteral("说明"), {}, {}, {}, {}};
        PoolTreeRecord stock{1, true, QStringLiteral("2024-05-06 浦发银行"), QStringLiteral(""), QStringLiteral("600000"),
                             QStringLiteral("2024-05-06"), QStringLiteral("<b>突破</b>"),
                             QStringLiteral("b|2024-05-06 09:35|10.5|100")};
        const QByteArray bytes = poolTreeFileBytes({pool, stock});
        // The count takes in the exported pool at level 0, so one pool and one stock make 2.
        const QByteArray expected = utf16le(kPoolTreeHeader) + int32le(2)
            + treeRecordBytes(0, false, {pool.name, pool.desc, QString(), QString(), QString(), QString()})
            + treeRecordBytes(1, true, {stock.name, stock.desc, stock.code, stock.date, stock.plan, stock.trades});
        QCOMPARE(bytes, expected);
        // The tree header is 32 bytes long as well, which is why the tests below can skip the same
        // 36 bytes before the count.
        QCOMPARE(bytes.left(4), QByteArray::fromHex("20000000"));
        QCOMPARE(poolFileKind(bytes), PoolFileKind::TreeV2);
    }

    // A V1 file has no trades; a header of 16 bytes is never a known one.
    void kinds()
    {
        // Five texts follow the flag here, the last being the plan.
        const QByteArray v1 = utf16le(kPoolTreeV1Header) + int32le(1)
            + treeRecordBytes(1, true, {"x", "", "600000", "2024-05-06", "plan"});
        QCOMPARE(poolFileKind(v1), PoolFileKind::TreeV1);
        QDataStream in(v1);
        in.skipRawData(36);
        QVector<PoolTreeRecord> records;
        // The false tells the reader that records have no trades. With true it would look for a
        // sixth text behind the plan, where this file has already ended.
        QVERIFY(readPoolTreeRecords(in, false, records));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].plan, QStringLiteral("plan"));
        QVERIFY(records[0].trades.isEmpty());

        QCOMPARE(poolFileKind(utf16le(QStringLiteral("STRATEGY"))), PoolFileKind::Legacy); // h = 16
        // This one has the right length, 16 characters or 32 bytes, but another text: a header has
        // to match in both to be known.
        QCOMPARE(poolFileKind(utf16le(QStringLiteral("STRATEGY_LIST_V3"))), PoolFileKind::Legacy);
        // Three bytes cannot even hold the length in front of a header, so the kind must be
        // settled without reading past the end.
        QCOMPARE(poolFileKind(QByteArray::fromHex("200000")), PoolFileKind::Legacy);
    }

    // The old format has neither header nor count; its records run on to the end of the data. Each
    // is a time in seconds, the code as a number, the note's length in bytes and the note in
    // UTF-8.
    void legacy()
    {
        const QByteArray note = QStringLiteral("突破").toUtf8();
        // Built from local time, since the date that comes back is the local day. Ten in the
        // morning keeps the instant well away from both ends of it.
        const qint32 instant = qint32(QDateTime(QDate(2024, 5, 6), QTime(10, 0)).toSecsSinceEpoch());
        // The code 1 has to come back padded as "000001", and the note's length is 6 for two
        // characters, as UTF-8 takes three bytes for each. In the second record a time of 0 means
        // no date and a length below zero means no note; neither makes the file malformed.
        const QByteArray bytes = int32le(instant) + int32le(1) + int32le(note.size()) + note // 000001
            + int32le(0) + int32le(600000) + int32le(-5);                                      // no note
        QVector<LegacyPoolRecord> records;
        QVERIFY(readLegacyPoolRecords(bytes, records));
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].code, QStringLiteral("000001"));
        QCOMPARE(records[0].date, QStringLiteral("2024-05-06"));
        QCOMPARE(records[0].note, QStringLiteral("突破"));
        QCOMPARE(records[1].code, QStringLiteral("600000"));
        QVERIFY(records[1].date.isEmpty());
        QVERIFY(records[1].note.isEmpty());

        // Cut inside a record, or a note longer than the data: nothing.
        QVERIFY(!readLegacyPoolRecords(bytes.left(bytes.size() - 2), records));
        // The vector still held the two records of the good read, so this shows that a failed read
        // empties it rather than leaving old records for the caller to use.
        QVERIFY(records.isEmpty());
        // The note claims 1000 bytes where two are left.
        QVERIFY(!readLegacyPoolRecords(int32le(0) + int32le(1) + int32le(1000) + "ab", records));
    }

    // Counts and lengths that the data cannot hold are refused before any
    // record is read.
    void hostileStreams_data()
    {
        // A body starts at the count, without a header, because that is where both readers begin.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("tree");
        const QByteArray record = utf16le("2024-05-06") + utf16le("600000") + utf16le("") + utf16le("");
        // Claims 2147483647 records with the bytes of one. Room reserved by the count alone would
        // be far more than the data could fill.
        QTest::newRow("huge count") << int32le(0x7fffffff) + record << false;
        QTest::newRow("negative count") << int32le(-1) + record << false;
        // The length reads as 0x7ffffff0, or 2147483632. It is even, so only its size against the
        // bytes left can give it away.
        QTest::newRow("text longer than file") << int32le(1) + QByteArray::fromHex("f0ffff7f") + record << false;
        // Three bytes are no whole number of two-byte units, although that many bytes are present.
        QTest::newRow("odd text length") << int32le(1) + QByteArray::fromHex("03000000") + record << false;
        // A record is 48 bytes here, so the second one ends after 45. The first is whole, and must
        // still not be handed to the caller.
        QTest::newRow("cut mid-record") << int32le(2) + record + record.left(record.size() - 3) << false;
        QTest::newRow("tree huge count") << int32le(0x7fffffff) + treeRecordBytes(1, true, {"a", "", "600000", "", "", ""})
                                        << true;
        // Twenty bytes reach through the level, the flag, the name "a", the empty desc and the
        // code's length, and end after the first byte of the code itself.
        QTest::newRow("tree cut") << int32le(1) + treeRecordBytes(1, true, {"a", "", "600000", "", "", ""}).left(20)
                                  << true;
    }
    void hostileStreams()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, tree);
        QDataStream in(body);
        bool ok = true;
        if (tree) {
            QVector<PoolTreeRecord> records;
            // The true stands for the current format, with trades, as treeRecordBytes is given six
            // texts in these rows.
            ok = readPoolTreeRecords(in, true, records);
            QVERIFY(records.isEmpty());
        } else {
            QVector<PoolListRecord> records;
            ok = readPoolListRecords(in, records);
            QVERIFY(records.isEmpty());
        }
        QVERIFY(!ok);
    }

    // The pool levels a tree file makes below its target, as the import's
    // stack builds them.
    void treeDepth_data()
    {
        // One number stands for a whole record. Level 0 has no sign, so a stock at level 0 cannot
        // be written this way.
        QTest::addColumn<QVector<int>>("levels"); // negative: a stock at that level
        QTest::addColumn<int>("depth");
        QTest::newRow("stocks only") << QVector<int>{0, -1, -1} << 0;
        QTest::newRow("a chain of three") << QVector<int>{0, 1, 2, 3} << 3;
        // The 2 goes below the second of the two pools at level 1, and the last 1 comes back up;
        // the deepest point counts, not the last.
        QTest::newRow("siblings") << QVector<int>{0, 1, 1, 2, 1} << 2;
        // Level 5 finds pool 1 as the deepest open one and becomes its child, at depth 2; level 9
        // then goes into that one, at depth 3. The numbers in the file do not count, only the
        // nesting they lead to.
        QTest::newRow("a skipped level goes into the deepest pool") << QVector<int>{0, 1, 5, 9} << 3;
        // The stock sits one level below the second pool, yet adds nothing: depth counts pools.
        QTest::newRow("a stock below a chain") << QVector<int>{0, 1, 2, -3} << 2;
        // A second level 0 leads back to the target and makes no pool of its own, so the 1 after
        // it is again at depth 1. The stock's level of 5 has no effect on the result.
        QTest::newRow("the exported pool repeated") << QVector<int>{0, 1, 0, 1, -5} << 1;
    }
    void treeDepth()
    {
        QFETCH(QVector<int>, levels);
        QFETCH(int, depth);
        QVector<PoolTreeRecord> records;
        for (int level : levels)
            records.append({qAbs(level), level < 0, QStringLiteral("n"), {}, {}, {}, {}, {}});
        QCOMPARE(poolTreeRecordsDepth(records), depth);
    }

    // The reader takes a tree as deep as a pool may sit and no deeper.
    void treeReaderRefusesDepth()
    {
        // The limit, one past it, and a depth far beyond it. The stock at the end of the chain
        // lies a level below the last pool and must not make the first case fail.
        for (const int pools : {kMaxPoolDepth, kMaxPoolDepth + 1, 10000}) {
            const QByteArray bytes = poolTreeFileBytes(chainRecords(pools, true));
            QDataStream in(bytes);
            in.skipRawData(36);
            QVector<PoolTreeRecord> records;
            QCOMPARE(readPoolTreeRecords(in, true, records), pools <= kMaxPoolDepth);
            // An accepted chain gives pools + 2 records, for the exported pool and the stock; a
            // refused one gives none, not the levels up to the limit.
            QCOMPARE(records.size(), pools <= kMaxPoolDepth ? pools + 2 : 0);
        }
    }

    void blockLines_data()
    {
        // A line is a market digit and a six-digit code, and the two have to agree: 1 goes with a
        // code that starts with 6, 0 with one that starts with 0 or 3. An empty expected code
        // means that the line is refused.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("code");
        QTest::newRow("sh") << "1600000" << "600000";
        QTest::newRow("1 with 0") << "1000001" << "";
        QTest::newRow("0 with 6") << "0600000" << "";
        QTest::newRow("chinext") << "0300750" << "300750";
        QTest::newRow("sz") << "0000001" << "000001";
        // Blanks are dropped inside the line as well as at its ends.
        QTest::newRow("blanks") << "  0 000001 " << "000001";
        QTest::newRow("market 2") << "2600000" << "";
        // Six characters are left once the market digit is counted in, one too few.
        QTest::newRow("short") << "160000" << "";
        QTest::newRow("empty") << "" << "";
    }
    void blockLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, code);
        QCOMPARE(codeFromTdxBlockLine(line), code);
        // An accepted line has to come out again when its code is written, which ties the market
        // digit of the writer to the one the reader accepts. Blanks are removed first because the
        // writer puts none in.
        if (!code.isEmpty())
            QCOMPARE(tacticBlockLine(code), line.trimmed().remove(QLatin1Char(' ')));
    }

    void poolNameDays_data()
    {
        // A row that expects 2030-01-02 says that the name gave no date, since that is the day the
        // clock is pinned to.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("day");
        // A date with dashes is taken when it is the whole name, as in the row "whole", but not
        // with text behind it. Eight digits in a row, as in the next row, are found beside other
        // text.
        QTest::newRow("date then text") << "2024-05-06战法" << "2030-01-02";
        QTest::newRow("digits in text") << "选股20240506" << "2024-05-06";
        QTest::newRow("slashes") << "2024/5/6" << "2024-05-06";
        QTest::newRow("whole") << "2024-05-06" << "2024-05-06";
        // The seven digits of 2024123 are read as month 12 and day 3, not as January 23.
        QTest::newRow("seven digits") << "池2024123" << "2024-12-03";
        // Eight digits, but month 13 and day 99 make no date, so the current day is used instead.
        QTest::newRow("invalid digits") << "20241399" << "2030-01-02";
        QTest::newRow("no date") << "战法" << "2030-01-02";
    }
    void poolNameDays()
    {
        QFETCH(QString, name);
        QFETCH(QString, day);
        // Has to come before the call: the day for a name without a date is read from the clock.
        Clock::pin(QDateTime(QDate(2030, 1, 2), QTime(10, 0)));
        QCOMPARE(dateFromPoolName(name), day);
        Clock::pin(QDateTime());
    }

    void csv()
    {
        // The file opens with the UTF-8 byte order mark EF BB BF, followed by the line of column
        // names.
        QCOMPARE(csvFileStart(), QByteArray("\xEF\xBB\xBF") + QStringLiteral("日期,代码,股票名,战法说明\n").toUtf8());
        // The code is written as ="000001", which makes a spreadsheet keep the leading zeros. In
        // the plan a comma becomes the full-width ，, and each line break character becomes a blank
        // of its own: \n gives one and \r\n gives two.
        QCOMPARE(csvLine("2024-05-06", "000001", "平安银行", "=a,b\nc\r\nd"),
                 QStringLiteral("2024-05-06,=\"000001\",平安银行,'=a，b c  d\n").toUtf8());
        // An empty date leaves an empty first cell with its comma, so the columns stay in place. A
        // cell that begins with - or @ gets the leading apostrophe too.
        QCOMPARE(csvLine("", "600000", "-x,y", "@SUM(A1)"),
                 QStringLiteral(",=\"600000\",'-x，y,'@SUM(A1)\n").toUtf8());
        // A plus sign and a tab at the start are marked in the same way; the tab itself is kept
        // behind the apostrophe.
        QCOMPARE(csvLine("2024-05-06", "600000", "+1", "\tx"),
                 QStringLiteral("2024-05-06,=\"600000\",'+1,'\tx\n").toUtf8());
        // Every cell is inert: a spreadsheet runs none of them, and no line
        // break or comma in one makes another cell.
        QCOMPARE(csvLine("=cmd|' /C calc'!A0", "600000", "浦发银行", "首板"),
                 QStringLiteral("'=cmd|' /C calc'!A0,=\"600000\",浦发银行,首板\n").toUtf8());
        QCOMPARE(csvLine("2024-05-06", "600000", "浦发银行", "首板"),
                 QStringLiteral("2024-05-06,=\"600000\",浦发银行,首板\n").toUtf8());
        // A code that is no code is not wrapped as ="…" but marked as text. In the name the =
        // comes after a line break, which turns into a blank, so it no longer starts a cell and
        // needs no mark; a quote in front of = does get one.
        QCOMPARE(csvLine("2024-05-06", "=1+2", "x\n=HYPERLINK(\"h\")", "\"=1+1\""),
                 QStringLiteral("2024-05-06,'=1+2,x =HYPERLINK(\"h\"),'\"=1+1\"\n").toUtf8());
        // A leaf's text holds the day or a label in front of the name, and what follows the blank
        // is the name. The next case has a label but no blank, and stays whole.
        QCOMPARE(csvStockName(QStringLiteral("2024-05-06 平安银行")), QStringLiteral("平安银行"));
        QCOMPARE(csvStockName(QStringLiteral("对标：平安银行")), QStringLiteral("对标：平安银行"));
        QCOMPARE(csvStockName(QStringLiteral("a:b: 平安")), QStringLiteral("平安"));
    }

    void pastedLines_data()
    {
        // The column is a cell's index from 0, so 2 means the third cell and 4 the fifth.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("note");
        QTest::newRow("年月日") << "2024年5月6日\t600000\t突破" << 2 << true << "2024-05-06" << "600000" << "突破";
        // Days of one digit are padded to two, and blanks around the note are dropped.
        QTest::newRow("slashes") << "2024/5/6\t000001\t 回踩 " << 2 << true << "2024-05-06" << "000001" << "回踩";
        QTest::newRow("dashes") << "2024-05-06\t300750\tx" << 2 << true << "2024-05-06" << "300750" << "x";
        QTest::newRow("column 5") << "2024-05-06\t600000\ta\tb\tfive" << 4 << true << "2024-05-06" << "600000"
                                  << "five";
        // A line too short for the note column is still accepted, with an empty note.
        QTest::newRow("column 5 missing") << "2024-05-06\t600000\t突破" << 4 << true << "2024-05-06" << "600000"
                                          << "";
        // The date and the code are found behind the empty cell, but the note's column is counted
        // from the start of the line, empty cell included. Index 2 is therefore the code, which
        // becomes the note.
        QTest::newRow("leading empty cell") << "\t2024-05-06\t600000" << 2 << true << "2024-05-06" << "600000"
                                            << "600000";
        QTest::newRow("bse code") << "2024-05-06\t830000\tx" << 2 << false << "" << "" << "";
        // A date without separators is refused here, although a pool's name may hold one.
        QTest::newRow("eight digits") << "20240506\t600000\tx" << 2 << false << "" << "" << "";
        QTest::newRow("no such day") << "2024年2月30日\t600000\tx" << 2 << false << "" << "" << "";
    }
    void pastedLines()
    {
        QFETCH(QString, line);
        QFETCH(int, column);
        QFETCH(bool, ok);
        ExcelPasteRow row;
        // The row has meaning only after a true result, so refused lines end here and their
        // remaining columns stay empty.
        QCOMPARE(parseExcelPasteLine(line, column, row), ok);
        if (!ok)
            return;
        QFETCH(QString, date);
        QFETCH(QString, code);
        QFETCH(QString, note);
        QCOMPARE(row.date, date);
        QCOMPARE(row.code, code);
        QCOMPARE(row.note, note);
    }

    void saveSuffix()
    {
        // With two patterns in the filter the second decides, ahead of the default "ebk".
        QCOMPARE(withSaveSuffix("/a/b", "通达信板块文件 (*.ebk *.blk)", "ebk"), QStringLiteral("/a/b.blk"));
        QCOMPARE(withSaveSuffix("/a/b", "EBK文件 (*.ebk)", "ebk"), QStringLiteral("/a/b.ebk"));
        // Without a filter the default is used, with the blanks around it dropped.
        QCOMPARE(withSaveSuffix("/a/b", "", " ebk "), QStringLiteral("/a/b.ebk"));
        // A suffix the user typed stays, even when the filter names another.
        QCOMPARE(withSaveSuffix("/a/b.txt", "EBK文件 (*.ebk)", "ebk"), QStringLiteral("/a/b.txt"));
        // The pattern *.* names no suffix, and with an empty default there is nothing to add.
        QCOMPARE(withSaveSuffix("/a/b", "所有文件 (*.*)", ""), QStringLiteral("/a/b"));
    }
};

// The entries on a tree and store.
class PoolExchangeTest : public QObject
{
    Q_OBJECT
private slots:
    // Gives each test the same tree, store and stock names. The order counts: old files go first,
    // the stock database exists before it is opened, the tree file is written before a test makes
    // its FavHost, and the store is open before rows are added.
    void init()
    {
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        StockDbFixture::create(TestSupport::programDir());
        StockSqlMng().openDatabase();
        // List and block files hold codes without names, yet their imports make leaves with names,
        // so the stock data has to be loaded first.
        fillStockMap();
        writeTreeFile(exchangeTree());
        QVERIFY(openStore());
        // The two days of this row differ. A list file carries one day per stock, and after the
        // list round trip both day columns hold 2024-05-06.
        addRow(1, {"600000", "浦发银行", "2024-05-01", "2024-05-06", "b|2024-05-06 09:35|10.5|100", "<b>突破</b>", 1, {}});
        addRow(2, {"000001", "平安银行", "2024-05-07", "2024-05-07", {}, "回踩", 1, {}});
        // A stock without a day, shown as "对标：宁德时代" where the others show a day. It keeps that
        // case in each export and import of the whole pool.
        addRow(3, {"300750", "宁德时代", "", "", {}, {}, 1, {}});
    }
    void cleanup()
    {
        // The item belonged to the tree of the test's host, which is gone by now, so the global
        // must not keep pointing to it.
        tacticPoolItem = nullptr;
        // Closed before the next init() removes the store file and makes the stock database anew.
        closeFavDatabase();
        StockSqlMng::closeDatabase();
        stockMap.clear();
    }

    // A list file flattens every depth into the target; again adds nothing.
    void listRoundTrip()
    {
        FavHost host;
        ScriptedPrompts prompts;
        tacticPoolItem = find(host.tree, QStringLiteral("源"));
        const QString path = programFile(QStringLiteral("源"));
        // Queued without a suffix; the export adds .dat, and the message has to show the full
        // name.
        prompts.queuePath(path);
        host.tree->exportPoolList(tacticPoolItem);
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示:策略池<<源>>共导出3只股票到文件：\n") + path + ".dat");
        const QByteArray bytes = readFile(path + ".dat");
        QCOMPARE(poolFileKind(bytes), PoolFileKind::List);

        auto *target = find(host.tree, QStringLiteral("目标"));
        tacticPoolItem = target;
        // The second round meets the same codes on the same days in the target and must add none
        // of them.
        for (int round = 0; round < 2; ++round) {
            prompts.queuePath(path + ".dat");
            host.tree->importStrategyFile();
        }
        const QStringList texts = messages(prompts);
        // The export's message comes before these two, so only the last two are compared.
        QCOMPARE(texts.mid(texts.size() - 2),
                 QStringList({"完成:成功导入3条股票记录", "完成:成功导入0条股票记录"}));
        QCOMPARE(childTexts(target), QStringList({"2024-05-06 浦发银行", "2024-05-07 平安银行", "对标：宁德时代"}));
        QSqlQuery row(favDb);
        // Folder4 is the table of 目标, so this row was written by the import and is not the one the
        // export read.
        QVERIFY(row.exec("select startday,endday,trades,plan,foldername from Folder4 where code='600000'") && row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("2024-05-06"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("2024-05-06"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("b|2024-05-06 09:35|10.5|100"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("<b>突破</b>"));
        // The folder name is the target's path from the root, not the one of the pool the stock
        // came from.
        QCOMPARE(row.value(4).toString(), QStringLiteral("根/目标"));
        QVERIFY(QString::fromUtf8(readFile(treeFile())).contains(QStringLiteral("目标")));
    }

    // A tree file recreates the sub-pools under the target; the exported
    // pool's own stocks land in the target itself. Again: the sub-pools
    // come again, the target's own stock does not.
    void treeRoundTrip()
    {
        FavHost host;
        ScriptedPrompts prompts;
        tacticPoolItem = find(host.tree, QStringLiteral("源"));
        const QString path = programFile(QStringLiteral("tree"));
        prompts.queuePath(path);
        host.tree->exportPoolTree(tacticPoolItem);
        // The three pools are 源, 甲 and 乙. The import below counts two, because the exported pool
        // becomes no pool of its own.
        QCOMPARE(messages(prompts).last(),
                 QStringLiteral("提示:策略池<<源>>导出完成，包含3个策略池节点和3只股票，保存到：\n") + path + ".st");

        auto *target = find(host.tree, QStringLiteral("目标"));
        tacticPoolItem = target;
        prompts.queuePath(path + ".st");
        host.tree->importStrategyFile();
        QCOMPARE(messages(prompts).last(), QStringLiteral("完成:成功导入2个策略池节点和3只股票"));
        QCOMPARE(childTexts(target), QStringList({"2024-05-06 浦发银行", "甲", "乙"}));
        // The target's own stock is child 0, so the first new pool is child 1. Its id is new,
        // which is why the table name below is taken from the node.
        auto *sub = treeNode(target->child(1));
        QCOMPARE(sub->desc, QStringLiteral("甲说明"));
        QCOMPARE(childTexts(sub), QStringList({"2024-05-07 平安银行"}));
        QCOMPARE(childTexts(target->child(2)), QStringList({"对标：宁德时代"}));
        QSqlQuery row(favDb);
        QVERIFY(row.exec(QStringLiteral("select plan,foldername from %1").arg(poolTableName(sub->id))) && row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("回踩"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("根/目标/甲"));

        prompts.queuePath(path + ".st");
        host.tree->importStrategyFile();
        // 600000 is already in the target under the same day and is passed over. The other two go
        // into pools that were just made and are empty, so they count again.
        QCOMPARE(messages(prompts).last(), QStringLiteral("完成:成功导入2个策略池节点和2只股票"));
        // The file now holds 甲 three times: the one under 源 and the two that were imported.
        QCOMPARE(childTexts(target), QStringList({"2024-05-06 浦发银行", "甲", "乙", "甲", "乙"}));
        // The new pools survive a restart.
        QVERIFY(QString::fromUtf8(readFile(treeFile())).count(QStringLiteral("Name=\"甲\"")) == 3);
    }

    // Levels: a level-3 record after a level-1 pool goes into that pool; a
    // V1 file reads with empty trades.
    void treeLevels()
    {
        // The count covers all four records, the exported pool P too. There is no level 2, so the
        // stock at level 3 has to find its pool among those already open.
        const QByteArray bytes = utf16le(kPoolTreeV1Header) + int32le(4)
            + treeRecordBytes(0, false, {"P", "", QString(), QString(), QString()})
            + treeRecordBytes(1, false, {"L1", "d", QString(), QString(), QString()})
            + treeRecordBytes(3, true, {"x", "", "600000", "2024-05-06", "深"})
            + treeRecordBytes(1, true, {"y", "", "000001", "2024-05-06", ""});
        const QString path = writeFile(QStringLiteral("v1.st"), bytes);
        FavHost host;
        ScriptedPrompts prompts;
        auto *target = find(host.tree, QStringLiteral("目标"));
        tacticPoolItem = target;
        prompts.queuePath(path);
        host.tree->importStrategyFile();
        QCOMPARE(messages(prompts), QStringList({"完成:成功导入1个策略池节点和2只股票"}));
        // The stock at level 1 comes after the pool L1 but belongs beside it, so it lands in the
        // target.
        QCOMPARE(childTexts(target), QStringList({"L1", "2024-05-06 平安银行"}));
        QCOMPARE(childTexts(target->child(0)), QStringList({"2024-05-06 浦发银行"}));
        QSqlQuery row(favDb);
        QVERIFY(row.exec(QStringLiteral("select trades,plan from %1").arg(poolTableName(treeNode(target->child(0))->id)))
                && row.next());
        // A null and an empty string compare as equal here, so this asks only that no trades were
        // stored.
        QCOMPARE(row.value(0).toString(), QString());
        QCOMPARE(row.value(1).toString(), QStringLiteral("深"));
    }

    // Another user's list or tree file: a date that is no day is not taken
    // (it would reach the CSV export as a formula); a real day and none are.
    void importsTakeDaysOnly()
    {
        const QString formula = QStringLiteral("=cmd|' /C calc'!A0");
        // Of the four records, the text and 30 February are dropped, while the real day and the
        // empty one are taken, which makes the 2 in the first message.
        const QString listPath = writeFile(QStringLiteral("days.dat"),
                                           poolListFileBytes({{formula, QStringLiteral("600000"), "首板", ""},
                                                              {"2024-02-30", QStringLiteral("000001"), "", ""},
                                                              {"2024-05-06", QStringLiteral("300750"), "", ""},
                                                              {"", QStringLiteral("000001"), "", ""}}));
        const QString treePath = writeFile(
            QStringLiteral("days.st"),
            poolTreeFileBytes({{0, false, "P", "", {}, {}, {}, {}},
                               {1, true, "x", "", "600000", formula, "", ""},
                               {1, true, "y", "", "000001", "2024-05-07", "", ""}}));
        FavHost host;
        ScriptedPrompts prompts;
        auto *target = find(host.tree, QStringLiteral("目标"));
        tacticPoolItem = target;
        prompts.queuePath(listPath);
        host.tree->importStrategyFile();
        prompts.queuePath(treePath);
        host.tree->importStrategyFile();
        QCOMPARE(messages(prompts), QStringList({"完成:成功导入2条股票记录", "完成:成功导入0个策略池节点和1只股票"}));
        // 000001 is there twice, once without a day and once with one: the day is part of what
        // makes a stock a repeat.
        QCOMPARE(childTexts(target), QStringList({"2024-05-06 宁德时代", "对标：平安银行", "2024-05-07 平安银行"}));

        prompts.queuePath(programFile(QStringLiteral("days")));
        host.tree->exportCsv(target);
        const QByteArray csv = readFile(programFile(QStringLiteral("days.csv")));
        // Looks for the text at any place in the file, so it must not be there even behind an
        // apostrophe.
        QVERIFY2(!csv.contains("=cmd"), csv.constData());
        // A file that is empty would pass the check above; this one needs a row that was really
        // exported.
        QVERIFY(csv.contains("2024-05-06,=\"300750\""));
    }

    // A headerless list goes through the pending add; unknown codes count.
    void legacyImport()
    {
        // Two records of twelve bytes, each with time 0 and no note. The first is code 1, written
        // 000001; the second is a code the stock data does not know.
        const QByteArray bytes = int32le(0) + int32le(1) + int32le(0) + int32le(0) + int32le(999998) + int32le(0);
        const QString path = writeFile(QStringLiteral("old.dat"), bytes);
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->poolPickedInTree = true;
        auto *target = find(host.tree, QStringLiteral("目标"));
        tacticPoolItem = target;
        prompts.queuePath(path);
        host.tree->importStrategyFile();
        // The message counts decoded records, not added stocks: it says 2 while the target gets
        // one leaf.
        QCOMPARE(messages(prompts), QStringList({"完成:成功解码2条股票记录"}));
        QCOMPARE(childTexts(target), QStringList({"对标：平安银行"}));
    }

    // Damaged files: one message, the tree, the store and fav.xml as they
    // were.
    void hostileFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray record = utf16le("2024-05-06") + utf16le("600000") + utf16le("") + utf16le("");
        const QByteArray list = utf16le(kPoolListHeader);
        const QByteArray tree = utf16le(kPoolTreeHeader);
        // The pool and the stock inside it form a good start for the cut tree file. An import that
        // built nodes while still reading would leave 新 behind.
        const QByteArray pool = treeRecordBytes(1, false, {"新", "", QString(), QString(), QString(), QString()});
        const QByteArray stock = treeRecordBytes(2, true, {"x", "", "600000", "2024-05-06", "", ""});
        QTest::newRow("count 2^31-1") << list + int32le(0x7fffffff) + record;
        // The length reads as 0x7fffff00, or 2147483392: even, but far beyond the end of the file.
        QTest::newRow("text beyond file") << list + int32le(1) + QByteArray::fromHex("00ffff7f") + record;
        // Ten bytes of the second record are its first length and three characters of the date.
        QTest::newRow("list cut mid-record") << list + int32le(2) + record + record.left(10);
        // Nine bytes hold the second stock's level, flag and name length, and stop before the
        // name.
        QTest::newRow("tree cut mid-record") << tree + int32le(3) + pool + stock + stock.left(9);
        // Without a known header the bytes are read as legacy records, where the note claims 10
        // bytes and has 3.
        QTest::newRow("legacy cut") << int32le(0) + int32le(600000) + int32le(10) + "abc";
    }
    void hostileFiles()
    {
        QFETCH(QByteArray, bytes);
        // One file name does for list, tree and legacy rows, since poolFileKind goes by the bytes.
        const QString path = writeFile(QStringLiteral("bad.st"), bytes);
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->poolPickedInTree = true;
        tacticPoolItem = find(host.tree, QStringLiteral("目标"));
        // Both snapshots are taken after the host has loaded the tree, so a difference can come
        // only from the import.
        const QStringList before = treeTexts(host.tree);
        const QByteArray xmlBefore = readFile(treeFile());
        prompts.queuePath(path);
        host.tree->importStrategyFile();
        QCOMPARE(messages(prompts), QStringList({"错误:文件格式错误"}));
        QCOMPARE(treeTexts(host.tree), before);
        QCOMPARE(readFile(treeFile()), xmlBefore);
        QCOMPARE(rowCount(4), 0);
    }

    // A tree file nested past any real tree (the reported one: 10,000
    // levels) is refused whole, as any malformed file, before anything
    // changes; the tree, fav.xml and the store stay as they were. A crash
    // is a failed row: each row runs in a child with a 1 MB stack, as a
    // Windows program has. The controls, at a real depth and at the deepest
    // place a pool may sit, import, are saved and read back after a restart.
    void deepTreeFile_data()
    {
        QTest::addColumn<int>("pools");
        QTest::addColumn<QString>("message");
        const QString malformed = QStringLiteral("错误:文件格式错误");
        QTest::newRow("10000 levels") << 10000 << malformed;
        // The reader refuses this file by itself. The row after it can be read, but below 目标 its
        // last pool would be at 2 + kMaxPoolDepth - 1, one past the limit, so the import refuses
        // it with a message of its own.
        QTest::newRow("one past the limit") << kMaxPoolDepth + 1 << malformed;
        // 目标 sits at depth 2.
        QTest::newRow("fits alone, too deep below the target")
            << kMaxPoolDepth - 1
            << QStringLiteral("错误:导入失败：导入后策略池将超过%1层，未导入任何记录").arg(kMaxPoolDepth);
        QTest::newRow("control at a real depth") << 5 << QStringLiteral("完成:成功导入5个策略池节点和1只股票");
        // 目标 at depth 2 and kMaxPoolDepth - 2 levels below it put the last pool exactly at the
        // limit.
        QTest::newRow("control at the limit")
            << kMaxPoolDepth - 2 << QStringLiteral("完成:成功导入%1个策略池节点和1只股票").arg(kMaxPoolDepth - 2);
    }
    void deepTreeFile()
    {
        // The first run only starts the row again in a child process, with a stack of 1024 KB, and
        // reports how that ended. In the child inChildRun() is true and the real test follows.
        // Without the return the parent would run the import on its own stack as well.
        if (!inChildRun()) {
            const ChildRun run = runRowInChild(this, 1024);
            QVERIFY2(run.passed, run.output.constData());
            return;
        }
        QFETCH(int, pools);
        QFETCH(QString, message);
        const QString path = writeFile(QStringLiteral("deep.st"), poolTreeFileBytes(chainRecords(pools, true)));
        // The expected message also says which half of the test applies: one that starts with 完成
        // belongs to a row that must import.
        const bool imports = message.startsWith(QStringLiteral("完成"));
        const QString deepest = QStringLiteral("层%1").arg(pools);
        {
            // The host lives in an inner block because it saves the tree at its end, and that has
            // to happen before the second host reads the file.
            FavHost host;
            ScriptedPrompts prompts;
            tacticPoolItem = find(host.tree, QStringLiteral("目标"));
            const QStringList before = treeTexts(host.tree);
            const QByteArray xmlBefore = readFile(treeFile());
            prompts.queuePath(path);
            host.tree->importStrategyFile();
            QCOMPARE(messages(prompts), QStringList{message});
            if (!imports) {
                QCOMPARE(treeTexts(host.tree), before);
                QCOMPARE(readFile(treeFile()), xmlBefore);
                QCOMPARE(rowCount(4), 0);
                return;
            }
            auto *bottom = find(host.tree, deepest);
            QVERIFY(bottom);
            // The last pool has all the levels of the chain above it, and 目标 and 根 above those.
            QCOMPARE(depthOf(bottom), 2 + pools);
            QCOMPARE(childTexts(bottom), QStringList{QStringLiteral("2024-05-06 浦发银行")});
            // Cleared before the host goes, as the second host must not start with a pointer into
            // the first one's tree.
            tacticPoolItem = nullptr;
        }
        // The tree the host saved at its end is read at the next start.
        ScriptedPrompts prompts;
        // Made after the prompts, so a message shown while the tree is loaded would be recorded
        // and fail the next check.
        FavHost again;
        QVERIFY(prompts.calls().isEmpty());
        QVERIFY(setAsideFiles().isEmpty());
        auto *bottom = find(again.tree, deepest);
        QVERIFY(bottom);
        QCOMPARE(depthOf(bottom), 2 + pools);
        QCOMPARE(childTexts(bottom), QStringList{QStringLiteral("2024-05-06 浦发银行")});
        QSqlQuery row(favDb);
        // The id comes from the tree that was read back, so the row is found only if the file kept
        // the id the import had given the pool.
        QVERIFY(row.exec(QStringLiteral("select plan from %1").arg(poolTableName(treeNode(bottom)->id))) && row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("深"));
    }

    // A store failure in the middle of a tree import leaves nothing behind.
    // Another user's tree file: names XML cannot hold arrive cleaned, and
    // the new pools take the smallest free ids, past a table left behind.
    void treeImportCleansNamesAndTakesFreeIds()
    {
        FavHost host;
        ScriptedPrompts prompts;
        // Makes table 6 without a pool in the tree that uses it. With ids 0 to 4 taken, the free
        // ones are 5, 7 and 8.
        QVERIFY(Favorites::ensurePoolTable(favDb, poolTableName(6)));
        // U+FFFF and U+0001 are both outside what XML 1.0 allows in a document.
        const QString bad = QString(QChar(0xFFFF)) + QChar(0x01);
        // Each of the two characters is replaced by one replacement character, so the name keeps
        // its length.
        const QString shown = QString(2, QChar(QChar::ReplacementCharacter));
        // Ids are given in the order of the records: 甲 gets 5, its child 丁 gets 7 and 丙 gets 8.
        const QVector<PoolTreeRecord> records = {
            {0, false, QStringLiteral("导出"), {}, {}, {}, {}, {}},
            {1, false, QStringLiteral("甲") + bad, QStringLiteral("说明") + bad, {}, {}, {}, {}},
            {2, false, QStringLiteral("丁"), {}, {}, {}, {}, {}},
            {1, false, QStringLiteral("丙"), {}, {}, {}, {}, {}},
        };
        const QString path = writeFile(QStringLiteral("bad.st"), poolTreeFileBytes(records));
        tacticPoolItem = find(host.tree, QStringLiteral("目标"));
        prompts.queuePath(path);
        host.tree->importStrategyFile();
        QCOMPARE(messages(prompts).last(), QStringLiteral("完成:成功导入3个策略池节点和0只股票"));
        auto *first = find(host.tree, QStringLiteral("甲") + shown);
        QVERIFY(first);
        QCOMPARE(first->name, QStringLiteral("甲") + shown);
        QCOMPARE(first->desc, QStringLiteral("说明") + shown);
        QCOMPARE(first->id, 5);
        QCOMPARE(childTexts(first), QStringList{QStringLiteral("丁")});
        // 6 is passed over because its table is still in the store; rows left there would
        // otherwise turn up in the new pool.
        QCOMPARE(find(host.tree, QStringLiteral("丁"))->id, 7);
        QCOMPARE(find(host.tree, QStringLiteral("丙"))->id, 8);
        // The file written is one the next start reads.
        QDomDocument doc;
        // A raw U+0001 in the name or the description would make the parser give up here.
        QVERIFY(doc.setContent(readFile(treeFile())));
    }

    void treeImportRollsBack()
    {
        FavHost host;
        ScriptedPrompts prompts;
        tacticPoolItem = find(host.tree, QStringLiteral("源"));
        const QString path = programFile(QStringLiteral("t.st"));
        prompts.queuePath(path);
        host.tree->exportPoolTree(tacticPoolItem);
        auto *target = find(host.tree, QStringLiteral("目标"));
        tacticPoolItem = target;
        // The target's own table refuses inserts.
        QVERIFY(Favorites::ensurePoolTable(favDb, "Folder4"));
        QSqlQuery trigger(favDb);
        // The trigger needs the table to exist already. It aborts each insert into Folder4, so the
        // import fails on the target's own stock, the one record of this file that goes into that
        // table.
        QVERIFY(trigger.exec("create trigger refuse before insert on Folder4 begin select raise(abort,'no'); end"));
        const QStringList before = treeTexts(host.tree);
        prompts.queuePath(path);
        host.tree->importStrategyFile();
        QCOMPARE(messages(prompts).last(), QStringLiteral("错误:导入失败：写入策略池数据库失败，未导入任何记录"));
        QCOMPARE(treeTexts(host.tree), before);
        // SQLite undoes a "create table" together with the rest of its transaction, so tables made
        // for the new pools must be gone as well as their rows.
        QSqlQuery tables(favDb);
        QVERIFY(tables.exec("select count(*) from sqlite_master where type='table' and name like 'Folder%'")
                && tables.next());
        // The four are the three pool tables that init() filled and the Folder4 made above.
        QCOMPARE(tables.value(0).toInt(), 4);
    }

    // Every entry without a current pool, and every import into a root
    // pool: its message, no file box, nothing written.
    void guards()
    {
        FavHost host;
        const QByteArray xmlBefore = readFile(treeFile());
        // The exports are handed the pool as an argument and the imports read the global, so
        // setting tacticPoolItem before the call reaches both kinds.
        const QList<std::pair<const char *, std::function<void(Favorites *)>>> entries = {
            {"list", [](Favorites *t) { t->exportPoolList(tacticPoolItem); }},
            {"tree", [](Favorites *t) { t->exportPoolTree(tacticPoolItem); }},
            {"csv", [](Favorites *t) { t->exportCsv(tacticPoolItem); }},
            {"import", [](Favorites *t) { t->importStrategyFile(); }},
            {"block", [](Favorites *t) { t->importTdxBlock(); }},
            {"paste", [](Favorites *t) { t->importExcelPaste(); }},
        };
        for (const auto &[name, run] : entries) {
            // Only imports are tried with the root pool; for exports the root case is skipped
            // below, as this refusal is for imports.
            const bool isImport = QByteArray(name) == "import" || QByteArray(name) == "block"
                || QByteArray(name) == "paste";
            for (bool root : {false, true}) {
                if (root && !isImport)
                    continue;
                // New for each pass, so that the count of calls below covers this one entry.
                ScriptedPrompts prompts;
                tacticPoolItem = root ? find(host.tree, QStringLiteral("根")) : nullptr;
                run(host.tree);
                const QString expected = root ? QStringLiteral("提示:根节点不能创建战法！")
                    : isImport ? QStringLiteral("提示:请选择策略池节点后再导入")
                               : QStringLiteral("提示:请选择策略池节点后再导出");
                QVERIFY2(messages(prompts) == QStringList({expected}), name);
                // Counts calls of each kind, not only messages: one call means that no file box
                // was opened beside the message.
                QVERIFY2(prompts.calls().size() == 1, name);
            }
        }
        ScriptedPrompts prompts;
        // Block export goes by the tree's current item. tacticPoolItem still points to 根 from the
        // last pass, and the message shows that it is not used instead.
        host.tree->setCurrentItem(nullptr);
        host.tree->exportTdxBlock();
        QCOMPARE(messages(prompts), QStringList({"错误:请选择一个策略池节点进行导出！"}));
        QCOMPARE(readFile(treeFile()), xmlBefore);
        QCOMPARE(rowCount(0), 0);
    }

    // Block export: own stocks only, CRLF, the name cleaned of "\" too.
    void blockExport()
    {
        // Added before the host is made, since the tree file names only pools and the leaves come
        // from the store's rows. With the row from init() the pool then holds three stocks.
        addRow(2, {"600000", "浦发银行", "2024-05-07", "2024-05-07", {}, {}, 2, {}});
        addRow(2, {"300750", "宁德时代", "2024-05-07", "2024-05-07", {}, {}, 3, {}});
        FavHost host;
        ScriptedPrompts prompts;
        auto *pool = find(host.tree, QStringLiteral("甲"));
        // The name holds two dots and both kinds of slash. Left as it is, the proposed file name
        // would lead out of the folder.
        pool->name = QStringLiteral("..\\a/b");
        host.tree->setCurrentItem(pool);
        const QString path = programFile(QStringLiteral("out"));
        prompts.queuePath(path);
        host.tree->exportTdxBlock();
        const auto saves = prompts.calls(ScriptedPrompts::SaveFileCall);
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0].initial, QDir::currentPath() + QStringLiteral("/.._a_b"));
        // Lines follow the order of the stocks, each with its market digit in front, 1 for 600000
        // and 0 for the other two, and the last line ends with CRLF too.
        QCOMPARE(readFile(path + ".ebk"), QByteArray("0000001\r\n1600000\r\n0300750\r\n"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("完成:成功导出3只股票到文件:\n") + path + ".ebk");
    }

    // A stock the pool holds on two days is one line of the block.
    void blockExportWritesAStockOnce()
    {
        // The pool now holds 000001 on two days with 600000 between them. Its line comes at the
        // place of the first, and the message counts the two lines written, not the three rows.
        addRow(2, {"600000", "浦发银行", "2024-05-08", "2024-05-08", {}, {}, 2, {}});
        addRow(2, {"000001", "平安银行", "2024-05-09", "2024-05-09", {}, {}, 3, {}});
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("甲")));
        const QString path = programFile(QStringLiteral("twice"));
        prompts.queuePath(path);
        host.tree->exportTdxBlock();
        QCOMPARE(readFile(path + ".ebk"), QByteArray("0000001\r\n1600000\r\n"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("完成:成功导出2只股票到文件:\n") + path + ".ebk");
    }

    // An export over a file the user picked, on a full disk: the old file
    // stays whole and the message says why.
    void fullDiskKeepsTheExportedFile_data()
    {
        // The enum travels as an int through the data table and is turned back before use. Four
        // kinds of file and two ways of running full make eight rows.
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"list", "tree", "csv", "block"}) {
            QTest::addRow("%s, size limit", kind) << int(TestSupport::DiskFull::SizeLimit) << QString::fromLatin1(kind);
            QTest::addRow("%s, full tmpfs", kind) << int(TestSupport::DiskFull::Tmpfs) << QString::fromLatin1(kind);
        }
    }
    void fullDiskKeepsTheExportedFile()
    {
        QFETCH(int, how);
        QFETCH(QString, kind);
        // The path already has the right suffix, so the export writes to exactly the file that
        // holds the old text and not to one beside it.
        const QHash<QString, QString> suffix{{"list", ".dat"}, {"tree", ".st"}, {"csv", ".csv"}, {"block", ".ebk"}};
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("out") + suffix.value(kind));
        FavHost host;
        ScriptedPrompts prompts;
        auto *pool = find(host.tree, QStringLiteral("源"));
        // Block export needs the current item, while the other three take the pool as their
        // argument.
        host.tree->setCurrentItem(pool);
        const auto r = TestSupport::writerKeepsOldFile(
            TestSupport::DiskFull(how), path, "an older file the user keeps", [&] {
                prompts.queuePath(path);
                if (kind == QLatin1String("list"))
                    host.tree->exportPoolList(pool);
                else if (kind == QLatin1String("tree"))
                    host.tree->exportPoolTree(pool);
                else if (kind == QLatin1String("csv"))
                    host.tree->exportCsv(pool);
                else
                    host.tree->exportTdxBlock();
                // Tells the helper whether the export claimed to have worked. value() gives an
                // empty string when there was no message, so silence counts as a claim of success.
                return !messages(prompts).value(messages(prompts).size() - 1).startsWith(QStringLiteral("错误:"));
            });
        // Must come before the check for a fault, because a skipped run has proved nothing either
        // way.
        if (r.skipped)
            QSKIP("no tmpfs can be mounted here");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        // These are the system's own texts for the two errors, so the message has to pass the
        // reason on rather than give a general one.
        const QString reason = how == int(TestSupport::DiskFull::SizeLimit) ? QStringLiteral("File too large")
                                                                            : QStringLiteral("No space left on device");
        const QString shown = messages(prompts).value(messages(prompts).size() - 1);
        QVERIFY2(shown.endsWith(QStringLiteral("\n错误信息：") + reason), qPrintable(shown));
    }

    // An export reads every stock's note and trades: while the store cannot
    // be read (another program holds it) nothing is written over the file
    // the user keeps, and no file is asked for; once it can, the file comes.
    void exportsOfUnreadableRowsWriteNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("locked");
        for (const char *kind : {"list", "tree", "csv"}) {
            QTest::addRow("%s, store locked", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, store readable", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void exportsOfUnreadableRowsWriteNothing()
    {
        QFETCH(QString, kind);
        QFETCH(bool, locked);
        const QHash<QString, QString> suffix{{"list", ".dat"}, {"tree", ".st"}, {"csv", ".csv"}};
        const QString path = programFile(QStringLiteral("out") + suffix.value(kind));
        {
            // In a block of its own so that the file is closed, and its text written, before the
            // export runs.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older file the user keeps");
        }
        FavHost host;
        ScriptedPrompts prompts;
        auto *pool = find(host.tree, QStringLiteral("源"));
        host.tree->setCurrentItem(pool);
        std::unique_ptr<DatabaseLock> lock;
        if (locked) {
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            // Without this a lock that was not obtained would let the locked rows run against a
            // readable store.
            QVERIFY(lock->locked);
        }
        // Queued in the locked rows as well, where it must stay unused: the rows are read before a
        // file is asked for.
        prompts.queuePath(path);
        if (kind == QLatin1String("list"))
            host.tree->exportPoolList(pool);
        else if (kind == QLatin1String("tree"))
            host.tree->exportPoolTree(pool);
        else
            host.tree->exportCsv(pool);
        // The lock covers the export alone.
        lock.reset();
        const QByteArray bytes = readFile(path);
        const QString shown = messages(prompts).value(messages(prompts).size() - 1);
        if (locked) {
            QCOMPARE(bytes, QByteArray("an older file the user keeps"));
            QVERIFY2(shown.startsWith(QStringLiteral("错误:导出失败")), qPrintable(shown));
            QCOMPARE(prompts.calls(ScriptedPrompts::SaveFileCall).size(), 0);
        } else {
            QVERIFY2(bytes.contains(kind == QLatin1String("csv") ? QByteArray("突破") : QByteArray("b\0|\0")),
                     bytes.left(200).toHex().constData());
            QVERIFY2(shown.startsWith(QStringLiteral("提示:")), qPrintable(shown));
        }
    }

    // Block import: the acceptance rules, the day from the pool's name, one
    // leaf per new stock, every row or none.
    void blockImport()
    {
        // The pinned day differs from the one in the pool's name, so 2024-05-06 in the leaves can
        // have come only from the name.
        Clock::pin(QDateTime(QDate(2030, 1, 2), QTime(10, 0)));
        // The lines end in CRLF, LF and a lone CR by turns. Eight lines give three codes: 600000,
        // 300750 and 000001. The others have a market digit that does not fit the code, an unknown
        // market or nothing in them.
        const QString path = writeFile(QStringLiteral("b.blk"),
                                       "1600000\r\n1000001\r\n0600000\r\n\r\n0300750\n0000001\r2600000\r\n0999999\r\n");
        FavHost host;
        ScriptedPrompts prompts;
        auto *pool = find(host.tree, QStringLiteral("乙"));
        pool->name = QStringLiteral("选股20240506");
        tacticPoolItem = pool;
        prompts.queuePath(path);
        host.tree->importTdxBlock();
        QCOMPARE(messages(prompts), QStringList({"完成:成功导入3只股票"}));
        // 300750 was already in the pool without a day. With the day from the name it is another
        // entry, so it is added and not taken for a repeat.
        QCOMPARE(childTexts(pool), QStringList({"对标：宁德时代", "2024-05-06 浦发银行", "2024-05-06 宁德时代",
                                                "2024-05-06 平安银行"}));
        QVERIFY(host.tree->poolPickedInTree);

        // A failing insert: nothing of the second file stays.
        QSqlQuery trigger(favDb);
        // Only 000001 is refused, and it is the last accepted line of the file, so the two stocks
        // before it have to be taken back.
        QVERIFY(trigger.exec("create trigger refuse before insert on Folder3 when new.code='000001' "
                             "begin select raise(abort,'no'); end"));
        // This name holds no date, so the stocks get the pinned day, 2030-01-02. On the earlier
        // day they would be repeats and no insert would be tried.
        pool->name = QStringLiteral("池");
        prompts.queuePath(path);
        host.tree->importTdxBlock();
        QCOMPARE(messages(prompts).last(), QStringLiteral("错误:导入失败：写入策略池数据库失败，未导入任何记录"));
        // The one stock from init() and the three from the first import.
        QCOMPARE(pool->childCount(), 4);
        QCOMPARE(rowCount(3), 4);

        // A file of line breaks and blanks counts as empty, though it has bytes in it.
        const QString empty = writeFile(QStringLiteral("e.blk"), "\r\n \r\n");
        prompts.queuePath(empty);
        host.tree->importTdxBlock();
        QCOMPARE(messages(prompts).last(), QStringLiteral("错误:文件内容为空"));
        Clock::pin(QDateTime());
    }

    // CSV: the pool's own stocks, plans as plain text, an unreadable plan
    // as an empty cell.
    void csvExport()
    {
        // The plan has a leading =, a comma and a line break, so the export has to go through each
        // of the changes csvLine makes.
        addRow(1, {"000001", "平安银行", "2024-05-08", "2024-05-08", {}, "=1+1,\nx", 2, {}});
        FavHost host;
        ScriptedPrompts prompts;
        auto *pool = find(host.tree, QStringLiteral("源"));
        // A leaf whose row is gone.
        QSqlQuery gone(favDb);
        // Deleted after the host has made its leaves, so the tree still shows the stock. Day, code
        // and name can still be written, and only the plan's cell is left empty.
        QVERIFY(gone.exec("delete from Folder1 where code='600000'"));
        const QString path = programFile(QStringLiteral("c"));
        prompts.queuePath(path);
        host.tree->exportCsv(pool);
        const QByteArray expected = csvFileStart() + QStringLiteral("2024-05-06,=\"600000\",浦发银行,\n").toUtf8()
            + QStringLiteral("2024-05-08,=\"000001\",平安银行,'=1+1， x\n").toUtf8();
        QCOMPARE(readFile(path + ".csv"), expected);
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示:策略池<<源>>共导出2只股票到文件：\n") + path + ".csv");

        // Rich text becomes its plain text.
        QVERIFY(gone.exec("update Folder1 set plan='<p>上<b>涨</b></p>' where code='000001'"));
        // The path now has its suffix, so the same file is replaced.
        prompts.queuePath(path + ".csv");
        host.tree->exportCsv(pool);
        QVERIFY(readFile(path + ".csv").endsWith(QStringLiteral(",平安银行,上涨\n").toUtf8()));

        // A plan from an imported pool names a style sheet or a picture of
        // this machine: the plain text is read without opening either.
        QTemporaryDir secrets;
        QVERIFY(OutsideHtml::writeSecrets(secrets.path()));
        // Started after the files were written, so that writing them does not count as use.
        FileUseWatch watch(secrets.path());
        // A watch that did not start would report no use whatever the export did.
        QVERIFY(watch.isValid());
        QSqlQuery named(favDb);
        named.prepare("update Folder1 set plan=? where code='000001'");
        // Both places marked %1 are filled by the one arg(), so the style sheet and the picture
        // are in the watched folder.
        named.addBindValue(QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"file://%1/secret.css\"></head>"
                                          "<body><table background=\"file://%1/secret.png\"><tr><td>上涨</td></tr>"
                                          "</table></body></html>")
                               .arg(secrets.path()));
        QVERIFY(named.exec());
        prompts.queuePath(path + ".csv");
        host.tree->exportCsv(pool);
        QCOMPARE(watch.used(), QStringList());
        // trimmed() drops the line break at the end of the file; the blank in front of 上涨 is part
        // of the expected cell.
        QVERIFY(readFile(path + ".csv").trimmed().endsWith(QStringLiteral(",平安银行, 上涨").toUtf8()));

        // A pool without its own stocks: no box at all.
        ScriptedPrompts quiet;
        // No path is queued, as the empty pool must be noticed before a file is asked for.
        host.tree->exportCsv(find(host.tree, QStringLiteral("目标")));
        QCOMPARE(messages(quiet), QStringList({"提示:策略池<<目标>>中没有股票，导出失败！"}));
        QCOMPARE(quiet.calls(ScriptedPrompts::SaveFileCall).size(), 0);
    }

    // The paste dialog through its widgets: 预览 takes the clipboard, the
    // spin box picks the note column, a repeated line ends the import.
    void pasteDialog()
    {
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->poolPickedInTree = true;
        auto *pool = find(host.tree, QStringLiteral("目标"));
        tacticPoolItem = pool;
        // The fifth cell is the note in lines one and three. Line two has a code that is refused
        // and is passed over. Line four repeats the day and code of line three and ends the
        // import, so line five is never reached.
        QApplication::clipboard()->setText(QStringLiteral("2024年5月6日\t600000\t突破\tx\t第五列\n"
                                                          "2024/5/6\t830000\tx\n"
                                                          "2024-05-07\t000001\t回踩\t\t五\n"
                                                          "2024-05-07\t000001\t回踩\n"
                                                          "2024-05-08\t300750\t不会到\n"));
        // A value other than the one expected at the end, so the check below shows that the spin
        // box was taken over.
        host.tree->excelNoteColumn = 7;
        // Works the dialog through its child widgets, found by object name and by label; renaming
        // either in the dialog breaks this test. The column is set before the buttons are clicked,
        // since the import reads it.
        host.tree->onDialog = [](QDialog *dialog) {
            dialog->findChild<QSpinBox *>(QStringLiteral("excelNoteColumn"))->setValue(5);
            // Clicks in the order findChildren() returns them, so 预览 has to come before 导入 among
            // the dialog's buttons: the import needs the lines that 预览 brings in.
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("预览") || b->text() == QStringLiteral("导入"))
                    b->click();
            return 0;
        };
        host.tree->importExcelPaste();
        // The spin box counts from 1 and the stored column from 0, so 5 is kept as 4.
        QCOMPARE(host.tree->excelNoteColumn, 4);
        QCOMPARE(childTexts(pool), QStringList({"2024-05-06 浦发银行", "2024-05-07 平安银行"}));
        QCOMPARE(messages(prompts).last(), QStringLiteral("完成:成功获取2条股票记录"));
        QSqlQuery row(favDb);
        // Ordered by id, so the rows come in the order in which they were added.
        QVERIFY(row.exec("select plan from Folder4 order by id") && row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("第五列"));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("五"));
    }
};

// Both classes have Q_OBJECT in a .cpp file, so the .moc included at the end has to stay, and to
// come after them, for their meta-objects to be built.
KELVANE_TEST(PoolFilesTest)
KELVANE_TEST(PoolExchangeTest)
#include "tst_poolexchange.moc"
