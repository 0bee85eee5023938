/*
 * Checks the navigation page while window 2 is the chart: first stock, saved state, tool bar, key
 * wizard, header figures and live bars. makeChartPage stores the chart switch and builds the page,
 * which reads its stock, period and bar count from chartSettings, so tests fill those first.
 * Requests and bars run over real local sockets to a fake gateway, so tests wait for messages or
 * bars before they go on. Header labels are addressed by position: code, name, price, change and
 * percent, from 0 to 4.
 */
#include "bonusweek.h"
#include "chartview.h"
#include "clock.h"
#include "custompage.h"
#include "fakebarserver.h"
#include "debugcapture.h"
#include "fakeklinegateway.h"
#include "kchartwidget.h"
#include "fakelinkpeer.h"
#include "globals.h"
#include "marketdatacenter.h"
#include "navtesthelpers.h"
#include "serverendpoints.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "tcpclientsocket.h"
#include "testmain.h"

#include <QAction>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QToolBar>
#include <QDateTime>
#include <QFileInfo>
#include <QReadLocker>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWriteLocker>

#include <memory>

// Builds its surroundings itself instead of using NavPageRig, because the tests need the gateway
// object to set history, read requests and push bars.
class TestNavChart : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeBrowsers> browsers;
    std::unique_ptr<FakeKlineGateway> gateway;
    // The chart's own bar server: it knows no stock, so the header shows only
    // what the gateway sends, whatever else listens on this machine.
    std::unique_ptr<FakeBarServer> barServer;

    // Returns a built page with the chart on, or null when the window was not exposed in time. The
    // switch is stored first because rebuildPlugins decides by it whether window 2 becomes the
    // chart. Anything in chartSettings or in the stock table that the chart should start with must
    // be set before this call.
    std::unique_ptr<CustomPage> makeChartPage()
    {
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), true);
        auto page = std::make_unique<CustomPage>();
        page->resize(1200, 700);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            return nullptr;
        page->rebuildPlugins();
        return page;
    }

    // The index table is keyed with the market in front, SH999999, while the page and its view
    // name the same index 999999. The name is copied out under the read lock; a key that is not in
    // the table throws.
    static QString indexName(const QString &code)
    {
        QReadLocker lock(&stockTableLock);
        return indexMap.at(code).name;
    }

