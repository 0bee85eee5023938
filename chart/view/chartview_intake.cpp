// How bars enter a chart view: the central intake and the page pushes, the
// merge by time key, the adjusted copies, the float shares and the trade
// markers.

#include "chartview.h"

#include "barmerge.h"
#include "chartindicatorcontroller.h"
#include "chartviewwindow.h"
#include "clock.h"
#include "crosshairinfowidget.h"
#include "drawingstore.h"
#include "historydates.h"
#include "kchartwidget.h"
#include "minutebars.h"
#include "netbars.h"
#include "prompts.h"
#include "stocktable.h"
#include "subchartwidget.h"
#include "trademarkers.h"
#include "xdxradjust.h"

#include <QReadLocker>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Where bar i of before is in after, which holds the same bars and others
// around them; a place past the last bar stays as far past it.
int sameBarAfterMerge(const KLineList &before, const KLineList &after, int i)
{
    if (i < 0)
        return i;
    if (i >= before.size())
        return i + after.size() - before.size();
    return lowerBoundTimeKey(after, before.at(i).timeKey);
}

} // namespace

const KLineList &ChartView::barsForAdjustType() const
{
    const int type = chart ? chart->currentAdjustType() : int(AdjustNone);
    if (type == AdjustForward && !forwardBars.isEmpty())
        return forwardBars;
    if (type == AdjustBackward && !backwardBars.isEmpty())
        return backwardBars;
    return rawBars;
}

void ChartView::feedPanes()
{
    // The cut only: an indicator over every loaded bar (the chips take their
    // price range from all the bars they get) would see past the cursor.
    const KLineList bars = cutBars();
    const QVector<double> shares = shareCounts.mid(0, bars.size());
    for (SubChartWidget *pane : qAsConst(subCharts)) {
        pane->setBars(bars);
        pane->setFloatSharesSeries(shares);
    }
    derivedCutKey = cursorKey();
    derivedCutCount = chart ? chart->barCount() : -1;
}

void ChartView::rederiveFromShownBars()
{
    rebuildTradeMarkers();
    if (indicatorController) {
        // Another adjust type shows other prices: its own stored analysis,
        // never the one priced on the type left.
        if (!loadCachedChanResult())
            indicatorController->clearChanApiResult();
        indicatorController->rebuildMainIndicators();
    }
    feedPanes();
    updateLatestDaily();
}

KLineList ChartView::daysOfShownFolds() const
{
    // A page folds its live week to year bars from days of its own; the
    // broker's and a history load's come from dailyBars.
    if (historyAnchor != 0 || pushedDays.isEmpty())
        return dailyBars;
    if (dailyBars.isEmpty())
        return pushedDays;
    return mergeBarsByKey(dailyBars, pushedDays);
}

void ChartView::setPushedDayBars(const KLineList &days)
{
    pushedDays = days;
}

void ChartView::adjustShownBars(int periodId)
{
    // Forward prices divide by the events up to the cursor's day only: a
    // replay has not seen a bonus that comes after it.
    const QVector<XdxrEvent> events = eventsInForce();
    adjustedEventCount = events.size();
    if (events.isEmpty()) {
        forwardBars = rawBars;
        backwardBars = rawBars;
    } else if (isAggregatedPeriod(periodId)) {
        // Adjusted weeks are folded from adjusted days: a week with an
        // ex-rights day inside has its earlier days moved, not the whole week.
        const KLineList days = daysOfShownFolds();
        forwardBars = adjustFoldedBarsForward(rawBars, days, periodId, events);
        backwardBars = adjustFoldedBarsBackward(rawBars, days, periodId, events);
    } else {
        forwardBars = adjustBarsForward(rawBars, events);
        backwardBars = adjustBarsBackward(rawBars, events);
    }
}

