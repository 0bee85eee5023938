// The pool tables of fav.sqlite3: one table "Folder<id>" per pool that ever
// held a stock.

#include "favorites.h"

#include "customtreewidgetitem.h"
#include "globals.h"
#include "prompts.h"
#include "stocksqlmng.h"
#include "treeicons.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

// Keeps the stocks of tactic pools in SQLite through one shared connection, favDb, which
// openFavDatabase has to open before pool data can be read or written. A pool's id gives its table
// name, and since SQL cannot bind a table name, isPoolTableName vets names before they are spliced
// into statements. loadPoolStocks turns rows into tree leaves; other methods write rows, notes,
// order and colours back or drop whole tables. Reading keeps "could not be read" apart from "is
// empty": such pools are flagged stocksUnread and retried by a timer, and such notes are
// remembered in unreadPlans so that a save does not overwrite them.
QSqlDatabase favDb;

namespace {

// Key of the connection in Qt's registry. Opening and closing must use the same one, or
// closeFavDatabase would leave the connection registered.
const char *const kFavConnection = "fav";

// The columns after the table name of the create statement.
const char *const kPoolTableColumns =
    " (id integer primary key,code varchar(20), name varchar(20),foldername varchar(50), startday "
    "varchar(20),endday varchar(20),starttime int,endtime int,trades text,plan text,sort_order int,mark_color "
    "varchar(20) default '')";

bool tableExistsIn(QSqlDatabase db, const QString &table)
{
    QSqlQuery query(db);
    return StockSqlMng::tableExists(query, table);
}

// The pools at or below item whose stocks the store could not give; one
// call per level (no pool sits deeper than kMaxPoolDepth).
void collectUnreadPools(QTreeWidgetItem *item, QList<CustomTreeWidgetItem *> &out)
{
    // An item for which treeNode gives nothing is still descended into, so the walk can start at
    // the tree's invisible root.
    auto *node = treeNode(item);
    if (node && node->isStock)
        return;
    if (node && node->stocksUnread)
        out << node;
    for (int i = 0; i < item->childCount(); ++i)
        collectUnreadPools(item->child(i), out);
}

} // namespace

// Can be called again after a failed open: the registered connection is reused, as adding a second
// one under the same name would replace the first while favDb still refers to it. The false passed
// to database() keeps Qt from opening it before the path is set.
bool openFavDatabase(const QString &path)
{
    const QString name = QLatin1String(kFavConnection);
    favDb = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                         : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    favDb.setDatabaseName(path);
    if (!favDb.open()) {
        qDebug() << "Error: Failed to connect database." << favDb.lastError().text();
        return false;
    }
    return true;
}

void closeFavDatabase()
{
    // Asked before favDb is reset below, because a default-constructed QSqlDatabase is no longer
    // valid.
    const bool known = favDb.isValid() || QSqlDatabase::contains(QLatin1String(kFavConnection));
    favDb.close();
    // Lets go of this handle first: Qt warns that a connection is still in use when it is removed
    // while a QSqlDatabase copy refers to it.
    favDb = QSqlDatabase();
    if (known)
        QSqlDatabase::removeDatabase(QLatin1String(kFavConnection));
}

QString poolTableName(int id)
{
    return QStringLiteral("Folder%1").arg(id);
}

// Gatekeeper for names that go into SQL text. "Folder12" passes; "Folder", "Folder-1" (what
// poolTableName gives for id -1) and "stockinfo" are refused with a warning.
bool isPoolTableName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^Folder\\d+$"));
    if (pattern.match(name).hasMatch())
        return true;
    qWarning() << "refused table name" << name;
    return false;
}

// Does not check the name; ensurePoolTable does so before calling it.
QString poolTableCreateStatement(const QString &table)
{
    return QStringLiteral("create table ") + table + QLatin1String(kPoolTableColumns);
}

// For callers that need no reason: a missing row and a failed read both give false.
// readStockRecord tells them apart.
bool fetchStockRecord(QSqlDatabase db, const QString &table, int rowId, StockRecord &record)
{
    return readStockRecord(db, table, rowId, record) == StockRowRead::Found;
}

