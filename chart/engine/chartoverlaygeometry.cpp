#include "chartoverlaygeometry.h"

#include "clock.h"
#include "indicatorseries.h"
#include "seriespyramid.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

namespace {

int sign(double v)
{
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The value rule of a series: a line takes every finite value, a band line
// only values above 0 whose y stays within 10000 pixels of the widget.
struct SeriesRule
{
    bool band = false;
    int widgetHeight = 0;

    bool takesValue(double v) const { return band ? v > 0 : std::isfinite(v); }
    bool takesY(double y) const
    {
        return band ? (std::isfinite(y) && y >= -10000 && y <= widgetHeight + 10000) : std::isfinite(y);
    }
};

// Collects the runs of a polyline, dropping runs of one point. The points
// gather in a buffer kept from frame to frame; each run is then copied out
// once at its size, with no growing on the way.
class RunBuilder
{
public:
    QVector<QVector<QPointF>> runs;

    RunBuilder()
    {
        m_run.swap(scratch());
        m_run.clear();
    }
    ~RunBuilder() { m_run.swap(scratch()); }
    RunBuilder(const RunBuilder &) = delete;
    RunBuilder &operator=(const RunBuilder &) = delete;

    void add(double x, double y) { m_run.push_back(QPointF(x, clampPixel(y))); }
    void end()
    {
        if (m_run.size() > 1)
            runs.append(QVector<QPointF>(m_run.cbegin(), m_run.cend()));
        m_run.clear();
    }

private:
    // A builder inside another (none today) would start with an empty one.
    static std::vector<QPointF> &scratch()
    {
        thread_local std::vector<QPointF> points;
        return points;
    }

    std::vector<QPointF> m_run;
};

// The taken values of one pixel column between two breaks, kept as their
// first, lowest, highest and last.
struct ColumnExtremes
{
    int count = 0;
    int first = 0, low = 0, high = 0, last = 0; // bar indices
    double firstV = 0, lowV = 0, highV = 0, lastV = 0;

    void add(int i, double v)
    {
        if (count++ == 0) {
            first = low = high = i;
            firstV = lowV = highV = v;
        } else if (v < lowV) {
            low = i;
            lowV = v;
        } else if (v > highV) {
            high = i;
            highV = v;
        }
        last = i;
        lastV = v;
    }
};

// Appends the points of one column's extremes to the run. The map is
// monotonic, so when the lowest and highest value have rows the rule takes,
// every value between does; otherwise the values go one by one.
template <class Rows>
void addColumn(RunBuilder &out, const ColumnExtremes &c, int x, const QVector<double> *values, const Rows &ys,
               const SeriesRule &rule)
{
    if (c.count == 0)
        return;
    const double yLow = ys.priceToY(c.lowV), yHigh = c.high == c.low ? yLow : ys.priceToY(c.highV);
    if (!rule.takesY(yLow) || !rule.takesY(yHigh)) {
        if (!values) {
            out.end();
            return;
        }
        for (int i = c.first; i <= c.last; ++i) {
            const double y = ys.priceToY(values->at(i));
            if (rule.takesY(y))
                out.add(x, y);
            else
                out.end();
        }
        return;
    }
    // Each bar mapped once: the first and last are often the extremes.
    const double yFirst = c.first == c.low ? yLow : (c.first == c.high ? yHigh : ys.priceToY(c.firstV));
    const double yLast = c.last == c.low ? yLow : (c.last == c.high ? yHigh : ys.priceToY(c.lastV));
    struct Point
    {
        int index;
        double y;
    } points[4] = {{c.first, yFirst}, {c.low, yLow}, {c.high, yHigh}, {c.last, yLast}};
    if (points[1].index > points[2].index)
        std::swap(points[1], points[2]);
    int lastIndex = -1;
    double lastY = qQNaN();
    for (const Point &pt : points) {
        if (pt.index == lastIndex || pt.y == lastY)
            continue;
        lastIndex = pt.index;
        lastY = pt.y;
        out.add(x, pt.y);
    }
}

// The axis map with the last price it mapped kept: a flat leg drawn bar by
// bar (a centre's axis) maps one price at every bar, and takes its logarithm
// once. Prices are matched by their bits, so the rows are priceToY's own.
class RepeatRows
{
public:
    explicit RepeatRows(const PriceAxisMap &ys) : m_ys(ys) {}
    double priceToY(double price) const
    {
        if (std::memcmp(&price, &m_price, sizeof price) != 0) {
            m_price = price;
            m_y = m_ys.priceToY(price);
        }
        return m_y;
    }

private:
    const PriceAxisMap &m_ys;
    mutable double m_price = qQNaN();
    mutable double m_y = qQNaN();
};

// Columns of fewer bars are cheaper to read than to look up.
constexpr int PyramidColumnBars = 8;

QVector<QVector<QPointF>> runsOf(const QVector<double> &values, const BarColumns &columns, const PriceAxisMap &ys,
                                 const SeriesRule &rule, const SeriesPyramid *pyramid = nullptr)
{
    RunBuilder out;
    for (const BarColumns::Column &column : columns.columns()) {
        const int end = std::min(column.end, values.size());
        if (column.first >= end)
            break;
        int low, high;
        if (pyramid && end - column.first >= PyramidColumnBars && pyramid->extremes(values, column.first, end, low, high)) {
            // Every value of the column is taken: its extremes are what the
            // walk below would find.
            ColumnExtremes c;
            c.count = end - column.first;
            c.first = column.first;
            c.last = end - 1;
            c.low = low;
            c.high = high;
            c.firstV = values.at(c.first);
            c.lastV = values.at(c.last);
            c.lowV = values.at(low);
            c.highV = values.at(high);
            addColumn(out, c, column.x, &values, ys, rule);
            continue;
        }
        if (end - column.first == 1) {
            const double v = values.at(column.first);
            const double y = rule.takesValue(v) ? ys.priceToY(v) : qQNaN();
            if (rule.takesValue(v) && rule.takesY(y))
                out.add(column.x, y);
            else
                out.end();
            continue;
        }
        ColumnExtremes c;
        for (int i = column.first; i < end; ++i) {
            const double v = values.at(i);
            if (rule.takesValue(v)) {
                c.add(i, v);
                continue;
            }
            addColumn(out, c, column.x, &values, ys, rule);
            c = ColumnExtremes();
            out.end();
        }
        addColumn(out, c, column.x, &values, ys, rule);
    }
    out.end();
    return out.runs;
}

// The slots in view that may hold a value: from the first slot (not before
// bar 0) up to the window's end.
BarColumns windowColumns(int startIndex, int visibleCount, int size, const ChartXMap &xs, bool merge)
{
    const qint64 end = std::min<qint64>(qint64(startIndex) + visibleCount, size);
    return BarColumns(xs, std::max(0, startIndex), int(std::max<qint64>(end, 0)), merge);
}

// One stretch of a line given by legs: bars a .. b valued by leg.
struct LegPiece
{
    int a = 0;
    int b = 0;
    const OverlayLeg *leg = nullptr;
};

// The value a leg writes at bar i, as interpolateSegment computes it.
double legValue(const OverlayLeg &leg, int i)
{
    const int span = leg.endIndex - leg.startIndex;
    return leg.startPrice + (leg.endPrice - leg.startPrice) * (i - leg.startIndex) / span;
}

// A line of one leg (a segment or an axis) is that leg, held whole, where it
// touches bars lo .. hi.
bool soleLegPiece(const OverlayLeg &leg, int lo, int hi, LegPiece &piece)
{
    if (leg.startIndex < 0 || leg.startIndex >= leg.endIndex || leg.endIndex < lo || leg.startIndex > hi)
        return false;
    piece = {leg.startIndex, leg.endIndex, &leg};
    return true;
}

// The stretches of the legs that touch bars lo .. hi, in bar order, each bar
// held by the last leg written over it. The list is the caller's, kept from
// frame to frame: a Chan stroke line has thousands of legs.
void legPieces(const QVector<OverlayLeg> &legs, int lo, int hi, std::vector<LegPiece> &pieces)
{
    pieces.clear();
    const auto touches = [lo, hi](const OverlayLeg &leg) {
        return !(leg.startIndex < 0 || leg.startIndex >= leg.endIndex || leg.endIndex < lo || leg.startIndex > hi);
    };
    // The usual zig-zag, in one pass: each leg starts where the previous one
    // ended or later; a shared end bar belongs to the later leg.
    const OverlayLeg *owner = nullptr;
    bool ordered = true;
    for (const OverlayLeg &leg : legs) {
        if (!touches(leg))
            continue;
        if (owner) {
            if (leg.startIndex < owner->endIndex) {
                ordered = false;
                break;
            }
            pieces.push_back({owner->startIndex, leg.startIndex == owner->endIndex ? owner->endIndex - 1 : owner->endIndex, owner});
        }
        owner = &leg;
    }
    if (ordered) {
        if (owner)
            pieces.push_back({owner->startIndex, owner->endIndex, owner});
        return;
    }
    pieces.clear();
    QVector<const OverlayLeg *> touching;
    for (const OverlayLeg &leg : legs) {
        if (touches(leg))
            touching.append(&leg);
    }
    // Overlapping legs: from the last written back, each takes the bars no
    // later leg holds.
    std::map<int, int> held; // first bar -> last bar, disjoint
    for (int k = touching.size() - 1; k >= 0; --k) {
        const OverlayLeg *leg = touching.at(k);
        int from = leg->startIndex;
        const int to = leg->endIndex;
        auto it = held.upper_bound(from);
        if (it != held.begin() && std::prev(it)->second >= from)
            from = std::prev(it)->second + 1;
        while (from <= to) {
            it = held.lower_bound(from);
            const int gapEnd = it == held.end() ? to : std::min(to, it->first - 1);
            if (gapEnd >= from)
                pieces.push_back({from, gapEnd, leg});
            if (it == held.end() || it->first > to)
                break;
            from = it->second + 1;
        }
        // Merge the leg's bars into what is held.
        int mergedFrom = leg->startIndex, mergedTo = to;
        it = held.upper_bound(mergedFrom);
        if (it != held.begin() && std::prev(it)->second >= mergedFrom - 1)
            --it;
        while (it != held.end() && it->first <= mergedTo + 1) {
            mergedFrom = std::min(mergedFrom, it->first);
            mergedTo = std::max(mergedTo, it->second);
            it = held.erase(it);
        }
        held[mergedFrom] = mergedTo;
    }
    std::sort(pieces.begin(), pieces.end(), [](const LegPiece &x, const LegPiece &y) { return x.a < y.a; });
}

// Bars per pixel column as the slot width gives it, for slots narrower
// than a pixel.
int columnGuess(const ChartXMap &xs)
{
    return std::max(1, int(1.0 / xs.slotWidth()));
}

// The end of the column bar i (at x) starts, before end: the guess is off by
// a bar or two at most, and the map decides, as x never moves left.
int columnEnd(const ChartXMap &xs, int i, int x, int end, int perColumn)
{
    int j = int(std::min<qint64>(qint64(i) + perColumn, end));
    while (j > i + 1 && xs.indexToX(j - 1) != x)
        --j;
    while (j < end && xs.indexToX(j) == x)
        ++j;
    return j;
}

} // namespace

BarColumns::BarColumns(const ChartXMap &xs, int first, int end, bool merge)
{
    if (end <= first)
        return;
    const bool wide = xs.slotWidth() >= 1.0;
    m_columns.reserve(wide || !merge ? end - first : std::min(end - first, xs.plotWidth() + 2));
    if (merge && !wide && xs.slotWidth() > 0) {
        // Column by column: a column's bars end where x first moves on. The
        // guess from the slot width is off by a bar or two at most, and the
        // map decides, so the columns are those of the walk below.
        const int perColumn = columnGuess(xs);
        for (int i = first; i < end;) {
            const int x = xs.indexToX(i);
            const int j = columnEnd(xs, i, x, end, perColumn);
            m_columns.append({x, i, j});
            if (j - i > 1)
                m_merges = true;
            i = j;
        }
        return;
    }
    for (int i = first; i < end; ++i) {
        const int x = xs.indexToX(i);
        if (merge && !m_columns.isEmpty() && m_columns.last().x == x) {
            m_columns.last().end = i + 1;
            m_merges = true;
        } else {
            m_columns.append({x, i, i + 1});
        }
    }
}

QVector<double> scaledSma(const QVector<double> &values, int period, double ratio)
{
    const int n = values.size();
    const int N = std::max(1, period);
    QVector<double> out(n, 0.0);
    // A running sum of the finite values, and how many values of the window
    // are not finite: a bad value spoils only the windows that hold it.
    double sum = 0;
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        const double v = values.at(i);
        if (std::isfinite(v))
            sum += v;
        else
            ++bad;
        if (i >= N) {
            const double old = values.at(i - N);
            if (std::isfinite(old))
                sum -= old;
            else
                --bad;
        }
        if (i >= N - 1)
            out[i] = bad ? qQNaN() : sum * ratio / N;
    }
    return out;
}

