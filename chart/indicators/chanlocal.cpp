/*
 * Computes the Chan structures from the chart's bars and turns them into overlay lines, boxes and
 * labels. Data runs one way: merged bars give fractals, fractals give strokes, and strokes give
 * segments; strokes and segments are both reduced to legs for the same centre search. Distances
 * between fractals are measured in merged bars, whereas everything drawn uses raw bar indices, so
 * both indices travel with fractals and strokes. Each stage returns an empty result when its input
 * is too short, and the next stage accepts that.
 */
#include "chanlocal.h"

#include "indicatorrecords.h"
#include "indicatorseries.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

bool isTop(int kind) { return kind == 0; }

// A stroke end or start as the segment search sees it.
struct ChanPoint
{
    int barIndex = 0;
    double price = 0;
    bool top = false;
};

// Keeps the stronger of two extremes of one kind: the higher top, the lower
// bottom (ties go to the newer).
bool replacesExtreme(const ChanPoint &candidate, const ChanPoint &last)
{
    return candidate.top ? candidate.price >= last.price : candidate.price <= last.price;
}

// Slides a window of three legs forward one leg at a time, so neighbouring windows share two legs
// and often extend the same centre.
QVector<ChanCentre> centresOfLegs(const QVector<ChanLeg> &legs)
{
    QVector<ChanCentre> centres;
    for (int i = 0; i + 2 < legs.size(); ++i) {
        double highs[3];
        double lows[3];
        for (int k = 0; k < 3; ++k) {
            const ChanLeg &leg = legs.at(i + k);
            highs[k] = std::max(leg.startPrice, leg.endPrice);
            lows[k] = std::min(leg.startPrice, leg.endPrice);
        }
        // The common zone runs from the highest low to the lowest high. Legs 10→15, 15→12 and
        // 12→18 have highs 15, 15, 18 and lows 10, 12, 12, which gives zg 15 and zd 12.
        const double zg = std::min({highs[0], highs[1], highs[2]});
        const double zd = std::max({lows[0], lows[1], lows[2]});
        // Legs that merely touch at one price leave a zone without height and form no centre.
        if (!(zg > zd))
            continue;
        ChanCentre candidate;
        candidate.zg = zg;
        candidate.zd = zd;
        candidate.gg = std::max({highs[0], highs[1], highs[2]});
        candidate.dd = std::min({lows[0], lows[1], lows[2]});
        candidate.startIndex = legs.at(i).startIndex;
        candidate.endIndex = legs.at(i + 2).endIndex;
        if (!centres.isEmpty()) {
            ChanCentre &last = centres.last();
            // The zone shrinks to the overlap while gg and dd widen. If a leg 18→14 follows the
            // example above, the next window has the zone 14 to 15, so the centre narrows from
            // 12–15 to 14–15. Because the overlap test is strict, zg stays above zd after every
            // extension.
            if (last.zg > candidate.zd && candidate.zg > last.zd) {
                last.endIndex = candidate.endIndex;
                last.zg = std::min(last.zg, candidate.zg);
                last.zd = std::max(last.zd, candidate.zd);
                last.gg = std::max(last.gg, candidate.gg);
                last.dd = std::min(last.dd, candidate.dd);
                last.level = 1;
                continue;
            }
        }
        centres.append(candidate);
    }
    return centres;
}

// With no bars the upper limit is -1, which the second step turns into 0, so the result is never
// negative.
int clampToBars(int index, int barCount)
{
    index = std::min(index, barCount - 1);
    return index < 1 ? 0 : index;
}

bool switchOn(const QJsonObject &params, const char *key)
{
    return params.value(QLatin1String(key)).toBool(true);
}

} // namespace

QVector<ChanFractal> findChanFractals(const QVector<MergedBar> &merged)
{
    QVector<ChanFractal> fractals;
    // The first and last merged bars lack a neighbour and cannot be fractals; fewer than three
    // merged bars give none.
    for (int j = 1; j + 1 < merged.size(); ++j) {
        const ChartShow::KLineData &prev = merged.at(j - 1).bar;
        const ChartShow::KLineData &bar = merged.at(j).bar;
        const ChartShow::KLineData &next = merged.at(j + 1).bar;
        ChanFractal f;
        if (bar.high > prev.high && bar.high > next.high && bar.low > prev.low && bar.low > next.low) {
            f.kind = 0;
            f.price = bar.high;
        } else if (bar.low < prev.low && bar.low < next.low && bar.high < prev.high && bar.high < next.high) {
            f.kind = 1;
            f.price = bar.low;
        } else {
            continue;
        }
        f.mergedIndex = j;
        // The newest raw bar of the group marks the place, even when the price comes from an older
        // bar of that group.
        f.barIndex = merged.at(j).lastIndex;
        fractals.append(f);
    }
    return fractals;
}