void ChartView::refreshAdjustedFolds()
{
    if (!isAggregatedPeriod(m_periodId) || isIndex || rawBars.isEmpty() || exRightsEvents.isEmpty()
        || exRightsCode != m_code)
        return;
    const KLineList forward = forwardBars;
    const KLineList backward = backwardBars;
    adjustShownBars(m_periodId);
    const auto samePrices = [](const KLineList &a, const KLineList &b) {
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                          [](const ChartShow::KLineData &x, const ChartShow::KLineData &y) {
                              return x.open == y.open && x.high == y.high && x.low == y.low && x.close == y.close;
                          });
    };
    if (samePrices(forward, forwardBars) && samePrices(backward, backwardBars))
        return;
    const bool wasApplying = applyingBars;
    applyingBars = true; // the chart's view signals are not the user's
    if (chart) {
        chart->setForwardAdjustedBars(forwardBars);
        chart->setBackwardAdjustedBars(backwardBars);
    }
    if (indicatorController)
        indicatorController->rebuildMainIndicators();
    feedPanes();
    applyingBars = wasApplying;
}

void ChartView::applyAdjustment(const QString &code, int periodId)
{
    // The limit-up marks go by the stock of these bars.
    if (indicatorController)
        indicatorController->setStock(code, m_name, isIndex);
    if (isIndex) {
        exRightsEvents.clear();
        exRightsCode.clear();
        forwardBars = rawBars;
        backwardBars = rawBars;
        adjustedEventCount = 0;
        shareIndex = -1;
        shownShares = 0;
        if (crosshairBox)
            crosshairBox->setFloatShares(0);
        rebuildShareCounts(false);
        return;
    }
    const int generation = rightsDataGeneration();
    if (code != exRightsCode || generation != exRightsGeneration) {
        exRightsEvents = loadEventsFromDB(code);
        exRightsCode = code;
        exRightsGeneration = generation;
    }
    rebuildShareCounts(false);
    adjustShownBars(periodId);
}

