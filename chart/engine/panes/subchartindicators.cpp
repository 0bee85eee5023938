/*
 * Computes the value series of one indicator from a list of bars. recomputeIndicator widens the
 * closes to double and picks one compute function by type id; that function fills numbered slots
 * of the result, and the drawing code reads them by the same numbers. A bar without a value holds
 * NaN. Two indicators also walk the bars through a ChipDistribution, which has to take them in
 * order from oldest to newest because each bar fades the weight left by earlier ones. Nothing is
 * kept between calls, so every call starts again from the first bar.
 */
#include "subchartindicators.h"

#include "indicatorseries.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Comparisons with NaN are false, even with itself, so missing values have to be found with
// isfinite and not with ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

QVector<double> nanSeries(int n)
{
    return QVector<double>(n, kNaN);
}

bool finite(double v)
{
    return std::isfinite(v);
}

// All four prices are compared, so the range still covers an open or close that lies outside the
// bar's own low and high.
double lowestPrice(const ChartShow::KLineData &b)
{
    return std::min({double(b.open), double(b.high), double(b.low), double(b.close)});
}

double highestPrice(const ChartShow::KLineData &b)
{
    return std::max({double(b.open), double(b.high), double(b.low), double(b.close)});
}

// --- RSI, Wilder's smoothing ---

double rsiOf(double gain, double loss)
{
    // An average loss of practically zero gives 100 and avoids the division, also when there was
    // no gain either. A gain of 3 against a loss of 1 gives 100 - 100 / 4 = 75.
    return loss <= 1e-10 ? 100.0 : 100.0 - 100.0 / (gain / loss + 1.0);
}

// The first p moves are summed into a plain average, which gives the value at index p; every later
// bar updates that average. Earlier bars stay NaN, and so does the whole series when there are no
// more bars than the period.
void computeRsi(const QVector<double> &c, const QJsonObject &params, SubChartResults &out)
{
    const int p = subChartIntParam(params, QStringLiteral("period"), 14);
    const int n = c.size();
    out[0] = nanSeries(n);
    if (n < 2)
        return;
    // Each move is taken from the last close that is a number: a close that
    // is none has no RSI, and the one after it moves from the one before.
    double last = c[0];
    double gain = 0;
    double loss = 0;
    // Returns whether the bar has a move at all. A close that is no number leaves last untouched,
    // so closes of 10, NaN and 12 give a rise of 2 at the third bar. The first usable close only
    // sets last and returns false.
    const auto move = [&last](double close, double &up, double &down) {
        if (!finite(close))
            return false;
        const bool moved = finite(last);
        if (moved) {
            const double d = close - last;
            up = std::max(d, 0.0);
            down = std::max(-d, 0.0);
        }
        last = close;
        return moved;
    };
    // The bound n - 1 keeps the loop inside the closes when there are fewer bars than the period.
    for (int i = 1; i <= std::min(p, n - 1); ++i) {
        double up = 0;
        double down = 0;
        if (move(c[i], up, down)) {
            gain += up;
            loss += down;
        }
    }
    // Divided by the period even when fewer differences were summed.
    double avgGain = gain / p;
    double avgLoss = loss / p;
    if (p < n && finite(c[p]))
        out[0][p] = rsiOf(avgGain, avgLoss);
    for (int i = p + 1; i < n; ++i) {
        double up = 0;
        double down = 0;
        if (!move(c[i], up, down))
            continue;
        // The old average weighs p - 1 parts and the new move one: with p = 14, an average of 1
        // and a rise of 2.4 give 15.4 / 14 = 1.1. Skipped bars leave both averages as they were.
        avgGain = ((p - 1) * avgGain + up) / p;
        avgLoss = ((p - 1) * avgLoss + down) / p;
        out[0][i] = rsiOf(avgGain, avgLoss);
    }
}

// DIF is the fast average minus the slow one, DEA the average of DIF, and the histogram twice
// their distance: 0.5 and 0.3 give 0.4. A close that is missing leaves a gap in all three, and the
// averages go on after it.
void computeMacd(const QVector<double> &c, const QJsonObject &params, SubChartResults &out)
{
    // Fast and slow are used as given, even the wrong way round.
    const int fast = subChartIntParam(params, QStringLiteral("fast"), 12);
    const int slow = subChartIntParam(params, QStringLiteral("slow"), 26);
    const int signal = subChartIntParam(params, QStringLiteral("signal"), 9);
    const QVector<double> ef = subChartEma(c, fast);
    const QVector<double> es = subChartEma(c, slow);
    QVector<double> dif(c.size());
    for (int i = 0; i < c.size(); ++i)
        dif[i] = ef[i] - es[i];
    const QVector<double> dea = subChartEma(dif, signal);
    QVector<double> hist(c.size());
    for (int i = 0; i < c.size(); ++i)
        hist[i] = (dif[i] - dea[i]) * 2;
    out[0] = dif;
    out[1] = dea;
    out[2] = hist;
}

