#pragma once

// The local link: a plain TCP connection to the peer program on the user's
// network that relays the picked stock code to 通达信 and the trading
// assistant's lines to the order-placing tool. Each line goes out as its
// UTF-8 bytes with no terminator; the peer tells lines apart by arrival.
// Only connects, sends and reports; the main window decides when. GUI thread.
//
// A dial that is neither taken nor refused (the peer machine off, a firewall
// that drops) is given up after the dial wait and reported as an error, not
// after the system's own minute or two. Switching the link off ends a dial
// under way at once: nothing of it is reported later.
//
// The peer answers nothing, so what the program knows of it is what TCP
// tells (linkwatch.h): its machine took the bytes written and answers the
// probes sent while the link is idle, it has not closed, nothing written
// waits on it. Not that the peer program read a line and passed it on. A
// link that breaks this for the silence bound (3 s: the peer is on the
// user's own network and probed every second) is ended as a drop is: the
// socket aborted (disconnected), then errorOccurred with why. A line is
// handed to the link only while it can carry it (canCarry): never into a
// link whose peer is known to be gone or closed, even before Qt has seen
// it. What cannot be known is a line written in the moments before the
// peer's machine vanished: it counts as sent, and the link is ended within
// the bound after it.

#include <QAbstractSocket>
#include <QObject>
#include <QString>

class LinkWatch;
class QTcpSocket;
class QTimer;

class TcpClientSocket : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 defaultPort = 5200;
    static constexpr int defaultDialWaitMs = 5000;
    static constexpr int defaultSilenceBoundMs = 3000;

    explicit TcpClientSocket(QObject *parent = nullptr);

    // The line sent for a text of a kind: 0 and 1 (a stock code) and unknown
    // kinds the text itself, 2 and 3 "ORDER|kind|text", 4 "SOUND|4|text",
    // 5 "VOICE|5|text".
    static QString formatLine(const QString &text, int kind);

    // Aborts any connection, then connects to a numeric IPv4 or IPv6 address;
    // names are never looked up (errorOccurred reports them). Does not wait.
    void connectTo(const QString &address, quint16 port = defaultPort);
    // Also ends a dial under way.
    void disconnectFromServer();
    // How long a dial may go unanswered; tests shorten it.
    void setDialWait(int ms);
    // The socket is connected (it may be silent all the same: canCarry).
    bool isConnected() const;
    // How long the peer may be silent (see above); tests shorten it.
    void setSilenceBound(int ms);
    // The link is connected and the peer known to be there; when it is not,
    // the link is ended from the event loop, never inside this call.
    bool canCarry();
    // Writes text as UTF-8 and flushes, only while the link can carry it;
    // false when nothing was written.
    bool sendText(const QString &text);

signals:
    void connected();
    void disconnected();
    // Every chunk that arrives, decoded as UTF-8, not split into lines.
    void textReceived(const QString &text);
    void errorOccurred(const QString &err);

public slots:
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);

private:
    bool dialing() const;
    void onDialTimeout();
    void onSilent(const QString &why);

    QTcpSocket *socket = nullptr;
    LinkWatch *watch = nullptr;
    QTimer *dialTimer = nullptr; // single shot, runs while a dial is under way
};
