// How a chart view asks the bar broker for bars and matches the answers to
// its requests: the main load, the day bars beside a week to year load, the
// older pages for the left edge, the realtime wait that holds the broker's
// history back until the page's live bars can join it, and the provisional
// bars of the training room.

#include "chartview.h"

#include "barmerge.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "minutebars.h"
#include "netbars.h"

#include <QApplication>
#include <QDate>
#include <QTimer>

#include <algorithm>

namespace {

// Bars asked for per load: about ten years for week to year views.
int requestCountForPeriod(int periodId)
{
    if (periodId == PeriodWeek)
        return 2100;
    if (periodId >= PeriodMonth && periodId <= PeriodYear)
        return 3000;
    return 420;
}

} // namespace

void ChartView::connectMarketData()
{
    if (!marketData) {
        // The broker was started afresh (tests): attach to the new one.
        marketData = MarketDataCenter::instance(qApp);
        marketDataConnected = false;
    }
    if (marketDataConnected || !marketData)
        return;
    connect(marketData, &MarketDataCenter::barsReady, this, &ChartView::onBarsReady);
    connect(marketData, &MarketDataCenter::barsFailed, this, &ChartView::onMarketBarsFailed);
    marketDataConnected = true;
}

void ChartView::setRealtimeWaitTimes(int settleMs, int provisionalMs)
{
    settleTimer->setInterval(std::max(1, settleMs));
    waitTimer->setInterval(std::max(1, provisionalMs));
}

// --- Requests ----------------------------------------------------------------------

void ChartView::requestBars(int anchor)
{
    connectMarketData();
    if (m_code.isEmpty() || !marketData)
        return;
    if (realtimeRequestMode && !loadMorePending)
        anchor = 0;
    const auto inFlight = requestedAnchors.constFind(m_periodId);
    if (inFlight != requestedAnchors.constEnd() && *inFlight == anchor)
        return;

    historyAnchor = anchor;
    const short cmd = isIndex ? 54 : 51;
    const int count = requestCountForPeriod(m_periodId);
    const quint64 token = marketData->requestBars(consumerId, m_code, serverPeriodCode(m_periodId), count,
                                                  uint(anchor), m_periodId, cmd);
    lastToken = token;
    pendingTokens[m_periodId] = token;
    // A code the broker refuses gets no answer; nothing may wait for one.
    if (token != 0)
        requestedAnchors[m_periodId] = anchor;

    // A live week to year view keeps the day bars beside its own.
    if (isAggregatedPeriod(m_periodId) && anchor == 0 && dailyBars.size() < count) {
        const auto daily = requestedAnchors.constFind(DailySideRequest);
        if (daily == requestedAnchors.constEnd() || *daily != 0) {
            const quint64 side = marketData->requestBars(consumerId, m_code, serverPeriodCode(PeriodDay), count, 0,
                                                         DailySideRequest, cmd);
            pendingTokens[DailySideRequest] = side;
            if (side != 0)
                requestedAnchors[DailySideRequest] = 0;
        }
    }
}

void ChartView::requestOlderBars(int extra, int visibleCount)
{
    if (historyExhausted || loadMorePending || !chart || m_code.isEmpty() || rawBars.isEmpty()
        || m_periodId > PeriodYear)
        return;
    int anchor = int(barDateKey(rawBars.constFirst()));
    if (isAggregatedPeriod(m_periodId)) {
        // Week to year pages are asked as day bars ending the day before the
        // first day held: the broker's, or those a page folds its weeks from.
        const bool fromPage = realtimeRequestMode && realtimeFollow && useWjfRealtime;
        const KLineList &days = dailyBars.isEmpty() && fromPage ? pushedDays : dailyBars;
        if (days.isEmpty())
            return;
        const QString first = days.first().date;
        const QDate day = QDate::fromString(first, QStringLiteral("yyyy-MM-dd"));
        if (day.isValid()) {
            const QDate before = day.addDays(-1);
            anchor = before.year() * 10000 + before.month() * 100 + before.day();
        } else {
            anchor = int(dateKeyFromText(first));
        }
    }
    if (anchor == 0 || anchor == lastLoadMoreKey)
        return;

    lastLoadMoreKey = anchor;
    loadMorePending = true;
    loadMoreExtra = std::max(0, extra);
    loadMoreVisibleCount = visibleCount;

    if (realtimeRequestMode && realtimeFollow && useWjfRealtime) {
        emit wjfLoadMoreRequested(m_viewId);
        return;
    }
    // A request of its own: the main request, historyAnchor and with it the
    // live mode stay as they are. Anchored answers come as day bars for
    // every period, which is what the week to year merge folds.
    connectMarketData();
    const quint64 token = marketData ? marketData->requestBars(consumerId, m_code, serverPeriodCode(m_periodId),
                                                               requestCountForPeriod(m_periodId), uint(anchor),
                                                               m_periodId, isIndex ? 54 : 51)
                                     : 0;
    loadMoreToken = token;
    if (token == 0)
        loadMorePending = false;
}

