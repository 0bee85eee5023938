/*
 * Takes a chart's prices from bars to axis rows and labels. The extremes of the bars in view,
 * scanned directly or read from the blocks of VisibleBarRange, are widened and made paintable, and
 * PriceAxisMap then maps between prices and y. Ticks come out in ascending order, and gridTicks()
 * relies on that when it drops the two outer ones. PriceAxisMap spans the full height and does not
 * clamp, while valueToY() clamps to height - 1 rows, so the two can place one price on different
 * rows.
 */
#include "pricescale.h"

#include <QtGlobal>
#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace {

constexpr double LogFloor = LogPriceFloor;
// Bounds both tick loops, however small the step is against the range.
constexpr int MaxTicks = 512;

// NaN fails the comparison too and becomes the floor.
double positive(double v)
{
    return v > 0 ? v : LogFloor;
}

// Values first, first + step, ... up to past top, from a bottom and top already checked.
QVector<double> ticksWithStep(double top, double bottom, double step)
{
    QVector<double> values;
    // For 93 to 107 in steps of 5 this gives first 90, last 110 and limit 112.5, hence 90, 95,
    // 100, 105, 110. The half step keeps rounding from losing the last tick.
    const double first = std::floor(bottom / step) * step;
    const double last = std::ceil(top / step) * step;
    const double limit = (last > first ? last : first + step) + step / 2;
    for (int k = 0; k < MaxTicks; ++k) {
        // Multiplied rather than summed up, so rounding errors do not accumulate.
        const double v = first + k * step;
        if (v > limit)
            break;
        values.append(v);
    }
    return values;
}

// The power of ten at or below v, which must be positive: 2.8 gives 1, 0.03 gives 0.01.
double decade(double v)
{
    return std::pow(10.0, std::floor(std::log10(v)));
}

} // namespace

// Indexes outside the list are cut to it; if no bar is left, the result is NoPriceTop.
double visibleHighest(const KLineList &bars, int first, int last)
{
    double top = NoPriceTop;
    const int end = std::min(last, bars.size() - 1);
    for (int i = std::max(0, first); i <= end; ++i) {
        const double high = bars.at(i).high;
        if (high > top)
            top = high;
    }
    return top;
}

double visibleLowest(const KLineList &bars, int first, int last)
{
    double bottom = NoPriceBottom;
    const int end = std::min(last, bars.size() - 1);
    for (int i = std::max(0, first); i <= end; ++i) {
        const double low = bars.at(i).low;
        if (low < bottom)
            bottom = low;
    }
    return bottom;
}

void VisibleBarRange::use(const KLineList &bars)
{
    if (m_bars.isSharedWith(bars) && m_bars.size() == bars.size())
        return;
    ++m_builds;
    m_bars = bars;
    // Bars after the last full block get no entry: 200 bars make 3 blocks, and extreme() scans
    // bars 192 to 199 itself.
    const int blocks = bars.size() / BlockBars;
    m_high.resize(blocks);
    m_low.resize(blocks);
    for (int b = 0; b < blocks; ++b) {
        const int first = b * BlockBars;
        m_high[b] = visibleHighest(bars, first, first + BlockBars - 1);
        m_low[b] = visibleLowest(bars, first, first + BlockBars - 1);
    }
}

// Taking a block's extreme in place of its bars gives the same value: a
// price replaces the running one only when strictly beyond it, so both keep
// the first of equal extremes and pass over NaN.
double VisibleBarRange::extreme(const KLineList &bars, int first, int last, bool high)
{
    const auto scan = high ? visibleHighest : visibleLowest;
    const auto beyond = [high](double v, double best) { return high ? v > best : v < best; };
    first = std::max(0, first);
    last = std::min(last, bars.size() - 1);
    // Up to 128 bars, or none, are scanned without building blocks; a longer view holds at least
    // one whole block.
    if (last - first < 2 * BlockBars)
        return scan(bars, first, last);
    use(bars);
    const QVector<double> &blocks = high ? m_high : m_low;
    // Bars 100 to 300 give b0 = 2 and b1 = 4: blocks 2 and 3 cover 128 to 255, and the scans take
    // 100 to 127 and 256 to 300.
    const int b0 = (first + BlockBars - 1) / BlockBars;
    const int b1 = (last + 1) / BlockBars; // blocks b0 .. b1-1 lie inside
    double best = scan(bars, first, b0 * BlockBars - 1);
    for (int b = b0; b < b1; ++b) {
        if (beyond(blocks[b], best))
            best = blocks[b];
    }
    const double tail = scan(bars, b1 * BlockBars, last);
    return beyond(tail, best) ? tail : best;
}

// Linear 110 and 100 become 110.5 and 99.5. An inverted range stays inverted, so
// paintablePriceRange() still recognises an empty view afterwards.
PriceRange widenPriceRange(double top, double bottom, bool logScale)
{
    if (!logScale) {
        const double pad = (top - bottom) * 0.05;
        return {top + pad, bottom - pad};
    }
    const double lt = std::log10(positive(top));
    const double lb = std::log10(positive(bottom));
    const double pad = (lt - lb) * 0.05;
    return {std::pow(10.0, lt + pad), std::pow(10.0, lb - pad)};
}

PriceRange paintablePriceRange(double top, double bottom)
{
    if (!std::isfinite(top) || !std::isfinite(bottom) || bottom > top)
        return {100.0, 0.0};
    return {top, bottom};
}

