/*
 * Creates and widens table Energy, stores a day's summary, reads the days back, ranks reasons over
 * a window of rows and updates breadth figures. Database functions work on the connection passed
 * in and look at the table afresh, so nothing is cached between calls. The longest path is
 * saveEnergyBreadth: it adds the high columns, reads each day's toplist file, updates the rows in
 * one transaction and then has exportSentimentCycle read the committed rows back. The breadth
 * counters are read under breadthMutex and stockMap under stockTableLock.
 */
#include "energystore.h"

#include "datafile.h"
#include "globals.h"
#include "savefile.h"
#include "stocksqlmng.h"
#include "stocktable.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QReadLocker>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

// --- Energy schema -----------------------------------------------------------

static const char kCreateEnergy[] =
    "CREATE TABLE IF NOT EXISTS Energy (id INTEGER PRIMARY KEY,total INT,date VARCHAR(20),"
    "hot1 VARCHAR(50),hot1num INT,hot2 VARCHAR(50),hot2num INT,hot3 VARCHAR(50),hot3num INT,"
    "maxvol INT,up INT DEFAULT 0,down INT DEFAULT 0,limitupnum INT DEFAULT 0,"
    "limitdownnum INT DEFAULT 0)";

// Columns older tables lack, with their types.
static const char *const kEnergyBreadthColumns[][2] = {
    {"up", "INT DEFAULT 0"},
    {"down", "INT DEFAULT 0"},
    {"limitupnum", "INT DEFAULT 0"},
    {"limitdownnum", "INT DEFAULT 0"},
};
// Not part of kCreateEnergy, so a fresh table lacks them until ensureEnergyHighColumns runs, as
// saveEnergyBreadth does before its updates.
static const char *const kEnergyHighColumns[][2] = {
    {"highmax", "INT DEFAULT 0"},
    {"highcode", "VARCHAR(20) DEFAULT ''"},
};

// loadEnergyRows reads these by position, 0 to 12, so the order here and the value() indexes there
// must change together. The high columns are left out, which keeps the query valid on a table
// without them.
static const char kSelectEnergyRows[] =
    "select total, date, hot1, hot1num, hot2, hot2num, hot3, hot3num ,maxvol,up,down,"
    "limitupnum,limitdownnum from Energy";

// -----------------------------------------------------------------------------

namespace {

const int SentimentDays = 40;

// Column names of table Energy in table order; false when the PRAGMA fails.
bool energyColumns(QSqlDatabase db, QStringList &columns)
{
    QSqlQuery query(db);
    // Gives one row per column with the name at index 1. A missing table gives no rows and no
    // error, so the result is true with nothing appended; exportSentimentCycle checks for that.
    if (!query.exec(QStringLiteral("PRAGMA table_info(Energy)")))
        return false;
    while (query.next())
        columns << query.value(1).toString();
    return true;
}

// N is deduced from the array, so a column added there is picked up here. A failed ALTER is passed
// over and the next column is still tried.
template <size_t N>
void addMissingColumns(QSqlDatabase db, const char *const (&columns)[N][2])
{
    QStringList present;
    if (!energyColumns(db, present))
        return;
    QSqlQuery query(db);
    for (const auto &column : columns) {
        // SQLite column names ignore case, so a column stored as "UP" counts as present; adding
        // "up" beside it would fail as a duplicate.
        if (present.contains(QLatin1String(column[0]), Qt::CaseInsensitive))
            continue;
        // Names and types cannot be bound as values, so they are spliced in; they come from the
        // constant arrays above.
        query.exec(QStringLiteral("ALTER TABLE Energy ADD COLUMN %1 %2")
                       .arg(QLatin1String(column[0]), QLatin1String(column[1])));
    }
}

bool energyTableExists(QSqlDatabase db)
{
    QSqlQuery query(db);
    return StockSqlMng::tableExists(query, QStringLiteral("Energy"));
}

QString quotedName(QString name)
{
    // Inner quotes are doubled as SQL asks: a"b becomes "a""b".
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!writeFileWhole(path, bytes, &error)) {
        qDebug() << "Failed to write file: " << path << error;
        return false;
    }
    return true;
}

} // namespace

