/*
 * Accepts TCP clients in the test's event loop and gathers what they send into one buffer,
 * whichever client it came from. Writing, dropping and state queries apply to the newest client
 * alone, held by a guarded pointer that turns null when its socket is deleted.
 */
#include "faketcppeer.h"

#include <QTest>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

FakeTcpPeer::FakeTcpPeer(QObject *parent)
    : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            s->setParent(this);
            // A new connection takes over as the write target; older sockets stay open and are
            // still read.
            client = s;
            ++connections;
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                if (s == unread)
                    return;
                const QByteArray chunk = s->readAll();
                // Stored before the signal, so a slot that calls received() already sees this
                // chunk.
                bytes += chunk;
                emit dataReceived(chunk);
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            emit clientConnected();
        }
    });
}

bool FakeTcpPeer::listen(quint16 port)
{
    if (port != 0 && port == held.port())
        held.release();
    return server.listen(QHostAddress::LocalHost, port);
}

void FakeTcpPeer::close()
{
    // The port has to be read before closing, which resets it to 0; holding it lets listen()
    // reopen the same one.
    const quint16 port = server.serverPort();
    server.close();
    if (port != 0)
        held.hold(port);
}

quint16 FakeTcpPeer::port() const
{
    return server.serverPort();
}

bool FakeTcpPeer::hasClient() const
{
    return client && client->state() == QAbstractSocket::ConnectedState;
}

bool FakeTcpPeer::waitForClient(int ms)
{
    return QTest::qWaitFor([this] { return hasClient(); }, ms);
}

void FakeTcpPeer::send(const QByteArray &data)
{
    if (!client)
        return;
    // Without the flush the bytes would wait in Qt's buffer until the event loop runs.
    client->write(data);
    client->flush();
}

bool FakeTcpPeer::waitForReceived(int count, int ms)
{
    return QTest::qWaitFor([this, count] { return bytes.size() >= count; }, ms);
}

void FakeTcpPeer::dropClient()
{
    if (client)
        client->abort();
}

void FakeTcpPeer::sendAndClose(const QByteArray &bytes)
{
    if (!client)
        return;
#ifdef Q_OS_LINUX
    // Corked, the bytes wait in the kernel, and the close tacks its FIN on
    // the segment that carries them.
    const int on = 1;
    ::setsockopt(int(client->socketDescriptor()), IPPROTO_TCP, TCP_CORK, &on, sizeof on);
#endif
    client->write(bytes);
    client->flush();
    // Abort discards what Qt still buffers, so the flush has to come first.
    client->abort();
}

void FakeTcpPeer::stopReading()
{
    if (!client)
        return;
    // Marked first, so that the readyRead handler leaves this socket's bytes alone; a client that
    // connects later is read as usual.
    unread = client;
    // Full at one byte, the socket stops taking bytes from the system.
    client->setReadBufferSize(1);
}

quint16 FakeTcpPeer::clientPort() const
{
    return client ? client->peerPort() : 0;
}

bool FakeTcpPeer::clientHasAll() const
{
    if (!client || client->state() != QAbstractSocket::ConnectedState)
        return true;
    // Qt's own buffer comes first, because the kernel's count below knows nothing of bytes not yet
    // handed to it.
    if (client->bytesToWrite() > 0)
        return false;
#ifdef Q_OS_LINUX
    // Sent but not yet acknowledged: not in the client's socket yet.
    int unacknowledged = 0;
    if (::ioctl(int(client->socketDescriptor()), SIOCOUTQ, &unacknowledged) == 0)
        return unacknowledged == 0;
#endif
    return true;
}
