/*
 * Pins down the arithmetic of the chart widget: which bars are in view, where a replay stops, and
 * how indexes, times and prices map to pixels. A test loads bars, moves the window, the limit or
 * the crosshair, and reads the state back from the getters. Signal spies count the notifications,
 * and most are created after the setup so that its signals are left out. The window is described
 * by a start index, a number of slots and the blank slots at its right end. The replay limit is
 * the index of the last bar shown, with -1 for none.
 */
#include "testmain.h"

#include "chartfixtures.h"
#include "kchartwidget.h"

#include <QSignalSpy>
#include <QTest>

using ChartFixtures::bar;
using ChartFixtures::dayBars;

// The chart widget's window, replay limit and maps on an 800 x 400 widget.
class KChartWidgetViewTest : public QObject
{
    Q_OBJECT
private slots:
    // The size fixes the numbers used below: with margins of 10, 60, 10 and 1 the plot is 800 - 10
    // - 60 = 730 px wide and 400 - 10 - 1 = 389 px high.
    void init()
    {
        chart.reset(new KChartWidget);
        chart->resize(800, 400);
        chart->setProperty("xPeriodId", 5);
    }
    void cleanup() { chart.reset(); }

    void constructionState()
    {
        QCOMPARE(chart->visibleCount(), 210);
        QCOMPARE(chart->startIndex(), 0);
        QCOMPARE(chart->limitIndex(), -1);
        QCOMPARE(chart->priceScaleMode(), 1);
        QCOMPARE(chart->marginLeft(), 10);
        QCOMPARE(chart->marginRight(), 60);
        QCOMPARE(chart->marginTop(), 10);
        QCOMPARE(chart->marginBottom(), 1);
        QCOMPARE(chart->focusPolicy(), Qt::StrongFocus);
        QVERIFY(chart->hasMouseTracking());
        QCOMPARE(chart->minimumSize(), QSize(300, 150));
    }

    void setBarsShowsTheLatestWindow()
    {
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->setBars(dayBars(1000));
        // The last 210 of the 1000 bars are shown: 1000 - 210 = 790. The signal carries the start
        // and the slot count in that order.
        QCOMPARE(chart->startIndex(), 790);
        QCOMPARE(chart->visibleCount(), 210);
        QCOMPARE(chart->rightBlankBars(), 0);
        QCOMPARE(view.count(), 1);
        QCOMPARE(view.at(0).at(0).toInt(), 790);
        QCOMPARE(view.at(0).at(1).toInt(), 210);
        QCOMPARE(chart->barCount(), 1000);
    }

    void setBarsFewerThanTheWindow()
    {
        chart->setBars(dayBars(50));
        // The window shrinks to the number of bars and does not pad 50 bars with 160 blank slots.
        QCOMPARE(chart->visibleCount(), 50);
        QCOMPARE(chart->startIndex(), 0);
    }

    void setBarsEmptySetsAFreshWindowSilently()
    {
        chart->setBars(dayBars(300));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->setBars(KLineList());
        // An empty set does not go back to the 210 slots of construction but to 420, and it does
        // so without a viewChanged, so listeners are not told of the new window.
        QCOMPARE(chart->visibleCount(), 420);
        QCOMPARE(chart->startIndex(), 0);
        QCOMPARE(chart->barCount(), 0);
        QCOMPARE(view.count(), 0);
    }

