/*
 * Keeps graphic results in the SQLite file graphic_cache.db, one row per cache key, with an
 * optional expiry time. Lookups join shared SQL fragments, bind the five group values through
 * bindGroup and let readRow turn the newest live row into an entry. Single-row and whole-group
 * writes run inside inTransaction, so a failed step leaves the stored rows as they were. The
 * methods share only the connection name: they get the database from openCache when called and
 * give up if it is not open. Times are compared in epoch seconds.
 */
#include "graphiccache.h"

#include "chartstoreconnection.h"
#include "clock.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

// CACHE_KEY as primary key is what lets REPLACE in writeRow overwrite a row. An EXPIRES_AT of 0
// means the row does not expire. CREATE TABLE IF NOT EXISTS leaves an existing table as it is, so
// a column added here would not reach files already created.
const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS GRAPHIC_CACHE (CACHE_KEY TEXT PRIMARY KEY, CATEGORY TEXT NOT NULL, "
    "SYMBOL TEXT NOT NULL, PERIOD_ID INTEGER NOT NULL, ADJUST_TYPE INTEGER NOT NULL, SOURCE_ID TEXT NOT NULL, "
    "DATA_VERSION INTEGER NOT NULL, WINDOW_HASH TEXT NOT NULL, REQUEST_META TEXT NOT NULL, PAYLOAD TEXT NOT NULL, "
    "RENDER_META TEXT NOT NULL, CREATED_AT INTEGER NOT NULL, UPDATED_AT INTEGER NOT NULL, "
    "EXPIRES_AT INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS idx_graphic_cache_lookup ON GRAPHIC_CACHE(CATEGORY, SYMBOL, PERIOD_ID, "
    "ADJUST_TYPE, SOURCE_ID, WINDOW_HASH)",
    "CREATE INDEX IF NOT EXISTS idx_graphic_cache_updated ON GRAPHIC_CACHE(UPDATED_AT)",
};

// readRow reads these columns by position, so a change of order here must be made there too. The
// trailing space lets a WHERE clause follow directly.
const char SelectColumns[] =
    "SELECT CACHE_KEY, CATEGORY, SYMBOL, PERIOD_ID, ADJUST_TYPE, SOURCE_ID, DATA_VERSION, WINDOW_HASH, "
    "REQUEST_META, PAYLOAD, RENDER_META, CREATED_AT, UPDATED_AT, EXPIRES_AT FROM GRAPHIC_CACHE ";

// A group is these five columns. The window hash and data version are left out, so one group can
// hold rows of several windows. The placeholder names must match those in bindGroup.
const char GroupFilter[] = "WHERE CATEGORY = :category AND SYMBOL = :symbol AND PERIOD_ID = :period_id "
                           "AND ADJUST_TYPE = :adjust_type AND SOURCE_ID = :source_id ";

// A row is live up to and including its expiry second: with EXPIRES_AT 100 it is found at 100 and
// no longer at 101.
const char LiveNewestFirst[] = "AND (EXPIRES_AT = 0 OR EXPIRES_AT >= :now) ORDER BY UPDATED_AT DESC LIMIT 1";

// Until now an index's analyses were kept under its digits. 科创50 (000688)
// and 中证1000 (000852) shared theirs with 国城矿业 and 石化机械, so a row of
// those digits may be the index's, drawn over the stock: they go, once per
// file, and the next request answers again.
bool dropSharedIndexRows(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("DELETE FROM GRAPHIC_CACHE WHERE SYMBOL = :a OR SYMBOL = :b")))
        return false;
    q.bindValue(QStringLiteral(":a"), QStringLiteral("000688"));
    q.bindValue(QStringLiteral(":b"), QStringLiteral("000852"));
    // Deleting no rows also counts as success, so a file without such rows passes this step.
    return q.exec();
}

// The handle returned may be closed; callers test isOpen() before using it.
QSqlDatabase openCache(const QString &connection)
{
    QSqlDatabase db = openChartStoreConnection(connection, QStringLiteral("graphic_cache.db"), Schema,
                                               int(sizeof Schema / sizeof Schema[0]));
    // A failure is tried again at the next open; lookups go on meanwhile.
    if (db.isOpen())
        upgradeChartStoreOnce(db, 1, dropSharedIndexRows);
    return db;
}

qint64 nowSeconds()
{
    return Clock::now().toSecsSinceEpoch();
}

