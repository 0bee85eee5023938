#pragma once

// Deterministic synthetic chart data for the benchmarks: a random walk of day
// bars and a full set of overlays over them, as an indicator controller and a
// chart view would hand them to the chart.

#include "chartoverlays.h"
#include "klinedata.h"
#include "xdxrevent.h"

#include <QDate>
#include <QJsonObject>
#include <QVector>

class KChartWidget;

namespace ChartBenchData {

// n day bars on weekdays from 1990-01-02 on, a random walk from seed.
KLineList dayBars(int n, quint32 seed = 20240105);

// n one-minute bars of the trading sessions of weekdays from first on,
// labelled 09:31 .. 11:30 and 13:01 .. 15:00.
KLineList sessionMinuteBars(int n, QDate first);

// n one-minute bars, 240 a trading day from 2010-01-04 on, a random walk from seed.
KLineList minuteBars(int n, quint32 seed = 20240105);

// The Chan analysis the service gives for the bars: a bi every 6 bars, a
// segment every 50, a bi centre every 100 bars (40 long), a segment centre
// every 500 (200 long) and a fractal every 3 bars.
QJsonObject chanAnswer(const KLineList &bars);

// Every overlay kind over the bars: moving-average lines, a wave line, a band
// fill, candle marks, labels, trade markers, ex-rights events, the low-price
// bands, the Chan analysis with every part shown, a watermark and a notice.
void applyAllOverlays(KChartWidget *chart, const KLineList &bars);

} // namespace ChartBenchData
