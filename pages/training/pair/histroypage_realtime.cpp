// Realtime mode: the page feeds both views itself, from the 网际风 channel
// while wjfRealtimeEnabled is on, else from the K-line gateway; live quotes
// fold into the bar of their time; 盘中更新 brings today's minutes.

#include "histroypage.h"

#include "barconversion.h"
#include "chartpagestate.h"
#include "chartview.h"
#include "globals.h"
#include "guardscope.h"
#include "pairview.h"
#include "periodkeys.h"
#include "prompts.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>


namespace {

// "sh|600000|1d" back into its three parts; false for any other shape.
bool splitGatewayKey(const QString &key, QString *market, QString *code, QString *period)
{
    // An empty key splits into one part and fails here. The outputs are written only after this
    // count check, so a failed split leaves the caller's strings as they were.
    const QStringList parts = key.split(QLatin1Char('|'));
    if (parts.size() != 3)
        return false;
    *market = parts.at(0);
    *code = parts.at(1);
    *period = parts.at(2);
    return true;
}

// Reduces "SH600000", "sz000001" and " 600000 " to their digits so that codes written either way
// compare equal. The market is lost on the way, so a caller that must tell an index from a stock
// with the same digits compares the index flag as well.
QString bareCode(const QString &code)
{
    QString c = code.trimmed();
    if (c.startsWith(QLatin1String("SH"), Qt::CaseInsensitive) || c.startsWith(QLatin1String("SZ"), Qt::CaseInsensitive))
        c = c.mid(2);
    return c;
}

} // namespace

// The views to request data for, main view first. The sub view counts only while viewMode is not
// 0; loops that reset state or hand out replies go over both ids instead, so a sub view left out
// here is still kept in order.
QStringList HistroyPage::feedViewIds() const
{
    QStringList ids;
    if (pairView(mainViewId()))
        ids << mainViewId();
    if (viewMode != 0 && pairView(subViewId()))
        ids << subViewId();
    return ids;
}

// Null both when the id has no pair view and when the pair view has no chart, so callers test the
// result once.
ChartView *HistroyPage::chartViewOf(const QString &viewId) const
{
    PairView *view = pairView(viewId);
    return view ? view->chartView() : nullptr;
}

// --- Mode and source ---------------------------------------------------------------------

void HistroyPage::setRealtimeMode(bool on)
{
    // Set before the calls below, because applyRealtimeModeToViews and switchRealtimeSource read
    // the flag rather than take it as a parameter.
    realtimeMode = on;
    updateModeButton();
    applyRealtimeModeToViews();
    checkCompareRealtimeConflict();
    if (on) {
        applyStepEdit();
        QStringList ids;
        if (viewMode != 0) {
            for (const QString &id : {mainViewId(), subViewId()}) {
                if (pairView(id))
                    ids << id;
            }
        } else if (PairView *focused = focusedPairView()) {
            ids << focused->viewId();
        }
        // Both days go through the same normalizing, so the comparison does not depend on how each
        // side writes its dates. An empty day never counts as a match, and the view then goes back
        // to the latest bars.
        const QString today = StoneRoom::normalizeDateKey(currentDataDate.value());
        for (const QString &id : qAsConst(ids)) {
            PairView *view = pairView(id);
            const QString last = StoneRoom::normalizeDateKey(view->lastBarDate());
            if (!today.isEmpty() && today == last)
                continue; // already at the local data's day
            view->setUseWjfRealtime(wjfRealtimeEnabled);
            view->backToLatest();
        }
        // Runs after the loop, so the requests are built from the views as backToLatest left them.
        switchRealtimeSource();
        return;
    }
    // Replies may still arrive after leaving the mode. The history and quote handlers test
    // realtimeMode; onGatewayDelta does not, and relies on the subscriptions being emptied here to
    // match no view.
    unsubscribeGateway();
    wjfBufferKeys.clear();
    chartStates.clear();
    // The live wait for a stock's figures ends with the live session: the
    // replay's stocks set the header from now on, whichever they are.
    headerCodePending = false;
    pendingHeaderCode.clear();
}

void HistroyPage::applyRealtimeModeToViews()
{
    for (const QString &id : {mainViewId(), subViewId()}) {
        PairView *view = pairView(id);
        if (!view)
            continue;
        view->setRealtimeRequestMode(realtimeMode);
        if (ChartView *chart = view->chartView())
            chart->setRealtimeFollow(true);
        // Entering realtime drops the anchor date of each view; leaving it keeps whatever anchors
        // are there.
        if (realtimeMode)
            anchorDates.remove(id);
    }
}

