/*
 * Serves bars to chart views from caches, or from the bar server with one request on the wire at a
 * time. requestBars either posts a cached answer or files a waiter under a request key, and
 * pumpQueue takes the queued keys in order and has dispatchRequest answer or send each. A reply
 * passes through takeInFlight, which frees the wire, and then deliver, which fills the caches and
 * signals the waiters. Errors, time-outs, changed data and a move to another server put the
 * unanswered keys back in the queue. Slots may call back into the broker, so state is settled and
 * waiters are taken out of their entry before signals go out.
 */
#include "marketdatacenter.h"

#include "netbars.h"
#include "netclient.h"
#include "period.h"
#include "serverendpoints.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

namespace {

// Becomes null by itself when the parent deletes the broker, so instance() makes a new one instead
// of returning a dead pointer.
QPointer<MarketDataCenter> s_instance;

constexpr int DayCode = 4;
// The count travels as a short. Without this bound 40000 would wrap to -25536, and a negative
// count is a different kind of request.
constexpr int MaxWireCount = 32767;

QString dKey(const QString &sym, int periodId, short cmd)
{
    return QStringLiteral("d:%1:%2:%3").arg(sym).arg(periodId).arg(cmd);
}

QString nKey(const QString &sym, int netPeriod, short cmd)
{
    return QStringLiteral("n:%1:%2:%3").arg(sym).arg(netPeriod).arg(cmd);
}

QString dtKey(const QString &sym, int periodId, uint times, short cmd)
{
    return QStringLiteral("dt:%1:%2:%3:%4").arg(sym).arg(periodId).arg(times).arg(cmd);
}

} // namespace

MarketDataCenter *MarketDataCenter::instance(QObject *parent)
{
    QObject *app = QCoreApplication::instance();
    if (!s_instance)
        s_instance = new MarketDataCenter(app ? app : parent);
    else if (app && s_instance->parent() != app)
        s_instance->setParent(app);
    return s_instance;
}

void MarketDataCenter::resetInstance()
{
    // Deleting a null pointer does nothing, so this also works before the first instance(). Pumps
    // and cached answers still posted die with the object, as it is the context of their timers.
    delete s_instance.data();
    s_instance = nullptr;
}

MarketDataCenter::MarketDataCenter(QObject *parent)
    : QObject(parent), m_client(new NetClient(this))
{
    // Qt needs the type registered under this name to carry the bars through a queued connection.
    qRegisterMetaType<QVector<ChartShow::KLineData>>("QVector<ChartShow::KLineData>");
    m_inFlightTimer.setSingleShot(true);
    m_inFlightTimer.setInterval(DefaultInFlightTimeoutMs);
    connect(&m_inFlightTimer, &QTimer::timeout, this, &MarketDataCenter::onInFlightTimeout);
    connect(m_client, &NetClient::dataReceived, this, &MarketDataCenter::onNetDataReceived);
    connect(m_client, &NetClient::historyLoadFinished, this,
            &MarketDataCenter::onHistoryLoadFinished);
    connect(m_client, &NetClient::errorOccurred, this, &MarketDataCenter::onNetError);
    connect(m_client, &NetClient::commandReceived, this, &MarketDataCenter::onCommandReceived);
    // The time-out measures silence: a long reply that keeps coming, however
    // slowly, is not a dead link.
    connect(m_client, &NetClient::bytesArrived, this, [this] {
        // start() on a running timer begins the full interval again. The test keeps bytes that
        // come with no request out from arming it.
        if (m_busy && m_inFlightTimer.isActive())
            m_inFlightTimer.start();
    });
}

void MarketDataCenter::setInFlightTimeout(int ms)
{
    m_inFlightTimer.setInterval(qMax(1, ms));
}

// A failure waits a multiple of stepMs, never more than capMs. A step of 0 asks again on the next
// event-loop turn.
void MarketDataCenter::setRetryDelays(int stepMs, int capMs)
{
    m_retryStepMs = qMax(0, stepMs);
    m_retryCapMs = qMax(0, capMs);
}

void MarketDataCenter::setConnectTimeout(int ms)
{
    m_client->setConnectTimeout(ms);
}

QVector<ChartShow::KLineData> MarketDataCenter::cachedBars(const QString &key) const
{
    if (key.startsWith(QLatin1String("dt:")))
        return m_anchoredCache.value(key);
    return m_barCache.value(key);
}

bool MarketDataCenter::hasCachedBars(const QString &key) const
{
    if (key.startsWith(QLatin1String("dt:")))
        return m_anchoredCache.contains(key);
    return m_barCache.contains(key);
}

