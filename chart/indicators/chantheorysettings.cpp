/*
 * Keeps the switches and the drawing style of the Chan overlays in the shared chartSettings object
 * and converts both to JSON. Flags and style live in separate groups, and each has a load and a
 * save that must agree on group, keys and text form. Loading starts from a default-constructed
 * value and passes its fields on as fallbacks, so missing style keys keep their defaults. Pen
 * styles are numbers in memory and names outside it, translated by one pair of functions. Without
 * a settings object, loading returns the defaults and saving writes nothing.
 */
#include "chantheorysettings.h"

#include "globals.h"

#include <QSettings>
#include <QVariant>

namespace {

// Load and save open the same group through these constants; changing one orphans the values
// already stored under it.
const QString RenderGroup = QStringLiteral("ChanApi/Render");
const QString StyleGroup = QStringLiteral("ChanApi/RenderStyle");

// The "#rrggbb" text the settings and the JSON keep; alpha is dropped.
QString colorText(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

QColor readColor(QSettings &s, const QString &key, const QColor &fallback)
{
    // The fallback is passed as text so that stored and default values take the same parsing path.
    const QColor c(s.value(key, colorText(fallback)).toString());
    if (!c.isValid())
        return fallback;
    QColor opaque = c;
    // QColor also parses "#aarrggbb", so a stored alpha is overridden to keep the colour opaque.
    opaque.setAlpha(255);
    return opaque;
}

// Above 10 is 10; below 2 (0, negatives, unreadable text) is 1.
int readWidth(QSettings &s, const QString &key, int fallback)
{
    bool ok = false;
    const int w = s.value(key, fallback).toInt(&ok);
    // The fallback applies only when the key is missing: stored text such as "abc" gives 1, not
    // the fallback. A stored -3 gives 1 and 25 gives 10.
    if (!ok || w < 2)
        return 1;
    return w > 10 ? 10 : w;
}

} // namespace

// These colours serve as fallbacks when the style is loaded and as the dialog's first contents.
ChanTheoryStyle::ChanTheoryStyle()
    : fractalTopTextColor(QStringLiteral("#FFB020")),
      fractalBottomTextColor(QStringLiteral("#00C853")),
      biColor(Qt::white),
      segmentUpColor(QStringLiteral("#FF5B5B")),
      segmentDownColor(QStringLiteral("#48A8FF")),
      biHubColor(QStringLiteral("#FFB347")),
      segmentHubColor(QStringLiteral("#A855F7"))
{
}

// These names are the stored form, so renaming one makes existing settings read back as solid. Any
// number outside 2..5 is written as "Solid".
QString chanPenStyleName(int penStyle)
{
    switch (penStyle) {
    case 2: return QStringLiteral("Dash");
    case 3: return QStringLiteral("Dot");
    case 4: return QStringLiteral("DashDot");
    case 5: return QStringLiteral("DashDotDot");
    default: return QStringLiteral("Solid");
    }
}

// Reverses chanPenStyleName with a case-sensitive match. Style 4 survives the round trip as
// "DashDot", while 9 goes out as "Solid" and comes back as 1.
int chanPenStyleFromName(const QString &name)
{
    if (name == QLatin1String("Dash"))
        return 2;
    if (name == QLatin1String("Dot"))
        return 3;
    if (name == QLatin1String("DashDot"))
        return 4;
    if (name == QLatin1String("DashDotDot"))
        return 5;
    return 1;
}

ChanTheoryFlags loadChanTheoryFlags()
{
    ChanTheoryFlags f;
    if (!chartSettings)
        return f;
    QSettings &s = *chartSettings;
    // The group stays open on the shared object until endGroup; without that call, later keys read
    // or written through it would land under this prefix.
    s.beginGroup(RenderGroup);
    f.enabled = s.value(QStringLiteral("enabled"), true).toBool();
    f.showFractals = s.value(QStringLiteral("showFractals"), true).toBool();
    f.showBis = s.value(QStringLiteral("showBis"), true).toBool();
    f.showSegments = s.value(QStringLiteral("showSegments"), true).toBool();
    f.showBiHubs = s.value(QStringLiteral("showBiHubs"), true).toBool();
    f.showSegmentHubs = s.value(QStringLiteral("showSegmentHubs"), true).toBool();
    s.endGroup();
    return f;
}

bool saveChanTheoryFlags(const ChanTheoryFlags &f, QString *error)
{
    // Having nowhere to save counts as success, and error is left untouched.
    if (!chartSettings)
        return true;
    QSettings &s = *chartSettings;
    s.beginGroup(RenderGroup);
    s.setValue(QStringLiteral("enabled"), f.enabled);
    s.setValue(QStringLiteral("showFractals"), f.showFractals);
    s.setValue(QStringLiteral("showBis"), f.showBis);
    s.setValue(QStringLiteral("showSegments"), f.showSegments);
    s.setValue(QStringLiteral("showBiHubs"), f.showBiHubs);
    s.setValue(QStringLiteral("showSegmentHubs"), f.showSegmentHubs);
    s.endGroup();
    // The group is closed before the sync, so a failed sync does not leave it open.
    return syncSettings(&s, error);
}

ChanTheoryStyle loadChanTheoryStyle()
{
    ChanTheoryStyle st;
    if (!chartSettings)
        return st;
    QSettings &s = *chartSettings;
    s.beginGroup(StyleGroup);
    // Each field is handed in as its own fallback, which works because st still holds the default
    // at that point.
    st.fractalTopTextColor = readColor(s, QStringLiteral("fractalTopTextColor"), st.fractalTopTextColor);
    st.fractalBottomTextColor = readColor(s, QStringLiteral("fractalBottomTextColor"), st.fractalBottomTextColor);
    st.biColor = readColor(s, QStringLiteral("biColor"), st.biColor);
    st.biWidth = readWidth(s, QStringLiteral("biWidth"), st.biWidth);
    // A missing key yields the default's name, and an unknown name ends up as the solid style 1.
    st.biPenStyle = chanPenStyleFromName(
        s.value(QStringLiteral("biPenStyle"), chanPenStyleName(st.biPenStyle)).toString());
    st.segmentUpColor = readColor(s, QStringLiteral("segmentUpColor"), st.segmentUpColor);
    st.segmentDownColor = readColor(s, QStringLiteral("segmentDownColor"), st.segmentDownColor);
    st.segmentWidth = readWidth(s, QStringLiteral("segmentWidth"), st.segmentWidth);
    st.segmentPenStyle = chanPenStyleFromName(
        s.value(QStringLiteral("segmentPenStyle"), chanPenStyleName(st.segmentPenStyle)).toString());
    st.biHubColor = readColor(s, QStringLiteral("biHubColor"), st.biHubColor);
    st.segmentHubColor = readColor(s, QStringLiteral("segmentHubColor"), st.segmentHubColor);
    s.endGroup();
    return st;
}

bool saveChanTheoryStyle(const ChanTheoryStyle &st, QString *error)
{
    if (!chartSettings)
        return true;
    QSettings &s = *chartSettings;
    s.beginGroup(StyleGroup);
    s.setValue(QStringLiteral("fractalTopTextColor"), colorText(st.fractalTopTextColor));
    s.setValue(QStringLiteral("fractalBottomTextColor"), colorText(st.fractalBottomTextColor));
    s.setValue(QStringLiteral("biColor"), colorText(st.biColor));
    // Widths are written as given; the limit of 1..10 is applied when they are read back.
    s.setValue(QStringLiteral("biWidth"), st.biWidth);
    s.setValue(QStringLiteral("biPenStyle"), chanPenStyleName(st.biPenStyle));
    s.setValue(QStringLiteral("segmentUpColor"), colorText(st.segmentUpColor));
    s.setValue(QStringLiteral("segmentDownColor"), colorText(st.segmentDownColor));
    s.setValue(QStringLiteral("segmentWidth"), st.segmentWidth);
    s.setValue(QStringLiteral("segmentPenStyle"), chanPenStyleName(st.segmentPenStyle));
    s.setValue(QStringLiteral("biHubColor"), colorText(st.biHubColor));
    s.setValue(QStringLiteral("segmentHubColor"), colorText(st.segmentHubColor));
    s.endGroup();
    return syncSettings(&s, error);
}

bool isChanGlobalEnabled()
{
    // Reads the settings afresh on every call, so a saved change counts at once, at the cost of
    // loading all six flags.
    return loadChanTheoryFlags().enabled;
}

QJsonObject chanTheoryFlagsToJson(const ChanTheoryFlags &f)
{
    QJsonObject o;
    // The keys repeat those of the settings group, so a flag has one name in both places.
    o.insert(QStringLiteral("enabled"), f.enabled);
    o.insert(QStringLiteral("showFractals"), f.showFractals);
    o.insert(QStringLiteral("showBis"), f.showBis);
    o.insert(QStringLiteral("showSegments"), f.showSegments);
    o.insert(QStringLiteral("showBiHubs"), f.showBiHubs);
    o.insert(QStringLiteral("showSegmentHubs"), f.showSegmentHubs);
    return o;
}

QJsonObject chanTheoryStyleToJson(const ChanTheoryStyle &st)
{
    QJsonObject o;
    o.insert(QStringLiteral("fractalTopTextColor"), colorText(st.fractalTopTextColor));
    o.insert(QStringLiteral("fractalBottomTextColor"), colorText(st.fractalBottomTextColor));
    o.insert(QStringLiteral("biColor"), colorText(st.biColor));
    o.insert(QStringLiteral("biWidth"), st.biWidth);
    // Pen styles go out as names and colours as "#rrggbb" text, as in the settings, while widths
    // stay numbers and are not limited here.
    o.insert(QStringLiteral("biPenStyle"), chanPenStyleName(st.biPenStyle));
    o.insert(QStringLiteral("segmentUpColor"), colorText(st.segmentUpColor));
    o.insert(QStringLiteral("segmentDownColor"), colorText(st.segmentDownColor));
    o.insert(QStringLiteral("segmentWidth"), st.segmentWidth);
    o.insert(QStringLiteral("segmentPenStyle"), chanPenStyleName(st.segmentPenStyle));
    o.insert(QStringLiteral("biHubColor"), colorText(st.biHubColor));
    o.insert(QStringLiteral("segmentHubColor"), colorText(st.segmentHubColor));
    return o;
}
