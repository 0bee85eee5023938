#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QVector>

#include <vector>

class QPainter;

// Which marks of one overlay layer (text labels, trade markers) are drawn
// when bars crowd together. A mark that would cover part of a mark already
// placed for another bar cannot be read and is skipped: the marks of the
// last bar are placed first, then the others by bar (in list order within a
// bar), so the earliest bar keeps its mark. Marks of one bar never skip each
// other (some are meant to be drawn over one another), and a mark no wider
// than a slot is never skipped, so nothing is left out while slots are wide
// enough for each.
struct PlacedMark
{
    QRect box;        // what the mark covers, in pixels
    int barIndex = 0;
};

// drawn[i] tells whether marks[i] is drawn; skipped (when given) counts the
// marks left out.
QVector<bool> readableMarks(const QVector<PlacedMark> &marks, int lastBar, double slotWidth, int *skipped = nullptr);

// The fonts of a chart's text labels, each with its metrics, and the widths
// and shaped glyphs of the texts drawn in it, kept from paint to paint:
// shaping a text costs more than drawing its glyphs from the glyph cache.
class LabelFontCache
{
public:
    // Starts over when the painter's font is no longer base.
    void useBase(const QFont &base);
    // Counts the times it started over: font indices from another
    // generation mean other fonts.
    int generation() const { return m_generation; }
    // The font of base with the given pixel size and weight: an index for
    // the calls below.
    int find(int pixelSize, bool bold);
    const QFont &font(int i) const { return m_fonts[size_t(i)].font; }
    int ascent(int i) const { return m_fonts[size_t(i)].ascent; }
    int descent(int i) const { return m_fonts[size_t(i)].descent; }
    int width(int i, const QString &text);
    // Draws text in font i with its baseline starting at at, in the
    // painter's pen: the same pixels as QPainter::drawText.
    void draw(QPainter &p, int i, const QPoint &at, const QString &text);

private:
    struct Text
    {
        int width = -1;
        bool shaped = false;
        QList<QGlyphRun> glyphs; // placed on a baseline at y = 0
    };
    struct Entry
    {
        int pixelSize;
        bool bold;
        QFont font;
        QFontMetrics metrics;
        int ascent;
        int descent;
        QHash<QString, Text> texts;
    };
    Text &text(int i, const QString &text);
    QFont m_base;
    bool m_hasBase = false;
    int m_generation = 0;
    std::vector<Entry> m_fonts;
};
