#include "tcpclientsocket.h"

#include <QHostAddress>
#include <QTcpSocket>

TcpClientSocket::TcpClientSocket(QObject *parent)
    : QObject(parent)
    , socket(new QTcpSocket(this))
{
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

void TcpClientSocket::connectTo(const QString &address, quint16 port)
{
    socket->abort();
    // A host address only: the peer is a machine on the user's own network,
    // and a name would mean a lookup the user never asked for.
    const QHostAddress host(address);
    if (host.isNull()) {
        emit errorOccurred(tr("Invalid peer address \"%1\": a numeric IP address is required").arg(address));
        return;
    }
    socket->connectToHost(host, port, QIODevice::ReadWrite);
}

void TcpClientSocket::disconnectFromServer()
{
    socket->disconnectFromHost();
}

bool TcpClientSocket::isConnected() const
{
    return socket->state() == QAbstractSocket::ConnectedState;
}

void TcpClientSocket::sendText(const QString &text)
{
    if (!isConnected())
        return;
    socket->write(text.toUtf8());
    socket->flush();
}

void TcpClientSocket::onConnected()
{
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
    emit errorOccurred(socket->errorString());
}