void ChartView::applyBars(const QString &code, int periodId, const KLineList &bars)
{
    // Broker answers wait for the page's realtime bars before they get here
    // (holdForRealtime); page pushes are held by their own intakes.
    const bool wasApplying = applyingBars;
    applyingBars = true;

    // Where the user is, to stay there.
    bool placeNoted = false;
    bool latestInView = true;
    int c0 = 0, v0 = 0, s0 = 0, b0 = 0;
    if (keepViewOnApply && chart && chart->barCount() > 0) {
        placeNoted = true;
        c0 = chart->barCount();
        v0 = chart->visibleCount();
        s0 = chart->startIndex();
        b0 = chart->rightBlankBars();
        latestInView = std::max(1, v0 - b0) + s0 - 1 >= c0 - 1;
    }

    // New bars hold their whole time, unless minutes are being folded in.
    if (!foldingMinutes)
        partialBars.clear();

    // A history load at a date shows nothing after it: its cursor goes to the
    // last bar complete at the date (at its minute, when it names one).
    ReplayMoment target;
    if (!targetDate.isEmpty()) {
        target.day = historyDateFromText(targetDate);
        target.minute = targetMinute;
    }
    const unsigned int targetKey = lastWholeDayKey(target);

    // Week to year bars: live answers come aggregated by the broker, anchored
    // ones as day bars, which are kept and folded here. Whatever road they
    // came by, they are kept in key order, one bar per key.
    KLineList shown = barsInKeyOrder(bars);
    if (isAggregatedPeriod(periodId)) {
        if (historyAnchor != 0) {
            dailyBars = targetKey != 0 ? daysShownAt(shown, periodId, targetKey) : shown;
            shown = aggregateBars(dailyBars, periodId);
        }
    } else {
        dailyBars.clear();
    }
    int targetIndex = -1;
    if (!targetDate.isEmpty() && chart) {
        targetIndex = lastBarAt(shown, periodId, target);
        // Every bar lies after the date: none of them may be shown.
        if (targetIndex < 0 && targetAsLimit) {
            shown.clear();
            dailyBars.clear();
        }
    }
    rawBars = shown;
    applyAdjustment(code, periodId);

    // The crosshair stays on its bar and price.
    bool keepCrosshair = false;
    int crossIndex = -1;
    double crossPrice = 0;
    if (chart && chart->isCrosshairEnabled() && chart->getCrosshairX() >= 0 && chart->getCrosshairY() >= 0) {
        crossIndex = chart->xToIndex(chart->getCrosshairX());
        crossPrice = chart->yToPrice(chart->getCrosshairY());
        keepCrosshair = crossIndex >= 0 && std::isfinite(crossPrice);
    }

    if (chart) {
        chart->setBars(rawBars);
        chart->setForwardAdjustedBars(forwardBars);
        chart->setBackwardAdjustedBars(backwardBars);
        chart->setExRightsEvents(exRightsEvents);
        if (dailyBandsOnNextApply) {
            chart->setDailyBandsVisible(periodId == PeriodDay);
            dailyBandsOnNextApply = false;
        }
        if (intradayBandOnNextApply) {
            chart->setIntradayBandVisible(true);
            intradayBandOnNextApply = false;
        }
        // Drawings only when the stock or period changed, not on every bar.
        loadDrawingsOfShownBars();
        retryUnreadIndicatorSetup();
        if (showLatestOnApply && historyAnchor == 0)
            chart->showLatest();
    }
    // Looked up over the bars now on the chart: an analysis is drawn only
    // where the cursor has reached its last bar.
    if (indicatorController && !loadCachedChanResult())
        indicatorController->clearChanApiResult();

    const int c = chart ? chart->barCount() : 0;
    if (placeNoted && c > 0) {
        int v = v0;
        if (v <= 0)
            v = rememberedVisibleCount >= 1 && rememberedVisibleCount <= c - 1 ? rememberedVisibleCount : c;
        // Every old bar was in view: the view grows back to the remembered width.
        if (c0 > 0 && v0 >= c0 && rememberedVisibleCount > v0)
            v = rememberedVisibleCount;
        v = std::max(1, std::min(v, c));
        const int added = std::max(0, c - c0);
        const int highest = std::max(0, std::max(0, b0) + c - v);
        int start = latestInView || (b0 > 0 && added > 0) ? s0 + added : s0;
        start = std::max(0, std::min(start, highest));
        chart->setViewState(start, v, b0);
    } else if (!placeNoted && rememberedVisibleCount > 0 && c > 0) {
        const int v = std::min(rememberedVisibleCount, c);
        chart->setViewRange(std::max(0, c - v), v);
    }

    if (keepCrosshair && c > 0) {
        const int i = std::max(0, std::min(c - 1, crossIndex));
        chart->setCrosshair(i, crossPrice, chart->indexToX(i), int(std::lround(chart->priceToY(crossPrice))));
    }

    // Live minutes of a day not in the history yet.
    if (realtimeRequestMode && historyAnchor == 0 && !futureMinutes.isEmpty() && !skipNextMinuteBatch) {
        const QString s = futureMinutes.last().date.trimmed();
        const QString e = rawBars.isEmpty() ? QString() : rawBars.constLast().date.trimmed();
        if (!s.isEmpty() && s != e) {
            const KLineList minutes = futureMinutes;
            appendingRealtime = true;
            appendFutureMinutes(m_code, minutes);
            appendingRealtime = false;
        }
    }

    suppressTradeMarkRebuild = false;
    rebuildTradeMarkers();
    if (indicatorController)
        indicatorController->rebuildMainIndicators();
    feedPanes();

    // The target date of a history load: the cursor goes to the last bar on
    // or before it (a day without trading stops at the day before), or the
    // user hears that no loaded bar reaches back to it. The box comes last,
    // with the view settled, since it runs an event loop of its own.
    QString notFoundText;
    if (!targetDate.isEmpty() && chart) {
        const bool found = targetIndex >= 0;
        if (found)
            chart->locateIndex(targetIndex, targetAsLimit, false);
        else if (targetAsLimit)
            chart->clearLimit(); // no cursor of an earlier load stays on an empty chart
        if (dateMessagePending && !found) {
            notFoundText = QStringLiteral("找不到该日期的历史数据（可能是非交易日或者停牌）。\n股票：%1\n日期：%2")
                               .arg(dateMessageSymbol.isEmpty() ? m_code : dateMessageSymbol,
                                    dateMessageDate.isEmpty() ? targetDate : dateMessageDate);
            replayAnchorActive = false;
            replayAnchorDate.clear();
        }
        targetDate.clear();
        targetMinute = -1;
        targetAsLimit = false;
        dateMessagePending = false;
        dateMessageDate.clear();
        dateMessageSymbol.clear();
    }
    // The cursor stands: what was derived before it moved is made again.
    followCursor();

    showLatestOnApply = false;
    keepViewOnApply = false;
    if (code == m_code && !bars.isEmpty())
        symbolChangePending = false;
    updateLatestDaily();
    applyingBars = wasApplying;
    if (!notFoundText.isEmpty())
        Prompts::instance().warning(this, QStringLiteral("提示"), notFoundText);
}

