/*
 * Keeps chart templates as JSON files, one per template, beside one index that lists each view's
 * templates. Template files and index are written by separate functions, so a caller that saves or
 * deletes a template has to do both steps. Index changes read the whole index, edit one view's
 * list and write everything back. View and template ids are checked against fixed patterns before
 * they become part of a file name or settings key. Failures come back as false or an empty result,
 * with a message for most file errors when the caller passes a place for it.
 */
#include "charttemplatestore.h"

#include "clock.h"
#include "globals.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Callers may pass null when they do not want the message.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// Functions that take both ids go through this check and return early when it fails, without
// setting an error text.
bool validPair(const QString &viewId, const QString &templateId)
{
    return isValidViewId(viewId) && isValidTemplateId(templateId);
}

// Far past any index or template the program writes (a few kilobytes): a
// larger file is refused unread rather than held in memory.
constexpr qint64 MaxTemplateFileBytes = 4 * 1024 * 1024;

// The JSON object of an open file; false when it is no object or too large.
bool readObject(QFile &file, QJsonObject *out)
{
    // Tested before reading, so an oversized file is not loaded at all.
    if (file.size() > MaxTemplateFileBytes)
        return false;
    // The read has its own limit, so a file that grows after the size test still brings in at most
    // one byte more than allowed.
    const QJsonDocument doc = QJsonDocument::fromJson(file.read(MaxTemplateFileBytes + 1));
    // Covers both broken JSON and a valid document whose top level is an array; out is left as it
    // was.
    if (!doc.isObject())
        return false;
    *out = doc.object();
    return true;
}

// Common start of the per-template splitter keys and the default template key of a view.
QString templatesKeyBase(const QString &viewId)
{
    return QStringLiteral("Chart/Templates/") + viewId;
}

} // namespace

bool isValidTemplateId(const QString &templateId)
{
    // Accepts for example 20240305_143000_0a1b2c3d: date, time and eight lower-case hex digits.
    // Only the shape is tested, not whether the digits form a real date. The pattern is static, so
    // it is built once.
    static const QRegularExpression form(QStringLiteral("^\\d{8}_\\d{6}_[0-9a-f]{8}$"));
    return form.match(templateId).hasMatch();
}

bool isValidViewId(const QString &viewId)
{
    // At least one character is needed, and slashes, dots and spaces are refused, so an id cannot
    // add a level to a path or a settings key.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return form.match(viewId).hasMatch();
}

QString templatesDirPath()
{
    return dataDirPath() + QStringLiteral("/templates");
}

QString templateIndexPath()
{
    return templatesDirPath() + QStringLiteral("/index.json");
}

QString templateFilePath(const QString &viewId, const QString &templateId)
{
    // For view "main" the file name is main__20240305_143000_0a1b2c3d.json. An invalid pair gives
    // an empty path.
    if (!validPair(viewId, templateId))
        return QString();
    return templatesDirPath() + QLatin1Char('/') + viewId + QStringLiteral("__") + templateId
           + QStringLiteral(".json");
}

bool ensureTemplatesDir(QString *error)
{
    const QString dir = templatesDirPath();
    if (QFileInfo(dir).isDir())
        return true;
    if (QDir().mkpath(dir))
        return true;
    setError(error, QStringLiteral("无法创建目录：") + dir);
    return false;
}

QString makeTemplateId()
{
    const quint32 r = QRandomGenerator::system()->generate();
    // The number is padded to eight digits, so 255 becomes 000000ff and the id passes
    // isValidTemplateId. The leading time makes ids sort by creation second; the random part tells
    // apart those made within the same second.
    return Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_')
           + QStringLiteral("%1").arg(r, 8, 16, QLatin1Char('0'));
}

QVector<ChartTemplateMeta> listTemplates(const QString &viewId, QString *error)
{
    // An invalid view id gives an empty list with no error text, just like a view that has no
    // templates.
    if (!isValidViewId(viewId))
        return {};
    QJsonObject index;
    if (!readTemplateIndex(&index, error))
        return {};
    return templateMetasFromJson(index.value(QStringLiteral("views")).toObject().value(viewId));
}

bool readTemplateIndex(QJsonObject *out, QString *error)
{
    if (!out)
        return false;
    *out = QJsonObject();
    if (!ensureTemplatesDir(error))
        return false;
    QFile file(templateIndexPath());
    // A missing index is the normal first start: the caller gets an empty version 1 index, and
    // nothing is written to disk yet.
    if (!file.exists()) {
        *out = QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("views"), QJsonObject()}};
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取模板索引：") + file.errorString());
        return false;
    }
    QJsonObject index;
    if (!readObject(file, &index)) {
        setError(error, QStringLiteral("模板索引格式损坏"));
        return false;
    }
    // Fills in what an index may lack, so after a successful read both "version" and an object
    // under "views" are there.
    if (!index.contains(QStringLiteral("version")))
        index.insert(QStringLiteral("version"), 1);
    if (!index.value(QStringLiteral("views")).isObject())
        index.insert(QStringLiteral("views"), QJsonObject());
    *out = index;
    return true;
}

