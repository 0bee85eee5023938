#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

// Chart templates on disk: <data folder>/templates/index.json lists the
// templates of every view id in display order, and one
// <viewId>__<templateId>.json per template holds its snapshot ("state").
// Plain functions without state: every call goes to disk, every rewrite goes
// through a save file. Each failure text goes to *error (when given) and the
// function answers false; the callers show it.
//
// Ids reach paths and settings keys, and the index is a file anyone can
// edit: a template id is accepted only in the form makeTemplateId makes and
// a view id only from letters, digits, "_" and "-". Anything else is refused
// like an empty id (false, no text), and index entries with such an id are
// skipped when read.
//
// GUI thread only.

struct ChartTemplateMeta
{
    QString templateId;
    QString name;
    QDateTime createdAt; // invalid: unknown
    QDateTime updatedAt;
};

// The form makeTemplateId makes: yyyyMMdd_hhmmss_ and 8 lower-case hex digits.
bool isValidTemplateId(const QString &templateId);
// Letters, digits, "_" and "-"; not empty.
bool isValidViewId(const QString &viewId);

QString templatesDirPath();
QString templateIndexPath();
// Empty for an id that is not valid.
QString templateFilePath(const QString &viewId, const QString &templateId);

bool ensureTemplatesDir(QString *error);
// The market's time "yyyyMMdd_hhmmss", "_", 8 hex digits of a system random number.
QString makeTemplateId();

// The view's list from the index; empty on any failure.
QVector<ChartTemplateMeta> listTemplates(const QString &viewId, QString *error);
// Without an index file: {"version":1,"views":{}} and nothing is written.
bool readTemplateIndex(QJsonObject *out, QString *error);
bool writeTemplateIndex(const QJsonObject &index, QString *error);
// Puts meta first in the view's list, replacing the entry of its id.
bool upsertTemplateInIndex(const QString &viewId, const ChartTemplateMeta &meta, QString *error);
bool removeTemplateFromIndex(const QString &viewId, const QString &templateId, QString *error);

bool readTemplateFile(const QString &viewId, const QString &templateId, QJsonObject *out, QString *error);
bool writeTemplateFile(const QString &viewId, const QString &templateId, const QString &name,
                       const QJsonObject &state, const QDateTime &createdAt, const QDateTime &updatedAt,
                       QString *error);
// A missing file counts as deleted.
bool deleteTemplateFile(const QString &viewId, const QString &templateId, QString *error);

// The element codec of a view's list in the index. Reading skips elements
// that are not objects or whose "templateId" is missing, empty or not valid.
QVector<ChartTemplateMeta> templateMetasFromJson(const QJsonValue &value);
QJsonArray templateMetasToJson(const QVector<ChartTemplateMeta> &metas);

// ISO 8601 with milliseconds, else without; anything else is invalid.
QDateTime parseTemplateTime(const QString &text);
// UTC, ISO 8601 with milliseconds and "Z"; a time whose UTC year is outside
// 0..9999 in its own offset instead; empty for an invalid time.
QString formatTemplateTime(const QDateTime &time);

// Settings keys of chartSettings; empty when an id is not valid.
QString splitterMainSizesKey(const QString &viewId);
QString splitterSubSizesKey(const QString &viewId);
QString templateMainSplitterSizesKey(const QString &viewId, const QString &templateId);
QString templateSubSplitterSizesKey(const QString &viewId, const QString &templateId);
QString defaultTemplateIdKey(const QString &viewId);
