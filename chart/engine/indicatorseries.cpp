/*
 * Computes averages, extremes, bands, a zig-zag and a trend line from bars or plain value series,
 * and reads loosely typed JSON settings. Bar-based functions mostly turn the closes into doubles
 * first and then work on that series, giving a result of the same length so that indices keep
 * matching the bars. NaN stands for "no value" throughout, which is why sums and comparisons test
 * for finite values first. Nothing is kept between calls.
 */
#include "indicatorseries.h"

#include "prices.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

QVector<double> closesOf(const KLineList &bars)
{
    QVector<double> c(bars.size());
    for (int i = 0; i < bars.size(); ++i)
        c[i] = double(bars[i].close);
    return c;
}

// Trailing mean over the last n values where all n are finite. The running
// sum takes finite values only, so one bad value spoils its own windows and
// nothing after them.
QVector<double> trailingMean(const QVector<double> &x, int n)
{
    n = std::max(1, n);
    QVector<double> out(x.size(), kNaN);
    double sum = 0;
    int finite = 0;
    for (int i = 0; i < x.size(); ++i) {
        if (std::isfinite(x[i])) {
            sum += x[i];
            ++finite;
        }
        // Drops the value that has just left the window: with n = 3, bar 3 removes x[0]. The same
        // finite test as on entry keeps sum and count in step.
        if (i >= n && std::isfinite(x[i - n])) {
            sum -= x[i - n];
            --finite;
        }
        if (i >= n - 1 && finite == n)
            out[i] = sum / n;
    }
    return out;
}

// Rescans the window for each bar, so the cost is bars times n. Early bars use the shorter window
// they have. The first finite value is taken without calling better, because a comparison with NaN
// is false and best would otherwise stay NaN.
template <typename Pick>
QVector<double> windowExtreme(const QVector<double> &x, int n, Pick better)
{
    n = std::max(1, n);
    QVector<double> out(x.size(), kNaN);
    for (int i = 0; i < x.size(); ++i) {
        double best = kNaN;
        for (int j = std::max(0, i - n + 1); j <= i; ++j) {
            if (std::isfinite(x[j]) && (!std::isfinite(best) || better(x[j], best)))
                best = x[j];
        }
        out[i] = best;
    }
    return out;
}

// Whether the move from lower to higher is at least thresholdPercent of
// base. Prices are judged at the fen: 9.10 to 10.01 is exactly 10 % although
// the single-precision closes make it 9.9999985 %. A base at or below zero
// (no price) keeps the floor of 0.000001 the series has always divided by.
bool movedAtLeast(double higher, double lower, double base, double thresholdPercent)
{
    const qint64 baseFen = Prices::fenOf(base);
    if (!std::isfinite(higher) || !std::isfinite(lower) || !std::isfinite(base) || !std::isfinite(thresholdPercent)
        || baseFen <= 0)
        return (higher - lower) / std::max(base, 0.000001) * 100 >= thresholdPercent;
    // (higher - lower) / base x 100 >= threshold, without a division. The
    // products of whole numbers are exact in a double for any real price and
    // cannot overflow for an absurd one.
    return double(Prices::fenOf(higher) - Prices::fenOf(lower)) * 10000
        >= double(Prices::hundredthsOf(thresholdPercent)) * double(baseFen);
}

} // namespace

QVector<double> smaOfCloses(const KLineList &bars, int n)
{
    return trailingMean(closesOf(bars), n);
}

QVector<double> smaOfFinite(const QVector<double> &x, int n)
{
    return trailingMean(x, n);
}

QVector<double> emaSeries(const QVector<double> &x, int n)
{
    if (n < 2 || x.isEmpty())
        return x;
    // A period of 9 gives alpha 0.2: a previous average of 10 and an input of 15 make 11.
    const double alpha = 2.0 / (n + 1);
    QVector<double> y(x.size(), kNaN);
    // Bars before the first price have no average; seeding with one of them
    // would blank the whole line.
    int first = 0;
    while (first < x.size() && !std::isfinite(x[first]))
        ++first;
    if (first == x.size())
        return y;
    y[first] = x[first];
    for (int i = first + 1; i < x.size(); ++i) {
        // Feeding the previous average back in leaves it unchanged, so a gap neither moves the
        // line nor breaks it.
        const double v = std::isfinite(x[i]) ? x[i] : y[i - 1];
        y[i] = (1 - alpha) * y[i - 1] + alpha * v;
    }
    return y;
}

