#include "testmain.h"

#include "browserbackend.h"
#include "browserbackendfactory.h"
#include "enginefixture.h"
#include "webenginestart.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>
#include <QScopeGuard>

#include <memory>

namespace {

// Records the addresses the desktop was asked to open for a scheme.
class DesktopCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// A page that is one link, filling it, to an address of the test's own
// scheme; it greets the host when it runs.
const char linkPage[] =
    "<!doctype html><html><body style=\"margin:0\"><a href=\"kelvanetest:clicked\" style=\"display:block;"
    "position:fixed;left:0;top:0;width:100%;height:100%;background:#1e90ff\">link</a>"
    "<script>window.chrome.webview.postMessage({ hello: 1 });</script></body></html>";

} // namespace

// Whether the engine may start on a machine, and how: everything that
// would end the program must end in the placeholder instead.
class WebEngineStartTest : public QObject
{
    Q_OBJECT
private slots:
    void plan_data()
    {
        QTest::addColumn<bool>("root");
        QTest::addColumn<bool>("switchedOff");
        QTest::addColumn<bool>("namespaces");
        QTest::addColumn<bool>("process");
        QTest::addColumn<bool>("resources");
        QTest::addColumn<bool>("gl");
        QTest::addColumn<QString>("problem"); // a word of the reason, empty: starts
        QTest::addColumn<bool>("sandboxOff");
        QTest::addColumn<bool>("software");
        QTest::newRow("a user with everything") << false << false << true << true << true << true << "" << false << false;
        // Chromium exits at once as root with its sandbox on.
        QTest::newRow("root") << true << false << true << true << true << true << "" << true << false;
        QTest::newRow("root, switched off already") << true << true << true << true << true << true << "" << false << false;
        // ... and aborts without a usable sandbox.
        QTest::newRow("no user namespaces") << false << false << false << true << true << true << "sandbox" << false << false;
        QTest::newRow("no user namespaces, switched off by the user")
            << false << true << false << true << true << true << "" << false << false;
        QTest::newRow("helper program missing") << true << false << true << false << true << true << "QtWebEngineProcess" << false << false;
        QTest::newRow("resources missing") << false << false << true << true << false << true << "resources" << false << false;
        // Qt Quick aborts when it cannot make the context it expects.
        QTest::newRow("no OpenGL context") << false << false << true << true << true << false << "" << false << true;
    }
    void plan()
    {
        QFETCH(bool, root);
        QFETCH(bool, switchedOff);
        QFETCH(bool, namespaces);
        QFETCH(bool, process);
        QFETCH(bool, resources);
        QFETCH(bool, gl);
        QFETCH(QString, problem);
        QFETCH(bool, sandboxOff);
        QFETCH(bool, software);
        WebEngineEnvironment e;
        e.root = root;
        e.sandboxSwitchedOff = switchedOff;
        e.userNamespaces = namespaces;
        e.processPath = process ? QStringLiteral("/usr/lib/qt5/libexec/QtWebEngineProcess") : QString();
        e.resourcesPath = resources ? QStringLiteral("/usr/share/qt5/resources") : QString();
        e.glContext = gl;
        const WebEngineStartPlan plan = planWebEngineStart(e);
        if (problem.isEmpty()) {
            QVERIFY2(plan.problem.isEmpty(), qPrintable(plan.problem));
            QCOMPARE(plan.switchSandboxOff, sandboxOff);
            QCOMPARE(plan.softwareScene, software);
        } else {
            QVERIFY2(plan.problem.contains(problem), qPrintable(plan.problem));
        }
    }
};

