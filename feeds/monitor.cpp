#include "monitor.h"
#include "monitorrequestscope.h"

#include "globals.h"
#include "netcomm.h"
#include "silencetimeout.h"
#include "webapistate.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <memory>

namespace {

// How often a thread waiting for another thread's request looks again.
constexpr int waitPollMs = 5;

// The body length the server announced, or -1 when it announced none or the
// body was sent compressed (Qt drops the header when it inflates a body, and
// a compressed length says nothing about the inflated one).
qint64 announcedLength(const QNetworkReply *reply)
{
    if (reply->hasRawHeader("Content-Encoding")
        && reply->rawHeader("Content-Encoding").trimmed().toLower() != "identity")
        return -1;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    bool ok = false;
    const qint64 n = length.toLongLong(&ok);
    return length.isValid() && ok ? n : -1;
}

QByteArray usernameQuery()
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("username"), loginUserName.value());
    return query.toString().toUtf8();
}

} // namespace

Monitor::RequestScope::RequestScope(Monitor *m)
    : monitor(m)
{
    QThread *self = QThread::currentThread();
    if (monitor->requestThread.loadAcquire() == self)
        return; // re-entered from this thread's own request
    monitor->changeDepth(self, 1);
    counted = true;
    if (self == monitor->thread()) {
        if (!monitor->requestMutex.tryLock()) {
            qDebug() << "Web API busy: the client's thread waits for another thread's request";
            monitor->requestMutex.lock();
        }
    } else {
        // Another thread (the GUI) keeps its events going while it waits,
        // just as it does during a request of its own.
        while (!monitor->requestMutex.tryLock(waitPollMs))
            QCoreApplication::processEvents(QEventLoop::AllEvents, waitPollMs);
    }
    monitor->requestThread.storeRelease(self);
    held = true;
}

Monitor::RequestScope::~RequestScope()
{
    QThread *self = QThread::currentThread();
    const bool ownThread = self == monitor->thread();
    if (held) {
        monitor->requestThread.storeRelease(nullptr);
        monitor->requestMutex.unlock();
        if (ownThread && !monitor->deferred.empty()) {
            // Calls that arrived during the request run next, in their order.
            std::vector<std::function<void()>> tasks;
            tasks.swap(monitor->deferred);
            for (std::function<void()> &task : tasks)
                QMetaObject::invokeMethod(monitor, std::move(task), Qt::QueuedConnection);
        }
    }
    // Last: whatever answers it may run the close, which stops the client's
    // thread.
    if (counted && monitor->changeDepth(self, -1) == 0 && !ownThread)
        emit monitor->requestsEnded();
}

int Monitor::changeDepth(QThread *thread, int step)
{
    QMutexLocker lock(&depthMutex);
    int &depth = requestDepth[thread];
    depth += step;
    const int now = depth;
    if (now == 0)
        requestDepth.remove(thread);
    return now;
}

bool Monitor::insideRequest() const
{
    QMutexLocker lock(&depthMutex);
    return requestDepth.value(QThread::currentThread()) > 0;
}

Monitor::Monitor(QObject *parent)
    : QObject(parent)
{
    if (tradeSettings) {
        const QString hex = tradeSettings->value(QStringLiteral("Setup/loginkey")).toString();
        loginKey = QByteArray::fromHex(hex.trimmed().toLatin1());
    }
}

Monitor::~Monitor() = default;

QByteArray Monitor::httpRequest(const QString &url, int mode, const QByteArray &body)
{
    RequestScope scope(this);
    if (!scope.acquired()) {
        qDebug() << "Web API busy: request refused";
        return QByteArray();
    }
    return sendRequest(url, mode, body);
}

void Monitor::giveUpRequests()
{
    givingUp.store(true);
    emit requestsGivenUp();
}

void Monitor::resumeRequests()
{
    givingUp.store(false);
}

QByteArray Monitor::sendRequest(const QString &url, int mode, const QByteArray &body)
{
    Q_ASSERT(mode == 0 || mode == 1);
    if (givingUp.load()) {
        qDebug() << "Network Error: the program is closing";
        return QByteArray();
    }
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request{QUrl(url)};
    QNetworkReply *reply = nullptr;
    if (mode == 1) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        reply = manager->post(request, body);
    } else {
        reply = manager->get(request);
    }
    // Direct: the progress is read on the requesting thread, under the lock.
    // Qt reports a last step with the received size as the total even when
    // the server announced none; such a download reports nothing.
    QEventLoop loop;
    bool tooLarge = false;
    const qint64 cap = maxReplyBytes;
    connect(
        reply, &QNetworkReply::downloadProgress, this,
        [this, reply, cap, &tooLarge, &loop](qint64 received, qint64 total) {
            if (tooLarge)
                return;
            if (received > cap || total > cap) {
                tooLarge = true;
                loop.quit();
                return;
            }
            if (!reply->header(QNetworkRequest::ContentLengthHeader).isValid())
                total = -1;
            onDownloadProgress(received, total);
        },
        Qt::DirectConnection);

    QTimer timer;
    timer.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Queued to this thread when the close comes from another.
    connect(this, &Monitor::requestsGivenUp, &loop, &QEventLoop::quit);
    timer.start(requestTimeoutMs);
    restartOnTraffic(reply, &timer);
    if (!reply->isFinished() && !givingUp.load())
        loop.exec();

    QByteArray result;
    const bool timedOut = !tooLarge && !reply->isFinished();
    if (tooLarge || timedOut) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status other than 200 is reported by its number. Any other error
    // fails the request even when the status already arrived: a link closed
    // mid-body leaves status 200 with "connection closed", and half a file
    // must never pass as the whole.
    if (tooLarge) {
        qDebug() << "Network Error: reply body larger than" << cap << "bytes, refused";
    } else if (!timedOut && status.isValid() && status.toInt() != 200) {
        qDebug() << "HTTP Status Code:" << status.toInt();
    } else if (timedOut || reply->error() != QNetworkReply::NoError) {
        qDebug() << "Network Error:" << reply->errorString();
    } else {
        result = reply->readAll();
        const qint64 announced = announcedLength(reply);
        if (announced >= 0 && result.size() != announced) {
            qDebug() << "Network Error: reply body of" << result.size() << "bytes, announced"
                     << announced;
            result.clear();
        }
    }
    reply->deleteLater();
    manager.reset(); // takes the reply with it
    return result;
}

