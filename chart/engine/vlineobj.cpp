/*
 * Draws a full-height line at one time and moves it by whole bars. The x position is asked of the
 * chart at each draw and hit test, so the line follows the view. beginDrag stores the time that
 * both drag methods count from.
 */
#include "vlineobj.h"

#include "drawgeometry.h"
#include "kchartwidget.h"

#include <QPainter>

#include <cmath>

void VLineObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !isSet(time))
        return;
    const int x = chart->timeToX(time);
    painter->save();
    painter->setPen(linePen());
    painter->drawLine(x, 0, x, chart->height());
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::yellow, Qt::SolidPattern));
        painter->drawEllipse(QRect(x, chart->height() / 2, 4, 4));
    }
    painter->restore();
}

QJsonObject VLineObj::toJson() const
{
    QJsonObject json{{QStringLiteral("type"), QStringLiteral("vline")}};
    writeTime(json, QStringLiteral("time"), time);
    writeLook(json, PlainPenKeys);
    return json;
}

void VLineObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readTime(json, QStringLiteral("time"), QStringLiteral("idx"), chart, &time);
    readLook(json, PlainPenKeys);
}

bool VLineObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    if (!chart || !isSet(time))
        return false;
    // Height plays no part, and the bound itself is a miss: with a tolerance of 5, a press 4
    // pixels away hits and one 5 pixels away does not.
    return std::abs(pos.x() - chart->timeToX(time)) < lineTolerance(width);
}

void VLineObj::moveBy(int dIndex, double, const KChartWidget *chart)
{
    if (locked || !chart || !isSet(time))
        return;
    time = shiftTime(chart, time, dIndex);
}

// Does nothing, so a handle drag cannot change the line; moveBy and the drag methods shift its
// time.
void VLineObj::setHandlePoint(int, qint64, double)
{
}

void VLineObj::beginDrag()
{
    originTime = time;
}

void VLineObj::dragMove(int dIndex, double, const KChartWidget *chart)
{
    if (locked || !chart || !isSet(originTime))
        return;
    time = shiftTime(chart, originTime, dIndex);
}

void VLineObj::dragMoveLog(int dIndex, double, const KChartWidget *chart)
{
    // The 0 is a filler: dragMove ignores its price argument.
    dragMove(dIndex, 0, chart);
}
