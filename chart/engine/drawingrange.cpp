/*
 * Raises the top, and for one kind also lowers the bottom, of a price range so that chosen target
 * levels fit into it. Each drawing is reduced to its bar times and prices, checked against the
 * bars in view and then compared with the range built so far. List order can matter, because the
 * ladder's step depends on the top that earlier drawings left.
 */
#include "drawingrange.h"

#include "doublelineobj.h"
#include "drawlevels.h"
#include "kchartwidget.h"
#include "threepointtargetobj.h"
#include "twowavecallbackobj.h"

#include <algorithm>
#include <cmath>

namespace {

struct TwoPoints
{
    qint64 time1;
    qint64 time2;
    double price1;
    double price2;
};

// Both points on bars, one of them in view, both prices positive.
bool countsForRange(const TwoPoints &p, int first, int last, const KChartWidget *chart)
{
    const int bars = chart->barCount();
    const int i1 = chart->timeToIndex(p.time1);
    const int i2 = chart->timeToIndex(p.time2);
    if (i1 < 0 || i1 >= bars || i2 < 0 || i2 >= bars)
        return false;
    const bool inView = (i1 >= first && i1 <= last) || (i2 >= first && i2 <= last);
    return inView && p.price1 > 0 && p.price2 > 0;
}

template <typename Obj>
TwoPoints pointsOf(const Obj *o, bool dragged)
{
    // Only the prices come from the drag origin; the times are the current ones, so a dragged
    // object can still start or stop counting as its bars enter or leave the view.
    return {o->time1, o->time2, dragged ? o->originPrice1 : o->price1, dragged ? o->originPrice2 : o->price2};
}

} // namespace

PriceRange widenRangeByDrawings(const QList<DrawObject *> &drawings, const DrawObject *dragObject,
                                const PriceRange &range, int first, int last, const KChartWidget *chart)
{
    PriceRange out = range;
    if (!chart)
        return out;
    for (const DrawObject *object : drawings) {
        if (!object)
            continue;
        const bool dragged = object == dragObject;
        switch (object->type()) {
        case DrawThreePointTarget: {
            const TwoPoints p = pointsOf(static_cast<const ThreePointTargetObj *>(object), dragged);
            if (!countsForRange(p, first, last, chart))
                break;
            out.top = std::max(out.top, threePointLevels(p.price1, p.price2).level3);
            break;
        }
        case DrawTwoWaveCallback: {
            const TwoPoints p = pointsOf(static_cast<const TwoWaveCallbackObj *>(object), dragged);
            if (!countsForRange(p, first, last, chart))
                break;
            const double a = std::sqrt(p.price1 / p.price2);
            const double b = std::sqrt(a);
            const double den = b + a - 1.0;
            // For prices 160 and 10, a is 4, b is 2 and den is 5, so the candidates are 2, 2.5 and
            // 5.
            const double candidates[3] = {den == 0.0 ? 0.0 : p.price2 / den, p.price2 / a, p.price2 / b};
            for (double t : candidates) {
                out.top = std::max(out.top, t);
                // den is negative for small price ratios and so is its candidate; the test for t >
                // 0 keeps such a value, or the 0 used for a zero den, from becoming the bottom.
                if (t > 0 && t < out.bottom)
                    out.bottom = t;
            }
            break;
        }
        case DrawDoubleLine: {
            const auto *ladder = static_cast<const DoubleLineObj *>(object);
            const int i = chart->timeToIndex(ladder->time1);
            if (i < 0 || i >= chart->barCount() || i < first || i > last)
                break;
            const double p = dragged ? ladder->originPrice1 : ladder->price1;
            // With p = 10, a top of 15 becomes 20, a top of 25 becomes 30, and a top of exactly 20
            // or of 30 and more stays.
            if (2 * p > out.top)
                out.top = 2 * p;
            else if (out.top > 2 * p && 3 * p > out.top)
                out.top = 3 * p;
            break;
        }
        default:
            break;
        }
    }
    return out;
}
