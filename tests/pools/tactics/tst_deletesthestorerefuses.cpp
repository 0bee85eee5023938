// A deletion the store refuses (another program holds its lock, the disk is
// read-only) deletes nothing: the stock or pool stays shown, the user is
// told, and nothing comes back after a restart that the user saw go. A new
// pool never takes the id of a table it could not see.

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace FavFixture;

namespace {

// Every pool, depth first, with its stocks: "根/池: 2024-05-06 浦发银行, ...".
QStringList outline(QTreeWidgetItem *item, const QString &path = QString())
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) {
        auto *node = treeNode(item->child(i));
        if (!node || node->isStock)
            continue;
        const QString at = path.isEmpty() ? node->name : path + QLatin1Char('/') + node->name;
        QStringList stocks;
        for (int j = 0; j < node->childCount(); ++j) {
            auto *leaf = treeNode(node->child(j));
            if (leaf && leaf->isStock)
                stocks << leaf->text(0);
        }
        out << at + QStringLiteral(": ") + stocks.join(QStringLiteral(", "));
        out << outline(node, at);
    }
    return out;
}

} // namespace

class DeletesTheStoreRefusesTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // 根 (0, shared) > 池 (1: 600000, 000001) > 子 (2: 300750); 根 > 空 (3).
        QVERIFY(freshSharedPoolStores());
    }
    void cleanup()
    {
        tacticPoolItem = nullptr;
        closeFavDatabase();
        StockSqlMng::closeDatabase();
    }

    // 删除股票 and 删除策略池 on a store that refuses, and what a new pool
    // made meanwhile holds after a restart.
    void aRefusedDeleteChangesNothing_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("dirty");       // 根's changed mark afterwards
        QTest::addColumn<QStringList>("after"); // the pools after a restart
        const QString pool = QStringLiteral("根/池: 2024-05-06 浦发银行, 2024-05-07 平安银行");
        const QStringList whole = {QStringLiteral("根: "), pool, QStringLiteral("根/池/子: 2024-05-06 宁德时代"),
                                   QStringLiteral("根/空: ")};
        QTest::newRow("删除股票, the store locked") << "删除股票" << "2024-05-06 浦发银行" << true << false << whole;
        QTest::newRow("control: 删除股票")
            << "删除股票" << "2024-05-06 浦发银行" << false << true
            << QStringList{"根: ", "根/池: 2024-05-07 平安银行", "根/池/子: 2024-05-06 宁德时代", "根/空: "};
        // A pool made under the locked store: it must not take the id whose
        // table still holds the deleted pool's stocks.
        QTest::newRow("删除策略池, the store locked, then 新建子策略池")
            << "删除策略池" << "池" << true << false << whole;
        QTest::newRow("control: 删除策略池, then 新建子策略池")
            << "删除策略池" << "池" << false << true << QStringList{"根: ", "根/空: ", "根/子策略池: "};
    }
    void aRefusedDeleteChangesNothing()
    {
        QFETCH(QString, entry);
        QFETCH(QString, node);
        QFETCH(bool, locked);
        QFETCH(bool, dirty);
        QFETCH(QStringList, after);
        ScriptedPrompts prompts;
        {
            FavHost host;
            auto *root = find(host.tree, QStringLiteral("根"));
            std::unique_ptr<DatabaseLock> lock;
            if (locked) {
                lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
                QVERIFY(lock->locked);
            }
            host.tree->setCurrentItem(find(host.tree, node));
            run(host.tree, entry);
            if (entry == QStringLiteral("删除策略池")) {
                host.tree->setCurrentItem(root);
                run(host.tree, QStringLiteral("新建子策略池"));
            }
            lock.reset();
            QCOMPARE(bool(find(host.tree, node)), locked);
            if (locked) {
                QVERIFY2(!titledMessages(prompts).isEmpty(), "the refusal is told");
                QVERIFY2(titledMessages(prompts).first().contains(QStringLiteral("失败")), qPrintable(titledMessages(prompts).first()));
            } else {
                QCOMPARE(titledMessages(prompts), QStringList());
            }
            QCOMPARE(root->data(0, ShareDirtyRole).toBool(), dirty);
        }
        FavHost again;
        QCOMPARE(outline(again.tree->invisibleRootItem()), after);
    }

    // 新建子策略池 while the store cannot be read: a table left behind by a
    // pool that is gone (a tree file restored from a backup) is not seen, and
    // its id would show that table's stocks in the new pool.
    void aNewPoolTakesNoUnseenTable_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("the store locked")
            << true
            << QStringList{"根: ", "根/池: 2024-05-06 浦发银行, 2024-05-07 平安银行", "根/池/子: 2024-05-06 宁德时代",
                           "根/空: "};
        QTest::newRow("control: the store free")
            << false
            << QStringList{"根: ", "根/池: 2024-05-06 浦发银行, 2024-05-07 平安银行", "根/池/子: 2024-05-06 宁德时代",
                           "根/空: ", "根/子策略池: "};
    }
    void aNewPoolTakesNoUnseenTable()
    {
        QFETCH(bool, locked);
        QFETCH(QStringList, after);
        QVERIFY(addRow(4, {"300750", "宁德时代", "2023-01-03", "2023-01-03", {}, {}, 1, {}}) > 0);
        ScriptedPrompts prompts;
        {
            FavHost host;
            std::unique_ptr<DatabaseLock> lock;
            if (locked) {
                lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
                QVERIFY(lock->locked);
            }
            host.tree->setCurrentItem(find(host.tree, QStringLiteral("根")));
            run(host.tree, QStringLiteral("新建子策略池"));
            lock.reset();
            QCOMPARE(titledMessages(prompts).size(), locked ? 1 : 0);
        }
        FavHost again;
        QCOMPARE(outline(again.tree->invisibleRootItem()), after);
    }
};

KELVANE_TEST(DeletesTheStoreRefusesTest)

#include "tst_deletesthestorerefuses.moc"
