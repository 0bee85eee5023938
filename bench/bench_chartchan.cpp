// What drawing a Chan analysis answer costs in every indicator rebuild: a
// long day chart with the answer the service gives for it (bis every few
// bars, segments over them, centres and a fractal at every turn), and the
// memory its records hold until the next rebuild.

#include "bench.h"
#include "chartbenchdata.h"

#include "chantheorysettings.h"
#include "chartindicatorcontroller.h"

#include <QSet>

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
