#pragma once

// Another connection holds a SQLite file's exclusive lock, as another
// program or a backup tool can: every read and write of the program's own
// connection fails with "database is locked". That connection gives up
// after a shortened busy time-out instead of SQLite's five seconds while
// the lock is held, and gets its default back afterwards.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

class DatabaseLock
{
public:
    DatabaseLock(const QString &path, QSqlDatabase own)
        : own(own)
    {
        this->own.close();
        this->own.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=100"));
        this->own.open();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open())
            locked = QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~DatabaseLock()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        own.close();
        own.setConnectOptions();
        own.open();
    }
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    bool locked = false;

private:
    const QString name = QStringLiteral("test_locker");
    QSqlDatabase own;
};
