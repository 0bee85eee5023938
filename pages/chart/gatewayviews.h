#pragma once

// The views a chart page feeds from its K-line gateway client, by gateway
// key ("market|code|period"): the history asked for each key, the answer
// handed to every view of the key and then the key's subscription, its live
// bars to every view, and the keys given up when their last view leaves.
// Week to year views get the buckets of the gateway's days.
//
// The page owns one beside its client. GUI thread.

#include "daybucketbars.h"
#include "klinegatewayclient.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>

class ChartView;

class GatewayViews
{
public:
    using ViewList = QVector<QPointer<ChartView>>;
    using Table = QHash<QString, ViewList>;

    explicit GatewayViews(KlineGatewayClient *client) : gateway(client) {}

    const Table &table() const { return views; }
    // The key's three parts; empty when it has not three.
    static QStringList keyParts(const QString &key);

    // view waits for key; the history is asked (also for a key other views
    // wait for already).
    void request(const QString &key, ChartView *view);
    // A whole new table (none of its keys subscribed yet); one history
    // request per key, in the order of firstKeys.
    void requestAll(const Table &table, const QStringList &firstKeys);
    // Every key unsubscribed and forgotten.
    void unsubscribeAll();
    // view leaves every key; a key no view is left on is unsubscribed.
    void unsubscribeView(const ChartView *view);

    // A history answer: each view of the key gets the bars in its period
    // (a view they convert to nothing stops waiting); then the key is
    // subscribed when subscribe is set. A key no view waits for is dropped.
    void takeHistory(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars, bool subscribe);
    // A live bar for every view of its key; none for an unknown key.
    void takeLiveBar(const QString &key, const KlineGatewayClient::WsBar &bar);

private:
    KlineGatewayClient *gateway = nullptr;
    Table views;
    GatewayDayBars days;
};