// Runs step(i, chips) after bar i has gone into the distribution; false when
// the bars give no usable price range, and nothing ran.
template <typename Step>
bool walkChips(const KLineList &bars, const QVector<double> &shares, Step step)
{
    // The bins are laid out once over a fixed price range, so the lowest and highest price of all
    // bars must be known before the first bar is added.
    double lowMin = std::numeric_limits<double>::infinity();
    double highMax = -std::numeric_limits<double>::infinity();
    for (const ChartShow::KLineData &b : bars) {
        for (const float v : {b.open, b.high, b.low, b.close}) {
            if (!std::isfinite(v))
                continue;
            lowMin = std::min(lowMin, double(v));
            highMax = std::max(highMax, double(v));
        }
    }
    // Catches a list without any usable price, where the limits are still infinite, and one where
    // all prices are equal, which would leave no range to divide.
    if (!finite(lowMin) || !finite(highMax) || lowMin >= highMax)
        return false;
    ChipDistribution chips(lowMin, highMax);
    for (int i = 0; i < bars.size(); ++i) {
        const ChartShow::KLineData &b = bars[i];
        // A bar beyond the end of shares counts as having none, and so as having no turnover.
        const double t = turnoverFraction(b, i < shares.size() ? shares[i] : 0.0);
        if (t > 0) {
            // Old weight has to fade before the bar's own is added, or the new chips would fade
            // with it. Starting empty, turnovers of 0.1 and 0.2 give a total of 0.1 and then 0.08
            // + 0.2 = 0.28. The total need not be 1, since the queries divide by it.
            chips.scale(1.0 - t);
            chips.chipAddRange(lowestPrice(b), highestPrice(b), t);
        } else if (chips.totalWeight() <= 0) {
            // Without turnover the chips start where the first bar closed and
            // stay there.
            chips.chipAddRange(b.close, b.close, 1.0);
        }
        step(i, chips);
    }
    return true;
}

void computeChipFollow(const KLineList &bars, const QVector<double> &c, const QVector<double> &shares,
                       SubChartResults &out)
{
    const int n = bars.size();
    // The series are filled with NaN first, so they keep their full length even when walkChips
    // finds no price range and runs no step.
    for (int s = 0; s < 3; ++s)
        out[size_t(s)] = nanSeries(n);
    walkChips(bars, shares, [&](int i, const ChipDistribution &chips) {
        // The shares of chips below 96 and 104 percent of the close, 9.6 and 10.4 for a close of
        // 10. Series 2 is what lies between the two.
        const double a = chips.chipWinnerRatio(c[i] * 0.96) * 100;
        const double b = chips.chipWinnerRatio(c[i] * 1.04) * 100;
        if (finite(a) && finite(b)) {
            out[0][i] = a;
            out[1][i] = b;
            out[2][i] = b - a;
        }
    });
}

void computeMainForce(const KLineList &bars, const QVector<double> &c, const QVector<double> &shares,
                      SubChartResults &out)
{
    const int n = bars.size();
    for (QVector<double> &s : out)
        s = nanSeries(n);
    // The closes are smoothed twice, so the rate of change below turns less often than the price
    // itself.
    const QVector<double> e = subChartEma(subChartEma(c, 9), 9);
    walkChips(bars, shares, [&](int i, const ChipDistribution &chips) {
        // The first bar has nothing to compare with, and a previous average near zero cannot be
        // divided by.
        if (i < 1 || !finite(e[i - 1]) || std::abs(e[i - 1]) < 1e-9)
            return;
        // The change is in thousandths of the previous average: from 20 to 20.05 is 2.5.
        const double v = (e[i] - e[i - 1]) / e[i - 1] * 1000;
        out[0][i] = v;
        const double z = out[0][i - 1];
        // Marks the bar where the rate turns from zero or below to above zero. The 5 is a fixed
        // height for the mark, not a measured value. The second bar cannot be marked, as the first
        // has no rate.
        if (finite(z) && z <= 0 && v > 0)
            out[1][i] = 5;
        // A positive rate goes to series 3 when it grew and to series 4 when it shrank; an
        // unchanged one goes to neither.
        if (finite(z) && v > 0) {
            if (v > z)
                out[3][i] = v;
            else if (v < z)
                out[4][i] = v;
        }
        // Series 2 needs more than half of the chips below 95 percent of the close and the close
        // above the price that 85 percent of the chips lie under. It is set apart from series 3
        // and 4, so a bar can be in both.
        const double w = chips.chipWinnerRatio(c[i] * 0.95) * 100;
        const double cost = chips.chipCostPrice(85);
        if (finite(w) && finite(cost) && w > 50 && c[i] > cost && v > 0)
            out[2][i] = v;
    });
}

