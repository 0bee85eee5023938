#pragma once

#include "mainindicators.h"

// The main-chart indicators that mark turns and states rather than draw
// averages: "tarrow_topbottom", "tarrow_structure_band", "magic_nine_turn"
// and "limit_up_color_mark". Each appends the overlays of one instance.

// Colours the candle after each turn of a 10 % zig-zag of the closes and
// writes 买 / 卖 where the zig-zag crosses its 3-bar average.
void computeTarrowTopBottom(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                            MainOverlays &out);

// The band between the 20-bar weighted trend line and its 15-bar average,
// rising or falling by their last crossing.
void computeTarrowStructureBand(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                                MainOverlays &out);

// Numbers runs of closes below (above) the close four bars earlier: every run
// that reaches nine, and a run of five to eight still going at the last bar.
void computeMagicNineTurn(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                          MainOverlays &out);

// Colours the candles that closed at their day's limit-up price, at the fen:
// the limit of the previous close (an ex-rights day's reference price) on
// the stock's board (limitprices.h), judged on the traded prices whatever
// the chart shows. No marks for an index or a stock not named.
void computeLimitUpColorMark(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                             MainOverlays &out);
