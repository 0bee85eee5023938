/*
 * Turns bar numbers, series values and pane pixels into one another, and picks the value range and
 * grid a pane is drawn with. A paint first cuts the view down to real bars with subChartRange; a
 * scale function then takes the finite extremes of those bars, widens and pads them; the
 * SubChartPlot maps place values on the resulting lo..hi. valueAtY runs the other way for the
 * crosshair. Nothing is stored between calls.
 */
#include "subchartscale.h"

#include "subchartindicators.h"

#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Smallest and largest finite value of the series over first..end-1.
struct MinMax
{
    // The inverted start makes any() false until a finite value arrives. Further add calls widen
    // the same range, which is how several series share one scale.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    bool any() const { return lo <= hi; }
    void add(const Series &s, int first, int end)
    {
        // An empty or short series adds what it has instead of being read past its end.
        const int stop = std::min(end, int(s.size()));
        for (int i = std::max(0, first); i < stop; ++i) {
            const double v = s[i];
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
    }
};

} // namespace

// Each list fills SubChartColors by position, so reordering the struct's fields would swap colours
// without a compile error.
SubChartColors subChartColors(int theme)
{
    if (theme == 1)
        return {QColor(QStringLiteral("#C8C8C8")), QColor(48, 48, 48), QColor(0, 0, 0, 160),
                QColor(120, 120, 120), QColor(255, 255, 255), QColor(48, 48, 48)};
    if (theme == 2)
        return {QColor(QStringLiteral("#3A3A3A")), QColor(212, 212, 212), QColor(220, 220, 220),
                QColor(QStringLiteral("#7A7A7A")), QColor(0, 0, 0), QColor(212, 212, 212)};
    return {QColor(64, 0, 0), QColor(Qt::red), QColor(255, 255, 255), QColor(255, 0, 0), QColor(0, 0, 0),
            QColor(255, 255, 255)};
}

SubChartRange subChartRange(int barCount, int displaySize, int viewStart, int viewCount, bool crosshairOn,
                            int crosshairIndex)
{
    SubChartRange r;
    r.shown = displaySize > 0 ? std::min(displaySize, barCount) : barCount;
    if (barCount <= 0 || viewCount <= 0 || r.shown <= 0)
        return r;
    r.valid = true;
    // A start past the last shown bar is pulled back to it, so a valid range holds at least one
    // bar. With 100 shown bars, start 95 and count 20 give first 95 and end 100; the title shows
    // bar 99 while the crosshair is off.
    r.first = std::clamp(viewStart, 0, r.shown - 1);
    r.end = std::max(r.first, std::min(r.first + viewCount, r.shown));
    r.valueIndex = crosshairOn && crosshairIndex >= 0 ? crosshairIndex : std::max(r.first, r.end - 1);
    r.valueIndex = std::clamp(r.valueIndex, 0, r.shown - 1);
    return r;
}

int subChartIndexAtX(int x, int leftMargin, int plotWidth, int viewStart, int viewCount)
{
    if (viewCount <= 0 || plotWidth <= 0)
        return -1;
    const double slot = double(plotWidth) / viewCount;
    // With margin 10, width 200, 50 slots from bar 100 and x 31, a slot is 4 px and pos is 100 +
    // 21 / 4 = 105.25, so bar 105. The bound below is the window, not the bar count.
    const double pos = (x - leftMargin) / slot + viewStart;
    const double last = double(viewStart) + viewCount - 1;
    return int(std::clamp(std::trunc(pos), double(viewStart), last));
}

int SubChartPlot::centreX(int j) const
{
    return plot.left() + int(slotWidth() * (j - viewStart + 0.5));
}

SubChartPlot::Slot SubChartPlot::slot(int i) const
{
    const double b = slotWidth();
    // Both edges are floored from the same formula, so neighbours share an edge without gap or
    // overlap: at 2.5 px per slot the widths run 2, 3, 2, 3. Below one pixel slots coincide and
    // the width is held at 1.
    const int left = plot.left() + int(std::floor(b * (i - first)));
    const int right = plot.left() + int(std::floor(b * (i - first + 1)));
    return {left, std::max(1, right - left)};
}

