/*
 * Draws, stores, hit-tests and moves a line defined by a single price. The chart is needed to turn
 * that price into a y; the moves work on the price alone. A drag starts with beginDrag, and later
 * steps are measured from the price saved there, not from the previous step.
 */
#include "hlineobj.h"

#include "drawgeometry.h"
#include "kchartwidget.h"

#include <QPainter>

#include <cmath>

void HLineObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    // Its price is its only point: without a finite one it is unset.
    if (!chart || !std::isfinite(price))
        return;
    const int y = toPixel(chart->priceToY(price));
    painter->save();
    painter->setPen(linePen());
    painter->drawLine(0, y, chart->width(), y);
    if (selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QBrush(Qt::yellow, Qt::SolidPattern));
        painter->drawEllipse(QRect(chart->width() / 2, y, 4, 4));
    }
    painter->restore();
}

QJsonObject HLineObj::toJson() const
{
    QJsonObject json{{QStringLiteral("type"), QStringLiteral("hline")}, {QStringLiteral("price"), price}};
    writeLook(json, PlainPenKeys);
    return json;
}

void HLineObj::fromJson(const QJsonObject &json, const KChartWidget *)
{
    // A missing or non-numeric price reads as 0, which still counts as set.
    price = json.value(QLatin1String("price")).toDouble();
    readLook(json, PlainPenKeys);
}

bool HLineObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    if (!chart || !std::isfinite(price))
        return false;
    const int y = toPixel(chart->priceToY(price));
    // Only the vertical distance matters, as the line spans the full width.
    return std::abs(pos.y() - y) < lineTolerance(width);
}

void HLineObj::moveBy(int, double dPrice, const KChartWidget *)
{
    if (!locked)
        price += dPrice;
}

void HLineObj::setHandlePoint(int, qint64, double)
{
}

void HLineObj::beginDrag()
{
    originPrice = price;
}

void HLineObj::dragMove(int, double dPrice, const KChartWidget *)
{
    // The offset is the total since beginDrag: from 10, steps of 0.5 and then 0.7 end at 10.7, not
    // 11.2.
    if (!locked)
        price = originPrice + dPrice;
}

void HLineObj::dragMoveLog(int, double ratio, const KChartWidget *)
{
    // The ratio is also measured from the start: 10 with 1.1 gives 11.
    if (!locked)
        price = originPrice * ratio;
}
