// Paint time of one full chart frame at 1920 x 1080, with every overlay on and
// with the candles alone. The cost should follow the bars in view, not the
// bars loaded, and once bars are narrower than a pixel, the plot's width.

#include "bench.h"
#include "chartbenchdata.h"

#include "kchartwidget.h"
#include "indicatorseries.h"
#include "overlaypainter.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The newest bars of one long series, so every case shows the same bars in view.
const KLineList &history()
{
    static const KLineList bars = ChartBenchData::dayBars(100000);
    return bars;
}

Bench::Timing paintTime(int loaded, int inView, bool overlays)
{
    const KLineList bars = history().mid(history().size() - loaded);
    KChartWidget chart;
    chart.resize(1920, 1080);
    chart.setProperty("xPeriodId", 5);
    chart.setProperty("xRealtimeRequestMode", true);
    chart.setBars(bars);
    if (overlays)
        ChartBenchData::applyAllOverlays(&chart, bars);
    chart.setViewRange(loaded - inView, inView);
    const int crossBar = chart.startIndex() + chart.visibleCount() / 2;
    chart.setCrosshair(crossBar, bars.at(crossBar).close, chart.indexToX(crossBar), 540);

    QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);
    return Bench::measure([&] { chart.render(&frame); });
}

// The frames of a user zooming a minute chart out from the latest 420 bars to
// its whole history, scrolling back across it 20,000 bars wide, and zooming in
// again at its start: each frame a new window and a full paint.
QVector<QPair<int, int>> scrollPath(int n)
{
    QVector<QPair<int, int>> windows; // start, count
    const int steps = 24;
    for (int k = 0; k <= steps; ++k) {
        const int count = int(std::lround(420.0 * std::pow(double(n) / 420.0, double(k) / steps)));
        windows.append({n - count, count});
    }
    const int wide = std::min(n, 20000);
    for (int start = n - wide; start >= 0; start -= n / 50)
        windows.append({start, wide});
    for (int k = steps; k >= 0; --k) {
        const int count = int(std::lround(420.0 * std::pow(double(wide) / 420.0, double(k) / steps)));
        windows.append({0, count});
    }
    return windows;
}

} // namespace

KELVANE_BENCH("chart.paint")
{
    const struct
    {
        int loaded;
        int inView;
    } cases[] = {{420, 420}, {5000, 5000}, {100000, 420}, {100000, 5000}, {50000, 50000}};
    for (bool overlays : {true, false}) {
        for (const auto &c : cases) {
            const Bench::Timing t = paintTime(c.loaded, c.inView, overlays);
            // Overlays: 3 ms at 420 bars in view, 6 at 5,000, 20 at 50,000;
            // the candles alone within 10 ms at any width.
            QString goal;
            if (overlays)
                goal = QStringLiteral("; goal <= %1 ms").arg(c.inView <= 420 ? 3 : (c.inView <= 5000 ? 6 : 20));
            else if (c.inView >= 50000)
                goal = QStringLiteral("; goal <= 10 ms");
            Bench::report(QStringLiteral("chart paint 1920x1080, %1 bars loaded, %2 in view, %3")
                              .arg(c.loaded)
                              .arg(c.inView)
                              .arg(overlays ? QStringLiteral("every overlay") : QStringLiteral("candles only")),
                          t.median, "ms",
                          QStringLiteral("median of %1 frames; fastest %2 ms; log scale%3")
                              .arg(Bench::runs())
                              .arg(t.fastest, 0, 'f', 3)
                              .arg(goal));
        }
    }
}

KELVANE_BENCH("chart.scroll")
{
    const int n = 100000;
    const KLineList bars = ChartBenchData::minuteBars(n);
    KChartWidget chart;
    chart.resize(1920, 1080);
    chart.setProperty("xPeriodId", 0);
    chart.setProperty("xRealtimeRequestMode", true);
    chart.setBars(bars);
    ChartBenchData::applyAllOverlays(&chart, bars);
    QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);

    const QVector<QPair<int, int>> path = scrollPath(n);
    std::vector<double> times;
    double firstFrame = 0; // builds the series' column pyramids
    QElapsedTimer timer;
    const int passes = 1 + std::max(1, Bench::runs() / 15); // the first warms up
    for (int pass = 0; pass < passes; ++pass) {
        for (const auto &w : path) {
            timer.start();
            chart.setViewRange(w.first, w.second);
            chart.render(&frame);
            if (pass > 0)
                times.push_back(double(timer.nsecsElapsed()) / 1e6);
            else if (&w == &path.first())
                firstFrame = double(timer.nsecsElapsed()) / 1e6;
        }
    }
    std::sort(times.begin(), times.end());
    Bench::report(QStringLiteral("100000 one-minute bars, every overlay, zoom out, scroll and zoom in: slowest frame"),
                  times.back(), "ms",
                  QStringLiteral("%1 frames; median %2 ms; 95th percentile %3 ms; goal: no frame above 20 ms")
                      .arg(times.size())
                      .arg(times.at(times.size() / 2), 0, 'f', 3)
                      .arg(times.at(times.size() * 95 / 100), 0, 'f', 3));
    Bench::report(QStringLiteral("the same, first frame after the overlays are set"), firstFrame, "ms");
    // The slowest frame of the path, on its own: the whole history in view.
    const Bench::Timing whole = Bench::measure([&] {
        chart.setViewRange(0, n);
        chart.render(&frame);
    });
    Bench::report(QStringLiteral("the same, whole history in view, one frame"), whole.median, "ms",
                  QStringLiteral("median of %1; fastest %2 ms").arg(Bench::runs()).arg(whole.fastest, 0, 'f', 3));
    Bench::report(QStringLiteral("the same, column pyramids of the series drawn"),
                  double(chart.seriesPyramidBytes()) / 1024.0, "KiB",
                  QStringLiteral("%1 built over the run").arg(chart.seriesPyramidBuilds()));
}

// One translucent two-colour fill between two averages over the plot, on its
// own: drawn as runs of pixels per column (as the chart draws it) and as one
// polygon per piece, the way it was drawn before.
KELVANE_BENCH("chart.fill")
{
    const KLineList &bars = history();
    for (int n : {5000, 50000}) {
        const KLineList shown = bars.mid(bars.size() - n);
        OverlayBand band;
        band.upper = smaOfCloses(shown, 5);
        band.lower = smaOfCloses(shown, 20);
        for (int i = 0; i < n; ++i)
            band.states << (band.upper.at(i) >= band.lower.at(i) ? 1 : -1);
        band.colorPositive = QColor(255, 80, 80, 60);
        band.colorNegative = QColor(80, 200, 80, 60);
        double high = 0, low = 1e300;
        for (const ChartShow::KLineData &bar : shown) {
            high = std::max(high, double(bar.high));
            low = std::min(low, double(bar.low));
        }
        const ChartXMap xs(10, 1880, 0, n);
        const PriceAxisMap ys(high, low, 1000, 20, true);
        QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        for (bool pixels : {true, false}) {
            QPainter p(&frame);
            const Bench::Timing t = Bench::measure([&] { drawBandFill(p, band, 0, n, xs, ys, true, pixels); });
            Bench::report(QStringLiteral("band fill 1920x1080, %1 bars in view, %2")
                              .arg(n)
                              .arg(pixels ? QStringLiteral("runs of pixels") : QStringLiteral("polygons")),
                          t.median, "ms",
                          QStringLiteral("median of %1; fastest %2 ms").arg(Bench::runs()).arg(t.fastest, 0, 'f', 3));
        }
    }
}
