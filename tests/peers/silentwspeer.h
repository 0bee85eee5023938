#pragma once

// A WebSocket server on 127.0.0.1 (port 0) that answers each client's
// opening handshake (or, told so, not even that) and then says nothing and
// reads nothing: no pong to a ping, no
// reply to a request, no close. The gateway machine of a link that died
// without a word (lost its power or its network, or restarted). Its clients
// stay connected as far as their own side can tell until it is destroyed;
// closing its listener leaves them so, and frees the port for a server that
// comes up in its place.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

class SilentWsPeer : public QObject
{
    Q_OBJECT
public:
    explicit SilentWsPeer(QObject *parent = nullptr);

    bool listen();
    // Stops taking new clients; those taken stay as they are.
    void closeListener();
    quint16 port() const { return listenPort; }
    QString url() const;

    // Clients taken, and those whose handshake was answered.
    int connectionCount() const { return clients.size(); }
    int answeredCount() const { return answered; }
    // Off: the opening handshake of a new client is read and never answered.
    void setAnswerOpenings(bool on) { answerOpenings = on; }
    bool waitForAnswered(int count = 1, int ms = 3000);

private:
    void onReadyRead(QTcpSocket *client);

    QTcpServer server;
    quint16 listenPort = 0;
    QList<QPointer<QTcpSocket>> clients;
    int answered = 0;
    bool answerOpenings = true;
};
