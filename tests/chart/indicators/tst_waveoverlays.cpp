/*
 * Checks three overlays drawn from highs, lows and closes: the zig-zag wave line, the count labels
 * that follow a price surge, and a line set at a multiple of the average low. The helpers build
 * series in which a dip or a surge falls on a known bar, and lists of "bar:count" strings to
 * compare the labels with. Table-driven slots cover the limits and odd input, while the slots
 * ending in Looks check ids, colours, widths and label prices. NaN in an expected series means the
 * line has no value at that bar.
 */
#include "overlayfixtures.h"
#include "testmain.h"
#include "waveoverlays.h"

#include <QJsonObject>
#include <QTest>

using namespace OverlayFixtures;

namespace {

// n-1 flat closes of 100, then the given bars as (close, high), all others'
// high and low half a point around the close.
KLineList islandBars(const QVector<QPair<double, double>> &tail, int flat)
{
    KLineList bars;
    for (int i = 0; i < flat; ++i)
        bars.append(dayBar(i, 100, 100.5, 99.5, 100));
    // bars.size() is the index of the next bar, so the tail carries on from the flat part without
    // a gap: with flat = 30 its first bar is bar 30.
    for (const auto &t : tail)
        bars.append(dayBar(bars.size(), t.first, t.second, t.first - 0.5, t.first));
    return bars;
}

// The last close below its 5-bar average at bar flat (95), two calm bars,
// then a surge bar (close, high) and flat closes of 108 up to 40 bars.
KLineList surgeAfter(int flat, double surgeClose, double surgeHigh)
{
    // With flat = 30 the 5-bar average at bar 30 is (4 × 100 + 95) / 5 = 99, above the close of
    // 95. At bars 31 and 32 it is 98.8, and the closes of 99 and 100 are back above it. The bar
    // before the surge closes at 100, so surgeClose and surgeHigh read directly as percentages:
    // 108 is a rise of 8 %.
    QVector<QPair<double, double>> tail{{95, 95.5}, {99, 99.5}, {100, 100.5}, {surgeClose, surgeHigh}};
    while (flat + tail.size() < 40)
        tail.append({108, 108.5});
    return islandBars(tail, flat);
}

// The bars with every price times factor, at the fen.
KLineList scaled(KLineList bars, double factor)
{
    // The product is rounded to a whole number of fen in double and only then narrowed to float.
    // The bars so hold the nearest float to a two-decimal price, for example 107 × 0.16 = 17.12.
    const auto atFen = [factor](float price) { return float(qRound64(double(price) * factor * 100) / 100.0); };
    for (ChartShow::KLineData &b : bars) {
        b.open = atFen(b.open);
        b.high = atFen(b.high);
        b.low = atFen(b.low);
        b.close = atFen(b.close);
    }
    return bars;
}

// "bar:text" of each label, in the order added.
QStringList labelTexts(const QVector<OverlayLabel> &labels)
{
    QStringList out;
    for (const OverlayLabel &l : labels)
        out << QStringLiteral("%1:%2").arg(l.barIndex).arg(l.text);
    return out;
}

// Runs from the newest bar back, the order in which the labels are added. counted(39, 7, 33) gives
// "39:7", "38:6" and so on down to "33:1".
QStringList counted(int lastBar, int lastCount, int firstBar)
{
    QStringList out;
    for (int bar = lastBar; bar >= firstBar; --bar)
        out << QStringLiteral("%1:%2").arg(bar).arg(lastCount - (lastBar - bar));
    return out;
}

} // namespace

class TestWaveOverlays : public QObject
{
    Q_OBJECT

private slots:
    // Window 3 over mids 10 → 13 → 10 → 13 → 10 (bars span mid ± 1): the
    // rising line joins each 3-bar low to the next 3-bar high, the falling
    // line each high to the next low.
    void waveLineOnAZigzag()
    {
        const KLineList bars = zigzagBars({10, 13, 10, 13, 10});
        const MainOverlays out = run(computeWaveLine, bars, instanceOf("wave_line", {{"N", 1}}));
        QCOMPARE(idsOf(out.lines), (QStringList{"wave_line-1/TOP", "wave_line-1/BOTTOM"}));
        // A rising leg goes from the low of 9 at bar 0 to the high of 14 at bar 3, so it climbs 5
        // points in three bars. The falling legs use the same step downwards. A turning bar
        // between two legs has a value in both lines, which makes them meet there.
        const double t = 5.0 / 3;
        QCOMPARE_SERIES(out.lines[0].values, (QVector<double>{9, 9 + t, 9 + 2 * t, 14, NaN, NaN, 9, 9 + t, 9 + 2 * t,
                                                              14, NaN, NaN, NaN}));
        QCOMPARE_SERIES(out.lines[1].values, (QVector<double>{NaN, NaN, NaN, 14, 14 - t, 14 - 2 * t, 9, NaN, NaN, 14,
                                                              14 - t, 14 - 2 * t, 9}));
        QCOMPARE(out.lines[0].name, QStringLiteral("波浪线"));
        QCOMPARE(out.lines[1].name, QStringLiteral("波浪线"));
    }