void SubChartPlot::barBody(int i, int &x, int &w) const
{
    const Slot s = slot(i);
    const int thickness = std::max(1, int(slotWidth() * 0.35));
    // For a 10 px slot: thickness 3, body 6, starting 2 px into the slot.
    w = std::max(1, std::min(2 * thickness, s.width > 2 ? s.width - 1 : s.width));
    x = s.left + (s.width - w) / 2;
}

// A share of the scale within 0..1; what is no number (a flat or endless
// scale, a value that is none) sits at 0, so no row is cast from NaN.
static double shareOf(double r)
{
    return r >= 0 ? std::min(r, 1.0) : 0.0;
}

int SubChartPlot::yUp(double v, double lo, double hi, double minDivisor) const
{
    const double r = shareOf((v - lo) / std::max(hi - lo, minDivisor));
    return bottom() - int(r * span());
}

int SubChartPlot::yDown(double v, double lo, double hi) const
{
    // Truncation here rounds towards the top, in yUp towards the bottom, so the two can differ by
    // a pixel. With top 20 and height 101, 25.5 on 0..100 gives 94 here and 95 there.
    const double r = shareOf((v - lo) / (hi - lo));
    return plot.top() + int((1 - r) * span());
}

int SubChartPlot::yPercent(double v) const
{
    return plot.top() + int((1 - shareOf(v / 100)) * span());
}

double SubChartPlot::valueAtY(int y, double lo, double hi) const
{
    const double q = std::clamp(double(bottom() - y) / span(), 0.0, 1.0);
    return lo + (hi - lo) * q;
}

double niceStepFloor(double x)
{
    if (x <= 0)
        return 1;
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    const double f = x / p;
    // p is the power of ten at or below x, so f lies in 1..10 apart from rounding in log10 and
    // pow; the outer branches catch that. 37 gives 20 here and 50 from niceStepCeil.
    if (f < 1)
        return 0.5 * p;
    if (f < 2)
        return p;
    if (f < 5)
        return 2 * p;
    if (f < 10)
        return 5 * p;
    return 10 * p;
}

double niceStepCeil(double x)
{
    if (x <= 0)
        return 1;
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    const double f = x / p;
    if (f <= 1)
        return p;
    if (f <= 2)
        return 2 * p;
    if (f <= 5)
        return 5 * p;
    return 10 * p;
}

QString formatVolumeLabel(double x, qint64 divisor)
{
    const double d = divisor < 2 ? 1.0 : double(divisor);
    // The small addend keeps a quotient a hair under a whole number from losing one.
    const double whole = std::floor(std::abs(x) / d + 1e-9);
    const double v = x < 0 ? -whole : whole;
    return QString::number(qint64(std::clamp(v, -9.2e18, 9.2e18)));
}

VolumeScale volumeScale(double maxValue, int plotHeight, int labelHeight)
{
    VolumeScale s;
    const double maxV = maxValue > 0 ? maxValue : 1.0;
    const int k = std::max(1, plotHeight - 1);
    // The tallest bar stays about two pixels below the top.
    s.top = double(k) / std::max(1, k - 2) * maxV;
    const int target = std::clamp(plotHeight / 20, 3, 10);
    const auto linesFor = [&s](double step) { return int(std::clamp(std::floor(s.top / step), 2.0, 20.0)); };
    // For a maximum of 900 on 101 px, top is about 918 and target 5. The step starts at 100 with 9
    // lines, more than target + 2, so it grows to 200 with 4 lines.
    s.step = std::max(1.0, niceStepFloor(std::max(1.0, s.top / target)));
    s.lines = linesFor(s.step);
    while (s.lines > target + 2 && s.step > 0) {
        // The factor lifts the step just past its round value; without it niceStepCeil would
        // return the same step and the loop would not end.
        s.step = niceStepCeil(s.step * 1.01);
        s.lines = linesFor(s.step);
    }
    // A low pane takes fewer lines rather than labels over each other: one
    // pixel more than a label, for the rounding of the line positions.
    const auto apart = [&](double step) { return step / s.top * k >= labelHeight + 1; };
    while (s.lines > 1 && !apart(s.step)) {
        s.step = niceStepCeil(s.step * 1.01);
        s.lines = std::max(1, int(std::floor(s.top / s.step)));
    }
    // Labels keep at most five digits.
    const double m = std::abs(std::round(s.step * s.lines));
    qint64 divisor = 1;
    // 1234567 ends with divisor 100 and reads 12345. The second condition stops before the
    // multiplication could overflow.
    while (m / double(divisor) >= 100000.0 && divisor <= 922337203685477580LL / 10)
        divisor *= 10;
    s.divisor = divisor;
    return s;
}

