/*
 * Drives the crosshair info box the way a user does and reads back its place, size, text and
 * colours. Before each test a new chart with 60 bars is shown and a box is made as its child,
 * connected to the chart's crosshair signal. Moving the crosshair to a bar shows the box for that
 * bar; mouse events sent to the chart's window then drag it. The tests compare the box's position
 * with its stored offset, which counts from the plot's top left corner, and count the signals that
 * report a new offset. The chart must be on screen before the mouse is used.
 */
#include "testmain.h"

#include "colorcontrast.h"

#include "chartfixtures.h"
#include "chartscale.h"
#include "crosshairinfowidget.h"
#include "kchartwidget.h"

#include <QSignalSpy>
#include <QWindow>
#include <QTest>

#include <cmath>
#include <memory>

using ChartFixtures::bar;
using ChartFixtures::dayBars;

namespace {

// Three day bars: a first bar, one closing lower, one closing level.
KLineList threeBars()
{
    KLineList bars;
    bars << bar(10.0, 11.0, 9.0, 10.5, QStringLiteral("2024-01-04"), 20240104)
         << bar(10.4, 10.8, 9.8, 10.0, QStringLiteral("2024-01-05"), 20240105)
         << bar(10.0, 10.2, 9.9, 10.0, QStringLiteral("2024-01-08"), 20240108);
    for (int i = 0; i < bars.size(); ++i) {
        // Each bar gets its own volume, 123456, 123457 and 123458, so text taken from the wrong
        // bar shows up in a comparison.
        bars[i].volume = 123456 + i;
        bars[i].amount = 260000000.0f;
    }
    return bars;
}

// An absent label gives a text that no test expects, so a lost line cannot pass for an empty value
// or for "--".
QString valueOf(const QVector<CrosshairInfoLine> &lines, const QString &label)
{
    for (const CrosshairInfoLine &line : lines)
        if (line.label == label)
            return line.value;
    return QStringLiteral("<missing>");
}

} // namespace

