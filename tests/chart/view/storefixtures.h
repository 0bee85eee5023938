#pragma once

// Reading and poking the chart-view SQLite files from a test, through a
// connection of the test's own.

#include "charttemplatestore.h"
#include "globals.h"
#include "indicatorstore.h"

#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace StoreFixtures {

// A connection of its own on <data folder>/fileName, gone with the object.
class RawDb
{
public:
    explicit RawDb(const QString &fileName) : name(QStringLiteral("test_raw_") + fileName)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dataFilePath(fileName));
        db.open();
    }
    ~RawDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    bool exec(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name));
        return q.exec(sql);
    }
    // The first column of the first row, or an invalid value.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name));
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    QStringList column(const QString &sql)
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(name));
        if (q.exec(sql)) {
            while (q.next())
                out.append(q.value(0).toString());
        }
        return out;
    }

private:
    QString name;
};

// Registered connection names that start with prefix.
inline QStringList connectionsStartingWith(const QString &prefix)
{
    QStringList out;
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &n : names) {
        if (n.startsWith(prefix))
            out.append(n);
    }
    return out;
}

// No indicator configuration stored, no template and no chart settings: a
// test row starts as a first start would.
inline bool resetIndicatorsAndTemplates()
{
    if (!openIndicatorStore() || !RawDb(QStringLiteral("indicators.db")).exec(QStringLiteral("DELETE FROM INDICATOR_CFG")))
        return false;
    QDir(templatesDirPath()).removeRecursively();
    chartSettings->remove(QStringLiteral("Chart"));
    return true;
}

// The same, for rows that check nothing of the reset.
inline void resetTemplateStores()
{
    resetIndicatorsAndTemplates();
}

} // namespace StoreFixtures
