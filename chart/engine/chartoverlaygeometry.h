#pragma once

#include "chartoverlays.h"
#include "chartviewwindow.h"
#include "klinedata.h"
#include "pricescale.h"
#include "xdxrevent.h"

#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <QVector>

// The geometry and texts of the chart's overlay layers as plain functions, so
// the painters only draw what these return and tests need no widget.

// out[i] = (sum of values[i-N+1 .. i]) * ratio / N, 0 for i < N - 1.
QVector<double> scaledSma(const QVector<double> &values, int period, double ratio);

// The three low-price band series over the bars' lows: 25 bars x 1.24,
// 25 bars x 1.11 (the 腊八线) and 21 bars x 1.06; 0 where undefined.
struct LowPriceBands
{
    QVector<double> line1;
    QVector<double> line2;
    QVector<double> line3;
};
LowPriceBands computeLowPriceBands(const KLineList &bars);

// One filled piece of a two-line fill and the state whose colour fills it.
struct BandFillPiece
{
    QPolygonF polygon;
    int regime = 1;
};
// The pieces of a band over the slots in view: one quadrilateral per pair of
// neighbouring bars, split into two triangles where the edges cross while the
// state changes. Steps with a missing value are skipped.
QVector<BandFillPiece> bandFillPieces(const OverlayBand &band, int startIndex, int visibleCount,
                                      const ChartXMap &xs, const PriceAxisMap &ys);
// Positive (and 0) states fill with colorPositive, negative ones with
// colorNegative; an invalid colour falls back to a translucent default.
QColor bandRegimeColor(const OverlayBand &band, int regime);

// Polylines of a series over the slots in view, broken where a value is
// missing (not finite) or maps to no finite y; runs of one point are dropped.
// Here and in the fills, rows are clamped to +-PixelLimit (clampPixel).
QVector<QVector<QPointF>> lineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                   const ChartXMap &xs, const PriceAxisMap &ys);
// The same for a band line: only values above 0 whose y lies within 10000
// pixels of the widget count.
QVector<QVector<QPointF>> bandLineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                       const ChartXMap &xs, const PriceAxisMap &ys, int widgetHeight);

// Wave series are drawn through their turning points only.
bool isWaveLine(const OverlayLine &line);
// The first point, every point where the vertical direction turns or goes
// flat, and the last point.
QVector<QPointF> turningPoints(const QVector<QPointF> &run);

// The first event dated after the previous bar and on or before bar index
// (dates compared as "yyyy-MM-dd" texts), so an event on a day without trading
// lands on the next bar; the first bar takes only an event of its own date.
// -1 when none.
int exRightsEventForBar(const QVector<XdxrEvent> &events, const KLineList &bars, int index);
// The same rule from the event's side, for bars sorted by date: the bar in
// first..last (the whole vector when last < 0) the event is marked on, -1 when
// none. Events outside the range cost two date comparisons.
int exRightsBarForEvent(const XdxrEvent &event, const KLineList &bars, int first = 0, int last = -1);

// "买入（2笔）\n<time> | <price> | <quantity>\n…汇总：均价… 数量…"
QString tradeTooltipText(const TradeMarker &marker);
// "日期: …" followed by the bonus, dividend and rights lines that apply.
QString exRightsTooltipText(const XdxrEvent &event);
// v with the given decimals, trailing zeros and then a trailing "." removed.
QString trimmedNumber(double v, int decimals);
