#include "overlaypainter.h"

#include "chartoverlaygeometry.h"
#include "pixelfill.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

struct Span
{
    int x;
    int top;    // first row
    int bottom; // last row
};

// int(std::floor(v)), without the library's floor for the values of a chart:
// that is a dozen instructions where SSE 4.1 is not assumed.
int floorToInt(double v)
{
    if (!(std::abs(v) < 1e9))
        return int(std::floor(v));
    const int i = int(v);
    return i - (v < i ? 1 : 0);
}

// Pixel columns whose centres lie in (left, right], pixel rows whose
// centres lie in (top, bottom]: how the painter's rasterizer decides pixel
// centres on an edge.
int firstColumn(double left)
{
    return floorToInt(left - 0.5) + 1;
}
int lastColumn(double right)
{
    return floorToInt(right - 0.5);
}
int firstRow(double top)
{
    return floorToInt(top - 0.5) + 1;
}
int lastRow(double bottom)
{
    return floorToInt(bottom - 0.5);
}

// Spans in the order they come, sorted and joined afterwards (columnRuns).
struct SpanList
{
    std::vector<Span> spans;
    void add(int x, int top, int bottom) { spans.push_back({x, top, bottom}); }
    bool covers(int, int, int, int) const { return false; }
};

// The runs of pixels down each column of a known range of columns, joined as
// the spans come: the spans of a connected line mostly touch the one run kept
// for their column, so few wait to be sorted at the end.
class ColumnUnion
{
public:
    void reset(int first, int last)
    {
        m_first = first;
        m_top.assign(size_t(last - first + 1), std::numeric_limits<int>::max());
        m_bottom.assign(m_top.size(), std::numeric_limits<int>::min());
        m_extra.clear();
    }

    void add(int x, int top, int bottom)
    {
        const size_t k = size_t(qint64(x) - m_first);
        if (k >= m_top.size()) {
            m_extra.push_back({x, top, bottom});
            return;
        }
        int &t = m_top[k], &b = m_bottom[k];
        if (t > b) {
            t = top;
            b = bottom;
        } else if (qint64(top) <= qint64(b) + 1 && qint64(bottom) + 1 >= qint64(t)) {
            t = std::min(t, top);
            b = std::max(b, bottom);
        } else {
            m_extra.push_back({x, top, bottom});
        }
    }

    // Rows top .. bottom of columns first .. last are all in runs already.
    bool covers(int first, int last, int top, int bottom) const
    {
        for (qint64 x = first; x <= last; ++x) {
            const size_t k = size_t(x - m_first);
            if (k >= m_top.size() || m_top[k] > top || m_bottom[k] < bottom)
                return false;
        }
        return true;
    }

    // Column by column, each column's runs by first row.
    QVector<QRect> take()
    {
        QVector<QRect> rects;
        rects.reserve(int(m_top.size() + m_extra.size()));
        std::sort(m_extra.begin(), m_extra.end(),
                  [](const Span &a, const Span &b) { return a.x != b.x ? a.x < b.x : a.top < b.top; });
        auto extra = m_extra.cbegin();
        const auto emitExtra = [&](int x, Span *kept) {
            // The column's kept run joined with its waiting spans, by first row.
            std::vector<Span> &all = m_column;
            all.clear();
            while (extra != m_extra.cend() && extra->x == x)
                all.push_back(*extra++);
            if (kept)
                all.insert(std::upper_bound(all.begin(), all.end(), *kept,
                                            [](const Span &a, const Span &b) { return a.top < b.top; }),
                           *kept);
            joinColumn(all.data(), all.data() + all.size(), rects);
        };
        while (extra != m_extra.cend() && extra->x < m_first)
            emitExtra(extra->x, nullptr);
        for (size_t k = 0; k < m_top.size(); ++k) {
            const int x = int(m_first + qint64(k));
            const bool has = m_top[k] <= m_bottom[k];
            if (extra != m_extra.cend() && extra->x == x) {
                Span kept{x, m_top[k], m_bottom[k]};
                emitExtra(x, has ? &kept : nullptr);
            } else if (has) {
                rects.append(QRect(x, m_top[k], 1, m_bottom[k] - m_top[k] + 1));
            }
        }
        while (extra != m_extra.cend())
            emitExtra(extra->x, nullptr);
        return rects;
    }

    // Spans of one column sorted by first row, joined where they overlap or touch.
    static void joinColumn(Span *begin, Span *end, QVector<QRect> &rects)
    {
        for (Span *k = begin; k < end;) {
            Span s = *k++;
            while (k < end && k->top <= s.bottom + 1)
                s.bottom = std::max(s.bottom, (k++)->bottom);
            rects.append(QRect(s.x, s.top, 1, s.bottom - s.top + 1));
        }
    }

private:
    qint64 m_first = 0;
    std::vector<int> m_top, m_bottom;
    std::vector<Span> m_extra, m_column;
};

// The pixels of an upright rectangle.
template<typename Out>
void addBox(double left, double right, double top, double bottom, Out &out)
{
    const int r0 = firstRow(top), r1 = lastRow(bottom);
    if (r1 < r0)
        return;
    for (int i = firstColumn(left), last = lastColumn(right); i <= last; ++i)
        out.add(i, r0, r1);
}

