/*
 * Runs the announcement pop-up against a fake web server and checks what a user would see: the
 * page's text or the failure heading, the button and the window's size. A typical test gives the
 * server a route, has a pop-up load its address and waits until the browser's text shows the
 * outcome, since the reply comes through the event loop. Where access to the disk matters, a
 * FileUseWatch on a temporary folder tells whether a load opened something there. The server is
 * shared by the tests, while each pop-up belongs to one test.
 */
#include "testmain.h"

#include "deephtml.h"
#include "desktopservices.h"
#include "fakewebapi.h"
#include "fileusewatch.h"
#include "globals.h"
#include "inerttextdocument.h"
#include "outsidehtml.h"
#include "webpopwindow.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using OutsideHtml::png;
using OutsideHtml::writeFile;

class WebPopWindowTest : public QObject
{
    Q_OBJECT
    FakeWebApi web;

private slots:
    // The tests build their addresses from baseUrl(), so the server must listen first; when this
    // check fails, Qt Test runs none of them.
    void initTestCase() { QVERIFY(web.listen()); }
    // The UI scale is program-wide and outlives a test. Qt Test calls this after each test
    // function, also a failed one, so the 1.25 of sizeFollowsTheScale does not reach the windows
    // made later.
    void cleanup() { publishUiScale(1.0, 1.0); }

    void showsAUtf8Page()
    {
        FakeWebApi::Route page;
        page.contentType = "text/html; charset=utf-8";
        page.body = QStringLiteral("<h1>公告</h1><p>今日停牌：浦发银行</p>"
                                   "<a href=\"https://site.test/post/1\">详情</a>")
                        .toUtf8();
        web.setRoute(QStringLiteral("/notice"), page);

        WebPopWindow pop;
        pop.setTitleAndButtonText(QStringLiteral("公告"), QStringLiteral("确定"));
        pop.loadUrl(web.baseUrl() + QStringLiteral("notice"));
        QCOMPARE(pop.windowTitle(), QStringLiteral("公告"));
        QCOMPARE(pop.actionButton()->text(), QStringLiteral("确定"));
        QVERIFY(pop.textBrowser());
        QTRY_VERIFY(pop.textBrowser()->toPlainText().contains(QStringLiteral("今日停牌：浦发银行")));
        // The wait above has seen the page's text, so the request list holds at least one entry
        // and last() is valid.
        QCOMPARE(web.requests().last().method, QByteArray("GET"));

        // Links go to the desktop's browser, web addresses only, and the
        // page stays.
        FakeDesktopServices desktop;
        const QString shown = pop.textBrowser()->toPlainText();
        // Emitting the browser's signal stands in for a click, with no need to find the link on
        // the painted page. Of the three addresses only the https one may reach the desktop; the
        // file and javascript ones must vanish without a trace.
        emit pop.textBrowser()->anchorClicked(QUrl(QStringLiteral("https://site.test/post/1")));
        emit pop.textBrowser()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        emit pop.textBrowser()->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://site.test/post/1"))});
        QCOMPARE(pop.textBrowser()->toPlainText(), shown);
    }

    void failureShowsTheHeadingAndTheError()
    {
        WebPopWindow pop;
        // No test in this class sets a route for /missing, so the server answers with an error,
        // and its Not Found must appear below the heading.
        pop.loadUrl(web.baseUrl() + QStringLiteral("missing"));
        QTRY_VERIFY(pop.textBrowser()->toPlainText().startsWith(QStringLiteral("加载失败")));
        QVERIFY(pop.textBrowser()->toPlainText().contains(QStringLiteral("Not Found"), Qt::CaseInsensitive));
        // The caller gave no button text here, so the label is the window's own; 确定 in
        // showsAUtf8Page came from setTitleAndButtonText.
        QCOMPARE(pop.actionButton()->text(), QStringLiteral("关闭"));
    }

