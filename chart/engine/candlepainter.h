#pragma once

#include "chartoverlays.h"
#include "chartviewwindow.h"
#include "klinedata.h"
#include "pricescale.h"

#include <QColor>
#include <QVector>

class QPainter;

// The candle layer of the main chart as one function, so a test can draw it
// both ways (merged and bar by bar) without a widget.

struct CandleColors
{
    QColor up;     // outline and wicks of rising candles
    QColor down;   // falling candles, drawn solid
    QColor doji;   // candles that close at their open
    QColor upFill; // body of rising candles when upFilled
    bool upFilled = false;
};

// Draws the bars first .. end - 1 as candles: centre x from xs, prices
// through ys, bodies 2 * halfBody wide; the last colour mark (BarColorMark)
// that marks a bar draws it solid in the mark's colour.
//
// When slots are narrower than a pixel, neighbouring bars share a centre
// column and would be drawn one over another. With mergeColumns, the bars of
// one column that carry the same colour mark are drawn as one candle, so the
// cost follows the plot's width rather than the bars in view: rising, falling
// or doji by the first open against the last close, a wick from the highest
// high to the lowest low, and a body over the span their bodies cover, which
// is what the bars drawn one by one would cover. Bars with a price that is
// not finite are left out. Leaves the painter with no brush.
//
// With fillPixels, candles in opaque inks are filled as the pixels the pen
// and brush would cover where the painter allows it (no antialiasing,
// whole-pixel offsets); without it every candle is stroked.
void drawCandles(QPainter &p, const KLineList &bars, int first, int end, const ChartXMap &xs,
                 const PriceAxisMap &ys, int halfBody, const CandleColors &colors,
                 const QVector<BarColorMark> &marks, bool mergeColumns = true, bool fillPixels = true);
