#pragma once

#include "drawobject.h"

#include <QFont>

// A line of text whose baseline starts at a bar and a price. It is drawn with
// a plain pen of its colour; the base pen width and style play no part and
// are not saved. It has no point handles: the whole text is its body.
class TextObj : public DrawObject
{
public:
    int type() const override { return DrawText; }
    // Drawn when its time is set, in textFont(painter's font).
    void draw(QPainter *painter, const KChartWidget *chart) const override;
    // "fontFamily" only when set, "fontSize" only when positive.
    QJsonObject toJson() const override;
    void fromJson(const QJsonObject &json, const KChartWidget *chart) override;
    // Inside the text's bounding rectangle, edges included, measured in
    // textFont(chart's font). An empty text is never hit.
    bool hitTest(const QPoint &pos, const KChartWidget *chart) const override;
    void moveBy(int dIndex, double dPrice, const KChartWidget *chart) override;
    void beginDrag() override;
    void dragMove(int dIndex, double dPrice, const KChartWidget *chart) override;
    void dragMoveLog(int dIndex, double ratio, const KChartWidget *chart) override;

    // base with the object's family (when not empty) and point size (when
    // positive).
    QFont textFont(const QFont &base) const;

    // A stored size as the text dialog offers sizes: 0 or less (the base
    // font's size) stays, the rest is held to 6..72. A hand-edited size of
    // thousands of points would cover the chart with one text, which would
    // then take every press and every right click.
    static constexpr int MinFontSize = 6;
    static constexpr int MaxFontSize = 72;
    static int checkedFontSize(int size);

    qint64 time = 0;
    double price = 0;
    QString text;
    QString fontFamily;
    int fontSize = 12;
    qint64 originTime = 0;
    double originPrice = 0;

private:
    // The text's bounding rectangle at its anchor, in font.
    QRect textRect(const KChartWidget *chart, const QFont &font) const;
};
