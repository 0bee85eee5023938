/*
 * Opens, upgrades and closes named SQLite connections. Opening also runs the schema statements
 * each time, so they must tolerate being repeated. An upgrade needs a connection that is already
 * open and records its progress in the file's user_version. Success of an open is read from the
 * returned connection's state.
 */
#include "chartstoreconnection.h"

#include "globals.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

QSqlDatabase openChartStoreConnection(const QString &connectionName, const QString &fileName,
                                      const char *const *schema, int schemaCount)
{
    // The false argument looks the connection up without opening it, so the path can be set first.
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
                          ? QSqlDatabase::database(connectionName, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!db.isValid())
        return db;
    const QString path = dataFilePath(fileName);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // Reopened only when the data folder moved (tests switch program
    // folders); the schema is asserted on every call anyway.
    if (!db.isOpen() || db.databaseName() != path) {
        // Qt applies a new database name only when the connection is next opened, so the old file
        // is closed first.
        if (db.isOpen())
            db.close();
        db.setDatabaseName(path);
        if (!db.open())
            return db;
    }
    for (int i = 0; i < schemaCount; ++i) {
        QSqlQuery q(db);
        // Only a failure of the first statement closes the connection, which is how the caller
        // learns of it.
        if (!q.exec(QString::fromLatin1(schema[i])) && i == 0) {
            db.close();
            return db;
        }
    }
    return db;
}

bool upgradeChartStoreOnce(QSqlDatabase &db, int version, const std::function<bool(QSqlDatabase &)> &step)
{
    // SQLite reports 0 for a file whose version was never set, so such a file takes any step with
    // a version of 1 or more.
    const auto current = [&db](int *out) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return false;
        *out = q.value(0).toInt();
        return true;
    };
    int at = 0;
    if (!db.isOpen() || !current(&at))
        return false;
    if (at >= version)
        return true;
    if (!db.transaction())
        return false;
    // Another connection on the file may have done it meanwhile.
    bool ok = current(&at);
    if (ok && at < version) {
        // step runs inside this transaction and must not begin or end one itself, or its changes
        // and the version would no longer stand or fall together.
        ok = step(db);
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
    }
    if (ok && db.commit())
        return true;
    db.rollback();
    return false;
}

void closeChartStoreConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        // The handle lives in an inner block because removeDatabase expects no QSqlDatabase copy
        // of the connection to be left.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid() && db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
