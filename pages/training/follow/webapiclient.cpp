/*
 * Sends JSON requests to the web API and turns their outcome into a callback. sendApiRequest
 * checks the address, builds the request and arms a timer and a size cap, either of which can
 * abort the reply. finishApiReply runs when the reply ends and sorts the result by the marks those
 * two left on it. The static helpers build addresses and decide which of them may receive
 * loginToken.
 */
#include "webapiclient.h"

#include "netcomm.h"
#include "serverendpoints.h"
#include "silencetimeout.h"
#include "webapistate.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtDebug>

WebApiClient::WebApiClient(QNetworkAccessManager *manager, QObject *parent)
    : QObject(parent)
    , manager(manager)
{
}

QString WebApiClient::apiBaseUrl()
{
    QString base = webApiBaseUrl;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

QUrl WebApiClient::apiUrl(const QString &relativePath)
{
    // Joined as plain text after a base that ends in "/", so relativePath starts without one, and
    // an id inside it must already have gone through pathSegment.
    return QUrl(apiBaseUrl() + relativePath);
}

QString WebApiClient::pathSegment(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

bool WebApiClient::mayCarryToken(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.host().isEmpty())
        return false;
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QUrl WebApiClient::strategySquareUrl()
{
    QUrl url(serverEndpoints.siteBase + QStringLiteral("/api/"));
    if (url.scheme().toLower() != QLatin1String("https") || url.host().isEmpty()) {
        qWarning().noquote() << "web square not opened: the site address is not https";
        return QUrl();
    }
    if (!loginToken.isEmpty()) {
        // The path ending in /api/ becomes /api/token-login; without a login the plain /api/
        // address is returned.
        url.setPath(url.path() + QStringLiteral("token-login"));
        // Fully encoded, so no byte of the token can change the link's shape.
        url.setQuery(QStringLiteral("token=") + pathSegment(loginToken) + QStringLiteral("&next=")
                         + pathSegment(QStringLiteral("/square")),
                     QUrl::StrictMode);
    }
    return url;
}

QString WebApiClient::unreadableReplyText()
{
    return QStringLiteral("服务器返回的数据无法识别");
}

QString WebApiClient::tooLargeText()
{
    return QStringLiteral("服务器返回的数据过大");
}

void WebApiClient::sendApiRequest(const QUrl &url, const QByteArray &method, const QJsonObject &body,
                                  const ApiReplyCallback &callback)
{
    if (!loginToken.isEmpty() && !mayCarryToken(url)) {
        qWarning().noquote() << "web-API request refused: the login token goes only over https or to this machine:"
                             << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        // Even a refusal answers through the event loop, so the callback does not run inside
        // sendApiRequest. With this as context it is dropped if the client is destroyed first.
        QTimer::singleShot(0, this, [callback] {
            callback(false, QJsonObject(), 0, QStringLiteral("insecure address"));
        });
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // A 3xx reply then finishes without a network error. Its status lies outside 200 to 299, so
    // the callback gets ok false with an empty error text.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!loginToken.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + loginToken.toUtf8());
    const QByteArray payload = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);

    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = manager->get(request);
    else if (method == "POST")
        reply = manager->post(request, payload);
    else
        reply = manager->sendCustomRequest(request, method, payload);

    reply->setProperty("timedOut", false);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply] {
        // Marked before abort(), because abort() emits finished and finishApiReply reads the mark
        // then.
        reply->setProperty("timedOut", true);
        reply->abort();
    });
    timer->start(timeoutMs);
    restartOnTraffic(reply, timer);
    reply->setProperty("tooLarge", false);
    const qint64 cap = maxReplyBytes;
    // total is -1 while the length is unknown, so the received count is checked too; a known
    // length over the cap ends the transfer early.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        if ((received > cap || total > cap) && !reply->property("tooLarge").toBool()) {
            reply->setProperty("tooLarge", true);
            reply->abort();
        }
    });
    QPointer<QTimer> guard(timer);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, guard, callback] { finishApiReply(reply, guard.data(), callback); });
}

void WebApiClient::finishApiReply(QNetworkReply *reply, QTimer *timer, const ApiReplyCallback &callback)
{
    if (timer)
        timer->stop();
    const bool timedOut = reply->property("timedOut").toBool();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QJsonParseError parseError;
    // An aborted reply is closed and has nothing to read.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const bool isObject = parseError.error == QJsonParseError::NoError && document.isObject();
    const QJsonObject json = isObject ? document.object() : QJsonObject();
    reply->deleteLater();
    // The two marks are tested before reply->error(): after abort() that holds only a
    // cancellation, which would hide the cause. deleteLater above only schedules the deletion, so
    // the reply can still be read here.
    if (reply->property("tooLarge").toBool())
        callback(false, QJsonObject(), status, tooLargeText());
    else if (timedOut)
        callback(false, json, status, QStringLiteral("timeout"));
    else if (reply->error() != QNetworkReply::NoError)
        callback(false, json, status, reply->errorString());
    else if (status >= 200 && status <= 299 && !body.trimmed().isEmpty() && !isObject)
        // A portal page or a cut-off reply is no answer: never an empty list.
        callback(false, json, status, unreadableReplyText());
    else
        callback(status >= 200 && status <= 299, json, status, QString());
}
