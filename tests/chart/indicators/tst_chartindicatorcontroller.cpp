#include "testmain.h"

#include "chartindicatorcontroller.h"
#include "databaselock.h"
#include "globals.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "kchartwidget.h"
#include "overlayfixtures.h"
#include "subchartwidget.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

IndicatorInstance instance(const QString &typeId)
{
    IndicatorInstance v;
    v.typeId = typeId;
    v.instanceId = makeInstanceId(typeId);
    return v;
}

QStringList subTypes(const IndicatorViewConfig &c)
{
    QStringList out;
    for (auto it = c.subs.cbegin(); it != c.subs.cend(); ++it)
        out << QString::number(it.key()) + QLatin1Char(':') + it->indicator.typeId;
    return out;
}

KLineList dayBars(int n)
{
    KLineList bars;
    QDate d(2024, 1, 2);
    for (int i = 0; i < n; ++i, d = d.addDays(1)) {
        ChartShow::KLineData b;
        b.date = d.toString(QStringLiteral("yyyy-MM-dd"));
        b.timeKey = d.year() * 10000 + d.month() * 100 + d.day();
        b.open = b.close = 10 + i % 5;
        b.high = b.close + 1;
        b.low = b.close - 1;
        bars.append(b);
    }
    return bars;
}

// The lists of the chart that hold records of each instance, keyed by type id,
// as "lines:<count> bands marks labels" (lists without a record left out).
QMap<QString, QString> listsByType(const KChartWidget &chart)
{
    QMap<QString, QMap<QString, int>> seen;
    const auto owner = [](const QString &id) { return id.section(QLatin1Char('-'), 0, 0); };
    for (const OverlayLine &r : chart.waveLineList())
        ++seen[owner(r.id)][QStringLiteral("lines")];
    for (const OverlayBand &r : chart.overlayBoxList())
        ++seen[owner(r.id)][QStringLiteral("bands")];
    for (const BarColorMark &r : chart.barColorMarkList())
        ++seen[owner(r.id)][QStringLiteral("marks")];
    for (const OverlayLabel &r : chart.textLabelList())
        ++seen[owner(r.id)][QStringLiteral("labels")];
    QMap<QString, QString> out;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        QStringList lists;
        for (const QString &list : {QStringLiteral("lines"), QStringLiteral("bands"), QStringLiteral("marks"),
                                    QStringLiteral("labels")}) {
            const int count = it->value(list);
            if (count > 0)
                lists << (list == QLatin1String("lines") ? list + QLatin1Char(':') + QString::number(count) : list);
        }
        out.insert(it.key(), lists.join(QLatin1Char(' ')));
    }
    return out;
}

} // namespace

// The controller's bookkeeping of the configuration and its panes.
class ChartIndicatorControllerTest : public QObject
{
    Q_OBJECT

    // A controller whose panes show vol, macd and rsi.
    std::unique_ptr<ChartIndicatorController> threePanes()
    {
        auto c = std::make_unique<ChartIndicatorController>(QStringLiteral("three"), nullptr);
        c->reloadConfig();
        c->setSubCount(3);
        c->setSubIndicator(2, instance(QStringLiteral("macd")));
        c->setSubIndicator(3, instance(QStringLiteral("rsi")));
        return c;
    }

private slots:
    void startsEmptyAndReloadsTheDefault()
    {
        ChartIndicatorController c(QStringLiteral("fresh"), nullptr);
        QCOMPARE(c.config().viewId, QStringLiteral("fresh"));
        QCOMPARE(c.config().subCount, 1);
        QVERIFY(c.config().subs.isEmpty());
        QVERIFY(!c.hasChanApiResult());
        QCOMPARE(c.periodId(), 5);

        QSignalSpy ensure(&c, &ChartIndicatorController::requestEnsureSubcharts);
        c.reloadConfig();
        QCOMPARE(ensure.size(), 1);
        QCOMPARE(ensure[0][0].toInt(), 1);
        QCOMPARE(subTypes(c.config()), QStringList{"1:vol"});
    }