QVector<ChanStroke> buildChanStrokes(const QVector<ChanFractal> &fractals)
{
    QVector<ChanStroke> strokes;
    if (fractals.isEmpty())
        return strokes;
    ChanFractal anchor = fractals.first();
    for (int i = 1; i < fractals.size(); ++i) {
        const ChanFractal &f = fractals.at(i);
        // Serves two tests: for a fractal of the anchor's kind it means more extreme, for the
        // opposite kind it means that a top lies above the bottom anchor or a bottom below the top
        // anchor.
        const bool beyond = isTop(f.kind) ? f.price > anchor.price : f.price < anchor.price;
        if (f.kind == anchor.kind) {
            // A stroke already drawn keeps its end; the next one starts here.
            if (beyond)
                anchor = f;
            continue;
        }
        // From an anchor at merged index 3, a fractal at 6 is too close and one at 7 is accepted.
        // A rejected fractal leaves the anchor alone, so a later one can still complete the
        // stroke.
        if (f.mergedIndex - anchor.mergedIndex < 4 || !beyond)
            continue;
        ChanStroke s;
        s.startKind = anchor.kind;
        s.startMergedIndex = anchor.mergedIndex;
        s.startBarIndex = anchor.barIndex;
        s.startPrice = anchor.price;
        s.endKind = f.kind;
        s.endMergedIndex = f.mergedIndex;
        s.endBarIndex = f.barIndex;
        s.endPrice = f.price;
        s.up = isTop(f.kind);
        strokes.append(s);
        // The end becomes the next anchor, so the ends of successive strokes alternate between top
        // and bottom.
        anchor = f;
    }
    return strokes;
}

QVector<ChanSegment> buildChanSegments(const QVector<ChanStroke> &strokes)
{
    QVector<ChanSegment> segments;
    if (strokes.size() < 3)
        return segments;

    // One start and then every stroke end, so 5 strokes give 6 points. Later strokes' starts are
    // left out, even where the anchor had moved on from the previous end.
    QVector<ChanPoint> points;
    points.reserve(strokes.size() + 1);
    points.append({strokes.first().startBarIndex, strokes.first().startPrice, isTop(strokes.first().startKind)});
    for (const ChanStroke &s : strokes)
        points.append({s.endBarIndex, s.endPrice, isTop(s.endKind)});

    QVector<ChanPoint> extremes{points.first()};
    for (int i = 1; i + 1 < points.size(); ++i) {
        const double p = points.at(i).price;
        const double before = points.at(i - 1).price;
        const double after = points.at(i + 1).price;
        // Whether a point is an extreme is decided by its neighbours' prices, not by its fractal
        // kind. If a top at 15 is followed by a moved anchor at 20, the stroke ends can read 15,
        // 17, 25; the 17 is neither peak nor trough and drops out. A point equal to both
        // neighbours counts as a peak.
        const bool peak = p >= before && p >= after;
        const bool trough = p <= before && p <= after;
        if (!peak && !trough)
            continue;
        const ChanPoint candidate{points.at(i).barIndex, p, peak};
        if (extremes.last().top == candidate.top) {
            if (replacesExtreme(candidate, extremes.last()))
                extremes.last() = candidate;
        } else {
            extremes.append(candidate);
        }
    }
    // The last point has no right-hand neighbour to be tested against, so it is added as it is.
    extremes.append(points.last());

    // Adding the last point untested can put two extremes of one kind side by side. This pass
    // keeps the stronger of them, so the remaining points alternate again.
    QVector<ChanPoint> cleaned;
    for (const ChanPoint &e : extremes) {
        if (cleaned.isEmpty()) {
            cleaned.append(e);
        } else if (cleaned.last().barIndex == e.barIndex) {
            cleaned.last() = e;
        } else if (cleaned.last().top == e.top) {
            if (replacesExtreme(e, cleaned.last()))
                cleaned.last() = e;
        } else {
            cleaned.append(e);
        }
    }

    for (int i = 0; i + 1 < cleaned.size(); ++i) {
        const ChanPoint &a = cleaned.at(i);
        const ChanPoint &b = cleaned.at(i + 1);
        // A segment must run forward in time; a pair that does not is left out without disturbing
        // the others.
        if (a.barIndex < 0 || b.barIndex <= a.barIndex)
            continue;
        segments.append({a.barIndex, b.barIndex, a.price, b.price, b.price >= a.price});
    }
    return segments;
}

QVector<ChanCentre> computeBiCenters(const QVector<ChanLeg> &legs)
{
    return centresOfLegs(legs);
}

QVector<ChanCentre> computeSegCenters(const QVector<ChanSegment> &segments)
{
    // Segments already hold raw bar indices, so they become legs unchanged apart from losing their
    // direction flag.
    QVector<ChanLeg> legs;
    legs.reserve(segments.size());
    for (const ChanSegment &s : segments)
        legs.append({s.fromIndex, s.toIndex, s.fromPrice, s.toPrice});
    return centresOfLegs(legs);
}

