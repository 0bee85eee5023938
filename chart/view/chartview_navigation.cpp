// History at a date and the replay cursor the training room steps, the
// summary of the cursor bar, the failures of a main bar request, and the
// trade lines a one-minute chart gathers for the tactic pools.

#include "chartview.h"

#include "barmerge.h"
#include "chartindicatorcontroller.h"
#include "globals.h"
#include "historydates.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "minutebars.h"
#include "prompts.h"
#include "timeaxiswidget.h"
#include "traderecords.h"
#include "xdxradjust.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A step runs past the loaded history: at most this many minutes are asked
// for at once.
constexpr int MaxFutureMinutes = 20;

const QString BadDateText = QStringLiteral("日期格式不正确，请使用 YYYY-MM-DD 或 YYYYMMDD。");

// The broker reports a request it is still waiting for as "timed out: ..."
// and answers its retry under the same token.
bool isInFlightTimeout(const QString &message)
{
    return message.startsWith(QLatin1String("timed out"));
}

bool differs(double stored, double now)
{
    return std::fabs(stored - now) > 1e-7;
}

} // namespace

// --- History at a date -------------------------------------------------------------

void ChartView::jumpToDate(const QString &dateText)
{
    // A realtime page always follows the latest bars.
    if (realtimeRequestMode) {
        backToLatest();
        return;
    }
    if (m_code.isEmpty()) {
        Prompts::instance().warning(this, tr("提示"), QStringLiteral("请先设置股票代码，再按日期查看历史数据。"));
        return;
    }
    const ReplayMoment moment = replayMomentFromText(dateText);
    const QDate date = moment.day;
    const int key = date.isValid() ? date.year() * 10000 + date.month() * 100 + date.day() : 0;
    if (key <= 0) {
        Prompts::instance().warning(this, tr("提示"), BadDateText);
        return;
    }
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    dropMootRequests();
    targetDate = day;
    targetMinute = moment.holdsWholeDay() ? -1 : moment.minute;
    targetAsLimit = true;
    replayAnchorDate = day;
    replayAnchorActive = true;
    dateMessagePending = true;
    dateMessageDate = day;
    dateMessageSymbol = m_code;
    requestBars(key);
}

void ChartView::backToLatest()
{
    targetDate.clear();
    targetMinute = -1;
    targetAsLimit = false;
    replayAnchorDate.clear();
    replayAnchorActive = false;
    dateMessagePending = false;
    dateMessageDate.clear();
    dateMessageSymbol.clear();
    showLatestOnApply = true;
    dropMootRequests();

    // The broker's latest index bars carry a volume patched from the quotes
    // of their time; the next ones must come from the server, and so must
    // the day bars a week to year view asks for beside its own.
    connectMarketData();
    if (isIndex && marketData) {
        marketData->dropCachedBars(m_code, serverPeriodCode(m_periodId), m_periodId, 54);
        if (isAggregatedPeriod(m_periodId))
            marketData->dropCachedBars(m_code, serverPeriodCode(PeriodDay), DailySideRequest, 54);
    }

    restartRealtimeWait();
    if (!(realtimeRequestMode && realtimeFollow && useWjfRealtime)) {
        requestBars(0);
    } else if (historyAnchor == 0 && chart && chart->isLimited()) {
        // The 网际风 feed pushes the latest bars itself, and a live view holds
        // them already: a step back ends now, not at the page's next push.
        chart->showLatest();
        showLatestOnApply = false;
        followCursor();
    }
    updateLatestDaily();
}

void ChartView::dropFutureRequest()
{
    futureRequestPending = false;
    pendingTokens.remove(FutureMinutesRequest);
    requestedAnchors.remove(FutureMinutesRequest);
}

void ChartView::dropMootRequests()
{
    dropFutureRequest();
    cancelLoadMore();
    loadMoreExtra = 0;
    loadMoreVisibleCount = 0;
    // Older bars of another history may well be there.
    historyExhausted = false;
    cancelProvisionalWait();
}

bool ChartView::keepsStepBack() const
{
    // Only a step leaves a live view (no history anchor) with a cursor; a
    // reload asked since (showLatestOnApply) ends it.
    return chart && chart->isLimited() && historyAnchor == 0 && !showLatestOnApply;
}

// --- Replay cursor -----------------------------------------------------------------

bool ChartView::futureStepWanted(int n, int hidden) const
{
    Q_ASSERT(chart);
    const int c = chart->barCount();
    if (n <= 0 || historyAnchor == 0 || futureRequestPending || m_code.isEmpty() || rawBars.isEmpty() || c <= 0)
        return false;
    const int lastInView =
        chart->startIndex() + std::max(1, chart->visibleCount() - chart->rightBlankBars()) - 1;
    if (lastInView < c - 1)
        return false;
    return hidden < n && c >= rawBars.size();
}

