#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The named SQLite connection of one chart-view store (drawings, graphic
// cache). Every operation of those stores calls this first, so the folder,
// the file and the schema are there even when something removed them while
// the program ran.
//
// Registers the connection when it is not yet, points it at
// <data folder>/fileName (creating the folder), opens it and runs the schema
// statements: the first must succeed, the rest are best effort (indexes).
// Returns the open connection, or an invalid/closed one on failure. An open
// connection on the same file is kept open.
//
// GUI thread only.
QSqlDatabase openChartStoreConnection(const QString &connectionName, const QString &fileName,
                                      const char *const *schema, int schemaCount);

// Runs step once per file: when the file's user_version is below version,
// step and the new version go in one transaction. True when the file is at
// version (now or before); on a failure nothing of step stays and the next
// call tries again.
bool upgradeChartStoreOnce(QSqlDatabase &db, int version, const std::function<bool(QSqlDatabase &)> &step);

// Closes the connection of that name when it is registered and open, and
// removes it from the registry; nothing when it was never registered.
void closeChartStoreConnection(const QString &connectionName);
