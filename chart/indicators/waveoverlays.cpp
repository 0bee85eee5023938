/*
 * Turns the bars into overlays for three main-chart indicators and appends them to the caller's
 * output. One joins swing highs and lows with sloping lines, one numbers the bars of a surge, and
 * one draws a scaled average of the lows. Line series are as long as the bar list and start out as
 * NaN, so a bar without a value stays empty. The surge numbering lives in a function of its own
 * that needs only bars and a label list. No state is kept between calls.
 */
#include "waveoverlays.h"

#include "indicatorrecords.h"
#include "indicatorseries.h"
#include "prices.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Equal up to a relative 1e-12, measured one above the values so that prices
// near zero compare sensibly.
bool fuzzyEqual(double value, double extreme)
{
    // With both values 0 this compares 1 with 1. At 10 the limit is 11, so a difference of 1e-10
    // (100 after scaling) already counts as different.
    const double a = value + 1;
    const double b = extreme + 1;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

void computeWaveLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    const int n = bars.size();
    // Three bars is the smallest window the clamp below can give.
    if (n < 3)
        return;
    // A missing or non-numeric "N" counts as 10, which gives 21 bars; the clamp keeps the window
    // between 3 and 501 and always odd.
    const int window = 2 * std::clamp(instance.params.value(QStringLiteral("N")).toInt(10), 1, 250) + 1;
    const int width = std::clamp(instance.width, 1, 10);
    const QColor topColor =
        colorParam(instance, QStringLiteral("topColor"), instance.color.isValid() ? instance.color : QColor(Qt::red));
    const QColor bottomColor = colorParam(instance, QStringLiteral("bottomColor"), QColor(0, 255, 0));

    QVector<double> highs(n), lows(n);
    for (int i = 0; i < n; ++i) {
        highs[i] = bars[i].high;
        lows[i] = bars[i].low;
    }
    const QVector<double> highest = highestInWindow(highs, window);
    const QVector<double> lowest = lowestInWindow(lows, window);
    QVector<double> rising(n, kNaN), falling(n, kNaN);
    // Bar indexes of the latest top and bottom; -1 until one is found, so no segment is drawn
    // before both ends exist.
    int lastTop = -1;
    int lastBottom = -1;
    for (int i = 0; i < n; ++i) {
        const bool top = std::isfinite(highest[i]) && fuzzyEqual(highs[i], highest[i]);
        const bool bottom = std::isfinite(lowest[i]) && fuzzyEqual(lows[i], lowest[i]);
        if (top) {
            // The low stays the starting point while tops follow each other: a low at bar 5 with
            // tops at 9 and 12 asks for a segment from 5 to 9, then for one from 5 to 12.
            if (lastBottom >= 0)
                interpolateSegment(rising, lastBottom, lows[lastBottom], i, highs[i]);
            lastTop = i;
        }
        if (bottom) {
            if (lastTop >= 0)
                interpolateSegment(falling, lastTop, highs[lastTop], i, lows[i]);
            lastBottom = i;
        }
    }
    addIndicatorLine(instance, out.lines, QStringLiteral("/TOP"), rising, topColor, width, instance.penStyle,
                     QStringLiteral("波浪线"));
    addIndicatorLine(instance, out.lines, QStringLiteral("/BOTTOM"), falling, bottomColor, width, instance.penStyle,
                     QStringLiteral("波浪线"));
}

void buildIslandWaveLabels(const KLineList &bars, const IndicatorInstance &instance,
                           QVector<OverlayLabel> &labels)
{
    const int count = bars.size();
    if (count < 10)
        return;
    QVector<double> closes(count);
    for (int i = 0; i < count; ++i)
        closes[i] = bars[i].close;
    const QVector<double> ma5 = smaOfFinite(closes, 5);
    const int n = count - 1;
    // Only an average strictly above the close ends the work, so a close equal to its average
    // still counts as a running surge.
    if (!std::isfinite(ma5[n]) || ma5[n] > closes[n])
        return;

    // 0 is an unnumbered bar, -1 the last bar that closed below its average, 1 the bar that starts
    // the count, and 2 upwards the bars after it.
    QVector<int> marks(count, 0);
    // Stays 1 when no close lies below its average, so that closes[k - 1] exists for the first bar
    // examined.
    int start = 1;
    // Index 4 is the first with five closes behind its average.
    for (int i = n; i >= 4; --i) {
        if (std::isfinite(ma5[i]) && ma5[i] > closes[i]) {
            marks[i] = -1;
            start = i;
            break;
        }
    }
    int counter = 0;
    bool triggered = false;
    for (int k = start; k <= n; ++k) {
        const double previous = closes[k - 1];
        // At the fen, so a rise of exactly 7 % (8 %) does not count whatever
        // the floats hold; after a close of 0 any rise counts.
        const bool fromZero = std::isfinite(previous) && Prices::fenOf(previous) <= 0;
        const bool rise = fromZero ? Prices::fenOf(closes[k]) > 0 : risesAbove(previous, closes[k], 700);
        const bool reach = fromZero ? Prices::fenOf(bars[k].high) > 0 : risesAbove(previous, bars[k].high, 800);
        // Has to come before the trigger test, or the trigger bar would be numbered twice. A
        // trigger at bar 30 leaves 1 there, then bar 31 gets 2 and bar 32 gets 3.
        if (triggered && counter > 1)
            marks[k] = counter++;
        if (rise && reach && !triggered) {
            marks[k] = 1;
            triggered = true;
            counter = 2;
        }
    }
    if (n < 21)
        return;
    // Every bar after the trigger is numbered, so walking back from the end stops at the trigger
    // or at bar 21. With a trigger at bar 18 and a last bar 25, bars 25 down to 21 show 8 to 4.
    for (int i = n; i > 20 && marks[i] >= 1; --i) {
        OverlayLabel label;
        label.id = instance.instanceId + QStringLiteral("/QRWAVE/") + QString::number(i);
        label.barIndex = i;
        label.price = bars[i].high;
        label.text = QString::number(marks[i]);
        label.color = Qt::white;
        label.above = true;
        label.pixelSize = 14;
        label.bold = true;
        labels.append(label);
    }
}

void computeQuorraIslandWave(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                             MainOverlays &out)
{
    buildIslandWaveLabels(inputs.bars, instance, out.labels);
}

void computeQuorraTarrowLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                             MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    QVector<double> values(bars.size(), kNaN);
    // A low that is no number spoils the 25 windows that hold it, not the sum.
    double sum = 0;
    // Number of lows in the current window that are not finite; they are left out of the sum both
    // on entry and on exit.
    int bad = 0;
    for (int i = 0; i < bars.size(); ++i) {
        const double low = bars[i].low;
        if (std::isfinite(low))
            sum += low;
        else
            ++bad;
        if (i >= 25) {
            // Bar i has just been added, so the bar 25 places back leaves and the window covers i
            // - 24 to i.
            const double gone = bars[i - 25].low;
            if (std::isfinite(gone))
                sum -= gone;
            else
                --bad;
        }
        // Index 24 is the first with 25 lows. Lows that sum to 250 average 10 and give 12.4.
        if (i >= 24 && bad == 0)
            values[i] = sum / 25.0 * 1.24;
    }
    addIndicatorLine(instance, out.lines, QString(), values,
                     instance.color.isValid() ? instance.color : QColor(Qt::white), std::clamp(instance.width, 1, 10),
                     Qt::SolidLine, QStringLiteral("Quorra岛Tarrow线"));
}
