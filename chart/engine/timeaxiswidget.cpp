#include "timeaxiswidget.h"

#include "chartscale.h"

#include <QPainter>

// The labels, their placement and the crosshair box come later; the bodies
// below keep only what the chart view relies on today.

TimeAxisWidget::TimeAxisWidget(KChartWidget *chart, QWidget *parent) : QWidget(parent), chart(chart)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(false);
    setMinimumHeight(scaledPx(this, 18));
}

void TimeAxisWidget::setPeriodId(int) {}

void TimeAxisWidget::setThemeMode(int) {}

void TimeAxisWidget::setBackgroundColor(const QColor &color)
{
    if (!color.isValid() || color == background)
        return;
    background = color;
    update();
}

void TimeAxisWidget::onViewChanged(int, int) {}

void TimeAxisWidget::onCrosshairChanged(QPointF, int) {}

void TimeAxisWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (background.alpha() > 0)
        p.fillRect(rect(), background);
}
