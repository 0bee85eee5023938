#include "testmain.h"

#include "candlepainter.h"
#include "chartfixtures.h"
#include "chartoverlaygeometry.h"
#include "indicatorseries.h"
#include "kchartwidget.h"
#include "overlaymarks.h"
#include "overlaypainter.h"
#include "seriespyramid.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <limits>

using ChartFixtures::bar;
using ChartFixtures::randomWalk;

Q_DECLARE_METATYPE(OverlayLeg)
Q_DECLARE_METATYPE(PlacedMark)

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

OverlayLine lineOf(const QString &id, const QColor &color, int width, int penStyle)
{
    OverlayLine line;
    line.id = id;
    line.color = color;
    line.width = width;
    line.penStyle = penStyle;
    return line;
}

struct Overlays
{
    QVector<OverlayLine> lines;
    QVector<OverlayBand> bands;
};

// Every kind of line and fill the indicators hand the chart: averages (one
// dotted), a wave 2 px wide, a fill coloured by which average is on top, and
// a Chan reading kept as legs and boxes: the strokes, segments 2 px wide and
// translucent centres with dotted axes.
Overlays overlaysOver(const KLineList &bars)
{
    const int n = bars.size();
    Overlays o;
    OverlayLine ma5 = lineOf(QStringLiteral("ma5"), Qt::white, 1, Qt::SolidLine);
    ma5.values = smaOfCloses(bars, 5);
    OverlayLine ma20 = lineOf(QStringLiteral("ma20"), Qt::yellow, 1, Qt::SolidLine);
    ma20.values = smaOfCloses(bars, 20);
    OverlayLine ma60 = lineOf(QStringLiteral("ma60"), Qt::magenta, 1, Qt::DotLine);
    ma60.values = smaOfCloses(bars, 60);
    OverlayLine wave = lineOf(QStringLiteral("wave_line-1/TOP"), QColor(0, 200, 255), 2, Qt::SolidLine);
    wave.values = QVector<double>(n, NaN);
    for (int i = 0; i + 8 < n; i += 8)
        interpolateSegment(wave.values, i, bars.at(i).close, i + 8, bars.at(i + 8).close);
    o.lines << ma5 << ma20 << ma60 << wave;

    OverlayLine strokes = lineOf(QStringLiteral("chan/BI"), Qt::white, 1, Qt::SolidLine);
    for (int i = 0; i + 6 < n; i += 6)
        strokes.legs.append({i, bars.at(i).low, i + 6, bars.at(i + 6).high});
    o.lines << strokes;
    const int segment = n / 40;
    for (int k = 0; k + 1 < 40; ++k) {
        const int s = k * segment, e = s + segment;
        OverlayLine seg = lineOf(QStringLiteral("chan/SEG/%1").arg(k), k % 2 ? Qt::green : Qt::red, 2, Qt::SolidLine);
        seg.legs = {{s, bars.at(s).close, e, bars.at(e).close}};
        o.lines << seg;
    }

    OverlayBand fill;
    fill.upper = ma20.values;
    fill.lower = ma60.values;
    fill.states.resize(n);
    for (int i = 0; i < n; ++i)
        fill.states[i] = fill.upper.at(i) >= fill.lower.at(i) ? 1 : -1;
    fill.colorPositive = QColor(255, 80, 80, 60);
    fill.colorNegative = QColor(80, 200, 80, 60);
    o.bands << fill;
    for (int k = 0; k < 20; ++k) {
        const int s = k * (n / 20) + n / 80, e = s + n / 40;
        OverlayBand box;
        box.boxStart = s;
        box.boxEnd = e;
        box.boxUpper = bars.at(s).high * 1.02;
        box.boxLower = bars.at(s).low * 0.98;
        box.colorPositive = box.colorNegative = QColor(0, 107, 190, 70);
        o.bands << box;
        OverlayLine axis = lineOf(QStringLiteral("chan/AXIS/%1").arg(k), Qt::magenta, 1, Qt::DotLine);
        const double middle = (box.boxUpper + box.boxLower) / 2;
        axis.legs = {{s, middle, e, middle}};
        o.lines << axis;
    }
    return o;
}

// A box band as the series the centres used to carry: the edges at every
// bar of the box, NaN elsewhere.
OverlayBand asSeries(const OverlayBand &box, int n)
{
    OverlayBand band = box;
    band.boxStart = band.boxEnd = -1;
    band.upper = QVector<double>(n, NaN);
    band.lower = QVector<double>(n, NaN);
    band.states = QVector<int>(n, 1);
    for (int i = box.boxStart; i <= box.boxEnd; ++i) {
        band.upper[i] = box.boxUpper;
        band.lower[i] = box.boxLower;
    }
    return band;
}

// The fill and line layers on black, over the maps the chart uses now:
// merged by pixel column as the chart draws them, or bar by bar from series
// of one value per bar, as every line and box was drawn before.
QImage overlayLayers(const KChartWidget &chart, const Overlays &o, bool merged)
{
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    const ChartXMap xs = chart.xMap();
    const PriceAxisMap ys = chart.priceAxisMap();
    const int start = chart.startIndex(), count = chart.visibleCount(), n = chart.barCount();
    p.setPen(Qt::NoPen);
    for (const OverlayBand &band : o.bands)
        drawBandFill(p, merged || !band.isBox() ? band : asSeries(band, n), start, count, xs, ys, merged);
    p.setBrush(Qt::NoBrush);
    const BarColumns columns(xs, start, start + count), perBar(xs, start, start + count, false);
    for (const OverlayLine &line : o.lines) {
        p.setPen(QPen(QBrush(line.color), line.width, Qt::PenStyle(line.penStyle), Qt::SquareCap, Qt::BevelJoin));
        QVector<QVector<QPointF>> runs;
        if (merged) {
            runs = overlayLineRuns(line, columns, perBar, ys);
        } else {
            runs = lineRuns(overlayLineValues(line, n), perBar, ys);
            if (isWaveLine(line)) {
                for (QVector<QPointF> &run : runs)
                    run = turningPoints(run);
            }
        }
        drawPolylines(p, runs, merged);
    }
    return image;
}