LowPriceBands computeLowPriceBands(const KLineList &bars)
{
    QVector<double> lows(bars.size());
    for (int i = 0; i < bars.size(); ++i)
        lows[i] = bars.at(i).low;
    LowPriceBands b;
    b.line1 = scaledSma(lows, 25, 1.24);
    b.line2 = scaledSma(lows, 25, 1.11);
    b.line3 = scaledSma(lows, 21, 1.06);
    return b;
}

namespace {

// One step of a fill, between bars e - 1 and e: the edge points at both bars,
// the state it starts from and its own, and where a change of state splits
// it at a crossing.
struct FillStep
{
    QPointF p0, p1; // first series
    QPointF q0, q1; // second series
    int from = 1;
    int state = 1;
    bool split = false;
    QPointF cross;
};

// The steps of a box band in view: the quadrilaterals its series would
// give, from bar boxStart to boxEnd at its two prices.
// The steps first .. end - 1 of a box band in view; false when none.
bool boxSteps(const OverlayBand &band, int startIndex, int visibleCount, int &first, qint64 &end)
{
    first = std::max({band.boxStart + 1, startIndex, 1});
    end = std::min<qint64>(qint64(band.boxEnd) + 1, qint64(startIndex) + visibleCount);
    return first < end && std::isfinite(band.boxUpper) && std::isfinite(band.boxLower);
}

void addBoxPieces(const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                  const PriceAxisMap &ys, bool skipShared, std::vector<BandFillCorners> &pieces)
{
    int first;
    qint64 end;
    if (!boxSteps(band, startIndex, visibleCount, first, end))
        return;
    const double top = clampPixel(ys.priceToY(band.boxUpper)), bottom = clampPixel(ys.priceToY(band.boxLower));
    int x0 = xs.indexToX(first - 1);
    for (qint64 e = first; e < end; ++e) {
        const int x1 = xs.indexToX(int(e));
        if (!skipShared || x1 != x0)
            pieces.push_back({{QPointF(x0, top), QPointF(x1, top), QPointF(x1, bottom), QPointF(x0, bottom)}, 4, 1});
        x0 = x1;
    }
}

// Walks the steps of a band's series over the slots in view, calling onStep
// for each step with all four values. With skipShared, steps whose two bars
// share a pixel column (no width) are passed over without mapping their
// prices; the states still carry through them.
template <typename OnStep>
void walkFillSteps(const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                   const PriceAxisMap &ys, bool skipShared, OnStep onStep)
{
    const QVector<double> &first = band.upper;
    const QVector<double> &second = band.lower;
    const QVector<int> &states = band.states;
    if (first.isEmpty() || second.isEmpty())
        return;
    auto stateAt = [&](int i) { return i >= 0 && i < states.size() ? states.at(i) : 0; };
    auto finiteStep = [&](int e) {
        return std::isfinite(first.at(e - 1)) && std::isfinite(first.at(e)) && std::isfinite(second.at(e - 1))
               && std::isfinite(second.at(e));
    };

    const qint64 end = std::min<qint64>(std::min(first.size(), second.size()), qint64(startIndex) + visibleCount);
    int prev = 0;
    const int firstStep = std::max(startIndex, 1);
    FillStep f;
    int mapped = -1; // the bar whose rows f.p1 and f.q1 hold
    auto rowOf = [&](double price) { return clampPixel(ys.priceToY(price)); };
    // The step from bar e - 1 at x0 to bar e at x1.
    auto step = [&](int e, int x0, int x1) {
        const double a0 = first.at(e - 1), a1 = first.at(e);
        const double b0 = second.at(e - 1), b1 = second.at(e);
        if (!finiteStep(e)) {
            prev = 0;
            return;
        }
        // The state of the step, and the state it starts from.
        int c = stateAt(e);
        if (c == 0)
            c = stateAt(e - 1);
        if (c == 0)
            c = prev;
        if (c == 0)
            c = 1;
        int s = prev;
        if (s == 0)
            s = stateAt(e - 1);
        if (s == 0)
            s = c;
        prev = c;
        if (skipShared && x0 == x1)
            return;

        // The step before ended on this step's first bar: its rows are known.
        if (mapped == e - 1) {
            f.p0 = QPointF(x0, f.p1.y());
            f.q0 = QPointF(x0, f.q1.y());
        } else {
            f.p0 = QPointF(x0, rowOf(a0));
            f.q0 = QPointF(x0, rowOf(b0));
        }
        f.p1 = QPointF(x1, rowOf(a1));
        f.q1 = QPointF(x1, rowOf(b1));
        mapped = e;
        f.from = s;
        f.state = c;
        const double d0 = a0 - b0, d1 = a1 - b1;
        const bool crosses = d0 == 0 || d1 == 0 || (d0 < 0) != (d1 < 0);
        f.split = crosses && s != c;
        if (f.split) {
            double t;
            if (std::abs(d0 - d1) <= 1e-12)
                t = std::abs(d0) <= 1e-12 ? 0.0 : (std::abs(d1) <= 1e-12 ? 1.0 : 0.5);
            else
                t = d0 / (d0 - d1);
            t = std::clamp(t, 0.0, 1.0);
            f.cross = f.p0 + t * (f.p1 - f.p0);
        }
        onStep(f);
    };
    if (!skipShared) {
        int xPrev = xs.indexToX(firstStep - 1);
        for (qint64 e = firstStep; e < end; ++e) {
            const int x1 = xs.indexToX(int(e));
            step(int(e), xPrev, x1);
            xPrev = x1;
        }
        return;
    }
    if (end <= firstStep)
        return;
    // The state after steps from + 1 .. to, given the state after step from.
    // Steps within a column only carry the state on, and a step's state
    // rests on the one before only where it and its first bar have none:
    // read backwards, the last step of a column mostly decides it alone.
    auto carried = [&](int from, int to, int before) {
        bool defaulted = false; // a later step takes 1 where this gives 0
        for (int k = to; k > from; --k) {
            if (!finiteStep(k))
                return defaulted ? 1 : 0;
            if (const int c = stateAt(k))
                return c;
            if (const int c = stateAt(k - 1))
                return c;
            defaulted = true;
        }
        return defaulted && before == 0 ? 1 : before;
    };
    // Only the first step into each pixel column has width.
    const BarColumns columns(xs, firstStep - 1, int(end));
    int known = firstStep - 1; // the step whose state prev holds
    int xPrev = 0;
    for (const BarColumns::Column &column : columns.columns()) {
        if (column.first > known) {
            prev = carried(known, column.first - 1, prev);
            step(column.first, xPrev, column.x);
            known = column.first;
        }
        xPrev = column.x;
    }
}

} // namespace