void Monitor::getdatas(int kind)
{
    RequestScope scope(this);
    if (!scope.acquired()) {
        const bool queued = deferOrRefuse("getdatas", [this, kind] { getdatas(kind); });
        // A login that never ran is an outcome too: no success is left over
        // from an earlier one.
        if (!queued && kind == webKindLogin)
            webLoginSucceeded = false;
        return;
    }
    dispatch(kind);
}

bool Monitor::refreshRealList(DayBeforeList *dayBefore)
{
    if (dayBefore)
        dayBefore->reset();
    RequestScope scope(this);
    if (!scope.acquired()) {
        // Fetched later, as getdatas does; this call stores nothing.
        deferOrRefuse("refreshRealList", [this] { refreshRealList(); });
        return false;
    }
    currentKind.storeRelease(webKindRealList);
    return downloadRealList(dayBefore);
}

bool Monitor::deferOrRefuse(const char *what, std::function<void()> retry)
{
    if (QThread::currentThread() == thread()) {
        deferred.push_back(std::move(retry));
        return true;
    }
    qDebug() << "Web API busy:" << what << "refused";
    return false;
}

void Monitor::dispatch(int kind)
{
    currentKind.storeRelease(kind);
    QString path;
    int mode = 0;
    QByteArray body;
    ReplyHandler handler = nullptr;
    switch (kind) {
    case webKindLogin:
        webLoginSucceeded = false;
        if (loginKey.isEmpty()) {
            qDebug() << "Login refused: no login key is set";
            emit loginmsg(noLoginKeyText(), 0);
            return;
        }
        path = QStringLiteral("api/login");
        mode = 1;
        body = signedQuery();
        handler = &Monitor::handleLoginReply;
        break;
    case webKindTodayLimitups:
        path = QStringLiteral("api/limitup");
        handler = &Monitor::parseLimitupReply;
        break;
    case webKindAdjustData:
        path = QStringLiteral("api/adjust-data?start_date=") + adjustStartDate;
        handler = &Monitor::applyAdjustData;
        break;
    case webKindModelList:
        path = QStringLiteral("api/modellist");
        handler = &Monitor::parseModelList;
        break;
    case webKindDayLimitups:
        path = QStringLiteral("api/limituplist=") + currentDataDate.value();
        handler = &Monitor::applyLimitupList;
        break;
    case webKindIntradayBars:
        path = klineIsIndex ? QStringLiteral("api/indexkline") : QStringLiteral("api/stockkline");
        mode = 1;
        body = intradayRequestBody();
        handler = &Monitor::parseIntradayBars;
        break;
    case webKindRealList:
        // A list that did not come is told, so whoever asked may ask again.
        if (!downloadRealList())
            emit requestFailed(kind);
        return;
    case webKindSetOnline:
    case webKindSetOffline:
        path = kind == webKindSetOnline ? QStringLiteral("api/set-online")
                                        : QStringLiteral("api/set-offline");
        mode = 1;
        body = usernameQuery();
        handler = &Monitor::dropDataReply;
        break;
    case webKindShortCodes:
        path = QStringLiteral("api/getlist");
        handler = &Monitor::applyShortCodes;
        break;
    default:
        qDebug() << "Unknown web request kind" << kind;
        return;
    }

    const QString url = webApiBaseUrl + path;
    const QByteArray reply = sendRequest(url, mode, body);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug().noquote() << "Json文件解析错误。" << url;
        emit requestFailed(kind);
        return;
    }
    (this->*handler)(doc);
}

bool Monitor::dropDataReply(const QJsonDocument &doc)
{
    const QString data = doc.object().value(QStringLiteral("data")).toString();
    Q_UNUSED(data);
    return true;
}

void Monitor::onDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    if (bytesTotal <= 0 || currentKind.loadAcquire() != webKindRealList)
        return;
    const qint64 percent = qint64(bytesReceived) * 100 / qint64(bytesTotal);
    emit loginmsg(QStringLiteral("正在下载数据：%1%").arg(percent), 0);
    emit processwin(int(percent));
}
