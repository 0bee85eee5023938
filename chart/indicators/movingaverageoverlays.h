#pragma once

#include "mainindicators.h"

// The main-chart indicators drawn as moving averages of the bars: "ma",
// "boll", "vegas_channel", "double_track_line" and "pk_line". Each appends the
// overlays of one instance; the rebuild's dispatch table decides when it runs.

// One line: the simple, exponential, weighted or smoothed average of the
// closes over "period" bars (1..999), named after "maType" and the period.
void computeMa(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out);

// Bollinger middle, upper and lower lines over "period" (1..999) and "k".
void computeBoll(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out);

// The 576/676 and 144/169 EMA tunnels as bands and the EMA 12 and 25 lines.
void computeVegasChannel(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                         MainOverlays &out);

// A turnover-weighted average of the typical price (the share counts give the
// turnover) and the 34-bar EMAs of the highs and of the lows.
void computeDoubleTrackLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                            MainOverlays &out);

// Pressure and support lines around a smoothed typical price, three closing
// averages, and their values as texts at the last bar.
void computePkLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out);
