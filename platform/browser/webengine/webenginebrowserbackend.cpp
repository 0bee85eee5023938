#include "webenginebrowserbackend.h"

#include "webenginebrowserbackend_p.h"
#include "webenginestart.h"

#include <QDebug>
#include <QFile>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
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
    return !cancel;
}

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
        for (const char *name : {"jump1", "jump2", "jump3"}) {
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
    // An address of a scheme the engine does not load (a clicked
    // "calculator:" or "ms-msdt:" link, in the page or a frame of it) would
    // go to the desktop, which starts the program that claims it: such an
    // address fails to load instead.
    page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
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
    connect(page, &WebEngineNavPage::newWindowAsked, this, &BrowserBackend::newWindowRequested);
    connect(page, &QWebEnginePage::loadFinished, this, &BrowserBackend::navigationCompleted);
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