// Fills record only when the result is Found; with Missing or Failed it keeps what the caller had
// in it.
StockRowRead readStockRecord(QSqlDatabase db, const QString &table, int rowId, StockRecord &record)
{
    if (!isPoolTableName(table))
        return StockRowRead::Failed;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT code,name,startday,endday,starttime,endtime,trades,plan,mark_color FROM ") + table
                  + QStringLiteral(" WHERE id=?"));
    query.addBindValue(rowId);
    if (!query.exec())
        return StockRowRead::Failed;
    if (!query.next())
        return StockRowRead::Missing;
    // The indexes follow the order of the SELECT list above, so a column added there belongs at
    // its end or shifts these numbers.
    record.code = query.value(0).toString();
    record.name = query.value(1).toString();
    record.startDay = query.value(2).toString();
    record.endDay = query.value(3).toString();
    record.startTime = query.value(4).toInt();
    record.endTime = query.value(5).toInt();
    record.trades = query.value(6).toString();
    record.plan = query.value(7).toString();
    record.markColor = query.value(8).toString();
    return StockRowRead::Found;
}

// Leaves a usable table behind when it returns true: a new one is created with the full set of
// columns, an existing one goes through migratePoolTable so that it has mark_color too.
bool Favorites::ensurePoolTable(QSqlDatabase db, const QString &table)
{
    if (!isPoolTableName(table))
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
    query.addBindValue(table);
    if (!query.exec())
        return false;
    if (query.next())
        return migratePoolTable(db, table);
    return query.exec(poolTableCreateStatement(table));
}

// Safe to repeat: the column is looked for first, since SQLite refuses to add a column that is
// already there.
bool Favorites::migratePoolTable(QSqlDatabase db, const QString &table)
{
    if (!isPoolTableName(table))
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return false;
    while (query.next()) {
        // Column 1 of a table_info row is the column's name; SQLite treats column names without
        // regard to case, hence the comparison.
        if (query.value(1).toString().compare(QLatin1String("mark_color"), Qt::CaseInsensitive) == 0)
            return true;
    }
    // Rows already in the table read as '' afterwards, the same default that a newly created table
    // has.
    return query.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN mark_color varchar(20) DEFAULT ''").arg(table));
}

// Sets rowId only when the insert ran. sort_order is not written, so it stays NULL, which SQLite
// sorts before any number, until writeSortOrder gives the row its place.
bool Favorites::insertStockRow(QSqlDatabase db, const QString &table, const StockRecord &record,
                               const QString &folderName, int &rowId)
{
    if (!isPoolTableName(table))
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into ") + table
                  + QStringLiteral(" (code,name,foldername,startday,endday,starttime,endtime,trades,plan,mark_color) "
                                   "values (?,?,?,?,?,?,?,?,?,?)"));
    // Bound by position: the ten values must stay in the order of the column list above.
    for (const QVariant &v :
         {QVariant(record.code), QVariant(record.name), QVariant(folderName), QVariant(record.startDay),
          QVariant(record.endDay), QVariant(record.startTime), QVariant(record.endTime), QVariant(record.trades),
          QVariant(record.plan),
          // The column's default, not NULL, for no mark.
          QVariant(record.markColor.isNull() ? QStringLiteral("") : record.markColor)})
        query.addBindValue(v);
    if (!query.exec()) {
        qDebug() << query.lastError().text();
        return false;
    }
    rowId = query.lastInsertId().toInt();
    return rowId > 0;
}

// Two entries are the same when code, start day and end day all match. True also covers a refused
// name and a failed query, so only false says that the row is known to be absent.
bool Favorites::stockRowExists(QSqlDatabase db, const QString &table, const QString &code, const QString &startDay,
                               const QString &endDay)
{
    if (!isPoolTableName(table))
        return true;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id FROM ") + table
                  + QStringLiteral(" WHERE code=? AND startday=? AND endday=?"));
    query.addBindValue(code);
    query.addBindValue(startDay);
    query.addBindValue(endDay);
    if (!query.exec())
        return true;
    return query.next();
}

