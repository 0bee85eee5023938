/*
 * Feeds one chart view with bars from the K-line gateway or the 网际风 channel, as wjfRealtimeEnabled
 * chooses. applyRealtimeSource drops subscriptions and request state, then asks the chosen source;
 * setView and setActive(true) ask for nothing themselves. Gateway answers pass straight to
 * gatewayViews. 网际风 answers are matched against pendingKey, converted to the view's period, kept
 * in pageState and handed to the view, and later quotes change that state and push its last bar.
 * resetRequestState clears pendingKey, pageState, the shown keys and the retry together, so
 * nothing of an earlier request mixes with the next.
 */
#include "chartpagefeed.h"

#include "barconversion.h"
#include "chartview.h"
#include "chartwjfrealtimeclient.h"
#include "globals.h"
#include "period.h"
#include "realstockdata.h"
#include "serverendpoints.h"

#include <QDebug>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

const QString historyConsumer = QStringLiteral("chart_history");
const QString loadMoreConsumer = QStringLiteral("chart_load_more");


} // namespace

// An explicit prefix wins over the guess by first digit: "SH600000" gives market "sh" and code
// "600000", bare "600000" gives the same, and bare "000001" gives "sz". Without a view or a code,
// ok is not set and callers must not use the other fields.
GatewayParams gatewayParamsForView(const ChartView *view)
{
    GatewayParams p;
    if (!view)
        return p;
    QString code = (view->isIndexView() ? view->indexSymbol() : view->code()).trimmed().toUpper();
    if (code.isEmpty())
        return p;
    if (code.startsWith(QLatin1String("SH")) || code.startsWith(QLatin1String("SZ"))) {
        p.market = code.left(2).toLower();
        code = code.mid(2);
    } else {
        p.market = code.startsWith(QLatin1Char('6')) ? QStringLiteral("sh") : QStringLiteral("sz");
    }
    p.code = code;
    p.period = gatewayPeriodCode(view->periodId());
    p.key = KlineGatewayClient::makeKey(p.market, p.code, p.period);
    p.ok = true;
    return p;
}

// Reduces a configured server text to its bare host, because chartGatewayUrl adds the gateway's
// own port. "host:8080/path" is cut at the slash, then at the colon, leaving "host". QUrl is used
// only when a scheme is present, since it would read the "host" of "host:8080" as a scheme.
// Whatever ends up empty, such as a "[" without its "]", falls back to defaultHost.
QString gatewayHostFor(const QString &marketHost, const QString &defaultHost)
{
    QString host = marketHost.trimmed();
    static const char *const schemes[] = {"http://", "https://", "ws://", "wss://"};
    for (const char *scheme : schemes) {
        if (host.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) {
            host = QUrl(host).host(QUrl::FullyDecoded);
            return host.isEmpty() ? defaultHost : host;
        }
    }
    const int slash = host.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        host.truncate(slash);
    if (host.startsWith(QLatin1Char('['))) {
        // "[IPv6]" or "[IPv6]:port".
        const int close = host.indexOf(QLatin1Char(']'));
        host = close > 0 ? host.mid(1, close - 1) : QString();
    } else if (host.count(QLatin1Char(':')) == 1) {
        // "host:port"; more colons make an IPv6 address, which has no port here.
        host.truncate(host.indexOf(QLatin1Char(':')));
    }
    return host.isEmpty() ? defaultHost : host;
}

QString chartGatewayUrl()
{
    return KlineGatewayClient::urlForHost(gatewayHostFor(marketServerHost.value(), serverEndpoints.gatewayHost),
                                          serverEndpoints.gatewayPort);
}

// Both the request and its answer go through here, so differences in case or outer blanks do not
// matter: " sh600000" with "5M" gives "SH600000|5m". The bar is always present, so no answer can
// match an empty pendingKey.
QString wjfRequestKey(const QString &codeWithMarket, const QString &sourcePeriod)
{
    return codeWithMarket.trimmed().toUpper() + QLatin1Char('|') + sourcePeriod.trimmed().toLower();
}

ChartPageFeed::ChartPageFeed(const QString &debugPrefix, QObject *parent)
    : QObject(parent)
    , prefix(debugPrefix)
    , gateway(new KlineGatewayClient(this))
    , gatewayViews(gateway)
    , retryTimer(new QTimer(this))
{
    // Bars travel through queued signals from the channel's threads.
    ChartWjfRealtimeClient::instance();

    gateway->setUrl(chartGatewayUrl());
    connect(gateway, &KlineGatewayClient::historyReady, this, &ChartPageFeed::onGatewayHistory);
    connect(gateway, &KlineGatewayClient::klineDelta, this, &ChartPageFeed::onGatewayDelta);
    connect(gateway, &KlineGatewayClient::connectionStateChanged, this, &ChartPageFeed::onGatewayConnectionChanged);
    connect(gateway, &KlineGatewayClient::gatewayError, this, &ChartPageFeed::onGatewayError);
    // Started after the URL and the connections are in place, so that no early state change or
    // error goes unheard.
    gateway->start();

    if (realStockData) {
        connect(realStockData, &RealStockData::chartHistoryReady, this, &ChartPageFeed::onWjfHistory);
        connect(realStockData, &RealStockData::chartQuoteUpdated, this, &ChartPageFeed::onWjfQuote);
    }

    retryTimer->setSingleShot(true);
    retryTimer->setInterval(defaultWjfRetryIntervalMs);
    connect(retryTimer, &QTimer::timeout, this, &ChartPageFeed::onWjfRetry);
}