// The least and greatest coordinate of the corners along one axis.
std::pair<double, double> extentOf(const QPointF *corners, int count, qreal (QPointF::*axis)() const)
{
    double low = (corners[0].*axis)(), high = low;
    for (int k = 1; k < count; ++k) {
        low = std::min(low, (corners[k].*axis)());
        high = std::max(high, (corners[k].*axis)());
    }
    return {low, high};
}

// Adds the pixels whose centres lie inside a convex polygon (at most eight
// corners), one span per pixel column it crosses. A dense 2-px line makes
// thousands a frame, so each edge's differences are taken once; the row at a
// column centre is computed as a.y + (c - a.x) * dy / dx all the same, so
// the pixels do not depend on how many columns a polygon crosses.
template<typename Out>
void addConvexExact(const QPointF *corners, int count, Out &out)
{
    struct Edge
    {
        double ax, ay, by, dx, dy, low, high;
    };
    Edge edges[8];
    count = std::min(count, 8);
    double left = corners[0].x(), right = left;
    for (int k = 0; k < count; ++k) {
        const QPointF &a = corners[k];
        const QPointF &b = corners[k + 1 < count ? k + 1 : 0];
        edges[k] = {a.x(), a.y(), b.y(), b.x() - a.x(), b.y() - a.y(), std::min(a.x(), b.x()), std::max(a.x(), b.x())};
        left = std::min(left, a.x());
        right = std::max(right, a.x());
    }
    for (int i = firstColumn(left), last = lastColumn(right); i <= last; ++i) {
        const double c = i + 0.5;
        double top = std::numeric_limits<double>::infinity(), bottom = -top;
        for (int k = 0; k < count; ++k) {
            const Edge &e = edges[k];
            if (c < e.low || c > e.high)
                continue;
            if (e.dx == 0) {
                top = std::min(top, std::min(e.ay, e.by));
                bottom = std::max(bottom, std::max(e.ay, e.by));
            } else {
                const double y = e.ay + (c - e.ax) * e.dy / e.dx;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (top > bottom)
            continue;
        const int r0 = firstRow(top), r1 = lastRow(bottom);
        if (r1 >= r0)
            out.add(i, r0, r1);
    }
}


// The same pixels as addConvexExact, found edge by edge with each edge's
// slope multiplied rather than divided at every column. A row then differs
// only where a centre lies within rounding of a row boundary; a polygon with
// such a centre (rare, and checked with a wide margin) goes the exact way.
template<typename Out>
void addConvex(const QPointF *corners, int count, Out &out)
{
    constexpr int MaxColumns = 8;
    constexpr double Margin = 1e-6, Reach = 1e7; // rounding stays far below the margin within the reach
    constexpr double Shift = 1 << 25; // above the reach, below 2^26: sums round to 2^-28
    count = std::min(count, 8);
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (int k = 0; k < count; ++k) {
        const QPointF &a = corners[k];
        if (!(std::abs(a.x()) < Reach && std::abs(a.y()) < Reach)) {
            addConvexExact(corners, count, out);
            return;
        }
        left = std::min(left, a.x());
        right = std::max(right, a.x());
        top = std::min(top, a.y());
        bottom = std::max(bottom, a.y());
    }
    const int first = firstColumn(left), last = lastColumn(right);
    if (last < first)
        return;
    // Most bevels of a dense line, and some steps, fall on pixels the line
    // has already: their corners' rows (widened past any rounding) tell.
    if (out.covers(first, last, firstRow(top - Margin), lastRow(bottom + Margin)))
        return;
    if (last - first >= MaxColumns) {
        addConvexExact(corners, count, out);
        return;
    }
    // floor(y - 0.5) of the least and greatest y at each column centre.
    int high[MaxColumns], low[MaxColumns];
    std::fill(high, high + MaxColumns, std::numeric_limits<int>::max());
    std::fill(low, low + MaxColumns, std::numeric_limits<int>::min());
    bool close = false;
    for (int k = 0; k < count; ++k) {
        const QPointF &a = corners[k];
        const QPointF &b = corners[k + 1 < count ? k + 1 : 0];
        const double ax = a.x(), ay = a.y(), dx = b.x() - ax, dy = b.y() - ay;
        if (dx == 0) {
            // Upright: only a column whose centre lies on it.
            const double i = ax - 0.5;
            if (i != std::floor(i) || i < first || i > last)
                continue;
            const int at = int(i) - first;
            high[at] = std::min(high[at], floorToInt(std::min(ay, b.y()) - 0.5));
            low[at] = std::max(low[at], floorToInt(std::max(ay, b.y()) - 0.5));
            continue;
        }
        // Centres c with min(ax, bx) <= c <= max(ax, bx), as the exact walk takes them.
        const int i0 = std::max(first, -floorToInt(0.5 - std::min(ax, b.x())));
        const int i1 = std::min(last, floorToInt(std::max(ax, b.x()) - 0.5));
        const double slope = dy / dx;
        for (int i = i0; i <= i1; ++i) {
            // y lies between the edge's ends, so y + Shift is positive and
            // its truncation is floor(y) + Shift without floor's checks. The
            // sum rounds by at most 2^-28: that moves the floor only for a y
            // that close below a whole row, and shifts the fraction by as
            // little; either way the margin sends the polygon the exact way.
            const double t = ay + (i + 0.5 - ax) * slope - 0.5 + Shift;
            const int s = int(t);
            const double fraction = t - s;
            close |= fraction < Margin || fraction > 1 - Margin;
            const int f = s - int(Shift);
            const int at = i - first;
            high[at] = std::min(high[at], f);
            low[at] = std::max(low[at], f);
        }
    }
    if (close) {
        addConvexExact(corners, count, out);
        return;
    }
    for (int i = first; i <= last; ++i) {
        const int r0 = high[i - first] + 1, r1 = low[i - first];
        if (high[i - first] != std::numeric_limits<int>::max() && r1 >= r0)
            out.add(i, r0, r1);
    }
}

// The pixels of an upright rectangle as one rectangle of them.
void addBoxRect(double left, double right, double top, double bottom, QVector<QRect> &out)
{
    const QRect r(QPoint(firstColumn(left), firstRow(top)), QPoint(lastColumn(right), lastRow(bottom)));
    if (r.isValid())
        out.append(r);
}

// The pixels whose centres lie inside a small convex polygon, one row of
// them at a time, found as the rasterizer finds them: a centre on a slanted
// edge counts as inside on the shape's right side only.
void addConvexRows(const QPointF *corners, int count, QVector<QRect> &out)
{
    const auto [top, bottom] = extentOf(corners, count, &QPointF::y);
    for (int row = firstRow(top), last = lastRow(bottom); row <= last; ++row) {
        const double c = row + 0.5;
        double left = 0, right = 0;
        bool any = false;
        for (int k = 0; k < count; ++k) {
            const QPointF &a = corners[k];
            const QPointF &b = corners[(k + 1) % count];
            if ((c < a.y() && c < b.y()) || (c > a.y() && c > b.y()) || a.y() == b.y())
                continue;
            const double x = a.x() + (c - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            left = any ? std::min(left, x) : x;
            right = any ? std::max(right, x) : x;
            any = true;
        }
        const int first = firstColumn(left), end = lastColumn(right);
        if (any && first <= end)
            out.append(QRect(first, row, end - first + 1, 1));
    }
}

QPointF unit(const QPointF &v)
{
    // Most steps of a dense line are upright: their direction needs no
    // hypot (which gives |y| there, so the result is the same).
    if (v.x() == 0 && v.y() != 0)
        return QPointF(0, v.y() > 0 ? 1 : -1);
    const double len = std::hypot(v.x(), v.y());
    return len > 0 ? v / len : QPointF();
}

// The normal to the left of a direction.
QPointF leftOf(const QPointF &d)
{
    return QPointF(-d.y(), d.x());
}

template<typename Out>
void addPolyline(const QVector<QPointF> &input, double h, Out &out, bool exact = false)
{
    // Zero-length steps have no direction: drop repeated points.
    // Plain vectors: a QVector's [] checks for sharing on every read.
    std::vector<QPointF> pts;
    pts.reserve(size_t(input.size()));
    for (const QPointF &p : input) {
        if (pts.empty() || pts.back() != p)
            pts.push_back(p);
    }
    if (pts.size() < 2)
        return;
    const int n = int(pts.size());
    std::vector<QPointF> dirs(size_t(n - 1));
    for (int k = 0; k + 1 < n; ++k)
        dirs[k] = unit(pts[k + 1] - pts[k]);

    // Upright and level steps first, then the slanted ones, then the bevels:
    // the pixels are the same in any order, and a piece that falls on
    // pixels already covered is skipped without being walked.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k + 1 < n; ++k) {
            // Square caps: the polyline's ends reach half the width further.
            QPointF a = pts[k], b = pts[k + 1];
            if (k == 0)
                a -= dirs[k] * h;
            if (k + 2 == n)
                b += dirs[k] * h;
            const bool straight = a.x() == b.x() || a.y() == b.y();
            if (straight != (pass == 0))
                continue;
            if (a.x() == b.x()) {
                // Upright steps (most of a dense line) need no slopes.
                addBox(a.x() - h, a.x() + h, std::min(a.y(), b.y()), std::max(a.y(), b.y()), out);
            } else if (a.y() == b.y()) {
                addBox(std::min(a.x(), b.x()), std::max(a.x(), b.x()), a.y() - h, a.y() + h, out);
            } else {
                const QPointF off = leftOf(dirs[k]) * h;
                const QPointF rect[4] = {a + off, b + off, b - off, a - off};
                exact ? addConvexExact(rect, 4, out) : addConvex(rect, 4, out);
            }
        }
    }
    for (int k = 1; k + 1 < n; ++k) {
        // A bevel closes the outer side of a turn.
        const QPointF &d1 = dirs[k - 1], &d2 = dirs[k];
        const double cross = d1.x() * d2.y() - d1.y() * d2.x();
        if (cross == 0)
            continue;
        const double side = cross > 0 ? -h : h;
        const QPointF bevel[3] = {pts[k], pts[k] + leftOf(d1) * side, pts[k] + leftOf(d2) * side};
        exact ? addConvexExact(bevel, 3, out) : addConvex(bevel, 3, out);
    }
}

// Spans joined into runs down each pixel column, column by column.
QVector<QRect> columnRuns(std::vector<Span> &spans)
{
    QVector<QRect> rects;
    if (spans.empty())
        return rects;
    std::sort(spans.begin(), spans.end(),
              [](const Span &a, const Span &b) { return a.x != b.x ? a.x < b.x : a.top < b.top; });
    for (auto k = spans.begin(); k != spans.end();) {
        auto end = k;
        while (end != spans.end() && end->x == k->x)
            ++end;
        ColumnUnion::joinColumn(&*k, &*k + (end - k), rects);
        k = end;
    }
    return rects;
}

} // namespace

