#pragma once

// The one list of drawing tools the chart pages offer, and the icon loader
// the chart pages draw tool icons with. Free functions without state; GUI
// thread (icons).

#include <QColor>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QVector>

// One drawing tool: the id ChartView::setDrawTool takes (100 clears the
// drawings; the page does that itself), its name and its icon resource.
struct DrawingToolInfo
{
    int id = 0;
    QString name;
    QString iconPath;
};

// Ids 1-9, 11 and 100, in the order the tools are offered. A new list on
// every call.
QVector<DrawingToolInfo> drawingToolCatalog();

// An icon of the resource at path: an SVG drawn in color (its
// "currentColor" strokes and fills take the colour) at size; a PNG scaled
// to size on this screen's pixel ratio (color unused); any other path as
// it is. A file that cannot be read gives a plain icon of the path.
QIcon loadThemedIcon(const QString &path, const QColor &color, const QSize &size);
// The same for a PNG on a screen of pixelRatio: scaled to size × ratio
// (rounded, at least 1 × 1) and marked with that ratio.
QIcon loadThemedIcon(const QString &path, const QColor &color, const QSize &size, qreal pixelRatio);