void computeMysteryFund(const QVector<double> &c, SubChartResults &out)
{
    const int n = c.size();
    for (int s = 0; s < 4; ++s)
        out[size_t(s)] = nanSeries(n);
    QVector<double> up(n);
    QVector<double> absMove(n);
    for (int i = 0; i < n; ++i) {
        // The first bar has no earlier close and counts as a move of zero.
        const double d = i == 0 ? 0.0 : c[i] - c[i - 1];
        up[i] = std::max(d, 0.0) * 4;
        absMove[i] = std::abs(d);
    }
    const QVector<double> a = tdxSma(up, 12, 1);
    const QVector<double> b = tdxSma(absMove, 12, 1);
    for (int i = 0; i < n; ++i) {
        if (!finite(a[i]) || !finite(b[i]))
            continue;
        // The two edges mirror each other around 50 and add up to 100: smoothed values of 1.2 and
        // 0.8 give 70 and 30.
        out[0][i] = (a[i] - b[i]) * 50 + 50;
        out[1][i] = (b[i] - a[i]) * 50 + 50;
        // Both tests ask the same thing, whether a is below b. The line is at 60 there, where the
        // first edge lies under the second, and at 50 elsewhere.
        out[3][i] = (a[i] - b[i] + 50 < 50 && b[i] - a[i] + 50 > 50) ? 60 : 50;
        out[2][i] = out[0][i] - out[1][i];
    }
}

void computeShortCovering(const KLineList &bars, const QVector<double> &c, SubChartResults &out)
{
    const int n = bars.size();
    for (QVector<double> &s : out)
        s = nanSeries(n);
    QVector<double> g(n);
    // The close counts twice. The sum of five prices is not divided by five, because only its
    // ratio to its own average is used and the factor would cancel.
    for (int i = 0; i < n; ++i)
        g[i] = 2 * c[i] + double(bars[i].open) + double(bars[i].high) + double(bars[i].low);
    const QVector<double> f = subChartEma(g, 4);
    for (int i = 0; i < n; ++i) {
        if (!finite(f[i]) || std::abs(f[i]) < 1e-12)
            continue;
        // The distance from the 4-bar average as a fraction: 51 against 50 gives 0.02.
        const double v = g[i] / f[i] - 1;
        out[0][i] = v;
        // A bar after a gap, like the first bar, has no previous value and counts as not rising.
        const bool hasPrevious = i > 0 && finite(out[0][i - 1]);
        const bool rising = hasPrevious && v > out[0][i - 1];
        // Each value goes into exactly one series: above zero, 1 when rising and 3 when not; at or
        // below zero, 4 when rising and 2 when not. The first bar equals its own average, so its 0
        // lands in series 2.
        if (v > 0)
            out[rising ? 1 : 3][i] = v;
        else
            out[rising ? 4 : 2][i] = v;
    }
}