// Pixels painted in either image, and those whose colour differs.
struct PixelDiff
{
    int covered = 0;
    int differing = 0;
};
PixelDiff compareImages(const QImage &a, const QImage &b)
{
    PixelDiff d;
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            d.covered += (ra[x] != black || rb[x] != black) ? 1 : 0;
            d.differing += ra[x] != rb[x] ? 1 : 0;
        }
    }
    return d;
}

QImage drawnBy(const std::function<void(QPainter &)> &draw, QSize size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    draw(p);
    return image;
}

} // namespace

// Overlays over more bars than pixel columns: drawn by pixel column, marks
// that cannot be read left out, and the same look as bar by bar.
class DenseOverlaysTest : public QObject
{
    Q_OBJECT
private slots:
    // Five bars share the column at x 50: the line runs through the first
    // (12), the lowest (10), the highest (15) and the last (11), in bar order.
    void aColumnKeepsItsFirstLowestHighestAndLast()
    {
        const ChartXMap xs(0, 200, 0, 10); // 20 px slots
        const ChartXMap dense(0, 2, 0, 10); // bars 0-4 on x 0, 5-9 on x 1
        const PriceAxisMap ys(20, 0, 200, 0, false); // y = 200 - 10 * price
        const QVector<double> values{12, 14, 10, 15, 11, 13, 13, 13, 13, 13};
        QCOMPARE(lineRuns(values, 0, 10, dense, ys),
                 (QVector<QVector<QPointF>>{{{0, 80}, {0, 100}, {0, 50}, {0, 90}, {1, 70}}}));
        QCOMPARE(lineRuns(values, 0, 10, dense, ys, false).first().size(), 10);
        QCOMPARE(lineRuns(values, 0, 10, xs, ys).first().size(), 10); // wide slots: every bar
        // A missing value inside a column ends the run there.
        const QVector<double> broken{12, NaN, 10, 15, 11, 13, 13, 13, 13, 13};
        QCOMPARE(lineRuns(broken, 0, 10, dense, ys),
                 (QVector<QVector<QPointF>>{{{0, 100}, {0, 50}, {0, 90}, {1, 70}}}));
    }

    // Any stretch's first lowest and first highest, as a walk finds them;
    // a stretch holding a value the rule does not take is refused. Ties and
    // holes are common in the series, so both are dense here.
    void pyramidFindsWhatTheWalkFinds()
    {
        QVector<double> values(1000);
        quint32 seed = 7;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (double &v : values)
            v = double(next() >> 28) - 2; // -2 .. 13, many ties, some not positive
        for (int i = 300; i < 1000; i += 97)
            values[i] = NaN;
        for (bool positive : {false, true}) {
            const SeriesPyramid pyramid(values, positive);
            for (int k = 0; k < 3000; ++k) {
                const int a = int(next() % 1000), b = a + 1 + int(next() % std::min(300u, 1000u - a));
                int low = -1, high = -1;
                bool taken = true;
                for (int i = a; i < b; ++i) {
                    const double v = values.at(i);
                    if (positive ? !(v > 0) : !std::isfinite(v)) {
                        taken = false;
                        break;
                    }
                    if (low < 0 || v < values.at(low))
                        low = i;
                    if (high < 0 || v > values.at(high))
                        high = i;
                }
                int pl = -1, ph = -1;
                QCOMPARE(pyramid.extremes(values, a, b, pl, ph), taken);
                if (taken) {
                    QCOMPARE(pl, low);
                    QCOMPARE(ph, high);
                }
            }
        }
    }

    // A wave keeps, of each run of finite values, its first point, the
    // points where its direction turns or goes flat, and its last point:
    // runs of one and two values, flat stretches, gaps and runs cut by the
    // window included.
    void waveRunsKeepTheTurns()
    {
        quint32 seed = 11;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        const PriceAxisMap ys(20, 0, 400, 0, false);
        for (int round = 0; round < 40; ++round) {
            QVector<double> values(120);
            for (double &v : values) {
                const quint32 r = next() >> 24;
                v = r < 30 ? NaN : double(r % 5) + 2; // gaps and many ties
            }
            const int start = int(next() % 20), end = 100 + int(next() % 21);
            const ChartXMap xs(0, (end - start) * 3, start, end - start);
            QVector<QVector<QPointF>> want;
            for (int i = start; i < end;) {
                int last = i;
                while (last < end && std::isfinite(values.at(last)))
                    ++last;
                QVector<QPointF> run;
                for (int m = i; m < last; ++m) {
                    const bool kept = m == i || m == last - 1 || [&] {
                        const double in = values.at(m) - values.at(m - 1), out = values.at(m + 1) - values.at(m);
                        return in != 0 && (out == 0 || (out > 0) != (in > 0));
                    }();
                    if (kept)
                        run << QPointF(xs.indexToX(m), ys.priceToY(values.at(m)));
                }
                if (run.size() > 1)
                    want << run;
                i = last + 1;
            }
            QCOMPARE(waveRuns(values, BarColumns(xs, start, end, false), ys), want);
        }
    }

