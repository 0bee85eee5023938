/*
 * Checks the calculations behind the chart's overlay layers against small hand-worked cases, and
 * its faster drawing paths against slower ones that must give the same result. Bar values go
 * through averages and band lines, then through an x map and a price map that turn slots and
 * prices into points, and the tests compare the resulting points, polygons, colours and texts.
 * Where no short expected value exists, random series from fixed seeds are run through two routes
 * and compared piece by piece or image by image. The slots keep no state between them, so they can
 * run in any order.
 */
#include "testmain.h"

#include "chartfixtures.h"
#include "chartoverlaygeometry.h"
#include "embeddedfonts.h"
#include "overlaypainter.h"

#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

using ChartFixtures::bar;

namespace {
// Stands for a missing value in a series: it spoils the averages that include it, leaves a gap in
// a fill and breaks a line into runs.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Builds the timestamp in the machine's local zone. The tooltip test expects the same clock time
// back, so it holds in whatever zone it runs.
qint64 localSeconds(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch();
}
} // namespace

// Geometry and texts of the overlay layers, without a widget.
class ChartOverlaysTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls a slot named with _data first and then runs the slot without the suffix once
    // per row. The column names here must match the QFETCH names there.
    void scaledSma_data()
    {
        QTest::addColumn<QVector<double>>("values");
        QTest::addColumn<int>("period");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QVector<double>>("expected");
        // Entries before the first full window stay 0, so the result keeps one entry per bar. The
        // fourth entry is the mean 10 times the ratio 1.24, which is 12.4.
        QTest::newRow("four lows of 10") << QVector<double>{10, 10, 10, 10} << 4 << 1.24
                                         << QVector<double>{0, 0, 0, 12.4};
        QTest::newRow("running window") << QVector<double>{1, 2, 3, 4, 5} << 2 << 1.0
                                        << QVector<double>{0, 1.5, 2.5, 3.5, 4.5};
        QTest::newRow("fewer values than the period") << QVector<double>{5, 5} << 3 << 1.0
                                                      << QVector<double>{0, 0};
        QTest::newRow("empty") << QVector<double>{} << 25 << 1.24 << QVector<double>{};
    }
    void scaledSma()
    {
        QFETCH(QVector<double>, values);
        QFETCH(int, period);
        QFETCH(double, ratio);
        QFETCH(QVector<double>, expected);
        // The leading :: is needed because the slot has the same name as the function under test
        // and would hide it.
        const QVector<double> got = ::scaledSma(values, period, ratio);
        // A failed QCOMPARE leaves the slot, so the loop below cannot index past the end of
        // expected.
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(std::abs(got.at(i) - expected.at(i)) < 1e-9, qPrintable(QString::number(i)));
    }

    void scaledSmaBadValueSpoilsOnlyItsWindows()
    {
        // With a period of 2 the NaN at index 1 lies in the windows ending at 1 and 2. The window
        // ending at 3 holds 3 and 4 and must give 3.5 again, which a plain running sum would not,
        // since NaN stays in a sum once added.
        const QVector<double> got = ::scaledSma({1, NaN, 3, 4, 5}, 2, 1.0);
        QVERIFY(std::isnan(got.at(1)));
        QVERIFY(std::isnan(got.at(2)));
        QCOMPARE(got.at(3), 3.5);
        QCOMPARE(got.at(4), 4.5);
    }

    void bandsNeedTwentyFiveBars()
    {
        // 25 bars is the shortest list that gives line1 a value: index 23 is still 0 and index 24
        // is the first above it.
        const KLineList bars = ChartFixtures::dayBars(25);
        const LowPriceBands bands = computeLowPriceBands(bars);
        QCOMPARE(bands.line1.size(), 25);
        QCOMPARE(bands.line1.at(23), 0.0);
        QVERIFY(bands.line1.at(24) > 0);
        QVERIFY(bands.line3.at(20) > 0);
        // One point is no line.
        const ChartXMap xs(10, 740, 0, 25);
        const PriceAxisMap ys(20, 5, 389, 10, false);
        QVERIFY(bandLineRuns(bands.line1, 0, 25, xs, ys, 400).isEmpty());
        // line3 starts at index 20, so bars 20 to 24 give one run of five points. The zeros before
        // it count as no value and must not be drawn as prices.
        QCOMPARE(bandLineRuns(bands.line3, 0, 25, xs, ys, 400).size(), 1);
        QCOMPARE(bandLineRuns(bands.line3, 0, 25, xs, ys, 400).first().size(), 5);
        QVERIFY(computeLowPriceBands(ChartFixtures::dayBars(10)).line1.size() == 10);
    }

    // The edges swap between the two bars: upper goes 10 to 12 and lower 12 to 10, so they meet
    // halfway at price 11, which is x 100 and y 90. Because the states differ, the step becomes
    // two triangles sharing that point, the left one with the first bar's state and the right one
    // with the second's.
    void fillSplitsAtACrossingWhereTheStateChanges()
    {
        OverlayBand band;
        band.upper = {10, 12};
        band.lower = {12, 10};
        band.states = {1, -1};
        const ChartXMap xs(0, 200, 0, 2); // slot centres at 50 and 150
        const PriceAxisMap ys(20, 0, 200, 0, false); // y = 200 - 10 * price
        const QVector<BandFillPiece> pieces = bandFillPieces(band, 0, 2, xs, ys);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(pieces.at(0).regime, 1);
        QCOMPARE(pieces.at(0).polygon, QPolygonF({QPointF(50, 100), QPointF(100, 90), QPointF(50, 80)}));
        QCOMPARE(pieces.at(1).regime, -1);
        QCOMPARE(pieces.at(1).polygon, QPolygonF({QPointF(100, 90), QPointF(150, 80), QPointF(150, 100)}));
    }

    // The first step crosses just as in the test above, but with no states there is no colour to
    // change, so it stays a single four-point piece. Three bars make two steps, hence two pieces.
    void fillWithoutAStateChangeIsOneQuadrilateral()
    {
        OverlayBand band;
        band.upper = {10, 12, 13};
        band.lower = {12, 10, 11};
        const ChartXMap xs(0, 300, 0, 3);
        const PriceAxisMap ys(20, 0, 200, 0, false);
        const QVector<BandFillPiece> pieces = bandFillPieces(band, 0, 3, xs, ys);
        QCOMPARE(pieces.size(), 2);
        QCOMPARE(pieces.at(0).polygon.size(), 4);
        QCOMPARE(pieces.at(0).regime, 1); // no state given: positive
    }

    void fillStateCarriesOverAndGapsReset()
    {
        OverlayBand band;
        band.upper = {1, 2, NaN, 4, 5};
        band.lower = {0, 0, 0, 0, 0};
        // A state of 0 means no state of its own, so bar 1 keeps the -1 of bar 0. The gap at bar 2
        // drops what was carried, and the step from bar 3 to bar 4 starts from the default 1.
        band.states = {-1, 0, 0, 0, 0};
        const ChartXMap xs(0, 500, 0, 5);
        const PriceAxisMap ys(10, 0, 100, 0, false);
        const QVector<BandFillPiece> pieces = bandFillPieces(band, 0, 5, xs, ys);
        QCOMPARE(pieces.size(), 2); // the two steps touching the gap are skipped
        QCOMPARE(pieces.at(0).regime, -1); // from the state of the step's start
        QCOMPARE(pieces.at(1).regime, 1);  // after a gap the state starts again at 1
    }

    // Leaving out the steps without width walks the pixel columns, not the
    // bars: the pieces are still those of the steps with width, bar by bar,
    // with the states carried through runs of no state, gaps and ties.
    void mergedFillPiecesAreTheStepsWithWidth_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::newRow("wide slots") << 40 << 400 << 0 << 40;
        QTest::newRow("three bars to a pixel") << 1200 << 400 << 0 << 1200;
        QTest::newRow("fifty to a pixel, cut on both sides") << 30000 << 600 << 1000 << 25000;
        // The window covers bars -700 to 2299, so its first 700 slots have no bar behind them and
        // must not be read from the lists.
        QTest::newRow("window before the first bar") << 3000 << 300 << -700 << 3000;
        QTest::newRow("window past the last bar") << 3000 << 300 << 900 << 4000;
    }
    void mergedFillPiecesAreTheStepsWithWidth()
    {
        QFETCH(int, bars);
        QFETCH(int, width);
        QFETCH(int, start);
        QFETCH(int, count);
        // The seed depends only on the row, so a failing round comes back with the same data on
        // the next run.
        QRandomGenerator random(7700 + bars);
        const ChartXMap xs(10, width, start, count);
        const PriceAxisMap ys(30, 1, 300, 10, true);
        for (int round = 0; round < 12; ++round) {
            OverlayBand band;
            double a, b = 10;
            int state = 0;
            for (int i = 0; i < bars; ++i) {
                // Crossings at most steps, so the state a step starts from shows.
                b = std::clamp(b + random.bounded(2.0) - 1, 2.0, 28.0);
                // The upper edge stays within 0.3 of the lower one while the lower moves by up to
                // 1 per bar, so the two keep changing sides.
                a = b + random.bounded(0.6) - 0.3;
                // Long runs of no state, and of gaps, across many columns.
                if (random.bounded(round < 3 ? 40 : 400) == 0)
                    state = int(random.bounded(3)) - 1;
                // Every third round has a gap at about one bar in 20, the others very few. Round 5
                // adds stretches of 120 missing bars, which at about 42 bars to a pixel empty
                // whole columns.
                const bool gap = random.bounded(round % 3 == 0 ? 20 : 3000) == 0 || (round == 5 && i % 977 < 120);
                // About one bar in 50 gets equal edges, a tie that is neither a crossing nor a
                // gap.
                band.upper << (gap ? NaN : (random.bounded(50) == 0 ? b : a));
                band.lower << b;
                // Three bars in four are given 0, so the state in force often has to be carried
                // from a bar many columns back, even when the steps between are left out.
                band.states << (random.bounded(4) == 0 ? state : 0);
            }
            // Here the states end halfway through the bars, so the list may be shorter than the
            // values and must not be indexed by bar without a check.
            if (round == 4)
                band.states.resize(bars / 2);
            // The steps bar by bar: a quadrilateral, or two triangles meeting
            // at a crossing; only those whose two bars have columns of their own.
            const QVector<BandFillPiece> all = bandFillPieces(band, start, count, xs, ys);
            QVector<BandFillPiece> expected;
            for (int k = 0; k < all.size();) {
                // A polygon of four points is a whole step. Otherwise it is the first of two
                // triangles that belong to one step and must be kept or dropped together.
                const int n = all.at(k).polygon.size() == 4 ? 1 : 2;
                QVERIFY(k + n <= all.size());
                // Point 0 of the step's first piece lies on its left bar and point 1 of its last
                // piece on its right bar. Equal x values mean both bars share a pixel column and
                // the step has no width.
                if (all.at(k).polygon.at(0).x() != all.at(k + n - 1).polygon.at(1).x())
                    expected << all.mid(k, n);
                k += n;
            }
            // The last argument asks for the steps without width to be left out. Order, polygons
            // and regimes must still match the filtered list exactly.
            const QVector<BandFillPiece> merged = bandFillPieces(band, start, count, xs, ys, true);
            QCOMPARE(merged.size(), expected.size());
            for (int k = 0; k < merged.size(); ++k) {
                QCOMPARE(merged.at(k).polygon, expected.at(k).polygon);
                QCOMPARE(merged.at(k).regime, expected.at(k).regime);
            }
        }
    }

    // A centre's box filled as one rectangle paints what its pieces filled
    // one by one paint: cut by the window, upside down, flat, between pixel
    // rows, reaching off the image, on slots wider and narrower than a pixel.
    void boxFillIsItsPiecesPixels()
    {
        QRandomGenerator random(77014);
        for (int round = 0; round < 300; ++round) {
            const int bars = round % 2 ? 40 : 3000;
            // The window may start up to 100 bars before the first bar or past the last one, so a
            // box can be cut on either side or missed entirely.
            const int start = int(random.bounded(bars + 200)) - 100, count = 20 + int(random.bounded(bars));
            const ChartXMap xs(5, 395, start, count);
            const PriceAxisMap ys(20, 0, 200, 10, round % 3 == 0);
            OverlayBand box;
            box.boxStart = int(random.bounded(bars));
            box.boxEnd = box.boxStart + 1 + int(random.bounded(bars / 2));
            // Prices run from -3 to 23 on an axis of 0 to 20, so boxes reach beyond both ends. The
            // lower price is drawn on its own and may be the higher one, and every seventh round
            // makes the box flat.
            box.boxUpper = random.bounded(26.0) - 3;
            box.boxLower = round % 7 == 0 ? box.boxUpper : random.bounded(26.0) - 3;
            box.colorPositive = QColor(0, 107, 190, round % 5 == 0 ? 255 : 70);
            OverlayBand series = box; // the same steps as a series of one value per bar
            // With no box range set, the fill has to come from the lists. Bars before the box are
            // NaN, so no step is drawn there.
            series.boxStart = series.boxEnd = -1;
            series.upper = QVector<double>(box.boxEnd + 1, NaN);
            series.lower = series.upper;
            for (int i = box.boxStart; i <= box.boxEnd; ++i) {
                series.upper[i] = box.boxUpper;
                series.lower[i] = box.boxLower;
            }
            const auto drawn = [&](const OverlayBand &band) {
                QImage image(400, 220, QImage::Format_ARGB32_Premultiplied);
                // The background is opaque and not plain black or white, so a translucent pixel
                // painted twice or missed changes the colour and shows in the comparison.
                image.fill(QColor(30, 60, 90));
                QPainter p(&image);
                drawBandFill(p, band, start, count, xs, ys);
                return image;
            };
            QCOMPARE(drawn(box), drawn(series));
        }
    }

    // Bands drawn in one go, boxes of one colour filled together, paint
    // what they paint one by one: overlapping translucent boxes of one and
    // of two colours around a two-colour fill, on painters that write the
    // image, blend through the painter, or fill polygons.
    void bandsTogetherAreTheBandsOneByOne()
    {
        QRandomGenerator random(77015);
        const int bars = 2000;
        QVector<OverlayBand> bands;
        OverlayBand series;
        for (int i = 0; i < bars; ++i) {
            series.upper << 10 + std::sin(i * 0.01) * 4 + random.bounded(0.5);
            series.lower << 10 + std::cos(i * 0.013) * 3;
            series.states << (i % 50 < 25 ? 1 : -1);
        }
        series.colorPositive = QColor(255, 80, 80, 60);
        series.colorNegative = QColor(80, 200, 80, 60);
        // The two-colour series goes in after the first 20 boxes. Filling boxes of one colour
        // together must not move any across it, or across boxes of the other colour, because
        // translucent layers blend differently in another order.
        for (int k = 0; k < 40; ++k) {
            if (k == 20)
                bands << series;
            OverlayBand box;
            box.boxStart = int(random.bounded(bars));
            box.boxEnd = box.boxStart + 1 + int(random.bounded(300));
            box.boxUpper = 6 + random.bounded(8.0);
            box.boxLower = box.boxUpper - random.bounded(3.0);
            // Every third box gets the second colour, so runs of one colour are at most two boxes
            // long.
            box.colorPositive = k % 3 ? QColor(0, 107, 190, 70) : QColor(200, 107, 0, 90);
            bands << box;
        }
        // Painter 0 is plain, 1 is shifted, 2 has half opacity and 3 is antialiased. Each must
        // give the same image for both ways of drawing.
        for (int painter = 0; painter < 4; ++painter) {
            for (const auto &[start, count] : {std::pair{0, bars}, std::pair{700, 400}, std::pair{-30, 150}}) {
                const ChartXMap xs(5, 395, start, count);
                const PriceAxisMap ys(16, 4, 200, 10, true);
                const auto drawn = [&](bool together) {
                    QImage image(400, 220, QImage::Format_ARGB32_Premultiplied);
                    image.fill(QColor(30, 60, 90));
                    QPainter p(&image);
                    if (painter == 1)
                        p.translate(3, -2);
                    if (painter == 2)
                        p.setOpacity(0.5);
                    p.setRenderHint(QPainter::Antialiasing, painter == 3);
                    if (together) {
                        drawBandFills(p, bands, start, count, xs, ys);
                    } else {
                        for (const OverlayBand &band : bands)
                            drawBandFill(p, band, start, count, xs, ys);
                    }
                    return image;
                };
                QCOMPARE(drawn(true), drawn(false));
            }
        }
    }

    // The sign alone picks the colour: 0 counts as positive and -2 is treated like -1. A colour
    // set on the band is returned as it is, so green stays opaque and does not take on the default
    // alpha of 70.
    void regimeColours()
    {
        OverlayBand band;
        QCOMPARE(bandRegimeColor(band, 1), QColor(217, 71, 248, 70));
        QCOMPARE(bandRegimeColor(band, 0), QColor(217, 71, 248, 70));
        QCOMPARE(bandRegimeColor(band, -2), QColor(24, 192, 241, 70));
        band.colorNegative = Qt::green;
        QCOMPARE(bandRegimeColor(band, -1), QColor(Qt::green));
    }

    void lineRunsBreakAtMissingValues()
    {
        const ChartXMap xs(0, 600, 0, 6);
        const PriceAxisMap ys(10, 0, 100, 0, false);
        // Infinity breaks a line just as NaN does. Only 1 and 2 are neighbours with values, so one
        // run remains, at y 90 and 80.
        const auto runs = lineRuns({1, 2, NaN, 4, std::numeric_limits<double>::infinity(), 6}, 0, 6, xs, ys);
        QCOMPARE(runs.size(), 1); // 4 and 6 stand alone and are dropped
        QCOMPARE(runs.first(), QVector<QPointF>({QPointF(50, 90), QPointF(150, 80)}));
        QVERIFY(lineRuns({1, 2, 3}, 1, 1, xs, ys).isEmpty()); // one slot in view
    }

    void waveLinesKeepTheirTurningPoints()
    {
        const QVector<QPointF> run{{0, 10}, {1, 20}, {2, 30}, {3, 20}, {4, 10}};
        QCOMPARE(turningPoints(run), QVector<QPointF>({{0, 10}, {2, 30}, {4, 10}}));
        // A level stretch counts by its first point: of the three points at 20 only the one at x 1
        // is kept. The first and last points of the run stay as well.
        const QVector<QPointF> flat{{0, 10}, {1, 20}, {2, 20}, {3, 20}, {4, 5}};
        QCOMPARE(turningPoints(flat), QVector<QPointF>({{0, 10}, {1, 20}, {4, 5}}));
        OverlayLine line;
        QVERIFY(!isWaveLine(line));
        line.name = QStringLiteral("艾略特波浪");
        QVERIFY(isWaveLine(line));
        // The name is cleared so that the id alone has to decide. Either one is enough to mark a
        // wave line.
        line.name.clear();
        line.id = QStringLiteral("wave_line-1/WAVE");
        QVERIFY(isWaveLine(line));
        line.id = QStringLiteral("quorra_LANG");
        QVERIFY(isWaveLine(line));
    }

    void exRightsEventOnASaturdayMarksTheMonday()
    {
        KLineList bars;
        bars << bar(1, 1, 1, 1, QStringLiteral("2024-01-04")) << bar(1, 1, 1, 1, QStringLiteral("2024-01-05"))
             << bar(1, 1, 1, 1, QStringLiteral("2024-01-08"));
        // The list is not in date order, and the result is a position in this list, or -1 for
        // none. Bar 2 takes events after Friday the 5th up to its own Monday the 8th, so
        // Saturday's event at position 0 belongs to it.
        QVector<XdxrEvent> events(2);
        events[0].date = QStringLiteral("2024-01-06");
        events[1].date = QStringLiteral("2024-01-01");
        QCOMPARE(exRightsEventForBar(events, bars, 2), 0);
        QCOMPARE(exRightsEventForBar(events, bars, 1), -1);
        QCOMPARE(exRightsEventForBar(events, bars, 0), -1); // the first bar takes only its own date
        events[1].date = QStringLiteral("2024-01-04");
        QCOMPARE(exRightsEventForBar(events, bars, 0), 1);
        QCOMPARE(exRightsEventForBar(events, bars, 3), -1);
        // The same rule seen from the event, as the painter looks it up.
        const struct { const char *date; int bar; } byEvent[] = {
            {"2024-01-06", 2}, {"2024-01-05", 1}, {"2024-01-04", 0}, {"2024-01-01", -1}, {"2024-01-09", -1}};
        for (const auto &c : byEvent) {
            XdxrEvent e;
            e.date = QLatin1String(c.date);
            QCOMPARE(exRightsBarForEvent(e, bars), c.bar);
            // A restricted range must not move the answer to its nearest bar: the Saturday event
            // gives 2 for ranges that reach bar 2 and -1 for the range 0 to 1.
            for (int first = 0; first < 3; ++first)
                for (int last = first; last < 3; ++last)
                    QCOMPARE(exRightsBarForEvent(e, bars, first, last),
                             c.bar >= first && c.bar <= last ? c.bar : -1);
        }
    }

    void tradeTooltip()
    {
        TradeMarker marker;
        marker.barIndex = 3;
        marker.side = 0;
        TradeMark a;
        a.time = localSeconds(2024, 1, 5, 10, 30);
        a.price = 10.00;
        a.quantity = 100;
        TradeMark b = a;
        b.time = localSeconds(2024, 1, 5, 14, 0);
        b.price = 10.40;
        b.quantity = 300;
        // The mean price is weighted by quantity: (10 × 100 + 10.4 × 300) / 400 = 10.3. A plain
        // mean would give 10.2.
        marker.trades = {a, b};
        QCOMPARE(tradeTooltipText(marker), QStringLiteral("买入（2笔）\n"
                                                          "2024-01-05 10:30 | 10 | 100\n"
                                                          "2024-01-05 14:00 | 10.4 | 300\n"
                                                          "汇总：均价10.3 数量400"));
        marker.side = 1;
        // Without trades the text stops after the heading. There is no summary line, as a mean
        // over a quantity of 0 does not exist.
        marker.trades = {};
        QCOMPARE(tradeTooltipText(marker), QStringLiteral("卖出（0笔）"));
    }

    void exRightsTooltip()
    {
        XdxrEvent e;
        e.date = QStringLiteral("2024-01-06");
        e.bonusRatio = 3;
        e.cashDividend = 1.5;
        QCOMPARE(exRightsTooltipText(e), QStringLiteral("日期: 2024-01-06\n送股: 10送3\n分红: 10派1.5"));
        // The rights issue line appears once its ratio is set, and its price keeps three decimals,
        // so 7.125 is not rounded.
        e.rationRatio = 2.5;
        e.rationPrice = 7.125;
        QCOMPARE(exRightsTooltipText(e),
                 QStringLiteral("日期: 2024-01-06\n送股: 10送3\n分红: 10派1.5\n配股: 10配2.5 (价7.125)"));
    }

    void trimmedNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 10.0 << 2 << QStringLiteral("10");
        QTest::newRow("one zero") << 10.4 << 2 << QStringLiteral("10.4");
        QTest::newRow("kept") << 10.25 << 2 << QStringLiteral("10.25");
        QTest::newRow("mean") << 10.3 << 3 << QStringLiteral("10.3");
        // Zeros may be trimmed only behind the decimal point, otherwise 100 would shrink to 1.
        QTest::newRow("tens survive") << 100.0 << 2 << QStringLiteral("100");
    }
    void trimmedNumbers()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QTEST(trimmedNumber(value, decimals), "text");
    }

    void embeddedFontsLoad()
    {
        for (const QString &file : embeddedFontFiles())
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QVERIFY(QFile::exists(QStringLiteral(":/fonts/OFL.txt")));
        // The fonts must be loaded before the styles are asked for below, since the font database
        // knows the bundled family's styles only once its files are registered.
        QCOMPARE(loadBundledFonts(), QStringLiteral("JetBrains Mono"));
        const QStringList styles = QFontDatabase().styles(QStringLiteral("JetBrains Mono"));
        for (const char *style : {"Regular", "Medium", "SemiBold", "Bold"})
            QVERIFY2(styles.contains(QLatin1String(style)), style);
    }
};
// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below, after the class is complete.
KELVANE_TEST(ChartOverlaysTest)

#include "tst_chartoverlays.moc"
