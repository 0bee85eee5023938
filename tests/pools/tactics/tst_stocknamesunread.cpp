// A stock database that cannot answer a name lookup (another program or an
// update holds its lock) has not said "no such stock": no road that names a
// stock by that lookup skips, refuses or renames it as unknown. Each says the
// database could not be read, and stores nothing of what it was given.

#include "databaselock.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace FavFixture;

namespace {

// The name may contain folders, which are made first, and an existing file is overwritten. The
// full path is returned so that it can be queued as the answer to a file dialog.
QString writeProgramFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestSupport::programDir() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    return path;
}

// 池's rows as "code name".
QStringList poolRows()
{
    // This reads the stored rows, not the tree's, in the order they were added.
    return column(QStringLiteral("select code||' '||name from Folder1 order by id"));
}

} // namespace

// Every road runs twice on the same input, once with the stock database locked and once free. The
// free run shows that the input is good, so a locked run that stores nothing was stopped by the
// lock alone.
class StockNamesUnreadTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // 根 > 池 (000001 平安银行 on 2024-05-07).
        QVERIFY(freshPoolOfOneStock());
        tdxDirPath = TestSupport::programDir() + QStringLiteral("/tdx/");
        // The block file that the 更新备标池 road reads. Each line is a leading digit and a six-digit
        // code: 1600000 is stored as 600000.
        writeProgramFile(QStringLiteral("tdx/T0002/blocknew/bbc.blk"), "1600000\r\n");
        currentDataDate = QStringLiteral("2024-06-03");
    }
    void cleanup()
    {
        currentDataDate.clear();
        resetSelectionAndStores();
    }

    void aStockTheDatabaseCannotNameIsNoUnknownStock_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("locked");  // the stock database's lock held by another connection
        QTest::addColumn<QString>("said"); // the start of the one box shown
        QTest::addColumn<QStringList>("rows");
        // A locked road leaves the one stock from init(); a free one adds a second, except 修改股票
        // and 更新备标池, whose controls end with 600000 in its place.
        const QStringList kept{QStringLiteral("000001 平安银行")};
        const QStringList added{QStringLiteral("000001 平安银行"), QStringLiteral("600000 浦发银行")};
        const QString unread = QStringLiteral("股票数据库读取失败，请稍后重试！");

        QTest::newRow("导入通达信板块") << "block" << true << "错误:导入失败：" + unread << kept;
        QTest::newRow("control: 导入通达信板块") << "block" << false << "完成:成功导入1只股票" << added;
        QTest::newRow("自定义交割单") << "trades" << true << "错误:导入失败：" + unread << kept;
        QTest::newRow("control: 自定义交割单")
            << "trades" << false << "完成:成功导入1条，跳过0条，失败0条" << added;
        QTest::newRow("a watchlist pool dropped") << "watchlist" << true << "错误:导入失败：" + unread << kept;
        QTest::newRow("control: a watchlist pool dropped")
            << "watchlist" << false << "完成:已将自选池自选中的1只股票导入到策略池，日期为2024-06-03。" << added;
        QTest::newRow("添加股票, a code typed") << "add" << true << "提示:" + unread << kept;
        // An empty text means that no box may appear, apart from the add dialog's own success box,
        // which is filtered out below.
        QTest::newRow("control: 添加股票, a code typed") << "add" << false << "" << added;
        QTest::newRow("修改股票") << "edit" << true << "错误:" + unread << kept;
        QTest::newRow("control: 修改股票") << "edit" << false << "" << QStringList{"600000 浦发银行"};
        QTest::newRow("更新备标池") << "reserve" << true << "提示:更新失败：" + unread << kept;
        QTest::newRow("control: 更新备标池")
            << "reserve" << false << "提示:更新完成" << QStringList{"600000 浦发银行"};
    }
    void aStockTheDatabaseCannotNameIsNoUnknownStock()
    {
        QFETCH(QString, road);
        QFETCH(bool, locked);
        QFETCH(QString, said);
        QFETCH(QStringList, rows);
        FavHost host;
        ScriptedPrompts prompts;
        TestFavorites *tree = host.tree;
        auto *pool = find(tree, QStringLiteral("池"));
        QVERIFY(pool);
        // The roads find their pool in different ways, so the tree's current item, the global pool
        // pointer and the picked flag are all set to agree.
        tree->setCurrentItem(pool);
        tacticPoolItem = pool;
        tree->poolPickedInTree = true;
        // Declared after the host, so it is released before the host goes, even when a check
        // returns early. The host itself has already started with the database free.
        std::unique_ptr<DatabaseLock> lock;
        if (locked) {
            lock = std::make_unique<DatabaseLock>(stockDb.databaseName(), stockDb);
            QVERIFY(lock->locked);
        }

        if (road == QLatin1String("block")) {
            // The answer is queued before the call, since the import asks for its file while it
            // runs.
            prompts.queuePath(writeProgramFile(QStringLiteral("b.blk"), "1600000\r\n"));
            tree->importTdxBlock();
        } else if (road == QLatin1String("trades")) {
            prompts.queuePath(
                writeProgramFile(QStringLiteral("trades.txt"), "600000|x|b|2024-03-01 09:31|10.5|100\n"));
            tree->importTradeRecords(Favorites::TradeImportSource::Custom);
        } else if (road == QLatin1String("watchlist")) {
            tree->importWatchPoolDrop(pool, {QStringLiteral("600000")}, QStringLiteral("自选"),
                                      currentDataDate.value(), true);
        } else if (road == QLatin1String("add")) {
            // Both are globals, so they are emptied to keep an earlier row's stock from being
            // taken for the result of this lookup.
            tacticCode.clear();
            tacticName.clear();
            tree->addStockCodeChanged(QStringLiteral("600000"));
            // The 收藏战法 that follows finds a free store.
            lock.reset();
            tree->addStockConfirmed(QString(), QDate(2024, 6, 3));
        } else if (road == QLatin1String("edit")) {
            auto *leaf = find(tree, QStringLiteral("2024-05-07 平安银行"));
            QVERIFY(leaf);
            tree->applyStockEdit(leaf, {QStringLiteral("600000"), QDate(2024, 5, 7), QString()});
        } else if (road == QLatin1String("reserve")) {
            // 更新备标池 asks before it replaces the pool's stocks, and this is the yes.
            prompts.queueConfirm(true);
            run(tree, QStringLiteral("更新备标池"));
        }
        // For 添加股票 the lock is already gone, and a second reset() does nothing.
        lock.reset();

        QStringList shown;
        for (const QString &message : titledMessages(prompts))
            if (!message.startsWith(QStringLiteral("成功:"))) // the add dialog's own box
                shown << message;
        if (said.isEmpty()) {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
        } else {
            // Exactly one box is allowed, and only its start is compared. On failure all the boxes
            // are printed, joined by bars.
            QVERIFY2(shown.size() == 1 && shown.first().startsWith(said), qPrintable(shown.join(QLatin1Char('|'))));
        }
        QCOMPARE(poolRows(), rows);
        // The tree must show as many stocks as the store holds, so a row added or lost on one side
        // only is caught as well.
        QCOMPARE(pool->childCount(), rows.size());
    }
};

KELVANE_TEST(StockNamesUnreadTest)

#include "tst_stocknamesunread.moc"
