/*
 * Turns three time/price anchors into pixels on every call, then draws with them or measures the
 * cursor against them, so no screen position is kept between calls. Drawing needs only the first
 * two anchors, while hit testing needs all three, so a channel still lacking its third point shows
 * its ray but can't be picked. Saving and loading go through the base class helpers.
 */
#include "channellineobj.h"

#include "drawgeometry.h"
#include "kchartwidget.h"

#include <QPainter>

#include <cmath>

namespace {

// p2 - p1 stretched to 10000 pixels, so the lines run far past the widget.
// False when p1 and p2 coincide in pixels.
bool farVector(const QPoint &p1, const QPoint &p2, QPoint *u)
{
    // Worked in doubles: from (0, 0) to (3, 4) the length is 5, giving u = (6000, 8000).
    const double dx = double(p2.x()) - p1.x();
    const double dy = double(p2.y()) - p1.y();
    if (dx == 0 && dy == 0)
        return false;
    const double length = std::hypot(dx, dy);
    if (length < 0.1)
        return false;
    *u = QPoint(int(std::floor(dx * 10000.0 / length + 0.5)), int(std::floor(dy * 10000.0 / length + 0.5)));
    return true;
}

} // namespace

int ChannelLineObj::anchorRefs(AnchorRef *out)
{
    // The caller's array needs room for three entries. They point into this object, so writes
    // through them move the channel.
    out[0] = {&time1, &price1, &originTime1, &originPrice1};
    out[1] = {&time2, &price2, &originTime2, &originPrice2};
    out[2] = {&time3, &price3, &originTime3, &originPrice3};
    return 3;
}

void ChannelLineObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || chart->barCount() < 1 || !isSet(time1) || !isSet(time2))
        return;
    if (!timeInView(chart, time1) || !timeInView(chart, time2))
        return;
    const bool hasP3 = isSet(time3);
    if (hasP3 && !timeInView(chart, time3))
        return;
    const QPoint p1 = pixelAt(chart, time1, price1);
    const QPoint p2 = pixelAt(chart, time2, price2);
    // The empty point is a placeholder; each later use of p3 is guarded by hasP3.
    const QPoint p3 = hasP3 ? pixelAt(chart, time3, price3) : QPoint();
    // Saved after the early returns, so each save meets its restore.
    painter->save();
    painter->setPen(linePen());
    QPoint u;
    if (farVector(p1, p2, &u)) {
        painter->drawLine(p1, p1 + u);
        if (hasP3)
            painter->drawLine(p3 - u, p3 + u);
    }
    if (selected) {
        drawHandle(painter, p1);
        drawHandle(painter, p2);
        if (hasP3)
            drawHandle(painter, p3);
    }
    painter->restore();
}

QJsonObject ChannelLineObj::toJson() const
{
    return anchoredJson(QStringLiteral("channel"), LinePenKeys);
}

void ChannelLineObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readAnchors(json, chart);
    // Uses the key set toJson writes with; change both together.
    readLook(json, LinePenKeys);
}

bool ChannelLineObj::hittable(const KChartWidget *chart) const
{
    return chart && chart->barCount() >= 1 && isSet(time1) && isSet(time2) && isSet(time3)
        && timeInView(chart, time1) && timeInView(chart, time2) && timeInView(chart, time3);
}

bool ChannelLineObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    if (!hittable(chart))
        return false;
    const QPoint p1 = pixelAt(chart, time1, price1);
    const QPoint p2 = pixelAt(chart, time2, price2);
    const QPoint p3 = pixelAt(chart, time3, price3);
    // With p1 (10, 20), p2 (50, 40) and p3 (10, 60), p4 is (50, 80). Clicks on the drawn lines far
    // beyond these segments miss.
    const QPoint p4 = p3 + (p2 - p1);
    return distanceToSegment(pos.x(), pos.y(), p1.x(), p1.y(), p2.x(), p2.y()) < 5
        || distanceToSegment(pos.x(), pos.y(), p3.x(), p3.y(), p4.x(), p4.y()) < 5
        || manhattanDistance(pos, p1) < 5 || manhattanDistance(pos, p2) < 5 || manhattanDistance(pos, p3) < 5;
}

int ChannelLineObj::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    if (!hittable(chart))
        return HandleNone;
    // Points go before the body because hitTest accepts them too; where handles overlap, the
    // lowest number wins.
    if (manhattanDistance(pos, pixelAt(chart, time1, price1)) < 5)
        return HandlePoint1;
    if (manhattanDistance(pos, pixelAt(chart, time2, price2)) < 5)
        return HandlePoint2;
    if (manhattanDistance(pos, pixelAt(chart, time3, price3)) < 5)
        return HandlePoint3;
    return hitTest(pos, chart) ? HandleBody : HandleNone;
}
