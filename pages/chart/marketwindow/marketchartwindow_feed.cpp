// The market window's bar feed: the K-line gateway (one history request and
// one subscription per market, code and period, whatever the number of
// views showing it) or the 网际风 channel (one request per symbol and source
// period, sized for the view that needs the most bars), live bars and
// quotes, and more history at a view's left edge.

#include "marketchartwindow.h"

#include "barconversion.h"
#include "chartpagefeed.h"
#include "chartview.h"
#include "globals.h"
#include "realstockdata.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace {

const QString historyConsumer = QStringLiteral("chart_history");
const QString loadMoreConsumer = QStringLiteral("chart_load_more");

// Entries whose view has been deleted go too, so a list that ends up empty has no live view
// waiting. The given view is only compared by address, never used.
void removeView(QVector<QPointer<ChartView>> &list, const ChartView *view)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [view](const QPointer<ChartView> &v) { return !v || v.data() == view; }),
               list.end());
}

} // namespace

// Runs once gateway exists and before the first request: the table starts out bound to nullptr and
// is replaced here, so subscriptions already noted in it would be lost.
void MarketChartWindow::connectFeed()
{
    gatewaySubscriptions = GatewayViews(gateway);
    connect(gateway, &KlineGatewayClient::historyReady, this, &MarketChartWindow::onGatewayHistoryReady);
    connect(gateway, &KlineGatewayClient::klineDelta, this, &MarketChartWindow::onGatewayKlineDelta);
    connect(gateway, &KlineGatewayClient::connectionStateChanged, this,
            &MarketChartWindow::onGatewayConnectionChanged);
    connect(gateway, &KlineGatewayClient::gatewayError, this, &MarketChartWindow::onGatewayError);
    if (realStockData) {
        connect(realStockData, &RealStockData::chartHistoryReady, this, &MarketChartWindow::onWjfHistoryReady);
        connect(realStockData, &RealStockData::chartQuoteUpdated, this, &MarketChartWindow::onWjfQuoteUpdated);
    }
}

// Drops the bindings of both sources before asking the selected one. After a switch the old source
// then has no view bound to it: a late 网际风 answer finds no waiter and a late 网际风 quote finds no
// history state.
void MarketChartWindow::applyRealtimeSource(const QString &viewId)
{
    // A call skipped here is not remembered; whoever sets the flag has to call again after
    // clearing it.
    if (suppressRealtimeApply)
        return;
    // Views the layout hides get the switch as well, although history is asked for the shown ones
    // only.
    for (ChartView *view : liveViews()) {
        if (viewId.isEmpty() || view->viewId() == viewId)
            view->setUseWjfRealtime(wjfRealtimeEnabled);
    }
    unsubscribeGateway(viewId);
    dropWjfBinding(viewId);
    if (wjfRealtimeEnabled)
        requestWjfHistory(viewId);
    else
        requestGatewayHistory(viewId);
}

// ---------------------------------------------------------------------------
// K-line gateway

void MarketChartWindow::requestGatewayHistory(const QString &viewId)
{
    if (!gateway || views.isEmpty())
        return;
    // Filled anew for each view by gatewaySymbolOfView, and meaningful only after it has returned
    // true.
    QString market, code, period, key;
    if (viewId.isEmpty()) {
        unsubscribeGateway(QString());
        // The whole table is built before anything is asked, so a key that several views share
        // goes out once. Two views on the same stock and period give one entry in order and two
        // views under that key.
        GatewayViews::Table table;
        QStringList order;
        for (ChartView *view : activeViews()) {
            if (!gatewaySymbolOfView(view, market, code, period, key))
                continue;
            // Has to come before table[key], which creates the entry and would make every key look
            // known.
            if (!table.contains(key))
                order << key;
            table[key].append(view);
        }
        gatewaySubscriptions.requestAll(table, order);
        return;
    }
    // The view leaves its former key first. If the layout does not show it, or it has no symbol,
    // it ends up without a subscription.
    unsubscribeGateway(viewId);
    ChartView *view = views.value(viewId);
    if (view && isViewActive(viewId) && gatewaySymbolOfView(view, market, code, period, key))
        gatewaySubscriptions.request(key, view);
}

void MarketChartWindow::unsubscribeGateway(const QString &viewId)
{
    if (!gateway)
        return;
    if (viewId.isEmpty()) {
        gatewaySubscriptions.unsubscribeAll();
        return;
    }
    // A key another view still shows stays subscribed.
    if (const ChartView *view = views.value(viewId))
        gatewaySubscriptions.unsubscribeView(view);
}