// Text that is not a JSON object becomes an empty object, so a row with a damaged payload still
// counts as found and shows an empty payload.
QJsonObject objectFromText(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isObject() ? doc.object() : QJsonObject();
}

QString compactText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Call this after prepare(), on a statement that names these five placeholders: the ones built on
// GroupFilter and the insert in writeRow.
void bindGroup(QSqlQuery &q, const QString &category, const QString &symbol, int periodId, int adjustType,
               const QString &sourceId)
{
    q.bindValue(QStringLiteral(":category"), category);
    q.bindValue(QStringLiteral(":symbol"), symbol);
    q.bindValue(QStringLiteral(":period_id"), qint32(periodId));
    q.bindValue(QStringLiteral(":adjust_type"), qint32(adjustType));
    q.bindValue(QStringLiteral(":source_id"), sourceId);
}

// Runs a prepared lookup and reads its one row into out.
bool readRow(QSqlQuery &q, GraphicCacheEntry *out)
{
    // A failed query and a missing row both give false, and out then keeps what it held.
    if (!q.exec() || !q.next())
        return false;
    GraphicCacheEntry e;
    e.cacheKey = q.value(0).toString();
    e.category = q.value(1).toString();
    e.symbol = q.value(2).toString();
    e.periodId = q.value(3).toInt();
    e.adjustType = q.value(4).toInt();
    e.sourceId = q.value(5).toString();
    e.dataVersion = q.value(6).toLongLong();
    e.windowHash = q.value(7).toString();
    e.requestMeta = objectFromText(q.value(8).toString());
    e.payload = objectFromText(q.value(9).toString());
    e.renderMeta = objectFromText(q.value(10).toString());
    e.createdAt = q.value(11).toLongLong();
    e.updatedAt = q.value(12).toLongLong();
    e.expiresAt = q.value(13).toLongLong();
    *out = e;
    return true;
}

} // namespace

GraphicCache::GraphicCache(const QString &connectionName) : connection(connectionName)
{
    // A failure here is not final, since later calls go through openCache again.
    open();
}

GraphicCache::~GraphicCache()
{
    // The methods hold their QSqlDatabase handles only as locals, so none kept by this object is
    // still in use when the connection is closed.
    closeChartStoreConnection(connection);
}

bool GraphicCache::open()
{
    return openCache(connection).isOpen();
}

// The comparison complements LiveNewestFirst: with now at 100, a row expiring at 99 goes, while
// one expiring at 100 or marked 0 stays. If the delete fails, expired rows remain in the file but
// lookups still skip them.
void GraphicCache::purgeExpired(qint64 now)
{
    QSqlDatabase db = openCache(connection);
    if (!db.isOpen())
        return;
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("DELETE FROM GRAPHIC_CACHE WHERE EXPIRES_AT > 0 AND EXPIRES_AT < :now")))
        return;
    q.bindValue(QStringLiteral(":now"), now);
    q.exec();
}

bool GraphicCache::findExact(const QString &category, const QString &symbol, int periodId, int adjustType,
                             const QString &sourceId, const QString &windowHash, GraphicCacheEntry *out)
{
    if (category.isEmpty() || symbol.isEmpty() || sourceId.isEmpty() || windowHash.isEmpty() || !out)
        return false;
    QSqlDatabase db = openCache(connection);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    // Several rows may share a window hash, as only the cache key is unique; the latest UPDATED_AT
    // wins. The data version is not compared, so a caller that cares must check it in the entry.
    if (!q.prepare(QString::fromLatin1(SelectColumns) + QLatin1String(GroupFilter)
                   + QLatin1String("AND WINDOW_HASH = :window_hash ") + QLatin1String(LiveNewestFirst)))
        return false;
    bindGroup(q, category, symbol, periodId, adjustType, sourceId);
    q.bindValue(QStringLiteral(":window_hash"), windowHash);
    q.bindValue(QStringLiteral(":now"), nowSeconds());
    return readRow(q, out);
}

bool GraphicCache::findLatest(const QString &category, const QString &symbol, int periodId, int adjustType,
                              const QString &sourceId, GraphicCacheEntry *out)
{
    if (category.isEmpty() || symbol.isEmpty() || sourceId.isEmpty() || !out)
        return false;
    QSqlDatabase db = openCache(connection);
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    // Without the window condition, the newest live row of the group is returned whatever window
    // it was made for.
    if (!q.prepare(QString::fromLatin1(SelectColumns) + QLatin1String(GroupFilter) + QLatin1String(LiveNewestFirst)))
        return false;
    bindGroup(q, category, symbol, periodId, adjustType, sourceId);
    q.bindValue(QStringLiteral(":now"), nowSeconds());
    return readRow(q, out);
}

