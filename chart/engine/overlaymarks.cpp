/*
 * Chooses which crowded marks are drawn, and draws label texts and trade triangles with little
 * repeated work. readableMarks puts a list in order of precedence and feeds it to a MarkPlacer,
 * which asks its Grid for an overlap and records a box once it is accepted. Both text caches shape
 * a text through shapedOnBaseline at its first drawing and replay the glyph runs afterwards.
 * Marker triangles are likewise rasterized once per direction and then copied as rows of pixels.
 */
#include "overlaymarks.h"

#include "pixelfill.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <numeric>
#include <vector>

// The boxes placed so far, found by the grid cells they touch. Each cell
// holds a chain of its boxes in one shared list, so placing thousands of
// marks allocates nothing per cell.
class MarkPlacer::Grid
{
public:
    // Cells of about a label's size, at most 256 each way (boxes far off
    // share the edge cells, which keeps every overlap in a shared cell).
    Grid(const QRect &bounds, int expected)
        : m_bounds(bounds)
        , m_cellWidth(std::max(32, bounds.width() / 256 + 1))
        , m_cellHeight(std::max(16, bounds.height() / 256 + 1))
        , m_columns(std::max(1, (bounds.width() + m_cellWidth - 1) / m_cellWidth))
        , m_rows(std::max(1, (bounds.height() + m_cellHeight - 1) / m_cellHeight))
        , m_heads(size_t(m_columns) * size_t(m_rows), -1)
    {
        // Two cells per box is a guess; the vectors grow past it. A negative count would turn into
        // a huge size_t, so expected must be zero or more.
        m_links.reserve(size_t(expected) * 2);
        m_boxes.reserve(size_t(expected));
    }

    // A placed box of another bar that box overlaps, or -1.
    int cover(const QRect &box, int bar) const
    {
        // Crowded marks mostly fall on one that covered the marks just
        // before them: those are asked first.
        for (int k : m_recent) {
            // Slots not used yet hold -1. Which covering box comes back can depend on earlier
            // calls, but whether one is found does not.
            if (k >= 0 && covers(k, box, bar))
                return k;
        }
        const Cells c = cellsOf(box);
        for (int r = c.r0; r <= c.r1; ++r) {
            for (int col = c.c0; col <= c.c1; ++col) {
                // Newest box first, since place() links at the head. A box lying in several cells
                // may be tested more than once, which does no harm.
                for (int k = m_heads[cell(r, col)]; k >= 0; k = m_links[size_t(k)].next) {
                    const int placed = m_links[size_t(k)].box;
                    if (covers(placed, box, bar)) {
                        // The four slots form a ring: the new find replaces the oldest one.
                        m_recent[m_nextRecent] = placed;
                        m_nextRecent = (m_nextRecent + 1) % RecentCount;
                        return placed;
                    }
                }
            }
        }
        return -1;
    }

    // Records the box in each cell it touches, so a later overlapping box meets it in a shared
    // cell. It does not test for overlap itself; the caller asks cover() first where that matters.
    void place(const QRect &box, int bar)
    {
        const int index = int(m_boxes.size());
        m_boxes.push_back({box, bar});
        const Cells c = cellsOf(box);
        for (int r = c.r0; r <= c.r1; ++r) {
            for (int col = c.c0; col <= c.c1; ++col) {
                int &head = m_heads[cell(r, col)];
                // The link must take the old head before head is overwritten, or the rest of the
                // chain is lost.
                m_links.push_back({index, head});
                head = int(m_links.size()) - 1;
            }
        }
    }

private:
    // First and last column and row, both included.
    struct Cells
    {
        int c0, c1, r0, r1;
    };
    struct Link
    {
        // Index into m_boxes.
        int box;
        int next; // the cell's previous link, -1 at its end
    };
    struct Placed
    {
        QRect box;
        int bar;
    };
    Cells cellsOf(const QRect &box) const
    {
        // With bounds starting at 0 and cells 32 wide, a box over pixels 30 to 70 gives columns 0
        // to 2. Positions before the bounds clamp to 0.
        return {std::clamp((box.left() - m_bounds.left()) / m_cellWidth, 0, m_columns - 1),
                std::clamp((box.right() - m_bounds.left()) / m_cellWidth, 0, m_columns - 1),
                std::clamp((box.top() - m_bounds.top()) / m_cellHeight, 0, m_rows - 1),
                std::clamp((box.bottom() - m_bounds.top()) / m_cellHeight, 0, m_rows - 1)};
    }
    size_t cell(int r, int c) const { return size_t(r) * size_t(m_columns) + size_t(c); }
    bool covers(int placed, const QRect &box, int bar) const
    {
        const Placed &m = m_boxes[size_t(placed)];
        return m.bar != bar && m.box.intersects(box);
    }

