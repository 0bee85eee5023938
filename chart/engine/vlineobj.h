#pragma once

#include "drawobject.h"

// A vertical line across the whole chart at one bar. Moves go by bars only:
// prices and ratios are ignored.
class VLineObj : public DrawObject
{
public:
    int type() const override { return DrawVLine; }
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    QJsonObject toJson() const override;
    // "time", else the older "idx" through the chart.
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    void moveBy(int dIndex, double dPrice, const KChartWidget *chart) override;
    void setHandlePoint(int handle, qint64 time, double price) override;
    void beginDrag() override;
    void dragMove(int dIndex, double dPrice, const KChartWidget *chart) override;
    void dragMoveLog(int dIndex, double ratio, const KChartWidget *chart) override;

    qint64 time = 0;
    qint64 originTime = 0;
};
