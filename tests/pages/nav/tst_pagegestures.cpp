#include "custompage.h"
#include "fakebrowserbackend.h"
#include "globals.h"
#include "navtesthelpers.h"
#include "stockrecognizer.h"
#include "testmain.h"
#include "webview2wrapper.h"

#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

FakeBrowserBackend *backendOf(WebView2Wrapper *window)
{
    return window ? static_cast<FakeBrowserBackend *>(window->backend()) : nullptr;
}

QString ctrlClickMessage(const QString &text)
{
    return QStringLiteral(R"({"type":"CTRL_CLICK","payload":{"text":"%1","url":""}})").arg(text);
}

// What the user did in the view before the page reported: "", "click",
// "ctrl-click" or "ctrl-click elsewhere" (in another window).
void gesture(const QString &what, QWidget *inView, QWidget *elsewhere)
{
    if (what == QLatin1String("click"))
        QTest::mouseClick(inView, Qt::LeftButton);
    else if (what == QLatin1String("ctrl-click"))
        QTest::mouseClick(inView, Qt::LeftButton, Qt::ControlModifier);
    else if (what == QLatin1String("ctrl-click elsewhere"))
        QTest::mouseClick(elsewhere, Qt::LeftButton, Qt::ControlModifier);
}

} // namespace

// What a page may have the program do only on the user's own gesture in
// that page, once per gesture: a page runs its scripts whenever it likes,
// in a loop if it likes, and nobody need be looking at it.
class PageGesturesTest : public QObject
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

    // A jump link to a page missing from window 1's folder says so in a box,
    // which holds every window of the program. A page that jumps by script
    // in a loop (or reloads and jumps again) opened the next box as soon as
    // one was closed.
    void aMissingJumpTargetIsSaidOnlyForTheUsersClick_data()
    {
        QTest::addColumn<QString>("done"); // the user's gesture in window 1 first
        QTest::addColumn<int>("jumps");
        QTest::addColumn<int>("boxes");
        QTest::newRow("a page jumps to missing pages by itself") << "" << 20 << 0;
        QTest::newRow("control: the user clicks a jump link to a missing page") << "click" << 1 << 1;
        QTest::newRow("one click, the page jumps twenty times") << "click" << 20 << 1;
    }
    void aMissingJumpTargetIsSaidOnlyForTheUsersClick()
    {
        QFETCH(QString, done);
        QFETCH(int, jumps);
        QFETCH(int, boxes);
        const QString dir = TestSupport::programDir();
        touch(dir + QStringLiteral("/plugins/index.html"));
        touch(dir + QStringLiteral("/plugins/there.html"));
        tradeSettings->setValue(QStringLiteral("Custom/customweb1"), QString(dir + QStringLiteral("/plugins/index.html")));
        auto page = rig->shownPage();
        QVERIFY(page);
        page->rebuildPlugins();
        FakeBrowserBackend *w1 = backendOf(page->pluginWindow(0));
        FakeBrowserBackend *w3 = backendOf(page->pluginWindow(2));
        QVERIFY(w1 && w3);
        QLineEdit elsewhere;
        gesture(done, w1->widget(), &elsewhere);
        for (int i = 0; i < jumps; ++i)
            QVERIFY(!w1->pageNavigates(QStringLiteral("jump3:gone%1.html").arg(i)));
        QCOMPARE(rig->prompts.calls().size(), boxes);
        if (boxes > 0)
            QCOMPARE(rig->prompts.calls().at(0).title, QStringLiteral("错误"));
        // A page that is there still opens, click or none.
        QVERIFY(!w1->pageNavigates(QStringLiteral("jump3:there.html")));
        QCOMPARE(w3->currentUrl(), QUrl::fromLocalFile(dir + QStringLiteral("/plugins/there.html")).toString());
    }

    // A Ctrl-click report searches the whole stock table on the GUI thread,
    // makes the found stock the chart's and 通达信's, or opens the pick list
    // near the mouse over whatever the user is doing. A page posted them
    // with no click at all, as often as it liked.
    void aCtrlClickIsTakenOnlyFromTheUser_data()
    {
        QTest::addColumn<QString>("done");
        QTest::addColumn<int>("posts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("codes");
        QTest::addColumn<bool>("pickList");
        const QString one = QStringLiteral("今日 浦发银行 上涨");
        const QString two = QStringLiteral("浦发银行 贵州茅台");
        QTest::newRow("a page posts a Ctrl-click with none made") << "" << 1 << one << 0 << false;
        QTest::newRow("a page posts Ctrl-clicks in a loop") << "" << 200 << one << 0 << false;
        QTest::newRow("a page posts a Ctrl-click naming two stocks") << "" << 1 << two << 0 << false;
        QTest::newRow("control: the user Ctrl-clicks in the page") << "ctrl-click" << 1 << one << 1 << false;
        QTest::newRow("control: the user Ctrl-clicks two stocks") << "ctrl-click" << 1 << two << 0 << true;
        QTest::newRow("one Ctrl-click posted twice") << "ctrl-click" << 2 << one << 1 << false;
        QTest::newRow("a plain click") << "click" << 1 << one << 0 << false;
        QTest::newRow("a Ctrl-click in another window") << "ctrl-click elsewhere" << 1 << one << 0 << false;
    }
    void aCtrlClickIsTakenOnlyFromTheUser()
    {
        QFETCH(QString, done);
        QFETCH(int, posts);
        QFETCH(QString, text);
        QFETCH(int, codes);
        QFETCH(bool, pickList);
        WebView2Wrapper view(0);
        view.resize(300, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        FakeBrowserBackend *fake = backendOf(&view);
        QVERIFY(fake->pageNavigates(QStringLiteral("https://q.cn/list.html")));
        QLineEdit elsewhere;
        elsewhere.show();
        QSignalSpy found(&view, &WebView2Wrapper::codeExtracted);
        gesture(done, fake->widget(), &elsewhere);
        for (int i = 0; i < posts; ++i)
            fake->pagePosts(ctrlClickMessage(text));
        QCOMPARE(found.size(), codes);
        if (codes > 0)
            QCOMPARE(found.at(0).at(0).toString(), QStringLiteral("600000"));
        StockToolTip *tip = view.recognizer()->currentToolTip();
        QCOMPARE(tip && tip->isVisible(), pickList);
    }
};

KELVANE_TEST(PageGesturesTest)
#include "tst_pagegestures.moc"
