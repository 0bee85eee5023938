/*
 * Checks that the figures a chart view draws come from the prices on screen and not from the raw
 * bars. A small stock database with one bonus issue makes the adjustments show different prices
 * for the same forty bars. Each data row sets up a moving average and a MACD pane, loads the bars,
 * then sets the adjustment and compares what the view holds with figures worked out afresh from
 * the shown bars. The database and the bars are built once and shared by the rows.
 */
#include "testmain.h"
#include "intakefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"
#include "stockdbfixture.h"
#include "subchartindicators.h"
#include "subchartwidget.h"
#include "xdxradjust.h"

#include <QTest>

#include <cmath>

using ViewFixtures::HostedView;

namespace {

// Equal to a cent of a price, NaN where the other is NaN.
bool sameSeries(const QVector<double> &a, const QVector<double> &b, QString *where)
{
    if (a.size() != b.size()) {
        *where = QStringLiteral("sizes %1 and %2").arg(a.size()).arg(b.size());
        return false;
    }
    for (int i = 0; i < a.size(); ++i) {
        // Infinities count as NaN here, and two finite values may differ by at most 1e-4. The text
        // in where is written only on a mismatch.
        const bool nanA = !std::isfinite(a[i]);
        if (nanA != !std::isfinite(b[i]) || (!nanA && std::abs(a[i] - b[i]) > 1e-4)) {
            *where = QStringLiteral("bar %1: %2 against %3").arg(i).arg(a[i]).arg(b[i]);
            return false;
        }
    }
    return true;
}

} // namespace

// Every figure a view draws from its bars follows the prices it shows: a
// change of the adjustment derives the main indicators and the panes again.
class ChartViewAdjustTest : public QObject
{
    Q_OBJECT

    QString db;
    KLineList bars;

private slots:
    // 40 days, a 10-for-10 bonus on day 30: closes about 20 before it and
    // about 10 from it.
    void initTestCase()
    {
        db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
        bars = IntakeFixtures::days(QDate(2024, 1, 1), 40);
        for (int i = 0; i < bars.size(); ++i) {
            // Index 27 closes at 20 + 0.2 * 27 = 25.4 and index 29, the bonus day, at 10. Forward
            // adjustment halves the closes before the bonus, so index 27 then shows 12.7.
            const float close = i < 29 ? 20.0f + 0.2f * float(i) : 10.0f + 0.1f * float(i - 29);
            bars[i] = IntakeFixtures::dayBar(QDate::fromString(bars[i].date, Qt::ISODate), close);
        }
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,CASH_DIV,"
                                                        "RATION_RATIO,RATION_PRICE,UPDATED_AT) "
                                                        "values ('600118','%1',1,10,0,0,0,0)")
                                             .arg(bars[29].date)));
    }

    // MA5 and MACD on the prices each adjustment shows.
    void indicatorsFollowTheAdjustment_data()
    {
        QTest::addColumn<int>("adjust");
        QTest::newRow("不复权") << int(AdjustNone);
        QTest::newRow("后复权") << int(AdjustBackward);
        QTest::newRow("control: 前复权 as loaded") << int(AdjustForward);
    }
    void indicatorsFollowTheAdjustment()
    {
        QFETCH(int, adjust);
        HostedView h;
        ChartView *v = h.view;
        ChartIndicatorController *indicators = v->indicatorControllerObject();
        IndicatorInstance ma;
        ma.instanceId = QStringLiteral("ma_5");
        ma.typeId = IndicatorType::Ma;
        ma.params.insert(QStringLiteral("period"), 5);
        indicators->setMainInstances({ma});
        IndicatorInstance macd;
        macd.instanceId = QStringLiteral("macd_1");
        macd.typeId = IndicatorType::Macd;
        indicators->setSubIndicator(1, macd);
        v->setSymbol(QStringLiteral("600118"), QStringLiteral("辛"));
        // The indicators are in place before the bars arrive, so they are first derived under the
        // adjustment the chart starts with. The later setAdjustType has to derive them again.
        v->setHistoryBars(bars);

        KChartWidget *chart = v->chartWidget();
        chart->setAdjustType(adjust);
        const KLineList &shown = chart->shownBarList();
        QCOMPARE(shown.size(), bars.size());
        // Day 28 as each adjustment shows it.
        const float day28 = adjust == AdjustForward ? bars[27].close / 2 : bars[27].close;
        QVERIFY2(std::abs(shown[27].close - day28) < 1e-3, qPrintable(QString::number(shown[27].close)));

        // The first four bars have no five closes to average and stay NaN, which the chart's line
        // must match. Unadjusted, index 4 averages 20, 20.2, 20.4, 20.6 and 20.8 to 20.4.
        QVector<double> ma5(shown.size(), std::nan(""));
        for (int i = 4; i < shown.size(); ++i) {
            double sum = 0;
            for (int j = i - 4; j <= i; ++j)
                sum += shown[j].close;
            ma5[i] = sum / 5;
        }
        QCOMPARE(chart->waveLineList().size(), 1);
        QString where;
        QVERIFY2(sameSeries(chart->waveLineList().first().values, ma5, &where), qPrintable(where));

        SubChartWidget *pane = v->subChartWidgets().first();
        QCOMPARE(pane->indicatorId(), IndicatorType::Macd);
        // The pane was given no parameters, so the empty object here makes both sides work from
        // the same defaults.
        const SubChartResults expected =
            recomputeIndicator(shown, v->floatShareCounts(), IndicatorType::Macd, QJsonObject());
        for (int k = 0; k < 3; ++k)
            QVERIFY2(sameSeries(pane->results()[k], expected[k], &where), qPrintable(where));
    }
};

KELVANE_TEST(ChartViewAdjustTest)
#include "tst_chartviewadjust.moc"
