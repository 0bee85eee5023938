#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (port 0) standing in for the web API
// and the analysis API in tests.
//
// Routes map a path (with or without its query, with or without the leading
// "/") and optionally a method to a reply: status, body, content type, a
// delay, and a reply that breaks off (cut, stalled or dropped link). A request whose target has no route gets 404 with the body
// {"error":"Not Found"}. Every request is recorded whole: method, target,
// headers, body. Connections are kept alive; each connection is expected to
// carry one request at a time (as Qt's network access manager sends them).
//
// With listenTls the same server speaks HTTPS (QSslSocket) with the
// certificate given; baseUrl() then starts with "https://127.0.0.1".
//
// The server lives on the thread that made it and answers from that
// thread's event loop: a client on the same thread must wait in a local
// event loop (as the web-API client does), a client on another thread is
// answered while the test waits (QTest::qWaitFor, QSignalSpy::wait).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

class QTcpSocket;

class FakeWebApi : public QObject
{
    Q_OBJECT
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        // Milliseconds before the reply goes out; negative: never answer.
        int delayMs = 0;
        QByteArray contentType = QByteArrayLiteral("application/json; charset=utf-8");
        // false: no Content-Length; the body ends when the server closes the
        // connection (a download whose size the client cannot know).
        bool announceLength = true;
        // How the reply ends. Whole: as announced. Cut: the status line, the
        // headers (still announcing the whole body) and the first
        // cutAfterBytes bytes of the body, then the server closes the link.
        // Stall: the same bytes, then nothing more while the link stays open.
        // Drop: the server closes the link without sending a byte.
        enum class Ending { Whole, Cut, Stall, Drop };
        Ending ending = Ending::Whole;
        int cutAfterBytes = 0;
        // Further header lines, in order ("Location" of a redirect).
        QList<QPair<QByteArray, QByteArray>> headers;
        // A whole reply that trickles: the body goes out in this many
        // writes, pieceGapMs apart (the headers with the first).
        int pieces = 1;
        int pieceGapMs = 0;
    };

    struct Request
    {
        QByteArray method;   // "GET", "POST", …
        QByteArray target;   // as on the request line: "/api/login?x=1"
        QString path;        // percent-decoded, without the query: "/api/login"
        QByteArray query;    // the text after "?", as sent
        QList<QPair<QByteArray, QByteArray>> headers; // in order, names as sent
        QByteArray body;

        // Value of a header, name compared without case; empty when absent.
        QByteArray header(const QByteArray &name) const;
        // The items of a form body ("application/x-www-form-urlencoded"),
        // else of the query.
        QUrlQuery form() const;
    };

    explicit FakeWebApi(QObject *parent = nullptr);
    ~FakeWebApi() override;

    // Listens on 127.0.0.1 and port (0: a free one).
    bool listen(quint16 port = 0);
    // Listens for HTTPS: each connection presents certificate (followed by
    // chain) and key.
    bool listenTls(const QSslCertificate &certificate, const QSslKey &key,
                   const QList<QSslCertificate> &chain = {});
    quint16 port() const;
    // "http://127.0.0.1:<port>/" ("https://" with TLS): the base address
    // clients append paths to.
    QString baseUrl() const;

    // Sets the reply for a path; an empty method matches every method. A
    // route with the query is preferred to one without.
    void setRoute(const QString &path, const Route &route, const QByteArray &method = QByteArray());
    void setRoute(const QString &path, int status, const QByteArray &body, int delayMs = 0);
    // A status-200 reply of body that ends as given (see Route::Ending).
    void setBrokenRoute(const QString &path, const QByteArray &body, Route::Ending ending,
                        int cutAfterBytes = 0);
    // A redirect (status 301, 302, 307 …) to location, with an empty body.
    void setRedirectRoute(const QString &path, const QByteArray &location, int status = 302);
    void clearRoutes();

    QList<Request> requests() const { return recorded; }
    // Requests to a path (query ignored, leading "/" optional).
    QList<Request> requestsTo(const QString &path) const;
    Request lastRequest() const { return recorded.isEmpty() ? Request() : recorded.last(); }
    void clearRequests();
    bool waitForRequests(int count, int ms = 3000);

    // Requests received and not yet answered (or dropped by the client).
    int inFlight() const { return open; }
    // The most that were in flight at once since the last reset.
    int maxInFlight() const { return mostOpen; }
    void resetMaxInFlight() { mostOpen = open; }

signals:
    void requestReceived(const FakeWebApi::Request &request);

private:
    struct Connection;
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Route &route);
    Route routeFor(const Request &request) const;
    static QString routeKey(const QByteArray &method, const QString &path);

    // Hands out plain sockets, or with TLS on, QSslSockets that start the
    // server side of the handshake.
    class Server : public QTcpServer
    {
    public:
        bool tls = false;
        QSslConfiguration tlsConfiguration;

    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    Server server;
    QHash<QString, Route> routes;
    QList<Request> recorded;
    QHash<QTcpSocket *, Connection *> connections;
    int open = 0;
    int mostOpen = 0;
};

Q_DECLARE_METATYPE(FakeWebApi::Request)