void ChartView::showMergedBars(const KLineList &bars)
{
    // The page's bars of the series shown (its live bars, or its history
    // again after a reconnect) leave a step back where the user stepped.
    const bool keepStep = keepsStepBack();
    historyAnchor = 0;
    replayAnchorActive = false;
    replayAnchorDate.clear();
    targetDate.clear();
    targetMinute = -1;
    targetAsLimit = false;
    dateMessagePending = false;
    dateMessageDate.clear();
    dateMessageSymbol.clear();
    showLatestOnApply = !keepStep;
    applyingBuffered = true;
    realtimeApplied = true;
    keepViewOnApply = true;
    waitingForRealtime = false;
    settleElapsed = false;
    if (settleTimer)
        settleTimer->stop();
    applyBars(m_code, m_periodId, bars);
    applyingBuffered = false;
    bufferedHistory.clear();
    bufferedRealtime.clear();
}

void ChartView::mergeBars(const KLineList &bars)
{
    if (m_code.isEmpty())
        return;
    if (realtimeWaitActive() && bufferedHistory.isEmpty()) {
        bufferedRealtime = bars;
        return;
    }
    const KLineList base = bufferedHistory.isEmpty() ? rawBars : bufferedHistory;
    KLineList result;
    const unsigned int baseLast = base.isEmpty() ? 0 : barDateKey(base.last());
    // Intraday every answer shares the shown day (the history asked again
    // after a reconnect brings the minutes missed meanwhile): merged by key.
    if (!isMinutePeriod(m_periodId) && !base.isEmpty() && !bars.isEmpty() && baseLast != 0
        && baseLast == barDateKey(bars.last()))
        result = base; // the same day again: what the view has stands
    else if (base.isEmpty())
        result = bars;
    else
        result = mergeBarsOfPeriod(m_periodId, base, bars);
    if (result.isEmpty())
        return;
    showMergedBars(result);
}

void ChartView::setHistoryBars(const KLineList &bars)
{
    if (m_code.isEmpty())
        return;
    if (realtimeWaitActive() && bufferedHistory.isEmpty()) {
        bufferedRealtime = bars;
        bufferedRealtimeIsHistory = true;
        return;
    }
    const KLineList base = useWjfRealtime ? bars : (bufferedHistory.isEmpty() ? rawBars : bufferedHistory);
    KLineList incoming = bars;
    if (waitingForRealtime && !bufferedHistory.isEmpty() && !incoming.isEmpty() && isMinutePeriod(m_periodId)) {
        // Only what the broker's history does not reach yet: intraday the
        // later minutes of its last day too.
        const qint64 k = bufferedHistory.last().timeKey;
        incoming.erase(std::remove_if(incoming.begin(), incoming.end(),
                                      [k](const ChartShow::KLineData &b) { return b.timeKey <= k; }),
                       incoming.end());
    } else if (waitingForRealtime && !bufferedHistory.isEmpty() && !incoming.isEmpty()) {
        // Only what the broker's history does not reach yet.
        const unsigned int k = barDateKey(bufferedHistory.last());
        if (k != 0) {
            incoming.erase(std::remove_if(incoming.begin(), incoming.end(),
                                          [k](const ChartShow::KLineData &b) {
                                              const unsigned int d = barDateKey(b);
                                              return d != 0 && d <= k;
                                          }),
                           incoming.end());
        }
    }
    const KLineList result = base.isEmpty() ? incoming : mergeBarsOfPeriod(m_periodId, base, incoming);
    if (result.isEmpty())
        return;
    showMergedBars(result);
    bufferedRealtimeIsHistory = false;
    emit realtimeVisualUpdated(m_viewId);
}