// The real engine: a local page with the message API, messages both ways,
// the navigation rule and new windows, and the close.
class WebEngineBackendTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The module as the program loads it, after the application object.
        const QString module = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(KELVANE_WEBENGINE_MODULE));
        setBrowserBackendFactory(browserEngineModuleFactory(module));
    }
    void cleanupTestCase() { setBrowserBackendFactory(BrowserBackendFactory()); }

    void init()
    {
        static const QString problem = planWebEngineStart(currentWebEngineEnvironment()).problem;
        if (!problem.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the engine cannot start on this machine: ") + problem));
    }

    void messagesBothWays()
    {
        Engine engine;
        engine.start();
        QCOMPARE(engine.backend->metaObject()->className(), "WebEngineBrowserBackend");
        QVERIFY(engine.backend->widget());
        const QUrl url = engine.page(QStringLiteral("echo page.html"));
        engine.backend->navigate(url);

        QJsonObject hello;
        QVERIFY2(engine.waitForMessage("hello", 0, &hello), "the page's greeting never arrived");
        QCOMPARE(hello.value(QLatin1String("hello")).toString(), QStringLiteral("file:"));
        QCOMPARE(engine.messages.first().second, url);
        QVERIFY(engine.started.contains(url.toString()));
        QVERIFY(QTest::qWaitFor([&] { return engine.completed >= 1; }, 30000));
        // The page is drawn, not only loaded: its background fills the view.
        QVERIFY2(QTest::qWaitFor([&] { return pageColourShare(engine.host->grab().toImage()) > 0.5; }, 30000),
                 "the view shows no page");

        const int before = engine.messages.size();
        engine.backend->postMessageJson(QStringLiteral("{\"code\":\"600000\",\"name\":\"浦发银行\",\"n\":[1,2]}"));
        QJsonObject echo;
        QVERIFY2(engine.waitForMessage("echo", before, &echo), "the page never answered the host");
        const QJsonObject data = echo.value(QLatin1String("echo")).toObject();
        QCOMPARE(data.value(QLatin1String("name")).toString(), QStringLiteral("浦发银行"));
        QCOMPARE(data.value(QLatin1String("n")).toArray().size(), 2);

        // The documented order: the view, then its page, then the host.
        engine.tearDown(false);
    }

    // A click on a link of a scheme the engine does not load fails to load:
    // the engine would otherwise hand the address to the desktop, which
    // starts the program that claims the scheme, whatever the page's rules.
    void clickedUnknownSchemeNeverReachesTheDesktop()
    {
        DesktopCatcher desktop;
        QDesktopServices::setUrlHandler(QStringLiteral("kelvanetest"), &desktop, "open");
        const auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("kelvanetest")); });
        Engine engine;
        engine.start();
        int failed = 0;
        QObject::connect(engine.backend, &BrowserBackend::navigationCompleted, engine.backend,
                         [&failed](bool ok) { failed += ok ? 0 : 1; });
        QFile file(engine.dir.filePath(QStringLiteral("link.html")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(linkPage);
        file.close();
        engine.backend->navigate(QUrl::fromLocalFile(file.fileName()));
        QJsonObject hello;
        QVERIFY(engine.waitForMessage("hello", 0, &hello));
        QVERIFY2(QTest::qWaitFor([&] { return pageColourShare(engine.host->grab().toImage()) > 0.5; }, 30000),
                 "the link is not drawn");
        QWidget *input = engine.backend->widget()->focusProxy();
        QVERIFY(input);
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, input->rect().center());
        QVERIFY2(QTest::qWaitFor([&] { return failed > 0 || !desktop.opened.isEmpty(); }, 30000),
                 "the click went nowhere");
        QCOMPARE(desktop.opened, QList<QUrl>());
        engine.tearDown(false);
    }

    // A jump link ("jump1:" to "jump3:") of a plug-in page is the view's to
    // answer (it shows the target in another window): the engine asks the
    // view about it like any other address, clicked or set by the page's
    // script. Without that, no jump link ever did anything.
    void jumpLinksAreAsked_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("click"); // else the page's script goes there
        QTest::newRow("a click on a jump link") << "jump3:refused-gone.html" << true;
        QTest::newRow("a script's jump") << "jump2:refused-gone.html" << false;
        QTest::newRow("control: a click on a web link") << "http://127.0.0.1:1/refused-gone.html" << true;
    }
    void jumpLinksAreAsked()
    {
        QFETCH(QString, href);
        QFETCH(bool, click);
        Engine engine;
        engine.start();
        const QString body = click ? QStringLiteral("<a href=\"%1\" style=\"display:block;width:100%;height:300px\">go</a>")
                                   : QStringLiteral("<script>setTimeout(function () { location.href = '%1'; }, 0);</script>");
        const QByteArray page = (QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"></head>"
                                                "<body style=\"margin:0;background:#1e90ff\">")
                                 + body.arg(href)
                                 + QStringLiteral("<script>window.chrome.webview.postMessage({ hello: 1 });</script></body></html>"))
                                    .toUtf8();
        engine.backend->navigate(engine.file(QStringLiteral("jumps.html"), page));
        QJsonObject hello;
        QVERIFY(engine.waitForMessage("hello", 0, &hello));
        if (click) {
            QVERIFY2(QTest::qWaitFor([&] { return pageColourShare(engine.host->grab().toImage()) > 0.5; }, 30000),
                     "the link is not drawn");
            QWidget *input = engine.backend->widget()->focusProxy();
            QVERIFY(input);
            QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        }
        QVERIFY2(QTest::qWaitFor([&] { return engine.refused.contains(href); }, 20000),
                 qPrintable(QStringLiteral("never asked; asked: ") + engine.started.join(QLatin1Char(' '))));
        engine.tearDown(false);
    }

    void refusedNavigationAndNewWindow()
    {
        Engine engine;
        engine.start();
        const QUrl url = engine.page(QStringLiteral("first.html"));
        engine.backend->navigate(url);
        QJsonObject hello;
        QVERIFY(engine.waitForMessage("hello", 0, &hello));

        // A refused address leaves the document as it was: it still answers.
        const QUrl refused = engine.page(QStringLiteral("refused.html"));
        engine.backend->navigate(refused);
        QVERIFY(QTest::qWaitFor([&] { return !engine.refused.isEmpty(); }, 30000));
        int before = engine.messages.size();
        engine.backend->postMessageJson(QStringLiteral("7"));
        QJsonObject echo;
        QVERIFY(engine.waitForMessage("echo", before, &echo));
        QCOMPARE(echo.value(QLatin1String("echo")).toInt(), 7);
        QCOMPARE(engine.messages.last().second, url);
        QCOMPARE(engine.backend->documentUrl(), url);

        // A window the page's script opens on its own (here on a host
        // message, with no click) is neither opened nor reported: a window
        // comes only from the user's gesture (WebEngineOutsideContentTest).
        before = engine.messages.size();
        engine.backend->postMessageJson(QStringLiteral("{\"open\":\"https://example.invalid/news\"}"));
        QJsonObject opened;
        QVERIFY(engine.waitForMessage("opened", before, &opened));
        QCOMPARE(opened.value(QLatin1String("opened")).toInt(), 0);
        QTest::qWait(200); // a window asked for is reported after the page's turn
        QCOMPARE(engine.newWindows, QStringList());

        // The host may go first: the view goes with it, the backend's page after.
        engine.tearDown(true);
    }
};

KELVANE_TEST(WebEngineStartTest)
KELVANE_TEST(WebEngineBackendTest)
#include "tst_webenginebackend.moc"
