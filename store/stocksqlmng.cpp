#include "stocksqlmng.h"

#include "daylimits.h"

#include "tdxsignals.h"

#include "globals.h"
#include "stockcode.h"
#include "stocktable.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <QWriteLocker>

#include <atomic>
#include <utility>

// --- stockinfo schema -------------------------------------------------------

// The table as the program creates it.
static const char kCreateStockInfo[] =
    "create table stockinfo(id integer primary key,code varchar(20), name varchar(20),"
    "pinying varchar(20),limitupdate varchar(30), enter_time int,circulation_value int,"
    "price real,preclose real,inc real,inc5 real,inc20 real,inc60 real,incyear real,"
    "boards varchar(30),nvt1arrs text,nvt2arrs text,nvt3arrs text,industry text,"
    "description text,space real,hithigh int,profit int)";

// Columns the shipped database carries beyond that statement; a table this
// program creates gets them too, so the writers find them.
static const char *const kStockInfoExtraColumns[][2] = {
    {"lastinc", "real"},     {"openinc", "real"},   {"high", "real"},
    {"prehigh", "real"},     {"low", "real"},       {"prelow", "real"},
    {"ma5", "real"},         {"ma14", "real"},      {"whitepos", "real"},
    {"yellowpos", "real"},   {"m15yellowpos", "real"}, {"m60yellowpos", "real"},
    {"high40days", "real"},  {"amountbuy1", "real"}, {"amplitude", "real"},
    {"alertprice", "real"},  {"klinetype", "int"},  {"m5maxvol", "int"},
    {"whitetype", "int"},    {"num", "int"},        {"digit", "int"},
    {"openvol", "int"},      {"stopwave", "int"},   {"threewave", "int"},
    {"bigkline", "int"},     {"stop", "int"},       {"onwhite10", "int"},
    {"digits", "text"},      {"fightmode", "text"},
};

// The quote's own price and its day, kept apart from the stored close.
static const char *const kQuoteColumnTypes[][2] = {
    {"quoteprice", "real"},
    {"quoteday", "text"},
};

static const char kAddPinyinColumn[] = "ALTER TABLE stockinfo ADD COLUMN pinying varchar(20)";

// ---------------------------------------------------------------------------

QSqlDatabase stockDb;

namespace {

const char kStockConnection[] = "stock_connection";

// The thread stockDb belongs to, and the file every other thread's
// connection opens.
QMutex connectionMutex;
QThread *stockDbThread = nullptr;
QString stockDbFile;

QString defaultDatabaseFile()
{
    return appDirPath + QStringLiteral("/data/nvtinfo.sq");
}

} // namespace

StockSqlMng::StockSqlMng(QObject *parent)
    : QObject(parent)
{
}

void StockSqlMng::openDatabase()
{
    const QString name = QLatin1String(kStockConnection);
    if (QSqlDatabase::contains(name)) {
        stockDb = QSqlDatabase::database(name, false);
    } else {
        stockDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        stockDb.setDatabaseName(defaultDatabaseFile());
    }
    {
        QMutexLocker lock(&connectionMutex);
        stockDbThread = QThread::currentThread();
        stockDbFile = stockDb.databaseName();
    }
    if (!stockDb.isOpen() && !stockDb.open()) {
        qDebug() << "Error: Failed to connect database." << stockDb.lastError().text();
        return;
    }
    QSqlQuery query(stockDb);
    if (tableExists(query, QStringLiteral("stockinfo")))
        addPinyinColumn(stockDb);
}

void StockSqlMng::closeDatabase()
{
    {
        QMutexLocker lock(&connectionMutex);
        stockDbThread = nullptr;
        stockDbFile.clear();
    }
    stockDb.close();
    stockDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(kStockConnection));
}

ShortLockWait::ShortLockWait(int ms)
{
    QSqlDatabase db = StockSqlMng::database();
    if (!db.isOpen())
        return;
    // A pragma binds no value; both numbers are the program's own. Neither
    // statement touches the file, so neither waits for its lock.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout")) || !query.next())
        return;
    const int own = query.value(0).toInt();
    query.finish();
    if (query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(ms)))
        previous = own;
}

ShortLockWait::~ShortLockWait()
{
    if (previous < 0)
        return;
    QSqlQuery query(StockSqlMng::database());
    if (!query.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(previous)))
        qDebug() << "busy time not restored:" << query.lastError().text();
}

