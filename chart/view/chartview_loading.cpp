// How a chart view asks the bar broker for bars and waits for live ones.
// The requests, the load-more check and the realtime wait come later; until
// then a page pushes the bars.

#include "chartview.h"

#include <QTimer>

void ChartView::connectMarketData() {}

void ChartView::checkLoadMore(int, int) {}

void ChartView::onWaitTimeout() {}

void ChartView::onSettleTimeout() {}

void ChartView::cancelProvisionalWait()
{
    awaitingProvisional = false;
    if (waitTimer)
        waitTimer->stop();
}
