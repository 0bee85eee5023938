#include "webview2wrapper.h"

#include "browserbackend.h"
#include "browserbackendfactory.h"
#include "stockrecognizer.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace {

const char mobileUserAgent[] =
    "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/116.0.0.0 Mobile Safari/537.36";

// Reports Ctrl-clicks and typed keys over the page's message API, once per
// document however often it runs.
const char injectedScript[] = R"JS((function () {
  if (window.__zurozodiRozuridaVezeduru === true) return;
  window.__zurozodiRozuridaVezeduru = true;
  function post(type, payload) {
    if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage({ type: type, payload: payload });
  }
  document.addEventListener('click', function (e) {
    if (!e.ctrlKey) return;
    e.preventDefault();
    e.stopPropagation();
    var t = e.target || {};
    var link = t.href || (t.closest && t.closest('a') ? t.closest('a').href : '') || '';
    post('CTRL_CLICK', { text: t.innerText || '', url: String(link) });
  }, true);
  document.addEventListener('keydown', function (e) {
    if (e.ctrlKey || e.altKey || e.metaKey) return;
    var k = e.key;
    if (typeof k !== 'string' || !/^[0-9a-zA-Z.]$/.test(k)) return;
    var t = e.target;
    if (t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.isContentEditable)) return;
    post('KEY_INPUT', { text: k });
  }, true);
})();)JS";

// QJsonDocument holds only objects and arrays; a lone value goes in an array.
bool parseJsonValue(const QString &text, QJsonValue *value)
{
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return false;
    *value = doc.array().at(0);
    return true;
}

QString payloadText(const QJsonObject &payload, const QString &key, const QString &fallback = QString())
{
    const QJsonValue value = payload.value(key);
    if (value.isString())
        return value.toString();
    return fallback;
}

QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

