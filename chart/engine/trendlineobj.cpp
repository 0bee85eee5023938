/*
 * Draws a straight line between two points given by time and price, and passes saving, loading and
 * hit tests on to shared anchor helpers. Both times must be set before anything is drawn.
 */
#include "trendlineobj.h"

#include "drawgeometry.h"
#include "kchartwidget.h"

#include <QPainter>

// The caller's array needs room for two entries. They point into this object, so a write through
// them moves the line, and they must not outlive it.
int TrendLineObj::anchorRefs(AnchorRef *out)
{
    out[0] = {&time1, &price1, &originTime1, &originPrice1};
    out[1] = {&time2, &price2, &originTime2, &originPrice2};
    return 2;
}

void TrendLineObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1) || !isSet(time2))
        return;
    const QPoint p1 = pixelAt(chart, time1, price1);
    const QPoint p2 = pixelAt(chart, time2, price2);
    painter->save();
    painter->setPen(linePen());
    painter->drawLine(p1, p2);
    if (selected) {
        drawHandle(painter, p1);
        drawHandle(painter, p2);
    }
    painter->restore();
}

QJsonObject TrendLineObj::toJson() const
{
    return anchoredJson(QStringLiteral("trend"), PlainPenKeys);
}

void TrendLineObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readAnchors(json, chart);
    readLook(json, PlainPenKeys);
}

bool TrendLineObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorPolyline(pos, chart);
}

int TrendLineObj::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    return hitAnchorHandle(pos, chart);
}
