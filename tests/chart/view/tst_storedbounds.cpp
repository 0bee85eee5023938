/*
 * Checks that oversized stored data is cut to a fixed count when it comes back: indicators from
 * templates and from indicators.db, drawings from drawings.db. Each test first writes a list
 * longer than allowed, by file, raw SQL or store, then loads it through the view or controller and
 * counts what is left. Control rows at or under the limit show that nothing is cut or reported
 * without need. ScriptedPrompts stands in for the message boxes, so it is installed before the
 * load and taken out before it goes out of scope.
 */
#include "testmain.h"
#include "storefixtures.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "charttemplatestore.h"
#include "chartview.h"
#include "clock.h"
#include "drawingstore.h"
#include "drawobject.h"
#include "globals.h"
#include "hlineobj.h"
#include "indicatorconfig.h"
#include "indicatorstore.h"
#include "kchartwidget.h"
#include "prompts.h"
#include "scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

using StoreFixtures::RawDb;
using ViewFixtures::HostedView;

namespace {

// The pinned time of the template tests; the first two parts of Id spell the same date and time.
const QDateTime T1(QDate(2024, 5, 6), QTime(9, 30, 0), Qt::LocalTime);
const QString Id = QStringLiteral("20240506_093000_0000000a");

// n averages of periods 5, 6, 7, ...
QVector<IndicatorInstance> averages(int n)
{
    QVector<IndicatorInstance> out;
    for (int i = 0; i < n; ++i) {
        IndicatorInstance ma;
        ma.instanceId = makeInstanceId(IndicatorType::Ma);
        ma.typeId = IndicatorType::Ma;
        // Different periods show which averages were kept: if 3 are, the last has period 5 + 3 - 1
        // = 7.
        ma.params.insert(QStringLiteral("period"), 5 + i);
        out.append(ma);
    }
    return out;
}

using ViewFixtures::messages;

// n horizontal lines at prices 1, 2, 3, ...
QJsonArray lines(int n)
{
    QJsonArray out;
    for (int i = 0; i < n; ++i) {
        HLineObj line;
        // Different prices tell the lines apart, so the last of n lines is the one at price n.
        line.price = 1 + i;
        line.color = Qt::yellow;
        out.append(line.toJson());
    }
    return out;
}

} // namespace

