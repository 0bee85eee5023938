// StockSqlMng: the limit-up table and the program-wide limit-up lists.

#include "stocksqlmng.h"

#include "clock.h"
#include "energystore.h"
#include "figureday.h"
#include "globals.h"
#include "stocktable.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

// --- limitups schema --------------------------------------------------------

// The table as the program creates it; content, amount and amountbuy1 come
// with the shipped file or are added by getnewamount.
static const char kCreateLimitups[] =
    "create table limitups (id integer primary key,code varchar(20), name varchar(20),"
    "limitupdate varchar(30), enter_time int,circulation_value int,price real,inc real,"
    "boards varchar(30),resons text,description text)";

// insertLimitups binds its ten values by position in this column order, so the two must change
// together. Columns not named here take the table's defaults.
static const char kInsertLimitup[] =
    "insert into limitups (code,name,limitupdate,enter_time,circulation_value,price,inc,"
    "boards,resons,description)values (?,?,?,?,?,?,?,?,?,?)";

// The readers find columns by name through Columns, so columns added later by getnewamount do not
// shift anything.
static const char kSelectDay[] = "select * from limitups where limitupdate = ?";

// The default gives rows stored before the change a 0, which the history table shows as an empty
// cell.
static const char kAddAmount[] = "ALTER TABLE limitups ADD COLUMN amount REAL DEFAULT 0";
static const char kAddAmountBuy1[] = "ALTER TABLE limitups ADD COLUMN amountbuy1 REAL DEFAULT 0";

// ---------------------------------------------------------------------------

namespace {

const QString kFirstBoard = QStringLiteral("首板");

// A column the result lacks, or a null, reads as 0 / empty.
struct Columns
{
    // Only a reference: the query must outlive this object. rec is taken once, after exec, while
    // value() reads whichever row the query stands on.
    const QSqlQuery &q;
    QSqlRecord rec;
    QVariant v(const char *column) const
    {
        const int i = rec.indexOf(QLatin1String(column));
        return i < 0 ? QVariant() : q.value(i);
    }
    QString text(const char *c) const { return v(c).toString(); }
};

void sortNewestDayFirst(std::vector<LimitupRow> &rows)
{
    std::sort(rows.begin(), rows.end(), [](const LimitupRow &a, const LimitupRow &b) {
        // Days written as yyyy-MM-dd sort as text in date order. Rows of the same day keep no
        // particular order.
        return a.limitupdate > b.limitupdate;
    });
}

} // namespace

// Appends the rows of a query that has already been executed. On a read error the rows taken so
// far stay in out, so both callers here pass a local list and drop it when this returns false.
bool StockSqlMng::limitupRowFromQuery(QSqlQuery &query, std::vector<LimitupRow> &out)
{
    const Columns c{query, query.record()};
    while (query.next()) {
        LimitupRow r;
        r.id = c.v("id").toInt();
        r.name = c.text("name");
        r.enter_time = c.v("enter_time").toInt();
        r.price = c.v("price").toFloat();
        r.resons = c.text("resons");
        r.description = c.text("description");
        r.content = c.text("content");
        r.amount = c.v("amount").toFloat();
        r.amountbuy1 = c.v("amountbuy1").toFloat();
        // The stored code carries its market suffix when insertLimitups wrote it: "123456.SS"
        // becomes "123456".
        r.code = c.text("code").left(6);
        // The table holds a fraction and the row a percent: 0.1 becomes 10. insertLimitups divides
        // by 100 on the way back.
        r.inc = float(c.v("inc").toDouble() * 100.0);
        // Scaled as a double before the cast, because the stored value may exceed 32 bits:
        // 25000000000 becomes 2500000.
        r.circulation_value = qint32(c.v("circulation_value").toDouble() / 10000.0);
        // A row without a limit-up time would otherwise date from 1970.
        if (r.enter_time > 0) {
            // With a time present both the clock text and the day come from it, and the
            // limitupdate column is not used.
            const QDateTime at = Clock::fromSecs(r.enter_time);
            r.time = at.toString(QStringLiteral("hh:mm"));
            r.limitupdate = at.toString(QStringLiteral("yyyy-MM-dd"));
        } else {
            // time stays empty for such a row, which puts it before the timed ones in
            // loadLimitupGroups.
            r.limitupdate = c.text("limitupdate");
        }
        r.boards = c.text("boards");
        parseLimitupBoards(r.boards, r.dayCount, r.boardCount);
        // Catches a missing streak text and one that cannot be read alike, since both parse to 0
        // and 0.
        if (r.dayCount == 0 && r.boardCount == 0)
            r.boards = kFirstBoard;
        if (r.name.contains(QLatin1String("ST")))
            continue;
        out.push_back(std::move(r));
    }
    // next() ends the rows on an error (a damaged page) as on the last one.
    if (query.lastError().isValid()) {
        qDebug() << "Error: the limit-up rows stopped part-way:" << query.lastError().text();
        return false;
    }
    return true;
}

