// A shared pool reads "in step" after a restart only while it holds what the
// server was last sent: a change made since (a note, a deleted stock) before
// the program ended is still a change not synced after it starts again.

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "fakewebapi.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "netcomm.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "testmain.h"
#include "treeicons.h"
#include "webapistate.h"

#include <QTest>

#include <memory>

using namespace FavFixture;

class SharedPoolRestartTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // 根 is shared as "s-1"; 池 holds 600000 (note 计划) and 000001.
        QVERIFY(freshSharedPoolStores());
        api.reset(new FakeWebApi);
        QVERIFY(api->listen());
        api->setRoute(QStringLiteral("api/shares/s-1"), 200, "{}");
        webApiBaseUrl = api->baseUrl();
        loginToken = QStringLiteral("tok");
    }
    void cleanup()
    {
        tacticPoolItem = nullptr;
        api.reset();
        loginToken.clear();
        webApiBaseUrl.clear();
        closeFavDatabase();
        StockSqlMng::closeDatabase();
    }

    void aChangeBeforeARestartIsNotInStepAfterIt_data()
    {
        QTest::addColumn<QString>("before");  // what happens between the sync and the end
        QTest::addColumn<bool>("changed");    // 根 reads changed after the restart
        QTest::newRow("a note saved") << "note" << true;
        QTest::newRow("a stock deleted") << "delete" << true;
        QTest::newRow("a note saved, then synced again") << "note sync" << false;
        QTest::newRow("control: nothing") << "" << false;
        QTest::newRow("control: a note stored as it was") << "same note" << false;
    }
    void aChangeBeforeARestartIsNotInStepAfterIt()
    {
        QFETCH(QString, before);
        QFETCH(bool, changed);
        ScriptedPrompts prompts;
        {
            FavHost host;
            auto *root = find(host.tree, QStringLiteral("根"));
            host.tree->setCurrentItem(root);
            host.tree->syncSharedPool();
            QVERIFY(!root->data(0, ShareDirtyRole).toBool());
            auto *leaf = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
            if (before.startsWith(QLatin1String("note")) || before == QLatin1String("same note")) {
                const QString note = before == QLatin1String("same note") ? QStringLiteral("计划") : QStringLiteral("改");
                QCOMPARE(host.tree->updateStockPlan(poolTableName(1), leaf->id, {leaf->code, leaf->date}, note).status,
                         StockPlanWrite::Stored);
            } else if (before == QLatin1String("delete")) {
                host.tree->setCurrentItem(leaf);
                host.tree->deleteClickedStock();
            }
            if (before.endsWith(QLatin1String("sync"))) {
                host.tree->setCurrentItem(root);
                host.tree->syncSharedPool();
            }
            if (changed)
                QVERIFY(root->data(0, ShareDirtyRole).toBool());
        }
        FavHost again;
        auto *root = find(again.tree, QStringLiteral("根"));
        QVERIFY(root->data(0, SharedRole).toBool());
        QCOMPARE(root->data(0, ShareDirtyRole).toBool(), changed);
        QVERIFY(iconIs(root, changed ? QStringLiteral(":/icon/svg/synchronize.svg") : QStringLiteral(":/icon/svg/link.svg"),
                       itemIconColor(root), again.tree->iconSize()));
    }

    // The same for a pool shared in this run; a pool whose stocks cannot be
    // read at the start is no proof of being in step either.
    void aPoolSharedAnewKeepsWhatItSent_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("changed");
        QTest::newRow("a note saved") << "note" << true;
        QTest::newRow("the store locked at the start") << "locked" << true;
        QTest::newRow("control: nothing") << "" << false;
    }
    void aPoolSharedAnewKeepsWhatItSent()
    {
        QFETCH(QString, before);
        QFETCH(bool, changed);
        api->setRoute(QStringLiteral("api/shares"), 200, "{\"share_id\":\"s-2\"}");
        ScriptedPrompts prompts;
        {
            FavHost host;
            auto *pool = find(host.tree, QStringLiteral("子"));
            host.tree->setCurrentItem(pool);
            host.tree->onDialog = [](QDialog *) { return QDialog::Accepted; };
            host.tree->sharePool();
            QCOMPARE(pool->data(0, ShareIdRole).toString(), QStringLiteral("s-2"));
            QVERIFY(!pool->data(0, ShareDirtyRole).toBool());
            auto *leaf = find(host.tree, QStringLiteral("2024-05-06 宁德时代"));
            if (before == QLatin1String("note"))
                QCOMPARE(host.tree->updateStockPlan(poolTableName(2), leaf->id, {leaf->code, leaf->date}, QStringLiteral("改"))
                             .status,
                         StockPlanWrite::Stored);
        }
        std::unique_ptr<DatabaseLock> lock;
        if (before == QLatin1String("locked")) {
            QVERIFY(openStore());
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            QVERIFY(lock->locked);
        }
        FavHost again;
        lock.reset();
        auto *pool = find(again.tree, QStringLiteral("子"));
        QCOMPARE(pool->data(0, ShareIdRole).toString(), QStringLiteral("s-2"));
        QCOMPARE(pool->data(0, ShareDirtyRole).toBool(), changed);
    }

    // A tree file written before the sent document was kept reads in step,
    // as it always did: nothing says what the server holds.
    void aTreeFileWithoutTheSentDocumentReadsInStep()
    {
        FavHost host;
        auto *root = find(host.tree, QStringLiteral("根"));
        QVERIFY(root->data(0, SharedRole).toBool());
        QVERIFY(!root->data(0, ShareDirtyRole).toBool());
    }

private:
    std::unique_ptr<FakeWebApi> api;
};

KELVANE_TEST(SharedPoolRestartTest)

#include "tst_sharedpoolrestart.moc"
