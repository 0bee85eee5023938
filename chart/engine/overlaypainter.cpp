#include "overlaypainter.h"

#include "chartoverlaygeometry.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct Span
{
    int x;
    int top;    // first row
    int bottom; // last row
};

// Pixel columns whose centres lie in (left, right], pixel rows whose
// centres lie in (top, bottom]: how the painter's rasterizer decides pixel
// centres on an edge.
int firstColumn(double left)
{
    return int(std::floor(left - 0.5)) + 1;
}
int lastColumn(double right)
{
    return int(std::floor(right - 0.5));
}
int firstRow(double top)
{
    return int(std::floor(top - 0.5)) + 1;
}
int lastRow(double bottom)
{
    return int(std::floor(bottom - 0.5));
}

// The pixels of an upright rectangle.
void addBox(double left, double right, double top, double bottom, std::vector<Span> &out)
{
    const int r0 = firstRow(top), r1 = lastRow(bottom);
    if (r1 < r0)
        return;
    for (int i = firstColumn(left), last = lastColumn(right); i <= last; ++i)
        out.push_back({i, r0, r1});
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

// Adds the pixels whose centres lie inside a convex polygon, one span per
// pixel column it crosses.
void addConvex(const QPointF *corners, int count, std::vector<Span> &out)
{
    const auto [left, right] = extentOf(corners, count, &QPointF::x);
    for (int i = firstColumn(left), last = lastColumn(right); i <= last; ++i) {
        const double c = i + 0.5;
        double top = 0, bottom = 0;
        bool any = false;
        for (int k = 0; k < count; ++k) {
            const QPointF &a = corners[k];
            const QPointF &b = corners[(k + 1) % count];
            if ((c < a.x() && c < b.x()) || (c > a.x() && c > b.x()))
                continue;
            double y0, y1;
            if (a.x() == b.x()) {
                y0 = a.y();
                y1 = b.y();
            } else {
                y0 = y1 = a.y() + (c - a.x()) * (b.y() - a.y()) / (b.x() - a.x());
            }
            if (!any) {
                top = std::min(y0, y1);
                bottom = std::max(y0, y1);
                any = true;
            } else {
                top = std::min({top, y0, y1});
                bottom = std::max({bottom, y0, y1});
            }
        }
        if (!any)
            continue;
        const int r0 = firstRow(top), r1 = lastRow(bottom);
        if (r1 >= r0)
            out.push_back({i, r0, r1});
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
    const double len = std::hypot(v.x(), v.y());
    return len > 0 ? v / len : QPointF();
}

// The normal to the left of a direction.
QPointF leftOf(const QPointF &d)
{
    return QPointF(-d.y(), d.x());
}

void addPolyline(const QVector<QPointF> &input, double h, std::vector<Span> &out)
{
    // Zero-length steps have no direction: drop repeated points.
    QVector<QPointF> pts;
    pts.reserve(input.size());
    for (const QPointF &p : input) {
        if (pts.isEmpty() || pts.last() != p)
            pts.append(p);
    }
    if (pts.size() < 2)
        return;
    const int n = pts.size();
    QVector<QPointF> dirs(n - 1);
    for (int k = 0; k + 1 < n; ++k)
        dirs[k] = unit(pts[k + 1] - pts[k]);

    for (int k = 0; k + 1 < n; ++k) {
        // Square caps: the polyline's ends reach half the width further.
        QPointF a = pts[k], b = pts[k + 1];
        if (k == 0)
            a -= dirs[k] * h;
        if (k + 2 == n)
            b += dirs[k] * h;
        if (a.x() == b.x()) {
            // Upright steps (most of a dense line) need no slopes.
            addBox(a.x() - h, a.x() + h, std::min(a.y(), b.y()), std::max(a.y(), b.y()), out);
        } else if (a.y() == b.y()) {
            addBox(std::min(a.x(), b.x()), std::max(a.x(), b.x()), a.y() - h, a.y() + h, out);
        } else {
            const QPointF off = leftOf(dirs[k]) * h;
            const QPointF rect[4] = {a + off, b + off, b - off, a - off};
            addConvex(rect, 4, out);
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
        addConvex(bevel, 3, out);
    }
}

// Spans joined into runs down each pixel column, column by column.
QVector<QRect> columnRuns(const std::vector<Span> &spans)
{
    QVector<QRect> rects;
    if (spans.empty())
        return rects;
    // By column (a counting sort: the columns are few), then by first row.
    int minX = spans.front().x, maxX = minX;
    for (const Span &s : spans) {
        minX = std::min(minX, s.x);
        maxX = std::max(maxX, s.x);
    }
    QVector<int> starts(maxX - minX + 2, 0);
    for (const Span &s : spans)
        ++starts[s.x - minX + 1];
    for (int i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    std::vector<Span> sorted(spans.size());
    QVector<int> next = starts;
    for (const Span &s : spans)
        sorted[size_t(next[s.x - minX]++)] = s;
    rects.reserve(maxX - minX + 1);
    for (int c = 0; c + 1 < starts.size(); ++c) {
        Span *begin = sorted.data() + starts[c], *end = sorted.data() + starts[c + 1];
        std::sort(begin, end, [](const Span &a, const Span &b) { return a.top < b.top; });
        for (Span *k = begin; k < end;) {
            Span s = *k++;
            while (k < end && k->top <= s.bottom + 1)
                s.bottom = std::max(s.bottom, (k++)->bottom);
            rects.append(QRect(s.x, s.top, 1, s.bottom - s.top + 1));
        }
    }
    return rects;
}

} // namespace

QVector<QRect> strokeSpans(const QVector<QVector<QPointF>> &polylines, double width)
{
    std::vector<Span> spans;
    int points = 0;
    for (const QVector<QPointF> &line : polylines)
        points += line.size();
    spans.reserve(size_t(points) * 6);
    for (const QVector<QPointF> &line : polylines)
        addPolyline(line, width / 2, spans);
    return columnRuns(spans);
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
        for (const auto &corner : corners)
            addConvexRows(corner, 3, out);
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

void drawPolylines(QPainter &p, const QVector<QVector<QPointF>> &runs, bool dense)
{
    if (runs.isEmpty())
        return;
    const QPen pen = p.pen();
    if (dense && pen.style() == Qt::SolidLine && pen.widthF() >= 2 && pen.capStyle() == Qt::SquareCap
        && pen.joinStyle() == Qt::BevelJoin && !p.testRenderHint(QPainter::Antialiasing)
        && p.transform().isIdentity()) {
        const QBrush brush = p.brush();
        p.setPen(Qt::NoPen);
        p.setBrush(pen.brush());
        p.drawRects(strokeSpans(runs, pen.widthF()));
        p.setBrush(brush);
        p.setPen(pen);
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
void addFilledPolygon(const QPolygonF &polygon, std::vector<Span> &out)
{
    QPointF corners[8];
    const int count = std::min(polygon.size(), 8);
    for (int k = 0; k < count; ++k)
        corners[k] = QPointF(std::round(polygon.at(k).x() * 64) / 64.0, std::round(polygon.at(k).y() * 64) / 64.0);
    addConvex(corners, count, out);
}

} // namespace

bool paintsWholePixels(const QPainter &p)
{
    const QTransform &t = p.transform();
    return !p.testRenderHint(QPainter::Antialiasing) && p.compositionMode() == QPainter::CompositionMode_SourceOver
           && t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

void drawBandFill(QPainter &p, const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                  const PriceAxisMap &ys, bool merged, bool fillPixels)
{
    p.setPen(Qt::NoPen);
    // Chan centres over a long history are mostly boxes far from the view.
    if (band.isBox() && (band.boxEnd < startIndex || qint64(band.boxStart) + 1 >= qint64(startIndex) + visibleCount))
        return;
    // A brush per colour, set when the colour changes. Each piece is a
    // convex polygon (or two triangles meeting at a crossing) between
    // upright sides, so its pixels are one run down each column it crosses:
    // filled as rectangles they need none of the rasterizer's set-up per
    // piece. The rectangles keep the pieces' order and each is blended on
    // its own, so a pixel two pieces share shows as it did.
    const bool spans = fillPixels && paintsWholePixels(p);
    const QBrush positive(bandRegimeColor(band, 1)), negative(bandRegimeColor(band, -1));
    int current = 0;
    std::vector<Span> pixels;
    QVector<QRect> rects;
    const auto flush = [&] {
        for (const Span &s : pixels)
            rects.append(QRect(s.x, s.top, 1, s.bottom - s.top + 1));
        if (!rects.isEmpty())
            p.drawRects(rects);
        pixels.clear();
        rects.clear();
    };
    for (const BandFillPiece &piece : bandFillPieces(band, startIndex, visibleCount, xs, ys, merged)) {
        const int colour = piece.regime < 0 ? -1 : 1;
        if (colour != current) {
            flush();
            p.setBrush(colour < 0 ? negative : positive);
            current = colour;
        }
        // A piece over several columns costs the rasterizer no more than
        // its rows; one within a column costs it its set-up.
        if (spans && piece.polygon.boundingRect().width() <= 1) {
            addFilledPolygon(piece.polygon, pixels);
        } else {
            flush();
            p.drawPolygon(piece.polygon);
        }
    }
    flush();
}
