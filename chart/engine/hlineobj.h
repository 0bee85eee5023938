#pragma once

#include "drawobject.h"

// A horizontal line across the whole chart at one price. It has no time:
// price 0 is drawn at the y of 0, and only a price that is not finite (from
// a stored drawing) leaves it unset, neither drawn nor hit. Its moves need
// no chart.
class HLineObj : public DrawObject
{
public:
    int type() const override { return DrawHLine; }
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    QJsonObject toJson() const override;
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    void moveBy(int dIndex, double dPrice, const KChartWidget *chart) override;
    void setHandlePoint(int handle, qint64 time, double price) override;
    void beginDrag() override;
    void dragMove(int dIndex, double dPrice, const KChartWidget *chart) override;
    void dragMoveLog(int dIndex, double ratio, const KChartWidget *chart) override;

    double price = 0;
    double originPrice = 0;
};