void ChartView::upsertBar(const ChartShow::KLineData &bar)
{
    if (m_code.isEmpty())
        return;
    if (realtimeWaitActive()) {
        // A tick is a page push like any other: it waits for the history,
        // or completes the wait when the history is there.
        if (bufferedHistory.isEmpty()) {
            upsertBarOfPeriod(m_periodId, bufferedRealtime, bar);
            return;
        }
        KLineList bars = bufferedHistory;
        upsertBarOfPeriod(m_periodId, bars, bar);
        showMergedBars(bars);
        emit realtimeVisualUpdated(m_viewId);
        return;
    }
    KLineList bars = rawBars;
    upsertBarOfPeriod(m_periodId, bars, bar);
    // A replay the user stepped to stays: the live bar waits past its cursor.
    showLatestOnApply = showLatestOnApply || !(chart && chart->isLimited());
    keepViewOnApply = true;
    applyBars(m_code, m_periodId, bars);
    emit realtimeVisualUpdated(m_viewId);
}

void ChartView::prependHistoryBars(const KLineList &bars)
{
    if (!loadMorePending)
        return;
    // A page folds its week to year bars itself, from the days it pushes.
    mergeOlderBars(m_code, m_periodId, bars, isAggregatedPeriod(m_periodId) && dailyBars.isEmpty());
}

void ChartView::mergeOlderBars(const QString &code, int periodId, const KLineList &bars, bool folded)
{
    loadMorePending = false;
    loadMoreToken = 0;
    if (bars.isEmpty()) {
        historyExhausted = true;
        return;
    }
    KLineList next;
    if (!isAggregatedPeriod(periodId) || folded) {
        next = rawBars;
        if (addNewKeys(next, bars) == 0) {
            historyExhausted = true;
            return;
        }
    } else {
        // Week to year pages arrive as day bars and are folded again.
        KLineList days = dailyBars;
        if (addNewKeys(days, bars) == 0) {
            historyExhausted = true;
            return;
        }
        dailyBars = days;
        next = aggregateBars(dailyBars, periodId);
    }

    const int c0 = rawBars.size();
    // The crosshair's last bar is the same bar with older ones in front of it.
    crosshairBarIndex = sameBarAfterMerge(rawBars, next, crosshairBarIndex);
    rawBars = next;
    applyAdjustment(code, periodId);
    if (chart) {
        int v = loadMoreVisibleCount > 0 ? loadMoreVisibleCount : chart->visibleCount();
        const int b = chart->rightBlankBars();
        const int crossX = chart->getCrosshairX();
        const int crossY = chart->getCrosshairY();
        const bool crossResting = chart->isCrosshairEnabled() && crosshairValid && crossX >= 0 && crossY >= 0;
        {
            const QSignalBlocker quiet(chart);
            chart->setBars(rawBars);
            chart->setForwardAdjustedBars(forwardBars);
            chart->setBackwardAdjustedBars(backwardBars);
            // The chart keeps a replay's end on its bar by itself: the day the
            // user stepped to, which may lie after the day the replay began.
            chart->setExRightsEvents(exRightsEvents);
        }
        suppressTradeMarkRebuild = false;
        rebuildTradeMarkers();
        if (indicatorController)
            indicatorController->rebuildMainIndicators();
        const int c = chart->barCount();
        const int added = std::max(0, c - c0);
        v = std::max(1, std::min(v, c));
        int start = 0;
        if (loadMoreVisibleCount >= c0) {
            // Every old bar was in view: the newest stay at the right edge.
            start = std::max(0, c - std::max(1, v - std::max(0, b)));
        } else {
            // The bar first in view keeps its place; the slots the view grew
            // by fill with the new history.
            start = std::max(0, added - std::max(0, loadMoreExtra));
            v = std::max(1, std::min(v, std::max(0, b) + c - start));
        }
        chart->setViewState(start, v, b);
        if (crossResting && !chart->isCrosshairEnabled()) {
            // Should the new bars have switched it off, it stays where the
            // user left it, on the bar now under it.
            const int i = std::max(0, std::min(c - 1, chart->xToIndex(crossX)));
            chart->setCrosshair(i, chart->yToPrice(crossY), crossX, crossY);
        }
    }
    feedPanes();
    followCursor();
    updateLatestDaily();
}