// The box over an 800 x 400 chart (plot x 10..740, y 10..399), moved by real
// mouse events through the chart's window.
class CrosshairInfoWidgetTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so no offset, mode or theme set on the
    // box carries over.
    void init()
    {
        chart.reset(new KChartWidget);
        chart->setProperty("xPeriodId", 5);
        chart->resize(800, 400);
        chart->setBars(dayBars(60));
        // The chart is the box's parent and deletes it; the test must not delete the box itself.
        box = new CrosshairInfoWidget(chart.get(), chart.get());
        // The tests never hand the box a bar directly. Without this connection showAt() would move
        // the crosshair and the box would stay hidden.
        connect(chart.get(), &KChartWidget::crosshairChanged, box, &CrosshairInfoWidget::onCrosshairChanged);
        chart->show();
        // dragBox() sends its events to the chart's native window, which has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
    }
    // Deleting the chart deletes the box too, so the box pointer must not be used again until
    // init() has set it.
    void cleanup() { chart.reset(); }

    void constructionLeavesTheBoxHidden()
    {
        QVERIFY(!box->isVisible());
        QCOMPARE(box->size(), QSize(120, 180));
        QVERIFY(box->hasMouseTracking());
        QVERIFY(!box->hasDockOffset());
        // -1 stands for no bar, both before the first crosshair and after the crosshair is hidden.
        QCOMPARE(box->barIndex(), -1);
    }

    void firstShowDocksAtThePlotTopRight()
    {
        QSignalSpy moved(box, &CrosshairInfoWidget::dockOffsetChanged);
        showAt(30);
        QVERIFY(box->isVisible());
        QCOMPARE(box->barIndex(), 30);
        // 2 px inside the plot's top and right edges.
        QCOMPARE(box->dockOffset(), QPoint(730 - 2 - 120, 2));
        // The offset counts from the plot's corner at (10, 10), while pos() counts from the
        // chart's: 608 + 10 = 618 and 2 + 10 = 12.
        QCOMPARE(box->pos(), QPoint(10 + 608, 10 + 2));
        QCOMPARE(box->width(), 120);
        QVERIFY(box->height() >= 225);
        // Choosing the default place is not a move by the user and is not reported.
        QCOMPARE(moved.count(), 0);

        // Hiding clears the bar index but not the place, so the next bar brings the box back to
        // the same spot.
        chart->hideCrosshair();
        QVERIFY(!box->isVisible());
        QCOMPARE(box->barIndex(), -1);
        showAt(12);
        QCOMPARE(box->pos(), QPoint(618, 12));
    }

    void storedOffsetIsClampedIntoThePlotSilently()
    {
        QSignalSpy moved(box, &CrosshairInfoWidget::dockOffsetChanged);
        box->setDockOffset(QPoint(700, 300));
        // Storing an offset does not show a hidden box; only a crosshair on the chart does.
        QVERIFY(!box->isVisible());
        showAt(5);
        // At x = 10 + 700 a box 120 px wide would reach 830, past the plot's right edge at 740, so
        // it is pushed back until it touches that edge.
        const QPoint flush(740 - box->width(), 399 - box->height());
        QCOMPARE(box->pos(), flush);
        // The place given stays: the box goes there once the chart has room.
        QCOMPARE(box->dockOffset(), QPoint(700, 300));
        QCOMPARE(moved.count(), 0);

        // A visible box follows a new offset at once.
        box->setDockOffset(QPoint(40, 30));
        QCOMPARE(box->pos(), QPoint(50, 40));
    }

    void dropNearAnEdge_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<int>("gap"); // pixels between the dropped box and the edge
        QTest::addColumn<bool>("snaps");
        // The edge attracts up to and including 8 px. Each side pairs 8 with 9 to pin that limit
        // down; the top is checked with 3 only.
        QTest::newRow("right edge 8 px away snaps flush") << "right" << 8 << true;
        QTest::newRow("right edge 9 px away stays") << "right" << 9 << false;
        QTest::newRow("left edge 8 px away snaps") << "left" << 8 << true;
        QTest::newRow("left edge 9 px away stays") << "left" << 9 << false;
        QTest::newRow("bottom edge 8 px away snaps") << "bottom" << 8 << true;
        QTest::newRow("bottom edge 9 px away stays") << "bottom" << 9 << false;
        QTest::newRow("top edge 3 px away snaps") << "top" << 3 << true;
    }
    void dropNearAnEdge()
    {
        QFETCH(QString, edge);
        QFETCH(int, gap);
        QFETCH(bool, snaps);
        // This start is well clear of all four edges. Each row then changes one coordinate only,
        // so the other one cannot snap and disturb the result.
        box->setDockOffset(QPoint(300, 100));
        showAt(20);
        QCOMPARE(box->pos(), QPoint(310, 110));
        const int w = box->width();
        const int h = box->height();
        QPoint target = box->pos();
        QPoint flush = target;
        if (edge == "right") {
            target.rx() = 740 - w - gap;
            flush.rx() = 740 - w;
        } else if (edge == "left") {
            target.rx() = 10 + gap;
            flush.rx() = 10;
        } else if (edge == "bottom") {
            target.ry() = 399 - h - gap;
            flush.ry() = 399 - h;
        } else {
            target.ry() = 10 + gap;
            flush.ry() = 10;
        }
        QSignalSpy moved(box, &CrosshairInfoWidget::dockOffsetChanged);
        // The drag is exactly the way from the current place to the target, so before any snapping
        // the box would stop at the target.
        dragBox(target - box->pos());
        const QPoint expected = snaps ? flush : target;
        QCOMPARE(box->pos(), expected);
        // The snap is part of the drop: one signal is sent, and it carries the final place and not
        // the one before snapping.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toPoint(), expected - QPoint(10, 10));
        QCOMPARE(box->dockOffset(), expected - QPoint(10, 10));
    }

    void dragStaysInsideThePlot()
    {
        showAt(20);
        QSignalSpy moved(box, &CrosshairInfoWidget::dockOffsetChanged);
        QWindow *window = chart->windowHandle();
        const QPoint grip = box->geometry().center();
        QTest::mousePress(window, Qt::LeftButton, {}, grip);
        QTest::mouseMove(window, grip + QPoint(-2000, -2000));
        // While the button is down the box follows, clamped, and reports nothing.
        QCOMPARE(box->pos(), QPoint(10, 10));
        QCOMPARE(moved.count(), 0);
        QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(-2000, -2000));
        // The release reports once, with the clamped place: the box is at (10, 10), so the offset
        // is (0, 0).
        QCOMPARE(moved.count(), 1);
        QCOMPARE(box->dockOffset(), QPoint(0, 0));
    }

    void dropInPlaceEmitsNothing()
    {
        // The box starts 100 px and 50 px from the nearest edges, so neither the clicks nor the
        // small drag come within snapping range.
        box->setDockOffset(QPoint(100, 50));
        showAt(20);
        QSignalSpy moved(box, &CrosshairInfoWidget::dockOffsetChanged);
        dragBox(QPoint(0, 0));
        QCOMPARE(moved.count(), 0);
        dragBox(QPoint(30, 20));
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toPoint(), QPoint(130, 70));
        // A click at the new place is compared with the offset just stored, so the count stays at
        // 1.
        dragBox(QPoint(0, 0));
        QCOMPARE(moved.count(), 1);
    }

    void narrowPlot()
    {
        // Qt holds resize() to a widget's minimum size, so the minimum is lifted before the chart
        // is made this narrow.
        chart->setMinimumSize(0, 0);
        chart->resize(195, 400); // plot 125 wide
        showAt(5);
        QCOMPARE(box->width(), 120);
        // Dropped near both side edges, the right one wins.
        box->move(12, box->y());
        QSignalSpy moved(box, &CrosshairInfoWidget::dockOffsetChanged);
        // At x = 12 the box is 2 px from the left edge and 135 - 132 = 3 px from the right one.
        // Both are in snapping range and the right one wins although the left is nearer. The click
        // reports because the snap changes the place.
        dragBox(QPoint(0, 0));
        QCOMPARE(box->x(), 135 - 120);
        QCOMPARE(moved.count(), 1);

        // The width leaves 4 px of the plot free: 80 - 4 = 76.
        chart->resize(150, 400); // plot 80 wide: the box shrinks to 76
        showAt(6);
        QCOMPARE(box->width(), 76);
        chart->resize(100, 400); // plot 30 wide: never below 40, at the left edge
        showAt(7);
        QCOMPARE(box->width(), 40);
        QCOMPARE(box->x(), 10);
    }

    // The chart narrowed for a while and widened again: the box comes back
    // where the user put it, and a click on the clamped box keeps that place.
    void placeSurvivesANarrowChart_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("narrowX"); // the box's x in the narrow chart
        // In the narrow chart the plot ends at 340, so the box is held at 340 - 120 = 220 instead
        // of 610.
        QTest::newRow("clamped while narrow") << QPoint(600, 100) << 340 - 120;
        QTest::newRow("fits both widths") << QPoint(100, 100) << 110;
    }
    void placeSurvivesANarrowChart()
    {
        QFETCH(QPoint, offset);
        QFETCH(int, narrowX);
        box->setDockOffset(offset);
        showAt(5);
        QCOMPARE(box->pos(), offset + QPoint(10, 10));
        QSignalSpy moved(box, &CrosshairInfoWidget::dockOffsetChanged);

        chart->resize(400, 400); // plot x 10..340
        showAt(5);
        QCOMPARE(box->x(), narrowX);
        // A press and release without a move must not store the clamped place, or the wider chart
        // below would get the box back at 220.
        dragBox(QPoint(0, 0));
        QCOMPARE(moved.count(), 0);

        chart->resize(800, 400);
        showAt(5);
        QCOMPARE(box->pos(), offset + QPoint(10, 10));
        QCOMPARE(box->dockOffset(), offset);
        QCOMPARE(moved.count(), 0);
    }

    // The colours follow the close against the previous one at the fen: a
    // close one float step under the previous is unchanged, which shows red.
    void trendColourJudgedAtTheFen_data()
    {
        QTest::addColumn<float>("previous");
        QTest::addColumn<QColor>("ink");
        // A raw float comparison would call this close lower and paint it cyan.
        QTest::newRow("previous a float step above") << std::nextafter(20.1f, 21.0f) << QColor(Qt::red);
        QTest::newRow("previous the same") << 20.1f << QColor(Qt::red);
        QTest::newRow("previous a fen above") << 20.11f << QColor(0, 255, 255);
    }
    void trendColourJudgedAtTheFen()
    {
        QFETCH(float, previous);
        QFETCH(QColor, ink);
        KLineList bars = threeBars();
        bars[1].close = previous;
        // All four prices are set equal, so the bar has no movement of its own and only the
        // previous close can decide the colour.
        bars[2].open = bars[2].high = bars[2].low = bars[2].close = 20.1f;
        chart->setBars(bars);
        showAt(2);
        const QVector<CrosshairInfoLine> lines = box->valueLines();
        QCOMPARE(lines.size(), 12);
        for (int i = 2; i <= 10; ++i)
            QCOMPARE(lines.at(i).color, ink);
    }

    void valueLinesOfEachBar()
    {
        chart->setBars(threeBars());
        showAt(0);
        QVector<CrosshairInfoLine> lines = box->valueLines();
        QCOMPARE(lines.size(), 12);
        QCOMPARE(lines.at(0).label, QString());
        QCOMPARE(lines.at(0).value, QStringLiteral("2024-01-04 四"));
        QCOMPARE(valueOf(lines, "时间："), QStringLiteral("00:00"));
        QCOMPARE(valueOf(lines, "开盘价："), QStringLiteral("10.00"));
        QCOMPARE(valueOf(lines, "最高价："), QStringLiteral("11.00"));
        QCOMPARE(valueOf(lines, "最低价："), QStringLiteral("9.00"));
        QCOMPARE(valueOf(lines, "收盘价："), QStringLiteral("10.50"));
        QCOMPARE(valueOf(lines, "成交量："), QStringLiteral("123456"));
        QCOMPARE(valueOf(lines, "成交额："), QStringLiteral("2.6亿"));
        // The first bar has nothing to compare with, and counts as rising.
        QCOMPARE(valueOf(lines, "涨幅："), QStringLiteral("--"));
        QCOMPARE(valueOf(lines, "振幅："), QStringLiteral("--"));
        for (int i = 2; i <= 10; ++i)
            QCOMPARE(lines.at(i).color, QColor(Qt::red));
        QCOMPARE(lines.at(0).color, QColor(Qt::white));
        QCOMPARE(lines.at(11).color, QColor(Qt::white));

        showAt(1); // closes below the previous bar
        lines = box->valueLines();
        QCOMPARE(lines.at(0).value, QStringLiteral("2024-01-05 五"));
        // Both percentages are measured against the previous close of 10.5: (10.0 - 10.5) / 10.5 =
        // -4.76% for the change and (10.8 - 9.8) / 10.5 = 9.52% for the range.
        QCOMPARE(valueOf(lines, "涨幅："), QStringLiteral("-4.76%"));
        QCOMPARE(valueOf(lines, "振幅："), QStringLiteral("9.52%"));
        for (int i = 2; i <= 10; ++i)
            QCOMPARE(lines.at(i).color, QColor(0, 255, 255));
        QCOMPARE(lines.at(1).color, QColor(Qt::white));

        showAt(2); // closes level
        lines = box->valueLines();
        QCOMPARE(valueOf(lines, "涨幅："), QStringLiteral("0.00%"));
        for (int i = 2; i <= 10; ++i)
            QCOMPARE(lines.at(i).color, QColor(Qt::red));

        // There are three bars, so index 3 has no data. The box stays visible with no lines, and
        // valueLines() must cope with such an index.
        showAt(3); // past the bars: shown but empty
        QVERIFY(box->isVisible());
        QVERIFY(box->valueLines().isEmpty());
    }

    void floatShares()
    {
        chart->setBars(threeBars());
        showAt(1);
        QVector<CrosshairInfoLine> lines = box->valueLines();
        QCOMPARE(valueOf(lines, "换手率："), QStringLiteral("--"));
        QCOMPARE(valueOf(lines, "流通股："), QStringLiteral("--"));
        // The count is set while the box is already showing a bar, and the next valueLines() call
        // has to use it without a new crosshair move.
        box->setFloatShares(500000000.0);
        lines = box->valueLines();
        // 123457 / 5e8 * 10000
        QCOMPARE(valueOf(lines, "换手率："), QStringLiteral("2.47%"));
        QCOMPARE(valueOf(lines, "流通股："), QStringLiteral("5.0亿"));
        // A negative count is treated like none at all: both lines return to dashes.
        box->setFloatShares(-1);
        lines = box->valueLines();
        QCOMPARE(valueOf(lines, "换手率："), QStringLiteral("--"));
        QCOMPARE(valueOf(lines, "流通股："), QStringLiteral("--"));
    }

    void zeroAmountShowsDashes()
    {
        KLineList bars = threeBars();
        // An amount of 0 is shown as dashes and not as a number.
        bars[1].amount = 0;
        chart->setBars(bars);
        showAt(1);
        QCOMPARE(valueOf(box->valueLines(), "成交额："), QStringLiteral("--"));
    }

    // An index's prices and volumes show whole: the box widens past the
    // design 120 px for them, and no further than the plot.
    void indexValuesShowWhole()
    {
        KLineList bars = threeBars();
        for (ChartShow::KLineData &b : bars) {
            // All four prices grow by the same factor, so the bar keeps its shape while its prices
            // reach five digits: 10.4 becomes about 11373.
            for (float *price : {&b.open, &b.high, &b.low, &b.close})
                *price *= 1093.56f;
            // In daily index mode this volume is divided by 100, which still leaves the ten digits
            // 3001190000 in front of the unit.
            b.volume = 300119000000LL;
            b.amount = 4.5e11f;
        }
        chart->setBars(bars);
        box->setIndexDailyMode(true);
        showAt(1);
        const QFontMetrics fm(chartFont(), box);
        QVERIFY(box->width() > 120);
        for (const CrosshairInfoLine &line : box->valueLines()) {
            // A line needs its label, its value and 8 px on either side. The sum is right only if
            // fm measures with the font the box paints with.
            QVERIFY2(8 + fm.horizontalAdvance(line.label) + fm.horizontalAdvance(line.value) + 8 <= box->width(),
                     qPrintable(line.label + line.value));
        }
        const QPoint right = box->geometry().topRight();
        QVERIFY(right.x() < chart->width() - chart->marginRight());

        chart->setMinimumSize(0, 0);
        chart->resize(200, 400); // a plot narrower than the lines: the plot wins
        showAt(2);
        // The cap is the plot's width less the same 4 px as in narrowPlot(), even though the text
        // would need more.
        QCOMPARE(box->width(), 200 - chart->marginRight() - 10 - 4);
    }

    void indexModes()
    {
        // The tall chart keeps the plot from capping the height, so the box can take the height
        // its lines ask for.
        chart->resize(800, 700);
        chart->setBars(threeBars());
        // Larger chart text, so the 225 px floor does not hide the row count.
        box->setProperty("chartTextScaleFactor", 1.5);
        showAt(1);
        const QFontMetrics fm(chartFont(), box);
        const int h = fm.height();
        // Twelve lines are one line height plus eleven steps of line height and a 2 px gap, with 6
        // px above and 6 px below.
        const int measured = 6 + 6 + h + 11 * (2 + h);
        QVERIFY(measured > 225);
        // The last of the twelve lines ends inside the box.
        auto lastLineFits = [&] { return 6 + fm.ascent() + 11 * (2 + h) + fm.descent() < box->height(); };
        QCOMPARE(box->height(), measured);
        QVERIFY(lastLineFits());

        // An index on a minute period still paints every line, its volume as "--".
        box->setIndexIntradayMode(true);
        // Hiding the volume replaces its text and keeps its line, so the line count and the height
        // stay as they were.
        QVector<CrosshairInfoLine> lines = box->valueLines();
        QCOMPARE(lines.size(), 12);
        QCOMPARE(valueOf(lines, "成交量："), QStringLiteral("--"));
        QCOMPARE(valueOf(lines, "成交额："), QStringLiteral("2.6亿"));
        QCOMPARE(box->height(), measured);
        QVERIFY(lastLineFits());

        box->setIndexIntradayMode(false);
        box->setIndexDailyMode(true);
        lines = box->valueLines();
        // 123457 / 100 = 1234.57 rounds to 1235, and the amount of 2.6 is rounded to a whole 3 in
        // this mode.
        QCOMPARE(valueOf(lines, "成交量："), QStringLiteral("1235万"));
        QCOMPARE(valueOf(lines, "成交额："), QStringLiteral("3亿"));

        // A short plot caps the height.
        chart->resize(800, 200);
        showAt(1);
        // The plot of a chart 200 px high is 200 - 11 = 189 px high, and the box leaves 4 px of it
        // free, below the 225 px it would otherwise take at least.
        QCOMPARE(box->height(), 200 - 11 - 4);
    }

    void themeInk_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("frame");
        QTest::addColumn<QColor>("neutral");
        QTest::newRow("dark") << 0 << QColor(Qt::black) << QColor(255, 0, 0) << QColor(Qt::white);
        QTest::newRow("light") << 1 << QColor("#ffffff") << QColor(150, 150, 150) << QColor(32, 32, 32);
        // Theme 1 keeps its dark ink and grey frame whatever the background is, whereas theme 0
        // follows the background, as the white row below shows.
        QTest::newRow("light theme on a dark background")
            << 1 << QColor("#151515") << QColor(150, 150, 150) << QColor(32, 32, 32);
        QTest::newRow("gray") << 2 << QColor("#151515") << QColor("#7A7A7A") << QColor(Qt::white);
        QTest::newRow("dark theme on white takes light ink")
            << 0 << QColor(Qt::white) << QColor(150, 150, 150) << QColor(32, 32, 32);
        // An invalid background must lead to the same frame and ink as black does in the first
        // row.
        QTest::newRow("invalid background keeps black") << 0 << QColor() << QColor(255, 0, 0) << QColor(Qt::white);
    }
    void themeInk()
    {
        QFETCH(int, theme);
        QFETCH(QColor, background);
        QFETCH(QColor, frame);
        QFETCH(QColor, neutral);
        chart->setBars(threeBars());
        box->setThemeMode(theme, background);
        showAt(1);
        QCOMPARE(box->valueLines().at(0).color, neutral);
        // The falling bar's values keep their cyan and read on the box.
        const QColor falling = box->valueLines().at(5).color;
        // The hue has to stay at 180, but the lightness may differ between themes, since the same
        // cyan would not reach the contrast asked for below on both a light and a dark ground.
        QCOMPARE(falling.hslHue(), 180);
        QVERIFY2(contrastRatio(falling, box->boxGround()) >= 4.5, qPrintable(falling.name()));
        const QImage image = box->grab().toImage();
        // The corner and the middle of the right side are sampled, so the frame has to cover the
        // outermost pixels of the box.
        QCOMPARE(QColor(image.pixel(0, 0)), frame);
        QCOMPARE(QColor(image.pixel(box->width() - 1, box->height() / 2)), frame);
    }

