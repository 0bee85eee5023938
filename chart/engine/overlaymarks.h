#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QVector>

#include <vector>

class QImage;
class QPainter;
class QPaintDevice;

// Rectangles, apart from each other, that together hold every pixel of a
// premultiplied image that is not fully clear: per band of bandRows rows, the
// stretches of columns with ink, parted where at least minGap columns are
// clear. Large letters leave much of their bounding rectangle clear; blending
// a clear pixel changes nothing but still costs a read of it.
QVector<QRect> inkedPieces(const QImage &image, int bandRows, int minGap);

// The glyphs of text in font, laid out as on device (its resolution sizes a
// font given in points; none means the screen's), placed on a baseline at y = 0.
QList<QGlyphRun> shapedOnBaseline(const QString &text, const QFont &font, QPaintDevice *device = nullptr);

// Texts drawn at a baseline point, shaped once per font and text and kept
// from paint to paint: the same pixels as QPainter::drawText with that font,
// in the painter's pen, and the same widths as QFontMetrics. The axis, price
// and notice texts of a chart repeat from frame to frame; shaping them costs
// more than drawing their glyphs.
class ShapedTextCache
{
public:
    void draw(QPainter &p, const QFont &font, const QPoint &at, const QString &text);
    // QFontMetrics(font).horizontalAdvance(text), for a font of p's device.
    int width(QPainter &p, const QFont &font, const QString &text);

private:
    struct Text
    {
        int width = -1;
        bool shaped = false;
        QList<QGlyphRun> glyphs;
    };
    struct Entry
    {
        QFont font;
        int dpiX;
        int dpiY;
        QHash<QString, Text> texts;
    };
    Text &text(QPainter &p, const QFont &font, const QString &text);
    std::vector<Entry> m_fonts;
};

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

// The same choice made mark by mark, for a layer that hands its marks over
// in that order already (the last bar's first, then by bar): a mark is
// judged as it comes, so a layer spends nothing more on the marks left out.
class MarkPlacer
{
public:
    // Boxes are found by cells over bounds; boxes outside it still count.
    MarkPlacer(const QRect &bounds, int lastBar, double slotWidth, int expected = 0);
    ~MarkPlacer();
    MarkPlacer(const MarkPlacer &) = delete;
    MarkPlacer &operator=(const MarkPlacer &) = delete;
    // Whether a mark with this box for this bar is drawn.
    bool place(const QRect &box, int bar);
    int skipped() const { return m_skipped; }

private:
    class Grid;
    Grid *m_grid;
    int m_lastBar;
    double m_slotWidth;
    int m_skipped = 0;
};

// A trade marker: a triangle 11 pixels wide and 7 high with its tip at tip,
// pointing down (a sell, above the bar) or up (a buy, below it).
QPolygon markerTriangle(const QPoint &tip, bool sell);
// Fills the markers with these tips in color, as QPainter::drawPath fills
// one winding path of their triangles. Their 11 x 8 boxes must be apart.
// Where PixelFill writes straight into the image and color is opaque, each
// triangle is written as the rows of pixels the rasterizer fills for it
// (found once, by filling one triangle with QPainter); elsewhere the path
// is drawn. Leaves the painter without a pen and its brush changed.
void fillMarkerTriangles(QPainter &p, const QVector<QPoint> &tips, bool sell, const QColor &color);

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
