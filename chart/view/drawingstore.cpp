#include "drawingstore.h"

#include "chartstoreconnection.h"
#include "clock.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

const char *const Schema[] = {
    "CREATE TABLE IF NOT EXISTS DRAWINGS (ID INTEGER PRIMARY KEY AUTOINCREMENT, SYMBOL TEXT, DATA TEXT, "
    "UPDATED_AT INTEGER)",
    "CREATE INDEX IF NOT EXISTS idx_drawings_symbol ON DRAWINGS(SYMBOL)",
};

QSqlDatabase openDrawings(const QString &connection)
{
    return openChartStoreConnection(connection, QStringLiteral("drawings.db"), Schema,
                                    int(sizeof Schema / sizeof Schema[0]));
}

} // namespace

DrawingStore::DrawingStore(const QString &connectionName) : connection(connectionName)
{
    open();
}

DrawingStore::~DrawingStore()
{
    closeChartStoreConnection(connection);
}

bool DrawingStore::open()
{
    return openDrawings(connection).isOpen();
}

QJsonArray DrawingStore::load(const QString &symbol)
{
    if (symbol.isEmpty())
        return QJsonArray();
    QSqlDatabase db = openDrawings(connection);
    if (!db.isOpen())
        return QJsonArray();
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT DATA FROM DRAWINGS WHERE SYMBOL = :s")))
        return QJsonArray();
    q.bindValue(QStringLiteral(":s"), symbol);
    if (!q.exec() || !q.next())
        return QJsonArray();
    const QJsonDocument doc = QJsonDocument::fromJson(q.value(0).toString().toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

bool DrawingStore::save(const QString &symbol, const QJsonArray &drawings)
{
    if (symbol.isEmpty())
        return false;
    QSqlDatabase db = openDrawings(connection);
    if (!db.isOpen())
        return false;
    const QString text = QString::fromUtf8(QJsonDocument(drawings).toJson(QJsonDocument::Compact));
    if (!db.transaction())
        return false;
    // Every step is checked: a failed insert must not leave the delete
    // committed, or the user's drawings of that symbol are gone.
    bool ok = false;
    {
        QSqlQuery del(db);
        ok = del.prepare(QStringLiteral("DELETE FROM DRAWINGS WHERE SYMBOL = :s"));
        if (ok) {
            del.bindValue(QStringLiteral(":s"), symbol);
            ok = del.exec();
        }
    }
    if (ok && !drawings.isEmpty()) {
        QSqlQuery ins(db);
        ok = ins.prepare(QStringLiteral("INSERT INTO DRAWINGS (SYMBOL, DATA, UPDATED_AT) VALUES (:s, :d, :t)"));
        if (ok) {
            ins.bindValue(QStringLiteral(":s"), symbol);
            ins.bindValue(QStringLiteral(":d"), text);
            ins.bindValue(QStringLiteral(":t"), qint64(Clock::now().toSecsSinceEpoch()));
            ok = ins.exec();
        }
    }
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

QString periodKey(int periodId)
{
    static const char *const keys[] = {"m1", "m5", "m15", "m30", "m60", "day", "week", "month", "quarter", "year"};
    if (periodId < 0 || periodId > 9)
        return QStringLiteral("day");
    return QString::fromLatin1(keys[periodId]);
}
