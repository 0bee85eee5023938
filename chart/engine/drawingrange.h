#pragma once

#include "pricescale.h"

#include <QList>

class DrawObject;
class KChartWidget;

// Widens the price range of the bars in view so that the target levels of
// some drawings stay visible. range holds the highest high and lowest low of
// the data slots in view; first is the chart's start index and last the last
// data slot in view, cut at the final bar. Bar indices come from the objects'
// time keys through the chart; the object being dragged (dragObject, may be
// null) counts with its drag-origin prices, so the range stays still while it
// is dragged. Objects are taken in list order:
//
// - three-point target: both points on bars, at least one in first..last,
//   both prices positive: its outermost target D3 raises the top;
// - two-wave callback, same conditions: price2 / (A + B - 1) (0 when that
//   denominator is exactly 0), price2 / A and price2 / B each raise the top,
//   and each that is positive lowers the bottom;
// - level ladder with its bar in first..last: twice its price raises the
//   top; only when it does not, three times its price raises a top lying
//   between the two. Higher ladder levels never count.
//
// Every other kind leaves the range alone.
PriceRange widenRangeByDrawings(const QList<DrawObject *> &drawings, const DrawObject *dragObject,
                                const PriceRange &range, int first, int last, const KChartWidget *chart);
