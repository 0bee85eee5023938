/*
 * Drives the import of trade records from a file on disk to the stored row, the tree leaf and the
 * closing message. Before each test, init builds a stock database, a pool tree and a store with
 * one row. The test body then makes a FavHost over them and a ScriptedPrompts that answers the
 * file box and records what is shown. Results are read back from the recorded messages, the pool's
 * table and the tree.
 */
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTextCodec>

using namespace FavFixture;

namespace {

using Source = Favorites::TradeImportSource;

// A line is code, name, then comma-separated trades of side, minute, price and quantity. The name
// x is not the stock's own: the row is expected to be named 浦发银行. The last trade is on 2024-03-04,
// and that is the day expected for the row, not the first trade's 2024-03-01.
const QString kPartLine = QStringLiteral("600000|x|b|2024-03-01 09:31|10.5|100,s|2024-03-04 10:02|11|100");

// 根 (id 0, shared) holds 池 (id 1, collapsed, one stock).
QByteArray importTree()
{
    // The share attributes sit on 根 alone, so a change inside 池 has to be passed up for
    // ShareDirtyRole to be set there. The XML lists no stock under 池; its one leaf comes from the
    // row init adds to the store.
    const QVariantMap shared = {{QStringLiteral("Shared"), 1}, {QStringLiteral("ShareId"), QStringLiteral("s1")}};
    return treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池")), shared));
}

// Truncate drops what an earlier data row left under the same name. The QFile goes out of scope on
// return, which closes it, so the bytes are flushed before the import opens the path.
QString writeExport(const QString &name, const QByteArray &bytes)
{
    const QString path = TestSupport::programDir() + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// The members stand in the order of the columns selected in rows(), which fills them by position;
// a new column has to go into both at the same place.
struct StoredRow
{
    QString code, name, startDay, endDay, trades, plan, folder;
};

// Rows come in id order, so the one added last is at the end, where customFileTwice looks for the
// import. The select runs on favDb itself and would also see rows written there but not yet
// committed.
QList<StoredRow> rows(int poolId)
{
    QList<StoredRow> out;
    QSqlQuery query(favDb);
    query.exec(QStringLiteral("select code,name,startday,endday,trades,plan,foldername from %1 order by id")
                   .arg(poolTableName(poolId)));
    while (query.next())
        out.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                    query.value(3).toString(), query.value(4).toString(), query.value(5).toString(),
                    query.value(6).toString()});
    return out;
}

// Gives each message box as title:text. File boxes are left out, and the list grows for as long as
// the same prompts object is used, so a test that imports twice looks at last().
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        texts << call.title + QLatin1Char(':') + call.text;
    return texts;
}

// Logs the statement and the driver's error, because the QVERIFY around a call would only report
// that it returned false.
bool exec(const QString &statement)
{
    QSqlQuery query(favDb);
    if (query.exec(statement))
        return true;
    qWarning() << statement << query.lastError().text();
    return false;
}

// Picks the sub-pool 池 and imports path into it from source.
void importInto(FavHost &host, ScriptedPrompts &prompts, const QString &path, Source source = Source::Custom)
{
    // The import works on the current item, and the path must be queued before the call, since the
    // file box is answered while importTradeRecords runs.
    host.tree->setCurrentItem(find(host.tree, QStringLiteral("池")));
    prompts.queuePath(path);
    host.tree->importTradeRecords(source);
}

} // namespace

class TradeImportTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Both files go first, so that no test starts from the pools or rows of an earlier one.
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        StockDbFixture::create(TestSupport::programDir());
        StockSqlMng().openDatabase();
        writeTreeFile(importTree());
        QVERIFY(openStore());
        // This row makes 000001 already held for 2024-02-01. It is the one leaf every test starts
        // with, and the reason customFileCounts expects a trade of that stock on that day to be
        // skipped.
        addRow(1, {QStringLiteral("000001"), QStringLiteral("平安银行"), QStringLiteral("2024-02-01"),
                   QStringLiteral("2024-02-01"), {}, {}, 1, {}});
    }
    // Closes both databases that init opened, so the next init can remove and recreate the files
    // with no connection left on them.
    void cleanup()
    {
        closeFavDatabase();
        StockSqlMng::closeDatabase();
    }

    // A custom file: the row, the leaf, the file box, the saved tree, the
    // shared pool marked; the same file again is skipped.
    void customFileTwice()
    {
        const QString path = writeExport(QStringLiteral("mine.txt"), kPartLine.toUtf8());
        FavHost host;
        ScriptedPrompts prompts;
        auto *sub = find(host.tree, QStringLiteral("池"));
        auto *root = find(host.tree, QStringLiteral("根"));
        importInto(host, prompts, path);

        const auto files = prompts.calls(ScriptedPrompts::OpenFileCall);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().title, QStringLiteral("选择自定义交割单文件"));
        QCOMPARE(files.first().text, QStringLiteral("文本文件 (*.txt *.csv);;所有文件 (*.*)"));
        QCOMPARE(files.first().initial, QDir::currentPath());
        QCOMPARE(messages(prompts), QStringList({"完成:成功导入1条，跳过0条，失败0条"}));

        const QList<StoredRow> stored = rows(1);
        QCOMPARE(stored.size(), 2);
        const StoredRow &row = stored.last();
        QCOMPARE(row.code, QStringLiteral("600000"));
        QCOMPARE(row.name, QStringLiteral("浦发银行"));
        // Both days are that of the last trade, the sale at 10:02; the purchase on 2024-03-01
        // shows only in trades.
        QCOMPARE(row.startDay, QStringLiteral("2024-03-04"));
        QCOMPARE(row.endDay, QStringLiteral("2024-03-04"));
        QCOMPARE(row.trades, QStringLiteral("b|2024-03-01 09:31|10.5|100,s|2024-03-04 10:02|11|100"));
        QCOMPARE(row.plan, QString());
        QCOMPARE(row.folder, QStringLiteral("根/池"));

        QCOMPARE(childTexts(sub), QStringList({"2024-02-01 平安银行", "2024-03-04 浦发银行"}));
        auto *leaf = treeNode(sub->child(1));
        QCOMPARE(leaf->toolTip(0), QStringLiteral(" 单日收藏"));
        QCOMPARE(leaf->date, QStringLiteral("2024-03-04"));
        QCOMPARE(leaf->code, QStringLiteral("600000"));
        // 池 is collapsed in importTree, so the import must have expanded it. The widget state, the
        // item's own flag and the attribute in the saved file are checked one by one, as each
        // could lag behind the others.
        QVERIFY(sub->isExpanded());
        QVERIFY(sub->expanded);
        const QRegularExpressionMatch saved = QRegularExpression(QStringLiteral("<Folder [^>]*Name=\"池\"[^>]*>"))
                                                  .match(QString::fromUtf8(readFile(treeFile())));
        QVERIFY(saved.captured().contains(QStringLiteral("Expand=\"1\"")));
        // The stock goes into 池 while the share is on 根, so the mark has to reach the shared pool
        // above.
        QVERIFY(root->data(0, ShareDirtyRole).toBool());
        // The row from init comes first, so the new stock is expected at position 2.
        QSqlQuery order(favDb);
        QVERIFY(order.exec(QStringLiteral("select sort_order from Folder1 where code='600000'")) && order.next());
        QCOMPARE(order.value(0).toInt(), 2);

        // Again: nothing stored, nothing marked.
        root->setData(0, ShareDirtyRole, false);
        // The flag was cleared just above so that a new mark would show. 600000 is now held for
        // 2024-03-04, so its line counts as skipped.
        importInto(host, prompts, path);
        QCOMPARE(messages(prompts).last(), QStringLiteral("完成:成功导入0条，跳过1条，失败0条"));
        QCOMPARE(rows(1).size(), 2);
        QCOMPARE(sub->childCount(), 2);
        QVERIFY(!root->data(0, ShareDirtyRole).toBool());
    }

    // Every kind of line of a custom file, counted.
    void customFileCounts()
    {
        // Eleven entries, the blank one uncounted: 3 imported, 2 skipped and 5 failed make 10. A
        // line that cannot be read fails; a readable one is skipped when its stock is unknown or
        // already held that day. The 000001 entry has an upper-case side and blanks around its
        // fields, so its skip also shows that such a line is read.
        const QStringList lines = {
            kPartLine,
            QStringLiteral("   "),                                       // blank: nowhere
            QStringLiteral("SH600000|x|b|2024-03-01 09:31|10.5|100"),    // failed: code
            QStringLiteral("688001|x|b|2024-03-01 09:31|10|100"),        // imported
            QStringLiteral("999999|x|b|2024-03-01 09:31|10|100"),        // skipped: unknown
            QStringLiteral("300750|x|x|2024-03-01 09:31|10|100"),        // failed: side
            QStringLiteral("300750|x|b|2024-03-01 09:31|10|0"),          // failed: quantity
            QStringLiteral("300750|x|"),                                 // failed: no trades
            QStringLiteral("300750"),                                    // failed: short
            QStringLiteral("000001|x|B | 2024-02-01 14:00 | 9.999 | 5"), // skipped: held that day
            QStringLiteral("300750|宁德|b|2024-03-05 09:31|180|100"),     // imported
        };
        // CRLF joins the lines while the tail mixes LF and CR; the empty pieces these leave must
        // not add to the counts.
        const QString path = writeExport(QStringLiteral("mixed.csv"),
                                         (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\n\n\r")).toUtf8());
        FavHost host;
        ScriptedPrompts prompts;
        importInto(host, prompts, path);
        QCOMPARE(messages(prompts), QStringList({"完成:成功导入3条，跳过2条，失败5条"}));
        // New leaves follow the order of the file, not of the dates: 2024-03-04 stands before
        // 2024-03-01.
        QCOMPARE(childTexts(find(host.tree, QStringLiteral("池"))),
                 QStringList({"2024-02-01 平安银行", "2024-03-04 浦发银行", "2024-03-01 科创金融",
                              "2024-03-05 宁德时代"}));
    }

    // Broker exports end to end, the 通达信 one in GB18030 bytes; files
    // that yield nothing.
    void brokerFiles_data()
    {
        // The source travels as an int and is cast back in brokerFiles(), so the enum needs no
        // metatype declaration for QFETCH.
        QTest::addColumn<int>("source");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("leaves");
        // A purchase on 2024-03-01 and a sale on 2024-03-06 of one stock make one import, not two,
        // and the leaf takes the later day.
        const QString ths = QStringLiteral("成交日期\t成交时间\t证券代码\t证券名称\t操作\t成交数量\t成交均价\r\n"
                                           "20240301\t10:15:20\t300750\t宁德时代\t买入\t100\t180.5\r\n"
                                           "20240306\t14:00:00\t300750\t宁德时代\t卖出\t100\t190\r\n");
        // A title line stands before the header and a dashed line after it, so the header cannot
        // be taken to be line one. The columns are parted by blanks, not tabs.
        const QString tdx = QStringLiteral("历史成交\r\n成交日期 成交时间 证券代码 证券名称 买卖标志 成交价格 "
                                           "成交数量\r\n-----\r\n20240301 09:25:00 600000 浦发银行 买入 10 100\r\n");
        QTextCodec *gb = QTextCodec::codecForName("GB18030");
        const QStringList before = {"2024-02-01 平安银行"};
        QTest::newRow("同花顺") << int(Source::Ths) << ths.toUtf8() << "完成:成功导入1条，跳过0条，失败0条"
                             << (before + QStringList({"2024-03-06 宁德时代"}));
        QTest::newRow("通达信 GB18030") << int(Source::Tdx) << gb->fromUnicode(tdx)
                                     << "完成:成功导入1条，跳过0条，失败0条"
                                     << (before + QStringList({"2024-03-01 浦发银行"}));
        // A trade price must be above 0: that stock fails, the others go in.
        const QString badPrices = QStringLiteral("成交日期\t成交时间\t证券代码\t证券名称\t操作\t成交数量\t成交均价\r\n"
                                                 "20240301\t10:00:00\t600000\t浦发银行\t买入\t100\t0\r\n"
                                                 "20240301\t10:00:00\t000001\t平安银行\t卖出\t100\t-1\r\n"
                                                 "20240301\t10:00:10\t300750\t宁德时代\t买入\t100\t0\r\n"
                                                 "20240301\t10:00:20\t300750\t宁德时代\t买入\t100\t10\r\n"
                                                 "20240301\t10:00:00\t688001\t科创金融\t买入\t1000\t0.001\r\n");
        // 300750 has fills at 0 and 10 in the same minute. Averaged they would give 5, a valid
        // price, yet the stock is expected to fail, so one bad fill is enough. 688001 at 0.001 is
        // above 0 and goes in.
        QTest::newRow("同花顺 prices of 0 and below") << int(Source::Ths) << badPrices.toUtf8()
                                                  << "完成:成功导入1条，跳过0条，失败3条"
                                                  << (before + QStringList({"2024-03-01 科创金融"}));
        // The wrong broker's file gives an error naming the source that was asked for, in place of
        // a summary, and the leaves stay as they were.
        QTest::newRow("通达信 file as 同花顺") << int(Source::Ths) << gb->fromUnicode(tdx)
                                           << "错误:同花顺交易记录格式识别失败或无有效买卖记录" << before;
        QTest::newRow("同花顺 file as 通达信") << int(Source::Tdx) << ths.toUtf8()
                                           << "错误:通达信交易记录格式识别失败或无有效买卖记录" << before;
        QTest::newRow("custom, line breaks only") << int(Source::Custom) << QByteArray("\r\n\n\r")
                                                  << "错误:文件内容为空" << before;
        // A custom file has no header word: valid UTF-8 is read as UTF-8
        // whatever the names (比亚迪 in GB18030 would swallow the "|").
        const QString trades = QStringLiteral("|b|2024-03-01 09:31|10.5|100,s|2024-03-04 10:02|11|100");
        const QStringList imported = before + QStringList({"2024-03-04 浦发银行"});
        const QString done = QStringLiteral("完成:成功导入1条，跳过0条，失败0条");
        // Three characters are nine UTF-8 bytes. Read as two-byte GB18030 pairs, the ninth would
        // take the bar as its second byte and the line would lose a field. Four characters are
        // twelve bytes, which pair up and leave the bar alone, so both lengths are tried.
        QTest::newRow("custom UTF-8, a name of three characters")
            << int(Source::Custom) << (QStringLiteral("600000|比亚迪") + trades).toUtf8() << done << imported;
        QTest::newRow("custom UTF-8, a name of four characters")
            << int(Source::Custom) << (QStringLiteral("600000|宁德时代") + trades).toUtf8() << done << imported;
        QTest::newRow("custom GB18030, a name of three characters")
            << int(Source::Custom) << gb->fromUnicode(QStringLiteral("600000|比亚迪") + trades) << done << imported;
    }
    void brokerFiles()
    {
        QFETCH(int, source);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QFETCH(QStringList, leaves);
        const QString path = writeExport(QStringLiteral("export.txt"), bytes);
        FavHost host;
        ScriptedPrompts prompts;
        importInto(host, prompts, path, Source(source));
        // The whole list is compared, so an extra message box would fail the row as well.
        QCOMPARE(messages(prompts), QStringList({message}));
        QCOMPARE(childTexts(find(host.tree, QStringLiteral("池"))), leaves);
    }

    // Refusals before the file box, and files that cannot be taken.
    void refusals()
    {
        const QString big = writeExport(QStringLiteral("big.txt"), kPartLine.toUtf8());
        QVERIFY(QFile::resize(big, 16 * 1024 * 1024 + 1));
        FavHost host;
        ScriptedPrompts prompts;
        // The root, a stock leaf and no selection at all are each refused with a message, and the
        // count of 0 file boxes shows that the refusal comes first.
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("根")));
        host.tree->importTradeRecords(Source::Ths);
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("2024-02-01 平安银行")));
        host.tree->importTradeRecords(Source::Tdx);
        host.tree->setCurrentItem(nullptr);
        host.tree->importTradeRecords(Source::Custom);
        QCOMPARE(prompts.calls(ScriptedPrompts::OpenFileCall).size(), 0);

        host.tree->setCurrentItem(find(host.tree, QStringLiteral("池")));
        prompts.queuePath(QString()); // cancelled
        host.tree->importTradeRecords(Source::Custom);
        prompts.queuePath(TestSupport::programDir() + QStringLiteral("/missing.txt"));
        host.tree->importTradeRecords(Source::Custom);
        prompts.queuePath(big);
        host.tree->importTradeRecords(Source::Tdx);
        // Six calls leave five messages, because cancelling the file box says nothing.
        const QStringList seen = messages(prompts);
        QCOMPARE(seen.size(), 5);
        QCOMPARE(seen.mid(0, 3), QStringList({"提示:根节点不能导入交割单！", "提示:请选择子策略池节点再操作！",
                                              "提示:请选择子策略池节点再操作！"}));
        QVERIFY2(seen.at(3).startsWith(QStringLiteral("错误:无法打开文件:\n")), qPrintable(seen.at(3)));
        QCOMPARE(seen.at(4), QStringLiteral("错误:通达信交易记录格式识别失败或无有效买卖记录"));
        QCOMPARE(rows(1).size(), 1);
        // The refused import on 根, whose id is 0, must not have created a table: this select can
        // only succeed if Folder0 exists.
        QVERIFY(!QSqlQuery(favDb).exec(QStringLiteral("select 1 from Folder0")));
    }

    // Inserts refused by the store, or a commit that fails: the table and
    // the tree stay as they were and the summary imports nothing.
    void storeFailures_data()
    {
        QTest::addColumn<QStringList>("setup");
        // CREATE TRIGGER needs Folder1 to exist already. RAISE(ABORT) undoes the one insert but
        // leaves the surrounding transaction open, so the import still has to end it.
        QTest::newRow("every insert refused")
            << QStringList({"CREATE TRIGGER refuse BEFORE INSERT ON Folder1 BEGIN SELECT RAISE(ABORT, 'no'); END"});
        QTest::newRow("commit refused")
            << QStringList({"PRAGMA foreign_keys = ON", "CREATE TABLE parent (id integer primary key)",
                            "CREATE TABLE child (pid integer REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)",
                            "CREATE TRIGGER orphan AFTER INSERT ON Folder1 BEGIN INSERT INTO child VALUES (7); END"});
    }
    void storeFailures()
    {
        QFETCH(QStringList, setup);
        for (const QString &statement : setup)
            QVERIFY(exec(statement));
        const QString path = writeExport(
            QStringLiteral("two.txt"),
            (kPartLine + QStringLiteral("\n300750|x|b|2024-03-05 09:31|180|100\n999999|x|b|2024-03-01 09:31|1|1"))
                .toUtf8());
        FavHost host;
        ScriptedPrompts prompts;
        auto *sub = find(host.tree, QStringLiteral("池"));
        auto *root = find(host.tree, QStringLiteral("根"));
        importInto(host, prompts, path);
        // 999999 is unknown and stays a skip whatever the store does. 600000 and 300750 count as
        // failed, even where their inserts went through and only the commit did not.
        QCOMPARE(messages(prompts), QStringList({"完成:成功导入0条，跳过1条，失败2条"}));
        QCOMPARE(rows(1).size(), 1);
        QCOMPARE(childTexts(sub), QStringList({"2024-02-01 平安银行"}));
        QVERIFY(!root->data(0, ShareDirtyRole).toBool());
        QVERIFY(exec(QStringLiteral("PRAGMA foreign_keys = OFF")));
        // SQLite refuses ROLLBACK when no transaction is active, so a false result is the wanted
        // one.
        QVERIFY(!favDb.rollback()); // no transaction left open
    }
};

KELVANE_TEST(TradeImportTest)

#include "tst_tradeimportflow.moc"
