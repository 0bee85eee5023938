#include "testmain.h"

#include "desktopservices.h"
#include "fakewebapi.h"
#include "globals.h"
#include "webpopwindow.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

class WebPopWindowTest : public QObject
{
    Q_OBJECT
    FakeWebApi web;

private slots:
    void initTestCase() { QVERIFY(web.listen()); }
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
        QCOMPARE(web.requests().last().method, QByteArray("GET"));

        // Links go to the desktop's browser, web addresses only, and the
        // page stays.
        FakeDesktopServices desktop;
        const QString shown = pop.textBrowser()->toPlainText();
        emit pop.textBrowser()->anchorClicked(QUrl(QStringLiteral("https://site.test/post/1")));
        emit pop.textBrowser()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        emit pop.textBrowser()->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl(QStringLiteral("https://site.test/post/1"))});
        QCOMPARE(pop.textBrowser()->toPlainText(), shown);
    }

    void failureShowsTheHeadingAndTheError()
    {
        WebPopWindow pop;
        pop.loadUrl(web.baseUrl() + QStringLiteral("missing"));
        QTRY_VERIFY(pop.textBrowser()->toPlainText().startsWith(QStringLiteral("加载失败")));
        QVERIFY(pop.textBrowser()->toPlainText().contains(QStringLiteral("Not Found"), Qt::CaseInsensitive));
        QCOMPARE(pop.actionButton()->text(), QStringLiteral("关闭"));
    }

    void actionButton_data()
    {
        QTest::addColumn<QVariant>("action");
        QTest::addColumn<int>("upgrades");
        QTest::newRow("upgrade") << QVariant(QStringLiteral("upgrade")) << 1;
        QTest::newRow("quit") << QVariant(QStringLiteral("quit")) << 0;
        QTest::newRow("case matters") << QVariant(QStringLiteral("Upgrade")) << 0;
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
        QSignalSpy upgrade(&pop, &WebPopWindow::requestUpgrade);
        pop.actionButton()->click();
        QCOMPARE(upgrade.size(), upgrades);
        QVERIFY(!pop.isVisible());
    }

    void sizeFollowsTheScale()
    {
        publishUiScale(1.25, 1.0);
        WebPopWindow pop;
        pop.loadUrl(web.baseUrl() + QStringLiteral("missing"));
        QCOMPARE(pop.minimumSize(), QSize(750, 600));
        QCOMPARE(pop.maximumSize(), QSize(750, 600));
        QCOMPARE(pop.actionButton()->minimumWidth(), 150);
        QVERIFY(pop.isModal());
        QCOMPARE(WebPopWindow().windowTitle(), QStringLiteral("Velora·Lumora|行情笔记"));
    }
};
KELVANE_TEST(WebPopWindowTest)

#include "tst_webpopwindow.moc"
