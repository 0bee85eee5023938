// The setters and accessors the pages drive a chart view with. None of them
// requests bars: the pages reload afterwards.

#include "chartview.h"

#include "chartindicatorcontroller.h"
#include "crosshairinfowidget.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "subchartwidget.h"
#include "timeaxiswidget.h"

#include <QTimer>

#include <algorithm>

namespace {

struct IndexName
{
    const char *name;
    const char *code;
};

// The indexes a view shows as such, by display name.
constexpr IndexName IndexNames[] = {
    {"上证指数", "SH999999"}, {"深圳成指", "SZ399001"}, {"科创50", "SH000688"}, {"创业板指", "SZ399006"},
    {"中证500", "SH399905"},  {"沪深300", "SH399300"},  {"中证1000", "SH000852"},
};

QString indexCodeOf(const QString &name)
{
    for (const IndexName &entry : IndexNames) {
        if (name == QString::fromUtf8(entry.name))
            return QString::fromLatin1(entry.code);
    }
    return QString();
}

// Only the digits count; 1..5 of them are padded to six. A code without
// digits stays as it is.
QString normalisedCode(const QString &code)
{
    QString digits;
    for (const QChar c : code) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.isEmpty())
        return code;
    if (digits.size() < 6)
        digits = QString(6 - digits.size(), QLatin1Char('0')) + digits;
    return digits;
}

bool hasIntradayBand(int periodId)
{
    return periodId == PeriodM15 || periodId == PeriodM60;
}

} // namespace

void ChartView::setSymbol(const QString &code, const QString &name)
{
    // 1. Remember how many bars the user had in view.
    if (chart && chart->barCount() > 0) {
        int v = chart->visibleCount();
        if (v >= chart->barCount() && rememberedVisibleCount > v)
            v = rememberedVisibleCount;
        rememberedVisibleCount = std::max(minVisibleCount, std::min(v, 420));
    }

    const QString normalised = normalisedCode(code);
    // An instrument is its digits and whether it is an index: 000001 is both
    // 上证指数 and 平安银行.
    const bool index = !indexCodeOf(name).isEmpty();
    const bool newInstrument = normalised != m_code || index != isIndex;
    if (newInstrument) {
        // A new instrument: nothing of the old one may be merged into its bars.
        symbolChangePending = true;
        suppressTradeMarkRebuild = true;
        indicatorBarCount = -1;
        tradeMarkBarCount = -1;
        if (indicatorController) {
            indicatorController->clearChanApiResult();
            indicatorController->rebuildMainIndicators();
        }
        tradeMarks.clear();
        if (chart)
            chart->clearTradeMarkers();
        rawBars.clear();
        forwardBars.clear();
        backwardBars.clear();
        exRightsEvents.clear();
        exRightsCode.clear();
        bufferedHistory.clear();
        bufferedRealtime.clear();
        waitingForRealtime = false;
        applyingBuffered = false;
        realtimeApplied = false;
        bufferedRealtimeIsHistory = false;
        keepViewOnApply = false;
        periodJustChanged = true;
        settleTimer->stop();
        // The new stock's bars open at its latest, whatever step the old
        // one's chart stands on.
        showLatestOnApply = true;
    }

    cancelProvisionalWait();
    if (chart)
        chart->setNoticeText(QString());

    m_code = normalised;
    m_name = name;
    if (chart) {
        chart->setWatermarkStyle(watermarkStyle());
        chart->setWatermarkText(m_code, m_name);
    }
    isIndex = index;
    applyIndexModes(true);

    // The summary names the stock: told again, under the name now given.
    resetLatestDaily();
    if (newInstrument) {
        // Per-stock state. Answers to come were asked for the bars that
        // went: none may wait. The same stock again keeps its bars, the
        // history they end at and the answers asked for them, a jump on
        // its way among them.
        lastViewStart = -1;
        lastViewCount = -1;
        historyAnchor = 0;
        lastToken = 0;
        pendingTokens.clear();
        requestedAnchors.clear();
        dropMootRequests();
        partialBars.clear();
        dailyBars.clear();
        pushedDays.clear();
        futureMinutes.clear();
        shareCounts.clear();
        shareIndex = -1;
        shownShares = 0;
        if (crosshairBox)
            crosshairBox->setFloatShares(0);
    }

    if (infoBar) {
        infoBar->setStock(m_code, m_name);
        infoBar->setPeriodId(m_periodId);
        infoBar->setIndexMode(isIndex);
    }
    if (timeAxis)
        timeAxis->setPeriodId(m_periodId);
    showInfoForNoCrosshair();
}

