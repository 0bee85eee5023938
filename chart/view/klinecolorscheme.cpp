/*
 * Reads the candle colour schemes from chartSettings, repairs the stored list and turns the active
 * element into colours. loadActiveColorScheme first asks activeColorSchemeId, which runs
 * ensureDefaultColorScheme, and then parses the list afresh, so it sees what the repair wrote. The
 * settings are the only lasting state; StoredList is a passing copy. Loading can therefore write:
 * the repair and the fallback to "default" both store values and sync.
 */
#include "klinecolorscheme.h"

#include "globals.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSettings>
#include <QVariant>

namespace {

const QString defaultId = QStringLiteral("default");
const QString defaultName = QStringLiteral("默认");

struct StoredList
{
    QJsonArray schemes;
    // Text was stored but it is no JSON array.
    bool damaged = false;
};

StoredList readStoredList()
{
    StoredList out;
    const QByteArray text = readSchemesJson();
    // Nothing stored is an empty list, not a damaged one, so the repair makes no copy of it.
    if (text.isEmpty())
        return out;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Valid JSON with an object at the top counts as damaged as well.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        out.damaged = true;
        return out;
    }
    out.schemes = doc.array();
    return out;
}

// Text that names no colour gives an invalid one, without Qt's warning line.
QColor colorFromText(const QJsonValue &value)
{
    const QString text = value.toString();
    return QColor::isValidColor(text) ? QColor(text) : QColor();
}

int indexOfId(const QJsonArray &schemes, const QString &id)
{
    for (int i = 0; i < schemes.size(); ++i) {
        const QJsonValue v = schemes.at(i);
        // Elements that are no objects are skipped but keep their place, so the index fits the
        // array; of duplicate ids the first wins.
        if (v.isObject() && v.toObject().value(QStringLiteral("id")).toString() == id)
            return i;
    }
    return -1;
}

} // namespace

const QString &colorSchemesJsonKey()
{
    static const QString key = QStringLiteral("Chart/KLineColorSchemes/SchemesJson");
    return key;
}

const QString &activeColorSchemeIdKey()
{
    static const QString key = QStringLiteral("Chart/KLineColorSchemes/ActiveId");
    return key;
}

const QString &damagedColorSchemesKey()
{
    static const QString key = QStringLiteral("Chart/KLineColorSchemes/SchemesJsonDamaged");
    return key;
}

QJsonObject builtInColorSchemeJson()
{
    // These colours equal the member defaults of KLineColorScheme, which a load without settings
    // returns; change both together.
    return QJsonObject{{QStringLiteral("id"), defaultId},
                       {QStringLiteral("name"), defaultName},
                       {QStringLiteral("upColor"), QStringLiteral("#ff0000")},
                       {QStringLiteral("downColor"), QStringLiteral("#00ffff")},
                       {QStringLiteral("upFill"), false},
                       {QStringLiteral("upFillColor"), QStringLiteral("#ff0000")}};
}

QByteArray readSchemesJson()
{
    if (!chartSettings)
        return QByteArray();
    const QVariant value = chartSettings->value(colorSchemesJsonKey());
    if (value.type() == QVariant::ByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (!bytes.isEmpty())
            return bytes;
    }
    return value.toString().toUtf8();
}

void ensureDefaultColorScheme()
{
    if (!chartSettings)
        return;
    StoredList stored = readStoredList();
    bool changed = false;
    // A damaged list arrives here empty, so "default" is missing below, changed becomes true and
    // the stored text is overwritten; the copy has to be made before that.
    if (stored.damaged) {
        // The repair below rewrites the list; the user's text stays findable.
        const QByteArray old = readSchemesJson();
        qDebug() << "K-line colour schemes: the stored list is no JSON array; kept under"
                 << damagedColorSchemesKey();
        chartSettings->setValue(damagedColorSchemesKey(), old);
    }
    QJsonArray &schemes = stored.schemes;
    const int at = indexOfId(schemes, defaultId);
    if (at < 0) {
        schemes.prepend(builtInColorSchemeJson());
        changed = true;
    } else {
        // toObject gives a copy, so the renamed object must be put back; its colours stay as the
        // user set them.
        QJsonObject object = schemes.at(at).toObject();
        if (object.value(QStringLiteral("name")).toString() != defaultName) {
            object.insert(QStringLiteral("name"), defaultName);
            schemes.replace(at, object);
            changed = true;
        }
    }

    const bool activeEmpty = chartSettings->value(activeColorSchemeIdKey()).toString().isEmpty();
    if (activeEmpty)
        chartSettings->setValue(activeColorSchemeIdKey(), defaultId);
    // A missing active id rewrites the list too, even an unchanged one, and one sync covers both
    // keys.
    if (activeEmpty || changed) {
        chartSettings->setValue(colorSchemesJsonKey(), QJsonDocument(schemes).toJson(QJsonDocument::Compact));
        chartSettings->sync();
    }
}

QString activeColorSchemeId()
{
    ensureDefaultColorScheme();
    if (!chartSettings)
        return defaultId;
    const QString id = chartSettings->value(activeColorSchemeIdKey()).toString();
    return id.isEmpty() ? defaultId : id;
}

KLineColorScheme loadActiveColorScheme()
{
    const QString id = activeColorSchemeId();
    // Read only after activeColorSchemeId: an earlier read could lack the "default" element it
    // inserts.
    const QJsonArray schemes = readStoredList().schemes;
    const int at = indexOfId(schemes, id);
    if (at >= 0)
        return colorSchemeFromJson(schemes.at(at).toObject());
    const int fallback = indexOfId(schemes, defaultId);
    // Without chartSettings the list is empty and the search ends here.
    if (fallback < 0)
        return KLineColorScheme();
    if (id != defaultId && chartSettings) {
        // The active scheme was deleted: "default" becomes the choice.
        chartSettings->setValue(activeColorSchemeIdKey(), defaultId);
        chartSettings->sync();
    }
    return colorSchemeFromJson(schemes.at(fallback).toObject());
}

KLineColorScheme colorSchemeFromJson(const QJsonObject &object)
{
    KLineColorScheme scheme;
    const QColor up = colorFromText(object.value(QStringLiteral("upColor")));
    const QColor down = colorFromText(object.value(QStringLiteral("downColor")));
    const QColor fill = colorFromText(object.value(QStringLiteral("upFillColor")));
    if (up.isValid())
        scheme.upColor = up;
    if (down.isValid())
        scheme.downColor = down;
    // Only a JSON true fills; a string or a number counts as false.
    scheme.upFill = object.value(QStringLiteral("upFill")).toBool(false);
    // Uses the up colour settled above: upColor #00ff00 without upFillColor fills with #00ff00,
    // and if both are invalid the fill is red.
    scheme.upFillColor = fill.isValid() ? fill : scheme.upColor;
    return scheme;
}

bool containsChinese(const QString &text)
{
    // Steps through UTF-16 units, so an ideograph outside the basic plane appears as two
    // surrogates and matches neither range.
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF))
            return true;
    }
    return false;
}