// "sh688" and "688" both give "000688", so they share keys and caches. Longer digit strings are
// kept whole, not cut to six.
QString MarketDataCenter::normalizeSymbol(const QString &symbol)
{
    QString digits;
    digits.reserve(symbol.size());
    for (const QChar ch : symbol) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digits.append(ch);
    }
    if (!digits.isEmpty() && digits.size() < 6)
        digits = digits.rightJustified(6, QLatin1Char('0'));
    return digits;
}

// Reads "000688:4:0:51" back into its fields. The fifth field of a negative request is ignored
// here, as its count is kept in the entry's wantCount. On false, parts may be partly filled and
// must not be used.
bool MarketDataCenter::splitKey(const QString &key, KeyParts &parts)
{
    const QStringList fields = key.split(QLatin1Char(':'));
    if (fields.size() < 4)
        return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    parts.sym = fields.at(0);
    parts.netPeriod = fields.at(1).toInt(&ok1);
    parts.times = fields.at(2).toUInt(&ok2);
    parts.cmd = fields.at(3).toShort(&ok3);
    return ok1 && ok2 && ok3;
}

quint64 MarketDataCenter::requestBars(const QString &consumerId, const QString &symbol,
                                      int netPeriod, int count, uint times, int periodId,
                                      short cmd)
{
    const QString sym = normalizeSymbol(symbol);
    if (sym.isEmpty())
        return 0;
    if (count == 0)
        count = 1;
    const bool negative = count < 0;
    QString key = QStringLiteral("%1:%2:%3:%4").arg(sym).arg(netPeriod).arg(times).arg(cmd);
    // Positive counts of the same bars share one entry, which asks for the largest. Negative
    // counts each get a key of their own, so -10 and -20 are two requests.
    if (negative)
        key += QLatin1Char(':') + QString::number(count);
    const quint64 token = m_nextToken++;

    if (!negative) {
        const auto &cache = times == 0 ? m_barCache : m_anchoredCache;
        // Looked up by the period the view wants, not the server's code: a week view finds folded
        // week bars, not the days they came from.
        const auto hit = cache.constFind(times == 0 ? dKey(sym, periodId, cmd)
                                                    : dtKey(sym, periodId, times, cmd));
        if (hit != cache.constEnd() && hit->size() >= count) {
            // Held by value, so the posted answer survives a cache cleared before it goes out.
            const QVector<ChartShow::KLineData> bars = *hit;
            // Never answer inside the caller's own call.
            QTimer::singleShot(0, this, [this, consumerId, token, sym, periodId, count, bars] {
                emit barsReady(consumerId, token, sym, periodId, count, bars);
            });
            return token;
        }
    }

    BarRequestEntry &entry = m_requests[key];
    entry.consumers.insert(consumerId);
    entry.cmd = cmd;
    // Views asking for 100 and 300 bars become one request for 300. An answer sets wantCount back
    // to 0, so an old large count does not stick.
    entry.wantCount = negative ? count : qMax(entry.wantCount, count);
    entry.waiters.append(BarWaiter{consumerId, token, count, periodId});
    // A key already in line or on the wire needs no second place; the new waiter joins the entry.
    // The pump is posted, so requests made in the same turn can still merge before the send.
    if (!entry.inFlight && !entry.queued) {
        enqueue(key, entry);
        postPump(0);
    }
    return token;
}

void MarketDataCenter::enqueue(const QString &key, BarRequestEntry &entry)
{
    entry.queued = true;
    // The queued flag alone is not enough: onNetError clears it while the key may still stand in
    // m_queue.
    if (!m_queue.contains(key))
        m_queue.append(key);
}

void MarketDataCenter::postPump(int delayMs)
{
    QTimer::singleShot(delayMs, this, &MarketDataCenter::pumpQueue);
}

void MarketDataCenter::pumpQueue()
{
    // A pump posted too often does no harm: it ends here when a request is on the wire or the
    // queue is empty. m_busy is read again on each round.
    while (!m_busy && !m_queue.isEmpty()) {
        const QString key = m_queue.takeFirst();
        const auto it = m_requests.find(key);
        if (it == m_requests.end())
            continue;
        if (it->waiters.isEmpty()) {
            it->queued = false;
            continue;
        }
        if (dispatchRequest(key))
            return;
        // Answered from the cache: the next key need not wait for another trigger.
    }
}

