/*
 * Drives the indicator settings dialogs of a chart view through its widgets' signals and checks
 * what each dialog leaves behind. Each test hosts a view under its own config name, arms a press
 * on a dialog button by its text, then emits the signal that opens the dialog. The arming has to
 * come first, because the dialog titles are compared as soon as the emit returns. Results are read
 * from the live controller, or loaded again under the same config name to show that they were
 * saved.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "indicatorconfig.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "subchartwidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>

using ViewFixtures::HostedView;
using ViewFixtures::PressInDialog;

namespace {

QVector<int> paneIndexes(const ChartView *view)
{
    QVector<int> out;
    for (const SubChartWidget *pane : view->subChartWidgets())
        out.append(pane->subIndex());
    return out;
}

} // namespace

class TestChartViewIndicatorDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs this after each test function. Deferred deletes are sent by name because a plain
    // flush of posted events leaves them queued.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void paneSettingsRemoveThatPane()
    {
        HostedView h(QStringLiteral("dialogs_remove"));
        ChartView *v = h.view;
        ChartIndicatorController *controller = v->indicatorControllerObject();
        controller->setSubCount(3);
        IndicatorInstance rsi;
        rsi.typeId = IndicatorType::Rsi;
        rsi.instanceId = makeInstanceId(rsi.typeId);
        controller->setSubIndicator(3, rsi);

        PressInDialog press(QStringLiteral("移除"));
        // The list position counts from 0 and the pane index from 1, so at(1) goes with 2.
        emit v->subChartWidgets().at(1)->indicatorSettingsClicked(2);
        QCOMPARE(press.titles, QStringList{"副图指标设置"});
        // Panes 1, 2, 3 without 2 are renumbered to 1, 2, not left as 1, 3.
        QCOMPARE(paneIndexes(v), QVector<int>({1, 2}));
        QCOMPARE(controller->config().subCount, 2);
        // The pane below moved up with its indicator, and that was saved.
        QCOMPARE(ChartIndicatorController::loadConfig(QStringLiteral("dialogs_remove")).subs.value(2).indicator.instanceId,
                 rsi.instanceId);
    }

    void paneMenuSettingsChoosesTheIndicator()
    {
        HostedView h(QStringLiteral("dialogs_menu"));
        ChartView *v = h.view;
        const auto previousMenu = ChartMenus::setMenuRunner([](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *a : menu->actions()) {
                if (a->text() == QStringLiteral("设置"))
                    return a;
            }
            return nullptr;
        });
        PressInDialog press(QStringLiteral("神秘资金"));
        emit v->subChartWidgets().at(0)->indicatorContextMenuRequested(1, QPoint(10, 10));
        // Put back before the first compare, since a failing QCOMPARE returns at once and would
        // leave this runner set for later tests.
        ChartMenus::setMenuRunner(previousMenu);
        QCOMPARE(press.titles, QStringList{"副图指标设置"});
        QCOMPARE(v->indicatorControllerObject()->config().subs.value(1).indicator.typeId,
                 IndicatorType::MysteryFund);
    }

    void chartSettingsOpenTheMainDialog()
    {
        HostedView h(QStringLiteral("dialogs_main"));
        ChartView *v = h.view;
        PressInDialog press(QStringLiteral("PK线"));
        emit v->chartWidget()->indicatorSettingsClicked();
        QCOMPARE(press.titles, QStringList{"主图指标设置"});
        const QVector<IndicatorInstance> main =
            ChartIndicatorController::loadConfig(QStringLiteral("dialogs_main")).main;
        QVERIFY(std::any_of(main.cbegin(), main.cend(),
                            [](const IndicatorInstance &i) { return i.typeId == IndicatorType::PkLine; }));
    }
};

KELVANE_TEST(TestChartViewIndicatorDialogs)
#include "tst_chartviewindicatordialogs.moc"
