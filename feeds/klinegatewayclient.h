#pragma once

// Client of the K-line gateway: JSON text messages over a WebSocket. A chart
// page owns one, asks for the history of what it shows and subscribes to
// live updates of the last bar. The client keeps the link up by itself:
// requests made while it is down wait in a queue, and after a reconnect the
// queue is sent and every live subscription is renewed. A history request
// that was on the wire when the link dropped goes back into the queue, ahead
// of those made while down, so every request still unanswered is sent again.
// Frames that are not JSON objects are logged and dropped. GUI thread only.
//
// A link that drops or cannot be made is tried again after a wait that
// starts at the reconnect interval (2 s) and doubles with every try up to
// 30 s (backoff.h); only a message from the gateway starts the waits over.
// gatewayError is raised once per outage, for its first socket error: the
// tries that follow fail the same way and would only repeat it.
//
// Silence: while a chart only waits for live bars nothing may come for a
// long time, and a gateway machine that lost its power or restarted says
// nothing either. So:
// - an opening (the dial and the handshake) must be done within the answer
//   wait (10 s);
// - a link that brought nothing for the ping wait (5 s) is sent a WebSocket
//   ping, which the gateway must answer (RFC 6455); one that then brings
//   nothing, pong or message, within the answer wait is taken for dead;
// - every history request must be answered within the history wait (15 s).
// A link that breaks a rule is ended as a drop is: gatewayError with why
// (the outage's one report), connectionStateChanged(false), the reconnect
// with its back-off, and on the new link the unanswered requests sent again
// and every subscription renewed. One message that takes longer than the
// answer wait to arrive counts as silence too; a gateway that keeps leaving
// a request unanswered is asked again on a new link after each wait, with
// the back-off between.

#include "backoff.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

class QTimer;
class QWebSocket;

class KlineGatewayClient : public QObject
{
    Q_OBJECT
public:
    // One gateway bar, as the gateway sends it.
    struct WsBar
    {
        QString market;
        QString code;
        QString period; // lower case
        qint64 barStart = 0;
        qint64 barEnd = 0;
        double open = 0;
        double high = 0;
        double low = 0;
        double close = 0;
        double volume = 0;
        double amount = 0;
        bool closed = false;
        qint64 timestamp = 0;

        // Reads the gateway keys; missing or non-numeric numbers read as 0.
        static WsBar fromJson(const QJsonObject &o);
        // Market, code and period present and a bar start after 0.
        bool isValid() const;
    };

    static constexpr quint16 defaultPort = 8012;
    static constexpr int defaultReconnectIntervalMs = 2000;
    static constexpr int defaultMaxReconnectIntervalMs = 30000;
    // Far above any real history reply: a larger message ends the link
    // instead of filling the memory.
    static constexpr quint64 defaultMaxMessageBytes = 64ULL * 1024 * 1024;
    static constexpr int defaultPingAfterMs = 5000;
    static constexpr int defaultAnswerWithinMs = 10000;
    static constexpr int defaultHistoryWaitMs = 15000;

    explicit KlineGatewayClient(QObject *parent = nullptr);

    // "ws://host:8012", the gateway address the chart pages use; an IPv6
    // address in brackets ("ws://[::1]:8012").
    static QString urlForHost(const QString &host, quint16 port = defaultPort);
    // "market|code|period": market and period trimmed and lower case, code trimmed.
    static QString makeKey(const QString &market, const QString &code, const QString &period);

    // Stores the address (trimmed); connects nothing.
    void setUrl(const QString &url);
    QString url() const { return gatewayUrl; }
    // Turns on keeping the link up and opens the address when there is one.
    // Owes no wait: a retry still armed is stopped and the waits start over.
    // A link already up or on its way is replaced; the history requests on
    // its wire are sent again on the new one.
    void start();
    // The first wait before a try after a drop; the cap stays unless it is
    // below it.
    void setReconnectInterval(int ms);
    // The first wait and the cap of the waits.
    void setReconnectDelays(int firstMs, int maxMs);
    // The wait of the armed retry, or -1 when none is armed.
    int armedRetryDelay() const;
    // The largest message taken from the gateway; tests lower it.
    void setMaxMessageBytes(quint64 bytes);
    // The quiet after which the gateway is pinged, and the wait for its
    // answer (see above); tests shorten them.
    void setSilenceBounds(int pingAfterMs, int answerWithinMs);
    // How long a history request may go unanswered; tests shorten it.
    void setHistoryWait(int ms);

    void requestHistory(const QString &market, const QString &code, const QString &period);
    void subscribe(const QString &market, const QString &code, const QString &period);
    void unsubscribe(const QString &market, const QString &code, const QString &period);

    bool isConnected() const;

signals:
    void historyReady(const QString &key, const QVector<KlineGatewayClient::WsBar> &bars);
    void klineDelta(const QString &key, const KlineGatewayClient::WsBar &bar);
    void connectionStateChanged(bool connected);
    void gatewayError(const QString &message);

private slots:
    void onConnected();
    void onDisconnected();
    void onTextMessage(const QString &message);
    void onBinaryMessage(const QByteArray &message);
    void onError();
    void reconnect();
    void onSilenceTimer();
    void onHistoryTimer();

private:
    static QJsonObject makeMessage(const char *op, const char *type, const QString &market,
                                   const QString &code, const QString &period);
    void ensureSocket();
    // Opens the address; the opening is bounded by the answer wait.
    void open();
    // The gateway sent something: the waits start over, and the next
    // outage's first error is reported again.
    void markDelivered();
    // The gateway answered (a message or a pong): the silence watch starts
    // over.
    void markHeard();
    // The link broke a rule of silence: ended as a drop, why reported.
    void endSilentLink(const QString &why);
    // Armed for the oldest unanswered history request, or stopped.
    void armHistoryTimer();
    void sendMessage(const QJsonObject &message);
    static QString keyOf(const QJsonObject &message);
    // The history request on the wire for a key, or -1.
    int unansweredIndex(const QString &key) const;
    // What was on the wire may never be answered: back in line, ahead of
    // what was asked while down.
    void requeueUnanswered();

    QString gatewayUrl;
    QWebSocket *socket = nullptr;
    QTimer *reconnectTimer = nullptr;
    QHash<QString, QJsonObject> subscriptions; // key -> last "sub" message sent for it
    QVector<QJsonObject> pending;              // waiting for the connection, in order
    // "get" messages written and not yet answered, one per key, oldest
    // first, each with when it went (on uptime); any history reply of a key
    // answers them all.
    struct Asked
    {
        QJsonObject message;
        qint64 sentAtMs = 0;
    };
    QVector<Asked> unanswered;
    QElapsedTimer uptime; // ages of history requests
    QTimer *silenceTimer = nullptr; // single shot: the ping wait, then the answer wait
    QTimer *historyTimer = nullptr; // single shot: the oldest history request's wait
    int pingAfterMs = defaultPingAfterMs;
    int answerWithinMs = defaultAnswerWithinMs;
    int historyWaitMs = defaultHistoryWaitMs;
    bool pingOutstanding = false;
    bool autoReconnect = false;
    Backoff backoff {defaultReconnectIntervalMs, defaultMaxReconnectIntervalMs};
    // An outage's first error was reported; cleared when the gateway delivers.
    bool errorReported = false;
    quint64 maxMessageBytes = defaultMaxMessageBytes;
};

Q_DECLARE_METATYPE(KlineGatewayClient::WsBar)
Q_DECLARE_METATYPE(QVector<KlineGatewayClient::WsBar>)
