#include "mainindicators.h"

#include "chartindicatorcontroller.h"
#include "period.h"

const QVector<MainIndicatorType> &mainIndicatorTypes()
{
    using namespace IndicatorType;
    // A computation plugs in by naming its function in its row; until then the
    // row matches its type and adds nothing.
    static const QVector<MainIndicatorType> types = {
        {Ma, 0, false, nullptr},
        {Boll, 0, false, nullptr},
        {TarrowTopBottom, 0, false, nullptr},
        {TarrowStructureBand, 0, false, nullptr},
        {ChanTheory, 5, false, nullptr},
        {MagicNineTurn, 5, false, nullptr},
        {WaveLine, 3, false, nullptr},
        {VegasChannel, 1, false, nullptr},
        {QuorraIslandWave, 0, true, nullptr},
        {QuorraTarrowLine, 0, true, nullptr},
        {PkLine, 1, false, nullptr},
        {DoubleTrackLine, 1, false, nullptr},
        {LimitUpColorMark, 1, false, nullptr},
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
            if (type.compute && inputs.bars.size() >= type.minBars && (dayPeriod || !type.dayPeriodOnly))
                type.compute(inputs, instance, out);
            break;
        }
    }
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
    if (entry.subIndex < 1) {
        entry.indicator.typeId = IndicatorType::Vol;
        entry.indicator.instanceId = makeInstanceId(IndicatorType::Vol);
    }
    return entry.indicator;
}
