#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QVector>

#include <algorithm>

class QJsonObject;

// Coordinate maps, colours and value scales of the indicator panes: plain
// functions and small records the pane's painter only reads, so each rule can
// be checked without a window.

// Frame colours of a pane by chart theme: 0 dark (and any unknown value),
// 1 light, 2 gray.
struct SubChartColors
{
    QColor grid;
    QColor text;
    QColor crosshair;
    QColor boxBorder;
    QColor boxFill;
    QColor boxText;
};
SubChartColors subChartColors(int theme);

// The bars a paint covers. Empty (valid false) without bars, view slots or
// shown bars; then only the background is painted.
struct SubChartRange
{
    bool valid = false;
    int shown = 0;      // bars that count (the display size cuts replayed bars)
    int first = 0;      // first visible bar
    int end = 0;        // one past the last visible bar
    int valueIndex = 0; // the bar the title shows
};
SubChartRange subChartRange(int barCount, int displaySize, int viewStart, int viewCount, bool crosshairOn,
                            int crosshairIndex);

// The bar under a mouse x, bounded to the window; -1 when the window has no
// slots or the plot no width.
int subChartIndexAtX(int x, int leftMargin, int plotWidth, int viewStart, int viewCount);

// Horizontal and vertical maps of one paint.
struct SubChartPlot
{
    QRect plot;        // left = left margin
    int viewStart = 0; // as stored; centres follow it
    int viewCount = 1;
    int first = 0; // slots count from the first visible bar

    double slotWidth() const { return double(plot.width()) / viewCount; }
    int centreX(int j) const;
    // Bar i's slot in whole pixels, counted from the first visible bar.
    struct Slot
    {
        int left;
        int width; // at least 1
    };
    Slot slot(int i) const;
    // The usual bar body: at most twice 35 % of the slot, a pixel short of it.
    void barBody(int i, int &x, int &w) const;

    int bottom() const { return plot.top() + plot.height() - 1; }
    int span() const { return std::max(1, plot.height() - 1); }
    // The maps keep every value in the plot; a value or scale that gives no
    // number (NaN, a flat or endless scale) maps to the scale's low end.
    // Bottom-anchored map of v on [lo, hi]; minDivisor guards a flat scale.
    int yUp(double v, double lo, double hi, double minDivisor = 0) const;
    // Top-anchored map (RSI).
    int yDown(double v, double lo, double hi) const;
    // The fixed 0..100 map of the chip-follow pane.
    int yPercent(double v) const;
    // The scale value at y (the crosshair value box).
    double valueAtY(int y, double lo, double hi) const;
};

// A round grid step at or below x (1, 2, 5 x 10^p; half a decade below 1);
// 1 for x <= 0.
double niceStepFloor(double x);
// A round grid step at or above x; 1 for x <= 0.
double niceStepCeil(double x);
// sign(x) x floor(|x| / divisor): at most five digits once the divisor is
// chosen, without unit; a divisor below 2 counts as 1.
QString formatVolumeLabel(double x, qint64 divisor);

// The volume pane's scale for the tallest visible bar value on a plot of
// height h: the top value, the grid step and count, the label divisor.
// Lines stand at least labelHeight apart, the lowest as far above the
// bottom; a plot too low for one label gets no line (lines 1).
struct VolumeScale
{
    double top = 1;
    double step = 1;
    int lines = 2;
    qint64 divisor = 1;
};
VolumeScale volumeScale(double maxValue, int plotHeight, int labelHeight);

// Value scales of one paint over the visible bars first..end-1.
struct ValueScale
{
    double lo = 0;
    double hi = 1;
};
using Series = QVector<double>;
ValueScale rsiScale(const Series &rsi, int first, int end, int low, int high);
ValueScale macdScale(const Series &dif, const Series &dea, const Series &hist, int first, int end);
ValueScale mainForceScale(const Series *series, int first, int end); // five series
ValueScale mysteryFundScale(const Series &upper, const Series &lower, const Series &fund, int first, int end);
ValueScale shortCoveringScale(const Series &momentum, int first, int end);

// RSI's period and levels from its params: the levels bounded to 0..100 and
// swapped when low is above high.
struct RsiLevels
{
    int period = 14;
    int high = 70;
    int low = 30;
};
RsiLevels rsiLevels(const QJsonObject &params);

// Series value at i, NaN outside.
double seriesAt(const Series &s, int i);
