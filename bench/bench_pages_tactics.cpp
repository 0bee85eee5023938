/*
 * Times a case search over pools kept in SQLite. A widget tree of one root and twenty pools is
 * built first, one table per pool is filled, and the search then runs with a code fragment as its
 * term. The tree leads to the pools and the tables hold the cases, so an item's id and its table
 * name must come from the same number. The database file sits in a temporary folder that is
 * removed when the function returns.
 */
#include "bench.h"

#include "customtreewidgetitem.h"
#include "favorites.h"
#include "favstore.h"
#include "tacticsearch.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVariant>

namespace {

// 20 pools of 500 cases give the search 10,000 rows.
constexpr int Pools = 20;
constexpr int CasesPerPool = 500;
const char *const Connection = "bench_tactics";

} // namespace

KELVANE_BENCH("pages.tactics")
{
    QTemporaryDir dir;
    int found = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(Connection));
        db.setDatabaseName(dir.filePath(QStringLiteral("fav.sqlite3")));
        db.open();
        QTreeWidget tree;
        auto *root = new CustomTreeWidgetItem;
        root->name = QStringLiteral("根");
        root->id = 1000;
        tree.addTopLevelItem(root);
        // One transaction covers all the inserts; otherwise SQLite would commit each row by itself
        // and the setup would take far longer.
        db.transaction();
        for (int p = 1; p <= Pools; ++p) {
            auto *pool = new CustomTreeWidgetItem;
            pool->name = QStringLiteral("策略池%1").arg(p);
            pool->id = p;
            root->addChild(pool);
            const QString table = poolTableName(p);
            Favorites::ensurePoolTable(db, table);
            QSqlQuery insert(db);
            // A table name cannot be a bound value, so it is put into the text and the statement
            // is prepared once per pool. The six question marks are filled in order by the six
            // addBindValue calls.
            insert.prepare(QStringLiteral("insert into %1 (code,name,foldername,startday,endday,starttime,endtime,"
                                          "trades,plan) values (?,?,'',?,?,0,0,?,?)")
                               .arg(table));
            for (int i = 0; i < CasesPerPool; ++i) {
                // The codes stay between 600000 and 603999: pool 1, case 0 gives 600037. Both
                // formulas are fixed, so the rows are the same on every run.
                const QString code = QStringLiteral("%1").arg(600000 + (p * 37 + i * 11) % 4000, 6, 10, QLatin1Char('0'));
                const QString day = QDate(2020, 1, 1).addDays((p * 13 + i * 7) % 1500).toString(Qt::ISODate);
                insert.addBindValue(code);
                insert.addBindValue(QStringLiteral("股票%1").arg(i % 800));
                insert.addBindValue(day);
                insert.addBindValue(day);
                // A single arg call replaces both %1 marks, so the buy and the sell fall on the
                // same day.
                insert.addBindValue(QStringLiteral("b|%1 09:31|10.5|100,s|%1 14:55|11.2|100").arg(day));
                insert.addBindValue(QStringLiteral("<p>第%1个案例的交易计划与复盘要点，低吸首板回封。</p>").arg(i));
                insert.exec();
            }
        }
        db.commit();
        // The page's whole search: the tree walk, then every pool's table.
        const TacticSearchTerms terms = TacticSearchTerms::from(QStringLiteral("60012"), QString(), QString());
        const Bench::Timing t =
            Bench::measure([&] { found = searchTacticPools(db, collectTacticPools(&tree), terms).size(); });
        Bench::report(QStringLiteral("search over %1 pools of %2 cases (target 50 ms)").arg(Pools).arg(CasesPerPool),
                      t.median, QStringLiteral("ms"),
                      QStringLiteral("median of %1; fastest %2 ms; %3 found").arg(Bench::runs()).arg(t.fastest, 0, 'f', 3).arg(found));
        db.close();
    }
    // The inner block has ended by now, so no QSqlDatabase or QSqlQuery still uses the connection,
    // which Qt requires before it is removed.
    QSqlDatabase::removeDatabase(QLatin1String(Connection));
}