QSqlDatabase StockSqlMng::database()
{
    QThread *thread = QThread::currentThread();
    QString file;
    {
        QMutexLocker lock(&connectionMutex);
        if (thread == stockDbThread)
            return stockDb;
        file = stockDbFile.isEmpty() ? defaultDatabaseFile() : stockDbFile;
    }
    const QString threadName = thread->objectName().isEmpty() ? QStringLiteral("thread")
                                                               : thread->objectName();
    const QString name = QStringLiteral("stock_%1_%2")
                             .arg(threadName)
                             .arg(quintptr(thread), 0, 16);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A connection left behind by an earlier thread at the same address,
        // or one for another file after the database moved.
        if (db.databaseName() == file) {
            if (!db.isOpen())
                db.open();
            return db;
        }
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    if (!db.open())
        qDebug() << "Error: Failed to connect database." << db.lastError().text();
    // The connection dies with its thread; finished is emitted on it.
    QObject::connect(thread, &QThread::finished, thread,
                     [name] { QSqlDatabase::removeDatabase(name); }, Qt::DirectConnection);
    return db;
}

bool StockSqlMng::tableExists(QSqlQuery &query, const QString &name)
{
    query.prepare(QStringLiteral("select name from sqlite_master where type='table' and name = ?"));
    query.addBindValue(name);
    return query.exec() && query.next();
}