void HistroyPage::unsubscribeGateway()
{
    if (gateway) {
        for (const QString &key : qAsConst(gatewaySubscriptions)) {
            QString market, code, period;
            if (splitGatewayKey(key, &market, &code, &period))
                gateway->unsubscribe(market, code, period);
        }
    }
    // Emptied even when there is no gateway object, since this map is what gateway replies are
    // matched against: with no entry, a late bar finds no view.
    gatewaySubscriptions.clear();
    gatewayDays.forgetDays();
}

void HistroyPage::switchRealtimeSource()
{
    if (!realtimeMode)
        return;
    // Every view takes the source now chosen, either way: one left on the
    // channel switched off would ask it for older bars. What a view waits
    // for from the source left behind will not come.
    for (const QString &id : {mainViewId(), subViewId()}) {
        if (PairView *view = pairView(id)) {
            view->setUseWjfRealtime(wjfRealtimeEnabled);
            view->cancelLoadMore();
        }
        ++loadMoreGeneration[id];
    }
    wjfShownKeys.clear();
    if (!wjfRealtimeEnabled) {
        // Without buffer keys a late channel history matches no view, and without states a channel
        // quote is skipped, so the channel no longer feeds views that now take gateway bars.
        wjfBufferKeys.clear();
        chartStates.clear();
        requestGatewayHistory();
        return;
    }
    // The gateway is let go before the channel is asked, so its live days do not mix with the
    // channel's bars in the same view.
    unsubscribeGateway();
    requestWjfHistory();
}

// --- Gateway -----------------------------------------------------------------------------

void HistroyPage::requestGatewayHistory()
{
    if (!realtimeMode || !chartService || !gateway)
        return;
    // Two views on the same key share one request; onGatewayHistory hands the reply to both.
    QSet<QString> requested;
    for (const QString &id : feedViewIds()) {
        QString market, code, period, key;
        if (!StoneRoom::gatewayParamsForView(chartViewOf(id), &market, &code, &period, &key) || code.isEmpty())
            continue;
        const QString old = gatewaySubscriptions.value(id);
        if (old != key) {
            QString m, c, p;
            // The other view may still use the old key. If it is being fed, its own request in
            // this pass brings a history reply, and that reply subscribes the key again.
            if (!old.isEmpty() && splitGatewayKey(old, &m, &c, &p))
                gateway->unsubscribe(m, c, p);
            // Recorded before the request goes out, because the reply is matched to views through
            // this map. The live subscription itself waits for that reply.
            gatewaySubscriptions.insert(id, key);
        }
        if (!requested.contains(key)) {
            requested.insert(key);
            gateway->requestHistory(market, code, period);
        }
    }
}

void HistroyPage::onGatewayHistory(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars)
{
    if (!realtimeMode)
        return;
    bool matched = false;
    for (const QString &id : {mainViewId(), subViewId()}) {
        ChartView *view = chartViewOf(id);
        if (!view || gatewaySubscriptions.value(id) != key)
            continue;
        // Set before the empty check, so a key with no usable history is still subscribed and can
        // receive live days.
        matched = true;
        KLineList converted;
        for (const KlineGatewayClient::WsBar &bar : bars) {
            // Converted separately for each view, as the result depends on whether that view shows
            // an index.
            if (isUsableGatewayBar(bar))
                converted << StoneRoom::gatewayBarToKLine(bar.period, view->isIndexView(), bar);
        }
        if (converted.isEmpty()) {
            view->finishHistoryLoad();
            continue;
        }
        // The gateway is asked for days: a week to year view shows them folded.
        gatewayDays.pushHistory(key, view, converted);
    }
    QString market, code, period;
    // Subscribing comes after the history was pushed, so live days fold onto bars already there.
    // It happens once per reply, even when both views match.
    if (matched && !wjfRealtimeEnabled && gateway && splitGatewayKey(key, &market, &code, &period))
        gateway->subscribe(market, code, period);
}

void HistroyPage::onGatewayDelta(const QString &key, const KlineGatewayClient::WsBar &bar)
{
    if (!isUsableGatewayBar(bar))
        return;
    // One flag for the whole delta rather than one per view: two views on the same key are handed
    // the same day.
    bool dayKept = false;
    for (const QString &id : {mainViewId(), subViewId()}) {
        ChartView *view = chartViewOf(id);
        if (!view || gatewaySubscriptions.value(id) != key)
            continue;
        gatewayDays.pushLiveDay(key, view, StoneRoom::gatewayBarToKLine(bar.period, view->isIndexView(), bar),
                                dayKept);
    }
}

