/*
 * Drives the wrapper through a fake browser backend: the tests hand it navigations, page messages
 * and new-window requests, then read back the scripts it injected and the signals it emitted.
 * Three areas are covered: which addresses load, become a window jump or yield a stock code; how
 * posted JSON messages become codes, keys or log lines; and how a page's fetch request goes out
 * through the host and is answered by a resolve script. Fetch tests add a local fake web server.
 * Each test creates the fake browsers before the view, then takes the view's backend from them.
 */
#include "fakewebapi.h"
#include "heldport.h"
#include "navtesthelpers.h"
#include "stockrecognizer.h"
#include "stocktooltip.h"
#include "testmain.h"
#include "webview2wrapper.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#ifdef KELVANE_HAVE_QJSENGINE
#include <QJSEngine>
#include <QJSValue>
#endif

namespace {

// Builds the envelope the pages post, compact and on one line: message("PING", {"a":1}) gives
// {"payload":{"a":1},"type":"PING"}. QJsonObject sorts its keys, so payload comes before type and
// the receiver can't rely on their order.
QString message(const QString &type, const QJsonObject &payload)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("payload"), payload}})
            .toJson(QJsonDocument::Compact));
}

// The page's resolve call the fake recorded last, or "" when none.
QString lastScript(const FakeBrowserBackend *fake)
{
    // Held in a local so that isEmpty() and last() look at the same list; last() on an empty list
    // is not allowed, hence the test first.
    const auto scripts = fake->scripts();
    return scripts.isEmpty() ? QString() : scripts.last().text;
}

} // namespace