void drawChanCentre(const ChanCentre &centre, const KLineList &bars, const QString &idPrefix,
                    const QString &idPart, const QColor &color, bool withAxis, bool withLabel, const QString &name,
                    QVector<OverlayLine> &lines, QVector<OverlayBand> &bands, QVector<OverlayLabel> &labels)
{
    const int n = bars.size();
    const int s = clampToBars(centre.startIndex, n);
    const int e = clampToBars(centre.endIndex, n);
    // Also covers an empty bar list, where both ends clamp to 0.
    if (s >= e)
        return;
    const QString at = QString::number(s);

    OverlayBand band;
    band.id = idPrefix + idPart + at;
    band.boxStart = s;
    band.boxEnd = e;
    // The box shows the shared zone only; gg and dd are not drawn.
    band.boxUpper = centre.zg;
    band.boxLower = centre.zd;
    band.colorPositive = color;
    band.colorNegative = color;
    bands.append(band);

    if (withAxis) {
        const double middle = (centre.zg + centre.zd) / 2;
        OverlayLine line;
        line.id = idPrefix + QStringLiteral("/BICENTER_AXIS/") + at;
        line.name = QStringLiteral("笔中枢中轴");
        line.legs = {{s, middle, e, middle}};
        line.color = Qt::magenta;
        line.width = 1;
        line.penStyle = Qt::DotLine;
        lines.append(line);
    }

    if (withLabel) {
        OverlayLabel label;
        label.id = idPrefix + idPart + QStringLiteral("_TXT/") + at;
        // Integer division rounds down, so a box from bar 10 to bar 15 is labelled at bar 12.
        label.barIndex = clampToBars((s + e) / 2, n);
        label.price = centre.zg;
        label.text = name + QLatin1Char(' ') + (centre.level == 1 ? QStringLiteral("扩展") : QStringLiteral("基础"));
        label.color = color;
        label.above = true;
        label.bold = true;
        labels.append(label);
    }
}

void computeChanTheory(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out)
{
    const KLineList &bars = inputs.bars;
    if (bars.size() < 5)
        return;
    const QJsonObject &params = instance.params;
    const bool showBi = switchOn(params, "showBi");
    const bool showSeg = switchOn(params, "showSeg");
    const bool showBiCenter = switchOn(params, "showBiCenter");
    const bool showSegCenter = switchOn(params, "showSegCenter");
    const bool showAxis = switchOn(params, "showBiCenterAxis");
    const bool showLevelText = switchOn(params, "showLevelText");

    QVector<int> rawToMerged;
    const QVector<MergedBar> merged = mergeInclusiveBars(bars, rawToMerged);
    // Computed whatever the switches say, because the centres need strokes and segments even when
    // their lines are hidden.
    const QVector<ChanStroke> strokes = buildChanStrokes(findChanFractals(merged));
    const QVector<ChanSegment> segments = buildChanSegments(strokes);
    const int n = bars.size();
    // Strokes and segments are kept as their straight legs; a leg that would
    // leave the bars writes nothing, as over a series.
    auto legOf = [n](int from, double fromPrice, int to, double toPrice) {
        return from >= 0 && from < to && to < n ? QVector<OverlayLeg>{{from, fromPrice, to, toPrice}}
                                                : QVector<OverlayLeg>();
    };

    if (showBi && !strokes.isEmpty()) {
        // All strokes share one overlay line made of many legs, while each segment below gets a
        // line of its own, numbered by its position.
        QVector<OverlayLeg> legs;
        legs.reserve(strokes.size());
        for (const ChanStroke &s : strokes)
            legs += legOf(s.startBarIndex, s.startPrice, s.endBarIndex, s.endPrice);
        addIndicatorLine(instance, out.lines, QStringLiteral("/BI"), {}, Qt::white, 1, Qt::SolidLine,
                         QStringLiteral("缠论笔"));
        // Relies on the line just added being the last one, so nothing else may be appended to
        // out.lines in between.
        out.lines.last().legs = legs;
    }
    if (showSeg) {
        for (int i = 0; i < segments.size(); ++i) {
            const ChanSegment &s = segments.at(i);
            addIndicatorLine(instance, out.lines, QStringLiteral("/SEG/") + QString::number(i), {}, Qt::red, 2,
                             Qt::SolidLine, QStringLiteral("缠论线段"));
            out.lines.last().legs = legOf(s.fromIndex, s.fromPrice, s.toIndex, s.toPrice);
        }
    }
    if (showBiCenter) {
        QVector<ChanLeg> legs;
        legs.reserve(strokes.size());
        for (const ChanStroke &s : strokes)
            legs.append({s.startBarIndex, s.endBarIndex, s.startPrice, s.endPrice});
        // The axis and text switches act only through centres that are shown; neither draws
        // anything on its own.
        for (const ChanCentre &c : computeBiCenters(legs))
            drawChanCentre(c, bars, instance.instanceId, QStringLiteral("/BICENTER/"),
                           QColor(QStringLiteral("#006BBE")), showAxis, showLevelText, QStringLiteral("笔中枢"),
                           out.lines, out.bands, out.labels);
    }
    if (showSegCenter) {
        for (const ChanCentre &c : computeSegCenters(segments))
            drawChanCentre(c, bars, instance.instanceId, QStringLiteral("/SEGCENTER/"),
                           QColor(QStringLiteral("#FF8000")), false, showLevelText, QStringLiteral("段中枢"),
                           out.lines, out.bands, out.labels);
    }
}