void ChartPageFeed::setView(ChartView *view)
{
    if (chartView == view)
        return;
    // Cuts every connection from the old view to this feed, so its period changes and load-more
    // requests no longer act on the new one.
    if (chartView)
        disconnect(chartView, nullptr, this, nullptr);
    chartView = view;
    if (!view)
        return;
    connect(view, &ChartView::periodChanged, this, &ChartPageFeed::onViewPeriodChanged);
    connect(view, &ChartView::wjfLoadMoreRequested, this, &ChartPageFeed::requestWjfLoadMore);
}

void ChartPageFeed::setActive(bool on)
{
    if (active == on)
        return;
    active = on;
    if (!on) {
        unsubscribeAll();
        resetRequestState();
    }
}

void ChartPageFeed::setWjfRetryInterval(int ms)
{
    retryTimer->setInterval(ms);
}

// The view's mode is set and the signal emitted before the old state is dropped, so directly
// connected slots still run ahead of the reset and the new request.
void ChartPageFeed::applyRealtimeSource()
{
    if (!active) {
        unsubscribeAll();
        resetRequestState();
        return;
    }
    const bool wjf = wjfRealtimeEnabled;
    if (chartView)
        chartView->setUseWjfRealtime(wjf);
    emit realtimeSourceApplied();
    unsubscribeAll();
    resetRequestState();
    if (wjf)
        requestWjfHistory();
    else
        requestGatewayHistory();
}

void ChartPageFeed::requestGatewayHistory()
{
    if (!gateway || !chartView)
        return;
    unsubscribeAll();
    const GatewayParams p = gatewayParamsForView(chartView);
    if (!p.ok)
        return;
    gatewayViews.request(p.key, chartView);
}

// The answer is awaited under the channel's source period, not the view's: a "30m" view of
// SH600000 asks with "30m" but waits for "SH600000|5m". The reset must come first, as it clears
// pendingKey and stops the timer that are set again below.
void ChartPageFeed::requestWjfHistory()
{
    if (!chartView)
        return;
    resetRequestState();
    unsubscribeAll();
    chartView->setUseWjfRealtime(true);
    if (!isStockDllReady())
        return;
    const GatewayParams p = gatewayParamsForView(chartView);
    if (!p.ok)
        return;
    const QString viewPeriod = periodCodeOfView(chartView);
    const QString code = (p.market + p.code).toUpper();
    const QString source = wjfSourcePeriod(viewPeriod);
    if (source.isEmpty())
        return;
    pendingKey = wjfRequestKey(code, source);
    retryPending = pageState.bars.isEmpty();
    requestChartData(code, viewPeriod, false, historyConsumer, -1);
    // Read again after the call: an answer delivered during it has already cleared the flag
    // through stopWjfRetry.
    if (retryPending)
        retryTimer->start();
}

// The timer fires once, but requestWjfHistory arms it again, so the asking repeats until a
// matching answer, a quote taken into the state or a reset stops it.
void ChartPageFeed::onWjfRetry()
{
    if (!retryPending || !wjfRealtimeEnabled || !active || !chartView || pendingKey.isEmpty())
        return;
    requestWjfHistory();
}

void ChartPageFeed::stopWjfRetry()
{
    retryPending = false;
    retryTimer->stop();
}

void ChartPageFeed::onViewPeriodChanged()
{
    if (!wjfRealtimeEnabled)
        applyRealtimeSource();
}

void ChartPageFeed::onGatewayHistory(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars)
{
    // The source is judged when the answer arrives, not when it was asked for, as it may have been
    // switched in between.
    gatewayViews.takeHistory(key, bars, !wjfRealtimeEnabled);
}

void ChartPageFeed::onGatewayDelta(const QString &key, const KlineGatewayClient::WsBar &bar)
{
    gatewayViews.takeLiveBar(key, bar);
}

void ChartPageFeed::onGatewayConnectionChanged(bool connected)
{
    // Runs on each connection, the first and any later one, so the view's subscription and history
    // are requested afresh after a break.
    if (connected && !wjfRealtimeEnabled)
        applyRealtimeSource();
}

void ChartPageFeed::onGatewayError(const QString &message)
{
    qDebug().noquote() << prefix << message;
}