void bandFillCorners(const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                     const PriceAxisMap &ys, bool skipShared, std::vector<BandFillCorners> &out)
{
    out.clear();
    if (band.isBox()) {
        addBoxPieces(band, startIndex, visibleCount, xs, ys, skipShared, out);
        return;
    }
    walkFillSteps(band, startIndex, visibleCount, xs, ys, skipShared, [&](const FillStep &f) {
        if (f.split) {
            out.push_back({{f.p0, f.cross, f.q0}, 3, f.from});
            out.push_back({{f.cross, f.p1, f.q1}, 3, f.state});
        } else {
            out.push_back({{f.p0, f.p1, f.q1, f.q0}, 4, f.state});
        }
    });
}

bool bandBoxArea(const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                 const PriceAxisMap &ys, QPointF corners[4])
{
    int first;
    qint64 end;
    if (!band.isBox() || !boxSteps(band, startIndex, visibleCount, first, end))
        return false;
    const int x0 = xs.indexToX(first - 1), x1 = xs.indexToX(int(end - 1));
    if (x0 == x1)
        return false;
    const double top = clampPixel(ys.priceToY(band.boxUpper)), bottom = clampPixel(ys.priceToY(band.boxLower));
    corners[0] = QPointF(x0, top);
    corners[1] = QPointF(x1, top);
    corners[2] = QPointF(x1, bottom);
    corners[3] = QPointF(x0, bottom);
    return true;
}