    // A replay's bars are reloaded under it (older bars in front, a shorter
    // history, the replay's day gone): its first bar in view and its last
    // bar shown stay the same bars, so the replay neither jumps back nor
    // shows bars after its day.
    void setBarsDuringAReplayKeepsItsBars_data()
    {
        QTest::addColumn<int>("from");       // first of the 1050 bars in the new set
        QTest::addColumn<int>("dropped");    // one of them left out, -1 none
        QTest::addColumn<bool>("otherKeys"); // keys of another period
        QTest::addColumn<int>("limit");      // index of the last bar shown after
        QTest::addColumn<int>("limitBar");   // the same, among the 1050
        // The limit follows the bar and not the index. Bar 749 of the 1050 sits at 749 when all
        // are loaded and at 749 - 300 = 449 when the first 300 are missing.
        QTest::newRow("older bars in front") << 0 << -1 << false << 749 << 749;
        QTest::newRow("a shorter history") << 300 << -1 << false << 449 << 749;
        // With the first 50 bars missing, bar 749 would sit at 699. As it is the one left out, the
        // limit falls back to bar 748 at index 698 and not forward to a later day.
        QTest::newRow("the replay's day gone: the day before") << 50 << 749 << false << 698 << 748;
        QTest::newRow("the same bars again") << 50 << -1 << false << 699 << 749;
        // With no key to match, the old index 699 is kept. The -1 skips the comparison of keys,
        // which could not hold here.
        QTest::newRow("another period's keys: the index stays") << 50 << -1 << true << 699 << -1;
    }
    void setBarsDuringAReplayKeepsItsBars()
    {
        QFETCH(int, from);
        QFETCH(int, dropped);
        QFETCH(bool, otherKeys);
        QFETCH(int, limit);
        QFETCH(int, limitBar);
        const KLineList bars = dayBars(1050);
        chart->setBars(bars.mid(50));
        chart->stepLimit(-300); // limit 699, bar 749 of the 1050
        // Slots 400 to 609 lie wholly before the limit of 699. The first bar in view is bar 450 of
        // the 1050, which every row still contains.
        chart->setViewState(400, 210, 0);
        const qint64 firstKey = chart->shownBarList().at(400).timeKey;

        KLineList next = bars.mid(from);
        // The dropped bar is numbered among the 1050, so the offset of the new set comes off
        // first: 749 - 50 = 699.
        if (dropped >= 0)
            next.remove(dropped - from);
        if (otherKeys) {
            for (ChartShow::KLineData &b : next)
                b.timeKey += 1000000000;
        }
        chart->setBars(next);
        QCOMPARE(chart->limitIndex(), limit);
        // While a limit is set, the bar count covers only the bars up to and including it, not the
        // whole set loaded.
        QCOMPARE(chart->barCount(), limit + 1);
        if (limitBar >= 0)
            QCOMPARE(chart->shownBarList().constLast().timeKey, bars.at(limitBar).timeKey);
        // The start is compared by key because its index shifts when bars are added or removed in
        // front. The rows with a dropped bar or other keys make no claim about it.
        if (!otherKeys && dropped < 0)
            QCOMPARE(chart->shownBarList().at(chart->startIndex()).timeKey, firstKey);
    }

    void setViewStateClamps()
    {
        chart->setBars(dayBars(1000));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->setViewState(995, 210, 0);
        // At most half of the slots may be blank: 210 / 2 = 105, so the start is held at 1000 -
        // 105 = 895 although 995 was asked for. The blank count follows from that and replaces the
        // 0 passed in.
        QCOMPARE(chart->startIndex(), 895);
        QCOMPARE(chart->rightBlankBars(), 105);
        QCOMPARE(view.count(), 1);
        chart->setViewState(10, 5, 0); // no twelve-slot minimum here
        QCOMPARE(chart->visibleCount(), 5);
    }

    void setViewRangeKeepsTwelveSlots()
    {
        chart->setBars(dayBars(1000));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->setViewRange(100, 5);
        QCOMPARE(chart->visibleCount(), 12);
        QCOMPARE(chart->startIndex(), 100);
        // The upper end is limited too: 5000 slots are cut to the 1000 bars there are.
        chart->setViewRange(0, 5000);
        QCOMPARE(chart->visibleCount(), 1000);
        QCOMPARE(view.count(), 2);
        chart->setBars(dayBars(8));
        chart->setViewRange(0, 3);
        // With 8 bars the minimum of twelve can't be met, so the number of bars wins over the
        // minimum.
        QCOMPARE(chart->visibleCount(), 8);
    }