// A stored template is a file anyone may edit or hand on. What it makes the
// view build and draw on every load and step is bounded by count, not only by
// the file's bytes, and the user is told where it was cut.
class TemplateBoundsTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Clock::pin(T1);
        openIndicatorStore();
    }
    void cleanup()
    {
        // A null time releases the pin set in init.
        Clock::pin(QDateTime());
        StoreFixtures::resetTemplateStores();
    }

    void templateIndicatorsAreBoundedByCount_data()
    {
        QTest::addColumn<QString>("form"); // "current": indicatorView; "older": mainJson text
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("told");
        // The int cast gives the cell the column's exact type, which QTest checks when the row is
        // filled.
        QTest::newRow("a template listing 2000 averages") << "current" << 2000 << int(kMaxMainIndicators) << true;
        QTest::newRow("an older template listing 2000 averages") << "older" << 2000 << int(kMaxMainIndicators) << true;
        QTest::newRow("control: a template with 3 averages") << "current" << 3 << 3 << false;
        // Exactly the limit must pass whole and without a message; only one more would be cut.
        QTest::newRow("control: as many as a view may have")
            << "current" << int(kMaxMainIndicators) << int(kMaxMainIndicators) << false;
    }
    void templateIndicatorsAreBoundedByCount()
    {
        QFETCH(QString, form);
        QFETCH(int, listed);
        QFETCH(int, shown);
        QFETCH(bool, told);
        ScriptedPrompts prompts;
        Prompts::install(&prompts);
        IndicatorViewConfig cfg;
        cfg.main = averages(listed);
        QJsonObject state;
        if (form == QLatin1String("current")) {
            // The current form holds the configuration as a nested object; the older one below
            // holds the list as JSON text inside a string, so it is parsed by another path that
            // needs the same bound.
            state.insert(QStringLiteral("indicatorView"), indicatorConfigToJson(cfg));
        } else {
            state.insert(QStringLiteral("subCount"), 1);
            state.insert(QStringLiteral("mainJson"),
                         QString::fromUtf8(QJsonDocument(indicatorInstancesToJson(cfg.main)).toJson(QJsonDocument::Compact)));
        }
        QVERIFY(writeTemplateFile(QStringLiteral("bound_view"), Id, QStringLiteral("均线"), state, T1.toUTC(), T1.toUTC(),
                                  nullptr));
        // The template goes into both its file and the index before any view exists, so the view
        // meets the long list only by loading it.
        QVERIFY(upsertTemplateInIndex(QStringLiteral("bound_view"), ChartTemplateMeta{Id, QStringLiteral("均线"), T1.toUTC(),
                                                                                      T1.toUTC()},
                                      nullptr));

        HostedView h(QStringLiteral("bound_view"));
        ChartView *v = h.view;
        v->chartWidget()->setBars(ViewFixtures::dayBars(300));
        QVERIFY(v->applyTemplate(Id, true));
        QCOMPARE(v->indicatorControllerObject()->config().main.size(), shown);
        // Each average draws one line, so the chart must hold as many lines as the configuration
        // has entries.
        QCOMPARE(v->chartWidget()->waveLineList().size(), shown);
        // The first ones, in order.
        QCOMPARE(v->indicatorControllerObject()->config().main.last().params.value(QStringLiteral("period")).toInt(),
                 5 + shown - 1);
        // What is stored for the template is the bounded list.
        QCOMPARE(ChartIndicatorController::loadConfig(v->templateConfigId(Id)).main.size(), shown);
        // Taken before the prompts are uninstalled; the checks below work on this copy.
        const QStringList said = messages(prompts);
        Prompts::install(nullptr);
        if (told) {
            QCOMPARE(said.size(), 1);
            // The message must name both numbers, what the template listed and what is shown.
            QVERIFY2(said.first().contains(QString::number(listed)) && said.first().contains(QString::number(shown)),
                     qPrintable(said.first()));
        } else {
            QCOMPARE(said, QStringList());
        }
    }

    // The indicator store (indicators.db) is read back the same way: a row
    // edited to list thousands is read as its first kMaxMainIndicators.
    void storedConfigurationIsBoundedByCount_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("read");
        QTest::newRow("a row listing 2000 averages") << 2000 << int(kMaxMainIndicators);
        QTest::newRow("control: a row of 3") << 3 << 3;
    }
    void storedConfigurationIsBoundedByCount()
    {
        QFETCH(int, listed);
        QFETCH(int, read);
        IndicatorViewConfig cfg;
        cfg.viewId = QStringLiteral("store_view");
        cfg.main = averages(listed);
        const QString row = QString::fromUtf8(QJsonDocument(indicatorConfigToJson(cfg)).toJson(QJsonDocument::Compact));
        RawDb db(QStringLiteral("indicators.db"));
        // Raw SQL goes round the controller, so nothing can shorten the list on the way in. The
        // JSON fits in the single-quoted literal because JSON puts its strings in double quotes.
        QVERIFY(db.exec(QStringLiteral("INSERT OR REPLACE INTO INDICATOR_CFG (ID, DATA, UPDATED_AT) VALUES "
                                       "('store_view', '%1', 0)")
                            .arg(row)));
        // Starts false, so a true afterwards was set by loadConfig.
        bool whole = false;
        const IndicatorViewConfig back = ChartIndicatorController::loadConfig(QStringLiteral("store_view"), &whole);
        // A row cut to the limit still counts as read whole; the flag does not report the cut.
        QVERIFY(whole);
        QCOMPARE(back.main.size(), read);
        // The kept entries are the first ones: the control row of 3 ends with period 7.
        QCOMPARE(back.main.last().params.value(QStringLiteral("period")).toInt(), 5 + read - 1);
    }
};

// The drawings of a stock and period come back from drawings.db, a file
// anyone may edit: a chart shows at most KChartWidget::MaxDrawings of them
// (each is painted and hit-tested on every move), keeps the rest stored and
// says so; a row past any chart's size is not read (so, as an unread
// row, it is not saved over either).
class DrawingBoundsTest : public QObject
{
    Q_OBJECT
private slots:
    // The tests here reuse the key 600000_day, so a row left behind would be loaded by the next
    // one.
    void cleanup() { RawDb(QStringLiteral("drawings.db")).exec(QStringLiteral("DELETE FROM DRAWINGS")); }

