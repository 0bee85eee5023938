/*
 * A small HTTP/1.1 server for tests, plain or over TLS, that runs in the test's event loop. Each
 * socket has a Connection that collects bytes until a whole request is there; the request is
 * recorded, matched to a route and announced, and a timer then sends the route's reply. The counts
 * of unanswered requests, per connection and overall, rise on arrival and fall on answer or
 * disconnect, so both paths have to keep them in step. Routes are looked up on arrival, so they
 * must be set before the client asks.
 */
#include "fakewebapi.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QTest>

// Per-connection reader state.
struct FakeWebApi::Connection
{
    // Bytes not yet consumed: part of a request, or several sent back to back.
    QByteArray buffer;
    int waiting = 0; // requests of this connection not yet answered
};

namespace {

// Requests larger than this are not something the tests send.
constexpr int maxRequestBytes = 16 * 1024 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Makes "api/login" and "/api/login" the same route.
QString normalisedPath(QString path)
{
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return path;
}

} // namespace

QByteArray FakeWebApi::Request::header(const QByteArray &name) const
{
    // The first header of that name wins, whatever its case; a missing one gives a null array.
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

QUrlQuery FakeWebApi::Request::form() const
{
    // A prefix test, because the content type may carry a charset after it. Other requests are
    // read from their query string.
    const bool isForm = header("Content-Type").startsWith("application/x-www-form-urlencoded");
    return QUrlQuery(QString::fromUtf8(isForm ? body : query));
}

FakeWebApi::FakeWebApi(QObject *parent)
    : QObject(parent)
{
    // Registered so that the request can travel through queued signals and signal spies.
    qRegisterMetaType<FakeWebApi::Request>("FakeWebApi::Request");
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = server.nextPendingConnection()) {
            s->setParent(this);
            connections.insert(s, new Connection);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // Taking the entry out first means a delayed answer() finds no Connection for this
                // socket.
                if (Connection *c = connections.take(s)) {
                    open -= c->waiting; // the client gave up on them
                    delete c;
                }
                s->deleteLater();
            });
        }
    });
}

FakeWebApi::~FakeWebApi()
{
    // The map holds raw pointers and owns them; connections still open at this point are freed
    // here.
    qDeleteAll(connections);
}

bool FakeWebApi::listen(quint16 port)
{
    return server.listen(QHostAddress::LocalHost, port);
}

bool FakeWebApi::listenTls(const QSslCertificate &certificate, const QSslKey &key,
                           const QList<QSslCertificate> &chain)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The server's own certificate has to come first, followed by the intermediates.
    tls.setLocalCertificateChain(QList<QSslCertificate>{certificate} + chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Set before listening, because incomingConnection() reads both fields for each new socket.
    server.tlsConfiguration = tls;
    server.tls = true;
    return listen();
}

void FakeWebApi::Server::incomingConnection(qintptr descriptor)
{
    if (!tls) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The certificate and key have to be in place before the handshake starts below.
    socket->setSslConfiguration(tlsConfiguration);
    // An override of incomingConnection() has to queue the socket itself, or
    // nextPendingConnection() would never return it.
    addPendingConnection(socket);
    // readyRead carries decrypted bytes only; a client that refuses the
    // certificate just goes away.
    socket->startServerEncryption();
}

quint16 FakeWebApi::port() const
{
    return server.serverPort();
}

QString FakeWebApi::baseUrl() const
{
    return (server.tls ? QStringLiteral("https://127.0.0.1:%1/") : QStringLiteral("http://127.0.0.1:%1/")).arg(port());
}

QString FakeWebApi::routeKey(const QByteArray &method, const QString &path)
{
    // An empty method leaves a key that starts with the space, such as " /api/login", which
    // routeFor() tries for any method.
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + normalisedPath(path);
}

void FakeWebApi::setRoute(const QString &path, const Route &route, const QByteArray &method)
{
    // Setting the same method and path again replaces the earlier route.
    routes.insert(routeKey(method, path), route);
}

void FakeWebApi::setRoute(const QString &path, int status, const QByteArray &body, int delayMs)
{
    Route r;
    r.status = status;
    r.body = body;
    r.delayMs = delayMs;
    setRoute(path, r);
}

void FakeWebApi::setBrokenRoute(const QString &path, const QByteArray &body, Route::Ending ending,
                                int cutAfterBytes)
{
    Route r;
    r.body = body;
    r.ending = ending;
    r.cutAfterBytes = cutAfterBytes;
    setRoute(path, r);
}

void FakeWebApi::setRedirectRoute(const QString &path, const QByteArray &location, int status)
{
    Route r;
    r.status = status;
    r.contentType = QByteArrayLiteral("text/html");
    r.headers.append({QByteArrayLiteral("Location"), location});
    setRoute(path, r);
}

void FakeWebApi::clearRoutes()
{
    routes.clear();
}

QList<FakeWebApi::Request> FakeWebApi::requestsTo(const QString &path) const
{
    // Matches the decoded path without its query, so requests that differ only in their query are
    // all returned.
    const QString wanted = normalisedPath(path);
    QList<Request> out;
    for (const Request &r : recorded) {
        if (r.path == wanted)
            out.append(r);
    }
    return out;
}

void FakeWebApi::clearRequests()
{
    recorded.clear();
}

bool FakeWebApi::waitForRequests(int count, int ms)
{
    return QTest::qWaitFor([this, count] { return recorded.size() >= count; }, ms);
}