    void waveLineOnARise()
    {
        const KLineList bars = zigzagBars({10, 30});
        const MainOverlays out = run(computeWaveLine, bars, instanceOf("wave_line"));
        QVector<double> straight;
        // The mids move one point a bar, so 10 to 30 takes bars 0 to 20. The leg starts at the
        // first low, 10 - 1 = 9, and ends at the last high, 30 + 1 = 31, a step of 1.1 a bar.
        // Without a fall the second line has no value at all.
        for (int i = 0; i <= 20; ++i)
            straight.append(9 + (31.0 - 9) * i / 20);
        QCOMPARE_SERIES(out.lines[0].values, straight);
        QVERIFY(finiteIndices(out.lines[1].values).isEmpty());
    }

    // Bar 3 repeats bar 1's high: it is a top too, so the falling leg starts there.
    void waveLineEqualHighsBothCount()
    {
        const KLineList bars = barsOfHighLow({{10, 8}, {12, 10}, {11, 9}, {12, 10.5}, {9, 7}});
        const MainOverlays out = run(computeWaveLine, bars, instanceOf("wave_line", {{"N", 1}}));
        QCOMPARE(finiteIndices(out.lines[0].values), (QVector<int>{0, 1, 2, 3}));
        QCOMPARE(out.lines[0].values[3], 12.0);
        // The falling leg is a single step, from the high of 12 at bar 3 to the low of 7 at bar 4.
        // Started from bar 1 instead, it would have values at bars 1 and 2 as well.
        QCOMPARE_SERIES(out.lines[1].values, (QVector<double>{NaN, NaN, NaN, 12, 7}));
    }

    void waveLineLooks_data()
    {
        QTest::addColumn<QColor>("style");
        QTest::addColumn<int>("styleWidth");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<QColor>("top");
        QTest::addColumn<QColor>("bottom");
        QTest::addColumn<int>("width");

        // The rows show the order of choice: a valid colour key comes first, then the style
        // colour, then the default. The style colour reaches the top line only; the bottom line
        // stays green unless its own key is set. Widths of 0 and 15 come out as 1 and 10.
        QTest::newRow("defaults") << QColor() << 1 << QJsonObject{} << QColor(Qt::red) << QColor(0, 255, 0) << 1;
        QTest::newRow("style colour, width 0")
            << QColor(Qt::cyan) << 0 << QJsonObject{} << QColor(Qt::cyan) << QColor(0, 255, 0) << 1;
        QTest::newRow("keys win, width 15")
            << QColor(Qt::cyan) << 15 << QJsonObject{{"topColor", "#112233"}, {"bottomColor", "#445566"}}
            << QColor(0x11, 0x22, 0x33) << QColor(0x44, 0x55, 0x66) << 10;
        QTest::newRow("a bad key falls back")
            << QColor() << 3 << QJsonObject{{"topColor", "nope"}} << QColor(Qt::red) << QColor(0, 255, 0) << 3;
    }

    void waveLineLooks()
    {
        QFETCH(QColor, style);
        QFETCH(int, styleWidth);
        QFETCH(QJsonObject, params);
        QFETCH(QColor, top);
        QFETCH(QColor, bottom);
        QFETCH(int, width);
        const MainOverlays out =
            run(computeWaveLine, zigzagBars({10, 13, 10}), instanceOf("wave_line", params, style, styleWidth, 2));
        QCOMPARE(out.lines[0].color, top);
        QCOMPARE(out.lines[1].color, bottom);
        QCOMPARE(out.lines[0].width, width);
        QCOMPARE(out.lines[1].penStyle, 2);
    }