QVector<QRect> strokeSpans(const QVector<QVector<QPointF>> &polylines, double width, bool byPiece)
{
    const double h = width / 2;
    if (!byPiece) {
        double left = std::numeric_limits<double>::infinity(), right = -left;
        for (const QVector<QPointF> &line : polylines) {
            for (const QPointF &p : line) {
                left = std::min(left, p.x());
                right = std::max(right, p.x());
            }
        }
        // Caps, the width and the bevels reach less than 2h + 2 columns past
        // the points; a span past that only waits to be sorted.
        const double reach = 2 * h + 2;
        if (std::isfinite(left - reach) && std::isfinite(right + reach) && right - left < (1 << 22)) {
            // Kept from frame to frame: a frame strokes a few lines.
            thread_local ColumnUnion runs;
            runs.reset(int(std::floor(left - reach)), int(std::ceil(right + reach)));
            for (const QVector<QPointF> &line : polylines)
                addPolyline(line, h, runs);
            return runs.take();
        }
    }
    SpanList spans;
    for (const QVector<QPointF> &line : polylines)
        addPolyline(line, h, spans, byPiece);
    return columnRuns(spans.spans);
}

namespace {

// Collects the runs of thin lines, joining a run to the one before it when
// both lie in one column and touch: a dense polyline visits its columns in
// order, so most of its runs join without sorting.
class RunCollector
{
public:
    RunCollector(int firstColumn, int lastColumn)
        : m_first(firstColumn)
        , m_last(lastColumn)
    {
    }

