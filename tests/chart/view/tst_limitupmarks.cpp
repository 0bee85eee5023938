/*
 * Checks which day the limit-up indicator marks when a view is given three daily bars. Each row
 * names a stock, a date, two closes, a bonus issue and a price adjustment; the bonus goes into the
 * stock database, the rest into the view, and the marks are then read back from the chart. The
 * first two bars share the previous close, so only the last can be marked. One database serves the
 * whole class, and its ex-rights table is emptied after each row.
 */
#include "testmain.h"
#include "intakefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"
#include "stockdbfixture.h"

#include <QTest>

using ViewFixtures::HostedView;

namespace {

// The limit-up marks of the view's chart, one per bar; empty when the
// indicator added none.
QVector<int> limitUpMarks(KChartWidget *chart)
{
    for (const BarColorMark &m : chart->barColorMarkList()) {
        if (m.id.endsWith(QLatin1String("/LIMITUP")))
            return m.marks;
    }
    // Empty is not the same as three zeros: a row that expects no mark still fails if the
    // indicator did not run.
    return {};
}

} // namespace

// 涨停色标 marks a day whose close is at the day's limit-up price, at the
// fen: the limit of the previous close (an ex-rights day's reference price)
// on the stock's board, as the stock table reckons the day's limits, on the
// traded prices whatever adjustment the chart shows. A fixed +9.95 % misses
// the limit-ups of low-priced stocks and marks rises that are none.
class LimitUpMarksTest : public QObject
{
    Q_OBJECT

    QString db;

private slots:
    void initTestCase()
    {
        db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
    }
    // Runs after every row. A bonus left behind would halve the reference price of the later rows
    // for the same stock and day: 10.00 would count as 5.00, and a close of 11.00 would no longer
    // be at the limit.
    void cleanup() { QVERIFY(StockDbFixture::exec(db, QStringLiteral("delete from XDXR_DATA"))); }

