#pragma once

#include <QColor>
#include <QRect>
#include <QVector>

class QPainter;

// Fills whole-pixel rectangles in one solid colour, as QPainter::drawRects
// with no pen and that colour's brush fills them, for the dense layers that
// hand over thousands of one-pixel runs a frame. Where the painter draws
// into a 32-bit premultiplied (or RGB32) image by whole-pixel offsets,
// without antialiasing, at full opacity, with SourceOver and no clip other
// than one rectangle, the runs are written into the image's scan lines:
// opaque colours stored, translucent ones blended with the raster engine's
// own arithmetic, so every pixel is what drawRects gives. Anywhere else the
// painter draws them.
//
// The painter's state is read once, when the fill is made: make it after
// setting the clip, transform and composition the fills are drawn in.
class PixelFill
{
public:
    explicit PixelFill(QPainter &p);

    // Whether fills go straight into the image.
    bool direct() const { return m_bits != nullptr; }

    // Fills the rectangles in order.
    // Drawn through the painter, they leave it with no pen and a brush of
    // color; written into the image, the painter is left as it was.
    void fill(const QRect *rects, int count, const QColor &color);
    void fill(const QVector<QRect> &rects, const QColor &color) { fill(rects.constData(), rects.size(), color); }
    // The same pixels as fill(), also where the rectangles pile up: there
    // each pixel is blended as many times as rectangles cover it, row by
    // row, and no more once a blend leaves it as it is (a translucent
    // colour laid on itself stops changing the pixel after a few dozen
    // layers). Hundreds of boxes over the whole chart then cost about one
    // fill of it, not hundreds.
    void fillStacked(const QVector<QRect> &rects, const QColor &color);

private:
    // A rectangle in the painter's coordinates as it lands on the image,
    // clipped; false when nothing of it does.
    bool onImageOf(const QRect &r, QRect &out) const;

    QPainter &m_p;
    uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_dx = 0, m_dy = 0;
    QRect m_clip; // where writes may land, in the image's pixels
};
