#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// An SVG drawn in one colour: every painted pixel takes color with the
// pixel's own alpha (source-in). An SVG that cannot be read gives a
// transparent pixmap of the size. The icon helper of the chart views' and the
// pages' tool bars.
QPixmap renderTintedSvgIcon(const QString &svgPath, const QSize &size, const QColor &color);

// An icon of four tinted pixmaps: color for normal, activeColor for active
// and selected, and a dimmed color for disabled.
QIcon tintedSvgIcon(const QString &svgPath, const QSize &size, const QColor &color, const QColor &activeColor);
