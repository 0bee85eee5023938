/*
 * Converts indicator configurations to and from JSON and supplies the defaults that fill their
 * gaps. Each level calls the one below it: a view configuration holds a main list and sub panes,
 * both are built from instances, and an instance nests its style. Reading replaces bad values
 * instead of reporting them, but leaves the pane count and missing panes as they are, so
 * normaliseIndicatorConfig() has to run afterwards before panes 1..subCount can be relied on.
 */
#include "indicatorconfig.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The position is the pen style number less one, and the texts are what gets stored: reordering
// changes what the numbers mean, and renaming makes saved styles read as solid.
const char *const kPenStyleNames[] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};

// A JSON number without a fraction that fits an int.
bool readIntegral(const QJsonValue &value, int &out)
{
    // Text is refused even when it looks like a number, so "3" in quotes takes the caller's
    // fallback.
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The range is checked before the cast, because converting a double that does not fit an int
    // is undefined. 2.0 passes as 2, while 2.5 and 3000000000 are refused.
    if (!std::isfinite(d) || d != std::trunc(d) || d < double(INT_MIN) || d > double(INT_MAX))
        return false;
    out = int(d);
    return true;
}

int integralOr(const QJsonValue &value, int fallback)
{
    int v = fallback;
    return readIntegral(value, v) ? v : fallback;
}

} // namespace

QStringList mainIndicatorTypeIds()
{
    using namespace IndicatorType;
    return {Ma,           Boll,    TarrowTopBottom, TarrowStructureBand, ChanTheory,
            MagicNineTurn, WaveLine, VegasChannel,  QuorraIslandWave,   QuorraTarrowLine,
            PkLine,       DoubleTrackLine, LimitUpColorMark};
}

QStringList subIndicatorTypeIds()
{
    using namespace IndicatorType;
    return {Vol, Rsi, Macd, MainForceControl, MysteryFund, ChipFollow, ShortCovering, TdwTopBottom};
}

QString makeInstanceId(const QString &typeId)
{
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // For "vol" this gives "vol-" followed by the UUID.
    return typeId.isEmpty() ? uuid : typeId + QLatin1Char('-') + uuid;
}

IndicatorInstance defaultSubIndicator()
{
    IndicatorInstance v;
    v.typeId = IndicatorType::Vol;
    v.instanceId = makeInstanceId(v.typeId);
    v.color = QColor(Qt::cyan);
    return v;
}

int penStyleFromName(const QString &name)
{
    // The bound is the length of kPenStyleNames. "Dot" is found at i = 2 and returns 3.
    for (int i = 0; i < 5; ++i) {
        if (name == QLatin1String(kPenStyleNames[i]))
            return i + 1;
    }
    return 1;
}

QString penStyleName(int penStyle)
{
    // Keeps the index inside the table: 0, 1 and 9 all become 1 and write "Solid", while 4 reads
    // element 3, "DashDot".
    if (penStyle < 2 || penStyle > 5)
        penStyle = 1;
    return QLatin1String(kPenStyleNames[penStyle - 1]);
}

void normaliseIndicatorConfig(IndicatorViewConfig &config)
{
    // A count of 0 becomes 1 and a count of 9 becomes 4.
    if (config.subCount < 1)
        config.subCount = 1;
    config.subCount = std::min(config.subCount, 4);
    for (int i = 1; i <= config.subCount; ++i) {
        // value() yields a default entry for a missing pane; its empty type id then triggers the
        // replacement below.
        SubIndicatorEntry entry = config.subs.value(i);
        // The map key decides the position, overriding whatever sub index was stored inside the
        // entry.
        entry.subIndex = i;
        // Replaces the whole indicator, including its id, params and style. Since the type id is
        // set from then on, a second normalising leaves the pane and its instance id unchanged.
        if (entry.indicator.typeId.isEmpty())
            entry.indicator = defaultSubIndicator();
        config.subs.insert(i, entry);
    }
}

QJsonObject indicatorStyleToJson(const IndicatorInstance &instance)
{
    QJsonObject style;
    // An invalid colour stays invalid across a save, so the type's own default
    // keeps applying; "#000000" here would come back as black.
    style.insert(QStringLiteral("color"),
                 instance.color.isValid() ? instance.color.name(QColor::HexRgb) : QString());
    // Written as it stands; the limits are applied on reading.
    style.insert(QStringLiteral("width"), instance.width);
    style.insert(QStringLiteral("penStyle"), penStyleName(instance.penStyle));
    return style;
}

void indicatorStyleFromJson(const QJsonObject &style, IndicatorInstance &into)
{
    const QJsonValue color = style.value(QStringLiteral("color"));
    const QString colorText = color.toString();
    // Three cases: an empty string means the type's own default and stays invalid, a valid colour
    // text is used, and a missing, mistyped or unknown one becomes cyan. The isString() test is
    // needed because toString() also returns an empty text for a missing member.
    if (color.isString() && colorText.isEmpty())
        into.color = QColor();
    else if (QColor::isValidColor(colorText))
        into.color = QColor(colorText);
    else
        into.color = QColor(Qt::cyan);
    // A width of 0 reads as 1 and 500 as 10; a missing or fractional one takes the fallback 1.
    into.width = std::clamp(integralOr(style.value(QStringLiteral("width")), 1), kMinIndicatorWidth,
                            kMaxIndicatorWidth);
    into.penStyle = penStyleFromName(style.value(QStringLiteral("penStyle")).toString());
}

