#include "testmain.h"
#include "marketwindowtestsupport.h"
#include "stockheadertestsupport.h"

#include "bonusweek.h"
#include "chartpagekeys.h"
#include "chartstockheader.h"
#include "clock.h"
#include "marketday.h"
#include "markettime.h"

#include <QLabel>
#include <QTest>

using namespace MarketWindowTest;

namespace {

QStringList figures(const StockHeaderTexts &t)
{
    return {t.code, t.name, t.price, t.change, t.percent};
}

// The chart page header of 浦发银行 on a day bar of date that closed at
// 10.00, +1.00 on 9.00.
QStringList chartHeaderOfPufasBar(const QString &date)
{
    StockHeaderValues values;
    values.code = QStringLiteral("600000");
    values.name = QStringLiteral("浦发银行");
    values.close = 10.0;
    values.change = 1.0;
    values.percent = 100.0 / 9.0;
    values.date = date;
    values.latest = true;
    StockHeaderViewState view;
    view.hasView = true;
    view.code = QStringLiteral("600000");
    return figures(computeStockHeaderTexts(values, view));
}

} // namespace

// A chart page's stock header shows the figures of the instrument it names,
// of the day it shows: today's price against today's previous close, or the
// cursor day's own change, never one against the other; and never a stock's
// figures for an index of the same digits.
class StockHeaderFiguresTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
        applySkinColors(1);
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        setRecord(false, QStringLiteral("000688"), QStringLiteral("国城矿业"), 10, 10.5f);
        setRecord(false, QStringLiteral("000852"), QStringLiteral("石化机械"), 5, 5.5f);
        setRecord(false, QStringLiteral("600000"), QStringLiteral("浦发银行"), 10, 10.5f);
    }
    void cleanup()
    {
        resetEndpoints();
        Clock::pin(QDateTime());
        QWriteLocker lock(&stockTableLock);
        indexMap.erase(QStringLiteral("SH000688"));
        indexMap.erase(QStringLiteral("SH000852"));
    }

    // The market window's header: an index whose record has no previous
    // close yet shows no change, not the stock of its digits.
    void anIndexHeaderReadsOnlyItsOwnRecord_data()
    {
        QTest::addColumn<QString>("viewCode");
        QTest::addColumn<QString>("indexSymbol");
        QTest::addColumn<float>("indexPreclose"); // < 0: no index record
        QTest::addColumn<double>("quoteClose");   // 0: no quote of the view
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("科创50 before its previous close")
            << "SH000688" << "SH000688" << 0.f << 0.0 << QStringList{"SH000688", "科创50", "1005.00", "--", "--"};
        QTest::newRow("科创50 with its close come")
            << "SH000688" << "SH000688" << 0.f << 1005.0 << QStringList{"SH000688", "科创50", "1005.00", "--", "--"};
        QTest::newRow("中证1000 before its previous close")
            << "SH000852" << "SH000852" << 0.f << 0.0 << QStringList{"SH000852", "中证1000", "1005.00", "--", "--"};
        QTest::newRow("an index view without its record")
            << "SH000688" << "SH000688" << -1.f << 0.0 << QStringList{"SH000688", "--", "--", "--", "--"};
        QTest::newRow("control: the index's own quote")
            << "SH000688" << "SH000688" << 1000.f << 1005.0
            << QStringList{"SH000688", "科创50", "1005.00", "+5.00", "(+0.50%)"};
        QTest::newRow("control: the stock")
            << "000688" << "" << 1000.f << 0.0 << QStringList{"000688", "国城矿业", "10.50", "+0.50", "(+5.00%)"};
    }
    void anIndexHeaderReadsOnlyItsOwnRecord()
    {
        QFETCH(QString, viewCode);
        QFETCH(QString, indexSymbol);
        QFETCH(float, indexPreclose);
        QFETCH(double, quoteClose);
        QFETCH(QStringList, shown);
        if (indexPreclose >= 0) {
            setRecord(true, QStringLiteral("SH000688"), QStringLiteral("科创50"), indexPreclose, 1005);
            setRecord(true, QStringLiteral("SH000852"), QStringLiteral("中证1000"), indexPreclose, 1005);
        }
        StockHeaderViewState view;
        view.hasView = true;
        view.code = viewCode;
        view.indexSymbol = indexSymbol;
        ViewQuote quote;
        if (quoteClose > 0)
            quote = ViewQuote{viewCode, QString(), quoteClose, true};
        QCOMPARE(figures(computeQuoteHeaderTexts(quote, view)), shown);
    }

    // The chart page header (the navigation and embedded charts): a bar the
    // user stepped back to shows its own change; today's bar its close
    // against the table's previous close. (The today row used to show the
    // bar's 10.00 beside the table's +0.50 of 10.50: one price with
    // another's change.)
    void aChartHeaderShowsTheCursorDaysOwnChange_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("a day before today") << "2024-03-14"
                                            << QStringList{"600000", "浦发银行", "10.00", "+1.00", "(+11.11%)"};
        QTest::newRow("control: today") << "2024-03-15"
                                        << QStringList{"600000", "浦发银行", "10.00", "0.00", "(0.00%)"};
    }
    void aChartHeaderShowsTheCursorDaysOwnChange()
    {
        QFETCH(QString, date);
        QFETCH(QStringList, shown);
        QCOMPARE(chartHeaderOfPufasBar(date), shown);
    }

    // After midnight a 网际风 record still carries the day before's quote
    // time, while the new day has already renewed its previous close to the
    // day before's close: the day before's bar keeps its own change, never
    // that close against itself.
    void aRenewedRecordIsOfTheNewDay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<QStringList>("shown");
        // The record: 10.00, quoted at 2024-03-14 15:00; the bar 2024-03-14
        // closed at 10.00, +1.00 on 9.00.
        QTest::newRow("the day before's bar at 03:00, the day renewed")
            << QDateTime(QDate(2024, 3, 15), QTime(3, 0)) << 10.0f
            << QStringList{"600000", "浦发银行", "10.00", "+1.00", "(+11.11%)"};
        QTest::newRow("control: that day's bar at 15:30")
            << QDateTime(QDate(2024, 3, 14), QTime(15, 30)) << 9.0f
            << QStringList{"600000", "浦发银行", "10.00", "+1.00", "(+11.11%)"};
    }
    void aRenewedRecordIsOfTheNewDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(float, preclose);
        QFETCH(QStringList, shown);
        Clock::pin(now);
        setRecord(false, QStringLiteral("600000"), QStringLiteral("浦发银行"), preclose, 10);
        const qint64 dayStartBefore = marketDayStartSecs;
        marketDayStartSecs = MarketTime::toEpoch(now.date(), 0);
        {
            QWriteLocker lock(&stockTableLock);
            stockMap[QStringLiteral("600000")].quoteTime = MarketTime::toEpoch(QDate(2024, 3, 14), 15 * 3600);
        }
        const QStringList got = chartHeaderOfPufasBar(QStringLiteral("2024-03-14"));
        marketDayStartSecs = dayStartBefore;
        {
            QWriteLocker lock(&stockTableLock);
            stockMap[QStringLiteral("600000")].quoteTime = 0;
        }
        QCOMPARE(got, shown);
    }

    // The 多周期 window after 前一日: the cursor day's close against the day
    // before it, never against today's previous close. Closes 9.50, 9.00,
    // 10.00 and today 10.50 (previous close 10.00).
    void theMarketWindowHeaderFollowsTheStepsBack_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("two steps back") << 2 << QStringList{"9.00", "-0.50", "(-5.26%)"};
        QTest::newRow("one step back") << 1 << QStringList{"10.00", "+1.00", "(+11.11%)"};
        QTest::newRow("control: no step back") << 0 << QStringList{"10.50", "+0.50", "(+5.00%)"};
    }
    void theMarketWindowHeaderFollowsTheStepsBack()
    {
        QFETCH(int, steps);
        QFETCH(QStringList, shown);
        {
            QWriteLocker lock(&stockTableLock);
            stockMap[QStringLiteral("600000")].quoteTime =
                MarketTime::toEpoch(QDate(2024, 3, 15), 10 * 3600);
        }
        auto w = makeWindow();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        ChartView *view = w->focusedView();
        QVERIFY(view);
        KLineList bars;
        const QList<float> closes{9.5f, 9.0f, 10.0f, 10.5f};
        for (int i = 0; i < closes.size(); ++i)
            bars << BonusWeek::dayBar(QDate(2024, 3, 12).addDays(i), closes.at(i));
        // The bars as a feed hands them over, without the wait for the bar
        // server that no test peer answers here.
        view->setRealtimeRequestMode(false);
        view->setHistoryBars(bars);
        QCOMPARE(view->barCount(), 4);
        ChartStockHeader *header = w->stockHeaderStrip();
        for (int i = 0; i < steps; ++i)
            QVERIFY(runKeyWizardViewCommand(view, QStringLiteral("前一日")));
        QCOMPARE((QStringList{header->priceLabel()->text(), header->changeLabel()->text(),
                              header->percentLabel()->text()}),
                 shown);
    }
};

KELVANE_TEST(StockHeaderFiguresTest)
#include "tst_headerfigures.moc"
