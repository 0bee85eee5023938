#include "subchartwidget.h"

#include "chartscale.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// The indicator computation, the drawing and the crosshair of the pane come
// later; the bodies below keep only what the chart view relies on today.

SubChartWidget::SubChartWidget(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMinimumHeight(scaledPx(this, 20));
    setMouseTracking(true);
}

SubChartWidget::~SubChartWidget() = default;

void SubChartWidget::setBars(const QVector<ChartShow::KLineData> &) {}

void SubChartWidget::setFloatSharesSeries(const QVector<double> &) {}

void SubChartWidget::setIndicator(const QString &, const QJsonObject &, const QColor &, int, int) {}

void SubChartWidget::setCandleColors(const QColor &, const QColor &, int, const QColor &) {}

void SubChartWidget::setThemeMode(int) {}

void SubChartWidget::setBackgroundColor(const QColor &color)
{
    if (!color.isValid() || color == background)
        return;
    background = color;
    update();
}

void SubChartWidget::setIndexIntradayMode(bool) {}

void SubChartWidget::setSubIndex(int index)
{
    paneIndex = std::clamp(index, 1, 4);
}

void SubChartWidget::setCrosshairPos(int, int) {}

void SubChartWidget::setCrosshairX(int) {}

void SubChartWidget::setCrosshairY(int) {}

void SubChartWidget::onCrosshairChanged(QPointF, int) {}

void SubChartWidget::onViewChanged(int, int) {}

void SubChartWidget::onViewStateChanged(int, int, int) {}

void SubChartWidget::hideSubchartCrosshair() {}

void SubChartWidget::mousePressEvent(QMouseEvent *event)
{
    // The owner may remove this pane from the menu it opens here: nothing of
    // the pane is touched after the signal.
    if (event->button() == Qt::RightButton) {
        event->accept();
        emit indicatorContextMenuRequested(paneIndex, event->globalPos());
        return;
    }
    QWidget::mousePressEvent(event);
}

void SubChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void SubChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (background.alpha() > 0)
        p.fillRect(rect(), background);
}