private slots:
    void init()
    {
        installNavStockTable();
        browsers = std::make_unique<FakeBrowsers>();
        // Done at both ends of a test, here before any page exists, so that no test works on what
        // the one before left in the shared instance.
        MarketDataCenter::resetInstance();
        barServer = std::make_unique<FakeBarServer>();
        // Both servers listen before their ports are read, as the port is known only then.
        QVERIFY(barServer->listen());
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), barServer->port());
        gateway = std::make_unique<FakeKlineGateway>();
        QVERIFY(gateway->listen());
        marketServerHost = QStringLiteral("ws://127.0.0.1/gw");
        serverEndpoints.gatewayPort = gateway->port();
        wjfRealtimeEnabled = false;
        web2ChartEnabled = false;
        skinIndex = 1;
        applySkinColors(1);
        // Empty settings are the starting point of each test; the chart switch and the saved stock
        // are stored afterwards.
        tradeSettings->clear();
        chartSettings->clear();
    }

    void cleanup()
    {
        // The page was a local of the test and is gone by now. The servers close before the
        // endpoints are set back, so the next init starts from default values.
        browsers.reset();
        gateway.reset();
        MarketDataCenter::resetInstance();
        barServer.reset();
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
        web2ChartEnabled = false;
    }

    void firstStartShowsTheShanghaiIndex()
    {
        auto page = makeChartPage();
        QVERIFY(page);
        QVERIFY(page->chartView());
        QCOMPARE(page->chartView()->viewId(), QStringLiteral("nav_main"));
        // Nothing is saved after init, so this is the chart's own default and not a restored
        // stock.
        QCOMPARE(page->currentCode(), QStringLiteral("999999"));
        QCOMPARE(page->currentName(), indexName(QStringLiteral("SH999999")));
        QVERIFY(page->toolBar()->isVisible());
        // The feed asks the gateway for the chart's bars.
        QVERIFY(gateway->waitForClients(1, 10000));
        QTRY_VERIFY_WITH_TIMEOUT(!gateway->messagesWithOp(QStringLiteral("get")).isEmpty(), 10000);
    }

    // With 图表 switched off the page shows web pages only: it names no
    // stock (Insert then adds none and reaches the focused widget), not the
    // one the hidden chart kept.
    void noStockWithTheChartOff_data()
    {
        QTest::addColumn<bool>("chartOn");
        QTest::newRow("chart switched off") << false;
        QTest::newRow("control: chart on") << true;
    }
    void noStockWithTheChartOff()
    {
        QFETCH(bool, chartOn);
        auto page = makeChartPage();
        QVERIFY(page);
        // Checked before the switch, so the empty code below can come only from what follows. The
        // control row makes the same reload and shows that a reload by itself does not drop the
        // stock.
        QCOMPARE(page->currentCode(), QStringLiteral("999999"));
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), chartOn);
        page->reloadPlugins();
        QCOMPARE(page->currentCode(), chartOn ? QStringLiteral("999999") : QString());
        QCOMPARE(page->currentName().isEmpty(), !chartOn);
    }

    void toolBarOrderEndsWithDetach()
    {
        auto page = makeChartPage();
        QVERIFY(page);
        QStringList order;
        // Gives each entry one word: a bar for a separator, otherwise its text, otherwise its tool
        // tip, and an underscore for an entry that has neither.
        for (QAction *action : page->toolBar()->actions())
            order << (action->isSeparator() ? QStringLiteral("|")
                      : !action->text().isEmpty() ? action->text()
                      : action->toolTip().isEmpty() ? QStringLiteral("_") : action->toolTip());
        // Sixteen fixed entries: ten periods, the separator and five tools.
        QCOMPARE(order.mid(0, 16), (QStringList{"M1", "M5", "M15", "M30", "M60", "日", "周", "月", "季", "年", "|",
                                                "自选", "绘图", "缠论", "Tarrow线", "股道线"}));
        // The unnamed entry stands directly before the detach action, and nothing may follow that
        // one.
        QCOMPARE(order.mid(order.size() - 2), (QStringList{"_", "独立窗口"}));
        QCOMPARE(order.size(), 16 + 4 + 2);  // the four default common tools between
        QSignalSpy detach(page.get(), &CustomPage::detachWindowRequested);
        page->toolBar()->actions().last()->trigger();
        QCOMPARE(detach.size(), 1);
        // Hiding keeps the action in the list, so it is still the last one and its visibility can
        // be asked.
        page->setDetachActionVisible(false);
        QVERIFY(!page->toolBar()->actions().last()->isVisible());
    }

    // The detach icon is the page's own resource: it shows without any other
    // page built first (this test program has none).
    void detachIconIsDrawn()
    {
        // Must exist before the page is built, since a message about a missing icon file would be
        // logged while the page loads it.
        DebugCapture log;
        auto page = makeChartPage();
        QVERIFY(page);
        const QImage icon = page->toolBar()->actions().last()->icon().pixmap(16, 16).toImage();
        // One pixel that is not fully transparent is enough. If the icon could not be loaded the
        // image is empty, the loops don't run and the check fails.
        bool inked = false;
        for (int y = 0; y < icon.height() && !inked; ++y)
            for (int x = 0; x < icon.width() && !inked; ++x)
                inked = qAlpha(icon.pixel(x, y)) > 0;
        QVERIFY(inked);
        QVERIFY(!log.contains(QStringLiteral("external-link.svg")));
    }

    void wizardIndexGoesToTheChartAndTheLocalLink()
    {
        // A stock other than the default is saved first; starting from 999999, the change made by
        // the wizard could not be seen.
        chartSettings->setValue(QStringLiteral("Custom/nav_main_code"), QStringLiteral("600000"));
        chartSettings->setValue(QStringLiteral("Custom/nav_main_name"), QStringLiteral("浦发银行"));
        auto page = makeChartPage();
        QVERIFY(page);
        QCOMPARE(page->currentCode(), QStringLiteral("600000"));

        FakeLinkPeer peer;
        QVERIFY(peer.listen());
        TcpClientSocket link;
        // The spy is set before connectTo so that the signal can't be missed, and the test goes on
        // only once the link is up, as the text sent later needs an open connection.
        QSignalSpy up(&link, &TcpClientSocket::connected);
        link.connectTo(QStringLiteral("127.0.0.1"), peer.port());
        QVERIFY(up.wait(10000));
        connect(page.get(), &CustomPage::telltdx, &link, &TcpClientSocket::sendText);

        page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("999999"), QStringLiteral("上证指数"),
                                QStringLiteral("上海指数"));
        QCOMPARE(page->currentCode(), QStringLiteral("999999"));
        // The name passed in is not used; the page shows the one from the index table.
        QCOMPARE(page->currentName(), indexName(QStringLiteral("SH999999")));
        QCOMPARE(chartSettings->value(QStringLiteral("Custom/nav_main_code")).toString(), QStringLiteral("999999"));
        // The peer collects all text it gets, so equality also shows that the code was sent once
        // and without its market prefix.
        QTRY_COMPARE_WITH_TIMEOUT(peer.receivedText(), QStringLiteral("999999"), 10000);
    }

    void savedPeriodAndVisibleCount_data()
    {
        // The saved values are variants because the settings may hold text where a number belongs,
        // as in the row with abc.
        QTest::addColumn<QVariant>("period");
        QTest::addColumn<int>("shownPeriod");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<int>("restoredCount");
        // The count is held between two limits: 50 is raised to 80 and 1000 is lowered to 420.
        // Zero and text that is no number give 420 too, and 200 lies between and stays.
        QTest::newRow("year, 50 bars") << QVariant(9) << 9 << QVariant(50) << 80;
        // Period 12 is unknown and gives the daily view, 5. Period 0 is a real one, the minute
        // view, so it must not be mistaken for a missing value.
        QTest::newRow("12 ignored, 0 bars") << QVariant(12) << 5 << QVariant(0) << 420;
        QTest::newRow("minute, not a number") << QVariant(0) << 0 << QVariant(QStringLiteral("abc")) << 420;
        QTest::newRow("month, 1000 bars") << QVariant(7) << 7 << QVariant(1000) << 420;
        QTest::newRow("day, 200 bars") << QVariant(5) << 5 << QVariant(200) << 200;
    }

    void savedPeriodAndVisibleCount()
    {
        QFETCH(QVariant, period);
        QFETCH(int, shownPeriod);
        QFETCH(QVariant, count);
        QFETCH(int, restoredCount);
        chartSettings->setValue(QStringLiteral("Custom/nav_main_periodId"), period);
        chartSettings->setValue(QStringLiteral("Custom/nav_main_visibleCount"), count);
        auto page = makeChartPage();
        QVERIFY(page);
        QCOMPARE(page->chartView()->periodId(), shownPeriod);
        QCOMPARE(page->chartView()->rememberedCount(), restoredCount);
        // The button in the tool bar has to follow the restored period and not only the chart.
        QVERIFY(page->periodAction(shownPeriod)->isChecked());
    }

    void wizardCommands()
    {
        auto page = makeChartPage();
        QVERIFY(page);
        page->onKeyWizardSearch(QStringLiteral("1分钟"), QString(), QString(), QString());
        QCOMPARE(page->chartView()->periodId(), 0);
        // The period is stored as soon as it changes, without waiting for saveNavState. The row
        // for a missing key would read as 0 as well, so the checks on the chart and the button
        // carry the rest.
        QCOMPARE(chartSettings->value(QStringLiteral("Custom/nav_main_periodId")).toInt(), 0);
        QVERIFY(page->periodAction(0)->isChecked());
        page->onKeyWizardSearch(QStringLiteral("周线图"), QString(), QString(), QString());
        QCOMPARE(page->chartView()->periodId(), 6);
        page->onKeyWizardSearch(QStringLiteral("不存在"), QString(), QString(), QString());
        // An unknown command leaves the weekly view, 6, as it was.
        QCOMPARE(page->chartView()->periodId(), 6);

        // With the chart off commands do nothing; a stock still goes to 通达信.
        tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
        page->reloadPlugins();
        QSignalSpy tdx(page.get(), &CustomPage::telltdx);
        page->onKeyWizardSearch(QStringLiteral("日线图"), QString(), QString(), QString());
        // The chart object lives on while hidden, so its period can still be read: the daily
        // command would have made it 5.
        QCOMPARE(page->chartView()->periodId(), 6);
        page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("600519"), QStringLiteral("贵州茅台"), QStringLiteral("上海A股"));
        // The spy was made after the switch, so the single signal comes from the stock and not
        // from the command before it.
        QCOMPARE(tdx.size(), 1);
        // The hidden chart keeps its stock; the page shows none.
        QCOMPARE(page->chartView()->code(), QStringLiteral("999999"));
        QVERIFY(page->currentCode().isEmpty());
    }

    void sameStockOnlyRefreshesTheHeader()
    {
        // The first request is answered; the header shows the answer's last
        // close before the test goes on, so no late answer can overwrite it.
        gateway->setDayHistory(QStringLiteral("sh"), QStringLiteral("600000"),
                               FakeKlineGateway::weekdays(QDate(2024, 1, 2), 3), 30.00);
        auto page = makeChartPage();
        QVERIFY(page);
        page->setStock(QStringLiteral("600000"), QString(), QString());
        QCOMPARE(page->currentName(), QStringLiteral("浦发银行"));
        QTRY_COMPARE_WITH_TIMEOUT(page->headerLabels().at(2)->text(), QStringLiteral("30.02"), 10000);
        gateway->clearMessages();
        // Emitted by hand in place of a daily quote, to give the header a third price, different
        // from both the table's and the gateway's.
        emit page->chartView()->latestDailyChanged(QStringLiteral("nav_main"), QStringLiteral("600000"),
                                                   QStringLiteral("浦发银行"), 12.0, 0, 0);
        QCOMPARE(page->headerLabels().at(2)->text(), QStringLiteral("12.00"));
        // A name passed along is replaced by the stock list's.
        page->setStock(QStringLiteral("600000"), QStringLiteral("别名"), QString());
        // The latest close is dropped until the next daily quote.
        QCOMPARE(page->headerLabels().at(2)->text(), QStringLiteral("11.55"));
        // No request for the same stock: the minute view's request, sent
        // after it on the same link, is the first the gateway gets.
        page->onKeyWizardSearch(QStringLiteral("1分钟"), QString(), QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!gateway->messagesWithOp(QStringLiteral("get")).isEmpty(), 10000);
        // Requests on one link arrive in order. Had setStock asked again, a daily request would
        // stand before this one, so looking at the first message replaces waiting for something
        // that should not come.
        QCOMPARE(gateway->messagesWithOp(QStringLiteral("get")).first().value(QLatin1String("period")).toString(),
                 QStringLiteral("1m"));
    }

    // The status bar's 上证 passes SH999999; the view keeps 999999. Shown
    // again, or the page visited again, the chart that shows it is not set
    // anew (back to the latest bars, another history request).
    void anIndexByItsMarketCodeIsNotSetAgain()
    {
        gateway->setDayHistory(QStringLiteral("sh"), QStringLiteral("999999"),
                               FakeKlineGateway::weekdays(QDate(2024, 1, 2), 3), 3000.00);
        auto page = makeChartPage();
        QVERIFY(page);
        QCOMPARE(page->currentCode(), QStringLiteral("999999"));
        // The first history request must be answered before the messages are cleared, or it could
        // arrive afterwards and be taken for a second one.
        QTRY_VERIFY_WITH_TIMEOUT(page->chartView()->barCount() > 0, 10000);
        gateway->clearMessages();
        // Two ways that could set the stock again: the same index under its market code, and a
        // reload as on a new visit.
        page->showStock(QStringLiteral("SH999999"), QStringLiteral("上证指数"), QStringLiteral("指数"));
        page->reloadPlugins();
        QCOMPARE(page->currentCode(), QStringLiteral("999999"));
        QCOMPARE(page->currentName(), indexName(QStringLiteral("SH999999")));
        // The minute view's request is the first the gateway gets.
        page->onKeyWizardSearch(QStringLiteral("1分钟"), QString(), QString(), QString());
        QTRY_VERIFY_WITH_TIMEOUT(!gateway->messagesWithOp(QStringLiteral("get")).isEmpty(), 10000);
        QCOMPARE(gateway->messagesWithOp(QStringLiteral("get")).first().value(QLatin1String("period")).toString(),
                 QStringLiteral("1m"));
    }

    void unknownCodeKeepsTheName()
    {
        auto page = makeChartPage();
        QVERIFY(page);
        // The code is not in the stock table, so there is no name to replace the one passed in.
        // Without a name the code itself stands in for it.
        page->setStock(QStringLiteral("123456"), QStringLiteral("某某"), QString());
        QCOMPARE(page->currentName(), QStringLiteral("某某"));
        page->setStock(QStringLiteral("654321"), QString(), QString());
        QCOMPARE(page->currentName(), QStringLiteral("654321"));
        const QList<QLabel *> labels = page->headerLabels();
        QCOMPARE(labels.at(0)->text(), QStringLiteral("654321"));
        // With no table entry and no bars there is no price, and the header shows dashes instead
        // of a zero.
        QCOMPARE(labels.at(2)->text(), QStringLiteral("--"));
    }

    void headerFigures_data()
    {
        QTest::addColumn<float>("price");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("colour");  // "fall", "neutral" or a name
        // The previous close is 11.43 in the stock table: 11.55 - 11.43 is 0.12, and 0.12 / 11.43
        // is 1.05%. An unchanged price gets no sign.
        QTest::newRow("rise") << 11.55f << "+0.12" << "(+1.05%)" << "#f23645";
        QTest::newRow("fall") << 11.31f << "-0.12" << "(-1.05%)" << "fall";
        QTest::newRow("unchanged") << 11.43f << "0.00" << "(0.00%)" << "neutral";
    }

    void headerFigures()
    {
        QFETCH(float, price);
        QFETCH(QString, change);
        QFETCH(QString, percent);
        QFETCH(QString, colour);
        {
            // The braces release the write lock before the page is made; held any longer it would
            // block a reader of the table in this same thread.
            QWriteLocker lock(&stockTableLock);
            stockMap.at(QStringLiteral("600000")).currentPrice = price;
        }
        auto page = makeChartPage();
        QVERIFY(page);
        page->setStock(QStringLiteral("600000"), QString(), QString());
        const QList<QLabel *> labels = page->headerLabels();
        QCOMPARE(labels.at(0)->text(), QStringLiteral("600000"));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("浦发银行"));
        QCOMPARE(labels.at(3)->text(), change);
        QCOMPARE(labels.at(4)->text(), percent);
        // The fall and neutral colours are looked up in the current skin when the test runs, while
        // the colour of a rise is written out in its row.
        const QString name = colour == QLatin1String("fall")      ? skinColorTable.fallColor.name()
                             : colour == QLatin1String("neutral") ? skinColorTable.neutralTextColor.name()
                                                                  : colour;
        // Price, change and percent share one colour. Only the start of the style is compared, so
        // that the rest of it may vary.
        for (int i = 2; i < 5; ++i)
            QVERIFY2(labels.at(i)->styleSheet().startsWith(QStringLiteral("color: %1; ").arg(name)),
                     qPrintable(labels.at(i)->styleSheet()));
    }

    // Under 后复权 the view reports its adjusted close (21.00 for 600000 at
    // 10.50 from 10.00 after 10-for-10 bonus shares on Wednesday) and that
    // close's own change: the header sets the price the stock traded at
    // against the previous close.
    void anAdjustedCloseIsNotTheHeadersPrice_data()
    {
        QTest::addColumn<int>("adjust");
        QTest::newRow("后复权") << int(AdjustBackward);
        QTest::newRow("control: 前复权") << int(AdjustForward);
        QTest::newRow("control: 不复权") << int(AdjustNone);
    }
    void anAdjustedCloseIsNotTheHeadersPrice()
    {
        QFETCH(int, adjust);
        QString db = TestSupport::programDir() + QStringLiteral("/data/nvtinfo.sq");
        // The database may be left from an earlier row in the same folder, so it is created only
        // once and its events are replaced on each run.
        if (!QFileInfo::exists(db))
            db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("delete from XDXR_DATA")));
        QVERIFY(StockDbFixture::exec(db, BonusWeek::eventSql()));
        // The week of the bars becomes the current one, with Friday 10:00 as the present moment,
        // so the result does not depend on the day of the run.
        Clock::pin(QDateTime(BonusWeek::friday, QTime(10, 0)));
        {
            QWriteLocker lock(&stockTableLock);
            Stock &s = stockMap.at(QStringLiteral("600000"));
            s.preclose = 10.f;
            s.currentPrice = 10.5f;
        }
        auto page = makeChartPage();
        QVERIFY(page);
        page->setStock(QStringLiteral("600000"), QString(), QString());
        ChartView *view = page->chartView();
        view->setRealtimeRequestMode(false);
        // The bars are handed to the view directly, and the adjustment is chosen afterwards so
        // that it works on bars already there.
        view->setHistoryBars(BonusWeek::bars());
        view->chartWidget()->setAdjustType(adjust);
        const QList<QLabel *> labels = page->headerLabels();
        // The texts are kept and compared last. A failing QCOMPARE leaves the function at once and
        // would skip the two steps that remove the events and release the clock, which later tests
        // depend on.
        const QString shown = QStringList{labels.at(2)->text(), labels.at(3)->text(), labels.at(4)->text()}.join(' ');
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("delete from XDXR_DATA")));
        Clock::pin(QDateTime());
        // The same text for all three rows: 10.50 - 10.00 is 0.50, or 5%. Set against the adjusted
        // close of 21.00, the change would be 11.00.
        QCOMPARE(shown, QStringLiteral("10.50 +0.50 (+5.00%)"));
    }

    void indexHeaderAndQuitSave()
    {
        auto page = makeChartPage();
        QVERIFY(page);
        page->setStock(QStringLiteral("999999"), QStringLiteral("上证指数"), QStringLiteral("上海指数"));
        // The header shows an index with its market in front, although currentCode gives it
        // without.
        QCOMPARE(page->headerLabels().at(0)->text(), QStringLiteral("SH999999"));
        // A name that is only the code is saved as the stock list's name.
        page->chartView()->setSymbol(QStringLiteral("600519"), QStringLiteral("600519"));
        page->saveNavState();
        QCOMPARE(chartSettings->value(QStringLiteral("Custom/nav_main_code")).toString(), QStringLiteral("600519"));
        QCOMPARE(chartSettings->value(QStringLiteral("Custom/nav_main_name")).toString(), QStringLiteral("贵州茅台"));
        // 5 is the daily view the chart starts with; no test step chose it, yet it is saved with
        // the stock.
        QCOMPARE(chartSettings->value(QStringLiteral("Custom/nav_main_periodId")).toInt(), 5);
    }

    void codesFromPagesSetTheChart()
    {
        auto page = makeChartPage();
        QVERIFY(page);
        QSignalSpy tdx(page.get(), &CustomPage::telltdx);
        QSignalSpy keys(page.get(), &CustomPage::navKeyInput);
        auto *w1 = static_cast<FakeBrowserBackend *>(page->pluginWindow(0)->backend());
        // With the chart on, a code found in a web page does two things: it sets the chart's stock
        // and still goes out once as telltdx.
        w1->pageNavigates(QStringLiteral("https://q.cn/stock_600519.html"));
        QCOMPARE(page->currentCode(), QStringLiteral("600519"));
        QCOMPARE(page->currentName(), QStringLiteral("贵州茅台"));
        QCOMPARE(tdx.size(), 1);
        // The page reports a key the user pressed in it (one the page posts
        // on its own is not taken).
        QTest::keyClick(w1->widget(), Qt::Key_3);
        w1->pagePosts(QStringLiteral(R"({"type":"KEY_INPUT","payload":{"text":"3"}})"));
        QCOMPARE(keys.size(), 1);
        QCOMPARE(keys.at(0).at(0).toString(), QStringLiteral("3"));
    }

    // The chart switched off and on again, the page reloaded: it asks for
    // its stock's bars again and live bars reach it, as on a chart that was
    // on since the page was built.
    void aChartSwitchedOnAgainIsFedAgain_data()
    {
        QTest::addColumn<bool>("switchedOff");
        QTest::newRow("switched off and on, the page reloaded") << true;
        QTest::newRow("control: on since the page was built") << false;
    }
    void aChartSwitchedOnAgainIsFedAgain()
    {
        QFETCH(bool, switchedOff);
        gateway->setDayHistory(QStringLiteral("sh"), QStringLiteral("600000"),
                               FakeKlineGateway::weekdays(QDate(2024, 1, 2), 3), 30.00);
        auto page = makeChartPage();
        QVERIFY(page);
        page->setStock(QStringLiteral("600000"), QString(), QString());
        // The history of 2 to 4 January 2024 has to be in place first, so that the bar pushed
        // later can be recognised as the fourth.
        QTRY_COMPARE_WITH_TIMEOUT(page->chartView()->barCount(), 3, 10000);
        if (switchedOff) {
            tradeSettings->setValue(QStringLiteral("Custom/web2chart"), false);
            page->reloadPlugins();
            QVERIFY(!web2ChartEnabled);
            tradeSettings->setValue(QStringLiteral("Custom/web2chart"), true);
            // Cleared between switching off and on, so the requests found below, the subscription
            // included, were made after the chart came back.
            gateway->clearMessages();
            page->reloadPlugins();
            QVERIFY(web2ChartEnabled);
            QTRY_VERIFY_WITH_TIMEOUT(!gateway->messagesWithOp(QStringLiteral("get")).isEmpty(), 10000);
        }
        // A bar is pushed only after the subscription has arrived; sent earlier, it would have no
        // subscriber to go to.
        QTRY_VERIFY_WITH_TIMEOUT(!gateway->messagesWithOp(QStringLiteral("sub")).isEmpty(), 10000);
        // Dated 5 January, the weekday after the last bar of the history, so it is appended as a
        // new bar instead of changing the last one.
        gateway->pushBar(FakeKlineGateway::bar(QStringLiteral("sh"), QStringLiteral("600000"), QStringLiteral("1d"),
                                               QDateTime(QDate(2024, 1, 5), QTime(0, 0)).toMSecsSinceEpoch(), 30.03,
                                               31, 30, 30.9, 5000, 40000));
        QTRY_COMPARE_WITH_TIMEOUT(page->chartView()->barCount(), 4, 10000);
        QCOMPARE(page->chartView()->chartWidget()->shownBarList().last().close, 30.9f);
    }
};

// As Q_OBJECT stands in a source file here, the moc output is compiled by including it at the end.
KELVANE_TEST(TestNavChart)
#include "tst_navchart.moc"
