#pragma once

#include "chartoverlays.h"
#include "indicatorconfig.h"
#include "klinedata.h"

#include <QColor>
#include <QString>
#include <QVector>

// Helpers the main-chart computations build their overlay records with. Every
// id starts with the instance id, so the records of two instances of one
// type stay apart.

// The colour named by the instance's params[key] (alpha kept), else fallback.
QColor colorParam(const IndicatorInstance &instance, const QString &key, const QColor &fallback);

// Appends a line with id = instance id + suffix.
void addIndicatorLine(const IndicatorInstance &instance, QVector<OverlayLine> &lines, const QString &suffix,
                      const QVector<double> &values, const QColor &color, int width, int penStyle,
                      const QString &name);

// A value label at the last bar, left-aligned behind a 36 px leader; nothing
// when price is not finite.
void addLastBarLabel(const IndicatorInstance &instance, const KLineList &bars, QVector<OverlayLabel> &labels,
                     const QString &suffix, double price, const QString &text, const QColor &color);

// A label at barIndex with id = instance id + "/" + tag + "/" + barIndex;
// nothing when barIndex lies outside 0..barCount-1.
void addBarLabel(const IndicatorInstance &instance, int barCount, QVector<OverlayLabel> &labels, int barIndex,
                 double price, const QString &text, const QColor &color, bool above, const QString &tag);

// destination[i] = source[i] for i in end-length+1..end, clipped to both
// vectors.
void copyCountWindow(QVector<int> &destination, const QVector<int> &source, int end, int length);

// Whether the move from price `from` to price `to` is more than `hundredths`
// hundredths of a percent of `from`, both taken at the fen: 60.00 to 65.97 is
// exactly 9.95 % although 65.97 is 65.9700012 as a float. False when either
// is not a number or `from` is not above zero.
bool risesAbove(double from, double to, qint64 hundredths);