void HistroyPage::onGatewayConnectionChanged(bool connected)
{
    // A new connection asks for the full history again, even for keys already recorded, and each
    // reply renews its subscription. Nothing is done while the channel is the source.
    if (connected && realtimeMode && !wjfRealtimeEnabled)
        switchRealtimeSource();
}

// --- 网际风 ------------------------------------------------------------------------------

void HistroyPage::requestWjfHistory()
{
    if (!realtimeMode || !chartService)
        return;
    // Both maps are rebuilt from nothing. A view that gets no buffer key below is passed over by
    // onWjfChartHistory, and gets no quotes until it has a state.
    wjfBufferKeys.clear();
    chartStates.clear();
    // One request per source buffer, not per view: views whose periods are built from the same
    // source bars share the reply, and each converts it to its own period.
    struct WjfRequest
    {
        QString symbol;
        QString sourcePeriod;
        QString requestPeriod;
        QString name;
        int count = 0;
        int views = 0;
    };
    QMap<QString, WjfRequest> requests;
    QStringList order;
    for (const QString &id : feedViewIds()) {
        ChartView *view = chartViewOf(id);
        if (!view)
            continue;
        view->setUseWjfRealtime(true);
        QString market, code, period, key;
        if (!StoneRoom::gatewayParamsForView(view, &market, &code, &period, &key) || code.isEmpty())
            continue;
        const QString symbol = (market + code).toUpper();
        const QString viewPeriod = StoneRoom::viewPeriodKey(view);
        const QString source = StoneRoom::sourcePeriodKey(viewPeriod);
        if (source.isEmpty())
            continue;
        const QString bufferKey = StoneRoom::wjfBufferKey(symbol, source);
        wjfBufferKeys.insert(id, bufferKey);
        if (!requests.contains(bufferKey))
            order << bufferKey;
        WjfRequest &r = requests[bufferKey];
        if (r.symbol.isEmpty())
            r.symbol = symbol;
        if (r.sourcePeriod.isEmpty())
            r.sourcePeriod = source;
        const int count = StoneRoom::baseBarCount(viewPeriod);
        // The view needing the most bars decides the period asked for. With counts of, say, 300
        // and 500 on one buffer, the 500 view's period is sent; on a tie the later view wins.
        if (count >= r.count) {
            r.count = count;
            r.requestPeriod = viewPeriod;
            r.name = view->name().trimmed();
        }
        ++r.views;
    }
    // A QMap iterates by sorted key, so this separate list keeps the order in which the views were
    // seen, main view first.
    for (const QString &bufferKey : qAsConst(order)) {
        const WjfRequest &r = requests.value(bufferKey);
        seams.requestChartData(r.symbol, r.requestPeriod, false, QStringLiteral("chart_history"), -1);
    }
}

void HistroyPage::reloadViewForPeriod(const QString &viewId)
{
    // A negative period id means the view keeps the period it has.
    reloadViewForPeriod(viewId, -1);
}

void HistroyPage::reloadViewForPeriod(const QString &viewId, int periodId)
{
    PairView *pair = pairView(viewId);
    if (!pair)
        return;
    anchorDates.remove(viewId);
    pair->setUseWjfRealtime(true);
    // The switch must come before the parameters are read below, since the symbol, period and
    // buffer key are all taken from the view's current state.
    if (periodId >= 0)
        pair->switchPeriod(periodId);
    pair->backToLatest();
    ChartView *view = pair->chartView();
    if (!view)
        return;
    QString market, code, period, key;
    if (!StoneRoom::gatewayParamsForView(view, &market, &code, &period, &key) || code.isEmpty()) {
        // No request will follow, so the wait for history has to be ended here.
        view->finishHistoryLoad();
        return;
    }
    const QString symbol = (market + code).toUpper();
    // For these periods the latest day's bars held locally are shown at once, so the chart is not
    // left waiting for the reply.
    if (view->periodId() > PeriodDay) {
        const KLineList today = StoneRoom::latestDayIntradayBars(StoneRoom::findStockRecord(symbol));
        if (!today.isEmpty())
            view->showProvisionalBars(today);
    }
    const QString viewPeriod = StoneRoom::viewPeriodKey(view);
    const QString source = StoneRoom::sourcePeriodKey(viewPeriod);
    if (!source.isEmpty()) {
        wjfBufferKeys.insert(viewId, StoneRoom::wjfBufferKey(symbol, source));
        // The old state holds bars of the previous period. With it gone, quotes are skipped until
        // the new history arrives, and that reply is taken as a full load rather than as older
        // bars to prepend.
        chartStates.remove(viewId);
    }
    seams.requestChartData(symbol, viewPeriod, false, QStringLiteral("period_switch"), -1);
}

