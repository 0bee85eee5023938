#include "kchartwidget.h"

#include <QPainter>

void KChartWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (backgroundColor.alpha() > 0)
        p.fillRect(rect(), backgroundColor);
}

QString KChartWidget::markerTooltipText(const QPoint &) const
{
    return QString();
}