namespace {

bool deleteGroup(QSqlDatabase &db, const QString &category, const QString &symbol, int periodId, int adjustType,
                 const QString &sourceId)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("DELETE FROM GRAPHIC_CACHE ") + QLatin1String(GroupFilter)))
        return false;
    bindGroup(q, category, symbol, periodId, adjustType, sourceId);
    return q.exec();
}

bool writeRow(QSqlDatabase &db, const GraphicCacheEntry &entry)
{
    const qint64 now = nowSeconds();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral(
            "REPLACE INTO GRAPHIC_CACHE (CACHE_KEY, CATEGORY, SYMBOL, PERIOD_ID, ADJUST_TYPE, SOURCE_ID, DATA_VERSION, "
            "WINDOW_HASH, REQUEST_META, PAYLOAD, RENDER_META, CREATED_AT, UPDATED_AT, EXPIRES_AT) VALUES (:cache_key, "
            ":category, :symbol, :period_id, :adjust_type, :source_id, :data_version, :window_hash, :request_meta, "
            ":payload, :render_meta, :created_at, :updated_at, :expires_at)")))
        return false;
    q.bindValue(QStringLiteral(":cache_key"), entry.cacheKey);
    bindGroup(q, entry.category, entry.symbol, entry.periodId, entry.adjustType, entry.sourceId);
    q.bindValue(QStringLiteral(":data_version"), entry.dataVersion);
    q.bindValue(QStringLiteral(":window_hash"), entry.windowHash);
    q.bindValue(QStringLiteral(":request_meta"), compactText(entry.requestMeta));
    q.bindValue(QStringLiteral(":payload"), compactText(entry.payload));
    q.bindValue(QStringLiteral(":render_meta"), compactText(entry.renderMeta));
    // REPLACE drops the old row with its creation time, so that time survives only if the entry
    // brings it. With now at 500, a createdAt of 300 is stored as 300 and one of 0 as 500;
    // updatedAt follows the same rule.
    q.bindValue(QStringLiteral(":created_at"), entry.createdAt > 0 ? entry.createdAt : now);
    q.bindValue(QStringLiteral(":updated_at"), entry.updatedAt > 0 ? entry.updatedAt : now);
    q.bindValue(QStringLiteral(":expires_at"), entry.expiresAt);
    return q.exec();
}

// Runs write in one transaction on the open cache: all or nothing.
template<typename Write>
bool inTransaction(const QString &connection, Write write)
{
    QSqlDatabase db = openCache(connection);
    if (!db.isOpen() || !db.transaction())
        return false;
    // The commit is tried only after write succeeds; if either fails, control falls through to the
    // rollback.
    if (write(db) && db.commit())
        return true;
    db.rollback();
    return false;
}

} // namespace

void GraphicCache::removeGroup(const QString &category, const QString &symbol, int periodId, int adjustType,
                               const QString &sourceId)
{
    if (category.isEmpty() || symbol.isEmpty() || sourceId.isEmpty())
        return;
    QSqlDatabase db = openCache(connection);
    // A single DELETE is atomic by itself, so no explicit transaction is needed. Its result is not
    // reported.
    if (db.isOpen())
        deleteGroup(db, category, symbol, periodId, adjustType, sourceId);
}

bool GraphicCache::upsert(const GraphicCacheEntry &entry)
{
    if (entry.cacheKey.isEmpty())
        return false;
    // Only the row with the same cache key is replaced; others of its group stay and compete by
    // UPDATED_AT in the lookups.
    return inTransaction(connection, [&entry](QSqlDatabase &db) { return writeRow(db, entry); });
}

bool GraphicCache::replaceGroup(const GraphicCacheEntry &entry)
{
    if (entry.cacheKey.isEmpty() || entry.category.isEmpty() || entry.symbol.isEmpty() || entry.sourceId.isEmpty())
        return false;
    // The delete must come first, because the new row matches the same group filter and would be
    // removed by it. If windows A and B are stored and C is written, only C remains. The helpers
    // are called directly since upsert would begin a second transaction inside this one, which
    // SQLite does not allow.
    return inTransaction(connection, [&entry](QSqlDatabase &db) {
        return deleteGroup(db, entry.category, entry.symbol, entry.periodId, entry.adjustType, entry.sourceId) &&
               writeRow(db, entry);
    });
}
