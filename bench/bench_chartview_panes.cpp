// What a chart view costs to paint with its indicator panes and time axis,
// and what each pane's indicator costs to compute over a long history.

#include "bench.h"
#include "chartbenchdata.h"

#include "chartindicatorcontroller.h"
#include "chartservice.h"
#include "chartview.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"
#include "subchartindicators.h"
#include "subchartwidget.h"

#include <QImage>
#include <QSplitter>
#include <QWidget>

#include <memory>

namespace {

QString note(const Bench::Timing &t)
{
    return QStringLiteral("median of 31; fastest %1 ms").arg(t.fastest, 0, 'f', 3);
}

// One full frame of a 1920 x 1080 view with every bar loaded in view: the
// candles, a volume and a MACD pane, the time axis and the strips.
Bench::Timing viewFrame(const KLineList &bars)
{
    auto host = std::make_unique<QWidget>();
    host->resize(1920, 1080);
    ChartService service;
    ChartView *view = service.createView(QStringLiteral("bench_panes"), host.get());
    view->resize(1920, 1080);
    view->setSymbol(QStringLiteral("600519"), QStringLiteral("贵州茅台"));
    view->setHistoryBars(bars);
    ChartIndicatorController *controller = view->indicatorControllerObject();
    controller->setSubCount(2);
    IndicatorInstance volume;
    volume.typeId = QStringLiteral("vol");
    IndicatorInstance macd;
    macd.typeId = QStringLiteral("macd");
    controller->setSubIndicator(1, volume);
    controller->setSubIndicator(2, macd);
    controller->rebuildMainIndicators();
    for (QSplitter *splitter : view->findChildren<QSplitter *>()) {
        if (splitter->indexOf(view->chartWidget()) >= 0)
            splitter->setSizes({20, 700, 300, 20});
    }
    KChartWidget *chart = view->chartWidget();
    chart->setViewRange(0, bars.size());
    const int crossBar = chart->startIndex() + chart->visibleCount() / 2;
    chart->setCrosshair(crossBar, bars.at(crossBar).close, chart->indexToX(crossBar), 300);

    QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
    return Bench::measure([&] { view->render(&frame); });
}

} // namespace

KELVANE_BENCH("chart.view")
{
    const KLineList history = ChartBenchData::dayBars(5000);
    for (int n : {420, 5000}) {
        const Bench::Timing t = viewFrame(history.mid(history.size() - n));
        Bench::report(QStringLiteral("view frame 1920x1080, chart + vol and MACD panes + time axis, %1 bars in view")
                          .arg(n),
                      t.median, "ms", note(t) + QStringLiteral("; goal %1 ms").arg(n == 420 ? 8 : 30));
    }

    // Float shares that turn over about 1 % a day, so the chips move.
    const QVector<double> shares(history.size(), 5.0e9);
    for (const char *id : {"rsi", "macd", "chip_follow", "main_force_control", "mystery_fund", "short_covering",
                           "tdw_top_bottom"}) {
        const QString typeId = QLatin1String(id);
        const Bench::Timing t = Bench::measure([&] { recomputeIndicator(history, shares, typeId, {}); });
        const bool chips = indicatorReadsFloatShares(typeId);
        Bench::report(QStringLiteral("recomputeIndicator %1 over 5000 bars").arg(typeId), t.median, "ms",
                      note(t) + QStringLiteral("; goal %1 ms").arg(chips ? 5 : 2));
    }
}
