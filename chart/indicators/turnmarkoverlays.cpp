/*
 * Finds turning points, trend changes, nine-counts and limit-up closes in the bars and appends
 * them as candle colours, texts or a band. Candle marks and band states hold one integer per bar:
 * 1 takes the positive side, -1 the negative, and 0 means nothing set. The work runs in one pass
 * over series indexed like the bars, looking back one, two or four bars, so the first bars need
 * their own treatment.
 */
#include "turnmarkoverlays.h"

#include "indicatorrecords.h"
#include "indicatorseries.h"
#include "limitprices.h"
#include "prices.h"

#include <cmath>

namespace {

bool allFinite(std::initializer_list<double> values)
{
    for (const double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// Counts of consecutive bars whose close is below (down) or above (up) the
// close four bars earlier; 0 for bars 0..3.
void runCounts(const KLineList &bars, QVector<int> &down, QVector<int> &up)
{
    // Both counts start at 0 and a bar is written just when it extends a run, so an equal close
    // ends either run. Closes 10, 10, 10, 10, 9, 9, 9, 9, 8 count down 1 to 5 over bars 4 to 8.
    // The counts are not capped at nine, and a bar cannot count in both directions.
    const int n = bars.size();
    down = QVector<int>(n, 0);
    up = QVector<int>(n, 0);
    for (int i = 4; i < n; ++i) {
        const float now = bars[i].close;
        const float before = bars[i - 4].close;
        if (before > now)
            down[i] = down[i - 1] + 1;
        if (now > before)
            up[i] = up[i - 1] + 1;
    }
}

// The bars of each run that reached nine, and of a five-to-eight run still
// going at the last bar, take their count.
QVector<int> shownCounts(const QVector<int> &counts)
{
    const int last = counts.size() - 1;
    QVector<int> marks(counts.size(), 0);
    for (int k = 0; k <= last; ++k) {
        // The count passes nine once per run, so the window is copied once and the tenth and later
        // bars of a long run stay unmarked.
        if (counts[k] == 9)
            copyCountWindow(marks, counts, k, 9);
        else if (k == last && counts[k] >= 5 && counts[k] <= 8)
            copyCountWindow(marks, counts, k, counts[k]);
    }
    return marks;
}

// The events between two bars' days (after the first, up to the second):
// those the second bar's previous close is adjusted by.
QVector<XdxrEvent> eventsBetween(const QVector<XdxrEvent> &events, const QDate &after, const QDate &upTo)
{
    // Only the first ten characters are read as an ISO day, and an event whose date does not parse
    // is left out. An event on the first day is excluded because that day's close already reflects
    // it; one on a day without a bar in between is included.
    QVector<XdxrEvent> between;
    for (const XdxrEvent &e : events) {
        const QDate d = QDate::fromString(e.date.left(10), Qt::ISODate);
        if (d.isValid() && d > after && d <= upTo)
            between.append(e);
    }
    return between;
}

// Whether bar closed at its day's limit-up price, at the fen: the limit of
// its previous close (previous bar's, taken to the reference price of an
// ex-rights day) on the stock's board, as the stock table reckons it.
bool closesAtLimitUp(const ChartShow::KLineData &previous, const ChartShow::KLineData &bar,
                     const MainIndicatorInputs &inputs)
{
    const QDate before = QDate::fromString(previous.date.left(10), Qt::ISODate);
    const QDate day = QDate::fromString(bar.date.left(10), Qt::ISODate);
    double previousClose = previous.close;
    // When a date does not parse or the days do not ascend, the previous close is used unadjusted.
    if (before.isValid() && day.isValid() && day > before)
        previousClose = exRightsReferenceClose(previousClose, eventsBetween(inputs.exRightsEvents, before, day));
    const DayLimits limits = dayLimits(inputs.code.trimmed(), inputs.name, float(previousClose), day);
    // Both prices are compared in fen, so float noise between 11.00 and 10.999999 does not hide a
    // limit close. A limit of 0 or less means none, and the bar does not count.
    return limits.up > 0 && Prices::fenOf(bar.close) >= Prices::fenOf(limits.up);
}

} // namespace

void computeTarrowTopBottom(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                            MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    const QColor topColor = colorParam(instance, QStringLiteral("topCandleColor"), Qt::yellow);
    const QColor bottomColor = colorParam(instance, QStringLiteral("bottomCandleColor"), Qt::blue);
    const QColor sellColor = colorParam(instance, QStringLiteral("sellTextColor"), QColor(0, 255, 0));
    const QColor buyColor = colorParam(instance, QStringLiteral("buyTextColor"), Qt::white);

    // The loop below uses one index for the zigzag, its three-value mean, the marks and the bars,
    // so neither series may differ in length from the bars.
    const QVector<double> q = closeZigzag(bars, 10);
    const QVector<double> r = smaOfFinite(q, 3);
    BarColorMark mark;
    mark.id = instance.instanceId + QStringLiteral("/CANDLE");
    mark.marks = QVector<int>(bars.size(), 0);
    mark.colorPositive = topColor;
    mark.colorNegative = bottomColor;
    mark.penWidth = 1;

    for (int f = 2; f < q.size(); ++f) {
        if (!allFinite({q[f], q[f - 1], q[f - 2]}))
            continue;
        // The candle after the turning bar is the one coloured.
        if (q[f - 1] > q[f] && q[f - 1] > q[f - 2])
            mark.marks[f] = 1;
        else if (q[f] > q[f - 1] && q[f - 2] > q[f - 1])
            mark.marks[f] = -1;
        // Leaves out just the text; a colour set above for this bar stays.
        if (!allFinite({r[f], r[f - 1]}))
            continue;
        // A buy is the zigzag rising above its own mean after being at or below it on the bar
        // before, a sell the reverse. Buys hang at the low, sells at the high.
        if (q[f] > r[f] && r[f - 1] >= q[f - 1])
            addBarLabel(instance, bars.size(), out.labels, f, bars[f].low, QStringLiteral("买"), buyColor, false,
                        QStringLiteral("BUY"));
        else if (r[f] > q[f] && q[f - 1] >= r[f - 1])
            addBarLabel(instance, bars.size(), out.labels, f, bars[f].high, QStringLiteral("卖"), sellColor, true,
                        QStringLiteral("SELL"));
    }
    out.marks.append(mark);
}

void computeTarrowStructureBand(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                                MainOverlays &out)
{
    const QVector<double> p = weightedTrendLine(inputs.bars);
    const QVector<double> a = smaOfFinite(p, 15);
    const int n = p.size();
    QVector<int> states(n, 0);
    // Carried from bar to bar, so between two crossings, and over bars with missing values, the
    // last side is kept.
    int state = 0;
    for (int s = 1; s < n; ++s) {
        if (allFinite({p[s], a[s], p[s - 1], a[s - 1]})) {
            // A crossing needs the earlier bar strictly on the other side, while touching the
            // average is enough now: p - a going from -0.2 to 0 turns the state to 1.
            const bool up = p[s] >= a[s] && a[s - 1] > p[s - 1];
            const bool down = a[s] >= p[s] && p[s - 1] > a[s - 1];
            if (up)
                state = 1;
            else if (down)
                state = -1;
            else if (state == 0)
                state = p[s] >= a[s] ? 1 : -1;
        }
        states[s] = state;
    }
    // The first bar has no predecessor and the loop skips it, so it borrows the second bar's
    // state. If that is missing or still 0, the bar is judged by its own two values.
    if (n >= 2 && states[0] == 0)
        states[0] = states[1];
    if (n >= 1 && states[0] == 0 && allFinite({p[0], a[0]}))
        states[0] = p[0] >= a[0] ? 1 : -1;

    OverlayBand band;
    band.id = instance.instanceId + QStringLiteral("/BAND");
    band.upper = p;
    band.lower = a;
    band.states = states;
    band.colorPositive = colorParam(instance, QStringLiteral("risingBandColor"), QColor(217, 71, 248));
    band.colorNegative = colorParam(instance, QStringLiteral("fallingBandColor"), QColor(24, 192, 241));
    out.bands.append(band);
}

void computeMagicNineTurn(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                          MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    const int n = bars.size();
    // A count compares with the close four bars back, so fewer than five bars cannot give one. The
    // test holds even when the function is called without the dispatch table's own minimum.
    if (n < 5)
        return;
    QVector<int> downCount, upCount;
    runCounts(bars, downCount, upCount);
    const QVector<int> downMarks = shownCounts(downCount);
    const QVector<int> upMarks = shownCounts(upCount);
    const QColor red(Qt::red), green(0, 255, 0), violet(QStringLiteral("#FF00FF")), yellow(Qt::yellow);
    for (int k = 0; k < n; ++k) {
        // The texts stand clear of the candle: a low of 10.00 puts them at 9.80, a high of 10.00
        // at 10.10.
        const double below = double(bars[k].low) * 0.98;
        const double above = double(bars[k].high) * 1.01;
        if (downMarks[k] > 0)
            addBarLabel(instance, n, out.labels, k, below, QString::number(downMarks[k]), red, false,
                        QStringLiteral("M9/DOWN"));
        // The ninth bar gets its count from the marks above and then a second 9 in another colour
        // at the same height, under its own suffix.
        if (downCount[k] == 9)
            addBarLabel(instance, n, out.labels, k, below, QStringLiteral("9"), green, false,
                        QStringLiteral("M9/DOWN9"));
        if (upMarks[k] > 0)
            addBarLabel(instance, n, out.labels, k, above, QString::number(upMarks[k]), violet, true,
                        QStringLiteral("M9/UP"));
        if (upCount[k] == 9)
            addBarLabel(instance, n, out.labels, k, above, QStringLiteral("9"), yellow, true,
                        QStringLiteral("M9/UP9"));
    }
}

void computeLimitUpColorMark(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                             MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    if (bars.isEmpty())
        return;
    const QColor color = instance.color.isValid() ? instance.color : QColor(Qt::yellow);
    BarColorMark mark;
    mark.id = instance.instanceId + QStringLiteral("/LIMITUP");
    mark.marks = QVector<int>(bars.size(), 0);
    // Just the value 1 is ever set below, so both signs can share the colour.
    mark.colorPositive = color;
    mark.colorNegative = color;
    mark.penWidth = 1;
    // A limit is a traded price: adjusted closes are no prices at the fen,
    // and their previous close is no day's reference price.
    const KLineList &traded = inputs.tradedBars.size() >= bars.size() ? inputs.tradedBars : bars;
    // An index has no limits, nor has a stock nobody named.
    const bool limited = !inputs.index && !inputs.code.trimmed().isEmpty();
    // Starts at the second bar, since a limit is reckoned from the previous close. The flag sits
    // in the loop condition so that an index still gets its mark list, all zeros.
    for (int i = 1; limited && i < bars.size(); ++i) {
        // Traded and shown bars are read by the same index, so the two lists must line up from the
        // first bar on.
        if (closesAtLimitUp(traded[i - 1], traded[i], inputs))
            mark.marks[i] = 1;
    }
    out.marks.append(mark);
}
