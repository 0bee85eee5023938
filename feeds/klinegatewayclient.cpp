/*
 * Keeps one WebSocket to the gateway alive and matches history replies to requests by a
 * market|code|period key. Outgoing messages pass through sendMessage, which writes them or parks
 * them in pending; written history requests are also noted in unanswered until a reply with their
 * key comes. Incoming text ends in historyReady or klineDelta. Three single-shot timers serve the
 * next dial, the silence watch and the oldest unanswered request. A drop moves unanswered back to
 * pending, and onConnected drains that queue and renews the subscriptions.
 */
#include "klinegatewayclient.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

#include <cmath>
#include <utility>

namespace {

// JSON numbers are doubles; whole fields are truncated toward zero. A value
// no qint64 can hold reads as 0 rather than overflowing.
qint64 readInt(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return 0;
    // 12.9 gives 12 and -3.7 gives -3. The limit 9.2e18 lies just under 2^63 (about 9.223e18),
    // from where the cast would be undefined.
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        return 0;
    return qint64(d);
}

double readDouble(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

// Only a JSON string counts: a code sent as a bare number gives an empty text, and a bar built
// from it then fails isValid.
QString readText(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

bool isHistoryMessage(const QJsonObject &o)
{
    return readText(o, "op") == QLatin1String("get")
           && readText(o, "type") == QLatin1String("history_kline");
}

// Enough of a bad frame to recognise it in the log.
constexpr int loggedFrameChars = 200;

} // namespace

KlineGatewayClient::WsBar KlineGatewayClient::WsBar::fromJson(const QJsonObject &o)
{
    WsBar b;
    b.market = readText(o, "market");
    b.code = readText(o, "code");
    b.period = readText(o, "period").toLower();
    b.barStart = readInt(o, "bar_start");
    b.barEnd = readInt(o, "bar_end");
    b.open = readDouble(o, "o");
    b.high = readDouble(o, "h");
    b.low = readDouble(o, "l");
    b.close = readDouble(o, "c");
    b.volume = readDouble(o, "v");
    b.amount = readDouble(o, "a");
    b.closed = o.value(QLatin1String("is_closed")).toBool();
    b.timestamp = readInt(o, "ts");
    return b;
}

bool KlineGatewayClient::WsBar::isValid() const
{
    return !market.isEmpty() && !code.isEmpty() && !period.isEmpty() && barStart > 0;
}

KlineGatewayClient::KlineGatewayClient(QObject *parent)
    : QObject(parent)
    , reconnectTimer(new QTimer(this))
    , silenceTimer(new QTimer(this))
    , historyTimer(new QTimer(this))
{
    qRegisterMetaType<KlineGatewayClient::WsBar>("KlineGatewayClient::WsBar");
    qRegisterMetaType<QVector<KlineGatewayClient::WsBar>>("QVector<KlineGatewayClient::WsBar>");
    uptime.start();
    reconnectTimer->setSingleShot(true);
    connect(reconnectTimer, &QTimer::timeout, this, &KlineGatewayClient::reconnect);
    silenceTimer->setSingleShot(true);
    connect(silenceTimer, &QTimer::timeout, this, &KlineGatewayClient::onSilenceTimer);
    historyTimer->setSingleShot(true);
    connect(historyTimer, &QTimer::timeout, this, &KlineGatewayClient::onHistoryTimer);
}

QString KlineGatewayClient::urlForHost(const QString &host, quint16 port)
{
    // An IPv6 address goes in brackets, or its colons read as the port's.
    const bool bare6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    return QStringLiteral("ws://%1:%2").arg(bare6 ? QLatin1Char('[') + host + QLatin1Char(']') : host).arg(port);
}

QString KlineGatewayClient::makeKey(const QString &market, const QString &code, const QString &period)
{
    return market.trimmed().toLower() + QLatin1Char('|') + code.trimmed() + QLatin1Char('|')
           + period.trimmed().toLower();
}

void KlineGatewayClient::setUrl(const QString &url)
{
    gatewayUrl = url.trimmed();
}

void KlineGatewayClient::setReconnectInterval(int ms)
{
    // With the cap at 30000, a first wait of 40000 raises the cap to 40000. The tries counted so
    // far are kept.
    backoff.setDelays(ms, backoff.cap());
}

void KlineGatewayClient::setReconnectDelays(int firstMs, int maxMs)
{
    backoff.setDelays(firstMs, maxMs);
}

int KlineGatewayClient::armedRetryDelay() const
{
    return reconnectTimer->isActive() ? reconnectTimer->interval() : -1;
}

void KlineGatewayClient::setSilenceBounds(int pingAfter, int answerWithin)
{
    pingAfterMs = qMax(1, pingAfter);
    answerWithinMs = qMax(1, answerWithin);
    if (isConnected())
        markHeard();
}

void KlineGatewayClient::setHistoryWait(int ms)
{
    historyWaitMs = qMax(1, ms);
    armHistoryTimer();
}

void KlineGatewayClient::setMaxMessageBytes(quint64 bytes)
{
    maxMessageBytes = bytes;
    if (socket) {
        socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    }
}

void KlineGatewayClient::ensureSocket()
{
    if (socket)
        return;
    socket = new QWebSocket(QString(), QWebSocketProtocol::Version13, this);
    // Qt takes messages of up to 2 GB by default.
    socket->setMaxAllowedIncomingMessageSize(maxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(maxMessageBytes);
    connect(socket, &QWebSocket::connected, this, &KlineGatewayClient::onConnected);
    connect(socket, &QWebSocket::disconnected, this, &KlineGatewayClient::onDisconnected);
    connect(socket, &QWebSocket::textMessageReceived, this, &KlineGatewayClient::onTextMessage);
    connect(socket, &QWebSocket::binaryMessageReceived, this, &KlineGatewayClient::onBinaryMessage);
    // A pong proves the link alive but is no delivery: it restarts the silence watch and leaves
    // the back-off and errorReported alone.
    connect(socket, &QWebSocket::pong, this, &KlineGatewayClient::markHeard);
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            &KlineGatewayClient::onError);
}

void KlineGatewayClient::start()
{
    autoReconnect = true;
    // Asked for anew: no wait is owed, and a failure is news again. A retry
    // armed for the old outage would open a second link over this one.
    reconnectTimer->stop();
    backoff.reset();
    errorReported = false;
    // The address must be set before this call: with none, autoReconnect is on but nothing is
    // dialled and no retry is armed.
    if (gatewayUrl.isEmpty())
        return;
    ensureSocket();
    // Opening replaces a link that is up or on its way, and no disconnect is
    // said for it: what was on its wire goes back in line, as after a drop.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        requeueUnanswered();
    open();
}

void KlineGatewayClient::open()
{
    socket->open(QUrl(gatewayUrl));
    // The opening (the dial and the handshake) gets the answer wait too.
    pingOutstanding = false;
    // The same timer serves the opening and the open link; onSilenceTimer tells them apart by the
    // socket's state, and onConnected switches it to the ping wait.
    silenceTimer->start(answerWithinMs);
}

void KlineGatewayClient::requeueUnanswered()
{
    if (unanswered.isEmpty())
        return;
    qDebug() << "K-line gateway: link lost with" << unanswered.size()
             << "history request(s) unanswered; they go out again after the reconnect";
    // With A and B on the wire and C pending, the queue becomes A, B, C. The old send times are
    // dropped; sendMessage notes new ones, so the history wait counts from the resend.
    QVector<QJsonObject> again;
    again.reserve(unanswered.size() + pending.size());
    for (const Asked &asked : qAsConst(unanswered))
        again.append(asked.message);
    unanswered.clear();
    historyTimer->stop();
    pending = again + pending;
}

void KlineGatewayClient::reconnect()
{
    if (!autoReconnect || gatewayUrl.isEmpty())
        return;
    ensureSocket();
    // Opening again would replace a link that is up or on its way without a
    // disconnect, and what it carries would be lost.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        return;
    open();
}

bool KlineGatewayClient::isConnected() const
{
    return socket && socket->state() == QAbstractSocket::ConnectedState;
}

QJsonObject KlineGatewayClient::makeMessage(const char *op, const char *type, const QString &market,
                                            const QString &code, const QString &period)
{
    QJsonObject m;
    m.insert(QStringLiteral("op"), QLatin1String(op));
    m.insert(QStringLiteral("type"), QLatin1String(type));
    m.insert(QStringLiteral("market"), market.toLower());
    m.insert(QStringLiteral("code"), code);
    m.insert(QStringLiteral("period"), period.toLower());
    return m;
}

QString KlineGatewayClient::keyOf(const QJsonObject &message)
{
    return makeKey(readText(message, "market"), readText(message, "code"), readText(message, "period"));
}

int KlineGatewayClient::unansweredIndex(const QString &key) const
{
    for (int i = 0; i < unanswered.size(); ++i) {
        if (keyOf(unanswered.at(i).message) == key)
            return i;
    }
    return -1;
}

void KlineGatewayClient::sendMessage(const QJsonObject &message)
{
    if (!isConnected()) {
        pending.append(message);
        return;
    }
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    // One entry per key: a repeat is written too but keeps the first send time, so asking again
    // cannot put off the deadline. Appending keeps the oldest first, which armHistoryTimer relies
    // on.
    if (isHistoryMessage(message) && unansweredIndex(keyOf(message)) < 0) {
        unanswered.append({message, uptime.elapsed()});
        if (!historyTimer->isActive())
            armHistoryTimer();
    }
}

void KlineGatewayClient::armHistoryTimer()
{
    if (unanswered.isEmpty() || !isConnected()) {
        historyTimer->stop();
        return;
    }
    // Sent at 1000 with a wait of 15000, a request is due at 16000; at 4000 the timer gets 12000
    // ms. An overdue one gets 0.
    const qint64 due = unanswered.first().sentAtMs + historyWaitMs;
    historyTimer->start(int(qBound<qint64>(0, due - uptime.elapsed(), historyWaitMs)));
}

void KlineGatewayClient::onHistoryTimer()
{
    if (unanswered.isEmpty() || !isConnected())
        return;
    const Asked &oldest = unanswered.first();
    const qint64 waited = uptime.elapsed() - oldest.sentAtMs;
    // Qt's default coarse timers may fire a little early; the rest of the wait is armed again
    // instead of ending a link that still has time.
    if (waited < historyWaitMs) {
        armHistoryTimer();
        return;
    }
    // The text is built before the call, because ending the link can clear unanswered and leave
    // oldest dangling.
    endSilentLink(QStringLiteral("history request %1 unanswered for %2 ms")
                      .arg(keyOf(oldest.message))
                      .arg(waited));
}

// Restarting a running timer pushes its deadline back, so it fires only after pingAfterMs with
// neither a frame nor a pong.
void KlineGatewayClient::markHeard()
{
    pingOutstanding = false;
    if (isConnected())
        silenceTimer->start(pingAfterMs);
}

// Handles three cases in turn: an opening that ran out of time, a quiet link that gets its ping,
// and a ping left unanswered. With the default waits a dead link ends about 15 s after it was last
// heard: 5 s until the ping, 10 s for the answer.
void KlineGatewayClient::onSilenceTimer()
{
    if (!socket || socket->state() == QAbstractSocket::UnconnectedState)
        return;
    if (!isConnected()) {
        endSilentLink(QStringLiteral("no answer to the opening for %1 ms").arg(answerWithinMs));
        return;
    }
    if (!pingOutstanding) {
        // Quiet for a while: the gateway must answer this.
        pingOutstanding = true;
        socket->ping();
        silenceTimer->start(answerWithinMs);
        return;
    }
    endSilentLink(QStringLiteral("no answer to a ping for %1 ms").arg(answerWithinMs));
}

void KlineGatewayClient::endSilentLink(const QString &why)
{
    qDebug().noquote() << "K-line gateway: link ended:" << why;
    silenceTimer->stop();
    historyTimer->stop();
    pingOutstanding = false;
    // The outage's one report; the tries that follow may fail and say nothing.
    if (!errorReported) {
        // Set before the abort, so that a socket error raised by the closing is not reported as a
        // second one.
        errorReported = true;
        emit gatewayError(why);
    }
    // Said as any drop (onDisconnected): the reconnect, the requests again.
    socket->abort();
}

void KlineGatewayClient::requestHistory(const QString &market, const QString &code, const QString &period)
{
    sendMessage(makeMessage("get", "history_kline", market, code, period));
}

void KlineGatewayClient::subscribe(const QString &market, const QString &code, const QString &period)
{
    const QJsonObject m = makeMessage("sub", "kline", market, code, period);
    // This copy is what onConnected sends after each reconnect; subscribing again under the same
    // key replaces it, so one renewal goes out per key.
    subscriptions.insert(makeKey(market, code, period), m);
    sendMessage(m);
}

void KlineGatewayClient::unsubscribe(const QString &market, const QString &code, const QString &period)
{
    const QJsonObject m = makeMessage("unsub", "kline", market, code, period);
    // Removed even when the unsub itself is only queued, or the next reconnect would bring the
    // subscription back.
    subscriptions.remove(makeKey(market, code, period));
    sendMessage(m);
}

void KlineGatewayClient::onConnected()
{
    markHeard();
    // A page may ask again from here; what it asks is then on the wire.
    emit connectionStateChanged(true);
    // The queue is emptied before the loop: should the link drop meanwhile, sendMessage appends to
    // pending again, which must not be the list being walked.
    const QVector<QJsonObject> queued = std::exchange(pending, {});
    for (const QJsonObject &m : queued) {
        // The same history asked again is answered by the one reply.
        if (isHistoryMessage(m) && unansweredIndex(keyOf(m)) >= 0)
            continue;
        sendMessage(m);
    }
    // Renewed after the queue, so the current subscriptions have the last word over older sub and
    // unsub messages replayed from it.
    const QList<QJsonObject> subs = subscriptions.values();
    for (const QJsonObject &m : subs)
        sendMessage(m);
}

void KlineGatewayClient::onDisconnected()
{
    silenceTimer->stop();
    pingOutstanding = false;
    // Moved back before the signal, so that a request a receiver makes from it lands behind the
    // older ones.
    requeueUnanswered();
    emit connectionStateChanged(false);
    // With the default delays the waits run 2, 4, 8, 16, then 30 s. An armed retry is left alone,
    // as next() would count a try that is not made.
    if (autoReconnect && !gatewayUrl.isEmpty() && !reconnectTimer->isActive())
        reconnectTimer->start(backoff.next());
}

void KlineGatewayClient::onError()
{
    if (errorReported)
        return;
    errorReported = true;
    emit gatewayError(socket ? socket->errorString() : QStringLiteral("websocket error"));
}

void KlineGatewayClient::markDelivered()
{
    backoff.reset();
    errorReported = false;
}

void KlineGatewayClient::onBinaryMessage(const QByteArray &message)
{
    markDelivered();
    markHeard();
    qDebug() << "K-line gateway: binary frame of" << message.size() << "bytes dropped";
}

void KlineGatewayClient::onTextMessage(const QString &message)
{
    // Whatever it says, the gateway is there and talking.
    markDelivered();
    markHeard();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(message.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why = err.error != QJsonParseError::NoError ? err.errorString()
                                                                   : QStringLiteral("an array");
        qDebug().noquote() << "K-line gateway: frame dropped, not a JSON object:" << why << "-"
                           << message.left(loggedFrameChars);
        return;
    }
    const QJsonObject o = doc.object();
    const QString type = o.value(QLatin1String("type")).toString();
    const QString op = o.value(QLatin1String("op")).toString();

    if (op == QLatin1String("get") && type == QLatin1String("history_kline")) {
        // Answered, even when the gateway refused it: not to be sent again.
        const int asked = unansweredIndex(keyOf(o));
        if (asked >= 0) {
            unanswered.remove(asked);
            armHistoryTimer();
        }
        if (!o.value(QLatin1String("ok")).toBool())
            return;
        const QJsonArray data = o.value(QLatin1String("data")).toArray();
        QVector<WsBar> bars;
        bars.reserve(data.size());
        for (const QJsonValue &v : data) {
            if (!v.isObject())
                continue;
            const WsBar b = WsBar::fromJson(v.toObject());
            if (b.isValid())
                bars.append(b);
        }
        // Emitted even when no bar was valid, with an empty list. The request was removed above,
        // so one made again from a connected slot is noted as new.
        emit historyReady(makeKey(readText(o, "market"), readText(o, "code"), readText(o, "period")), bars);
    } else if (type == QLatin1String("kline")) {
        // The op is not looked at here; a message without a full bar fails isValid and raises
        // nothing.
        const WsBar b = WsBar::fromJson(o);
        if (b.isValid())
            emit klineDelta(makeKey(b.market, b.code, b.period), b);
    }
}
