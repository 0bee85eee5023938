// What drawing a Chan analysis answer costs in every indicator rebuild: a
// long day chart with the answer the service gives for it (bis every few
// bars, segments over them, centres and a fractal at every turn), and the
// memory its records hold until the next rebuild.

#include "bench.h"
#include "chartbenchdata.h"

#include "chantheorysettings.h"
#include "chartindicatorcontroller.h"
#include "kchartwidget.h"

#include <QImage>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

struct Run
{
    Bench::Timing timing;
    int records = 0;
    qint64 bytes = 0;
};

// Heap bytes of the records' per-bar and per-point vectors, each shared
// block counted once.
qint64 recordBytes(const QVector<OverlayLine> &lines, const QVector<OverlayBand> &bands)
{
    QSet<const void *> seen;
    qint64 bytes = 0;
    auto add = [&](const auto &v) {
        if (!v.isEmpty() && !seen.contains(v.constData())) {
            seen.insert(v.constData());
            bytes += qint64(v.size()) * qint64(sizeof(v.at(0)));
        }
    };
    for (const OverlayLine &l : lines) {
        add(l.values);
        add(l.legs);
    }
    for (const OverlayBand &b : bands) {
        add(b.upper);
        add(b.lower);
        add(b.states);
    }
    return bytes;
}

Run timeBuild(const QJsonObject &answer, const KLineList &bars)
{
    const ChanTheoryStyle s;
    Run run;
    // As in a rebuild, the chart holds the lists of the previous one until
    // the new ones replace them.
    QVector<OverlayLine> heldLines;
    QVector<OverlayBand> heldBands;
    QVector<OverlayLabel> heldLabels;
    run.timing = Bench::measure([&] {
        QVector<OverlayLine> lines;
        QVector<OverlayBand> bands;
        QVector<OverlayLabel> labels;
        ChartIndicatorController::buildChanApiOverlays(
            answer, bars, Qt::black, true, true, true, true, true, s.fractalTopTextColor, s.fractalBottomTextColor,
            s.biColor, s.biWidth, s.biPenStyle, s.segmentUpColor, s.segmentDownColor, s.segmentWidth,
            s.segmentPenStyle, s.biHubColor, s.segmentHubColor, lines, bands, labels);
        run.records = lines.size() + bands.size() + labels.size();
        heldLines = lines;
        heldBands = bands;
        heldLabels = labels;
    });
    run.bytes = recordBytes(heldLines, heldBands);
    return run;
}

} // namespace

KELVANE_BENCH("chart.chan")
{
    const KLineList bars = ChartBenchData::dayBars(5000);
    const QJsonObject answer = ChartBenchData::chanAnswer(bars);
    Run run = timeBuild(answer, bars);
    Bench::report(QStringLiteral("buildChanApiOverlays, 5000 day bars, 800 bis, 100 segments, 60 centres, "
                                 "1600 fractals (%1 records)")
                      .arg(run.records),
                  run.timing.median, "ms",
                  QStringLiteral("median of %1; fastest %2 ms; goal <= 2 ms")
                      .arg(Bench::runs())
                      .arg(run.timing.fastest, 0, 'f', 3));
    Bench::report(QStringLiteral("buildChanApiOverlays, the same answer: line and box data held"),
                  double(run.bytes) / 1024.0, "KiB",
                  QStringLiteral("goal: in proportion to bis, segments and centres, not bars x records"));

    // The same answer without the records that each span many bars (segments
    // and centres): what placing the points costs by itself.
    QJsonObject light = answer;
    light.remove(QStringLiteral("segments"));
    light.remove(QStringLiteral("bi_hubs"));
    light.remove(QStringLiteral("segment_hubs"));
    run = timeBuild(light, bars);
    Bench::report(QStringLiteral("buildChanApiOverlays, the same bis and fractals only (%1 records)").arg(run.records),
                  run.timing.median, "ms",
                  QStringLiteral("median of %1; fastest %2 ms").arg(Bench::runs()).arg(run.timing.fastest, 0, 'f', 3));
}

// One paint of a 400-day chart under a Chan answer at its bound: as many
// centres of each kind as the bars it was asked about, each as wide and as
// tall as the chart (the most any answer that is not refused can cost), and
// the answer of a real analysis of those bars for comparison.
KELVANE_BENCH("chart.chanbound")
{
    const KLineList bars = ChartBenchData::dayBars(400);
    const auto widest = [&](int count) {
        double high = 0, low = 1e9;
        for (const ChartShow::KLineData &b : bars) {
            high = std::max(high, double(b.high));
            low = std::min(low, double(b.low));
        }
        QJsonArray hubs;
        for (int i = 0; i < count; ++i)
            hubs.append(QJsonObject{{QStringLiteral("start"), QJsonObject{{QStringLiteral("ts"), bars.first().timeKey}}},
                                    {QStringLiteral("end"), QJsonObject{{QStringLiteral("ts"), bars.last().timeKey}}},
                                    {QStringLiteral("zg"), high},
                                    {QStringLiteral("zd"), low}});
        return QJsonObject{{QStringLiteral("bi_hubs"), hubs}, {QStringLiteral("segment_hubs"), hubs}};
    };
    const struct
    {
        QString what;
        QJsonObject answer;
    } cases[] = {{QStringLiteral("30 centres of each kind over the whole chart"), widest(30)},
                 {QStringLiteral("400 centres of each kind over the whole chart (the bound)"), widest(400)}};
    const ChanTheoryStyle s;
    for (const auto &c : cases) {
        KChartWidget chart;
        chart.resize(1920, 1080);
        chart.setProperty("xPeriodId", 5);
        chart.setBars(bars);
        QVector<OverlayLine> lines;
        QVector<OverlayBand> bands;
        QVector<OverlayLabel> labels;
        ChartIndicatorController::buildChanApiOverlays(
            c.answer, bars, Qt::black, true, true, true, true, true, s.fractalTopTextColor, s.fractalBottomTextColor,
            s.biColor, s.biWidth, s.biPenStyle, s.segmentUpColor, s.segmentDownColor, s.segmentWidth,
            s.segmentPenStyle, s.biHubColor, s.segmentHubColor, lines, bands, labels);
        chart.setWaveLines(lines);
        chart.setOverlayBoxes(bands);
        chart.setTextLabels(labels);
        chart.setViewRange(0, bars.size());
        QImage frame(chart.size(), QImage::Format_ARGB32_Premultiplied);
        const Bench::Timing t = Bench::measure([&] { chart.render(&frame); }, 5, 1);
        Bench::report(QStringLiteral("chart paint 1920x1080, 400 day bars, ") + c.what, t.median, "ms",
                      QStringLiteral("median of 5; fastest %1 ms").arg(t.fastest, 0, 'f', 3));
    }
}