    void applyZoom()
    {
        chart->setBars(dayBars(1000));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        chart->applyZoom(1);
        QCOMPARE(chart->visibleCount(), 180);
        // Zooming in keeps the right edge in place: 790 + 210 and 820 + 180 both end at 1000.
        QCOMPARE(chart->startIndex(), 820);
        QCOMPARE(view.count(), 1);
        QCOMPARE(cross.count(), 1);
        // Zooming sends the crosshair signal even with no crosshair set. An index of -1 tells the
        // listener that there is none.
        QCOMPARE(cross.at(0).at(0).toPointF(), QPointF(-1, 0));
        // More steps than needed, to show that zooming in stops at 12 slots with the right edge
        // still at the last bar: 1000 - 12 = 988.
        for (int i = 0; i < 20; ++i)
            chart->zoom(1);
        QCOMPARE(chart->visibleCount(), 12);
        QCOMPARE(chart->startIndex(), 988);
        view.clear();
        chart->applyZoom(0);
        QCOMPARE(view.count(), 0);
    }

    void applyZoomOutStopsAtTheBars()
    {
        chart->setBars(dayBars(20));
        chart->setViewState(5, 15, 0);
        // The window holds bars 5 to 19. Widening it can't go past the 20 bars, so the start moves
        // back to 0 and no blank slots appear.
        chart->applyZoom(-1);
        QCOMPARE(chart->visibleCount(), 20);
        QCOMPARE(chart->startIndex(), 0);
    }

    void applyZoomMovesTheCrosshairWithTheWindow()
    {
        chart->setPriceScaleMode(0);
        chart->setBars(dayBars(1000));
        chart->setCrosshair(900, 11.0, 400, 200);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        chart->applyZoom(1);
        QCOMPARE(cross.count(), 1);
        const QPointF pos = cross.at(0).at(0).toPointF();
        // The crosshair keeps its pixel, 400 across and 200 down, and its index and price are
        // worked out again from the new window. Bar 900 and price 11.0 are therefore not kept.
        QCOMPARE(int(pos.x()), chart->xToIndex(400));
        QCOMPARE(pos.y(), chart->yToPrice(200));
        QCOMPARE(cross.at(0).at(1).toInt(), 400);
    }

    void scrollToEnd()
    {
        chart->setBars(dayBars(1000));
        // Half of the window is blank here: 895 + 210 - 105 = 1000. Scrolling to the end fills
        // those slots again, so the start goes back by 105.
        chart->setViewState(895, 210, 105);
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->scrollToEnd();
        QCOMPARE(chart->startIndex(), 790);
        QCOMPARE(chart->rightBlankBars(), 0);
        QCOMPARE(view.count(), 1);
    }

    void stepLimit()
    {
        chart->setBars(dayBars(100));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->stepLimit(1); // 99 + 1 is past the last bar: still no limit
        QCOMPARE(chart->limitIndex(), -1);
        QVERIFY(!chart->isLimited());
        QCOMPARE(chart->barCount(), 100);
        // With no limit set, steps count from the last bar, so this is 99 - 1 = 98.
        chart->stepLimit(-1);
        QCOMPARE(chart->limitIndex(), 98);
        QCOMPARE(chart->barCount(), 99);
        // Start plus slots less the blank ones, less one, is the last bar in view. It must be the
        // limit bar itself.
        QCOMPARE(chart->startIndex() + chart->visibleCount() - chart->rightBlankBars() - 1, 98);
        chart->stepLimit(-5);
        QCOMPARE(chart->limitIndex(), 93);
        chart->stepLimit(2);
        QCOMPARE(chart->limitIndex(), 95);
        QCOMPARE(chart->barCount(), 96);
        chart->stepLimit(-500); // never below the first bar
        QCOMPARE(chart->limitIndex(), 0);
        QCOMPARE(chart->barCount(), 1);
        // From limit 0 this lands on 99, the last bar. A limit there would hide nothing, so it is
        // cleared to -1.
        chart->stepLimit(99); // onto the last bar ends the replay
        QCOMPARE(chart->limitIndex(), -1);
        QCOMPARE(chart->barCount(), 100);
        // Six calls and six signals: the first one counts as well, although it set no limit.
        QCOMPARE(view.count(), 6);
    }

