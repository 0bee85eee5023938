#include "testmain.h"

#include "chartview.h"
#include "embeddednavchartpanel.h"
#include "fakebarserver.h"
#include "fakeklinegateway.h"
#include "kchartwidget.h"
#include "marketchartwindow.h"
#include "marketfixture.h"
#include "marketdatacenter.h"
#include "marketpage.h"
#include "serverendpoints.h"

#include <QCheckBox>
#include <QSettings>

#include <memory>

using namespace MarketFixture;

// The stock of the market page's chart panel across the page's roads: the
// code a host was given, in whatever form it came (the index bar's SH999999,
// the digits), is one instrument, and 000001 the index is not 000001 the
// stock.
class MarketPageStockTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeKlineGateway> gw;
    std::unique_ptr<FakeBarServer> bars;
    std::unique_ptr<MarketPage> page;

    EmbeddedNavChartPanel *panel() const { return page->embeddedChartPanel(); }
    ChartView *view() const { return panel()->view(); }
    int getsOf(const QString &market, const QString &code) const
    {
        int n = 0;
        for (const QJsonObject &m : gw->messagesWithOp(QStringLiteral("get")))
            n += m.value(QStringLiteral("market")).toString() == market
                 && m.value(QStringLiteral("code")).toString() == code;
        return n;
    }