QVector<double> tdxSma(const QVector<double> &x, int n, int m)
{
    n = std::max(1, n);
    m = std::max(1, m);
    QVector<double> y(x.size());
    if (x.isEmpty())
        return y;
    y[0] = x[0];
    for (int i = 1; i < x.size(); ++i) {
        // When the previous result is not finite, prev and v both become x[i], and the formula
        // then returns x[i] itself; that is how the series restarts after a bad beginning.
        const double prev = std::isfinite(y[i - 1]) ? y[i - 1] : x[i];
        const double v = std::isfinite(x[i]) ? x[i] : prev;
        // With n = 3 and m = 1, a previous 50 and an input of 80 give (80 + 2 x 50) / 3 = 60.
        y[i] = (m * v + (n - m) * prev) / n;
    }
    return y;
}

QVector<double> highestInWindow(const QVector<double> &x, int n)
{
    return windowExtreme(x, n, [](double a, double b) { return a > b; });
}

QVector<double> lowestInWindow(const QVector<double> &x, int n)
{
    return windowExtreme(x, n, [](double a, double b) { return a < b; });
}

QVector<double> stdDevInWindow(const QVector<double> &x, int n)
{
    n = std::max(1, n);
    QVector<double> out(x.size(), kNaN);
    for (int i = 0; i < x.size(); ++i) {
        const int from = std::max(0, i - n + 1);
        double sum = 0;
        int count = 0;
        for (int j = from; j <= i; ++j) {
            if (std::isfinite(x[j])) {
                sum += x[j];
                ++count;
            }
        }
        // A window without a finite value keeps its NaN and avoids a division by zero. A single
        // finite value gives a deviation of 0.
        if (count == 0)
            continue;
        const double mean = sum / count;
        double squares = 0;
        for (int j = from; j <= i; ++j) {
            if (std::isfinite(x[j]))
                squares += (x[j] - mean) * (x[j] - mean);
        }
        out[i] = std::sqrt(squares / count);
    }
    return out;
}

BollingerSeries bollingerBands(const KLineList &bars, int n, double k)
{
    n = std::max(1, n);
    if (!std::isfinite(k))
        k = 2;
    const QVector<double> c = closesOf(bars);
    BollingerSeries out;
    out.middle = QVector<double>(c.size(), kNaN);
    out.upper = out.middle;
    out.lower = out.middle;
    // Running sums of the closes and of their squares give mean and variance without rescanning
    // the window; finite counts how many closes are in them.
    double sum = 0;
    double squares = 0;
    int finite = 0;
    for (int i = 0; i < c.size(); ++i) {
        if (std::isfinite(c[i])) {
            sum += c[i];
            squares += c[i] * c[i];
            ++finite;
        }
        if (i >= n && std::isfinite(c[i - n])) {
            sum -= c[i - n];
            squares -= c[i - n] * c[i - n];
            --finite;
        }
        // Bands need a full window of finite closes, unlike stdDevInWindow, which accepts a
        // partial one.
        if (i < n - 1 || finite != n)
            continue;
        const double mean = sum / n;
        // The variance is the mean of squares minus the squared mean. For nearly equal closes
        // rounding can push that slightly below zero, and the square root would then be NaN.
        const double s = std::sqrt(std::max(0.0, squares / n - mean * mean));
        out.middle[i] = mean;
        out.upper[i] = mean + k * s;
        out.lower[i] = mean - k * s;
    }
    return out;
}

QVector<double> closeZigzag(const KLineList &bars, double thresholdPercent)
{
    const int n = bars.size();
    QVector<double> out(n, kNaN);
    if (n == 0)
        return out;
    const QVector<double> c = closesOf(bars);

    QVector<int> pivots{0};
    double maxValue = c[0], minValue = c[0];
    int maxIndex = 0, minIndex = 0;
    int direction = 0;
    for (int i = 1; i < n; ++i) {
        const double h = c[i];
        // Equal closes count as a new extreme, so on a flat top or bottom the pivot is the latest
        // of the equal bars.
        if (h >= maxValue) {
            maxValue = h;
            maxIndex = i;
        }
        if (h <= minValue) {
            minValue = h;
            minIndex = i;
        }
        if (direction == 0) {
            if (movedAtLeast(maxValue, minValue, minValue, thresholdPercent)) {
                if (minIndex > pivots.last())
                    pivots.append(minIndex);
                direction = maxIndex > minIndex ? 1 : -1;
            }
        } else if (direction == 1) {
            if (movedAtLeast(maxValue, h, maxValue, thresholdPercent)) {
                if (maxIndex > pivots.last())
                    pivots.append(maxIndex);
                direction = -1;
                // Both extremes restart at the turning bar; an old high or low kept here would be
                // measured against the new leg.
                maxValue = minValue = h;
                maxIndex = minIndex = i;
            }
        } else if (movedAtLeast(h, minValue, minValue, thresholdPercent)) {
            if (minIndex > pivots.last())
                pivots.append(minIndex);
            direction = 1;
            maxValue = minValue = h;
            maxIndex = minIndex = i;
        }
    }
    // The last leg is unconfirmed and ends at its running extreme, leaving the bars after it NaN.
    // If no move reached the threshold, the line runs to the final bar.
    int last = n - 1;
    if (direction == 1 && maxIndex > pivots.last())
        last = maxIndex;
    else if (direction == -1 && minIndex > pivots.last())
        last = minIndex;
    if (last > pivots.last())
        pivots.append(last);
    if (pivots.size() == 1 && n >= 2)
        pivots.append(n - 1);

    // Neighbouring segments share a pivot, and both write that pivot's close there.
    for (int p = 1; p < pivots.size(); ++p) {
        const int a = pivots[p - 1];
        const int b = pivots[p];
        interpolateSegment(out, a, c[a], b, c[b]);
    }
    return out;
}