void computeTdw(const KLineList &bars, const QVector<double> &c, SubChartResults &out)
{
    const int n = bars.size();
    for (QVector<double> &s : out)
        s = nanSeries(n);
    QVector<double> f(n, kNaN);
    for (int i = 0; i < n; ++i) {
        // The low is taken over 10 bars and the high over 25, both ending at this bar; near the
        // start the windows hold the bars there are.
        double llv = std::numeric_limits<double>::infinity();
        for (int j = std::max(0, i - 9); j <= i; ++j)
            llv = std::min(llv, double(bars[j].low));
        double hhv = -std::numeric_limits<double>::infinity();
        for (int j = std::max(0, i - 24); j <= i; ++j)
            hhv = std::max(hhv, double(bars[j].high));
        // The close's place between the two, stretched to 0 to 4: a low of 10, a high of 14 and a
        // close of 13 give 3. Without a usable range the bar stays NaN and subChartEma passes over
        // it.
        const double r = hhv - llv;
        if (finite(r) && r > 1e-12)
            f[i] = (c[i] - llv) / r * 4;
    }
    const QVector<double> d = subChartEma(f, 4);
    out[0] = d;
    // Far enough back that the first crossing of either kind is never held off by the distance
    // rule.
    int lastBottom = -1000;
    int lastTop = -1000;
    for (int i = 1; i < n; ++i) {
        if (!finite(d[i]) || !finite(d[i - 1]))
            continue;
        // An unchanged value counts as falling.
        if (d[i] > d[i - 1])
            out[2][i] = d[i];
        else
            out[4][i] = d[i];
        // The previous value may lie exactly on the level, but the current one must be past it, so
        // a value that stops on a level crosses only when it moves on.
        const auto crossUp = [&](double level) { return d[i - 1] <= level && d[i] > level; };
        const auto crossDown = [&](double level) { return d[i - 1] >= level && d[i] < level; };
        // Marks of one kind stay at least 20 bars apart.
        if ((crossUp(0.5) || crossUp(0.2)) && i - lastBottom >= 20) {
            // After a mark at bar 40 the next of its kind can come at bar 60. A crossing that came
            // too early does not restart the count.
            out[1][i] = 1;
            lastBottom = i;
        }
        if ((crossDown(3.5) || crossDown(3.2)) && i - lastTop >= 20) {
            out[3][i] = 1;
            lastTop = i;
        }
    }
}

} // namespace

int subChartIntParam(const QJsonObject &params, const QString &key, int fallback, int lo, int hi)
{
    // A missing key or a value that is not a number falls back. Fractions are cut towards zero,
    // 9.8 to 9, and the range is applied while the value is still a double, so a huge number
    // cannot overflow the int. The fallback is clamped as well.
    const QJsonValue v = params.value(key);
    double x = fallback;
    if (v.isDouble() && std::isfinite(v.toDouble()))
        x = std::trunc(v.toDouble());
    return int(std::clamp(x, double(lo), double(hi)));
}

// Has to name the same types to which recomputeIndicator hands floatShares; one left out here
// would be reported as not needing them.
bool indicatorReadsFloatShares(const QString &typeId)
{
    return typeId == QLatin1String("chip_follow") || typeId == QLatin1String("main_force_control");
}

QVector<double> subChartEma(const QVector<double> &x, int n)
{
    // A period of 1 or less means no smoothing: the input comes back as it is, gaps included.
    if (n <= 1 || x.isEmpty())
        return x;
    // For n = 4 the new value weighs 0.4, so an average of 10 followed by 15 becomes 12.
    const double alpha = 2.0 / (n + 1);
    QVector<double> out(x.size(), kNaN);
    double last = kNaN;
    for (int i = 0; i < x.size(); ++i) {
        // A missing input leaves a gap at its own index only. The average resumes from the last
        // value before it, and the first usable input starts it off.
        if (!std::isfinite(x[i]))
            continue;
        last = std::isfinite(last) ? (1 - alpha) * last + alpha * x[i] : x[i];
        out[i] = last;
    }
    return out;
}

double turnoverFraction(const ChartShow::KLineData &bar, double shares)
{
    // Written as a negated comparison so that NaN shares are turned away along with zero and
    // negative ones.
    if (!(shares > 0) || bar.volume == 0)
        return 0;
    // The volume is read as an unsigned count, as the feeds deliver it.
    const double p = double(quint64(bar.volume)) / shares * 10000;
    if (!std::isfinite(p) || p <= 0)
        return 0;
    // p is in percent: a volume of 5000 on 50,000,000 shares gives 1, returned as 0.01. The limit
    // of 1 keeps the factor 1 - t in walkChips from going negative.
    return std::min(p / 100, 1.0);
}

