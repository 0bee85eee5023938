#pragma once

#include "stocksqlmng.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QDebug>

// Makes the next commit on stockDb fail after a row of table is written with
// `event` (INSERT or UPDATE): a trigger adds a row that breaks a deferred
// foreign key, which SQLite checks only at COMMIT. Lasts until stockDb is
// reopened.
inline bool failCommitsAfter(const QString &event, const QString &table)
{
    QSqlQuery q(stockDb);
    const QString statements[] = {
        QStringLiteral("PRAGMA foreign_keys = ON"),
        QStringLiteral("CREATE TABLE fk_parent(id INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TABLE fk_child(pid INTEGER REFERENCES fk_parent(id) "
                       "DEFERRABLE INITIALLY DEFERRED)"),
        QStringLiteral("CREATE TRIGGER refuse_commit AFTER %1 ON %2 "
                       "BEGIN INSERT INTO fk_child VALUES (1); END")
            .arg(event, table),
    };
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
    }
    return true;
}

// True when no transaction is left open on stockDb.
inline bool noTransactionLeftOpen()
{
    if (!stockDb.transaction())
        return false;
    stockDb.rollback();
    return true;
}
