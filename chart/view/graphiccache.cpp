#include "graphiccache.h"

// The SQLite file and its table come later; until then nothing is kept.

GraphicCache::GraphicCache(const QString &connectionName) : connection(connectionName)
{
    open();
}

GraphicCache::~GraphicCache() = default;

bool GraphicCache::open()
{
    return false;
}

void GraphicCache::purgeExpired(qint64) {}
