#pragma once

#include "chanbars.h"
#include "chartoverlays.h"
#include "klinedata.h"
#include "mainindicators.h"

#include <QColor>
#include <QString>
#include <QVector>

// The Chan reading the "chan_theory" indicator computes on the machine:
// fractals on the merged bars, strokes (笔) between alternating fractals,
// segments (线段) between the extreme stroke ends, and the centres (中枢) of
// both. Plain values and functions; nothing outlives one rebuild.

struct ChanFractal
{
    int kind = 0;        // 0 top, 1 bottom
    int mergedIndex = 0; // position in the merged bars
    int barIndex = 0;    // the merged bar's lastIndex: a raw bar
    double price = 0;    // the merged high of a top, the merged low of a bottom
};

struct ChanStroke
{
    int startKind = 0;
    int startMergedIndex = 0;
    int startBarIndex = 0;
    double startPrice = 0;
    int endKind = 0;
    int endMergedIndex = 0;
    int endBarIndex = 0;
    double endPrice = 0;
    bool up = false; // ends at a top
};

struct ChanSegment
{
    int fromIndex = 0; // bar indices
    int toIndex = 0;
    double fromPrice = 0;
    double toPrice = 0;
    bool up = false; // toPrice >= fromPrice
};

// One leg of a zig-zag a centre is looked for in.
struct ChanLeg
{
    int startIndex = 0;
    int endIndex = 0;
    double startPrice = 0;
    double endPrice = 0;
};

// A price zone three consecutive legs all pass through.
struct ChanCentre
{
    double zg = 0; // upper edge of the zone
    double zd = 0; // lower edge
    double gg = 0; // highest high of its legs
    double dd = 0; // lowest low of its legs
    int startIndex = 0; // start bar of its first leg
    int endIndex = 0;   // end bar of its last leg
    int level = 0;      // 0 one triple of legs, 1 two or more merged
};

// Tops and bottoms: merged bars whose high and low are both strictly above
// (below) those of both neighbours.
QVector<ChanFractal> findChanFractals(const QVector<MergedBar> &merged);

// Strokes between alternating fractals at least 4 merged bars apart; a
// stronger fractal of the anchor's kind takes the anchor's place.
QVector<ChanStroke> buildChanStrokes(const QVector<ChanFractal> &fractals);

// Segments between the extreme stroke ends; empty for fewer than 3 strokes.
QVector<ChanSegment> buildChanSegments(const QVector<ChanStroke> &strokes);

// Centres over consecutive triples of legs; a triple whose zone overlaps the
// last centre's strictly extends it (level 1). Oldest first.
QVector<ChanCentre> computeBiCenters(const QVector<ChanLeg> &legs);
QVector<ChanCentre> computeSegCenters(const QVector<ChanSegment> &segments);

// One centre as a box from its start to its end bar (clipped to the bars;
// nothing when that leaves no width), with a dotted middle axis and a
// "<name> 基础" / "<name> 扩展" text above its upper edge when asked.
void drawChanCentre(const ChanCentre &centre, const KLineList &bars, const QString &idPrefix,
                    const QString &idPart, const QColor &color, bool withAxis, bool withLabel, const QString &name,
                    QVector<OverlayLine> &lines, QVector<OverlayBand> &bands, QVector<OverlayLabel> &labels);

// The "chan_theory" overlays of one instance: the stroke line, the segment
// lines and the centres, each behind its switch in params ("showBi",
// "showSeg", "showBiCenter", "showSegCenter", "showBiCenterAxis",
// "showLevelText"; missing or not a boolean means on). Nothing below 5 bars.
void computeChanTheory(const MainIndicatorInputs &inputs, const IndicatorInstance &instance, MainOverlays &out);
