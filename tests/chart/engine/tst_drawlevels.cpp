/*
 * Tests how price levels are derived from two anchor prices, how a level becomes a painted pixel
 * row, and how drawings stretch the visible price range. Plain numbers from the level functions
 * come first, then drawLevelLine and levelLineY, which turn a price into a row, then whole drawing
 * objects, and last widenRangeByDrawings. The painting tests share one path: place sets the handle
 * points, paint renders into a blank image, and litInRow counts lit pixels in the row where a
 * level should lie. Each test builds its own chart and objects, so none depends on another having
 * run.
 */
#include "testmain.h"

#include "drawfixtures.h"

#include "callbacklineobj.h"
#include "doublelineobj.h"
#include "drawgeometry.h"
#include "drawingrange.h"
#include "drawlevels.h"
#include "reboundlineobj.h"
#include "threepointtargetobj.h"
#include "trendlineobj.h"
#include "twowavecallbackobj.h"

#include <QTest>

#include <cmath>
#include <limits>

using DrawFixtures::Chart;
using DrawFixtures::litInRow;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();
// price1 / price2 where A + B - 1 is zero: A = ((sqrt(5) - 1) / 2)^2.
const double GoldenRatio = std::pow((std::sqrt(5.0) - 1) / 2, 4);

// Points are given as bar numbers and go through Chart::key, because a drawing stores time keys
// rather than indices. A negative i3, the default, leaves the third point alone, so two-point
// drawings can omit it.
template <typename Obj>
void place(Obj &o, const Chart &c, int i1, double p1, int i2, double p2, int i3 = -1, double p3 = 0)
{
    o.setHandlePoint(HandlePoint1, c.key(i1), p1);
    o.setHandlePoint(HandlePoint2, c.key(i2), p2);
    if (i3 >= 0)
        o.setHandlePoint(HandlePoint3, c.key(i3), p3);
}

// Renders the object alone, without the chart's bars or axes, so a lit pixel in the result can
// only come from the drawing itself.
QImage paint(const DrawObject &o, const Chart &c)
{
    QImage image = c.blank();
    QPainter p(&image);
    o.draw(&p, c.get());
    return image;
}

} // namespace

