/*
 * Holds one chart view's indicator configuration together with the data the indicators are
 * computed from, and pushes the outcome into the chart and its panes. The configuration comes in
 * through reloadConfig(), is edited in memory and goes out through saveCurrentConfig(), with
 * storedRead deciding whether a save is accepted. The input setters only store values, which take
 * effect when rebuildMainIndicators() gathers them. Pane counts go out by signal, and the view's
 * panes must come back through setSubCharts() before a rebuild can reach them.
 */
#include "chartindicatorcontroller.h"

#include "kchartwidget.h"
#include "mainindicators.h"
#include "subchartwidget.h"

#include <QPalette>
#include <QVariant>

#include <algorithm>

// Reads nothing from the store: until reloadConfig() runs, cfg holds its defaults under this view
// id.
ChartIndicatorController::ChartIndicatorController(const QString &viewId, KChartWidget *chart, QObject *parent)
    : QObject(parent), m_viewId(viewId), mainChart(chart)
{
    cfg.viewId = viewId;
}

ChartIndicatorController::~ChartIndicatorController() = default;

// Changes only the id. The held configuration stays, so a save before the next reloadConfig()
// writes it under the new id.
void ChartIndicatorController::setViewId(const QString &id)
{
    if (id.isEmpty())
        return;
    m_viewId = id;
    cfg.viewId = id;
}

// Pane numbers start at 1 and double as the map keys, so an entry's subIndex must equal its key.
// An entry that already names a type is kept, which lets a pane hidden by a lower count return
// with its old indicator.
void ChartIndicatorController::fillSubEntries(int last)
{
    for (int i = 1; i <= last; ++i) {
        const auto it = cfg.subs.constFind(i);
        if (it == cfg.subs.cend() || it->indicator.typeId.isEmpty())
            cfg.subs.insert(i, SubIndicatorEntry{i, defaultSubIndicator()});
    }
}

void ChartIndicatorController::reloadConfig()
{
    // Also sets storedRead, on which every later save depends.
    cfg = loadConfig(m_viewId, &storedRead);
    cfg.viewId = m_viewId;
    // A stored count of 0 still prepares an entry for pane 1, while the signal below passes on the
    // 0.
    fillSubEntries(std::clamp(cfg.subCount, 1, 4));
    emit requestEnsureSubcharts(cfg.subCount);
}

bool ChartIndicatorController::readAgainIfUnread()
{
    // Unread, the configuration is the default and holds no change: every
    // change refused meanwhile was taken back.
    if (!storedRead)
        reloadConfig();
    return storedRead;
}

bool ChartIndicatorController::saveCurrentConfig(QString *error)
{
    if (!storedRead) {
        if (error)
            *error = QStringLiteral("已存的指标设置未能读出，为免覆盖它，本次修改未保存");
        return false;
    }
    // config() hands out a writable reference, so the id inside cfg can differ from m_viewId. The
    // row written must be this view's own; the copy gets the right id and cfg stays untouched.
    if (cfg.viewId == m_viewId)
        return saveConfig(cfg, error);
    IndicatorViewConfig copy = cfg;
    copy.viewId = m_viewId;
    return saveConfig(copy, error);
}

void ChartIndicatorController::setMainInstances(const QVector<IndicatorInstance> &instances)
{
    cfg.main = instances;
}

void ChartIndicatorController::setSubIndicator(int subIndex, const IndicatorInstance &indicator)
{
    // An index out of range lands on the nearest pane: 0 becomes 1 and 7 becomes 4.
    const int k = std::clamp(subIndex, 1, 4);
    cfg.subs.insert(k, SubIndicatorEntry{k, indicator});
}

void ChartIndicatorController::setSubCount(int count)
{
    const int bounded = std::clamp(count, 0, 4);
    // An unchanged count stops here, without filling entries or emitting the signal.
    if (bounded == cfg.subCount)
        return;
    cfg.subCount = bounded;
    if (count > 0)
        fillSubEntries(bounded);
    emit requestEnsureSubcharts(bounded);
}

void ChartIndicatorController::removeSubIndicator(int subIndex)
{
    // With no panes the clamp below would have an upper bound under its lower one, which
    // std::clamp does not allow.
    if (cfg.subCount <= 0)
        return;
    const int k = std::clamp(subIndex, 1, cfg.subCount);
    // Each pane takes its successor's entry, going upwards so that none is overwritten before it
    // is copied. With 3 panes and subIndex 1, pane 1 gets entry 2 and pane 2 gets entry 3; then
    // key 3 is removed and the count becomes 2.
    for (int j = k; j < cfg.subCount; ++j) {
        SubIndicatorEntry entry = cfg.subs.value(j + 1);
        entry.subIndex = j;
        // value() yields a default entry for a missing key, but a shown pane needs a type, so it
        // becomes a volume pane.
        if (entry.indicator.typeId.isEmpty()) {
            entry.indicator.typeId = IndicatorType::Vol;
            entry.indicator.instanceId = makeInstanceId(IndicatorType::Vol);
            entry.indicator.enabled = true;
            entry.indicator.color = QColor(Qt::cyan);
        }
        cfg.subs.insert(j, entry);
    }
    cfg.subs.remove(cfg.subCount);
    cfg.subCount = std::clamp(cfg.subCount - 1, 0, 4);
    emit requestEnsureSubcharts(cfg.subCount);
}