private slots:
    void init()
    {
        uiScaleFactor = 1.0;
        wjfRealtimeEnabled = false;
        MarketDataCenter::resetInstance();
        bars = std::make_unique<FakeBarServer>();
        QVERIFY(bars->listen());
        bars->setBars(54, 999999, 4, FakeBarServer::daySeries(QDate(2024, 1, 2), 200));
        bars->setBars(51, 600001, 4, FakeBarServer::daySeries(QDate(2024, 1, 2), 200));
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), bars->port());
        gw = std::make_unique<FakeKlineGateway>();
        QVERIFY(gw->listen());
        tradeSettings->setValue("Server/gateway", "127.0.0.1");
        tradeSettings->setValue("Server/gatewayport", gw->port());
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = gw->port();
        const QVector<QDate> days = FakeKlineGateway::weekdays(QDate(2024, 1, 2), 200);
        gw->setDayHistory(QStringLiteral("sh"), QStringLiteral("999999"), days, 3000);
        gw->setDayHistory(QStringLiteral("sz"), QStringLiteral("000001"), days, 10);
        gw->setDayHistory(QStringLiteral("sh"), QStringLiteral("600001"), days, 20);
        gw->setDayHistory(QStringLiteral("sh"), QStringLiteral("600002"), days, 30);
        install({stock("000001", 1.f, 1, QStringLiteral("平安银行")), stock("600001", 2.f, 2),
                 stock("600002", 3.f, 3)});
        page = std::make_unique<MarketPage>();
        page->resize(1200, 700);
        page->show();
        QTRY_VERIFY(!panel()->currentCode().isEmpty()); // the first load
    }
    void cleanup()
    {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gw.reset();
        MarketDataCenter::resetInstance();
        bars.reset();
        replaceStockTable({}, 0);
        tradeSettings->remove(QStringLiteral("Server"));
        for (const char *key : {"Market/embedded_nav", "chat"})
            chartSettings->remove(QLatin1String(key));
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
    }

    // Back from the concept page the panel shows what the page last gave it,
    // whichever form of the code that was, as it left it: the gateway is
    // asked again, the bar server's bars are not thrown away and asked again,
    // and the user's place stays.
    void returnKeepsThePlace_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("market");
        QTest::addColumn<QString>("gatewayCode");
        QTest::newRow("the index bar's SH999999") << "SH999999" << "上证指数" << "指数" << "999999";
        QTest::newRow("SH000001, the composite's other code") << "SH000001" << "上证指数" << "指数" << "999999";
        QTest::newRow("999999") << "999999" << "上证指数" << "指数" << "999999";
        QTest::newRow("a stock") << "600001" << "" << "" << "600001";
    }
    void returnKeepsThePlace()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, market);
        QFETCH(QString, gatewayCode);
        page->showStock(code, name, market);
        QTRY_COMPARE(view()->barCount(), 200);
        const int gets = getsOf(QStringLiteral("sh"), gatewayCode);
        const int barRequests = bars->requests().size();
        view()->chartWidget()->setViewState(20, 100, 0);
        QCOMPARE(view()->chartWidget()->startIndex(), 20);

        page->showLeftPage(1);
        page->showLeftPage(0);
        // Asked again on its return, and the answer merged where the user is.
        QTRY_COMPARE(getsOf(QStringLiteral("sh"), gatewayCode), gets + 1);
        QTest::qWait(300);
        QCOMPARE(bars->requests().size(), barRequests);
        QCOMPARE(view()->chartWidget()->startIndex(), 20);
        QCOMPARE(view()->barCount(), 200);
    }

    // 000001 given to the 多周期 window is 平安银行: back on the chart page
    // the panel, showing 上证指数 by its other code, shows the stock too.
    void theStockWithTheIndexDigitsReachesThePanel()
    {
        page->showStock(QStringLiteral("SH000001"), QStringLiteral("上证指数"), QStringLiteral("指数"));
        QVERIFY(view()->isIndexView());
        QCOMPARE(panel()->currentCode(), QStringLiteral("000001"));
        page->showLeftPage(1);
        page->multiPeriodBox->setChecked(true);
        page->showStockInChart(QStringLiteral("000001"), QString(), QString());
        QCOMPARE(page->chartWindow()->currentName(), QStringLiteral("平安银行"));
        page->multiPeriodBox->setChecked(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        page->showLeftPage(0);
        QCOMPARE(panel()->currentCode(), QStringLiteral("000001"));
        QVERIFY(!view()->isIndexView());
        QCOMPARE(panel()->currentName(), QStringLiteral("平安银行"));
        QTRY_VERIFY(getsOf(QStringLiteral("sz"), QStringLiteral("000001")) > 0);
    }

    // A stock chosen with the key wizard over the panel is what the panel
    // shows after a visit to the concept page, not the row clicked before.
    void theWizardsChoiceStaysAfterTheConceptPage()
    {
        page->showStock(QStringLiteral("600001"), QString(), QString());
        page->onEmbeddedChartKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600002"), QStringLiteral("股600002"),
                                             QStringLiteral("上证A股"));
        QCOMPARE(panel()->currentCode(), QStringLiteral("600002"));
        page->showLeftPage(1);
        page->showLeftPage(0);
        QCOMPARE(panel()->currentCode(), QStringLiteral("600002"));
        // A period command of the wizard is no stock: the choice stands.
        page->onEmbeddedChartKeyWizardSearch(QStringLiteral("周线图"), QString(), QString(), QString());
        page->showLeftPage(1);
        page->showLeftPage(0);
        QCOMPARE(panel()->currentCode(), QStringLiteral("600002"));
    }

    // Insert takes the page's stock: the chart the user types over, the
    // panel in the main window, the 多周期 window's focused view in it.
    void currentStockIsTheOneOfTheActiveWindow()
    {
        page->showStock(QStringLiteral("600001"), QString(), QString());
        page->multiPeriodBox->setChecked(true);
        MarketChartWindow *window = page->chartWindow();
        QVERIFY(window && window->isVisible());
        window->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600002"), QString(), QString());
        QCOMPARE(window->currentCode(), QStringLiteral("600002"));

        showWindow(page.get());
        QCOMPARE(page->currentCode(), QStringLiteral("600001"));
        QCOMPARE(page->currentName(), QStringLiteral("股600001"));
        showWindow(window);
        QCOMPARE(page->currentCode(), QStringLiteral("600002"));
        QCOMPARE(page->currentName(), QStringLiteral("股600002"));
        // Over the concept page the window shows the chart there is.
        showWindow(page.get());
        page->showLeftPage(1);
        QCOMPARE(page->currentCode(), QStringLiteral("600002"));
    }
};

KELVANE_TEST(MarketPageStockTest)

#include "tst_marketpagestock.moc"
