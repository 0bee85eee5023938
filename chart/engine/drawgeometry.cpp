/*
 * Measures pixel distances for hit tests, tells whether a bar is in view and places labelled price
 * levels. drawLevelLine takes its y from levelLineY, so a caller that asks levelLineY with the
 * same arguments gets the y of the painted line. Nothing is kept between calls.
 */
#include "drawgeometry.h"

#include "kchartwidget.h"

#include <QFont>
#include <QPainter>

#include <algorithm>
#include <cmath>

double distanceToSegment(int px, int py, int x1, int y1, int x2, int y2)
{
    // 64-bit sums: pixels may lie far off screen.
    const qint64 dx = qint64(x2) - x1;
    const qint64 dy = qint64(y2) - y1;
    const qint64 lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0)
        return std::hypot(double(px) - x1, double(py) - y1);
    // Projects the point onto the segment: for (0, 0)-(10, 0) and (5, 3), dot is 50 and
    // lengthSquared 100, so t is 0.5, the foot is (5, 0) and the distance 3.
    const qint64 dot = (qint64(px) - x1) * dx + (qint64(py) - y1) * dy;
    double t = double(dot) / double(lengthSquared);
    t = std::max(0.0, std::min(t, 1.0));
    const qint64 qx = qint64(double(dx) * t + x1);
    const qint64 qy = qint64(double(dy) * t + y1);
    return std::hypot(double(px - qx), double(py - qy));
}

double lineTolerance(int width)
{
    return width * 0.5 + 5.0;
}

int manhattanDistance(const QPoint &a, const QPoint &b)
{
    return (a - b).manhattanLength();
}

bool timeInView(const KChartWidget *chart, qint64 time)
{
    if (!chart)
        return false;
    const int start = chart->startIndex();
    // At least one slot counts even if the blank bars fill the view. With start 50, 100 visible,
    // 10 blank and 120 bars, last is min(140, 120) - 1 = 119.
    const int dataSlots = std::max(1, chart->visibleCount() - chart->rightBlankBars());
    const qint64 last = std::min<qint64>(qint64(start) + dataSlots, chart->barCount()) - 1;
    const int i = chart->timeToIndex(time);
    return i >= start && i <= last;
}

std::optional<int> levelLineY(const KChartWidget *chart, double price, bool clampY)
{
    if (!chart || !std::isfinite(price))
        return std::nullopt;
    const double y = chart->priceToY(price);
    if (!std::isfinite(y))
        return std::nullopt;
    const double lo = clampY ? -10000.0 : double(-PixelLimit);
    const double hi = clampY ? chart->height() + 10000.0 : double(PixelLimit);
    // The clamp must come before the cast, since converting a double beyond int's range is
    // undefined.
    return int(std::max(lo, std::min(y, hi)));
}

std::optional<int> drawLevelLine(const KChartWidget *chart, QPainter *painter, int xLeft, int xRight,
                                 double price, const QString &label, bool clampY)
{
    const std::optional<int> y = levelLineY(chart, price, clampY);
    if (!y || !painter)
        return y;
    painter->drawLine(xLeft, *y, xRight, *y);
    QFont font = painter->font();
    font.setPointSize(8);
    painter->setFont(font);
    painter->drawText(QPoint(xLeft + 2, *y - 2), label + QLatin1Char(':') + KChartWidget::priceText(price));
    return y;
}