// Adds the stocks of a pool's table as leaves. True means that the store answered, even if with no
// stocks; false means that the pool is flagged stocksUnread and no leaf was added. It can run
// again on a pool that already shows leaves, which is how readUnreadPools uses it.
bool Favorites::loadPoolStocks(CustomTreeWidgetItem *pool)
{
    if (!pool)
        return true;
    const QString table = poolTableName(pool->id);
    // A store that cannot say whether the table is there, or cannot give its
    // rows, has not said the pool is empty: sent or exported as it shows, it
    // would replace the user's copy by a pool without its stocks.
    const auto unread = [&](const QSqlError &error) {
        qWarning() << "tactic pool stocks not read:" << table << error.text();
        pool->stocksUnread = true;
        return false;
    };
    QSqlQuery check(favDb);
    check.prepare(QStringLiteral("select 1 from sqlite_master where type='table' and name=?"));
    check.addBindValue(table);
    if (!check.exec())
        return unread(check.lastError());
    if (!check.next()) {
        // No table means that the pool never got a stock, which is a real answer and clears the
        // flag.
        pool->stocksUnread = false;
        return true;
    }
    // Has to come before the SELECT, which names mark_color and would fail on a table without it.
    // If the column cannot be added, that SELECT fails and the pool counts as unread.
    ensurePoolTable(favDb, table);
    QSqlQuery query(favDb);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, code, name, foldername, startday, endday, starttime, endtime, "
                                   "trades, plan,sort_order,mark_color FROM ")
                    + table + QStringLiteral(" ORDER BY sort_order ASC")))
        return unread(query.lastError());
    // Read again later: what was added meanwhile is shown already.
    QSet<int> shown;
    // Leaves already shown are known by row id and skipped below, so a later read neither doubles
    // them nor replaces them.
    for (int i = 0; i < pool->childCount(); ++i) {
        if (auto *leaf = treeNode(pool->child(i)); leaf && leaf->isStock)
            shown.insert(leaf->id);
    }
    const QSize size = iconSize();
    // Held outside the tree until every row has been read; until then they have no parent and
    // belong to this function.
    QList<QTreeWidgetItem *> leaves;
    while (query.next()) {
        if (shown.contains(query.value(0).toInt()))
            continue;
        auto *leaf = new CustomTreeWidgetItem;
        leaf->kind = QStringLiteral("stock");
        leaf->id = query.value(0).toInt();
        leaf->isStock = true;
        leaf->code = query.value(1).toString();
        // Column 5 is endday: that is the leaf's date and part of its text. The start day in
        // column 4 goes only into the tooltip.
        leaf->date = query.value(5).toString();
        leaf->markColor = query.value(11).toString();
        leaf->name = stockLeafText(leaf->date, query.value(2).toString());
        leaf->setText(0, leaf->name);
        leaf->setToolTip(0, stockLeafToolTip(query.value(4).toString(), leaf->date, query.value(8).toString()));
        setItemForeground(leaf);
        updateItemIcon(leaf, size);
        leaves << leaf;
    }
    // A step that failed ends the rows early: not all of them.
    if (query.lastError().isValid()) {
        // Without a parent nothing else would free these leaves, and adding them would show a
        // partial pool as if it were whole.
        qDeleteAll(leaves);
        return unread(query.lastError());
    }
    // One insertion for the whole pool: the view relayouts once. The stocks
    // come before the sub-pools, as a start shows them.
    pool->insertChildren(0, leaves);
    pool->stocksUnread = false;
    return true;
}

// Tries again the pools that loadPoolStocks had to leave unread; the timer set up in
// scheduleUnreadPoolRead calls it. Pools read before a refusal stay read, and the rest wait for
// the next pass.
void Favorites::readUnreadPools()
{
    QList<CustomTreeWidgetItem *> pools;
    collectUnreadPools(invisibleRootItem(), pools);
    bool read = false;
    bool failed = false;
    for (CustomTreeWidgetItem *pool : qAsConst(pools)) {
        // A store that refused one pool refuses the next too, each after
        // its busy wait on the GUI thread: one refusal ends the pass.
        if (!loadPoolStocks(pool)) {
            failed = true;
            break;
        }
        read = true;
    }
    // Shared pools were compared with their last sent state while stocks were missing, so the
    // comparison is made again now that some have arrived.
    if (read)
        markPoolsChangedSinceSent();
    if (!failed) {
        // Zero makes the next failure start over at the shortest wait.
        unreadPoolWaitMs = 0;
        if (unreadPoolTimer)
            unreadPoolTimer->stop();
        return;
    }
    // Longer waits while the store stays refused, so its busy waits do not
    // hold the window; back to the first once a pool was read.
    unreadPoolWaitMs = read || unreadPoolWaitMs <= 0 ? unreadPoolRetryMs
                                                     : qMin(unreadPoolWaitMs * 2, kMaxUnreadPoolWaitMs);
    // scheduleUnreadPoolRead leaves a running timer alone, so it is stopped first to let the new
    // wait take effect.
    if (unreadPoolTimer)
        unreadPoolTimer->stop();
    scheduleUnreadPoolRead();
}

int Favorites::unreadPoolsIn(QTreeWidgetItem *item)
{
    if (!item)
        return 0;
    QList<CustomTreeWidgetItem *> pools;
    collectUnreadPools(item, pools);
    return pools.size();
}