bool MarketDataCenter::dispatchRequest(const QString &key)
{
    if (m_busy)
        return false;
    const auto it = m_requests.find(key);
    if (it == m_requests.end())
        return false;
    it->queued = false;
    if (it->inFlight)
        return false;
    KeyParts k;
    if (!splitKey(key, k)) {
        Q_ASSERT_X(false, "MarketDataCenter", "request keys are made here");
        return false;
    }

    // Lets a week view be served from day bars already fetched for a day view: requestBars found
    // no "d:" entry for weeks, but the "n:" reply is large enough and deliver folds it.
    if (k.times == 0 && it->wantCount > 0) {
        const auto cached = m_barCache.constFind(nKey(k.sym, k.netPeriod, k.cmd));
        if (cached != m_barCache.constEnd() && cached->size() >= it->wantCount) {
            const QVector<ChartShow::KLineData> bars = *cached;
            QList<BarWaiter> waiters;
            // Taken out before deliver emits: a slot may add waiters to this entry or make
            // m_requests rehash, so the iterator is not used after the call.
            waiters.swap(it->waiters);
            it->wantCount = 0;
            deliver(k, waiters, bars);
            return false;
        }
    }

    int count = it->wantCount;
    if (count > 0)
        count = qMin(count, MaxWireCount);
    else if (count < 0)
        count = qMax(count, -MaxWireCount);
    else
        count = 1;
    // The in-flight state is complete before sendRequest, so an error signalled from within that
    // call would find the key it belongs to.
    it->inFlight = true;
    const short cmd = it->cmd;
    m_busy = true;
    m_inFlightKey = key;
    m_inFlightTimer.start();
    // The code goes out as a number, "000688" as 688, and takeInFlight compares replies the same
    // way.
    m_client->sendRequest(k.sym.toUInt(), short(k.netPeriod), short(count), k.times, cmd);
    return true;
}

void MarketDataCenter::deliver(const KeyParts &k, const QList<BarWaiter> &waiters,
                               const QVector<ChartShow::KLineData> &bars)
{
    // One day reply feeds the week..year views too.
    QHash<int, QVector<ChartShow::KLineData>> aggregates;
    // Only day bars without an anchor are folded. Bars of an anchored request go to each waiter as
    // they came.
    if (k.times == 0 && k.netPeriod == DayCode) {
        for (const BarWaiter &w : waiters) {
            const int t = w.periodId >= 0 ? w.periodId : DayCode;
            // Folded once per period, however many waiters want it.
            if (isAggregatedPeriod(t) && !aggregates.contains(t)) {
                const auto agg = aggregateBars(bars, t);
                aggregates.insert(t, agg);
                m_barCache.insert(dKey(k.sym, t, k.cmd), agg);
            }
        }
    }
    for (const BarWaiter &w : waiters) {
        // A negative periodId means the caller wants the bars under the server's own period code.
        const int t = w.periodId >= 0 ? w.periodId : k.netPeriod;
        const auto agg = aggregates.constFind(t);
        const QVector<ChartShow::KLineData> &data =
            (t != k.netPeriod && agg != aggregates.constEnd()) ? *agg : bars;
        // Cached before the signal, so a slot that asks for the same bars again finds them.
        if (k.times == 0)
            m_barCache.insert(dKey(k.sym, t, k.cmd), data);
        else
            m_anchoredCache.insert(dtKey(k.sym, t, k.times, k.cmd), data);
        emit barsReady(w.consumerId, w.token, k.sym, t, w.count, data);
    }
}

// Matches a reply to the request on the wire and frees the wire for the next one. Period and
// command are compared in their low 16 bits, because the period was cut to a short when sent:
// 40000 went out as -25536, and both read as 40000 here. On false nothing changes, and the callers
// ignore the reply.
bool MarketDataCenter::takeInFlight(uint code, short period, short cmd, QString &key,
                                    KeyParts &parts)
{
    if (m_inFlightKey.isEmpty())
        return false;
    KeyParts k;
    if (!splitKey(m_inFlightKey, k))
        return false;
    // A reply for another instrument or period is not the one on the wire;
    // the request stays in flight until its timer runs out. The command
    // counts: 000688 is 科创50 with 54 and 国城矿业 with 51.
    if (k.sym.toUInt() != code || quint16(k.netPeriod) != quint16(period)
        || quint16(k.cmd) != quint16(cmd))
        return false;
    key = m_inFlightKey;
    parts = k;
    m_busy = false;
    m_inFlightKey.clear();
    m_inFlightTimer.stop();
    return true;
}