    void theDaysLimitPriceAtTheFen_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("day");      // the second bar's
        QTest::addColumn<float>("previous");
        QTest::addColumn<float>("close");
        QTest::addColumn<float>("bonus");    // bonus shares per 10 on the second day
        QTest::addColumn<int>("adjust");
        QTest::addColumn<bool>("marked");
        const QDate day(2024, 3, 15);
        const QString pufa = QStringLiteral("600000");
        const QString pufaName = QStringLiteral("浦发银行");
        // 1.94 × 1.1 = 2.134, which is 2.13 at the fen. Rounding down leaves a rise of less than
        // 9.95 %, as in the next two rows: 3.663 gives 3.66 and 6.094 gives 6.09.
        QTest::newRow("1.94 → 2.13 (+9.79 %, the limit)")
            << pufa << pufaName << day << 1.94f << 2.13f << 0.f << int(AdjustNone) << true;
        QTest::newRow("3.33 → 3.66") << pufa << pufaName << day << 3.33f << 3.66f << 0.f << int(AdjustNone) << true;
        QTest::newRow("5.54 → 6.09") << pufa << pufaName << day << 5.54f << 6.09f << 0.f << int(AdjustNone) << true;
        // The opposite case: +9.96 % is above a fixed 9.95 %, but the price is not the limit.
        QTest::newRow("100.00 → 109.96, a fen under the limit of 110.00")
            << pufa << pufaName << day << 100.f << 109.96f << 0.f << int(AdjustNone) << false;
        // The limit is 12.00 here, so 11.20 is well short of it although it is past 10 %.
        QTest::newRow("创业板 +12 %, its limit is 20 %")
            << QStringLiteral("300750") << QStringLiteral("宁德时代") << day << 10.f << 11.2f << 0.f
            << int(AdjustNone) << false;
        // Exactly +10 %, so only the kind of symbol keeps the mark away.
        QTest::newRow("an index has no limit")
            << QStringLiteral("999999") << QStringLiteral("上证指数") << day << 3000.f << 3300.f << 0.f
            << int(AdjustNone) << false;
        // Ten bonus shares per ten double the share count: 21.00 / 2 = 10.50, and 10.50 × 1.1 =
        // 11.55. Against the raw 21.00 the day would look like a fall of 45 %.
        QTest::newRow("an ex-rights day: 21.00, 10-for-10, 11.55 at the limit of 10.50")
            << pufa << pufaName << day << 21.f << 11.55f << 10.f << int(AdjustNone) << true;
        // Adjustment changes the prices shown but not the traded ones, so this row and the next
        // expect the same mark as the unadjusted one.
        QTest::newRow("an ex-rights day under 前复权")
            << pufa << pufaName << day << 21.f << 11.55f << 10.f << int(AdjustForward) << true;
        QTest::newRow("an ex-rights day under 后复权")
            << pufa << pufaName << day << 21.f << 11.55f << 10.f << int(AdjustBackward) << true;
        QTest::newRow("control: 10.00 → 11.00") << pufa << pufaName << day << 10.f << 11.f << 0.f
                                                 << int(AdjustNone) << true;
        QTest::newRow("control: 1.94 → 2.12, a fen under")
            << pufa << pufaName << day << 1.94f << 2.12f << 0.f << int(AdjustNone) << false;
        QTest::newRow("control: 创业板 +20 %") << QStringLiteral("300750") << QStringLiteral("宁德时代") << day
                                              << 10.f << 12.f << 0.f << int(AdjustNone) << true;
        // The same stock as above with a limit of 10 % on this date: the limit depends on the day
        // as well as on the board.
        QTest::newRow("control: 创业板 +10 % before its 20 % days")
            << QStringLiteral("300750") << QStringLiteral("宁德时代") << QDate(2020, 8, 21) << 10.f << 11.f << 0.f
            << int(AdjustNone) << true;
        QTest::newRow("control: a fall") << pufa << pufaName << day << 10.f << 9.f << 0.f << int(AdjustNone)
                                         << false;
    }
    void theDaysLimitPriceAtTheFen()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QDate, day);
        QFETCH(float, previous);
        QFETCH(float, close);
        QFETCH(float, bonus);
        QFETCH(int, adjust);
        QFETCH(bool, marked);
        // The bonus is stored before the view exists, so it is there whenever the view reads it.
        // Rows without one insert nothing.
        if (bonus > 0)
            QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,"
                                                            "CASH_DIV,RATION_RATIO,RATION_PRICE,UPDATED_AT) "
                                                            "values ('%1','%2',1,%3,0,0,0,0)")
                                                 .arg(code, day.toString(Qt::ISODate))
                                                 .arg(double(bonus))));
        HostedView h;
        ChartView *v = h.view;
        IndicatorInstance mark;
        mark.instanceId = QStringLiteral("limit_up_color_mark-1");
        mark.typeId = IndicatorType::LimitUpColorMark;
        v->indicatorControllerObject()->setMainInstances({mark});
        // The first bar has no previous close and the second repeats it, so both are expected
        // unmarked; the last bar is the day under test.
        KLineList bars{IntakeFixtures::dayBar(day.addDays(-2), previous),
                       IntakeFixtures::dayBar(day.addDays(-1), previous), IntakeFixtures::dayBar(day, close)};
        v->setSymbol(code, name);
        v->setHistoryBars(bars);
        // Set after the bars are in, so the marks have to hold for a chart whose adjustment
        // changes while it shows data.
        v->chartWidget()->setAdjustType(adjust);
        QCOMPARE(v->chartWidget()->barCount(), 3);
        // The whole vector is compared, so a mark on the wrong bar fails as well as a missing one.
        QCOMPARE(limitUpMarks(v->chartWidget()), (QVector<int>{0, 0, marked ? 1 : 0}));
    }
};

KELVANE_TEST(LimitUpMarksTest)
#include "tst_limitupmarks.moc"
