#include "chartstoreconnection.h"

#include "globals.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

QSqlDatabase openChartStoreConnection(const QString &connectionName, const QString &fileName,
                                      const char *const *schema, int schemaCount)
{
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
        if (db.isOpen())
            db.close();
        db.setDatabaseName(path);
        if (!db.open())
            return db;
    }
    for (int i = 0; i < schemaCount; ++i) {
        QSqlQuery q(db);
        if (!q.exec(QString::fromLatin1(schema[i])) && i == 0) {
            db.close();
            return db;
        }
    }
    return db;
}

void closeChartStoreConnection(const QString &connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid() && db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