void ChartView::stepBars(int n)
{
    if (!chart)
        return;
    const int hidden = std::max(0, rawBars.size() - chart->barCount());
    // Stepped back, the minutes a forward step asked for would show all
    // the bars up to them: they are no longer wanted.
    if (n < 0)
        dropFutureRequest();
    chart->stepLimit(n);
    if (!chart->isLimited()) {
        // The cursor stands on the last loaded bar: the replay has ended.
        replayAnchorActive = false;
        replayAnchorDate.clear();
        dateMessagePending = false;
        dateMessageDate.clear();
        dateMessageSymbol.clear();
    }
    updateLatestDaily();

    if (!chart || !futureStepWanted(n, hidden))
        return;
    ChartShow::KLineData last;
    if (!chart->barAt(chart->barCount() - 1, last) || last.date.isEmpty())
        return;
    int count = std::min(MaxFutureMinutes, std::max(1, n - hidden));
    connectMarketData();
    unsigned int key = dateKeyFromText(last.date);
    // The server answers with the bars after a day. A last day held only up
    // to a minute (the minutes of an earlier step) is asked again from its
    // first minute on, with the minutes wanted after those held; else the
    // step would leap to the next day and leave this one cut short.
    const ReplayMoment end = shownMoment();
    if (end.isValid() && !end.holdsWholeDay()) {
        key = lastWholeDayKey(end);
        count += tradingMinutesUpTo(end.minute);
    }
    if (!marketData || key == 0)
        return;
    const quint64 token = marketData->requestBars(consumerId, m_code, serverPeriodCode(PeriodM1), -count, key,
                                                  FutureMinutesRequest, isIndex ? 54 : 51);
    pendingTokens[FutureMinutesRequest] = token;
    futureRequestPending = token != 0;
}

bool ChartView::needsFutureBars(int n) const
{
    if (n <= 0 || historyAnchor == 0 || futureRequestPending || m_code.isEmpty() || rawBars.isEmpty())
        return false;
    // The training room steps a view whose chart is gone by fetching.
    if (!chart)
        return true;
    return futureStepWanted(n, std::max(0, rawBars.size() - chart->barCount()));
}

bool ChartView::scrollToDate(const QString &dateText)
{
    if (!chart || dateText.isEmpty() || rawBars.isEmpty())
        return false;
    const int oldVisible = chart->visibleCount();
    const int oldBlank = chart->rightBlankBars();
    const ReplayMoment moment = replayMomentFromText(dateText);
    const unsigned int day =
        moment.isValid() ? unsigned(moment.day.year() * 10000 + moment.day.month() * 100 + moment.day.day()) : 0;
    // The loaded bars reach the day; the cursor goes to the last bar complete
    // at the moment (of that day, or before it early in the day).
    const bool loaded = day != 0 && std::any_of(rawBars.cbegin(), rawBars.cend(), [day](const ChartShow::KLineData &bar) {
        return barDateKey(bar) == day;
    });
    const int index = loaded ? lastBarAt(rawBars, m_periodId, moment, partialBars) : -1;
    if (index < 0)
        return false;
    // The cursor is placed: minutes a forward step asked for would move it.
    dropFutureRequest();
    chart->locateIndex(index, true, false);
    updateLatestDaily();
    const int c = chart ? chart->barCount() : 0;
    if (c > 0) {
        // The cursor moved; the user's width stays.
        const int v = std::max(1, std::min(oldVisible > 0 ? oldVisible : c, c));
        const int blank = std::max(0, oldBlank);
        chart->setViewState(std::max(0, c - std::max(1, v - blank)), v, oldBlank);
        updateLatestDaily();
    }
    return true;
}

QString ChartView::lastBarDate() const
{
    // The view's own bars up to the cursor: a chart still showing the bars
    // of the stock or period it left names none of its days.
    const int n = cutSize();
    return n > 0 ? barDayText(rawBars.at(n - 1), m_periodId) : QString();
}

QString ChartView::cursorTime() const
{
    if (targetAsLimit && !targetDate.isEmpty()) {
        // Sent to a moment, its bars still to come: whoever takes the place
        // now takes the one the user sent it to, not the one it leaves.
        ReplayMoment target;
        target.day = historyDateFromText(targetDate);
        target.minute = targetMinute;
        return replayMomentText(target);
    }
    return replayMomentText(shownMoment());
}

