/*
 * Fills table Energy anew from the rows of limitups on a worker thread. run() opens a database
 * connection under its own name and hands it to rebuild(), which checks its sources, fetches the
 * market file, remembers the old counts, and only then deletes and rewrites the day rows in one
 * transaction. A second transaction lays the file's breadth counts over the rows already
 * committed. Progress and outcome leave the thread through atomics and a locked message, which the
 * owner polls and can turn into a percentage and a text with energyRebuildProgress().
 */
#include "energyrebuild.h"

#include "silencetimeout.h"
#include "webapifiles.h"

#include <QEventLoop>
#include <QHash>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtDebug>

#include <algorithm>

namespace {

// ensureEnergyTable() runs this first and then adds what is lacking from energyColumns. A column
// written only here would never reach a table that already exists.
const char *const createEnergy =
    "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),hot1 VARCHAR(50),"
    "hot1num INT,hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,maxvol INT,up INT DEFAULT 0,"
    "down INT DEFAULT 0,limitupnum INT DEFAULT 0,limitdownnum INT DEFAULT 0)";

// The columns of the rebuilt rows, with the type an older table gets them
// added with.
const struct
{
    // id is not in the list: SQLite cannot add a primary key column with ALTER TABLE.
    const char *name;
    const char *type;
} energyColumns[] = {
    {"total", "INT"},       {"date", "VARCHAR(20)"}, {"hot1", "VARCHAR(50)"}, {"hot1num", "INT"},
    {"hot2", "VARCHAR(50)"}, {"hot2num", "INT"},     {"hot3", "VARCHAR(50)"}, {"hot3num", "INT"},
    {"maxvol", "INT"},      {"up", "INT DEFAULT 0"}, {"down", "INT DEFAULT 0"}, {"limitupnum", "INT DEFAULT 0"},
    {"limitdownnum", "INT DEFAULT 0"},
};

// Values a rebuilt day takes over from its old row: the breadth counts and,
// where the table has them, the day's highest board.
const char *const carriedColumns[] = {"up", "down", "limitupnum", "limitdownnum", "highmax", "highcode"};

const QString noData = QStringLiteral("无数据");

QStringList columnNames(QSqlDatabase db)
{
    QStringList names;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(Energy)")))
        return names;
    while (query.next())
        names << query.value(1).toString();
    return names;
}

} // namespace

EnergyRebuildThread::EnergyRebuildThread(const QString &driver, const QString &databasePath,
                                         const QString &webApiBase, QObject *parent)
    : QThread(parent)
    , driver(driver)
    , databasePath(databasePath)
    , webApiBase(webApiBase)
{
}

EnergyRebuildThread::~EnergyRebuildThread()
{
    // Closing the program during a rebuild: stop it and wait, never leave
    // it running on a deleted object.
    requestCancel();
    // Returns at once if the thread never started. Otherwise a wait for the market file notices
    // the cancel at its next 50 ms poll, and the loops over days and records at their next turn.
    wait();
}

// Returns a copy made under the lock, because the thread may replace the text while the caller
// reads it.
QString EnergyRebuildThread::message() const
{
    QMutexLocker lock(&mutex);
    return text;
}

void EnergyRebuildThread::setMessage(const QString &value)
{
    QMutexLocker lock(&mutex);
    text = value;
}

// The text goes in before the state, so a reader that sees Failed finds the message already there.
void EnergyRebuildThread::fail(const QString &value)
{
    setMessage(value);
    stateValue = Failed;
}

bool EnergyRebuildThread::ensureEnergyTable(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QLatin1String(createEnergy)))
        return false;
    if (!query.exec(QStringLiteral("PRAGMA table_info(Energy)")))
        return false;
    // The names are read to the end before the first ALTER, because the same query object runs
    // those statements and would drop the rest of the result.
    QSet<QString> have;
    while (query.next())
        have.insert(query.value(1).toString());
    for (const auto &column : energyColumns) {
        const QString name = QLatin1String(column.name);
        if (have.contains(name))
            continue;
        // Column names and types cannot be bound as parameters, so they are put into the text;
        // both come from the constant table above. In rows already there, a column without a
        // default reads as NULL and the four counts as 0.
        if (!query.exec(QStringLiteral("ALTER TABLE Energy ADD COLUMN %1 %2").arg(name, QLatin1String(column.type))))
            return false;
    }
    return true;
}

