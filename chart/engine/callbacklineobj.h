#pragma once

#include "drawobject.h"

// The callback line: a segment from a high to a low (either order) with the
// levels C1 to C3 below the high (see callbackLevels), and two dotted
// connectors from the high to C3.
class CallbackLineObj : public DrawObject
{
public:
    int type() const override { return DrawCallbackLine; }
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    QJsonObject toJson() const override;
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    // The segment p1-p2 only; levels and connectors are never hit.
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    // Point handles (Manhattan distance < 10) before the segment.
    int hitHandle(const QPoint &pos, const KChartWidget *chart) const override;

    qint64 time1 = 0;
    double price1 = 0;
    qint64 time2 = 0;
    double price2 = 0;
    qint64 originTime1 = 0;
    double originPrice1 = 0;
    qint64 originTime2 = 0;
    double originPrice2 = 0;

protected:
    int anchorRefs(AnchorRef *out) override;
};