bool isWebSource(const QString &source)
{
    static const QRegularExpression web(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    return web.match(source).hasMatch();
}

// The canonical folder of a local source's file, with a trailing "/"; ""
// when it does not exist.
QString sourceFolder(const QString &source)
{
    const QString folder = QFileInfo(QFileInfo(QDir::fromNativeSeparators(source)).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return QString();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Whether the local page lies in folder or below (canonically: a link out of
// the folder counts as outside).
bool isPageInFolder(const QUrl &page, const QString &folder)
{
    if (!page.isLocalFile() || folder.isEmpty())
        return false;
    const QString file = QFileInfo(page.toLocalFile()).canonicalFilePath();
    return !file.isEmpty() && file.startsWith(folder);
}

} // namespace

WebView2Wrapper::WebView2Wrapper(ViewId viewId, QWidget *parent)
    : QWidget(parent)
    , id(viewId)
{
    static const int registered = qRegisterMetaType<ViewId>("ViewId");
    Q_UNUSED(registered)
    stockRecognizer = new StockRecognizer(this);
    connect(stockRecognizer, &StockRecognizer::stockCodeExtracted, this, &WebView2Wrapper::onStockCodeExtracted);

    browser = createBrowserBackend(this);
    connect(browser, &BrowserBackend::ready, this, &WebView2Wrapper::onBrowserReady);
    connect(browser, &BrowserBackend::navigationStarting, this, &WebView2Wrapper::onNavigationStarting,
            Qt::DirectConnection);
    connect(browser, &BrowserBackend::navigationCompleted, this, &WebView2Wrapper::onNavigationCompleted);
    connect(browser, &BrowserBackend::newWindowRequested, this, &WebView2Wrapper::onNewWindowRequested);
    connect(browser, &BrowserBackend::messageReceived, this, &WebView2Wrapper::onWebMessage);
    browser->create(this);
    // Keys reach the engine's widget through the application.
    qApp->installEventFilter(this);
}

WebView2Wrapper::~WebView2Wrapper()
{
    // The engine before anything it may call back into.
    delete browser;
    browser = nullptr;
}

void WebView2Wrapper::navigate(const QUrl &address)
{
    url = address.toString();
    if (browserReady)
        browser->navigate(address);
}

void WebView2Wrapper::postWebMessageAsJson(const QString &json)
{
    if (!browserReady)
        return;
    // What the program tells a page (the stocks the user picks) is for the
    // window's own source; a site a link led to gets none of it.
    const QUrl page = browser->documentUrl();
    const bool ofSource = page.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0
                              ? isPageInFolder(page, postFolder)
                              : !postOrigin.isEmpty() && page.isValid() && !page.host().isEmpty()
                                    && originOf(page) == postOrigin;
    if (!ofSource) {
        qDebug().noquote() << "[WebView] message not posted: the page shown is not of the window's source:"
                           << page.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).left(200);
        return;
    }
    browser->postMessageJson(json);
}

void WebView2Wrapper::setPostSource(const QString &raw)
{
    postOrigin.clear();
    postFolder.clear();
    const QString source = raw.trimmed();
    if (source.isEmpty())
        return;
    if (isWebSource(source)) {
        const QUrl address(source);
        if (address.isValid() && !address.host().isEmpty())
            postOrigin = originOf(address);
        return;
    }
    postFolder = sourceFolder(source);
}

void WebView2Wrapper::setFetchSources(const QStringList &sources)
{
    fetchOrigins.clear();
    fetchFolders.clear();
    for (const QString &raw : sources) {
        const QString source = raw.trimmed();
        if (source.isEmpty())
            continue;
        if (isWebSource(source)) {
            const QUrl address(source);
            if (address.isValid() && address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
                fetchOrigins << originOf(address);
            continue;
        }
        const QString folder = sourceFolder(source);
        if (!folder.isEmpty())
            fetchFolders << folder;
    }
}

void WebView2Wrapper::setFetchLimits(int timeoutMs, qint64 maxBytes)
{
    fetchTimeoutMs = timeoutMs;
    fetchMaxBytes = maxBytes;
}

QString WebView2Wrapper::pageScript()
{
    return QString::fromUtf8(injectedScript);
}

QString WebView2Wrapper::scriptStringLiteral(const QString &text)
{
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    // Line terminators in script source, though JSON lets them stand.
    json.replace(QChar(0x2028), QLatin1String("\\u2028"));
    json.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return json;
}

QString WebView2Wrapper::fetchResolveScript(const QString &requestId, const QString &text)
{
    return QStringLiteral("(function(){var c=window.__nativeFetchCallbacks;var k=%1;"
                          "if(c&&c[k]){c[k].resolve(%2);delete c[k];}})();")
        .arg(scriptStringLiteral(requestId), scriptStringLiteral(text));
}

bool WebView2Wrapper::isLoadedScheme(const QString &address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file"))
        return true;
    static const QRegularExpression jump(QStringLiteral("^jump[0-9]+$"));
    return jump.match(scheme).hasMatch();
}

QString WebView2Wrapper::codeInAddress(const QString &address)
{
    // The code names the page itself: the last part of the path, bare or
    // with code_/stock_ and a file ending ("/600000", "/stock_600000.html").
    // Digits of a folder before it name no stock: a news link's month
    // ("/202401/t20240115_6384921.html") must open.
    static const QRegularExpression code(
        QStringLiteral("/(?:code_|stock_)?([0-9]{6})(?:\\.[A-Za-z0-9]+)?/?$"));
    QString path = address;
    const int query = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (query >= 0)
        path.truncate(query);
    const QRegularExpressionMatch match = code.match(path);
    return match.hasMatch() ? match.captured(1) : QString();
}

void WebView2Wrapper::onStockCodeExtracted(const QString &code)
{
    emit codeExtracted(code);
}

bool WebView2Wrapper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::MouseButtonRelease) || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != this && !isAncestorOf(widget))
        return false;
    gestureSince.start();
    gesturePending = true;
    if (type == QEvent::MouseButtonRelease) {
        // The page's click handler runs on the release.
        if (static_cast<QMouseEvent *>(event)->modifiers() & Qt::ControlModifier) {
            ctrlClickSince.start();
            ctrlClickPending = true;
        }
        return false;
    }
    // A key the widget did not take goes on to its parents: the same press.
    auto *receiver = lastKeyReceiver.data();
    if (event == lastKeyEvent && receiver && receiver->isWidgetType() && widget->isAncestorOf(static_cast<QWidget *>(receiver)))
        return false;
    lastKeyEvent = event;
    lastKeyReceiver = watched;
    const QString text = static_cast<QKeyEvent *>(event)->text();
    if (text.size() == 1) {
        PressedKey key;
        key.text = text;
        key.since.start();
        pressedKeys.append(key);
        while (pressedKeys.size() > 16)
            pressedKeys.removeFirst();
    }
    return false;
}

bool WebView2Wrapper::takeUserGesture()
{
    const bool recent = gesturePending && !gestureSince.hasExpired(gestureMs);
    gesturePending = false;
    return recent;
}

