/*
 * Draws an unfilled rectangle between two corners kept in time and price, and finds which part of
 * it a click meets. Drawing and hit testing both map the corners through pixelAt, so they agree on
 * where the outline is. hitHandle relies on hitTest to rule out clicks off the outline before it
 * looks at the corners.
 */
#include "rectobj.h"

#include "drawgeometry.h"
#include "kchartwidget.h"

#include <QPainter>

int RectObj::anchorRefs(AnchorRef *out)
{
    out[0] = {&time1, &price1, &originTime1, &originPrice1};
    out[1] = {&time2, &price2, &originTime2, &originPrice2};
    return 2;
}

void RectObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1) || !isSet(time2))
        return;
    const QPoint p1 = pixelAt(chart, time1, price1);
    const QPoint p2 = pixelAt(chart, time2, price2);
    painter->save();
    painter->setPen(linePen());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(QPointF(p1), QPointF(p2)).normalized());
    if (selected) {
        drawHandle(painter, p1);
        drawHandle(painter, p2);
    }
    painter->restore();
}

QJsonObject RectObj::toJson() const
{
    return anchoredJson(QStringLiteral("rect"), PlainPenKeys);
}

void RectObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readAnchors(json, chart);
    readLook(json, PlainPenKeys);
}

bool RectObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1) || !isSet(time2))
        return false;
    // Normalised because the second point may lie left of or above the first; otherwise growing
    // the box by m would shrink it.
    const QRect box = QRect(pixelAt(chart, time1, price1), pixelAt(chart, time2, price2)).normalized();
    const int m = width / 2 + 5;
    const QRect outer = box.adjusted(-m, -m, m, m);
    // With width 1, m is 5, so a box 8 pixels wide leaves no inner part and hits all over.
    const QRect inner = box.adjusted(m, m, -m, -m);
    // QRect::contains normalises a rectangle shrunk past empty, so test for it.
    return outer.contains(pos) && (inner.isEmpty() || !inner.contains(pos));
}

int RectObj::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    // This also keeps a null chart or an unset time from reaching pixelAt below. With m at 5, a
    // click 7 pixels right of a right-hand corner and 2 above it is 9 away, yet gives HandleNone.
    if (!hitTest(pos, chart))
        return HandleNone;
    // The first corner wins when both are in reach.
    if (manhattanDistance(pos, pixelAt(chart, time1, price1)) < 10)
        return HandlePoint1;
    if (manhattanDistance(pos, pixelAt(chart, time2, price2)) < 10)
        return HandlePoint2;
    return HandleBody;
}