// Stores apiLimitupRows under the day named in limitupDaySummary. True means the day is in the
// table, written now or earlier; false means it was not stored or that this could not be found
// out. Belongs on the GUI thread, because apiLimitupRows is read without a lock.
bool StockSqlMng::insertLimitups()
{
    QSqlDatabase db = database();
    {
        QSqlQuery query(db);
        if (!tableExists(query, QStringLiteral("limitups"))
            && !query.exec(QLatin1String(kCreateLimitups))) {
            qDebug() << "Error: Fail to create table." << query.lastError().text();
            return false;
        }
    }
    QString date;
    {
        // Copies the day out so that the mutex is not held during the database work; the web-API
        // thread needs it to fill the summary.
        QMutexLocker lock(&todayLimitupMutex);
        date = limitupDaySummary.date;
    }
    bool counted = false;
    const bool stored = countLimitups(date, &counted);
    // Not known to be missing is not missing: storing it could make it twice.
    if (!counted)
        return false;
    if (stored)
        return true; // a stored day is never stored again

    // A day is written whole or not at all: a partial day would count as
    // stored and could never be completed.
    const std::vector<LimitupRow> rows = apiLimitupRows;
    // Having nothing to store is reported as a failure, so the caller does not take the day for
    // stored.
    if (date.isEmpty() || rows.empty()) {
        qDebug() << "No limit-up stored: no rows for the day" << date;
        return false;
    }
    if (!db.transaction()) {
        qDebug() << "Error: cannot begin a transaction:" << db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QLatin1String(kInsertLimitup));
    // The statement is prepared once. After each exec, addBindValue starts again at the first
    // placeholder, so every row must bind all ten values.
    for (const LimitupRow &r : rows) {
        // The symbol, not the bare code, goes into the code column.
        query.addBindValue(r.symbol);
        query.addBindValue(r.name);
        query.addBindValue(date);
        query.addBindValue(r.enter_time);
        query.addBindValue(r.circulation_value);
        query.addBindValue(double(r.price));
        query.addBindValue(double(r.inc) / 100.0);
        // The display word is not stored; limitupRowFromQuery puts it back for a row whose text
        // gives no counts.
        query.addBindValue(r.boards == kFirstBoard ? QString(QLatin1String("")) : r.boards);
        query.addBindValue(r.resons);
        query.addBindValue(r.description);
        if (!query.exec()) {
            qDebug() << "Error: Fail to insert limit-up." << r.symbol << query.lastError().text();
            // Ends the statement first, since one still active can make SQLite refuse to close the
            // transaction.
            query.finish();
            db.rollback();
            return false;
        }
    }
    query.finish();
    if (!db.commit()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        // A failed commit can leave the transaction open, and the next one on this connection
        // could then not begin.
        db.rollback();
        return false;
    }
    return true;
}

