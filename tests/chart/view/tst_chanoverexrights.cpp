#include "testmain.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "clock.h"
#include "fakewebapi.h"
#include "globals.h"
#include "graphiccache.h"
#include "kchartwidget.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

#include <cmath>
#include <memory>

using StoreFixtures::RawDb;
using ViewFixtures::HostedView;

namespace {

const QString Path = QStringLiteral("/v1/analyze/single");

// An answer as the service gives it, its points priced: a bi from the low
// of bar 0 to the high of bar 9 and a top fractal on the high of bar 5, of
// the bars it was sent.
QByteArray pricedAnswer(const KLineList &sent)
{
    const auto point = [&sent](int i, const char *kind, double value) {
        return QJsonObject{{QStringLiteral("ts"), sent[i].timeKey},
                           {QStringLiteral("kind"), QString::fromUtf8(kind)},
                           {QStringLiteral("value"), value}};
    };
    const QJsonObject bi{{QStringLiteral("start"), point(0, "底", sent[0].low)},
                         {QStringLiteral("end"), point(9, "顶", sent[9].high)}};
    return QJsonDocument(QJsonObject{{QStringLiteral("bis"), QJsonArray{bi}},
                                     {QStringLiteral("fractals"), QJsonArray{point(5, "顶", sent[5].high)}}})
        .toJson(QJsonDocument::Compact);
}

// The Chan marks that stand off the bar they name: "label@bar: price
// against the bar's high".
QStringList marksOffTheirBars(const KChartWidget *chart)
{
    QStringList off;
    const KLineList &shown = chart->shownBarList();
    for (const OverlayLabel &l : chart->textLabelList()) {
        if (!l.id.startsWith(QLatin1String("chan_api/FRACTAL")) || l.barIndex < 0 || l.barIndex >= shown.size())
            continue;
        if (std::abs(l.price - shown[l.barIndex].high) > 0.005)
            off << QStringLiteral("%1@%2: %3 against %4").arg(l.id).arg(l.barIndex).arg(l.price).arg(shown[l.barIndex].high);
    }
    for (const OverlayLine &line : chart->waveLineList()) {
        if (line.id != QLatin1String("chan_api/BI"))
            continue;
        for (const OverlayLeg &leg : line.legs) {
            if (leg.endIndex >= 0 && leg.endIndex < shown.size() && std::abs(leg.endPrice - shown[leg.endIndex].high) > 0.005)
                off << QStringLiteral("bi end@%1: %2 against %3").arg(leg.endIndex).arg(leg.endPrice).arg(shown[leg.endIndex].high);
        }
    }
    return off;
}

} // namespace

// A Chan analysis drawn on a 前复权 chart stands on the prices it was made
// of: once an ex-rights day comes into force (a replay stepped past it, or a
// reply that lands after the step) the earlier days' prices are others, and
// the analysis priced on them is not drawn over them.
class ChanOverExRightsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeWebApi> api;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<HostedView> hosted;
    ChartView *v = nullptr;
    KLineList bars;

    bool stored()
    {
        GraphicCache cache(QStringLiteral("test_chan_exrights"));
        GraphicCacheEntry row;
        return cache.findLatest(QStringLiteral("chan"), QStringLiteral("600112"), PeriodDay, 1,
                                QStringLiteral("chan_api_v1"), &row);
    }

