/*
 * Checks the navigation page with its chart mostly off: pane layout, saved proportions, page
 * sources, jump links, and what pages and program tell each other. Each test stores its settings,
 * takes a page from the rig and calls rebuildPlugins, which reads those settings; reloadPlugins
 * later picks up changes on the same page. The browsers are fakes, so a test plays the web page
 * through pageNavigates and pagePosts and reads the outcome from the recorded calls, from signal
 * spies or from the scripted prompts.
 */
#include "chartpagefeed.h"
#include "chartview.h"
#include "custompage.h"
#include "fakeklinegateway.h"
#include "fakelinkpeer.h"
#include "globals.h"
#include "heldport.h"
#include "navshared.h"
#include "navtesthelpers.h"
#include "prompts.h"
#include "scriptedprompts.h"
#include "serverendpoints.h"
#include "stocktable.h"
#include "tcpclientsocket.h"
#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>
#include <numeric>

namespace {

// Allows three pixels either way, since a splitter rounds its sizes to whole pixels and its
// handles take some of the width: 297 passes for 300, 296 does not.
bool near(int actual, int expected)
{
    return qAbs(actual - expected) <= 3;
}

} // namespace

class TestCustomPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<NavPageRig> rig;
    // Points into the rig and is valid only between init and cleanup.
    ScriptedPrompts *prompts = nullptr;
    QString dir;

    // The page is shown but has no plug-in windows yet. It is null when the window was not exposed
    // in time, so each test checks it before use. The default width of 1002 leaves about 1000 for
    // the panes, which makes the expected sizes easy to read as shares.
    std::unique_ptr<CustomPage> makePage(int width = 1002) { return rig->shownPage(width); }

    // The cast holds because the rig's factory makes the backends, and it makes fakes only. A null
    // window gives null, so callers need a window that has been built.
    FakeBrowserBackend *backendOf(WebView2Wrapper *window) const
    {
        return window ? static_cast<FakeBrowserBackend *>(window->backend()) : nullptr;
    }