// False alone is ambiguous: the day has no rows, or the query failed. ok tells the two apart and
// is cleared first, so that each early return leaves it false. Whoever writes on the strength of
// "no rows" must check it.
bool StockSqlMng::countLimitups(const QString &date, bool *ok)
{
    if (ok)
        *ok = false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select count(*) from limitups where limitupdate = ?"));
    query.addBindValue(date);
    if (!query.exec() || !query.next()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return false;
    }
    if (ok)
        *ok = true;
    return query.value(0).toInt() > 0;
}

// Builds the ladder in limitupRows: the day's stored rows with two boards or more, joined to the
// loaded stocks by code, most boards first. True with an empty list means that no row qualified.
bool StockSqlMng::loadLimitups(const QString &date)
{
    // Built aside: a day that cannot be read is no day without rows, and
    // the ladder keeps what it showed.
    QSqlQuery query(database());
    // The rows are read once from front to back, so the result need not be cached.
    query.setForwardOnly(true);
    query.prepare(QLatin1String(kSelectDay));
    query.addBindValue(date);
    if (!query.exec()) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        return false;
    }
    std::vector<LimitupRow> rows;
    const Columns c{query, query.record()};
    while (query.next()) {
        LimitupRow r;
        r.code = c.text("code").left(6);
        r.name = c.text("name");
        r.price = c.v("price").toFloat();
        parseLimitupBoards(c.text("boards"), r.dayCount, r.boardCount);
        // Drops first limit-ups, whether their text gives no counts or reads "1天1板".
        if (r.boardCount < 2)
            continue;
        // Only the boards are shown, not the days: "5天3板" becomes "3 ↑".
        r.boards = QString::number(r.boardCount) + QStringLiteral(" ↑");
        r.resons = c.text("resons");
        r.label = r.resons;
        r.description = c.text("description");
        r.stockIndex = -1;
        // Any capital S in the name drops the row, a wider test than the "ST" of
        // limitupRowFromQuery, so the two loads can give different rows for one day.
        if (r.name.contains(QLatin1Char('S')))
            continue;
        rows.push_back(std::move(r));
    }
    // Half a day would pass for the whole one (and go into the pool file).
    if (query.lastError().isValid()) {
        qDebug() << "Error: the limit-up rows stopped part-way:" << query.lastError().text();
        return false;
    }

    // Each stock fills the first row of its code; a second row of the same
    // code stays unmatched and goes with the rest.
    QHash<QString, size_t> firstRowOfCode;
    // Runs backwards because insert replaces an earlier value: for a code at rows 2 and 7, 7 goes
    // in first and 2 then overwrites it. Testing before the decrement also keeps the unsigned
    // index from wrapping on an empty list.
    for (size_t i = rows.size(); i-- > 0;)
        firstRowOfCode.insert(rows[i].code, i);
    {
        QReadLocker lock(&stockTableLock);
        for (const Stock *s : stockList) {
            const auto it = firstRowOfCode.constFind(s->code);
            if (it == firstRowOfCode.cend())
                continue;
            LimitupRow &r = rows[*it];
            r.stockIndex = stockPositionOfId(s->id);
            // The change and the limit state come from the live record, so for a past day the
            // ladder shows today's figures beside the stored streak and reason.
            r.inc = s->inc;
            r.atLimitUp = s->atLimitUp;
            r.reason2 = s->nvt2arrs;
            r.id = s->id;
        }
    }
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const LimitupRow &r) { return r.stockIndex == -1; }),
               rows.end());
    // Sorting has to wait until the join is done, because firstRowOfCode holds positions in rows.
    sortLimitupRowsByBoardCount(rows);
    limitupRows = std::move(rows);
    return true;
}

