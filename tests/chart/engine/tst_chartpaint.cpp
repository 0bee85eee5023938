#include "testmain.h"

#include "candlepainter.h"
#include "chartfixtures.h"
#include "chartscale.h"
#include "embeddedfonts.h"
#include "kchartwidget.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

#include <cmath>
#include <limits>

using ChartFixtures::bar;
using ChartFixtures::randomWalk;

namespace {

// Twenty wide slots on an 800 x 400 chart: bar 5 rises, bar 6 falls, bar 7 is
// a doji; the others keep the range at about 9 to 13.
KLineList probeBars()
{
    KLineList bars;
    for (int i = 0; i < 20; ++i) {
        const QDate d = QDate(2024, 3, 1).addDays(i);
        ChartShow::KLineData b = bar(11, 11.2, 10.8, 11, d.toString(QStringLiteral("yyyy-MM-dd")),
                                     d.year() * 10000 + d.month() * 100 + d.day());
        if (i == 0)
            b.high = 13;
        if (i == 1)
            b.low = 9;
        bars << b;
    }
    bars[5].open = 10;
    bars[5].close = 12;
    bars[5].high = 12.5;
    bars[5].low = 9.5;
    bars[6].open = 12;
    bars[6].close = 10;
    bars[6].high = 12.5;
    bars[6].low = 9.5;
    bars[7].open = 10.7;
    bars[7].close = 10.7;
    return bars;
}

QColor pixel(const QImage &image, int x, double y)
{
    return image.pixelColor(x, int(y));
}

// The candle layer alone, on black, over the maps the chart uses now.
QImage candleLayer(const KChartWidget &chart, bool merge)
{
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    CandleColors colors;
    colors.up = Qt::red;
    colors.down = QColor(0, 255, 255);
    colors.doji = Qt::white;
    const ChartXMap xs = chart.xMap();
    drawCandles(p, chart.shownBarList(), chart.startIndex(), chart.startIndex() + chart.visibleCount(), xs,
                chart.priceAxisMap(), xs.halfBodyWidth(), colors, {}, merge);
    return image;
}

} // namespace