// Can be called repeatedly: the timer is made once, and a wait already running is not prolonged.
void Favorites::scheduleUnreadPoolRead()
{
    if (!unreadPoolTimer) {
        unreadPoolTimer = new QTimer(this);
        unreadPoolTimer->setSingleShot(true);
        connect(unreadPoolTimer, &QTimer::timeout, this, &Favorites::readUnreadPools);
    }
    if (!unreadPoolTimer->isActive())
        unreadPoolTimer->start(unreadPoolWaitMs > 0 ? unreadPoolWaitMs : unreadPoolRetryMs);
}

StockPlanRead Favorites::fetchStockPlan()
{
    return readStockPlan(tacticPoolTable, tacticRowId);
}

// Reads the note together with the stock and days the row holds, so that updateStockPlan can later
// check that the row is still that stock's. It starts out as Failed, which is what a refused name
// or a failed query leaves standing.
StockPlanRead Favorites::readStockPlan(const QString &table, int rowId)
{
    StockPlanRead read;
    read.status = StockPlanRead::Failed;
    read.text = QStringLiteral("查询失败");
    if (!isPoolTableName(table)) {
        qDebug() << "查询失败：" << table;
    } else {
        QSqlQuery query(favDb);
        query.prepare(QStringLiteral("SELECT plan, code, startday, endday FROM %1 WHERE id = :id").arg(table));
        query.bindValue(QStringLiteral(":id"), rowId);
        if (!query.exec()) {
            qDebug() << "查询失败：" << query.lastError().text();
        } else if (!query.next()) {
            qDebug() << "未找到匹配记录";
            read.status = StockPlanRead::NotFound;
            read.text = QStringLiteral("未找到匹配记录");
        } else {
            read.status = StockPlanRead::Found;
            read.text = query.value(0).toString();
            read.stock.code = query.value(1).toString();
            read.startDay = query.value(2).toString();
            read.stock.endDay = query.value(3).toString();
        }
    }
    // Until a read finds the row, updateStockPlan refuses to write over it unless told to with
    // overUnread. An empty note that was found counts as read.
    if (read.status == StockPlanRead::Found)
        unreadPlans.remove({table, rowId});
    else
        unreadPlans.insert({table, rowId});
    return read;
}

bool Favorites::updateStockPlan()
{
    return updateStockPlan(tacticPoolTable, tacticRowId, {tacticCode, tacticEndDay}, tacticNote).status
           == StockPlanWrite::Stored;
}

bool Favorites::stockPlanUnread(const QString &table, int rowId) const
{
    return unreadPlans.contains({table, rowId});
}

// Stored means that the row now holds the note, Failed that the store could not do it and a later
// try may work, Refused that this write must not be repeated as it stands. For the last two, error
// carries the text to show.
StockPlanWrite Favorites::updateStockPlan(const QString &table, int rowId, const RowStock &stock,
                                          const QString &plan, bool overUnread)
{
    StockPlanWrite write;
    write.status = StockPlanWrite::Refused;
    if (!overUnread && unreadPlans.contains({table, rowId})) {
        write.error = QStringLiteral("该股票原有的笔记未能读出，不能覆盖。");
    } else if (!isPoolTableName(table) || rowId <= 0) {
        write.error = QStringLiteral("没有可保存的股票：%1 %2").arg(table).arg(rowId);
    } else {
        QSqlQuery query(favDb);
        // Only while the row holds the stock the note was read with: a row
        // deleted since gives its id to the next stock added to the pool.
        // A locked store already refuses the statement (its schema cannot be
        // read): its error, not the binding's, says why.
        bool done = query.prepare(QStringLiteral("update ") + table
                                  + QStringLiteral(" set plan = :plan where id = :id and ifnull(code,'') = ifnull(:code,'') "
                                                   "and ifnull(endday,'') = ifnull(:endday,'')"));
        if (done) {
            query.bindValue(QStringLiteral(":plan"), plan);
            query.bindValue(QStringLiteral(":id"), rowId);
            // A null QString is bound as SQL NULL, and NULL = NULL is not true in SQL; ifnull on
            // both sides lets a null and an empty value match.
            query.bindValue(QStringLiteral(":code"), stock.code);
            query.bindValue(QStringLiteral(":endday"), stock.endDay);
            done = query.exec();
        }
        if (!done) {
            write.error = query.lastError().text();
            // A pool deleted since has no table: no later try can store it.
            // Whether it is there is itself a read that can fail.
            QSqlQuery check(favDb);
            // If this check itself cannot run, tableGone stays false and the result is Failed, so
            // the note is not given up on a guess.
            check.prepare(QStringLiteral("select 1 from sqlite_master where type='table' and name=?"));
            check.addBindValue(table);
            const bool tableGone = check.exec() && !check.next();
            write.status = tableGone ? StockPlanWrite::Refused : StockPlanWrite::Failed;
            if (tableGone)
                write.error = QStringLiteral("该股票所在的策略池已删除。");
        } else if (query.numRowsAffected() < 1) {
            // Gone, or another stock's row now: never this note's again.
            QSqlQuery check(favDb);
            // The update ran but matched no row; this looks up what the id holds now, only to word
            // the message. The status stays Refused unless the lookup fails.
            check.prepare(QStringLiteral("select code, endday from ") + table + QStringLiteral(" where id = ?"));
            check.addBindValue(rowId);
            if (!check.exec()) {
                write.status = StockPlanWrite::Failed;
                write.error = check.lastError().text();
            } else if (!check.next()) {
                write.error = QStringLiteral("该股票已不在策略池中。");
            } else {
                write.error = QStringLiteral("该股票已不在策略池中，原位置现为 %1 %2。")
                                  .arg(check.value(1).toString(), check.value(0).toString());
            }
        } else {
            // SQLite counts a matched row as changed even when the text is the same, so saving an
            // unaltered note also ends here.
            write.status = StockPlanWrite::Stored;
            // After a write with overUnread the row's content is known again, so later saves need
            // no override.
            unreadPlans.remove({table, rowId});
            // The note travels in the shared pool's document.
            markShareDirty(poolById(table.mid(6).toInt())); // the id after "Folder"
        }
    }
    if (write.status != StockPlanWrite::Stored)
        qDebug() << "note not stored:" << table << rowId << write.error;
    return write;
}

