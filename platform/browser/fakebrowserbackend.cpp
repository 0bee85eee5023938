/*
 * Plays a browser engine without loading any page. Calls from the view are recorded, while the
 * methods for the page's side emit the signals an engine would send. navigate and pageNavigates
 * both go through startNavigation, which asks the listener first and only then changes the shown
 * address.
 */
#include "fakebrowserbackend.h"

#include <QWidget>

FakeBrowserBackend::FakeBrowserBackend(QObject *parent)
    : BrowserBackend(parent)
{
}

void FakeBrowserBackend::create(QWidget *hostWidget)
{
    host = hostWidget;
    view = new QWidget(hostWidget);
    view->setObjectName(QStringLiteral("fakeBrowserView"));
    // Emitted last, so a listener already finds the widget in place.
    if (readyOnCreate)
        emit ready();
}

QWidget *FakeBrowserBackend::widget() const
{
    return view;
}

void FakeBrowserBackend::navigate(const QUrl &url)
{
    const QString text = url.toString();
    // Recorded before the listener decides, so cancelled requests are listed too.
    navigateRequests << text;
    startNavigation(text);
}

void FakeBrowserBackend::runScript(const QString &script)
{
    // Stored with the current document number, which shows the page a script ran in.
    ranScripts << Script{document, script};
}

void FakeBrowserBackend::postMessageJson(const QString &json)
{
    posted << json;
}

void FakeBrowserBackend::setBounds(const QRect &devicePixels)
{
    lastBounds = devicePixels;
}

void FakeBrowserBackend::becomeReady()
{
    emit ready();
}

bool FakeBrowserBackend::pageNavigates(const QString &url)
{
    return startNavigation(url);
}

void FakeBrowserBackend::completeAgain()
{
    emit navigationCompleted(true);
}

void FakeBrowserBackend::pageRequestsNewWindow(const QString &url, bool userInitiated)
{
    emit newWindowRequested(url, userInitiated);
}

void FakeBrowserBackend::pagePosts(const QString &json, const QUrl &source)
{
    // An empty source stands for the page now shown.
    emit messageReceived(json, source.isEmpty() ? QUrl(shownUrl) : source);
}

bool FakeBrowserBackend::startNavigation(const QString &url)
{
    bool cancel = false;
    emit navigationStarting(url, &cancel);
    if (cancel)
        return false;
    // Address and number change before navigationCompleted, so a script run by its listener counts
    // for the new document.
    shownUrl = url;
    ++document;
    emit navigationCompleted(true);
    return true;
}