void MarketDataCenter::onNetDataReceived(uint code, short period, short cmd, QByteArray data)
{
    QString key;
    KeyParts k;
    if (!takeInFlight(code, period, cmd, key, k))
        return;
    // Cached, folded and handed on in key order, one bar per key.
    const QVector<ChartShow::KLineData> bars = barsInKeyOrder(decodeNetBars(period, data));
    // Stored as the server sent it, before folding, so dispatchRequest can later serve other view
    // periods from it.
    if (k.times == 0)
        m_barCache.insert(nKey(k.sym, k.netPeriod, k.cmd), bars);
    const auto it = m_requests.find(key);
    if (it != m_requests.end()) {
        it->inFlight = false;
        it->retries = 0;
        it->wantCount = 0;
        QList<BarWaiter> waiters;
        // The swap empties the entry, so a slot that asks again during deliver starts a new round
        // of waiting, not part of this one.
        waiters.swap(it->waiters);
        deliver(k, waiters, bars);
    }
    pumpQueue();
}

// A reply without data is an answer, not a failure: the retry count is cleared and the request is
// not repeated.
void MarketDataCenter::onHistoryLoadFinished(uint code, short period, short cmd)
{
    QString key;
    KeyParts k;
    if (!takeInFlight(code, period, cmd, key, k))
        return;
    const auto it = m_requests.find(key);
    if (it != m_requests.end()) {
        it->inFlight = false;
        it->retries = 0;
        it->wantCount = 0;
        QList<BarWaiter> waiters;
        waiters.swap(it->waiters);
        // A copy, because a slot that calls requestBars may insert into the entry's own set. These
        // are all consumers that ever asked under this key, while barsFailed below goes only to
        // those still waiting.
        const QSet<QString> consumers = it->consumers;
        for (const QString &consumer : consumers)
            emit historyLoadFinished(consumer, k.sym, k.netPeriod);
        const QString msg = QStringLiteral("no data: code=%1 period=%2").arg(k.sym).arg(k.netPeriod);
        for (const BarWaiter &w : waiters)
            emit barsFailed(w.consumerId, w.token, msg);
    }
    pumpQueue();
}

void MarketDataCenter::abandonInFlight()
{
    // A reply still owed on this link would be read as the answer to the
    // next request: to the repeat of this one (bars from before command 68
    // taken as fresh), or to another of the same code and period.
    if (m_busy)
        m_client->dropLink();
    // With nothing on the wire the link is left alone, and clearing this state again is harmless.
    m_busy = false;
    m_inFlightKey.clear();
    m_inFlightTimer.stop();
}

void MarketDataCenter::onNetError(QString msg)
{
    Q_UNUSED(msg)
    const QString failed = m_inFlightKey;
    // Clears m_inFlightKey, which is why the key was copied first.
    abandonInFlight();

    // The failed request goes back in line first; everything else waits too.
    const auto f = m_requests.find(failed);
    // An error with no request on the wire leaves the key empty; then no retry is counted, and the
    // loop below puts all waiting entries in line.
    if (!failed.isEmpty() && f != m_requests.end()) {
        f->retries += 1;
        f->inFlight = false;
        f->queued = false;
        if (!f->waiters.isEmpty())
            enqueue(failed, *f);
    }
    int maxRetries = 0;
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
        if (it.key() != failed) {
            it->inFlight = false;
            it->queued = false;
            // enqueue appends only missing keys, so those already in line keep their order.
            if (!it->waiters.isEmpty())
                enqueue(it.key(), *it);
        }
        maxRetries = qMax(maxRetries, it->retries);
    }
    // With the default delays a first failure gives retries 1 and (1 + 1) * 300 = 600 ms; from the
    // 16th on, 17 * 300 = 5100 is cut to 5000. The product is taken in 64 bits so that a large
    // step cannot overflow.
    const int delay = int(qMin<qint64>(qint64(maxRetries + 1) * m_retryStepMs, m_retryCapMs));
    qDebug().noquote() << QStringLiteral("Bar request failed, asking again in %1 ms").arg(delay);
    postPump(delay);
}