// Numbers the stocks by their place among all children of the pool, for loadPoolStocks to sort by.
// The leaves must already stand in the wanted order.
void Favorites::writeSortOrder(QTreeWidgetItem *pool, const QString &table)
{
    if (!pool || !isPoolTableName(table))
        return;
    // Inside a caller's transaction the rows go with its commit.
    const bool ownTransaction = favDb.transaction();
    QSqlQuery query(favDb);
    query.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET sort_order = :sort_order WHERE id = :id"));
    for (int i = 0; i < pool->childCount(); ++i) {
        auto *leaf = treeNode(pool->child(i));
        if (!leaf || !leaf->isStock)
            continue;
        // Sub-pools take up numbers too: a stock, a sub-pool and a stock give 1 and 3. Gaps do no
        // harm, as only the order is used.
        query.bindValue(QStringLiteral(":sort_order"), i + 1);
        query.bindValue(QStringLiteral(":id"), leaf->id);
        if (!query.exec())
            qDebug() << "更新排序顺序失败：" << query.lastError().text();
    }
    if (ownTransaction && !favDb.commit()) {
        qDebug() << "更新排序顺序失败：" << favDb.lastError().text();
        favDb.rollback();
    }
}

// Writes the store first and the item after it, so a refused update leaves the tree showing the
// colour that is still stored.
void Favorites::updateStockMarkColor(QTreeWidgetItem *leaf, const QString &name)
{
    auto *node = treeNode(leaf);
    auto *pool = node ? treeNode(node->parent()) : nullptr;
    if (!node || !node->isStock || !pool || pool->isStock)
        return;
    const QString table = poolTableName(pool->id);
    // Gives a table without the mark_color column that column before the update names it.
    if (!ensurePoolTable(favDb, table))
        return;
    QSqlQuery query(favDb);
    query.prepare(QStringLiteral("UPDATE %1 SET mark_color = :mark_color WHERE id = :id").arg(table));
    query.bindValue(QStringLiteral(":mark_color"), storedMarkColorName(name));
    query.bindValue(QStringLiteral(":id"), node->id);
    if (!query.exec()) {
        qDebug() << "更新股票标注颜色失败：" << query.lastError().text();
        return;
    }
    setItemMarkColor(node, name);
    markShareDirty(pool);
}