    void stepLimitEndsTheWindowAtTheLimit()
    {
        chart->setBars(dayBars(1000));
        chart->stepLimit(-300); // limit 699: the window past it turns blank, at most half of it
        QCOMPARE(chart->limitIndex(), 699);
        QCOMPARE(chart->rightBlankBars(), 105);
        // The window 790 to 999 lies wholly past the limit. With 105 of 210 slots blank the other
        // 105 end at 699, so the start is 595.
        QCOMPARE(chart->startIndex(), 699 - 105 + 1);
        chart->setViewState(300, 210, 0);
        chart->stepLimit(-100); // limit 599 ends the window with no blank kept
        QCOMPARE(chart->rightBlankBars(), 0);
        // The window 300 to 509 lies before the limit, so it moves forward until its last slot is
        // bar 599: 390 + 210 - 1.
        QCOMPARE(chart->startIndex(), 599 - 210 + 1);
    }

    void stepLimitWithoutBarsDoesNothing()
    {
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->stepLimit(-1);
        QCOMPARE(chart->limitIndex(), -1);
        QCOMPARE(view.count(), 0);
    }

    void clearLimitKeepsTheStart()
    {
        chart->setBars(dayBars(1000));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->clearLimit(); // nothing set: nothing happens
        QCOMPARE(view.count(), 0);
        chart->stepLimit(-300);
        // The start stays where the replay left it, and the bars after the limit fill the slots
        // that were blank.
        const int start = chart->startIndex();
        chart->clearLimit();
        QCOMPARE(chart->limitIndex(), -1);
        QCOMPARE(chart->barCount(), 1000);
        QCOMPARE(chart->startIndex(), start);
        QCOMPARE(view.count(), 2);
    }

    void locateDateWithAndWithoutDashes_data()
    {
        QTest::addColumn<QString>("date");
        QTest::newRow("dashes") << QStringLiteral("2020-06-01");
        QTest::newRow("digits only") << QStringLiteral("20200601");
    }
    void locateDateWithAndWithoutDashes()
    {
        QFETCH(QString, date);
        const KLineList bars = dayBars(1000);
        const int expected = findBarByDate(bars, QStringLiteral("2020-06-01"));
        QVERIFY(expected > 0);
        chart->setPriceScaleMode(0);
        chart->setBars(bars);
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        // The second argument turns the bar found into the replay limit, and the third puts the
        // crosshair on it.
        chart->locateDate(date, false, true);
        QCOMPARE(chart->limitIndex(), -1);
        // Half of the 210 slots go in front of the bar found, which places it in the middle.
        QCOMPARE(chart->startIndex(), expected - 105); // centred
        QCOMPARE(view.count(), 1);
        QCOMPARE(cross.count(), 1);
        // The crosshair takes the bar's close as its price. The close is widened to double here so
        // that both sides of the comparison have the same precision.
        QCOMPARE(cross.at(0).at(0).toPointF(), QPointF(expected, double(bars.at(expected).close)));
        QCOMPARE(cross.at(0).at(1).toInt(), chart->indexToX(expected));
        QVERIFY(chart->isCrosshairEnabled());
        QCOMPARE(chart->getCrosshairY(), int(chart->priceToY(bars.at(expected).close)));
    }

