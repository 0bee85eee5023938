/*
 * Exercises edits made through a pools tree and checks what each leaves behind: the changed flag
 * and icon on a shared root, the row an add writes, the child order a second tree reads back, and
 * the stock that stays clicked after a move. Tests build a FavHost over stores that init() fills
 * afresh, act on its tree by menu text or direct call, and then read nodes, database rows or
 * signals. The pending stock lives in the globals tacticCode and tacticName, which outlive a host,
 * so a test that depends on them sets them first or waits for a click to do so.
 */
#include "customtreewidgetitem.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"
#include "treeicons.h"

#include <QMenu>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

// Every edit of a pool row reaches what shows the row: a shared pool's
// "in step" mark, the pending stock an add stores, the order read back.

using namespace FavFixture;

namespace {

// The flag sits in a data role of column 0; a node that never had the role set gives an invalid
// QVariant, which reads as false.
bool dirty(QTreeWidgetItem *pool)
{
    return pool->data(0, ShareDirtyRole).toBool();
}

} // namespace

class FavoritesEditsTest : public QObject
{
    Q_OBJECT
private slots:
    // 根 (0, shared) > 池 (1: 600000 on 2024-05-06, 000001 on 2024-05-07)
    // > 子 (2: 300750); 根 > 空 (3).
    void init() { QVERIFY(freshSharedPoolStores()); }
    void cleanup() { resetSelectionAndStores(); }

