#include "chartindicatorcontroller.h"

// The configuration, its store, the sub-chart bookkeeping and the rebuild
// come later; until then a view keeps its one volume pane and draws no
// overlays.

ChartIndicatorController::ChartIndicatorController(const QString &viewId, KChartWidget *chart, QObject *parent)
    : QObject(parent), viewId(viewId), mainChart(chart)
{
}

ChartIndicatorController::~ChartIndicatorController() = default;

void ChartIndicatorController::setViewId(const QString &id)
{
    if (!id.isEmpty())
        viewId = id;
}

void ChartIndicatorController::reloadConfig() {}

void ChartIndicatorController::saveCurrentConfig() {}

void ChartIndicatorController::setSubCount(int) {}

void ChartIndicatorController::removeSubIndicator(int) {}

void ChartIndicatorController::setSubCharts(const QList<SubChartWidget *> &) {}

void ChartIndicatorController::setShareCounts(const QList<double> &) {}

void ChartIndicatorController::setPeriodId(int) {}

void ChartIndicatorController::setChanApiResult(const QJsonObject &) {}

void ChartIndicatorController::clearChanApiResult() {}

void ChartIndicatorController::setChanTheoryFlags(bool, bool, bool, bool, bool) {}

void ChartIndicatorController::setChanTheoryStyle(const QColor &, const QColor &, const QColor &, int, int,
                                                  const QColor &, const QColor &, int, int, const QColor &,
                                                  const QColor &)
{
}

void ChartIndicatorController::rebuildMainIndicators() {}
