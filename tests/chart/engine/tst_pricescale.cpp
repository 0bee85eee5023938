/*
 * Pins down the arithmetic between prices and pixel rows: widening and repairing a price range,
 * mapping price to y and back on linear and log scales, turning results into int pixels, and
 * choosing ticks. Each test calls the functions with plain numbers and shares no state with the
 * others. Much of the table is about bad input, such as NaN, infinities, flat or inverted ranges
 * and non-positive prices on a log scale, because the functions answer these differently.
 */
#include "testmain.h"

#include "chartfixtures.h"
#include "pricescale.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The tolerance is relative to b, the expected value, but never tighter than eps itself, so values
// near zero are compared absolutely. A NaN on either side makes this false, which is why NaN
// results need a check of their own.
bool near(double a, double b, double eps = 1e-9)
{
    return std::abs(a - b) <= eps * std::max(1.0, std::abs(b));
}
} // namespace

// Price range, price <-> y and the tick rules, without a widget.
class PriceScaleTest : public QObject
{
    Q_OBJECT
private slots:
    void widen_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<bool>("log");
        QTest::addColumn<double>("wantTop");
        QTest::addColumn<double>("wantBottom");
        // Each side gains 5% of the span: 12 - 10 = 2 gives 0.1.
        QTest::newRow("linear 10 to 12") << 12.0 << 10.0 << false << 12.1 << 9.9;
        // On the log scale the 5% is taken of the exponents: they run from 0 to 2, so 0.1 is added
        // at each end.
        QTest::newRow("log 1 to 100") << 100.0 << 1.0 << true << std::pow(10.0, 2.1) << std::pow(10.0, -0.1);
        // Zero has no logarithm and counts as 0.0001, exponent -4. The span of 4 then adds 0.2 at
        // each end.
        QTest::newRow("log floor for zero") << 1.0 << 0.0 << true << std::pow(10.0, 0.2) << std::pow(10.0, -4.2);
        QTest::newRow("flat stays flat") << 10.0 << 10.0 << false << 10.0 << 10.0;
    }
    void widen()
    {
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(bool, log);
        QFETCH(double, wantTop);
        QFETCH(double, wantBottom);
        const PriceRange r = widenPriceRange(top, bottom, log);
        QVERIFY2(near(r.top, wantTop), qPrintable(QString::number(r.top, 'g', 17)));
        QVERIFY2(near(r.bottom, wantBottom), qPrintable(QString::number(r.bottom, 'g', 17)));
    }

    void paintableRange_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("wantTop");
        QTest::addColumn<double>("wantBottom");
        QTest::newRow("ordinary") << 12.0 << 10.0 << 12.0 << 10.0;
        // The two constants are what the visible range functions return when they find no price.
        // One unusable end is enough to replace both, as the next two rows show.
        QTest::newRow("no bars in view") << NoPriceTop << NoPriceBottom << 100.0 << 0.0;
        QTest::newRow("NaN top") << NaN << 10.0 << 100.0 << 0.0;
        QTest::newRow("infinite bottom") << 10.0 << -Inf << 100.0 << 0.0;
        // A flat range is finite and passes unchanged, so code that divides by the span must cope
        // with zero itself.
        QTest::newRow("flat is kept") << 10.0 << 10.0 << 10.0 << 10.0;
    }
    void paintableRange()
    {
        QFETCH(double, top);
        QFETCH(double, bottom);
        const PriceRange r = paintablePriceRange(top, bottom);
        // QTEST compares with the column of that name in the current row, so the wanted values
        // need no fetch.
        QTEST(r.top, "wantTop");
        QTEST(r.bottom, "wantBottom");
    }

    // Follows the path from bars without a single number: the search returns its "no price"
    // constants, and paintablePriceRange turns them into 100 and 0.
    void allNaNBarsGiveTheDefaultRange()
    {
        KLineList bars;
        for (int i = 0; i < 5; ++i)
            bars << ChartFixtures::bar(NaN, NaN, NaN, NaN);
        const double top = visibleHighest(bars, 0, 4);
        const double bottom = visibleLowest(bars, 0, 4);
        QCOMPARE(top, NoPriceTop);
        QCOMPARE(bottom, NoPriceBottom);
        const PriceRange r = paintablePriceRange(top, bottom);
        QCOMPARE(r.top, 100.0);
        QCOMPARE(r.bottom, 0.0);
    }

    void visibleRangeSkipsMissingBars()
    {
        KLineList bars;
        bars << ChartFixtures::bar(11, 12, 10.5, 11) << ChartFixtures::bar(11, 11.5, 10, 11)
             << ChartFixtures::bar(50, 60, 40, 55);
        // Indexes outside the list are skipped and the last index is included: -3 to 1 sees the
        // highs 12 and 11.5 but not the third bar's 60. The span 5 to 9 holds no bar and gives the
        // constant.
        QCOMPARE(visibleHighest(bars, -3, 1), 12.0);
        QCOMPARE(visibleLowest(bars, 0, 1), 10.0);
        QCOMPARE(visibleHighest(bars, 1, 99), 60.0);
        QCOMPARE(visibleHighest(bars, 5, 9), NoPriceTop);
    }

    void priceToY_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<bool>("log");
        QTest::addColumn<double>("y");
        // With height 400 and top margin 10, y is 10 + 400 x (top - price) / (top - bottom). Here
        // 1.1 / 2.2 is one half, so 210.
        QTest::newRow("linear middle") << 11.0 << 12.1 << 9.9 << false << 210.0;
        QTest::newRow("linear top") << 12.1 << 12.1 << 9.9 << false << 10.0;
        QTest::newRow("linear bottom") << 9.9 << 12.1 << 9.9 << false << 410.0;
        // 13.2 lies half a span above the top: 10 - 200 = -190. Callers get rows outside the plot
        // and must clip for themselves.
        QTest::newRow("above the range is not clamped") << 13.2 << 12.1 << 9.9 << false << -190.0;
        QTest::newRow("empty range maps to the top margin") << 11.0 << 10.0 << 10.0 << false << 10.0;
        QTest::newRow("inverted range maps to the top margin") << 11.0 << 9.0 << 12.0 << false << 10.0;
        // Exponent 1 lies halfway between 0 and 2, so 10 sits in the middle of 1 to 100.
        QTest::newRow("log geometric middle") << 10.0 << 100.0 << 1.0 << true << 210.0;
        QTest::newRow("log zero is 0.0001") << 0.0 << 100.0 << 0.0001 << true << 410.0;
        // Both ends are raised to 0.0001, which leaves an empty range and so the top margin.
        QTest::newRow("log flat after the floor") << 5.0 << -1.0 << -2.0 << true << 10.0;
        // A price that is not finite gives NaN, not a row that could be drawn by mistake.
        QTest::newRow("NaN has no row") << NaN << 12.1 << 9.9 << false << NaN;
        QTest::newRow("NaN has no row on the log scale") << NaN << 100.0 << 1.0 << true << NaN;
        QTest::newRow("infinity has no row") << Inf << 12.1 << 9.9 << false << NaN;
        QTest::newRow("minus infinity has no row on the log scale") << -Inf << 100.0 << 1.0 << true << NaN;
    }
    void priceToY()
    {
        QFETCH(double, price);
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(bool, log);
        QFETCH(double, y);
        const double got = mapPriceToY(price, top, bottom, 400, 10, log);
        // NaN is unequal even to itself, so near() could not confirm it.
        if (std::isnan(y))
            QVERIFY2(std::isnan(got), qPrintable(QString::number(got, 'g', 17)));
        else
            QVERIFY2(near(got, y), qPrintable(QString::number(got, 'g', 17)));
    }

    // Every map result passes through these before it becomes an int pixel.
    void pixelsFromMapResults_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<int>("truncated");
        QTest::addColumn<int>("rounded");
        // 12.5 is cut to 12 but rounded to 13.
        QTest::newRow("inside") << 12.5 << 12 << 13;
        // Halves round upward, so -2.5 gives -2, not -3, and agrees with the truncated value.
        QTest::newRow("negative half") << -2.5 << -2 << -2; // as qRound
        // Converting a double that does not fit into an int is undefined in C++, so the value is
        // limited to PixelLimit either way before the conversion.
        QTest::newRow("beyond any int above") << 1e300 << PixelLimit << PixelLimit;
        QTest::newRow("beyond any int below") << -1e300 << -PixelLimit << -PixelLimit;
        QTest::newRow("infinity") << Inf << PixelLimit << PixelLimit;
        QTest::newRow("NaN goes off the top") << NaN << -PixelLimit << -PixelLimit;
    }
    void pixelsFromMapResults()
    {
        QFETCH(double, v);
        QFETCH(int, truncated);
        QFETCH(int, rounded);
        QCOMPARE(toPixel(v), truncated);
        QCOMPARE(roundPixel(v), rounded);
        // Holds for the NaN and infinity rows too, so the clamped double can go on into further
        // arithmetic.
        QVERIFY(std::isfinite(clampPixel(v)));
    }

    void yToPriceInvertsPriceToY_data()
    {
        QTest::addColumn<bool>("log");
        QTest::newRow("linear") << false;
        QTest::newRow("log") << true;
    }
    void yToPriceInvertsPriceToY()
    {
        QFETCH(bool, log);
        // The plot covers rows 10 to 399. Price 80 and rows 0 and 420 lie outside it, so the round
        // trip also proves that neither direction clamps.
        const PriceAxisMap m(55.0, 3.2, 389, 10, log);
        for (double p : {3.2, 4.0, 9.99, 17.5, 33.0, 55.0, 80.0}) {
            const double back = m.yToPrice(m.priceToY(p));
            QVERIFY2(near(back, p, 1e-9), qPrintable(QStringLiteral("%1 -> %2").arg(p).arg(back)));
        }
        for (int y : {0, 10, 100, 399, 420}) {
            QVERIFY(near(m.priceToY(m.yToPrice(y)), y, 1e-9));
        }
        // With a height of zero no row can be turned into a share of the span, so the bottom price
        // is the fixed answer.
        QCOMPARE(mapYToPrice(100, 55.0, 3.2, 0, 10, log), 3.2); // no plot height: the bottom
    }

    // Unlike mapPriceToY, this mapping gives a whole row and clamps it to the plot. It spreads the
    // range over height - 1 steps, so 400 rows from 10 end at 409, not 410.
    void valueToY_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("log");
        QTest::addColumn<int>("y");
        QTest::newRow("top on the first row") << 12.0 << 12.0 << 10.0 << 400 << false << 10;
        QTest::newRow("bottom on the last row") << 10.0 << 12.0 << 10.0 << 400 << false << 409;
        // Half of 399 steps is 199.5; from row 10 that is 209.5, which becomes 210.
        QTest::newRow("middle rounds half away from zero") << 11.0 << 12.0 << 10.0 << 400 << false << 210;
        QTest::newRow("above clamps") << 20.0 << 12.0 << 10.0 << 400 << false << 10;
        QTest::newRow("below clamps") << 1.0 << 12.0 << 10.0 << 400 << false << 409;
        // A single row leaves no steps to spread over, so the value sits on that row.
        QTest::newRow("height one") << 11.0 << 12.0 << 10.0 << 1 << false << 10;
        QTest::newRow("NaN value") << NaN << 12.0 << 10.0 << 400 << false << 10;
        QTest::newRow("flat range") << 11.0 << 11.0 << 11.0 << 400 << false << 10;
        QTest::newRow("log middle") << 10.0 << 100.0 << 1.0 << 401 << true << 210;
        // Zero is not raised to 0.0001 here as it is in mapPriceToY; it goes to the first row, as
        // NaN does.
        QTest::newRow("log of zero") << 0.0 << 100.0 << 1.0 << 400 << true << 10;
    }
    void valueToY()
    {
        QFETCH(double, value);
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(int, height);
        QFETCH(bool, log);
        // The leading :: is needed because the test method of the same name hides the free
        // function.
        QTEST(::valueToY(value, top, bottom, height, 10, log), "y");
    }

    void linearTicksForTenToTwelve()
    {
        // A span of 2.2 over 6 is about 0.37, and the step comes out as 0.5. The ticks run from
        // 9.5 to 12.5, one beyond each end of the range.
        const QVector<double> ticks = linearTicks(12.1, 9.9, 6);
        QCOMPARE(ticks.size(), 7);
        for (int i = 0; i < ticks.size(); ++i)
            QVERIFY(near(ticks.at(i), 9.5 + 0.5 * i));
        // Grid lines keep only the ticks inside the range, so 9.5 and 12.5 drop out and 10.0 to
        // 12.0 remain.
        const QVector<double> grid = gridTicks(ticks, 12.1, 9.9);
        QCOMPARE(grid.size(), 5);
        QVERIFY(near(grid.first(), 10.0));
        QVERIFY(near(grid.last(), 12.0));
    }

    void linearTicksNarrowRangeTakesAFinerStep()
    {
        // Step 0.5 would give only 10.0 and 10.5; half the span gives 0.2.
        const QVector<double> ticks = linearTicks(10.42, 10.0, 1);
        // The ticks are 10.0, 10.2, 10.4 and 10.6; the last one passes the top of 10.42.
        QCOMPARE(ticks.size(), 4);
        QVERIFY(near(ticks.at(0), 10.0));
        QVERIFY(near(ticks.at(1), 10.2));
        QVERIFY(near(ticks.at(3), 10.6));
    }

    void ticksOfBadRanges_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::newRow("flat") << 10.0 << 10.0;
        QTest::newRow("inverted") << 9.0 << 10.0;
        QTest::newRow("NaN") << NaN << 10.0;
        QTest::newRow("infinite") << Inf << 10.0;
    }
    void ticksOfBadRanges()
    {
        QFETCH(double, top);
        QFETCH(double, bottom);
        // Both tick functions answer a range without a positive, finite span with an empty list,
        // so callers must accept having no ticks.
        QVERIFY(linearTicks(top, bottom, 6).isEmpty());
        QVERIFY(::logTicks(top, bottom, 6).isEmpty());
    }

    void logTicks()
    {
        const QVector<double> ticks = ::logTicks(100, 1, 6); // half-decade steps
        // The exponents 0, 0.5, 1, 1.5 and 2 give 1, 3.16, 10, 31.6 and 100.
        QCOMPARE(ticks.size(), 5);
        QVERIFY(near(ticks.at(0), 1));
        QVERIFY(near(ticks.at(1), std::sqrt(10.0)));
        QVERIFY(near(ticks.at(2), 10));
        QVERIFY(near(ticks.at(4), 100));
        // A negative bottom gives no ticks at all, whereas mapPriceToY raises such an end to
        // 0.0001.
        QVERIFY(::logTicks(100, -1, 6).isEmpty());
    }

    void logTicksNarrowRangeAddsTheGeometricMiddle()
    {
        const QVector<double> ticks = ::logTicks(11, 10.5, 6);
        // The range is far narrower than a decade. The middle tick is the square root of 11 x
        // 10.5, about 10.75, and it must stand in ascending order between the others.
        QCOMPARE(ticks.size(), 3);
        QVERIFY(std::is_sorted(ticks.begin(), ticks.end()));
        QVERIFY(near(ticks.at(1), std::sqrt(11 * 10.5)));
    }

    void gridTicksFewerThanThree()
    {
        // Two ticks are too few for a grid, so a single line at (100 + 1) / 2 replaces them. The
        // geometric middle would be 10.
        const QVector<double> grid = gridTicks({1.0, 2.0}, 100.0, 1.0);
        QCOMPARE(grid, QVector<double>{50.5}); // the arithmetic middle, on either scale
    }

    void tickCounts_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("count");
        // The count is height over unit, rounded down: 389 / 60 gives 6 and 389 / 90 gives 4. It
        // is then held between 1 and 10, so 20 / 60 gives 1 and 2000 / 60 gives 10.
        QTest::newRow("389 rows at scale 1") << 389 << 60 << 6;
        QTest::newRow("scale 1.5") << 389 << 90 << 4;
        QTest::newRow("at least one") << 20 << 60 << 1;
        QTest::newRow("at most ten") << 2000 << 60 << 10;
    }
    void tickCounts()
    {
        QFETCH(int, height);
        QFETCH(int, unit);
        QTEST(tickCount(height, unit), "count");
    }

    void priceTexts()
    {
        // Two decimals are written even where they are zeros, so whole prices line up with the
        // others.
        QCOMPARE(priceText(12.5), QStringLiteral("12.50"));
        QCOMPARE(priceText(3), QStringLiteral("3.00"));
    }
};
KELVANE_TEST(PriceScaleTest)

#include "tst_pricescale.moc"