    // Each change to what the shared pool's document holds marks it changed
    // (and shows the sync icon); a move that moves nothing marks nothing.
    void everyChangeOfTheDocumentMarksTheSharedPool_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("marked");
        QTest::newRow("修改股票") << "edit" << "2024-05-06 浦发银行" << true;
        QTest::newRow("rename of a sub-pool") << "rename" << "池" << true;
        QTest::newRow("rename of the shared pool") << "rename" << "根" << true;
        // From here on the change column is itself the menu text: the test passes any value it has
        // no branch for straight to run().
        QTest::newRow("下 移 of a stock") << "下 移" << "2024-05-06 浦发银行" << true;
        QTest::newRow("上 移 of a stock") << "上 移" << "2024-05-07 平安银行" << true;
        QTest::newRow("移到顶部 of a pool") << "移到顶部" << "空" << true;
        QTest::newRow("移到尾部 of a stock") << "移到尾部" << "2024-05-06 浦发银行" << true;
        QTest::newRow("a stock's note stored") << "note" << "2024-05-06 浦发银行" << true;
        QTest::newRow("control: 删除股票") << "删除股票" << "2024-05-07 平安银行" << true;
        // The first child has nothing above it, so the order stays as it was and the mark must
        // stay off.
        QTest::newRow("control: 上 移 of the first child moves nothing") << "上 移" << "2024-05-06 浦发银行"
                                                                        << false;
    }
    void everyChangeOfTheDocumentMarksTheSharedPool()
    {
        QFETCH(QString, change);
        QFETCH(QString, node);
        QFETCH(bool, marked);
        FavHost host;
        ScriptedPrompts prompts;
        Favorites *tree = host.tree;
        auto *root = find(tree, QStringLiteral("根"));
        auto *item = find(tree, node);
        QVERIFY(root && item);
        QVERIFY(root->data(0, SharedRole).toBool());
        // The shared pool has to start in step, or a row expecting the mark would pass without any
        // edit.
        QVERIFY(!dirty(root));
        tree->setCurrentItem(item);
        tree->checkself(item, 0);

        if (change == QLatin1String("edit")) {
            QVERIFY(tree->applyStockEdit(item, {"600000", QDate(2024, 5, 6), "b|2024-05-06 09:35|10.8|200"}));
        } else if (change == QLatin1String("rename")) {
            // A rename is made by setting the node's text, so 池 becomes 池改. Both pointers were
            // looked up beforehand because find() goes by the old text.
            item->setText(0, item->name + QStringLiteral("改"));
        } else if (change == QLatin1String("note")) {
            // The write is addressed by table, row id and the code and date the row should hold.
            // Its status is checked first, so a refused write is not mistaken for a missing mark.
            QCOMPARE(tree->updateStockPlan(poolTableName(1), item->id, {item->code, item->date},
                                           QStringLiteral("<p>新的笔记</p>"))
                         .status,
                     StockPlanWrite::Stored);
        } else {
            run(tree, change);
        }
        QCOMPARE(dirty(root), marked);
        // The icon must agree with the flag: the sync icon for a changed pool, the link icon for
        // one still in step.
        const QString icon = marked ? QStringLiteral(":/icon/svg/synchronize.svg") : QStringLiteral(":/icon/svg/link.svg");
        QVERIFY(iconIs(root, icon, itemIconColor(root), tree->iconSize()));
    }

    // 添加股票 with no code typed adds the pending stock: one stock's code
    // and name, whichever road made it pending.
    void anAddStoresOneStocksCodeAndName_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("row");
        QTest::newRow("a leaf clicked after an add of another stock") << "click" << "600000 浦发银行";
        QTest::newRow("control: a code typed") << "typed" << "300750 宁德时代";
        QTest::newRow("control: a result of the room's tactic search") << "search" << "300750 宁德时代";
    }
    void anAddStoresOneStocksCodeAndName()
    {
        QFETCH(QString, road);
        QFETCH(QString, row);
        FavHost host;
        ScriptedPrompts prompts;
        Favorites *tree = host.tree;
        // The last add left 000001 平安银行 pending.
        tacticCode = QStringLiteral("000001");
        tacticName = QStringLiteral("平安银行");
        // The click has to replace the pending 000001 with 600000. In the "click" row nothing else
        // happens before the add, so a code or name left from the earlier add would show up in the
        // stored row.
        tree->checkself(find(tree, QStringLiteral("2024-05-06 浦发银行")), 0);
        if (road == QLatin1String("typed")) {
            QCOMPARE(tree->addStockCodeChanged(QStringLiteral("300750")), QStringLiteral("宁德时代"));
        } else if (road == QLatin1String("search")) {
            // The search road is imitated by setting both globals, after the click so that they
            // win over it.
            tacticCode = QStringLiteral("300750");
            tacticName = QStringLiteral("宁德时代");
        }
        QVERIFY(tree->addStockConfirmed(QString(), QDate(2024, 6, 3)));
        // The added day picks out the new row, and the one-element list also fails if the add
        // stored two.
        QCOMPARE(column("select code||' '||name from Folder1 where startday='2024-06-03'"), QStringList{row});
        // section(' ', 1) drops the code, so "600000 浦发银行" leaves 浦发银行 for the message.
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).last().text,
                 QStringLiteral("股票名称：%1 \n策略池：根/池 \n战法当日：2024-06-03").arg(row.section(' ', 1)));
    }

    // A stock added on its own stands last, also after a restart.
    void anAddedStockKeepsItsPlaceAfterARestart()
    {
        {
            // The inner scope destroys the first host before the second one reads the stores,
            // which is what makes this a restart.
            FavHost host;
            ScriptedPrompts prompts;
            host.tree->checkself(find(host.tree, QStringLiteral("池")), 0);
            QCOMPARE(host.tree->addStockCodeChanged(QStringLiteral("300750")), QStringLiteral("宁德时代"));
            QVERIFY(host.tree->addStockConfirmed(QString(), QDate(2024, 6, 3)));
            // In the running tree the new stock stands after 子, as the last child of all. The tree
            // built again puts stocks before sub-pools, so there it is the last stock and 子
            // follows it.
            QCOMPARE(childTexts(find(host.tree, QStringLiteral("池"))),
                     QStringList({"2024-05-06 浦发银行", "2024-05-07 平安银行", "子", "2024-06-03 宁德时代"}));
        }
        // The click on 池 left this global pointing at a node of the first tree, which is gone by
        // now.
        tacticPoolItem = nullptr;
        FavHost again;
        QCOMPARE(childTexts(find(again.tree, QStringLiteral("池"))),
                 QStringList({"2024-05-06 浦发银行", "2024-05-07 平安银行", "2024-06-03 宁德时代", "子"}));
    }

    // Moving the clicked stock keeps it the current and clicked one: the
    // neighbour that stands in its place for a moment is not clicked.
    void aMovedStockStaysTheClickedOne_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("下 移") << "下 移";
        QTest::newRow("移到尾部") << "移到尾部";
    }
    void aMovedStockStaysTheClickedOne()
    {
        QFETCH(QString, entry);
        FavHost host;
        ScriptedPrompts prompts;
        Favorites *tree = host.tree;
        auto *leaf = find(tree, QStringLiteral("2024-05-06 浦发银行"));
        tree->setCurrentItem(leaf);
        // The click that follows a change of the current item arrives late. Waiting for its code
        // keeps it from being counted by the spy created next.
        QTRY_COMPARE(tacticCode, QStringLiteral("600000"));
        QSignalSpy chart(tree, &Favorites::tellChart);
        run(tree, entry);
        // Gives a delayed click on the neighbour time to arrive; without the wait a count of 0
        // would prove nothing.
        QTest::qWait(20);
        QCOMPARE(chart.count(), 0);
        QCOMPARE(tree->currentItem(), static_cast<QTreeWidgetItem *>(leaf));
        QCOMPARE(tacticCode, QStringLiteral("600000"));
    }
};

KELVANE_TEST(FavoritesEditsTest)
#include "tst_favoritesedits.moc"