private:
    // Mirrors the font the box paints with, so that expected widths and heights can be measured.
    // The size is asked for with the box as the widget, so a text factor set on the box counts
    // here too.
    QFont chartFont() const
    {
        QFont font(QStringLiteral("JetBrains Mono"));
        font.setPointSizeF(scaledTextSize(box, 9));
        return font;
    }

    // Goes through the chart so that the signal path is tested as well. The x comes from the
    // chart's present size and bars, so resizing or setBars() must come first. Price and y are
    // fixed because the tests look only at the index.
    void showAt(int index) { chart->setCrosshair(index, 10.0, chart->indexToX(index), 100); }

    // Presses in the middle of the box, moves by delta and releases there.
    void dragBox(const QPoint &delta)
    {
        QWindow *window = chart->windowHandle();
        // The chart is the top-level window, so the box's geometry in its parent is already in
        // window coordinates. It is read anew for each drag, because an earlier one may have moved
        // the box.
        const QPoint grip = box->geometry().center();
        QTest::mousePress(window, Qt::LeftButton, {}, grip);
        // Without a delta no move event is sent, which makes this a plain click.
        if (!delta.isNull())
            QTest::mouseMove(window, grip + delta);
        QTest::mouseRelease(window, Qt::LeftButton, {}, grip + delta);
    }

    // Owns the chart and, through it, the box; resetting it ends both.
    std::unique_ptr<KChartWidget> chart;
    CrosshairInfoWidget *box = nullptr; // owned by the chart
};
KELVANE_TEST(CrosshairInfoWidgetTest)

#include "tst_crosshairinfowidget.moc"