void ChartView::showBarsNow(const QString &code, int periodId, const KLineList &bars)
{
    if (!foldingMinutes)
        partialBars.clear();
    rawBars = barsInKeyOrder(bars);
    applyAdjustment(code, periodId);
    if (chart) {
        chart->setBars(rawBars);
        chart->setForwardAdjustedBars(forwardBars);
        chart->setBackwardAdjustedBars(backwardBars);
        chart->setExRightsEvents(exRightsEvents);
        if (periodJustChanged) {
            chart->scrollToEnd();
            periodJustChanged = false;
        }
        if (dailyBandsOnNextApply) {
            chart->setDailyBandsVisible(periodId == PeriodDay);
            dailyBandsOnNextApply = false;
        }
        if (intradayBandOnNextApply) {
            chart->setIntradayBandVisible(true);
            intradayBandOnNextApply = false;
        }
        loadDrawingsOfShownBars();
    }
    suppressTradeMarkRebuild = false;
    rebuildTradeMarkers();
    if (indicatorController) {
        if (!loadCachedChanResult())
            indicatorController->clearChanApiResult();
        indicatorController->rebuildMainIndicators();
    }
    feedPanes();
    followCursor();
    showInfoForNoCrosshair();
}

void ChartView::rebuildShareCounts(bool panesToo)
{
    // Every road hands its counts on, none or zeros too: the controller and
    // the panes match them to bars by place, so a count left over from the
    // stock shown before would land on this one's bars.
    shareCounts.clear();
    if (!m_code.isEmpty()) {
        if (rawBars.isEmpty() || isIndex) {
            shareCounts = QVector<double>(rawBars.size(), 0.0);
        } else {
            shareCounts = shareCountsForBars(rawBars, loadShareEventsFromDB(m_code));
            if (shareIndex >= 0 && crosshairBox) {
                shownShares = shareIndex < cutSize() ? shareCounts.value(shareIndex) : 0.0;
                crosshairBox->setFloatShares(shownShares);
            }
        }
    }
    if (indicatorController)
        indicatorController->setShareCounts(shareCounts.toList());
    if (panesToo) {
        const QVector<double> shares = shareCounts.mid(0, cutSize());
        for (SubChartWidget *pane : qAsConst(subCharts))
            pane->setFloatSharesSeries(shares);
    }
}

