#pragma once

// The real browser engine in a host widget, as the program's web views use
// it, with what a view would record of it. Shared by the engine's tests.

#include "browserbackend.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>

class QImage;

// Echoes every host message, tries to open a window when asked (and says
// whether it got one), and greets the host as soon as it runs (the bridge
// queues the greeting until it is up).
extern const char echoPage[];

// The share of the image in the echo page's background colour.
double pageColourShare(const QImage &image);

QJsonObject parsedJson(const QString &json);

struct Engine
{
    QTemporaryDir dir;
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    BrowserBackend *backend = nullptr;
    QStringList started;
    QStringList refused;
    QList<QPair<QString, QUrl>> messages;
    QStringList newWindows;
    int completed = 0;

    Engine() = default;
    Engine(const Engine &) = delete;
    Engine &operator=(const Engine &) = delete;
    // A check that failed leaves nothing behind for the next one.
    ~Engine();

    // The echo page under name in the engine's folder.
    QUrl page(const QString &name);
    // A file of the engine's folder (sub-folders are made) with bytes.
    QUrl file(const QString &name, const QByteArray &bytes);

    // Makes the backend (addresses with "refused" are cancelled) and shows
    // the host.
    void start();
    // Loads url and waits for the message that has key.
    bool load(const QUrl &url, const char *key, QJsonObject *out);
    bool waitForMessage(const char *key, int from, QJsonObject *out);

    // Ends the view and its host in the order given (both are documented)
    // and runs the deletions the engine posted for its page.
    void tearDown(bool hostFirst);
};