void HistroyPage::onWjfChartHistory(const QString &codeWithMarket, const QString &period, bool isIndex,
                                    const KLineList &bars)
{
    Q_UNUSED(isIndex)
    if (!realtimeMode)
        return;
    // The period here is that of the source bars, not of the view, which is why it can be matched
    // with the keys stored at request time.
    const QString key = StoneRoom::wjfBufferKey(codeWithMarket, period);
    for (const QString &id : {mainViewId(), subViewId()}) {
        ChartView *view = chartViewOf(id);
        if (!view || wjfBufferKeys.value(id) != key)
            continue;
        const QString viewPeriod = StoneRoom::viewPeriodKey(view);
        const KLineList converted = StoneRoom::convertWjfBars(bars, period, viewPeriod);
        if (converted.isEmpty()) {
            // Without a state, later quotes leave this view alone instead of building on bars that
            // no longer belong to the request.
            chartStates.remove(id);
            view->finishHistoryLoad();
            continue;
        }
        ChartPageState state = chartStates.value(id);
        // Read from the state before it is refilled; it decides below between prepending older
        // bars and replacing them all.
        const bool loadMore = chartStates.contains(id) && state.loadMorePending;
        // The count is that of the source bars before folding: were 240 bars folded five to one,
        // 240 would be passed and not 48.
        if (loadMore)
            finishLoadMore(id, bars.size());
        fillChartPageState(state, codeWithMarket, viewPeriod, period, view->isIndexView(), converted, bars.size(),
                           loadMore, wjfDaysOfFolds(bars, period, viewPeriod));
        // The stock table's last quote brings today's bar before the first live quote.
        seedStateFromStockTable(state);
        chartStates.insert(id, state);
        // The view now holds the state's bars under their own keys.
        wjfShownKeys.heldAnew(view, viewPeriod, state.bars.last());
        view->setPushedDayBars(state.days);
        if (loadMore)
            view->prependHistoryBars(state.bars);
        else
            view->setHistoryBars(state.bars);
    }
}

void HistroyPage::onChartQuoteUpdated(const QString &codeWithMarket, bool isIndex, qlonglong epochSecs, double open,
                                      double high, double low, double close, double cumulativeVolume,
                                      double cumulativeAmount)
{
    Q_UNUSED(isIndex) Q_UNUSED(open) Q_UNUSED(high) Q_UNUSED(low)
    if (!realtimeMode || !chartService)
        return;
    const QString symbol = codeWithMarket.trimmed().toUpper();
    for (const QString &id : feedViewIds()) {
        ChartView *view = chartViewOf(id);
        QString market, code, period, key;
        // The state is looked up with contains first, because the operator[] below would otherwise
        // create an empty state for a view whose history has not arrived.
        if (!view || !StoneRoom::gatewayParamsForView(view, &market, &code, &period, &key)
            || (market + code).toUpper() != symbol || !chartStates.contains(id))
            continue;
        // A reference, so the tick changes the stored state and the next quote continues from it.
        ChartPageState &state = chartStates[id];
        // Only the close and the cumulative figures are used; the quote's open, high and low do
        // not reach the bar from here.
        applyQuoteTick(state, epochSecs, close, cumulativeVolume, cumulativeAmount);
        if (!state.bars.isEmpty()) {
            // One bar changed or came: the view keeps its place, a step
            // back too.
            view->setPushedDayBars(state.days);
            view->upsertBar(wjfShownKeys.keyedAsShown(view, state.period, state.bars.last()));
        }
    }
}

// --- 盘中更新 ------------------------------------------------------------------------------

void HistroyPage::requestIntradayUpdate()
{
    PairView *target = targetView();
    if (!target || target->code().trimmed().isEmpty())
        return;
    // An empty index symbol means the target shows a stock, which is then asked for by its trimmed
    // code.
    const QString index = target->indexSymbol();
    if (!index.isEmpty())
        emit requestIntradayIndexKline(index);
    else
        emit requestIntradayStockKline(target->code().trimmed());
}

