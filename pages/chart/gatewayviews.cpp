/*
 * Keeps the table from gateway key to views and turns it into client traffic. A request files the
 * view under its key and asks for history; the answer comes back through takeHistory, which
 * converts it for each view and then subscribes the key, after which takeLiveBar carries the live
 * bars. Both deliveries go through the shared day store. A key leaves the table with its last
 * view, or when the whole table is replaced or cleared. Every send first checks that there is a
 * client and that the key is well formed.
 */
#include "gatewayviews.h"

#include "barconversion.h"
#include "chartview.h"

#include <QStringList>

#include <algorithm>

QStringList GatewayViews::keyParts(const QString &key)
{
    // The split keeps empty parts, so "a||b" still counts as three, while "a|b" gives two and
    // comes back as an empty list, which callers take as "send nothing".
    const QStringList parts = key.split(QLatin1Char('|'));
    return parts.size() == 3 ? parts : QStringList();
}

void GatewayViews::request(const QString &key, ChartView *view)
{
    views[key].append(view);
    const QStringList parts = keyParts(key);
    if (gateway && !parts.isEmpty())
        gateway->requestHistory(parts.at(0), parts.at(1), parts.at(2));
}

void GatewayViews::requestAll(const Table &table, const QStringList &firstKeys)
{
    views = table;
    for (const QString &key : firstKeys) {
        const QStringList parts = keyParts(key);
        if (gateway && !parts.isEmpty())
            gateway->requestHistory(parts.at(0), parts.at(1), parts.at(2));
    }
}

void GatewayViews::unsubscribeAll()
{
    for (auto it = views.constBegin(); it != views.constEnd(); ++it) {
        const QStringList parts = keyParts(it.key());
        if (gateway && !parts.isEmpty())
            gateway->unsubscribe(parts.at(0), parts.at(1), parts.at(2));
    }
    views.clear();
    days.forgetDays();
}

void GatewayViews::unsubscribeView(const ChartView *view)
{
    for (auto it = views.begin(); it != views.end();) {
        ViewList &list = it.value();
        // A view destroyed meanwhile reads as null here and is swept out with the leaving one, so
        // it cannot hold the key's subscription open.
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [view](const QPointer<ChartView> &v) { return !v || v.data() == view; }),
                   list.end());
        if (!list.isEmpty()) {
            ++it;
            continue;
        }
        const QStringList parts = keyParts(it.key());
        if (gateway && !parts.isEmpty())
            gateway->unsubscribe(parts.at(0), parts.at(1), parts.at(2));
        // erase returns the next entry, so only the branch that keeps a key advances the iterator
        // itself.
        it = views.erase(it);
    }
}

void GatewayViews::takeHistory(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars, bool subscribe)
{
    const auto it = views.constFind(key);
    if (it == views.constEnd() || it.value().isEmpty())
        return; // a late answer for a stock or period no view shows any more
    // The loop runs over a copy, so a change to the table while the views are fed cannot
    // invalidate it.
    const ViewList waiting = it.value();
    for (const QPointer<ChartView> &view : waiting) {
        if (!view)
            continue;
        const KLineList converted = gatewayBarsToKLines(bars, view->isIndexView());
        // Converted per view because index views convert differently. Without bars the load must
        // still be ended, or the view would go on waiting.
        if (converted.isEmpty()) {
            view->finishHistoryLoad();
            continue;
        }
        days.pushHistory(key, view, converted);
    }
    const QStringList parts = keyParts(key);
    if (subscribe && gateway && !parts.isEmpty())
        gateway->subscribe(parts.at(0), parts.at(1), parts.at(2));
}

void GatewayViews::takeLiveBar(const QString &key, const KlineGatewayClient::WsBar &bar)
{
    const auto it = views.constFind(key);
    if (it == views.constEnd() || !isUsableGatewayBar(bar))
        return;
    const ViewList showing = it.value();
    bool dayKept = false;
    for (const QPointer<ChartView> &view : showing) {
        if (!view)
            continue;
        days.pushLiveDay(key, view, wsBarToKLine(bar.period, view->isIndexView(), bar), dayKept);
    }
}
