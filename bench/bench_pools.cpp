#include "bench.h"

#include "favorites.h"
#include "favstore.h"
#include "globals.h"

#include <QDir>
#include <QFile>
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
    QFile::remove(data + QStringLiteral("/fav.sqlite3"));
    openFavDatabase(data + QStringLiteral("/fav.sqlite3"));
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyTrainLib>\n";
    const auto element = [](int id, const QString &name, bool open) {
        return QStringLiteral(" <Folder Name=\"%1\" Id=\"%2\" Num=\"0\" Type=\"0\" Desc=\"描述\" MarkColor=\"\" "
                              "Shared=\"0\" Expand=\"%3\" Check=\"1\"")
            .arg(name)
            .arg(id)
            .arg(open ? 1 : 0)
            .toUtf8();
    };
    int id = 0;
    int leaves = 0;
    favDb.transaction();
    QSqlQuery query(favDb);
    for (int r = 0; r < 20; ++r) {
        xml += element(id++, QStringLiteral("根%1").arg(r), r % 2 == 0) + ">\n";
        for (int s = 0; s < 9; ++s) {
            const int poolId = id++;
            xml += " " + element(poolId, QStringLiteral("子%1").arg(s), s % 3 == 0) + "/>\n";
            Favorites::ensurePoolTable(favDb, poolTableName(poolId));
            query.prepare(QStringLiteral("insert into %1 (code,name,foldername,startday,endday,starttime,endtime,"
                                         "trades,plan,sort_order,mark_color) values (?,?,'',?,?,0,0,?,?,?,?)")
                              .arg(poolTableName(poolId)));
            const int count = 5000 / 180 + (poolId % 180 < 5000 % 180 ? 1 : 0);
            for (int i = 0; i < count && leaves < 5000; ++i, ++leaves) {
                query.addBindValue(QStringLiteral("%1").arg(600000 + leaves, 6, 10, QLatin1Char('0')));
                query.addBindValue(QStringLiteral("股票%1").arg(leaves));
                query.addBindValue(QStringLiteral("2024-05-06"));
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
    QFile file(data + QStringLiteral("/fav.xml"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(xml);
}

} // namespace

KELVANE_BENCH("pools.tree")
{
    writeTree();
    closeFavDatabase();
    const QString store = appDirPath + QStringLiteral("/data/fav.sqlite3");
    std::vector<double> times;
    int items = 0;
    for (int run = 0; run < 13; ++run) {
        openFavDatabase(store);
        QElapsedTimer timer;
        timer.start();
        auto tree = std::make_unique<Favorites>();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (run >= 2) // warm-up
            times.push_back(ms);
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