    void locateDateAsLimit()
    {
        const KLineList bars = dayBars(1000);
        chart->setBars(bars);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        chart->locateDate(bars.at(600).date, true, false);
        QCOMPARE(chart->limitIndex(), 600);
        QCOMPARE(chart->barCount(), 601);
        // The limit bar is the last one in the window: 391 + 210 - 1 = 600, with no blank slots
        // after it.
        QCOMPARE(chart->startIndex(), 601 - 210);
        QCOMPARE(chart->rightBlankBars(), 0);
        QVERIFY(!chart->isCrosshairEnabled());
        // One signal goes out even without a crosshair, and its index of -1 tells listeners to
        // drop the one they may be showing.
        QCOMPARE(cross.count(), 1);
        QCOMPARE(cross.at(0).at(0).toPointF(), QPointF(-1, 0));
    }

    void locateDateNotFoundChangesNothing()
    {
        chart->setBars(dayBars(1000));
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        // Has to be set before the call. QtTest fails the test if the message does not come, so
        // this also checks that a missing date is logged.
        QTest::ignoreMessage(QtDebugMsg, "Date not found: 1999-01-01");
        chart->locateDate(QStringLiteral("1999-01-01"), true, true);
        QCOMPARE(chart->limitIndex(), -1);
        QCOMPARE(chart->startIndex(), 790);
        QCOMPARE(view.count(), 0);
        QCOMPARE(cross.count(), 0);
    }

    void showLatestClearsTheLimitAndKeepsTheCrosshair()
    {
        chart->setPriceScaleMode(0);
        chart->setBars(dayBars(1000));
        chart->locateDate(chart->shownBarList().at(500).date, true, true);
        QSignalSpy cross(chart.get(), &KChartWidget::crosshairChanged);
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        chart->showLatest();
        QCOMPARE(chart->limitIndex(), -1);
        QCOMPARE(chart->startIndex(), 790);
        QCOMPARE(view.count(), 1);
        QCOMPARE(cross.count(), 1);
        // The crosshair stays on bar 500 although the window now starts at 790. Its x is therefore
        // worked out for a bar to the left of the view.
        QCOMPARE(int(cross.at(0).at(0).toPointF().x()), 500);
        QVERIFY(chart->isCrosshairEnabled());
        QCOMPARE(chart->getCrosshairX(), chart->indexToX(500));

        chart->hideCrosshair();
        QVERIFY(chart->isCrosshairEnabled()); // the mode stays on
        QCOMPARE(chart->getCrosshairX(), -1);
    }

    void adjustTypeChoosesTheVector()
    {
        // The sets differ in their base price of 10, 5 or 20, so the first close tells which of
        // them is shown.
        const KLineList raw = dayBars(300, QDate(2020, 1, 2), 10);
        const KLineList forward = dayBars(300, QDate(2020, 1, 2), 5);
        chart->setBars(raw);
        chart->setForwardAdjustedBars(forward);
        QSignalSpy view(chart.get(), &KChartWidget::viewChanged);
        QSignalSpy type(chart.get(), &KChartWidget::adjustTypeChanged);
        QSignalSpy front(chart.get(), &KChartWidget::frontAdjustToggled);
        chart->setAdjustType(AdjustForward);
        QCOMPARE(chart->shownBarList().first().close, forward.first().close);
        QCOMPARE(type.count(), 1);
        QCOMPARE(type.at(0).at(0).value<AdjustType>(), AdjustForward);
        QCOMPARE(front.at(0).at(0).toBool(), true);
        // Switching the type swaps the prices but not the window, so no viewChanged is sent.
        QCOMPARE(view.count(), 0);
        chart->setAdjustType(AdjustForward); // unchanged: nothing
        QCOMPARE(type.count(), 1);
        chart->setAdjustType(AdjustBackward); // no backward bars: the raw ones
        QCOMPARE(chart->shownBarList().first().close, raw.first().close);
        QCOMPARE(front.at(1).at(0).toBool(), false);
        // Backward is already the chosen type, so bars arriving for it take the place of the raw
        // ones at once, and this time viewChanged is sent.
        chart->setBackwardAdjustedBars(dayBars(300, QDate(2020, 1, 2), 20));
        QCOMPARE(view.count(), 1);
        QVERIFY(chart->shownBarList().first().close > 19);
    }

