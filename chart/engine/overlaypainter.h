#pragma once

#include "chartoverlays.h"
#include "chartviewwindow.h"
#include "pricescale.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QVector>

class QPainter;

// The line and fill layers of the overlays as functions, so a test can draw
// them both ways (merged by pixel column and bar by bar) without a widget.

// Draws polylines in the painter's pen, the runs of one line (or of lines
// sharing the pen) at once. dense: bars share pixel columns; a solid pen
// wider than a pixel then fills the pixels its stroke covers (strokeSpans)
// instead of stroking: the stroker's outline of thousands of short steps
// costs milliseconds a line. A solid one-pixel pen in an opaque ink with
// square caps fills the runs thinLineSpans finds, on a painter that paints
// whole pixels. A dashed one-pixel pen in an opaque ink fills the dashes of
// the level runs levelDashSpans takes.
void drawPolylines(QPainter &p, const QVector<QVector<QPointF>> &runs, bool dense);

// Fills a band over the slots in view piece by piece (bandFillPieces);
// merged leaves out the pieces without width where bars share pixel
// columns. Leaves the painter without a pen and with the brush changed.
// fillPixels: on a painter that paints whole pixels, each piece is filled as
// the runs of pixels it covers down each column, not as a polygon; false
// fills polygons, as the reference for a test.
void drawBandFill(QPainter &p, const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                  const PriceAxisMap &ys, bool merged = true, bool fillPixels = true);
// The bands one after another, as drawBandFill draws each, merged and
// filled as runs of pixels where it may.
void drawBandFills(QPainter &p, const QVector<OverlayBand> &bands, int startIndex, int visibleCount,
                   const ChartXMap &xs, const PriceAxisMap &ys);

// The painter fills shapes by pixel centres without antialiasing, blends
// with SourceOver and is offset by whole pixels only: shapes filled as
// rectangles of the pixels they cover look as when filled as shapes.
bool paintsWholePixels(const QPainter &p);

// The pixels a solid pen wider than one pixel covers along polylines (square
// caps, bevel joins, no antialiasing), as runs of pixels down each pixel
// column: what the painter's stroker would fill, found without building and
// filling the stroke's outline. Dense lines (several points to a pixel
// column) fill in a fraction of the stroker's time; one fill of the returned
// rectangles draws them.
//
// A pixel is covered when its centre lies inside the stroke: inside one
// segment's rectangle (widened by the caps at both ends of a polyline) or
// one bevel triangle at a turn. Centres on the left or top edge of a piece
// count as outside, as the painter's rasterizer counts them.
//
// The runs come column by column, each column's by first row. byPiece finds
// them piece by piece and sorts them afterwards: the same runs, slower; a
// test's reference.
QVector<QRect> strokeSpans(const QVector<QVector<QPointF>> &polylines, double width, bool byPiece = false);

// The pixels drawPolyline covers with an opaque one-pixel pen (square caps,
// no antialiasing), as runs down each pixel column, for the part of the
// polylines within clip (a device's rectangle): filling these on a dense
// chart costs a fraction of stroking it. Runs in one column that touch are
// joined when they come one after the other; others may overlap.
QVector<QRect> thinLineSpans(const QVector<QVector<QPointF>> &polylines, const QRect &clip);

// The pixels QPainter::drawRect covers with a solid pen of this width (square
// caps, bevel joins, no antialiasing) and a brush of the pen's colour, added
// to out as rectangles that do not overlap: the outline's outer edge with its
// corners cut by the bevels. An opaque ink drawn so needs no stroker.
void appendOutlinedRect(QVector<QRect> &out, const QRectF &rect, double width);
// The same for QPainter::drawLine from (x, y1) to (x, y2), y1 != y2.
void appendUprightLine(QVector<QRect> &out, double x, double y1, double y2, double width);

// The pixels drawPath (asPolyline: drawPolyline) covers with an opaque
// one-pixel pen of this dash pattern (square caps, no antialiasing) along
// level polylines, as runs along rows: each polyline whose points share one
// row, go left to right and lie within bounds (where the rasterizer does not
// cut a line to the device) is drawn; the indexes of the others go to
// others, for the painter to draw. deviceOffset: the painter's translation
// to the device, in whole pixels; the rasterizer rounds in the device's
// coordinates. Thousands of dotted centre lines cost a fraction of the
// dashing stroker's time so.
QVector<QRect> levelDashSpans(const QVector<QVector<QPointF>> &polylines, const QVector<qreal> &dashes,
                              const QRectF &bounds, QPoint deviceOffset, bool asPolyline, QVector<int> *others);