SubChartResults recomputeIndicator(const KLineList &bars, const QVector<double> &floatShares,
                                   const QString &typeId, const QJsonObject &params)
{
    SubChartResults out;
    if (bars.isEmpty())
        return out;
    QVector<double> c(bars.size());
    for (int i = 0; i < bars.size(); ++i)
        c[i] = double(bars[i].close);
    if (typeId == QLatin1String("rsi"))
        computeRsi(c, params, out);
    else if (typeId == QLatin1String("macd"))
        computeMacd(c, params, out);
    else if (typeId == QLatin1String("chip_follow"))
        computeChipFollow(bars, c, floatShares, out);
    else if (typeId == QLatin1String("main_force_control"))
        computeMainForce(bars, c, floatShares, out);
    else if (typeId == QLatin1String("mystery_fund"))
        computeMysteryFund(c, out);
    else if (typeId == QLatin1String("short_covering"))
        computeShortCovering(bars, c, out);
    else if (typeId == QLatin1String("tdw_top_bottom"))
        computeTdw(bars, c, out);
    return out;
}

// --- ChipDistribution ---

ChipDistribution::ChipDistribution(double lowMin, double highMax)
    : lowMin(lowMin), highMax(highMax), width(std::max((highMax - lowMin) * 0.00390625, 1e-6))
{
    // The assertion is compiled out of builds without debug checks, so callers must ensure the
    // range themselves, as walkChips does. A bin is 1/256 of the range wide, 0.1 for prices from
    // 10 to 35.6, and at least 1e-6, so dividing by width is always possible.
    Q_ASSERT(std::isfinite(lowMin) && std::isfinite(highMax) && lowMin < highMax);
}

void ChipDistribution::chipAddRange(double lo, double hi, double weight)
{
    if (!(weight > 0) || !std::isfinite(lo) || !std::isfinite(hi))
        return;
    if (lo > hi)
        std::swap(lo, hi);
    // Prices outside the range count at its edge, so their weight is kept and not lost.
    lo = std::clamp(lo, lowMin, highMax);
    hi = std::clamp(hi, lowMin, highMax);
    const auto binOf = [this](double price, bool truncate) {
        const double pos = (price - lowMin) / width;
        return int(std::clamp(truncate ? std::trunc(pos) : std::floor(pos), 0.0, double(BinCount - 1)));
    };
    // A range of practically one price puts its whole weight into one bin, which avoids dividing
    // by a span near zero below.
    if (hi - lo < 1e-6) {
        bins[size_t(binOf(lo, true))] += weight;
        return;
    }
    const int a = binOf(lo, false);
    const int b = binOf(hi, false);
    const double span = hi - lo;
    // Each bin gets the part of the weight that matches its overlap with the range. With bins of
    // 0.1 from 10 on, a weight of 1 over 10.05 to 10.25 is split into 0.25, 0.5 and 0.25.
    for (int j = a; j <= b; ++j) {
        const double overlap = std::min(hi, lowMin + (j + 1) * width) - std::max(lowMin + j * width, lo);
        if (overlap > 0)
            bins[size_t(j)] += weight * overlap / span;
    }
}

void ChipDistribution::scale(double factor)
{
    for (double &b : bins)
        b *= factor;
}

double ChipDistribution::totalWeight() const
{
    double total = 0;
    for (const double b : bins)
        total += b;
    return total;
}

// The share of the weight below a price, from 0 to 1; an empty distribution has no answer and
// gives NaN.
double ChipDistribution::chipWinnerRatio(double price) const
{
    const double total = totalWeight();
    if (total <= 0 || !std::isfinite(price))
        return kNaN;
    if (price <= lowMin)
        return 0;
    if (price >= highMax)
        return 1;
    const int k = int(std::clamp(std::floor((price - lowMin) / width), 0.0, double(BinCount - 1)));
    // The bin that holds the price counts in part, as if its weight were spread evenly. With bins
    // of 0.1 from 10 on, a price of 10.25 takes two full bins and half of the third.
    const double f = std::clamp((price - (lowMin + k * width)) / width, 0.0, 1.0);
    double below = 0;
    for (int j = 0; j < k; ++j)
        below += bins[size_t(j)];
    return std::clamp((below + f * bins[size_t(k)]) / total, 0.0, 1.0);
}

double ChipDistribution::chipCostPrice(double percent) const
{
    const double total = totalWeight();
    if (total <= 0 || !std::isfinite(percent))
        return kNaN;
    // The answer is the middle of the first bin at which the running sum reaches this weight, so
    // it is exact to half a bin.
    const double target = std::clamp(percent, 0.0, 100.0) / 100 * total;
    double running = 0;
    for (int j = 0; j < BinCount; ++j) {
        running += bins[size_t(j)];
        if (running >= target)
            return lowMin + (j + 0.5) * width;
    }
    // Reached only if rounding leaves the running sum just short of the target.
    return highMax;
}
