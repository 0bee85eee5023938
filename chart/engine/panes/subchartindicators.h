#pragma once

#include "klinedata.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

#include <array>

// The computations behind the indicator panes: bars, per-bar float shares,
// a type id and its params in, five result series out. Plain functions over
// all bars; nothing is kept between runs, so a changed bar recomputes the
// whole history. NaN marks a bar without a value.

// What each series holds, per type id:
//   "rsi"                 0 RSI
//   "macd"                0 DIF, 1 DEA, 2 HIST
//   "chip_follow"         0 % of chips below 0.96 x close, 1 below 1.04 x close, 2 = 1 - 0
//   "main_force_control"  0 control line, 1 start marks (5), 2 high control,
//                         3 rising, 4 falling
//   "mystery_fund"        0 upper band, 1 lower band, 2 = 0 - 1, 3 fund line (50 or 60)
//   "short_covering"      0 momentum, 1 positive and rising, 2 not positive and
//                         not rising, 3 positive not rising, 4 not positive rising
//   "tdw_top_bottom"      0 power line, 1 bottom marks (1), 2 power where rising,
//                         3 top marks (1), 4 power where not rising
// "vol" and unknown ids compute nothing: all five stay empty.
using SubChartResults = std::array<QVector<double>, 5>;

SubChartResults recomputeIndicator(const KLineList &bars, const QVector<double> &floatShares,
                                   const QString &typeId, const QJsonObject &params);

// The indicators whose result depends on the float shares.
bool indicatorReadsFloatShares(const QString &typeId);

// params[key] as a whole number (a fraction truncated), bounded to lo..hi;
// fallback when the key is absent or not a number (a text included).
int subChartIntParam(const QJsonObject &params, const QString &key, int fallback, int lo = 1, int hi = 999);

// Exponential average with alpha 2/(n+1), seeded with the first value that
// is a number. A value that is none (a bar the indicator cannot value: a
// close that is no number, a TDW bar without range) has no average and
// leaves the average as it was; the next value goes on from it. So one such
// bar is a gap, never the end of the line. n <= 1 copies x.
QVector<double> subChartEma(const QVector<double> &x, int n);

// The share of the float traded by the bar, 0..1: 0 without shares or volume.
// The volume counts lots of 100 shares.
double turnoverFraction(const ChartShow::KLineData &bar, double shares);

// Where the chips (the float, by the price it last changed hands at) lie over
// a fixed price range, in 256 bins. Each bar's turnover decays what was there
// and spreads itself over the bar's range.
class ChipDistribution
{
public:
    static constexpr int BinCount = 256;

    // The range must be finite with lowMin < highMax; the bin width is at
    // least 1e-6.
    ChipDistribution(double lowMin, double highMax);

    // Spreads weight evenly over lo..hi (swapped when reversed, bounded to the
    // range); a span under 1e-6 goes to one bin. Nothing for a weight <= 0 or
    // a bound that is not finite.
    void chipAddRange(double lo, double hi, double weight);
    // Multiplies every bin by factor.
    void scale(double factor);
    // The share 0..1 of the chips at or below price; NaN when empty or the
    // price is not finite.
    double chipWinnerRatio(double price) const;
    // The price below which percent % of the chips lie (the centre of that
    // bin); NaN when empty or percent is not finite.
    double chipCostPrice(double percent) const;

    double totalWeight() const;
    double bin(int j) const { return bins[size_t(j)]; }
    double binWidth() const { return width; }

private:
    double lowMin;
    double highMax;
    double width;
    std::array<double, BinCount> bins{};
};
