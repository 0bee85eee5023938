// Paint time of one full chart frame at 1920 x 1080, with every overlay on and
// with the candles alone. The cost should follow the bars in view, not the
// bars loaded, and once bars are narrower than a pixel, the plot's width.

#include "bench.h"
#include "chartbenchdata.h"

#include "kchartwidget.h"

#include <QImage>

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
            Bench::report(QStringLiteral("chart paint 1920x1080, %1 bars loaded, %2 in view, %3")
                              .arg(c.loaded)
                              .arg(c.inView)
                              .arg(overlays ? QStringLiteral("every overlay") : QStringLiteral("candles only")),
                          t.median, "ms",
                          QStringLiteral("median of 31 frames; fastest %1 ms; log scale").arg(t.fastest, 0, 'f', 3));
        }
    }
}
