// The Chan-theory switches of a view and its analysis requests.

#include "chartview.h"

#include "chartindicatorcontroller.h"

void ChartView::applyChanFlags()
{
    if (!indicatorController)
        return;
    const ChanTheoryFlags &f = chanFlags;
    indicatorController->setChanTheoryFlags(f.enabled && f.showFractals, f.enabled && f.showBis,
                                            f.enabled && f.showSegments, f.enabled && f.showBiHubs,
                                            f.enabled && f.showSegmentHubs);
    indicatorController->rebuildMainIndicators();
}

// Tab turns this view's master switch alone until the switch is shared by
// every view and kept in the settings.
void ChartView::toggleChanFromKey()
{
    chanFlags.enabled = !chanFlags.enabled;
    applyChanFlags();
    emit chanGlobalEnabledChanged(chanFlags.enabled);
}

// The request to the analysis service is sent here later.
void ChartView::requestChanAnalysis() {}

// The graphic cache is read here later; until then there is never a stored
// analysis.
bool ChartView::loadCachedChanResult()
{
    return false;
}
