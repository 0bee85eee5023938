#pragma once

// The browser backend over Qt WebEngine. Pages get the message API embedded
// pages expect (window.chrome.webview: postMessage, addEventListener
// "message") from a script that runs at the creation of every document and
// talks to the host over a QWebChannel. New-window requests are caught and
// reported instead of opening a window, and only a user's gesture makes one.
// An address of a scheme the engine does not load itself fails; it never
// goes to the desktop. A page's boxes are answered without showing one, a
// local page reads only its own folder, and a hidden page is frozen.
//
// Built only when CMake finds Qt5WebEngineWidgets and Qt5WebChannel, as the
// module kelvane_webengine that the program loads with its first web view
// (browserEngineModuleFactory).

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

    // A backend for one view, or null when the engine cannot start here
    // (startPlan): the view then gets the placeholder.
    static BrowserBackend *make(QObject *parent);
    // Whether and how the engine starts in this process, decided at the
    // first view (the application object must exist) and applied then,
    // with the jump1 to jump3 link schemes: the reason it cannot start, or
    // the sandbox and rendering it needs.
    static const WebEngineStartPlan &startPlan();

    void create(QWidget *host) override;
    QWidget *widget() const override;
    void navigate(const QUrl &url) override;
    void runScript(const QString &script) override;
    void postMessageJson(const QString &json) override;
    QUrl documentUrl() const override;
    void setBounds(const QRect &devicePixels) override;

private:
    // Frozen while the page is hidden, running while it is shown.
    void restWhileHidden();

    QPointer<QWebEngineView> view;
    WebEngineNavPage *page = nullptr;
    QWebChannel *channel = nullptr;
    WebEngineBridge *bridge = nullptr;
};