void MarketChartWindow::onGatewayHistoryReady(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars)
{
    // The last argument is worked out when the answer arrives, not when it was asked for: the
    // source may have been switched in between.
    gatewaySubscriptions.takeHistory(key, bars, !wjfRealtimeEnabled);
}

void MarketChartWindow::onGatewayKlineDelta(const QString &key, const KlineGatewayClient::WsBar &bar)
{
    gatewaySubscriptions.takeLiveBar(key, bar);
}

void MarketChartWindow::onGatewayConnectionChanged(bool connected)
{
    // A new connection asks the history of all shown views again instead of resuming. A lost
    // connection changes nothing here, and neither does any change while 网际风 is the source.
    if (connected && !wjfRealtimeEnabled)
        applyRealtimeSource(QString());
}

void MarketChartWindow::onGatewayError(const QString &message)
{
    qDebug().noquote() << "[MarketGateway]" << message;
}

// ---------------------------------------------------------------------------
// 网际风 channel

void MarketChartWindow::requestWjfHistory(const QString &viewId)
{
    // applyRealtimeSource has already done both steps; repeating them lets this method be called
    // alone without leaving a view under two keys.
    dropWjfBinding(viewId);
    unsubscribeGateway(viewId);
    struct Request
    {
        QString symbol;
        QString period;
        // Below any real bar count, so the first view of a key always sets the period.
        int count = -1;
    };
    QHash<QString, Request> requests;
    // Keeps the requests in view order, which iterating the hash would not.
    QStringList order;
    QString market, code, period, key;
    for (ChartView *view : activeViews()) {
        if (!viewId.isEmpty() && view->viewId() != viewId)
            continue;
        view->setUseWjfRealtime(true);
        if (!gatewaySymbolOfView(view, market, code, period, key))
            continue;
        const QString pc = periodCodeFromId(view);
        const QString symbol = (market + code).toUpper();
        const QString source = wjfSourcePeriod(pc);
        // A period without a 网际风 source gets no waiter and no request.
        if (source.isEmpty())
            continue;
        const QString k = wjfRequestKey(symbol, source);
        // Registered before the request goes out, so the answer finds its views.
        wjfWaiters[k].append(view);
        wjfKeyOfView.insert(view->viewId(), k);
        if (!requests.contains(k)) {
            order << k;
            requests.insert(k, Request{symbol, pc, -1});
        }
        Request &r = requests[k];
        const int needed = wjfBarCount(pc);
        // The count only picks whose period is sent. With needs of 300, 800 and 500 bars under one
        // key, the second view replaces the first and the third changes nothing; on a tie the
        // later view wins.
        if (needed >= r.count) {
            r.count = needed;
            r.period = pc;
        }
    }
    for (const QString &k : qAsConst(order)) {
        const Request &r = requests[k];
        requestChartData(r.symbol, r.period, false, historyConsumer, -1);
    }
}

void MarketChartWindow::dropWjfBinding(const QString &viewId)
{
    if (viewId.isEmpty()) {
        // Pending requests for older bars are cancelled while the states still exist, since only
        // they tell which views are waiting.
        for (auto it = historyStates.constBegin(); it != historyStates.constEnd(); ++it) {
            ChartView *waiting = views.value(it.key());
            if (it->loadMorePending && waiting)
                waiting->cancelLoadMore();
        }
        wjfWaiters.clear();
        wjfKeyOfView.clear();
        historyStates.clear();
        wjfShownKeys.clear();
        return;
    }
    ChartView *view = views.value(viewId);
    if (!view)
        return;
    // Empty when the view was never bound; its state and shown keys are still cleared below.
    const QString key = wjfKeyOfView.take(viewId);
    // Older bars asked for the view are answered to nobody now.
    if (historyStates.value(viewId).loadMorePending)
        view->cancelLoadMore();
    historyStates.remove(viewId);
    wjfShownKeys.forget(ShownBucketKeys::viewKey(view));
    if (key.isEmpty())
        return;
    auto it = wjfWaiters.find(key);
    if (it == wjfWaiters.end())
        return;
    removeView(it.value(), view);
    // Without waiters the key goes as well, so a late answer for it is dropped in
    // onWjfHistoryReady.
    if (it.value().isEmpty())
        wjfWaiters.erase(it);
}

