#pragma once

#include "drawobject.h"

// The level ladder: from its point to the plot's right edge, seven labelled
// levels at fixed multiples of its price (see ladderRatio). The pen goes to
// JSON as "lineWidth" and "penStyle".
class DoubleLineObj : public DrawObject
{
public:
    int type() const override { return DrawDoubleLine; }
    // A level more than 50 pixels above or below the widget is left out.
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    QJsonObject toJson() const override;
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    // Right of its point: within 5 pixels of any level's y (off-screen levels
    // included), or a Manhattan distance below 5 from the point.
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    int hitHandle(const QPoint &pos, const KChartWidget *chart) const override;

    qint64 time1 = 0;
    double price1 = 0;
    qint64 originTime1 = 0;
    double originPrice1 = 0;

protected:
    int anchorRefs(AnchorRef *out) override;
};
