// How bars enter a chart view: the merge, the adjusted copies and the trade
// markers. The merge and the markers come later; what is here is what the
// panes already need.

#include "chartview.h"

#include "kchartwidget.h"

const KLineList &ChartView::barsForAdjustType() const
{
    const int type = chart ? chart->currentAdjustType() : int(AdjustNone);
    if (type == AdjustForward && !forwardBars.isEmpty())
        return forwardBars;
    if (type == AdjustBackward && !backwardBars.isEmpty())
        return backwardBars;
    return rawBars;
}

// The markers of tradeMarks on the chart's bars are placed here later.
void ChartView::rebuildTradeMarkers() {}