QVector<BandFillPiece> bandFillPieces(const OverlayBand &band, int startIndex, int visibleCount,
                                      const ChartXMap &xs, const PriceAxisMap &ys, bool skipShared)
{
    std::vector<BandFillCorners> corners;
    bandFillCorners(band, startIndex, visibleCount, xs, ys, skipShared, corners);
    QVector<BandFillPiece> pieces;
    pieces.reserve(int(corners.size()));
    for (const BandFillCorners &c : corners)
        pieces.append({QPolygonF(QVector<QPointF>(c.corners, c.corners + c.count)), c.regime});
    return pieces;
}

QColor bandRegimeColor(const OverlayBand &band, int regime)
{
    if (regime >= 0)
        return band.colorPositive.isValid() ? band.colorPositive : QColor(217, 71, 248, 70);
    return band.colorNegative.isValid() ? band.colorNegative : QColor(24, 192, 241, 70);
}

QVector<QVector<QPointF>> lineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                   const ChartXMap &xs, const PriceAxisMap &ys, bool mergeColumns)
{
    return runsOf(values, windowColumns(startIndex, visibleCount, values.size(), xs, mergeColumns), ys, SeriesRule());
}

QVector<QVector<QPointF>> lineRuns(const QVector<double> &values, const BarColumns &columns, const PriceAxisMap &ys,
                                   SeriesPyramidCache *pyramids)
{
    return runsOf(values, columns, ys, SeriesRule(), pyramids && columns.merges() ? &pyramids->of(values, false) : nullptr);
}