bool StockSqlMng::addPinyinColumn(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(stockinfo)")))
        return false;
    while (query.next()) {
        if (query.value(1).toString().compare(QLatin1String("pinying"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return query.exec(QLatin1String(kAddPinyinColumn));
}

// Adds the columns (name, type) stockinfo lacks.
template <size_t N>
static bool addMissingColumns(QSqlDatabase db, const char *const (&columns)[N][2])
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(stockinfo)")))
        return false;
    QSet<QString> have;
    while (query.next())
        have.insert(query.value(1).toString().toLower());
    for (const auto &column : columns) {
        if (have.contains(QLatin1String(column[0])))
            continue;
        if (!query.exec(QStringLiteral("ALTER TABLE stockinfo ADD COLUMN %1 %2")
                            .arg(QLatin1String(column[0]), QLatin1String(column[1])))) {
            qDebug() << "Error adding column" << column[0] << query.lastError().text();
            return false;
        }
    }
    return true;
}

bool StockSqlMng::addQuoteColumns(QSqlDatabase db)
{
    return addMissingColumns(db, kQuoteColumnTypes);
}

// Adds the shipped columns a table lacks.
static bool addExtraColumns(QSqlDatabase db)
{
    return addMissingColumns(db, kStockInfoExtraColumns);
}

bool StockSqlMng::rebuildStockInfo()
{
    // Rebuilding from nothing would leave an empty stock table at the next
    // start; the snapshot download failed or never ran.
    if (daySnapshotStocks.empty()) {
        qDebug() << "Error: no day snapshot to rebuild stockinfo from.";
        emit showtips(QStringLiteral("股票信息表创建失败！"));
        return false;
    }
    // A row the stock table would refuse at every load: the stock would be
    // gone for good.
    for (const Stock &s : daySnapshotStocks) {
        if (s.id > StockIdMax) {
            qDebug() << "Error: snapshot stock id out of range" << s.id << s.code;
            emit showtips(QStringLiteral("股票信息表创建失败！"));
            return false;
        }
    }
    QSqlDatabase db = database();
    QSqlQuery query(db);
    if (!db.transaction()) {
        qDebug() << "Error: cannot begin a transaction:" << db.lastError().text();
        emit showtips(QStringLiteral("股票信息表创建失败！"));
        return false;
    }
    bool ready;
    if (!tableExists(query, QStringLiteral("stockinfo"))) {
        ready = query.exec(QLatin1String(kCreateStockInfo)) && addExtraColumns(db) && addQuoteColumns(db);
    } else {
        addPinyinColumn(db);
        ready = query.exec(QStringLiteral("DELETE FROM stockinfo"));
    }
    if (!ready) {
        qDebug() << "Error creating stockinfo:" << query.lastError().text();
        db.rollback();
        emit showtips(QStringLiteral("股票信息表创建失败！"));
        return false;
    }

    const size_t total = daySnapshotStocks.size();
    size_t done = 0;
    query.prepare(QStringLiteral(
        "insert into stockinfo (id,code,name,circulation_value,preclose,price,inc,industry)"
        "values (?,?,?,?,?,?,?,?)"));
    for (const Stock &s : daySnapshotStocks) {
        ++done;
        const QString code = StockCode::tableCode(s.code);
        if (code.isEmpty()) {
            qDebug().noquote() << "Snapshot record without a stock code skipped: id" << s.id << "code" << s.code;
            continue;
        }
        // The id keys quote records and the snapshot; a record without one
        // (a code list) takes the next free id.
        query.addBindValue(s.id > 0 ? QVariant(s.id) : QVariant(QVariant::Int));
        query.addBindValue(code);
        query.addBindValue(s.name);
        query.addBindValue(s.circulation_value);
        query.addBindValue(s.preclose);
        query.addBindValue(s.currentPrice);
        query.addBindValue(s.inc);
        query.addBindValue(s.industry);
        if (!query.exec()) {
            // The old rows are gone by now: a table missing a stock would
            // drop it from the stock table for good, so the run is one unit.
            qDebug() << "Error inserting record for code:" << s.code << query.lastError().text();
            query.finish();
            db.rollback();
            emit showtips(QStringLiteral("股票信息表创建失败！"));
            return false;
        }
        emit curprocess(int(double(done) / double(total) * 100.0), s.name);
    }
    if (!db.commit()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        db.rollback();
        emit showtips(QStringLiteral("股票信息表创建失败！"));
        return false;
    }
    emit showtips(QStringLiteral("股票信息表创建成功！"));
    return true;
}

int StockSqlMng::maxStockId()
{
    QSqlQuery query(database());
    if (!query.exec(QStringLiteral("select max(id) from stockinfo")) || !query.next()) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

bool StockSqlMng::insertStocks(const std::vector<Stock> &stocks, int maxId)
{
    // No known largest id (its read failed): every stock would count as new.
    if (maxId < 0) {
        qDebug() << "Error batch inserting records: no largest stored id to go by";
        return false;
    }
    // Each with the code the table knows it by: the list's spelling is the
    // service's, and a code stored as spelt ("SZ301999", "301999.SZ") is
    // missed by every lookup and judged on another board.
    std::vector<std::pair<const Stock *, QString>> fresh;
    std::vector<std::pair<const Stock *, QString>> known;
    for (const Stock &s : stocks) {
        const QString code = StockCode::tableCode(s.code);
        if (code.isEmpty()) {
            // Stored, it would hold the id of the stock it failed to name.
            qDebug().noquote() << "New stock without a stock code skipped: id" << s.id << "code" << s.code;
            continue;
        }
        if (s.id <= maxId) {
            if (!s.name.trimmed().isEmpty())
                known.emplace_back(&s, code);
            continue;
        }
        // A row the stock table would refuse at every load.
        if (s.id > StockIdMax) {
            qDebug() << "Error batch inserting records: stock id out of range" << s.id << s.code;
            return false;
        }
        fresh.emplace_back(&s, code);
    }

    // A listing inserted in its first days keeps their mark ("N", then "C")
    // in its stored name, and with it no price limits, for good: the list
    // names it again under the name it trades by now.
    std::vector<std::pair<qint32, QString>> renamed;
    if (!known.empty()) {
        QHash<qint32, QPair<QString, QString>> stored; // id: code, name
        if (!stockRowsById(stored))
            return false;
        for (const auto &[s, code] : known) {
            const auto row = stored.constFind(s->id);
            if (row != stored.constEnd() && isNewListingName(row->second) && row->first == code
                && row->second != s->name)
                renamed.emplace_back(s->id, s->name);
        }
    }
    if (fresh.empty() && renamed.empty())
        return true;

    QSqlDatabase db = database();
    if (!db.transaction()) {
        qDebug() << "Error batch inserting records:" << db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("insert into stockinfo (id,code,name,industry) values (?,?,?,?)"));
    for (const auto &[s, code] : fresh) {
        query.addBindValue(s->id);
        query.addBindValue(code);
        query.addBindValue(s->name);
        query.addBindValue(s->industry);
        if (!query.exec()) {
            qDebug() << "Error batch inserting records:" << query.lastError().text();
            db.rollback();
            return false;
        }
    }
    query.prepare(QStringLiteral("UPDATE stockinfo SET name = ? WHERE id = ?"));
    for (const auto &[id, name] : renamed) {
        query.addBindValue(name);
        query.addBindValue(id);
        if (!query.exec()) {
            qDebug() << "Error batch inserting records:" << query.lastError().text();
            db.rollback();
            return false;
        }
    }
    query.finish();
    if (!db.commit()) {
        qDebug() << "Error batch inserting records:" << db.lastError().text();
        db.rollback();
        return false;
    }
    // The loaded records take the names stored now: the update may end
    // before its reload (a day refused), and the close writes every
    // record's name back.
    if (!renamed.empty()) {
        QWriteLocker lock(&stockTableLock);
        for (const auto &[id, name] : renamed) {
            if (Stock *s = stockOfId(id))
                renameStock(*s, name);
        }
    }
    return true;
}

bool StockSqlMng::rematchNames()
{
    // An empty list would rename every stock to "-": the table would be
    // empty after the next start.
    if (daySnapshotStocks.empty()) {
        qDebug() << "Error: no code list to match the names against.";
        return false;
    }
    // The event loop runs below and could start the renaming again.
    static std::atomic<bool> running{false};
    if (running.exchange(true)) {
        qDebug() << "Error: the names are being matched already.";
        return false;
    }
    struct Done
    {
        ~Done() { running = false; }
    } done;
    // The event loop may replace the list meanwhile.
    const std::vector<Stock> snapshot = daySnapshotStocks;

    // First the names are matched, with the event loop turning between
    // records so that the user sees the progress. No transaction is open
    // meanwhile: a write made from the event loop (a new position, say) is
    // its own, never swept into ours and rolled back with it.
    qDebug() << "开始匹配数据库";
    // code, name; a later named record of a code wins
    std::vector<std::pair<QString, QString>> names;
    QHash<QString, size_t> slotOfCode;
    const size_t total = snapshot.size();
    size_t handled = 0;
    for (const Stock &s : snapshot) {
        const auto slot = slotOfCode.constFind(s.code);
        if (slot != slotOfCode.constEnd()) {
            if (!s.name.trimmed().isEmpty())
                names[*slot].second = s.name;
        } else {
            slotOfCode.insert(s.code, names.size());
            names.emplace_back(s.code, s.name);
        }
        ++handled;
        emit curprocess(int(double(handled) / double(total) * 100.0), s.name);
        QCoreApplication::processEvents();
    }

    // Then one short transaction writes them all, or none.
    QSqlDatabase db = database();
    if (!db.transaction()) {
        qDebug() << "Error resetting all names:" << db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    // The first row of each code takes the name, as "WHERE code = ? LIMIT 1"
    // would find it, without a scan of the table per record. Its stored name
    // is kept for a list entry that brings none.
    struct FirstRow
    {
        qint64 rowid;
        QString name;
    };
    QHash<QString, FirstRow> rowOfCode;
    if (!query.exec(QStringLiteral("SELECT rowid, code, name FROM stockinfo ORDER BY rowid"))) {
        qDebug() << "Error resetting all names:" << query.lastError().text();
        db.rollback();
        return false;
    }
    while (query.next()) {
        const QString code = query.value(1).toString();
        if (!rowOfCode.contains(code))
            rowOfCode.insert(code, {query.value(0).toLongLong(), query.value(2).toString()});
    }
    // Rows cut off by a damaged page would all keep "-".
    if (query.lastError().isValid()) {
        qDebug() << "Error resetting all names:" << query.lastError().text();
        query.finish();
        db.rollback();
        return false;
    }
    query.finish();
    if (!query.exec(QStringLiteral("update stockinfo set name = '-'"))) {
        qDebug() << "Error resetting all names:" << query.lastError().text();
        db.rollback();
        return false;
    }
    query.finish();
    query.prepare(QStringLiteral("UPDATE stockinfo SET name = ? WHERE rowid = ?"));
    for (const auto &[code, name] : names) {
        const auto row = rowOfCode.constFind(code);
        if (row == rowOfCode.constEnd())
            continue; // a code the table does not have
        // A listed stock without a name in the list is still listed: it
        // keeps its own, never an empty one (which would also bring an ST
        // stock back as an ordinary one).
        query.addBindValue(name.trimmed().isEmpty() ? row->name : name);
        query.addBindValue(row->rowid);
        if (!query.exec()) {
            qDebug() << "Error updating record for code:" << code << query.lastError().text();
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

bool StockSqlMng::stockRowsById(QHash<qint32, QPair<QString, QString>> &rows)
{
    rows.clear();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT id, code, name FROM stockinfo"))) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        return false;
    }
    while (query.next())
        rows.insert(query.value(0).toInt(), {query.value(1).toString(), query.value(2).toString()});
    if (query.lastError().isValid()) {
        qDebug() << "Error: the stock rows stopped part-way:" << query.lastError().text();
        rows.clear();
        return false;
    }
    return true;
}

bool StockSqlMng::namedStockCodes(QSet<QString> &codes)
{
    codes.clear();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT code FROM stockinfo WHERE name <> '-'"))) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        return false;
    }
    while (query.next())
        codes.insert(query.value(0).toString());
    if (query.lastError().isValid()) {
        qDebug() << "Error: the stock codes stopped part-way:" << query.lastError().text();
        codes.clear();
        return false;
    }
    return true;
}

void StockSqlMng::sqlcommand(int command)
{
    if (command == 0)
        rebuildStockInfo();
    else if (command == 2)
        importTdxSignals(*this);
}