bool writeTemplateIndex(const QJsonObject &index, QString *error)
{
    if (!ensureTemplatesDir(error))
        return false;
    WholeFileWriter file(templateIndexPath());
    if (!file.open()) {
        setError(error, QStringLiteral("无法写入模板索引：") + file.errorString());
        return false;
    }
    // commit runs only after write has succeeded, and a failure of either ends in the same
    // message.
    if (!file.write(QJsonDocument(index).toJson(QJsonDocument::Indented)) || !file.commit()) {
        setError(error, QStringLiteral("无法提交模板索引：") + file.errorString());
        return false;
    }
    return true;
}

namespace {

// Reads the index, lets edit change the view's list, writes it back.
template<typename Edit>
bool rewriteViewList(const QString &viewId, QString *error, Edit edit)
{
    QJsonObject index;
    // Stopping here matters: going on after a failed read would replace a damaged index with one
    // holding only this view's list.
    if (!readTemplateIndex(&index, error))
        return false;
    QJsonObject views = index.value(QStringLiteral("views")).toObject();
    // The view's list passes through ChartTemplateMeta, so entries with an invalid id and fields
    // that type does not hold are gone after a rewrite. The lists of other views are carried over
    // unchanged.
    const QVector<ChartTemplateMeta> metas = edit(templateMetasFromJson(views.value(viewId)));
    views.insert(viewId, templateMetasToJson(metas));
    index.insert(QStringLiteral("views"), views);
    return writeTemplateIndex(index, error);
}

} // namespace

bool upsertTemplateInIndex(const QString &viewId, const ChartTemplateMeta &meta, QString *error)
{
    if (!validPair(viewId, meta.templateId))
        return false;
    return rewriteViewList(viewId, error, [&meta](const QVector<ChartTemplateMeta> &old) {
        // The given entry goes first and its old copy is left out, so updating B in a list A, B, C
        // gives B, A, C. The stored order is thus latest change first.
        QVector<ChartTemplateMeta> metas{meta};
        for (const ChartTemplateMeta &m : old) {
            if (m.templateId != meta.templateId)
                metas.append(m);
        }
        return metas;
    });
}

bool removeTemplateFromIndex(const QString &viewId, const QString &templateId, QString *error)
{
    if (!validPair(viewId, templateId))
        return false;
    // Removing an id that is not listed still rewrites the index and counts as success.
    return rewriteViewList(viewId, error, [&templateId](const QVector<ChartTemplateMeta> &old) {
        QVector<ChartTemplateMeta> metas;
        for (const ChartTemplateMeta &m : old) {
            if (m.templateId != templateId)
                metas.append(m);
        }
        return metas;
    });
}

bool readTemplateFile(const QString &viewId, const QString &templateId, QJsonObject *out, QString *error)
{
    if (!out)
        return false;
    *out = QJsonObject();
    if (!validPair(viewId, templateId))
        return false;
    QFile file(templateFilePath(viewId, templateId));
    if (!file.exists()) {
        setError(error, QStringLiteral("模板文件不存在"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("无法读取模板文件：") + file.errorString());
        return false;
    }
    // On failure out remains the empty object set at the start, so a caller never sees half a
    // template.
    if (!readObject(file, out)) {
        setError(error, QStringLiteral("模板文件格式损坏"));
        return false;
    }
    return true;
}

bool writeTemplateFile(const QString &viewId, const QString &templateId, const QString &name,
                       const QJsonObject &state, const QDateTime &createdAt, const QDateTime &updatedAt,
                       QString *error)
{
    if (!validPair(viewId, templateId))
        return false;
    if (!ensureTemplatesDir(error))
        return false;
    WholeFileWriter file(templateFilePath(viewId, templateId));
    if (!file.open()) {
        setError(error, QStringLiteral("无法写入模板文件：") + file.errorString());
        return false;
    }
    // The ids are stored inside the file as well as in its name. The index is not touched here;
    // upsertTemplateInIndex has to be called for the template to be listed.
    QJsonObject object{{QStringLiteral("version"), 1},
                       {QStringLiteral("viewId"), viewId},
                       {QStringLiteral("templateId"), templateId},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("state"), state}};
    // An invalid time is left out rather than written as an empty text.
    if (createdAt.isValid())
        object.insert(QStringLiteral("createdAt"), formatTemplateTime(createdAt));
    if (updatedAt.isValid())
        object.insert(QStringLiteral("updatedAt"), formatTemplateTime(updatedAt));
    if (!file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) || !file.commit()) {
        setError(error, QStringLiteral("无法提交模板文件：") + file.errorString());
        return false;
    }
    return true;
}

