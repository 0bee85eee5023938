#pragma once

// The user's candle colour schemes. The list and the active choice live in
// chartSettings (config_chart.ini), which the settings page edits in the same
// format:
//   "Chart/KLineColorSchemes/SchemesJson"  compact JSON array of objects
//       {"id", "name", "upColor", "downColor", "upFill", "upFillColor"},
//       stored as a byte array (a stored text is read as UTF-8);
//   "Chart/KLineColorSchemes/ActiveId"     id of the active scheme, empty
//       meaning "default".
// Nothing is cached: every load reads the settings. Without chartSettings
// every load gives the built-in colours and nothing is written. GUI thread.

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QString>

// The candle colours of a chart view: one scheme as the views take it.
struct KLineColorScheme
{
    QColor upColor = Qt::red;
    QColor downColor = QColor(0, 255, 255);
    bool upFill = false;
    QColor upFillColor = Qt::red;
};

// The settings keys, and where a list that was not a JSON array is kept
// before the repair replaces it.
const QString &colorSchemesJsonKey();
const QString &activeColorSchemeIdKey();
const QString &damagedColorSchemesKey();

// The built-in scheme "default" ("默认": red up, cyan down, hollow).
QJsonObject builtInColorSchemeJson();

// Repairs the stored list and active id: a "default" element always exists
// (inserted first when missing) and is named "默认"; an empty active id
// becomes "default". Writes and syncs only when something changed.
void ensureDefaultColorScheme();
// The stored active id, "default" when empty or without settings. Repairs first.
QString activeColorSchemeId();
// The active scheme; an id that names no element falls back to "default",
// which is then stored as the active id.
KLineColorScheme loadActiveColorScheme();
// One element as colours; missing or invalid colours fall back per field
// (a fill without its own colour takes the up colour).
KLineColorScheme colorSchemeFromJson(const QJsonObject &object);
// The stored array text; empty when missing or without settings.
QByteArray readSchemesJson();
// The text holds a CJK ideograph (U+4E00..U+9FFF or U+3400..U+4DBF).
bool containsChinese(const QString &text);