// The level formulas, the labelled level line and the widening of the price
// range by drawings.
class DrawLevelsTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows can be checked by hand from the ratio of the two prices, its square root and its
    // fourth root. For 16 and 1 these are 16, 4 and 2, and 4 + 2 - 1 = 5. Callback divides the
    // high by 2, 4 and 5 for 8, 4 and 3.2; rebound multiplies the low by them for 2, 4 and 5;
    // two-wave divides the second price by them for 0.5, 0.25 and 0.2.
    void levels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("price1");
        QTest::addColumn<double>("price2");
        QTest::addColumn<double>("l1");
        QTest::addColumn<double>("l2");
        QTest::addColumn<double>("l3");
        QTest::newRow("callback 16 to 1") << "callback" << 16.0 << 1.0 << 8.0 << 4.0 << 3.2;
        QTest::newRow("callback 1 to 16 hangs from the high") << "callback" << 1.0 << 16.0 << 8.0 << 4.0 << 3.2;
        QTest::newRow("callback 12 to 9") << "callback" << 12.0 << 9.0 << 11.17 << 10.39 << 9.76;
        QTest::newRow("rebound 16 to 1") << "rebound" << 16.0 << 1.0 << 2.0 << 4.0 << 5.0;
        // Level 2 is twice the second price less the first: 32 - 1 = 31. Level 3 adds the gap
        // between the callback's first two levels, 31 + (8 - 4) = 35, and level 1 takes off the
        // gap between its last two, 31 - (4 - 3.2) = 30.2.
        QTest::newRow("three-point 1 to 16") << "threepoint" << 1.0 << 16.0 << 30.2 << 31.0 << 35.0;
        QTest::newRow("three-point 10 to 20") << "threepoint" << 10.0 << 20.0 << 28.33 << 30.0 << 32.68;
        QTest::newRow("two-wave 16 to 1") << "twowave" << 16.0 << 1.0 << 0.5 << 0.25 << 0.2;
        QTest::newRow("two-wave 20 to 10") << "twowave" << 20.0 << 10.0 << 8.41 << 7.07 << 6.24;
    }
    void levels()
    {
        QFETCH(QString, kind);
        QFETCH(double, price1);
        QFETCH(double, price2);
        TargetLevels v;
        if (kind == "callback")
            v = callbackLevels(price1, price2);
        else if (kind == "rebound")
            v = reboundLevels(price1, price2);
        else if (kind == "threepoint")
            v = threePointLevels(price1, price2);
        else
            v = twoWaveLevels(price1, price2);
        // QVERIFY leaves the slot when it fails, so the levels are compared only if they are
        // valid. Rounding then makes the short table values usable: callback 12 to 9 gives about
        // 11.167, which becomes 11.17.
        QVERIFY(v.valid);
        // As the chart labels them: two decimals.
        QTEST(std::round(v.level1 * 100) / 100, "l1");
        QTEST(std::round(v.level2 * 100) / 100, "l2");
        QTEST(std::round(v.level3 * 100) / 100, "l3");
    }

    // Zero, negative and NaN prices must come back as invalid rather than enter a division or a
    // root. Equal prices depend on the formula: the callback refuses 5 and 5, while the rebound
    // accepts them.
    void noLevelsForBadPrices()
    {
        QVERIFY(!callbackLevels(5, 5).valid);
        QVERIFY(!callbackLevels(0, 5).valid);
        QVERIFY(!callbackLevels(-1, 5).valid);
        QVERIFY(!reboundLevels(5, 0).valid);
        QVERIFY(!threePointLevels(-2, 5).valid);
        QVERIFY(!twoWaveLevels(5, 0).valid);
        QVERIFY(!twoWaveLevels(NaN, 5).valid);
        QVERIFY(reboundLevels(5, 5).valid);
    }

    void denominatorsAreGuarded()
    {
        // Two-wave: D3 becomes price2 * 10000.
        const TargetLevels w = twoWaveLevels(GoldenRatio, 1.0);
        // Proves the premise first. The fourth root of the constant is about 0.618 and its square
        // root about 0.382, so their sum less 1 vanishes and a plain division would have no bound.
        // With the guard the divisor is 0.0001, hence 1.0 / 0.0001 = 10000 for level3.
        QVERIFY(std::abs(std::sqrt(std::sqrt(GoldenRatio)) + std::sqrt(GoldenRatio) - 1) < 1e-12);
        QCOMPARE(w.level3, 10000.0);
        // Three-point, the same guard: D1 stays finite.
        const TargetLevels t = threePointLevels(1.0, GoldenRatio);
        QVERIFY(std::isfinite(t.level1));
        QCOMPARE(t.level1, t.level2 - (GoldenRatio / std::sqrt(GoldenRatio) - GoldenRatio * 10000));
        // 0.5 + 0.50005 - 1 is 0.00005, too close to zero, and becomes 0.0001. In the next line
        // the sum is -0.00005 and still becomes plus 0.0001, so the sign is not kept. 1 + 1 - 1
        // passes through as 1.
        QCOMPARE(guardedDenominator(0.5, 0.50005), 0.0001);
        QCOMPARE(guardedDenominator(0.5, 0.49995), 0.0001);
        QCOMPARE(guardedDenominator(1.0, 1.0), 1.0);
    }

    // Converting a double outside the range of int is undefined in C++, so the row has to be
    // bounded while it is still a double. With clamping the bounds are 10000 px above the widget
    // and 10000 px below its 400 rows; without it they are minus and plus PixelLimit. Rows with
    // drawn set to false never have their y compared.
    void levelLineClampsBeforeTheCast_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<bool>("clampY");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<int>("y"); // -1: the chart's own y
        QTest::newRow("ordinary") << 10.0 << false << true << -1;
        QTest::newRow("far above, clamped") << 1e6 << true << true << -10000;
        QTest::newRow("far below, clamped") << -1e6 << true << true << 400 + 10000;
        QTest::newRow("far above, unclamped keeps its y") << 30.0 << false << true << -1;
        QTest::newRow("beyond any int, unclamped") << 1e300 << false << true << -PixelLimit;
        QTest::newRow("beyond any int below") << -1e300 << false << true << PixelLimit;
        QTest::newRow("NaN is skipped") << NaN << false << false << 0;
        QTest::newRow("NaN is skipped when clamped") << NaN << true << false << 0;
        QTest::newRow("infinity is skipped") << Inf << true << false << 0;
        QTest::newRow("minus infinity is skipped") << -Inf << false << false << 0;
    }
    void levelLineClampsBeforeTheCast()
    {
        QFETCH(double, price);
        QFETCH(bool, clampY);
        QFETCH(bool, drawn);
        QFETCH(int, y);
        Chart c;
        QImage image = c.blank();
        QPainter p(&image);
        p.setPen(Qt::green);
        // An empty result means that no line was painted. Otherwise it holds the row that was
        // used, which may lie outside the image.
        const std::optional<int> got = drawLevelLine(c.get(), &p, 100, 300, price, "D3", clampY);
        p.end();
        QCOMPARE(bool(got), drawn);
        // Skipping has to leave the image untouched, label included, so every row is scanned.
        if (!drawn) {
            for (int row = 0; row < 400; ++row)
                QCOMPARE(litInRow(image, row, 0, 799), 0);
            return;
        }
        QCOMPARE(*got, y == -1 ? c.y(price) : y);
        // Only a row inside the image can be counted. Both end columns belong to the line, so 100
        // to 300 makes 201 pixels.
        if (*got >= 0 && *got < 400)
            QCOMPARE(litInRow(image, *got, 100, 300), 201);
    }

    void levelLineLabel()
    {
        Chart c;
        QImage image = c.blank();
        QPainter p(&image);
        p.setPen(Qt::green);
        // The painter starts with 30 points to show that drawLevelLine chooses its own 8 point
        // font and does not put the old one back. Code that paints text later with the same
        // painter must set its font again.
        QFont big = p.font();
        big.setPointSize(30);
        p.setFont(big);
        const int y = *drawLevelLine(c.get(), &p, 100, 300, 12.35, "C1", false);
        QCOMPARE(p.font().pointSize(), 8); // the label font stays
        p.end();
        // The label sits above the line, starting at xLeft + 2.
        int labelPixels = 0;
        // Glyph shapes depend on the installed font, so the check asks only for more than 20 lit
        // pixels in the 13 rows above the line.
        for (int row = y - 14; row <= y - 2; ++row)
            labelPixels += litInRow(image, row, 102, 170);
        QVERIFY(labelPixels > 20);
        QCOMPARE(litInRow(image, y + 1, 0, 799), 0);
        QCOMPARE(KChartWidget::priceText(12.35), QStringLiteral("12.35"));
    }

    void callbackDrawsItsLevels()
    {
        Chart c;
        CallbackLineObj o;
        o.color = Qt::green;
        place(o, c, 10, 16, 20, 1);
        const QImage image = paint(o, c);
        const int x1 = c.at(10, 16).x();
        const int x2 = c.at(20, 1).x();
        // More than half of the span tells a level line from the slanted segment, which falls from
        // 16 to 1 over many rows and lights few pixels in any one of them.
        for (double level : {8.0, 4.0, 3.2})
            QVERIFY(litInRow(image, c.y(level), x1 + 1, x2 - 1) > (x2 - x1) / 2);
        // The levels stop where the second point's x lies.
        QCOMPARE(litInRow(image, c.y(8.0), x2 + 2, 799), 0);

        // Equal prices: only the segment.
        CallbackLineObj flat;
        flat.color = Qt::green;
        place(flat, c, 10, 8, 20, 8);
        const QImage onlySegment = paint(flat, c);
        // Counts rows, not pixels, since the comparison adds 0 or 1. Callback levels are invalid
        // for equal prices, so the flat segment is the single lit row.
        int rows = 0;
        for (int row = 0; row < 400; ++row)
            rows += litInRow(onlySegment, row, 0, 799) > 0;
        QCOMPARE(rows, 1);
    }

    void reboundStartsAtTheSecondPoint()
    {
        Chart c;
        ReboundLineObj o;
        o.color = Qt::green;
        place(o, c, 10, 16, 20, 1);
        const QImage image = paint(o, c);
        const int x2 = c.at(20, 1).x();
        // A rebound level is as long as the segment is wide, so it must end at x2 + span.
        const int span = x2 - c.at(10, 16).x();
        for (double level : {2.0, 4.0, 5.0}) {
            QVERIFY(litInRow(image, c.y(level), x2 + 1, x2 + span - 1) > span / 2);
            QCOMPARE(litInRow(image, c.y(level), x2 + span + 1, 799), 0);
        }
    }

    void threePointDrawsFromTheThirdPoint()
    {
        // The axis reaches 40 so that the row of the 35 level lies inside the image.
        Chart c(50, 0.5, 40);
        ThreePointTargetObj o;
        o.color = Qt::green;
        place(o, c, 10, 1, 20, 16, 25, 7); // p3's price enters no formula
        const QImage image = paint(o, c);
        const int x3 = c.at(25, 7).x();
        // The length of the levels is the distance from p1 to p3, not from p1 to p2. With p3 on
        // the bar of p1, as in the second half, it is zero and no level appears.
        const int span = x3 - c.at(10, 1).x();
        for (double level : {35.0, 31.0, 30.2})
            QVERIFY(litInRow(image, c.y(level), x3 + 1, x3 + span - 1) > span / 2);

        // p3 straight above p1: no levels, only the two segments.
        ThreePointTargetObj upright;
        upright.color = Qt::green;
        place(upright, c, 10, 1, 20, 16, 10, 30);
        QCOMPARE(litInRow(paint(upright, c), c.y(35.0), 0, 799), 0);
    }

    void twoWaveNearZeroDenominatorClampsItsRow()
    {
        Chart c;
        TwoWaveCallbackObj o;
        o.color = Qt::green;
        // Multiplying both prices by 5 keeps their ratio at GoldenRatio, so level3 is 5 * 10000 =
        // 50000 and its row is held at the clamp.
        place(o, c, 10, GoldenRatio * 5, 20, 5, 30, 5);
        QCOMPARE(levelLineY(c.get(), twoWaveLevels(o.price1, o.price2).level3, true), std::optional<int>(-10000));
        // Painting it is safe; the connector runs up from p3 towards y -10000.
        const QImage image = paint(o, c);
        const QPoint p3 = c.at(30, 5);
        QCOMPARE(image.pixel(p3.x(), 5), qRgb(0, 255, 0));
    }

    // A valid result says that the input prices were usable, not that the levels are finite. 1e308
    // / 1e-300 is more than a double can hold and becomes infinite, so each level needs its own
    // test before it is turned into a row.
    void extremeRatiosSkipLevelsInsteadOfCasting()
    {
        // A ratio that overflows: the rebound's C1 and C3 are infinite.
        const TargetLevels r = reboundLevels(1e308, 1e-300);
        QVERIFY(r.valid && !std::isfinite(r.level1) && !std::isfinite(r.level3));
        Chart c;
        ReboundLineObj o;
        o.color = Qt::green;
        place(o, c, 10, 1e308, 20, 1e-300);
        paint(o, c); // must not reach a cast of infinity
        QVERIFY(!levelLineY(c.get(), r.level3, true));
    }

    // --- Widening of the price range ---------------------------------------

    void widening_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("i1");
        QTest::addColumn<double>("p1");
        QTest::addColumn<int>("i2");
        QTest::addColumn<double>("p2");
        QTest::addColumn<double>("top");    // bars' top before
        QTest::addColumn<double>("wantTop");
        QTest::addColumn<double>("wantBottom");
        // Bars 10..12, view start 50, 50 slots of 100 bars.
        QTest::newRow("three-point 10 to 20 raises the top to D3")
            << "threepoint" << 60 << 10.0 << 70 << 20.0 << 12.0 << 32.6758 << 10.0;
        // One point in view is enough: bar 30 lies left of the view, bar 70 inside it. D3 is 2 *
        // 20 - 10 = 30 plus 16.8179 - 14.1421 = 2.6758.
        QTest::newRow("three-point with one point in view")
            << "threepoint" << 30 << 10.0 << 70 << 20.0 << 12.0 << 32.6758 << 10.0;
        QTest::newRow("three-point with neither point in view")
            << "threepoint" << 10 << 10.0 << 20 << 20.0 << 12.0 << 12.0 << 10.0;
        // Bar 60 is in view, yet the range stays, because the other point lies on no bar of the
        // chart.
        QTest::newRow("three-point with a point past the last bar")
            << "threepoint" << 60 << 10.0 << 120 << 20.0 << 12.0 << 12.0 << 10.0;
        QTest::newRow("three-point with a price not positive")
            << "threepoint" << 60 << 0.0 << 70 << 20.0 << 12.0 << 12.0 << 10.0;
        QTest::newRow("three-point whose D3 is below the top")
            << "threepoint" << 60 << 10.0 << 70 << 11.0 << 50.0 << 50.0 << 10.0;
        QTest::newRow("two-wave 20 to 10 lowers the bottom to 6.24")
            << "twowave" << 60 << 20.0 << 70 << 10.0 << 12.0 << 12.0 << 6.2367;
        // With p1 below p2 the ratio is 0.5 and both roots are below 1. 20 / (0.8409 + 0.7071 - 1)
        // gives 36.4961, so the same formula now lands above the range instead of below it.
        QTest::newRow("two-wave 10 to 20 raises the top")
            << "twowave" << 60 << 10.0 << 70 << 20.0 << 12.0 << 36.4961 << 10.0;
        QTest::newRow("two-wave out of view")
            << "twowave" << 0 << 20.0 << 10 << 10.0 << 12.0 << 12.0 << 10.0;
        // The ladder lifts a top that lies strictly between two of its levels to the upper one: 15
        // lies between 10 and 20, 25 between 20 and 30. A top of exactly 20, or of 35 above the 3x
        // level, stays.
        QTest::newRow("ladder at 10 with the top at 15 raises it to 20")
            << "ladder" << 60 << 10.0 << 0 << 0.0 << 15.0 << 20.0 << 10.0;
        QTest::newRow("ladder with the top at 25 raises it to 30")
            << "ladder" << 60 << 10.0 << 0 << 0.0 << 25.0 << 30.0 << 10.0;
        QTest::newRow("ladder with the top at 35 leaves it")
            << "ladder" << 60 << 10.0 << 0 << 0.0 << 35.0 << 35.0 << 10.0;
        QTest::newRow("ladder with the top at exactly 20 leaves it")
            << "ladder" << 60 << 10.0 << 0 << 0.0 << 20.0 << 20.0 << 10.0;
        QTest::newRow("ladder out of view") << "ladder" << 40 << 10.0 << 0 << 0.0 << 15.0 << 15.0 << 10.0;
        QTest::newRow("a segment never widens") << "trend" << 60 << 100.0 << 70 << 1.0 << 12.0 << 12.0 << 10.0;
    }
    void widening()
    {
        QFETCH(QString, kind);
        QFETCH(int, i1);
        QFETCH(double, p1);
        QFETCH(int, i2);
        QFETCH(double, p2);
        QFETCH(double, top);
        QFETCH(double, wantTop);
        QFETCH(double, wantBottom);
        Chart c(100, 10, 12);
        c.get()->setViewRange(50, 50);
        std::unique_ptr<DrawObject> o;
        if (kind == "threepoint")
            o.reset(new ThreePointTargetObj);
        else if (kind == "twowave")
            o.reset(new TwoWaveCallbackObj);
        else if (kind == "ladder")
            o.reset(new DoubleLineObj);
        else
            o.reset(new TrendLineObj);
        // The fixture has keys for bars 0 to 99 only. A later bar gets a made-up key 1000 per step
        // after the last one, so 120 becomes key(99) + 21000 and matches no bar.
        const auto keyOf = [&](int i) { return i >= 100 ? c.key(99) + (i - 99) * 1000 : c.key(i); };
        o->setHandlePoint(HandlePoint1, keyOf(i1), p1);
        o->setHandlePoint(HandlePoint2, keyOf(i2), p2);
        // The third point lies in view at a price of 1.0. If that price entered the widening, the
        // bottom would drop below the 10 that most rows expect.
        o->setHandlePoint(HandlePoint3, c.key(80), 1.0);

        const PriceRange r = widenRangeByDrawings({o.get()}, nullptr, {top, 10.0}, 50, 99, c.get());
        // The wanted values are rounded to four decimals, so an exact comparison would fail.
        QVERIFY2(std::abs(r.top - wantTop) < 0.0001, qPrintable(QString::number(r.top, 'f', 6)));
        QVERIFY2(std::abs(r.bottom - wantBottom) < 0.0001, qPrintable(QString::number(r.bottom, 'f', 6)));
    }

    void wideningUsesOriginPricesWhileDragged()
    {
        Chart c(100, 10, 12);
        ThreePointTargetObj o;
        place(o, c, 60, 10, 70, 20, 80, 1);
        o.beginDrag();
        o.dragMove(0, 20, c.get()); // now 30 -> 40
        QList<DrawObject *> list{&o};
        // Naming the object as the dragged one makes the widening use the prices that beginDrag
        // stored, 10 and 20, so the range holds still while the drawing moves. With nullptr the
        // current 30 and 40 count.
        const PriceRange dragged = widenRangeByDrawings(list, &o, {12, 10}, 50, 99, c.get());
        QVERIFY(std::abs(dragged.top - 32.6758) < 0.0001);
        const PriceRange moved = widenRangeByDrawings(list, nullptr, {12, 10}, 50, 99, c.get());
        QCOMPARE(moved.top, threePointLevels(30, 40).level3);

        // The bar indices come from the current time keys even while dragged.
        o.dragMove(-40, 0, c.get());
        // dragMove starts from the origin again, so p1 and p2 now stand on bars 20 and 30, left of
        // the view. The origin bars 60 and 70 would still have widened the range.
        const PriceRange away = widenRangeByDrawings(list, &o, {12, 10}, 50, 99, c.get());
        QCOMPARE(away.top, 12.0);
    }

    // Each drawing works on the range that the one before it left, so the order of the list can
    // change the result. The wave's equal prices give a ratio of 1 and divisors of 1, 1 and 1 + 1
    // - 1, which is why its candidates coincide.
    void wideningRunsInListOrder()
    {
        Chart c(100, 10, 12);
        // A two-wave callback with equal prices puts all three candidates at 25.
        TwoWaveCallbackObj wave;
        place(wave, c, 60, 25, 70, 25, 80, 1);
        DoubleLineObj ladder;
        ladder.setHandlePoint(HandlePoint1, c.key(60), 10);
        // Ladder first: 12 -> 20, then the wave -> 25.
        QCOMPARE(widenRangeByDrawings({&ladder, &wave}, nullptr, {12, 10}, 50, 99, c.get()).top, 25.0);
        // Wave first: 25 lies between the ladder's 20 and 30, so 30.
        QCOMPARE(widenRangeByDrawings({&wave, &ladder}, nullptr, {12, 10}, 50, 99, c.get()).top, 30.0);

        // Nothing without a chart or drawings.
        QCOMPARE(widenRangeByDrawings({&wave}, nullptr, {12, 10}, 50, 99, nullptr).top, 12.0);
        QCOMPARE(widenRangeByDrawings({}, nullptr, {12, 10}, 50, 99, c.get()).top, 12.0);
    }
};
KELVANE_TEST(DrawLevelsTest)

#include "tst_drawlevels.moc"