    // Columns found column by column are those of a walk over every bar, at
    // slot widths that do and do not divide the plot, from any first bar.
    void columnsAreFoundAsTheWalkFindsThem()
    {
        for (const int count : {1500, 4999, 50000, 100003}) {
            for (const int start : {0, 17, count / 3}) {
                const ChartXMap xs(40, 1880, start, count - start);
                const BarColumns columns(xs, start, count);
                QVector<BarColumns::Column> walk;
                for (int i = start; i < count; ++i) {
                    const int x = xs.indexToX(i);
                    if (!walk.isEmpty() && walk.last().x == x)
                        walk.last().end = i + 1;
                    else
                        walk.append({x, i, i + 1});
                }
                QCOMPARE(columns.columns().size(), walk.size());
                for (int c = 0; c < walk.size(); ++c) {
                    const BarColumns::Column &got = columns.columns().at(c), &want = walk.at(c);
                    QVERIFY2(got.x == want.x && got.first == want.first && got.end == want.end,
                             qPrintable(QStringLiteral("%1 bars from %2, column %3").arg(count).arg(start).arg(c)));
                }
            }
        }
    }

    // A chart that keeps its pyramids across frames draws what a new chart
    // draws after a bar changes, a bar is appended, or an average's period
    // changes: none of these may be served from the old series' pyramid.
    // Scrolling alone builds nothing.
    void changedSeriesAreNotDrawnFromStalePyramids()
    {
        KLineList bars = randomWalk(30000);
        int period = 5;
        auto lines = [&](const KLineList &b) {
            OverlayLine ma = lineOf(QStringLiteral("ma"), Qt::white, 1, Qt::SolidLine);
            ma.values = smaOfCloses(b, period);
            OverlayLine ma20 = lineOf(QStringLiteral("ma20"), Qt::yellow, 1, Qt::SolidLine);
            ma20.values = smaOfCloses(b, 20);
            return QVector<OverlayLine>{ma, ma20};
        };
        auto setUp = [&](KChartWidget &chart) {
            chart.resize(1200, 600);
            chart.setProperty("xPeriodId", 5);
            chart.setBandsEnabled(true);
            chart.setDailyBandsVisible(true);
            chart.setBars(bars);
            chart.setViewRange(0, bars.size());
            chart.setWaveLines(lines(bars));
        };
        auto fresh = [&] {
            KChartWidget chart;
            setUp(chart);
            return chart.grab().toImage();
        };
        KChartWidget kept;
        setUp(kept);
        kept.grab();
        const int built = kept.seriesPyramidBuilds();
        QVERIFY(built >= 3); // both averages and the band line
        kept.setViewRange(100, bars.size() - 200);
        kept.grab();
        kept.setViewRange(0, bars.size());
        QCOMPARE(kept.grab().toImage(), fresh());
        QCOMPARE(kept.seriesPyramidBuilds(), built);

        // A low far below the rest moves the band line and the averages'
        // column there (and the price range).
        bars[20000].low = bars[20000].close = bars[20000].low * 0.5;
        kept.setBars(bars);
        kept.setViewRange(0, bars.size());
        kept.setWaveLines(lines(bars));
        QCOMPARE(kept.grab().toImage(), fresh());

        auto extra = bars.last();
        extra.timeKey += 1;
        extra.high = extra.close = extra.high * 1.8;
        bars.append(extra);
        kept.setBars(bars);
        kept.setViewRange(0, bars.size());
        kept.setWaveLines(lines(bars));
        QCOMPARE(kept.grab().toImage(), fresh());

        period = 30;
        kept.setWaveLines(lines(bars));
        QCOMPARE(kept.grab().toImage(), fresh());
        QVERIFY(kept.seriesPyramidBuilds() > built);
    }

    // Legs draw the line the series they would write draws, bar by bar and
    // merged by pixel column: a later leg holds the bars it shares, legs on
    // neighbouring bars join, a bar between breaks, the window cuts them.
    void legsDrawTheLineTheirSeriesDraws_data()
    {
        QTest::addColumn<QVector<OverlayLeg>>("legs");
        QTest::addColumn<int>("start");
        QTest::newRow("zig-zag through shared ends") << QVector<OverlayLeg>{{0, 10, 4, 14}, {4, 14, 9, 6}} << 0;
        QTest::newRow("the later leg holds the shared bar") << QVector<OverlayLeg>{{0, 10, 4, 14}, {4, 12, 8, 12}} << 0;
        QTest::newRow("neighbouring bars join, a bar between breaks")
            << QVector<OverlayLeg>{{0, 10, 2, 12}, {3, 12, 5, 10}, {7, 10, 9, 10}} << 0;
        QTest::newRow("overlapping legs written out of order")
            << QVector<OverlayLeg>{{2, 10, 8, 10}, {0, 14, 4, 14}, {3, 11, 5, 13}} << 0;
        QTest::newRow("cut at the window") << QVector<OverlayLeg>{{0, 10, 8, 18}, {8, 18, 12, 11}} << 4;
        QTest::newRow("a leg without a price leaves a gap")
            << QVector<OverlayLeg>{{0, 10, 2, 12}, {2, NaN, 4, 12}, {4, 12, 6, 10}} << 0;
    }
    void legsDrawTheLineTheirSeriesDraws()
    {
        QFETCH(QVector<OverlayLeg>, legs);
        QFETCH(int, start);
        OverlayLine line;
        line.legs = legs;
        const QVector<double> series = overlayLineValues(line, 14);
        const PriceAxisMap ys(20, 0, 200, 0, false);
        for (const ChartXMap &xs : {ChartXMap(0, 100, start, 10), ChartXMap(0, 3, start, 10)}) {
            QCOMPARE(legRuns(legs, start, 10, xs, ys), lineRuns(series, start, 10, xs, ys));
            QCOMPARE(legRuns(legs, start, 10, xs, ys, false), lineRuns(series, start, 10, xs, ys, false));
        }
        // Bar by bar, the zig-zag passes every bar: (bar 4, 14) is on it.
        if (QTest::currentDataTag() == QByteArray("zig-zag through shared ends"))
            QVERIFY(legRuns(legs, 0, 10, ChartXMap(0, 100, 0, 10), ys).first().contains(QPointF(45, 60)));
    }