QVector<double> weightedTrendLine(const KLineList &bars)
{
    const int n = bars.size();
    QVector<double> out(n, kNaN);
    QVector<double> price(n);
    for (int i = 0; i < n; ++i) {
        const ChartShow::KLineData &b = bars[i];
        price[i] = (3.0 * b.close + double(b.low) + double(b.open) + double(b.high)) / 6.0;
    }
    // Bar 20 is the first with a bar 20 back. The divisor is the sum of the weights: 20 + 19 + ...
    // + 2 = 209, plus 1.
    for (int b = 20; b < n; ++b) {
        double sum = price[b - 20]; // weight 1 on the bar 20 back; the bar 19 back has none
        for (int back = 0; back <= 18; ++back)
            sum += (20 - back) * price[b - back];
        out[b] = sum / 210.0;
    }
    return out;
}

void interpolateSegment(QVector<double> &x, int a, double va, int b, double vb)
{
    if (a < 0 || b < 0 || a >= x.size() || b >= x.size() || a >= b)
        return;
    // The check above makes span at least 1, so the division is defined. From 10 at index 2 to 16
    // at index 5 the values are 10, 12, 14, 16.
    const int span = b - a;
    for (int t = 0; t <= span; ++t)
        x[a + t] = va + (vb - va) * t / span;
}

double lastFiniteValue(const QVector<double> &x)
{
    for (int i = x.size() - 1; i >= 0; --i) {
        if (std::isfinite(x[i]))
            return x[i];
    }
    return kNaN;
}

QColor colorParam(const QJsonObject &params, const QString &key, const QColor &fallback)
{
    // A value that is not a text gives an empty string here and so ends in the fallback.
    const QString text = params.value(key).toString();
    if (text.isEmpty() || !QColor::isValidColor(text))
        return fallback;
    return QColor(text);
}

double labelPrice(const KLineList &bars, int index, const QString &text)
{
    if (index < 0 || index >= bars.size())
        return kNaN;
    const ChartShow::KLineData &b = bars[index];
    // The high is tested first, so a text holding both characters gets the high.
    if (text.contains(QStringLiteral("顶")))
        return b.high;
    if (text.contains(QStringLiteral("底")))
        return b.low;
    return b.close;
}

double jsonToDouble(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    return kNaN;
}

qint64 jsonToInt64(const QJsonValue &value, qint64 fallback)
{
    if (value.isDouble()) {
        // Truncation turns -2.9 into -2.
        const double d = std::trunc(value.toDouble());
        // Converting a double outside the range is undefined; 2^63 itself is out.
        if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return qint64(d);
        return fallback;
    }
    if (value.isString()) {
        bool ok = false;
        // A text must be a whole number: "12.5" gives the fallback although the number 12.5 gives
        // 12.
        const qint64 v = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return v;
    }
    return fallback;
}

// Other characters are skipped, not treated as an end: "2024-01-05" gives 20240105.
int digitsToInt(const QString &text)
{
    // Dates go through here once per bar: ASCII digits without a copy.
    qint64 value = 0;
    bool any = false, ascii = true;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u >= '0' && u <= '9') {
            any = true;
            value = value * 10 + (u - '0');
            // Checking after each digit keeps value small enough that the next multiplication by
            // ten cannot overflow 64 bits.
            if (value > std::numeric_limits<int>::max())
                return 0;
        } else if (ch.isDigit()) {
            // A digit outside ASCII makes the fast result incomplete, so the slower pass below
            // starts again from the beginning of the text.
            ascii = false;
            break;
        }
    }
    if (ascii)
        return any ? int(value) : 0;
    QString digits;
    for (const QChar ch : text) {
        if (ch.isDigit())
            digits.append(ch);
    }
    bool ok = false;
    const int v = digits.toInt(&ok, 10);
    return ok ? v : 0;
}
