#include "chantheorysettings.h"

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

// The settings groups are read here later.
ChanTheoryFlags loadChanTheoryFlags()
{
    return ChanTheoryFlags();
}

ChanTheoryStyle loadChanTheoryStyle()
{
    return ChanTheoryStyle();
}
