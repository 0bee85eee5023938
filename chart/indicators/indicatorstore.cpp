/*
 * Stores each indicator configuration as one row of JSON in indicators.db, keyed by its view id.
 * Every access goes through storeConnection(), which gives the calling thread its own connection
 * and makes sure that it is open on the current path and that the table exists. Loading always
 * hands back a normalised, usable configuration and reports separately whether the store could be
 * read, so that a caller can tell "nothing saved" from "could not look". Saving normalises a copy
 * and replaces the row.
 */
#include "indicatorstore.h"

#include "chartindicatorcontroller.h"
#include "clock.h"
#include "globals.h"
#include "indicatorconfig.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

// --- INDICATOR_CFG schema ---------------------------------------------------

static const char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS INDICATOR_CFG (ID TEXT PRIMARY KEY, DATA TEXT NOT NULL, "
    "UPDATED_AT INTEGER NOT NULL)";
static const char kCreateIndex[] =
    "CREATE INDEX IF NOT EXISTS idx_indicator_cfg_updated ON INDICATOR_CFG(UPDATED_AT)";
static const char kSelectExists[] = "SELECT 1 FROM INDICATOR_CFG WHERE ID = :id LIMIT 1";
static const char kSelectData[] = "SELECT DATA FROM INDICATOR_CFG WHERE ID = :id";
// One statement, so a failed write leaves the earlier row in place.
static const char kReplaceRow[] =
    "INSERT OR REPLACE INTO INDICATOR_CFG (ID, DATA, UPDATED_AT) VALUES (:id, :data, :t)";

// ---------------------------------------------------------------------------

namespace {

// This thread's connection, open on the store file with the table in place;
// an invalid handle when that failed.
QSqlDatabase storeConnection()
{
    const QString name = indicatorConnectionName();
    QSqlDatabase db;
    if (QSqlDatabase::contains(name)) {
        // The false keeps Qt from opening the connection here, since the path has to be compared
        // first.
        db = QSqlDatabase::database(name, false);
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // A later thread may get the same id; it must not find this one's
        // connection. finished is emitted on the ending thread itself.
        QThread *thread = QThread::currentThread();
        // The name is captured by value because the lambda runs long after this function has
        // returned.
        QObject::connect(thread, &QThread::finished, thread, [name] { QSqlDatabase::removeDatabase(name); },
                         Qt::DirectConnection);
    }
    const QString path = dataFilePath(QStringLiteral("indicators.db"));
    // The data folder can move (a test's program folder, a new login).
    if (db.databaseName() != path) {
        // A new database name takes effect only when the connection is opened, so the old file is
        // closed first and the isOpen() test below then opens the new one.
        db.close();
        db.setDatabaseName(path);
    }
    if (!db.isOpen()) {
        // SQLite creates a missing file but not a missing folder.
        if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
            qWarning() << "indicator store: cannot make the folder of" << path;
            return QSqlDatabase();
        }
        if (!db.open()) {
            qWarning() << "indicator store: cannot open" << path << db.lastError().text();
            return QSqlDatabase();
        }
    }
    QSqlQuery query(db);
    // Runs on every call, also for a connection already open; IF NOT EXISTS makes the repeat
    // harmless.
    if (!query.exec(QLatin1String(kCreateTable))) {
        qWarning() << "indicator store: cannot create the table:" << query.lastError().text();
        return QSqlDatabase();
    }
    query.exec(QLatin1String(kCreateIndex)); // only an aid; nothing reads by it
    return db;
}

} // namespace

QString indicatorConnectionName()
{
    // Qt allows a connection to be used only from the thread that created it, hence the thread id
    // in the name.
    return QStringLiteral("indicators_conn_") + QString::number(quintptr(QThread::currentThreadId()));
}

bool openIndicatorStore()
{
    return storeConnection().isOpen();
}