// Loads one day ordered group by group and sums up its three largest reasons. The shared
// limitupDaySummary is overwritten for whichever day is loaded, including the date that
// insertLimitups reads from it; a caller that needs the summary of exactly this load passes
// summaryOut.
bool StockSqlMng::loadLimitupGroups(const QString &date, std::vector<LimitupRow> &out,
                                   LimitupDaySummary *summaryOut)
{
    // out is replaced only by a day read whole.
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QLatin1String(kSelectDay));
    query.addBindValue(date);
    if (!query.exec()) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        return false;
    }
    std::vector<LimitupRow> rows;
    // A part of the day would make a summary of its own (stored in Energy).
    if (!limitupRowFromQuery(query, rows))
        return false;
    // Times as "hh:mm" sort as text. This order lasts to the end: it decides which reason appears
    // first and how rows follow each other inside a group.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LimitupRow &a, const LimitupRow &b) { return a.time < b.time; });

    // Groups by exact reason in order of first appearance, then largest first.
    QHash<QString, int> groupOfReason;
    // Groups hold positions rather than rows, so the rows stay in place while reasons are compared
    // and are moved just once at the end.
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto it = groupOfReason.constFind(rows[i].resons);
        if (it == groupOfReason.cend()) {
            groupOfReason.insert(rows[i].resons, int(groups.size()));
            groups.push_back({i});
        } else {
            groups[size_t(*it)].push_back(i);
        }
    }
    // Stable, so groups of equal size keep their order of first appearance: reasons A, B, B, C, C
    // in time order give the groups B, C, A.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::vector<size_t> &a, const std::vector<size_t> &b) {
                         return a.size() > b.size();
                     });

    LimitupDaySummary summary;
    summary.date = date;
    summary.total = qint32(rows.size());
    QString *hot[3] = {&summary.hot1, &summary.hot2, &summary.hot3};
    qint32 *hotNum[3] = {&summary.hot1num, &summary.hot2num, &summary.hot3num};
    // With fewer than three named reasons the places left over keep this text and a count of 0.
    for (QString *h : hot)
        *h = QStringLiteral("无数据");
    int filled = 0;
    for (const auto &g : groups) {
        if (filled == 3)
            break;
        const QString &reason = rows[g.front()].resons;
        // The catch-all reason takes no place, though its rows count in the total and stay in the
        // list. Groups of 5 其他, 3 A and 2 B give A with 3, B with 2, an empty third place and a
        // total of 10.
        if (reason == QStringLiteral("其他"))
            continue;
        *hot[filled] = reason;
        *hotNum[filled] = qint32(g.size());
        ++filled;
    }
    {
        QMutexLocker lock(&todayLimitupMutex);
        limitupDaySummary = summary;
    }

    std::vector<LimitupRow> grouped;
    grouped.reserve(rows.size());
    // Each position stands in exactly one group, so no row is moved twice. The summary was filled
    // before this, while the reasons were still in rows.
    for (const auto &g : groups)
        for (size_t i : g)
            grouped.push_back(std::move(rows[i]));
    out = std::move(grouped);
    if (summaryOut)
        *summaryOut = summary;
    return true;
}

// The newest day of limitups for which 0, of stopdown for 1. An empty text with ok true means
// there is no such day; with ok false the lookup failed or which has another value.
QString StockSqlMng::latestDate(int which, bool *ok)
{
    if (ok)
        *ok = false;
    QSqlQuery query(database());
    QString sql;
    if (which == 0) {
        sql = QStringLiteral("select max(limitupdate) from limitups");
    } else if (which == 1) {
        // No file of this program defines stopdown: a database without it
        // simply has no such day. A lookup that fails is no answer.
        query.prepare(QStringLiteral("select count(*) from sqlite_master where type='table' and name = 'stopdown'"));
        if (!query.exec() || !query.next()) {
            qDebug() << "Error executing query:" << query.lastError().text();
            return QString();
        }
        if (query.value(0).toInt() == 0) {
            if (ok)
                *ok = true;
            return QString();
        }
        sql = QStringLiteral("select max(date) from stopdown");
    } else {
        return QString();
    }
    // max() yields one row even for an empty table, holding a null that reads as an empty text.
    // Having no row at all is therefore an error, not "no days".
    if (!query.exec(sql) || !query.next()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return QString();
    }
    if (ok)
        *ok = true;
    return query.value(0).toString();
}

