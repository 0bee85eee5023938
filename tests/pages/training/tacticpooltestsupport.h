#pragma once

// The tactic pools as the training room's tests build them: rows in the
// open store, pool and leaf nodes, and a room on a store and tree emptied
// of what earlier rooms left.

#include "customtreewidgetitem.h"
#include "favorites.h"
#include "favstore.h"
#include "globals.h"
#include "histroypage.h"
#include "roomfixture.h"

#include <QFile>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace TacticPoolTest {

struct Row
{
    QString code;
    QString name;
    QString startDay;
    QString endDay;
    QString trades;
    QString plan;
};

// Inserts a row into a pool table of the open store; its row id.
inline int addRow(const QString &table, const Row &r)
{
    if (!Favorites::ensurePoolTable(favDb, table))
        return -1;
    QSqlQuery q(favDb);
    q.prepare(QStringLiteral("insert into %1 (code,name,foldername,startday,endday,starttime,endtime,trades,plan) "
                             "values (?,?,'',?,?,0,0,?,?)")
                  .arg(table));
    for (const QString &v : {r.code, r.name, r.startDay, r.endDay, r.trades, r.plan})
        q.addBindValue(v);
    if (!q.exec())
        return -1;
    return q.lastInsertId().toInt();
}

inline CustomTreeWidgetItem *pool(const QString &name, int id, QTreeWidgetItem *parent = nullptr)
{
    auto *item = new CustomTreeWidgetItem;
    item->kind = QStringLiteral("Folder");
    item->name = name;
    item->id = id;
    item->setText(0, name);
    if (parent)
        parent->addChild(item);
    return item;
}

// A stock leaf of row rowId; with a day its text is "<day> <name>".
inline CustomTreeWidgetItem *leaf(QTreeWidgetItem *parent, int rowId, const QString &code, const QString &name,
                                  const QString &day = QString())
{
    auto *item = new CustomTreeWidgetItem;
    item->kind = QStringLiteral("stock");
    item->isStock = true;
    item->id = rowId;
    item->code = code;
    item->date = day;
    item->name = day.isEmpty() ? name : day + QLatin1Char(' ') + name;
    item->setText(0, item->name);
    parent->addChild(item);
    return item;
}

// The room with recording views of 120 days, an empty tree and a store
// whose pool tables are gone.
inline bool buildRoomOnEmptyPools(RoomFixture &room)
{
    // No tree left behind by an earlier room.
    QFile::remove(dataFilePath(QStringLiteral("fav.xml")));
    if (!room.buildWithDays(120) || !favDb.isOpen())
        return false;
    QSqlQuery q(favDb);
    QStringList tables;
    if (!q.exec(QStringLiteral("select name from sqlite_master where type='table'")))
        return false;
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    for (const QString &t : tables) {
        if (!q.exec(QStringLiteral("drop table \"%1\"").arg(t)))
            return false;
    }
    room.page->favorites->clear();
    return true;
}

} // namespace TacticPoolTest
