#pragma once

// The data feed of one chart page's view. The program-wide switch
// wjfRealtimeEnabled picks the source:
//  - off: the page's own K-line gateway client asks for the history of the
//    view's stock and period, hands it to the view and then subscribes to
//    the live bars, which go to the view one by one;
//  - on: the 网际风 channel (requestChartData) answers with history through
//    the hub realStockData, followed by live quotes; the feed keeps the bars
//    in a ChartPageState and folds every quote into it; the view gets the
//    whole set with each answer and the bar a quote changed with each
//    quote, so a view the user stepped back stays where it was stepped.
//
// The page makes one feed for its view, hands it the view, and calls
// applyRealtimeSource when the stock changes; the feed restarts by itself
// when the view changes its period (while the switch is off), when the
// gateway comes back, and asks for older bars when the view scrolls to its
// left edge. The host calls applyRealtimeSource when the switch flips or the
// channel becomes ready. An inactive page drops its requests.
//
// GUI thread only; the channel's answers arrive queued from its threads.

#include "chartpagestate.h"
#include "chartview.h"
#include "daybucketbars.h"
#include "gatewayviews.h"
#include "klinegatewayclient.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class QTimer;

// The gateway's request for a view: market "sh" or "sz", the six digits,
// the gateway period and the key the gateway answers under.
struct GatewayParams
{
    bool ok = false;
    QString market;
    QString code;
    QString period;
    QString key;
};
GatewayParams gatewayParamsForView(const ChartView *view);
// The same under the four-chart market window's name, into four texts;
// false (the texts then say nothing) when it fails.
inline bool gatewaySymbolOfView(const ChartView *view, QString &market, QString &code, QString &period,
                                QString &key)
{
    const GatewayParams p = gatewayParamsForView(view);
    market = p.market;
    code = p.code;
    period = p.period;
    key = p.key;
    return p.ok;
}

// The gateway host of the chart pages from the market server host the web
// API names: the host part of a URL, without path or port; defaultHost when
// nothing is left. An IPv6 address stays whole (bare, or in brackets with a
// port).
QString gatewayHostFor(const QString &marketHost, const QString &defaultHost);
// "ws://<host>:<port>" from marketServerHost and the Server/gateway and
// Server/gatewayport endpoints.
QString chartGatewayUrl();

// The 网际风 request key: code with market upper case, "|", source period
// lower case.
QString wjfRequestKey(const QString &codeWithMarket, const QString &sourcePeriod);

class ChartPageFeed : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultWjfRetryIntervalMs = 800;

    // debugPrefix starts the debug lines of this page ("[NavGateway]").
    // The gateway client is made and started at once, on chartGatewayUrl().
    explicit ChartPageFeed(const QString &debugPrefix, QObject *parent = nullptr);

    // The view fed; its period changes and load-more requests are followed.
    void setView(ChartView *view);
    ChartView *view() const { return chartView; }

    // An inactive page asks for nothing; becoming inactive drops what it asked.
    void setActive(bool active);
    bool isActive() const { return active; }
    QString debugPrefix() const { return prefix; }

    KlineGatewayClient *gatewayClient() const { return gateway; }
    // Keys the gateway path waits on, each with the views it feeds.
    const GatewayViews::Table &gatewaySubscriptions() const { return gatewayViews.table(); }
    const ChartPageState &state() const { return pageState; }
    QString wjfPendingKey() const { return pendingKey; }
    bool isWjfRetryPending() const { return retryPending; }
    // The retry delay of an unanswered 网际风 history request (800 ms).
    void setWjfRetryInterval(int ms);

    // (Re)starts the view's feed from the source the switch selects.
    void applyRealtimeSource();
    // Sends unsub for every key waited on and forgets them.
    void unsubscribeAll();
    // Forgets the pending 网际风 request and the bars kept for it.
    void resetRequestState();
    // Older 网际风 bars for the view's left edge (its wjfLoadMoreRequested).
    void requestWjfLoadMore(const QString &viewId);

signals:
    // The source was applied again: the page puts its line actions back in
    // front of its common tools.
    void realtimeSourceApplied();
    // A 网际风 answer or quote changed the bars: the page refreshes its
    // stock header.
    void stockHeaderRefreshRequested();

private:
    void onGatewayHistory(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars);
    void onGatewayDelta(const QString &key, const KlineGatewayClient::WsBar &bar);
    void onGatewayConnectionChanged(bool connected);
    void onGatewayError(const QString &message);
    void onWjfHistory(const QString &codeWithMarket, const QString &period, bool isIndex, const KLineList &bars);
    void onWjfQuote(const QString &codeWithMarket, bool isIndex, qlonglong epochSecs, double open, double high,
                    double low, double close, double cumulativeVolume, double cumulativeAmount);
    void onWjfRetry();
    void onViewPeriodChanged();

    void requestGatewayHistory();
    void requestWjfHistory();
    // Stores an answer: the state's bars become bars (merged into the
    // state's when loadMore), and for a week to year view its days the
    // answer's days; the other fields follow the answer; the running
    // totals stay.
    void fillChartPageState(const QString &codeWithMarket, const QString &sourcePeriod, const KLineList &bars,
                            const KLineList &days, int answerSize, bool loadMore);
    void stopWjfRetry();
    // The page's load-more ends unanswered: the view may ask again.
    void releaseLoadMore();

    QString prefix;
    bool active = true;
    QPointer<ChartView> chartView;
    KlineGatewayClient *gateway = nullptr;
    GatewayViews gatewayViews;
    QString pendingKey;
    ChartPageState pageState;
    // The key the view holds for the bar of its last bucket (week to year).
    ShownBucketKeys shownKeys;
    QTimer *retryTimer = nullptr;
    bool retryPending = false;
};
