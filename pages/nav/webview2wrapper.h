#pragma once

// An embedded web view of the navigation page's plug-in windows, over the
// browser backend the program installed (browserbackendfactory.h).
//
// What the view does with pages:
//  - only http, https, file and jump addresses are followed; any other
//    scheme is cancelled (the engine would hand it to another program);
//  - in view 0, "jump1:" to "jump3:" links are not followed but reported as
//    requests to show their target in window 1, 2 or 3 (linkClicked);
//  - an address of a quote page (its path ends in a six-digit code:
//    "/600000", "/stock_600000.html") or with "treeid" is not loaded; its
//    code is reported (codeExtracted);
//  - after each allowed navigation a script reports Ctrl-clicks and typed
//    keys to the host;
//  - the page's bridge messages: CTRL_CLICK (stock recognition, only for a
//    Ctrl-click the user made in this view, once), KEY_INPUT (only for a
//    key the user pressed in this view, once), LOG and
//    NATIVE_FETCH (an HTTP request made by the host for pages of the
//    configured sources, answered through window.__nativeFetchCallbacks);
//  - a new window the user asked for (a click on a link to one) is shown in
//    this view; one a script asked for alone is dropped;
//  - messages of the program go only to a page of the window's own source
//    (setPostSource), never to a site a link led to.
//
// GUI thread only. Replies of native fetches arrive asynchronously; a view
// that is gone by then is not called back, and a page that was left by then
// gets no reply.

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class BrowserBackend;
class QNetworkAccessManager;
class QNetworkReply;
class StockRecognizer;

// The plug-in window a view fills (0, 1 or 2), and the target window of a
// jump link.
using ViewId = int;

class WebView2Wrapper : public QWidget
{
    Q_OBJECT
public:
    // Limits of native fetches.
    static constexpr int defaultFetchTimeoutMs = 15000;
    static constexpr qint64 defaultFetchMaxBytes = 8 * 1024 * 1024;
    // How long after the user pressed a key the page may report it; and
    // after a click (or key) in the view, how long what it led to counts as
    // the user's.
    static constexpr int keyReportMs = 1000;
    static constexpr int gestureMs = 1000;

    explicit WebView2Wrapper(ViewId id, QWidget *parent = nullptr);
    ~WebView2Wrapper() override;

    ViewId viewId() const { return id; }
    // Loads url (after the navigation rules); before the engine is ready it
    // is loaded once it is.
    void navigate(const QUrl &url);
    QString storedUrl() const { return url; }
    // Hands the page a message (json: a JSON value's text) when the page
    // shown is of the window's source; else it is dropped, with a line.
    void postWebMessageAsJson(const QString &json);
    // The window's configured source (a web address or a local file): its
    // origin, or its file's folder and below, may be posted to.
    void setPostSource(const QString &source);

    // Where native fetches may come from: the https origins of the web
    // sources and the folders of the local sources (plain http pages never).
    void setFetchSources(const QStringList &sources);
    void setFetchLimits(int timeoutMs, qint64 maxBytes);

    BrowserBackend *backend() const { return browser; }
    StockRecognizer *recognizer() const { return stockRecognizer; }
    bool isInjectionAllowed() const { return injectionAllowed; }
    // Whether the user clicked or pressed a key in this view just now and
    // nothing took that gesture yet; takes it. What a page asks for that
    // holds the program (a box) goes ahead only on the user's own gesture,
    // once.
    bool takeUserGesture();

    // The script injected after each allowed navigation.
    static QString pageScript();
    // The script that resolves the page's pending fetch id with text.
    static QString fetchResolveScript(const QString &id, const QString &text);
    // A JSON string literal of text, safe inside a script (U+2028 and U+2029
    // escaped).
    static QString scriptStringLiteral(const QString &text);
    // Whether the view itself loads an address of this scheme: http, https,
    // file and the jump links. Any other is cancelled before the engine can
    // hand it to the desktop's program for it.
    static bool isLoadedScheme(const QString &address);
    // The code rule of addresses: the six digits that name the page, the
    // last part of its path ("/600000", "/stock_600000.html",
    // "/code_600000"), else "" (ASCII digits only; the query is not read).
    static QString codeInAddress(const QString &address);

signals:
    void linkClicked(ViewId id, QString url);
    void codeExtracted(QString code);
    void keyWizardInput(QString text);

public slots:
    void onStockCodeExtracted(const QString &code);

protected:
    // Notes the keys pressed in this view (the engine's widget and below).
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onBrowserReady();
    void onNavigationStarting(const QString &address, bool *cancel);
    void onNavigationCompleted(bool ok);
    void onNewWindowRequested(const QString &address, bool userInitiated);
    void onWebMessage(const QString &json, const QUrl &source);
    void onCtrlClick(const QJsonObject &payload);
    void onKeyInput(const QJsonObject &payload);
    void onNativeFetchMessage(const QJsonObject &payload, const QUrl &source);
    // document: documentSerial when the page asked; the reply goes only to
    // that document.
    void nativeFetch(const QString &requestUrl, const QString &method, const QString &requestId,
                     const QByteArray &body, quint64 document);
    void resolveFetch(const QString &requestId, const QString &text, quint64 document);
    bool fetchAllowedFrom(const QUrl &source) const;
    void updateBounds();

    ViewId id;
    StockRecognizer *stockRecognizer = nullptr;
    bool firstShowSeen = false;
    QString url;
    BrowserBackend *browser = nullptr;
    bool browserReady = false;
    bool injectionAllowed = true;
    // Counts the documents the view has shown: a navigation that goes ahead
    // (or a new engine) starts another.
    quint64 documentSerial = 0;
    QNetworkAccessManager *network = nullptr;
    QStringList fetchOrigins;  // "https://host:port"
    QStringList fetchFolders;  // canonical, with a trailing "/"
    QString postOrigin;        // "http(s)://host:port" of a web source
    QString postFolder;        // or the canonical folder of a local one, with "/"
    // Keys pressed in the view and not yet reported by the page, oldest
    // first; one report each.
    struct PressedKey
    {
        QString text;
        QElapsedTimer since;
    };
    QList<PressedKey> pressedKeys;
    // The last click or key in the view, and the last Ctrl-click, each
    // taken once.
    QElapsedTimer gestureSince;
    bool gesturePending = false;
    QElapsedTimer ctrlClickSince;
    bool ctrlClickPending = false;
    // The press being handed up the widgets (one press, many deliveries).
    const QEvent *lastKeyEvent = nullptr;
    QPointer<QObject> lastKeyReceiver;
    int fetchTimeoutMs = defaultFetchTimeoutMs;
    qint64 fetchMaxBytes = defaultFetchMaxBytes;
};