    void storedDrawingsAreBoundedByCount_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("shown");
        QTest::newRow("a row of 5000 lines") << 5000 << int(KChartWidget::MaxDrawings);
        QTest::newRow("control: a row of 3 lines") << 3 << 3;
        QTest::newRow("control: as many as a chart holds")
            << int(KChartWidget::MaxDrawings) << int(KChartWidget::MaxDrawings);
    }
    void storedDrawingsAreBoundedByCount()
    {
        QFETCH(int, stored);
        QFETCH(int, shown);
        ScriptedPrompts prompts;
        Prompts::install(&prompts);
        DrawingStore store(QStringLiteral("bound_store"));
        // Saved before the view is made; the view finds the row by its symbol and period, 600000
        // and day.
        QVERIFY(store.save(QStringLiteral("600000_day"), lines(stored)));
        HostedView h(QStringLiteral("draw_bound"));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->applyBars(QStringLiteral("600000"), PeriodDay, ViewFixtures::dayBars(60));
        QCOMPARE(chart->drawingList().size(), shown);
        // Without a turn of the event loop the list of messages would still be empty here.
        QTest::qWait(0); // the message follows the load
        QCoreApplication::processEvents();
        const QStringList said = messages(prompts);
        if (shown < stored) {
            QCOMPARE(said.size(), 1);
            // The message has to name the full stored count, so the user learns how much there is
            // beyond what is drawn.
            QVERIFY2(said.first().contains(QString::number(stored)), qPrintable(said.first()));
        } else {
            QCOMPARE(said, QStringList());
        }
        // A change saves what is shown and what was kept back: nothing lost.
        QVERIFY(chart->deleteDrawing(chart->drawingList().first()));
        const QJsonArray back = store.load(QStringLiteral("600000_day"));
        QCOMPARE(back.size(), stored - 1);
        QCOMPARE(back.last(), lines(stored).last());
        Prompts::install(nullptr);
    }

    void aFullChartTakesNoMoreDrawings_data()
    {
        QTest::addColumn<int>("drawn");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a full chart") << int(KChartWidget::MaxDrawings) << false;
        // One place is left, so the tool may still be chosen.
        QTest::newRow("control: one short") << int(KChartWidget::MaxDrawings) - 1 << true;
    }
    void aFullChartTakesNoMoreDrawings()
    {
        QFETCH(int, drawn);
        QFETCH(bool, taken);
        ScriptedPrompts prompts;
        Prompts::install(&prompts);
        // A chart without a view, so the refusal has to come from the chart itself.
        KChartWidget chart;
        chart.setBars(ViewFixtures::dayBars(60));
        chart.loadDrawings(lines(drawn));
        chart.setDrawTool(DrawHLine);
        // A full chart refuses the tool when it is picked, before any click, and says so once;
        // otherwise the tool is set silently.
        QCOMPARE(chart.currentDrawTool() == DrawHLine, taken);
        QCOMPARE(messages(prompts).size(), taken ? 0 : 1);
        Prompts::install(nullptr);
    }

    void aRowPastAnyChartIsNotRead()
    {
        // An empty array padded with spaces: valid JSON of MaxRowChars + 2 characters, so only its
        // length can be a reason to refuse it.
        const QString big = QStringLiteral("[") + QString(int(DrawingStore::MaxRowChars), QLatin1Char(' '))
                            + QStringLiteral("]");
        {
            RawDb raw(QStringLiteral("drawings.db"));
            // The raw insert needs the DRAWINGS table, so a store is opened first; both are closed
            // again at the end of this block.
            DrawingStore open(QStringLiteral("bound_schema"));
            QVERIFY(raw.exec(QStringLiteral("INSERT INTO DRAWINGS (SYMBOL, DATA, UPDATED_AT) VALUES ('600000_day', '%1', 0)")
                                 .arg(big)));
        }
        DrawingStore store(QStringLiteral("bound_big"));
        bool ok = true;
        // QTest fails the test if this warning never comes, so the refusal must also be logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("drawing store: the row of 600000_day")));
        QVERIFY(store.load(QStringLiteral("600000_day"), &ok).isEmpty());
        // An empty result alone could mean an empty row; the flag tells a row that was not read
        // from one that holds nothing.
        QVERIFY(!ok);
        // Control: a row of real size.
        QVERIFY(store.save(QStringLiteral("600001_day"), lines(3)));
        QCOMPARE(store.load(QStringLiteral("600001_day"), &ok).size(), 3);
        // The same variable was false a moment ago, so load must set it on success too.
        QVERIFY(ok);
    }
};

KELVANE_TEST(TemplateBoundsTest)
KELVANE_TEST(DrawingBoundsTest)
#include "tst_storedbounds.moc"