// Deletes only the stored row; the leaf stays in the tree. True means that the row is not in the
// store, including when it was gone before. With an item that is not a stock under a pool, it
// returns false and leaves error untouched.
bool Favorites::deleteStockRow(QTreeWidgetItem *leaf, QString *error)
{
    auto *node = treeNode(leaf);
    auto *pool = node ? treeNode(node->parent()) : nullptr;
    if (!node || !node->isStock || !pool)
        return false;
    const QString table = poolTableName(pool->id);
    // A pool without a table holds no row; a store that cannot say whether
    // it has one is no store the row left.
    QSqlQuery check(favDb);
    check.prepare(QStringLiteral("select 1 from sqlite_master where type='table' and name=?"));
    check.addBindValue(table);
    if (!check.exec()) {
        qDebug() << check.lastError().text();
        if (error)
            *error = check.lastError().text();
        return false;
    }
    if (!check.next())
        return true;
    QSqlQuery query(favDb);
    query.prepare(QStringLiteral("delete from ") + table + QStringLiteral(" where id = ?"));
    query.addBindValue(node->id);
    if (query.exec())
        return true;
    qDebug() << query.lastError().text();
    if (error)
        *error = query.lastError().text();
    return false;
}

// A stock or an unknown item has no table, so there is nothing to drop and the answer is true, as
// it is for a pool that never had one.
bool Favorites::dropPoolTable(QTreeWidgetItem *pool)
{
    auto *node = treeNode(pool);
    if (!node || node->isStock)
        return true;
    const QString table = poolTableName(node->id);
    QSqlQuery query(favDb);
    return query.exec(QStringLiteral("drop table if exists ") + table);
}

// Stops at the first table that cannot be dropped, with earlier ones already dropped;
// dropBranchTables supplies the transaction that brings them back.
bool Favorites::dropItemTablesRecursive(QTreeWidgetItem *item)
{
    auto *node = treeNode(item);
    if (!node || node->isStock)
        return true;
    if (!dropPoolTable(node))
        return false;
    for (int i = 0; i < node->childCount(); ++i) {
        if (!dropItemTablesRecursive(node->child(i)))
            return false;
    }
    return true;
}

// Relies on SQLite undoing DROP TABLE in a rollback. It needs a transaction of its own: if none
// can be started, for instance because one is already open, nothing is dropped and it returns
// false.
bool Favorites::dropBranchTables(QTreeWidgetItem *item, QString *error)
{
    // All or none: a pool whose table stays would show its stocks again in
    // the next pool given its id.
    const bool ownTransaction = favDb.transaction();
    if (ownTransaction && dropItemTablesRecursive(item) && favDb.commit())
        return true;
    // Taken before the rollback, which could leave an error of its own in its place.
    const QString why = favDb.lastError().text();
    if (ownTransaction)
        favDb.rollback();
    qDebug() << "drop pool tables failed:" << why;
    if (error)
        *error = why;
    return false;
}

// Looks in stockDb, not in the pool store. True with an empty name means that the code is not
// listed; false means that the lookup failed.
bool Favorites::readStockName(const QString &code, QString &name, QString *error)
{
    name.clear();
    QSqlQuery query(stockDb);
    query.prepare(QStringLiteral("SELECT name FROM stockinfo WHERE code = ?"));
    query.addBindValue(code);
    if (!query.exec()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        if (error)
            *error = query.lastError().text();
        return false;
    }
    if (query.next())
        name = query.value(0).toString();
    return true;
}

QString Favorites::stockNamesUnreadText(const QString &error)
{
    return QStringLiteral("股票数据库读取失败，请稍后重试！\n%1").arg(error);
}

// True means that the pool already holds the current stock with the same start and end day, and
// the user has been told so. Nothing is written. False also covers a pool without a table and a
// query that failed.
bool Favorites::updateKeysOrIsExit()
{
    if (!isPoolTableName(tacticPoolTable) || !tableExistsIn(favDb, tacticPoolTable))
        return false;
    QSqlQuery query(favDb);
    query.prepare(QStringLiteral("select id,code,name,foldername,startday,endday,starttime,endtime,trades,plan from ")
                  + tacticPoolTable
                  + QStringLiteral(" where startday = :startday AND endday = :endday AND code = :code"));
    query.bindValue(QStringLiteral(":startday"), tacticStartDay);
    query.bindValue(QStringLiteral(":endday"), tacticEndDay);
    query.bindValue(QStringLiteral(":code"), tacticCode);
    if (!query.exec() || !query.next())
        return false;
    Prompts::instance().warning(
        this, QStringLiteral("添加失败"),
        QStringLiteral("该策略池中已经存在相同日期的股票：\n %1\n请修改时间或者更换策略池继续添加！")
            .arg(tacticStartDay + QLatin1Char(' ') + tacticCode + QLatin1Char(' ') + tacticName));
    return true;
}
