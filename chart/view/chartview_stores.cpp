// The view's side of its drawing store and graphic cache.

#include "chartview.h"

#include "chartindicatorcontroller.h"
#include "drawobject.h"
#include "drawingstore.h"
#include "graphiccache.h"
#include "kchartwidget.h"

#include <QJsonArray>

void ChartView::clearDrawings()
{
    if (!chart)
        return;
    chart->setDrawTool(DrawNone);
    chart->loadDrawings(QJsonArray());
    unshownDrawings = QJsonArray();
    // What the chart shows goes: the stock and period its drawings were
    // loaded for, which a new code or period does not change before its bars.
    if (drawingStore && !loadedDrawingsKey.isEmpty() && drawingStore->save(loadedDrawingsKey, QJsonArray()))
        drawingsUnread = false;
    // The Chan analyses are drawn from the same stock and period: they go
    // for all three adjust types.
    if (graphicCache && !loadedDrawingsKey.isEmpty() && !loadedDrawingsCode.trimmed().isEmpty()) {
        for (int adjustType = 0; adjustType <= 2; ++adjustType)
            graphicCache->removeGroup(QStringLiteral("chan"), loadedDrawingsCode, loadedDrawingsPeriodId, adjustType,
                                      QStringLiteral("chan_api_v1"));
    }
    if (indicatorController) {
        indicatorController->clearChanApiResult();
        indicatorController->rebuildMainIndicators();
    }
}

int ChartView::periodSeconds() const
{
    return periodSeconds(m_periodId);
}

int ChartView::periodSeconds(int periodId)
{
    // The month counts 30 days, the quarter 90, the year 365.
    static const int seconds[] = {60, 300, 900, 1800, 3600, 86400, 604800, 2592000, 7776000, 31536000};
    if (periodId < 0 || periodId > 9)
        return 0;
    return seconds[periodId];
}
