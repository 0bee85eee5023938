// StockSqlMng: tables position and histrades.
//
// Both tables come with the shipped database; the program never creates
// them. Columns used:
//   position:  orderid, stockid, buyprice, stopprice, num, tactics, buytime,
//              content, state, sellmode, inc
//   histrades: orderid, stockid, code, name, buyprice, sellprice, num, inc,
//              profit (read only), tactics, buytime, selltime, content, sellmode;
//              rows are told apart by rowid, since order ids repeat across runs

#include "stocksqlmng.h"

#include "stocktable.h"

#include <QDebug>
#include <QHash>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QWriteLocker>

#include <functional>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A result set read to its end, or the reason it stopped early: a step
// that fails ends the rows as the last row would.
bool readToTheEnd(const QSqlQuery &query, QString *error)
{
    if (!query.lastError().isValid())
        return true;
    setError(error, query.lastError().text());
    return false;
}

} // namespace

bool StockSqlMng::loadPositions(QString *error)
{
    {
        QMutexLocker lock(&positionRecordsMutex);
        positionRecords.clear();
    }
    std::vector<PositionRecord> rows;
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM position"))) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        setError(error, query.lastError().text());
        return false;
    }
    while (query.next()) {
        PositionRecord r;
        r.orderid = query.value(QStringLiteral("orderid")).toInt();
        r.stockid = query.value(QStringLiteral("stockid")).toInt();
        r.buyprice = query.value(QStringLiteral("buyprice")).toFloat();
        r.buytime = query.value(QStringLiteral("buytime")).toLongLong();
        r.num = query.value(QStringLiteral("num")).toInt();
        r.tactics = query.value(QStringLiteral("tactics")).toString();
        r.content = query.value(QStringLiteral("content")).toString();
        r.state = query.value(QStringLiteral("state")).toInt();
        r.sellmode = query.value(QStringLiteral("sellmode")).toInt();
        r.stopprice = query.value(QStringLiteral("stopprice")).toFloat();
        r.inc = query.value(QStringLiteral("inc")).toFloat();
        rows.push_back(std::move(r));
    }
    if (!readToTheEnd(query, error)) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        return false;
    }

    // Code and name come from the stock table; a stock that is not loaded
    // (renamed to ST, delisted) keeps its position, named from stockinfo.
    std::vector<PositionRecord *> unmatched;
    {
        QReadLocker lock(&stockTableLock);
        for (PositionRecord &r : rows) {
            if (!stockOfId(r.stockid))
                unmatched.push_back(&r);
        }
    }
    if (!unmatched.empty()) {
        QSqlQuery lookup(db);
        const bool prepared = lookup.prepare(QStringLiteral("SELECT code, name FROM stockinfo WHERE id = ?"));
        for (PositionRecord *r : unmatched) {
            // A name that cannot be read is not "no name": a position
            // without its code could be neither sold nor settled.
            if (prepared)
                lookup.addBindValue(r->stockid);
            if (!prepared || !lookup.exec() || (!lookup.next() && lookup.lastError().isValid())) {
                qDebug() << "Error: Fail to execute query." << lookup.lastError().text();
                setError(error, lookup.lastError().text());
                return false;
            }
            if (lookup.isValid()) {
                r->code = lookup.value(0).toString();
                r->name = lookup.value(1).toString();
            }
        }
    }
    {
        QWriteLocker lock(&stockTableLock);
        for (PositionRecord &r : rows) {
            if (Stock *s = stockOfId(r.stockid)) {
                r.code = s->code;
                r.name = s->name;
                s->inPosition = true;
            }
        }
    }

    QMutexLocker lock(&positionRecordsMutex);
    positionRecords.swap(rows);
    return true;
}

StockSqlMng::Lookup StockSqlMng::positionExists(int orderid, QString *error)
{
    QSqlQuery query(database());
    // A prepare the database refuses keeps its own reason: exec would put a
    // follow-on error in its place.
    bool read = query.prepare(QStringLiteral("select count(*) from position where orderid = ?"));
    if (read) {
        query.addBindValue(orderid);
        read = query.exec() && query.next();
    }
    if (!read) {
        qDebug() << "Error executing query:" << query.lastError().text();
        setError(error, query.lastError().text());
        return Lookup::Failed;
    }
    return query.value(0).toInt() > 0 ? Lookup::Found : Lookup::Missing;
}