QVector<QVector<QPointF>> bandLineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                       const ChartXMap &xs, const PriceAxisMap &ys, int widgetHeight,
                                       bool mergeColumns)
{
    return runsOf(values, windowColumns(startIndex, visibleCount, values.size(), xs, mergeColumns), ys,
                  SeriesRule{true, widgetHeight});
}

QVector<QVector<QPointF>> bandLineRuns(const QVector<double> &values, const BarColumns &columns,
                                       const PriceAxisMap &ys, int widgetHeight, SeriesPyramidCache *pyramids)
{
    return runsOf(values, columns, ys, SeriesRule{true, widgetHeight},
                  pyramids && columns.merges() ? &pyramids->of(values, true) : nullptr);
}

QVector<QVector<QPointF>> legRuns(const QVector<OverlayLeg> &legs, int startIndex, int visibleCount,
                                  const ChartXMap &xs, const PriceAxisMap &ys, bool mergeColumns)
{
    return legRuns(legs, windowColumns(startIndex, visibleCount, std::numeric_limits<int>::max(), xs, mergeColumns),
                   ys);
}

namespace {

// The columns of a BarColumns list.
struct ListedColumns
{
    const QVector<BarColumns::Column> &cols;

    int size() const { return cols.size(); }
    const BarColumns::Column &at(int j) const { return cols.at(j); }
    // The first column from k on that holds bar a or a later one.
    int firstEndingAfter(int k, int a) const
    {
        return int(std::partition_point(cols.begin() + k, cols.end(),
                                        [a](const BarColumns::Column &col) { return col.end <= a; })
                   - cols.begin());
    }
};

// Bars from .. from + count - 1, each its own column at its slot's x: what
// BarColumns(xs, from, from + count, false) lists, without the list.
struct SlotColumns
{
    const ChartXMap &xs;
    int from = 0;
    int count = 0;