PriceAxisMap::PriceAxisMap(double top, double bottom, int height, int topMargin, bool logScale)
    : m_top(top)
    , m_bottom(bottom)
    , m_height(height)
    , m_offset(topMargin)
    , m_log(logScale)
{
    // Negated so that a NaN end also counts as flat.
    m_flat = !(top > bottom);
    if (m_log) {
        m_logTop = std::log10(positive(top));
        m_logBottom = std::log10(positive(bottom));
        // Two ends that are not positive both become the floor; without this, priceToY() would
        // divide by a zero span.
        if (!(m_logBottom < m_logTop))
            m_flat = true;
        // Rows straight from the natural logarithm, which costs half of
        // log10 and lands within a rounding of the same row.
        m_lnBottom = std::log(positive(bottom));
        // Floored and subtracted as in lnOf() and priceToY(), so that the top price divides to
        // exactly 1.
        m_lnSpan = std::log(positive(top)) - m_lnBottom;
    }
}

double PriceAxisMap::yToPrice(double y) const
{
    if (m_height <= 0)
        return m_bottom;
    const double f = (y - m_offset) / m_height;
    if (!m_log)
        return m_top - f * (m_top - m_bottom);
    // With 1000 over 10, height 200 and no margin, y = 100 gives the exponent 0.5 * 2 + 1 = 2, a
    // price of 100.
    return std::pow(10.0, (1.0 - f) * (m_logTop - m_logBottom) + m_logBottom);
}

// Builds a map, logarithms included, on each call; loops do better to keep one PriceAxisMap.
double mapPriceToY(double price, double top, double bottom, int height, int topMargin, bool logScale)
{
    return PriceAxisMap(top, bottom, height, topMargin, logScale).priceToY(price);
}

double mapYToPrice(double y, double top, double bottom, int height, int topMargin, bool logScale)
{
    return PriceAxisMap(top, bottom, height, topMargin, logScale).yToPrice(y);
}

int valueToY(double value, double top, double bottom, int height, int offset, bool logScale)
{
    if (height <= 1 || !std::isfinite(value) || !std::isfinite(top) || !std::isfinite(bottom))
        return offset;
    double f;
    if (logScale) {
        // No floor here, unlike PriceAxisMap: such input gets the first row.
        if (value <= 0 || top <= 0 || bottom <= 0)
            return offset;
        const double span = std::log10(top) - std::log10(bottom);
        if (span == 0)
            return offset;
        f = (std::log10(value) - std::log10(bottom)) / span;
    } else {
        if (top == bottom)
            return offset;
        f = (value - bottom) / (top - bottom);
    }
    f = std::clamp(f, 0.0, 1.0);
    // For 200 over 100, height 101 and offset 10, the value 150 lands on row 60.
    return offset + int(std::lround((1.0 - f) * (height - 1)));
}

QVector<double> linearTicks(double top, double bottom, int count)
{
    if (!std::isfinite(top) || !std::isfinite(bottom) || !(top > bottom))
        return {};
    // At least two gaps, also for a zero or negative count.
    const double d = (top - bottom) / std::max(count + 1, 2);
    double step = 1.0;
    if (d > 0) {
        const double e = decade(d);
        const double m = d / e;
        // 93 to 107 with count 4 gives d = 2.8, rounded up to a step of 5.
        const double nice = m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10;
        step = nice * e;
        if (!(step > 0) || !std::isfinite(step))
            step = 1.0;
    }
    QVector<double> values = ticksWithStep(top, bottom, step);
    // gridTicks() needs three ticks to keep one. From 0.9 to 5 with count 1, step 5 gives only 0
    // and 5; the finer step 2 gives 0, 2, 4, 6.
    if (values.size() < 3) {
        // A narrow range: try a finer step based on half the span.
        const double half = (top - bottom) / 2;
        const double e = decade(half);
        const double m = half / e;
        const double nice = m < 2 ? 1 : m < 5 ? 2 : m < 10 ? 5 : 10;
        const double finer = nice * e;
        if (finer > 0 && finer < step)
            values = ticksWithStep(top, bottom, finer);
    }
    return values;
}

QVector<double> logTicks(double top, double bottom, int count)
{
    if (!std::isfinite(top) || !std::isfinite(bottom) || top <= 0 || bottom <= 0 || !(top > bottom))
        return {};
    const double la = std::log10(top);
    const double lb = std::log10(bottom);
    const double f = (la - lb) / std::max(count + 1, 2);
    static const double steps[] = {0.01, 0.02, 0.05, 0.1, 0.2, 0.25, 0.5, 1, 2};
    double g = 2;
    // The first step of at least f wins, else 2 decades. From 5 to 2000 with count 4, f is about
    // 0.52, so g = 1 and the ticks are 10, 100, 1000.
    for (double s : steps) {
        if (s >= f) {
            g = s;
            break;
        }
    }
    QVector<double> values;
    const double from = std::floor(lb / g) * g;
    const double to = std::ceil(la / g) * g + g / 2;
    for (int k = 0; k < MaxTicks; ++k) {
        const double o = from + k * g;
        if (o > to)
            break;
        const double v = std::pow(10.0, o);
        if (v >= bottom && v <= top)
            values.append(v);
    }
    if (values.size() < 3) {
        const double middle = std::pow(10.0, (la + lb) / 2);
        if (middle > bottom && middle < top)
            values.append(middle);
    }
    // The middle was appended last but may belong before another tick.
    std::sort(values.begin(), values.end());
    return values;
}

QVector<double> gridTicks(const QVector<double> &ticks, double top, double bottom)
{
    // Also covers the empty list that the tick functions return for a range they refuse.
    if (ticks.size() < 3)
        return {(top + bottom) / 2};
    return ticks.mid(1, ticks.size() - 2);
}

int tickCount(int height, int unit)
{
    // A height of 450 with unit 60 gives 7; a unit of 0 counts as 1 instead of dividing by zero.
    return std::clamp(height / std::max(1, unit), 1, 10);
}

QString priceText(double price)
{
    return QString::number(price, 'f', 2);
}