// The nearest stored day before date for direction 0, after it for 1. At the end of the stored
// days it returns date itself with ok true, so a caller sees the end by comparing. An empty text
// with ok false is a failure or another direction. date need not be a stored day.
QString StockSqlMng::adjacentLimitupDate(const QString &date, int direction, bool *ok)
{
    if (ok)
        *ok = false;
    QSqlQuery query(database());
    if (direction == 0)
        query.prepare(QStringLiteral("select limitupdate from limitups where limitupdate < ? "
                                     "order by limitupdate desc limit 1"));
    else if (direction == 1)
        query.prepare(QStringLiteral("select limitupdate from limitups where limitupdate > ? "
                                     "order by limitupdate limit 1"));
    else
        return QString();
    query.addBindValue(date);
    if (!query.exec()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return QString();
    }
    const bool found = query.next();
    // No row and an error is a read that stopped, not the end of the days.
    if (!found && query.lastError().isValid()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return QString();
    }
    if (ok)
        *ok = true;
    return found ? query.value(0).toString() : date;
}

namespace {

// Runs a search whose every value is bound, into hisLimitupRows; false,
// with the rows as they were, when it could not be read (part of the rows
// would pass for all that match, none for "nothing found").
bool searchInto(const QString &sql, const QStringList &patterns)
{
    QSqlQuery query(StockSqlMng::database());
    query.setForwardOnly(true);
    query.prepare(sql);
    // Values fill the placeholders by position, so patterns must hold one entry per question mark,
    // in the same order.
    for (const QString &p : patterns)
        query.addBindValue(p);
    if (!query.exec()) {
        qDebug() << "Error: Fail to execute query." << query.lastError().text();
        return false;
    }
    std::vector<LimitupRow> rows;
    if (!StockSqlMng::limitupRowFromQuery(query, rows))
        return false;
    sortNewestDayFirst(rows);
    // Replaces the shared list only after the whole result was read and sorted; a search that
    // finds nothing empties it and still returns true.
    hisLimitupRows = std::move(rows);
    return true;
}

// A % or _ in the text keeps its meaning for LIKE, and an empty text gives "%%", which matches any
// value that is not null.
QString containing(const QString &text)
{
    return QLatin1Char('%') + text + QLatin1Char('%');
}

} // namespace

bool StockSqlMng::searchLimitupsByName(const QString &text)
{
    return searchInto(QStringLiteral("SELECT * FROM limitups WHERE name LIKE ?"), {containing(text)});
}

bool StockSqlMng::searchLimitupsByReason(const QString &text)
{
    return searchInto(QStringLiteral("SELECT * FROM limitups WHERE resons LIKE ?"), {containing(text)});
}

bool StockSqlMng::searchLimitupsByCode(const QString &text)
{
    // Compares with the code as stored, so for rows written by insertLimitups the market suffix
    // can match too.
    return searchInto(QStringLiteral("SELECT * FROM limitups WHERE code LIKE ?"), {containing(text)});
}

bool StockSqlMng::searchLimitupsByContent(const QStringList &words)
{
    // Without a word the statement would end in a bare WHERE. It counts as a search that finds
    // nothing, and the old result is cleared.
    if (words.isEmpty()) {
        hisLimitupRows.clear();
        return true;
    }
    QStringList conditions;
    QStringList patterns;
    for (const QString &w : words) {
        conditions << QStringLiteral("content LIKE ?");
        patterns << containing(w);
    }
    // Two words give "content LIKE ? AND content LIKE ?": a note must contain each word, in any
    // order. The statement grows only by fixed text, while the words themselves are bound.
    return searchInto(QStringLiteral("SELECT * FROM limitups WHERE ") + conditions.join(QStringLiteral(" AND ")),
                      patterns);
}