ReplayMoment ChartView::shownMoment() const
{
    const int n = cutSize();
    return n > 0 ? barEndMoment(rawBars.at(n - 1), m_periodId, partialBars) : ReplayMoment();
}

// --- The cut -----------------------------------------------------------------------

int ChartView::cutSize() const
{
    return chart ? std::min(chart->barCount(), int(rawBars.size())) : rawBars.size();
}

qint64 ChartView::cursorKey() const
{
    ChartShow::KLineData bar;
    if (chart)
        return chart->barCount() > 0 && chart->barAt(chart->barCount() - 1, bar) ? bar.timeKey : 0;
    return rawBars.isEmpty() ? 0 : rawBars.constLast().timeKey;
}

KLineList ChartView::cutBars() const
{
    return barsForAdjustType().mid(0, cutSize());
}

int ChartView::cursorDayKey() const
{
    // A replay's cursor is its day: the chart's last shown bar while it
    // hides later ones, else the last loaded bar.
    ChartShow::KLineData cursor;
    if (chart && chart->isLimited() && chart->barCount() > 0)
        chart->barAt(chart->barCount() - 1, cursor);
    else if (!rawBars.isEmpty())
        cursor = rawBars.constLast();
    return int(dateKeyFromText(barDayText(cursor, m_periodId)));
}

QVector<XdxrEvent> ChartView::eventsInForce() const
{
    const int day = cursorDayKey();
    if (day <= 0)
        return exRightsEvents;
    QVector<XdxrEvent> reached;
    reached.reserve(exRightsEvents.size());
    for (const XdxrEvent &event : exRightsEvents) {
        if (parseDateKey(event.date) <= day)
            reached.append(event);
    }
    return reached;
}

void ChartView::followCursor()
{
    if (!chart || followingCursor)
        return;
    // A replay's axis names no time after its cursor, at the end of its
    // history too; a live chart's names the times to come.
    if (timeAxis)
        timeAxis->setNamesTimesToCome(historyAnchor == 0 && !replayAnchorActive);
    const bool readjust = !isIndex && exRightsCode == m_code && !rawBars.isEmpty()
                          && eventsInForce().size() != adjustedEventCount;
    if (!readjust && cursorKey() == derivedCutKey && chart->barCount() == derivedCutCount)
        return;
    followingCursor = true;
    const bool wasApplying = applyingBars;
    applyingBars = true; // the chart's view signals meanwhile are not the user's
    if (readjust) {
        adjustShownBars(m_periodId);
        chart->setForwardAdjustedBars(forwardBars);
        chart->setBackwardAdjustedBars(backwardBars);
    }
    if (chart && indicatorController) {
        if (!loadCachedChanResult())
            indicatorController->clearChanApiResult();
        indicatorController->rebuildMainIndicators();
        indicatorBarCount = chart->barCount();
    }
    feedPanes();
    setCrosshairShareIndex(shareIndex);
    applyingBars = wasApplying;
    followingCursor = false;
}

void ChartView::resetLatestDaily()
{
    latestDailyDate.clear();
    latestDailyClose = std::numeric_limits<double>::quiet_NaN();
    latestDailyChg = std::numeric_limits<double>::quiet_NaN();
    latestDailyPct = std::numeric_limits<double>::quiet_NaN();
    latestDailyTraded = std::numeric_limits<double>::quiet_NaN();
}

void ChartView::updateLatestDaily()
{
    if (m_code.isEmpty() || !chart || symbolChangePending)
        return;
    const int c = chart->barCount();
    ChartShow::KLineData last;
    if (c <= 0 || !chart->barAt(c - 1, last))
        return;
    const QString date = barDayText(last, m_periodId);
    const double close = last.close;
    // The same bar unadjusted: the price it traded at.
    ChartShow::KLineData raw;
    const double traded = chart->rawBarAt(c - 1, raw) ? double(raw.close) : close;
    double change = 0;
    double percent = 0;
    ChartShow::KLineData previous;
    if (c >= 2 && chart->barAt(c - 2, previous)) {
        const double previousClose = previous.close;
        change = close - previousClose;
        if (std::fabs(previousClose) > 1e-7)
            percent = change / previousClose * 100.0;
    }
    const bool unset = std::isnan(latestDailyClose) || std::isnan(latestDailyChg) || std::isnan(latestDailyPct);
    if (!unset && !differs(latestDailyClose, close) && !differs(latestDailyChg, change)
        && !differs(latestDailyPct, percent) && date == latestDailyDate && !differs(latestDailyTraded, traded))
        return;
    latestDailyDate = date;
    latestDailyClose = close;
    latestDailyTraded = traded;
    latestDailyChg = change;
    latestDailyPct = percent;
    emit latestDailyChanged(m_viewId, m_code, m_name, close, change, percent);
}