KLineList HistroyPage::intradayPayloadBars(const QString &dateKey, const QByteArray &payload)
{
    // Broken JSON, or a top level that is not an array, gives an empty array and ends in the check
    // below.
    const QJsonArray rows = QJsonDocument::fromJson(payload).array();
    if (rows.isEmpty() || dateKey.size() != 8)
        return KLineList();
    bool ok1 = false, ok2 = false, ok3 = false;
    const int year = dateKey.leftRef(4).toInt(&ok1);
    const int month = dateKey.midRef(4, 2).toInt(&ok2);
    const int day = dateKey.midRef(6, 2).toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || !isMinuteKeyYear(year) || month < 1 || month > 12 || day < 1 || day > 31) {
        if (ok1 && !isMinuteKeyYear(year))
            qDebug() << "Intraday bars dropped: year" << year << "does not fit a minute key";
        return KLineList();
    }
    const QDate date(year, month, day);
    // Catches days that pass the range check but do not exist, such as 31 April.
    if (!date.isValid())
        return KLineList();
    const QString dateText = QStringLiteral("%1-%2-%3")
                                 .arg(year, 4, 10, QLatin1Char('0'))
                                 .arg(month, 2, 10, QLatin1Char('0'))
                                 .arg(day, 2, 10, QLatin1Char('0'));
    // The packed date sits above the low 16 bits, which take the minute of the day. At most 1439,
    // it always fits, so keys sort by day and then by minute.
    const qint64 dayKey = qint64(StoneRoom::packedDate(date)) << 16;
    KLineList bars;
    for (const QJsonValue &value : rows) {
        if (!value.isObject())
            continue;
        const QJsonObject row = value.toObject();
        const int minute = row.value(QStringLiteral("minute")).toInt();
        // The minute field is written as HHMM: 931 gives hour 9 and minute 31, so the time key
        // gets 9 * 60 + 31 = 571.
        const int hour = minute / 100;
        const int min = minute - hour * 100;
        // The unsigned cast turns a negative value into a huge one, so one comparison covers both
        // ends. A value of 1360 gives minute 60 and its row is skipped; the other rows still
        // count.
        if (unsigned(hour) > 23 || unsigned(min) > 59)
            continue;
        ChartShow::KLineData bar;
        bar.time = row.value(QStringLiteral("time")).toString().trimmed();
        if (bar.time.isEmpty())
            bar.time = QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(min, 2, 10, QLatin1Char('0'));
        bar.date = dateText;
        bar.timeKey = dayKey + hour * 60 + min;
        bar.open = float(row.value(QStringLiteral("open")).toDouble());
        bar.high = float(row.value(QStringLiteral("high")).toDouble());
        bar.low = float(row.value(QStringLiteral("low")).toDouble());
        bar.close = float(row.value(QStringLiteral("close")).toDouble());
        const double vol = row.value(QStringLiteral("vol")).toDouble();
        // The upper bound stays just below the largest qint64, as casting a double beyond that
        // range is undefined. Negative or too large volumes become 0, and the bar is kept.
        bar.volume = vol > 0 && vol < 9.2e18 ? qint64(vol) : 0;
        bar.amount = float(row.value(QStringLiteral("amount")).toDouble());
        bar.hourMinute = minute;
        bars << bar;
    }
    return bars;
}

void HistroyPage::onIntradayM1Buffered(const QString &code, bool isIndex, const QString &latestDateKey,
                                       const QByteArray &payload)
{
    if (!chartService)
        return;
    const QString c = bareCode(code);
    if (c.isEmpty())
        return;
    const QString k = StoneRoom::normalizeDateKey(latestDateKey);
    if (k.size() != 8)
        return;
    QList<PairView *> views;
    for (const QString &id : {mainViewId(), subViewId()}) {
        PairView *view = pairView(id);
        // Outside realtime mode a view stepped back from the latest bars is left out, so today's
        // minutes are not added to a chart replaying an earlier day.
        if (view && bareCode(view->code()) == c && view->isIndexView() == isIndex
            && (realtimeMode || view->isShowingLatest()))
            views << view;
    }
    if (views.isEmpty())
        return;
    if (!realtimeMode) {
        bool allLatest = true;
        // The message appears only if every matching view already ends on this day. If one is
        // behind, all of them go on to receive the bars.
        for (PairView *view : qAsConst(views))
            allLatest = allLatest && StoneRoom::normalizeDateKey(view->lastBarDate()) == k;
        if (allLatest) {
            Prompts::instance().information(this, QStringLiteral("提示"), QStringLiteral("当前已经是最新数据了！"));
            return;
        }
    }
    const KLineList bars = intradayPayloadBars(k, payload);
    if (bars.isEmpty())
        return;
    for (PairView *view : qAsConst(views)) {
        // Scoped to the loop body, so the guard is held during each append and released before the
        // next view.
        GuardScope guard(minuteSyncGuard);
        view->appendMinuteBars(bars);
    }
}