// pendingKey stays set after an answer, so the answer to a load-more, which has the same code and
// source period, passes the same check. Only loadMorePending tells the two apart.
void ChartPageFeed::onWjfHistory(const QString &codeWithMarket, const QString &period, bool isIndex,
                                 const KLineList &bars)
{
    Q_UNUSED(isIndex) // the view knows what it shows
    if (!chartView || wjfRequestKey(codeWithMarket, period) != pendingKey)
        return;
    const KLineList converted = adaptWjfBars(bars, period, periodCodeOfView(chartView));
    if (converted.isEmpty()) {
        // An answer, if an empty one: asking again would not change it.
        pageState = ChartPageState();
        stopWjfRetry();
        chartView->finishHistoryLoad();
        return;
    }
    // Taken before the state is refilled, since it decides below whether the view prepends or
    // replaces its bars.
    const bool loadMore = pageState.loadMorePending;
    fillChartPageState(codeWithMarket, period, converted, wjfDaysOfFolds(bars, period, periodCodeOfView(chartView)),
                       bars.size(), loadMore);
    seedStateFromStockTable(pageState);
    stopWjfRetry();
    // The view now holds the state's bars under their own keys.
    shownKeys.heldAnew(chartView, pageState.period, pageState.bars.last());
    // The days go in ahead of the bars; for week to year periods the view folds its adjusted
    // copies from them.
    chartView->setPushedDayBars(pageState.days);
    if (loadMore)
        chartView->prependHistoryBars(pageState.bars);
    else
        chartView->setHistoryBars(pageState.bars);
    emit stockHeaderRefreshRequested();
}

// The leading :: is needed, as the plain name would find this method itself. answerSize counts the
// channel's bars before conversion: twelve 5m bars may make two 30m bars, yet count as 12.
void ChartPageFeed::fillChartPageState(const QString &codeWithMarket, const QString &sourcePeriod,
                                       const KLineList &bars, const KLineList &days, int answerSize, bool loadMore)
{
    ::fillChartPageState(pageState, codeWithMarket, periodCodeOfView(chartView), sourcePeriod,
                         chartView && chartView->isIndexView(), bars, answerSize, loadMore, days);
}

void ChartPageFeed::onWjfQuote(const QString &codeWithMarket, bool isIndex, qlonglong epochSecs, double open,
                               double high, double low, double close, double cumulativeVolume,
                               double cumulativeAmount)
{
    Q_UNUSED(isIndex)
    Q_UNUSED(open) // the bar keeps its own open, high and low
    Q_UNUSED(high)
    Q_UNUSED(low)
    if (!chartView)
        return;
    const GatewayParams p = gatewayParamsForView(chartView);
    if (!p.ok || (p.market + p.code).toUpper() != codeWithMarket.trimmed().toUpper())
        return;
    // Without a state filled by a history answer there is no bar series for the quote to join, so
    // it is dropped.
    if (pageState.code.isEmpty())
        return;
    applyQuoteTick(pageState, epochSecs, close, cumulativeVolume, cumulativeAmount);
    stopWjfRetry();
    if (!pageState.bars.isEmpty()) {
        // One bar changed or came: the view keeps its place, a step back too.
        chartView->setPushedDayBars(pageState.days);
        chartView->upsertBar(
            shownKeys.keyedAsShown(chartView, pageState.period, pageState.bars.last()));
    }
    emit stockHeaderRefreshRequested();
}

void ChartPageFeed::requestWjfLoadMore(const QString &viewId)
{
    Q_UNUSED(viewId) // the feed serves one view
    // A request that does not go out lets the view go: it asks again at the
    // next scroll to its edge (a pending one of the page's own too, since
    // its answer no longer reaches a view that stopped waiting for it).
    if (!wjfRealtimeEnabled || pageState.code.isEmpty() || pageState.period.isEmpty()
        || pageState.loadMorePending) {
        if (chartView)
            chartView->cancelLoadMore();
        return;
    }
    // Set before the request, so that an answer arriving during the call is already treated as
    // older bars. The count reaches past the largest answer so far: with n = 420 and a largest
    // answer of 1000 it is 1420, and with 240 it is 840.
    pageState.loadMorePending = true;
    const int n = loadMoreBaseCount(pageState.period);
    if (!requestChartData(pageState.code, pageState.period, false, loadMoreConsumer,
                          n + std::max(n, int(pageState.largestAnswer))))
        releaseLoadMore();
}

// Clears the page's and the view's waiting marks together; with only one cleared, the page would
// refuse further requests or the view would go on waiting.
void ChartPageFeed::releaseLoadMore()
{
    pageState.loadMorePending = false;
    if (chartView)
        chartView->cancelLoadMore();
}

void ChartPageFeed::unsubscribeAll()
{
    gatewayViews.unsubscribeAll();
}

void ChartPageFeed::resetRequestState()
{
    // Older bars the page asked for are answered to nobody now.
    if (pageState.loadMorePending)
        releaseLoadMore();
    pendingKey.clear();
    pageState = ChartPageState();
    if (chartView)
        shownKeys.forget(ShownBucketKeys::viewKey(chartView));
    stopWjfRetry();
}
