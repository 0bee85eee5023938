#pragma once

// Helpers of the WebEngine backend: the page that reports navigations and
// new windows, the object pages reach over the web channel, and the guard of
// local files.

#include <QObject>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

class WebEngineBrowserBackend;

// Published to pages as "kelvaneBridge".
class WebEngineBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    // A page's message: the JSON text of what it posted.
    void postMessage(const QString &json);

signals:
    void pageMessage(const QString &json);
    // A message for the page; the page script parses it.
    void hostMessage(const QString &json);
};

// A page's alert(), confirm() and prompt() (and the question before it is
// left) would each be a box that blocks every window of the program, one
// after another for a page that calls them in a loop. None is shown: each
// is logged (the first few of a document) and answered as cancelled; a
// page is always left when the program goes elsewhere.
class WebEngineNavPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebEngineNavPage(QObject *parent);

    // Boxes of one document that are logged; the rest only counted.
    static constexpr int loggedBoxes = 5;

signals:
    void navigationAsked(const QString &url, bool *cancel);
    void newWindowAsked(const QString &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    void logBox(const char *kind, const QUrl &securityOrigin, const QString &msg);

    int boxes = 0;
};

// A local page reads files of its own folder (and below) only: any other
// file it names (a script, a picture, a frame) is not loaded. Reading files
// by script is off in the page's settings altogether.
class LocalFolderGuard : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Whether a document at page may load file: the page is a local file
    // and file lies in the page's folder or below (both canonical, so a
    // link out of the folder counts as outside).
    static bool insideFolderOf(const QUrl &file, const QUrl &page);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

// Catches the first address a new window would load, reports it, and goes.
class NewWindowCatcher : public QWebEnginePage
{
    Q_OBJECT
public:
    NewWindowCatcher(QWebEngineProfile *profile, WebEngineNavPage *owner);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    WebEngineNavPage *owner;
    bool done = false;
};

// The jump links' schemes. The engine asks a page about a navigation only
// for a scheme something loads: without a handler a jump link (clicked or
// set by script) went nowhere and the view never saw it. The view cancels
// every jump navigation; whatever still reaches here (a frame's, a
// picture's) loads nothing.
class JumpSchemeHandler : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override;
};
