/*
 * Drives a ChartView inside a HostedView fixture and checks its theme, layout, stored settings,
 * keys and wheel, panes, drawing tools and pool requests. Input goes in as events, as signals
 * emitted on the child widgets, or as direct calls, and the result is read back from the widgets
 * the view exposes. Removed panes leave the view's list at once but are destroyed only when
 * deferred-delete events run, so pane tests check both moments. Skin, the uiScale property and
 * chartSettings are shared by the whole process: cleanup resets the first two, and tests that
 * store settings remove them at their end.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartindicatorcontroller.h"
#include "chartview.h"
#include "drawobject.h"
#include "globals.h"
#include "infobarwidget.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"
#include "subchartwidget.h"
#include "timeaxiswidget.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QWheelEvent>

using ViewFixtures::HostedView;

namespace {

// Calls the view's event filter directly, so the result is the filter's own verdict: true means
// the key was consumed. On false nothing is passed on to the target, which a real delivery would
// do.
bool filterKey(ChartView *view, QWidget *target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, mods);
    return view->eventFilter(target, &event);
}

// Sends one wheel event to the middle of the widget, synchronously, so its effects can be checked
// on return. The delta is in eighths of a degree, 120 being one notch; in these tests a negative
// delta zooms out.
void wheel(QWidget *w, int deltaY)
{
    const QPoint pos(w->width() / 2, w->height() / 2);
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Runs pending deleteLater calls for all objects now. The event type has to be named, because
// deferred deletes otherwise wait for control to go back to the event loop, which a test body may
// not do.
void deleteRemovedPanes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Collects the pane numbers in list order, so one comparison with, say, {1, 2, 3} checks the
// count, the order and the numbering together.
QVector<int> paneIndexes(const ChartView *view)
{
    QVector<int> out;
    for (const SubChartWidget *pane : view->subChartWidgets())
        out.append(pane->subIndex());
    return out;
}

// Answers every menu with the entry of that text, and records what was offered.
struct MenuChoice
{
    // The runner captures this, so the object has to stay in scope while menus open. The list is
    // cleared for each menu and holds the last one shown. If no entry has the text, null is
    // returned, as when a menu is dismissed.
    explicit MenuChoice(const QString &text)
    {
        previous = ChartMenus::setMenuRunner([this, text](QMenu *menu, const QPoint &) -> QAction * {
            offered.clear();
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                offered.append(action->text());
                if (action->text() == text)
                    chosen = action;
            }
            return chosen;
        });
    }
    // Puts the earlier runner back, so no later menu calls a lambda whose object is gone.
    ~MenuChoice() { ChartMenus::setMenuRunner(previous); }

    ChartMenus::MenuRunner previous;
    QStringList offered;
};

} // namespace

class TestChartView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every test function and data row, also when a check failed and
    // returned early. Skin 1, the dark one, is therefore the state in which the other tests start.
    void cleanup()
    {
        applySkinColors(1);
        qApp->setProperty("uiScale", 1.0);
        deleteRemovedPanes();
    }

    void themeFollowsTheSkin_data()
    {
        // Skin and theme numbers differ for two of the three rows (0 gives 1, 1 gives 0), so a
        // view that took the skin number as its theme would fail.
        QTest::addColumn<int>("skin");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("background");
        QTest::newRow("light skin") << 0 << 1 << "#ffffff";
        QTest::newRow("dark skin") << 1 << 0 << "#000000";
        QTest::newRow("gray skin") << 2 << 2 << "#151515";
    }

    void themeFollowsTheSkin()
    {
        QFETCH(int, skin);
        QFETCH(int, theme);
        QFETCH(QString, background);
        // The skin comes before the view, because the test is about the theme a view starts in,
        // not about changing it later.
        applySkinColors(skin);
        HostedView h;
        QCOMPARE(h.view->theme(), theme);
        QCOMPARE(h.view->chartBackground(), QColor(background));
        // Every part of the view starts in that theme.
        QCOMPARE(h.view->chartWidget()->currentThemeMode(), theme);
    }

    void constructionState()
    {
        HostedView h(QStringLiteral("nav_main"));
        ChartView *v = h.view;
        QCOMPARE(v->objectName(), QStringLiteral("ChartView_nav_main"));
        QCOMPARE(v->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(v->periodId(), int(PeriodDay));
        QVERIFY(v->code().isEmpty());
        QCOMPARE(v->rememberedCount(), -1);
        KChartWidget *chart = v->chartWidget();
        QCOMPARE(chart->currentAdjustType(), int(AdjustForward));
        QVERIFY(chart->isDailyBandsVisible());
        QCOMPARE(chart->property("xPeriodId").toInt(), int(PeriodDay));
        // A new view has one pane. Pane numbers start at 1, while positions in subChartWidgets()
        // start at 0.
        QCOMPARE(paneIndexes(v), QVector<int>({1}));
        QVERIFY(v->indicatorControllerObject());
        // Being a child of the view, the controller is deleted along with it.
        QCOMPARE(v->indicatorControllerObject()->parent(), v);
        // Information bar, chart, panes and time axis in one splitter.
        QSplitter *main = v->mainSplitterWidget();
        QCOMPARE(main->count(), 4);
        QCOMPARE(main->widget(0), v->infoBarWidget());
        QCOMPARE(main->widget(1), chart);
        QCOMPARE(main->widget(2), v->subSplitterWidget());
        QCOMPARE(main->widget(3), v->timeAxisWidget());
        QVERIFY(!main->childrenCollapsible());
        QVERIFY(!v->subSplitterWidget()->childrenCollapsible());
        QVERIFY(v->chanTheoryFlags().enabled);
        // The dark theme's splitter handles.
        QVERIFY(main->styleSheet().contains(QStringLiteral("background-color: #600000;")));
    }

    void sizesFollowTheUiScale()
    {
        // Set before the view is built, since the sizes are checked straight after construction;
        // cleanup puts 1.0 back.
        qApp->setProperty("uiScale", 0.8);
        HostedView h;
        ChartView *v = h.view;
        // round(0.8 * 20)
        QCOMPARE(v->infoBarWidget()->height(), 16);
        QCOMPARE(v->timeAxisWidget()->height(), 16);
        QCOMPARE(v->infoBarWidget()->maximumHeight(), 16);
        QCOMPARE(v->templateBarWidget()->height(), 16);
        // The template strip keeps its design margins and spacing below scale 1.
        auto *strip = qobject_cast<QHBoxLayout *>(v->templateBarWidget()->layout());
        QVERIFY(strip);
        // Scaled margins would come to 0.8 * 6 = 4.8, about 5, so an exact 6 shows that no scaling
        // took place.
        QCOMPARE(strip->contentsMargins(), QMargins(6, 0, 6, 0));
        QCOMPARE(strip->spacing(), 6);
        // The theme sheet's 2 px handles, whatever the scale.
        QCOMPARE(v->mainSplitterWidget()->handleWidth(), 2);
    }

    void storedDrawStyleReplacesOnlyItsOwnParts()
    {
        // Only the width is stored, and before the view exists. The colour and pen style have no
        // entry, so white and a solid line below are the defaults that must survive next to the
        // stored 4.
        chartSettings->setValue(QStringLiteral("Chart/Draw/LastLineWidth"), 4);
        {
            // This scope destroys the first view before the second is built, so the style seen in
            // the second has to come from the settings.
            HostedView h;
            KChartWidget *chart = h.view->chartWidget();
            QCOMPARE(chart->lastDrawStyleWidth(), 4);
            QCOMPARE(chart->lastDrawStyleColor(), QColor(Qt::white));
            QCOMPARE(chart->lastDrawStylePen(), int(Qt::SolidLine));
            // Reading wrote nothing back.
            QVERIFY(!chartSettings->contains(QStringLiteral("Chart/Draw/LastColor")));

            // A change the user makes is remembered.
            chart->setLastDrawStyle(QColor(QStringLiteral("#ff8000")), 3, Qt::DashLine);
            QCOMPARE(chartSettings->value(QStringLiteral("Chart/Draw/LastColor")).toString(),
                     QStringLiteral("#ff8000"));
            QCOMPARE(chartSettings->value(QStringLiteral("Chart/Draw/LastLineWidth")).toInt(), 3);
            QCOMPARE(chartSettings->value(QStringLiteral("Chart/Draw/LastPenStyle")).toInt(), int(Qt::DashLine));
        }
        HostedView again;
        QCOMPARE(again.view->chartWidget()->lastDrawStyleColor(), QColor(QStringLiteral("#ff8000")));
        QCOMPARE(again.view->chartWidget()->lastDrawStylePen(), int(Qt::DashLine));
        // Removing the group also removes the keys below it, so later tests find no stored draw
        // style.
        chartSettings->remove(QStringLiteral("Chart"));
    }

    void savedSplitterSizesAreRestored()
    {
        // One size for each of the four parts of the main splitter: information bar, chart, panes,
        // time axis.
        chartSettings->setValue(QStringLiteral("Chart/Splitters/sized/MainSizes"), QVariantList{20, 200, 300, 20});
        // A new view has one pane, so two sizes do not fit it; the bad list must not keep the main
        // sizes from being restored.
        chartSettings->setValue(QStringLiteral("Chart/Splitters/sized/SubSizes"), QVariantList{1, 2}); // wrong count
        // The name given here is the part of the settings key between Splitters and MainSizes,
        // which ties the view to its stored sizes.
        HostedView h(QStringLiteral("sized"), QSize(800, 543));
        // The window has to be shown and laid out first, as the splitter sizes mean little before
        // that.
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        const QList<int> sizes = h.view->mainSplitterWidget()->sizes();
        QCOMPARE(sizes.size(), 4);
        // The panes taller than the chart, as stored (the default is the other way round).
        QVERIFY2(sizes.at(2) > sizes.at(1), qPrintable(QStringLiteral("%1 %2").arg(sizes.at(1)).arg(sizes.at(2))));
        chartSettings->remove(QStringLiteral("Chart"));
    }

    // --- Keys and wheel ---------------------------------------------------------------

    void tabTogglesTheChanSwitchAndIsConsumed()
    {
        HostedView h;
        ChartView *v = h.view;
        QSignalSpy spy(v, &ChartView::chanGlobalEnabledChanged);
        // The switch is on in a new view, so the first Tab turns it off and the second turns it on
        // again.
        QVERIFY(filterKey(v, v->chartWidget(), Qt::Key_Tab));
        QVERIFY(!v->chanTheoryFlags().enabled);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        // Through the real delivery, from a pane.
        QTest::keyClick(v->subChartWidgets().first(), Qt::Key_Tab);
        QVERIFY(v->chanTheoryFlags().enabled);
        QCOMPARE(spy.count(), 2);
        // Shift+Tab is not the switch.
        QVERIFY(!filterKey(v, v->chartWidget(), Qt::Key_Tab, Qt::ShiftModifier));
        QCOMPARE(spy.count(), 2);
    }

    void upAndDownAreConsumedEvenOnAnEmptyChart()
    {
        HostedView h;
        ChartView *v = h.view;
        // With no bars there is nothing to zoom, so the count must stay as it is although both
        // keys are consumed.
        const int before = v->chartWidget()->visibleCount();
        QVERIFY(filterKey(v, v->chartWidget(), Qt::Key_Up));
        QVERIFY(filterKey(v, v->chartWidget(), Qt::Key_Down));
        QCOMPARE(v->chartWidget()->visibleCount(), before);
        QVERIFY(!v->isZoomingOut());
        // The counterpart: the filter does not swallow every key, and Left goes on to the widget.
        QVERIFY(!filterKey(v, v->chartWidget(), Qt::Key_Left));
    }

    void upZoomsInAndDownZoomsOut()
    {
        HostedView h;
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        chart->setBars(ViewFixtures::dayBars(300));
        // The second argument is the visible count that the check against 100 relies on. With 300
        // bars loaded there is room to zoom either way.
        chart->setViewRange(200, 100);
        QVERIFY(filterKey(v, chart, Qt::Key_Up));
        QVERIFY(chart->visibleCount() < 100);
        QVERIFY(!v->isZoomingOut());
        const int zoomedIn = chart->visibleCount();
        QVERIFY(filterKey(v, chart, Qt::Key_Down));
        QVERIFY(chart->visibleCount() > zoomedIn);
        QVERIFY(v->isZoomingOut());
        // The marker drops by a timer, so this polls while the event loop runs, for up to a
        // second.
        QTRY_VERIFY_WITH_TIMEOUT(!v->isZoomingOut(), 1000);
    }

    void theZoomMarkerEnds150msAfterTheLastWheel()
    {
        HostedView h;
        ChartView *v = h.view;
        QElapsedTimer clock;
        clock.start();
        // The chart has no bars here. A wheel step still sets the marker, whereas the Down key on
        // an empty chart does not.
        wheel(v->chartWidget(), -120);
        QVERIFY(v->isZoomingOut());
        QTest::qWait(100);
        // The wheels come at about 0 and 100 ms. Ending 150 ms after the first would be at 150,
        // after the second at 250, so a look at about 175 tells the two apart.
        wheel(v->chartWidget(), -120);
        const qint64 second = clock.elapsed();
        // Past the first event's 150 ms, before the second's.
        while (clock.elapsed() < 175)
            QTest::qWait(5);
        // On a slow machine the waits can overrun until the marker has rightly ended. The check is
        // made only while less than 140 ms have gone by since the second wheel.
        if (clock.elapsed() - second < 140)
            QVERIFY2(v->isZoomingOut(), "cleared by the first wheel's timer");
        QTRY_VERIFY_WITH_TIMEOUT(!v->isZoomingOut(), 1000);
        // Slightly under 150, because the time was read after the wheel call returned, when the
        // timer was already running, and because timers are not exact to the millisecond.
        QVERIFY(clock.elapsed() - second >= 145);

        // Zooming in is no zoom-out.
        wheel(v->chartWidget(), 120);
        QVERIFY(!v->isZoomingOut());
    }

    // --- Panes -----------------------------------------------------------------------

    void ensureBoundsThePaneCount()
    {
        HostedView h;
        ChartView *v = h.view;
        ChartIndicatorController *controller = v->indicatorControllerObject();
        // Requests are held to the range 0 to 4: 7 gives four panes, and -1 further down gives
        // none.
        emit controller->requestEnsureSubcharts(7);
        QCOMPARE(paneIndexes(v), QVector<int>({1, 2, 3, 4}));
        QCOMPARE(v->subSplitterWidget()->count(), 4);
        QVERIFY(!v->subSplitterWidget()->isHidden());

        // QPointer turns null when its object is destroyed, so these watch the panes without
        // owning them.
        QList<QPointer<SubChartWidget>> old;
        for (SubChartWidget *pane : v->subChartWidgets())
            old.append(pane);
        emit controller->requestEnsureSubcharts(-1);
        QVERIFY(v->subChartWidgets().isEmpty());
        // isHidden tells the splitter's own state, so it can be checked although the host window
        // was never shown.
        QVERIFY(v->subSplitterWidget()->isHidden());
        QCOMPARE(v->subSplitterWidget()->count(), 0);
        deleteRemovedPanes();
        for (const QPointer<SubChartWidget> &pane : old)
            QVERIFY(!pane);

        // Starting again from no panes, the numbering begins at 1 and the splitter comes back into
        // view.
        emit controller->requestEnsureSubcharts(2);
        QCOMPARE(paneIndexes(v), QVector<int>({1, 2}));
        QVERIFY(!v->subSplitterWidget()->isHidden());
    }

    void removingAPaneRenumbersTheOnesBelow()
    {
        HostedView h;
        ChartView *v = h.view;
        v->indicatorControllerObject()->setSubCount(3);
        QPointer<SubChartWidget> p1 = v->subChartWidgets().at(0);
        QPointer<SubChartWidget> p2 = v->subChartWidgets().at(1);
        QPointer<SubChartWidget> p3 = v->subChartWidgets().at(2);
        // The argument is a pane number counted from 1, so 2 means p2, at list position 1. The
        // pane below moves from number 3 to 2 and stays the same object.
        v->removeSubChartAt(2);
        QCOMPARE(v->subChartWidgets(), QVector<SubChartWidget *>({p1.data(), p3.data()}));
        QCOMPARE(p3->subIndex(), 2);
        QCOMPARE(v->subSplitterWidget()->indexOf(p2), -1);
        // Removal hides the pane and takes it out of the splitter right away, while the object
        // lives on until the deferred delete below.
        QVERIFY(p2->isHidden());
        deleteRemovedPanes();
        QVERIFY(!p2);

        // Out-of-range indexes take the nearest pane; no pane, nothing.
        v->removeSubChartAt(9);
        QCOMPARE(v->subChartWidgets(), QVector<SubChartWidget *>({p1.data()}));
        v->removeSubChartAt(-3);
        QVERIFY(v->subChartWidgets().isEmpty());
        QVERIFY(v->subSplitterWidget()->isHidden());
        v->removeSubChartAt(1);
        v->destroySubChart(1);
        QVERIFY(v->subChartWidgets().isEmpty());
    }

    void chartMenuAddsAndRemovesPanes()
    {
        HostedView h;
        ChartView *v = h.view;
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        KChartWidget *chart = v->chartWidget();
        emit chart->requestAddSubchart();
        QCOMPARE(paneIndexes(v), QVector<int>({1, 2}));
        // The new pane takes up to 160 px from the tallest.
        const QList<int> sizes = v->subSplitterWidget()->sizes();
        QCOMPARE(sizes.size(), 2);
        QVERIFY2(sizes.at(1) > 0, qPrintable(QString::number(sizes.at(1))));
        emit chart->requestAddSubchart();
        emit chart->requestAddSubchart();
        emit chart->requestAddSubchart(); // a fifth is refused
        QCOMPARE(paneIndexes(v), QVector<int>({1, 2, 3, 4}));

        // Kept from before the removal, to show that the menu takes the bottom pane and leaves the
        // others as the same objects, not rebuilt ones.
        SubChartWidget *third = v->subChartWidgets().at(2);
        emit chart->requestRemoveSubchart();
        QCOMPARE(paneIndexes(v), QVector<int>({1, 2, 3}));
        QCOMPARE(v->subChartWidgets().last(), third);
    }

    void removeFromThePanesOwnMenu()
    {
        HostedView h;
        ChartView *v = h.view;
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        v->indicatorControllerObject()->setSubCount(3);
        QPointer<SubChartWidget> second = v->subChartWidgets().at(1);
        SubChartWidget *third = v->subChartWidgets().at(2);

        // Has to exist before the press, because the menu opens and is answered inside that call.
        MenuChoice choice(QStringLiteral("移除"));
        // The menu runs inside the pane's own press handler; the pane must
        // outlive it.
        QTest::mousePress(second.data(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(choice.offered, QStringList({QStringLiteral("设置"), QStringLiteral("移除")}));
        // The pane is already gone from the list when the press returns, and the third one has
        // become number 2.
        QCOMPARE(v->subChartWidgets().size(), 2);
        QCOMPARE(third->subIndex(), 2);
        QVERIFY(second);
        // The release still goes to the removed pane, as it would after a real click, so the
        // object must be alive here.
        QTest::mouseRelease(second.data(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        deleteRemovedPanes();
        QVERIFY(!second);
        // Again from the pane that moved up into its place.
        QTest::mousePress(third, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(v->subChartWidgets().size(), 1);
        deleteRemovedPanes();
    }

    void theSettingsEntryRemovesNothing()
    {
        HostedView h;
        ChartView *v = h.view;
        // Same menu, other entry: both are offered, and only the remove entry may change the pane
        // count.
        MenuChoice choice(QStringLiteral("设置"));
        QTest::mousePress(v->subChartWidgets().first(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(choice.offered.size(), 2);
        QCOMPARE(v->subChartWidgets().size(), 1);
    }

    void aViewWithARemovedPaneCanGoAtOnce()
    {
        // Held by pointer so that the test can destroy the view in mid-run.
        auto h = std::make_unique<HostedView>();
        h->view->indicatorControllerObject()->setSubCount(3);
        QPointer<SubChartWidget> gone = h->view->subChartWidgets().at(1);
        h->view->removeSubChartAt(2);
        h.reset(); // before the deferred delete runs
        // The removed pane goes down with the view although its deferred delete has not run yet.
        QVERIFY(!gone);
        // Qt drops events posted to a destroyed object, so this must not delete the pane a second
        // time.
        deleteRemovedPanes();
    }

    void paneCrosshairMovesTheChartCrosshair()
    {
        HostedView h;
        ChartView *v = h.view;
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        KChartWidget *chart = v->chartWidget();
        chart->setBars(ViewFixtures::dayBars(100));
        SubChartWidget *pane = v->subChartWidgets().first();
        // The second value is the x position that the chart's crosshair takes over.
        emit pane->subchartMouseMove(20, 150);
        QVERIFY(chart->isCrosshairEnabled());
        QCOMPARE(chart->getCrosshairX(), 150);
        emit pane->crosshairYChanged(30, pane);
        // A pane lies below the chart, so its y is shifted by the chart's height: with a chart 300
        // px high, 30 becomes 330, beyond the chart's own bottom edge.
        QCOMPARE(chart->getCrosshairY(), 30 + chart->height());
        // A first value of -1 clears the crosshair's x, even though a usable position of 150 is
        // passed with it.
        emit pane->subchartMouseMove(-1, 150);
        QCOMPARE(chart->getCrosshairX(), -1);
    }

    void clearingTradeLinesIsConfirmedInABox()
    {
        HostedView h;
        // Created before the signal, so that the message raised during the emit is recorded.
        ScriptedPrompts prompts;
        emit h.view->chartWidget()->requestClearTradeRecords();
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().at(0).kind, ScriptedPrompts::MessageCall);
        QCOMPARE(prompts.calls().at(0).messageKind, Prompts::Information);
        QCOMPARE(prompts.calls().at(0).title, QStringLiteral("提示"));
        QCOMPARE(prompts.calls().at(0).text, QStringLiteral("已清空记录"));
    }

    // --- Drawing tools and pool requests -----------------------------------------------

    void drawToolTable_data()
    {
        // Maps the tool numbers taken by setDrawTool to chart draw modes. Numbers 1 to 11 each
        // start a mode; the other rows, among them 0 and 13 on either side of the range, end
        // drawing.
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("mode");
        QTest::newRow("1 segment") << 1 << int(DrawTrendLine);
        QTest::newRow("2 horizontal") << 2 << int(DrawHLine);
        QTest::newRow("3 vertical") << 3 << int(DrawVLine);
        QTest::newRow("4 rectangle") << 4 << int(DrawRect);
        QTest::newRow("5 callback") << 5 << int(DrawCallbackLine);
        QTest::newRow("6 rally") << 6 << int(DrawReboundLine);
        QTest::newRow("7 three-point target") << 7 << int(DrawThreePointTarget);
        QTest::newRow("8 two-wave callback") << 8 << int(DrawTwoWaveCallback);
        QTest::newRow("9 channel") << 9 << int(DrawChannelLine);
        QTest::newRow("10 level ladder") << 10 << int(DrawDoubleLine);
        QTest::newRow("11 text") << 11 << int(DrawText);
        QTest::newRow("12 chan ends drawing") << 12 << int(DrawNone);
        QTest::newRow("100 clear ends drawing") << 100 << int(DrawNone);
        QTest::newRow("0 ends drawing") << 0 << int(DrawNone);
        QTest::newRow("13 ends drawing") << 13 << int(DrawNone);
    }

    void drawToolTable()
    {
        QFETCH(int, tool);
        QFETCH(int, mode);
        HostedView h;
        // A tool is active first, so the rows expecting DrawNone prove that drawing was ended, not
        // that it never began.
        h.view->setDrawTool(1);
        h.view->setDrawTool(tool);
        QCOMPARE(h.view->chartWidget()->currentDrawTool(), mode);
    }

    void chanToolWithTheSwitchOffOnlyEndsDrawing()
    {
        HostedView h;
        ChartView *v = h.view;
        // The switch starts on, so this one Tab turns it off.
        QVERIFY(filterKey(v, v->chartWidget(), Qt::Key_Tab));
        QVERIFY(!v->chanTheoryFlags().enabled);
        v->setDrawTool(3);
        // Created after the Tab, so the change made by that key is not counted.
        QSignalSpy notices(v, &ChartView::chanGlobalEnabledChanged);
        v->setDrawTool(12);
        QCOMPARE(v->chartWidget()->currentDrawTool(), int(DrawNone));
        // Nothing but the end of drawing may follow: no notice text, no change of the switch and
        // no signal.
        QVERIFY(v->chartWidget()->currentNoticeText().isEmpty());
        QVERIFY(!v->chanTheoryFlags().enabled);
        QCOMPARE(notices.count(), 0);
    }

    void addToPoolEmitsOnlyForAStock_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("emits");
        // The three rows cover a code with a market prefix, an index code, and an empty code whose
        // name alone must not be enough.
        QTest::newRow("stock") << "SH600000" << "浦发银行" << true;
        QTest::newRow("index") << "000300" << "沪深300" << false;
        QTest::newRow("no code") << "" << "浦发银行" << false;
    }

    void addToPoolEmitsOnlyForAStock()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, emits);
        HostedView h;
        h.view->setSymbol(code, name);
        QSignalSpy spy(h.view, &ChartView::addToFavoritePoolRequested);
        emit h.view->chartWidget()->requestAddToFavoritePool();
        QCOMPARE(spy.count(), emits ? 1 : 0);
        if (emits) {
            // The market prefix is cut off on the way out: SH600000 is set and 600000 is emitted,
            // with the name unchanged.
            QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("600000"));
            QCOMPARE(spy.at(0).at(1).toString(), name);
        }
    }
};

KELVANE_TEST(TestChartView)
#include "tst_chartview.moc"
