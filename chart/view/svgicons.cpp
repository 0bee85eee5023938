/*
 * Renders an SVG, recolours it by its alpha, and builds an icon from one such pixmap per mode; the
 * SVG is loaded and rendered again for each.
 */
#include "svgicons.h"

#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

QPixmap renderTintedSvgIcon(const QString &svgPath, const QSize &size, const QColor &color)
{
    QPixmap pixmap(size.isValid() ? size : QSize(1, 1));
    // A new pixmap has undefined content; the tint depends on clear alpha where nothing is drawn.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    // Must follow the render: the fill keeps the alpha already there, and on an empty pixmap it
    // would paint nothing.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pixmap.rect(), color);
    return pixmap;
}

QIcon tintedSvgIcon(const QString &svgPath, const QSize &size, const QColor &color, const QColor &activeColor)
{
    // Opaque white becomes 0.35 in each colour channel with alpha 0.8; the clamp keeps the values
    // in the range setRgbF takes.
    const auto dim = [](double v, double f) { return std::clamp(v * f, 0.0, 1.0); };
    QColor disabled;
    disabled.setRgbF(dim(color.redF(), 0.35), dim(color.greenF(), 0.35), dim(color.blueF(), 0.35),
                     dim(color.alphaF(), 0.8));
    QIcon icon;
    icon.addPixmap(renderTintedSvgIcon(svgPath, size, color), QIcon::Normal, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(svgPath, size, activeColor), QIcon::Active, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(svgPath, size, activeColor), QIcon::Selected, QIcon::Off);
    icon.addPixmap(renderTintedSvgIcon(svgPath, size, disabled), QIcon::Disabled, QIcon::Off);
    return icon;
}
