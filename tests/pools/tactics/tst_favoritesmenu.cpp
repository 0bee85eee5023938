/*
 * Drives the context menu and the edit dialog of the pools tree and checks the result in four
 * places: the tree's nodes, the rows and tables of the pool database, the saved tree file, and the
 * messages and signals sent out. No menu or prompt waits for a user: a menu runner returns the
 * chosen action, ScriptedPrompts answers and records questions, and onDialog fills in the dialog
 * and returns its result. These hooks are also where a test changes the tree or the store while a
 * menu or dialog counts as open. init() writes the same small tree and rows before each test, and
 * cleanup() resets shared globals and closes the databases.
 */
#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "desktopservices.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"
#include "serverendpoints.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"
#include "tradestext.h"
#include "webapistate.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QApplication>
#include <QPalette>
#include <QTest>
#include <QTimer>

using namespace FavFixture;

namespace {

// Joins title and text with a colon, so a box titled 提示 that says 更新完成 is compared as "提示:更新完成".
// The order is the one in which the boxes were shown, which is why tests look at last().
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        texts << call.title + QLatin1Char(':') + call.text;
    return texts;
}

bool exec(const QString &sql)
{
    QSqlQuery query(favDb);
    return query.exec(sql);
}

// Asks SQLite's own catalogue, so a pool whose table is empty still counts as existing.
bool tableExists(int id)
{
    return !column(QStringLiteral("select name from sqlite_master where name='%1'").arg(poolTableName(id))).isEmpty();
}

// Points the global tdxDirPath at a folder beside the test program and replaces the reserve block
// there. The bytes are written as given, so a test controls line ends, repeats and empty lines.
// The file is closed when the local QFile goes out of scope, before the tree reads it.
void writeReserveBlock(const QByteArray &bytes)
{
    tdxDirPath = TestSupport::programDir() + QStringLiteral("/tdx/");
    QDir().mkpath(tdxDirPath.value() + QStringLiteral("T0002/blocknew"));
    QFile block(tdxDirPath.value() + QStringLiteral("T0002/blocknew/bbc.blk"));
    block.open(QIODevice::WriteOnly | QIODevice::Truncate);
    block.write(bytes);
}

// The pools from the top down ("根/池"), a mark after a colon ("根/空:green").
QStringList poolOutline(QTreeWidgetItem *item, const QString &path = QString())
{
    // Depth first, a pool before its sub-pools, so the list shows both nesting and sibling order.
    // With the tree of init() it gives 根, 根/池, 根/池/子, 根/空:green.
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) {
        auto *node = treeNode(item->child(i));
        // Stocks are left out, and so is an item that treeNode() does not recognise.
        if (!node || node->isStock)
            continue;
        const QString at = path.isEmpty() ? node->name : path + QLatin1Char('/') + node->name;
        out << (node->markColor.isEmpty() ? at : at + QLatin1Char(':') + node->markColor);
        // The path without the mark is handed down, so a marked pool does not put its colour into
        // the paths of its children.
        out << poolOutline(node, at);
    }
    return out;
}

// 根 (0) > 池 (1: 600000 on 2024-05-06, 000001 on 2024-05-07) > 子 (2:
// 300750); 根 > 空 (3).
QByteArray menuTree()
{
    // 空 alone carries a mark and gets no stock rows in init(). The menu tests rely on both: the
    // checked colour, and the message for an empty pool.
    const QVariantMap green = {{QStringLiteral("MarkColor"), QStringLiteral("green")}};
    return treeXml(pool(0, QStringLiteral("根"),
                        pool(1, QStringLiteral("池"), pool(2, QStringLiteral("子"))) + pool(3, QStringLiteral("空"), {}, green)));
}

} // namespace

class FavoritesMenuTest : public QObject
{
    Q_OBJECT
private slots:
    // Rows are added after the stores are made, since they go into the pools' tables. 600000 is
    // the one stock with trades and a plan, so edits can be checked for what they change and what
    // they keep.
    void init()
    {
        QVERIFY(freshStores(menuTree()));
        addRow(1, {"600000", "浦发银行", "2024-05-06", "2024-05-06", "b|2024-05-06 09:35|10.5|100", "计划", 1, {}});
        addRow(1, {"000001", "平安银行", "2024-05-07", "2024-05-07", {}, {}, 2, {}});
        addRow(2, {"300750", "宁德时代", "2024-05-06", "2024-05-06", {}, {}, 1, {}});
    }
    // The runner, the pool pointer and the chart clipboard are global. A runner left behind would
    // still refer to the locals of a finished test, and tacticPoolItem to a node of a destroyed
    // tree.
    void cleanup()
    {
        ChartMenus::setMenuRunner({});
        tacticPoolItem = nullptr;
        chartTradeClipboard.clear();
        closeFavDatabase();
        StockSqlMng::closeDatabase();
    }

