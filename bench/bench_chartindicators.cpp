// What one indicator rebuild costs on a long day chart: the common set (two
// moving averages and Bollinger bands) and every main-chart type at once. The
// rebuild recomputes everything from all bars and hands the lists to the chart.

#include "bench.h"
#include "chartbenchdata.h"

#include "chartindicatorcontroller.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"

#include <QImage>
#include <QJsonObject>

namespace {

IndicatorInstance instanceOf(const QString &typeId, const QJsonObject &params = {})
{
    IndicatorInstance v;
    v.typeId = typeId;
    v.instanceId = makeInstanceId(typeId);
    v.params = params;
    return v;
}

Bench::Timing rebuildTime(const KLineList &bars, const QVector<IndicatorInstance> &main)
{
    KChartWidget chart;
    chart.resize(1920, 1080);
    chart.setProperty("xPeriodId", 5);
    chart.setBars(bars);
    ChartIndicatorController controller(QStringLiteral("bench_indicators"), &chart);
    controller.setShareCounts(QVector<double>(bars.size(), 1e9).toList());
    controller.setMainInstances(main);
    return Bench::measure([&] { controller.rebuildMainIndicators(); });
}

} // namespace

KELVANE_BENCH("chart.indicators")
{
    const KLineList bars = ChartBenchData::dayBars(5000);

    const QVector<IndicatorInstance> common{instanceOf(IndicatorType::Ma, {{"period", 5}}),
                                            instanceOf(IndicatorType::Ma, {{"period", 20}}),
                                            instanceOf(IndicatorType::Boll)};
    Bench::Timing t = rebuildTime(bars, common);
    Bench::report(QStringLiteral("rebuildMainIndicators, 5000 day bars, two ma and one boll"), t.median, "ms",
                  QStringLiteral("median of 31; fastest %1 ms; goal <= 2 ms").arg(t.fastest, 0, 'f', 3));

    QVector<IndicatorInstance> every;
    for (const QString &typeId : mainIndicatorTypeIds())
        every.append(instanceOf(typeId));
    t = rebuildTime(bars, every);
    Bench::report(QStringLiteral("rebuildMainIndicators, 5000 day bars, every main type"), t.median, "ms",
                  QStringLiteral("median of 31; fastest %1 ms; goal <= 10 ms").arg(t.fastest, 0, 'f', 3));
}

// A line width as stored (read the way a row of indicators.db or a template
// file is read): one redraw of a zoomed-out chart, 4,000 bars in 900 x 600,
// with an average drawn that wide. A width of 100000 reads as the widest the
// dialogs offer, so it costs what 10 costs.
KELVANE_BENCH("chart.storedwidth")
{
    const KLineList bars = ChartBenchData::dayBars(4000);
    for (int width : {10, 100000}) {
        KChartWidget chart;
        chart.resize(900, 600);
        chart.setProperty("xPeriodId", 5);
        chart.setBars(bars);
        chart.setViewRange(0, bars.size());
        ChartIndicatorController controller(QStringLiteral("bench_storedwidth"), &chart);
        const QJsonObject stored{{"typeId", "ma"},
                                 {"style", QJsonObject{{"color", "#ffb20c"}, {"width", width}}}};
        controller.setMainInstances({indicatorInstanceFromJson(stored)});
        controller.rebuildMainIndicators();
        QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);
        const Bench::Timing t = Bench::measure([&] { chart.render(&frame); });
        Bench::report(QStringLiteral("redraw 900x600, 4000 bars in view, one average of stored width %1").arg(width),
                      t.median, "ms",
                      QStringLiteral("median of %1; fastest %2 ms").arg(Bench::runs()).arg(t.fastest, 0, 'f', 3));
    }
}
