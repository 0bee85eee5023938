#include "drawingstore.h"

// The SQLite file and its table come later; until then nothing is kept.

DrawingStore::DrawingStore(const QString &connectionName) : connection(connectionName)
{
    open();
}

DrawingStore::~DrawingStore() = default;

bool DrawingStore::open()
{
    return false;
}

QJsonArray DrawingStore::load(const QString &)
{
    return QJsonArray();
}

void DrawingStore::save(const QString &, const QJsonArray &) {}

QString periodKey(int periodId)
{
    static const char *const keys[] = {"m1", "m5", "m15", "m30", "m60", "day", "week", "month", "quarter", "year"};
    if (periodId < 0 || periodId > 9)
        return QStringLiteral("day");
    return QString::fromLatin1(keys[periodId]);
}