    int size() const { return count; }
    BarColumns::Column at(int j) const { return {xs.indexToX(from + j), from + j, from + j + 1}; }
    int firstEndingAfter(int k, int a) const { return std::max(k, std::min(count, a - from)); }
};

template <class Columns>
QVector<QVector<QPointF>> legRunsOver(const QVector<OverlayLeg> &legs, const Columns &cols, const PriceAxisMap &ys)
{
    RunBuilder out;
    if (cols.size() == 0 || legs.isEmpty())
        return out.runs;
    const int lo = cols.at(0).first, hi = cols.at(cols.size() - 1).end - 1;
    // Each piece adds its value at the first and last bar it has in each
    // column: a straight piece has its extremes there, and the bars either
    // side of a column's edge give the step to the next column, as the
    // series would.
    ColumnExtremes c;
    int current = -1; // the column c collects
    const SeriesRule rule;
    const RepeatRows rows(ys);
    auto flush = [&] {
        if (current >= 0)
            addColumn(out, c, cols.at(current).x, nullptr, rows, rule);
        c = ColumnExtremes();
        current = -1;
    };
    int k = 0;
    int lastBar = -2;
    // Thousands of segments and axes are lines of one leg: no list for them.
    LegPiece sole;
    const bool single = legs.size() == 1;
    const bool hasSole = single && soleLegPiece(legs.first(), lo, hi, sole);
    thread_local std::vector<LegPiece> pieces;
    if (!single)
        legPieces(legs, lo, hi, pieces);
    const LegPiece *const piecesBegin = single ? &sole : pieces.data();
    const LegPiece *const piecesEnd = single ? &sole + (hasSole ? 1 : 0) : pieces.data() + pieces.size();
    for (const LegPiece *it = piecesBegin; it != piecesEnd; ++it) {
        const LegPiece &piece = *it;
        const int a = std::max(piece.a, lo), b = std::min(piece.b, hi);
        if (a > b)
            continue;
        if (a != lastBar + 1) {
            flush();
            out.end();
        }
        lastBar = b;
        const OverlayLeg &leg = *piece.leg;
        if (!std::isfinite(leg.startPrice) || !std::isfinite(leg.endPrice)) {
            flush();
            out.end(); // a leg without prices writes gaps
            continue;
        }
        // A line of one short leg (a segment) starts far into the columns:
        // look its column up rather than walk there.
        if (cols.at(k).end <= a)
            k = cols.firstEndingAfter(k, a);
        for (int j = k; j < cols.size() && cols.at(j).first <= b; ++j) {
            if (j != current) {
                flush();
                current = j;
            }
            const int s = std::max(a, cols.at(j).first), t = std::min(b, cols.at(j).end - 1);
            c.add(s, legValue(leg, s));
            if (t != s)
                c.add(t, legValue(leg, t));
        }
    }
    flush();
    out.end();
    return out.runs;
}

} // namespace

QVector<QVector<QPointF>> legRuns(const QVector<OverlayLeg> &legs, const BarColumns &columns, const PriceAxisMap &ys)
{
    return legRunsOver(legs, ListedColumns{columns.columns()}, ys);
}

