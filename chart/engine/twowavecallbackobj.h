#pragma once

#include "drawobject.h"

// The two-wave callback: segments p1-p2-p3 and the levels D1 to D3 from the
// second point (see twoWaveLevels), drawn from p3, with two dashed connectors
// from p3 to D3. Level rows are clamped to 10000 pixels around the widget.
class TwoWaveCallbackObj : public DrawObject
{
public:
    int type() const override { return DrawTwoWaveCallback; }
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    QJsonObject toJson() const override;
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    // The segments p1-p2 and p2-p3 only; levels and connectors are never hit.
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    // Point handles (Manhattan distance < 10) before the segments.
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
    bool allSet() const { return isSet(time1) && isSet(time2) && isSet(time3); }
};
