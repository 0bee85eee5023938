/*
 * Performs one HTTP exchange and blocks its caller in a nested event loop until the reply finishes
 * or a timer fires. The outcome is then sorted in a fixed order: time-out, network error,
 * unreadable body, status range. Status and JSON are extracted before the error checks, so a
 * failed call can still hand both back.
 */
#include "sharerequest.h"

#include "silencetimeout.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

bool sendShareRequest(const QString &url, const QByteArray &method, const QJsonObject &body,
                      const QByteArray &token, QJsonObject &reply, int &status, QString &error, int timeoutMs)
{
    // A manager of its own: requests share no state, and a request still
    // pending after the time-out is aborted when it goes.
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    // The token must never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!token.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + token);

    // An empty object becomes zero bytes, not "{}".
    const QByteArray bytes = body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply *answer = nullptr;
    if (method == "GET")
        answer = manager.get(request);
    else if (method == "POST")
        answer = manager.post(request, bytes);
    else
        answer = manager.sendCustomRequest(request, method, bytes);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(answer, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    restartOnTraffic(answer, &timer);
    // A reply that has already finished will not emit finished again, so entering the loop then
    // would wait for the timer.
    if (!answer->isFinished())
        loop.exec();

    // Read ahead of the time-out check: if headers came but the body stalled, the caller gets
    // false together with, say, status 200.
    const QVariant code = answer->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    status = code.isValid() ? code.toInt() : 0;
    if (!answer->isFinished()) {
        error = QStringLiteral("timeout");
        answer->abort();
        delete answer;
        return false;
    }
    // Qt reports a 404 as a network error, so parsing first lets its JSON body still reach the
    // caller.
    const QByteArray received = answer->readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(received);
    if (doc.isObject())
        reply = doc.object();
    if (answer->error() != QNetworkReply::NoError) {
        error = answer->errorString();
        delete answer;
        return false;
    }
    delete answer;
    // An unfollowed 302 is no network error; it ends here as false with error left unset. A 204
    // with no body passes as true, reply untouched.
    const bool success = status >= 200 && status <= 299;
    // A portal's page or a cut-off reply is no answer, whatever its status.
    if (success && !received.trimmed().isEmpty() && !doc.isObject()) {
        error = QStringLiteral("服务器返回的数据无法识别");
        return false;
    }
    return success;
}
