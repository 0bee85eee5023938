#pragma once

// A browser backend for tests: records what the view asks of it and lets
// the test act as the page. A navigation, asked by the view or acted by the
// page, asks navigationStarting first; when nobody cancels it, a new
// document starts and navigationCompleted follows at once.

#include "browserbackend.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class FakeBrowserBackend : public BrowserBackend
{
    Q_OBJECT
public:
    struct Script
    {
        int document = 0;  // the document it ran in (0: before any)
        QString text;
    };

    explicit FakeBrowserBackend(QObject *parent = nullptr);

    // false: create() does not emit ready; the test calls becomeReady().
    bool readyOnCreate = true;

    void create(QWidget *host) override;
    QWidget *widget() const override;
    void navigate(const QUrl &url) override;
    void runScript(const QString &script) override;
    void postMessageJson(const QString &json) override;
    QUrl documentUrl() const override { return QUrl(shownUrl); }
    void setBounds(const QRect &devicePixels) override;

    // The page's side.
    void becomeReady();
    // A navigation of the page (a clicked link); true when it went ahead.
    bool pageNavigates(const QString &url);
    // navigationCompleted again without a new document.
    void completeAgain();
    // userInitiated: on the user's click (a script alone: false).
    void pageRequestsNewWindow(const QString &url, bool userInitiated = true);
    // A message from the current document (or from source when given).
    void pagePosts(const QString &json, const QUrl &source = QUrl());

    // What the view asked.
    bool isCreated() const { return host != nullptr; }
    QStringList navigateCalls() const { return navigateRequests; }
    QList<Script> scripts() const { return ranScripts; }
    QStringList postedMessages() const { return posted; }
    QRect bounds() const { return lastBounds; }
    // The document shown: its address and its number (0: none yet).
    QString currentUrl() const { return shownUrl; }
    int documentNumber() const { return document; }

private:
    bool startNavigation(const QString &url);

    QPointer<QWidget> host;
    QPointer<QWidget> view;
    QStringList navigateRequests;
    QList<Script> ranScripts;
    QStringList posted;
    QRect lastBounds;
    QString shownUrl;
    int document = 0;
};