RsiLevels rsiLevels(const QJsonObject &params)
{
    RsiLevels r;
    r.period = subChartIntParam(params, QStringLiteral("period"), 14);
    r.high = subChartIntParam(params, QStringLiteral("high"), 70, 0, 100);
    r.low = subChartIntParam(params, QStringLiteral("low"), 30, 0, 100);
    if (r.low > r.high)
        std::swap(r.low, r.high);
    return r;
}

ValueScale rsiScale(const Series &rsi, int first, int end, int low, int high)
{
    MinMax mm;
    mm.add(rsi, first, end);
    double lo = 0;
    double hi = 100;
    if (mm.any() && mm.lo < mm.hi) {
        lo = mm.lo;
        hi = mm.hi;
    }
    // The levels stay in view however narrow the RSI's own range is: values 40..60 with levels 30
    // and 70 give 29..71 after padding.
    lo = std::min(lo, double(low));
    hi = std::max(hi, double(high));
    const double pad = std::max(1.0, (hi - lo) * 0.02);
    lo = std::max(0.0, lo - pad);
    hi = std::min(100.0, hi + pad);
    if (lo >= hi)
        return {0, 100};
    return {lo, hi};
}

ValueScale macdScale(const Series &dif, const Series &dea, const Series &hist, int first, int end)
{
    MinMax mm;
    mm.add(hist, first, end);
    mm.add(dif, first, end);
    mm.add(dea, first, end);
    double lo = -1;
    double hi = 1;
    if (mm.any() && mm.lo < mm.hi) {
        lo = mm.lo;
        hi = mm.hi;
    }
    // Zero is kept inside the scale even when all visible values lie on one side of it.
    lo = std::min(lo, 0.0);
    hi = std::max(hi, 0.0);
    const double pad = std::max(1e-6, (hi - lo) * 0.02);
    lo -= pad;
    hi += pad;
    if (lo >= hi)
        return {-1, 1};
    return {lo, hi};
}

ValueScale mainForceScale(const Series *series, int first, int end)
{
    MinMax control;
    control.add(series[0], first, end);
    MinMax marks;
    for (int s = 1; s < 5; ++s)
        marks.add(series[s], first, end);
    double lo = 0;
    double hi = 5;
    if (control.any()) {
        lo = std::min(lo, control.lo);
        hi = std::max(hi, control.hi);
    }
    // Series 1 to 4 can only raise the top; the low end follows the control line and zero. Control
    // values 10..80 give -4..84.
    if (marks.any())
        hi = std::max(hi, marks.hi);
    const double pad = std::max(0.5, (hi - lo) * 0.05);
    lo = std::min(0.0, lo - pad);
    hi += pad;
    if (hi <= lo)
        return {-1, 6};
    return {lo, hi};
}

ValueScale mysteryFundScale(const Series &upper, const Series &lower, const Series &fund, int first, int end)
{
    MinMax mm;
    mm.add(upper, first, end);
    mm.add(lower, first, end);
    mm.add(fund, first, end);
    const double mn = mm.any() ? mm.lo : 0.0;
    const double mx = mm.any() ? mm.hi : 100.0;
    // Zero is not forced in here: values 50..100 give 46..104, and a single value 50 gives 49..51.
    const double pad = std::max(1.0, (mx - mn) * 0.08);
    const double lo = mn - pad;
    const double hi = mx + pad;
    if (lo >= hi)
        return {lo - 1, hi + 1};
    return {lo, hi};
}

ValueScale shortCoveringScale(const Series &momentum, int first, int end)
{
    MinMax mm;
    mm.add(momentum, first, end);
    double lo = 0;
    double hi = 0;
    if (mm.any()) {
        lo = std::min(lo, mm.lo);
        hi = std::max(hi, mm.hi);
    }
    // The least padding opens a scale even when momentum is zero throughout: -0.01..0.01.
    const double pad = std::max(0.01, (hi - lo) * 0.08);
    lo -= pad;
    hi += pad;
    if (qFuzzyCompare(lo, hi))
        return {lo - 0.1, hi + 0.1};
    return {lo, hi};
}

double seriesAt(const Series &s, int i)
{
    return i >= 0 && i < s.size() ? s[i] : kNaN;
}
