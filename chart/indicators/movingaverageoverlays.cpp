/*
 * Turns the bars into averaged price series and appends them as lines, bands and last-bar texts to
 * the shared result. Each compute function reads its settings from the instance's parameters,
 * builds series with one value per bar, and passes them on with an id suffix, a colour and a pen.
 * NaN stands for "no value" throughout, so the steps that combine series test for finite values
 * first. Nothing is remembered between calls; a series is rebuilt from the first bar each time.
 */
#include "movingaverageoverlays.h"

#include "indicatorrecords.h"
#include "indicatorseries.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks a bar without a value. Zero would not do, since it would be taken for a price and enter
// the averages and windows.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

QVector<double> closesOf(const KLineList &bars)
{
    QVector<double> c(bars.size());
    for (int i = 0; i < bars.size(); ++i)
        c[i] = bars[i].close;
    return c;
}

// (high + low + close) / 3 per bar.
QVector<double> typicalPrices(const KLineList &bars)
{
    // Each price is widened before adding, so the sum is formed in double and not rounded to float
    // on the way.
    QVector<double> p(bars.size());
    for (int i = 0; i < bars.size(); ++i)
        p[i] = (double(bars[i].high) + double(bars[i].low) + double(bars[i].close)) / 3.0;
    return p;
}

// A missing or non-integer "period" becomes 20, then the range is enforced: 0 gives 1 and 5000
// gives 999. The lower bound matters because the averages here divide by the period or by a
// product of it.
int periodParam(const IndicatorInstance &instance)
{
    return std::clamp(instance.params.value(QStringLiteral("period")).toInt(20), 1, 999);
}

// Weights 1 (oldest) to n (newest) over the window; a bad close spoils its window.
QVector<double> weightedAverage(const QVector<double> &c, int n)
{
    // The divisor is the sum of the weights 1 to n. With n = 3 and closes 10, 11, 12 the result is
    // (1*10 + 2*11 + 3*12) / 6 = 11.33. The first n - 1 bars keep NaN, and with fewer than n
    // closes the whole series does.
    QVector<double> out(c.size(), kNaN);
    const double weights = n * (n + 1) / 2.0;
    for (int i = n - 1; i < c.size(); ++i) {
        double sum = 0;
        bool finite = true;
        // The newest close, c[i], is reached at j = n and gets the largest weight. The loop stops
        // at the first bad close; the sum is then unusable and is dropped below.
        for (int j = 1; j <= n && finite; ++j) {
            const double v = c[i - n + j];
            finite = std::isfinite(v);
            sum += j * v;
        }
        if (finite)
            out[i] = sum / weights;
    }
    return out;
}

// Seeded with the mean of the first n finite closes, then ((n-1)*y' + x) / n,
// y' the last value drawn: a bad close leaves a gap, not a dead line.
QVector<double> smoothedAverage(const QVector<double> &c, int n)
{
    // With n = 3 and closes 10, 11, NaN, 12, 14 the seed is 33 / 3 = 11, drawn at the fourth bar,
    // and the fifth gives (2*11 + 14) / 3 = 12. The count of seen closes stops at n, which is what
    // switches from seeding to smoothing.
    QVector<double> out(c.size(), kNaN);
    double seed = 0;
    double last = kNaN;
    int seen = 0;
    for (int i = 0; i < c.size(); ++i) {
        const double x = c[i];
        if (!std::isfinite(x))
            continue;
        if (seen < n) {
            seed += x;
            // The bar that completes the seed is the first one drawn; those before it must skip
            // the store below and stay NaN.
            if (++seen == n)
                last = seed / n;
            else
                continue;
        } else {
            last = ((n - 1) * last + x) / n;
        }
        out[i] = last;
    }
    return out;
}

// A default-made QColor is invalid, which serves here as "no colour set".
QColor validOr(const QColor &color, const QColor &fallback)
{
    return color.isValid() ? color : fallback;
}

} // namespace

void computeMa(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out)
{
    const int n = periodParam(instance);
    const QString type = instance.params.value(QStringLiteral("maType")).toString(QStringLiteral("sma")).toLower();
    const QVector<double> closes = closesOf(inputs.bars);
    QVector<double> values;
    // The setting is compared in lower case, and a name other than these three gives the simple
    // average, as a missing one does. The smoothed types work on the extracted closes, the simple
    // one on the bars themselves.
    if (type == QLatin1String("ema"))
        values = emaSeries(closes, n);
    else if (type == QLatin1String("wma"))
        values = weightedAverage(closes, n);
    else if (type == QLatin1String("smma"))
        values = smoothedAverage(closes, n);
    else
        values = smaOfCloses(inputs.bars, n);
    // The label joins the upper-cased type and the clamped period, so "ema" with a period of 5000
    // reads EMA(999).
    addIndicatorLine(instance, out.lines, QString(), values, instance.color, instance.width, instance.penStyle,
                     type.toUpper() + QLatin1Char('(') + QString::number(n) + QLatin1Char(')'));
}

