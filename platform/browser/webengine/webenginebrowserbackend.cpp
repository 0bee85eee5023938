#include "webenginebrowserbackend.h"

#include "webenginebrowserbackend_p.h"
#include "webenginestart.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QWidget>

namespace {

// window.chrome.webview for the page: posts go to the bridge as JSON text
// (queued until the channel is up), host messages reach the "message"
// listeners with the parsed value as event.data.
const char shimScript[] = R"JS(
(function () {
  if (window.chrome && window.chrome.webview) return;
  var bridge = null, queue = [], listeners = [];
  function deliver(json) {
    var data;
    try { data = JSON.parse(json); } catch (e) { return; }
    listeners.slice().forEach(function (f) { try { f({ data: data }); } catch (e) { console.error(e); } });
  }
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (message) {
      var json = JSON.stringify(message);
      if (json === undefined) return;
      if (bridge) bridge.postMessage(json); else queue.push(json);
    },
    addEventListener: function (type, f) {
      if (type === 'message' && typeof f === 'function') listeners.push(f);
    },
    removeEventListener: function (type, f) {
      var i = listeners.indexOf(f);
      if (i >= 0) listeners.splice(i, 1);
    }
  };
  if (typeof qt === 'undefined' || !qt.webChannelTransport) return;
  new QWebChannel(qt.webChannelTransport, function (channel) {
    bridge = channel.objects.kelvaneBridge;
    bridge.hostMessage.connect(deliver);
    queue.forEach(function (json) { bridge.postMessage(json); });
    queue = [];
  });
})();
)JS";

QString channelScriptSource()
{
    // Shipped inside the QtWebChannel library.
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "[WebEngine] qwebchannel.js not found; pages get no message API";
        return QString();
    }
    return QString::fromUtf8(file.readAll()) + QLatin1Char('\n') + QString::fromUtf8(shimScript);
}

} // namespace

void WebEngineBridge::postMessage(const QString &json)
{
    emit pageMessage(json);
}

WebEngineNavPage::WebEngineNavPage(QObject *parent)
    : QWebEnginePage(parent)
{
}

bool WebEngineNavPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    // Frames inside the page load as they like; the rules are for the page.
    if (!isMainFrame)
        return true;
    bool cancel = false;
    emit navigationAsked(url.toString(), &cancel);
    if (!cancel)
        boxes = 0;
    return !cancel;
}

void WebEngineNavPage::logBox(const char *kind, const QUrl &securityOrigin, const QString &msg)
{
    ++boxes;
    if (boxes <= loggedBoxes)
        qDebug().noquote() << "[WebEngine] a page's" << kind << "is not shown (answered as cancelled):"
                           << securityOrigin.toString() << msg.left(200);
    else if (boxes == loggedBoxes + 1)
        qDebug().noquote() << "[WebEngine] further boxes of this page are answered without a line";
}

void WebEngineNavPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    logBox("alert", securityOrigin, msg);
}

bool WebEngineNavPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    // The engine asks "leave this page?" through confirm with its own text:
    // the program's navigation (a jump link, a new source) always goes.
    static const QString leaving = QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    if (msg == leaving)
        return true;
    logBox("confirm", securityOrigin, msg);
    return false;
}

bool WebEngineNavPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &, QString *)
{
    logBox("prompt", securityOrigin, msg);
    return false;
}

bool LocalFolderGuard::insideFolderOf(const QUrl &file, const QUrl &page)
{
    if (!file.isLocalFile() || !page.isLocalFile())
        return false;
    const QString folder = QFileInfo(QFileInfo(page.toLocalFile()).absolutePath()).canonicalFilePath();
    const QString path = QFileInfo(file.toLocalFile()).canonicalFilePath();
    if (folder.isEmpty() || path.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix, cs);
}

void LocalFolderGuard::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    // The document itself is the view's to allow (its navigation rules).
    if (!url.isLocalFile() || info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return;
    if (insideFolderOf(url, info.firstPartyUrl()))
        return;
    qDebug().noquote() << "[WebEngine] not loaded, a local file outside the page's folder:"
                       << url.toString().left(200);
    info.block(true);
}

void JumpSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

namespace {

const char *const jumpSchemes[] = {"jump1", "jump2", "jump3"};

// Once per profile: the jump schemes reach the pages' navigation rules.
void handleJumpSchemes(QWebEngineProfile *profile)
{
    for (const char *name : jumpSchemes) {
        if (profile->urlSchemeHandler(name))
            continue;
        profile->installUrlSchemeHandler(name, new JumpSchemeHandler(profile));
    }
}

} // namespace

QWebEnginePage *WebEngineNavPage::createWindow(WebWindowType)
{
    return new NewWindowCatcher(profile(), this);
}

NewWindowCatcher::NewWindowCatcher(QWebEngineProfile *profile, WebEngineNavPage *ownerPage)
    : QWebEnginePage(profile, ownerPage)
    , owner(ownerPage)
{
    // A window that never loads anything is dropped as well.
    QTimer::singleShot(30000, this, &QObject::deleteLater);
}

bool NewWindowCatcher::acceptNavigationRequest(const QUrl &url, NavigationType, bool)
{
    if (!done) {
        done = true;
        const QString text = url.toString();
        QTimer::singleShot(0, owner, [owner = owner, text] { emit owner->newWindowAsked(text); });
        deleteLater();
    }
    return false;
}

WebEngineBrowserBackend::WebEngineBrowserBackend(QObject *parent)
    : BrowserBackend(parent)
{
}

