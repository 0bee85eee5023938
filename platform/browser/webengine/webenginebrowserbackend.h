#pragma once

// The browser backend over Qt WebEngine. Pages get the message API embedded
// pages expect (window.chrome.webview: postMessage, addEventListener
// "message") from a script that runs at the creation of every document and
// talks to the host over a QWebChannel. New-window requests are caught and
// reported instead of opening a window.
//
// Built only when CMake finds Qt5WebEngineWidgets and Qt5WebChannel; the
// program calls prepareBeforeApplication before it creates QApplication.

#include "browserbackend.h"

#include <QPointer>

class QWebChannel;
class QWebEngineView;
class WebEngineBridge;
class WebEngineNavPage;
struct WebEngineStartPlan;

class WebEngineBrowserBackend : public BrowserBackend
{
    Q_OBJECT
public:
    explicit WebEngineBrowserBackend(QObject *parent = nullptr);
    ~WebEngineBrowserBackend() override;

    // Before QApplication: shared GL contexts, the jump1 to jump3 link
    // schemes, and this backend installed as the program's browser. Views
    // get the engine only when it can start here (startPlan); else the
    // placeholder.
    static void prepareBeforeApplication();
    // Whether and how the engine starts in this process, decided at the
    // first view (the application object must exist) and applied then:
    // the reason it cannot start, or the sandbox and rendering it needs.
    static const WebEngineStartPlan &startPlan();

    void create(QWidget *host) override;
    QWidget *widget() const override;
    void navigate(const QUrl &url) override;
    void runScript(const QString &script) override;
    void postMessageJson(const QString &json) override;
    void setBounds(const QRect &devicePixels) override;

private:
    QPointer<QWebEngineView> view;
    WebEngineNavPage *page = nullptr;
    QWebChannel *channel = nullptr;
    WebEngineBridge *bridge = nullptr;
};