int StockSqlMng::maxOrderId(QString *error)
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("select max(orderid) from position")) || !query.next()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        setError(error, query.lastError().text());
        return -1;
    }
    return query.value(0).toInt();
}

namespace {

// Prepares sql, binds values in order and runs it. A prepare the database
// refuses (locked, say) leaves its reason in lastError(): it stops there,
// since exec would replace that reason with a follow-on error.
bool execWith(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

bool execHistradeInsert(QSqlQuery &query, const PositionRecord &r)
{
    return execWith(query,
                    QStringLiteral("INSERT INTO histrades (orderid, stockid, code, name, buyprice,sellprice, num, inc, "
                                   "tactics, buytime, selltime, content, sellmode) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {r.orderid, r.stockid, r.code, r.name, r.buyprice, r.sellprice, r.num, r.inc, r.tactics,
                     r.buytime, r.selltime, r.content, r.sellmode});
}

bool execPositionDelete(QSqlQuery &query, int orderid)
{
    return execWith(query, QStringLiteral("DELETE FROM position WHERE orderid = ?"), {orderid});
}

// Runs the steps of one position change in one transaction: all of them
// land or none, and a failure names the database's reason (or the one the
// steps put into why).
bool inOneTransaction(QSqlDatabase db, const char *what, int orderid,
                      const std::function<bool(QSqlQuery &, QString &why)> &steps, QString *error)
{
    if (!db.transaction()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        setError(error, db.lastError().text());
        return false;
    }
    bool ok = true;
    QString failure;
    {
        QSqlQuery query(db);
        if (!steps(query, failure)) {
            ok = false;
            if (failure.isEmpty())
                failure = query.lastError().text();
        }
        query.finish();
    }
    if (ok && !db.commit()) {
        ok = false;
        failure = db.lastError().text();
    }
    if (ok)
        return true;
    qDebug() << what << "position" << orderid << "failed:" << failure;
    db.rollback();
    setError(error, failure);
    return false;
}

} // namespace

bool StockSqlMng::insertPosition(const PositionRecord &r, QString *error)
{
    QSqlQuery query(database());
    if (!execWith(query,
                  QStringLiteral("INSERT INTO position (orderid, stockid, buyprice, num, tactics, buytime, content, "
                                 "state, sellmode) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {r.orderid, r.stockid, r.buyprice, r.num, r.tactics, r.buytime, r.content, r.state, r.sellmode})) {
        qDebug() << "Error inserting record for code" << r.code << query.lastError().text();
        setError(error, query.lastError().text());
        return false;
    }
    return true;
}

bool StockSqlMng::updatePosition(const PositionRecord &r, QString *error)
{
    QSqlQuery query(database());
    const QString sql = QStringLiteral(
        "update position set stockid = ?, buyprice = ? , stopprice = ? , num = ?, tactics = ?, "
        "buytime =?, content = ?, state = ?,sellmode = ? WHERE orderid = ?");
    if (!execWith(query, sql,
                  {r.stockid, r.buyprice, r.stopprice, r.num, r.tactics, r.buytime, r.content, r.state, r.sellmode,
                   r.orderid})) {
        qDebug() << "Update failed: " << query.lastError().text() << " SQL: " << sql;
        setError(error, query.lastError().text());
        return false;
    }
    return true;
}

bool StockSqlMng::deletePosition(int orderid, QString *error)
{
    QSqlQuery query(database());
    if (!execPositionDelete(query, orderid)) {
        qDebug() << "Error deleting records with specified conditions:" << query.lastError().text();
        setError(error, query.lastError().text());
        return false;
    }
    return true;
}

bool StockSqlMng::closePosition(const PositionRecord &r, QString *error, qint64 *rowKey)
{
    qint64 key = 0;
    const bool ok = inOneTransaction(
        database(), "Closing", r.orderid,
        [&r, &key](QSqlQuery &query, QString &why) {
            if (!execHistradeInsert(query, r))
                return false;
            // The row key is how an undo finds this row again.
            const QVariant id = query.lastInsertId();
            if (!id.isValid()) {
                why = QStringLiteral("the closed trade's row key could not be read");
                return false;
            }
            key = id.toLongLong();
            return execPositionDelete(query, r.orderid);
        },
        error);
    if (ok && rowKey)
        *rowKey = key;
    return ok;
}

bool StockSqlMng::reopenPosition(const PositionRecord &r, QString *error)
{
    return inOneTransaction(
        database(), "Reopening", r.orderid,
        [&r](QSqlQuery &query, QString &why) {
            // Its own row only, by key: order ids of earlier runs repeat.
            if (!execWith(query, QStringLiteral("DELETE FROM histrades WHERE rowid = ? AND orderid = ?"),
                          {r.rowKey, r.orderid}))
                return false;
            if (query.numRowsAffected() != 1) {
                why = QStringLiteral("closed trade %1 is not stored").arg(r.rowKey);
                return false;
            }
            return execWith(query,
                            QStringLiteral("INSERT INTO position (orderid, stockid, buyprice, stopprice, num, "
                                           "tactics, buytime, content, state, sellmode) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {r.orderid, r.stockid, r.buyprice, r.stopprice, r.num, r.tactics, r.buytime, r.content,
                             r.state, r.sellmode});
        },
        error);
}

bool StockSqlMng::savePositionIncs()
{
    std::vector<std::pair<qint32, float>> incs; // orderid, inc
    {
        QMutexLocker lock(&positionRecordsMutex);
        incs.reserve(positionRecords.size());
        for (const PositionRecord &r : positionRecords)
            incs.emplace_back(r.orderid, r.inc);
    }
    QSqlDatabase db = database();
    if (!db.transaction()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    // By order id: two positions of one stock each keep their own change.
    if (!query.prepare(QStringLiteral("update position set inc = ? where orderid = ?"))) {
        qDebug() << "Error updating record for ID:" << query.lastError().text();
        query.finish();
        db.rollback();
        return false;
    }
    for (const auto &[orderid, inc] : incs) {
        query.addBindValue(inc);
        query.addBindValue(orderid);
        if (!query.exec()) {
            // One unit: the changes are saved together or not at all.
            qDebug() << "Error updating record for ID:" << orderid << query.lastError().text();
            query.finish();
            db.rollback();
            return false;
        }
    }
    query.finish();
    if (!db.commit()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

bool StockSqlMng::insertHistrade(const PositionRecord &r)
{
    QSqlQuery query(database());
    if (!execHistradeInsert(query, r)) {
        qDebug() << "Error inserting record for code" << r.code << query.lastError().text();
        return false;
    }
    return true;
}

bool StockSqlMng::loadHistrades(std::vector<PositionRecord> &out, QString *error)
{
    out.clear();
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("SELECT rowid AS rowkey, * FROM histrades"))) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        setError(error, query.lastError().text());
        return false;
    }
    while (query.next()) {
        PositionRecord r;
        r.rowKey = query.value(QStringLiteral("rowkey")).toLongLong();
        r.orderid = query.value(QStringLiteral("orderid")).toInt();
        r.code = query.value(QStringLiteral("code")).toString();
        r.name = query.value(QStringLiteral("name")).toString();
        r.buyprice = query.value(QStringLiteral("buyprice")).toFloat();
        r.buytime = query.value(QStringLiteral("buytime")).toLongLong();
        r.sellprice = query.value(QStringLiteral("sellprice")).toFloat();
        r.selltime = query.value(QStringLiteral("selltime")).toLongLong();
        r.num = query.value(QStringLiteral("num")).toInt();
        r.tactics = query.value(QStringLiteral("tactics")).toString();
        r.content = query.value(QStringLiteral("content")).toString();
        r.inc = query.value(QStringLiteral("inc")).toFloat();
        r.profit = query.value(QStringLiteral("profit")).toFloat();
        r.sellmode = query.value(QStringLiteral("sellmode")).toInt();
        out.push_back(std::move(r));
    }
    if (!readToTheEnd(query, error)) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        out.clear();
        return false;
    }
    return true;
}
