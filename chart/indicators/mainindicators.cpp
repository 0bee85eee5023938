/*
 * Dispatches the configured main-chart instances to their compute functions through a static table
 * and gathers what they append into one result, then adds the Chan analysis drawings behind them.
 * The table's bar and period limits are checked here before a function runs. A separate lookup
 * picks the indicator of a sub pane and falls back to volume.
 */
#include "mainindicators.h"

#include "chanlocal.h"
#include "chartindicatorcontroller.h"
#include "movingaverageoverlays.h"
#include "period.h"
#include "turnmarkoverlays.h"
#include "waveoverlays.h"

const QVector<MainIndicatorType> &mainIndicatorTypes()
{
    using namespace IndicatorType;
    static const QVector<MainIndicatorType> types = {
        {Ma, 0, false, &computeMa},
        {Boll, 0, false, &computeBoll},
        {TarrowTopBottom, 0, false, &computeTarrowTopBottom},
        {TarrowStructureBand, 0, false, &computeTarrowStructureBand},
        {ChanTheory, 5, false, &computeChanTheory},
        {MagicNineTurn, 5, false, &computeMagicNineTurn},
        {WaveLine, 3, false, &computeWaveLine},
        {VegasChannel, 1, false, &computeVegasChannel},
        {QuorraIslandWave, 0, true, &computeQuorraIslandWave},
        {QuorraTarrowLine, 0, true, &computeQuorraTarrowLine},
        {PkLine, 1, false, &computePkLine},
        {DoubleTrackLine, 1, false, &computeDoubleTrackLine},
        {LimitUpColorMark, 1, false, &computeLimitUpColorMark},
    };
    return types;
}

MainOverlays computeMainOverlays(const MainIndicatorInputs &inputs, const QVector<IndicatorInstance> &main,
                                 const ChanOverlayInputs &chan, const QVector<MainIndicatorType> &types)
{
    MainOverlays out;
    const bool dayPeriod = inputs.periodId == PeriodDay;
    for (const IndicatorInstance &instance : main) {
        if (!instance.enabled)
            continue;
        for (const MainIndicatorType &type : types) {
            if (instance.typeId != type.typeId)
                continue;
            // A matched row that fails its limits still ends the search, so the instance adds
            // nothing: with 4 bars the nine-turn row (minimum 5) is skipped, with 5 it runs.
            if (type.compute && inputs.bars.size() >= type.minBars && (dayPeriod || !type.dayPeriodOnly))
                type.compute(inputs, instance, out);
            break;
        }
    }
    // Depends on the result alone, not on an enabled instance in the list; the three lists are
    // filled in place after the instances' own entries.
    if (chan.hasResult) {
        const ChanTheoryStyle &s = chan.style;
        ChartIndicatorController::buildChanApiOverlays(
            chan.result, inputs.bars, chan.baseColor, chan.show.showFractals, chan.show.showBis,
            chan.show.showSegments, chan.show.showBiHubs, chan.show.showSegmentHubs, s.fractalTopTextColor,
            s.fractalBottomTextColor, s.biColor, s.biWidth, s.biPenStyle, s.segmentUpColor, s.segmentDownColor,
            s.segmentWidth, s.segmentPenStyle, s.biHubColor, s.segmentHubColor, out.lines, out.bands, out.labels);
    }
    return out;
}

IndicatorInstance paneIndicator(const IndicatorViewConfig &config, int subIndex)
{
    SubIndicatorEntry entry = config.subs.value(subIndex); // a fresh entry when none
    // The entry is a copy, so filling it in leaves the configuration alone. The instance id is
    // made again on each such call and is not kept here.
    if (entry.subIndex < 1) {
        entry.indicator.typeId = IndicatorType::Vol;
        entry.indicator.instanceId = makeInstanceId(IndicatorType::Vol);
    }
    return entry.indicator;
}