    void add(qint64 x, qint64 top, qint64 bottom)
    {
        if (x < m_first || x > m_last)
            return;
        if (m_open && x == m_x && top <= m_bottom + 1 && bottom + 1 >= m_top) {
            m_top = std::min(m_top, top);
            m_bottom = std::max(m_bottom, bottom);
            return;
        }
        flush();
        m_open = true;
        m_x = x;
        m_top = top;
        m_bottom = bottom;
    }

    QVector<QRect> take()
    {
        flush();
        return std::move(m_rects);
    }

private:
    void flush()
    {
        if (m_open)
            m_rects.append(QRect(int(m_x), int(m_top), 1, int(m_bottom - m_top + 1)));
        m_open = false;
    }

    QVector<QRect> m_rects;
    qint64 m_first, m_last;
    bool m_open = false;
    qint64 m_x = 0, m_top = 0, m_bottom = 0;
};

// Qt 5.15's raster engine draws aliased one-pixel lines with a stepping
// rasterizer in fixed point (26.6 ends, 16.16 steps). This follows it, rule
// for rule as measured, so the runs it finds are the pixels drawPolyline
// covers: rows (or columns) whose centres the step passes, a half-pixel cap
// at each end of a polyline and at a reversal, and the joints' pixels
// dropped where repeated and added where the line would break.
class ThinStroker
{
public:
    ThinStroker(RunCollector &out, const QRect &clip)
        : m_out(out)
        , m_xMin(clip.left() - 1)
        , m_xMax(clip.right() + 2)
        , m_yMin(clip.top() - 1)
        , m_yMax(clip.bottom() + 2)
    {
    }

    void polyline(const QVector<QPointF> &points)
    {
        m_last = Pixel();
        int caps = CapBegin;
        for (int k = 1; k < points.size(); ++k) {
            if (k + 1 == points.size())
                caps |= CapEnd;
            step(points.at(k - 1).x(), points.at(k - 1).y(), points.at(k).x(), points.at(k).y(), caps);
            caps = 0;
        }
    }

private:
    enum { CapBegin = 1, CapEnd = 2 };
    enum { TopToBottom = 1, BottomToTop = 2, LeftToRight = 4, RightToLeft = 8, VerticalMask = 3, HorizontalMask = 12 };
    struct Pixel
    {
        qint64 x = std::numeric_limits<qint64>::min();
        qint64 y = 0;
        bool valid() const { return x != std::numeric_limits<qint64>::min(); }
        bool operator==(const Pixel &o) const { return x == o.x && y == o.y; }
    };

    static int swapCaps(int caps) { return ((caps & CapBegin) ? CapEnd : 0) | ((caps & CapEnd) ? CapBegin : 0); }
    static qint64 fixed(double v) { return qint64(v * 64); }
    static qint64 fixedDiv(qint64 a, qint64 b) { return a * 65536 / b; }

    // Cut the step to the clip's neighbourhood; false when nothing is left.
    bool clip(double &x1, double &y1, double &x2, double &y2) const
    {
        const auto cut = [](double &a1, double &b1, double &a2, double &b2, double low, double high) {
            if (a1 < low) {
                if (a2 <= low)
                    return false;
                b1 += (b2 - b1) / (a2 - a1) * (low - a1);
                a1 = low;
            } else if (a1 > high) {
                if (a2 >= high)
                    return false;
                b1 += (b2 - b1) / (a2 - a1) * (high - a1);
                a1 = high;
            }
            if (a2 < low) {
                b2 += (b2 - b1) / (a2 - a1) * (low - a2);
                a2 = low;
            } else if (a2 > high) {
                b2 += (b2 - b1) / (a2 - a1) * (high - a2);
                a2 = high;
            }
            return true;
        };
        return cut(x1, y1, x2, y2, m_xMin, m_xMax) && cut(y1, x1, y2, x2, m_yMin, m_yMax);
    }

