// What drawing a Chan analysis answer costs in every indicator rebuild: a
// long day chart with the answer the service gives for it (bis every few
// bars, segments over them, centres and a fractal at every turn).

#include "bench.h"
#include "chartbenchdata.h"

#include "chantheorysettings.h"
#include "chartindicatorcontroller.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

QJsonObject pointAt(const KLineList &bars, int i, const QString &kind)
{
    return QJsonObject{{QStringLiteral("ts"), bars[i].timeKey},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("value"), double(kind.contains(QStringLiteral("顶")) ? bars[i].high
                                                                                              : bars[i].low)}};
}

QJsonObject legOf(const KLineList &bars, int from, int to, bool up)
{
    return QJsonObject{{QStringLiteral("start"), pointAt(bars, from, up ? QStringLiteral("底") : QStringLiteral("顶"))},
                       {QStringLiteral("end"), pointAt(bars, to, up ? QStringLiteral("顶") : QStringLiteral("底"))},
                       {QStringLiteral("direction"), up ? QStringLiteral("向上") : QStringLiteral("向下")}};
}

QJsonArray hubsOf(const KLineList &bars, int count, int span)
{
    QJsonArray hubs;
    const int step = bars.size() / count;
    for (int i = 0; i < count; ++i) {
        const int s = i * step;
        const int e = qMin(s + span, bars.size() - 1);
        hubs.append(QJsonObject{{QStringLiteral("start"), pointAt(bars, s, QStringLiteral("底"))},
                                {QStringLiteral("end"), pointAt(bars, e, QStringLiteral("顶"))},
                                {QStringLiteral("zg"), double(bars[s].high)},
                                {QStringLiteral("zd"), double(bars[s].low)},
                                {QStringLiteral("id"), i + 1}});
    }
    return hubs;
}

// About 800 bis, 100 segments, 60 centres and 1,600 fractals over the bars.
QJsonObject answerFor(const KLineList &bars)
{
    const int n = bars.size();
    QJsonArray bis, segments, fractals;
    const int biStep = n / 800;
    for (int i = 0; i + biStep < n && bis.size() < 800; i += biStep)
        bis.append(legOf(bars, i, i + biStep, (i / biStep) % 2 == 0));
    const int segStep = n / 100;
    for (int i = 0; i + segStep < n && segments.size() < 100; i += segStep)
        segments.append(legOf(bars, i, i + segStep, (i / segStep) % 2 == 0));
    const int fStep = n / 1600;
    for (int i = 0; i < n && fractals.size() < 1600; i += fStep) {
        QJsonObject f = pointAt(bars, i, (i / fStep) % 2 ? QStringLiteral("顶分型") : QStringLiteral("底分型"));
        f.insert(QStringLiteral("strength"), QStringLiteral("2"));
        f.insert(QStringLiteral("macd_match"), (i / fStep) % 3 == 0);
        fractals.append(f);
    }
    return QJsonObject{{QStringLiteral("bis"), bis},
                       {QStringLiteral("segments"), segments},
                       {QStringLiteral("bi_hubs"), hubsOf(bars, 50, 40)},
                       {QStringLiteral("segment_hubs"), hubsOf(bars, 10, 200)},
                       {QStringLiteral("fractals"), fractals}};
}

} // namespace

namespace {

struct Run
{
    Bench::Timing timing;
    int records = 0;
};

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
    return run;
}

} // namespace

KELVANE_BENCH("chart.chan")
{
    const KLineList bars = ChartBenchData::dayBars(5000);
    const QJsonObject answer = answerFor(bars);
    Run run = timeBuild(answer, bars);
    Bench::report(QStringLiteral("buildChanApiOverlays, 5000 day bars, 800 bis, 100 segments, 60 centres, "
                                 "1600 fractals (%1 records)")
                      .arg(run.records),
                  run.timing.median, "ms",
                  QStringLiteral("median of 31; fastest %1 ms; goal <= 5 ms").arg(run.timing.fastest, 0, 'f', 3));

    // The same answer without the records that each carry per-bar series
    // (segments and centres): what placing the points costs by itself.
    QJsonObject light = answer;
    light.remove(QStringLiteral("segments"));
    light.remove(QStringLiteral("bi_hubs"));
    light.remove(QStringLiteral("segment_hubs"));
    run = timeBuild(light, bars);
    Bench::report(QStringLiteral("buildChanApiOverlays, the same bis and fractals only (%1 records)").arg(run.records),
                  run.timing.median, "ms", QStringLiteral("median of 31; fastest %1 ms").arg(run.timing.fastest, 0, 'f', 3));
}