void ChartView::cancelLoadMore()
{
    loadMorePending = false;
    loadMoreToken = 0;
    lastLoadMoreKey = 0;
}

bool ChartView::awaitsBars() const
{
    return !requestedAnchors.isEmpty() || loadMorePending || futureRequestPending
           || (realtimeWaitActive() && !settleElapsed);
}

// --- Answers -----------------------------------------------------------------------

void ChartView::onBarsReady(const QString &consumer, qulonglong token, const QString &symbol, int requestNum,
                            int count, const KLineList &received)
{
    Q_UNUSED(count)
    if (consumer != consumerId || token == 0)
        return;
    // The server's order is not to be trusted: every use below (the main
    // bars, the days kept for folding, older bars, future minutes) takes
    // them as the view keeps its own.
    const KLineList bars = barsInKeyOrder(received);
    if (loadMorePending && token == loadMoreToken) {
        // The main request's bookkeeping is not this answer's.
        mergeOlderBars(symbol, m_periodId, bars);
        return;
    }
    if (token != pendingTokens.value(requestNum))
        return;
    requestedAnchors.remove(requestNum);

    if (requestNum == FutureMinutesRequest) {
        appendFutureMinutes(symbol, bars);
        return;
    }
    if (requestNum == DailySideRequest && isAggregatedPeriod(m_periodId)) {
        dailyBars = bars;
        finishProvisionalBars();
        // The week bars of the same reply came first: their adjusted copies
        // can be folded from adjusted days only now.
        refreshAdjustedFolds();
        return;
    }
    if (requestNum != m_periodId)
        return;
    // The page's realtime bars already stand.
    if (realtimeRequestMode && realtimeFollow && historyAnchor == 0 && realtimeApplied)
        return;
    if (holdForRealtime(bars))
        return;
    applyBars(symbol, requestNum, bars);
}

void ChartView::onMarketBarsFailed(const QString &consumer, qulonglong token, const QString &message)
{
    if (consumer != consumerId || token == 0)
        return;
    if (loadMorePending && token == loadMoreToken) {
        loadMorePending = false;
        loadMoreToken = 0;
        // The same page may be asked for again.
        lastLoadMoreKey = 0;
        if (chart)
            chart->setNoticeText(message);
        return;
    }
    int requestNum = -1;
    for (auto it = pendingTokens.constBegin(); it != pendingTokens.constEnd(); ++it) {
        if (it.value() == token) {
            requestNum = it.key();
            break;
        }
    }
    if (requestNum < 0)
        return;
    // The next reload may ask again. The token stays: after a time-out the
    // broker retries and its answer still counts.
    requestedAnchors.remove(requestNum);

    if (requestNum == FutureMinutesRequest) {
        futureRequestPending = false;
    } else if (requestNum == m_periodId) {
        // Nothing to wait for any more: the page's bars, held or to come,
        // stand alone.
        if (realtimeWaitActive()) {
            waitingForRealtime = false;
            settleElapsed = false;
            settleTimer->stop();
            const KLineList pushed = bufferedRealtime;
            if (!pushed.isEmpty() && bufferedRealtimeIsHistory)
                setHistoryBars(pushed);
            else if (!pushed.isEmpty())
                mergeBars(pushed);
        }
        onBarsFailed(consumer, token, message);
    } else if (requestNum != DailySideRequest) {
        return; // a period the view has left
    }
    if (chart)
        chart->setNoticeText(message);
}

// --- Load-more ---------------------------------------------------------------------

void ChartView::checkLoadMore(int start, int count)
{
    if (applyingBars)
        return;
    if (skipNextViewChange) {
        skipNextViewChange = false;
        return;
    }
    const int previous = lastViewCount;
    lastViewStart = start;
    lastViewCount = count;
    if (historyExhausted || loadMorePending || !chart || start != 0 || m_code.isEmpty() || rawBars.isEmpty()
        || m_periodId > PeriodYear || barDateKey(rawBars.constFirst()) == 0)
        return;
    if (previous >= 0 && count > previous) {
        // The user widened the view at the left edge.
        requestOlderBars(count - previous, count);
        return;
    }
    if (wheelActive && wheelZoomOut)
        requestOlderBars(previous < 0 ? 30 : std::max(0, count - previous), count);
}

// --- Realtime wait -----------------------------------------------------------------

bool ChartView::realtimeTimersRunning() const
{
    return settleTimer->isActive() || waitTimer->isActive();
}

bool ChartView::realtimeWaitActive() const
{
    return waitingForRealtime && realtimeRequestMode && realtimeFollow && historyAnchor == 0 && !applyingBuffered;
}

void ChartView::restartRealtimeWait()
{
    bufferedHistory.clear();
    bufferedRealtime.clear();
    applyingBuffered = false;
    realtimeApplied = false;
    bufferedRealtimeIsHistory = false;
    settleElapsed = false;
    if (realtimeRequestMode && realtimeFollow && !useWjfRealtime) {
        waitingForRealtime = true;
        settleTimer->stop();
        settleTimer->start();
    } else {
        waitingForRealtime = false;
        settleTimer->stop();
    }
}