// What the chart paints, checked by pixel probes on grab().
class ChartPaintTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        chart.reset(new KChartWidget);
        chart->resize(800, 400);
        chart->setProperty("xPeriodId", 5);
        chart->setPriceScaleMode(0);
        chart->setBars(probeBars());
    }
    void cleanup() { chart.reset(); }

    void risingCandleIsHollowInTheUpColour()
    {
        const QImage image = chart->grab().toImage();
        const int x = chart->indexToX(5);
        const double y = chart->priceToY(10.7);
        QCOMPARE(pixel(image, x, y), QColor(Qt::black)); // hollow: the background shows
        QCOMPARE(pixel(image, x - 12, y), QColor(Qt::red)); // left edge of the body
        QCOMPARE(pixel(image, x + 12, y), QColor(Qt::red));
        QCOMPARE(pixel(image, x, chart->priceToY(12.3)), QColor(Qt::red)); // upper wick
    }

    void risingCandleFilledWhenAsked()
    {
        chart->setCandleColors(QColor(255, 60, 60), QColor(), true, QColor(200, 0, 200));
        const QImage image = chart->grab().toImage();
        const int x = chart->indexToX(5);
        QCOMPARE(pixel(image, x, chart->priceToY(10.7)), QColor(200, 0, 200));
        QCOMPARE(pixel(image, x - 12, chart->priceToY(10.7)), QColor(255, 60, 60));
    }

    void fallingCandleIsFilled()
    {
        const QImage image = chart->grab().toImage();
        const int x = chart->indexToX(6);
        for (int dx : {-11, -5, 0, 5, 11})
            QCOMPARE(pixel(image, x + dx, chart->priceToY(10.7)), QColor(0, 255, 255));
        QCOMPARE(pixel(image, x, chart->priceToY(9.7)), QColor(0, 255, 255)); // lower wick
        QCOMPARE(pixel(image, x + 5, chart->priceToY(9.7)), QColor(Qt::black));
    }

    void dojiOutlineFollowsTheTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("outline");
        QTest::newRow("dark") << 0 << QColor(Qt::black) << QColor(Qt::white);
        QTest::newRow("light") << 1 << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("gray") << 2 << QColor(0x15, 0x15, 0x15) << QColor(Qt::white);
    }
    void dojiOutlineFollowsTheTheme()
    {
        QFETCH(int, theme);
        QFETCH(QColor, background);
        QFETCH(QColor, outline);
        chart->setThemeMode(theme);
        chart->setBackgroundColor(background);
        const QImage image = chart->grab().toImage();
        const int x = chart->indexToX(7);
        QCOMPARE(pixel(image, x + 6, chart->priceToY(10.7)), outline);
        QCOMPARE(pixel(image, x + 6, chart->priceToY(10.7) - 3), background);
    }

    // Stored prices of one fen differ in their last bits; the candle is
    // judged at the fen.
    void candleColourJudgedAtTheFen_data()
    {
        QTest::addColumn<float>("close");
        QTest::addColumn<QColor>("outline");
        QTest::newRow("a float step above the open: level") << std::nextafter(10.7f, 11.0f) << QColor(Qt::white);
        QTest::newRow("a float step below the open: level") << std::nextafter(10.7f, 10.0f) << QColor(Qt::white);
        QTest::newRow("a fen above the open: rising") << 10.71f << QColor(Qt::red);
        QTest::newRow("a fen below the open: falling") << 10.69f << QColor(0, 255, 255);
    }
    void candleColourJudgedAtTheFen()
    {
        QFETCH(float, close);
        QFETCH(QColor, outline);
        KLineList bars = probeBars();
        bars[7].close = close;
        chart->setBars(bars);
        const QImage image = chart->grab().toImage();
        QCOMPARE(pixel(image, chart->indexToX(7) + 6, chart->priceToY(10.7)), outline);
    }

    void theLastColourMarkWins()
    {
        BarColorMark first;
        first.marks = QVector<int>(20, 0);
        first.marks[6] = 1;
        first.colorPositive = QColor(255, 128, 0);
        BarColorMark second;
        second.marks = QVector<int>(20, 0);
        second.marks[6] = -1;
        second.colorNegative = QColor(0, 0, 255);
        chart->setBarColorMarks({first, second});
        QImage image = chart->grab().toImage();
        QCOMPARE(pixel(image, chart->indexToX(6), chart->priceToY(10.7)), QColor(0, 0, 255));
        // A marked rising candle is drawn solid.
        first.marks[5] = 1;
        chart->setBarColorMarks({first});
        image = chart->grab().toImage();
        QCOMPARE(pixel(image, chart->indexToX(5), chart->priceToY(10.7)), QColor(255, 128, 0));
    }

    void tiedHighsLabelTheLaterBarOnDayCharts_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("labelled");
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("switched"); // the period set after the bars came
        QTest::newRow("day: the later bar") << 5 << 8 << 3 << false;
        QTest::newRow("minutes: the earlier bar") << 1 << 3 << 8 << false;
        QTest::newRow("switched to day: the later bar") << 5 << 8 << 3 << true;
        QTest::newRow("switched to minutes: the earlier bar") << 1 << 3 << 8 << true;
    }
    void tiedHighsLabelTheLaterBarOnDayCharts()
    {
        QFETCH(int, period);
        QFETCH(int, labelled);
        QFETCH(int, other);
        QFETCH(bool, switched);
        KLineList bars = probeBars();
        bars[0].high = 11.2;
        bars[3].high = 13;
        bars[8].high = 13;
        chart->setProperty("xPeriodId", switched ? (period == 5 ? 1 : 5) : period);
        chart->setBars(bars);
        chart->grab();
        chart->setProperty("xPeriodId", period);
        const QImage image = chart->grab().toImage();
        const int y = qRound(chart->priceToY(13));
        // The leader runs right of the bar (both bars are left of the middle).
        const QColor label(230, 230, 230);
        QCOMPARE(pixel(image, chart->indexToX(labelled) + 8, y), label);
        QVERIFY(pixel(image, chart->indexToX(other) + 8, y) != label);
    }

    // 50,000 bars across 1,850 pixels: drawn one candle per pixel column or
    // bar by bar, the candles cover the same pixels and keep their balance of
    // rising and falling colour.
    void denseBarsLookTheSameMergedOrBarByBar()
    {
        chart->resize(1920, 1080);
        chart->setBars(randomWalk(50000));
        chart->setViewRange(0, 50000);
        QCOMPARE(chart->visibleCount(), 50000);
        const QImage merged = candleLayer(*chart, true);
        const QImage plain = candleLayer(*chart, false);

        const QRgb black = qRgb(0, 0, 0), up = qRgb(255, 0, 0);
        int covered = 0, coverDiffers = 0, upMerged = 0, upPlain = 0;
        for (int y = 0; y < merged.height(); ++y) {
            const QRgb *a = reinterpret_cast<const QRgb *>(merged.constScanLine(y));
            const QRgb *b = reinterpret_cast<const QRgb *>(plain.constScanLine(y));
            for (int x = 0; x < merged.width(); ++x) {
                covered += a[x] != black || b[x] != black;
                coverDiffers += (a[x] != black) != (b[x] != black);
                upMerged += a[x] == up;
                upPlain += b[x] == up;
            }
        }
        QVERIFY2(covered > 100000, "the candles fill the plot");
        QVERIFY2(coverDiffers * 100 < covered, qPrintable(QStringLiteral("%1 of %2 pixels covered only one way")
                                                               .arg(coverDiffers).arg(covered)));
        const double shareMerged = double(upMerged) / covered, sharePlain = double(upPlain) / covered;
        QVERIFY2(std::abs(shareMerged - sharePlain) < 0.1,
                 qPrintable(QStringLiteral("rising colour %1 merged, %2 bar by bar").arg(shareMerged).arg(sharePlain)));
        // The chart draws its candles merged.
        const QImage shown = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int x = chart->indexToX(25000);
        for (int y = 10; y < 1070; ++y) {
            if (merged.pixel(x, y) != black)
                QCOMPARE(shown.pixel(x, y), merged.pixel(x, y));
        }
    }

    // Each candle reaches from the row of its high to the row of its low as
    // the price map places them, on both scales: hundreds of distinct
    // prices, so rows kept per price for a frame must be the right price's.
    void candleRowsAreThePriceMapsRows_data()
    {
        QTest::addColumn<bool>("logScale");
        QTest::newRow("log") << true;
        QTest::newRow("linear") << false;
    }
    void candleRowsAreThePriceMapsRows()
    {
        QFETCH(bool, logScale);
        const int n = 200;
        const KLineList bars = randomWalk(n);
        double top = 0, bottom = 1e9;
        for (const ChartShow::KLineData &b : bars) {
            top = std::max(top, double(b.high));
            bottom = std::min(bottom, double(b.low));
        }
        const ChartXMap xs(50, 850, 0, n); // 4 px a slot
        const PriceAxisMap ys(top * 1.01, bottom * 0.99, 380, 10, logScale);
        QImage image(900, 400, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter p(&image);
            drawCandles(p, bars, 0, n, xs, ys, xs.halfBodyWidth(), {Qt::red, QColor(0, 255, 255), Qt::white}, {});
        }
        for (int i = 0; i < n; ++i) {
            const int x = xs.indexToX(i);
            int first = -1, last = -1;
            for (int y = 0; y < image.height(); ++y) {
                if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                    first = first < 0 ? y : first;
                    last = y;
                }
            }
            QCOMPARE(first, int(std::floor(ys.priceToY(bars.at(i).high))));
            QCOMPARE(last, int(std::floor(ys.priceToY(bars.at(i).low))));
        }
    }

    // Three bars in one column, falling then rising: one rising candle from
    // the first open (10) to the last close (12), wick from 13 down to 8.
    void aPixelColumnIsOneCandle()
    {
        chart->resize(400, 400);
        KLineList bars;
        for (int i = 0; i < 1000; ++i)
            bars << bar(10, 10.2, 9.8, 10, QString(), 20000101 + i);
        bars[0] = bar(10, 12.5, 9.5, 11, QString(), 20000101);
        bars[1] = bar(11, 13, 8, 9);
        bars[1].timeKey = 20000102;
        bars[2] = bar(9, 12.2, 8.8, 12, QString(), 20000103);
        bars[3] = bar(9.8, 14, 7, 10, QString(), 20000104); // the next column keeps the range
        chart->setBars(bars);
        chart->setViewRange(0, 1000); // 330 pixels: three bars to a column
        const ChartXMap xs = chart->xMap();
        QCOMPARE(xs.indexToX(0), xs.indexToX(2));
        QVERIFY(xs.indexToX(3) > xs.indexToX(2));

        const QImage image = candleLayer(*chart, true);
        const int x = xs.indexToX(0);
        const QColor up(Qt::red);
        QCOMPARE(pixel(image, x, chart->priceToY(12.9)), up); // the highest high
        QCOMPARE(pixel(image, x, chart->priceToY(8.1)), up);  // the lowest low
        QCOMPARE(pixel(image, x - 1, chart->priceToY(11.9)), up); // the body spans the
        QCOMPARE(pixel(image, x - 1, chart->priceToY(9.1)), up);  // bodies, 9 to 12
        QCOMPARE(pixel(image, x - 1, chart->priceToY(12.3)), QColor(Qt::black));
        QCOMPARE(pixel(image, x - 1, chart->priceToY(8.7)), QColor(Qt::black));

        // A colour mark on the middle bar keeps it a candle of its own.
        BarColorMark mark;
        mark.marks = QVector<int>(1000, 0);
        mark.marks[1] = 1;
        mark.colorPositive = QColor(255, 128, 0);
        const QImage marked = [&] {
            QImage im(chart->size(), QImage::Format_RGB32);
            im.fill(Qt::black);
            QPainter p(&im);
            drawCandles(p, chart->shownBarList(), 0, 1000, xs, chart->priceAxisMap(), xs.halfBodyWidth(),
                        {Qt::red, QColor(0, 255, 255), Qt::white, QColor(), false}, {mark});
            return im;
        }();
        QCOMPARE(pixel(marked, x, chart->priceToY(8.1)), QColor(255, 128, 0)); // only bar 1 goes below 8.8
    }

    void allNaNPricesPaintTheDefaultRange()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        KLineList bars;
        for (int i = 0; i < 30; ++i)
            bars << bar(nan, nan, nan, nan);
        chart->setBars(bars);
        const QImage image = chart->grab().toImage();
        QCOMPARE(image.size(), QSize(800, 400));
        QCOMPARE(pixel(image, 100, 100), QColor(Qt::black));
        // The axis still labels 0..100: a tick mark left of each label.
        const int axisX = 800 - chart->marginRight() + 10;
        QCOMPARE(pixel(image, axisX, 200), QColor(64, 0, 0));
    }

    // Prices no market has: every layer that turns them into pixels paints
    // without a fault (the sanitizer build checks each cast).
    void hostileValuesPaint_data()
    {
        QTest::addColumn<QString>("what");
        for (const char *what : {"NaN first bar", "infinite high", "float-max high", "NaN last close",
                                 "crosshair on a NaN close", "overlays far off the scale", "drawings far off"})
            QTest::newRow(what) << QString::fromLatin1(what);
    }
    void hostileValuesPaint()
    {
        QFETCH(QString, what);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        chart->setProperty("xRealtimeRequestMode", true);
        KLineList bars = probeBars();
        if (what == "NaN first bar")
            bars[0] = bar(nan, nan, nan, nan, bars[0].date, bars[0].timeKey);
        else if (what == "infinite high")
            bars[3].high = float(inf);
        else if (what == "float-max high")
            bars[3].high = std::numeric_limits<float>::max();
        else if (what == "NaN last close" || what == "crosshair on a NaN close")
            bars.last().close = float(nan);
        chart->setBars(bars);
        if (what == "crosshair on a NaN close")
            chart->locateDate(bars.last().date, false, true);
        if (what == "overlays far off the scale") {
            OverlayLine line;
            line.values = QVector<double>(20, 1e300);
            line.values[3] = -1e300;
            line.values[4] = 11;
            line.width = 3;
            line.penStyle = Qt::DashLine;
            chart->setWaveLines({line});
            OverlayBand band;
            band.upper = line.values;
            band.lower = QVector<double>(20, -1e300);
            chart->setOverlayBoxes({band});
            OverlayLabel label;
            label.barIndex = 4;
            label.price = 1e300;
            label.text = QStringLiteral("x");
            chart->setTextLabels({label});
            TradeMarker marker;
            marker.barIndex = 3;
            chart->setTradeMarkers({marker});
        }
        if (what == "drawings far off") {
            chart->loadDrawings(QJsonArray{
                QJsonObject{{"type", "trend"}, {"time1", 20240301}, {"price1", 1e300},
                            {"time2", qint64(9000000000000000000)}, {"price2", -1e300}},
                QJsonObject{{"type", "threepoint"}, {"time1", 20240301}, {"price1", 1e-300},
                            {"time2", 20240305}, {"price2", 1e300}, {"time3", 20240307}, {"price3", 11}},
                QJsonObject{{"type", "hline"}, {"price", -1e300}},
                QJsonObject{{"type", "vline"}, {"time", qint64(-9000000000000000000)}}});
        }
        for (int scale : {0, 1}) {
            chart->setPriceScaleMode(scale);
            const QImage image = chart->grab().toImage();
            QCOMPARE(image.size(), QSize(800, 400));
            if (what == "NaN first bar") // the bars with prices still label their high
                QCOMPARE(pixel(image, chart->indexToX(6) + 8, roundPixel(chart->priceToY(12.5))),
                         QColor(230, 230, 230));
        }
    }

    void emptyChartPaintsTheBackgroundOnly()
    {
        chart->setBars(KLineList());
        chart->setBackgroundColor(QColor(1, 2, 3));
        const QImage image = chart->grab().toImage();
        QCOMPARE(pixel(image, 400, 200), QColor(1, 2, 3));
        QCOMPARE(pixel(image, 795, 395), QColor(1, 2, 3));
    }

    void tradeMarkersAndTheirTooltips()
    {
        TradeMarker buy;
        buy.barIndex = 10;
        buy.side = 0;
        TradeMark t;
        t.time = QDateTime(QDate(2024, 3, 11), QTime(10, 0)).toSecsSinceEpoch();
        t.price = 11;
        t.quantity = 200;
        buy.trades = {t};
        TradeMarker sell = buy;
        sell.side = 1;
        sell.barIndex = 12;
        chart->setTradeMarkers({buy, sell});
        const QImage image = chart->grab().toImage();

        const int bx = chart->indexToX(10);
        const int by = int(chart->priceToY(10.8)) + 10; // tip 10 px below the low
        QCOMPARE(pixel(image, bx, by + 5), QColor(255, 0, 0));
        QCOMPARE(chart->markerTooltipText(QPoint(bx, by + 3)),
                 QStringLiteral("买入（1笔）\n2024-03-11 10:00 | 11 | 200\n汇总：均价11 数量200"));

        const int sx = chart->indexToX(12);
        const int sy = int(chart->priceToY(11.2)) - 10; // tip 10 px above the high
        QCOMPARE(pixel(image, sx, sy - 5), QColor(0, 255, 0));
        QVERIFY(chart->markerTooltipText(QPoint(sx, sy - 3)).startsWith(QStringLiteral("卖出（1笔）")));
        QVERIFY(chart->markerTooltipText(QPoint(sx + 30, sy - 3)).isEmpty());

        chart->clearTradeMarkers();
        QVERIFY(chart->markerTooltipText(QPoint(bx, by + 3)).isEmpty());
    }

    void exRightsMarkerOnTheNextTradingBar()
    {
        KLineList bars = probeBars(); // 2024-03-01 on, every calendar day
        bars.removeAt(9);             // no bar on 2024-03-10
        chart->setBars(bars);
        XdxrEvent e;
        e.date = QStringLiteral("2024-03-10");
        e.cashDividend = 2;
        chart->setExRightsEvents({e});
        const QImage image = chart->grab().toImage();
        const int y = 400 - 1 - 10 + 4;
        QCOMPARE(pixel(image, chart->indexToX(9), y), QColor(255, 255, 224)); // 2024-03-11
        QCOMPARE(pixel(image, chart->indexToX(8), y), QColor(Qt::black));
        QCOMPARE(chart->markerTooltipText(QPoint(chart->indexToX(9), y)),
                 QStringLiteral("日期: 2024-03-10\n分红: 10派2"));
        QVERIFY(chart->markerTooltipText(QPoint(chart->indexToX(8), y)).isEmpty());
    }

    void crosshairLinesAndPriceBox()
    {
        chart->setCrosshair(5, 11, chart->indexToX(5), 395);
        const QImage image = chart->grab().toImage();
        QCOMPARE(pixel(image, chart->indexToX(5), 30), QColor(Qt::white)); // vertical line
        QCOMPARE(pixel(image, 50, 395), QColor(Qt::white));                // horizontal line
        // Near the bottom the box is pushed up to end on the plot's last row.
        const int boxLeft = 800 - 60 + 10 + 1;
        const int plotBottom = 400 - 1;
        QCOMPARE(pixel(image, boxLeft, plotBottom - 10), QColor(255, 0, 0));
        QCOMPARE(pixel(image, boxLeft + 20, plotBottom - 1), QColor(255, 0, 0));
        QCOMPARE(pixel(image, boxLeft + 20, plotBottom - 18), QColor(255, 0, 0));
        QVERIFY(pixel(image, boxLeft + 20, plotBottom - 19) != QColor(255, 0, 0));
    }

    // Index charts carry five- and six-figure prices: the price axis widens
    // until every label and the crosshair box of any price in view fit
    // beside the plot, at every text size; a stock keeps the design margin.
    void priceAxisLabelsFitTheMargin_data()
    {
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<bool>("widens");
        QTest::newRow("上证 3801.80") << 3801.80 << 1.0 << true;
        QTest::newRow("深成 10935.60") << 10935.60 << 1.0 << true;
        QTest::newRow("深成, largest chart text") << 10935.60 << 1.5 << true;
        QTest::newRow("深成, smallest chart text") << 10935.60 << 0.5 << false;
        QTest::newRow("a stock at 10") << 10.0 << 1.0 << false;
    }
    void priceAxisLabelsFitTheMargin()
    {
        QFETCH(double, base);
        QFETCH(double, textScale);
        QFETCH(bool, widens);
        QCOMPARE(loadBundledFonts(), QStringLiteral("JetBrains Mono"));
        qApp->setProperty("chartTextScaleFactor", textScale);
        KLineList bars;
        for (int i = 0; i < 60; ++i) {
            const double mid = base * (1 + 0.002 * (i % 10));
            bars << bar(mid, mid * 1.004, mid * 0.996, mid * 1.001, QString(), 20240101 + i);
        }
        chart->setBars(bars);
        chart->setCrosshair(30, 0, chart->indexToX(30), chart->marginTop());
        const QImage image = chart->grab().toImage();
        struct Reset
        {
            ~Reset() { qApp->setProperty("chartTextScaleFactor", QVariant()); }
        } reset;

        const int margin = chart->marginRight();
        QCOMPARE(margin > scaledPx(chart.get(), 60), widens);
        const QFontMetrics fm(chart->priceAxisFont(), chart.get());
        const QStringList labels = chart->priceAxisLabels();
        QVERIFY(labels.size() >= 3);
        const int labelX = chart->width() - margin + scaledPx(chart.get(), 15);
        for (const QString &label : labels) {
            QVERIFY2(labelX + fm.horizontalAdvance(label) <= chart->width(),
                     qPrintable(QStringLiteral("%1 needs %2 px, the margin leaves %3")
                                    .arg(label)
                                    .arg(fm.horizontalAdvance(label))
                                    .arg(chart->width() - labelX)));
        }
        // The crosshair box at the top of the plot holds the highest price.
        QFont bold = chart->priceAxisFont();
        bold.setWeight(QFont::Bold);
        const QString top = KChartWidget::priceText(chart->yToPrice(chart->marginTop()));
        QVERIFY2(scaledPx(chart.get(), 10) + 1 + QFontMetrics(bold, chart.get()).horizontalAdvance(top) + 2 <= margin,
                 qPrintable(top));

        // What a person sees: no red of the labels or the box in the last
        // column, where a cut digit would show.
        int cut = 0;
        for (int y = 0; y < chart->height(); ++y) {
            const QColor c = image.pixelColor(chart->width() - 1, y);
            cut += c.red() > 100 && c.green() < 80 && c.blue() < 80;
        }
        QCOMPARE(cut, 0);
    }

    void lastPriceLineOnLiveDayCharts()
    {
        chart->setProperty("xRealtimeRequestMode", true);
        chart->setBars(probeBars()); // last close 11 equals the one before: grey
        QImage image = chart->grab().toImage();
        const int y = int(chart->priceToY(11));
        bool grey = false;
        for (int x = 12; x < 40; ++x)
            grey = grey || pixel(image, x, y) == QColor(128, 128, 128);
        QVERIFY(grey);

        chart->setProperty("xPeriodId", 1); // minute charts mark no last price
        chart->setBars(probeBars());
        image = chart->grab().toImage();
        for (int x = 12; x < 40; ++x)
            QVERIFY(pixel(image, x, y) != QColor(128, 128, 128));
    }

    // The last close against the one before, at the fen: one float step
    // apart (more than 0.000001 at 20.10) is unchanged.
    void lastPriceColourJudgedAtTheFen_data()
    {
        QTest::addColumn<float>("last");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("a float step above: grey") << std::nextafter(20.1f, 21.0f) << QColor(128, 128, 128);
        QTest::newRow("a float step below: grey") << std::nextafter(20.1f, 20.0f) << QColor(128, 128, 128);
        QTest::newRow("a fen above: up") << 20.11f << QColor(Qt::red);
        QTest::newRow("a fen below: down") << 20.09f << QColor(0, 255, 255);
    }
    void lastPriceColourJudgedAtTheFen()
    {
        QFETCH(float, last);
        QFETCH(QColor, ink);
        KLineList bars = probeBars();
        for (ChartShow::KLineData &b : bars)
            b.open = b.close = b.high = b.low = 20.1f;
        bars[0].high = 21;
        bars[1].low = 19;
        bars.last().close = bars.last().high = bars.last().low = last;
        chart->setProperty("xRealtimeRequestMode", true);
        chart->setBars(bars);
        const QImage image = chart->grab().toImage();
        const double y = chart->priceToY(last);
        int found = 0;
        for (int x = 12; x < 40; ++x)
            found += pixel(image, x, y) == ink;
        QVERIFY2(found > 0, qPrintable(pixel(image, 14, y).name()));
    }

    // The last-price line belongs to live charts of day and longer periods:
    // switching the mode or the period shows or hides it at once, before any
    // new bars come.
    void lastPriceLineFollowsTheModeAndPeriod_data()
    {
        QTest::addColumn<bool>("liveBefore");
        QTest::addColumn<int>("periodBefore");
        QTest::addColumn<bool>("liveAfter");
        QTest::addColumn<int>("periodAfter");
        QTest::addColumn<bool>("shown");
        QTest::newRow("live mode switched off") << true << 5 << false << 5 << false;
        QTest::newRow("live mode switched on") << false << 5 << true << 5 << true;
        QTest::newRow("day to minutes") << true << 5 << true << 1 << false;
        QTest::newRow("minutes to day") << true << 1 << true << 5 << true;
        QTest::newRow("unchanged") << true << 5 << true << 5 << true;
    }
    void lastPriceLineFollowsTheModeAndPeriod()
    {
        QFETCH(bool, liveBefore);
        QFETCH(int, periodBefore);
        QFETCH(bool, liveAfter);
        QFETCH(int, periodAfter);
        QFETCH(bool, shown);
        chart->setProperty("xRealtimeRequestMode", liveBefore);
        chart->setProperty("xPeriodId", periodBefore);
        chart->setBars(probeBars()); // last close 11 equals the one before: grey
        chart->grab();
        chart->setProperty("xRealtimeRequestMode", liveAfter);
        chart->setProperty("xPeriodId", periodAfter);
        const QImage image = chart->grab().toImage();
        const int y = int(chart->priceToY(11));
        bool grey = false;
        for (int x = 12; x < 40; ++x)
            grey = grey || pixel(image, x, y) == QColor(128, 128, 128);
        QCOMPARE(grey, shown);
    }

    // On a minute chart the high that is the live price, at the fen, is
    // labelled below with a slanted leader; another high has a level one.
    void liveHighJudgedAtTheFen_data()
    {
        QTest::addColumn<float>("close");
        QTest::addColumn<bool>("levelLeader");
        QTest::newRow("a float step under the high: the live price") << std::nextafter(20.5f, 20.0f) << false;
        QTest::newRow("at the high: the live price") << 20.5f << false;
        QTest::newRow("a fen under the high: a high") << 20.49f << true;
    }
    void liveHighJudgedAtTheFen()
    {
        QFETCH(float, close);
        QFETCH(bool, levelLeader);
        KLineList bars;
        for (int i = 0; i < 100; ++i)
            bars << bar(20.1, 20.3, 19.9, 20.1, QString(), 20240000 + i);
        bars.last().high = 20.5f;
        bars.last().close = close;
        chart->setProperty("xPeriodId", 1);
        chart->setBars(bars);
        chart->setViewRange(0, 100);
        const QImage image = chart->grab().toImage();
        // The last bar is right of the middle: a level leader runs left of it.
        const int x = chart->indexToX(99) - 8;
        const int y = qRound(chart->priceToY(20.5));
        QCOMPARE(pixel(image, x, y) == QColor(230, 230, 230), levelLeader);
    }

    // A minute chart whose high is the live price labels it below; painting
    // it reads the bars without copying them (a copy of a long history cost
    // more than the frame, on every frame).
    void paintingReadsTheBarsWithoutCopyingThem()
    {
        KLineList bars;
        for (int i = 0; i < 200; ++i)
            bars << bar(10, 11 + i * 0.01, 9, 10.5 + i * 0.01, QString(), 20240000 + i);
        bars.last().close = bars.last().high;
        chart->setProperty("xPeriodId", 1);
        chart->setBars(bars);
        chart->setViewRange(100, 100);
        chart->grab();
        chart->setViewRange(50, 150);
        chart->grab();
        QVERIFY(chart->shownBarList().isSharedWith(bars));
        chart->setProperty("xPeriodId", 5);
    }

    void bandsAppearOnlyWhenEnabled()
    {
        // Lows of 10 put the three bands at 12.4, 11.1 and 10.6, inside the range.
        KLineList bars;
        for (int i = 0; i < 120; ++i)
            bars << bar(11, 15, 10, 14, QString(), 20240000 + i);
        chart->setBars(bars);
        chart->setViewRange(0, 120);
        auto count = [](const QImage &image, const QColor &color) {
            int n = 0;
            for (int x = 10; x < 740; ++x)
                for (int y = 10; y < 399; ++y)
                    n += image.pixelColor(x, y) == color ? 1 : 0;
            return n;
        };
        QCOMPARE(count(chart->grab().toImage(), Qt::white), 0);
        chart->setBandsEnabled(true);
        const QImage image = chart->grab().toImage();
        QVERIFY(count(image, Qt::white) > 500);  // first line, 2 px wide
        QVERIFY(count(image, Qt::yellow) > 250); // the 腊八线
        const int y = int(chart->priceToY(12.4));
        QVERIFY(pixel(image, chart->indexToX(60), y) == QColor(Qt::white)
                || pixel(image, chart->indexToX(60), y + 1) == QColor(Qt::white));
        QVERIFY(pixel(image, chart->indexToX(10), y) != QColor(Qt::white)); // before 25 bars

        // The series stay across scrolls but follow the bars shown: adjusted
        // prices with lows of 11 lift the first line to 13.64.
        chart->setViewRange(10, 100);
        chart->grab();
        KLineList adjusted;
        for (int i = 0; i < 120; ++i)
            adjusted << bar(12, 16, 11, 15, QString(), 20240000 + i);
        chart->setForwardAdjustedBars(adjusted);
        chart->setAdjustType(AdjustForward);
        chart->setViewRange(0, 120);
        const QImage lifted = chart->grab().toImage();
        const int y2 = int(chart->priceToY(13.64));
        QVERIFY(pixel(lifted, chart->indexToX(60), y2) == QColor(Qt::white)
                || pixel(lifted, chart->indexToX(60), y2 + 1) == QColor(Qt::white));
        chart->setAdjustType(AdjustNone);
    }

private:
    std::unique_ptr<KChartWidget> chart;
};
KELVANE_TEST(ChartPaintTest)

#include "tst_chartpaint.moc"
