/*
 * Draws a segment between two anchored points with the callback levels derived from their prices.
 * Anchors are kept as time and price and turned into pixels on each draw, so the figure follows
 * the chart's current view. Saving, loading and hit testing are left to the inherited anchor
 * helpers.
 */
#include "callbacklineobj.h"

#include "drawgeometry.h"
#include "drawlevels.h"
#include "kchartwidget.h"

#include <QPainter>

#include <cmath>

// Hands out the addresses of this object's own fields, so a write through them moves the line. out
// needs room for two entries.
int CallbackLineObj::anchorRefs(AnchorRef *out)
{
    out[0] = {&time1, &price1, &originTime1, &originPrice1};
    out[1] = {&time2, &price2, &originTime2, &originPrice2};
    return 2;
}

void CallbackLineObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1) || !isSet(time2))
        return;
    const QPoint p1 = pixelAt(chart, time1, price1);
    const QPoint p2 = pixelAt(chart, time2, price2);
    const QPen pen = linePen();
    painter->save();
    painter->setPen(pen);
    painter->drawLine(p1, p2);
    const TargetLevels levels = callbackLevels(price1, price2);
    if (levels.valid) {
        // The levels hang from the higher point and run as far right as the
        // two points lie apart.
        const QPoint high = price1 >= price2 ? p1 : p2;
        // The width is the horizontal gap between the points, whichever is higher. With points at
        // x 200 and 300, the levels span 200 to 300 if the left one is higher, otherwise 300 to
        // 400.
        const int xLeft = high.x();
        const int xRight = xLeft + std::abs(p1.x() - p2.x());
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        painter->setPen(dashed);
        drawLevelLine(chart, painter, xLeft, xRight, levels.level1, QStringLiteral("C1"), false);
        drawLevelLine(chart, painter, xLeft, xRight, levels.level2, QStringLiteral("C2"), false);
        const std::optional<int> y3
            = drawLevelLine(chart, painter, xLeft, xRight, levels.level3, QStringLiteral("C3"), false);
        // Without a row for C3 the connectors have no end point and are left out.
        if (y3) {
            QPen dotted = pen;
            dotted.setStyle(Qt::DotLine);
            painter->setPen(dotted);
            painter->drawLine(high, QPoint(xRight, *y3));
            painter->drawLine(high, QPoint(xLeft, *y3));
        }
    }
    if (selected) {
        drawHandle(painter, p1);
        drawHandle(painter, p2);
    }
    painter->restore();
}

QJsonObject CallbackLineObj::toJson() const
{
    return anchoredJson(QStringLiteral("callback"), PlainPenKeys);
}

void CallbackLineObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    // Must read the same pen keys that toJson writes, or the saved look is lost.
    readAnchors(json, chart);
    readLook(json, PlainPenKeys);
}

bool CallbackLineObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorPolyline(pos, chart);
}

int CallbackLineObj::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorHandle(pos, chart);
}