bool deleteTemplateFile(const QString &viewId, const QString &templateId, QString *error)
{
    if (!validPair(viewId, templateId))
        return false;
    QFile file(templateFilePath(viewId, templateId));
    // A file that is already gone counts as deleted, so the call can be repeated after a partly
    // failed removal.
    if (!file.exists())
        return true;
    if (!file.remove()) {
        setError(error, QStringLiteral("无法删除模板文件：") + file.errorString());
        return false;
    }
    return true;
}

QVector<ChartTemplateMeta> templateMetasFromJson(const QJsonValue &value)
{
    QVector<ChartTemplateMeta> metas;
    // toArray gives an empty array for a missing or wrongly typed value, so a view unknown to the
    // index yields an empty list.
    const QJsonArray items = value.toArray();
    for (const QJsonValue &item : items) {
        if (!item.isObject())
            continue;
        const QJsonObject o = item.toObject();
        ChartTemplateMeta m;
        m.templateId = o.value(QStringLiteral("templateId")).toString();
        // One bad entry is skipped without losing the rest, and each id returned can be used in
        // templateFilePath.
        if (!isValidTemplateId(m.templateId))
            continue;
        m.name = o.value(QStringLiteral("name")).toString();
        // A missing or malformed time becomes an invalid QDateTime; the entry itself is kept.
        m.createdAt = parseTemplateTime(o.value(QStringLiteral("createdAt")).toString());
        m.updatedAt = parseTemplateTime(o.value(QStringLiteral("updatedAt")).toString());
        metas.append(m);
    }
    return metas;
}

QJsonArray templateMetasToJson(const QVector<ChartTemplateMeta> &metas)
{
    QJsonArray items;
    for (const ChartTemplateMeta &m : metas) {
        QJsonObject o{{QStringLiteral("templateId"), m.templateId}, {QStringLiteral("name"), m.name}};
        // Left out when invalid, which templateMetasFromJson reads back as an invalid time, so the
        // state survives a round trip.
        if (m.createdAt.isValid())
            o.insert(QStringLiteral("createdAt"), formatTemplateTime(m.createdAt));
        if (m.updatedAt.isValid())
            o.insert(QStringLiteral("updatedAt"), formatTemplateTime(m.updatedAt));
        items.append(o);
    }
    return items;
}

QDateTime parseTemplateTime(const QString &text)
{
    // Qt's own ISO reader lets other separators through; the files hold
    // only this form.
    static const QRegularExpression iso(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d{1,3})?(Z|[+-]\\d{2}:?\\d{2})?$"));
    // "2024-03-05T14:30:00.5Z" passes, while a space in place of the T is refused. The zone is
    // optional, and Qt reads a text without one as local time.
    if (!iso.match(text).hasMatch())
        return QDateTime();
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The pattern checks only the shape, so month 13 gets this far; both readings then fail and
    // the result is invalid.
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    return t;
}

QString formatTemplateTime(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Times are stored in UTC with milliseconds: 14:30 at +08:00 on 5 March 2024 becomes
    // 2024-03-05T06:30:00.000Z.
    const QString utc = time.toUTC().toString(Qt::ISODateWithMs);
    // Qt writes no year outside 0..9999: a stored time that is such a year
    // only in UTC keeps the offset it was written with.
    return utc.isEmpty() ? time.toString(Qt::ISODateWithMs) : utc;
}

QString splitterMainSizesKey(const QString &viewId)
{
    // View "main" gives Chart/Splitters/main/MainSizes. An invalid id gives an empty string, which
    // the caller has to check before using it as a key.
    return isValidViewId(viewId) ? QStringLiteral("Chart/Splitters/") + viewId + QStringLiteral("/MainSizes")
                                 : QString();
}

QString splitterSubSizesKey(const QString &viewId)
{
    return isValidViewId(viewId) ? QStringLiteral("Chart/Splitters/") + viewId + QStringLiteral("/SubSizes")
                                 : QString();
}

QString templateMainSplitterSizesKey(const QString &viewId, const QString &templateId)
{
    // Holds sizes for one template, apart from the view's own sizes under Chart/Splitters, so a
    // template's layout can be stored without changing the current one.
    return validPair(viewId, templateId) ? templatesKeyBase(viewId) + QStringLiteral("/Templates/") + templateId
                                               + QStringLiteral("/MainSplitterSizes")
                                         : QString();
}

QString templateSubSplitterSizesKey(const QString &viewId, const QString &templateId)
{
    // Same group as the main sizes of the template, so both lie under
    // Chart/Templates/<view>/Templates/<template>.
    return validPair(viewId, templateId) ? templatesKeyBase(viewId) + QStringLiteral("/Templates/") + templateId
                                               + QStringLiteral("/SubSplitterSizes")
                                         : QString();
}

QString defaultTemplateIdKey(const QString &viewId)
{
    // Lies beside the view's inner "Templates" group and not in it, so it cannot clash with a
    // template's own keys.
    return isValidViewId(viewId) ? templatesKeyBase(viewId) + QStringLiteral("/DefaultTemplateId") : QString();
}
