/*
 * Feeds an embedded chart panel by hand: the test itself emits realStockData's history and quote
 * signals and reads the outcome from the panel's chart view. init sets the globals, the pinned
 * clocks and the channel before it builds the panel, because the panel loads a first stock on its
 * own; cleanup destroys the window before it stops the channel and resets the globals. The checks
 * follow each emit directly, so they rely on the slots running within the emit.
 */
#include "testmain.h"

#include "chartpagefeed.h"
#include "chartview.h"
#include "clock.h"
#include "daybars.h"
#include "embeddednavchartpanel.h"
#include "globals.h"
#include "heldport.h"
#include "kchartwidget.h"
#include "realstockdata.h"
#include "serverendpoints.h"
#include "wjfchannelfixture.h"

#include <QDateTime>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// A live quote never moves a chart the user stepped back: the market
// page's embedded chart on the 网际风 channel (the stand-in library as
// Stock.dll), 前一日 twice over 54 day bars ending 2024-03-15, then one
// quote of 10:00. The quote reaches the newest bar; the chart stays on
// 2024-03-13. The control takes no step: the quote's bar is shown.
class LiveQuoteStepTest : public QObject
{
    Q_OBJECT

    WjfChannelFixture channel;
    HeldPort closedGateway;
    std::unique_ptr<QWidget> window;
    // Owned by window through Qt's parent chain, so it dangles after cleanup until the next init
    // sets it.
    EmbeddedNavChartPanel *panel = nullptr;
    static constexpr qint64 m0 = 5000000;

private slots:
    void init()
    {
        wjfRealtimeEnabled = true;
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = closedGateway.port();
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        Clock::pinMonotonic(m0);
        QVERIFY(channel.start());
        // Removed before the panel is built with the same key, so no setting kept from an earlier
        // case shapes the chart.
        chartSettings->remove(QStringLiteral("Market/embedded_nav"));
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        auto *layout = new QVBoxLayout(window.get());
        panel = new EmbeddedNavChartPanel(QStringLiteral("Market/embedded_nav"), window.get());
        layout->addWidget(panel);
        QTRY_VERIFY(!panel->currentCode().isEmpty()); // the first load ran
    }
    void cleanup()
    {
        window.reset();
        channel.stop();
        wjfRealtimeEnabled = false;
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
    }

    void aQuoteKeepsTheStepBack_data()
    {
        QTest::addColumn<int>("stepsBack");
        QTest::addColumn<QString>("shownEnd");
        QTest::addColumn<int>("shown");
        // 54 bars less two steps leaves 52, and two trading days before Friday 2024-03-15 is
        // 2024-03-13.
        QTest::newRow("前一日 twice") << 2 << "2024-03-13" << 52;
        QTest::newRow("no step") << 0 << "2024-03-15" << 54;
    }
    void aQuoteKeepsTheStepBack()
    {
        QFETCH(int, stepsBack);
        QFETCH(QString, shownEnd);
        QFETCH(int, shown);
        panel->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        // The feed must be waiting for this symbol and period; the history emitted below carries
        // the same two.
        QCOMPARE(panel->feed()->wjfPendingKey(), QStringLiteral("SH600000|1d"));
        const KLineList days = TestSupport::risingDayBars(54);
        QCOMPARE(days.last().date, QStringLiteral("2024-03-15"));
        emit realStockData->chartHistoryReady(QStringLiteral("SH600000"), QStringLiteral("1d"), false, days);
        ChartView *view = panel->view();
        QCOMPARE(view->barCount(), 54);
        for (int i = 0; i < stepsBack; ++i)
            panel->onKeyWizardSearch(QStringLiteral("前一日"), QString(), QString(), QString());
        QCOMPARE(view->lastBarDate(), shownEnd);

        emit realStockData->chartQuoteUpdated(QStringLiteral("SH600000"), false,
                                              QDateTime(QDate(2024, 3, 15), QTime(10, 0, 20)).toSecsSinceEpoch(), 0,
                                              0, 0, 10.2, 5000, 50000);
        // The quote is of the last bar's day, so it sets that bar's close to 10.2 and adds no bar.
        // barsForAdjustType() still holds the full 54, while barCount() counts the bars shown, 52
        // after two steps.
        QCOMPARE(view->barsForAdjustType().size(), 54);
        QCOMPARE(view->barsForAdjustType().last().close, 10.2f);
        QCOMPARE(view->lastBarDate(), shownEnd);
        QCOMPARE(view->barCount(), shown);
        QCOMPARE(view->chartWidget()->isLimited(), stepsBack > 0);
        // Back to the latest: the quote's bar is in view.
        panel->onKeyWizardSearch(QStringLiteral("最新"), QString(), QString(), QString());
        QCOMPARE(view->barCount(), 54);
        QCOMPARE(view->lastBarDate(), QStringLiteral("2024-03-15"));
        QVERIFY(!view->chartWidget()->isLimited());
    }
};

KELVANE_TEST(LiveQuoteStepTest)
#include "tst_livequotestep.moc"