    void step(double rx1, double ry1, double rx2, double ry2, int caps)
    {
        if (!clip(rx1, ry1, rx2, ry2)) {
            m_last = Pixel();
            return;
        }
        qint64 x1 = fixed(rx1), y1 = fixed(ry1), x2 = fixed(rx2), y2 = fixed(ry2);
        if (std::abs(x2 - x1) < std::abs(y2 - y1))
            along(y1, x1, y2, x2, caps, false);
        else if (x2 != x1)
            along(x1, y1, x2, y2, caps, true);
    }

    // One step along its major axis a (minor axis b): the pixels at each
    // a whose centre the step passes, b stepped by a fixed increment.
    void along(qint64 a1, qint64 b1, qint64 a2, qint64 b2, int caps, bool flat)
    {
        int dir = flat ? LeftToRight : TopToBottom;
        bool swapped = false;
        if (a1 > a2) {
            swapped = true;
            std::swap(a1, a2);
            std::swap(b1, b2);
            caps = swapCaps(caps);
            dir = flat ? RightToLeft : BottomToTop;
        }
        const qint64 inc = fixedDiv(b2 - b1, a2 - a1);
        qint64 b = b1 * 1024;
        if ((m_lastDir ^ (flat ? HorizontalMask : VerticalMask)) == dir)
            caps |= swapped ? CapEnd : CapBegin;
        if (caps & CapBegin) {
            a1 -= 32;
            b -= inc >> 1;
        }
        if (caps & CapEnd)
            a2 += 32;
        qint64 a = (a1 + 32) >> 6, as = (a2 + 32) >> 6;
        const qint64 round = inc > 0 ? 32 : 0;
        const auto lastMajor = [&](const Pixel &px) { return flat ? px.x : px.y; };
        const auto lastMinor = [&](const Pixel &px) { return flat ? px.y : px.x; };
        const auto pixel = [&](qint64 major, qint64 minor) { return flat ? Pixel{major, minor} : Pixel{minor, major}; };
        if ((caps & CapBegin) && m_last.valid() && lastMajor(m_last) == a + 1)
            ++a;
        if (a == as)
            return;
        b += (a * 64 + round - a1) * inc >> 6;
        Pixel first = pixel(a, b >> 16), last = pixel(as - 1, (b + (as - a - 1) * inc) >> 16);
        if (swapped)
            std::swap(first, last);
        const bool axisAligned = std::abs(inc) < (1 << 14);
        if (m_last.valid()) {
            const qint64 dMajor = std::abs(lastMajor(m_last) - lastMajor(first));
            const qint64 dMinor = std::abs(lastMinor(m_last) - lastMinor(first));
            if (first == m_last) {
                // The joint's pixel is drawn once.
                if (swapped) {
                    --as;
                } else {
                    ++a;
                    b += inc;
                }
            } else if (m_lastDir != dir
                       && ((axisAligned && m_lastAxisAligned && m_last.x != first.x && m_last.y != first.y)
                           || dMajor > 1 || dMinor > 1)) {
                // A turn would leave a gap: one more pixel closes it.
                if (swapped) {
                    ++as;
                } else {
                    --a;
                    b -= inc;
                }
            } else if (m_lastDir == dir && dMinor <= 1 && dMajor > 1) {
                b += inc >> 1;
                const qint64 lb = swapped ? b >> 16 : (b + (as - a - 1) * inc) >> 16;
                last = flat ? Pixel{last.x, lb} : Pixel{lb, last.y};
            }
        }
        m_lastDir = dir;
        m_lastAxisAligned = axisAligned;
        // At least one pixel, as the rasterizer's loop draws before it tests.
        const qint64 count = std::max<qint64>(1, as - a);
        if (flat) {
            for (qint64 k = 0; k < count; ++k, b += inc)
                m_out.add(a + k, b >> 16, b >> 16);
        } else {
            steepRuns(a, count, b, inc);
        }
        m_last = last;
    }

    // Rows row .. row + count - 1 at columns x >> 16, x growing by inc a
    // row: one run per column crossed.
    void steepRuns(qint64 row, qint64 count, qint64 x, qint64 inc)
    {
        while (count > 0) {
            const qint64 column = x >> 16;
            qint64 n = count;
            if (inc > 0)
                n = std::min(n, (((column + 1) << 16) - x + inc - 1) / inc);
            else if (inc < 0)
                n = std::min(n, (x - (column << 16)) / -inc + 1);
            m_out.add(column, row, row + n - 1);
            row += n;
            count -= n;
            x += n * inc;
        }
    }

    RunCollector &m_out;
    double m_xMin, m_xMax, m_yMin, m_yMax;
    Pixel m_last;
    int m_lastDir = 0;
    bool m_lastAxisAligned = false;
};

} // namespace

QVector<QRect> thinLineSpans(const QVector<QVector<QPointF>> &polylines, const QRect &clip)
{
    RunCollector out(clip.left() - 1, clip.right() + 1);
    ThinStroker stroker(out, clip);
    for (const QVector<QPointF> &line : polylines) {
        if (line.size() >= 2)
            stroker.polyline(line);
    }
    return out.take();
}