void computeBoll(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out)
{
    const int n = periodParam(instance);
    double k = instance.params.value(QStringLiteral("k")).toDouble(2);
    // The multiplier goes into both outer bands and into the label, so a NaN or infinite one is
    // replaced by the same 2 a missing one gets.
    if (!std::isfinite(k))
        k = 2;
    // The colours must be settled in this order: the outer two default to a lighter and a darker
    // shade of whatever the middle line ends up with, so setting the middle colour alone recolours
    // all three.
    const QColor mid = colorParam(instance, QStringLiteral("midColor"), validOr(instance.color, Qt::cyan));
    const QColor up = colorParam(instance, QStringLiteral("upColor"), mid.lighter(120));
    const QColor low = colorParam(instance, QStringLiteral("lowColor"), mid.darker(120));
    const BollingerSeries b = bollingerBands(inputs.bars, n, k);
    // Uses the values after clamping, with two decimals for the multiplier: BOLL(20,2.00),
    // followed by -MID, -UP or -LOW.
    const QString name =
        QStringLiteral("BOLL(") + QString::number(n) + QLatin1Char(',') + QString::number(k, 'f', 2) + QLatin1Char(')');
    addIndicatorLine(instance, out.lines, QStringLiteral("/MID"), b.middle, mid, instance.width, instance.penStyle,
                     name + QStringLiteral("-MID"));
    addIndicatorLine(instance, out.lines, QStringLiteral("/UP"), b.upper, up, instance.width, instance.penStyle,
                     name + QStringLiteral("-UP"));
    addIndicatorLine(instance, out.lines, QStringLiteral("/LOW"), b.lower, low, instance.width, instance.penStyle,
                     name + QStringLiteral("-LOW"));
}

void computeVegasChannel(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                         MainOverlays &out)
{
    if (inputs.bars.isEmpty())
        return;
    const QVector<double> closes = closesOf(inputs.bars);
    // Passed as the fallback so that an unset colour can still be told from a set one; the tunnels
    // need that to choose between a derived shade and their fixed pair.
    const QColor invalid;
    const QColor e12Color = colorParam(instance, QStringLiteral("e12Color"), invalid);
    const QColor e25Color = colorParam(instance, QStringLiteral("e25Color"), invalid);
    const QColor longColor = colorParam(instance, QStringLiteral("longBandColor"), invalid);
    const QColor coreColor = colorParam(instance, QStringLiteral("coreBandColor"), invalid);
    // A width of 0 or less means the default of 2, and anything above 10 is cut to 10.
    const int width = instance.width > 0 ? std::min(instance.width, 10) : 2;
    // One state for the whole length: the tunnels do not switch between rising and falling, unlike
    // a band whose states change sign.
    const QVector<int> states(inputs.bars.size(), 1);

    // Upper and lower name the shorter and the longer average, not the higher and the lower line:
    // in a long decline the shorter one follows the price down and lies beneath. Code that reads
    // the band must not assume upper >= lower.
    const auto tunnel = [&](const QString &suffix, int upperN, int lowerN, const QColor &color,
                            const QColor &positive, const QColor &negative) {
        OverlayBand band;
        band.id = instance.instanceId + suffix;
        band.upper = emaSeries(closes, upperN);
        band.lower = emaSeries(closes, lowerN);
        band.states = states;
        // A set colour also yields the negative one, at 1/1.6 of its brightness; without it both
        // come from the fixed pair.
        band.colorPositive = color.isValid() ? color : positive;
        band.colorNegative = color.isValid() ? color.darker(160) : negative;
        out.bands.append(band);
    };
    tunnel(QStringLiteral("/LONG_TUNNEL"), 576, 676, longColor, QColor(10, 40, 100), QColor(5, 20, 60));
    tunnel(QStringLiteral("/CORE_TUNNEL"), 144, 169, coreColor, QColor(110, 30, 120), QColor(70, 15, 80));

    addIndicatorLine(instance, out.lines, QStringLiteral("/E12"), emaSeries(closes, 12),
                     validOr(e12Color, Qt::white), width, instance.penStyle, QStringLiteral("E12"));
    addIndicatorLine(instance, out.lines, QStringLiteral("/E25"), emaSeries(closes, 25),
                     validOr(e25Color, Qt::green), width, instance.penStyle, QStringLiteral("E25"));
}

void computeDoubleTrackLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                            MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    if (bars.isEmpty())
        return;
    const int n = bars.size();
    const QVector<double> typical = typicalPrices(bars);

    // Turnover in percent; a bar past the share counts, or without shares, has
    // none. A bar without a price has no value; the next goes on from the last.
    QVector<double> dynamic(n, kNaN);
    double last = kNaN;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(typical[i]))
            continue;
        // The first bar with a price starts the line at that price, whatever its turnover.
        if (!std::isfinite(last)) {
            last = typical[i];
        } else {
            double turnover = 0;
            // The share counts may end before the bars do, hence the index test. Without a count
            // the turnover stays 0, alpha is 0 and the line repeats its last value.
            if (i < inputs.shareCounts.size() && inputs.shareCounts[i] > 0) {
                const double volume = double(quint64(bars[i].volume));
                // A volume of 20000 against 10000000 shares gives 0.002 * 10000 = 20. The cap of
                // 100 limits alpha to 100 / 8100, about 0.012, so one bar moves the line by at
                // most some 1.2% of its distance to the typical price.
                turnover = std::clamp(volume / inputs.shareCounts[i] * 10000.0, 0.0, 100.0);
            }
            const double alpha = std::clamp(turnover / 8100.0, 0.0, 1.0);
            last = (1 - alpha) * last + alpha * typical[i];
        }
        dynamic[i] = last;
    }

    QVector<double> highs(n), lows(n);
    for (int i = 0; i < n; ++i) {
        highs[i] = bars[i].high;
        lows[i] = bars[i].low;
    }
    const QColor red = colorParam(instance, QStringLiteral("redColor"), Qt::red);
    const QColor yellow = colorParam(instance, QStringLiteral("yellowColor"), Qt::yellow);
    const int redPen = penStyleFromName(instance.params.value(QStringLiteral("redPenStyle")).toString());
    const int yellowPen = penStyleFromName(instance.params.value(QStringLiteral("yellowPenStyle")).toString());

    // Width and dotted pen are fixed here, and the two averages below take their pens from their
    // own parameters; of the instance's general style just the colour is used.
    addIndicatorLine(instance, out.lines, QStringLiteral("/DMA"), dynamic, validOr(instance.color, Qt::white), 1,
                     Qt::DotLine, QStringLiteral("双轨白线"));
    addIndicatorLine(instance, out.lines, QStringLiteral("/EXP1"), emaSeries(highs, 34), red, 2, redPen,
                     QStringLiteral("EXP1"));
    addIndicatorLine(instance, out.lines, QStringLiteral("/EXP2"), emaSeries(lows, 34), yellow, 2, yellowPen,
                     QStringLiteral("EXP2"));
}

