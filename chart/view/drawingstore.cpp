#include "drawingstore.h"

#include "chartstoreconnection.h"
#include "clock.h"

#include <QDebug>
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

// The stored text of a symbol; found is false when it has no row. False on
// a failed query, and for a text past DrawingStore::MaxRowChars (no chart's
// drawings come near it), which is not read.
bool readText(QSqlDatabase &db, const QString &symbol, QString *text, bool *found)
{
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT length(DATA), DATA FROM DRAWINGS WHERE SYMBOL = :s")))
        return false;
    q.bindValue(QStringLiteral(":s"), symbol);
    if (!q.exec())
        return false;
    *found = q.next();
    if (!*found)
        return true;
    if (q.value(0).toLongLong() > DrawingStore::MaxRowChars) {
        qWarning().noquote() << "drawing store: the row of" << symbol << "holds" << q.value(0).toLongLong()
                             << "characters, past any chart's drawings; it is not read";
        return false;
    }
    *text = q.value(1).toString();
    return true;
}

// The rows of the symbol replaced by one holding the array (none for an
// empty array). The caller holds a transaction.
bool replaceRows(QSqlDatabase &db, const QString &symbol, const QJsonArray &drawings)
{
    QSqlQuery del(db);
    if (!del.prepare(QStringLiteral("DELETE FROM DRAWINGS WHERE SYMBOL = :s")))
        return false;
    del.bindValue(QStringLiteral(":s"), symbol);
    if (!del.exec())
        return false;
    if (drawings.isEmpty())
        return true;
    QSqlQuery ins(db);
    if (!ins.prepare(QStringLiteral("INSERT INTO DRAWINGS (SYMBOL, DATA, UPDATED_AT) VALUES (:s, :d, :t)")))
        return false;
    ins.bindValue(QStringLiteral(":s"), symbol);
    ins.bindValue(QStringLiteral(":d"), QString::fromUtf8(QJsonDocument(drawings).toJson(QJsonDocument::Compact)));
    ins.bindValue(QStringLiteral(":t"), qint64(Clock::now().toSecsSinceEpoch()));
    return ins.exec();
}

struct MovedIndex
{
    const char *digits;
    const char *market;
};

// Until now an index's drawings were kept under its digits ("999999_day").
// Digits that no stock carries name the index beyond doubt: their rows move
// to its market code. 科创50 (000688) and 中证1000 (000852) shared their rows
// with 国城矿业 and 石化机械 and cannot be told apart: those stay.
constexpr MovedIndex MovedIndexes[] = {
    {"999999", "SH999999"}, {"399001", "SZ399001"}, {"399006", "SZ399006"},
    {"399905", "SH399905"}, {"399300", "SH399300"},
};

// Drawings stored under both keys are kept together, the older first.
bool moveIndexRows(QSqlDatabase &db)
{
    for (const MovedIndex &index : MovedIndexes) {
        for (int periodId = 0; periodId <= 9; ++periodId) {
            const QString suffix = QLatin1Char('_') + periodKey(periodId);
            const QString from = QLatin1String(index.digits) + suffix;
            const QString to = QLatin1String(index.market) + suffix;
            QString oldText;
            bool found = false;
            if (!readText(db, from, &oldText, &found))
                return false;
            if (!found)
                continue;
            const QJsonDocument old = QJsonDocument::fromJson(oldText.toUtf8());
            // What no view could read stays as it was.
            if (!old.isArray())
                continue;
            QString newText;
            if (!readText(db, to, &newText, &found))
                return false;
            QJsonArray drawings = old.array();
            const QJsonDocument now = QJsonDocument::fromJson(newText.toUtf8());
            if (found && now.isArray()) {
                for (const QJsonValue &drawing : now.array())
                    drawings.append(drawing);
            }
            if (!replaceRows(db, to, drawings) || !replaceRows(db, from, QJsonArray()))
                return false;
        }
    }
    return true;
}

QSqlDatabase openDrawings(const QString &connection)
{
    QSqlDatabase db = openChartStoreConnection(connection, QStringLiteral("drawings.db"), Schema,
                                               int(sizeof Schema / sizeof Schema[0]));
    // A failed move leaves every row where it was and is tried at the next
    // open; the store works on meanwhile.
    if (db.isOpen())
        upgradeChartStoreOnce(db, 1, moveIndexRows);
    return db;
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

QJsonArray DrawingStore::load(const QString &symbol, bool *ok)
{
    if (ok)
        *ok = false;
    if (symbol.isEmpty())
        return QJsonArray();
    QSqlDatabase db = openDrawings(connection);
    if (!db.isOpen())
        return QJsonArray();
    QString text;
    bool found = false;
    if (!readText(db, symbol, &text, &found))
        return QJsonArray();
    if (ok)
        *ok = true;
    if (!found)
        return QJsonArray();
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

bool DrawingStore::save(const QString &symbol, const QJsonArray &drawings)
{
    if (symbol.isEmpty())
        return false;
    QSqlDatabase db = openDrawings(connection);
    if (!db.isOpen())
        return false;
    if (!db.transaction())
        return false;
    // Every step is checked: a failed insert must not leave the delete
    // committed, or the user's drawings of that symbol are gone.
    if (replaceRows(db, symbol, drawings) && db.commit())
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
