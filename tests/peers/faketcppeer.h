#pragma once

// A TCP peer on 127.0.0.1 (port 0) for tests: accepts clients, records every
// byte that arrives and writes what the test gives it. The newest client is
// the one written to.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <heldport.h>

class FakeTcpPeer : public QObject
{
    Q_OBJECT
public:
    explicit FakeTcpPeer(QObject *parent = nullptr);

    // Listens on 127.0.0.1 and port (0: a free one).
    bool listen(quint16 port = 0);
    void close();
    quint16 port() const;

    bool hasClient() const;
    int connectionCount() const { return connections; }
    bool waitForClient(int ms = 3000);

    // Writes to the newest client and flushes.
    void send(const QByteArray &bytes);
    // Everything received from all clients, in arrival order.
    QByteArray received() const { return bytes; }
    void clearReceived() { bytes.clear(); }
    bool waitForReceived(int count, int ms = 3000);
    // Closes the newest client's connection at once.
    void dropClient();
    // Writes bytes to the newest client and closes the connection behind
    // them, the bytes and the close in one segment where the system allows.
    void sendAndClose(const QByteArray &bytes);
    // The newest client's own port (its local port), 0 without a client:
    // tells which connection of a client is the one written to.
    quint16 clientPort() const;
    // Everything written to the newest client has reached its machine:
    // nothing waits in our buffer or unacknowledged in the kernel.
    bool clientHasAll() const;
    // The newest client is no longer read, from now on: what it writes fills
    // our system's buffer and then its own, as with a peer program that
    // hangs while its machine still answers.
    void stopReading();

signals:
    void clientConnected();
    void dataReceived(const QByteArray &chunk);

private:
    QTcpServer server;
    HeldPort held {HeldPort::Unheld {}}; // the port while closed
    QPointer<QTcpSocket> client;
    QByteArray bytes;
    int connections = 0;
    QPointer<QTcpSocket> unread; // the client no longer read
};
