// History at a date, replay stepping, the latest-bar summary and the trade
// lines gathered for the pools. They come later; the view calls these hooks
// already.

#include "chartview.h"

#include <limits>

void ChartView::resetLatestDaily()
{
    latestDailyDate.clear();
    latestDailyClose = std::numeric_limits<double>::quiet_NaN();
    latestDailyChg = std::numeric_limits<double>::quiet_NaN();
    latestDailyPct = std::numeric_limits<double>::quiet_NaN();
}

void ChartView::updateLatestDaily() {}

void ChartView::addTradeRecordAtCrosshair(bool) {}

// The program-wide trade lines are emptied here later.
void ChartView::clearTradeClipboard() {}