void ChartView::appendMinuteBars(const KLineList &minutes)
{
    if (minutes.isEmpty() || m_code.isEmpty())
        return;
    // Sent to a moment, its bars on their way: the minutes would go on the
    // bars it leaves, and its load ends at the moment it was sent to.
    if (targetAsLimit && !requestedAnchors.isEmpty())
        return;
    futureMinutes = minutes;
    const bool live = realtimeRequestMode && historyAnchor == 0;
    if (skipNextMinuteBatch && live) {
        // The provisional bars showed these minutes already; the batch waits
        // for the next live load.
        skipNextMinuteBatch = false;
        return;
    }
    appendingRealtime = live;
    appendFutureMinutes(m_code, minutes);
    appendingRealtime = false;
}

// --- Failures ----------------------------------------------------------------------

void ChartView::onBarsFailed(const QString &consumer, quint64 token, const QString &message)
{
    Q_UNUSED(token)
    if (consumer != consumerId)
        return;
    // The broker is still waiting and answers its retry under this token:
    // the target stays for that answer. The caller shows the notice.
    if (isInFlightTimeout(message))
        return;

    QString box;
    if (dateMessagePending) {
        box = QStringLiteral("找不到指定日期或股票代码的历史数据，请修改日期或股票代码。\n股票：%1\n日期：%2\n%3")
                  .arg(dateMessageSymbol.isEmpty() ? m_code : dateMessageSymbol, dateMessageDate, message);
        replayAnchorActive = false;
        replayAnchorDate.clear();
        dateMessagePending = false;
        dateMessageDate.clear();
        dateMessageSymbol.clear();
    }
    targetDate.clear();
    targetMinute = -1;
    targetAsLimit = false;
    if (historyAnchor != 0 && !realtimeRequestMode) {
        // A replay without the history of its date shows nothing: neither
        // the bars it held nor the latest ones may stand for that date. The
        // notice says why.
        showLatestOnApply = false;
        applyBars(m_code, m_periodId, KLineList());
    } else if (isMinutePeriod(m_periodId) && historyAnchor != 0) {
        // A live minute chart without its history falls back to the latest bars.
        showLatestOnApply = true;
        requestBars(0);
    } else {
        showLatestOnApply = false;
    }
    if (chart)
        chart->setNoticeText(message);
    // Last, with the view settled: the box runs an event loop of its own.
    if (!box.isEmpty())
        Prompts::instance().warning(this, tr("提示"), box);
}

// --- Trade records -----------------------------------------------------------------

void ChartView::addTradeRecordAtCrosshair(bool isBuy)
{
    if (!chart)
        return;
    Prompts &prompts = Prompts::instance();
    if (m_periodId != PeriodM1) {
        prompts.warning(this, tr("提示"), tr("请切换到1分钟周期后再添加交易记录！"));
        return;
    }
    const int c = chart->barCount();
    if (c <= 0) {
        prompts.warning(this, tr("提示"), tr("K线数据未就绪"));
        return;
    }
    if (crosshairBarIndex < 0) {
        prompts.warning(this, tr("提示"), tr("未捕获十字光标位置，请先开启十字光标并移动后再添加！"));
        return;
    }
    ChartShow::KLineData bar;
    // A bar without finite prices would write a line the pools cannot read.
    if (!chart->barAt(std::max(0, std::min(c - 1, crosshairBarIndex)), bar) || !std::isfinite(bar.close)
        || !std::isfinite(bar.low) || !std::isfinite(bar.high)) {
        prompts.warning(this, tr("提示"), tr("无法读取当前K线数据"));
        return;
    }
    const QString time = tradeBarTimeText(bar);
    if (time.isEmpty()) {
        prompts.warning(this, tr("提示"), tr("无法解析当前十字光标时间"));
        return;
    }
    const QString line = tradeRecordLine(isBuy, time, tradeRecordPrice(crosshairPrice, bar));
    chartTradeClipboard.append(line);
    prompts.information(this, tr("提示"),
                        tr("已添加：\n%1\n\n全部记录：\n%2\n\n您可以把交易信息复制到策略池修改股票的交易记录中！")
                            .arg(line, chartTradeClipboard.join(QLatin1Char('\n'))));
}

void ChartView::clearTradeRecords()
{
    if (!tradeMarks.isEmpty())
        tradeMarks.clear();
    if (chart)
        chart->clearTradeMarkers();
}

void ChartView::clearTradeClipboard()
{
    chartTradeClipboard.clear();
}
