/*
 * Times two operations of the pool tree: loading it from disk, and importing a large tree file
 * into one of its pools. Both write their own fav.xml and fav.sqlite3 under the data folder, open
 * the store, and construct Favorites, which reads them. The Favorites destructor closes the store
 * and writes the tree file, so each round opens the store again and lets its tree go before the
 * next round begins. The first two rounds are left out of the figures.
 */
#include "bench.h"

#include "customtreewidgetitem.h"
#include "favorites.h"
#include "favstore.h"
#include "globals.h"
#include "poolfiles.h"
#include "scriptedprompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <QElapsedTimer>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// 20 root pools of 9 sub-pools each (200 pools) and 5,000 stocks spread over
// the sub-pools, in <appdir>/data.
void writeTree()
{
    const QString data = appDirPath + QStringLiteral("/data");
    QDir().mkpath(data);
    // The store starts empty, so rows left by an earlier run cannot add to the 5,000 stocks.
    QFile::remove(data + QStringLiteral("/fav.sqlite3"));
    openFavDatabase(data + QStringLiteral("/fav.sqlite3"));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyTrainLib>\n";
    // The tag is left open on purpose: the caller adds ">" for a root, which gets children and a
    // closing tag, or "/>" for a sub-pool.
    const auto element = [](int id, const QString &name, bool open) {
        return QStringLiteral(" <Folder Name=\"%1\" Id=\"%2\" Num=\"0\" Type=\"0\" Desc=\"描述\" MarkColor=\"\" "
                              "Shared=\"0\" Expand=\"%3\" Check=\"1\"")
            .arg(name)
            .arg(id)
            .arg(open ? 1 : 0)
            .toUtf8();
    };
    // Ids run on through roots and sub-pools alike: root r gets 10 * r and its sub-pools the nine
    // numbers after it, so the last id is 199. The same id names the pool's table, which ties the
    // XML to the store.
    int id = 0;
    int leaves = 0;
    favDb.transaction();
    QSqlQuery query(favDb);
    for (int r = 0; r < 20; ++r) {
        xml += element(id++, QStringLiteral("根%1").arg(r), r % 2 == 0) + ">\n";
        for (int s = 0; s < 9; ++s) {
            const int poolId = id++;
            xml += " " + element(poolId, QStringLiteral("子%1").arg(s), s % 3 == 0) + "/>\n";
            // The table has to exist before the insert is prepared, because SQLite checks the
            // table name at that point.
            Favorites::ensurePoolTable(favDb, poolTableName(poolId));
            query.prepare(QStringLiteral("insert into %1 (code,name,foldername,startday,endday,starttime,endtime,"
                                         "trades,plan,sort_order,mark_color) values (?,?,'',?,?,0,0,?,?,?,?)")
                              .arg(poolTableName(poolId)));
            // 5000 / 180 is 27 with 140 left over, so pools whose id modulo 180 is below 140 ask
            // for 28 stocks and the others for 27. Ids 180 to 199 wrap round to 0 to 19 and ask
            // for 28 as well, 5,004 in all; the check on leaves stops the last pool at 24.
            const int count = 5000 / 180 + (poolId % 180 < 5000 % 180 ? 1 : 0);
            for (int i = 0; i < count && leaves < 5000; ++i, ++leaves) {
                query.addBindValue(QStringLiteral("%1").arg(600000 + leaves, 6, 10, QLatin1Char('0')));
                query.addBindValue(QStringLiteral("股票%1").arg(leaves));
                query.addBindValue(QStringLiteral("2024-05-06"));
                // The moduli mix the cases the loader meets: odd rows end on their start day,
                // every third row has a trade, every fifth a mark, and every fourth a null sort
                // order.
                query.addBindValue(i % 2 ? QStringLiteral("2024-05-06") : QStringLiteral("2024-05-10"));
                query.addBindValue(i % 3 ? QString() : QStringLiteral("b|2024-05-06 09:31|10.5|100"));
                query.addBindValue(QStringLiteral("<p>计划</p>"));
                query.addBindValue(i % 4 ? QVariant(i + 1) : QVariant(QVariant::Int));
                query.addBindValue(i % 5 ? QString() : QStringLiteral("red"));
                query.exec();
            }
        }
        xml += " </Folder>\n";
    }
    favDb.commit();
    xml += "</MyTrainLib>\n";
    // The file is flushed and closed when this object goes out of scope at the end of the
    // function, before any tree reads it.
    QFile file(data + QStringLiteral("/fav.xml"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(xml);
}

} // namespace

KELVANE_BENCH("pools.tree")
{
    writeTree();
    // The loop opens the store itself at the start of each run, so it must be closed after the
    // setup.
    closeFavDatabase();
    const QString store = appDirPath + QStringLiteral("/data/fav.sqlite3");
    std::vector<double> times;
    int items = 0;
    for (int run = 0; run < 13; ++run) {
        openFavDatabase(store);
        QElapsedTimer timer;
        timer.start();
        // Only the constructor is timed; the store was opened before the timer started.
        auto tree = std::make_unique<Favorites>();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (run >= 2) // warm-up
            times.push_back(ms);
        // Reset on each run, so the report shows the node count of the last tree and not a sum.
        items = 0;
        for (QTreeWidgetItemIterator it(tree.get()); *it; ++it)
            ++items;
        // Its destructor closes the store and writes the tree file: not part of the load.
    }
    std::sort(times.begin(), times.end());
    Bench::report(QStringLiteral("load of 200 pools and 5000 stocks from fav.xml and fav.sqlite3"),
                  times.at(times.size() / 2), QStringLiteral("ms"),
                  QStringLiteral("median; fastest %1 ms, %2 nodes, goal <= 300 ms")
                      .arg(times.front(), 0, 'f', 1)
                      .arg(items));
}

// Importing another user's tree file of 2,000 sub-pools (40 pools of 49
// each) into a sub-pool: every new pool takes an id and the tree is saved.
KELVANE_BENCH("pools.treeimport")
{
    const QString data = appDirPath + QStringLiteral("/data");
    QDir().mkpath(data);
    // The leading number rises from 0 for the exported pool to 1 for its 40 children and 2 for
    // their 49 children each. 40 + 40 * 49 makes the 2,000 sub-pools, and the top record comes on
    // top of that.
    QVector<PoolTreeRecord> records;
    records.append({0, false, QStringLiteral("导出"), QStringLiteral("说明"), {}, {}, {}, {}});
    for (int p = 0; p < 40; ++p) {
        records.append({1, false, QStringLiteral("战法%1").arg(p), QStringLiteral("战法说明%1").arg(p), {}, {}, {}, {}});
        for (int s = 0; s < 49; ++s)
            records.append({2, false, QStringLiteral("子池%1-%2").arg(p).arg(s), QStringLiteral("逻辑"), {}, {}, {}, {}});
    }
    const QString stPath = data + QStringLiteral("/bench.st");
    {
        // The inner block closes the file, so all its bytes are on disk before the size is read
        // and the import opens it.
        QFile file(stPath);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(poolTreeFileBytes(records));
    }
    const qint64 fileBytes = QFileInfo(stPath).size();
    ScriptedPrompts prompts;
    std::vector<double> times;
    int pools = 0;
    for (int run = 0; run < 7; ++run) {
        // Each run begins with a new store and a tree of two pools. Without this the import would
        // go into a tree that already holds the pools of the run before.
        QFile::remove(data + QStringLiteral("/fav.sqlite3"));
        QFile xml(data + QStringLiteral("/fav.xml"));
        xml.open(QIODevice::WriteOnly | QIODevice::Truncate);
        xml.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyTrainLib>\n"
                  " <Folder Name=\"根\" Id=\"0\" Num=\"0\" Type=\"0\" Desc=\"\" MarkColor=\"\" Shared=\"0\" Expand=\"1\" "
                  "Check=\"1\">\n  <Folder Name=\"目标\" Id=\"1\" Num=\"0\" Type=\"0\" Desc=\"\" MarkColor=\"\" "
                  "Shared=\"0\" Expand=\"0\" Check=\"1\"/>\n </Folder>\n</MyTrainLib>\n");
        // Closed by hand because the object lives on to the end of the run, while Favorites reads
        // the file a few lines below.
        xml.close();
        openFavDatabase(data + QStringLiteral("/fav.sqlite3"));
        auto tree = std::make_unique<Favorites>();
        // The import takes its target from this global, so it is cleared and then set to the item
        // found in the tree just built.
        tacticPoolItem = nullptr;
        for (QTreeWidgetItemIterator it(tree.get()); *it; ++it) {
            if ((*it)->text(0) == QStringLiteral("目标"))
                tacticPoolItem = static_cast<CustomTreeWidgetItem *>(*it);
        }
        // One path is queued per run, to answer the import's file prompt without a user.
        prompts.queuePath(stPath);
        QElapsedTimer timer;
        timer.start();
        tree->importStrategyFile();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (run >= 2) // warm-up
            times.push_back(ms);
        pools = 0;
        for (QTreeWidgetItemIterator it(tree.get()); *it; ++it)
            ++pools;
        // Cleared while the tree still exists; the items are deleted at the end of this run and
        // the global would point to freed memory.
        tacticPoolItem = nullptr;
    }
    std::sort(times.begin(), times.end());
    // 7 runs less 2 leave 5 times, and index 2 is the middle one.
    Bench::report(QStringLiteral("import of a tree file with 2000 sub-pools"), times.at(times.size() / 2),
                  QStringLiteral("ms"),
                  QStringLiteral("median; fastest %1 ms, %2 KB file, %3 pools after, goal < 100 ms")
                      .arg(times.front(), 0, 'f', 1)
                      .arg(fileBytes / 1024)
                      .arg(pools));
}