    // N is cut to 1..250: 0 gives the 3-bar window, 500 the 501-bar one.
    void waveLineWindowBounds()
    {
        const KLineList bars = zigzagBars({10, 13, 10, 13, 10});
        const MainOverlays zero = run(computeWaveLine, bars, instanceOf("wave_line", {{"N", 0}}));
        const MainOverlays one = run(computeWaveLine, bars, instanceOf("wave_line", {{"N", 1}}));
        QCOMPARE_SERIES(zero.lines[0].values, one.lines[0].values);
        // A lower second peak is a top of a short window only.
        const KLineList lower = zigzagBars({10, 13, 10, 12, 10});
        // The highs peak at 14 on bar 3 and at 13 on bar 8. A 501-bar window takes in all 11 bars,
        // so only the first peak is a top and the one rising leg is bars 0 to 3. The 3-bar window
        // also finds the leg from bar 6 to bar 8.
        const MainOverlays wide = run(computeWaveLine, lower, instanceOf("wave_line", {{"N", 500}}));
        QCOMPARE(finiteIndices(wide.lines[0].values), (QVector<int>{0, 1, 2, 3}));
        const MainOverlays narrow = run(computeWaveLine, lower, instanceOf("wave_line", {{"N", 1}}));
        QCOMPARE(finiteIndices(narrow.lines[0].values), (QVector<int>{0, 1, 2, 3, 6, 7, 8}));
        // Two bars give no line records at all, not two records without values.
        QVERIFY(run(computeWaveLine, zigzagBars({10, 11}), instanceOf("wave_line")).lines.isEmpty());
    }

    void islandWave_data()
    {
        QTest::addColumn<KLineList>("bars");
        QTest::addColumn<QStringList>("labels");

        QTest::newRow("surge at 33 after the dip at 30") << surgeAfter(30, 108, 109) << counted(39, 7, 33);
        // The count starts with 1 at the surge on bar 18, but labels are shown from bar 21 on. The
        // oldest one therefore reads 4, and the newest, at bar 39, reads 22.
        QTest::newRow("surge at 18 after the dip at 15: none at or below 20")
            << surgeAfter(15, 108, 109) << counted(39, 22, 21);
        QTest::newRow("7.5 % and 7.9 % do not trigger") << surgeAfter(30, 107.5, 107.9) << QStringList{};
        QTest::newRow("exactly 7 % and 8 % do not trigger") << surgeAfter(30, 107, 108) << QStringList{};
        // This row and the next put one condition exactly on its limit while the other is met, so
        // each limit is shown to be strict by itself.
        QTest::newRow("exactly 7 % with the high at 9 %") << surgeAfter(30, 107, 109) << QStringList{};
        QTest::newRow("8 % with the high at exactly 8 %") << surgeAfter(30, 108, 108) << QStringList{};
        // 1.07 and 1.08 are a little above themselves as floats; 16.00 to 17.12 and 17.28 too.
        QTest::newRow("exactly 7 % and 8 % from 1.00") << scaled(surgeAfter(30, 107, 108), 0.01) << QStringList{};
        QTest::newRow("exactly 7 % and 8 % from 16.00") << scaled(surgeAfter(30, 107, 108), 0.16) << QStringList{};
        // The counterpart to the two rows above: at the same price level a surge clearly over both
        // limits, 17.28 with a high of 17.44, still has to trigger.
        QTest::newRow("8 % and 9 % from 16.00") << scaled(surgeAfter(30, 108, 109), 0.16) << counted(39, 7, 33);
        // The added close of 90 is below its 5-bar average of (4 × 108 + 90) / 5 = 104.4. That
        // removes the labels of the earlier bars too, not just the one for the last bar.
        KLineList fallen = surgeAfter(30, 108, 109);
        fallen.append(dayBar(40, 90, 90.5, 89.5, 90));
        QTest::newRow("last close below its average") << fallen << QStringList{};
        // mid(31) keeps bars 31 to 39. The surge is still among them, but the dip before it is
        // gone.
        QTest::newRow("nine bars") << surgeAfter(30, 108, 109).mid(31) << QStringList{};
    }

    void islandWave()
    {
        QFETCH(KLineList, bars);
        QFETCH(QStringList, labels);
        QVector<OverlayLabel> got;
        buildIslandWaveLabels(bars, instanceOf("quorra_island_wave"), got);
        QCOMPARE(labelTexts(got), labels);
    }