void MarketChartWindow::onWjfHistoryReady(const QString &codeWithMarket, const QString &sourcePeriod, bool isIndex,
                                          const KLineList &bars)
{
    Q_UNUSED(isIndex) // each view knows what it shows
    const auto it = wjfWaiters.constFind(wjfRequestKey(codeWithMarket, sourcePeriod));
    if (it == wjfWaiters.constEnd())
        return; // an answer for a stock or period no view waits for
    // A copy, so the loop stays valid if a call inside it changes wjfWaiters. The views stay
    // registered after an answer, because the answers to load-more requests come in under the same
    // key.
    const QVector<QPointer<ChartView>> waiting = it.value();
    for (const QPointer<ChartView> &view : waiting) {
        if (!view || !isViewActive(view->viewId()))
            continue;
        const QString id = view->viewId();
        const QString pc = periodCodeFromId(view);
        const KLineList shown = convertWjfBars(bars, sourcePeriod, pc);
        // Nothing to show: the state goes, together with its pending mark, so quotes pass the view
        // by until a later answer brings bars.
        if (shown.isEmpty()) {
            historyStates.remove(id);
            view->finishHistoryLoad();
            continue;
        }
        ChartPageState state = historyStates.value(id);
        // Read before applyWjfHistory works on the state. Views sharing a key each have their own
        // mark, so one answer can be older bars for one view and a fresh history for another.
        const bool loadMore = state.loadMorePending;
        applyWjfHistory(state, codeWithMarket, pc, sourcePeriod, view->isIndexView(), shown, bars.size(), loadMore,
                        wjfDaysOfFolds(bars, sourcePeriod, pc));
        applyStockSnapshot(state);
        historyStates.insert(id, state);
        // The view now holds the state's bars under their own keys.
        wjfShownKeys.heldAnew(view, pc, state.bars.last());
        view->setPushedDayBars(state.days);
        // Both calls hand over the state's whole bar list, not just the older part.
        if (loadMore)
            view->prependHistoryBars(state.bars);
        else
            view->setHistoryBars(state.bars);
    }
}

void MarketChartWindow::onWjfLoadMore(const QString &viewId)
{
    // A request that does not go out lets the view go: it asks again at its
    // next scroll to the edge.
    ChartView *view = views.value(viewId);
    // Without a state there is no first answer yet to extend.
    const auto it = historyStates.find(viewId);
    if (!wjfRealtimeEnabled || it == historyStates.end() || it->code.isEmpty() || it->period.isEmpty()
        || it->loadMorePending) {
        if (view)
            view->cancelLoadMore();
        return;
    }
    // Set before the request, so that its answer is taken as older bars and a second scroll to the
    // edge sends nothing more.
    it->loadMorePending = true;
    // The count is a total, not an addition: one step more than the largest answer so far. With n
    // = 500, a largest answer of 0 asks for 1000 and one of 1500 asks for 2000.
    const int n = wjfBarCount(it->period);
    if (!requestChartData(it->code, it->period, false, loadMoreConsumer, std::max(n, int(it->largestAnswer)) + n)) {
        // Taken back on a refused request; otherwise every later scroll to the edge would be
        // turned away as pending.
        it->loadMorePending = false;
        if (view)
            view->cancelLoadMore();
    }
}

void MarketChartWindow::onWjfQuoteUpdated(const QString &codeWithMarket, bool isIndex, qlonglong epochSecs,
                                          double open, double high, double low, double close,
                                          double cumulativeVolume, double cumulativeAmount)
{
    Q_UNUSED(isIndex)
    Q_UNUSED(open) // a bar keeps its own open, high and low
    Q_UNUSED(high)
    Q_UNUSED(low)
    const QString quoted = codeWithMarket.trimmed().toUpper();
    QString market, code, period, key;
    // Every shown view of the quoted stock is updated, each through its own state, since their
    // periods may differ.
    for (ChartView *view : activeViews()) {
        auto it = historyStates.find(view->viewId());
        // The order of the tests matters: market and code belong to this view only once
        // gatewaySymbolOfView has succeeded.
        if (it == historyStates.end() || !gatewaySymbolOfView(view, market, code, period, key)
            || (market + code).toUpper() != quoted)
            continue;
        applyQuoteToState(*it, epochSecs, close, cumulativeVolume, cumulativeAmount);
        // The state has taken the quote, but there is no bar to hand to the view.
        if (it->bars.isEmpty())
            continue;
        // One bar changed or came: the view keeps its place (a replay too).
        view->setPushedDayBars(it->days);
        view->upsertBar(wjfShownKeys.keyedAsShown(view, it->period, it->bars.last()));
    }
}
