/*
 * Draws a line between two points fixed in time and price and, when reboundLevels accepts their
 * prices, three dashed level lines beside it. The anchors are turned into pixels afresh on each
 * draw. Saving, loading and hit testing go through shared helpers.
 */
#include "reboundlineobj.h"

#include "drawgeometry.h"
#include "drawlevels.h"
#include "kchartwidget.h"

#include <QPainter>

#include <cmath>

// The entries point into this object's own fields, so they are good only while it lives, and out
// needs room for two.
int ReboundLineObj::anchorRefs(AnchorRef *out)
{
    out[0] = {&time1, &price1, &originTime1, &originPrice1};
    out[1] = {&time2, &price2, &originTime2, &originPrice2};
    return 2;
}

void ReboundLineObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1) || !isSet(time2))
        return;
    const QPoint p1 = pixelAt(chart, time1, price1);
    const QPoint p2 = pixelAt(chart, time2, price2);
    const QPen pen = linePen();
    painter->save();
    painter->setPen(pen);
    painter->drawLine(p1, p2);
    const TargetLevels levels = reboundLevels(price1, price2);
    if (levels.valid) {
        // The levels start at the second point and run as far right as the
        // two points lie apart.
        const int xLeft = p2.x();
        // The absolute value keeps the levels running right even when the second point lies left
        // of the first: with x at 300 and 200 they span 200 to 300.
        const int xRight = xLeft + std::abs(p2.x() - p1.x());
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        painter->setPen(dashed);
        const std::optional<int> y3
            = drawLevelLine(chart, painter, xLeft, xRight, levels.level3, QStringLiteral("C3"), true);
        drawLevelLine(chart, painter, xLeft, xRight, levels.level2, QStringLiteral("C2"), true);
        drawLevelLine(chart, painter, xLeft, xRight, levels.level1, QStringLiteral("C1"), true);
        if (y3) {
            // Set again so both connecting lines are dashed whatever pen drawLevelLine left
            // behind. They join the second point to the two ends of the C3 line, so they are
            // skipped when that call gives no y.
            painter->setPen(dashed);
            painter->drawLine(p2, QPoint(p2.x(), *y3));
            painter->drawLine(p2, QPoint(xRight, *y3));
        }
    }
    if (selected) {
        drawHandle(painter, p1);
        drawHandle(painter, p2);
    }
    painter->restore();
}

QJsonObject ReboundLineObj::toJson() const
{
    return anchoredJson(QStringLiteral("rebound"), PlainPenKeys);
}

void ReboundLineObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readAnchors(json, chart);
    readLook(json, PlainPenKeys);
}

bool ReboundLineObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorPolyline(pos, chart);
}

int ReboundLineObj::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorHandle(pos, chart);
}
