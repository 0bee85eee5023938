/*
 * Tests the path between the strategy pool tree and its SQLite tables, in both directions. A test
 * usually puts rows and a tree file in place, builds a FavHost, which loads the tree from them,
 * acts through host.tree and then reads the tables back with plain SQL. Rows and tree file have to
 * come before the FavHost wherever the test looks for loaded leaves. Pool number n keeps its
 * stocks in table Folder<n>, so the numbers given to pool() and addRow() must agree. The tactic...
 * globals act as hidden arguments of several tree methods and have to be set before those are
 * called.
 */
#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "debugcapture.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace FavFixture;

namespace {

QStringList columnsOf(const QString &table)
{
    QStringList names;
    QSqlQuery query(favDb);
    query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    // Field 0 of a table_info row is the column's position, field 1 its name.
    while (query.next())
        names << query.value(1).toString();
    return names;
}

// Gives the first field of the first row. A failed statement and an empty result both give an
// invalid QVariant, which reads as "" or 0, as a NULL cell does too.
QVariant cell(const QString &sql)
{
    QSqlQuery query(favDb);
    return query.exec(sql) && query.next() ? query.value(0) : QVariant();
}

} // namespace

class PoolStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The files go before openStore(), since SQLite would
    // otherwise open the old store with its tables. The other globals, such as tacticCode,
    // tacticName and tacticEndDay, are not reset here, so a test that depends on them sets them
    // itself.
    void init()
    {
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        QVERIFY(openStore());
        tacticPoolTable.clear();
        tacticRowId = 0;
    }
    // Runs after a failed test as well. Queries and the FavHost are locals of the test function,
    // so they are gone before the connection closes.
    void cleanup() { closeFavDatabase(); }

    // SQL cannot bind a table name as a parameter, so the name becomes part of the statement and
    // has to be checked first. The bad names each miss the form "Folder" plus digits in another
    // way: text after the digits, another word, no digits, a small first letter.
    void tableNames()
    {
        QCOMPARE(poolTableName(12), QStringLiteral("Folder12"));
        DebugCapture debug;
        for (const QString &bad : {QStringLiteral("Folder1; drop table Folder2"), QStringLiteral("stockinfo"),
                                   QStringLiteral("Folder"), QStringLiteral("folder1")}) {
            QVERIFY(!Favorites::ensurePoolTable(favDb, bad));
            StockRecord record;
            QVERIFY(!fetchStockRecord(favDb, bad, 1, record));
            QVERIFY(Favorites::stockRowExists(favDb, bad, QStringLiteral("600000"), {}, {})); // refuses to add
        }
        QVERIFY(debug.contains(QStringLiteral("refused table name")));
        QVERIFY(Favorites::ensurePoolTable(favDb, QStringLiteral("Folder3")));
        // Compares the order as well as the names, so a column added to the pool tables has to be
        // added here at the same place.
        QCOMPARE(columnsOf(QStringLiteral("Folder3")),
                 QStringList({"id", "code", "name", "foldername", "startday", "endday", "starttime", "endtime",
                              "trades", "plan", "sort_order", "mark_color"}));
    }

    // A table of an older version gains mark_color on first use and its
    // rows read unmarked; a column spelled in capitals counts as there.
    void oldTablesAreMigrated()
    {
        QSqlQuery query(favDb);
        // These are the present columns without mark_color, so the load has exactly one column to
        // add.
        QVERIFY(query.exec(QStringLiteral(
            "create table Folder1 (id integer primary key,code varchar(20), name varchar(20),foldername "
            "varchar(50), startday varchar(20),endday varchar(20),starttime int,endtime int,trades text,plan "
            "text,sort_order int)")));
        QVERIFY(query.exec(QStringLiteral("insert into Folder1 (code,name,startday,endday,trades,plan) values "
                                          "('600000','浦发银行','2024-05-06','2024-05-06','','')")));
        // SQLite ignores case in column names, so adding mark_color beside MARK_COLOR would fail
        // as a duplicate. The count of 2 below shows that nothing was added.
        QVERIFY(query.exec(QStringLiteral("create table Folder2 (id integer primary key, MARK_COLOR text)")));
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("旧")))));
        // Loading pool 1 is the first use of Folder1 and brings the new column. Folder2 belongs to
        // no pool of this tree, which is why it is migrated by a direct call further down.
        FavHost host;
        auto *leaf = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        QVERIFY(leaf);
        QCOMPARE(leaf->markColor, QString());
        QVERIFY(columnsOf(QStringLiteral("Folder1")).contains(QStringLiteral("mark_color")));
        QCOMPARE(cell(QStringLiteral("select mark_color from Folder1")).toString(), QString());
        QVERIFY(Favorites::migratePoolTable(favDb, QStringLiteral("Folder2")));
        QCOMPARE(columnsOf(QStringLiteral("Folder2")).size(), 2);
    }

    // Order: NULL sort orders first (in the database's order), then by sort
    // order; a sub-pool between two stocks leaves a gap.
    void sortOrder()
    {
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池"), pool(2, QStringLiteral("内"))))));
        // The seventh value is the sort order. The rows are inserted as 2, 1 and none, so the
        // expected order 新, 甲, 乙 cannot come from the insertion order.
        const int b = addRow(1, {QStringLiteral("000001"), QStringLiteral("乙"), {}, {}, {}, {}, 2, {}});
        const int a = addRow(1, {QStringLiteral("600000"), QStringLiteral("甲"), {}, {}, {}, {}, 1, {}});
        addRow(1, {QStringLiteral("300750"), QStringLiteral("新"), {}, {}, {}, {}, {}, {}});
        FavHost host;
        auto *pool1 = find(host.tree, QStringLiteral("池"));
        QCOMPARE(childTexts(pool1),
                 QStringList({QStringLiteral("对标：新"), QStringLiteral("对标：甲"), QStringLiteral("对标：乙"),
                              QStringLiteral("内")}));
        // 新 | 内 | 甲 | 乙: the sub-pool's place counts.
        QTreeWidgetItem *inner = pool1->takeChild(3);
        // takeChild() detaches the sub-pool without deleting it, so the same item can go back in
        // at index 1, between 新 and 甲.
        pool1->insertChild(1, inner);
        host.tree->writeSortOrder(pool1, QStringLiteral("Folder1"));
        // Places count from 1 over all children: 新 gets 1, 内 takes 2, 甲 gets 3 and 乙 gets 4. The
        // sub-pool has no row in Folder1, so 2 appears in no stock's row.
        QCOMPARE(cell(QStringLiteral("select sort_order from Folder1 where id=%1").arg(a)).toInt(), 3);
        QCOMPARE(cell(QStringLiteral("select sort_order from Folder1 where id=%1").arg(b)).toInt(), 4);
        QCOMPARE(cell(QStringLiteral("select sort_order from Folder1 where code='300750'")).toInt(), 1);
    }

    // The text is the end day and the name, or 对标： and the name without an end day; the start day
    // does not show in it. The tip depends on whether both days are equal and, if they are not, on
    // whether there are trades.
    void leafTextAndToolTip_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("trades");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        // This row has trades and still expects the single day tip, so equal days are decided
        // before trades are looked at.
        QTest::newRow("one day") << "2024-05-06" << "2024-05-06" << "b|x" << "2024-05-06 浦发银行" << " 单日收藏";
        QTest::newRow("interval without trades") << "2024-05-01" << "2024-05-06" << "" << "2024-05-06 浦发银行"
                                                 << " 战法区间尚未建立观察点";
        QTest::newRow("interval with trades") << "2024-05-01" << "2024-05-06" << "b|x" << "2024-05-06 浦发银行"
                                              << " 战法区间已存在交易点或观察点";
        QTest::newRow("no end day") << "2024-05-01" << "" << "" << "对标：浦发银行" << " 战法区间尚未建立观察点";
    }
    void leafTextAndToolTip()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, trades);
        QFETCH(QString, text);
        QFETCH(QString, tip);
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池")))));
        addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), start, end, trades, {}, {}, {}});
        FavHost host;
        // Taken by position, since the text one would search for is what is being tested.
        auto *leaf = treeNode(find(host.tree, QStringLiteral("池"))->child(0));
        QCOMPARE(leaf->text(0), text);
        QCOMPARE(leaf->name, text);
        QCOMPARE(leaf->toolTip(0), tip);
    }

    // A note that could not be read is never stored over: the editor shows
    // the error text, and its focus-out must not save that text.
    void planReadAndWrite()
    {
        const int row = addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), {}, {}, {},
                                   QStringLiteral("<b>计划</b>"), {}, {}});
        FavHost host;
        // As a click on the row's leaf picks it: its stock goes with it, and
        // the note is stored only while the row holds that stock.
        tacticPoolTable = QStringLiteral("Folder1");
        tacticRowId = row;
        tacticCode = QStringLiteral("600000");
        tacticEndDay.clear();
        StockPlanRead read = host.tree->fetchStockPlan();
        QCOMPARE(read.status, StockPlanRead::Found);
        QCOMPARE(read.text, QStringLiteral("<b>计划</b>"));
        tacticNote = QStringLiteral("新计划");
        QVERIFY(host.tree->updateStockPlan());
        QCOMPARE(cell(QStringLiteral("select plan from Folder1")).toString(), QStringLiteral("新计划"));

        // The store holds a single row, so this id matches none. The table can be queried, which
        // makes it NotFound and not Failed.
        tacticRowId = row + 5;
        read = host.tree->fetchStockPlan();
        QCOMPARE(read.status, StockPlanRead::NotFound);
        QCOMPARE(read.text, QStringLiteral("未找到匹配记录"));

        tacticPoolTable = QStringLiteral("Folder9"); // no such table
        tacticRowId = row;
        read = host.tree->fetchStockPlan();
        QCOMPARE(read.status, StockPlanRead::Failed);
        QCOMPARE(read.text, QStringLiteral("查询失败"));

        // The read of row fails (the table is locked away for a moment).
        QSqlQuery query(favDb);
        // Renaming makes the read fail while the row and its note survive, so the note can be
        // compared afterwards.
        QVERIFY(query.exec(QStringLiteral("alter table Folder1 rename to Hidden")));
        tacticPoolTable = QStringLiteral("Folder1");
        // This failed read marks the note of this row as unread. The mark goes by table and row,
        // so the failed read of Folder9 above does not stand in for it.
        QCOMPARE(host.tree->fetchStockPlan().status, StockPlanRead::Failed);
        QVERIFY(query.exec(QStringLiteral("alter table Hidden rename to Folder1")));
        tacticNote = QStringLiteral("查询失败");
        // Refused although the table is back and the row still holds the stock: the unread mark
        // alone blocks the write.
        QVERIFY(!host.tree->updateStockPlan());
        QCOMPARE(cell(QStringLiteral("select plan from Folder1")).toString(), QStringLiteral("新计划"));
        // Read again successfully: saving works again.
        QCOMPARE(host.tree->fetchStockPlan().status, StockPlanRead::Found);
        tacticNote = QStringLiteral("第三版");
        QVERIFY(host.tree->updateStockPlan());
        QCOMPARE(cell(QStringLiteral("select plan from Folder1")).toString(), QStringLiteral("第三版"));
    }

    // A note written to a named row says why it was not stored, and
    // whether a later try can store it.
    void planWriteSaysWhy_data()
    {
        QTest::addColumn<QString>("before"); // what happens to the store first
        QTest::addColumn<bool>("overUnread");
        QTest::addColumn<int>("status");
        // A part of the expected error text. It is empty for stored notes, and as every string
        // contains the empty string, the check then accepts any text.
        QTest::addColumn<QString>("why");
        QTest::newRow("stored") << "" << false << int(StockPlanWrite::Stored) << "";
        QTest::newRow("the row is gone") << "delete" << false << int(StockPlanWrite::Refused) << "不在策略池中";
        QTest::newRow("the pool's table is gone") << "drop" << false << int(StockPlanWrite::Refused) << "已删除";
        // The one Failed case: a lock passes, so a later try can succeed. The Refused cases would
        // meet the same obstacle again.
        QTest::newRow("locked by another connection") << "lock" << false << int(StockPlanWrite::Failed)
                                                      << "locked";
        QTest::newRow("its note could not be read") << "unread" << false << int(StockPlanWrite::Refused)
                                                    << "未能读出";
        // Same state as the row above, but overUnread says the text was not typed over the error
        // text, so the write goes through.
        QTest::newRow("not typed over the unread note") << "unread" << true << int(StockPlanWrite::Stored) << "";
    }

    void planWriteSaysWhy()
    {
        QFETCH(QString, before);
        QFETCH(bool, overUnread);
        QFETCH(int, status);
        QFETCH(QString, why);
        const int row = addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), {}, {}, {},
                                   QStringLiteral("旧"), {}, {}});
        FavHost host;
        QSqlQuery query(favDb);
        if (before == QLatin1String("delete"))
            QVERIFY(query.exec(QStringLiteral("delete from Folder1")));
        if (before == QLatin1String("drop"))
            QVERIFY(query.exec(QStringLiteral("drop table Folder1")));
        if (before == QLatin1String("unread")) {
            QVERIFY(query.exec(QStringLiteral("alter table Folder1 rename to Hidden")));
            tacticPoolTable = QStringLiteral("Folder1");
            tacticRowId = row;
            QCOMPARE(host.tree->fetchStockPlan().status, StockPlanRead::Failed);
            QVERIFY(query.exec(QStringLiteral("alter table Hidden rename to Folder1")));
            // The mark outlasts the table's return; only then does the write below meet a readable
            // table with an unread note.
            QVERIFY(host.tree->stockPlanUnread(QStringLiteral("Folder1"), row));
        }
        std::unique_ptr<DatabaseLock> lock;
        if (before == QLatin1String("lock")) {
            // Taken after the FavHost has loaded, so that the write is what meets the lock.
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            QVERIFY(lock->locked);
        }
        const StockPlanWrite write = host.tree->updateStockPlan(QStringLiteral("Folder1"), row,
                                                                {QStringLiteral("600000"), QString()},
                                                                QStringLiteral("新"), overUnread);
        // Released before the checks, since cell() reads the same store and would get nothing
        // while it is locked.
        lock.reset();
        QCOMPARE(int(write.status), status);
        QVERIFY2(write.error.contains(why), qPrintable(write.error));
        if (status == StockPlanWrite::Stored) {
            QCOMPARE(cell(QStringLiteral("select plan from Folder1")).toString(), QStringLiteral("新"));
            // A stored note ends the unread state, so later writes to this row are not refused for
            // it.
            QVERIFY(!host.tree->stockPlanUnread(QStringLiteral("Folder1"), row));
        } else if (before != QLatin1String("drop") && before != QLatin1String("delete")) {
            // Reached for "lock" and "unread", where the row still exists and must keep its old
            // note.
            QCOMPARE(cell(QStringLiteral("select plan from Folder1")).toString(), QStringLiteral("旧"));
        }
    }

    // A duplicate has the same code, start day and end day in the same pool table.
    // updateKeysOrIsExit() takes all of these from the globals and returns true after telling the
    // user.
    void duplicateCheck()
    {
        ScriptedPrompts prompts;
        FavHost host;
        tacticPoolTable = QStringLiteral("Folder4");
        tacticCode = QStringLiteral("600000");
        tacticName = QStringLiteral("浦发银行");
        tacticStartDay = tacticEndDay = QStringLiteral("2024-05-06");
        QVERIFY(!host.tree->updateKeysOrIsExit()); // no table: no row, no message
        QVERIFY(prompts.calls().isEmpty());
        addRow(4, {tacticCode, tacticName, tacticStartDay, tacticEndDay, {}, {}, {}, {}});
        QVERIFY(host.tree->updateKeysOrIsExit());
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("添加失败"));
        QCOMPARE(prompts.calls().first().text,
                 QStringLiteral("该策略池中已经存在相同日期的股票：\n 2024-05-06 600000 浦发银行\n"
                                "请修改时间或者更换策略池继续添加！"));
        // A different end day alone makes it another entry: 05-06 to 05-07 is free while 05-06 to
        // 05-06 is taken.
        tacticEndDay = QStringLiteral("2024-05-07");
        QVERIFY(!host.tree->updateKeysOrIsExit());
        QVERIFY(Favorites::stockRowExists(favDb, QStringLiteral("Folder4"), tacticCode, tacticStartDay,
                                          QStringLiteral("2024-05-06")));
        QVERIFY(!Favorites::stockRowExists(favDb, QStringLiteral("Folder4"), tacticCode, tacticStartDay, tacticEndDay));
    }

    // Marks and deletes of leaves, dropping a branch's tables.
    void leafMarksDeletesAndDrops()
    {
        // Pool 1 contains pool 2, and pool 3 stands beside them. No row is added for pool 3, so it
        // has no table.
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池"), pool(2, QStringLiteral("内"))) +
                                                            pool(3, QStringLiteral("空")))));
        addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), {}, {}, {}, {}, {}, QStringLiteral("red")});
        addRow(2, {QStringLiteral("000001"), QStringLiteral("平安银行"), {}, {}, {}, {}, {}, {}});
        FavHost host;
        auto *leaf = find(host.tree, QStringLiteral("对标：浦发银行"));
        // The row starts out red, so clearing it is a visible change. "default" means no mark and
        // is stored as empty, not as a word.
        host.tree->updateStockMarkColor(leaf, QStringLiteral("default"));
        QCOMPARE(cell(QStringLiteral("select mark_color from Folder1")).toString(), QString());
        QCOMPARE(leaf->markColor, QString());
        // The space and the capital check that the colour is trimmed and put in lower case before
        // it is stored.
        host.tree->updateStockMarkColor(leaf, QStringLiteral(" Blue"));
        QCOMPARE(cell(QStringLiteral("select mark_color from Folder1")).toString(), QStringLiteral("blue"));

        host.tree->deleteStockRow(leaf);
        QCOMPARE(cell(QStringLiteral("select count(*) from Folder1")).toInt(), 0);
        // A pool without a table: nothing happens to the store.
        auto *stray = new CustomTreeWidgetItem(find(host.tree, QStringLiteral("空")));
        // Built by hand to look like a loaded leaf for row 1. The parent item owns it, so the test
        // does not delete it.
        stray->isStock = true;
        stray->id = 1;
        host.tree->deleteStockRow(stray);
        // The delete must not create the missing table either.
        QVERIFY(!columnsOf(QStringLiteral("Folder3")).size());

        // Dropping a pool takes the tables of the pools below it along, so Folder2 goes with
        // Folder1 although only 池 is named.
        host.tree->dropBranchTables(find(host.tree, QStringLiteral("池")));
        QVERIFY(columnsOf(QStringLiteral("Folder1")).isEmpty());
        QVERIFY(columnsOf(QStringLiteral("Folder2")).isEmpty());
    }

    // Names come from the separate stock database, which init() and cleanup() do not handle, so
    // this test creates, opens and closes it itself.
    void stockNames()
    {
        StockDbFixture::create(TestSupport::programDir());
        StockSqlMng().openDatabase();
        QString name;
        QVERIFY(Favorites::readStockName(QStringLiteral("600000"), name));
        QCOMPARE(name, QStringLiteral("浦发银行"));
        // An unknown code is a successful read with an empty name. The name found before is
        // overwritten, so no caller is left with another stock's name.
        QVERIFY(Favorites::readStockName(QStringLiteral("999999"), name));
        QCOMPARE(name, QString());
        StockSqlMng::closeDatabase();
        // A database that cannot answer is a failure with its reason, no
        // longer the empty name of an unknown stock.
        DebugCapture debug;
        QString error;
        QVERIFY(!Favorites::readStockName(QStringLiteral("600000"), name, &error));
        QCOMPARE(name, QString());
        QVERIFY(!error.isEmpty());
        QVERIFY(debug.contains(QStringLiteral("Error executing query:")));
    }
};

// The class is declared in a .cpp, so the moc output has to be included after it for the Q_OBJECT
// functions to be defined.
KELVANE_TEST(PoolStoreTest)
#include "tst_poolstore.moc"
