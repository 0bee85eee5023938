#pragma once

#include "mainindicators.h"

// The main-chart indicators about swings: "wave_line", and the day-period
// "quorra_island_wave" and "quorra_tarrow_line". Each appends the overlays of
// one instance; the dispatch table keeps the last two to the day period.

// A rising line from each new low of the last 2N+1 bars to the next new high,
// and a falling one from each new high to the next new low ("N" 1..250).
void computeWaveLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out);

// Numbers the bars of the current surge (buildIslandWaveLabels).
void computeQuorraIslandWave(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                             MainOverlays &out);

// The 25-bar average of the lows raised by 24 %.
void computeQuorraTarrowLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                             MainOverlays &out);

// While the last close stands at or above its 5-bar average: counts the bars
// from the first that closed more than 7 % and reached more than 8 % above
// the close before, after the last close below that average, and labels the
// count on the newest bars down to bar 21. Nothing with fewer than 10 bars.
void buildIslandWaveLabels(const KLineList &bars, const IndicatorInstance &instance,
                           QVector<OverlayLabel> &labels);