void WebView2Wrapper::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!firstShowSeen) {
        firstShowSeen = true;
        updateBounds();
    }
}

void WebView2Wrapper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateBounds();
}

void WebView2Wrapper::hideEvent(QHideEvent *event)
{
    unsetCursor();
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (QWidget *top = window())
        top->unsetCursor();
    QWidget::hideEvent(event);
}

void WebView2Wrapper::updateBounds()
{
    if (!browserReady)
        return;
    const qreal ratio = devicePixelRatioF();
    browser->setBounds(QRect(0, 0, int(width() * ratio), int(height() * ratio)));
}

void WebView2Wrapper::onBrowserReady()
{
    browserReady = true;
    injectionAllowed = false;
    ++documentSerial;
    updateBounds();
    if (!url.isEmpty())
        browser->navigate(QUrl(url));
}

void WebView2Wrapper::onNavigationStarting(const QString &address, bool *cancel)
{
    // The engine hands a scheme it cannot load to the desktop, which starts
    // whatever program claims it ("calculator:", "ms-msdt:"): only what the
    // view loads itself goes on.
    if (!isLoadedScheme(address)) {
        qDebug().noquote() << "[WebView] not followed, not a web or page address:" << address.left(200);
        *cancel = true;
        return;
    }
    if (id == 0) {
        static const QRegularExpression jump(QStringLiteral("^(jump[0-9]+):(.+)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = jump.match(address);
        if (match.hasMatch()) {
            const QString kind = match.captured(1);
            const QString target = match.captured(2);
            if (kind == QLatin1String("jump1"))
                emit linkClicked(0, target);
            else if (kind == QLatin1String("jump2"))
                emit linkClicked(1, target);
            else if (kind == QLatin1String("jump3"))
                emit linkClicked(2, target);
            *cancel = true;
            return;
        }
    }
    const QString code = codeInAddress(address);
    if (!code.isEmpty() || address.contains(QLatin1String("treeid"))) {
        injectionAllowed = false;
        *cancel = true;
        emit codeExtracted(code);
        return;
    }
    injectionAllowed = true;
    // Another document takes the place of the one whose fetches are pending.
    ++documentSerial;
}

void WebView2Wrapper::onNavigationCompleted(bool)
{
    if (injectionAllowed)
        browser->runScript(pageScript());
    else
        qDebug() << "当前页面禁止跳转，不注入 JS";
}

void WebView2Wrapper::onNewWindowRequested(const QString &address, bool userInitiated)
{
    // A script alone (the page's, or a frame's from another site) must not
    // swap the plug-in window's page, which has no address bar to tell.
    if (!userInitiated) {
        qDebug().noquote() << "[WebView] a window no click asked for is not opened:" << address.left(200);
        return;
    }
    navigate(QUrl(address));
}

void WebView2Wrapper::onWebMessage(const QString &json, const QUrl &source)
{
    QJsonValue message;
    if (!parseJsonValue(json, &message))
        return;
    // A page that posted a JSON text instead of an object.
    if (message.isString() && !parseJsonValue(message.toString(), &message))
        return;
    if (!message.isObject())
        return;
    const QJsonObject object = message.toObject();
    const QString type = object.value(QLatin1String("type")).toString();
    const QJsonValue payloadValue = object.value(QLatin1String("payload"));
    const QJsonObject payload = payloadValue.isObject() ? payloadValue.toObject() : QJsonObject();

    if (type == QLatin1String("CTRL_CLICK")) {
        onCtrlClick(payload);
    } else if (type == QLatin1String("NATIVE_FETCH")) {
        onNativeFetchMessage(payload, source);
    } else if (type == QLatin1String("LOG")) {
        qDebug().noquote() << QStringLiteral("[JS_LOG][%1]").arg(payloadText(payload, QStringLiteral("level"), QStringLiteral("info")))
                           << payloadText(payload, QStringLiteral("msg"));
    } else if (type == QLatin1String("KEY_INPUT")) {
        onKeyInput(payload);
    } else {
        qDebug().noquote() << "[WebMessage] 未知 type:" << type << "payload:"
                           << QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    }
}

void WebView2Wrapper::onCtrlClick(const QJsonObject &payload)
{
    // Each report searches the whole stock table and may open the pick list
    // over whatever the user is doing: only for the Ctrl-click the user made
    // in this view just now, once. A page posting them in a loop would hold
    // the program.
    const bool clicked = ctrlClickPending && !ctrlClickSince.hasExpired(gestureMs);
    ctrlClickPending = false;
    if (!clicked) {
        qDebug().noquote() << "[WebView] a Ctrl-click the user did not make here is not taken";
        return;
    }
    const QString text = payloadText(payload, QStringLiteral("text"));
    if (stockRecognizer->recognizeAndPick(text, QCursor::pos()))
        return;
    static const QRegularExpression digits(QStringLiteral("[0-9]{6}"));
    const QRegularExpressionMatch match = digits.match(text);
    if (match.hasMatch())
        emit codeExtracted(match.captured(0));
}

void WebView2Wrapper::onKeyInput(const QJsonObject &payload)
{
    const QString text = payloadText(payload, QStringLiteral("text")).left(1);
    if (text.isEmpty())
        return;
    // The key wizard opens and takes the focus: only for the key the user
    // pressed in this view just now, once; a page cannot type on its own.
    while (!pressedKeys.isEmpty() && pressedKeys.first().since.hasExpired(keyReportMs))
        pressedKeys.removeFirst();
    for (int i = 0; i < pressedKeys.size(); ++i) {
        if (pressedKeys.at(i).text == text) {
            pressedKeys.erase(pressedKeys.begin(), pressedKeys.begin() + i + 1);
            emit keyWizardInput(text);
            return;
        }
    }
    qDebug().noquote() << "[WebView] a key the user did not press here is not taken:" << text;
}

bool WebView2Wrapper::fetchAllowedFrom(const QUrl &source) const
{
    const QString scheme = source.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return fetchOrigins.contains(originOf(source));
    if (source.isLocalFile()) {
        for (const QString &folder : fetchFolders) {
            if (isPageInFolder(source, folder))
                return true;
        }
    }
    return false;
}

void WebView2Wrapper::onNativeFetchMessage(const QJsonObject &payload, const QUrl &source)
{
    const QString requestUrl = payloadText(payload, QStringLiteral("url"));
    const QString method = payloadText(payload, QStringLiteral("method"), QStringLiteral("GET"));
    const QString requestId = payloadText(payload, QStringLiteral("id"));
    const QByteArray body = QByteArray::fromBase64(payloadText(payload, QStringLiteral("body")).toLatin1());
    const quint64 document = documentSerial;

    if (!fetchAllowedFrom(source)) {
        qDebug().noquote() << "[NativeFetch] refused: the page" << source.toString() << "is not a configured source";
        resolveFetch(requestId, QString(), document);
        return;
    }
    const QUrl target(requestUrl);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qDebug().noquote() << "[NativeFetch] refused: only http and https addresses:" << requestUrl;
        resolveFetch(requestId, QString(), document);
        return;
    }
    nativeFetch(requestUrl, method, requestId, body, document);
}

void WebView2Wrapper::nativeFetch(const QString &requestUrl, const QString &method, const QString &requestId,
                                  const QByteArray &body, quint64 document)
{
    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkRequest request{QUrl(requestUrl)};
    request.setRawHeader("User-Agent", mobileUserAgent);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    request.setTransferTimeout(fetchTimeoutMs);
    // Only the exact word posts; anything else is a GET.
    QNetworkReply *reply =
        method == QLatin1String("POST") ? network->post(request, body) : network->get(request);
    const qint64 cap = fetchMaxBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        if (received > cap || total > cap) {
            reply->setProperty("kelvaneTooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, requestId, cap, document] {
        reply->deleteLater();
        QString text;
        // A link that failed, timed out or was cut gives nothing; an HTTP
        // error status still hands over its body.
        const QNetworkReply::NetworkError error = reply->error();
        const bool statusError =
            (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
        if ((error == QNetworkReply::NoError || statusError) && !reply->property("kelvaneTooLarge").toBool()) {
            const QByteArray data = reply->readAll();
            if (data.size() <= cap)
                text = QString::fromUtf8(data);
        }
        resolveFetch(requestId, text, document);
    });
}

void WebView2Wrapper::resolveFetch(const QString &requestId, const QString &text, quint64 document)
{
    // The reply is the asking page's alone: a page the user went on to (a
    // site a link led to) must not read what the configured page fetched.
    if (document != documentSerial) {
        qDebug().noquote() << "[NativeFetch] reply dropped: the page that asked is gone";
        return;
    }
    if (browserReady)
        browser->runScript(fetchResolveScript(requestId, text));
}
