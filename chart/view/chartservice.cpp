/*
 * Creates chart views in host widgets, finds them again by id, and turns their focus signals into
 * one signal for a change of the focused view.
 */
#include "chartservice.h"

#include "chartview.h"

#include <QBoxLayout>
#include <QLayout>
#include <QWidget>

ChartService::ChartService(QObject *parent) : QObject(parent) {}

ChartView *ChartService::createView(const QString &viewId, QWidget *host)
{
    if (!host)
        return nullptr;
    // A destroyed view reads as null here, so its id gets a new view and the insert below replaces
    // the dead entry.
    if (ChartView *existing = view(viewId))
        return existing;
    auto *chartView = new ChartView(viewId, host);
    QLayout *layout = host->layout();
    if (!layout) {
        auto *column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        layout = column;
    }
    layout->addWidget(chartView);
    connect(chartView, &ChartView::focused, this, &ChartService::onViewFocused);
    views.insert(viewId, chartView);
    return chartView;
}

ChartView *ChartService::view(const QString &viewId) const
{
    const auto it = views.constFind(viewId);
    return it == views.constEnd() ? nullptr : it->data();
}

ChartView *ChartService::focusedView() const
{
    return view(focusedViewId);
}

void ChartService::onViewFocused(const QString &viewId, bool in)
{
    // Losing focus is ignored, so the last focused view stays current.
    if (!in || viewId == focusedViewId)
        return;
    // Set before the signal, so a slot calling focusedView gets the new view.
    focusedViewId = viewId;
    emit focusedViewChanged(viewId);
}