// Takes the pairs by value because it sorts them. For example 其他 9, A 4, B 4, C 2 gives total 19,
// then A 4, B 4 and C 2 as the leading reasons: 其他 counts in the total but takes no place.
LimitupDaySummary EnergyRebuildThread::summarize(const QString &date, std::vector<std::pair<QString, int>> counts)
{
    LimitupDaySummary s;
    s.date = date;
    for (const auto &c : counts)
        s.total += c.second;
    // Larger counts come first. Equal counts are ordered by reason, so the places do not depend on
    // the order in which the query returned its groups.
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    QString *hot[3] = {&s.hot1, &s.hot2, &s.hot3};
    qint32 *hotNum[3] = {&s.hot1num, &s.hot2num, &s.hot3num};
    int place = 0;
    for (const auto &c : counts) {
        // Stops before a fourth reason would index past the two pointer arrays.
        if (place == 3)
            break;
        if (c.first == QStringLiteral("其他"))
            continue;
        *hot[place] = c.first;
        *hotNum[place] = c.second;
        ++place;
    }
    // Only the name is filled in for a free place; its count keeps the value the summary was
    // constructed with.
    for (; place < 3; ++place)
        *hot[place] = noData;
    return s;
}

// Blocks this thread in a local event loop until the reply finishes, the timer runs out or a
// cancel is seen. data is filled before its content is checked, so after false it may hold a
// refused answer; rebuild() uses it only after true.
bool EnergyRebuildThread::fetchMarketFile(QByteArray &data)
{
    // A client of this thread's own: the web-API worker belongs to another.
    QNetworkAccessManager network;
    // The path is appended as it stands, so webApiBase has to end with a slash.
    QNetworkRequest request(QUrl(webApiBase + QStringLiteral("api/getfile=market")));
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A cancel does not wait for the reply.
    QTimer cancelPoll;
    // requestCancel() only sets a flag and wakes nothing, so the loop has to look at it itself.
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [this, &loop] {
        if (cancelRequested)
            loop.quit();
    });
    cancelPoll.start(50);
    timer.start(marketTimeoutMs);
    restartOnTraffic(reply, &timer);
    loop.exec();
    // Read before abort(), which finishes the reply too and would hide that the wait was cut
    // short.
    const bool finished = reply->isFinished();
    if (!finished)
        reply->abort();
    // 0 when no HTTP answer arrived at all.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // NoError alone is not enough: a redirect that was not followed, or a 204, carries no file and
    // is refused by the status.
    const bool ok = finished && reply->error() == QNetworkReply::NoError && status == 200;
    if (ok)
        data = reply->readAll();
    delete reply;
    if (!ok) {
        qDebug() << "Energy rebuild: market file not received, status" << status;
        return false;
    }
    // Any answer in place of the file (an error object, a page) is the
    // service reporting an error; garbage days are no breadth either.
    if (isJsonObjectReply(data) || !isMarketFile(data)) {
        qDebug() << "Energy rebuild: market file missing, refused or without a whole record";
        return false;
    }
    return true;
}

