#pragma once

// The browser engine behind an embedded web view: what the view needs of it
// and nothing more. One backend serves one view; the view (its host widget)
// owns it. The engine's widget fills the host; the view keeps the rest of
// the logic (navigation rules, page script, bridge messages), so every
// engine behaves the same and a test drives the view through a fake.
//
// GUI thread only. Signals are emitted on the GUI thread; navigationStarting
// must be connected directly, because the receiver answers through the
// pointer it is handed.

#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

class QWidget;

class BrowserBackend : public QObject
{
    Q_OBJECT
public:
    explicit BrowserBackend(QObject *parent = nullptr);
    ~BrowserBackend() override;

    // Builds the engine inside host (its widget becomes a child of host);
    // ready follows, at once or later. A backend is created once.
    virtual void create(QWidget *host) = 0;
    // The engine's widget inside the host, or null before create.
    virtual QWidget *widget() const = 0;
    // Loads url; navigationStarting decides first.
    virtual void navigate(const QUrl &url) = 0;
    // Runs a script in the current document; its result is not awaited.
    virtual void runScript(const QString &script) = 0;
    // Hands the page a message: json is the JSON text of its value; page
    // listeners get the parsed value as the event's data. It goes to the
    // document shown when it is posted (documentUrl).
    virtual void postMessageJson(const QString &json) = 0;
    // The address of the document shown (after redirects); empty before any.
    virtual QUrl documentUrl() const = 0;
    // The engine's rectangle inside the host, in device pixels.
    virtual void setBounds(const QRect &devicePixels) = 0;

signals:
    // The engine can navigate; a view may be made ready more than once.
    void ready();
    // A navigation to url is about to start; setting *cancel to true stops it.
    void navigationStarting(const QString &url, bool *cancel);
    // A navigation ended (loaded or failed).
    void navigationCompleted(bool ok);
    // The page asked for a new window; the backend opens none.
    // userInitiated: the user's click or key asked for it (a script of the
    // page without one did not).
    void newWindowRequested(const QString &url, bool userInitiated);
    // The page posted a message: its JSON text (a posted string arrives as a
    // JSON string), and the address of the document that posted it.
    void messageReceived(const QString &json, const QUrl &source);
};
