// 删除策略池 acts on the pool as it is shown. A pool whose stocks the store
// could not give at the start shows none until its timed re-read; deleted in
// that window it took its stored stocks along, which the user never saw and
// no question warned of (pools are deleted without one).

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QTest>

#include <memory>

using namespace FavFixture;

class PoolUnreadDeleteTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // 根 > 池 (600000, 000001) > 子 (300750); 根 > 空.
        QVERIFY(freshSharedPoolStores());
    }
    void cleanup() { resetSelectionAndStores(); }

    void aPoolShownWithoutItsStocksIsNotDeletedWithThem_data()
    {
        QTest::addColumn<bool>("lockedAtStart");
        QTest::addColumn<QString>("pool");
        QTest::addColumn<bool>("deleted");     // by the first 删除策略池
        QTest::addColumn<QStringList>("said"); // the first line of each box
        QTest::addColumn<QStringList>("shown"); // the pool's children after it
        QTest::newRow("池, the store answering again before its re-read")
            << true << "池" << false
            << QStringList{"提示:策略池<<池>>中的股票刚刚读出，未删除，请查看后再删除。"}
            << QStringList{"2024-05-06 浦发银行", "2024-05-07 平安银行", "子"};
        QTest::newRow("根, a pool below it unread") << true << "根" << false
                                                    << QStringList{"提示:策略池<<根>>中的股票刚刚读出，未删除，请查看后再删除。"}
                                                    << QStringList{"池", "空"};
        QTest::newRow("control: 池, read at the start") << false << "池" << true << QStringList() << QStringList();
        QTest::newRow("control: 空, unread at the start, and empty") << true << "空" << true << QStringList()
                                                                      << QStringList();
    }
    void aPoolShownWithoutItsStocksIsNotDeletedWithThem()
    {
        QFETCH(bool, lockedAtStart);
        QFETCH(QString, pool);
        QFETCH(bool, deleted);
        QFETCH(QStringList, said);
        QFETCH(QStringList, shown);
        std::unique_ptr<FavHost> host;
        {
            std::unique_ptr<DatabaseLock> lock;
            if (lockedAtStart) {
                QVERIFY(openStore());
                lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
                QVERIFY(lock->locked);
            }
            host = std::make_unique<FavHost>();
        }
        TestFavorites *tree = host->tree;
        // The store answers again; its timed re-read has not come yet.
        auto *node = find(tree, pool);
        QVERIFY(node);
        const int rowsBefore = column(QStringLiteral("select count(*) from Folder1")).value(0).toInt();
        QCOMPARE(rowsBefore, 2);
        ScriptedPrompts prompts;
        tree->setCurrentItem(node);
        run(tree, QStringLiteral("删除策略池"));

        QStringList boxes;
        for (const QString &message : titledMessages(prompts))
            boxes << message.section(QLatin1Char('\n'), 0, 0);
        QCOMPARE(boxes, said);
        auto *after = find(tree, pool);
        QCOMPARE(after == nullptr, deleted);
        if (!deleted) {
            QStringList children;
            for (int i = 0; i < after->childCount(); ++i)
                children << after->child(i)->text(0);
            QCOMPARE(children, shown);
            // Its stocks are still stored, and shown now.
            QCOMPARE(column(QStringLiteral("select count(*) from Folder1")).value(0).toInt(), 2);
            // Seen, a second 删除策略池 deletes it with them.
            tree->setCurrentItem(after);
            run(tree, QStringLiteral("删除策略池"));
            QVERIFY(!find(tree, pool));
            QCOMPARE(titledMessages(prompts).size(), said.size());
        }
        host.reset();
    }
};

KELVANE_TEST(PoolUnreadDeleteTest)

#include "tst_poolunreaddelete.moc"