class TestWebView2Wrapper : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init before each test function and again before each data row, so every row
    // starts from the same stock table. The message rows need it to turn a name into a code, such
    // as 浦发银行 into 600000.
    void init() { installNavStockTable(); }

    void navigationRules_data()
    {
        // The view's id decides whether jump addresses are treated specially: rows with the same
        // address expect different outcomes in view 0 and view 1.
        QTest::addColumn<int>("viewId");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("jumpTarget");  // -1: no linkClicked
        QTest::addColumn<QString>("jumpUrl");
        // The marker is "-" and not an empty text because an empty code is a real outcome: the
        // treeid row expects the signal to fire once with "".
        QTest::addColumn<QString>("code");    // "-": no codeExtracted

        // The target is the number in the scheme less one, so jump2 asks for window 1 counted from
        // 0. The rest after the colon is passed on unchanged, relative path or full address alike.
        QTest::newRow("jump2 in view 0 asks window 2") << 0 << "jump2:pages/b.html" << false << 1 << "pages/b.html" << "-";
        QTest::newRow("jump1 in view 0") << 0 << "jump1:https://x.cn/a" << false << 0 << "https://x.cn/a" << "-";
        // A jump number without a window is still refused as a navigation, but no signal tells of
        // it.
        QTest::newRow("jump7 cancelled silently") << 0 << "jump7:b.html" << false << -1 << "" << "-";
        QTest::newRow("jump2 in view 1 loads") << 1 << "jump2:pages/b.html" << true << -1 << "" << "-";
        // Outside view 0 the jump prefix has no meaning of its own, so the address falls through
        // to the code rule: the six digits after the last slash give 600000.
        QTest::newRow("jump2 in view 1 follows the code rule") << 1 << "jump2:/600000" << false << -1 << "" << "600000";
        QTest::newRow("stock_ page") << 2 << "https://q.cn/stock_600000.html" << false << -1 << "" << "600000";
        QTest::newRow("code_ page") << 2 << "https://q.cn/code_300750?x=1" << false << -1 << "" << "300750";
        QTest::newRow("six digits at the end") << 1 << "https://q.cn/quote/000001" << false << -1 << "" << "000001";
        QTest::newRow("six digits and a slash at the end") << 1 << "https://q.cn/quote/000001/" << false << -1 << "" << "000001";
        // 202401 is six digits between slashes, just like a code, but more path follows it. Taking
        // it for a code would make dated news links impossible to open.
        QTest::newRow("a news link's month folder loads")
            << 2 << "https://news.cn/202401/t20240115_6384921.html" << true << -1 << "" << "-";
        QTest::newRow("digits of a folder before the page load") << 2 << "https://q.cn/600000/news.html" << true << -1 << "" << "-";
        QTest::newRow("stock_ page with a query") << 2 << "https://q.cn/stock_300750.html?from=nav#top" << false << -1 << "" << "300750";
        QTest::newRow("code= in the query loads") << 0 << "https://q.cn/q?code=600000" << true << -1 << "" << "-";
        // The digits must be exactly six: neither the first nor the last six of 1234567 count.
        QTest::newRow("seven digits load") << 0 << "https://q.cn/1234567" << true << -1 << "" << "-";
        // The load is refused and codeExtracted fires with an empty text, so receivers of the
        // signal must cope with an empty code.
        QTest::newRow("treeid gives an empty code") << 0 << "https://q.cn/tree?treeid=12" << false << -1 << "" << "";
        // Unicode counts these characters as digits, and QChar::isDigit would accept them; the
        // rule wants ASCII digits only.
        QTest::newRow("full-width digits are no code") << 0 << QStringLiteral("https://q.cn/６０００００") << true << -1 << "" << "-";
        // A scheme the view does not load would go to the desktop's program for it.
        QTest::newRow("calculator: not followed") << 0 << "calculator:" << false << -1 << "" << "-";
        QTest::newRow("ms-msdt: not followed") << 1 << "ms-msdt:/id PCWDiagnostic /skip force /param x" << false << -1 << "" << "-";
        QTest::newRow("search-ms: not followed") << 2 << "search-ms:query=a&crumb=location:\\\\host\\share" << false << -1 << "" << "-";
        // The scheme is judged before the code rule here: /600000 would otherwise match and emit a
        // code.
        QTest::newRow("a scheme with six digits, no code") << 0 << "tel:/600000" << false << -1 << "" << "-";
        QTest::newRow("file page loads") << 0 << "file:///data/plugins/list.html" << true << -1 << "" << "-";
        // Schemes compare without regard to case. The fake keeps the address as written, so the
        // later comparison with currentUrl also expects the capitals.
        QTest::newRow("upper-case HTTPS loads") << 2 << "HTTPS://q.cn/news.html" << true << -1 << "" << "-";
    }

    void navigationRules()
    {
        QFETCH(int, viewId);
        QFETCH(QString, address);
        QFETCH(bool, loads);
        QFETCH(int, jumpTarget);
        QFETCH(QString, jumpUrl);
        QFETCH(QString, code);

        // The fakes must exist before the view is constructed, since the view gets its backend
        // from them; last() is then that view's backend.
        FakeBrowsers browsers;
        WebView2Wrapper view(viewId);
        FakeBrowserBackend *fake = browsers.last();
        QVERIFY(fake);
        // A page that loads first gives a known address to fall back on and accounts for one
        // injected script, the baseline for the counts below.
        QVERIFY(fake->pageNavigates(QStringLiteral("https://start.cn/index.html")));
        QCOMPARE(fake->scripts().size(), 1);

        // The spies start after the first page, so they count only what the row's address sets
        // off.
        QSignalSpy links(&view, &WebView2Wrapper::linkClicked);
        QSignalSpy codes(&view, &WebView2Wrapper::codeExtracted);
        QCOMPARE(fake->pageNavigates(address), loads);
        // A refused address must leave the page that was shown in place, whichever rule refused
        // it.
        QCOMPARE(fake->currentUrl(), loads ? address : QStringLiteral("https://start.cn/index.html"));
        if (jumpTarget < 0) {
            QCOMPARE(links.size(), 0);
        } else {
            QCOMPARE(links.size(), 1);
            QCOMPARE(links.at(0).at(0).toInt(), jumpTarget);
            QCOMPARE(links.at(0).at(1).toString(), jumpUrl);
        }
        // The count is checked before the argument is read, because at(0) on an empty spy is out
        // of range; QCOMPARE leaves the function when it fails.
        if (code == QLatin1String("-")) {
            QCOMPARE(codes.size(), 0);
        } else {
            QCOMPARE(codes.size(), 1);
            QCOMPARE(codes.at(0).at(0).toString(), code);
        }
        // A page that loads gets the script; one stopped by the code rule none.
        QCOMPARE(fake->scripts().size(), loads ? 2 : 1);
    }

    void codeRuleStopsInjectionUntilTheNextAllowedPage()
    {
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        FakeBrowserBackend *fake = browsers.last();
        // The code rule refuses the address and also turns injection off in the view, a state that
        // outlasts the navigation itself.
        QVERIFY(!fake->pageNavigates(QStringLiteral("https://q.cn/stock_600000.html")));
        QVERIFY(!view.isInjectionAllowed());
        // A completion of the old document after the cancel injects nothing.
        QTest::ignoreMessage(QtDebugMsg, "当前页面禁止跳转，不注入 JS");
        // The expected debug line was announced just before. Qt Test fails the function if it does
        // not appear, so this proves the view saw the completion and chose not to inject, rather
        // than not noticing it.
        fake->completeAgain();
        QCOMPARE(fake->scripts().size(), 0);
        // The next address that may load turns injection back on, and the script goes in once.
        QVERIFY(fake->pageNavigates(QStringLiteral("https://q.cn/list.html")));
        QCOMPARE(fake->scripts().size(), 1);
        QCOMPARE(fake->scripts().at(0).text, WebView2Wrapper::pageScript());
    }

    void addressesBeforeReadyAndNewWindows()
    {
        // With false the backend starts out not ready, as a real browser does while it is still
        // being created.
        FakeBrowsers browsers(false);
        WebView2Wrapper view(1);
        FakeBrowserBackend *fake = browsers.last();
        // Before the backend is ready the address is only stored; no navigate call reaches it.
        // becomeReady then has to deliver it exactly once, or the first page would be lost or
        // loaded twice.
        view.navigate(QUrl(QStringLiteral("https://q.cn/home.html")));
        QCOMPARE(view.storedUrl(), QStringLiteral("https://q.cn/home.html"));
        QVERIFY(fake->navigateCalls().isEmpty());
        fake->becomeReady();
        QCOMPARE(fake->navigateCalls(), QStringList{QStringLiteral("https://q.cn/home.html")});
        QCOMPARE(fake->currentUrl(), QStringLiteral("https://q.cn/home.html"));

        // The rules hold for addresses handed to navigate and for new windows.
        QSignalSpy codes(&view, &WebView2Wrapper::codeExtracted);
        view.navigate(QUrl(QStringLiteral("https://q.cn/stock_600519.html")));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("600519"));
        // A new window is not opened: its address goes through the same rules in this view. The
        // check two lines down covers both refused addresses, as neither 600519 nor 300750 may
        // replace home.html.
        fake->pageRequestsNewWindow(QStringLiteral("https://q.cn/300750"));
        QCOMPARE(codes.size(), 2);
        QCOMPARE(fake->currentUrl(), QStringLiteral("https://q.cn/home.html"));
        // An allowed address the user asked to open in a new window loads in place of the current
        // page.
        fake->pageRequestsNewWindow(QStringLiteral("https://q.cn/news.html"));
        QCOMPARE(fake->currentUrl(), QStringLiteral("https://q.cn/news.html"));
        // A window a script asked for without the user's click is dropped: it
        // would swap the plug-in window's page for any site.
        fake->pageRequestsNewWindow(QStringLiteral("https://other.example/ad.html"), false);
        QCOMPARE(fake->currentUrl(), QStringLiteral("https://q.cn/news.html"));
    }

    void messages_data()
    {
        // Each row posts one message to a fresh view; "-" in both columns means that the message
        // must be ignored without any signal.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("code");  // "-": none
        QTest::addColumn<QString>("key");   // "-": none

        // The stock name sits between other words, so the recogniser has to find it inside the
        // text and not match the text as a whole.
        const QString click = message(QStringLiteral("CTRL_CLICK"),
                                      QJsonObject{{QStringLiteral("text"), QStringLiteral("今日 浦发银行 上涨")}});
        QTest::newRow("object") << click << "600000" << "-";
        // A page may post an object or a string holding its JSON. The wrapped form is a JSON
        // string literal whose content is JSON again, so it takes two rounds of decoding to reach
        // the same 600000.
        QTest::newRow("string-wrapped object") << WebView2Wrapper::scriptStringLiteral(click) << "600000" << "-";
        // Quotes and backslashes in the payload show up a decoder that strips escapes by hand: in
        // the wrapped row they are escaped twice, and the name at the end is found only if both
        // layers come off properly.
        const QString quoted = message(QStringLiteral("CTRL_CLICK"),
                                       QJsonObject{{QStringLiteral("text"), QStringLiteral("say \"hi\" C:\\dir\\ 贵州茅台")}});
        QTest::newRow("quotes and backslashes") << quoted << "600519" << "-";
        QTest::newRow("quotes and backslashes, string-wrapped") << WebView2Wrapper::scriptStringLiteral(quoted) << "600519" << "-";
        // With no stock name in the text the code falls back to digits: from 123456789 the first
        // six, 123456, are taken even though more follow. This is looser than the address rule,
        // which refuses seven digits.
        QTest::newRow("no stock: the first six of nine digits")
            << message(QStringLiteral("CTRL_CLICK"), QJsonObject{{QStringLiteral("text"), QStringLiteral("单号123456789")}})
            << "123456" << "-";
        QTest::newRow("no stock, no digits")
            << message(QStringLiteral("CTRL_CLICK"), QJsonObject{{QStringLiteral("text"), QStringLiteral("无")}}) << "-" << "-";
        // One message stands for one key, so of "6a" only "6" is passed on.
        QTest::newRow("key input takes the first character")
            << message(QStringLiteral("KEY_INPUT"), QJsonObject{{QStringLiteral("text"), QStringLiteral("6a")}}) << "-" << "6";
        QTest::newRow("empty key input")
            << message(QStringLiteral("KEY_INPUT"), QJsonObject{{QStringLiteral("text"), QString()}}) << "-" << "-";
        // The type is known but payload is a string, so there is no text field to read and nothing
        // may be emitted.
        QTest::newRow("payload not an object") << R"({"type":"KEY_INPUT","payload":"6"})" << "-" << "-";
        QTest::newRow("not JSON") << "{type: KEY_INPUT" << "-" << "-";
        // Valid JSON that decodes to the text hello, which is not itself a message object.
        QTest::newRow("a plain string") << R"("hello")" << "-" << "-";
        // The inner object would be a valid message; the outer array makes the whole post
        // unacceptable.
        QTest::newRow("an array") << R"([{"type":"KEY_INPUT","payload":{"text":"6"}}])" << "-" << "-";
    }

    void messages()
    {
        QFETCH(QString, json);
        QFETCH(QString, code);
        QFETCH(QString, key);
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        FakeBrowserBackend *fake = browsers.last();
        // A page has to be shown before it can post, as the message is sent without naming a
        // source.
        fake->pageNavigates(QStringLiteral("https://q.cn/a.html"));
        QSignalSpy codes(&view, &WebView2Wrapper::codeExtracted);
        QSignalSpy keys(&view, &WebView2Wrapper::keyWizardInput);
        // A key row reports the user's press of it: a KEY_INPUT without one
        // is not taken (PageReachTest); a Ctrl-click row the user's
        // Ctrl-click (PageGesturesTest).
        if (key != QLatin1String("-"))
            QTest::keyClick(fake->widget(), key.at(0).toLatin1());
        // The search is for the bare word, so it also finds the type in the string-wrapped rows,
        // where the quotes around it are escaped. Rows that expect no code get the click too, so
        // their result comes from the text and not from an absent gesture.
        if (json.contains(QLatin1String("CTRL_CLICK")))
            QTest::mouseClick(fake->widget(), Qt::LeftButton, Qt::ControlModifier);
        fake->pagePosts(json);
        // The sizes come first, then the values behind an isEmpty() test, so that a row expecting
        // nothing does not read an argument that is not there.
        QCOMPARE(codes.size(), code == QLatin1String("-") ? 0 : 1);
        if (!codes.isEmpty())
            QCOMPARE(codes.at(0).at(0).toString(), code);
        QCOMPARE(keys.size(), key == QLatin1String("-") ? 0 : 1);
        if (!keys.isEmpty())
            QCOMPARE(keys.at(0).at(0).toString(), key);
    }

    void logAndUnknownMessages()
    {
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        // ignoreMessage must come before the post. It does more than hide the line: the test fails
        // if exactly this text is not logged.
        QTest::ignoreMessage(QtDebugMsg, "[JS_LOG][info] hello");
        browsers.last()->pagePosts(message(QStringLiteral("LOG"), QJsonObject{{QStringLiteral("msg"), QStringLiteral("hello")}}));
        // An unknown type is logged with its payload as compact JSON and otherwise dropped, which
        // helps when a page and the host disagree on message names.
        QTest::ignoreMessage(QtDebugMsg, "[WebMessage] 未知 type: PING payload: {\"a\":1}");
        browsers.last()->pagePosts(message(QStringLiteral("PING"), QJsonObject{{QStringLiteral("a"), 1}}));
    }

    void resolveScriptText()
    {
        // Quotes, backslashes and the two script line terminators survive;
        // nothing is pasted raw into the script.
        const QString text = QStringLiteral("a\"b\\c\nd") + QChar(0x2028) + QStringLiteral("e") + QChar(0x2029);
        QCOMPARE(WebView2Wrapper::fetchResolveScript(QStringLiteral("id\"1"), text),
                 QStringLiteral("(function(){var c=window.__nativeFetchCallbacks;var k=\"id\\\"1\";"
                                "if(c&&c[k]){c[k].resolve(\"a\\\"b\\\\c\\nd\\u2028e\\u2029\");delete c[k];}})();"));
    }

    void nativeFetch()
    {
        FakeWebApi api;
        QVERIFY(api.listen());
        api.setRoute(QStringLiteral("/data"), 200, QByteArray("答复 \"ok\"\n"));
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        // The source names index.html, yet the page used below is /sub/page.html: for web sources
        // the origin is compared, not the path.
        view.setFetchSources({QStringLiteral("https://plug.example.com/index.html")});
        FakeBrowserBackend *fake = browsers.last();
        const QUrl page(QStringLiteral("https://plug.example.com/sub/page.html"));
        const QString target = api.baseUrl() + QStringLiteral("data");

        // Posts one request and waits for the resolve script that answers it. A null method leaves
        // the field out of the payload altogether, which an empty text would not. The script count
        // is read before posting, because an answer may arrive during the post itself.
        auto fetch = [&](const QString &method, const QString &id, const QUrl &source, const QString &url) {
            QJsonObject payload{{QStringLiteral("url"), url}, {QStringLiteral("id"), id},
                                {QStringLiteral("body"), QString::fromLatin1(QByteArray("a=1&b=%E4").toBase64())}};
            if (!method.isNull())
                payload.insert(QStringLiteral("method"), method);
            const int before = fake->scripts().size();
            fake->pagePosts(message(QStringLiteral("NATIVE_FETCH"), payload), source);
            return QTest::qWaitFor([&] { return fake->scripts().size() > before; }, 20000);
        };

        // The body travels in base64 so that it reaches the server byte for byte: a=1&b=%E4 must
        // arrive with its percent sign neither decoded nor escaped again.
        QVERIFY(fetch(QStringLiteral("POST"), QStringLiteral("p1"), page, target));
        FakeWebApi::Request request = api.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QByteArray("a=1&b=%E4"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
        QVERIFY(request.header("User-Agent").contains("Mobile"));
        // The reply holds Chinese text, quotes and a line break, so this covers decoding as UTF-8
        // and escaping in one step.
        QCOMPARE(lastScript(fake), WebView2Wrapper::fetchResolveScript(QStringLiteral("p1"), QStringLiteral("答复 \"ok\"\n")));

        // Only the exact word posts; a missing method is a GET.
        QVERIFY(fetch(QStringLiteral("post"), QStringLiteral("p2"), page, target));
        // Lower-case post counts as a GET, and the body that came with it is dropped.
        QCOMPARE(api.lastRequest().method, QByteArray("GET"));
        QVERIFY(api.lastRequest().body.isEmpty());
        QVERIFY(fetch(QString(), QStringLiteral("p3"), page, target));
        QCOMPARE(api.lastRequest().method, QByteArray("GET"));
        // One request per fetch so far; a repeated or extra one would show here.
        QCOMPARE(api.requests().size(), 3);

        // A link that fails (a local port held closed) resolves with an empty text.
        HeldPort closed;
        QVERIFY(fetch(QStringLiteral("GET"), QStringLiteral("f1"), page,
                      QStringLiteral("http://127.0.0.1:%1/none").arg(closed.port())));
        QCOMPARE(lastScript(fake), WebView2Wrapper::fetchResolveScript(QStringLiteral("f1"), QString()));
    }

    void nativeFetchRefusals_data()
    {
        // The page that asks. "@outside" is a placeholder, as the temporary folder's path is not
        // known until the test runs.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");  // "@" stands for the fake server's address

        QTest::newRow("foreign origin") << "https://evil.example.com/x.html" << "@data";
        // An origin is scheme, host and port together, so port 8443 makes this another origin than
        // the configured one.
        QTest::newRow("same host, other port") << "https://plug.example.com:8443/x.html" << "@data";
        // The test does configure this http address as a source, and the request is still refused.
        QTest::newRow("plain http page of a configured source") << "http://plain.example.com/x.html" << "@data";
        // Here the asking page is accepted and the target is at fault: only web addresses may be
        // fetched, not local files or the program's own resources.
        QTest::newRow("file target") << "https://plug.example.com/x.html" << "file:///etc/passwd";
        QTest::newRow("qrc target") << "https://plug.example.com/x.html" << "qrc:/images/a.png";
        QTest::newRow("local page outside the plug-in folder") << "@outside" << "@data";
    }

    void nativeFetchRefusals()
    {
        QFETCH(QString, source);
        QFETCH(QString, target);
        FakeWebApi api;
        QVERIFY(api.listen());
        api.setRoute(QStringLiteral("/data"), 200, QByteArray("secret"));
        QTemporaryDir dir;
        // Both files really exist, so the outside page is refused for where it lies and not
        // because it can't be found.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("plugins")));
        QFile index(dir.filePath(QStringLiteral("plugins/index.html")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.close();
        QFile outside(dir.filePath(QStringLiteral("outside.html")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.close();

        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        // The third source is a local file. It admits pages from the folder that holds it, which
        // is what sets plugins/ apart from outside.html one level up.
        view.setFetchSources({QStringLiteral("https://plug.example.com/"), QStringLiteral("http://plain.example.com/"),
                              index.fileName()});
        FakeBrowserBackend *fake = browsers.last();
        if (source == QLatin1String("@outside"))
            source = QUrl::fromLocalFile(outside.fileName()).toString();
        // baseUrl ends in a slash, so "@data" becomes the full address of the /data route; targets
        // without "@" stay as they are.
        target.replace(QLatin1Char('@'), api.baseUrl());
        fake->pagePosts(message(QStringLiteral("NATIVE_FETCH"),
                                QJsonObject{{QStringLiteral("url"), target}, {QStringLiteral("id"), QStringLiteral("r")}}),
                        QUrl(source));
        // Nothing signals that a request was not sent, so the test gives a wrong one 100 ms to
        // reach the server before counting none.
        QTest::qWait(100);
        QCOMPARE(api.requests().size(), 0);
        // A refusal is answered with an empty text rather than silence; otherwise the page would
        // wait on its callback for good.
        QCOMPARE(lastScript(fake), WebView2Wrapper::fetchResolveScript(QStringLiteral("r"), QString()));

        // The same request from a page in the plug-in folder goes out.
        fake->pagePosts(message(QStringLiteral("NATIVE_FETCH"),
                                QJsonObject{{QStringLiteral("url"), QString(api.baseUrl() + QStringLiteral("data"))},
                                            {QStringLiteral("id"), QStringLiteral("ok")}}),
                        QUrl::fromLocalFile(index.fileName()));
        QVERIFY(QTest::qWaitFor([&] { return lastScript(fake).contains(QLatin1String("secret")); }, 20000));
    }

    // The reply goes to the document that asked, and to no page that took
    // its place while the request was out.
    void nativeFetchAnswersOnlyTheAskingPage_data()
    {
        // Both rows send the same request, and only what the user does afterwards differs, so the
        // first row proves that the reply would have arrived.
        QTest::addColumn<bool>("leave");
        QTest::newRow("the page that asked is still shown") << false;
        QTest::newRow("the user followed a link meanwhile") << true;
    }
    void nativeFetchAnswersOnlyTheAskingPage()
    {
        QFETCH(bool, leave);
        FakeWebApi api;
        QVERIFY(api.listen());
        api.setRoute(QStringLiteral("/private"), 200, QByteArray("k1=PRIVATE-REPLY-4711"));
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        view.setFetchSources({QStringLiteral("https://plug.example.com/index.html")});
        FakeBrowserBackend *fake = browsers.last();
        QVERIFY(fake->pageNavigates(QStringLiteral("https://plug.example.com/index.html")));
        // The number identifies the document and not its address, so the answer can be tied to the
        // very page that asked.
        const int asking = fake->documentNumber();
        fake->pagePosts(message(QStringLiteral("NATIVE_FETCH"),
                                QJsonObject{{QStringLiteral("url"), QString(api.baseUrl() + QStringLiteral("private"))},
                                            {QStringLiteral("id"), QStringLiteral("r1")}}));
        // Leaves before the event loop has run again, so the reply can't have been handled yet.
        if (leave)
            QVERIFY(fake->pageNavigates(QStringLiteral("https://other.example.net/news.html")));
        // Waits until the server has the request; without this, the second row would also pass if
        // leaving had simply kept the request from going out.
        QVERIFY(QTest::qWaitFor([&] { return api.requests().size() == 1; }, 20000));
        // Looks through all scripts and not just the last, since the new page's own injected
        // script may come after a wrongly delivered reply.
        const auto resolved = [&] {
            for (const FakeBrowserBackend::Script &script : fake->scripts()) {
                if (script.text.contains(QLatin1String("PRIVATE-REPLY-4711")))
                    return true;
            }
            return false;
        };
        if (!leave) {
            QVERIFY(QTest::qWaitFor(resolved, 20000));
            QCOMPARE(fake->scripts().last().document, asking);
            return;
        }
        // The reply has landed once the view let go of it.
        QVERIFY(QTest::qWaitFor([&] { return view.findChildren<QNetworkReply *>().isEmpty(); }, 20000));
        QVERIFY2(!resolved(), qPrintable(lastScript(fake)));
    }

    void nativeFetchLimits()
    {
        FakeWebApi api;
        QVERIFY(api.listen());
        api.setRoute(QStringLiteral("/big"), 200, QByteArray(4096, 'x'));
        api.setBrokenRoute(QStringLiteral("/stall"), QByteArray(100, 'y'), FakeWebApi::Route::Ending::Stall, 10);
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        view.setFetchSources({QStringLiteral("https://plug.example.com/")});
        // Limits of 500 for the time and 1024 bytes for the size. The 4096 bytes of /big break the
        // second. /stall offers only 100 bytes, well under it, so the time limit alone can end
        // that request.
        view.setFetchLimits(500, 1024);
        FakeBrowserBackend *fake = browsers.last();
        // Both ends look the same to the page: one resolve with an empty text, with no part of the
        // body passed on.
        for (const QString &path : {QStringLiteral("big"), QStringLiteral("stall")}) {
            const int before = fake->scripts().size();
            fake->pagePosts(message(QStringLiteral("NATIVE_FETCH"),
                                    QJsonObject{{QStringLiteral("url"), QString(api.baseUrl() + path)}, {QStringLiteral("id"), path}}),
                            QUrl(QStringLiteral("https://plug.example.com/a.html")));
            QVERIFY2(QTest::qWaitFor([&] { return fake->scripts().size() > before; }, 20000), qPrintable(path));
            QCOMPARE(lastScript(fake), WebView2Wrapper::fetchResolveScript(path, QString()));
        }
    }

    void boundsFollowTheWidget()
    {
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        // Qt holds back the resize event of a hidden widget until it is shown, hence show() and
        // the wait before the bounds are read.
        view.resize(333, 222);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The backend's bounds are in device pixels, cut down to whole ones: at a ratio of 1.5 a
        // width of 333 gives 499.5, so 499, and a height of 222 gives 333.
        QCOMPARE(browsers.last()->bounds().size(), QSize(int(333 * view.devicePixelRatioF()), int(222 * view.devicePixelRatioF())));
    }

#ifdef KELVANE_HAVE_QJSENGINE
    // The injected script against a stand-in document: listeners once per
    // document, and which keys and clicks reach the host.
    void pageScriptInADocument()
    {
        FakeBrowsers browsers;
        WebView2Wrapper view(0);
        FakeBrowserBackend *fake = browsers.last();
        QVERIFY(fake->pageNavigates(QStringLiteral("https://q.cn/a.html")));
        // A second completion of the same document injects the script again; the host does not
        // filter this, so the script itself has to notice that it has already run.
        fake->completeAgain();
        const auto scripts = fake->scripts();
        QCOMPARE(scripts.size(), 2);
        QCOMPARE(scripts.at(0).document, scripts.at(1).document);

        // One engine stands for one document. window is the global object, so a mark the first run
        // leaves there is seen by the second. Posts are kept as JSON text, and fire() hands an
        // event to the listeners of its type and records whether its default action was stopped.
        QJSEngine js;
        const QJSValue setup = js.evaluate(QStringLiteral(R"JS(
            var posted = [], listeners = [];
            var window = this;
            window.chrome = { webview: { postMessage: function (m) { posted.push(JSON.stringify(m)); } } };
            var document = { addEventListener: function (type, f, capture) { listeners.push({ type: type, f: f, capture: capture }); } };
            function fire(type, e) {
              e.preventDefault = function () { e.prevented = true; };
              e.stopPropagation = function () {};
              listeners.forEach(function (l) { if (l.type === type) l.f(e); });
              return e;
            }
        )JS"));
        QVERIFY2(!setup.isError(), qPrintable(setup.toString()));
        // Both injected copies run in the same engine, as they would in the one document they were
        // sent to.
        for (const auto &script : scripts) {
            const QJSValue result = js.evaluate(script.text);
            QVERIFY2(!result.isError(), qPrintable(result.toString()));
        }
        // Two listeners after two runs; without the guard there would be four, and each key would
        // be posted twice.
        QCOMPARE(js.evaluate(QStringLiteral("listeners.length")).toInt(), 2);
        // Capturing listeners see an event before the page's own handlers on inner elements can
        // stop it.
        QVERIFY(js.evaluate(QStringLiteral("listeners.every(function (l) { return l.capture === true; })")).toBool());

        // Of these eight events two may be posted: the 6 on the body and the Ctrl-click. The dash,
        // Ctrl+A, Enter and the plain click are not for the host, and the 7 and 8 are being typed
        // into an input field and an editable element.
        js.evaluate(QStringLiteral(R"JS(
            fire('keydown', { key: '6', target: { tagName: 'BODY' } });
            fire('keydown', { key: '-', target: { tagName: 'BODY' } });
            fire('keydown', { key: 'a', ctrlKey: true, target: { tagName: 'BODY' } });
            fire('keydown', { key: '7', target: { tagName: 'INPUT' } });
            fire('keydown', { key: '8', target: { tagName: 'DIV', isContentEditable: true } });
            fire('keydown', { key: 'Enter', target: { tagName: 'BODY' } });
            fire('click', { target: { innerText: '浦发银行' } });
            var clicked = fire('click', { ctrlKey: true, target: { innerText: '看看 贵州茅台', href: 'https://q.cn/x' } });
        )JS"));
        // The clicked element has an href; with the default left on, the Ctrl-click would also
        // open the link.
        QVERIFY(js.evaluate(QStringLiteral("clicked.prevented")).toBool());
        const QStringList posted = js.evaluate(QStringLiteral("posted")).toVariant().toStringList();
        QCOMPARE(posted.size(), 2);

        // What the page posts reaches the host's signals; the key and the
        // Ctrl-click as the page reports the user's own (one no one made is
        // not taken).
        QSignalSpy keys(&view, &WebView2Wrapper::keyWizardInput);
        QSignalSpy codes(&view, &WebView2Wrapper::codeExtracted);
        // The press and the click come before the posts, since the view accepts a key or
        // Ctrl-click message only after such a gesture on its widget.
        QTest::keyClick(fake->widget(), Qt::Key_6);
        QTest::mouseClick(fake->widget(), Qt::LeftButton, Qt::ControlModifier);
        for (const QString &json : posted)
            fake->pagePosts(json);
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("6"));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.at(0).at(0).toString(), QStringLiteral("600519"));

        // A new document runs it afresh.
        QVERIFY(fake->pageNavigates(QStringLiteral("https://q.cn/b.html")));
        // The number went up by one and the last script belongs to the new document, so the page
        // that replaced the old one got its own injection.
        QCOMPARE(fake->scripts().last().document, scripts.at(0).document + 1);
    }
#endif
};

// The class has Q_OBJECT and is defined in a .cpp, so the moc output has to be included here,
// after the class definition; without it the test's meta-object would not link.
KELVANE_TEST(TestWebView2Wrapper)
#include "tst_webview2wrapper.moc"