void appendOutlinedRect(QVector<QRect> &out, const QRectF &rect, double width)
{
    const QRectF r = rect.normalized();
    const double h = width / 2;
    const double left = r.left(), right = r.right(), top = r.top(), bottom = r.bottom();
    if (r.width() > 0 && r.height() > 0) {
        // The outline's outer edge, its corners cut by the bevels.
        addBoxRect(left - h, right + h, top, bottom, out);
        addBoxRect(left, right, top - h, top, out);
        addBoxRect(left, right, bottom, bottom + h, out);
        const QPointF corners[4][3] = {
            {{left, top}, {left - h, top}, {left, top - h}},
            {{right, top}, {right, top - h}, {right + h, top}},
            {{right, bottom}, {right + h, bottom}, {right, bottom + h}},
            {{left, bottom}, {left, bottom + h}, {left - h, bottom}},
        };
        // Each bevel's rows as addConvexRows finds them: of its three edges
        // the one along the outline is level and never counts, the upright
        // one crosses every row at its own x (which the division gives
        // exactly), so a row costs one division for the slanted edge.
        struct Bevel
        {
            QPointF uprightFrom, uprightTo, slantFrom, slantTo;
        };
        const Bevel bevels[4] = {
            {{left, top - h}, {left, top}, {left - h, top}, {left, top - h}},
            {{right, top}, {right, top - h}, {right, top - h}, {right + h, top}},
            {{right, bottom + h}, {right, bottom}, {right + h, bottom}, {right, bottom + h}},
            {{left, bottom}, {left, bottom + h}, {left, bottom + h}, {left - h, bottom}},
        };
        auto crosses = [](double c, const QPointF &a, const QPointF &b) {
            return !((c < a.y() && c < b.y()) || (c > a.y() && c > b.y()) || a.y() == b.y());
        };
        for (const Bevel &b : bevels) {
            const double y0 = b.uprightFrom.y(), y1 = b.uprightTo.y();
            for (int row = firstRow(std::min(y0, y1)), last = lastRow(std::max(y0, y1)); row <= last; ++row) {
                const double c = row + 0.5;
                const bool upright = crosses(c, b.uprightFrom, b.uprightTo);
                const bool slant = crosses(c, b.slantFrom, b.slantTo);
                if (!upright && !slant)
                    continue;
                const double ux = b.uprightFrom.x();
                const double sx = slant ? b.slantFrom.x()
                                              + (c - b.slantFrom.y()) * (b.slantTo.x() - b.slantFrom.x())
                                                    / (b.slantTo.y() - b.slantFrom.y())
                                        : ux;
                const int first = firstColumn(upright ? std::min(ux, sx) : sx);
                const int end = lastColumn(upright ? std::max(ux, sx) : sx);
                if (first <= end)
                    out.append(QRect(first, row, end - first + 1, 1));
            }
        }
    } else if (r.height() > 0) {
        addBoxRect(left - h, left + h, top, bottom, out);
    } else if (r.width() > 0) {
        addBoxRect(left, right, top - h, top + h, out);
    }
}

void appendUprightLine(QVector<QRect> &out, double x, double y1, double y2, double width)
{
    const double h = width / 2;
    addBoxRect(x - h, x + h, std::min(y1, y2) - h, std::max(y1, y2) + h, out);
}

namespace {

// Pixels x0 .. x1 of one row, joined to the run before when they touch it.
void addRowRun(QVector<QRect> &out, qint64 x0, qint64 x1, qint64 row)
{
    if (!out.isEmpty()) {
        QRect &last = out.last();
        if (last.top() == row && last.left() <= x0 && x0 <= qint64(last.right()) + 1) {
            if (x1 > last.right())
                last.setRight(int(x1));
            return;
        }
    }
    out.append(QRect(int(x0), int(row), int(x1 - x0 + 1), 1));
}

// One level polyline, left to right, as the rasterizer strokes it with a
// dash pattern: each step covers the columns whose centres lie between its
// ends (half a pixel more at the polyline's ends), so it starts on the column
// after the last one the step before covered. The pattern starts anew with each polyline and moves on
// by the columns a step covers, each column taking the pattern at its
// centre. Coordinates in 26.6 fixed point, cut towards zero.
void addLevelDashes(const QPointF *points, int count, double dx, qint64 row, const std::vector<int> &pattern,
                    int patternLength, bool asPolyline, QVector<QRect> &out)
{
    const auto fixed = [dx](double x) { return qint64((x + dx) * 64); };
    qint64 phase = 0; // 1/64 pixels into the pattern
    qint64 from = fixed(points[0].x());
    for (int k = 1; k < count; ++k) {
        const qint64 to = fixed(points[k].x());
        qint64 a1 = from, a2 = to;
        if (k == 1)
            a1 -= 32;
        if (k + 1 == count)
            a2 += 32;
        const qint64 a = (a1 + 32) >> 6, end = (a2 + 32) >> 6;
        // drawPolyline keeps the start of a step that covers no column for
        // the next one: points closer than a pixel do not lose the columns
        // between them. A path moves on.
        if (from == to || a == end) {
            if (!asPolyline)
                from = to;
            continue;
        }
        from = to;
        qint64 offset = (phase + 32) % patternLength;
        phase = (phase + (end - a) * 64) % patternLength;
        size_t dash = 0;
        while (offset >= pattern[dash])
            ++dash;
        for (qint64 x = a; x < end; ++x) {
            // Even dashes are drawn, odd ones are gaps. A column moves the
            // pattern on by at most one dash, also past a shorter one.
            if (!(dash & 1))
                addRowRun(out, x, x, row);
            offset += 64;
            if (offset >= pattern[dash] && ++dash == pattern.size())
                dash = 0;
            offset %= patternLength;
        }
    }
}

} // namespace