bool hasIndicatorConfig(const QString &id, bool *read)
{
    // Set before any work, so each failing return below leaves it false. An empty id needs no
    // lookup, so its "no" counts as a real answer.
    if (read)
        *read = id.isEmpty();
    if (id.isEmpty())
        return false;
    QSqlDatabase db = storeConnection();
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    query.prepare(QLatin1String(kSelectExists));
    query.bindValue(QStringLiteral(":id"), id);
    if (!query.exec()) {
        qWarning() << "indicator store: lookup of" << id << "failed:" << query.lastError().text();
        return false;
    }
    // A false result has two meanings: with *read true there is no such row, with *read false the
    // store gave no answer.
    const bool found = query.next();
    // A step that fails ends the rows as "none" would.
    if (!found && query.lastError().isValid()) {
        qWarning() << "indicator store: lookup of" << id << "failed:" << query.lastError().text();
        return false;
    }
    if (read)
        *read = true;
    return found;
}

IndicatorViewConfig ChartIndicatorController::loadConfig(const QString &id, bool *read)
{
    IndicatorViewConfig config;
    config.viewId = id;
    bool readWhole = true;
    if (!id.isEmpty()) {
        // Pessimistic until the query has answered, so a connection that does not open is reported
        // as unread.
        readWhole = false;
        QSqlDatabase db = storeConnection();
        if (db.isOpen()) {
            QSqlQuery query(db);
            query.prepare(QLatin1String(kSelectData));
            query.bindValue(QStringLiteral(":id"), id);
            if (!query.exec()) {
                qWarning() << "indicator store: reading" << id << "failed:" << query.lastError().text();
            } else if (!query.next()) {
                // No row, or a step that failed: only the first is "none".
                readWhole = !query.lastError().isValid();
                if (!readWhole)
                    qWarning() << "indicator store: reading" << id << "failed:" << query.lastError().text();
            } else {
                // Stays true even if the JSON turns out to be damaged: the row itself was read,
                // and the caller gets the defaults.
                readWhole = true;
                const QJsonDocument doc = QJsonDocument::fromJson(query.value(0).toString().toUtf8());
                // A damaged row counts as none; the next save replaces it.
                if (doc.isObject()) {
                    config = indicatorConfigFromJson(doc.object());
                    // The id asked for wins over the one inside the JSON, so a later save goes
                    // back to the same row.
                    config.viewId = id;
                    const int listed =
                        listedIndicatorInstances(doc.object().value(QStringLiteral("main")).toObject());
                    if (listed > config.main.size())
                        qWarning() << "indicator store: the row of" << id << "lists" << listed
                                   << "main-chart indicators; the first" << config.main.size() << "are read";
                } else {
                    qWarning() << "indicator store: the row of" << id << "is no JSON object";
                }
            }
        }
    }
    if (read)
        *read = readWhole;
    // Runs on every path, failures included, so the caller always gets at least one pane. With
    // nothing stored that is a single "vol" pane, whose instance id is new on each load until it
    // is saved.
    normaliseIndicatorConfig(config);
    return config;
}

bool ChartIndicatorController::saveConfig(const IndicatorViewConfig &config, QString *error)
{
    // Lets each early exit set the optional message and return false in one statement.
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Loading accepts an empty id and returns defaults, but a row cannot be kept under one.
    if (config.viewId.isEmpty())
        return fail(QStringLiteral("没有视图标识"));
    QSqlDatabase db = storeConnection();
    if (!db.isOpen())
        return fail(QStringLiteral("无法打开 indicators.db"));
    // The caller's configuration is left as it was. Panes filled in here, with their new instance
    // ids, exist only in the stored row until it is loaded again.
    IndicatorViewConfig copy = config;
    normaliseIndicatorConfig(copy);
    const QString data =
        QString::fromUtf8(QJsonDocument(indicatorConfigToJson(copy)).toJson(QJsonDocument::Compact));
    QSqlQuery query(db);
    query.prepare(QLatin1String(kReplaceRow));
    query.bindValue(QStringLiteral(":id"), copy.viewId);
    query.bindValue(QStringLiteral(":data"), data);
    query.bindValue(QStringLiteral(":t"), Clock::now().toSecsSinceEpoch());
    // The database's own error text goes to the caller as well as to the log.
    if (!query.exec()) {
        qWarning() << "indicator store: saving" << copy.viewId << "failed:" << query.lastError().text();
        return fail(query.lastError().text());
    }
    return true;
}
