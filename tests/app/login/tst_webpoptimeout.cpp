/*
 * Serves one small page from a fake web server that hangs, stalls or trickles, and checks what the
 * pop-up shows under a 400 ms time-out. A data row names the reply, and the test turns it into the
 * route /notice before the pop-up loads that address.
 */
#include "testmain.h"

#include "fakewebapi.h"
#include "webpopwindow.h"

#include <QTest>
#include <QTextBrowser>

// The announcement pop-up's page comes from a server that may hang: a reply
// silent for the time-out ends in the failure heading, however long the
// page took before; one that keeps coming shows whole.
class WebPopTimeoutTest : public QObject
{
    Q_OBJECT
    FakeWebApi web;

private slots:
    void initTestCase() { QVERIFY(web.listen()); }

    void aSilentServerIsGivenUp_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("shown");
        QTest::newRow("never answers") << "hang" << false;
        QTest::newRow("stops after its first bytes") << "stall" << false;
        QTest::newRow("control: trickles past the time-out, never silent that long") << "trickle" << true;
    }
    void aSilentServerIsGivenUp()
    {
        QFETCH(QString, reply);
        QFETCH(bool, shown);
        const QByteArray page = QStringLiteral("<h1>公告</h1><p>今日停牌：浦发银行</p><p>完</p>").toUtf8();
        FakeWebApi::Route route;
        route.contentType = "text/html; charset=utf-8";
        route.body = page;
        if (reply == QLatin1String("hang")) {
            route.delayMs = -1;
        } else if (reply == QLatin1String("stall")) {
            route.ending = FakeWebApi::Route::Ending::Stall;
            // Ten bytes are the tag <h1> (4) and 公告 (two characters of 3 bytes in UTF-8), so part
            // of the page has arrived when the server falls silent.
            route.cutAfterBytes = 10;
        } else {
            route.pieces = 6;
            // Six pieces have five gaps, about 750 ms in all: past the 400 ms time-out, though no
            // gap reaches it. A limit on the whole load would fail this row.
            route.pieceGapMs = 150;
        }
        web.setRoute(QStringLiteral("/notice"), route);
        WebPopWindow pop;
        pop.setPageTimeout(400);
        pop.loadUrl(web.baseUrl() + QStringLiteral("notice"));
        if (shown) {
            QTRY_VERIFY_WITH_TIMEOUT(pop.textBrowser()->toPlainText().endsWith(QStringLiteral("完")), 10000);
            QVERIFY(pop.textBrowser()->toPlainText().startsWith(QStringLiteral("公告")));
        } else {
            // The heading must come first, so the start of a stalled page may not stand before it.
            QTRY_VERIFY_WITH_TIMEOUT(pop.textBrowser()->toPlainText().startsWith(QStringLiteral("加载失败")), 10000);
            QVERIFY2(pop.textBrowser()->toPlainText().contains(QStringLiteral("无应答")),
                     qPrintable(pop.textBrowser()->toPlainText()));
        }
    }
};

KELVANE_TEST(WebPopTimeoutTest)
#include "tst_webpoptimeout.moc"