QVector<QRect> levelDashSpans(const QVector<QVector<QPointF>> &polylines, const QVector<qreal> &dashes,
                              const QRectF &bounds, QPoint deviceOffset, bool asPolyline, QVector<int> *others)
{
    QVector<QRect> out;
    std::vector<int> pattern;
    int length = 0;
    for (qreal d : dashes) {
        if (!(d >= 0 && d < 1e6)) {
            pattern.clear();
            break;
        }
        length += int(std::max(1.0, d * 64));
        pattern.push_back(length);
    }
    const double left = bounds.left(), right = bounds.right(), top = bounds.top(), bottom = bounds.bottom();
    for (int n = 0; n < polylines.size(); ++n) {
        const QVector<QPointF> &line = polylines.at(n);
        bool level = !pattern.empty() && line.size() >= 2;
        const double y = level ? line.first().y() : 0;
        level = level && y >= top && y <= bottom;
        // Left to right within the bounds: the last point decides the right.
        double x = left;
        for (int k = 0; level && k < line.size(); ++k) {
            const QPointF &at = line.at(k);
            level = at.y() == y && at.x() >= x;
            x = at.x();
        }
        level = level && x <= right;
        if (!level) {
            if (others)
                others->append(n);
            continue;
        }
        const qint64 row = qint64((y + deviceOffset.y()) * 64) >> 6;
        const int before = out.size();
        addLevelDashes(line.constData(), line.size(), deviceOffset.x(), row, pattern, length, asPolyline, out);
        for (int k = before; k < out.size(); ++k)
            out[k].translate(-deviceOffset);
    }
    return out;
}

namespace {

// Fills a line's pixel runs in its pen's brush, the painter left as it was.
void fillRuns(QPainter &p, const QVector<QRect> &rects, const QPen &pen)
{
    const QBrush brush = p.brush();
    PixelFill fill(p);
    if (fill.direct() && pen.brush().style() == Qt::SolidPattern) {
        fill.fill(rects, pen.color());
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(pen.brush());
    p.drawRects(rects);
    p.setBrush(brush);
    p.setPen(pen);
}

} // namespace

namespace {

// A dashed pen the rasterizer draws one pixel wide with its own stepping
// rasterizer, in an opaque ink on a painter offset by whole pixels.
bool dashedThinPen(const QPainter &p, const QPen &pen)
{
    const QTransform &t = p.deviceTransform();
    return pen.style() > Qt::SolidLine && pen.style() <= Qt::CustomDashLine && (pen.widthF() == 1 || pen.widthF() == 0)
           && pen.dashOffset() == 0 && pen.capStyle() == Qt::SquareCap && pen.brush().style() == Qt::SolidPattern
           && pen.color().alpha() == 255 && p.opacity() == 1 && paintsWholePixels(p) && t.type() <= QTransform::TxTranslate
           && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) && std::abs(t.dx()) < (1 << 20)
           && std::abs(t.dy()) < (1 << 20);
}

// Where lines are sure not to be cut to the device, in the painter's
// coordinates: the painter's device, the engine's (an image a widget is
// rendered into) and the system clip, whichever is smallest.
QRectF strokerBounds(const QPainter &p)
{
    const QTransform &t = p.deviceTransform();
    QRect device(0, 0, p.device()->width(), p.device()->height());
    device = p.transform().inverted().mapRect(device);
    const QPoint offset(int(t.dx()), int(t.dy()));
    if (QPaintEngine *engine = p.paintEngine()) {
        if (QPaintDevice *target = engine->paintDevice())
            device &= QRect(0, 0, target->width(), target->height()).translated(-offset);
        const QRegion system = engine->systemClip();
        if (!system.isEmpty())
            device &= system.boundingRect().translated(-offset);
    }
    return QRectF(device);
}

} // namespace

void drawPolylines(QPainter &p, const QVector<QVector<QPointF>> &runs, bool dense)
{
    if (runs.isEmpty())
        return;
    const QPen pen = p.pen();
    if (dense && pen.style() == Qt::SolidLine && pen.widthF() >= 2 && pen.capStyle() == Qt::SquareCap
        && pen.joinStyle() == Qt::BevelJoin && !p.testRenderHint(QPainter::Antialiasing)
        && p.transform().isIdentity()) {
        fillRuns(p, strokeSpans(runs, pen.widthF()), pen);
    } else if (dense && pen.style() == Qt::SolidLine && pen.widthF() <= 1 && pen.capStyle() == Qt::SquareCap
               && pen.brush().style() == Qt::SolidPattern && pen.color().alpha() == 255 && paintsWholePixels(p)) {
        // An opaque ink: pixels two steps share look the same drawn once.
        const QRect bounds = p.transform().inverted().mapRect(QRect(0, 0, p.device()->width(), p.device()->height()));
        fillRuns(p, thinLineSpans(runs, bounds), pen);
    } else if (dashedThinPen(p, pen)) {
        // Level runs (the centre lines) are filled; the painter dashes the
        // rest as it would have.
        const QTransform &t = p.deviceTransform();
        const QPoint offset(int(t.dx()), int(t.dy()));
        QVector<int> others;
        fillRuns(p, levelDashSpans(runs, pen.dashPattern(), strokerBounds(p), offset, runs.size() == 1, &others), pen);
        if (others.size() == 1 && runs.size() == 1) {
            p.drawPolyline(runs.first().constData(), runs.first().size());
        } else if (!others.isEmpty()) {
            QPainterPath path;
            for (int n : others)
                path.addPolygon(QPolygonF(runs.at(n)));
            p.drawPath(path);
        }
    } else if (runs.size() == 1) {
        p.drawPolyline(runs.first().constData(), runs.first().size());
    } else {
        // The same pixels as one by one, dash patterns included (each run
        // starts its pattern anew either way).
        QPainterPath path;
        for (const QVector<QPointF> &run : runs)
            path.addPolygon(QPolygonF(run));
        p.drawPath(path);
    }
}

