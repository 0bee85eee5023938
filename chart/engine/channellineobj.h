#pragma once

#include "drawobject.h"

// A channel: a ray from p1 through p2, and a line parallel to it through p3
// running both ways. It is drawn and hit only while its points are in view
// (p3 only when set). The pen goes to JSON as "lineWidth" and "penStyle".
class ChannelLineObj : public DrawObject
{
public:
    int type() const override { return DrawChannelLine; }
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    QJsonObject toJson() const override;
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    // A fixed 5 pixels, whatever the width, from the segment p1-p2, the
    // segment from p3 along p2 - p1, or any of the three points.
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    int hitHandle(const QPoint &pos, const KChartWidget *chart) const override;

    qint64 time1 = 0;
    double price1 = 0;
    qint64 time2 = 0;
    double price2 = 0;
    qint64 time3 = 0;
    double price3 = 0;
    qint64 originTime1 = 0;
    double originPrice1 = 0;
    qint64 originTime2 = 0;
    double originPrice2 = 0;
    qint64 originTime3 = 0;
    double originPrice3 = 0;

protected:
    int anchorRefs(AnchorRef *out) override;

private:
    // All three points set and in view, on a chart with bars.
    bool hittable(const KChartWidget *chart) const;
};
