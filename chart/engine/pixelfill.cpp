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
#include <vector>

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

bool PixelFill::onImageOf(const QRect &r, QRect &out) const
{
    // A negative size reaches back from the corner, as the painter takes it;
    // 64-bit bounds keep a rectangle far off the image from wrapping into it.
    qint64 x = qint64(r.x()) + m_dx, y = qint64(r.y()) + m_dy, w = r.width(), h = r.height();
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    const qint64 left = std::max<qint64>(x, m_clip.left()), right = std::min<qint64>(x + w - 1, m_clip.right());
    const qint64 top = std::max<qint64>(y, m_clip.top()), bottom = std::min<qint64>(y + h - 1, m_clip.bottom());
    if (left > right || top > bottom)
        return false;
    out = QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
    return true;
}

void PixelFill::fillStacked(const QVector<QRect> &rects, const QColor &color)
{
    if (!m_bits || !color.isValid() || rects.size() < 2) {
        fill(rects, color);
        return;
    }
    const QRgba64 wide = qPremultiply(color.rgba64());
    if (wide.isTransparent() || m_clip.isEmpty())
        return;
    const uint argb = wide.toArgb32();
    const uint inverse = 255 - qAlpha(argb);
    // The rectangles on the image, clipped, as fill() takes them.
    thread_local std::vector<QRect> onImage;
    onImage.clear();
    QRect bounds;
    qint64 area = 0;
    for (const QRect &r : rects) {
        QRect c;
        if (!onImageOf(r, c))
            continue;
        onImage.push_back(c);
        bounds |= c;
        area += qint64(c.width()) * c.height();
    }
    if (onImage.empty())
        return;
    // Rectangles that hardly overlap are filled as they are.
    if (area <= 2 * qint64(bounds.width()) * bounds.height()) {
        fill(rects, color);
        return;
    }
    if (inverse == 0) {
        // Opaque: one layer is all of them.
        for (const QRect &c : onImage) {
            for (int y = c.top(); y <= c.bottom(); ++y) {
                auto *px = reinterpret_cast<uint *>(m_bits + qsizetype(y) * m_stride) + c.left();
                std::fill(px, px + c.width(), argb);
            }
        }
        return;
    }
    std::sort(onImage.begin(), onImage.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    const int width = bounds.width();
    thread_local std::vector<int> steps;
    thread_local std::vector<const QRect *> active;
    active.clear();
    size_t next = 0;
    for (int y = bounds.top(); y <= bounds.bottom(); ++y) {
        while (next < onImage.size() && onImage[next].top() <= y)
            active.push_back(&onImage[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const QRect *c) { return c->bottom() < y; }),
                     active.end());
        if (active.empty())
            continue;
        steps.assign(size_t(width) + 1, 0);
        for (const QRect *c : active) {
            ++steps[size_t(c->left() - bounds.left())];
            --steps[size_t(c->right() + 1 - bounds.left())];
        }
        auto *px = reinterpret_cast<uint *>(m_bits + qsizetype(y) * m_stride) + bounds.left();
        // Neighbouring pixels mostly share their colour and their count.
        uint lastIn = 0, lastOut = 0;
        int lastLayers = -1;
        int layers = 0;
        for (int i = 0; i < width; ++i) {
            layers += steps[size_t(i)];
            if (layers <= 0)
                continue;
            const uint in = px[i];
            if (layers == lastLayers && in == lastIn) {
                px[i] = lastOut;
                continue;
            }
            uint v = in;
            for (int k = 0; k < layers; ++k) {
                const uint blended = argb + byteMul(v, inverse);
                if (blended == v)
                    break;
                v = blended;
            }
            lastIn = in;
            lastLayers = layers;
            lastOut = v;
            px[i] = v;
        }
    }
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
    for (int k = 0; k < count; ++k) {
        QRect c;
        if (!onImageOf(rects[k], c))
            continue;
        const qint64 width = c.width();
        uchar *line = m_bits + qint64(c.top()) * m_stride + qint64(c.left()) * 4;
        uchar *const end = line + qint64(c.height()) * m_stride;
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