int energyBreadthLevel(int up, int down)
{
    // Keeps the division below from a zero divisor; a day whose breadth was not stored yet (0 and
    // 0) ends here too.
    if (down <= 0)
        return 0;
    const float ratio = float(up) / float(down);
    // The tests run from the lowest bound up, so each needs one comparison: 300 up and 2000 down
    // is 0.15, level 2; 800 and 2000 is 0.4, level 1. Exactly 0.5 and exactly 2 both fall through
    // to 0.
    if (ratio < 0.25f)
        return 2;
    if (ratio < 0.5f)
        return 1;
    if (ratio > 2.f)
        return 3;
    return 0;
}

bool ensureEnergyTable(QSqlDatabase db)
{
    QSqlQuery query(db);
    if (!query.exec(QLatin1String(kCreateEnergy))) {
        qDebug() << "Error: Fail to create Energy table." << query.lastError().text();
        return false;
    }
    // CREATE IF NOT EXISTS leaves an older table as it is, so its missing columns are added
    // separately.
    addMissingColumns(db, kEnergyBreadthColumns);
    return true;
}

void ensureEnergyHighColumns(QSqlDatabase db)
{
    addMissingColumns(db, kEnergyHighColumns);
}

bool insertEnergyDay(QSqlDatabase db, const QString &date, const LimitupDaySummary &summary)
{
    const QString d = date.trimmed();
    if (d.isEmpty())
        return false;
    // A stored date is not written again by this function, so a summary of another day or an empty
    // one must be turned away before it takes the day's place.
    if (summary.date != d || summary.total == 0)
        return false;
    // Made with the full columns, so the breadth updates find theirs.
    if (!energyTableExists(db) && !ensureEnergyTable(db))
        return false;
    QSqlQuery query(db);
    // The schema has no unique constraint on date; this lookup is what keeps a second call for the
    // same day from adding a second row.
    query.prepare(QStringLiteral("SELECT 1 FROM Energy WHERE date = ? LIMIT 1"));
    query.addBindValue(d);
    if (!query.exec()) {
        qDebug() << "Error checking date:" << query.lastError().text();
        return false;
    }
    if (query.next())
        return true;
    query.finish();
    QSqlQuery insert(db);
    // The breadth columns start at their defaults and maxvol stays NULL, which loadEnergyRows
    // turns into 0.
    insert.prepare(QStringLiteral(
        "INSERT INTO Energy (total, date, hot1, hot1num, hot2, hot2num, hot3, hot3num) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    insert.addBindValue(summary.total);
    insert.addBindValue(summary.date);
    insert.addBindValue(summary.hot1);
    insert.addBindValue(summary.hot1num);
    insert.addBindValue(summary.hot2);
    insert.addBindValue(summary.hot2num);
    insert.addBindValue(summary.hot3);
    insert.addBindValue(summary.hot3num);
    if (!insert.exec()) {
        qDebug() << "Error: Fail to insert Energy row." << d << insert.lastError().text();
        return false;
    }
    return true;
}

bool loadEnergyRows(QSqlDatabase db, std::vector<EnergyRow> &rows)
{
    // Tested before rows is cleared, so the caller keeps its old rows when there is no table.
    if (!energyTableExists(db)) {
        qDebug() << "//不存在股票列表,立即返回";
        return false;
    }
    rows.clear();
    QSqlQuery query(db);
    if (!query.exec(QLatin1String(kSelectEnergyRows))) {
        qDebug() << query.lastError().text();
        return false;
    }
    while (query.next()) {
        EnergyRow r;
        r.total = query.value(0).toInt();
        r.date = query.value(1).toString();
        r.hot1 = query.value(2).toString();
        r.hot1num = query.value(3).toInt();
        r.hot2 = query.value(4).toString();
        r.hot2num = query.value(5).toInt();
        r.hot3 = query.value(6).toString();
        r.hot3num = query.value(7).toInt();
        r.maxvol = query.value(8).toInt();
        r.up = query.value(9).toInt();
        r.down = query.value(10).toInt();
        r.limitupnum = query.value(11).toInt();
        r.limitdownnum = query.value(12).toInt();
        // The level is derived on each load and not stored, so changed thresholds apply to old
        // days as well.
        r.level = energyBreadthLevel(r.up, r.down);
        rows.push_back(r);
    }
    // next() returns false at the end and on an error alike; only lastError tells them apart, and
    // a partial list is dropped.
    if (query.lastError().isValid()) {
        qDebug() << "Error: the energy rows stopped part-way:" << query.lastError().text();
        rows.clear();
        return false;
    }
    // Dates written yyyy-MM-dd sort as text in calendar order. The stable sort keeps rows of equal
    // date in the order they were read.
    std::stable_sort(rows.begin(), rows.end(), [](const EnergyRow &a, const EnergyRow &b) {
        return QString::compare(a.date, b.date) > 0;
    });
    return true;
}

int energyIndexAfterDate(const std::vector<EnergyRow> &rows, const QString &date)
{
    // Written as i + 1 < size because size() - 1 would wrap around on an empty vector. Of three
    // rows, a match at index 1 gives 2, while a match at index 2 gives -1, since no row follows
    // it.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (rows[i].date == date)
            return int(i) + 1;
    }
    return -1;
}

QString energyReasonKey(const QString &reason)
{
    // The ranking and the cell marking both compare through this key; if one used the raw text,
    // padded reasons would be counted but not marked.
    const QString key = reason.trimmed();
    return key == QStringLiteral("无数据") ? QString() : key;
}

EnergyHotSpot computeEnergyHotSpot(const std::vector<EnergyRow> &rows, int hotDays,
                                   int hotStartOffset)
{
    EnergyHotSpot hot;
    const int n = int(rows.size());
    if (n < 1)
        return hot;
    // With 10 rows and hotDays 5, offset 8 gives start 8 and count 2; offset 20 gives start 9 and
    // count 1. A negative hotDays gives count 0 and so no name.
    hot.start = std::min(std::max(hotStartOffset, 0), n - 1);
    hot.count = std::max(0, std::min(hotDays, n - hot.start));
    QHash<QString, qint64> sums;
    qint64 best = 0;
    for (int i = hot.start; i < hot.start + hot.count; ++i) {
        const EnergyRow &r = rows[size_t(i)];
        const std::pair<const QString *, qint32> pairs[3] = {
            {&r.hot1, r.hot1num}, {&r.hot2, r.hot2num}, {&r.hot3, r.hot3num}};
        for (const auto &p : pairs) {
            const QString name = energyReasonKey(*p.first);
            // Skipping counts of zero or less means sums only grow, which the running comparison
            // below relies on.
            if (name.isEmpty() || p.second <= 0)
                continue;
            const qint64 sum = (sums[name] += p.second);
            // The leader is settled while summing, so a tie goes to the reason that reached the
            // sum first. With A 5 and B 3 on the first row and B 2 on the next, B also reaches 5
            // but A stays.
            if (sum > best) {
                best = sum;
                hot.name = name;
            }
        }
    }
    return hot;
}

bool isEnergyHotCell(const EnergyHotSpot &hot, const std::vector<EnergyRow> &rows, int row,
                     int column)
{
    // An empty name must be refused here, or cells without a reason would match it. The size test
    // covers a hot spot computed over a longer list than rows.
    if (hot.name.isEmpty() || row < hot.start || row >= hot.start + hot.count || row < 0
        || size_t(row) >= rows.size())
        return false;
    const EnergyRow &r = rows[size_t(row)];
    switch (column) {
    case 4: return energyReasonKey(r.hot1) == hot.name;
    case 6: return energyReasonKey(r.hot2) == hot.name;
    case 8: return energyReasonKey(r.hot3) == hot.name;
    default: return false;
    }
}

bool saveEnergyUpDown(QSqlDatabase db, const QString &date)
{
    int up = 0, down = 0;
    {
        // Both counts are copied under one lock so that they belong together, and the lock is
        // released before the database work starts.
        QMutexLocker lock(&breadthMutex);
        up = breadthUpCount;
        down = breadthDownCount;
    }
    if (up < 0 || down < 0) {
        qDebug() << "Error: Invalid up/down numbers!";
        return false;
    }
    if (!energyTableExists(db)) {
        qDebug() << "Error: Table 'Energy' does not exist!";
        return false;
    }
    QSqlQuery query(db);
    // An UPDATE that matches no row still succeeds, so the date is looked up first to report a
    // missing day as a failure.
    query.prepare(QStringLiteral("SELECT 1 FROM Energy WHERE date = ? LIMIT 1"));
    query.addBindValue(date);
    if (!query.exec()) {
        qDebug() << "Error checking date:" << query.lastError().text();
        return false;
    }
    if (!query.next()) {
        qDebug() << "Error: Date" << date << "not found in table!";
        return false;
    }
    query.finish();
    QSqlQuery update(db);
    update.prepare(QStringLiteral("UPDATE Energy SET up = ?, down = ? WHERE date = ?"));
    update.addBindValue(up);
    update.addBindValue(down);
    update.addBindValue(date);
    if (!update.exec()) {
        qDebug() << "Error updating data:" << update.lastError().text();
        return false;
    }
    return true;
}

bool highestBoardOfDay(const QString &date, int &highmax, QString &highcode)
{
    highmax = 0;
    highcode.clear();
    const QString path = DataFile::poolFilePath(date, QStringLiteral("toplist"));
    // No file is a valid answer, not a failure: saveEnergyBreadth then writes 0 and an empty code
    // over what the day had stored.
    if (path.isEmpty() || !QFile::exists(path))
        return true;
    // Part of the day could hold a lower board than the whole.
    std::vector<PoolRecord> records;
    bool whole = false;
    if (!DataFile::readPoolRecords(path, records, &whole) || !whole)
        return false;
    for (const PoolRecord &rec : records) {
        // The strict comparison keeps the first record of a tie: counts 2, 5, 5 give the code of
        // the second record. Counts of 0 or less leave the code empty.
        if (rec.count > highmax) {
            highmax = rec.count;
            highcode = rec.code;
        }
    }
    return true;
}

bool saveEnergyBreadth(QSqlDatabase db, const std::vector<MarketBreadthDay> &days, bool *exported)
{
    if (exported)
        *exported = false;
    // The full update names highmax and highcode and cannot be prepared without them. Run before
    // the transaction, so rolling back the days leaves the added columns in place.
    ensureEnergyHighColumns(db);
    if (!db.transaction()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        return false;
    }
    QSqlQuery update(db), breadthOnly(db);
    update.prepare(QStringLiteral(
        "update Energy set up = ?, down = ?,limitupnum = ?, limitdownnum = ?, highmax = ?, "
        "highcode = ? where date = ?"));
    breadthOnly.prepare(QStringLiteral(
        "update Energy set up = ?, down = ?,limitupnum = ?, limitdownnum = ? where date = ?"));
    for (const MarketBreadthDay &day : days) {
        int highmax = 0;
        QString highcode;
        // A toplist file that cannot be read is no day without boards.
        const bool boardRead = highestBoardOfDay(day.date, highmax, highcode);
        if (!boardRead)
            qDebug() << "The highest board of" << day.date << "is kept: its toplist file cannot be read";
        QSqlQuery &query = boardRead ? update : breadthOnly;
        // Counts the placeholders, as the two statements differ in length: the date lands at index
        // 6 in update and at 4 in breadthOnly. The binding order must follow the SQL text.
        int at = 0;
        query.bindValue(at++, day.up);
        query.bindValue(at++, day.down);
        query.bindValue(at++, day.limitupnum);
        query.bindValue(at++, day.limitdownnum);
        if (boardRead) {
            query.bindValue(at++, highmax);
            query.bindValue(at++, highcode);
        }
        query.bindValue(at, day.date);
        // A day that is not in the table changes no row and is no error, so it does not stop the
        // others.
        if (!query.exec()) {
            qDebug() << "Error updating record for date:" << day.date << query.lastError().text();
            update.finish();
            breadthOnly.finish();
            db.rollback();
            return false;
        }
    }
    update.finish();
    breadthOnly.finish();
    if (!db.commit()) {
        qDebug() << "Transaction failed:" << db.lastError().text();
        db.rollback();
        return false;
    }
    // Runs after the commit, so the export reads the new figures. Its failure leaves the result
    // true, because the rows are already stored.
    const bool written = exportSentimentCycle(db);
    if (exported)
        *exported = written;
    return true;
}

bool exportSentimentCycle(QSqlDatabase db)
{
    QStringList columns;
    if (!energyColumns(db, columns))
        return false;
    // Removed before the SELECT is built, so that an index in columns is also the index of the
    // query value.
    columns.removeAll(QStringLiteral("id"));
    columns.removeAll(QStringLiteral("maxvol"));
    if (columns.isEmpty())
        return false;
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quotedName(c);
    QSqlQuery query(db);
    // Descending order with the limit picks the newest rows; prepending each one below turns them
    // back to oldest first.
    if (!query.exec(QStringLiteral("SELECT %1 FROM Energy ORDER BY date DESC LIMIT %2")
                        .arg(quoted.join(QLatin1Char(',')))
                        .arg(SentimentDays))) {
        qDebug() << "Sentiment export failed:" << query.lastError().text();
        return false;
    }
    const int highcodeAt = columns.indexOf(QStringLiteral("highcode"));
    QJsonArray days;
    {
        // Held over the whole loop because the iterator points into stockMap; the name is copied
        // out before the lock goes.
        QReadLocker lock(&stockTableLock);
        while (query.next()) {
            QJsonObject day;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = query.value(i);
                // NULL is written as JSON null, so the page can tell a value that was not stored
                // from a 0.
                day.insert(columns.at(i), v.isNull() ? QJsonValue(QJsonValue::Null)
                                                     : QJsonValue::fromVariant(v));
            }
            QString name;
            if (highcodeAt >= 0) {
                const QString code = query.value(highcodeAt).toString().trimmed();
                const auto it = code.isEmpty() ? stockMap.end() : stockMap.find(code);
                if (it != stockMap.end())
                    name = it->second.name;
            }
            day.insert(QStringLiteral("name"), name);
            days.prepend(day);
        }
    }
    // Some days would replace the whole cycle.
    if (query.lastError().isValid()) {
        qDebug() << "Sentiment export failed:" << query.lastError().text();
        return false;
    }
    const QByteArray json = QJsonDocument(days).toJson(QJsonDocument::Compact);
    const QString dir = dataFilePath(QStringLiteral("sentiment"));
    QDir().mkpath(dir);
    // The page reads either file: both are replaced, or neither.
    QString error;
    if (!writeFilesWhole({{dir + QStringLiteral("/Sentiment_Cycle.json"), json},
                          {dir + QStringLiteral("/Sentiment_Cycle_data.js"),
                           "window.__SENTIMENT_CYCLE__=" + json + ";\n"}},
                         &error)) {
        qDebug() << "Failed to write the sentiment files:" << error;
        return false;
    }
    return true;
}