bool StockSqlMng::updateLimitupContent(const QString &content, int id)
{
    QSqlQuery query(database());
    query.prepare(QStringLiteral("update limitups set content = ? where id = ?"));
    query.addBindValue(content);
    query.addBindValue(id);
    if (!query.exec()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return false;
    }
    // False also when no row has this id. SQLite counts a matched row as affected even if the text
    // was the same already.
    return query.numRowsAffected() > 0;
}

bool StockSqlMng::updateLimitupContent(const QString &content, int id, const QString &code)
{
    QSqlQuery query(database());
    // The note is written only if the row still carries the code the caller knows, given as
    // stored, suffix included. ifnull makes a missing code equal to an empty one; a plain = with a
    // null would match no row.
    query.prepare(QStringLiteral("update limitups set content = ? where id = ? and ifnull(code,'') = ifnull(?,'')"));
    query.addBindValue(content);
    query.addBindValue(id);
    query.addBindValue(code);
    if (!query.exec()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return false;
    }
    return query.numRowsAffected() > 0;
}

// The return value tells whether the read worked, found whether a row has this id. When there is
// none, code and content are left as the caller set them. None of the pointers may be null.
bool StockSqlMng::readLimitupContent(int id, QString *code, QString *content, bool *found)
{
    *found = false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral("select code, content from limitups where id = ?"));
    query.addBindValue(id);
    if (!query.exec()) {
        qDebug() << "Error executing query:" << query.lastError().text();
        return false;
    }
    if (!query.next())
        return true;
    *found = true;
    *code = query.value(0).toString();
    *content = query.value(1).toString();
    return true;
}

