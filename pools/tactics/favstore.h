#pragma once

// The tactic pools' store <appdir>/data/fav.sqlite3: one table per pool,
// "Folder<id>", holding that pool's stocks.
//
// The connection is the Qt SQLite connection "fav", held in favDb (the
// training room's name for it is the same). Its host opens it before it
// makes the tactic-pool tree (openFavDatabase) and the tree's destructor
// closes it. GUI thread only: no other thread uses the connection.
//
// Table names are only ever made by poolTableName; every statement that
// puts a table name into SQL text checks it with isPoolTableName first and
// refuses any other name. Values are always bound.

#include <QSqlDatabase>
#include <QString>

extern QSqlDatabase favDb;

// Opens "fav" on path (adding the connection when missing) into favDb. A
// failure writes "Error: Failed to connect database." and the error to the
// debug output; favDb then stays closed and every statement fails.
bool openFavDatabase(const QString &path);
// Closes favDb and removes the connection.
void closeFavDatabase();

// "Folder<id>".
QString poolTableName(int id);
// Whether name has the form "Folder<digits>"; a false answer writes a debug
// line naming the refused text.
bool isPoolTableName(const QString &name);

// The create statement of a pool table.
QString poolTableCreateStatement(const QString &table);

// The stock a pool row holds, as read with its note. A note goes back into
// its row only while the row still holds it: a deleted row's id is given to
// the next stock added to the pool, and 更新备标池 refills a pool from id 1.
struct RowStock
{
    QString code;   // the row's code and end day, as stored
    QString endDay;
    bool operator==(const RowStock &o) const { return code == o.code && endDay == o.endDay; }
    bool operator!=(const RowStock &o) const { return !(*this == o); }
};

// One stored stock row.
struct StockRecord
{
    QString code;
    QString name;
    QString startDay;
    QString endDay;
    int startTime = 0;
    int endTime = 0;
    QString trades;
    QString plan;
    QString markColor; // mark_color: "" for none
};

// Reads row rowId of table; false (record untouched) when the statement
// fails or no row comes back.
bool fetchStockRecord(QSqlDatabase db, const QString &table, int rowId, StockRecord &record);

// The same, telling a row that is not there from one that could not be read
// (a locked or damaged store): what copies a pool out must not pass the
// second off as a stock without note and trades.
enum class StockRowRead { Found, Missing, Failed };
StockRowRead readStockRecord(QSqlDatabase db, const QString &table, int rowId, StockRecord &record);
