// What one indicator rebuild costs on a long day chart: the common set (two
// moving averages and Bollinger bands) and every main-chart type at once. The
// rebuild recomputes everything from all bars and hands the lists to the chart.

#include "bench.h"
#include "chartbenchdata.h"

#include "chartindicatorcontroller.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"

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
