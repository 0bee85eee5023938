#include "pixelfill.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QRgba64>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each of the four 8-bit channels of x times a / 255, rounded as the raster
// engine rounds it (the blend of a translucent solid fill).
inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

bool wholeInt(double v)
{
    return v == std::floor(v) && std::abs(v) < (1 << 28);
}

// The painter's clip as one rectangle in its own coordinates; false when it
// is clipped by anything else (a region of several rectangles, a path, or a
// rectangle off the pixel grid), which the rasterizer's rules decide.
bool clipRectOf(const QPainter &p, QRect &clip)
{
    const QRegion region = p.clipRegion();
    if (region.rectCount() != 1)
        return false;
    clip = region.boundingRect();
    return p.clipBoundingRect() == QRectF(clip);
}

} // namespace

PixelFill::PixelFill(QPainter &p)
    : m_p(p)
{
    QPaintEngine *engine = p.isActive() ? p.paintEngine() : nullptr;
    if (!engine || engine->type() != QPaintEngine::Raster)
        return;
    // The engine's device is the image it draws into, also when a widget
    // is rendered into an image (the painter's own device is the widget).
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return;
    if (p.testRenderHint(QPainter::Antialiasing) || p.compositionMode() != QPainter::CompositionMode_SourceOver
        || p.opacity() != 1.0)
        return;
    // The device transform holds the widget's offset in the image too.
    const QTransform &t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || !wholeInt(t.dx()) || !wholeInt(t.dy()))
        return;
    const int dx = int(t.dx()), dy = int(t.dy());
    QRect clip = image->rect();
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1)
            return;
        clip &= system.boundingRect();
    }
    if (p.hasClipping()) {
        QRect own;
        if (!clipRectOf(p, own))
            return;
        clip &= own.translated(dx, dy);
    }
    m_clip = clip;
    m_dx = dx;
    m_dy = dy;
    m_stride = image->bytesPerLine();
    // The engine writes into the buffer it took when it began: the same one
    // constBits() shows, where bits() could detach a shared image.
    m_bits = const_cast<uchar *>(image->constBits());
}

void PixelFill::fill(const QRect *rects, int count, const QColor &color)
{
    if (count <= 0)
        return;
    if (!m_bits || !color.isValid()) {
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(color);
        m_p.drawRects(rects, count);
        return;
    }
    // The engine's solid colour: premultiplied in 16 bits, then cut to 8.
    const QRgba64 wide = qPremultiply(color.rgba64());
    if (wide.isTransparent())
        return;
    const uint argb = wide.toArgb32();
    const uint inverse = 255 - qAlpha(argb);
    if (m_clip.isEmpty())
        return;
    const qint64 clipLeft = m_clip.left(), clipRight = m_clip.right();
    const qint64 clipTop = m_clip.top(), clipBottom = m_clip.bottom();
    for (int k = 0; k < count; ++k) {
        // A negative size reaches back from the corner, as the painter takes
        // it; 64-bit bounds keep a rectangle far off the image from wrapping
        // into it.
        const QRect &r = rects[k];
        qint64 x = qint64(r.x()) + m_dx, y = qint64(r.y()) + m_dy, w = r.width(), h = r.height();
        if (w < 0) {
            x += w;
            w = -w;
        }
        if (h < 0) {
            y += h;
            h = -h;
        }
        const qint64 left = std::max(x, clipLeft), right = std::min(x + w - 1, clipRight);
        const qint64 top = std::max(y, clipTop), bottom = std::min(y + h - 1, clipBottom);
        if (left > right || top > bottom)
            continue;
        const qint64 width = right - left + 1;
        uchar *line = m_bits + top * m_stride + left * 4;
        uchar *const end = line + (bottom - top + 1) * m_stride;
        if (width == 1) {
            // Most runs of a dense chart: one pixel down each row.
            if (inverse == 0) {
                for (; line != end; line += m_stride)
                    *reinterpret_cast<uint *>(line) = argb;
            } else {
                for (; line != end; line += m_stride) {
                    auto *px = reinterpret_cast<uint *>(line);
                    *px = argb + byteMul(*px, inverse);
                }
            }
            continue;
        }
        for (; line != end; line += m_stride) {
            auto *px = reinterpret_cast<uint *>(line);
            if (inverse == 0) {
                std::fill(px, px + width, argb);
            } else {
                for (qint64 i = 0; i < width; ++i)
                    px[i] = argb + byteMul(px[i], inverse);
            }
        }
    }
}
