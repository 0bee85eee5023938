#pragma once

#include <QJsonObject>
#include <QString>

// One row of the graphic cache. Times are seconds since 1970-01-01 UTC;
// expiresAt 0 means the row never expires.
struct GraphicCacheEntry
{
    QString cacheKey;
    QString category;
    QString symbol;
    int periodId = 0;
    int adjustType = 0;
    QString sourceId;
    qint64 dataVersion = 0;
    QString windowHash;
    QJsonObject requestMeta;
    QJsonObject payload;
    QJsonObject renderMeta;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    qint64 expiresAt = 0;
};

// Computed graphics worth keeping across restarts (the Chan analyses), in
// <data folder>/graphic_cache.db, table GRAPHIC_CACHE. Every chart view owns
// one cache with a named connection of its own; all views share the file.
//
// A row belongs to a group (category, symbol, period, adjust type, source);
// lookups give the most recently updated live row. The first open of a
// file of an earlier version drops the rows of 000688 and 000852, which may
// be 科创50's and 中证1000's analyses rather than their stocks'. Failures are silent: a
// lookup answers false and leaves the out entry alone, a write does nothing
// (and says so through its result).
//
// GUI thread only.
class GraphicCache
{
public:
    // Registers the connection and opens the file.
    explicit GraphicCache(const QString &connectionName);
    // Closes and unregisters the connection, also one that never opened.
    ~GraphicCache();
    GraphicCache(const GraphicCache &) = delete;
    GraphicCache &operator=(const GraphicCache &) = delete;

    // The connection is registered, on the file, open and has the schema.
    bool open();
    // Deletes the rows whose expiry is set and before now.
    void purgeExpired(qint64 now);
    // The newest live row of the group with that window hash. False (out
    // untouched) when none, or when a key text is empty or out is null.
    bool findExact(const QString &category, const QString &symbol, int periodId, int adjustType,
                   const QString &sourceId, const QString &windowHash, GraphicCacheEntry *out);
    // The newest live row of the group, whatever its window hash.
    bool findLatest(const QString &category, const QString &symbol, int periodId, int adjustType,
                    const QString &sourceId, GraphicCacheEntry *out);
    // Every row of the group, expired or not.
    void removeGroup(const QString &category, const QString &symbol, int periodId, int adjustType,
                     const QString &sourceId);
    // Stores the entry under its cache key, replacing the whole row. A time
    // of 0 or less stands for now (creation and update). False when the key
    // is empty or the write failed; a failed write leaves the old row.
    bool upsert(const GraphicCacheEntry &entry);
    // The rows of the entry's group replaced by the entry, in one
    // transaction: on a failed write the group keeps its rows.
    bool replaceGroup(const GraphicCacheEntry &entry);

    QString connectionName() const { return connection; }

private:
    QString connection;
};
