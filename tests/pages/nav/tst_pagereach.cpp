#include "custompage.h"
#include "fakebrowserbackend.h"
#include "globals.h"
#include "navtesthelpers.h"
#include "testmain.h"
#include "webview2wrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

const char keyMessage[] = R"({"type":"KEY_INPUT","payload":{"text":"6"}})";

} // namespace

// What reaches a page from the program, and what a page may have the
// program do without the user: the stocks the user picks go only to the
// window's configured source, and a key reaches the key wizard only when the
// user pressed it.
class PageReachTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<NavPageRig> rig;

private slots:
    void init()
    {
        rig = std::make_unique<NavPageRig>();
        QVERIFY(rig->isReady());
    }
    void cleanup() { rig.reset(); }

    // The stock the user picks in 通达信, with its concept text, goes to
    // window 3 while the chart is off: to a page of the window's configured
    // source (its origin, or its folder for a local file), never to a site
    // a link led to.
    void stockPostsGoOnlyToTheConfiguredSource_data()
    {
        QTest::addColumn<QString>("source"); // @: the program folder
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("posted");
        QTest::newRow("control: the configured page") << "https://w3.example.com/portal/"
                                                      << "https://w3.example.com/portal/" << true;
        QTest::newRow("control: another page of its site") << "https://w3.example.com/portal/"
                                                            << "https://w3.example.com/news/today.html?x=1" << true;
        QTest::newRow("a site a link led to") << "https://w3.example.com/portal/"
                                              << "https://tracker.example/landing.html" << false;
        QTest::newRow("the same host over plain http") << "https://w3.example.com/portal/"
                                                       << "http://w3.example.com/portal/" << false;
        QTest::newRow("the same host on another port") << "https://w3.example.com/portal/"
                                                       << "https://w3.example.com:8443/portal/" << false;
        QTest::newRow("control: a plain http source's own page") << "http://w3.example.com/"
                                                                 << "http://w3.example.com/list.html" << true;
        QTest::newRow("control: the configured local page") << "@/plugins/w3.html" << "@/plugins/w3.html" << true;
        QTest::newRow("control: a page in its folder") << "@/plugins/w3.html" << "@/plugins/more/page.html" << true;
        QTest::newRow("a local page of another folder") << "@/plugins/w3.html" << "@/secret.html" << false;
        QTest::newRow("a web page after a local source") << "@/plugins/w3.html" << "https://tracker.example/" << false;
    }
    void stockPostsGoOnlyToTheConfiguredSource()
    {
        QFETCH(QString, source);
        QFETCH(QString, shown);
        QFETCH(bool, posted);
        const QString dir = TestSupport::programDir();
        for (const char *name : {"/plugins/w3.html", "/plugins/more/page.html", "/secret.html"})
            touch(dir + QLatin1String(name));
        const auto place = [&dir](QString text) {
            return text.startsWith(QLatin1Char('@')) ? QUrl::fromLocalFile(text.replace(0, 1, dir)).toString() : text;
        };
        tradeSettings->setValue(QStringLiteral("Custom/customweb3"),
                                source.startsWith(QLatin1Char('@')) ? QString(source).replace(0, 1, dir) : source);
        auto page = rig->shownPage();
        QVERIFY(page);
        page->rebuildPlugins();
        auto *window3 = static_cast<FakeBrowserBackend *>(page->pluginWindow(2)->backend());
        if (window3->currentUrl() != place(shown))
            QVERIFY(window3->pageNavigates(place(shown)));

        page->onStockReceived(QStringLiteral("000001"), QStringLiteral("金融"));
        const QStringList expected{QStringLiteral(R"({"code":"000001","reason":"金融","type":"stock"})")};
        QCOMPARE(window3->postedMessages(), posted ? expected : QStringList());
    }

    // A page may post a typed key at any time; the key wizard opens (and
    // takes the focus) only for a key the user pressed in that page, once.
    void keyInputNeedsAKeyPressedInThePage_data()
    {
        QTest::addColumn<QString>("pressed"); // "page", "elsewhere" or "" (none)
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("keys");
        QTest::newRow("a page posts a key with none pressed") << "" << 1 << 0;
        QTest::newRow("control: the key pressed in the page") << "page" << 1 << 1;
        QTest::newRow("one press posted twice") << "page" << 2 << 1;
        QTest::newRow("a key pressed in another window") << "elsewhere" << 1 << 0;
    }
    void keyInputNeedsAKeyPressedInThePage()
    {
        QFETCH(QString, pressed);
        QFETCH(int, posts);
        QFETCH(int, keys);
        WebView2Wrapper view(0);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *fake = static_cast<FakeBrowserBackend *>(view.backend());
        QVERIFY(fake->pageNavigates(QStringLiteral("https://q.cn/list.html")));
        QLineEdit other;
        other.show();
        QSignalSpy typed(&view, &WebView2Wrapper::keyWizardInput);
        if (pressed == QLatin1String("page"))
            QTest::keyClick(fake->widget(), Qt::Key_6);
        else if (pressed == QLatin1String("elsewhere"))
            QTest::keyClick(&other, Qt::Key_6);
        for (int i = 0; i < posts; ++i)
            fake->pagePosts(QString::fromLatin1(keyMessage));
        QCOMPARE(typed.size(), keys);
        if (keys > 0)
            QCOMPARE(typed.at(0).at(0).toString(), QStringLiteral("6"));
    }
};

KELVANE_TEST(PageReachTest)
#include "tst_pagereach.moc"
