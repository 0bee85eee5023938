/*
 * Takes WebSocket clients on a free loopback port, answers the opening handshake of each and then
 * leaves the socket alone. listen() comes first, since url() uses the port it stored. Accepted
 * sockets are made children of the peer, so closing the listener does not end them, but destroying
 * the peer does.
 */
#include "silentwspeer.h"

#include <QCryptographicHash>
#include <QTest>

namespace {

// The key's answer of the opening handshake (RFC 6455, 4.2.2).
QByteArray acceptKey(const QByteArray &key)
{
    return QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
}

QByteArray headerValue(const QByteArray &request, const QByteArray &name)
{
    for (const QByteArray &line : request.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

SilentWsPeer::SilentWsPeer(QObject *parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            s->setParent(this);
            clients.append(s);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
        }
    });
}

bool SilentWsPeer::listen()
{
    if (!server.listen(QHostAddress::LocalHost, 0))
        return false;
    // Kept apart because serverPort() gives 0 once the listener is closed, while url() must still
    // name the old port.
    listenPort = server.serverPort();
    return true;
}

void SilentWsPeer::closeListener()
{
    server.close();
}

QString SilentWsPeer::url() const
{
    return QStringLiteral("ws://127.0.0.1:%1").arg(listenPort);
}

bool SilentWsPeer::waitForAnswered(int count, int ms)
{
    return QTest::qWaitFor([this, count] { return answered >= count; }, ms);
}

void SilentWsPeer::onReadyRead(QTcpSocket *client)
{
    // The handshake only: peeked until it is whole, then read, answered,
    // and nothing after it is read again.
    const QByteArray head = client->peek(client->bytesAvailable());
    const int end = head.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray request = client->read(end + 4);
    client->disconnect(this);
    // With a limit of 1, Qt stops draining the socket, so later client bytes pile up in the
    // system's buffers; 0 would mean no limit.
    client->setReadBufferSize(1);
    if (!answerOpenings)
        return;
    client->write("HTTP/1.1 101 Switching Protocols\r\n"
                  "Upgrade: websocket\r\n"
                  "Connection: Upgrade\r\n"
                  "Sec-WebSocket-Accept: "
                  + acceptKey(headerValue(request, "Sec-WebSocket-Key")) + "\r\n\r\n");
    client->flush();
    ++answered;
}
