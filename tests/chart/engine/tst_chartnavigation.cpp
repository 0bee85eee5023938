/*
 * Drives a chart widget through simulated mouse input and direct calls, then compares its window
 * (start index, slot count, blank slots) and its signals with figures worked out by hand. Each
 * test loads generated day bars, acts, and reads the result back through the chart's getters or
 * through signal spies. Spies are created after the setup steps, so their counts cover just the
 * action under test. A crosshair signal carries a bar index and price, then an x; the pair (-1, 0)
 * means that no bar is named.
 */
#include "testmain.h"

#include "chartfixtures.h"
#include "drawobject.h"
#include "kchartwidget.h"
#include "mousefixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace MouseFixtures;

namespace {

// What moves the window under the crosshair.
enum Move { StepForward1, StepForward5, StepBack1, NewerBars, OlderWindow, ToTheEnd, OtherAdjustType, OtherPriceScale, Zoom };

} // namespace

// Panning, zooming and the crosshair with the mouse, on an 800 x 400 chart
// (plot 730 pixels wide, 210 slots of about 3.5 pixels).
class ChartNavigationTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so no window,
    // crosshair or pressed-button state passes from one row to the next. The 800 x 400 size
    // matters: the pixel positions and expected indexes in the tests are worked out from it.
    void init()
    {
        chart.reset(new KChartWidget);
        chart->resize(800, 400);
        chart->setProperty("xPeriodId", 5);
    }
    // Runs after a failed test as well. A failing QCOMPARE returns from the test at once, perhaps
    // before its release() call, and destroying the widget drops the half-finished drag with it.
    void cleanup() { chart.reset(); }

    // With 1000 bars and 210 slots the newest window starts at 1000 - 210 = 790. Dragging right
    // brings in older bars, so the start index goes down.
    void panOfOneSlotShowsOneBarOlder()
    {
        chart->setBars(ChartFixtures::dayBars(1000));
        QCOMPARE(chart->startIndex(), 790);
        // Rounded up so that the drag covers a whole slot: 730 / 210 is about 3.48, which gives 4
        // pixels. That is more than one slot and less than two (6.95), so the window moves by
        // exactly one bar.
        const int slot = int(std::ceil(730.0 / 210));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        press(chart.get(), QPoint(400, 200));
        move(chart.get(), QPoint(400 + slot, 200), Qt::LeftButton);
        QCOMPARE(chart->startIndex(), 789);
        QCOMPARE(view.count(), 1);
        QCOMPARE(view.last().at(0).toInt(), 789);
        // Panning reports the crosshair as naming no bar, yet still passes the mouse x as the
        // second argument. Over the price axis that argument is -1 instead.
        QCOMPARE(cross.count(), 1);
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
        QCOMPARE(cross.last().at(1).toInt(), 400 + slot);
        release(chart.get(), QPoint(400 + slot, 200));
        // The button is up: moving on pans no more.
        move(chart.get(), QPoint(500, 200));
        QCOMPARE(chart->startIndex(), 789);
    }

    // Older bars that land while the button is down (a load the wheel asked
    // for at the left edge) leave the pan on the bars it holds.
    void olderBarsDuringAPanLeaveItOnItsBars_data()
    {
        // The number of bars put in front of the loaded ones in mid-drag. Zero reloads an
        // identical list, which must not disturb the pan either.
        QTest::addColumn<int>("older");
        QTest::newRow("100 older bars arrive") << 100;
        QTest::newRow("the same bars again") << 0;
    }
    void olderBarsDuringAPanLeaveItOnItsBars()
    {
        QFETCH(int, older);
        const KLineList bars = ChartFixtures::dayBars(1100);
        // Bar i of the chart is bar 100 + i of the full list here, so the window first starts at
        // bar 890 of that list.
        chart->setBars(bars.mid(100));
        QCOMPARE(chart->startIndex(), 790);
        press(chart.get(), QPoint(400, 200));
        move(chart.get(), QPoint(420, 200), Qt::LeftButton);
        chart->setBars(bars.mid(100 - older));
        move(chart.get(), QPoint(440, 200), Qt::LeftButton);
        // The shift counts from the press at x 400, not from the move before the reload: 40 /
        // 3.476 is 11.5, cut to 11 bars.
        const int shift = int(40 / (730.0 / 210));
        // Compared by time key because the index depends on the row: the expected bar, 879 in the
        // full list, sits at index 879 once 100 older bars are in front and at 779 when none were
        // added.
        QCOMPARE(chart->shownBarList().at(chart->startIndex()).timeKey, bars.at(100 + 790 - shift).timeKey);
        release(chart.get(), QPoint(440, 200));
    }

    // Half of the 210 slots is 105, so the start index may reach 1000 - 105 = 895 and no further.
    // The first move already asks for more: 420 pixels are 120 slots, which would mean 910. The
    // second pulls further still and must change nothing.
    void panToTheLeftStopsAtHalfAWindowOfBlank()
    {
        chart->setBars(ChartFixtures::dayBars(1000));
        press(chart.get(), QPoint(720, 200));
        move(chart.get(), QPoint(300, 200), Qt::LeftButton);
        move(chart.get(), QPoint(15, 200), Qt::LeftButton);
        QCOMPARE(chart->startIndex(), 895);
        QCOMPARE(chart->rightBlankBars(), 105);
        QCOMPARE(chart->visibleCount(), 210);
        // Back to the right of the press: older bars than at the start.
        move(chart.get(), QPoint(795, 200), Qt::LeftButton);
        // The offset is measured from the press, so the distance dragged beyond the limit is not
        // owed on the way back. 75 pixels to the right of the press are 21 whole slots, giving a
        // start of 769.
        QCOMPARE(chart->startIndex(), 790 - int((795 - 720) / (730.0 / 210)));
        release(chart.get(), QPoint(795, 200));
    }

    // One pixel is less than a slot, so the window need not move by a bar for the crosshair to go.
    // What counts is that the mouse has left the press position.
    void panSwitchesTheCrosshairOff()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        QVERIFY(chart->isCrosshairEnabled());
        press(chart.get(), QPoint(300, 200));
        move(chart.get(), QPoint(300, 200), Qt::LeftButton); // not moved yet
        QVERIFY(chart->isCrosshairEnabled());
        move(chart.get(), QPoint(301, 200), Qt::LeftButton);
        QVERIFY(!chart->isCrosshairEnabled());
        release(chart.get(), QPoint(301, 200));
    }

    // A notch is 120 units of wheel delta and changes the window by 30 slots. The delta is cut to
    // whole notches: 240 makes two (210 - 60 = 150), 179 makes one (180), and 60 makes none, in
    // which case no viewChanged is sent.
    void wheelZoomsByWholeNotches_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("signalCount");
        QTest::newRow("two notches away narrow by 60") << 240 << 150 << 1;
        QTest::newRow("one notch toward the user widens by 30") << -120 << 240 << 1;
        QTest::newRow("a high-resolution step of 60 does nothing") << 60 << 210 << 0;
        QTest::newRow("179 is still one notch") << 179 << 180 << 1;
    }
    void wheelZoomsByWholeNotches()
    {
        QFETCH(int, delta);
        QFETCH(int, slotCount);
        QFETCH(int, signalCount);
        chart->setBars(ChartFixtures::dayBars(1000));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        wheel(chart.get(), QPoint(400, 200), delta);
        QCOMPARE(chart->visibleCount(), slotCount);
        QCOMPARE(view.count(), signalCount);
    }

    // A right drag this short counts as a plain click. The window keeps its start of 300 - 210 =
    // 90 and no view signal goes out.
    void rightDragOfThreePixelsDoesNotZoom()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        drag(chart.get(), QPoint(300, 200), QPoint(303, 200), Qt::RightButton);
        QCOMPARE(chart->visibleCount(), 210);
        QCOMPARE(chart->startIndex(), 90);
        QCOMPARE(view.count(), 0);
        // So the context menu of that release is not swallowed.
        QVERIFY(!chart->isContextMenuSuppressed());
    }

    // A selection of fewer than 12 bars is widened to 12 slots by adding older bars, keeping the
    // last selected bar at the right edge. For 150 to 154 the start is 154 - 12 + 1 = 143. The
    // third row shows that the added bars may lie before the old window: 94 - 11 = 83, though the
    // view began at 90.
    void rangeSelectionZoomsToTheSelectedBars_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("five bars show twelve ending at the last") << 150 << 154 << 143 << 12;
        QTest::newRow("forty bars show exactly those") << 100 << 139 << 100 << 40;
        QTest::newRow("five from the first bar in view") << 90 << 94 << 83 << 12;
    }
    void rangeSelectionZoomsToTheSelectedBars()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, start);
        QFETCH(int, slotCount);
        chart->setBars(ChartFixtures::dayBars(300));
        // Bodies are one pixel either side of the centre at this width.
        const QPoint from(chart->indexToX(first), 200);
        // One pixel past the centre still lies on the last bar's body, so that bar belongs to the
        // selection. The differing y values play no part in the expected range.
        const QPoint to(chart->indexToX(last) + 1, 220);
        press(chart.get(), from, Qt::RightButton);
        move(chart.get(), to, Qt::RightButton);
        release(chart.get(), to, Qt::RightButton);
        QCOMPARE(chart->startIndex(), start);
        QCOMPARE(chart->visibleCount(), slotCount);
        // After a real selection the menu that would follow the right button's release is held
        // back, unlike after the three-pixel drag above.
        QVERIFY(chart->isContextMenuSuppressed());
    }

    // x 0 lies left of the first slot, so the end of the selection is held at bar 90. Six bars are
    // fewer than the minimum of 12, hence a start of 95 - 11 = 84.
    void selectionReleasedLeftOfThePlotIsClamped()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        const QPoint from(chart->indexToX(95), 200);
        press(chart.get(), from, Qt::RightButton);
        move(chart.get(), QPoint(0, 200), Qt::RightButton);
        release(chart.get(), QPoint(0, 200), Qt::RightButton);
        // Bars 90 (the first in view) to 95.
        QCOMPARE(chart->startIndex(), 84);
        QCOMPARE(chart->visibleCount(), 12);
    }

    void rightPressIsNoSelectionWithTheCrosshairOnOrADrawingMode()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        // 300 pixels span about 86 slots, so a drag taken as a selection would show up clearly in
        // the visible count.
        drag(chart.get(), QPoint(100, 200), QPoint(400, 200), Qt::RightButton);
        QCOMPARE(chart->visibleCount(), 210);

        chart->setDrawTool(1); // also turns the crosshair off
        QVERIFY(!chart->isCrosshairEnabled());
        drag(chart.get(), QPoint(100, 200), QPoint(400, 200), Qt::RightButton);
        QCOMPARE(chart->visibleCount(), 210);
        QVERIFY(!chart->isContextMenuSuppressed());
    }

    void doubleClickTogglesTheCrosshair()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        const QPoint at(400, 150);
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(chart->isCrosshairEnabled());
        QCOMPARE(chart->getCrosshairX(), 400);
        QCOMPARE(chart->getCrosshairY(), 150);
        QCOMPARE(cross.count(), 1);
        const QPointF on = cross.last().at(0).toPointF();
        QCOMPARE(int(on.x()), chart->xToIndex(400));
        // On the logarithmic scale too, the price is the one the axis shows at that y.
        QCOMPARE(on.y(), chart->yToPrice(150));

        // Clicked at another spot on purpose: the signal for switching off must carry the x of
        // this click, 420, and not that of the line's last position.
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(420, 160));
        QVERIFY(!chart->isCrosshairEnabled());
        QCOMPARE(cross.count(), 2);
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
        QCOMPARE(cross.last().at(1).toInt(), 420);
    }

    void crosshairFollowsTheMouseAndComesBackAfterHiding()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        QSignalSpy hideSub(chart.get(), &KChartWidget::hideSubchartCrosshair);

        // y 420 lies even below the 400-pixel widget. The line's y is held at the plot's bottom
        // while its x still follows the mouse and names a bar.
        move(chart.get(), QPoint(500, 420)); // below the plot: held at its bottom
        QCOMPARE(chart->getCrosshairY(), 10 + chart->plotHeight());
        QCOMPARE(int(cross.last().at(0).toPointF().x()), chart->xToIndex(500));
        QCOMPARE(hideSub.count(), 1);

        // Hiding differs from switching off: the signal names no bar but the mode stays on, so the
        // next move over the plot brings the line back without a double click.
        chart->hideCrosshair();
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
        QVERIFY(chart->isCrosshairEnabled());
        move(chart.get(), QPoint(450, 100));
        QCOMPARE(chart->getCrosshairX(), 450);
        QCOMPARE(int(cross.last().at(0).toPointF().x()), chart->xToIndex(450));

        // Over the price axis: no bar, the mode stays on.
        move(chart.get(), QPoint(780, 100));
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
        QCOMPARE(cross.last().at(1).toInt(), -1);
        QVERIFY(chart->isCrosshairEnabled());
    }

    // With the mode off, a move sends no crosshairChanged at all, but the subchart's line is still
    // told to hide.
    void hoverWithoutTheCrosshairHidesTheSubchartCrosshair()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        QSignalSpy hideSub(chart.get(), &KChartWidget::hideSubchartCrosshair);
        move(chart.get(), QPoint(400, 150));
        QCOMPARE(hideSub.count(), 1);
        QCOMPARE(cross.count(), 0);
    }

    // The line rests where the mouse left it while the window moves under
    // it: the bar and price under the line are read again and told, as a
    // zoom does.
    void crosshairFollowsTheWindowUnderIt_data()
    {
        // Index of the last bar the replay shows, out of bars 0 to 999. The other indexes in these
        // rows refer to the same list.
        QTest::addColumn<int>("replayAt"); // -1: no replay limit
        QTest::addColumn<int>("blank");    // blank slots past the replay's last bar
        QTest::addColumn<int>("under");    // the bar the line is put on
        // Passed as an int and cast back to the enum in the test, since the column is declared as
        // int.
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("after"); // the bar under the line after the move
        QTest::newRow("step 1 on the last bar") << 699 << 0 << 699 << int(StepForward1) << 700;
        QTest::newRow("step 5 mid-view") << 699 << 0 << 600 << int(StepForward5) << 605;
        QTest::newRow("step back, a blank area kept") << 699 << 105 << 650 << int(StepBack1) << 649;
        QTest::newRow("newer bars appended") << -1 << 0 << 900 << int(NewerBars) << 903;
        QTest::newRow("window put 50 bars back") << -1 << 0 << 900 << int(OlderWindow) << 850;
        // The blank area past the replay's last bar goes.
        QTest::newRow("window scrolled to the end") << 699 << 105 << 650 << int(ToTheEnd) << 650 - 105;
        QTest::newRow("another adjust type") << -1 << 0 << 900 << int(OtherAdjustType) << 900;
        QTest::newRow("another price scale") << -1 << 0 << 900 << int(OtherPriceScale) << 900;
        QTest::newRow("zoom (control)") << -1 << 0 << 900 << int(Zoom) << -1;
    }
    void crosshairFollowsTheWindowUnderIt()
    {
        QFETCH(int, replayAt);
        QFETCH(int, blank);
        QFETCH(int, under);
        // This local hides the mouse helper of the same name, so an unqualified move() call for
        // the mouse will not compile inside this function.
        QFETCH(int, move);
        QFETCH(int, after);
        KLineList bars = ChartFixtures::dayBars(1000);
        // Set explicitly so that the price scale row, which switches to mode 1, really changes the
        // mode.
        chart->setPriceScaleMode(0);
        chart->setBars(bars);
        if (replayAt >= 0) {
            // 999 is the index of the last bar, so the step is negative: 699 - 999 takes the limit
            // back by 300 bars.
            chart->stepLimit(replayAt - 999);
            // Places the replay's last bar just before the blank slots. For 699 without blanks the
            // start is 699 - 210 + 1 = 490; with 105 blanks it is 595, leaving bars 595 to 699 in
            // the left half.
            chart->setViewState(replayAt - (210 - blank) + 1, 210, blank);
            QCOMPARE(chart->rightBlankBars(), blank);
        }
        const int x = chart->indexToX(under);
        const int y = 150;
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        // Confirms that the pixel maps back to the intended bar. Were it to land on a neighbour,
        // the expected index after the move would be off for a reason unrelated to the move.
        QCOMPARE(chart->xToIndex(x), under);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);

        switch (Move(move)) {
        case StepForward1: chart->stepLimit(1); break;
        case StepForward5: chart->stepLimit(5); break;
        case StepBack1: chart->stepLimit(-1); break;
        case NewerBars:
            bars = ChartFixtures::dayBars(1003);
            chart->setBars(bars);
            break;
        // The start goes from 790 to 740 while the line stays at its pixel, so the bar under it
        // drops by the same 50, from 900 to 850.
        case OlderWindow: chart->setViewState(chart->startIndex() - 50, 210, 0); break;
        // The window goes from start 595 to 490 as the 105 blanks close up, so the line's slot now
        // holds bar 650 - 105 = 545.
        case ToTheEnd: chart->scrollToEnd(); break;
        // Halved prices keep the index at 900 but change the price to be reported, so this row
        // catches a signal that renews the bar alone. The adjusted bars are handed over before the
        // type is switched, so they are in place when it changes.
        case OtherAdjustType: {
            KLineList forward = bars;
            for (ChartShow::KLineData &b : forward) {
                b.open /= 2;
                b.high /= 2;
                b.low /= 2;
                b.close /= 2;
            }
            chart->setForwardAdjustedBars(forward);
            chart->setAdjustType(AdjustForward);
            break;
        }
        case OtherPriceScale: chart->setPriceScaleMode(1); break;
        case Zoom: chart->applyZoom(1); break;
        }

        // The zoom row has no fixed figure. Its bar is read from the chart after the zoom, which
        // leaves the row checking that the signal agrees with the chart's own mapping.
        if (after < 0)
            after = chart->xToIndex(x);
        // At least one signal rather than exactly one: a move may report more than once, and the
        // last report is the one that has to be right.
        QVERIFY(cross.count() >= 1);
        // The price is read after the move as well, because the same y can stand for another price
        // once different bars or another scale are shown.
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(after, chart->yToPrice(y)));
        QCOMPARE(cross.last().at(1).toInt(), x);
        QVERIFY(chart->isCrosshairEnabled());
        QCOMPARE(chart->getCrosshairX(), x);
    }

    // The chart made narrower under a resting line: the slots move under
    // it, or the plot's edge passes it and it names no bar.
    void crosshairFollowsANarrowerChart_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("named");
        QTest::newRow("the line still over the plot") << 600 << true;
        QTest::newRow("the plot's edge past the line") << 400 << false;
    }
    void crosshairFollowsANarrowerChart()
    {
        QFETCH(int, width);
        QFETCH(bool, named);
        chart->setBars(ChartFixtures::dayBars(1000));
        // Qt holds back the resize event of a hidden widget until it is shown, so without show()
        // the resize further down would not reach the chart in time.
        chart->show();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        const QPoint at(500, 150);
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, at);
        const int before = chart->xToIndex(at.x());
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        chart->resize(width, 400);
        // Waits with the event loop running, as the new size may arrive after resize() has
        // returned.
        QTRY_VERIFY(cross.count() >= 1);
        QVERIFY(chart->isCrosshairEnabled());
        if (named) {
            // Makes sure that the narrower plot did put another bar under the line. Otherwise an
            // unchanged report would pass the comparison below.
            QVERIFY(chart->xToIndex(at.x()) != before);
            QCOMPARE(cross.last().at(0).toPointF(), QPointF(chart->xToIndex(at.x()), chart->yToPrice(at.y())));
            QCOMPARE(cross.last().at(1).toInt(), at.x());
        } else {
            QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
            QCOMPARE(cross.last().at(1).toInt(), -1);
        }
    }

    // A crosshair that names no bar (hidden, off, or the mouse gone past the
    // plot's edge) stays that way when the window moves.
    void aCrosshairNamingNoBarStaysSo_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("hidden") << 0;
        QTest::newRow("mode off") << 1;
        QTest::newRow("mouse over the price axis") << 2;
    }
    void aCrosshairNamingNoBarStaysSo()
    {
        QFETCH(int, how);
        chart->setBars(ChartFixtures::dayBars(1000));
        // Takes the replay limit back so that the later stepLimit(1) has bars to step into and the
        // window really moves.
        chart->stepLimit(-300);
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
        if (how == 0)
            chart->hideCrosshair();
        else if (how == 1)
            QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
        else
            move(chart.get(), QPoint(780, 150));
        // Created after the crosshair has been hidden, switched off or moved away, because those
        // actions send signals of their own. From here on, neither the step nor the newer bars may
        // send one.
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        chart->stepLimit(1);
        chart->setBars(ChartFixtures::dayBars(1003));
        QCOMPARE(cross.count(), 0);
    }

    // The bars gone from under a resting crosshair (a stock without any):
    // it names no bar, and none when bars come again, until the mouse moves.
    void noBarsUnderARestingCrosshair()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        chart->setBars(KLineList());
        QCOMPARE(cross.count(), 1);
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
        QVERIFY(chart->isCrosshairEnabled());
        chart->setBars(ChartFixtures::dayBars(300));
        // Still the one signal from the emptying: the line does not return to its old place by
        // itself when bars are back.
        QCOMPARE(cross.count(), 1);
        move(chart.get(), QPoint(400, 150));
        QCOMPARE(int(cross.last().at(0).toPointF().x()), chart->xToIndex(400));
    }

    // A drawing mode switches the crosshair off, and says so.
    void aDrawingModeTellsTheCrosshairIsGone()
    {
        chart->setBars(ChartFixtures::dayBars(300));
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        chart->setDrawTool(DrawTrendLine);
        QVERIFY(!chart->isCrosshairEnabled());
        QCOMPARE(cross.count(), 1);
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
        chart->setDrawTool(DrawHLine); // off already: nothing more
        QCOMPARE(cross.count(), 1);
    }

    // New bars under a hidden crosshair: it stays hidden, never put on the
    // first bar.
    void latestBarsKeepAHiddenCrosshairHidden()
    {
        chart->setBars(ChartFixtures::dayBars(30));
        QTest::mouseDClick(chart.get(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 150));
        chart->hideCrosshair();
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        // The count of one checked below covers this call and showLatest() together, and that
        // single signal must name no bar.
        chart->setBars(ChartFixtures::dayBars(31));
        chart->showLatest();
        QCOMPARE(cross.count(), 1);
        QCOMPARE(cross.last().at(0).toPointF(), QPointF(-1, 0));
        QCOMPARE(chart->getCrosshairX(), -1);
        // The mode stays on: the next move over the plot shows it again.
        QVERIFY(chart->isCrosshairEnabled());
        move(chart.get(), QPoint(400, 150));
        QCOMPARE(int(cross.last().at(0).toPointF().x()), chart->xToIndex(400));
    }

private:
    // Made anew in init() and gone after cleanup(), so nothing may hold on to it beyond a test.
    // Declared as a member because the test functions share it with those two.
    std::unique_ptr<KChartWidget> chart;
};
KELVANE_TEST(ChartNavigationTest)

#include "tst_chartnavigation.moc"
