/*
 * A drawing with one anchor point that shows a ladder of horizontal price lines, each the anchor's
 * price times a ladder ratio. The lines run from the anchor's x to the plot's right edge, and
 * drawing and hit testing derive their heights the same way, so a click matches what is seen.
 * Nothing is drawn or hit until the anchor time is set.
 */
#include "doublelineobj.h"

#include "drawgeometry.h"
#include "drawlevels.h"
#include "kchartwidget.h"

#include <QPainter>

#include <cmath>

int DoubleLineObj::anchorRefs(AnchorRef *out)
{
    // Hands out pointers into this object, so writes through them move the drawing and they must
    // not outlive it.
    out[0] = {&time1, &price1, &originTime1, &originPrice1};
    return 1;
}

void DoubleLineObj::draw(QPainter *painter, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1))
        return;
    const int x = chart->timeToX(time1);
    const int xRight = chart->width() - chart->marginRight();
    painter->save();
    QFont font = painter->font();
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(linePen());
    for (int i = 0; i < LadderLevelCount; ++i) {
        const double price = ladderRatio(i) * price1;
        const std::optional<int> y = levelLineY(chart, price, false);
        // A level may have no y at all; those over 50 pixels outside the widget are skipped too.
        if (!y || *y < -50 || *y > chart->height() + 50)
            continue;
        painter->drawLine(x, *y, xRight, *y);
        painter->drawText(QPoint(x + 5, *y - 5),
                          QStringLiteral("%1: %2").arg(ladderName(i), KChartWidget::priceText(price)));
    }
    if (selected)
        drawHandle(painter, pixelAt(chart, time1, price1));
    painter->restore();
}

QJsonObject DoubleLineObj::toJson() const
{
    return anchoredJson(QStringLiteral("doubleline"), LinePenKeys);
}

void DoubleLineObj::fromJson(const QJsonObject &json, const KChartWidget *chart)
{
    readAnchors(json, chart);
    readLook(json, LinePenKeys);
}

bool DoubleLineObj::hitTest(const QPoint &pos, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1))
        return false;
    const QPoint base = pixelAt(chart, time1, price1);
    // The lines start at the anchor, so nothing left of it counts.
    if (pos.x() < base.x())
        return false;
    for (int i = 0; i < LadderLevelCount; ++i) {
        const std::optional<int> y = levelLineY(chart, ladderRatio(i) * price1, false);
        if (y && std::abs(pos.y() - *y) < 5)
            return true;
    }
    return manhattanDistance(pos, base) < 5;
}

int DoubleLineObj::hitHandle(const QPoint &pos, const KChartWidget *chart) const
{
    if (!chart || !isSet(time1))
        return HandleNone;
    // Tested before the body, since hitTest also accepts points near the anchor and would report
    // HandleBody. It also catches the handle's left half, which hitTest rejects.
    if (manhattanDistance(pos, pixelAt(chart, time1, price1)) < 5)
        return HandlePoint1;
    return hitTest(pos, chart) ? HandleBody : HandleNone;
}
