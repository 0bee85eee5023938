#pragma once

// The K-line gateway for tests: a QWebSocketServer on 127.0.0.1 (port 0)
// that records every JSON message, answers "get" history requests for the
// bars a test stores, pushes live bars and can drop its clients.

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWebSocketServer>

#include <heldport.h>

class QWebSocket;

class FakeKlineGateway : public QObject
{
    Q_OBJECT
public:
    explicit FakeKlineGateway(QObject *parent = nullptr);

    // Port 0 picks a free port; a port given again reopens the same address.
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const;
    QString url() const; // ws://127.0.0.1:<port>

    int clientCount() const;
    int connectionCount() const { return connections; }
    bool waitForClients(int count = 1, int ms = 3000);

    // Messages received from all clients, parsed; texts that are no JSON
    // object are kept as an object with the single key "raw".
    QVector<QJsonObject> messages() const { return received; }
    void clearMessages() { received.clear(); }
    bool waitForMessages(int count, int ms = 3000);
    // Received messages with this "op".
    QVector<QJsonObject> messagesWithOp(const QString &op) const;

    // A "get" for market, code and period (any case) is answered with these bars.
    void setHistory(const QString &market, const QString &code, const QString &period, const QJsonArray &bars);
    // While held, "get" requests are recorded and never answered (a reply
    // lost with the link).
    void setHoldHistory(bool hold) { holdHistory = hold; }
    // Closed "1d" bars of market and code, one per day (starting at local
    // midnight): closes from firstClose up a cent a day, high and low 0.2
    // around the close, volume 5000, amount 40000.
    void setDayHistory(const QString &market, const QString &code, const QVector<QDate> &days, double firstClose);
    // n weekdays from first on.
    static QVector<QDate> weekdays(const QDate &first, int n);
    // A gateway bar object with the keys the client reads.
    static QJsonObject bar(const QString &market, const QString &code, const QString &period, qint64 barStart,
                           double open, double high, double low, double close, double volume = 0, double amount = 0,
                           bool closed = false);

    // To every client.
    void sendJson(const QJsonObject &message);
    void sendText(const QString &text);
    // A live bar: the bar's members plus "type": "kline".
    void pushBar(const QJsonObject &bar);
    // Cuts every client off without a close handshake.
    void dropClients();

signals:
    void messageReceived(const QJsonObject &message);

private:
    void onMessage(QWebSocket *from, const QString &text);

    QWebSocketServer server;
    HeldPort held {HeldPort::Unheld {}}; // the port while closed
    QList<QPointer<QWebSocket>> clients;
    QVector<QJsonObject> received;
    QHash<QString, QJsonArray> history;
    int connections = 0;
    bool holdHistory = false;
};
