#pragma once

#include "klinedata.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVector>

// Series functions shared by the main-chart indicator computations and the
// sub-chart panes. A series holds one value per bar, index 0 the oldest; NaN
// marks a bar without a value (drawn as a gap). Windows are trailing: they end
// at the bar itself. A window or period below 1 counts as 1 unless a function
// says otherwise. Plain functions without state.

// Mean of the closes of bars i-N+1..i; NaN before bar N-1 and where a close in
// the window is not finite.
QVector<double> smaOfCloses(const KLineList &bars, int n);

// Mean of the N values j-N+1..j when all N are finite; NaN otherwise.
QVector<double> smaOfFinite(const QVector<double> &x, int n);

// Exponential average with alpha 2/(N+1), seeded with the first finite value
// (NaN before it); a later non-finite input repeats the previous value. N
// below 2 returns x unchanged.
QVector<double> emaSeries(const QVector<double> &x, int n);

// The 通达信 SMA: y = (M*x + (N-M)*y') / N, seeded with x[0]. A non-finite
// input repeats the previous value; a non-finite previous value restarts at
// the input. N and M below 1 count as 1; M is not bounded by N.
QVector<double> tdxSma(const QVector<double> &x, int n, int m);

// Largest, smallest finite value, and population standard deviation of the
// finite values, over bars max(0, i-N+1)..i; NaN when none is finite.
QVector<double> highestInWindow(const QVector<double> &x, int n);
QVector<double> lowestInWindow(const QVector<double> &x, int n);
QVector<double> stdDevInWindow(const QVector<double> &x, int n);

struct BollingerSeries
{
    QVector<double> middle;
    QVector<double> upper;
    QVector<double> lower;
};

// Mean of the last N closes and that mean plus and minus k population
// deviations; NaN before bar N-1. A non-finite k counts as 2.
BollingerSeries bollingerBands(const KLineList &bars, int n, double k);

// A zig-zag over the closes that turns after a move of thresholdPercent from
// the last extreme; straight segments between the pivots, NaN elsewhere.
QVector<double> closeZigzag(const KLineList &bars, double thresholdPercent);

// Weighted 20-bar trend of (3*close + low + open + high) / 6: weights 20..2 on
// the last 19 bars and 1 on the bar 20 back (the bar 19 back has none), over
// 210. NaN for bars 0..19.
QVector<double> weightedTrendLine(const KLineList &bars);

// Writes the straight line from (a, va) to (b, vb) into x[a..b]; nothing
// unless 0 <= a < b < size.
void interpolateSegment(QVector<double> &x, int a, double va, int b, double vb);

// The last finite value; NaN when there is none.
double lastFiniteValue(const QVector<double> &x);

// The colour named by params[key] when that is a non-empty text naming a
// valid colour (alpha kept), else fallback.
QColor colorParam(const QJsonObject &params, const QString &key, const QColor &fallback);

// Where a label about bar i stands: its high when the text holds "顶", else
// its low when it holds "底", else its close; NaN outside the bars.
double labelPrice(const KLineList &bars, int index, const QString &text);

// A number as is; a text trimmed and read as a decimal number; NaN otherwise.
double jsonToDouble(const QJsonValue &value);

// A number truncated toward zero; a text trimmed and read as a base-10
// integer; fallback otherwise, also for a number that does not fit.
qint64 jsonToInt64(const QJsonValue &value, qint64 fallback);

// The decimal digits of the text read as an int ("K-2024" gives 2024); 0 when
// there are none or they do not fit.
int digitsToInt(const QString &text);
