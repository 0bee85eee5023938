#pragma once

// Deterministic synthetic chart data for the benchmarks: a random walk of day
// bars and a full set of overlays over them, as an indicator controller and a
// chart view would hand them to the chart.

#include "chartoverlays.h"
#include "klinedata.h"
#include "xdxrevent.h"

#include <QVector>

class KChartWidget;

namespace ChartBenchData {

// n day bars on weekdays from 1990-01-02 on, a random walk from seed.
KLineList dayBars(int n, quint32 seed = 20240105);

// n one-minute bars of the sessions of weekdays from 2015-01-05 on, each
// labelled and keyed by its end (09:31 .. 15:00).
KLineList oneMinuteBars(int n);

// Every overlay kind over the bars: moving-average lines, a wave line, a band
// fill, candle marks, labels, trade markers, ex-rights events, the low-price
// bands, a watermark and a crosshair.
void applyAllOverlays(KChartWidget *chart, const KLineList &bars);

} // namespace ChartBenchData