void computePkLine(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    if (bars.isEmpty())
        return;
    const int n = bars.size();
    const QVector<double> typical = typicalPrices(bars);
    // How far high + low + close moved from the bar before.
    QVector<double> moves(n, kNaN);
    // Reads the first bar, which the empty test above allows. That bar has nothing to be compared
    // with, so its move stays NaN.
    double previousSum = double(bars[0].high) + double(bars[0].low) + double(bars[0].close);
    for (int i = 1; i < n; ++i) {
        // The sum is not divided by three, so a move is three times that of the typical price:
        // sums of 30.0 and 30.6 give 0.6, not 0.2. A bar with a bad price spoils its own move and
        // the next one.
        const double sum = double(bars[i].high) + double(bars[i].low) + double(bars[i].close);
        moves[i] = std::abs(sum - previousSum);
        previousSum = sum;
    }

    // Two smoothings of the same price, averaged into one middle line. By the usual definitions
    // the newest price weighs 1/5 in the first and 2/6 in the second, so the second reacts faster.
    const QVector<double> a = tdxSma(typical, 5, 1);
    const QVector<double> b = emaSeries(typical, 5);
    QVector<double> mid(n, kNaN);
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(a[i]) && std::isfinite(b[i]))
            mid[i] = (a[i] + b[i]) * 0.5;
    }
    // The spread comes from the moves, the levels from the middle line, so both series must be
    // complete by now. The windows differ on purpose of the formula: 26 bars for the spread, 22
    // for the high, 20 for the low.
    const QVector<double> sd = stdDevInWindow(moves, 26);
    const QVector<double> pressure = highestInWindow(mid, 22);
    const QVector<double> support = lowestInWindow(mid, 20);
    QVector<double> top(n, kNaN), bottom(n, kNaN);
    // With pressure 10.50, support 9.80 and a deviation of 0.20 the outer lines are 10.70 and
    // 9.60. Each side needs just its own level and the deviation, so one can have a gap where the
    // other has none.
    for (int i = 0; i < n; ++i) {
        if (std::isfinite(sd[i]) && std::isfinite(pressure[i]))
            top[i] = pressure[i] + sd[i];
        if (std::isfinite(sd[i]) && std::isfinite(support[i]))
            bottom[i] = support[i] - sd[i];
    }
    const QVector<double> ma20 = smaOfCloses(bars, 20);
    const QVector<double> ma36 = smaOfCloses(bars, 36);
    const QVector<double> ma11 = smaOfCloses(bars, 11);

    const QColor main = validOr(instance.color, Qt::white);
    const QColor olive(QStringLiteral("#666600"));
    const QColor yellow(Qt::yellow), green(Qt::green), blue(Qt::blue), red(Qt::red);
    const int dots = Qt::DotLine;
    QVector<OverlayLine> &lines = out.lines;
    addIndicatorLine(instance, lines, QStringLiteral("/PK1ZGX"), pressure, main, 2, instance.penStyle,
                     QStringLiteral("PK1ZGX"));
    // The pen style 1 is Qt::SolidLine. The pressure line alone follows the instance's pen style.
    addIndicatorLine(instance, lines, QStringLiteral("/PK1ZDX"), support, yellow, 2, 1, QStringLiteral("PK1ZDX"));
    addIndicatorLine(instance, lines, QStringLiteral("/PK1XF"), top, green, 2, 1, QStringLiteral("PK1XF"));
    addIndicatorLine(instance, lines, QStringLiteral("/PK1SF"), bottom, blue, 2, 1, QStringLiteral("PK1SF"));
    addIndicatorLine(instance, lines, QStringLiteral("/MA20"), ma20, Qt::magenta, 2, 1, QStringLiteral("MA1"));
    addIndicatorLine(instance, lines, QStringLiteral("/MA36"), ma36, olive, 1, dots, QStringLiteral("多空线36"));
    addIndicatorLine(instance, lines, QStringLiteral("/MA11"), ma11, red, 1, dots, QStringLiteral("波段线11"));
    // The next three repeat the top, bottom and pressure values as thin dotted lines under their
    // own ids and names, so a change to one of those series shows in both copies and in its text.
    addIndicatorLine(instance, lines, QStringLiteral("/TOP_DOT"), top, green, 1, dots, QStringLiteral("顶部线"));
    addIndicatorLine(instance, lines, QStringLiteral("/BOTTOM_DOT"), bottom, blue, 1, dots, QStringLiteral("底部线"));
    addIndicatorLine(instance, lines, QStringLiteral("/PRESSURE_DOT"), pressure, main, 1, dots,
                     QStringLiteral("压力线"));

    QVector<OverlayLabel> &labels = out.labels;
    // The height comes from lastFiniteValue and not from the last element, which may be NaN when
    // the last bar has a gap. The 20-bar average gets no text.
    addLastBarLabel(instance, bars, labels, QStringLiteral("/TXT_TOP"), lastFiniteValue(top), QStringLiteral("顶部线"),
                    green);
    addLastBarLabel(instance, bars, labels, QStringLiteral("/TXT_BOTTOM"), lastFiniteValue(bottom),
                    QStringLiteral("底部线"), blue);
    addLastBarLabel(instance, bars, labels, QStringLiteral("/TXT_PRESSURE"), lastFiniteValue(pressure),
                    QStringLiteral("压力线"), main);
    addLastBarLabel(instance, bars, labels, QStringLiteral("/TXT_SUPPORT"), lastFiniteValue(support),
                    QStringLiteral("支撑线"), yellow);
    addLastBarLabel(instance, bars, labels, QStringLiteral("/TXT_MA36"), lastFiniteValue(ma36),
                    QStringLiteral("多空线36"), olive);
    addLastBarLabel(instance, bars, labels, QStringLiteral("/TXT_MA11"), lastFiniteValue(ma11),
                    QStringLiteral("波段线11"), red);
}
