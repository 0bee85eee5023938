#pragma once

// Helpers of the WebEngine backend: the page that reports navigations and
// new windows, and the object pages reach over the web channel.

#include <QObject>
#include <QString>
#include <QWebEnginePage>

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

class WebEngineNavPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit WebEngineNavPage(QObject *parent);

signals:
    void navigationAsked(const QString &url, bool *cancel);
    void newWindowAsked(const QString &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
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
