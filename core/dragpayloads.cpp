/*
 * Builds and reads the JSON texts a drag carries for a stock, a watchlist pool or a tactic pool.
 * The builders fill an object and print it through compact. The readers of MIME data check type
 * and size through payloadOf, parse through objectOf and then pick out their keys. A key that is
 * missing or holds another JSON type reads as empty, not as an error. Nothing is kept between
 * calls.
 */
#include "dragpayloads.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QSet>

namespace {

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The payload of that type, or nothing when absent or too large.
bool payloadOf(const QMimeData *mime, const char *type, QByteArray *data)
{
    const QString format = QString::fromLatin1(type);
    if (!mime || !mime->hasFormat(format))
        return false;
    *data = mime->data(format);
    // The size is known only once the bytes are fetched, so a false result can still leave them in
    // *data; callers go by the result.
    return data->size() <= DragPayloadMaxBytes;
}

// The trimmed, non-empty texts of a JSON array, at most the code cap.
QStringList trimmedCodes(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &value : array) {
        // The cap counts kept codes, so blank elements do not use it up.
        if (out.size() >= DragPayloadMaxCodes)
            break;
        // An element that is not a JSON string reads as empty and is dropped: "600000" stays, the
        // bare number 600000 does not.
        const QString code = value.toString().trimmed();
        if (!code.isEmpty())
            out.append(code);
    }
    return out;
}

QJsonObject objectOf(const QByteArray &payload, bool *isObject)
{
    QJsonParseError error;
    // A top-level array parses without error but is no object, so it ends like broken text:
    // *isObject false and an empty object.
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    *isObject = error.error == QJsonParseError::NoError && doc.isObject();
    return *isObject ? doc.object() : QJsonObject();
}

} // namespace

QByteArray favStockPayload(const QString &code, const QString &name, const QString &date)
{
    QJsonObject object;
    object.insert(QStringLiteral("code"), code);
    if (!name.isEmpty())
        object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("date"), date);
    return compact(object);
}

bool readFavStockPayload(const QMimeData *mime, FavStockPayload *out)
{
    *out = FavStockPayload();
    // Tested here as well because payloadOf answers false both for an absent type and for a
    // payload that is too large, and this reader tells them apart: false for the first, true with
    // empty values for the second.
    if (!mime || !mime->hasFormat(QString::fromLatin1(FavStockMimeType)))
        return false;
    QByteArray data;
    if (!payloadOf(mime, FavStockMimeType, &data))
        return true;
    bool isObject = false;
    const QJsonObject object = objectOf(data, &isObject);
    out->code = object.value(QStringLiteral("code")).toString().trimmed();
    out->name = object.value(QStringLiteral("name")).toString().trimmed();
    out->date = object.value(QStringLiteral("date")).toString().trimmed();
    return true;
}

QByteArray favoritePoolPayload(const QString &blockName, const QString &displayName, const QStringList &codes)
{
    QJsonObject object;
    object.insert(QStringLiteral("blockName"), blockName);
    const QString display = displayName.trimmed();
    if (!display.isEmpty())
        object.insert(QStringLiteral("displayName"), display);
    QJsonArray array;
    // Unlike tacticsPoolPayload, this keeps repeated codes and codes of any length.
    for (const QString &code : codes) {
        if (array.size() >= DragPayloadMaxCodes)
            break;
        const QString trimmed = code.trimmed();
        if (!trimmed.isEmpty())
            array.append(trimmed);
    }
    object.insert(QStringLiteral("codes"), array);
    return compact(object);
}

bool parseFavoritePoolPayload(const QByteArray &payload, QString *blockName, QString *displayName,
                              QStringList *codes)
{
    blockName->clear();
    displayName->clear();
    codes->clear();
    // This overload can be called with bytes that did not pass through payloadOf, so it checks the
    // size itself.
    if (payload.size() > DragPayloadMaxBytes)
        return false;
    bool isObject = false;
    const QJsonObject object = objectOf(payload, &isObject);
    if (isObject) {
        *blockName = object.value(QStringLiteral("blockName")).toString().trimmed();
        *displayName = object.value(QStringLiteral("displayName")).toString().trimmed();
        *codes = trimmedCodes(object.value(QStringLiteral("codes")).toArray());
    }
    // An object without a block name lands here too: {"codes":["600000"]} gives its whole text as
    // the block name, and the code already read stays in *codes.
    if (blockName->isEmpty())
        *blockName = QString::fromUtf8(payload).trimmed();
    return !blockName->isEmpty();
}

bool parseFavoritePoolPayload(const QMimeData *mime, QString *blockName, QString *displayName, QStringList *codes)
{
    // Cleared here because an early false return does not reach the other overload, which clears
    // them as well.
    blockName->clear();
    displayName->clear();
    codes->clear();
    QByteArray data;
    if (!payloadOf(mime, FavoritePoolMimeType, &data))
        return false;
    return parseFavoritePoolPayload(data, blockName, displayName, codes);
}

QByteArray tacticsPoolPayload(const QString &name, const QStringList &codes)
{
    QJsonArray array;
    QSet<QString> seen;
    for (const QString &code : codes) {
        if (array.size() >= DragPayloadMaxCodes)
            break;
        const QString trimmed = code.trimmed();
        // The length is taken after trimming: " 600000 " is kept, "60000" is dropped, and a second
        // "600000" is skipped.
        if (trimmed.size() != 6 || seen.contains(trimmed))
            continue;
        seen.insert(trimmed);
        array.append(trimmed);
    }
    QJsonObject object;
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("codes"), array);
    return compact(object);
}

bool readTacticsPoolPayload(const QMimeData *mime, QString *name, QStringList *codes)
{
    name->clear();
    codes->clear();
    QByteArray data;
    if (!payloadOf(mime, TacticsPoolMimeType, &data))
        return false;
    bool isObject = false;
    const QJsonObject object = objectOf(data, &isObject);
    // There is no fallback to plain text here, as there is for watchlist pools.
    if (!isObject)
        return false;
    *name = object.value(QStringLiteral("name")).toString().trimmed();
    *codes = trimmedCodes(object.value(QStringLiteral("codes")).toArray());
    // False for want of codes can still come with *name filled.
    return !codes->isEmpty();
}
