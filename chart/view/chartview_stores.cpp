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
    if (drawingStore && !m_code.isEmpty())
        drawingStore->save(drawingSymbol(), QJsonArray());
    // The Chan analyses are drawn from the same stock and period: they go
    // for all three adjust types.
    if (graphicCache && !m_code.trimmed().isEmpty()) {
        for (int adjustType = 0; adjustType <= 2; ++adjustType)
            graphicCache->removeGroup(QStringLiteral("chan"), m_code, m_periodId, adjustType,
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
