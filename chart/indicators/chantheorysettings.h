#pragma once

#include <QColor>

// The Chan-theory overlay switches and drawing style every chart view holds
// a copy of. The master switch `enabled` is shared by all views.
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

// The records as the chart settings hold them ("ChanApi/Render",
// "ChanApi/RenderStyle"). Reading the settings comes later: for now both
// give the defaults.
ChanTheoryFlags loadChanTheoryFlags();
ChanTheoryStyle loadChanTheoryStyle();