    void subCount_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("9 is cut to 4") << 9 << 4 << true;
        QTest::newRow("-1 is cut to 0") << -1 << 0 << true;
        QTest::newRow("the same count emits nothing") << 1 << 1 << false;
        QTest::newRow("2 fills the new pane") << 2 << 2 << true;
    }
    void subCount()
    {
        QFETCH(int, asked);
        QFETCH(int, count);
        QFETCH(bool, emitted);
        ChartIndicatorController c(QStringLiteral("counts"), nullptr);
        c.reloadConfig();
        QSignalSpy ensure(&c, &ChartIndicatorController::requestEnsureSubcharts);
        c.setSubCount(asked);
        QCOMPARE(c.config().subCount, count);
        QCOMPARE(ensure.size(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(ensure[0][0].toInt(), count);
        for (int i = 1; i <= count; ++i)
            QCOMPARE(c.config().subs.value(i).indicator.typeId, QStringLiteral("vol"));
    }

    void loweringTheCountKeepsTheEntries()
    {
        auto c = threePanes();
        const QString rsiId = c->config().subs[3].indicator.instanceId;
        c->setSubCount(1);
        QCOMPARE(subTypes(c->config()), (QStringList{"1:vol", "2:macd", "3:rsi"}));
        c->setSubCount(3);
        QCOMPARE(c->config().subs[3].indicator.instanceId, rsiId);
    }

    void removeMovesTheLowerPanesUp()
    {
        auto c = threePanes();
        QSignalSpy ensure(c.get(), &ChartIndicatorController::requestEnsureSubcharts);
        c->removeSubIndicator(2);
        QCOMPARE(subTypes(c->config()), (QStringList{"1:vol", "2:rsi"}));
        QCOMPARE(c->config().subs[2].subIndex, 2);
        QCOMPARE(c->config().subCount, 2);
        QCOMPARE(ensure.size(), 1);
        QCOMPARE(ensure[0][0].toInt(), 2);

        c = threePanes();
        c->removeSubIndicator(7); // past the last pane: the last one goes
        QCOMPARE(subTypes(c->config()), (QStringList{"1:vol", "2:macd"}));

        // A gap below the removed pane comes up as a new "vol".
        c = threePanes();
        c->config().subs.remove(3);
        c->removeSubIndicator(1);
        QCOMPARE(subTypes(c->config()), (QStringList{"1:macd", "2:vol"}));
        QCOMPARE(c->config().subs[2].indicator.color, QColor(Qt::cyan));
        QVERIFY(c->config().subs[2].indicator.instanceId.startsWith(QLatin1String("vol-")));
    }

    // The last pane can go; it comes back as one "vol" pane after a restart.
    void removingTheOnlyPane()
    {
        ChartIndicatorController c(QStringLiteral("only"), nullptr);
        c.reloadConfig();
        c.setSubIndicator(1, instance(QStringLiteral("macd")));
        QSignalSpy ensure(&c, &ChartIndicatorController::requestEnsureSubcharts);
        c.removeSubIndicator(1);
        QCOMPARE(c.config().subCount, 0);
        QVERIFY(c.config().subs.isEmpty());
        QCOMPARE(ensure.size(), 1);
        QCOMPARE(ensure[0][0].toInt(), 0);
        QVERIFY(c.saveCurrentConfig());

        c.removeSubIndicator(1); // nothing left to remove
        QCOMPARE(ensure.size(), 1);

        ChartIndicatorController again(QStringLiteral("only"), nullptr);
        QSignalSpy ensureAgain(&again, &ChartIndicatorController::requestEnsureSubcharts);
        again.reloadConfig();
        QCOMPARE(ensureAgain[0][0].toInt(), 1);
        QCOMPARE(subTypes(again.config()), QStringList{"1:vol"});
    }

    void setSubIndicatorBoundsTheIndex()
    {
        ChartIndicatorController c(QStringLiteral("bounds"), nullptr);
        c.setSubIndicator(0, instance(QStringLiteral("rsi")));
        c.setSubIndicator(6, instance(QStringLiteral("macd")));
        QCOMPARE(subTypes(c.config()), (QStringList{"1:rsi", "4:macd"}));
        QCOMPARE(c.config().subs[4].subIndex, 4);
        QCOMPARE(c.config().subCount, 1);
    }

    void saveAndReload()
    {
        ChartIndicatorController c(QStringLiteral("kept"), nullptr);
        c.reloadConfig();
        c.setMainInstances({instance(QStringLiteral("ma")), instance(QStringLiteral("boll"))});
        c.setSubCount(2);
        c.setSubIndicator(2, instance(QStringLiteral("macd")));
        QVERIFY(c.saveCurrentConfig());

        c.setMainInstances({});
        c.reloadConfig(); // drops the unsaved edit
        QCOMPARE(c.config().main.size(), 2);
        QCOMPARE(subTypes(c.config()), (QStringList{"1:vol", "2:macd"}));

        // A configuration taken from elsewhere is saved under the view's id.
        c.config().viewId = QStringLiteral("template_x");
        QVERIFY(c.saveCurrentConfig());
        QCOMPARE(c.config().viewId, QStringLiteral("template_x"));
        QVERIFY(!hasIndicatorConfig(QStringLiteral("template_x")));

        c.setViewId(QString());
        QCOMPARE(c.viewId(), QStringLiteral("kept"));
        c.setViewId(QStringLiteral("kept_2"));
        QCOMPARE(c.config().viewId, QStringLiteral("kept_2"));
        QVERIFY(c.saveCurrentConfig());
        QVERIFY(hasIndicatorConfig(QStringLiteral("kept_2")));
    }

    // A reload that could not read the store (another program holds its
    // lock) shows the default; a save then must not write that default over
    // the stored configuration once the lock is gone. The next reload that
    // reads brings the stored one back and saves again. A view without a
    // stored row (control) saves as before.
    void failedReadIsNotWrittenOver()
    {
        ChartIndicatorController c(QStringLiteral("locked_view"), nullptr);
        c.reloadConfig();
        c.setMainInstances({instance(QStringLiteral("ma")), instance(QStringLiteral("boll"))});
        c.setSubCount(2);
        c.setSubIndicator(2, instance(QStringLiteral("macd")));
        QVERIFY(c.saveCurrentConfig());

        {
            DatabaseLock lock(dataFilePath(QStringLiteral("indicators.db")),
                              QSqlDatabase::database(indicatorConnectionName()));
            QVERIFY(lock.locked);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("locked")));
            c.reloadConfig();
        }
        QVERIFY(c.config().main.isEmpty()); // the default is shown
        c.setMainInstances({instance(QStringLiteral("pk_line"))});
        QString error;
        QVERIFY(!c.saveCurrentConfig(&error));
        QVERIFY(!error.isEmpty());
        const IndicatorViewConfig stored = ChartIndicatorController::loadConfig(QStringLiteral("locked_view"));
        QCOMPARE(stored.main.size(), 2);
        QCOMPARE(subTypes(stored), (QStringList{"1:vol", "2:macd"}));

        c.reloadConfig();
        QCOMPARE(c.config().main.size(), 2);
        QVERIFY(c.saveCurrentConfig());

        ChartIndicatorController fresh(QStringLiteral("unstored_view"), nullptr);
        fresh.reloadConfig();
        fresh.setMainInstances({instance(QStringLiteral("pk_line"))});
        QVERIFY(fresh.saveCurrentConfig());
        QCOMPARE(ChartIndicatorController::loadConfig(QStringLiteral("unstored_view")).main.size(), 1);
    }

    // A width stored past what the dialogs offer (a row edited by hand,
    // a configuration from elsewhere) is drawn as their widest, on the
    // chart and in the pane: a line 100000 pixels wide made each redraw of
    // a zoomed-out chart take seconds. Widths within the range stay.
    void storedWidthsAreDrawnWithinTheDialogsRange_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("drawn");
        QTest::newRow("100000") << 100000.0 << 10;
        QTest::newRow("largest int") << 2147483647.0 << 10;
        QTest::newRow("control: 10") << 10.0 << 10;
        QTest::newRow("control: 3") << 3.0 << 3;
    }
    void storedWidthsAreDrawnWithinTheDialogsRange()
    {
        QFETCH(double, stored);
        QFETCH(int, drawn);
        const QString id = QStringLiteral("wide_") + QString::fromLatin1(QTest::currentDataTag());
        const QJsonObject style{{"color", "#ff0000"}, {"width", stored}, {"penStyle", "Solid"}};
        const QJsonObject ma{{"instanceId", "ma-1"}, {"typeId", "ma"}, {"style", style}};
        const QJsonObject macd{{"instanceId", "macd-1"}, {"typeId", "macd"}, {"style", style}};
        const QJsonObject row{{"viewId", id},
                              {"subCount", 1},
                              {"main", QJsonObject{{"instances", QJsonArray{ma}}}},
                              {"subs", QJsonObject{{"1", QJsonObject{{"subIndex", 1}, {"indicator", macd}}}}}};
        QVERIFY(openIndicatorStore());
        QSqlQuery q(QSqlDatabase::database(indicatorConnectionName()));
        QVERIFY(q.prepare(QStringLiteral("INSERT OR REPLACE INTO INDICATOR_CFG (ID, DATA, UPDATED_AT) VALUES (?, ?, 0)")));
        q.addBindValue(id);
        q.addBindValue(QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)));
        QVERIFY(q.exec());

        KChartWidget chart;
        chart.resize(900, 600);
        chart.setBars(dayBars(4000));
        SubChartWidget pane;
        ChartIndicatorController c(id, &chart);
        c.reloadConfig();
        c.setSubCharts({&pane});
        c.rebuildMainIndicators();
        QCOMPARE(chart.waveLineList().size(), 1);
        QCOMPARE(chart.waveLineList().first().width, drawn);
        QCOMPARE(pane.lineWidth(), drawn);
    }

    void chanResultFlag()
    {
        ChartIndicatorController c(QStringLiteral("chan"), nullptr);
        c.setChanApiResult(QJsonObject());
        QVERIFY(!c.hasChanApiResult());
        c.setChanApiResult(QJsonObject{{"bi", 1}});
        QVERIFY(c.hasChanApiResult());
        c.clearChanApiResult();
        QVERIFY(!c.hasChanApiResult());
    }

    // Every rebuild replaces all four lists of the chart; what no enabled
    // instance computes is gone.
    void rebuildReplacesTheChartsOverlays()
    {
        KChartWidget chart;
        chart.setProperty("xPeriodId", 5);
        chart.setBars(dayBars(40));
        chart.setWaveLines({OverlayLine{QStringLiteral("old"), {}, {1, 2}, Qt::red, 1, 1}});
        chart.setOverlayBoxes({OverlayBand{}});
        chart.setBarColorMarks({BarColorMark{}});
        chart.setTextLabels({OverlayLabel{}});

        ChartIndicatorController c(QStringLiteral("rebuild"), &chart);
        IndicatorInstance off = instance(QStringLiteral("ma"));
        off.enabled = false;
        c.setMainInstances({off, instance(QStringLiteral("no_such_type"))});
        c.setChanApiResult(QJsonObject{{"bi", 1}});
        c.rebuildMainIndicators();
        QVERIFY(chart.waveLineList().isEmpty());
        QVERIFY(chart.overlayBoxList().isEmpty());
        QVERIFY(chart.barColorMarkList().isEmpty());
        QVERIFY(chart.textLabelList().isEmpty());
    }

    // Every main type id reaches its own computation through the rebuild and
    // lands in the lists its overlays belong to; the day-only types follow the
    // chart's period.
    void rebuildDrawsEveryMainType()
    {
        // Swings of 12 steps from 8 to 20: 10 % moves near the lows (surges,
        // limit-ups), long runs (nine counts), clean fractals (Chan strokes).
        const KLineList bars = OverlayFixtures::zigzagBars({20, 8, 20, 8, 20, 8, 20});
        KChartWidget chart;
        chart.resize(900, 500);
        chart.setProperty("xPeriodId", 5);
        chart.setBars(bars);
        QCOMPARE(chart.shownBarList().size(), bars.size());

        ChartIndicatorController c(QStringLiteral("every_type"), &chart);
        QVector<IndicatorInstance> main;
        for (const QString &typeId : mainIndicatorTypeIds())
            main.append(instance(typeId));
        c.setMainInstances(main);
        c.rebuildMainIndicators();

        QMap<QString, QString> want{
            {"ma", "lines:1"},
            {"boll", "lines:3"},
            {"tarrow_topbottom", "marks labels"},
            {"tarrow_structure_band", "bands"},
            // Five fractals: the stroke line, four segments, one stroke-centre axis.
            {"chan_theory", "lines:6 bands labels"},
            {"magic_nine_turn", "labels"},
            {"wave_line", "lines:2"},
            {"vegas_channel", "lines:2 bands"},
            {"quorra_island_wave", "labels"},
            {"quorra_tarrow_line", "lines:1"},
            {"pk_line", "lines:10 labels"},
            {"double_track_line", "lines:3"},
            {"limit_up_color_mark", "marks"},
        };
        QCOMPARE(listsByType(chart), want);
        // Instances in list order: the first line is the "ma".
        QCOMPARE(chart.waveLineList().first().id, main.first().instanceId);
        QCOMPARE(chart.waveLineList().first().name, QStringLiteral("SMA(20)"));

        // On 60-minute bars the day-only types add nothing.
        chart.setProperty("xPeriodId", 4);
        c.rebuildMainIndicators();
        want.remove(QStringLiteral("quorra_island_wave"));
        want.remove(QStringLiteral("quorra_tarrow_line"));
        QCOMPARE(listsByType(chart), want);
    }

    // The share counts reach the double track line: with them its dynamic
    // average follows the price, without them it stays on the first bar.
    void rebuildUsesTheShareCounts()
    {
        KLineList bars;
        for (int i = 0; i < 10; ++i)
            bars.append(OverlayFixtures::dayBar(i, 10 + i, 11 + i, 9 + i, 10 + i, 1000));
        KChartWidget chart;
        chart.setProperty("xPeriodId", 5);
        chart.setBars(bars);
        ChartIndicatorController c(QStringLiteral("shares"), &chart);
        c.setMainInstances({OverlayFixtures::instanceOf(QStringLiteral("double_track_line"))});

        c.rebuildMainIndicators();
        QCOMPARE(chart.waveLineList().first().id, QStringLiteral("double_track_line-1/DMA"));
        QCOMPARE(chart.waveLineList().first().values.last(), 10.0);

        c.setShareCounts(QVector<double>(bars.size(), 100000).toList()); // turnover 10 %
        c.rebuildMainIndicators();
        QVERIFY(chart.waveLineList().first().values.last() > 10.1);
    }

    // Without a chart only the panes are updated; a pane that is gone or
    // null is skipped, and the rebuild leaves the configuration alone.
    void rebuildWithoutAChart()
    {
        ChartIndicatorController c(QStringLiteral("panes"), nullptr);
        c.reloadConfig();
        c.config().subs[1].subIndex = 0;
        auto *gone = new SubChartWidget;
        SubChartWidget kept;
        kept.setSubIndex(1);
        SubChartWidget spare;
        spare.setSubIndex(3); // no entry
        c.setSubCharts({&kept, nullptr, gone, &spare});
        delete gone;
        c.rebuildMainIndicators();
        QCOMPARE(c.config().subs[1].subIndex, 0);
        QCOMPARE(c.config().subs.size(), 1);
    }
};

KELVANE_TEST(ChartIndicatorControllerTest)
#include "tst_chartindicatorcontroller.moc"