private slots:
    void initTestCase()
    {
        const QString db = StockDbFixture::create(TestSupport::programDir(), false);
        QVERIFY(!db.isEmpty());
        // Ten bonus shares for ten on 2020-02-03: forward prices before it halve.
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("insert into XDXR_DATA (SYMBOL,DATE,TYPE,BONUS_RATIO,"
                                                        "CASH_DIV,RATION_RATIO,RATION_PRICE,UPDATED_AT) "
                                                        "values ('600112','2020-02-03',1,10,0,0,0,0)")));
    }

    void init()
    {
        api = std::make_unique<FakeWebApi>();
        QVERIFY(api->listen());
        chartSettings->setValue(QStringLiteral("ChanApi/ServiceUrl"), QString(api->baseUrl() + QStringLiteral("v1/analyze/single")));
        prompts = std::make_unique<ScriptedPrompts>();
        hosted = std::make_unique<HostedView>(QStringLiteral("chan_exrights"));
        v = hosted->view;
        v->setChanRequestTimeout(3000);
        bars = ViewFixtures::dayBars(60); // 2020-01-02 on; bar 22 is 2020-02-03
        QCOMPARE(bars[22].date, QStringLiteral("2020-02-03"));
        v->setSymbol(QStringLiteral("600112"), QStringLiteral("乙"));
        v->applyBars(QStringLiteral("600112"), PeriodDay, bars);
        v->chartWidget()->setAdjustType(AdjustForward);
    }

    void cleanup()
    {
        hosted.reset();
        prompts.reset();
        api.reset();
        chartSettings->remove(QStringLiteral("ChanApi"));
        RawDb(QStringLiteral("graphic_cache.db")).exec(QStringLiteral("DELETE FROM GRAPHIC_CACHE"));
    }

    void anAnalysisStandsOnThePricesItWasMadeOf_data()
    {
        QTest::addColumn<int>("stepAfterTheAnswer");
        QTest::addColumn<bool>("answerLate");
        // The cursor on 2020-01-24 (bar 16) when the analysis is asked.
        QTest::newRow("stepped past the ex-rights day") << 20 << false;
        QTest::newRow("the answer lands after the step past it") << 20 << true;
        QTest::newRow("control: stepped, the ex-rights day not reached") << 3 << false;
        QTest::newRow("control: the answer lands after a step short of it") << 3 << true;
    }
    void anAnalysisStandsOnThePricesItWasMadeOf()
    {
        QFETCH(int, stepAfterTheAnswer);
        QFETCH(bool, answerLate);
        KChartWidget *chart = v->chartWidget();
        v->stepBars(-43);
        QCOMPARE(chart->barCount(), 17);
        const KLineList sent = chart->shownBarList();
        QVERIFY(std::abs(sent[5].high - bars[5].high) < 1e-4); // no event in force yet

        api->setRoute(Path, 200, pricedAnswer(sent), answerLate ? 300 : 0);
        v->setDrawTool(12);
        if (answerLate) {
            QVERIFY(api->waitForRequests(1));
            v->stepBars(stepAfterTheAnswer);
            QTRY_VERIFY(stored());
        } else {
            QTRY_VERIFY(v->indicatorControllerObject()->hasChanApiResult());
            QVERIFY(marksOffTheirBars(chart).isEmpty());
            v->stepBars(stepAfterTheAnswer);
        }
        QCOMPARE(chart->barCount(), 17 + stepAfterTheAnswer);
        const bool pastIt = chart->barCount() > 22;
        QCOMPARE(std::abs(chart->shownBarList()[5].high - bars[5].high / 2) < 1e-3, pastIt);

        QStringList off = marksOffTheirBars(chart);
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
        // Short of the ex-rights day the analysis is drawn as it came.
        if (!pastIt)
            QVERIFY(v->indicatorControllerObject()->hasChanApiResult());

        // A view opened on the stock now finds nothing to draw off the bars either.
        HostedView other(QStringLiteral("chan_exrights_other"));
        other.view->setSymbol(QStringLiteral("600112"), QStringLiteral("乙"));
        other.view->applyBars(QStringLiteral("600112"), PeriodDay, bars.mid(0, chart->barCount()));
        other.view->chartWidget()->setAdjustType(AdjustForward);
        off = marksOffTheirBars(other.view->chartWidget());
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
    }

    // The adjust type picked in the menu: the analysis of the prices now
    // shown, not the one of the type left.
    void anotherAdjustTypeDrawsItsOwnAnalysis_data()
    {
        QTest::addColumn<int>("adjust");
        QTest::newRow("不复权") << int(AdjustNone);
        QTest::newRow("后复权") << int(AdjustBackward);
        QTest::newRow("control: 前复权 again") << int(AdjustForward);
    }
    void anotherAdjustTypeDrawsItsOwnAnalysis()
    {
        QFETCH(int, adjust);
        KChartWidget *chart = v->chartWidget();
        api->setRoute(Path, 200, pricedAnswer(chart->shownBarList()));
        v->setDrawTool(12);
        QTRY_VERIFY(v->indicatorControllerObject()->hasChanApiResult());
        QVERIFY(marksOffTheirBars(chart).isEmpty());

        chart->setAdjustType(adjust == AdjustForward ? AdjustNone : adjust);
        chart->setAdjustType(adjust);
        const QStringList off = marksOffTheirBars(chart);
        QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
        QCOMPARE(v->indicatorControllerObject()->hasChanApiResult(), adjust == AdjustForward);
    }
};
KELVANE_TEST(ChanOverExRightsTest)

#include "tst_chanoverexrights.moc"