void ChartIndicatorController::setSubCharts(const QList<SubChartWidget *> &panes)
{
    subCharts.clear();
    subCharts.reserve(panes.size());
    // Held as guarded pointers: a pane deleted later turns null here, and the rebuild skips it.
    for (SubChartWidget *pane : panes)
        subCharts.append(pane);
}

void ChartIndicatorController::setShareCounts(const QList<double> &counts)
{
    shareCounts = counts.toVector();
}

void ChartIndicatorController::setPeriodId(int periodId)
{
    m_periodId = periodId;
}

void ChartIndicatorController::setStock(const QString &code, const QString &name, bool index)
{
    stockCode = code;
    stockName = name;
    stockIsIndex = index;
}

void ChartIndicatorController::setChanApiResult(const QJsonObject &result)
{
    chanResult = result;
    // An empty object counts as no result, so passing one has the same effect as
    // clearChanApiResult().
    chanHasResult = !result.isEmpty();
}

void ChartIndicatorController::clearChanApiResult()
{
    chanResult = QJsonObject();
    chanHasResult = false;
}

void ChartIndicatorController::setChanTheoryFlags(bool fractals, bool bis, bool segments, bool biHubs,
                                                  bool segmentHubs)
{
    // The master switch chanFlags.enabled is not among the arguments and keeps its value.
    chanFlags.showFractals = fractals;
    chanFlags.showBis = bis;
    chanFlags.showSegments = segments;
    chanFlags.showBiHubs = biHubs;
    chanFlags.showSegmentHubs = segmentHubs;
}

void ChartIndicatorController::setChanTheoryStyle(const QColor &fractalTopTextColor,
                                                  const QColor &fractalBottomTextColor, const QColor &biColor,
                                                  int biWidth, int biPenStyle, const QColor &segmentUpColor,
                                                  const QColor &segmentDownColor, int segmentWidth,
                                                  int segmentPenStyle, const QColor &biHubColor,
                                                  const QColor &segmentHubColor)
{
    chanStyle.fractalTopTextColor = fractalTopTextColor;
    chanStyle.fractalBottomTextColor = fractalBottomTextColor;
    chanStyle.biColor = biColor;
    chanStyle.biWidth = biWidth;
    chanStyle.biPenStyle = biPenStyle;
    chanStyle.segmentUpColor = segmentUpColor;
    chanStyle.segmentDownColor = segmentDownColor;
    chanStyle.segmentWidth = segmentWidth;
    chanStyle.segmentPenStyle = segmentPenStyle;
    chanStyle.biHubColor = biHubColor;
    chanStyle.segmentHubColor = segmentHubColor;
}

void ChartIndicatorController::rebuildMainIndicators()
{
    if (mainChart) {
        MainIndicatorInputs inputs;
        inputs.bars = mainChart->shownBarList();
        inputs.shareCounts = shareCounts;
        // The day-period types go by the chart's own period, as the view set it.
        bool ok = false;
        const int period = mainChart->property("xPeriodId").toInt(&ok);
        // A chart without a numeric xPeriodId gives -1, not the 0 that a failed toInt() returns.
        // The stored m_periodId is not consulted.
        inputs.periodId = ok ? period : -1;
        inputs.code = stockCode;
        inputs.name = stockName;
        inputs.index = stockIsIndex;
        inputs.tradedBars = mainChart->shownRawBarList();
        inputs.exRightsEvents = mainChart->exRightsEventList();

        ChanOverlayInputs chan;
        chan.result = chanResult;
        chan.hasResult = chanHasResult;
        chan.baseColor = mainChart->palette().color(QPalette::Base);
        chan.show = chanFlags;
        chan.style = chanStyle;

        const MainOverlays overlays = computeMainOverlays(inputs, cfg.main, chan);
        mainChart->setWaveLines(overlays.lines);
        mainChart->setOverlayBoxes(overlays.bands);
        mainChart->setBarColorMarks(overlays.marks);
        mainChart->setTextLabels(overlays.labels);
    }
    for (const QPointer<SubChartWidget> &pane : qAsConst(subCharts)) {
        if (!pane)
            continue;
        // Looked up by the pane's own index, not its place in the list, so the order given to
        // setSubCharts() does not matter.
        const IndicatorInstance indicator = paneIndicator(cfg, pane->subIndex());
        pane->setIndicator(indicator.typeId, indicator.params, indicator.color, indicator.width,
                           indicator.penStyle);
    }
}
