#pragma once

// A real chart for the drawing-object tests: 800 x 400, linear scale, day
// bars that all span the same low and high, so the price range is known.

#include "chartfixtures.h"
#include "kchartwidget.h"
#include "scriptedprompts.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <utility>

namespace DrawFixtures {

inline KLineList spanBars(int n, double low, double high)
{
    KLineList bars = ChartFixtures::dayBars(n);
    for (auto &b : bars) {
        b.low = float(low);
        b.high = float(high);
        b.open = float(low);
        b.close = float(high);
    }
    return bars;
}

struct Chart
{
    std::unique_ptr<KChartWidget> widget;

    explicit Chart(int bars = 50, double low = 0.5, double high = 20.0)
        : widget(new KChartWidget)
    {
        widget->resize(800, 400);
        widget->setPriceScaleMode(0);
        widget->setBars(spanBars(bars, low, high));
    }
    KChartWidget *get() const { return widget.get(); }
    qint64 key(int index) const { return widget->indexToTime(index); }
    // The pixel an anchor on bar index at price lands on.
    QPoint at(int index, double price) const
    {
        return QPoint(widget->timeToX(key(index)), int(widget->priceToY(price)));
    }
    int y(double price) const { return int(widget->priceToY(price)); }
    QImage blank() const
    {
        QImage image(widget->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        return image;
    }
};

// Pixels of row y between x0 and x1 (inclusive) that are not black.
inline int litInRow(const QImage &image, int y, int x0, int x1)
{
    if (y < 0 || y >= image.height())
        return 0;
    int n = 0;
    for (int x = std::max(0, std::min(x0, x1)); x <= std::min(image.width() - 1, std::max(x0, x1)); ++x)
        n += image.pixel(x, y) != qRgb(0, 0, 0);
    return n;
}

} // namespace DrawFixtures
