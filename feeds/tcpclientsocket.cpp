/*
 * Wraps one TCP socket with two limits: a single-shot timer for a dial nobody answers and a
 * LinkWatch for a connected peer that falls silent. connectTo drops whatever link exists and
 * starts the timer; success, an error or a disconnect request stops it. sendText consults the
 * watch before it writes. Both limits abort the socket first and then emit errorOccurred.
 */
#include "tcpclientsocket.h"

#include "linkwatch.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

// The socket must stay declared before the watch, which receives it during construction.
TcpClientSocket::TcpClientSocket(QObject *parent)
    : QObject(parent)
    , socket(new QTcpSocket(this))
    , watch(new LinkWatch(socket, defaultSilenceBoundMs))
    , dialTimer(new QTimer(this))
{
    connect(watch, &LinkWatch::silent, this, &TcpClientSocket::onSilent);
    dialTimer->setSingleShot(true);
    dialTimer->setInterval(defaultDialWaitMs);
    connect(dialTimer, &QTimer::timeout, this, &TcpClientSocket::onDialTimeout);
    connect(socket, &QTcpSocket::connected, this, &TcpClientSocket::onConnected);
    connect(socket, &QTcpSocket::disconnected, this, &TcpClientSocket::onDisconnected);
    connect(socket, &QTcpSocket::readyRead, this, &TcpClientSocket::onReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &TcpClientSocket::onSocketError);
}

QString TcpClientSocket::formatLine(const QString &text, int kind)
{
    switch (kind) {
    case 2:
    case 3:
        return QStringLiteral("ORDER|%1|%2").arg(kind).arg(text);
    case 4:
        return QStringLiteral("SOUND|%1|%2").arg(kind).arg(text);
    case 5:
        return QStringLiteral("VOICE|%1|%2").arg(kind).arg(text);
    default:
        return text;
    }
}

void TcpClientSocket::setDialWait(int ms)
{
    // Zero and negative waits become 1 ms.
    dialTimer->setInterval(qMax(1, ms));
}

void TcpClientSocket::connectTo(const QString &address, quint16 port)
{
    dialTimer->stop();
    socket->abort();
    // A host address only: the peer is a machine on the user's own network,
    // and a name would mean a lookup the user never asked for.
    const QHostAddress host(address);
    // A name such as "peer.local" parses to a null address. The previous connection has already
    // been dropped by then.
    if (host.isNull()) {
        emit errorOccurred(tr("Invalid peer address \"%1\": a numeric IP address is required").arg(address));
        return;
    }
    socket->connectToHost(host, port, QIODevice::ReadWrite);
    // The timer runs only for a dial still pending after the call, so one that has already ended
    // is not reported as unanswered.
    if (dialing())
        dialTimer->start();
}

bool TcpClientSocket::dialing() const
{
    const auto state = socket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState;
}

void TcpClientSocket::disconnectFromServer()
{
    dialTimer->stop();
    // A dial would only be closed once it is taken, and its failure, or its
    // success, would be reported long after the user switched the link off.
    if (dialing()) {
        socket->abort();
        return;
    }
    // Unlike abort, this lets bytes still waiting in the socket go out before it closes.
    socket->disconnectFromHost();
}

void TcpClientSocket::onDialTimeout()
{
    if (!dialing())
        return;
    // Peer details are read before the abort, which clears them; onSilent keeps the same order.
    const QString peer = socket->peerName().isEmpty() ? socket->peerAddress().toString() : socket->peerName();
    const quint16 port = socket->peerPort();
    socket->abort();
    emit errorOccurred(tr("No answer from %1:%2 within %3 ms").arg(peer).arg(port).arg(dialTimer->interval()));
}

bool TcpClientSocket::isConnected() const
{
    return socket->state() == QAbstractSocket::ConnectedState;
}

void TcpClientSocket::setSilenceBound(int ms)
{
    watch->setSilenceBound(ms);
}

bool TcpClientSocket::canCarry()
{
    return watch->canCarry();
}

bool TcpClientSocket::sendText(const QString &text)
{
    if (!canCarry())
        return false;
    const QByteArray line = text.toUtf8();
    // The socket buffers what it is given, so a full count means accepted for sending, not
    // received by the peer.
    if (socket->write(line) != line.size())
        return false;
    socket->flush();
    return true;
}

void TcpClientSocket::onSilent(const QString &why)
{
    const QString peer = socket->peerAddress().toString();
    const quint16 port = socket->peerPort();
    // Down first: nothing is counted as sent while the box is open.
    socket->abort();
    emit errorOccurred(tr("Link to %1:%2 ended: %3").arg(peer).arg(port).arg(why));
}

void TcpClientSocket::onConnected()
{
    dialTimer->stop();
    emit connected();
}

void TcpClientSocket::onDisconnected()
{
    emit disconnected();
}

void TcpClientSocket::onReadyRead()
{
    emit textReceived(QString::fromUtf8(socket->readAll()));
}

void TcpClientSocket::onSocketError(QAbstractSocket::SocketError)
{
    // The error already ends the dial; a timer left running could fire into a later one.
    dialTimer->stop();
    emit errorOccurred(socket->errorString());
}
