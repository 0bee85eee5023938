/*
 * Checks how the watermark style is read from the settings and how a change reaches charts on
 * screen. The table test writes raw values, reads them back through loadWatermarkStyle and
 * compares the clamped style field by field, then makes sure the stored values stayed as written.
 * The view test paints one chart to images and compares pixels with and without the watermark.
 * Both work on the process-wide tradeSettings and chartViewRegistry, so each test starts by
 * emptying them.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartview.h"
#include "globals.h"
#include "kchartwidget.h"
#include "stockwatermark.h"

#include <QImage>
#include <QSettings>
#include <QTest>

using ViewFixtures::HostedView;

// addColumn and QFETCH carry the style through Qt's meta-type system, which needs this declaration
// at global scope.
Q_DECLARE_METATYPE(StockWatermarkStyle)

class StockWatermarkTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Removing the group drops its keys too, so a value stored by one row cannot stand in for
        // a missing key in the next.
        tradeSettings->remove(QStringLiteral("Setup"));
        chartViewRegistry.clear();
    }

    void loads_data()
    {
        // Keys are the ends of setting names: "Opacity" is stored as Setup/StockWatermarkOpacity.
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<StockWatermarkStyle>("expected");
        const auto style = [](bool name, bool code, int nameSize, int codeSize, int opacity) {
            StockWatermarkStyle s;
            s.showName = name;
            s.showCode = code;
            s.nameSize = nameSize;
            s.codeSize = codeSize;
            s.opacity = opacity;
            return s;
        };
        QTest::newRow("no keys: both shown, automatic sizes, 22") << QVariantMap() << style(true, true, 0, 0, 22);
        QTest::newRow("opacity 0 reads as 4") << QVariantMap{{"Opacity", 0}} << style(true, true, 0, 0, 4);
        QTest::newRow("opacity 95 reads as 80") << QVariantMap{{"Opacity", 95}} << style(true, true, 0, 0, 80);
        // Text gives the lower bound 4, not the 22 that a missing key gives.
        QTest::newRow("opacity no number reads as 4") << QVariantMap{{"Opacity", "half"}} << style(true, true, 0, 0, 4);
        QTest::newRow("name size 500 reads as 160") << QVariantMap{{"NameSize", 500}} << style(true, true, 160, 0, 22);
        QTest::newRow("name size -5 reads as 0") << QVariantMap{{"NameSize", -5}} << style(true, true, 0, 0, 22);
        QTest::newRow("code size 121 reads as 120") << QVariantMap{{"CodeSize", 121}} << style(true, true, 0, 120, 22);
        QTest::newRow("sizes in range kept")
            << QVariantMap{{"NameSize", 64}, {"CodeSize", 30}, {"Opacity", 50}} << style(true, true, 64, 30, 50);
        QTest::newRow("both flags off")
            << QVariantMap{{"ShowName", false}, {"ShowCode", false}} << style(false, false, 0, 0, 22);
    }

    void loads()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(StockWatermarkStyle, expected);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            tradeSettings->setValue(QStringLiteral("Setup/StockWatermark") + it.key(), it.value());
        const StockWatermarkStyle s = loadWatermarkStyle();
        QCOMPARE(s.showName, expected.showName);
        QCOMPARE(s.showCode, expected.showCode);
        QCOMPARE(s.nameSize, expected.nameSize);
        QCOMPARE(s.codeSize, expected.codeSize);
        QCOMPARE(s.opacity, expected.opacity);
        // Clamped on reading only.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            QCOMPARE(tradeSettings->value(QStringLiteral("Setup/StockWatermark") + it.key()), it.value());
    }

    void withoutSettingsTheDefaults()
    {
        // A stored 60 differs from the default, so a loader that still reached the settings would
        // show up in the comparison.
        tradeSettings->setValue(QStringLiteral("Setup/StockWatermarkOpacity"), 60);
        QSettings *saved = tradeSettings;
        tradeSettings = nullptr;
        const StockWatermarkStyle s = loadWatermarkStyle();
        // Put back before the comparison: a failing QCOMPARE returns at once and would leave the
        // global null for later tests.
        tradeSettings = saved;
        QCOMPARE(s, StockWatermarkStyle());
    }

    // The settings page changed the watermark: every live view repaints with
    // it, and with both flags off the chart paints none.
    void applyToAllReachesLiveViewsAndPrunesClosedOnes()
    {
        HostedView h(QStringLiteral("watermark"), QSize(800, 600));
        ChartView *v = h.view;
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->showBarsNow(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        KChartWidget *chart = v->chartWidget();
        chart->setWatermarkEnabled(false);
        // The baseline: same chart, same bars, watermark switched off.
        const QImage plain = chart->grab().toImage();
        chart->setWatermarkEnabled(true);

        tradeSettings->setValue(QStringLiteral("Setup/StockWatermarkOpacity"), 80);
        auto closed = std::make_unique<HostedView>(QStringLiteral("watermark_closed"));
        closed.reset();
        // A null entry is added by hand, so there is a dead one to prune even if the closed view
        // took itself out of the registry.
        chartViewRegistry.append(QPointer<ChartView>());
        ChartView::applyWatermarkToAll();
        QCOMPARE(chartViewRegistry.size(), 1);
        const QImage shown = chart->grab().toImage();
        QVERIFY(shown != plain);
        // Light ink over the dark background at 80 %: alpha 160 of 245.
        bool strong = false;
        // Looks at every second pixel both ways and stops at the first that was nearly black and
        // is now clearly light.
        for (int y = 0; y < shown.height() && !strong; y += 2) {
            for (int x = 0; x < shown.width() && !strong; x += 2)
                strong = qGray(shown.pixel(x, y)) > 140 && qGray(plain.pixel(x, y)) < 20;
        }
        QVERIFY(strong);

        tradeSettings->setValue(QStringLiteral("Setup/StockWatermarkShowName"), false);
        tradeSettings->setValue(QStringLiteral("Setup/StockWatermarkShowCode"), false);
        ChartView::applyWatermarkToAll();
        // The chart's own switch is still on here, so only the two flags can make the picture
        // match the baseline again.
        QCOMPARE(chart->grab().toImage(), plain);
    }
};

KELVANE_TEST(StockWatermarkTest)
#include "tst_stockwatermark.moc"
