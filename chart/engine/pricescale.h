#pragma once

#include "klinedata.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

// The vertical side of a chart as plain functions: the price range of the bars
// in view, its widening, price <-> y on a linear or logarithmic axis, and the
// round prices that get grid lines and axis labels.

// Range of an empty view: the top starts at -1e9 and the bottom at 1e9, so a
// view without bars leaves bottom > top.
constexpr double NoPriceTop = -1000000000.0;
constexpr double NoPriceBottom = 1000000000.0;

// Highest high and lowest low of the bars first..last that exist; NaN prices
// are passed over.
double visibleHighest(const KLineList &bars, int first, int last);
double visibleLowest(const KLineList &bars, int first, int last);

// The same answers from the highest high and lowest low of every block of 64
// bars, kept for one bar list from frame to frame: a view of the whole
// history reads a block per 64 bars instead of every bar. The list is known by
// its data: a shallow copy keeps its buffer alive and unchanged, so a list
// that was changed or replaced is a new buffer and the blocks are built anew.
class VisibleBarRange
{
public:
    double highest(const KLineList &bars, int first, int last) { return extreme(bars, first, last, true); }
    double lowest(const KLineList &bars, int first, int last) { return extreme(bars, first, last, false); }
    int builds() const { return m_builds; }

private:
    static constexpr int BlockBars = 64;
    void use(const KLineList &bars);
    double extreme(const KLineList &bars, int first, int last, bool high);
    KLineList m_bars;
    QVector<double> m_high; // per block, as visibleHighest finds it
    QVector<double> m_low;
    int m_builds = 0;
};

struct PriceRange
{
    double top = 0;
    double bottom = 0;
};

// Adds 5% of the span above and below (of the log span on the log scale,
// where prices that are not positive count as 0.0001).
PriceRange widenPriceRange(double top, double bottom, bool logScale);
// The range a painter uses: a non-finite or inverted range becomes 0..100.
PriceRange paintablePriceRange(double top, double bottom);

// Stands in for prices that are not positive on the log scale.
constexpr double LogPriceFloor = 0.0001;

// Price <-> y for one range and plot. Log values are computed once, so the
// painters can map thousands of prices cheaply.
class PriceAxisMap
{
public:
    PriceAxisMap() = default;
    // height: plot height; topMargin: y of the plot's top row.
    PriceAxisMap(double top, double bottom, int height, int topMargin, bool logScale);

    double top() const { return m_top; }
    double bottom() const { return m_bottom; }
    int height() const { return m_height; }
    int topMargin() const { return m_offset; }
    bool logScale() const { return m_log; }

    // Not clamped: prices outside the range map above or below the plot. An
    // empty or inverted range maps every price to the top margin. A price
    // that is not finite has no row: NaN.
    double priceToY(double price) const
    {
        if (!std::isfinite(price))
            return std::numeric_limits<double>::quiet_NaN();
        if (m_flat)
            return m_offset;
        // The ends of the range divide to exactly 1 and 0: their rows are
        // whole.
        const double f = m_log ? (lnOf(price) - m_lnBottom) / m_lnSpan : (price - m_bottom) / (m_top - m_bottom);
        return (1.0 - f) * m_height + m_offset;
    }
    // What a log axis maps a price from, so that a price drawn on every frame
    // is taken its logarithm once: on a log axis, priceToY(price) is exactly
    // lnToY(lnOf(price)) for a finite price.
    static double lnOf(double price) { return std::log(price > 0 ? price : LogPriceFloor); }
    double lnToY(double ln) const
    {
        if (m_flat)
            return m_offset;
        const double f = (ln - m_lnBottom) / m_lnSpan;
        return (1.0 - f) * m_height + m_offset;
    }
    // A plot height of 0 or less maps every y to the bottom price.
    double yToPrice(double y) const;

private:
    double m_top = 0;
    double m_bottom = 0;
    int m_height = 0;
    int m_offset = 0;
    bool m_log = false;
    bool m_flat = true; // the range is empty: every price maps to the top margin
    double m_logTop = 0;
    double m_logBottom = 0;
    double m_lnBottom = 0;
    double m_lnSpan = 0;
};

double mapPriceToY(double price, double top, double bottom, int height, int topMargin, bool logScale);
double mapYToPrice(double y, double top, double bottom, int height, int topMargin, bool logScale);

// Every map result becomes a pixel through these before it is cast to int or
// handed to the painter: values far outside any screen are clamped to
// +-PixelLimit, so no double overflows an int and the painter never sees
// coordinates it cannot handle; NaN maps to -PixelLimit (off the top).
constexpr int PixelLimit = 1000000;
// Inline: the painters call these for every point they draw.
inline double clampPixel(double v)
{
    if (std::isnan(v))
        return -PixelLimit;
    return std::clamp(v, double(-PixelLimit), double(PixelLimit));
}
// Truncated toward zero, as the drawings place their points.
inline int toPixel(double v)
{
    return int(clampPixel(v));
}
// Rounded as qRound does.
inline int roundPixel(double v)
{
    return qRound(clampPixel(v));
}

// Row of a grid line or axis label: clamped to the plot, spanning height - 1
// rows, so the top value lands on the first row and the bottom value on the last.
int valueToY(double value, double top, double bottom, int height, int offset, bool logScale);

// Round prices from at or below bottom to at or above top.
QVector<double> linearTicks(double top, double bottom, int count);
// Powers of ten (in steps of a nice fraction of a decade) inside the range.
QVector<double> logTicks(double top, double bottom, int count);
// The ticks that get lines and labels: the second to the last but one, or,
// with fewer than three ticks, the middle of the range.
QVector<double> gridTicks(const QVector<double> &ticks, double top, double bottom);
// clamp(height / unit, 1, 10), integer division.
int tickCount(int height, int unit);

// Two decimals, as every price on the chart is written.
QString priceText(double price);
