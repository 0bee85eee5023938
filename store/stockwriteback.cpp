// StockSqlMng: writing stock records back into their stockinfo rows.

#include "stocksqlmng.h"

#include "daylimits.h"
#include "clock.h"
#include "limituprow.h"
#include "marketclock.h"
#include "stockcode.h"
#include "stocktable.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QReadLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QWriteLocker>

#include <algorithm>
#include <vector>

// --- stockinfo columns written back -----------------------------------------
// Each writer sets these columns, in this order, on the row of the record's id.

// The day snapshot is the stored day's figures, and its quote's too: the
// quote's own price and day are cleared (figureday.h).
static const char *const kRealtimeColumns[] = {
    "enter_time", "price", "preclose", "high", "prehigh", "low", "prelow", "ma5", "ma14",
    "whitepos", "yellowpos", "m15yellowpos", "m60yellowpos", "whitetype", "amountbuy1",
    "high40days", "num", "digit", "inc", "lastinc", "openinc", "amplitude", "inc5",
    "onwhite10", "bigkline", "stop", "stopwave", "threewave", "klinetype", "m5maxvol",
    "quoteprice", "quoteday",
};
// The quote's figures, with their day: never over the stored day's close
// and low, which other figures of that day are judged with. A price or a
// day no quote gave (null) keeps the stored one.
static const char *const kQuoteColumns[] = {
    "preclose = COALESCE(?, preclose)", "quoteprice = COALESCE(?, quoteprice)",
    "enter_time", "amountbuy1", "inc", "openinc", "quoteday = COALESCE(?, quoteday)",
};
// pinying follows name only when the table has it; the quote's figures
// follow the texts.
static const char *const kStockInfoColumns[] = {
    "name", "circulation_value", "nvt1arrs", "nvt2arrs", "nvt3arrs", "description",
};
// The circulating value comes with the day's reasons (the limit-up list)
// and is stored with them, never left for the close.
static const char *const kConceptColumns[] = {
    "nvt1arrs", "nvt2arrs", "nvt3arrs", "description", "circulation_value",
};

static const char kUpdatePinyin[] =
    "UPDATE stockinfo SET pinying = ?, name = CASE WHEN ? <> '' THEN ? ELSE name END "
    "WHERE code = ?";
static const char kUpdateFightSettings[] =
    "update stockinfo set openvol = ?,alertprice =?,fightmode =? where id = ?";
static const char kResetOpenVolAlert[] = "UPDATE stockinfo SET openvol = 0,alertprice = 0";

// ---------------------------------------------------------------------------