    // The initializer of m_recent must grow with this count: added slots would start at 0, a real
    // box index, and cover() would read m_boxes while it is still empty.
    static constexpr int RecentCount = 4;
    mutable int m_recent[RecentCount] = {-1, -1, -1, -1};
    mutable int m_nextRecent = 0;
    QRect m_bounds;
    int m_cellWidth;
    int m_cellHeight;
    int m_columns;
    int m_rows;
    // Per cell, row by row, the index in m_links of its newest link, or -1. Indices stay good when
    // m_links reallocates; pointers would not.
    std::vector<int> m_heads;
    std::vector<Link> m_links;
    std::vector<Placed> m_boxes;
};

MarkPlacer::MarkPlacer(const QRect &bounds, int lastBar, double slotWidth, int expected)
    : m_grid(new Grid(bounds, expected))
    , m_lastBar(lastBar)
    , m_slotWidth(slotWidth)
{
}

MarkPlacer::~MarkPlacer()
{
    delete m_grid;
}

bool MarkPlacer::place(const QRect &box, int bar)
{
    // An empty box covers nothing: it counts as drawn and is not recorded.
    if (box.isEmpty())
        return true;
    // The last bar's marks, and marks no wider than a slot, always show.
    const bool protectedMark = bar == m_lastBar || box.width() <= m_slotWidth;
    if (!protectedMark && m_grid->cover(box, bar) >= 0) {
        // A skipped box is not recorded, so it cannot push out later marks.
        ++m_skipped;
        return false;
    }
    // Protected marks arrive here without an overlap test, but are recorded all the same and can
    // block wider marks of other bars.
    m_grid->place(box, bar);
    return true;
}

QVector<bool> readableMarks(const QVector<PlacedMark> &marks, int lastBar, double slotWidth, int *skipped)
{
    QVector<bool> drawn(marks.size(), true);
    if (skipped)
        *skipped = 0;
    QRect bounds;
    bool crowded = false;
    for (const PlacedMark &m : marks) {
        bounds |= m.box;
        // A mark can be skipped only if it is wider than a slot; without one the answer is all
        // true and no grid is built.
        crowded = crowded || m.box.width() > slotWidth;
    }
    if (!crowded)
        return drawn;

    // The last bar's marks first, then by bar; stable within a bar.
    QVector<int> order(marks.size());
    // Indices are sorted instead of marks, so drawn keeps the caller's order.
    std::iota(order.begin(), order.end(), 0);
    auto rank = [&](int i) { return marks.at(i).barIndex == lastBar ? -1 : marks.at(i).barIndex; };
    // Labels mostly come in bar order already: then only the last bar's move.
    const auto rest = std::stable_partition(order.begin(), order.end(),
                                            [&](int i) { return marks.at(i).barIndex == lastBar; });
    auto byRank = [&](int a, int b) { return rank(a) < rank(b); };
    // For bars 7, 3, 9, 3 with last bar 9 the partition gives indices 2, 0, 1, 3, and the sort
    // makes them 2, 1, 3, 0.
    if (!std::is_sorted(rest, order.end(), byRank))
        std::stable_sort(rest, order.end(), byRank);

    MarkPlacer placer(bounds, lastBar, slotWidth, marks.size());
    for (int i : order)
        drawn[i] = placer.place(marks.at(i).box, marks.at(i).barIndex);
    if (skipped)
        *skipped = placer.skipped();
    return drawn;
}

// Must come before find(), which derives its fonts from m_base. Starting over invalidates the
// indices handed out earlier.
void LabelFontCache::useBase(const QFont &base)
{
    // Fonts can compare equal and still differ in resolve(), the mask of attributes set
    // explicitly, so both are checked.
    if (m_hasBase && base == m_base && base.resolve() == m_base.resolve())
        return;
    m_base = base;
    m_hasBase = true;
    m_fonts.clear();
    ++m_generation;
}