void ChartView::setPeriod(int periodId)
{
    if (periodId == m_periodId)
        return;
    const int old = m_periodId;
    m_periodId = periodId;
    if (indicatorController)
        indicatorController->setPeriodId(periodId);
    periodJustChanged = true;
    // Bars of the old period must never be merged with, or shown as, bars
    // of the new one.
    rawBars.clear();
    forwardBars.clear();
    backwardBars.clear();
    bufferedHistory.clear();
    bufferedRealtime.clear();
    pushedDays.clear();
    partialBars.clear();
    // The bars of the old period asked for go with it, every answer and
    // every wait for one; the new period's bars open at their latest.
    pendingTokens.clear();
    requestedAnchors.clear();
    dropMootRequests();
    showLatestOnApply = true;

    if (chart) {
        // The day view shows its bands again when its bars arrive.
        chart->setDailyBandsVisible(false);
        dailyBandsOnNextApply = periodId == PeriodDay;
        const bool bandBefore = hasIntradayBand(old);
        const bool bandNow = hasIntradayBand(periodId);
        chart->setIntradayBandVisible(bandBefore && bandNow);
        intradayBandOnNextApply = bandNow && !bandBefore;
        chart->setProperty("xPeriodId", periodId);
    }
    // The daily-index mode follows too, so an index view switched from the
    // day to a minute period does not keep it.
    applyIndexModes(true);

    resetLatestDaily();
    lastViewStart = -1;
    lastViewCount = -1;

    if (infoBar) {
        infoBar->setStock(m_code, m_name);
        infoBar->setPeriodId(m_periodId);
        infoBar->setIndexMode(isIndex);
    }
    if (timeAxis)
        timeAxis->setPeriodId(m_periodId);
    showInfoForNoCrosshair();
    updateLatestDaily();
    emit periodChanged(m_viewId, Period(m_periodId));
}

void ChartView::switchPeriod(int periodId)
{
    setPeriod(periodId);
}

void ChartView::setPanesHoldLabels(bool on)
{
    panesHoldLabels = on;
    for (SubChartWidget *pane : subCharts)
        pane->setHoldsLabels(on);
}

void ChartView::setTheme(int theme, const QColor &background)
{
    themeMode = theme;
    backgroundColor = background;
    applySplitterStyle();
    applyTemplateBarTheme();
    if (chart) {
        chart->setThemeMode(themeMode);
        chart->setBackgroundColor(backgroundColor);
    }
    for (SubChartWidget *pane : subCharts) {
        pane->setThemeMode(themeMode);
        pane->setBackgroundColor(backgroundColor);
    }
    if (infoBar) {
        infoBar->setThemeMode(themeMode);
        infoBar->setBackgroundColor(backgroundColor);
        // The accent of the skin now in use, not of the one the stock came in.
        if (!isIndex)
            infoBar->setConceptColor(conceptInk());
    }
    if (timeAxis) {
        timeAxis->setThemeMode(themeMode);
        timeAxis->setBackgroundColor(backgroundColor);
    }
    if (crosshairBox)
        crosshairBox->setThemeMode(themeMode, backgroundColor);
    update();
}

void ChartView::setRealtimeRequestMode(bool on)
{
    realtimeRequestMode = on;
    if (chart)
        chart->setProperty("xRealtimeRequestMode", on);
    if (!on) {
        cancelProvisionalWait();
        endRealtimeWait();
    }
}

void ChartView::setRealtimeFollow(bool on)
{
    realtimeFollow = on;
}

void ChartView::setUseWjfRealtime(bool on)
{
    useWjfRealtime = on;
}

void ChartView::setMinVisibleCount(int n)
{
    minVisibleCount = n;
}

void ChartView::setInitialVisibleCount(int n)
{
    rememberedVisibleCount = n;
}

int ChartView::setVisibleCount(int n)
{
    if (n <= 0)
        return 0;
    rememberedVisibleCount = n;
    const int total = chart ? chart->barCount() : 0;
    if (total <= 0)
        return 0;
    const int v = std::min(n, total);
    chart->setViewRange(std::max(0, total - v), v);
    return v;
}

int ChartView::visibleCount() const
{
    return chart ? chart->visibleCount() : 0;
}

int ChartView::barCount() const
{
    return chart ? chart->barCount() : 0;
}

void ChartView::setShowPeriodLabel(bool on)
{
    // The information bar always names the period; what it can switch is
    // the line along its top edge.
    if (infoBar)
        infoBar->setTopBorderVisible(on);
}

void ChartView::setLabaLineEnabled(bool on)
{
    if (!chart)
        return;
    chart->setDailyBandsVisible(m_periodId == PeriodDay);
    chart->setBandsEnabled(on);
}

void ChartView::setWatermarkEnabled(bool on)
{
    if (chart)
        chart->setWatermarkEnabled(on);
}

void ChartView::setTradeRecords(const QVector<TradeMark> &marks)
{
    tradeMarks = marks;
    if (!suppressTradeMarkRebuild)
        rebuildTradeMarkers();
}

void ChartView::applyCandleColors(const KLineColorScheme &scheme)
{
    upColor = scheme.upColor;
    downColor = scheme.downColor;
    upFill = scheme.upFill ? 1 : 0;
    upFillColor = scheme.upFillColor;
    if (chart)
        chart->setCandleColors(upColor, downColor, upFill != 0, upFillColor);
    for (SubChartWidget *pane : subCharts)
        pane->setCandleColors(upColor, downColor, upFill, upFillColor);
    update();
}

QString ChartView::indexSymbol() const
{
    return isIndex ? indexCodeOf(m_name) : QString();
}

QString ChartView::storeCode() const
{
    // A stock keeps the plain code its rows were always stored under.
    return isIndex ? indexSymbol() : m_code;
}

bool ChartView::isShowingLatest() const
{
    if (replayAnchorActive || historyAnchor != 0)
        return false;
    if (!chart || chart->barCount() == 0)
        return true;
    // A replay limit hides the bars after it: those are the latest.
    if (chart->isLimited())
        return false;
    const int lastInView =
        std::max(1, chart->visibleCount() - chart->rightBlankBars()) + chart->startIndex() - 1;
    return lastInView >= chart->barCount() - 1;
}

void ChartView::setMarketServer(const QString &host, int port)
{
    MarketDataCenter::instance()->setServer(host, port);
}
