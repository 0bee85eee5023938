/*
 * Checks the setters of ChartView: stock, period, visible count, bands, theme and market server.
 * Each test calls a setter and reads the result back from the view, its KChartWidget, its
 * information bar or the market data center. The tests build their own HostedView, so periods and
 * remembered counts start fresh. The market server test has no view: it works on process-wide
 * state and puts the endpoints back itself.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartview.h"
#include "crosshairinfowidget.h"
#include "globals.h"
#include "heldport.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "marketdatacenter.h"
#include "serverendpoints.h"

#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <algorithm>

using ViewFixtures::HostedView;

class TestChartViewSetters : public QObject
{
    Q_OBJECT

private slots:
    // The digits are taken out of the text and filled up with leading zeros to six: sz7 gives 7,
    // then 000007. More than six digits stay as they are, and text without digits is stored
    // unchanged.
    void codesAreNormalised_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("stored");
        QTest::newRow("market prefix") << "SH600000" << "600000";
        QTest::newRow("market suffix") << "600000.SS" << "600000";
        QTest::newRow("three digits padded") << "123" << "000123";
        QTest::newRow("one digit padded") << "sz7" << "000007";
        QTest::newRow("no digits unchanged") << "abc" << "abc";
        QTest::newRow("seven digits kept") << "1234567" << "1234567";
        QTest::newRow("empty") << "" << "";
    }

    void codesAreNormalised()
    {
        QFETCH(QString, code);
        QFETCH(QString, stored);
        HostedView h;
        h.view->setSymbol(code, QStringLiteral("名称"));
        QCOMPARE(h.view->code(), stored);
        QCOMPARE(h.view->name(), QStringLiteral("名称"));
    }

    // setSymbol turns the bars in view into the remembered count, held between a minimum and 420.
    // The minimum is 80 until the page sets another, so 30 bars in view are remembered as 80.
    void symbolRemembersTheBarCount()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        // Every bar in view and a larger count remembered: capped at 420.
        chart->setBars(ViewFixtures::dayBars(500));
        chart->setViewRange(0, 500);
        v->setInitialVisibleCount(600);
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        QCOMPARE(v->rememberedCount(), 420);

        // A few bars in view: never below 80, also before the page set it.
        chart->setBars(ViewFixtures::dayBars(300));
        chart->setViewRange(270, 30);
        QCOMPARE(chart->visibleCount(), 30);
        v->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        QCOMPARE(v->rememberedCount(), 80);
        // With the minimum lowered to 20, the same 30 bars lie inside the range and are remembered
        // as they are.
        v->setMinVisibleCount(20);
        v->setSymbol(QStringLiteral("000002"), QStringLiteral("万科A"));
        QCOMPARE(v->rememberedCount(), 30);
    }

    // An empty chart has no bars in view to measure, so the 150 set before survives the change of
    // stock.
    void symbolWithoutBarsKeepsTheRememberedCount()
    {
        HostedView h;
        h.view->setInitialVisibleCount(150);
        h.view->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        QCOMPARE(h.view->rememberedCount(), 150);
    }

    void symbolClearsTheNoticeAndShowsTheStock()
    {
        HostedView h;
        ChartView *v = h.view;
        v->chartWidget()->setNoticeText(QStringLiteral("请求失败"));
        v->setSymbol(QStringLiteral("SZ000001"), QStringLiteral("平安银行"));
        QVERIFY(v->chartWidget()->currentNoticeText().isEmpty());
        // The information bar shows the stock's extras, an index only the period.
        v->chartWidget()->setBars(ViewFixtures::dayBars(30));
        QVERIFY(v->infoBarWidget()->segments().size() > 1);
        // No new bars are set here: the change of name is enough to reduce the bar to one segment.
        v->setSymbol(QStringLiteral("000300"), QStringLiteral("沪深300"));
        QCOMPARE(v->infoBarWidget()->segments().size(), 1);
    }

    // The name is matched in full, so one extra space already makes it no index. An empty symbol
    // in a row means that the view must not count as an index view.
    void indexNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("上证指数") << "上证指数" << "SH999999";
        QTest::newRow("深圳成指") << "深圳成指" << "SZ399001";
        QTest::newRow("科创50") << "科创50" << "SH000688";
        QTest::newRow("创业板指") << "创业板指" << "SZ399006";
        QTest::newRow("中证500") << "中证500" << "SH399905";
        QTest::newRow("沪深300") << "沪深300" << "SH399300";
        QTest::newRow("中证1000") << "中证1000" << "SH000852";
        QTest::newRow("a stock") << "浦发银行" << "";
        QTest::newRow("near miss") << "沪深 300" << "";
    }

    void indexNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, symbol);
        HostedView h;
        // Whatever the code: the name decides.
        h.view->setSymbol(QStringLiteral("600000"), name);
        QCOMPARE(h.view->isIndexView(), !symbol.isEmpty());
        QCOMPARE(h.view->indexSymbol(), symbol);
    }

    // A new view already stands on the day period, so both calls ask for the current one. They
    // must leave the daily bands alone, which a real change of period hides.
    void samePeriodChangesNothing()
    {
        HostedView h;
        int emitted = 0;
        connect(h.view, &ChartView::periodChanged, h.view, [&emitted] { ++emitted; });
        h.view->setPeriod(PeriodDay);
        h.view->switchPeriod(PeriodDay);
        QCOMPARE(emitted, 0);
        QVERIFY(h.view->chartWidget()->isDailyBandsVisible());
    }

    void periodChangeHidesTheDailyBands()
    {
        HostedView h;
        ChartView *v = h.view;
        QStringList seen;
        // Records each signal as id and enum value. The comparison below pins the order as well as
        // the numbers: M5 is 1 and day is 5.
        connect(v, &ChartView::periodChanged, v,
                [&seen](const QString &id, Period p) { seen.append(id + QLatin1Char(':') + QString::number(p)); });
        v->setPeriod(PeriodM5);
        v->setPeriod(PeriodDay);
        QCOMPARE(seen, QStringList({QStringLiteral("test_main:1"), QStringLiteral("test_main:5")}));
        QCOMPARE(v->periodId(), int(PeriodDay));
        // Hidden until the day bars arrive.
        QVERIFY(!v->chartWidget()->isDailyBandsVisible());
        // The chart learns its period through a property looked up by name, so the string has to
        // stay the same on both sides.
        QCOMPARE(v->chartWidget()->property("xPeriodId").toInt(), int(PeriodDay));
    }

    void intradayBandBetween15And60Minutes()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        // The period before matters: coming from day the band waits for bars, while the step from
        // M15 to M60 shows it with no bars delivered in between. M5 lies outside the range and
        // hides it at once.
        v->setPeriod(PeriodM15);
        QVERIFY(!chart->isIntradayBandVisible()); // shown with the new bars
        v->setPeriod(PeriodM60);
        QVERIFY(chart->isIntradayBandVisible());
        v->setPeriod(PeriodM5);
        QVERIFY(!chart->isIntradayBandVisible());
    }

    // The return value is the count really shown, the remembered one is the count asked for: with
    // 300 bars a request for 1000 returns 300 but keeps 1000. Zero and negative requests return 0
    // and leave the remembered count alone.
    void visibleCount()
    {
        HostedView h;
        ChartView *v = h.view;
        // An empty chart shows nothing but remembers the count.
        QCOMPARE(v->setVisibleCount(120), 0);
        QCOMPARE(v->rememberedCount(), 120);
        QCOMPARE(v->setVisibleCount(0), 0);
        QCOMPARE(v->setVisibleCount(-5), 0);
        QCOMPARE(v->rememberedCount(), 120);

        KChartWidget *chart = v->chartWidget();
        chart->setBars(ViewFixtures::dayBars(300));
        QCOMPARE(v->setVisibleCount(1000), 300);
        QCOMPARE(chart->visibleCount(), 300);
        QCOMPARE(chart->startIndex(), 0);
        QCOMPARE(v->rememberedCount(), 1000);
        QCOMPARE(v->setVisibleCount(50), 50);
        // 300 bars less 50 in view gives 250: the view keeps its right end on the newest bar.
        QCOMPARE(chart->startIndex(), 250);
        QCOMPARE(v->visibleCount(), 50);
        QCOMPARE(v->barCount(), 300);
    }

    void showingLatest()
    {
        HostedView h;
        ChartView *v = h.view;
        QVERIFY(v->isShowingLatest()); // no bars
        KChartWidget *chart = v->chartWidget();
        chart->setBars(ViewFixtures::dayBars(300));
        // 200 + 100 reaches the end of the 300 bars; the 100 + 100 further down stops 100 bars
        // short.
        chart->setViewRange(200, 100);
        QVERIFY(v->isShowingLatest());
        chart->setViewRange(100, 100);
        QVERIFY(!v->isShowingLatest());
        // Replay: the view ends at the replay cursor, with later bars hidden.
        chart->setViewRange(200, 100);
        chart->stepLimit(-3);
        QVERIFY(chart->isLimited());
        // Index of the last bar in view: the visible slots less the blank ones on the right, at
        // least one, counted from the start. With 100 slots, no blanks and start 200 this is 299.
        // The check after it proves that the view does reach the last bar on offer, so the false
        // that follows comes from the limit and not from scrolling.
        const int lastInView = std::max(1, chart->visibleCount() - chart->rightBlankBars()) + chart->startIndex() - 1;
        QVERIFY(lastInView >= chart->barCount() - 1);
        QVERIFY(!v->isShowingLatest());
        chart->clearLimit();
        // Set again so that the answer depends on the removed limit alone, not on where stepping
        // left the view.
        chart->setViewRange(200, 100);
        QVERIFY(v->isShowingLatest());
    }

    void labaLineAndWatermark()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setLabaLineEnabled(true);
        QVERIFY(chart->isBandsEnabled());
        QVERIFY(chart->isDailyBandsVisible());
        v->setPeriod(PeriodM5);
        v->setLabaLineEnabled(false);
        QVERIFY(!chart->isBandsEnabled());
        QVERIFY(!chart->isDailyBandsVisible());

        v->setWatermarkEnabled(false);
        QVERIFY(!chart->isWatermarkEnabled());
        v->setWatermarkEnabled(true);
        QVERIFY(chart->isWatermarkEnabled());
    }

    void realtimeModeIsPublishedOnTheChart()
    {
        HostedView h;
        h.view->setRealtimeRequestMode(true);
        QCOMPARE(h.view->chartWidget()->property("xRealtimeRequestMode"), QVariant(true));
        h.view->setRealtimeRequestMode(false);
        QCOMPARE(h.view->chartWidget()->property("xRealtimeRequestMode"), QVariant(false));
    }

    // The checks look for exact pieces of style sheet text, so other spacing or letter case in a
    // sheet breaks them even if the look is the same. The template strip takes the colour passed
    // in; the splitters use one that goes with the theme.
    void themeReachesEveryPart()
    {
        HostedView h;
        ChartView *v = h.view;
        v->setTheme(2, QColor(QStringLiteral("#151515")));
        QCOMPARE(v->theme(), 2);
        QCOMPARE(v->chartWidget()->currentThemeMode(), 2);
        QVERIFY(v->mainSplitterWidget()->styleSheet().contains(QStringLiteral("background-color: #3a3a3a;")));
        QVERIFY(v->subSplitterWidget()->styleSheet().contains(QStringLiteral("height: 2px;")));
        v->setTheme(1, QColor(QStringLiteral("#ffffff")));
        QVERIFY(v->templateBarWidget()->styleSheet().contains(QStringLiteral("#ffffff")));
        QVERIFY(v->mainSplitterWidget()->styleSheet().contains(QStringLiteral("#dcdcdc")));
    }

    // Compares two renderings instead of searching for pixels at a fixed place. Only the switch
    // changes between the two grabs and the size stays fixed, so a difference comes from the
    // label.
    void showPeriodLabelDrawsTheTopLine()
    {
        HostedView h;
        h.view->resize(400, 300);
        InfoBarWidget *bar = h.view->infoBarWidget();
        bar->resize(400, 20);
        h.view->setShowPeriodLabel(true);
        const QImage with = bar->grab().toImage();
        h.view->setShowPeriodLabel(false);
        const QImage without = bar->grab().toImage();
        QVERIFY(with != without);
    }

    void marketServerReachesTheBroker()
    {
        // The broker dials at once: ports held closed, never the machine's.
        HeldPort given;
        HeldPort configured;
        ChartView::setMarketServer(QStringLiteral("127.0.0.1"), given.port());
        QCOMPARE(MarketDataCenter::instance()->serverPort(), int(given.port()));
        // No usable port: the configured bar port (Server/barport).
        serverEndpoints.barPort = configured.port();
        // An empty host with port 0 takes the fallback, which is why the global is filled in
        // before this call.
        ChartView::setMarketServer(QString(), 0);
        QCOMPARE(MarketDataCenter::instance()->serverPort(), int(configured.port()));
        // The endpoints are global: without this, later tests in the process would see the port of
        // this one.
        serverEndpoints = ServerEndpoints();
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc code included in that same file, after the
// class.
KELVANE_TEST(TestChartViewSetters)
#include "tst_chartviewsetters.moc"