namespace {

// The pixels QPainter::drawPolygon fills for a convex polygon between
// upright sides: its corners go to the rasterizer in 1/64 pixels, cut
// towards zero.
template<typename Out>
void addFilledPolygon(const QPointF *polygon, int count, Out &out)
{
    QPointF corners[8];
    count = std::min(count, 8);
    for (int k = 0; k < count; ++k)
        corners[k] = QPointF(std::round(polygon[k].x() * 64) / 64.0, std::round(polygon[k].y() * 64) / 64.0);
    addConvex(corners, count, out);
}

// Pixel runs straight into the rectangles a fill takes, in the order they come.
struct RectList
{
    QVector<QRect> &rects;
    void add(int x, int top, int bottom) { rects.append(QRect(x, top, 1, bottom - top + 1)); }
    bool covers(int, int, int, int) const { return false; }
};

} // namespace

bool paintsWholePixels(const QPainter &p)
{
    const QTransform &t = p.transform();
    return !p.testRenderHint(QPainter::Antialiasing) && p.compositionMode() == QPainter::CompositionMode_SourceOver
           && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

namespace {

// Fills bands one after another. A brush per colour, set when the colour
// changes. Each piece is a convex polygon (or two triangles meeting at a
// crossing) between upright sides, so its pixels are one run down each
// column it crosses: filled as rectangles they need none of the
// rasterizer's set-up per piece or its blend per row. The rectangles keep
// the pieces' order (and the bands') and each is blended on its own, so a
// pixel two pieces share shows as it did; runs of one colour, across bands
// too, go to the image in one call.
class BandFiller
{
public:
    BandFiller(QPainter &p, bool merged, bool fillPixels)
        : m_p(p), m_merged(merged), m_spans(fillPixels && paintsWholePixels(p)), m_fill(p)
    {
        p.setPen(Qt::NoPen);
    }
    ~BandFiller() { flush(); }
    BandFiller(const BandFiller &) = delete;
    BandFiller &operator=(const BandFiller &) = delete;

    void add(const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs, const PriceAxisMap &ys)
    {
        // Chan centres over a long history are mostly boxes far from the view.
        if (band.isBox()
            && (band.boxEnd < startIndex || qint64(band.boxStart) + 1 >= qint64(startIndex) + visibleCount))
            return;
        if (m_spans && m_merged && band.isBox()) {
            // The pieces of a box lie side by side on whole columns at the
            // same rows and share no pixel: one rectangle of the columns
            // they tile.
            QPointF area[4];
            if (!bandBoxArea(band, startIndex, visibleCount, xs, ys, area))
                return;
            use(bandRegimeColor(band, 1));
            QPointF rounded[4];
            for (int k = 0; k < 4; ++k)
                rounded[k] = QPointF(area[k].x(), std::round(area[k].y() * 64) / 64.0);
            const auto [top, bottom] = extentOf(rounded, 4, &QPointF::y);
            const QRect r(QPoint(firstColumn(area[0].x()), firstRow(top)),
                          QPoint(lastColumn(area[1].x()), lastRow(bottom)));
            if (r.isValid())
                m_rects.append(r);
            return;
        }
        // Kept between frames: a dense frame has a piece per pixel column.
        thread_local std::vector<BandFillCorners> pieces;
        bandFillCorners(band, startIndex, visibleCount, xs, ys, m_merged, pieces);
        RectList pixels{m_rects};
        for (const BandFillCorners &piece : pieces) {
            use(bandRegimeColor(band, piece.regime < 0 ? -1 : 1));
            if (m_spans) {
                addFilledPolygon(piece.corners, piece.count, pixels);
            } else {
                flush();
                m_p.drawPolygon(piece.corners, piece.count);
            }
        }
    }

private:
    void use(const QColor &color)
    {
        if (m_any && color == m_color)
            return;
        flush();
        m_p.setBrush(color);
        m_color = color;
        m_any = true;
    }
    void flush()
    {
        if (m_rects.isEmpty())
            return;
        if (m_fill.direct())
            m_fill.fillStacked(m_rects, m_color);
        else
            m_p.drawRects(m_rects);
        m_rects.clear();
    }

    QPainter &m_p;
    const bool m_merged;
    const bool m_spans;
    PixelFill m_fill;
    QVector<QRect> m_rects;
    QColor m_color;
    bool m_any = false;
};

} // namespace

void drawBandFill(QPainter &p, const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                  const PriceAxisMap &ys, bool merged, bool fillPixels)
{
    BandFiller(p, merged, fillPixels).add(band, startIndex, visibleCount, xs, ys);
}

void drawBandFills(QPainter &p, const QVector<OverlayBand> &bands, int startIndex, int visibleCount,
                   const ChartXMap &xs, const PriceAxisMap &ys)
{
    BandFiller filler(p, true, true);
    for (const OverlayBand &band : bands)
        filler.add(band, startIndex, visibleCount, xs, ys);
}
