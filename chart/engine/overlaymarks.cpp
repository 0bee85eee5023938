#include "overlaymarks.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The boxes placed so far, found by the grid cells they touch. Each cell
// holds a chain of its boxes in one shared list, so placing thousands of
// marks allocates nothing per cell.
class PlacedBoxes
{
public:
    // Cells of about a label's size, at most 256 each way (boxes far off
    // share the edge cells).
    PlacedBoxes(const QRect &bounds, int expected)
        : m_bounds(bounds)
        , m_cellWidth(std::max(32, bounds.width() / 256 + 1))
        , m_cellHeight(std::max(16, bounds.height() / 256 + 1))
        , m_columns(std::max(1, (bounds.width() + m_cellWidth - 1) / m_cellWidth))
        , m_rows(std::max(1, (bounds.height() + m_cellHeight - 1) / m_cellHeight))
        , m_heads(size_t(m_columns) * size_t(m_rows), -1)
    {
        m_links.reserve(size_t(expected) * 2);
    }

    // Whether box overlaps a placed box of another bar.
    bool covers(const QRect &box, int bar, const QVector<PlacedMark> &marks) const
    {
        const Cells c = cellsOf(box);
        for (int r = c.r0; r <= c.r1; ++r) {
            for (int col = c.c0; col <= c.c1; ++col) {
                for (int k = m_heads[cell(r, col)]; k >= 0; k = m_links[size_t(k)].next) {
                    const PlacedMark &m = marks.at(m_links[size_t(k)].mark);
                    if (m.barIndex != bar && m.box.intersects(box))
                        return true;
                }
            }
        }
        return false;
    }

    void place(const QRect &box, int index)
    {
        const Cells c = cellsOf(box);
        for (int r = c.r0; r <= c.r1; ++r) {
            for (int col = c.c0; col <= c.c1; ++col) {
                int &head = m_heads[cell(r, col)];
                m_links.push_back({index, head});
                head = int(m_links.size()) - 1;
            }
        }
    }

private:
    struct Cells
    {
        int c0, c1, r0, r1;
    };
    struct Link
    {
        int mark;
        int next; // the cell's previous link, -1 at its end
    };
    Cells cellsOf(const QRect &box) const
    {
        return {std::clamp((box.left() - m_bounds.left()) / m_cellWidth, 0, m_columns - 1),
                std::clamp((box.right() - m_bounds.left()) / m_cellWidth, 0, m_columns - 1),
                std::clamp((box.top() - m_bounds.top()) / m_cellHeight, 0, m_rows - 1),
                std::clamp((box.bottom() - m_bounds.top()) / m_cellHeight, 0, m_rows - 1)};
    }
    size_t cell(int r, int c) const { return size_t(r) * size_t(m_columns) + size_t(c); }

    QRect m_bounds;
    int m_cellWidth;
    int m_cellHeight;
    int m_columns;
    int m_rows;
    std::vector<int> m_heads;
    std::vector<Link> m_links;
};

} // namespace

QVector<bool> readableMarks(const QVector<PlacedMark> &marks, int lastBar, double slotWidth, int *skipped)
{
    QVector<bool> drawn(marks.size(), true);
    if (skipped)
        *skipped = 0;
    QRect bounds;
    bool crowded = false;
    for (const PlacedMark &m : marks) {
        bounds |= m.box;
        crowded = crowded || m.box.width() > slotWidth;
    }
    if (!crowded)
        return drawn;

    // The last bar's marks first, then by bar; stable within a bar.
    QVector<int> order(marks.size());
    std::iota(order.begin(), order.end(), 0);
    auto rank = [&](int i) { return marks.at(i).barIndex == lastBar ? -1 : marks.at(i).barIndex; };
    // Labels mostly come in bar order already: then only the last bar's move.
    const auto rest = std::stable_partition(order.begin(), order.end(),
                                            [&](int i) { return marks.at(i).barIndex == lastBar; });
    auto byRank = [&](int a, int b) { return rank(a) < rank(b); };
    if (!std::is_sorted(rest, order.end(), byRank))
        std::stable_sort(rest, order.end(), byRank);

    PlacedBoxes placed(bounds, marks.size());
    int left = 0;
    for (int i : order) {
        const PlacedMark &m = marks.at(i);
        if (m.box.isEmpty())
            continue;
        const bool protectedMark = m.barIndex == lastBar || m.box.width() <= slotWidth;
        if (!protectedMark && placed.covers(m.box, m.barIndex, marks)) {
            drawn[i] = false;
            ++left;
            continue;
        }
        placed.place(m.box, i);
    }
    if (skipped)
        *skipped = left;
    return drawn;
}

void LabelFontCache::useBase(const QFont &base)
{
    if (m_hasBase && base == m_base && base.resolve() == m_base.resolve())
        return;
    m_base = base;
    m_hasBase = true;
    m_fonts.clear();
    ++m_generation;
}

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

LabelFontCache::Text &LabelFontCache::text(int i, const QString &text)
{
    Entry &e = m_fonts[size_t(i)];
    auto it = e.texts.find(text);
    if (it != e.texts.end())
        return it.value();
    // Labels come and go with every rebuild: keep the memory bounded.
    if (e.texts.size() >= 8192)
        e.texts.clear();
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
        entry.shaped = true;
        QTextLayout layout(t, m_fonts[size_t(i)].font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        entry.glyphs = layout.glyphRuns();
        for (QGlyphRun &run : entry.glyphs) {
            QVector<QPointF> positions = run.positions();
            for (QPointF &pos : positions)
                pos.ry() -= line.ascent();
            run.setPositions(positions);
        }
    }
    for (const QGlyphRun &run : qAsConst(entry.glyphs))
        p.drawGlyphRun(at, run);
}