    // A line of legs drawn bar by bar over only the bars its legs span, with
    // or without a list of columns, is the line drawn over the whole view,
    // and all are the line of its series, on a log axis too: flat legs
    // (centre axes) map one price at every bar, prices at or below 0 share
    // the axis' floor, 0 and -0 are both prices the map takes, and a flat leg
    // past the rows the map gives, or without a price, draws nothing.
    void legsOverTheirSpanDrawAsOverTheView()
    {
        const QVector<QVector<OverlayLeg>> cases{
            {{40, 12.5, 90, 12.5}},
            {{40, 12.5, 90, 30}},
            {{10, 0.0, 20, 0.0}, {20, -0.0, 30, -0.0}, {30, -3, 40, 5}},
            {{0, 10, 6, 14}, {6, 14, 12, 9}, {12, 9, 18, 9}, {18, 9, 30, 20}, {35, 20, 50, 20}},
            {{20, 11, 60, 11}, {30, 15, 40, 15}},
            {{150, 11, 190, 11}},
            {{30, 1e308, 60, 1e308}},
            {{30, NaN, 60, NaN}},
            {{-5, 12, 60, 12}},
        };
        const int n = 200;
        for (bool log : {true, false}) {
            const PriceAxisMap ys(40, 1, 300, 10, log);
            for (const QVector<OverlayLeg> &legs : cases) {
                OverlayLine line;
                line.legs = legs;
                const QVector<double> series = overlayLineValues(line, n);
                const struct
                {
                    int width, start, count;
                } windows[] = {{400, 25, 100}, {20, 0, n}, {23, 3, 190}};
                for (const auto &w : windows) {
                    const ChartXMap xs(0, w.width, w.start, w.count);
                    const int start = w.start, end = std::min(n, start + w.count);
                    int from = end, to = start - 1;
                    for (const OverlayLeg &leg : legs) {
                        from = std::min(from, std::max(start, leg.startIndex));
                        to = std::max(to, std::min(end - 1, leg.endIndex));
                    }
                    const BarColumns view(xs, start, end, false);
                    const QVector<QVector<QPointF>> runs = legRuns(legs, view, ys);
                    QCOMPARE(runs, lineRuns(series, view, ys));
                    QCOMPARE(legRunsBarByBar(legs, xs, start, end - 1, ys), runs);
                    if (from <= to) {
                        QCOMPARE(legRuns(legs, BarColumns(xs, from, to + 1, false), ys), runs);
                        QCOMPARE(legRunsBarByBar(legs, xs, from, to, ys), runs);
                    } else {
                        QVERIFY(runs.isEmpty());
                    }
                }
            }
        }
    }

    // A fill drawn without the pieces where bars share a pixel column looks
    // the same as with all of them, with slots wide or narrower than a pixel,
    // states that change at crossings and without, and gaps; the pieces left
    // follow the plot's width.
    void fillPiecesWithoutWidthPaintNothing_data()
    {
        QTest::addColumn<int>("bars");
        QTest::newRow("wide slots") << 60;
        QTest::newRow("five bars to a pixel") << 1900;
    }
    void fillPiecesWithoutWidthPaintNothing()
    {
        QFETCH(int, bars);
        OverlayBand band;
        for (int i = 0; i < bars; ++i) {
            const double t = i * 12.0 / bars;
            band.upper << (i % 97 == 50 ? NaN : 10 + std::sin(t) * 4);
            band.lower << 10 + std::cos(t * 1.3) * 3;
            band.states << (i % 23 == 0 ? -1 : (i % 31 == 0 ? 1 : 0));
        }
        band.colorPositive = QColor(255, 80, 80, 90);
        band.colorNegative = QColor(80, 200, 80, 90);
        const ChartXMap xs(10, 390, 0, bars);
        const PriceAxisMap ys(16, 4, 280, 10, false);
        const QImage all = drawnBy([&](QPainter &p) { drawBandFill(p, band, 0, bars, xs, ys, false); });
        const QImage merged = drawnBy([&](QPainter &p) { drawBandFill(p, band, 0, bars, xs, ys, true); });
        const PixelDiff d = compareImages(all, merged);
        QVERIFY(d.covered > 10000);
        QCOMPARE(d.differing, 0);
        const int pieces = bandFillPieces(band, 0, bars, xs, ys, true).size();
        QVERIFY(pieces < 400);
        QVERIFY(pieces <= bandFillPieces(band, 0, bars, xs, ys).size());
    }