QVector<QVector<QPointF>> legRunsBarByBar(const QVector<OverlayLeg> &legs, const ChartXMap &xs, int from, int to,
                                          const PriceAxisMap &ys)
{
    if (to < from)
        return {};
    if (legs.size() == 1) {
        // A flat leg (a centre's axis) has the same price, so the same row,
        // at every bar: each bar's slot gets that row, as the walk would
        // give it one by one.
        const OverlayLeg &leg = legs.first();
        LegPiece piece;
        if (std::memcmp(&leg.startPrice, &leg.endPrice, sizeof(double)) == 0 && std::isfinite(leg.startPrice)
            && soleLegPiece(leg, from, to, piece)) {
            const int a = std::max(piece.a, from), b = std::min(piece.b, to);
            if (a >= b) // a run of one point is dropped
                return {};
            const double y = ys.priceToY(legValue(leg, a));
            if (!SeriesRule().takesY(y))
                return {};
            QVector<QPointF> run(b - a + 1);
            QPointF *point = run.data();
            const double row = clampPixel(y);
            if (xs.slotWidth() >= 1.0 || !(xs.slotWidth() > 0)) {
                for (int i = a; i <= b; ++i)
                    *point++ = QPointF(xs.indexToX(i), row);
                return {run};
            }
            // Bars sharing a pixel column share their point: one look-up
            // per column.
            const int perColumn = columnGuess(xs);
            for (int i = a; i <= b;) {
                const int x = xs.indexToX(i);
                const int j = columnEnd(xs, i, x, b + 1, perColumn);
                std::fill(point, point + (j - i), QPointF(x, row));
                point += j - i;
                i = j;
            }
            return {run};
        }
    }
    return legRunsOver(legs, SlotColumns{xs, from, to - from + 1}, ys);
}

QVector<QVector<QPointF>> waveRuns(const QVector<double> &values, const BarColumns &columns, const PriceAxisMap &ys)
{
    RunBuilder out;
    const QVector<BarColumns::Column> &cols = columns.columns();
    if (cols.isEmpty())
        return out.runs;
    const int lo = cols.first().first, end = std::min(cols.last().end, values.size());
    const SeriesRule rule;
    // Rows fall as prices rise: a step's direction on screen is the
    // opposite sign of its change in price.
    auto direction = [&](int i) {
        const double d = values.at(i - 1) - values.at(i);
        return d > 0 ? 1 : (d < 0 ? -1 : 0);
    };
    ColumnExtremes c;
    int current = -1;
    int k = 0;
    auto add = [&](int i) {
        while (cols.at(k).end <= i)
            ++k;
        if (k != current) {
            if (current >= 0)
                addColumn(out, c, cols.at(current).x, nullptr, ys, rule);
            c = ColumnExtremes();
            current = k;
        }
        c.add(i, values.at(i));
    };
    auto endRun = [&] {
        if (current >= 0)
            addColumn(out, c, cols.at(current).x, nullptr, ys, rule);
        c = ColumnExtremes();
        current = -1;
        out.end();
    };
    const double *v = values.constData();
    for (int i = lo; i < end;) {
        if (!std::isfinite(v[i])) {
            ++i;
            continue;
        }
        // A run of finite values from i on, in one pass: its first point,
        // its turns and its last point. Each step's direction is taken once,
        // as the way out of one bar and then the way into the next.
        add(i);
        int m = i + 1;
        if (m < end && std::isfinite(v[m])) {
            int in = direction(m);
            for (; m + 1 < end && std::isfinite(v[m + 1]); ++m) {
                const int outDir = direction(m + 1);
                if (in != 0 && (outDir == 0 || outDir != in))
                    add(m);
                in = outDir;
            }
            add(m);
        }
        endRun();
        i = m + 1;
    }
    return out.runs;
}

namespace {

QVector<QVector<QPointF>> turnsOf(QVector<QVector<QPointF>> runs)
{
    for (QVector<QPointF> &run : runs)
        run = turningPoints(run);
    return runs;
}

} // namespace

QVector<QVector<QPointF>> overlayLineRuns(const OverlayLine &line, const BarColumns &merged,
                                          const BarColumns &perBar, const PriceAxisMap &ys, SeriesPyramidCache *pyramids)
{
    const bool wave = isWaveLine(line);
    const BarColumns &columns = line.penStyle == Qt::SolidLine ? merged : perBar;
    if (line.values.isEmpty())
        return wave ? turnsOf(legRuns(line.legs, columns, ys)) : legRuns(line.legs, columns, ys);
    return wave ? waveRuns(line.values, columns, ys) : lineRuns(line.values, columns, ys, pyramids);
}

QVector<QVector<QPointF>> patternedLegLineRuns(const OverlayLine &line, const ChartXMap &xs, int from, int to,
                                               const PriceAxisMap &ys)
{
    QVector<QVector<QPointF>> runs = legRunsBarByBar(line.legs, xs, from, to, ys);
    return isWaveLine(line) ? turnsOf(std::move(runs)) : runs;
}