// Adds the two amount columns if they are missing, then fills them for the newest stored day from
// the loaded stocks, provided that day is the stock table's data date. Returns true also when
// there was nothing to fill.
bool StockSqlMng::getnewamount()
{
    QSqlDatabase db = database();
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type='table' AND name='limitups'"))) {
            qWarning() << "Failed to check table existence:" << query.lastError().text();
            return false;
        }
        if (!query.next()) {
            qWarning() << "Table 'limitups' does not exist";
            return false;
        }
    }

    bool hasAmount = false;
    bool hasAmountBuy1 = false;
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("PRAGMA table_info(limitups)"))) {
            qWarning() << "Failed to get table info:" << query.lastError().text();
            return false;
        }
        const int nameColumn = query.record().indexOf(QStringLiteral("name"));
        while (query.next()) {
            const QString column = query.value(nameColumn).toString();
            hasAmount = hasAmount || column == QLatin1String("amount");
            hasAmountBuy1 = hasAmountBuy1 || column == QLatin1String("amountbuy1");
        }
    }
    // Without the columns the amounts below cannot be written either.
    bool columns = true;
    if (hasAmount && hasAmountBuy1) {
        qDebug() << "All required columns already exist";
    } else if (!db.transaction()) {
        qWarning() << "Failed to add columns, transaction rolled back" << db.lastError().text();
        columns = false;
    } else {
        // Each column is tested by itself, since a table may have just one of them. Both additions
        // share a transaction, so a failure at the second takes back the first.
        QSqlQuery query(db);
        bool ok = true;
        if (!hasAmount && !query.exec(QLatin1String(kAddAmount)))
            ok = false;
        if (ok && !hasAmountBuy1 && !query.exec(QLatin1String(kAddAmountBuy1)))
            ok = false;
        if (!ok) {
            qWarning() << "Failed to add column:" << query.lastError().text();
            db.rollback();
            qWarning() << "Failed to add columns, transaction rolled back";
            columns = false;
        } else if (!db.commit()) {
            qWarning() << "Transaction failed:" << db.lastError().text();
            db.rollback();
            columns = false;
        } else {
            qDebug() << "Successfully added missing columns";
        }
    }

    // Only the newest day can be filled, because the loaded stocks hold the figures of one day.
    QString newest;
    {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("select max(limitupdate) from limitups"))) {
            qDebug() << "Error executing query:" << query.lastError().text();
            return false;
        }
        if (query.next())
            newest = query.value(0).toString();
    }
    // No rows of the data date: nothing to fill.
    if (newest.isEmpty() || newest != currentDataDate.value())
        return columns;
    // A table older than the file holds another day's volumes.
    if (!stockTableIsWhole()) {
        qDebug() << "Amounts not filled: the stock table did not load whole";
        return false;
    }

    struct Fill
    {
        int id;
        double amount;
        double amountbuy1;
    };
    // Read completely before the stock lock is taken, so that no database work runs while it is
    // held. The code is cut to six characters to serve as the key of stockMap.
    std::vector<std::pair<int, QString>> day;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select id, code from limitups where limitupdate = ?"));
        query.addBindValue(newest);
        if (!query.exec()) {
            qWarning() << "Failed to query records:" << query.lastError().text();
            return false;
        }
        while (query.next())
            day.emplace_back(query.value(0).toInt(), query.value(1).toString().left(6));
        if (query.lastError().isValid()) {
            qWarning() << "Failed to query records:" << query.lastError().text();
            return false;
        }
    }
    // Values are taken under the lock; the writes run without it.
    std::vector<Fill> fills;
    {
        QReadLocker lock(&stockTableLock);
        for (const auto &[id, code] : day) {
            const auto it = stockMap.find(code);
            // A row whose code is not loaded keeps its stored amounts.
            if (it == stockMap.end())
                continue;
            const Stock &s = it->second;
            // A volume the day has not given (a new day before its first
            // quote) is no amount, nor is a later day's (a quote stored or
            // taken since): the stored one stays.
            if (s.enter_time <= 0 || quoteAfterStoredDay(s))
                continue;
            // Here enter_time of a Stock serves as the volume, unlike the clock time it is in a
            // LimitupRow. The close stands in while there is no quote price. A price of 12.5 and a
            // volume of 80000 give 10000, which the history table shows as 1.00亿.
            const double p = s.currentPrice > 0 ? double(s.currentPrice) : double(s.price);
            fills.push_back({id, p * double(s.enter_time) / 100.0, double(s.amountbuy1)});
        }
    }

    // One transaction for all updates: the day's amounts change together or stay as they were.
    if (!db.transaction()) {
        qWarning() << "Failed to begin a transaction:" << db.lastError().text();
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE limitups SET amount = ?, amountbuy1 = ? WHERE id = ?"));
    for (const Fill &f : fills) {
        query.addBindValue(f.amount);
        query.addBindValue(f.amountbuy1);
        query.addBindValue(f.id);
        if (!query.exec()) {
            qWarning() << "Failed to update record ID" << f.id << ":" << query.lastError().text();
            query.finish();
            db.rollback();
            return false;
        }
    }
    query.finish();
    if (!db.commit()) {
        qWarning() << "Transaction failed:" << db.lastError().text();
        db.rollback();
        return false;
    }
    // With nothing to write this point is reached even after the columns could not be added, so
    // that result is passed on.
    return columns;
}

// Loads the day only for its summary and drops the rows; as a side effect the shared summary now
// describes this day. A day without rows is still passed on, with a total of 0.
bool StockSqlMng::insertEnergyDay(const QString &date)
{
    const QString d = date.trimmed();
    if (d.isEmpty())
        return false;
    std::vector<LimitupRow> groups;
    // The summary of this load: today's list, refreshed on the web-API
    // thread meanwhile, rewrites the shared one's reasons.
    LimitupDaySummary summary;
    if (!loadLimitupGroups(d, groups, &summary))
        return false;
    // The leading :: selects the global function; the bare name would find this member instead.
    return ::insertEnergyDay(database(), d, summary);
}
