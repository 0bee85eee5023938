#pragma once

#include "klinedata.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QVector>

// How chart bars relate to the structures of Chan theory: the inclusion merge
// the local analysis starts from, and the placing of a point of an analysis
// result on a shown bar. Plain functions.

// One bar of the merged sequence: a copy of the first raw bar of its group
// with the merged high and low and the newest raw bar's time text and close.
struct MergedBar
{
    ChartShow::KLineData bar;
    int lastIndex = 0; // raw index of the newest bar folded into this one
};

// Folds every bar that lies inside its predecessor, or holds it, into it:
// upwards the higher high and higher low win, downwards the lower ones. The
// direction starts up and changes only with a bar that lies wholly above or
// below. `out` receives, per raw bar, the index of its merged bar.
QVector<MergedBar> mergeInclusiveBars(const KLineList &bars, QVector<int> &out);

// The bar an analysis point lies on, -1 when it cannot be placed. The time is
// the point's "mid_kline_ts", else "mid" → "mid_kline_ts" or "ts", else its own
// "ts"; tried as a time key, as milliseconds of one, as a yyyymmdd date, and
// last as the day an epoch time (seconds, or milliseconds above 1e11) falls on.
// byDate maps a yyyymmdd to the last bar of that day.
int chanPointBarIndex(const QJsonObject &point, const QHash<qint64, int> &byTime, const QHash<int, int> &byDate);

// The lists of an analysis answer that the overlays draw: "bis",
// "segments", "bi_hubs", "segment_hubs", "hubs", "fractals".
const QStringList &chanAnswerLists();

// Whether an analysis answer fits the bars it was asked about: none of the
// lists the overlays draw holds more elements than there were bars. A real
// answer holds far fewer; every element of a larger one would be drawn on
// every paint of the chart.
bool chanAnswerFitsBars(const QJsonObject &answer, int barCount);