QJsonObject indicatorInstanceToJson(const IndicatorInstance &instance)
{
    QJsonObject o;
    o.insert(QStringLiteral("instanceId"), instance.instanceId);
    o.insert(QStringLiteral("typeId"), instance.typeId);
    o.insert(QStringLiteral("enabled"), instance.enabled);
    o.insert(QStringLiteral("params"), instance.params);
    o.insert(QStringLiteral("style"), indicatorStyleToJson(instance));
    return o;
}

IndicatorInstance indicatorInstanceFromJson(const QJsonObject &object)
{
    IndicatorInstance v;
    v.instanceId = object.value(QStringLiteral("instanceId")).toString();
    v.typeId = object.value(QStringLiteral("typeId")).toString();
    // An instance without the flag counts as enabled.
    v.enabled = object.value(QStringLiteral("enabled")).toBool(true);
    v.params = object.value(QStringLiteral("params")).toObject();
    indicatorStyleFromJson(object.value(QStringLiteral("style")).toObject(), v);
    // Must follow the reading of the type id, which becomes the front part of the new id.
    if (v.instanceId.isEmpty())
        v.instanceId = makeInstanceId(v.typeId);
    return v;
}

QJsonObject indicatorInstancesToJson(const QVector<IndicatorInstance> &instances)
{
    QJsonArray array;
    for (const IndicatorInstance &instance : instances)
        array.append(indicatorInstanceToJson(instance));
    return QJsonObject{{QStringLiteral("instances"), array}};
}

QVector<IndicatorInstance> indicatorInstancesFromJson(const QJsonObject &object)
{
    QVector<IndicatorInstance> out;
    const QJsonArray array = object.value(QStringLiteral("instances")).toArray();
    // Cuts before any entry is parsed, so an overlong list costs no work per surplus entry. An
    // entry that is not an object still takes a slot, as an instance with an empty type id.
    const int n = std::min(int(array.size()), kMaxMainIndicators);
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out.append(indicatorInstanceFromJson(array.at(i).toObject()));
    return out;
}

int listedIndicatorInstances(const QJsonObject &object)
{
    // Lets a loader compare this with the size of the list read and notice a cut.
    return object.value(QStringLiteral("instances")).toArray().size();
}

QJsonObject subIndicatorToJson(const SubIndicatorEntry &entry)
{
    return QJsonObject{{QStringLiteral("subIndex"), entry.subIndex},
                       {QStringLiteral("indicator"), indicatorInstanceToJson(entry.indicator)}};
}

SubIndicatorEntry subIndicatorFromJson(const QJsonObject &object)
{
    SubIndicatorEntry entry;
    entry.subIndex = integralOr(object.value(QStringLiteral("subIndex")), 1);
    entry.indicator = indicatorInstanceFromJson(object.value(QStringLiteral("indicator")).toObject());
    return entry;
}

QJsonObject indicatorConfigToJson(const IndicatorViewConfig &config)
{
    QJsonObject subs;
    // Walks the whole map, not just 1..subCount, so the settings of hidden panes survive a save.
    for (auto it = config.subs.cbegin(); it != config.subs.cend(); ++it)
        subs.insert(QString::number(it.key()), subIndicatorToJson(it.value()));
    QJsonObject o;
    o.insert(QStringLiteral("viewId"), config.viewId);
    o.insert(QStringLiteral("subCount"), config.subCount);
    o.insert(QStringLiteral("main"), indicatorInstancesToJson(config.main));
    o.insert(QStringLiteral("subs"), subs);
    return o;
}

IndicatorViewConfig indicatorConfigFromJson(const QJsonObject &object)
{
    IndicatorViewConfig config;
    config.viewId = object.value(QStringLiteral("viewId")).toString();
    // Not limited here: a stored 9 stays 9 until the configuration is normalised.
    config.subCount = integralOr(object.value(QStringLiteral("subCount")), 1);
    config.main = indicatorInstancesFromJson(object.value(QStringLiteral("main")).toObject());
    // Keys come in text order, so of "02" and "2" the later "2" wins.
    const QJsonObject subs = object.value(QStringLiteral("subs")).toObject();
    for (auto it = subs.constBegin(); it != subs.constEnd(); ++it) {
        bool ok = false;
        int key = it.key().toInt(&ok, 10);
        // Keys that are not numbers share slot 0, where the last one wins. Normalising looks at
        // panes from 1 up, so slot 0 is kept but never filled in or renumbered.
        if (!ok)
            key = 0;
        config.subs.insert(key, subIndicatorFromJson(it.value().toObject()));
    }
    return config;
}