bool ChartView::holdForRealtime(const KLineList &bars)
{
    if (!realtimeWaitActive())
        return false;
    bufferedHistory = bars;
    if (!bufferedRealtime.isEmpty()) {
        // The page was first: its bars join the history now. With no
        // history they stand alone.
        if (bars.isEmpty())
            waitingForRealtime = false;
        const KLineList pushed = bufferedRealtime;
        if (bufferedRealtimeIsHistory)
            setHistoryBars(pushed);
        else
            mergeBars(pushed);
        return true;
    }
    // An empty answer, or one past the settle time: nothing more to wait for.
    if (bars.isEmpty() || settleElapsed)
        showBufferedHistory();
    return true;
}

void ChartView::showBufferedHistory()
{
    const KLineList history = bufferedHistory;
    waitingForRealtime = false;
    settleElapsed = false;
    applyingBuffered = true;
    realtimeApplied = false;
    showLatestOnApply = true;
    applyBars(m_code, m_periodId, history);
    applyingBuffered = false;
    bufferedHistory.clear();
    bufferedRealtime.clear();
    bufferedRealtimeIsHistory = false;
    emit realtimeVisualUpdated(m_viewId);
}

void ChartView::onSettleTimeout()
{
    if (!waitingForRealtime)
        return;
    if (bufferedHistory.isEmpty()) {
        // The broker is late: its answer is shown when it comes.
        settleElapsed = true;
        return;
    }
    showBufferedHistory();
}

void ChartView::endRealtimeWait()
{
    // The live mode ended mid-wait: no page bars will join the history any
    // more. An answer held back for them stands now; one still to come is
    // shown as it comes.
    if (!waitingForRealtime)
        return;
    settleTimer->stop();
    if (!bufferedHistory.isEmpty()) {
        showBufferedHistory();
        return;
    }
    waitingForRealtime = false;
    settleElapsed = false;
    bufferedRealtime.clear();
    bufferedRealtimeIsHistory = false;
}

void ChartView::finishHistoryLoad()
{
    settleTimer->stop();
    if (!bufferedHistory.isEmpty()) {
        if (waitingForRealtime)
            showBufferedHistory();
        return;
    }
    waitingForRealtime = false;
    settleElapsed = false;
    realtimeApplied = false;
    bufferedRealtime.clear();
    bufferedRealtimeIsHistory = false;
}

// --- Provisional bars --------------------------------------------------------------

void ChartView::showProvisionalBars(const KLineList &bars)
{
    if (bars.isEmpty() || m_code.isEmpty())
        return;
    futureMinutes = bars;
    awaitingProvisional = true;
    skipNextMinuteBatch = false;
    provisionalBase = rawBars;
    provisionalMinutes = bars;
    waitTimer->start();
}

void ChartView::finishProvisionalBars()
{
    if (!awaitingProvisional || !realtimeRequestMode || historyAnchor != 0)
        return;
    const bool aggregated = isAggregatedPeriod(m_periodId);
    if (aggregated && dailyBars.isEmpty())
        return;
    KLineList converted = minutesInPeriod(provisionalMinutes);
    if (isIndex && historyAnchor == 0)
        patchIndexVolume(indexSymbol(), converted);
    if (converted.isEmpty())
        return;
    KLineList bars;
    if (aggregated) {
        dailyBars = mergeBarsByKey(dailyBars, converted);
        bars = aggregateBars(dailyBars, m_periodId);
    } else {
        bars = mergeBarsByKey(provisionalBase, converted);
    }
    if (bars.isEmpty())
        return;

    notePartialFolds(provisionalMinutes, converted);
    foldingMinutes = true;
    showBarsNow(m_code, m_periodId, bars);
    foldingMinutes = false;
    if (chart) {
        chart->showLatest();
        chart->setNoticeText(QString());
    }
    followCursor();
    showLatestOnApply = false;
    symbolChangePending = false;
    updateLatestDaily();
    awaitingProvisional = false;
    skipNextMinuteBatch = false;
    provisionalBase.clear();
    provisionalMinutes.clear();
    waitTimer->stop();
}

void ChartView::onWaitTimeout()
{
    if (!awaitingProvisional || !realtimeRequestMode || historyAnchor != 0)
        return;
    const KLineList base = provisionalBase;
    showBarsNow(m_code, m_periodId, base);
    if (chart) {
        chart->showLatest();
        chart->setNoticeText(QString());
    }
    followCursor();
    showLatestOnApply = false;
    symbolChangePending = false;
    updateLatestDaily();
    awaitingProvisional = false;
    // The history that comes later does not merge these minutes again.
    skipNextMinuteBatch = true;
    provisionalBase.clear();
    provisionalMinutes.clear();
    waitTimer->stop();
}

void ChartView::cancelProvisionalWait()
{
    awaitingProvisional = false;
    skipNextMinuteBatch = false;
    provisionalBase.clear();
    provisionalMinutes.clear();
    if (waitTimer)
        waitTimer->stop();
}