// Entries are only appended between two restarts, so an index stays valid until useBase() clears
// them. pixelSize must be above zero.
int LabelFontCache::find(int pixelSize, bool bold)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].pixelSize == pixelSize && m_fonts[i].bold == bold)
            return int(i);
    }
    QFont font = m_base;
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    const QFontMetrics metrics(font);
    m_fonts.push_back({pixelSize, bold, font, metrics, metrics.ascent(), metrics.descent(), {}});
    return int(m_fonts.size()) - 1;
}

// Finds or creates the record of a text. The reference dies when the hash is emptied, so callers
// use it at once and do not keep it.
LabelFontCache::Text &LabelFontCache::text(int i, const QString &text)
{
    Entry &e = m_fonts[size_t(i)];
    auto it = e.texts.find(text);
    if (it != e.texts.end())
        return it.value();
    // Labels come and go with every rebuild: keep the memory bounded.
    if (e.texts.size() >= 8192)
        e.texts.clear();
    // A new record has width -1 and shaped false: measuring and shaping each wait until they are
    // asked for.
    return e.texts[text];
}

int LabelFontCache::width(int i, const QString &t)
{
    Text &entry = text(i, t);
    if (entry.width < 0)
        entry.width = m_fonts[size_t(i)].metrics.horizontalAdvance(t);
    return entry.width;
}

void LabelFontCache::draw(QPainter &p, int i, const QPoint &at, const QString &t)
{
    Text &entry = text(i, t);
    if (!entry.shaped) {
        // A flag, not a test for empty glyphs: a text that yields no glyph runs would otherwise be
        // shaped again at each draw.
        entry.shaped = true;
        // No device is needed, as find() gives its fonts a size in pixels.
        entry.glyphs = shapedOnBaseline(t, m_fonts[size_t(i)].font);
    }
    for (const QGlyphRun &run : qAsConst(entry.glyphs))
        p.drawGlyphRun(at, run);
}

QList<QGlyphRun> shapedOnBaseline(const QString &text, const QFont &font, QPaintDevice *device)
{
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> glyphs = layout.glyphRuns();
    for (QGlyphRun &run : glyphs) {
        QVector<QPointF> positions = run.positions();
        // Positions are measured from the top of the line. With an ascent of 12, a glyph at y = 12
        // moves to 0, so the point given to drawGlyphRun lies on the baseline.
        for (QPointF &pos : positions)
            pos.ry() -= line.ascent();
        // positions() returned a copy; without this the shift would be lost.
        run.setPositions(positions);
    }
    return glyphs;
}

ShapedTextCache::Text &ShapedTextCache::text(QPainter &p, const QFont &font, const QString &text)
{
    QPaintDevice *device = p.device();
    const int dpiX = device ? device->logicalDpiX() : 0;
    const int dpiY = device ? device->logicalDpiY() : 0;
    // The resolution is part of the key because a font sized in points has other glyphs on another
    // device. The linear search is short: at most 16 entries are kept.
    auto entry = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const Entry &e) {
        return e.dpiX == dpiX && e.dpiY == dpiY && e.font == font && e.font.resolve() == font.resolve();
    });
    if (entry == m_fonts.end()) {
        // Fonts change with the UI scale and the theme: keep only the recent ones.
        if (m_fonts.size() >= 16)
            m_fonts.clear();
        m_fonts.push_back({font, dpiX, dpiY, {}});
        // push_back can move the storage, so the iterator is taken anew.
        entry = m_fonts.end() - 1;
    }
    auto it = entry->texts.find(text);
    if (it != entry->texts.end())
        return it.value();
    // Prices come and go as the chart scrolls: keep the memory bounded.
    if (entry->texts.size() >= 1024)
        entry->texts.clear();
    return entry->texts[text];
}

void ShapedTextCache::draw(QPainter &p, const QFont &font, const QPoint &at, const QString &t)
{
    Text &entry = text(p, font, t);
    if (!entry.shaped) {
        entry.shaped = true;
        entry.glyphs = shapedOnBaseline(t, font, p.device());
    }
    for (const QGlyphRun &run : qAsConst(entry.glyphs))
        p.drawGlyphRun(at, run);
}

int ShapedTextCache::width(QPainter &p, const QFont &font, const QString &t)
{
    Text &entry = text(p, font, t);
    if (entry.width < 0)
        entry.width = QFontMetrics(font).horizontalAdvance(t);
    return entry.width;
}