    void indexAndTimeMaps()
    {
        KLineList bars;
        bars << bar(1, 1, 1, 1, QStringLiteral("2024-01-02"), 20240102)
             << bar(1, 1, 1, 1, QStringLiteral("2024-01-03"), 20240103)
             << bar(1, 1, 1, 1, QStringLiteral("2024-01-04"), 20240104);
        chart->setBars(bars);
        // Indexes outside the data get a key extended from the nearest end by the step between
        // bars: 20240102 - 1 in front and 20240104 + 1 behind.
        QCOMPARE(chart->indexToTime(-1), qint64(20240101));
        QCOMPARE(chart->indexToTime(3), qint64(20240105));
        QCOMPARE(chart->timeToIndex(20240103), 1);
        QCOMPARE(chart->timeToX(20240103), chart->indexToX(1));
        // Three slots share 730 px, about 243.3 each. The middle of the first is 121.67, cut to
        // 121, which with the left margin gives x = 131.
        QCOMPARE(chart->indexToX(0), 10 + int(0.5 * 730 / 3.0));
        QCOMPARE(chart->xToIndex(chart->indexToX(2)), 2);
    }

    void barAt()
    {
        chart->setBars(dayBars(3));
        ChartShow::KLineData b;
        QVERIFY(chart->barAt(2, b));
        QCOMPARE(b.date, chart->shownBarList().at(2).date);
        QVERIFY(!chart->barAt(3, b));
        QVERIFY(!chart->barAt(-1, b));
    }

    void priceRangeFollowsTheBarsInView()
    {
        chart->setPriceScaleMode(0);
        KLineList bars;
        bars << bar(11, 12, 10.5, 11.5) << bar(11, 11.5, 10, 10.5) << bar(50, 60, 40, 55);
        chart->setBars(bars);
        // Only the first two bars count: the top is the high of the first, 12, and the bottom the
        // low of the second, 10. The third would have stretched the range to 60.
        chart->setViewState(0, 2, 0); // the third bar is out of view
        QCOMPARE(chart->priceTop(), 12.0);
        QCOMPARE(chart->priceBottom(), 10.0);
        const PriceRange r = chart->widenedPriceRange();
        // The range of 2 grows by 5 percent at each end, which is 0.1. QCOMPARE on doubles allows
        // for rounding, so the decimals can be written out.
        QCOMPARE(r.top, 12.1);
        QCOMPARE(r.bottom, 9.9);
        const int h = chart->plotHeight();
        QCOMPARE(h, 400 - 10 - 1);
        QCOMPARE(chart->priceToY(12.1), 10.0);
        QCOMPARE(chart->priceToY(9.9), 10.0 + h);
        // In scale mode 0 the map is linear: 11 lies halfway between 9.9 and 12.1, so y is 10 +
        // 389 / 2 = 204.5.
        QCOMPARE(chart->priceToY(11), 10.0 + h / 2.0);
        // Here the height is passed in instead of taken from the plot: the top margin of 10 plus
        // half of 400 gives 210.
        QCOMPARE(chart->mapPriceToY(11, 12.1, 9.9, 400), 210.0);
        QVERIFY(qAbs(chart->yToPrice(chart->priceToY(10.37)) - 10.37) < 1e-9);
    }

    void priceRangeWithoutBarsInView()
    {
        // Without bars the getters return two marker values whose top lies below their bottom.
        // Code that uses the range has to allow for this before it divides by the difference.
        QCOMPARE(chart->priceTop(), NoPriceTop);
        QCOMPARE(chart->priceBottom(), NoPriceBottom);
        QCOMPARE(chart->priceToY(50), double(chart->marginTop())); // inverted range: the top row
    }

private:
    std::unique_ptr<KChartWidget> chart;
};
KELVANE_TEST(KChartWidgetViewTest)

#include "tst_kchartwidget.moc"