    // A centre's box gives the pieces of the series it stands for, wherever
    // the window cuts it.
    void aBoxFillsAsItsSeries_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::newRow("whole") << 0 << 12;
        QTest::newRow("cut on the left") << 4 << 12;
        QTest::newRow("cut on the right") << 0 << 5;
        QTest::newRow("past it") << 7 << 12;
        QTest::newRow("its last bar first in view") << 6 << 12;
        QTest::newRow("its first bar last in view") << 0 << 3;
        QTest::newRow("bars sharing columns") << 0 << 400;
    }
    void aBoxFillsAsItsSeries()
    {
        QFETCH(int, start);
        QFETCH(int, count);
        OverlayBand box;
        box.boxStart = 2;
        box.boxEnd = 6;
        box.boxUpper = 14;
        box.boxLower = 12;
        box.colorPositive = QColor(255, 0, 0, 120);
        const ChartXMap xs(0, 100, start, count);
        const PriceAxisMap ys(20, 0, 200, 0, false);
        const auto polygons = [](const QVector<BandFillPiece> &pieces) {
            QVector<QPolygonF> out;
            for (const BandFillPiece &p : pieces)
                out << p.polygon;
            return out;
        };
        const OverlayBand series = asSeries(box, 12);
        QCOMPARE(polygons(bandFillPieces(box, start, count, xs, ys)), polygons(bandFillPieces(series, start, count, xs, ys)));
        QCOMPARE(polygons(bandFillPieces(box, start, count, xs, ys, true)),
                 polygons(bandFillPieces(series, start, count, xs, ys, true)));
        QCOMPARE(drawnBy([&](QPainter &p) { drawBandFill(p, box, start, count, xs, ys); }),
                 drawnBy([&](QPainter &p) { drawBandFill(p, series, start, count, xs, ys); }));
    }

    // Fills drawn as runs of pixels down each column paint what the pieces
    // filled as polygons paint: translucent colours that change at
    // crossings and without, gaps, a centre box, slots wider and narrower
    // than a pixel, on both price scales.
    void filledFillPiecesAreThePolygonsPixels_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("logScale");
        QTest::newRow("wide slots") << 60 << 400 << false;
        QTest::newRow("odd slots, log") << 420 << 1900 << true;
        QTest::newRow("five bars to a pixel") << 1900 << 400 << false;
        QTest::newRow("50,000 bars, log") << 50000 << 1900 << true;
    }
    void filledFillPiecesAreThePolygonsPixels()
    {
        QFETCH(int, bars);
        QFETCH(int, width);
        QFETCH(bool, logScale);
        OverlayBand band;
        for (int i = 0; i < bars; ++i) {
            const double t = i * 40.0 / bars;
            band.upper << (i % 97 == 50 ? NaN : 10 + std::sin(t) * 4 + std::sin(i * 0.37));
            band.lower << 10 + std::cos(t * 1.3) * 3;
            band.states << (i % 23 == 0 ? -1 : (i % 31 == 0 ? 1 : 0));
        }
        band.colorPositive = QColor(255, 80, 80, 90);
        band.colorNegative = QColor(80, 200, 80, 90);
        OverlayBand box;
        box.boxStart = bars / 3;
        box.boxEnd = bars / 2;
        box.boxUpper = 13.3;
        box.boxLower = 8.71;
        box.colorPositive = QColor(0, 107, 190, 70);
        const ChartXMap xs(10, width - 10, 0, bars);
        const PriceAxisMap ys(16, 4, 280, 10, logScale);
        for (bool merged : {false, true}) {
            const auto fills = [&](bool pixels) {
                return drawnBy(
                    [&](QPainter &p) {
                        for (const OverlayBand &b : {band, box})
                            drawBandFill(p, b, 0, bars, xs, ys, merged, pixels);
                    },
                    QSize(width, 300));
            };
            const PixelDiff d = compareImages(fills(false), fills(true));
            QVERIFY(d.covered > 10000);
            // The rasterizer steps along each edge in fixed point, so a
            // pixel whose centre lies within a hair of an edge may go either
            // way: a few in 100,000 (7 of 330,000 over these cases), never a
            // run of them.
            QVERIFY2(d.differing * 10000 <= d.covered, qPrintable(QStringLiteral("merged %1: %2 of %3 differ")
                                                      .arg(merged)
                                                      .arg(d.differing)
                                                      .arg(d.covered)));
        }
    }

    // Lines wider than a pixel filled column by column cover the pixels the
    // stroker covers, within a few at the turns.
    void strokeSpansCoverWhatTheStrokerCovers_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perColumn");
        QTest::newRow("2 px, a point every 9 columns") << 2 << 0;
        QTest::newRow("2 px, four points a column") << 2 << 4;
        QTest::newRow("3 px, two points a column") << 3 << 2;
        QTest::newRow("4 px, one point a column") << 4 << 1;
    }
    void strokeSpansCoverWhatTheStrokerCovers()
    {
        QFETCH(int, width);
        QFETCH(int, perColumn);
        QRandomGenerator random(5);
        QVector<QPointF> points;
        double y = 150;
        for (int x = 10; x < 390; x += perColumn ? 1 : 9) {
            for (int k = 0; k < std::max(1, perColumn); ++k) {
                y = std::clamp(y + (random.generateDouble() - 0.5) * (perColumn ? 12 : 40), 20.0, 280.0);
                points << QPointF(x, perColumn ? y : y + 0.37);
            }
        }
        const QPen pen(QBrush(Qt::white), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        const QImage stroked = drawnBy([&](QPainter &p) {
            p.setPen(pen);
            p.drawPolyline(points.constData(), points.size());
        });
        const QImage filled = drawnBy([&](QPainter &p) {
            p.setPen(pen);
            drawPolylines(p, {points}, true);
        });
        const PixelDiff d = compareImages(stroked, filled);
        QVERIFY(d.covered > 500);
        QVERIFY2(d.differing * 200 < d.covered, qPrintable(QStringLiteral("%1 of %2").arg(d.differing).arg(d.covered)));
        // An upright step 2 px wide: the columns either side of x, from half
        // the width above its top to half below its bottom.
        QCOMPARE(strokeSpans({{QPointF(100, 50), QPointF(100, 60)}}, 2),
                 (QVector<QRect>{QRect(99, 49, 1, 12), QRect(100, 49, 1, 12)}));
    }

    // One-pixel lines over dense columns filled as runs down each column,
    // against the stroker's polyline over the same points: at most a pixel
    // here or there at a joint may differ.
    void thinDenseLinesLookAsStroked_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("logScale");
        QTest::newRow("5,000 bars, linear") << 5000 << false;
        QTest::newRow("50,000 bars, log") << 50000 << true;
    }
    void thinDenseLinesLookAsStroked()
    {
        QFETCH(int, bars);
        QFETCH(bool, logScale);
        const KLineList walk = randomWalk(bars);
        const ChartXMap xs(10, 1880, 0, bars);
        const PriceAxisMap ys(visibleHighest(walk, 0, bars - 1), visibleLowest(walk, 0, bars - 1), 1000, 20, logScale);
        const BarColumns columns(xs, 0, bars), perBar(xs, 0, bars, false);
        QVector<OverlayLine> lines;
        OverlayLine ma5 = lineOf(QStringLiteral("ma5"), Qt::white, 1, Qt::SolidLine);
        ma5.values = smaOfCloses(walk, 5);
        OverlayLine wave = lineOf(QStringLiteral("wave_line-1/TOP"), Qt::yellow, 1, Qt::SolidLine);
        wave.values = QVector<double>(bars, NaN);
        for (int i = 0; i + 40 < bars; i += 40)
            interpolateSegment(wave.values, i, walk.at(i).close, i + 40, walk.at(i + 40).close);
        OverlayLine strokes = lineOf(QStringLiteral("chan/BI"), Qt::cyan, 1, Qt::SolidLine);
        for (int i = 0; i + 6 < bars; i += 6)
            strokes.legs.append({i, walk.at(i).low, i + 6, walk.at(i + 6).high});
        lines << ma5 << wave << strokes;
        PixelDiff total;
        for (const OverlayLine &line : lines) {
            const QVector<QVector<QPointF>> runs = overlayLineRuns(line, columns, perBar, ys);
            const QPen pen(QBrush(line.color), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            const QImage stroked = drawnBy(
                [&](QPainter &p) {
                    p.setPen(pen);
                    for (const QVector<QPointF> &run : runs)
                        p.drawPolyline(run.constData(), run.size());
                },
                QSize(1920, 1080));
            const QImage filled = drawnBy(
                [&](QPainter &p) {
                    p.setPen(pen);
                    drawPolylines(p, runs, true);
                },
                QSize(1920, 1080));
            const PixelDiff d = compareImages(stroked, filled);
            total.covered += d.covered;
            total.differing += d.differing;
        }
        qInfo("%d of %d line pixels differ (%.3f%%)", total.differing, total.covered,
              100.0 * total.differing / total.covered);
        QVERIFY(total.covered > 20000);
        QVERIFY2(total.differing * 100 < total.covered,
                 qPrintable(QStringLiteral("%1 of %2").arg(total.differing).arg(total.covered)));
    }

    // Short polylines whose pixels the runs must match exactly: steps
    // upright, steep, flat, reversing, through a repeated point, and
    // reaching far outside the image (cut to it, as the painter cuts them).
    void thinLineSpansAreTheStrokersPixels_data()
    {
        QTest::addColumn<QVector<QPointF>>("points");
        QTest::newRow("upright") << QVector<QPointF>{{5, 10.7}, {5, 3.2}};
        QTest::newRow("one column across") << QVector<QPointF>{{5, 10}, {6, 19.3}};
        QTest::newRow("one column across, rising") << QVector<QPointF>{{6, 19.6}, {7, 10.2}, {8, 2.5}};
        QTest::newRow("flat") << QVector<QPointF>{{0, 0.4}, {30, 12.7}, {39, 11.1}};
        QTest::newRow("reversing in a column")
            << QVector<QPointF>{{7, 4.2}, {7, 1.6}, {7, 9.9}, {8, 9.3}, {8, 30.5}, {9, 12.25}};
        QTest::newRow("a repeated point") << QVector<QPointF>{{3, 3}, {3, 3}, {4, 20.5}, {4, 20.5}, {5, 7}};
        QTest::newRow("far outside") << QVector<QPointF>{{-500, 30.3}, {12, 40.8}, {13, -900000}, {14, 25}, {900, 27}};
    }
    void thinLineSpansAreTheStrokersPixels()
    {
        QFETCH(QVector<QPointF>, points);
        const QSize size(40, 60);
        const QImage stroked = drawnBy(
            [&](QPainter &p) {
                p.setPen(QPen(QBrush(Qt::white), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                p.drawPolyline(points.constData(), points.size());
            },
            size);
        const QVector<QRect> runs = ::thinLineSpans({points}, QRect(QPoint(0, 0), size));
        const QImage filled = drawnBy(
            [&](QPainter &p) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRects(runs);
            },
            size);
        const PixelDiff d = compareImages(stroked, filled);
        QVERIFY(d.covered > 0);
        QCOMPARE(d.differing, 0);
        for (const QRect &run : runs)
            QVERIFY2(run.left() >= -1 && run.right() <= size.width(), "only the columns in the image");
    }

    // A marked candle drawn by a wide pen, its wick and its outlined body:
    // the filled rectangles are the stroker's pixels, edges anywhere between
    // rows.
    void wideCandleRectsAreTheStrokersPixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("halfBody");
        QTest::addColumn<double>("height");
        for (int width : {2, 3, 4}) {
            QTest::addRow("%d px pen, a body 8 wide", width) << width << 4 << 13.0;
            QTest::addRow("%d px pen, a body without width", width) << width << 0 << 13.0;
            QTest::addRow("%d px pen, a body without height", width) << width << 3 << 0.0;
            QTest::addRow("%d px pen, a body less than a row high", width) << width << 1 << 0.4;
        }
    }
    void wideCandleRectsAreTheStrokersPixels()
    {
        QFETCH(int, width);
        QFETCH(int, halfBody);
        QFETCH(double, height);
        const QPen pen(QBrush(Qt::white), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        for (double top : {20.0, 20.25, 20.5, 20.75, 21.37}) {
            const QRectF body(100 - halfBody, top, 2 * halfBody, height);
            const double wickTop = top - 7.3;
            const QImage stroked = drawnBy([&](QPainter &p) {
                p.setPen(pen);
                p.setBrush(Qt::white);
                p.drawRect(body);
                p.drawLine(QPointF(100, wickTop), QPointF(100, top));
            });
            QVector<QRect> rects;
            appendOutlinedRect(rects, body, width);
            appendUprightLine(rects, 100, top, wickTop, width);
            const QImage filled = drawnBy([&](QPainter &p) {
                for (const QRect &r : rects)
                    p.fillRect(r, Qt::white);
            });
            const PixelDiff d = compareImages(stroked, filled);
            QVERIFY2(d.differing == 0, qPrintable(QStringLiteral("top %1: %2 of %3 differ")
                                                      .arg(top)
                                                      .arg(d.differing)
                                                      .arg(d.covered)));
        }
    }

    // Candles filled as pixels look as candles stroked one by one: dense and
    // wide zooms, hollow and filled rising bodies, dojis, marks of one and of
    // three pixels, and a translucent ink (which stays stroked).
    void filledCandlesAreTheStrokersPixels_data()
    {
        QTest::addColumn<int>("inView");
        QTest::addColumn<bool>("upFilled");
        QTest::addColumn<int>("markWidth");
        QTest::addColumn<int>("alpha");
        for (int inView : {60, 420, 5000, 50000}) {
            QTest::addRow("%d in view, hollow, no marks", inView) << inView << false << 0 << 255;
            QTest::addRow("%d in view, filled, 1 px marks", inView) << inView << true << 1 << 255;
            QTest::addRow("%d in view, hollow, 3 px marks", inView) << inView << false << 3 << 255;
        }
        QTest::addRow("420 in view, translucent rising ink") << 420 << true << 1 << 128;
    }
    void filledCandlesAreTheStrokersPixels()
    {
        QFETCH(int, inView);
        QFETCH(bool, upFilled);
        QFETCH(int, markWidth);
        QFETCH(int, alpha);
        KLineList bars = randomWalk(inView);
        for (int i = 3; i < bars.size(); i += 11)
            bars[i].close = bars[i].open; // dojis
        for (int i = 7; i < bars.size(); i += 29)
            bars[i].high = bars[i].low = bars[i].open = bars[i].close; // a bar without range
        KChartWidget chart;
        chart.resize(1920, 1080);
        chart.setProperty("xPeriodId", 5);
        chart.setBars(bars);
        chart.setViewRange(0, inView);
        QVector<BarColorMark> marks;
        if (markWidth > 0) {
            BarColorMark mark;
            mark.marks = QVector<int>(inView, 0);
            for (int i = 0; i < inView; i += 13)
                mark.marks[i] = (i / 13) % 2 ? 1 : -1;
            mark.colorPositive = QColor(255, 0, 255);
            mark.colorNegative = QColor(0, 128, 255);
            mark.penWidth = markWidth;
            marks << mark;
        }
        const CandleColors colors{QColor(255, 60, 60, alpha), QColor(0, 230, 230), Qt::white, QColor(90, 0, 0),
                                  upFilled};
        const ChartXMap xs = chart.xMap();
        auto candles = [&](bool fillPixels) {
            return drawnBy(
                [&](QPainter &p) {
                    drawCandles(p, bars, 0, inView, xs, chart.priceAxisMap(), xs.halfBodyWidth(), colors, marks,
                                true, fillPixels);
                },
                chart.size());
        };
        const PixelDiff d = compareImages(candles(false), candles(true));
        QVERIFY(d.covered > 10000);
        // Wide marks' bevelled corners may still differ by a pixel where a
        // corner's slant meets a pixel centre (59 of 271,632 at 50,000 bars);
        // one-pixel pens are exact.
        const int allowed = markWidth > 1 ? d.covered / 2000 : 0;
        QVERIFY2(d.differing <= allowed,
                 qPrintable(QStringLiteral("%1 of %2 differ").arg(d.differing).arg(d.covered)));
    }

    void readableMarks_data()
    {
        QTest::addColumn<QVector<PlacedMark>>("marks");
        QTest::addColumn<int>("lastBar");
        QTest::addColumn<double>("slot");
        QTest::addColumn<QVector<bool>>("drawn");
        const QRect a(0, 0, 12, 10);
        QTest::newRow("slots wide enough: nothing left out")
            << QVector<PlacedMark>{{a, 1}, {a.translated(5, 0), 2}} << 9 << 12.0 << QVector<bool>{true, true};
        QTest::newRow("the earlier bar keeps its place, whatever the list order")
            << QVector<PlacedMark>{{a.translated(5, 0), 4}, {a, 3}} << 9 << 2.0 << QVector<bool>{false, true};
        QTest::newRow("marks of one bar stay together")
            << QVector<PlacedMark>{{a, 5}, {a, 5}} << 9 << 2.0 << QVector<bool>{true, true};
        QTest::newRow("the last bar's mark always shows")
            << QVector<PlacedMark>{{a, 7}, {a.translated(3, 2), 8}} << 8 << 2.0 << QVector<bool>{false, true};
        QTest::newRow("touching is not covering")
            << QVector<PlacedMark>{{a, 1}, {a.translated(12, 0), 2}} << 9 << 2.0 << QVector<bool>{true, true};
        QTest::newRow("a mark left out takes no room")
            << QVector<PlacedMark>{{a, 1}, {a.translated(8, 0), 2}, {a.translated(16, 0), 3}} << 9 << 2.0
            << QVector<bool>{true, false, true};
    }
    void readableMarks()
    {
        QFETCH(QVector<PlacedMark>, marks);
        QFETCH(int, lastBar);
        QFETCH(double, slot);
        QFETCH(QVector<bool>, drawn);
        int skipped = -1;
        QCOMPARE(::readableMarks(marks, lastBar, slot, &skipped), drawn);
        QCOMPARE(skipped, int(std::count(drawn.cbegin(), drawn.cend(), false)));
    }

    // 50,000 bars across 1,850 pixels: every line and fill merged by pixel
    // column covers the pixels it covers drawn bar by bar from series.
    void denseOverlaysLookTheSameMergedOrBarByBar()
    {
        KChartWidget chart;
        chart.resize(1920, 1080);
        chart.setProperty("xPeriodId", 5);
        const KLineList bars = randomWalk(50000);
        chart.setBars(bars);
        chart.setViewRange(0, 50000);
        QCOMPARE(chart.visibleCount(), 50000);
        const Overlays o = overlaysOver(bars);
        const PixelDiff d = compareImages(overlayLayers(chart, o, true), overlayLayers(chart, o, false));
        qInfo("%d of %d overlay pixels differ (%.3f%%)", d.differing, d.covered, 100.0 * d.differing / d.covered);
        QVERIFY2(d.covered > 200000, "the overlays fill the plot");
        QVERIFY2(d.differing * 100 < d.covered, qPrintable(QStringLiteral("%1 of %2").arg(d.differing).arg(d.covered)));
    }

    // Labels and trade markers at every bar: while each has a slot of its own
    // all are drawn; crowded, those over an earlier bar's are left out and
    // counted, and the last bar's stays.
    void crowdedMarksAreLeftOutAndCounted()
    {
        KChartWidget chart;
        chart.resize(800, 400);
        chart.setProperty("xPeriodId", 5);
        auto load = [&](int n) {
            // The labels stand clear of the candles, above all but the first bar.
            KLineList bars;
            for (int i = 0; i < n; ++i)
                bars << bar(10, i ? 10.4 : 11.2, 9.6, 10, QString(), 20000101 + i);
            chart.setBars(bars);
            chart.setViewRange(0, n);
            QVector<OverlayLabel> labels;
            QVector<TradeMarker> markers;
            for (int i = 0; i < n; ++i) {
                OverlayLabel l;
                l.barIndex = i;
                l.price = 10.9;
                l.text = QStringLiteral("9");
                l.color = i == n - 1 ? QColor(255, 128, 0) : QColor(Qt::green);
                labels << l;
                TradeMarker m;
                m.barIndex = i;
                markers << m;
            }
            chart.setTextLabels(labels);
            chart.setTradeMarkers(markers);
            return chart.grab().toImage();
        };
        load(20); // 36 px slots
        QCOMPARE(chart.lastSkippedLabels(), 0);
        QCOMPARE(chart.lastSkippedTradeMarkers(), 0);

        const QImage crowded = load(2000);
        QVERIFY(chart.lastSkippedLabels() > 1800);
        QVERIFY(chart.lastSkippedTradeMarkers() > 1800);
        // The last bar's label (orange, cut by the plot's edge) is drawn in
        // place of its crowded neighbours.
        int orange = 0;
        const int x = chart.indexToX(1999), y = int(chart.priceToY(10.9));
        for (int dx = -8; dx <= 8; ++dx) {
            for (int dy = -8; dy <= 8; ++dy) {
                const QRgb c = crowded.pixel(x + dx, y + dy);
                orange += qRed(c) > 100 && qGreen(c) > 0 && qGreen(c) < qRed(c) && qBlue(c) < 40 ? 1 : 0;
            }
        }
        QVERIFY(orange > 3);
    }
};
KELVANE_TEST(DenseOverlaysTest)

#include "tst_denseoverlays.moc"
