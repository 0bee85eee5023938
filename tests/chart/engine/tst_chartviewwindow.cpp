/*
 * Checks the arithmetic that ties bar indices, window slots, pixels and time keys together. A
 * window is a start index, a count of visible slots and a count of blank slots at its right end; a
 * map built from the plot's edges plus that start and count turns an index into a pixel and back.
 * Separate functions convert between indices and time keys, extrapolating past both ends of the
 * bars, and search bars by date or for their high and low. Each test builds its own values, so no
 * state passes between them.
 */
#include "testmain.h"

#include "chartfixtures.h"
#include "chartviewwindow.h"
#include "pricescale.h"

#include <QTest>

#include <climits>
#include <cmath>
#include <limits>

using ChartFixtures::bar;

// The window and map arithmetic, without a widget.
class ChartViewWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void clamp_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("wantStart");
        QTest::addColumn<int>("wantVisible");
        QTest::addColumn<int>("wantBlank");
        QTest::newRow("in range stays") << 790 << 210 << 0 << 1000 << 790 << 210 << 0;
        // The blank may fill half the window, 105 slots of 210, so the last allowed start is 1000
        // + 105 - 210 = 895.
        QTest::newRow("start past the end pulled back to half a window of blank")
            << 995 << 210 << 0 << 1000 << 895 << 210 << 105;
        // The blank asked for is 0, but the result is derived from the start: 850 + 210 - 1000 =
        // 60.
        QTest::newRow("blank follows the start") << 850 << 210 << 0 << 1000 << 850 << 210 << 60;
        QTest::newRow("no bars") << 5 << 210 << 3 << 0 << 0 << 210 << 0;
        // The window is cut to the bars plus the blank asked for: 100 + 0 here, 100 + 20 in the
        // next row.
        QTest::newRow("window wider than bars and blank") << 0 << 500 << 0 << 100 << 0 << 100 << 0;
        QTest::newRow("window wider keeps asked blank") << 0 << 500 << 20 << 100 << 0 << 120 << 20;
        // A count of zero or less is replaced by 420 slots, or by the number of bars when there
        // are fewer, as with the 50 bars below.
        QTest::newRow("no slots become a fresh window") << 0 << 0 << 0 << 1000 << 0 << 420 << 0;
        QTest::newRow("no slots on few bars") << 0 << -3 << 0 << 50 << 0 << 50 << 0;
        QTest::newRow("negative start") << -5 << 50 << 0 << 100 << 0 << 50 << 0;
        // Half of one slot is 0, so no blank is allowed and the last start is 5 - 1 = 4.
        QTest::newRow("one slot has no blank") << 10 << 1 << 0 << 5 << 4 << 1 << 0;
    }
    void clamp()
    {
        QFETCH(int, start);
        QFETCH(int, visible);
        QFETCH(int, blank);
        QFETCH(int, bars);
        ChartViewWindow w;
        w.startIndex = start;
        w.visibleCount = visible;
        w.rightBlankBars = blank;
        const int returned = w.clamp(bars);
        QTEST(w.startIndex, "wantStart");
        QTEST(w.visibleCount, "wantVisible");
        QTEST(w.rightBlankBars, "wantBlank");
        // clamp() hands back the blank count it has just stored, not the one asked for.
        QCOMPARE(returned, w.rightBlankBars);
    }

    // The limit is half the window rounded down, so a window with at least one slot always keeps
    // one for a bar: 13 slots allow 6 blank, 3 allow 1 and 1 allows none.
    void rightBlankLimit_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("limit");
        QTest::newRow("default window") << 210 << 105;
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one slot") << 1 << 0;
        QTest::newRow("two slots") << 2 << 1;
        QTest::newRow("three slots") << 3 << 1;
        QTest::newRow("odd") << 13 << 6;
    }
    void rightBlankLimit()
    {
        QFETCH(int, visible);
        ChartViewWindow w;
        w.visibleCount = visible;
        QTEST(w.rightBlankLimit(), "limit");
    }

    void zoom_data()
    {
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("wantVisible");
        QTest::addColumn<int>("wantStart");
        // One step is 30 slots. The right edge, start + visible, is what stays: 790 + 210 = 1000
        // before and 820 + 180 = 1000 after.
        QTest::newRow("in by one keeps the right edge") << 210 << 0 << 790 << 1000 << 1 << 180 << 820;
        QTest::newRow("out capped by the bars") << 15 << 0 << 5 << 20 << -1 << 20 << 0;
        // A full step would go from 20 to -10, so the lower limit of 12 slots applies and the
        // start becomes 100 - 12 = 88.
        QTest::newRow("in stops at twelve") << 20 << 0 << 80 << 100 << 1 << 12 << 88;
        QTest::newRow("at twelve stays") << 12 << 0 << 88 << 100 << 3 << 12 << 88;
        // The kept edge is 890 + 210 = 1100, beyond the last bar, and 1100 - 180 = 920.
        QTest::newRow("blank slots stay blank") << 210 << 50 << 890 << 1000 << 1 << 180 << 920;
        // Five steps out add 150 slots. The 250 stay under the cap of 1000 + 40, and the edge at
        // 1040 puts the start at 790.
        QTest::newRow("out may reach bars plus blank") << 100 << 40 << 940 << 1000 << -5 << 250 << 790;
    }
    void zoom()
    {
        QFETCH(int, visible);
        QFETCH(int, blank);
        QFETCH(int, start);
        QFETCH(int, bars);
        QFETCH(int, steps);
        ChartViewWindow w;
        w.visibleCount = visible;
        w.rightBlankBars = blank;
        w.startIndex = start;
        w.zoom(steps, bars);
        QTEST(w.visibleCount, "wantVisible");
        QTEST(w.startIndex, "wantStart");
    }

    // Blank slots do not count as data: 210 - 105 leaves 105, so the last one is 895 + 105 - 1 =
    // 999. endAt() works from the same two counts, which therefore have to be set first: 500 - 105
    // + 1 = 396.
    void dataSlots()
    {
        ChartViewWindow w;
        w.startIndex = 895;
        w.visibleCount = 210;
        w.rightBlankBars = 105;
        QCOMPARE(w.firstDataSlot(), 895);
        QCOMPARE(w.lastDataSlot(1000), 999);
        QCOMPARE(w.lastDataSlot(900), 899); // cut at the last bar
        w.endAt(500);
        QCOMPARE(w.startIndex, 396); // 105 data slots end at bar 500
    }

    void xMapRoundTrip()
    {
        // An 800-pixel widget with margins 10 and 60: a plot of 730 pixels.
        const ChartXMap m(10, 740, 790, 210);
        QCOMPARE(m.plotWidth(), 730);
        // An index maps to the middle of its slot, cut to a whole pixel. A slot is 730 / 210 =
        // 3.48 px wide, so the first bar lies at 10 + int(1.74) = 11.
        QCOMPARE(m.indexToX(790), 10 + int(0.5 * 730.0 / 210));
        // Cutting to a whole pixel moves a centre left by less than 1 px, which is less than half
        // a slot, so the pixel still belongs to the same bar.
        for (int i = 790; i < 1000; ++i)
            QCOMPARE(m.xToIndex(m.indexToX(i), 1000), i);
        QCOMPARE(m.xToIndex(10, 1000), 790);   // on the left edge
        // Pixels outside the plot are held to the window's first and last slot, so the answer here
        // is 790 and not bar 0.
        QCOMPARE(m.xToIndex(-50, 1000), 790);  // left of the plot
        QCOMPARE(m.xToIndex(740, 1000), 999);  // on the right edge
        QCOMPARE(m.xToIndex(5000, 1000), 999);
        QCOMPARE(m.xToIndex(300, 0), 0);       // no bars
        QCOMPARE(m.halfBodyWidth(), 1);        // 3.48 px slots
        QCOMPARE(ChartXMap(10, 740, 0, 20).halfBodyWidth(), 12);
        // A map with no slots answers with the left edge instead of dividing by zero.
        QCOMPARE(ChartXMap(10, 740, 0, 0).indexToX(5), 10);
        // Bars far outside the loaded ones (a drawing's time key) stay in int range.
        QCOMPARE(m.indexToX(INT_MAX), 10 + PixelLimit);
        QCOMPARE(m.indexToX(INT_MIN), 10 - PixelLimit);
    }

    // Pixel 739 is 729 px into the plot, which is slot 209, and 895 + 209 = 1104. The result is
    // not cut at the last bar, 999, so a caller must check it before using it to read a bar.
    void xToIndexReachesTheBlankArea()
    {
        const ChartXMap m(10, 740, 895, 210);
        QCOMPARE(m.xToIndex(739, 1000), 1104);
    }

    void indexToTime_data()
    {
        QTest::addColumn<QVector<qint64>>("keys");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("key");
        const QVector<qint64> days{20240102, 20240103, 20240104};
        QTest::newRow("inside") << days << 1 << qint64(20240103);
        QTest::newRow("one before the first bar") << days << -1 << qint64(20240101);
        // Keys are stepped as plain integers, not as dates: 20240102 - 3 gives 20240099, which is
        // no calendar day.
        QTest::newRow("three before") << days << -3 << qint64(20240099);
        QTest::newRow("after the last bar") << days << 4 << qint64(20240106);
        // Two equal keys have a spacing of 0, which would give every earlier index the same key; a
        // step of 60 is used instead, and 500 - 60 = 440.
        QTest::newRow("equal first keys step 60") << QVector<qint64>{500, 500, 600} << -1 << qint64(440);
        // 100 - 5 * 100 would be -400; the key is held at 1.
        QTest::newRow("never below one") << QVector<qint64>{100, 200} << -5 << qint64(1);
        QTest::newRow("one bar for every index") << QVector<qint64>{777} << -9 << qint64(777);
        QTest::newRow("no bars") << QVector<qint64>{} << 0 << qint64(0);
        const qint64 m0 = minuteTimeKey(2024, 1, 5, 14 * 60 + 58);
        // Index 3 is two steps of 1 past the last key, m0 + 1.
        QTest::newRow("minute keys extrapolate by their spacing")
            << QVector<qint64>{m0, m0 + 1} << 3 << m0 + 3;
    }
    void indexToTime()
    {
        QFETCH(QVector<qint64>, keys);
        QFETCH(int, index);
        QTEST(barIndexToTime(barsWithKeys(keys), index), "key");
    }

    void timeToIndex_data()
    {
        QTest::addColumn<QVector<qint64>>("keys");
        QTest::addColumn<qint64>("key");
        QTest::addColumn<int>("index");
        const QVector<qint64> days{20240102, 20240103, 20240105, 20240108};
        QTest::newRow("exact") << days << qint64(20240105) << 2;
        QTest::newRow("between takes the next bar") << days << qint64(20240104) << 2;
        QTest::newRow("first") << days << qint64(20240102) << 0;
        // Past the end the step is the spacing of the last two keys, 20240108 - 20240105 = 3, so
        // 20240111 is one step on from index 3. A third of a step, as in the next row, already
        // counts as a whole one.
        QTest::newRow("one step after") << days << qint64(20240111) << 4;
        QTest::newRow("part of a step after rounds up") << days << qint64(20240109) << 4;
        QTest::newRow("one step before") << days << qint64(20240101) << -1;
        // Before the first bar a part of a step also counts as a whole one, away from the bars: 95
        // is half of the 10-wide step below 100 and gives -1, not 0.
        QTest::newRow("part of a step before rounds up") << QVector<qint64>{100, 110} << qint64(95) << -1;
        QTest::newRow("two steps before") << QVector<qint64>{100, 110} << qint64(80) << -2;
        // A single bar has no spacing to extrapolate with, so any key maps to it. Without bars the
        // answer is -1.
        QTest::newRow("one bar") << QVector<qint64>{777} << qint64(5) << 0;
        QTest::newRow("no bars") << QVector<qint64>{} << qint64(5) << -1;
    }
    void timeToIndex()
    {
        QFETCH(QVector<qint64>, keys);
        QFETCH(qint64, key);
        QTEST(barTimeToIndex(barsWithKeys(keys), key), "index");
    }

    void timeIndexRoundTrip()
    {
        // The even spacing of 60 makes extrapolation exact on both sides: index -5 is key 700 and
        // index 9 is key 1540. The first key is large enough to keep the early ones above the
        // floor of 1, where the way back would be lost.
        const KLineList bars = barsWithKeys({1000, 1060, 1120, 1180});
        for (int i = -5; i < 10; ++i)
            QCOMPARE(barTimeToIndex(bars, barIndexToTime(bars, i)), i);
    }

    void findByDate()
    {
        KLineList bars;
        bars << bar(1, 1, 1, 1, QStringLiteral("2024-01-04")) << bar(1, 1, 1, 1, QStringLiteral("2024-01-05"))
             << bar(1, 1, 1, 1, QStringLiteral("2024-01-05")) << bar(1, 1, 1, 1, QStringLiteral("2024-01-08"));
        QCOMPARE(findBarByDate(bars, QStringLiteral("2024-01-05")), 2); // the last bar of the day
        QCOMPARE(findBarByDate(bars, QStringLiteral("20240105")), 2);
        // A day without a bar gives -1; the search does not fall back to a neighbour, unlike
        // barTimeToIndex().
        QCOMPARE(findBarByDate(bars, QStringLiteral("20240106")), -1);
    }

    void extremeTies_data()
    {
        QTest::addColumn<bool>("laterHighWins");
        QTest::addColumn<int>("highIndex");
        QTest::newRow("day and longer: the later high") << true << 3;
        QTest::newRow("minutes: the earlier high") << false << 1;
    }
    void extremeTies()
    {
        QFETCH(bool, laterHighWins);
        KLineList bars;
        // Bars 1 and 3 share both the high of 12 and the low of 8, so only the tie rule decides.
        // The flag steers the high alone.
        bars << bar(10, 11, 9, 10) << bar(10, 12, 8, 10) << bar(10, 11, 9, 10) << bar(10, 12, 8, 10)
             << bar(10, 11, 9, 10);
        const ChartExtremes x = findExtremes(bars, 0, 4, laterHighWins);
        QVERIFY(x.valid);
        QTEST(x.highIndex, "highIndex");
        QCOMPARE(x.highPrice, 12.0);
        QCOMPARE(x.lowIndex, 3); // the later low wins on every period
        QCOMPARE(x.lowPrice, 8.0);
    }

    // Highs and lows of one fen whose float bits differ tie as equal prices.
    void extremeTiesAtTheFen_data()
    {
        QTest::addColumn<bool>("laterHighWins");
        QTest::addColumn<float>("high1");
        QTest::addColumn<float>("high3");
        QTest::addColumn<float>("low1");
        QTest::addColumn<float>("low3");
        QTest::addColumn<int>("highIndex");
        QTest::addColumn<int>("lowIndex");
        // Comparing the raw floats would pick bar 1 here, because its high is larger by the
        // smallest possible float step.
        QTest::newRow("day: a float step higher first, the later high")
            << true << std::nextafter(12.0f, 13.0f) << 12.0f << 8.0f << 8.0f << 3 << 3;
        QTest::newRow("minutes: a float step higher later, the earlier high")
            << false << 12.0f << std::nextafter(12.0f, 13.0f) << 8.0f << 8.0f << 1 << 3;
        QTest::newRow("a float step higher later low, the later low")
            << true << 12.0f << 12.0f << 8.0f << std::nextafter(8.0f, 9.0f) << 3 << 3;
        // A difference of 0.01 is a real one, so price decides before position: bar 1 wins both,
        // although later bars win ties in this mode.
        QTest::newRow("a fen apart: the higher high and the lower low")
            << true << 12.01f << 12.0f << 7.99f << 8.0f << 1 << 1;
    }
    void extremeTiesAtTheFen()
    {
        QFETCH(bool, laterHighWins);
        QFETCH(float, high1);
        QFETCH(float, high3);
        QFETCH(float, low1);
        QFETCH(float, low3);
        KLineList bars;
        bars << bar(10, 11, 9, 10) << bar(10, high1, low1, 10) << bar(10, 11, 9, 10) << bar(10, high3, low3, 10)
             << bar(10, 11, 9, 10);
        const ChartExtremes x = findExtremes(bars, 0, 4, laterHighWins);
        QVERIFY(x.valid);
        QTEST(x.highIndex, "highIndex");
        QTEST(x.lowIndex, "lowIndex");
    }

    // With bars 0 to 4, a range that starts at 6 has nothing to search and is invalid, while -3 to
    // 100 is cut to the bars that exist.
    void extremesOutsideTheBars()
    {
        const KLineList bars = ChartFixtures::dayBars(5);
        QVERIFY(!findExtremes(bars, 6, 9, true).valid);
        QVERIFY(!findExtremes(KLineList(), 0, 3, true).valid);
        QCOMPARE(findExtremes(bars, -3, 100, true).lowIndex >= 0, true);
    }

    // High and low are judged separately. Bar 2 has no high, yet its low of 3 still counts, while
    // the high of 7 comes from bar 1. A range in which every price is missing gives an invalid
    // result.
    void extremesPassOverMissingPrices()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        KLineList bars = {bar(nan, nan, nan, nan), bar(5, 7, 4, 6), bar(5, nan, 3, 6), bar(nan, nan, nan, nan)};
        const ChartExtremes x = findExtremes(bars, 0, 3, true);
        QVERIFY(x.valid);
        QCOMPARE(x.highIndex, 1);
        QCOMPARE(x.highPrice, 7.0);
        QCOMPARE(x.lowIndex, 2);
        QCOMPARE(x.lowPrice, 3.0);
        QVERIFY(!findExtremes(bars, 3, 3, true).valid);
    }

private:
    // Builds bars that differ only in their time key, since the conversions under test need
    // nothing else.
    static KLineList barsWithKeys(const QVector<qint64> &keys)
    {
        KLineList bars;
        for (qint64 k : keys)
            bars << bar(1, 1, 1, 1, QString(), k);
        return bars;
    }
};
KELVANE_TEST(ChartViewWindowTest)

#include "tst_chartviewwindow.moc"