void MarketDataCenter::onInFlightTimeout()
{
    if (!m_busy || m_inFlightKey.isEmpty())
        return;
    const QString key = m_inFlightKey;
    const QString msg =
        QStringLiteral("Network operation timed out (MarketDataCenter in-flight): %1").arg(key);
    // Waiting on the same link would only end when the stall does: the
    // failure drops it, and the retry opens a new one.
    qDebug().noquote() << msg << "- reconnecting and asking again";

    KeyParts k;
    const auto it = m_requests.find(key);
    if (it != m_requests.end() && splitKey(key, k)) {
        const QString told = QStringLiteral("timed out: code=%1 period=%2").arg(k.sym).arg(k.netPeriod);
        // Collect first: a slot may request bars and touch m_requests.
        QList<BarWaiter> report;
        for (BarWaiter &w : it->waiters) {
            // The flag stays with the waiter through the retries, so a second time-out of the same
            // request is not reported to it again.
            if (!w.toldOfTimeout) {
                w.toldOfTimeout = true;
                report.append(w);
            }
        }
        // Run before the signals, so slots find the wire free and the request back in line. The
        // iterator is not used past this point.
        onNetError(msg);
        for (const BarWaiter &w : qAsConst(report))
            emit barsFailed(w.consumerId, w.token, told);
        return;
    }
    onNetError(msg);
}

void MarketDataCenter::onCommandReceived(short cmd, uint times, uint code, QByteArray payload)
{
    Q_UNUSED(code)
    Q_UNUSED(payload)
    if (cmd != CommandDataChanged)
        return;
    m_barCache.clear();
    m_anchoredCache.clear();

    // Views still waiting would wait forever once their entries are gone:
    // keep those entries and ask the server again, the one on the wire first.
    QStringList again;
    // The new order is the key on the wire, then the queue as it stood, then waiting entries found
    // in neither.
    if (!m_inFlightKey.isEmpty())
        again.append(m_inFlightKey);
    for (const QString &key : qAsConst(m_queue)) {
        if (!again.contains(key))
            again.append(key);
    }
    QHash<QString, BarRequestEntry> kept;
    for (auto it = m_requests.cbegin(); it != m_requests.cend(); ++it) {
        // An entry nobody waits for is dropped with its retry count and its consumer ids.
        if (it->waiters.isEmpty())
            continue;
        // The waiters keep their tokens and wantCount stays, so the repeat asks for as much as
        // before and answers the same calls.
        BarRequestEntry entry = *it;
        entry.inFlight = false;
        entry.queued = false;
        entry.retries = 0;
        kept.insert(it.key(), entry);
        if (!again.contains(it.key()))
            again.append(it.key());
    }
    m_requests = kept;
    m_queue.clear();
    // The request on the wire is asked again; its first reply, written
    // before or after the change, must not answer the repeat.
    abandonInFlight();
    for (const QString &key : qAsConst(again)) {
        const auto it = m_requests.find(key);
        // Keys whose entry was dropped above are skipped.
        if (it != m_requests.end())
            enqueue(key, *it);
    }
    // Emitted once the caches are empty and the queue is rebuilt: a slot that asks for bars now
    // cannot get old ones, and its request can merge with a waiting one.
    emit cacheInvalidated(times);
    if (!m_queue.isEmpty())
        postPump(0);
}

void MarketDataCenter::dropCachedBars(const QString &symbol, int netPeriod, int periodId, short cmd)
{
    const QString sym = normalizeSymbol(symbol);
    if (sym.isEmpty())
        return;
    // Both must go. With the "n:" bars left, dispatchRequest could answer from them without asking
    // the server. Anchored bars and other view periods stay cached.
    m_barCache.remove(dKey(sym, periodId, cmd));
    m_barCache.remove(nKey(sym, netPeriod, cmd));
}

int MarketDataCenter::serverPort() const
{
    return m_port > 0 ? m_port : NetClient::configuredBarPort();
}

void MarketDataCenter::setServer(const QString &host, int port)
{
    m_host = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    m_port = isServerPort(port) ? port : NetClient::configuredBarPort();
    // Read before the call, since only a link that was up and is down afterwards shows that the
    // old one was closed. A link still up keeps its request.
    const bool wasConnected = m_client->isConnected();
    m_client->connectToServer(m_host, m_port);
    // A link to another server was closed under the request on it, and no
    // error says so: its reply never comes. Ask the new server at once
    // rather than tell the views of a time-out that did not happen.
    if (wasConnected && !m_client->isConnected() && m_busy) {
        // That link is gone already; the new dial stays.
        const QString moved = m_inFlightKey;
        m_busy = false;
        m_inFlightKey.clear();
        m_inFlightTimer.stop();
        const auto it = m_requests.find(moved);
        if (it != m_requests.end()) {
            // retries is left as it is, since moving to another server is no failure and should
            // not lengthen the delay.
            it->inFlight = false;
            it->queued = false;
            if (!it->waiters.isEmpty()) {
                it->queued = true;
                // Removed before it is put in front, so the key stands in the queue once and is
                // the first to be sent.
                m_queue.removeAll(moved);
                m_queue.prepend(moved);
            }
        }
        postPump(0);
    }
}
