#pragma once

#include <QString>

// Computed graphics worth keeping across restarts (the Chan analyses), in
// graphic_cache.db. Every chart view owns one cache with a named connection
// of its own.
//
// For now only the interface the chart view calls is here, with empty
// bodies: the file comes later.
//
// GUI thread only.
class GraphicCache
{
public:
    explicit GraphicCache(const QString &connectionName);
    ~GraphicCache();
    GraphicCache(const GraphicCache &) = delete;
    GraphicCache &operator=(const GraphicCache &) = delete;

    bool open();
    // Deletes the rows whose expiry (seconds since the epoch, 0 never) is before now.
    void purgeExpired(qint64 now);

    QString connectionName() const { return connection; }

private:
    QString connection;
};