QVector<double> overlayLineValues(const OverlayLine &line, int barCount)
{
    if (line.legs.isEmpty())
        return line.values;
    QVector<double> values(std::max(0, barCount), qQNaN());
    for (const OverlayLeg &leg : line.legs)
        interpolateSegment(values, leg.startIndex, leg.startPrice, leg.endIndex, leg.endPrice);
    return values;
}

namespace {

// Whether text holds needle (lower case ASCII letters), ignoring ASCII case:
// no other letter folds to these. Asked for every line on every frame, so a
// plain loop rather than a general search.
template <int N>
bool holdsLetters(const QString &text, const char (&needle)[N])
{
    constexpr int n = N - 1;
    const QChar *c = text.constData();
    for (int i = 0; i + n <= text.size(); ++i) {
        int k = 0;
        while (k < n && (c[i + k].unicode() | 0x20) == ushort(needle[k]))
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

} // namespace

bool isWaveLine(const OverlayLine &line)
{
    const QChar *c = line.name.constData();
    for (int i = 0; i + 1 < line.name.size(); ++i) {
        if (c[i].unicode() == 0x6CE2 && c[i + 1].unicode() == 0x6D6A) // 波浪
            return true;
    }
    return holdsLetters(line.id, "wave") || holdsLetters(line.id, "lang");
}

QVector<QPointF> turningPoints(const QVector<QPointF> &run)
{
    if (run.size() <= 2)
        return run;
    QVector<QPointF> kept;
    kept.append(run.first());
    for (int i = 1; i + 1 < run.size(); ++i) {
        const int in = sign(run.at(i).y() - run.at(i - 1).y());
        const int out = sign(run.at(i + 1).y() - run.at(i).y());
        if (in != 0 && (out == 0 || out != in))
            kept.append(run.at(i));
    }
    kept.append(run.last());
    return kept;
}

int exRightsEventForBar(const QVector<XdxrEvent> &events, const KLineList &bars, int index)
{
    if (index < 0 || index >= bars.size())
        return -1;
    const QString day = bars.at(index).date;
    for (int k = 0; k < events.size(); ++k) {
        const QString &date = events.at(k).date;
        if (index == 0) {
            if (date == day)
                return k;
        } else if (bars.at(index - 1).date < date && date <= day) {
            return k;
        }
    }
    return -1;
}

int exRightsBarForEvent(const XdxrEvent &event, const KLineList &bars, int first, int last)
{
    if (last < 0 || last >= bars.size())
        last = bars.size() - 1;
    first = std::max(0, first);
    if (first > last)
        return -1;
    const QString &date = event.date;
    if (date > bars.at(last).date || (first > 0 && !(bars.at(first - 1).date < date)))
        return -1;
    const auto begin = bars.cbegin() + first;
    const auto it = std::lower_bound(begin, bars.cbegin() + last + 1, date,
                                     [](const ChartShow::KLineData &bar, const QString &d) { return bar.date < d; });
    const int i = int(it - bars.cbegin());
    if (i == 0 && bars.at(0).date != date)
        return -1;
    return i;
}

QString trimmedNumber(double v, int decimals)
{
    QString text = QString::number(v, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QString tradeTooltipText(const TradeMarker &marker)
{
    QString text = marker.side == 0 ? QStringLiteral("买入") : QStringLiteral("卖出");
    text += QStringLiteral("（%1笔）\n").arg(marker.trades.size());
    qint64 quantity = 0;
    double value = 0;
    for (const TradeMark &t : marker.trades) {
        text += QStringLiteral("%1 | %2 | %3\n")
                    .arg(Clock::fromSecs(t.time).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                         trimmedNumber(t.price, 2), QString::number(t.quantity));
        quantity += t.quantity;
        value += t.price * double(t.quantity);
    }
    if (quantity > 0)
        text += QStringLiteral("汇总：均价%1 数量%2").arg(trimmedNumber(value / double(quantity), 3)).arg(quantity);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString exRightsTooltipText(const XdxrEvent &event)
{
    QString text = QStringLiteral("日期: %1\n").arg(event.date);
    if (event.bonusRatio > 0)
        text += QStringLiteral("送股: 10送%1\n").arg(QString::number(event.bonusRatio, 'g', 6));
    if (event.cashDividend > 0)
        text += QStringLiteral("分红: 10派%1\n").arg(QString::number(event.cashDividend, 'g', 6));
    if (event.rationRatio > 0)
        text += QStringLiteral("配股: 10配%1 (价%2)\n")
                    .arg(QString::number(event.rationRatio, 'g', 6), QString::number(event.rationPrice, 'g', 6));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}