private slots:
    void init()
    {
        // The rig clears both settings, so it has to come before the values stored below. Window 2
        // gets no address and therefore stays empty unless a test sets one.
        rig = std::make_unique<NavPageRig>();
        QVERIFY(rig->isReady());
        prompts = &rig->prompts;
        dir = TestSupport::programDir();
        touch(dir + QStringLiteral("/plugins/index.html"));
        touch(dir + QStringLiteral("/plugins/sub page.html"));
        // Lies one level above the plug-in folder and really exists, so that a jump to it that
        // opens nothing was refused for its place and not for a missing file.
        touch(dir + QStringLiteral("/secret.html"));
        tradeSettings->setValue(QStringLiteral("Custom/customweb1"), QString(dir + QStringLiteral("/plugins/index.html")));
        tradeSettings->setValue(QStringLiteral("Custom/customweb3"), QStringLiteral("https://w3.example.com/"));
    }

    void cleanup()
    {
        // Cleared before the rig that owns the prompts goes. The page was a local of the test and
        // is already gone, so the rig restores the globals with no page left to read them.
        prompts = nullptr;
        rig.reset();
    }

    void defaultLayoutIsThreeColumns()
    {
        auto page = makePage();
        QVERIFY(page);
        // Showing the page builds no windows; rebuildPlugins does.
        QVERIFY(!page->pluginWindow(0));
        page->rebuildPlugins();
        QSplitter *split = page->horizontalSplitter();
        QCOMPARE(split->count(), 3);
        QCOMPARE(split->widget(0), page->pluginWindow(0));
        QCOMPARE(split->widget(1), page->pluginWindow(1));
        QCOMPARE(split->widget(2), page->pluginWindow(2));
        const QList<int> sizes = split->sizes();
        QVERIFY2(near(sizes.at(0), 300) && near(sizes.at(1), 300) && near(sizes.at(2), 400),
                 qPrintable(QString::number(sizes.at(0)) + ' ' + QString::number(sizes.at(1)) + ' ' + QString::number(sizes.at(2))));
        // Sources: a local file as a file URL, a web address as it stands; an
        // empty window 2 says nothing.
        QCOMPARE(backendOf(page->pluginWindow(0))->currentUrl(),
                 QUrl::fromLocalFile(dir + QStringLiteral("/plugins/index.html")).toString());
        QCOMPARE(backendOf(page->pluginWindow(2))->currentUrl(), QStringLiteral("https://w3.example.com/"));
        // An empty address is not treated as a missing file: window 2 exists but was never sent
        // anywhere, and no prompt came up.
        QVERIFY(backendOf(page->pluginWindow(1))->navigateCalls().isEmpty());
        QVERIFY(prompts->calls().isEmpty());
        QVERIFY(!page->toolBar()->isVisible());
    }

    void styles_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("style 1") << 1;
        QTest::newRow("style 2") << 2;
        // Values outside the known styles, on either side, have to give the three columns of style
        // 3.
        QTest::newRow("style 0 as 3") << 0;
        QTest::newRow("style 4 as 3") << 4;
    }

    void styles()
    {
        QFETCH(int, style);
        tradeSettings->setValue(QStringLiteral("Custom/plugstyle"), style);
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        QSplitter *h = page->horizontalSplitter();
        if (style == 1) {
            QCOMPARE(h->count(), 2);
            QCOMPARE(h->widget(0), page->verticalSplitter());
            QCOMPARE(h->widget(1), page->pluginWindow(2));
            QCOMPARE(page->verticalSplitter()->widget(0), page->pluginWindow(0));
            QCOMPARE(page->verticalSplitter()->widget(1), page->pluginWindow(1));
            const QList<int> hs = h->sizes();
            QVERIFY(near(hs.at(0), 300) && near(hs.at(1), 700));
            const QList<int> vs = page->verticalSplitter()->sizes();
            // The upper window gets 30% of the height. Both sides are scaled by ten, so the
            // tolerance of three shrinks to 0.3 pixel: for a total of 599, a height of 180 passes
            // (1800 against 1797) and 179 fails (1790).
            QVERIFY(near(vs.at(0) * 10, (vs.at(0) + vs.at(1)) * 3));
        } else if (style == 2) {
            QCOMPARE(h->count(), 2);
            QCOMPARE(h->widget(1), page->pluginWindow(1));
            // Window 3 has no pane in this style, but it still exists and is merely hidden.
            QVERIFY(!page->pluginWindow(2)->isVisible());
        } else {
            QCOMPARE(h->count(), 3);
            QCOMPARE(h->widget(2), page->pluginWindow(2));
        }
    }

    // Shares the page wrote come back; shares edited by hand past what it
    // writes give the default proportions, never a pane pushed off the page.
    void storedRatiosReadAsThePageWritesThem_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QList<int>>("expected"); // thousandths of the width
        const QString h3 = QStringLiteral("Custom/listscaleh3");
        const QString h2 = QStringLiteral("Custom/listscaleh2");
        // For three panes two shares are stored and the last pane takes the rest: 0.20 and 0.30
        // leave 0.50. For two panes both shares are stored.
        QTest::newRow("three panes as written") << 3 << h3 << "0.20,0.30" << QList<int>{200, 300, 500};
        QTest::newRow("two panes as written") << 2 << h2 << "0.40,0.60" << QList<int>{400, 600};
        QTest::newRow("a share past any number") << 3 << h3 << "1e300,0.5" << QList<int>{300, 300, 400};
        QTest::newRow("no number") << 3 << h3 << "nan,0.3" << QList<int>{300, 300, 400};
        QTest::newRow("a share below nothing") << 3 << h3 << "-0.5,0.3" << QList<int>{300, 300, 400};
        // Each share is below 1 here, yet together they make 1.5 and would leave the third pane
        // less than nothing, so the sum has to be checked as well as the single values.
        QTest::newRow("two shares past the width") << 3 << h3 << "0.8,0.7" << QList<int>{300, 300, 400};
        QTest::newRow("two panes, a share past the width") << 2 << h2 << "4,0.5" << QList<int>{300, 700};
    }
    void storedRatiosReadAsThePageWritesThem()
    {
        QFETCH(int, style);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QList<int>, expected);
        tradeSettings->setValue(QStringLiteral("Custom/plugstyle"), style);
        tradeSettings->setValue(key, stored);
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        const QList<int> sizes = page->horizontalSplitter()->sizes();
        QCOMPARE(sizes.size(), expected.size());
        // The shares are taken of what the panes really got, since the handles use part of the
        // page's width. The product is formed before the division: 200 * 1000 / 1000 is 200, while
        // 200 / 1000 first would be 0 in whole numbers.
        const int sum = std::accumulate(sizes.cbegin(), sizes.cend(), 0);
        for (int i = 0; i < sizes.size(); ++i)
            QVERIFY2(near(sizes.at(i), expected.at(i) * sum / 1000),
                     qPrintable(QStringLiteral("pane %1: %2 of %3").arg(i).arg(sizes.at(i)).arg(sum)));
    }

    void twoDragsWriteOnce()
    {
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        QSplitter *h = page->horizontalSplitter();
        h->setSizes({100, 400, 500});
        // setSizes does not emit splitterMoved, so the test emits it by hand as a drag would.
        emit h->splitterMoved(100, 1);
        h->setSizes({200, 300, 500});
        emit h->splitterMoved(300, 2);
        // Nothing may be stored while the drags follow each other, as the write is delayed. What
        // arrives later belongs to the second drag, 200 and 300 of 1000; the first would have
        // given 0.10,0.40.
        QVERIFY(!tradeSettings->contains(QStringLiteral("Custom/listscaleh3")));
        QTRY_COMPARE(tradeSettings->value(QStringLiteral("Custom/listscaleh3")).toString(), QStringLiteral("0.20,0.30"));
    }

    void dragsOnTwoSplittersWriteTheLast()
    {
        tradeSettings->setValue(QStringLiteral("Custom/plugstyle"), 1);
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        page->horizontalSplitter()->setSizes({400, 600});
        emit page->horizontalSplitter()->splitterMoved(400, 1);
        page->verticalSplitter()->setSizes({150, 450});
        emit page->verticalSplitter()->splitterMoved(150, 1);
        // 150 of 600 is 0.25. The splitters share one pending write, so the later drag replaces
        // the earlier one.
        QTRY_COMPARE(tradeSettings->value(QStringLiteral("Custom/listscalev2")).toString(), QStringLiteral("0.25,0.75"));
        // Checked only after the vertical value has arrived; before that the key would be missing
        // simply because no write had run yet.
        QVERIFY(!tradeSettings->contains(QStringLiteral("Custom/listscaleh2")));
    }

    void missingFileWarns()
    {
        tradeSettings->setValue(QStringLiteral("Custom/customweb1"), QString(dir + QStringLiteral("/nope.html")));
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        // Exactly one prompt: window 2 has no address and window 3 a web address, so neither is
        // looked up on disk.
        QCOMPARE(prompts->calls().size(), 1);
        QCOMPARE(prompts->calls().at(0).title, QStringLiteral("错误"));
        QCOMPARE(prompts->calls().at(0).text, QStringLiteral("文件不存在:\n") + QDir::toNativeSeparators(dir + QStringLiteral("/nope.html")));

        // The changed flag stays until the file is there.
        customWeb1Changed = true;
        page->reloadPlugins();
        QVERIFY(customWeb1Changed);
        touch(dir + QStringLiteral("/nope.html"));
        page->reloadPlugins();
        QVERIFY(!customWeb1Changed);
        QCOMPARE(backendOf(page->pluginWindow(0))->currentUrl(), QUrl::fromLocalFile(dir + QStringLiteral("/nope.html")).toString());
    }

    void jumpLinks_data()
    {
        QTest::addColumn<QString>("link");
        // A leading @ marks a web address, compared without the mark; other text is a path below
        // the program folder.
        QTest::addColumn<QString>("opens");  // relative to the program folder; "" = nothing
        QTest::newRow("percent-encoded blank") << "jump3:sub%20page.html" << "plugins/sub page.html";
        QTest::newRow("web address") << "jump3:https://x.example.com/a" << "@https://x.example.com/a";
        QTest::newRow("out of the folder") << "jump3:../secret.html" << "";
        // The same target as the row above with the slash encoded, so a check made on the
        // undecoded text would miss that it leaves the folder.
        QTest::newRow("out of the folder, encoded") << "jump3:..%2Fsecret.html" << "";
        QTest::newRow("absolute path") << "jump3:/etc/hosts.html" << "";
        // Stays inside the folder, but the ending is not that of a page.
        QTest::newRow("not a page") << "jump3:index.txt" << "";
    }

    void jumpLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, opens);
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        FakeBrowserBackend *w1 = backendOf(page->pluginWindow(0));
        FakeBrowserBackend *w3 = backendOf(page->pluginWindow(2));
        // Window 3 has already loaded its own address, so a refused jump is seen by the number of
        // calls staying the same and not by an empty list.
        const int before = w3->navigateCalls().size();
        // False tells the browser not to follow the link itself: a jump link is handled by the
        // page, which sends window 3 there instead of window 1.
        QVERIFY(!w1->pageNavigates(link));
        if (opens.isEmpty()) {
            QCOMPARE(w3->navigateCalls().size(), before);
        } else if (opens.startsWith(QLatin1Char('@'))) {
            QCOMPARE(w3->currentUrl(), opens.mid(1));
        } else {
            QCOMPARE(w3->currentUrl(), QUrl::fromLocalFile(dir + QLatin1Char('/') + opens).toString());
        }
        // A refused jump is silent; no message box comes up for the user.
        QVERIFY(prompts->calls().isEmpty());
    }

    void codesAndKeysFromPages()
    {
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        QSignalSpy tdx(page.get(), &CustomPage::telltdx);
        QSignalSpy keys(page.get(), &CustomPage::navKeyInput);
        // The two addresses carry the code in different places, after an underscore and as the
        // last part of the path. Both have to be found, and the order of the signals follows the
        // order of the visits.
        backendOf(page->pluginWindow(0))->pageNavigates(QStringLiteral("https://q.cn/stock_600000.html"));
        backendOf(page->pluginWindow(1))->pageNavigates(QStringLiteral("https://q.cn/300750"));
        // "treeid" gives no code to pass on.
        backendOf(page->pluginWindow(2))->pageNavigates(QStringLiteral("https://q.cn/t?treeid=3"));
        QCOMPARE(tdx.size(), 2);
        QCOMPARE(tdx.at(0).at(0).toString(), QStringLiteral("600000"));
        QCOMPARE(tdx.at(1).at(0).toString(), QStringLiteral("300750"));
        // Keys go to the wizard only while the chart is shown.
        backendOf(page->pluginWindow(0))->pagePosts(QStringLiteral(R"({"type":"KEY_INPUT","payload":{"text":"6"}})"));
        QCOMPARE(keys.size(), 0);
    }

    void stockToWindow3WhileTheChartIsOff()
    {
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        page->onStockReceived(QStringLiteral("600000"), QStringLiteral("涨停 \"强\""));
        // The keys stand in alphabetical order, as Qt's JSON objects write them, and the quotes
        // inside the reason are escaped. The comparison is on the whole text, so a change of
        // either shows.
        const QString expected = QStringLiteral("{\"code\":\"600000\",\"reason\":\"涨停 \\\"强\\\"\",\"type\":\"stock\"}");
        QCOMPARE(backendOf(page->pluginWindow(2))->postedMessages(), QStringList{expected});
        // A code with a letter in it is dropped, so the count stays at one.
        page->onStockReceived(QStringLiteral("60000x"), QString());
        QCOMPARE(backendOf(page->pluginWindow(2))->postedMessages().size(), 1);
    }

    void switchingTheChart()
    {
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        // Kept to show below that the same window comes back: switching the chart on hides window
        // 2 and does not destroy it.
        WebView2Wrapper *web2 = page->pluginWindow(1);
        QVERIFY(web2);
        QVERIFY(!page->chartView());

        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), true);
        // A reload is enough to switch; the splitter stays the same object and only its middle
        // pane is exchanged.
        page->reloadPlugins();
        QSplitter *h = page->horizontalSplitter();
        QCOMPARE(h->widget(1), page->chartHostWidget());
        QVERIFY(page->chartView());
        QVERIFY(page->toolBar()->isVisible());
        QVERIFY(!web2->isVisible());
        // With the chart on, web windows must not take the keyboard focus away from it.
        QCOMPARE(page->pluginWindow(0)->focusPolicy(), Qt::NoFocus);
        // With the chart on, a jump to window 2 does nothing.
        const int calls = backendOf(web2)->navigateCalls().size();
        backendOf(page->pluginWindow(0))->pageNavigates(QStringLiteral("jump2:sub%20page.html"));
        QCOMPARE(backendOf(web2)->navigateCalls().size(), calls);
        // No message to window 3 either.
        page->onStockReceived(QStringLiteral("600000"), QString());
        QVERIFY(backendOf(page->pluginWindow(2))->postedMessages().isEmpty());

        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
        page->reloadPlugins();
        QCOMPARE(h->widget(1), web2);
        QVERIFY(!page->toolBar()->isVisible());
        QVERIFY(!page->chartHostWidget()->isVisible());
    }

    void window2MadeWhenFirstNeeded()
    {
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), true);
        tradeSettings->setValue(QStringLiteral("Custom/customweb2"), QStringLiteral("https://w2.example.com/"));
        auto page = makePage();
        QVERIFY(page);
        page->rebuildPlugins();
        // When the page is built with the chart on, no browser is made for window 2, although an
        // address is stored for it.
        QVERIFY(!page->pluginWindow(1));
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
        page->reloadPlugins();
        QVERIFY(page->pluginWindow(1));
        QCOMPARE(backendOf(page->pluginWindow(1))->currentUrl(), QStringLiteral("https://w2.example.com/"));
        QSignalSpy tdx(page.get(), &CustomPage::telltdx);
        // A window made late must be wired like those made at the start: its address is loaded and
        // a code found in it still goes out as a signal.
        backendOf(page->pluginWindow(1))->pageNavigates(QStringLiteral("https://q.cn/600519"));
        QCOMPARE(tdx.size(), 1);
    }
};

// The class is declared in a source file, so the moc output for Q_OBJECT has to be included below
// it.
KELVANE_TEST(TestCustomPage)
#include "tst_custompage.moc"