namespace {

// One row to write: the values in column order, then the id.
using RowValues = QVariantList;

template <size_t N>
QStringList columnList(const char *const (&columns)[N])
{
    QStringList list;
    for (const char *c : columns)
        list << QLatin1String(c);
    return list;
}

// A column, or a whole assignment with its own "?".
QString updateById(const QStringList &columns)
{
    QStringList sets;
    for (const QString &c : columns)
        sets << (c.contains(QLatin1Char('?')) ? c : c + QStringLiteral(" = ?"));
    return QStringLiteral("UPDATE stockinfo SET %1 WHERE id = ?").arg(sets.join(QStringLiteral(", ")));
}

// The bigkline flags as loadStocks reads them back.
qint32 packBigkline(const Stock &s)
{
    quint32 bits = 0;
    bits |= quint32(s.bigklineBit1) << 1;
    bits |= quint32(s.bigklineBit5) << 5;
    bits |= quint32(s.bigklineBit6) << 6;
    bits |= quint32(s.bigklineBit7) << 7;
    bits |= quint32(s.bigklineBit8) << 8;
    bits |= quint32(s.bigklineBit9) << 9;
    bits |= quint32(s.bigklineBit10) << 10;
    return qint32(bits);
}

// Every row in one transaction, as one unit: a failing row is logged and
// rolls the whole run back, as a failing commit does, so that stockinfo
// never holds half a snapshot while the caller is told it was saved.
bool updateRows(QSqlDatabase db, const QString &sql, const std::vector<RowValues> &rows)
{
    if (!db.transaction()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        qDebug() << "Transaction failed:" << query.lastError().text();
        db.rollback();
        return false;
    }
    for (const RowValues &row : rows) {
        for (const QVariant &v : row)
            query.addBindValue(v);
        if (!query.exec()) {
            qDebug() << "Error updating record for ID:" << row.last().toInt() << query.lastError().text();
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

// Copies of the loaded stocks' values, taken under the read lock so that the
// quote threads are not held up while the rows are written.
template <typename F>
std::vector<RowValues> rowsOfStockList(F values)
{
    std::vector<RowValues> rows;
    QReadLocker lock(&stockTableLock);
    rows.reserve(stockList.size());
    for (const Stock *s : stockList)
        rows.push_back(values(*s));
    return rows;
}

// The quote's figures of kQuoteColumns, without the id.
RowValues quoteValues(const Stock &s)
{
    // A price of 0 (or not a number) is no quote's.
    const auto quoted = [](float price) {
        return price > 0 ? QVariant(double(price)) : QVariant(QVariant::Double);
    };
    return {quoted(s.preclose), quoted(s.currentPrice), s.enter_time, s.amountbuy1, s.inc, s.openinc,
            s.quoteDay.isValid() ? QVariant(s.quoteDay.toString(Qt::ISODate)) : QVariant(QVariant::String)};
}

RowValues conceptValues(const Stock &s)
{
    return {s.nvt1arrs, s.nvt2arrs, s.nvt3arrs, s.description, s.circulation_value, s.id};
}

} // namespace

bool StockSqlMng::saveRealtime(QStringList *missing)
{
    if (missing)
        missing->clear();
    // No record is no day: storing nothing must not pass for the day stored.
    if (daySnapshotStocks.empty()) {
        qDebug() << "Error: no day snapshot to store.";
        return false;
    }
    // Every stock of the day has its row before anything is written: a
    // record without one would be dropped, the day stored without that
    // stock and never asked for again; one whose id holds another stock
    // would put its day on that one.
    QHash<qint32, QPair<QString, QString>> stored; // id: code, name
    if (!stockRowsById(stored))
        return false;
    QStringList absent;
    for (const Stock &s : daySnapshotStocks) {
        const auto row = stored.constFind(s.id);
        if (row == stored.constEnd() || StockCode::bare(row->first) != StockCode::bare(s.code))
            absent << s.code;
    }
    if (!absent.isEmpty()) {
        qDebug().noquote() << "Error: the day's stocks without their row, nothing stored:"
                           << absent.join(QStringLiteral(", "));
        if (missing)
            *missing = absent;
        return false;
    }
    std::vector<RowValues> rows;
    rows.reserve(daySnapshotStocks.size());
    for (const Stock &s : daySnapshotStocks) {
        rows.push_back({s.enter_time, s.price, s.preclose, s.high, s.prehigh, s.low, s.prelow,
                        s.ma5, s.ma14, s.whitepos, s.yellowpos, s.m15yellowpos, s.m60yellowpos,
                        s.whitetype, s.amountbuy1, s.high40days, s.num, s.digit, s.inc, s.inc,
                        s.openinc, s.amplitude, s.inc5, int(s.onwhite10), packBigkline(s),
                        int(s.stop), s.stopwave, s.threewave, s.klinetype, s.m5maxvol,
                        QVariant(QVariant::Double), QVariant(QVariant::String), s.id});
    }
    if (!addQuoteColumns(database()) || !updateRows(database(), updateById(columnList(kRealtimeColumns)), rows))
        return false;
    qDebug() << "Transaction committed successfully";
    return true;
}

bool StockSqlMng::savePrices(const DayBeforeList &dayBefore)
{
    // After a load that failed the table is older than the file: its prices
    // and the day's figures no quote renews (openinc, the unquoted stocks)
    // would go back over the day stored since.
    if (!stockTableIsWhole()) {
        qDebug() << "Prices not written: the stock table did not load whole";
        return false;
    }
    if (!addQuoteColumns(database()))
        return false;
    std::vector<RowValues> rows;
    if (dayBefore) {
        // Before the opening: the figures the list gave, of the day before,
        // not the day started again from them.
        const auto quoted = [](float price) {
            return price > 0 ? QVariant(double(price)) : QVariant(QVariant::Double);
        };
        rows.reserve(dayBefore->size());
        for (const ListedPrices &p : *dayBefore)
            rows.push_back({quoted(p.preclose), quoted(p.price), p.volume, p.amount, p.inc, p.openinc,
                            p.day.isValid() ? QVariant(p.day.toString(Qt::ISODate)) : QVariant(QVariant::String),
                            p.id});
    } else {
        rows = rowsOfStockList([](const Stock &s) {
            RowValues v = quoteValues(s);
            v << s.id;
            return v;
        });
    }
    return updateRows(database(), updateById(columnList(kQuoteColumns)), rows);
}

bool StockSqlMng::saveStockInfo()
{
    QSqlDatabase db = database();
    const bool withPinyin = addPinyinColumn(db);
    if (!addQuoteColumns(db))
        return false;
    QStringList columns = columnList(kStockInfoColumns);
    if (withPinyin)
        columns.insert(1, QStringLiteral("pinying"));
    // The quote's figures whole, with their day: a change written without
    // its price would set one moment's change beside another's price.
    // Before the day's opening the table holds the day started again (no
    // change, no amount), which is no stored day's: the row keeps its own.
    const bool dayBefore = beforeMarketOpening(Clock::now());
    if (!dayBefore)
        columns << columnList(kQuoteColumns);
    const std::vector<RowValues> rows = rowsOfStockList([withPinyin, dayBefore](const Stock &s) {
        RowValues v{s.name, s.circulation_value, s.nvt1arrs, s.nvt2arrs, s.nvt3arrs, s.description};
        if (withPinyin)
            v.insert(1, s.pinying);
        if (!dayBefore)
            v << quoteValues(s);
        v << s.id;
        return v;
    });
    return updateRows(db, updateById(columns), rows);
}

bool StockSqlMng::saveConceptArrays(bool fromLimitups)
{
    // Every record's texts are written: after a load that failed, the table
    // is an older one, and its texts would overwrite newer stored ones.
    if (!stockTableIsWhole()) {
        qDebug() << "Concept texts not written: the stock table did not load whole";
        return false;
    }
    std::vector<RowValues> rows;
    if (fromLimitups) {
        // The first row of each code counts.
        QHash<QString, const LimitupRow *> firstRow;
        for (const LimitupRow &r : apiLimitupRows) {
            if (!firstRow.contains(r.code))
                firstRow.insert(r.code, &r);
        }
        QWriteLocker lock(&stockTableLock);
        rows.reserve(stockList.size());
        for (Stock *s : stockList) {
            if (const LimitupRow *r = firstRow.value(s->code)) {
                s->nvt3arrs = r->reason3;
                s->nvt1arrs = r->resons.isEmpty() ? r->label : r->resons;
                s->nvt2arrs = r->reason2.isEmpty() ? r->label : r->reason2;
                s->description = r->description;
            }
            rows.push_back(conceptValues(*s));
        }
    } else {
        rows = rowsOfStockList(conceptValues);
    }
    return updateRows(database(), updateById(columnList(kConceptColumns)), rows);
}

std::vector<StockSqlMng::ConceptFields> StockSqlMng::conceptFieldsOfTable()
{
    std::vector<ConceptFields> fields;
    QReadLocker lock(&stockTableLock);
    fields.reserve(stockList.size());
    for (Stock *s : stockList)
        fields.push_back({s, s->nvt1arrs, s->nvt2arrs, s->nvt3arrs, s->description, s->circulation_value});
    return fields;
}

void StockSqlMng::putBackConceptFields(const std::vector<ConceptFields> &fields)
{
    // Records live as long as the program (stocktable.h): the pointers
    // taken before a reload still name their stocks.
    QWriteLocker lock(&stockTableLock);
    for (const ConceptFields &f : fields) {
        f.stock->nvt1arrs = f.nvt1arrs;
        f.stock->nvt2arrs = f.nvt2arrs;
        f.stock->nvt3arrs = f.nvt3arrs;
        f.stock->description = f.description;
        f.stock->circulation_value = f.circulation_value;
    }
}

bool StockSqlMng::saveFightSettings(qint32 openvol, float alertprice, const QString &fightmode,
                                    qint32 id)
{
    QSqlQuery query(database());
    query.prepare(QLatin1String(kUpdateFightSettings));
    query.addBindValue(openvol);
    query.addBindValue(alertprice);
    query.addBindValue(fightmode);
    query.addBindValue(id);
    if (!query.exec()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return false;
    }
    return query.numRowsAffected() > 0;
}

bool StockSqlMng::resetOpenVolAlert()
{
    QSqlQuery query(database());
    if (!query.exec(QLatin1String(kResetOpenVolAlert))) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return false;
    }
    return query.numRowsAffected() > 0;
}

void StockSqlMng::savePinyinData(const QJsonArray &data, int memoryUpdated, int total, int skipped)
{
    QSqlDatabase db = database();
    if (!addPinyinColumn(db) || !db.transaction()) {
        qDebug() << "更新股票拼音失败:" << db.lastError().text();
        emit pinyinDataSaveFailed();
        return;
    }
    // code, short letters, name (empty: the stored one stays) of each row changed
    struct Renamed
    {
        QString code, py, name;
    };
    std::vector<Renamed> changed;
    QSqlQuery query(db);
    query.prepare(QLatin1String(kUpdatePinyin));
    for (const QJsonValue &v : data) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        const QString code = StockCode::tableCode(o.value(QLatin1String("code")).toString());
        const QString py = o.value(QLatin1String("py")).toString().trimmed();
        const QString name = o.value(QLatin1String("name")).toString().trimmed();
        if (code.isEmpty() || py.isEmpty())
            continue;
        query.addBindValue(py);
        query.addBindValue(name);
        query.addBindValue(name);
        query.addBindValue(code);
        if (!query.exec()) {
            // One unit, like the list writers: nothing stored, none renamed.
            qDebug() << "更新股票拼音失败:" << code << query.lastError().text();
            query.finish();
            db.rollback();
            emit pinyinDataSaveFailed();
            return;
        }
        if (query.numRowsAffected() > 0)
            changed.push_back({code, py, name});
    }
    query.finish();
    if (!db.commit()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        db.rollback();
        emit pinyinDataSaveFailed();
        return;
    }
    // The records take what is stored now, so the table and the file agree
    // whether the close, a reload or neither comes next.
    {
        QWriteLocker lock(&stockTableLock);
        for (const Renamed &r : changed) {
            const auto it = stockMap.find(r.code);
            if (it == stockMap.end())
                continue;
            it->second.pinying = r.py;
            if (!r.name.isEmpty())
                renameStock(it->second, r.name);
        }
    }
    const int dbUpdated = int(changed.size());
    emit pinyinDataSaved(memoryUpdated + dbUpdated, total, std::max(skipped - dbUpdated, 0));
}
