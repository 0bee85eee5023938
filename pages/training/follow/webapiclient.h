#pragma once

// The training room's own asynchronous JSON client of the web API (the
// followed pools use it), apart from the shell's synchronous worker. Each
// request carries the login token as "Bearer <token>", is given up after
// 15 s without a byte moving (silencetimeout.h) and ends in one callback on
// the GUI thread with (ok, JSON object, HTTP status, error text). Callbacks are tied to the
// client: once it is gone, no callback runs.
//
// The token travels only to an https address or to http on this machine;
// a request that would carry it anywhere else is refused (callback with
// ok false, status 0) and nothing is sent. TLS checks stay on and redirects
// are not followed. A success status whose body is not a JSON object (a
// portal's page, a cut-off reply) is a failure with unreadableReplyText();
// an empty body (204) is a success with an empty object. A body larger than
// any real answer (a pool well past the pool file limit) is not read to its
// end: the request fails with tooLargeText().
//
// GUI thread only.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

using ApiReplyCallback = std::function<void(bool ok, const QJsonObject &json, int status, const QString &error)>;

class WebApiClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 15000;
    static constexpr qint64 defaultMaxReplyBytes = 80 * 1024 * 1024;

    // Requests go through manager (not owned; may be shared with the page).
    WebApiClient(QNetworkAccessManager *manager, QObject *parent);

    // webApiBaseUrl with "/" appended when it lacks one.
    static QString apiBaseUrl();
    // apiBaseUrl() + a relative path.
    static QUrl apiUrl(const QString &relativePath);
    // One path segment, every reserved byte percent-encoded: a share id
    // such as "1/../x" stays one segment.
    static QString pathSegment(const QString &text);
    // True when the login token may be sent to url: https, or http to a
    // loopback host.
    static bool mayCarryToken(const QUrl &url);

    // The web square's address: the site's API root, with the token-login
    // form when someone is logged in. Empty when Server/site is not https.
    static QUrl strategySquareUrl();

    // Starts a request and returns at once; callback runs later.
    void sendApiRequest(const QUrl &url, const QByteArray &method, const QJsonObject &body,
                        const ApiReplyCallback &callback);

    // "服务器返回的数据无法识别".
    static QString unreadableReplyText();
    // "服务器返回的数据过大".
    static QString tooLargeText();

    // How long a request may take; tests shorten it.
    void setTimeout(int ms) { timeoutMs = ms; }
    // The largest body read; tests make it small.
    void setMaxReplyBytes(qint64 bytes) { maxReplyBytes = bytes; }

private:
    void finishApiReply(QNetworkReply *reply, QTimer *timer, const ApiReplyCallback &callback);

    QNetworkAccessManager *manager;
    int timeoutMs = defaultTimeoutMs;
    qint64 maxReplyBytes = defaultMaxReplyBytes;
};