// Clears the results of an earlier run but not cancelRequested, so a cancel asked before the
// thread gets going still takes effect.
void EnergyRebuildThread::run()
{
    stateValue = Starting;
    total = 0;
    index = 0;
    inserted = 0;
    marketFailed = false;
    // The thread id keeps the name apart from the connections of other threads; Qt allows a
    // connection to be used only in the thread that created it.
    const QString name = QStringLiteral("energy_rebuild_%1").arg(quintptr(QThread::currentThreadId()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(databasePath);
        if (!db.open())
            fail(QStringLiteral("打开数据库失败"));
        else
            rebuild(db);
        db.close();
    }
    // Comes after the inner block, because every handle and query on the connection must be gone
    // before Qt removes it.
    QSqlDatabase::removeDatabase(name);
}

void EnergyRebuildThread::rebuild(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select 1 from sqlite_master where type='table' and name='limitups'"))
        || !query.next()) {
        fail(QStringLiteral("涨停榜数据库表 limitups 不存在"));
        return;
    }
    // ST rows count here too, so a table holding nothing else passes this check and later yields
    // no day rows.
    if (!query.exec(QStringLiteral("SELECT COUNT(1) FROM limitups")) || !query.next()
        || query.value(0).toInt() < 1) {
        fail(QStringLiteral("涨停榜数据库表 limitups 为空"));
        return;
    }
    if (!ensureEnergyTable(db)) {
        fail(QStringLiteral("Energy 表结构初始化失败"));
        return;
    }
    if (!query.exec(QStringLiteral("SELECT DISTINCT limitupdate FROM limitups ORDER BY limitupdate"))) {
        fail(QStringLiteral("读取涨停日期失败"));
        return;
    }
    QStringList dates;
    while (query.next()) {
        const QString date = query.value(0).toString();
        // Rows without a date belong to no day and are left out of the rebuild.
        if (!date.isEmpty())
            dates << date;
    }
    // Days cut off part-way would lose their rows when the table is emptied.
    if (query.lastError().isValid()) {
        qDebug() << "Energy rebuild: the days stopped part-way:" << query.lastError().text();
        fail(QStringLiteral("读取涨停日期失败"));
        return;
    }
    if (dates.isEmpty()) {
        fail(QStringLiteral("未找到可用于统计的涨停日期"));
        return;
    }

    // The market file before anything is deleted: without it the old
    // breadth counts are all there is.
    QByteArray marketData;
    const bool haveMarket = fetchMarketFile(marketData);
    // A cancel during the fetch also comes back as false and sets this flag; the state Cancelled,
    // set next, tells the two apart.
    marketFailed = !haveMarket;
    if (cancelRequested) {
        stateValue = Cancelled;
        return;
    }

    // What each day takes over from its old row.
    const QStringList existing = columnNames(db);
    // The order of this list is used three times: in the SELECT of the old rows, in the INSERT's
    // columns and in the binding of the values. It holds at least the four breadth counts, which
    // ensureEnergyTable() has made sure of.
    QStringList carried;
    for (const char *column : carriedColumns) {
        if (existing.contains(QLatin1String(column)))
            carried << QLatin1String(column);
    }
    QHash<QString, QVariantList> oldValues;
    if (!query.exec(QStringLiteral("SELECT date, %1 FROM Energy").arg(carried.join(QLatin1Char(','))))) {
        fail(QStringLiteral("读取 Energy 表失败"));
        return;
    }
    while (query.next()) {
        QVariantList values;
        // Column 0 is the date, so the carried values start at 1.
        for (int i = 0; i < carried.size(); ++i)
            values << query.value(i + 1);
        // If the old table has two rows for one date, the one read last wins.
        oldValues.insert(query.value(0).toString(), values);
    }
    // A day whose old row was not read would lose the counts it carries.
    if (query.lastError().isValid()) {
        qDebug() << "Energy rebuild: the old rows stopped part-way:" << query.lastError().text();
        fail(QStringLiteral("读取 Energy 表失败"));
        return;
    }

    // Set before the state, so that a reader seeing CountingDays already has the total to divide
    // by.
    total = dates.size();
    stateValue = CountingDays;
    if (!db.transaction()) {
        fail(QStringLiteral("数据库忙，请稍后重试"));
        return;
    }
    if (!query.exec(QStringLiteral("DELETE FROM Energy"))) {
        db.rollback();
        fail(QStringLiteral("清空 Energy 表失败"));
        return;
    }
    // id is left out, so SQLite numbers the rows itself. The order here must match the values
    // bound for each day below.
    QStringList columns = {QStringLiteral("total"), QStringLiteral("date"),    QStringLiteral("hot1"),
                           QStringLiteral("hot1num"), QStringLiteral("hot2"),  QStringLiteral("hot2num"),
                           QStringLiteral("hot3"),  QStringLiteral("hot3num"), QStringLiteral("maxvol")};
    columns += carried;
    // One mark per column: 9 fixed ones and 4 to 6 carried, so 13 to 15.
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO Energy(%1) VALUES (%2)")
                       .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    // Prepared once and bound anew for each day. SQLite's LIKE ignores ASCII case, and a row whose
    // name is NULL fails the condition as well, so neither "*ST" nor "st" nor unnamed rows are
    // counted.
    QSqlQuery reasons(db);
    reasons.prepare(QStringLiteral("SELECT resons, COUNT(*) as cnt FROM limitups WHERE limitupdate=? AND name NOT "
                                   "LIKE '%ST%' GROUP BY resons"));
    for (int i = 0; i < dates.size(); ++i) {
        // The rollback also undoes the DELETE, so a cancelled run leaves the old rows as they
        // were.
        if (cancelRequested) {
            db.rollback();
            stateValue = Cancelled;
            return;
        }
        index = i;
        const QString &date = dates.at(i);
        reasons.addBindValue(date);
        // The table was emptied in this transaction: a day that cannot be
        // counted or stored would lose its row, so nothing is kept of the run.
        if (!reasons.exec()) {
            qDebug() << "Energy rebuild: day" << date << "not counted:" << reasons.lastError().text();
            db.rollback();
            fail(QStringLiteral("%1 的能量流转写入失败，已保留原有能量流转").arg(date));
            return;
        }
        std::vector<std::pair<QString, int>> counts;
        while (reasons.next())
            counts.emplace_back(reasons.value(0).toString(), reasons.value(1).toInt());
        // Rows that stopped part-way are not the day: its counts would be
        // stored as if they were all.
        if (reasons.lastError().isValid()) {
            qDebug() << "Energy rebuild: day" << date << "read part-way:" << reasons.lastError().text();
            // Closes the half-read statement first, so that no read is still open on the
            // connection when the transaction is rolled back.
            reasons.finish();
            db.rollback();
            fail(QStringLiteral("%1 的涨停数据未能读全，已保留原有能量流转").arg(date));
            return;
        }
        const LimitupDaySummary s = summarize(date, std::move(counts));
        // A day with only ST rows has no groups and gets no row, even if it had one before.
        // insertedRows() can therefore end below totalDays().
        if (s.total < 1)
            continue;
        // Binding is by position: these nine follow the fixed columns, with 0 for maxvol at the
        // end, and the carried values come after them.
        for (const QVariant &v : {QVariant(s.total), QVariant(s.date), QVariant(s.hot1), QVariant(s.hot1num),
                                  QVariant(s.hot2), QVariant(s.hot2num), QVariant(s.hot3), QVariant(s.hot3num),
                                  QVariant(0)})
            insert.addBindValue(v);
        const QVariantList old = oldValues.value(date);
        for (int c = 0; c < carried.size(); ++c) {
            // A day without an old row has an empty list here, and an old value may be NULL; both
            // fall back to a default, which is text for highcode and a number for the rest.
            if (c < old.size() && !old.at(c).isNull())
                insert.addBindValue(old.at(c));
            else
                insert.addBindValue(carried.at(c) == QLatin1String("highcode") ? QVariant(QStringLiteral("")) : QVariant(0));
        }
        if (!insert.exec()) {
            qDebug() << "Energy rebuild: day" << date << "not stored:" << insert.lastError().text();
            db.rollback();
            fail(QStringLiteral("%1 的能量流转写入失败，已保留原有能量流转").arg(date));
            return;
        }
        // Counts rows of a transaction still open. A later rollback does not lower it, so the
        // number holds only together with the state.
        ++inserted;
    }
    // From here on the new day rows stand, whatever becomes of the market counts.
    if (!db.commit()) {
        db.rollback();
        fail(QStringLiteral("写入 Energy 表失败"));
        return;
    }

    stateValue = ReadingMarket;
    if (haveMarket && db.transaction()) {
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE Energy SET up=?, down=?, limitupnum=?, limitdownnum=? WHERE date=?"));
        for (const MarketBreadthDay &d : decodeMarketFile(marketData)) {
            // Cancelling here undoes only the breadth updates; the rebuilt days are already
            // committed and keep their carried counts.
            if (cancelRequested) {
                db.rollback();
                stateValue = Cancelled;
                return;
            }
            update.addBindValue(d.up);
            update.addBindValue(d.down);
            update.addBindValue(d.limitupnum);
            update.addBindValue(d.limitdownnum);
            update.addBindValue(d.date);
            // A day without a row changes nothing; a failed write keeps
            // every day's stored counts.
            if (!update.exec()) {
                qDebug() << "Energy rebuild: breadth of" << d.date << "not stored:" << update.lastError().text();
                db.rollback();
                // Set before Finished, so that a reader who sees the end also sees the failed
                // breadth. The run still counts as finished because the day rows are stored.
                marketFailed = true;
                stateValue = Finished;
                return;
            }
        }
        if (!db.commit()) {
            db.rollback();
            marketFailed = true; // the carried counts stay
        }
    }
    stateValue = Finished;
}

// Starting, Failed and Cancelled return false and leave percent and text untouched; for the other
// states both pointers must be valid.
bool energyRebuildProgress(int state, int total, int index, int *percent, QString *text)
{
    switch (state) {
    case EnergyRebuildThread::CountingDays: {
        // index counts from 0, so day index + 1 is being worked on. With total 200 and index 49, n
        // is 50 and the value 50 × 90 / 200 = 22, rounded down. The days end at 90, which leaves
        // room for the later steps.
        const int n = std::min(total, index + 1);
        *percent = total > 0 ? std::min(90, n * 90 / total) : 0;
        *text = QStringLiteral("正在重建能量流转：%1/%2").arg(n).arg(total);
        return true;
    }
    case EnergyRebuildThread::ReadingMarket:
        *percent = 95;
        *text = QStringLiteral("正在更新涨跌家数...");
        return true;
    case EnergyRebuildThread::Finished:
        *percent = 100;
        *text = QStringLiteral("更新完成");
        return true;
    default:
        return false;
    }
}
