/*
 * Draws two joined segments through three points and, from the prices of the first two, three
 * dashed levels to the right of the third. Saving, loading and hit tests go through the shared
 * anchor helpers.
 */
#include "twowavecallbackobj.h"

#include "drawgeometry.h"
#include "drawlevels.h"
#include "kchartwidget.h"

#include <QPainter>

#include <cmath>

// The caller's array needs room for three entries; they point at this object's own fields and are
// valid only while it lives.
int TwoWaveCallbackObj::anchorRefs(AnchorRef *out)
{
    out[0] = {&time1, &price1, &originTime1, &originPrice1};
    out[1] = {&time2, &price2, &originTime2, &originPrice2};
    out[2] = {&time3, &price3, &originTime3, &originPrice3};
    return 3;
}

void TwoWaveCallbackObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !allSet())
        return;
    const QPoint p1 = pixelAt(chart, time1, price1);
    const QPoint p2 = pixelAt(chart, time2, price2);
    const QPoint p3 = pixelAt(chart, time3, price3);
    const QPen pen = linePen();
    painter->save();
    painter->setPen(pen);
    painter->drawLine(p1, p2);
    painter->drawLine(p2, p3);
    // The third price is not passed in, so dragging p3 moves the level lines sideways without
    // changing their prices.
    const TargetLevels levels = twoWaveLevels(price1, price2);
    // p3 only places the levels: they start at it and run as far right as p3
    // lies from p1; straight above or below p1 there are none.
    if (levels.valid && p3.x() != p1.x()) {
        const int xLeft = p3.x();
        // The distance is taken without its sign, so the lines run rightwards on either side of
        // p1: with p1 at 100, p3 at 160 gives 160 to 220 and p3 at 40 gives 40 to 100.
        const int xRight = xLeft + std::abs(p3.x() - p1.x());
        QPen dashed = pen;
        dashed.setStyle(Qt::DashLine);
        painter->setPen(dashed);
        drawLevelLine(chart, painter, xLeft, xRight, levels.level1, QStringLiteral("D1"), true);
        drawLevelLine(chart, painter, xLeft, xRight, levels.level2, QStringLiteral("D2"), true);
        const std::optional<int> y3
            = drawLevelLine(chart, painter, xLeft, xRight, levels.level3, QStringLiteral("D3"), true);
        // The connectors need the row of D3, so they are left out when drawLevelLine returns none.
        if (y3) {
            painter->setPen(dashed);
            painter->drawLine(p3, QPoint(p3.x(), *y3));
            painter->drawLine(p3, QPoint(xRight, *y3));
        }
    }
    if (selected) {
        drawHandle(painter, p1);
        drawHandle(painter, p2);
        drawHandle(painter, p3);
    }
    painter->restore();
}

QJsonObject TwoWaveCallbackObj::toJson() const
{
    return anchoredJson(QStringLiteral("twowave"), PlainPenKeys);
}

void TwoWaveCallbackObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readAnchors(json, chart);
    readLook(json, PlainPenKeys);
}

bool TwoWaveCallbackObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorPolyline(pos, chart);
}

int TwoWaveCallbackObj::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorHandle(pos, chart);
}
