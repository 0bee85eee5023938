#pragma once

// The silence rule of a TCP link whose protocol gives no answer to count on:
// the local link (the peer never replies), the account link (nobody answers
// its heartbeat), the quote stream and the bar server between replies.
//
// What such a link can know of its peer is only what TCP tells:
// - that the peer's machine acknowledged the bytes written, and answers the
//   keep-alive probes the system sends once the link has been idle for a
//   while (armed here: a fifth of the bound, at least a second, in place of
//   the system's two hours);
// - that bytes written wait unacknowledged, in the system or in the
//   socket's own buffer, because the peer's machine is gone or its program
//   stopped reading and the buffers filled;
// - that the peer closed its side (its close may be in the system before
//   the socket's owner has handled it).
// It cannot know that the peer program read a line, only that the peer's
// machine took it; nor that a machine heard from a moment ago is still
// there. So the rule: a link can carry bytes while it is connected, the
// peer has not closed, the peer's machine was heard from (an
// acknowledgement, a probe answered, bytes received) within the silence
// bound, and nothing written has waited that long without the peer taking
// any of it. A link that breaks the rule is silent: the watch says so once
// (silent(), from the event loop), and its owner ends the link and reports
// it as a drop. A line written in the last moments before a machine
// vanished is the one thing no rule of TCP can tell apart from a line
// delivered: the link is ended within the bound after it.
//
// On Linux the watch reads the system's view of the link (TCP_INFO,
// SIOCOUTQ) and the system ends a link whose probes go unanswered for twice
// the bound by itself; elsewhere only the socket's own buffer and the
// system's keep-alive are seen.
//
// Ages are measured on the monotonic clock of the machine (QElapsedTimer),
// not on Clock: they are compared with what the system saw, in real time.
//
// Lives with its socket (a child of it, so it follows it to its thread);
// use it on that thread.

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTimer;

class LinkWatch : public QObject
{
    Q_OBJECT
public:
    // Watches socket from its next connection on; a child of socket.
    LinkWatch(QAbstractSocket *socket, int silenceBoundMs);

    // Tests shorten it; the smallest bound is a second and a half, as the
    // system probes at most once a second.
    void setSilenceBound(int ms);
    int silenceBound() const { return boundMs; }
    static constexpr int minSilenceBoundMs = 1500;

    // Why the link cannot carry bytes now; empty while it can.
    QString breach();
    // True while the link can carry bytes. When it cannot, the link is ended
    // from the event loop (silent()), never inside this call.
    bool canCarry();

signals:
    // The link broke the rule (why says how); said once per connection.
    void silent(const QString &why);

private:
    void onStateChanged(QAbstractSocket::SocketState state);
    void armSystem();
    void check();

    QAbstractSocket *socket = nullptr;
    QTimer *tick = nullptr; // runs while the socket is connected
    int boundMs = 0;
    bool said = false;           // silent() was emitted for this connection
    bool checkPosted = false;    // canCarry() asked for a check from the event loop
    // Bytes waited at the last look, and since when nothing was taken.
    bool waitingSeen = false;
    QElapsedTimer sinceProgress;
    quint64 ackedBytes = 0; // what the system counted acknowledged, at the last look
    qint64 sentBytes = 0;   // handed to the system (bytesWritten), where TCP_INFO cannot be read
};
