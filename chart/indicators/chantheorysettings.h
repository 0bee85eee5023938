#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

// The Chan-theory overlay switches and drawing style every chart view holds
// a copy of. Both are program-wide user settings in config_chart.ini; the
// master switch `enabled` is shared by all live views.
struct ChanTheoryFlags
{
    bool enabled = true;
    bool showFractals = true;
    bool showBis = true;
    bool showSegments = true;
    bool showBiHubs = true;
    bool showSegmentHubs = true;
};

struct ChanTheoryStyle
{
    ChanTheoryStyle();

    QColor fractalTopTextColor;
    QColor fractalBottomTextColor;
    QColor biColor;
    int biWidth = 1;    // 1..10
    int biPenStyle = 1; // Qt pen style 1..5
    QColor segmentUpColor;
    QColor segmentDownColor;
    int segmentWidth = 2;
    int segmentPenStyle = 1;
    QColor biHubColor;
    QColor segmentHubColor;
};

// The records as chartSettings holds them (groups "ChanApi/Render" and
// "ChanApi/RenderStyle"). Without chartSettings the loads give the defaults
// and the saves do nothing. Loading repairs what it reads: widths to 1..10,
// unknown pen-style names to solid, invalid colours to the default; colours
// are kept opaque ("#rrggbb"). Saves sync the file and answer whether it
// took the values; when not, *error (if given) says why.
ChanTheoryFlags loadChanTheoryFlags();
bool saveChanTheoryFlags(const ChanTheoryFlags &flags, QString *error = nullptr);
ChanTheoryStyle loadChanTheoryStyle();
bool saveChanTheoryStyle(const ChanTheoryStyle &style, QString *error = nullptr);

// The stored master switch, read at every call; the pages enable their Chan
// tool by it.
bool isChanGlobalEnabled();

// The JSON forms kept with every stored analysis (its render meta).
QJsonObject chanTheoryFlagsToJson(const ChanTheoryFlags &flags);
QJsonObject chanTheoryStyleToJson(const ChanTheoryStyle &style);

// Pen style 1..5 and its stored name; values outside 2..5 are "Solid", names
// other than the four (case-sensitive) are 1.
QString chanPenStyleName(int penStyle);
int chanPenStyleFromName(const QString &name);
