#pragma once

#include "drawobject.h"

// An unfilled rectangle with p1 and p2 as opposite corners. Only a band along
// the outline hits, so a click inside a large box passes through to what lies
// beneath.
class RectObj : public DrawObject
{
public:
    int type() const override { return DrawRect; }
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    QJsonObject toJson() const override;
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    // Inside the outline grown by m = width / 2 + 5 and not inside the
    // outline shrunk by m.
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    // On the band only: a corner handle (Manhattan distance < 10), else the body.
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
