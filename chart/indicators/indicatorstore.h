#pragma once

#include <QString>

// indicators.db in the data folder: one row per configuration id (a chart
// view id or a template configuration id) holding the compact JSON of its
// IndicatorViewConfig. Loading and saving are ChartIndicatorController's
// static loadConfig and saveConfig.
//
// Each thread uses its own connection, shared by every view on that thread.

// "indicators_conn_" and the calling thread's id in unsigned decimal.
QString indicatorConnectionName();

// Opens this thread's connection on the file, creating the data folder, the
// table and its index when missing. False when the file cannot be opened or
// the table cannot be made.
bool openIndicatorStore();

// True when a row is stored under the id; false for the empty id and when
// the store cannot be read. read (when given) tells the two falses apart:
// it is false when the store could not be asked, and a caller that would
// write on "missing" must not take that for one.
bool hasIndicatorConfig(const QString &id, bool *read = nullptr);
