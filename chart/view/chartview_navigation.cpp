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

// The date messages and the return to the latest bars come here later; the
// bar intake has shown the failure as the chart's notice already.
void ChartView::onBarsFailed(const QString &, quint64, const QString &) {}

void ChartView::addTradeRecordAtCrosshair(bool) {}

// The program-wide trade lines are emptied here later.
void ChartView::clearTradeClipboard() {}