    // A page past any announcement's size is not read whole; one at the
    // limit shows.
    void oversizedPageIsRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announceLength");
        QTest::addColumn<bool>("shown");
        QTest::newRow("at the limit") << WebPopWindow::maxPageBytes << true << true;
        QTest::newRow("past it, announced") << WebPopWindow::maxPageBytes + 1 << true << false;
        // Without an announced length the pop-up cannot refuse the page by its header; the excess
        // shows only as the bytes arrive. The row before it covers the refusal of an announced
        // length.
        QTest::newRow("past it, size unknown") << WebPopWindow::maxPageBytes + 1 << false << false;
    }
    void oversizedPageIsRefused()
    {
        QFETCH(qint64, size);
        QFETCH(bool, announceLength);
        QFETCH(bool, shown);
        FakeWebApi::Route page;
        page.contentType = "text/html; charset=utf-8";
        // The bulk is a comment: the browser shows the page in a moment.
        const QByteArray head = QStringLiteral("<p>起</p><!--").toUtf8();
        const QByteArray tail = "-->";
        // The filler makes the body exactly size bytes long. The head is 14 bytes (起 takes 3 in
        // UTF-8) and the tail 3, so the comment holds size - 17 times x. One byte more or less
        // would move the rows off the limit they test.
        page.body = head + QByteArray(int(size - head.size() - tail.size()), 'x') + tail;
        QCOMPARE(qint64(page.body.size()), size);
        page.announceLength = announceLength;
        web.setRoute(QStringLiteral("/big"), page);
        WebPopWindow pop;
        pop.loadUrl(web.baseUrl() + QStringLiteral("big"));
        // Any text ends the wait, the page's or the failure's, so a wrong outcome fails at once in
        // the comparison below instead of running into the time-out. The 30 seconds leave room for
        // megabytes to be sent and parsed.
        QTRY_VERIFY_WITH_TIMEOUT(!pop.textBrowser()->toPlainText().isEmpty(), 30000);
        const QString text = pop.textBrowser()->toPlainText();
        QCOMPARE(text.startsWith(QStringLiteral("起")), shown);
        if (!shown)
            QVERIFY2(text.startsWith(QStringLiteral("加载失败")) && text.contains(QStringLiteral("8 MB")),
                     qPrintable(text.left(200)));
    }

    // The address comes from the server: anything but an http or https page
    // with a host shows the failure text and reads nothing.
    void onlyWebPagesAreFetched_data()
    {
        QTest::addColumn<QString>("address"); // %1: a folder with config_trade.ini
        QTest::newRow("file address") << "file://%1/config_trade.ini";
        QTest::newRow("file address in capitals") << "FILE://%1/config_trade.ini";
        QTest::newRow("local path") << "%1/config_trade.ini";
        // The folder's path begins with a slash, so localhost becomes the address's host: having a
        // host is not enough to pass, the scheme must be right too.
        QTest::newRow("file address with a host") << "file://localhost%1/config_trade.ini";
        // The opposite case: the scheme is allowed, but the three slashes leave the host empty.
        QTest::newRow("http without a host") << "http:///config_trade.ini";
        // This address carries its page in itself and needs neither disk nor network. The watch
        // cannot notice it, so the check that the text alice-secret-hash is not shown is what
        // guards this row.
        QTest::newRow("data address") << "data:text/html,<p>alice-secret-hash</p>";
    }
    void onlyWebPagesAreFetched()
    {
        QFETCH(QString, address);
        QTemporaryDir dir;
        const QByteArray settings = "[Login]\nremembered=alice-secret-hash\n";
        QVERIFY(writeFile(dir.filePath(QStringLiteral("config_trade.ini")), settings));
        // Started after the settings file is written, so the test's own write cannot be among the
        // uses the watch reports.
        FileUseWatch watch(dir.path());
        QVERIFY(watch.isValid());

        WebPopWindow pop;
        pop.setTitleAndButtonText(QStringLiteral("公告"), QStringLiteral("确定"));
        // The replacement works on a copy of the row's address; one without %1, such as the data
        // address, goes through unchanged.
        pop.loadUrl(QString(address).replace(QLatin1String("%1"), dir.path()));
        pop.show();
        QTRY_VERIFY(pop.textBrowser()->toPlainText().startsWith(QStringLiteral("加载失败")));
        QVERIFY(pop.textBrowser()->toPlainText().contains(QStringLiteral("只能打开网页地址")));
        QTest::qWait(50); // a read would come after the failure text
        QVERIFY(!pop.textBrowser()->toPlainText().contains(QStringLiteral("alice-secret-hash")));
        QCOMPARE(watch.used(), QStringList());
        // The button still works.
        pop.actionButton()->click();
        QVERIFY(!pop.isVisible());
    }

    // A page's HTML shows its text and nothing of this machine: no image,
    // style sheet or background it names is opened, whatever the address.
    void pageReadsNoFileOfThisMachine_data()
    {
        QTest::addColumn<QString>("html"); // %1: a folder with secret.png and secret.css
        QTest::addColumn<bool>("fromThere"); // the page is read with that folder as working folder
        QTest::newRow("image by file address") << "<img src=\"file://%1/secret.png\">" << false;
        QTest::newRow("image by local path") << "<img src=\"%1/secret.png\">" << false;
        QTest::newRow("image by relative name") << "<img src=\"secret.png\">" << true;
        QTest::newRow("style sheet by file address")
            << "<link rel=\"stylesheet\" type=\"text/css\" href=\"file://%1/secret.css\">" << false;
        QTest::newRow("table background by file address")
            << "<table background=\"file://%1/secret.png\"><tr><td>格</td></tr></table>" << false;
        QTest::newRow("control page") << "" << false;
    }
    void pageReadsNoFileOfThisMachine()
    {
        QFETCH(QString, html);
        QFETCH(bool, fromThere);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("secret.png")), png()));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("secret.css")), "p { color: red; }"));
        FileUseWatch watch(dir.path());
        QVERIFY(watch.isValid());
        // The watch sees a plain read.
        QFile probe(dir.filePath(QStringLiteral("secret.css")));
        QVERIFY(probe.open(QIODevice::ReadOnly));
        probe.readAll();
        probe.close();
        // This call also takes the probe's read off the list: the check at the end expects an
        // empty one, so it counts only what was used since here.
        QCOMPARE(watch.used(), QStringList{QStringLiteral("secret.css")});

        const QString text = QStringLiteral("停牌公告：浦发银行今日停牌一天。");
        const QString named = QString(html).replace(QLatin1String("%1"), dir.path());
        // A style sheet link belongs in the head, the images and the table in the body, between
        // the text and the closing 完. The snippet therefore goes into just one of the two places
        // below.
        const bool inHead = html.startsWith(QLatin1String("<link"));
        FakeWebApi::Route page;
        page.contentType = "text/html; charset=utf-8";
        page.body = (QStringLiteral("<html><head>") + (inHead ? named : QString())
                     + QStringLiteral("</head><body><h2>公告</h2><p>") + text + QStringLiteral("</p>")
                     + (inHead ? QString() : named)
                     + QStringLiteral("<p>完</p></body></html>"))
                        .toUtf8();
        web.setRoute(QStringLiteral("/page"), page);

        const QString before = QDir::currentPath();
        if (fromThere)
            QVERIFY(QDir::setCurrent(dir.path()));
        WebPopWindow pop;
        pop.loadUrl(web.baseUrl() + QStringLiteral("page"));
        pop.show();
        QTRY_VERIFY(pop.textBrowser()->toPlainText().contains(QStringLiteral("完")));
        // Laid out and painted, as a user sees it.
        pop.textBrowser()->document()->size();
        pop.grab();
        QTest::qWait(50); // nothing is read later either
        // The working folder is put back only after the wait. Done earlier, a late read of the
        // relative name secret.png would look in another folder and the watch would miss it.
        QDir::setCurrent(before);
        QCOMPARE(watch.used(), QStringList());
        // The page's text is all there, in order.
        const QString shown = pop.textBrowser()->toPlainText();
        QVERIFY2(shown.startsWith(QStringLiteral("公告\n") + text), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("完")), qPrintable(shown));
        // Only the control page is compared whole: an image or the table's cell 格 may add
        // characters between the text and 完.
        if (html.isEmpty())
            QCOMPARE(shown, QStringLiteral("公告\n") + text + QStringLiteral("\n完"));
    }

    // A page of tables nested past any real page is laid out at most
    // kOutsideTableDepth deep with all its words (the layout's time about
    // doubles with each level: 20 levels held the window for many seconds
    // before its first paint); a page of 3 levels keeps its tables.
    void deepTablesAreLaidOutWithinTheLimit_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("shown");
        QTest::newRow("20 levels") << 20 << kOutsideTableDepth;
        QTest::newRow("control: 3 levels") << 3 << 3;
    }
    void deepTablesAreLaidOutWithinTheLimit()
    {
        QFETCH(int, depth);
        QFETCH(int, shown);
        const QString html = DeepHtml::nestedTables(depth);
        FakeWebApi::Route page;
        page.contentType = "text/html; charset=utf-8";
        page.body = html.toUtf8();
        web.setRoute(QStringLiteral("/deep"), page);

        WebPopWindow pop;
        pop.loadUrl(web.baseUrl() + QStringLiteral("deep"));
        pop.show();
        QTRY_VERIFY(pop.textBrowser()->toPlainText().contains(QStringLiteral("结语")));
        // Painting needs the finished layout, so tables left at their full depth would hold the
        // test here.
        pop.grab();
        QCOMPARE(DeepHtml::tableDepth(*pop.textBrowser()->document()), shown);
        // The same HTML read into a document of the test's own gives the words to expect: the
        // pop-up may give up tables past the limit, but no word inside them.
        InertTextDocument asWritten;
        asWritten.setHtml(html);
        QCOMPARE(DeepHtml::words(*pop.textBrowser()->document()), DeepHtml::words(asWritten));
    }

    // At a UI scale above 1 nothing is looked for on disk either: the page's
    // picture is laid out blank, its "@2x" file never found.
    void pictureIsNotLookedForAtScale2()
    {
        QTemporaryDir dir;
        FakeWebApi::Route page;
        page.contentType = "text/html; charset=utf-8";
        page.body = (QStringLiteral("<p>公告") + DeepHtml::picture(dir.path()) + QStringLiteral("完</p>")).toUtf8();
        web.setRoute(QStringLiteral("/picture"), page);
        WebPopWindow pop;
        pop.loadUrl(web.baseUrl() + QStringLiteral("picture"));
        pop.show();
        QTRY_VERIFY(pop.textBrowser()->toPlainText().contains(QStringLiteral("完")));
        // The scale of 2 is handed to redPixels together with the document; the published UI scale
        // stays as it is. A count of 0 is what a picture left blank gives.
        QCOMPARE(DeepHtml::redPixels(pop.textBrowser()->document(), dir.path(), 2.0), 0);
    }

    // With KELVANE_SCREENSHOT_DIR set, run on a screen (Xvfb): the pop-up
    // with its failure text and with a page, as <width>x<height>-*.png.
    void screenshots()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("KELVANE_SCREENSHOT_DIR not set, or no screen");
        FakeWebApi::Route page;
        page.contentType = "text/html; charset=utf-8";
        page.body = QStringLiteral("<h2>公告</h2><p>停牌公告：浦发银行今日停牌一天。</p>"
                                   "<p>下载地址：<a href=\"https://site.test/post/1\">详情</a></p>"
                                   "<p><img src=\"file:///etc/hostname\" width=\"64\" height=\"32\">图片之后的正文。</p>")
                        .toUtf8();
        web.setRoute(QStringLiteral("/shot"), page);
        QScreen *screen = QGuiApplication::primaryScreen();
        // The size starts the file names, so runs on different screens can share a folder: a
        // 1920x1080 screen gives 1920x1080-failure.png and 1920x1080-page.png.
        const QString size = QStringLiteral("%1x%2").arg(screen->size().width()).arg(screen->size().height());
        // The failure picture needs no broken server: a file address is refused by the pop-up
        // itself, as onlyWebPagesAreFetched checks.
        const QList<QPair<QString, QString>> cases = {{QStringLiteral("failure"), QStringLiteral("file:///etc/hostname")},
                                                      {QStringLiteral("page"), web.baseUrl() + QStringLiteral("shot")}};
        for (const auto &c : cases) {
            // Made anew for each case and gone at the end of its pass, so the second picture does
            // not show the first window.
            WebPopWindow pop;
            pop.setTitleAndButtonText(QStringLiteral("公告"), QStringLiteral("确定"));
            pop.loadUrl(c.second);
            pop.show();
            QVERIFY(QTest::qWaitForWindowExposed(&pop));
            QTRY_VERIFY(!pop.textBrowser()->toPlainText().isEmpty());
            QTest::qWait(200); // painted
            // Window id 0 takes the whole screen, not just the pop-up, so the picture also shows
            // where the window stands. A file that cannot be saved, for example because the folder
            // does not exist, fails the test.
            QVERIFY(screen->grabWindow(0).save(QDir(shots).filePath(size + QLatin1Char('-') + c.first + ".png")));
        }
    }

    void actionButton_data()
    {
        QTest::addColumn<QVariant>("action");
        QTest::addColumn<int>("upgrades");
        QTest::newRow("upgrade") << QVariant(QStringLiteral("upgrade")) << 1;
        QTest::newRow("quit") << QVariant(QStringLiteral("quit")) << 0;
        QTest::newRow("case matters") << QVariant(QStringLiteral("Upgrade")) << 0;
        // An invalid QVariant given to setProperty leaves a button without any dynamic property of
        // that name, the state of a pop-up whose caller set no action.
        QTest::newRow("no action") << QVariant() << 0;
    }
    void actionButton()
    {
        QFETCH(QVariant, action);
        QFETCH(int, upgrades);
        WebPopWindow pop;
        pop.actionButton()->setProperty("action", action);
        pop.loadUrl(web.baseUrl() + QStringLiteral("missing"));
        pop.show();
        // The spy must exist before the click. The click runs its slots before it returns, so the
        // count can be read on the next line without waiting.
        QSignalSpy upgrade(&pop, &WebPopWindow::requestUpgrade);
        pop.actionButton()->click();
        QCOMPARE(upgrade.size(), upgrades);
        // The window goes away in each row, whether or not an upgrade was asked for.
        QVERIFY(!pop.isVisible());
    }

    void sizeFollowsTheScale()
    {
        // Published before the window is made, so that its sizes are worked out with this scale.
        publishUiScale(1.25, 1.0);
        WebPopWindow pop;
        pop.loadUrl(web.baseUrl() + QStringLiteral("missing"));
        // The figures are 600 by 480 and, for the button, 120, each times 1.25. Equal minimum and
        // maximum sizes mean the user cannot resize the window.
        QCOMPARE(pop.minimumSize(), QSize(750, 600));
        QCOMPARE(pop.maximumSize(), QSize(750, 600));
        QCOMPARE(pop.actionButton()->minimumWidth(), 150);
        QVERIFY(pop.isModal());
        // A new window that was given no title shows this one of its own.
        QCOMPARE(WebPopWindow().windowTitle(), QStringLiteral("Velora·Lumora|行情笔记"));
    }
};
KELVANE_TEST(WebPopWindowTest)

#include "tst_webpopwindow.moc"