FakeWebApi::Route FakeWebApi::routeFor(const Request &request) const
{
    const QString withQuery = QString::fromUtf8(request.target);
    // From the most specific key to the least: for GET /api/k?code=1 the full target with GET, the
    // full target for any method, then /api/k with GET, then /api/k for any method. The full
    // target is compared as sent, still percent-encoded, while the path is decoded.
    for (const QString &key : {routeKey(request.method, withQuery), routeKey({}, withQuery),
                               routeKey(request.method, request.path), routeKey({}, request.path)}) {
        const auto it = routes.constFind(key);
        if (it != routes.constEnd())
            return *it;
    }
    Route notFound;
    notFound.status = 404;
    notFound.body = QByteArrayLiteral("{\"error\":\"Not Found\"}");
    return notFound;
}

void FakeWebApi::onReadyRead(QTcpSocket *socket)
{
    // Data can arrive in any split, so each call adds to the buffer and then takes out every
    // request that is complete.
    Connection *c = connections.value(socket);
    if (!c)
        return;
    c->buffer += socket->readAll();
    if (c->buffer.size() > maxRequestBytes) {
        socket->abort();
        return;
    }
    for (;;) {
        const int headerEnd = c->buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // removes.
        const QList<QByteArray> lines = c->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() < 2) {
            socket->abort();
            return;
        }
        Request request;
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        // Stays 0 without a Content-Length, or with one that is no number, and the request then
        // has no body.
        int contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toInt();
        }
        // The upper bound also keeps the sum below within an int.
        if (contentLength < 0 || contentLength > maxRequestBytes) {
            socket->abort();
            return;
        }
        // The 4 is the blank line's "\r\n\r\n": headers ending at 60 with a body of 5 make 69
        // bytes.
        const int total = headerEnd + 4 + contentLength;
        // Nothing is consumed yet; the headers are parsed again when more of the body has come.
        if (c->buffer.size() < total)
            return;
        request.body = c->buffer.mid(headerEnd + 4, contentLength);
        // Removes this request alone, so one that follows in the same read is handled by the next
        // round of the loop.
        c->buffer.remove(0, total);

        const int question = request.target.indexOf('?');
        const QByteArray rawPath = question < 0 ? request.target : request.target.left(question);
        request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
        request.path = QUrl::fromPercentEncoding(rawPath);

        recorded.append(request);
        ++c->waiting;
        ++open;
        // Keeps the highest number of requests that were open at once, which shows how far a
        // client runs them in parallel.
        mostOpen = qMax(mostOpen, open);
        // The route is copied before the signal, so a slot that changes routes affects later
        // requests, not this one.
        const Route route = routeFor(request);
        emit requestReceived(request);

        // A negative delay means no answer: the request stays counted as open until its client
        // disconnects.
        if (route.delayMs < 0)
            continue;
        // The socket may be deleted before the timer fires. Even a delay of 0 goes through the
        // event loop, so no answer is sent from inside this loop.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(route.delayMs, this, [this, target, route] {
            if (target)
                answer(target, route);
        });
    }
}

void FakeWebApi::answer(QTcpSocket *socket, const Route &route)
{
    Connection *c = connections.value(socket);
    // The link may have closed during the delay, and its requests were then already taken off the
    // count.
    if (!c || c->waiting == 0)
        return;
    --c->waiting;
    --open;
    using Ending = Route::Ending;
    // Closes without sending a single byte, not even a status line.
    if (route.ending == Ending::Drop) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status)
                      + "\r\nContent-Type: " + route.contentType + "\r\n";
    for (const auto &h : route.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (route.announceLength)
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    // Without a length, closing the connection is the only sign of where the body ends, so the
    // header has to announce it.
    head += route.announceLength ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    const bool broken = route.ending == Ending::Cut || route.ending == Ending::Stall;
    if (!broken && route.pieces > 1 && route.body.size() > 1) {
        // Rounded up, so that no bytes are left over: 10 bytes in 3 pieces go as 4, 4 and 2. Short
        // bodies can need fewer pieces than asked: 5 bytes in 4 pieces go as 2, 2 and 1.
        const int step = (route.body.size() + route.pieces - 1) / route.pieces;
        QPointer<QTcpSocket> link(socket);
        // The first piece leaves at once together with the headers; the others follow by timer.
        socket->write(head + route.body.left(step));
        socket->flush();
        for (int at = step, i = 1; at < route.body.size(); at += step, ++i) {
            const bool last = at + step >= route.body.size();
            const QByteArray piece = route.body.mid(at, step);
            // The timers all start now, so piece i waits i gaps to keep the spacing even. Each one
            // owns its copy of the bytes and checks that the socket still exists.
            QTimer::singleShot(i * route.pieceGapMs, this, [link, piece, last, close = !route.announceLength] {
                if (!link)
                    return;
                link->write(piece);
                link->flush();
                if (last && close)
                    link->disconnectFromHost();
            });
        }
        return;
    }
    // The length announced above is that of the whole body, so a client can tell that a cut or
    // stalled reply is short. A negative cutAfterBytes sends the headers alone.
    socket->write(head + (broken ? route.body.left(qMax(0, route.cutAfterBytes)) : route.body));
    socket->flush();
    // A stalled reply leaves the link open until the client gives up.
    if (!route.announceLength || route.ending == Ending::Cut)
        socket->disconnectFromHost();
}