    // Entries and order; 标注 only over a node, checked by its mark.
    void entries()
    {
        FavHost host;
        QStringList shown;
        QStringList checked;
        bool markVisible = false;
        // Stands in for showing the menu: it gets the finished menu and returns the chosen action.
        // Returning nullptr means closed without a choice, so this test looks at the entries and
        // runs none.
        ChartMenus::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            // The runner is called once for each popMenu(), so both lists start again each time.
            shown.clear();
            checked.clear();
            for (QAction *a : menu->actions())
                shown << (a->isSeparator() ? QStringLiteral("-") : a->text());
            QMenu *marks = host.tree->markMenu();
            markVisible = marks->menuAction()->isVisible();
            for (QAction *a : marks->actions())
                if (a->isChecked())
                    checked << a->text();
            return nullptr;
        });
        const QStringList all = {"新建根策略池", "新建子策略池", "添加股票", "更新备标池", "标注", "-",
                                 "移到顶部", "上 移", "下 移", "移到尾部", "-", "删除股票", "删除策略池", "-",
                                 "导入策略池", "导入通达信板块", "导入交割单", "导出策略池", "导出通达信板块",
                                 "导出完整树结构", "-", "导入Excel", "生成Excel", "-", "分享策略池", "同步分享",
                                 "取消分享"};
        // 空 has the green mark from the tree file, so 绿色 is the checked entry.
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("空")));
        host.tree->popMenu({});
        QCOMPARE(shown, all);
        QVERIFY(markVisible);
        QCOMPARE(checked, QStringList({"绿色"}));

        // A stock stored without a mark counts as 默认, so one entry is checked here as well.
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
        host.tree->popMenu({});
        QCOMPARE(checked, QStringList({"默认"}));
        QCOMPARE(host.tree->markMenu()->actions().size(), 9);
        QVERIFY(!host.tree->markMenu()->actions().first()->icon().isNull());

        // Without a current node 标注 is hidden but not removed: actions() still lists it, so the
        // shown texts stay the same and visibility is checked separately.
        host.tree->setCurrentItem(nullptr);
        host.tree->popMenu({});
        QCOMPARE(shown, all);
        QVERIFY(!markVisible);
        QCOMPARE(entry(host.tree->contextMenu(), "导入交割单")->menu()->actions().size(), 4);
    }

    // The chosen entry runs after the menu closes, on what is current then;
    // a mark on a pool is saved, on a leaf stored in its row.
    void marks()
    {
        FavHost host;
        auto *leaf = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        host.tree->setCurrentItem(leaf);
        // Picks from the mark submenu directly; popMenu() then runs the action after this function
        // has returned.
        ChartMenus::setMenuRunner([&](QMenu *, const QPoint &) -> QAction * {
            return entry(host.tree->markMenu(), QStringLiteral("红色"));
        });
        host.tree->popMenu({});
        QCOMPARE(column("select mark_color from Folder1 where code='600000'"), QStringList({"red"}));
        QCOMPARE(leaf->markColor, QStringLiteral("red"));

        auto *pool = find(host.tree, QStringLiteral("空"));
        host.tree->setCurrentItem(pool);
        // 默认 takes the colour away instead of storing one. 空 was the one green node, so the word
        // must be gone from the saved tree file too.
        run(host.tree, QStringLiteral("默认"));
        QVERIFY(pool->markColor.isEmpty());
        QVERIFY(!QString::fromUtf8(readFile(treeFile())).contains(QStringLiteral("green")));
    }

    // 更新备标池: No changes nothing; repeated and empty lines give one
    // leaf; a failing store keeps the old pool whole.
    void reservePool()
    {
        // Two equal lines and an empty one. 1600000 stands for stock 600000 after its leading
        // digit, so the pool should end up with a single leaf.
        writeReserveBlock("1600000\r\n1600000\r\n\r\n");
        // The day given to the stocks taken from the block; the new leaf's text and its startday
        // are checked against it below.
        currentDataDate = QStringLiteral("2024-06-03");
        FavHost host;
        ScriptedPrompts prompts;
        auto *pool = find(host.tree, QStringLiteral("池"));
        host.tree->setCurrentItem(pool);
        const QStringList before = childTexts(pool);

        // With No as the answer, the leaves must be untouched and 子 must keep its table.
        prompts.queueConfirm(false);
        run(host.tree, QStringLiteral("更新备标池"));
        QCOMPARE(childTexts(pool), before);
        QVERIFY(tableExists(2));

        // A store that takes no writes: the old pool stays.
        QVERIFY(exec("PRAGMA query_only = ON"));
        // The question is answered with Yes this time, so the update gets as far as writing and
        // fails there. Tree and tables must then both be as before: a tree changed ahead of a
        // failed write would no longer match the rows.
        prompts.queueConfirm(true);
        run(host.tree, QStringLiteral("更新备标池"));
        // Writing is allowed again before the checks, because the last update in this test needs
        // it.
        QVERIFY(exec("PRAGMA query_only = OFF"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示:更新失败：无法写入策略池数据库，原有股票保留"));
        QCOMPARE(childTexts(pool), before);
        QCOMPARE(column("select code from Folder1 order by id"), QStringList({"600000", "000001"}));
        QVERIFY(tableExists(2));

        // The successful update replaces the whole content of 池: both old stocks go, and so does
        // the sub-pool 子 together with its table.
        prompts.queueConfirm(true);
        run(host.tree, QStringLiteral("更新备标池"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示:更新完成"));
        QCOMPARE(childTexts(pool), QStringList({"2024-06-03 浦发银行"}));
        // Code, day and pool path are joined without separators: 600000, 2024-06-03 and 根/池.
        QCOMPARE(column("select code||startday||foldername from Folder1"), QStringList({"6000002024-06-03根/池"}));
        QVERIFY(!tableExists(2));
        QVERIFY(pool->isExpanded());

        // A root pool is refused before the question.
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("根")));
        run(host.tree, QStringLiteral("更新备标池"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示:根节点不能创建战法！"));
        // Three questions in all: the No, the Yes that could not write and the Yes that did. The
        // refusal on 根 must not have added a fourth.
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 3);
        // cleanup() leaves this global alone, so it is emptied here for the tests that follow.
        currentDataDate.clear();
    }

    // 更新备标池 over a line that is a longer number ("16000001"): it names
    // no stock. It stored 平安银行 (000001, its last six digits) beside
    // 浦发银行; a block line (control) is taken.
    void reservePoolTakesWholeCodes()
    {
        // The first line has eight digits and the second seven. 池 also starts with its own 000001,
        // so a result of 600000 alone shows both that the old row was replaced and that the long
        // line was not cut down to its last six digits.
        writeReserveBlock("16000001\r\n1600000\r\n");
        currentDataDate = QStringLiteral("2024-06-03");
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("池")));
        prompts.queueConfirm(true);
        run(host.tree, QStringLiteral("更新备标池"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示:更新完成"));
        QCOMPARE(column("select code from Folder1 order by id"), QStringList({"600000"}));
        currentDataDate.clear();
    }

    // Works inward from one stock to a whole pool, with a refusal in between for each entry used
    // on the wrong kind of node. The steps build on each other: after the first deletion 600000 is
    // the one row left in Folder1, and both refusals must leave it there.
    void deletions()
    {
        FavHost host;
        ScriptedPrompts prompts;
        auto *leaf = find(host.tree, QStringLiteral("2024-05-07 平安银行"));
        host.tree->setCurrentItem(leaf);
        host.tree->checkself(leaf, 0);
        // The deleted leaf is also the last clicked one, so the deletion has to cope with a
        // remembered pointer to the node it removes.
        QCOMPARE(host.tree->lastClickedNode(), leaf);
        run(host.tree, QStringLiteral("删除股票"));
        QCOMPARE(column("select code from Folder1"), QStringList({"600000"}));
        QVERIFY(!find(host.tree, QStringLiteral("2024-05-07 平安银行")));
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("池")));
        // The current node is a pool here, so 删除股票 must refuse instead of taking a stock from
        // inside it.
        run(host.tree, QStringLiteral("删除股票"));
        QCOMPARE(messages(prompts), QStringList({"失败:当前节点不是战法票！"}));

        // A leaf is not a pool: refused, its row stays.
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
        run(host.tree, QStringLiteral("删除策略池"));
        QCOMPARE(messages(prompts).last(), QStringLiteral("提示:当前节点是股票，请用“删除股票”删除。"));
        QCOMPARE(column("select code from Folder1"), QStringList({"600000"}));

        auto *pool = find(host.tree, QStringLiteral("池"));
        host.tree->checkself(pool, 0);
        // A click on a pool makes it the target for adding stocks. The check makes sure the
        // pointer is set, so that finding it null after the deletion means something.
        QCOMPARE(tacticPoolItem, pool);
        host.tree->setCurrentItem(pool);
        run(host.tree, QStringLiteral("删除策略池"));
        // The node is destroyed with the pool, so the global must be cleared or later adds would
        // use a dangling pointer.
        QVERIFY(!tacticPoolItem);
        QVERIFY(!tableExists(1));
        // 子 goes with its parent, so its table must be dropped as well and not only that of 池.
        QVERIFY(!tableExists(2));
        QVERIFY(!QString::fromUtf8(readFile(treeFile())).contains(QStringLiteral("Name=\"池\"")));
    }

    // A deleted leaf's neighbour is no pick: Qt makes it current, and a leaf
    // made current is shown and sent to 通达信 and the order box as if
    // clicked. Nothing is sent and no node stays current.
    void deletingPicksNoNeighbour_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("node");
        QTest::newRow("删除股票") << "删除股票" << "2024-05-06 浦发银行";
        // 子 stands in 池 next to two stocks, so deleting a pool can make a stock current just as
        // deleting a stock can.
        QTest::newRow("删除策略池 of a pool beside a leaf") << "删除策略池" << "子";
    }
    void deletingPicksNoNeighbour()
    {
        QFETCH(QString, entry);
        QFETCH(QString, node);
        FavHost host;
        ScriptedPrompts prompts;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        host.tree->expandAll();
        auto *target = find(host.tree, node);
        QVERIFY(target);
        host.tree->setCurrentItem(target);
        host.tree->checkself(target, 0);
        // The spies start after the test's own click and before the entry runs, so signals sent
        // directly by the click on the target are not counted.
        QSignalSpy links(host.tree, &Favorites::linknet);
        QSignalSpy charts(host.tree, &Favorites::tellChart);
        run(host.tree, entry);
        QVERIFY(!find(host.tree, node));
        // The tree's delayed click runs from a zero-delay timer: one started
        // after it has run once this one does.
        bool turned = false;
        QTimer::singleShot(0, [&turned] { turned = true; });
        QVERIFY(QTest::qWaitFor([&turned] { return turned; }));
        // Checked after the timer's turn, because a click caused by the deletion would send its
        // signals late.
        QVERIFY(links.isEmpty() && charts.isEmpty());
        QVERIFY(!host.tree->currentItem());
    }

    // 删除股票 deletes the leaf the menu opened on: the one under the mouse,
    // else the current one (a search makes its result current with the
    // tree's signals blocked), never the leaf clicked before; a leaf gone
    // while the menu was open deletes nothing.
    void deleteStockTakesTheMenusLeaf_data()
    {
        // Each row puts the current stock (600000) and the last clicked one (000001) apart, then
        // expects 000001 to survive. A menu that went by the last click would remove the wrong
        // row.
        QTest::addColumn<QString>("where"); // where the right click lands
        QTest::addColumn<bool>("goneMeanwhile");
        QTest::addColumn<QStringList>("rows"); // pool 1's rows afterwards
        QTest::newRow("on the search result") << "result" << false << QStringList{"000001"};
        QTest::newRow("below the items") << "empty" << false << QStringList{"000001"};
        QTest::newRow("result gone meanwhile") << "result" << true << QStringList{"000001"};
    }
    void deleteStockTakesTheMenusLeaf()
    {
        QFETCH(QString, where);
        QFETCH(bool, goneMeanwhile);
        QFETCH(QStringList, rows);
        FavHost host;
        ScriptedPrompts prompts;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        host.tree->expandAll();
        auto *clicked = find(host.tree, QStringLiteral("2024-05-07 平安银行"));
        auto *result = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        host.tree->setCurrentItem(clicked);
        host.tree->checkself(clicked, 0);
        {
            // What opening a search result does.
            const QSignalBlocker quiet(host.tree);
            // The current node is now 600000, while the tree still remembers 000001 as clicked,
            // since no signal told it of the change.
            host.tree->setCurrentItem(result);
        }
        // Either the middle of the result's line or a point three pixels above the lower edge of
        // the viewport.
        const QPoint at = where == "result" ? host.tree->visualItemRect(result).center()
                                            : QPoint(5, host.tree->viewport()->height() - 3);
        // The "empty" row is meaningful just when that point hits no item; a tree long enough to
        // reach it fails here instead of testing something else.
        QVERIFY(where != "empty" || !host.tree->itemAt(at));
        ChartMenus::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            // Runs between opening the menu and choosing from it, so the menu's target is already
            // fixed when its node is destroyed.
            if (goneMeanwhile) {
                // A sync replaces the pool's leaves while the menu is open.
                delete result;
                exec(QStringLiteral("delete from Folder1 where code='600000'"));
            }
            // The entry is returned even when its leaf is gone: choosing it must then do nothing,
            // not fall back to the current or clicked stock.
            return entry(menu, QStringLiteral("删除股票"));
        });
        host.tree->popMenu(at);
        // In the "gone" row the hook itself removed 600000, so what is tested there is that 000001
        // is still stored.
        QCOMPARE(column("select code from Folder1"), rows);
        QVERIFY(find(host.tree, QStringLiteral("2024-05-07 平安银行")));
        QVERIFY(!find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
        QVERIFY(messages(prompts).isEmpty());
    }

    // Every entry acts on the node the menu opened on (空): not on the pool
    // made current while the menu was open, and on nothing when 空 left the
    // tree meanwhile (a sync), so no other pool, table or row goes with it.
    void entriesTakeTheMenusNode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("meanwhile"); // empty, "current moves" or "gone"
        QTest::addColumn<QStringList>("pools");
        // The outline once 空 is out of the tree, whether the entry deleted it or the hook did.
        // Rows where 空 stays add it with the colour it should have.
        const QStringList kept = {"根", "根/池", "根/池/子"};
        // 空 started green, so red shows that the mark was replaced; 池 without a colour shows that
        // it did not land on the wrong pool.
        const QStringList marked = kept + QStringList{"根/空:red"};
        QTest::newRow("删除策略池") << "删除策略池" << "" << kept;
        QTest::newRow("删除策略池, 池 made current") << "删除策略池" << "current moves" << kept;
        QTest::newRow("删除策略池, 空 gone") << "删除策略池" << "gone" << kept;
        QTest::newRow("标注") << "红色" << "" << marked;
        QTest::newRow("标注, 池 made current") << "红色" << "current moves" << marked;
        QTest::newRow("标注, 空 gone") << "红色" << "gone" << kept;
        // The new sub-pool must stand below 空, and 空 keeps its green mark.
        QTest::newRow("新建子策略池, 池 made current")
            << "新建子策略池" << "current moves" << kept + QStringList{"根/空:green", "根/空/子策略池"};
        QTest::newRow("新建子策略池, 空 gone") << "新建子策略池" << "gone" << kept;
        // Moving 空 to the top puts it before 池. Had the entry acted on 池, which is already first,
        // the order would not change.
        QTest::newRow("移到顶部, 池 made current")
            << "移到顶部" << "current moves" << QStringList{"根", "根/空:green", "根/池", "根/池/子"};
        // A new root pool needs no node to act on, so the entry still works after 空 has gone.
        QTest::newRow("新建根策略池, 空 gone: about no node") << "新建根策略池" << "gone" << kept + QStringList{"根策略池"};
        // An entry on the current pool takes the menu's pool as that.
        QTest::newRow("生成Excel, 池 made current") << "生成Excel" << "current moves" << kept + QStringList{"根/空:green"};
    }
    void entriesTakeTheMenusNode()
    {
        QFETCH(QString, text);
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, pools);
        FavHost host;
        ScriptedPrompts prompts;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        host.tree->expandAll();
        auto *empty = find(host.tree, QStringLiteral("空"));
        auto *pool = find(host.tree, QStringLiteral("池"));
        // popMenu() is called directly, so no mouse press makes the node current; this line does
        // it.
        host.tree->setCurrentItem(empty); // the right button's press
        ChartMenus::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            if (meanwhile == "gone")
                delete empty; // a sync takes it away
            // Also runs when 空 was deleted, so there is another current pool that an entry could
            // wrongly fall back to.
            if (!meanwhile.isEmpty())
                host.tree->setCurrentItem(pool);
            // 红色 is in the 标注 submenu, so entry() has to find it from the top menu.
            return entry(menu, text);
        });
        // The position is worked out before the hook runs, while 空 still exists.
        host.tree->popMenu(host.tree->visualItemRect(empty).center());
        QCOMPARE(poolOutline(host.tree->invisibleRootItem()), pools);
        // 池 and 子 must come through every row untouched, tables and stocks included, since no row
        // is meant to act on them.
        QVERIFY(tableExists(1));
        QVERIFY(tableExists(2));
        QCOMPARE(column("select code from Folder1 order by id"), QStringList({"600000", "000001"}));
        QCOMPARE(column("select code from Folder2"), QStringList({"300750"}));
        // The export reports an empty pool by name. Seeing 空 in the text shows that the menu's
        // pool was taken, as the current 池 has stocks and would not give this message.
        if (text == "生成Excel")
            QCOMPARE(messages(prompts), QStringList({"提示:策略池<<空>>中没有股票，导出失败！"}));
        else
            QVERIFY(messages(prompts).isEmpty());
    }

    // The help page: the token-login address (token, then next) while logged
    // in, else post/37; the address never reaches the debug output.
    void tutorial()
    {
        // Static because the handler has to be a plain function, and a lambda that captures cannot
        // become one. It is cleared since it would keep its lines if the test ran again.
        static QStringList debugLines;
        debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { debugLines << text; });
        const ServerEndpoints saved = serverEndpoints;
        serverEndpoints.siteBase = QStringLiteral("https://site.test");
        FavHost host;
        FakeDesktopServices desktop;
        // The token holds a space, an ampersand and an equals sign on purpose. Unencoded, the last
        // two would split the query, so "t k&=" must arrive as t%20k%26%3D.
        loginToken = QStringLiteral("t k&=");
        run(host.tree, QStringLiteral("帮助教程"));
        // Without a token the second opening takes the plain address.
        loginToken.clear();
        openTutorialPage();
        // The old handler and the endpoints are put back before the first check: a failing
        // QCOMPARE returns at once and would otherwise leave both replaced for later tests.
        qInstallMessageHandler(previous);
        serverEndpoints = saved;
        QCOMPARE(desktop.opened.size(), 2);
        QCOMPARE(desktop.opened[0].toString(QUrl::FullyEncoded),
                 QStringLiteral("https://site.test/api/token-login?token=t%20k%26%3D&next=%2Fpost%2F37"));
        QCOMPARE(desktop.opened[1].toString(), QStringLiteral("https://site.test/post/37"));
        // Neither the host nor the start of the token may appear in a captured line. The token
        // part is searched for with its plain space.
        for (const QString &line : qAsConst(debugLines))
            QVERIFY2(!line.contains(QStringLiteral("site.test")) && !line.contains(QStringLiteral("t k")),
                     qPrintable(line));
    }

    // The three trade-record entries reach the import with their source.
    void tradeImportEntries()
    {
        // The captions of the file dialogs are what tells the three sources apart. The entries sit
        // in a submenu and are run by their text, and the recorded order must follow the order of
        // the calls.
        FavHost host;
        ScriptedPrompts prompts;
        host.tree->setCurrentItem(find(host.tree, QStringLiteral("池")));
        for (const char *text : {"同花顺交易记录", "通达信交易记录", "自定义交割单"})
            run(host.tree, QString::fromUtf8(text));
        QStringList captions;
        for (const auto &call : prompts.calls(ScriptedPrompts::OpenFileCall))
            captions << call.title;
        QCOMPARE(captions, QStringList({"选择同花顺交易记录文件", "选择通达信交易记录文件", "选择自定义交割单文件"}));
    }

    // The edit dialog's 确定: refusals keep everything; success updates the
    // row, the leaf, the tree file and tells the chart once.
    void applyEdit_data()
    {
        // Each row breaks one rule and names the message expected for it; the other values are
        // acceptable, so the refusal has one cause.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("trades");
        QTest::addColumn<QString>("message");
        QTest::newRow("short code") << "60000" << QDate(2024, 5, 6) << "" << "错误:请输入6位股票代码！";
        QTest::newRow("unknown") << "600001" << QDate(2024, 5, 6) << "" << "错误:股票代码不存在！";
        // 000001 on 2024-05-07 is the second stock of 池, so editing the first one to these values
        // would give the pool the same stock and day twice.
        QTest::newRow("duplicate") << "000001" << QDate(2024, 5, 7) << ""
                                   << "修改失败:该策略池中已存在相同日期的股票：平安银行\n请修改日期后重试！";
        QString error;
        QString normalized;
        // The expected text comes from the normaliser itself, which rejects the price abc. The
        // dialog has to pass its reason on unchanged behind the title.
        normalizeTradesText(QStringLiteral("b|2024-05-06 09:35|abc|100"), normalized, error);
        QTest::newRow("malformed trades") << "600000" << QDate(2024, 5, 6) << "b|2024-05-06 09:35|abc|100"
                                          << QStringLiteral("错误:") + error;
    }
    void applyEdit()
    {
        QFETCH(QString, code);
        QFETCH(QDate, date);
        QFETCH(QString, trades);
        QFETCH(QString, message);
        FavHost host;
        ScriptedPrompts prompts;
        QSignalSpy chart(host.tree, &Favorites::tellChart);
        auto *leaf = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        const QByteArray xml = readFile(treeFile());
        QVERIFY(!host.tree->applyStockEdit(leaf, {code, date, trades}));
        QCOMPARE(messages(prompts), QStringList({message}));
        QCOMPARE(leaf->text(0), QStringLiteral("2024-05-06 浦发银行"));
        // Code, day and trades joined in one string, so a change to any of them by a refused edit
        // would show.
        QCOMPARE(column("select code||startday||trades from Folder1 order by id").first(),
                 QStringLiteral("6000002024-05-06b|2024-05-06 09:35|10.5|100"));
        QCOMPARE(chart.count(), 0);
    }

    // One leaf goes through three edits: one the database refuses, one that keeps code and day,
    // and one that changes both. The leaf must follow the row each time, so after the refused
    // write it still shows the old stock.
    void applyEditStores()
    {
        FavHost host;
        ScriptedPrompts prompts;
        // The window id and period set here have to come back in the signal: the refresh is
        // addressed to view-1 and keeps MIN1, while code and date come from the edited stock.
        chartCmdWindowId = QStringLiteral("view-1");
        pendingChartCmd.period = QStringLiteral("MIN1");
        QSignalSpy chart(host.tree, &Favorites::tellChart);
        auto *leaf = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));

        // A table that refuses the update: the dialog's values stay refused.
        QVERIFY(exec("create trigger ro before update on Folder1 begin select raise(abort,'read only'); end"));
        // The values are valid, so the edit gets past the input checks and fails at the update,
        // which the trigger aborts.
        QVERIFY(!host.tree->applyStockEdit(leaf, {"300750", QDate(2024, 5, 8), ""}));
        QVERIFY(messages(prompts).last().startsWith(QStringLiteral("错误:更新数据库失败：")));
        QCOMPARE(leaf->code, QStringLiteral("600000"));
        QCOMPARE(leaf->text(0), QStringLiteral("2024-05-06 浦发银行"));
        QCOMPARE(chart.count(), 0);
        QVERIFY(exec("drop trigger ro"));

        // Its own row with the same code and day is no duplicate.
        QVERIFY(host.tree->applyStockEdit(leaf, {"600000", QDate(2024, 5, 6), "b|2024-05-06 09:35|10.50|100"}));
        // The blanks around the code are trimmed before it is looked up and stored.
        QVERIFY(host.tree->applyStockEdit(leaf, {" 300750 ", QDate(2024, 5, 8), ""}));
        // The joined columns show that the end day moved with the start day and that the trades
        // are now empty, while the plan 计划 is kept.
        QCOMPARE(column("select code||name||startday||endday||trades||plan from Folder1 order by id").first(),
                 QStringLiteral("300750宁德时代2024-05-082024-05-08计划"));
        QCOMPARE(leaf->text(0), QStringLiteral("2024-05-08 宁德时代"));
        QCOMPARE(leaf->name, QStringLiteral("宁德时代"));
        QCOMPARE(leaf->toolTip(0), QStringLiteral(" 单日收藏"));
        // One signal for each of the two accepted edits; the refused one sent none.
        QCOMPARE(chart.count(), 2);
        QCOMPARE(chart.last().at(0).toString(), QStringLiteral("view-1"));
        const ChartCmd cmd = chart.last().at(1).value<ChartCmd>();
        QCOMPARE(cmd.command, QStringLiteral("REFRESH_TRADES"));
        QCOMPARE(cmd.code, QStringLiteral("300750"));
        QCOMPARE(cmd.date, QStringLiteral("2024-05-08"));
        QCOMPARE(cmd.period, QStringLiteral("MIN1"));
        // Both globals are emptied again because cleanup() does not touch them.
        pendingChartCmd = ChartCmd();
        chartCmdWindowId.clear();
    }

    // Follows the chart clipboard through three pastes. An empty clipboard over an empty box gives
    // the hint, a filled one is added below the text already in the box, and an empty one over a
    // filled box changes nothing and stays silent.
    void pasteRecords()
    {
        FavHost host;
        ScriptedPrompts prompts;
        QPlainTextEdit box;
        host.tree->pasteChartTrades(&box);
        QCOMPARE(messages(prompts),
                 QStringList({"提示:没有可粘贴的记录，请到1分钟图表开启十字光标并添加交易记录！"}));

        box.setPlainText(QStringLiteral("s|2024-05-07 10:00|11|100"));
        // The copied trades are older than the line in the box but still go after it: pasting
        // appends and does not sort.
        chartTradeClipboard = QStringList({"b|2024-05-06 09:35|10.5|10000", "b|2024-05-06 10:35|10.6|10000"});
        host.tree->pasteChartTrades(&box);
        QCOMPARE(box.toPlainText(), QStringLiteral("s|2024-05-07 10:00|11|100\nb|2024-05-06 09:35|10.5|10000\n"
                                                   "b|2024-05-06 10:35|10.6|10000"));
        QVERIFY(chartTradeClipboard.isEmpty());
        // The paste before emptied the clipboard, so the same records cannot be added twice. The
        // message count stays at the one from the first paste.
        host.tree->pasteChartTrades(&box);
        QCOMPARE(messages(prompts).size(), 1);
    }

    // The dialog through a double click: its boxes, the live name check,
    // 确定 closing it; a pool opens nothing.
    void dialogByDoubleClick()
    {
        FavHost host;
        ScriptedPrompts prompts;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        QStringList seen;
        int dialogs = 0;
        // Called in place of the dialog's own event loop. It works on the real widgets, finding
        // them by object name, and hands back the result that 确定 left in the dialog.
        host.tree->onDialog = [&](QDialog *dialog) {
            ++dialogs;
            auto *title = dialog->findChild<QLabel *>(QStringLiteral("editStockTitle"));
            auto *code = dialog->findChild<QLineEdit *>(QStringLiteral("editStockCode"));
            seen << dialog->windowTitle() << title->text() << code->text()
                 << dialog->findChild<QDateEdit *>(QStringLiteral("editStockDate"))->date().toString(Qt::ISODate)
                 << dialog->findChild<QPlainTextEdit *>(QStringLiteral("editStockTrades"))->toPlainText();
            // Five digits are not looked up yet, so the title keeps showing the leaf's text. The
            // full 300750 turns it into 宁德时代, and 600001, which names no stock, into 股票代码不存在.
            code->setText(QStringLiteral("30075"));
            seen << title->text();
            code->setText(QStringLiteral("300750"));
            seen << title->text();
            code->setText(QStringLiteral("600001"));
            seen << title->text();
            // A known code has to be back in the box before 确定, or the edit would be refused and
            // the dialog would not close with success.
            code->setText(QStringLiteral("300750"));
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("确定"))
                    b->click();
            return dialog->result();
        };
        auto *pool = find(host.tree, QStringLiteral("池"));
        // A collapsed item has no rectangle to click on, so 根 and 池 are opened first.
        host.tree->expandItem(find(host.tree, QStringLiteral("根")));
        host.tree->expandItem(pool);
        // 空 is a pool, so this double click must not reach the hook; the count is checked before
        // the stock is tried.
        QTest::mouseDClick(host.tree->viewport(), Qt::LeftButton, {},
                           host.tree->visualItemRect(find(host.tree, QStringLiteral("空"))).center());
        QCOMPARE(dialogs, 0);
        auto *leaf = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        QTest::mouseDClick(host.tree->viewport(), Qt::LeftButton, {}, host.tree->visualItemRect(leaf).center());
        QCOMPARE(dialogs, 1);
        QCOMPARE(seen, QStringList({"修改股票", "2024-05-06 浦发银行", "600000", "2024-05-06",
                                    "b|2024-05-06 09:35|10.5|100", "2024-05-06 浦发银行", "宁德时代",
                                    "股票代码不存在"}));
        // The code alone was changed, so the day stays and the new name follows it.
        QCOMPARE(leaf->text(0), QStringLiteral("2024-05-06 宁德时代"));
    }

    // The dialog shows the stored trades and 确定 stores the box with the
    // row: a box that could not be filled is never stored over them, and
    // a row deleted meanwhile is no change made. The user moves the day.
    void editDialogStoresOnlyWhatItRead_data()
    {
        // Each row gives the number of dialogs expected, the stored day and trades, the leaf's
        // text and a part of the message; an empty message means that the edit succeeds.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("leaf");
        QTest::addColumn<QString>("message");
        const QString trades = QStringLiteral("b|2024-05-06 09:35|10.5|100");
        QTest::newRow("trades read: the new day is stored with them")
            << "" << 1 << "2024-05-09" + trades << "2024-05-09 浦发银行" << "";
        QTest::newRow("store locked as the dialog opens: no dialog, nothing changes")
            << "lock" << 0 << "2024-05-06" + trades << "2024-05-06 浦发银行" << "交易记录";
        QTest::newRow("row deleted while the dialog is open: the leaf keeps its day")
            << "delete" << 1 << "" << "2024-05-06 浦发银行" << "已不在策略池中";
    }
    void editDialogStoresOnlyWhatItRead()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, dialogs);
        QFETCH(QString, row);
        QFETCH(QString, leaf);
        QFETCH(QString, message);
        FavHost host;
        ScriptedPrompts prompts;
        QSignalSpy chart(host.tree, &Favorites::tellChart);
        auto *node = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        // Kept apart so that the same row is read at the end by its id, whatever day it has by
        // then.
        const int rowId = node->id;
        std::unique_ptr<DatabaseLock> lock;
        if (meanwhile == QLatin1String("lock")) {
            // Held from before the dialog is asked for, so reading the stored trades fails. The
            // check on locked makes sure the store really is blocked.
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            QVERIFY(lock->locked);
        }
        int opened = 0;
        host.tree->onDialog = [&](QDialog *dialog) {
            ++opened;
            // If the dialog opened although the trades could not be read, the store is free again
            // from here on and 确定 could write. An empty box stored over the trades would then show
            // in the row.
            lock.reset();
            if (meanwhile == QLatin1String("delete"))
                exec(QStringLiteral("delete from Folder1 where id=%1").arg(rowId));
            dialog->findChild<QDateEdit *>(QStringLiteral("editStockDate"))->setDate(QDate(2024, 5, 9));
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("确定"))
                    b->click();
            return dialog->result();
        };
        host.tree->showEditStockDialog(node);
        // Also releases the lock when no dialog opened, so the query below can read.
        lock.reset();
        const QStringList stored =
            column(QStringLiteral("select startday||trades from Folder1 where id=%1").arg(rowId));
        // value(0) gives an empty string when the row is gone, which is what the "delete" row
        // expects.
        QCOMPARE(stored.value(0), row);
        QCOMPARE(node->text(0), leaf);
        QCOMPARE(opened, dialogs);
        // The chart is told of a stored edit and hears nothing of a refused one.
        QCOMPARE(chart.count(), message.isEmpty() ? 1 : 0);
        if (!message.isEmpty()) {
            QCOMPARE(messages(prompts).size(), 1);
            QVERIFY2(messages(prompts).first().contains(message), qPrintable(messages(prompts).first()));
        }
    }

    // The dialog runs an event loop: a leaf that left the tree meanwhile
    // (the tree was read again) gets no write through its old node, and the
    // user is told; the control stores the new day.
    void editDialogAfterTheLeafLeft_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("row");
        // The hook moves the day to 2024-05-09 in each row; where the leaf has left the tree the
        // stored day must still be the old one.
        QTest::newRow("nothing meanwhile") << "" << "2024-05-09";
        QTest::newRow("tree read again") << "reload" << "2024-05-06";
        QTest::newRow("leaf deleted") << "delete" << "2024-05-06";
    }
    void editDialogAfterTheLeafLeft()
    {
        // Two rows destroy the node the dialog was opened for, and using it afterwards could bring
        // the process down. Each row therefore runs in a child, whose output is shown when it
        // fails, and the parent stops here.
        if (!inChildRun()) {
            const ChildRun run = runRowInChild(this, 0);
            QVERIFY2(run.passed, run.output.constData());
            return;
        }
        QFETCH(QString, meanwhile);
        QFETCH(QString, row);
        FavHost host;
        ScriptedPrompts prompts;
        QSignalSpy chart(host.tree, &Favorites::tellChart);
        auto *node = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        // Read now, because the node may no longer exist once the dialog has returned.
        const int rowId = node->id;
        host.tree->onDialog = [&](QDialog *dialog) {
            // Reading the file again replaces the nodes with new ones, so the stock is in the tree
            // once more while the pointer held by the dialog is stale. Deleting takes the node
            // away without a successor.
            if (meanwhile == QLatin1String("reload"))
                host.tree->loadTreeXml(treeFile());
            else if (meanwhile == QLatin1String("delete"))
                delete find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
            // The user goes on editing and confirms, unaware of the change; the write must be
            // turned down at that point.
            dialog->findChild<QDateEdit *>(QStringLiteral("editStockDate"))->setDate(QDate(2024, 5, 9));
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("确定"))
                    b->click();
            return dialog->result();
        };
        host.tree->showEditStockDialog(node);
        QCOMPARE(column(QStringLiteral("select startday from Folder1 where id=%1").arg(rowId)), QStringList{row});
        QCOMPARE(chart.count(), meanwhile.isEmpty() ? 1 : 0);
        // A refused edit is reported once, and a stored one needs no message.
        QCOMPARE(messages(prompts).size(), meanwhile.isEmpty() ? 0 : 1);
        // The new node for the same stock must still show the old day, in step with its row.
        if (meanwhile == QLatin1String("reload"))
            QVERIFY(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
    }

    // The dialog's two links take the link colour of the skin's palette.
    void dialogLinksTakeTheSkinsColour()
    {
        const QPalette before = QApplication::palette();
        // Two different colours, so a fixed colour in the dialog would fail for at least one of
        // them.
        for (const QColor &link : {QColor("#0000ff"), QColor("#3ea6ff")}) {
            QPalette palette = before;
            palette.setColor(QPalette::Link, link);
            QApplication::setPalette(palette);
            // Built after the palette is set, so tree and dialog start out with the new link
            // colour.
            FavHost host;
            QStringList sheets;
            host.tree->onDialog = [&](QDialog *dialog) {
                // The first link is a label with the colour in its text, the second a button with
                // it in its style sheet. Both strings go into one list and are checked alike.
                sheets << dialog->findChild<QLabel *>(QStringLiteral("editStockTutorial"))->text();
                for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
                    if (b->text() == QStringLiteral("粘贴记录"))
                        sheets << b->styleSheet();
                }
                // 0 is the rejected result, so the dialog closes without storing anything.
                return 0;
            };
            host.tree->showEditStockDialog(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
            // Both links must have been found, since a missing button would otherwise drop out of
            // the check unnoticed.
            QCOMPARE(sheets.size(), 2);
            for (const QString &sheet : qAsConst(sheets))
                QVERIFY2(sheet.contains(QStringLiteral("color:%1;").arg(link.name())), qPrintable(sheet));
        }
        // The palette belongs to the whole application, so the one from before the test is put
        // back.
        QApplication::setPalette(before);
    }
};

KELVANE_TEST(FavoritesMenuTest)
#include "tst_favoritesmenu.moc"
