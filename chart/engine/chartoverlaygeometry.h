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

#include <vector>

class SeriesPyramidCache;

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

// The pixel columns of bars first .. end - 1: the runs of neighbouring bars
// whose slot centres fall on one x. Slots of a pixel or more give each bar a
// column of its own; so does merge = false.
class BarColumns
{
public:
    struct Column
    {
        int x = 0;
        int first = 0; // bars first .. end - 1
        int end = 0;
    };

    BarColumns() = default;
    BarColumns(const ChartXMap &xs, int first, int end, bool merge = true);

    const QVector<Column> &columns() const { return m_columns; }
    // Some column holds more than one bar.
    bool merges() const { return m_merges; }

private:
    QVector<Column> m_columns;
    bool m_merges = false;
};

// One filled piece of a two-line fill and the state whose colour fills it.
struct BandFillPiece
{
    QPolygonF polygon;
    int regime = 1;
};
// The pieces of a band over the slots in view: one quadrilateral per pair of
// neighbouring bars, split into two triangles where the edges cross while the
// state changes. Steps with a missing value are skipped; a box band gives
// the pieces of its series. With skipShared, steps whose two bars share a
// pixel column are left out: they have no width and paint nothing, so the
// pieces follow the plot's width rather than the bars in view (the states
// still carry through them).
//
// Each piece is filled on its own: neighbouring pieces share a column of
// pixels, which a translucent fill shows a little darker, as it always has.
QVector<BandFillPiece> bandFillPieces(const OverlayBand &band, int startIndex, int visibleCount,
                                      const ChartXMap &xs, const PriceAxisMap &ys, bool skipShared = false);
// The same pieces as their corners (3 or 4), into a buffer the caller keeps
// from frame to frame: no allocation per piece.
struct BandFillCorners
{
    QPointF corners[4];
    int count = 0;
    int regime = 1;
};
void bandFillCorners(const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                     const PriceAxisMap &ys, bool skipShared, std::vector<BandFillCorners> &out);
// A box band's pieces with skipShared lie side by side at its two rows: the
// quadrilateral they tile, from its first piece's left side to its last
// piece's right side. False when the box has no piece.
bool bandBoxArea(const OverlayBand &band, int startIndex, int visibleCount, const ChartXMap &xs,
                 const PriceAxisMap &ys, QPointF corners[4]);
// Positive (and 0) states fill with colorPositive, negative ones with
// colorNegative; an invalid colour falls back to a translucent default.
QColor bandRegimeColor(const OverlayBand &band, int regime);

// Polylines of a series over the slots in view, broken where a value is
// missing (not finite) or maps to no finite y; runs of one point are dropped.
// Here and in the fills, rows are clamped to +-PixelLimit (clampPixel).
//
// Where several bars share a pixel column (mergeColumns), the column keeps
// only its first, lowest, highest and last point, in bar order: the line
// inside a column is vertical, so these cover the same pixels, and the cost
// follows the plot's width rather than the bars in view.
QVector<QVector<QPointF>> lineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                   const ChartXMap &xs, const PriceAxisMap &ys, bool mergeColumns = true);
// With pyramids, a merged column's extremes are looked up rather than read
// bar by bar; the runs are the same.
QVector<QVector<QPointF>> lineRuns(const QVector<double> &values, const BarColumns &columns, const PriceAxisMap &ys,
                                   SeriesPyramidCache *pyramids = nullptr);
// The same for a band line: only values above 0 whose y lies within 10000
// pixels of the widget count.
QVector<QVector<QPointF>> bandLineRuns(const QVector<double> &values, int startIndex, int visibleCount,
                                       const ChartXMap &xs, const PriceAxisMap &ys, int widgetHeight,
                                       bool mergeColumns = true);
QVector<QVector<QPointF>> bandLineRuns(const QVector<double> &values, const BarColumns &columns,
                                       const PriceAxisMap &ys, int widgetHeight, SeriesPyramidCache *pyramids = nullptr);
// Polylines of a line given by its legs (OverlayLine::legs) over the slots in
// view: the line the legs would write into a series, drawn as lineRuns draws
// that series (a point at each bar, or the extremes of each pixel column),
// at the cost of the legs and columns rather than the bars.
QVector<QVector<QPointF>> legRuns(const QVector<OverlayLeg> &legs, int startIndex, int visibleCount,
                                  const ChartXMap &xs, const PriceAxisMap &ys, bool mergeColumns = true);
QVector<QVector<QPointF>> legRuns(const QVector<OverlayLeg> &legs, const BarColumns &columns, const PriceAxisMap &ys);
// The runs of a wave series reduced to their turning points (as
// turningPoints does on lineRuns bar by bar), then merged by pixel column:
// the turns are found on the prices, so only the points kept are mapped.
QVector<QVector<QPointF>> waveRuns(const QVector<double> &values, const BarColumns &columns, const PriceAxisMap &ys);
// The polylines the chart draws for an overlay line: over the merged columns
// when its pen is solid; over one column per bar when dashed or dotted, as
// the pattern runs along the path and a shorter path would space it
// differently. Wave lines keep their turning points.
QVector<QVector<QPointF>> overlayLineRuns(const OverlayLine &line, const BarColumns &merged,
                                          const BarColumns &perBar, const PriceAxisMap &ys,
                                          SeriesPyramidCache *pyramids = nullptr);
// The value of a line at every bar (NaN for none), whichever way it is given.
QVector<double> overlayLineValues(const OverlayLine &line, int barCount);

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