WebEngineBrowserBackend::~WebEngineBrowserBackend()
{
    // The view first, then its page (the view does not own a page it was
    // given); the view may already be gone with its host.
    delete view;
    delete page;
}

BrowserBackend *WebEngineBrowserBackend::make(QObject *parent)
{
    if (!startPlan().problem.isEmpty())
        return nullptr;
    return new WebEngineBrowserBackend(parent);
}

const WebEngineStartPlan &WebEngineBrowserBackend::startPlan()
{
    static const WebEngineStartPlan plan = [] {
        // Before the engine's first object, which fixes the schemes.
        for (const char *name : jumpSchemes) {
            QWebEngineUrlScheme scheme(name);
            scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
            scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
        // The module is loaded after the application object, so there is
        // no GL context shared from the start: the engine composites in
        // software then (softwareScene).
        const WebEngineStartPlan p = planWebEngineStart(currentWebEngineEnvironment());
        if (!p.problem.isEmpty()) {
            qWarning().noquote() << "[WebEngine] not started:" << p.problem << "- web views show a placeholder";
            return p;
        }
        if (p.switchSandboxOff) {
            // Chromium refuses to run as root with its sandbox and ends the
            // process. Without it a page runs with root rights; the views
            // show only the pages the user configured and what they link to.
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            qWarning().noquote() << "[WebEngine] running as root: the engine's sandbox is off;"
                                 << "web views show only the pages set under Custom/customweb1 to 3";
        }
        if (p.softwareScene) {
            // Qt Quick aborts when the platform offers OpenGL but gives no context.
            QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
            qDebug().noquote() << "[WebEngine] no OpenGL context: web views render in software";
        }
        return p;
    }();
    return plan;
}

void WebEngineBrowserBackend::create(QWidget *host)
{
    if (view)
        return;
    view = new QWebEngineView(host);
    page = new WebEngineNavPage(nullptr);
    handleJumpSchemes(page->profile());
    QWebEngineSettings *settings = page->settings();
    // An address of a scheme the engine does not load (a clicked
    // "calculator:" or "ms-msdt:" link, in the page or a frame of it) would
    // go to the desktop, which starts the program that claims it: such an
    // address fails to load instead.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // A local page would read any file of the machine by script (the
    // program's settings and stores, other programs' keys) and send it out.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    page->setUrlRequestInterceptor(new LocalFolderGuard(page));
    // A window opens (and so replaces the plug-in window's page) only on
    // the user's click or key: a script alone, of the page or of a frame
    // from another site, gets none, however often it asks.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    channel = new QWebChannel(page);
    bridge = new WebEngineBridge(channel);
    channel->registerObject(QStringLiteral("kelvaneBridge"), bridge);
    page->setWebChannel(channel);

    const QString source = channelScriptSource();
    if (!source.isEmpty()) {
        QWebEngineScript script;
        script.setName(QStringLiteral("kelvane-webview-shim"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(source);
        page->scripts().insert(script);
    }
    view->setPage(page);
    view->setGeometry(host->rect());
    view->show();

    connect(page, &WebEngineNavPage::navigationAsked, this, &BrowserBackend::navigationStarting, Qt::DirectConnection);
    // With scripts barred from opening windows, every window the engine
    // still asks for comes from the user's gesture.
    connect(page, &WebEngineNavPage::newWindowAsked, this,
            [this](const QString &url) { emit newWindowRequested(url, true); });
    connect(page, &QWebEnginePage::loadFinished, this, &BrowserBackend::navigationCompleted);
    // A page nobody sees (its plug-in window hidden, another tab current)
    // runs nothing until it is shown again: the engine only slows its timers.
    connect(page, &QWebEnginePage::visibleChanged, this, &WebEngineBrowserBackend::restWhileHidden);
    connect(page, &QWebEnginePage::loadFinished, this, &WebEngineBrowserBackend::restWhileHidden);
    connect(bridge, &WebEngineBridge::pageMessage, this,
            [this](const QString &json) { emit messageReceived(json, page->url()); });
    emit ready();
}

QWidget *WebEngineBrowserBackend::widget() const
{
    return view;
}

void WebEngineBrowserBackend::navigate(const QUrl &url)
{
    if (page)
        page->load(url);
}

void WebEngineBrowserBackend::runScript(const QString &script)
{
    if (page)
        page->runJavaScript(script);
}

void WebEngineBrowserBackend::postMessageJson(const QString &json)
{
    if (bridge)
        emit bridge->hostMessage(json);
}

QUrl WebEngineBrowserBackend::documentUrl() const
{
    return page ? page->url() : QUrl();
}

void WebEngineBrowserBackend::restWhileHidden()
{
    if (!page)
        return;
    const auto wanted = page->isVisible() ? QWebEnginePage::LifecycleState::Active
                                          : QWebEnginePage::LifecycleState::Frozen;
    if (page->lifecycleState() != wanted)
        page->setLifecycleState(wanted);
}

void WebEngineBrowserBackend::setBounds(const QRect &devicePixels)
{
    if (!view)
        return;
    const QWidget *host = view->parentWidget();
    const qreal ratio = host ? host->devicePixelRatioF() : 1.0;
    view->setGeometry(QRect(devicePixels.topLeft() / ratio, devicePixels.size() / ratio));
}

// The entry the program resolves when it loads this module.
extern "C" Q_DECL_EXPORT BrowserBackend *kelvane_create_browser_backend(QObject *parent)
{
    return WebEngineBrowserBackend::make(parent);
}