void ChartView::rebuildTradeMarkers()
{
    if (!chart)
        return;
    // No marks on bars the chart still shows of a stock or period it left.
    if (tradeMarks.isEmpty() || !isValidPeriod(m_periodId) || chart->barCount() == 0 || cutSize() == 0) {
        chart->clearTradeMarkers();
        return;
    }
    // A trade after the moment the shown bars are complete at is the
    // replay's future, even on the cursor's own bar (a day shown up to 09:40
    // has not seen the trade of 14:00).
    const ReplayMoment moment = shownMoment();
    QVector<TradeMark> seen;
    seen.reserve(tradeMarks.size());
    for (const TradeMark &mark : qAsConst(tradeMarks)) {
        const QDateTime at = Clock::fromSecs(mark.time);
        const bool after = moment.isValid() && at.isValid()
                           && (at.date() > moment.day
                               || (at.date() == moment.day && !moment.holdsWholeDay()
                                   && at.time().hour() * 60 + at.time().minute() > moment.minute));
        if (!after)
            seen.append(mark);
    }
    chart->setTradeMarkers(tradeMarkersForBars(seen, m_periodId, chart->shownBarList()));
}

void ChartView::patchIndexVolume(const QString &indexCode, KLineList &bars)
{
    if (bars.isEmpty())
        return;
    const QString code = indexCode.trimmed().toUpper();
    if (code.isEmpty())
        return;
    QReadLocker lock(&stockTableLock);
    const auto it = indexMap.find(code);
    // A new day's volume is unknown (0) until its first quote: the bar keeps
    // its own rather than take none.
    if (it != indexMap.end() && it->second.enter_time > 0)
        bars.last().volume = it->second.enter_time;
}

void ChartView::notePartialFolds(const KLineList &minutes, const KLineList &folded)
{
    const PartialBars partial = partialFoldsOf(minutes, m_periodId);
    for (const ChartShow::KLineData &bar : folded) {
        const auto held = partial.constFind(bar.timeKey);
        if (held != partial.constEnd())
            partialBars.insert(bar.timeKey, *held);
        else
            partialBars.remove(bar.timeKey);
    }
}

KLineList ChartView::minutesInPeriod(const KLineList &minutes) const
{
    if (m_periodId == PeriodM1)
        return minutes;
    if (isMinutePeriod(m_periodId))
        return aggregateMinuteBars(minutes, minutesOfPeriod(m_periodId));
    return dailyBarsFromMinutes(minutes);
}

void ChartView::appendFutureMinutes(const QString &symbol, const KLineList &minutes)
{
    futureRequestPending = false;
    const bool live = appendingRealtime;
    if (symbol.isEmpty() || minutes.isEmpty() || (!m_code.isEmpty() && m_code != symbol) || !chart)
        return;

    KLineList converted = minutesInPeriod(minutes);
    if (m_periodId >= PeriodDay && isIndex && historyAnchor == 0)
        patchIndexVolume(indexSymbol(), converted);
    if (converted.isEmpty())
        return;

    KLineList result;
    if (isAggregatedPeriod(m_periodId)) {
        if (dailyBars.isEmpty())
            return;
        dailyBars = mergeBarsByKey(dailyBars, converted);
        result = aggregateBars(dailyBars, m_periodId);
    } else {
        result = mergeBarsByKey(rawBars, converted);
    }
    if (result.isEmpty())
        return;

    // What the view hands on as its moment is where these minutes stop.
    notePartialFolds(minutes, converted);
    foldingMinutes = true;
    if (live && historyAnchor == 0) {
        const bool keepStep = keepsStepBack();
        showBarsNow(m_code, m_periodId, result);
        // A live view the user stepped back stays where it was stepped.
        if (chart && !keepStep)
            chart->showLatest();
        if (!keepStep)
            followCursor();
        symbolChangePending = false;
    } else {
        // Replay: every loaded bar, the new ones included, is shown. A week to
        // year history view gets its days to fold, never the folded bars,
        // which it would keep as its days.
        chart->clearLimit();
        keepViewOnApply = true;
        applyBars(symbol, m_periodId, isAggregatedPeriod(m_periodId) && historyAnchor != 0 ? dailyBars : result);
        replayAnchorActive = false;
        replayAnchorDate.clear();
    }
    foldingMinutes = false;
    updateLatestDaily();
    emit futureMinutesAppended(m_viewId, symbol, minutes);
}