// Notes the first and last inked row of each column of a band, then joins columns into pieces.
// bandRows and minGap must be at least 1, or the loops would not advance; pixels must be 32 bits
// wide.
QVector<QRect> inkedPieces(const QImage &image, int bandRows, int minGap)
{
    QVector<QRect> pieces;
    const int w = image.width();
    std::vector<int> top(static_cast<size_t>(w)), bottom(static_cast<size_t>(w));
    for (int y0 = 0; y0 < image.height(); y0 += bandRows) {
        const int y1 = std::min(image.height(), y0 + bandRows);
        // Resetting top is enough: bottom is read only where top is not -1.
        std::fill(top.begin(), top.end(), -1);
        for (int y = y0; y < y1; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                if (row[x] != 0) {
                    if (top[size_t(x)] < 0)
                        top[size_t(x)] = y;
                    bottom[size_t(x)] = y;
                }
            }
        }
        int x = 0;
        while (x < w) {
            if (top[size_t(x)] < 0) {
                ++x;
                continue;
            }
            int first = x, last = x, upper = top[size_t(x)], lower = bottom[size_t(x)];
            // With minGap 3 and ink in columns 2, 3, 6 and 10, the two clear columns 4 and 5 are
            // bridged, while 7 to 9 end the piece. It spans 2 to 6, without the trailing clear
            // columns, and the next starts at 10.
            for (int clear = 0; x < w && clear < minGap; ++x) {
                if (top[size_t(x)] < 0) {
                    ++clear;
                    continue;
                }
                clear = 0;
                last = x;
                upper = std::min(upper, top[size_t(x)]);
                lower = std::max(lower, bottom[size_t(x)]);
            }
            pieces.append(QRect(QPoint(first, upper), QPoint(last, lower)));
        }
    }
    return pieces;
}

QPolygon markerTriangle(const QPoint &tip, bool sell)
{
    const int x = tip.x(), y = tip.y();
    // y grows downwards, so a sell's base lies above its tip: tip (50, 100) gives corners (45, 93)
    // and (55, 93).
    const int base = sell ? y - 7 : y + 7;
    return QPolygon({QPoint(x, y), QPoint(x - 5, base), QPoint(x + 5, base)});
}

namespace {

// The pixels the rasterizer fills for one marker, as rectangles relative to
// its tip: whole-pixel offsets move them unchanged.
QVector<QRect> markerRows(bool sell)
{
    // With the tip in the middle, the 5 pixels to each side and 7 up or down fit with room to
    // spare.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QPoint tip(16, 16);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter q(&image);
        q.setPen(Qt::NoPen);
        q.setBrush(Qt::black);
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        path.addPolygon(markerTriangle(tip, sell));
        q.drawPath(path);
    }
    QVector<QRect> rows;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width();) {
            if (line[x] == 0) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < image.width() && line[x] != 0)
                ++x;
            // Columns 14 to 18 of row 12 become x -2, y -4, width 5.
            rows.append(QRect(first - tip.x(), y - tip.y(), x - first, 1));
        }
    }
    return rows;
}

} // namespace

void fillMarkerTriangles(QPainter &p, const QVector<QPoint> &tips, bool sell, const QColor &color)
{
    if (tips.isEmpty())
        return;
    PixelFill fill(p);
    if (fill.direct() && color.alpha() == 255) {
        // Built at the first direct fill and kept; the rows depend on the direction alone, not on
        // the color.
        static const QVector<QRect> sellRows = markerRows(true), buyRows = markerRows(false);
        const QVector<QRect> &shape = sell ? sellRows : buyRows;
        QVector<QRect> rects;
        rects.reserve(tips.size() * shape.size());
        for (const QPoint &tip : tips) {
            for (const QRect &row : shape)
                rects.append(row.translated(tip));
        }
        fill.fill(rects, color);
        return;
    }
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QPoint &tip : tips) {
        // As addPolygon would: a move to the tip, a line to each other corner.
        const int base = sell ? tip.y() - 7 : tip.y() + 7;
        // The triangles are left open, since filling closes each subpath by itself.
        path.moveTo(tip);
        path.lineTo(tip.x() - 5, base);
        path.lineTo(tip.x() + 5, base);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}
