#pragma once

#include "chantheorysettings.h"
#include "chartoverlays.h"
#include "indicatorconfig.h"
#include "klinedata.h"
#include "xdxrevent.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QVector>

// The main-chart overlays as a plain function of the bars, the configuration,
// the share counts, the period and the Chan inputs; ChartIndicatorController
// hands the result to the candle chart. Nothing is kept between calls.

// What every computation reads besides its instance.
struct MainIndicatorInputs
{
    KLineList bars;              // the chart's shown bars, oldest first
    QVector<double> shareCounts; // per bar; may be shorter than the bars
    int periodId = -1;           // the chart's period id; -1 when unknown
    // The stock the bars are of, for the rules that go by the traded prices
    // and the day's limits: its code and name (empty: not known), whether it
    // is an index, the same bars unadjusted (empty: the bars are) and its
    // ex-rights events.
    QString code;
    QString name;
    bool index = false;
    KLineList tradedBars;
    QVector<XdxrEvent> exRightsEvents;
};

// The Chan analysis result and how to draw it.
struct ChanOverlayInputs
{
    QJsonObject result;
    bool hasResult = false;
    QColor baseColor;     // the chart's background, for the fallback bi colour
    ChanTheoryFlags show; // each switch already combined with the master switch
    ChanTheoryStyle style;
};

// The four lists the candle chart draws.
struct MainOverlays
{
    QVector<OverlayLine> lines;
    QVector<OverlayBand> bands;
    QVector<BarColorMark> marks;
    QVector<OverlayLabel> labels;
};

// One main-chart indicator: appends the overlays of one instance.
using MainIndicatorComputation = void (*)(const MainIndicatorInputs &inputs, const IndicatorInstance &instance,
                                          MainOverlays &out);

// A row of the dispatch table: the type id and when its computation runs.
struct MainIndicatorType
{
    QString typeId;
    int minBars = 0;            // runs only with at least this many bars
    bool dayPeriodOnly = false; // runs only on the day period
    MainIndicatorComputation compute = nullptr; // null: adds nothing
};

// Every main-chart type in the order an instance's type id is matched.
const QVector<MainIndicatorType> &mainIndicatorTypes();

// The overlays of the enabled instances in list order (the first matching
// row of types computes; an unknown type adds nothing), then those of the
// Chan result.
MainOverlays computeMainOverlays(const MainIndicatorInputs &inputs, const QVector<IndicatorInstance> &main,
                                 const ChanOverlayInputs &chan,
                                 const QVector<MainIndicatorType> &types = mainIndicatorTypes());

// The indicator pane subIndex shows: its entry in the configuration, an empty
// type id (shown as "vol") when there is none, and a new "vol" when the
// entry's own sub index is below 1. The configuration is not changed.
IndicatorInstance paneIndicator(const IndicatorViewConfig &config, int subIndex);