    void islandWaveLooks()
    {
        const KLineList bars = surgeAfter(30, 108, 109);
        const MainOverlays out = run(computeQuorraIslandWave, bars, instanceOf("quorra_island_wave"));
        QCOMPARE(out.labels.size(), 7);
        // Labels are added from the newest bar back, so the last one is the surge bar itself, with
        // count 1 and the bar's high of 109 as its price.
        const OverlayLabel &l = out.labels.last();
        QCOMPARE(l.id, QStringLiteral("quorra_island_wave-1/QRWAVE/33"));
        QCOMPARE(l.text, QStringLiteral("1"));
        QCOMPARE(l.price, 109.0);
        QCOMPARE(l.color, QColor(Qt::white));
        QVERIFY(l.above);
        QVERIFY(l.bold);
        QCOMPARE(l.pixelSize, 14);
    }

    void tarrowLine()
    {
        QVector<QPair<double, double>> highLow;
        // The lows rise by one a bar, so the mean of 25 of them is the middle one: bars 0 to 24
        // give 22, bars 5 to 29 give 27. The highs play no part in the expected values.
        for (int i = 0; i < 30; ++i)
            highLow.append({20.0 + i, 10.0 + i});
        const MainOverlays out = run(computeQuorraTarrowLine, barsOfHighLow(highLow),
                                     instanceOf("quorra_tarrow_line", {}, QColor(Qt::cyan), 12, 3));
        QCOMPARE(out.lines.size(), 1);
        const OverlayLine &l = out.lines[0];
        QCOMPARE(l.id, QStringLiteral("quorra_tarrow_line-1"));
        QCOMPARE(l.name, QStringLiteral("Quorra岛Tarrow线"));
        QCOMPARE(finiteIndices(l.values), (QVector<int>{24, 25, 26, 27, 28, 29}));
        QCOMPARE(l.values[24], 22.0 * 1.24); // lows 10..34, mean 22
        QCOMPARE(l.values[29], 27.0 * 1.24);
        QCOMPARE(l.color, QColor(Qt::cyan));
        // A width of 12 is expected back as 10, and the 3 passed as the last argument as pen style
        // 1.
        QCOMPARE(l.width, 10);
        QCOMPARE(l.penStyle, 1);

        const MainOverlays none = run(computeQuorraTarrowLine, {}, instanceOf("quorra_tarrow_line"));
        // With no bars the line record is still there, empty and in the default colour.
        QCOMPARE(none.lines.size(), 1);
        QVERIFY(none.lines[0].values.isEmpty());
        QCOMPARE(none.lines[0].color, QColor(Qt::white));
    }

    // A low that is no number leaves out the 25 windows that hold it; the
    // line comes back after them.
    void tarrowLineAfterABadLow_data()
    {
        QTest::addColumn<int>("bad");
        QTest::addColumn<QVector<int>>("finite");
        QVector<int> all, after;
        for (int i = 24; i < 60; ++i) {
            all.append(i);
            // The windows that hold bar 5 end at bars 5 to 29. The line cannot start before bar 24
            // in any case, so what goes missing is bars 24 to 29.
            if (i >= 30)
                after.append(i);
        }
        QTest::newRow("low of bar 5 NaN") << 5 << after;
        QTest::newRow("every low a number (control)") << -1 << all;
    }
    void tarrowLineAfterABadLow()
    {
        QFETCH(int, bad);
        QFETCH(QVector<int>, finite);
        QVector<QPair<double, double>> highLow;
        for (int i = 0; i < 60; ++i)
            highLow.append({20.0 + i, 10.0 + i});
        KLineList bars = barsOfHighLow(highLow);
        // A bad of -1 is the control row and leaves every low as it is.
        if (bad >= 0)
            bars[bad].low = float(NaN);
        const MainOverlays out = run(computeQuorraTarrowLine, bars, instanceOf("quorra_tarrow_line"));
        QCOMPARE(finiteIndices(out.lines[0].values), finite);
        // Checks the value as well as its presence. A NaN once added to a running sum does not go
        // away when it is subtracted again, so the mean must be right after the bad low has left
        // the window.
        QCOMPARE(out.lines[0].values[59], 57.0 * 1.24); // lows 45..69
    }
};

KELVANE_TEST(TestWaveOverlays)
#include "tst_waveoverlays.moc"
