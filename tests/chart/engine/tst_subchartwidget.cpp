/*
 * Checks the sub-chart pane at two levels: first the plain functions that turn values into scales,
 * labels, bar ranges and pixel rows, then the widget that draws with them. The widget tests build
 * an off-screen pane of fixed size, feed it bars and view or crosshair changes through its setters
 * and slots, then read back titles, signals or pixels of a grabbed image. Slots with a _data
 * partner run once per row of its table. Expected pixel positions follow from the 570 px width,
 * the margins of 10 and 60 and a UI scale of 1, so changing any of these moves the sample points
 * too.
 */
#include "testmain.h"

#include "chartfixtures.h"

#include "subchartscale.h"
#include "subchartwidget.h"

#include <QApplication>
#include <QImage>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using ChartFixtures::dayBars;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

// A pane whose plot is 500 px wide (margins 10 and 60).
std::unique_ptr<SubChartWidget> pane(int height = 200)
{
    // A fresh pane starts with no bars, and most tests never show it: grab() and render() paint a
    // hidden widget as well. 570 - 10 - 60 leaves the 500 px, which makes slots a whole number of
    // pixels: 50 bars give 10 px each.
    auto p = std::make_unique<SubChartWidget>();
    p->resize(570, height);
    return p;
}

// Renders synchronously, so setter changes made before the call are in the image. RGB32 forces
// alpha to 255, which lets pixels be compared exactly with opaque colours. The coordinates used on
// the image are widget coordinates, which holds at a device pixel ratio of 1.
QImage shot(SubChartWidget &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QColor at(const QImage &img, int x, int y)
{
    return QColor(img.pixel(x, y));
}

// Whether the rectangle holds a pixel of exactly this colour.
bool contains(const QImage &img, const QRect &area, const QColor &c)
{
    // Clipping to the image keeps pixel() within its valid range. An area wholly outside gives an
    // empty rectangle, the loops do not run and the answer is false.
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // An exact match: a blended or antialiased shade of the colour does not count, so a
            // search finds solid strokes and fills.
            if (img.pixel(x, y) == c.rgb())
                return true;
        }
    }
    return false;
}

// sendEvent delivers at once, so the pane's signals have been emitted when this returns.
// QApplication drops a move with no button held for a widget without mouse tracking, so the tests
// using this also rely on the pane having tracking on.
void moveMouse(QWidget *w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

// The button is passed twice: as the one that caused the event and as the set of buttons now held,
// which for a press includes it.
void press(QWidget *w, QPoint pos, Qt::MouseButton button)
{
    QMouseEvent e(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), button, button, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Counts the paints a widget gets.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the widget; true would swallow the paint.
        return false;
    }
};

} // namespace

// The scales, levels and number texts the drawings share, as plain functions.
class SubChartScaleTest : public QObject
{
    Q_OBJECT
private slots:
    void niceSteps_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("floor");
        QTest::addColumn<double>("ceil");
        // Steps come from the series 1, 2, 5 times a power of ten. A value that is not positive
        // has no such step, and both directions fall back to 1.
        QTest::newRow("not positive") << -3.0 << 1.0 << 1.0;
        QTest::newRow("one") << 1.0 << 1.0 << 1.0;
        QTest::newRow("just above one") << 1.5 << 1.0 << 2.0;
        QTest::newRow("three") << 3.0 << 2.0 << 5.0;
        QTest::newRow("seven") << 7.0 << 5.0 << 10.0;
        // The number behind the volume example: 3,030,457 / 10 is about 303,046, between the steps
        // 200,000 and 500,000.
        QTest::newRow("303046") << 303046.0 << 200000.0 << 500000.0;
        QTest::newRow("fraction") << 0.03 << 0.02 << 0.05;
    }
    void niceSteps()
    {
        QFETCH(double, x);
        QFETCH(double, floor);
        QFETCH(double, ceil);
        QCOMPARE(niceStepFloor(x), floor);
        QCOMPARE(niceStepCeil(x), ceil);
    }

    void volumeLabels_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("divisor");
        QTest::addColumn<QString>("text");
        QTest::newRow("divisor 0 counts as 1") << 1234.9 << qint64(0) << "1234";
        QTest::newRow("hundreds") << 500000.0 << qint64(100) << "5000";
        // Labels are cut to whole numbers, not rounded: 1234.9 gives 1234. A value that misses a
        // whole number by float error alone must still reach it, or a grid line at 3000 would read
        // 2999.
        QTest::newRow("a hair below stays whole") << 2999.9999999999 << qint64(1) << "3000";
        QTest::newRow("negative") << -25000.0 << qint64(10) << "-2500";
    }
    void volumeLabels()
    {
        QFETCH(double, x);
        QFETCH(qint64, divisor);
        QTEST(formatVolumeLabel(x, divisor), "text");
    }

    void volumeScaleExample()
    {
        // Tallest bar 3,000,000 on a 200 px plot: 200,000 would give 15 lines,
        // too many for 10, so the step grows to 500,000; labels in hundreds.
        const VolumeScale s = volumeScale(3000000, 200, 14);
        // The top lies a little above the tallest bar: 199 rows of span for a bar of 197 rows, so
        // 3,000,000 gives about 3,030,457 and the bar stays clear of the upper edge.
        QVERIFY(std::abs(s.top - 199.0 / 197 * 3000000) < 1e-6);
        QCOMPARE(s.step, 500000.0);
        // 3,030,457 / 500,000 is 6.06, hence 6 lines. The count includes the base line at 0, which
        // has no label, so labels run from j = 1 to 5.
        QCOMPARE(s.lines, 6);
        QCOMPARE(s.divisor, qint64(100));
        QStringList labels;
        for (int j = 1; j < s.lines; ++j)
            labels << formatVolumeLabel(j * s.step, s.divisor);
        QCOMPARE(labels, QStringList({"5000", "10000", "15000", "20000", "25000"}));

        // With nothing traded the maximum counts as 1. The top stays above 0, so dividing by it is
        // defined and one line above the base remains.
        const VolumeScale zero = volumeScale(0, 200, 14);
        QVERIFY(std::abs(zero.top - 199.0 / 197) < 1e-12);
        QCOMPARE(zero.lines, 2);
    }

    // However low the pane, the volume labels stand at least a label's
    // height apart: a low pane gets fewer lines, never labels over each
    // other.
    void volumeLabelsKeepApart_data()
    {
        QTest::addColumn<double>("maxValue");
        QTest::addColumn<int>("plotHeight");
        QTest::addColumn<int>("labelHeight");
        QTest::newRow("four-view pane") << 26000.0 << 60 << 14;
        QTest::newRow("low pane") << 3000000.0 << 30 << 14;
        QTest::newRow("one label's room") << 18000.0 << 20 << 14;
        QTest::newRow("tall pane") << 3000000.0 << 200 << 14;
        QTest::newRow("large font") << 26000.0 << 120 << 24;
    }

    void volumeLabelsKeepApart()
    {
        QFETCH(double, maxValue);
        QFETCH(int, plotHeight);
        QFETCH(int, labelHeight);
        const VolumeScale s = volumeScale(maxValue, plotHeight, labelHeight);
        // The same mapping from value to row that a drawing would use: a plot of 200 rows has 199
        // steps between first and last, and max keeps a one-row plot from a span of 0.
        const int k = std::max(1, plotHeight - 1);
        int previous = plotHeight - 1;
        for (int j = 1; j < s.lines; ++j) {
            // For 3,000,000 on 200 rows the first line is at 199 - int(32.8) = 167 and the second
            // at 199 - int(65.7) = 134. The cut to int makes gaps differ by a pixel (32, then 33),
            // so the distance is checked on final rows and not on the step. With fewer than two
            // lines the loop checks nothing, which is allowed.
            const int y = plotHeight - 1 - int(j * s.step / s.top * k);
            QVERIFY2(previous - y >= labelHeight,
                     qPrintable(QStringLiteral("line %1 at %2, the one below at %3").arg(j).arg(y).arg(previous)));
            // Inside the plot: a label above the top is cut.
            QVERIFY(y >= 0);
            previous = y;
        }
    }

    void rsiLevelsFromParams_data()
    {
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::newRow("defaults") << QJsonObject() << 70 << 30;
        // Levels are ordered after reading: a high of 20 and a low of 80 swap places. Each is also
        // held within 0 to 100, and a missing key takes its default of 70 or 30.
        QTest::newRow("swapped") << QJsonObject{{"high", 20}, {"low", 80}} << 80 << 20;
        QTest::newRow("above 100") << QJsonObject{{"high", 150}} << 100 << 30;
        QTest::newRow("below 0") << QJsonObject{{"low", -4}} << 70 << 0;
    }
    void rsiLevelsFromParams()
    {
        QFETCH(QJsonObject, params);
        const RsiLevels l = rsiLevels(params);
        QTEST(l.high, "high");
        QTEST(l.low, "low");
    }

    // A series without spread would give a scale of height 0 and a division by it. Each indicator
    // therefore has a fallback range around its flat value, and series made of NaN alone must end
    // in finite limits too.
    void flatScales()
    {
        const Series fifty(10, 50.0);
        const ValueScale rsi = rsiScale(fifty, 0, 10, 30, 70);
        QCOMPARE(rsi.lo, 0.0);
        QCOMPARE(rsi.hi, 100.0);

        const Series zero(10, 0.0);
        // Three zero series leave no extent, so the scale opens to 1.04 on either side of zero.
        const ValueScale macd = macdScale(zero, zero, zero, 0, 10);
        QVERIFY(std::abs(macd.lo + 1.04) < 1e-12 && std::abs(macd.hi - 1.04) < 1e-12);

        const ValueScale shortCovering = shortCoveringScale(zero, 0, 10);
        QVERIFY(std::abs(shortCovering.lo + 0.01) < 1e-12 && std::abs(shortCovering.hi - 0.01) < 1e-12);

        const Series none(10, NaN);
        const Series five[] = {none, none, none, none, none};
        const ValueScale mainForce = mainForceScale(five, 0, 10);
        QCOMPARE(mainForce.lo, -0.5);
        QCOMPARE(mainForce.hi, 5.5);
        const ValueScale fund = mysteryFundScale(none, none, none, 0, 10);
        QCOMPARE(fund.lo, -8.0);
        QCOMPARE(fund.hi, 108.0);

        // Only the visible bars count.
        Series rsiValues(10, 50.0);
        // The range is half open: 0 to 9 leaves out bar 9, so the values are still flat at 50 and
        // give 0 to 100. From 5 to 10 the 95 is in, the values have a spread, and the top is
        // fitted to them below 100.
        rsiValues[9] = 95;
        QCOMPARE(rsiScale(rsiValues, 0, 9, 30, 70).hi, 100.0);
        QVERIFY(rsiScale(rsiValues, 5, 10, 30, 70).hi < 100.0);
    }

    // Every value maps to a row of the plot: NaN, infinities and flat or
    // endless scales included (a row cast from NaN is undefined).
    void mapsStayInThePlot_data()
    {
        const double inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("share"); // of the span above the bottom, for yUp
        QTest::newRow("middle") << 5.0 << 0.0 << 10.0 << 0.5;
        QTest::newRow("below") << -5.0 << 0.0 << 10.0 << 0.0;
        QTest::newRow("above") << 50.0 << 0.0 << 10.0 << 1.0;
        // NaN goes to the bottom row instead of being cast to int. The same row serves a scale
        // whose span is zero, infinite or NaN, since no share can be computed there.
        QTest::newRow("NaN value") << NaN << 0.0 << 10.0 << 0.0;
        QTest::newRow("flat scale") << 3.0 << 3.0 << 3.0 << 0.0;
        QTest::newRow("endless scale") << 1.0 << -inf << inf << 0.0;
        QTest::newRow("NaN scale") << 1.0 << NaN << NaN << 0.0;
        QTest::newRow("infinite value") << inf << 0.0 << 10.0 << 1.0;
    }
    void mapsStayInThePlot()
    {
        QFETCH(double, v);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, share);
        SubChartPlot plot;
        // The height of 101 gives 100 steps between top row 20 and bottom row 120, so a share of
        // 0.5 is exactly 50 rows.
        plot.plot = QRect(10, 20, 500, 101);
        // yUp and yDown both put high values at the top; they differ in where the fraction is cut.
        // A share of 0.333 gives 120 - 33 = 87 counted from the bottom but 20 + 66 = 86 counted
        // from the top, so swapping them shifts a line by a pixel.
        QCOMPARE(plot.yUp(v, lo, hi), plot.bottom() - int(share * 100));
        QCOMPARE(plot.yDown(v, lo, hi), plot.plot.top() + int((1 - share) * 100));
        // yPercent has the fixed scale 0 to 100, so just the rows on a 0 to 10 scale can be
        // compared, with the value times ten.
        if (lo == 0 && hi == 10)
            QCOMPARE(plot.yPercent(v * 10), plot.plot.top() + int((1 - share) * 100));
    }

    void visibleRange_data()
    {
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("crosshair");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("value");
        // The range is first to end with end left out: 40 + 50 = 90, and without a crosshair the
        // value shown is that of the last visible bar, 89. A display size of -1 shows all bars.
        QTest::newRow("plain") << 100 << -1 << 40 << 50 << -1 << true << 40 << 90 << 89;
        QTest::newRow("display size 30 ends at bar 29") << 100 << 30 << 10 << 50 << -1 << true << 10 << 30 << 29;
        // A start beyond the shown bars moves back to the last of them, so a valid range holds at
        // least one bar.
        QTest::newRow("start past the shown bars") << 100 << 30 << 60 << 50 << -1 << true << 29 << 30 << 29;
        QTest::newRow("crosshair bar") << 100 << -1 << 40 << 50 << 45 << true << 40 << 90 << 45;
        // The crosshair index is bounded by the bars shown, not by the window: 400 becomes 99
        // although the window ends at 89.
        QTest::newRow("crosshair beyond the bars") << 100 << -1 << 40 << 50 << 400 << true << 40 << 90 << 99;
        QTest::newRow("no slots") << 100 << -1 << 0 << 0 << -1 << false << 0 << 0 << 0;
        QTest::newRow("no bars") << 0 << -1 << 0 << 50 << -1 << false << 0 << 0 << 0;
    }
    void visibleRange()
    {
        QFETCH(int, bars);
        QFETCH(int, display);
        QFETCH(int, start);
        QFETCH(int, count);
        QFETCH(int, crosshair);
        // The table's -1 means no crosshair; the function takes that as a separate flag.
        const SubChartRange r = subChartRange(bars, display, start, count, crosshair >= 0, crosshair);
        QTEST(r.valid, "valid");
        // The other fields have no agreed meaning when the range is not valid, so callers must
        // test valid before using them.
        if (!r.valid)
            return;
        QTEST(r.first, "first");
        QTEST(r.end, "end");
        QTEST(r.valueIndex, "value");
    }
};
KELVANE_TEST(SubChartScaleTest)

// The pane: its setters, the mouse, the window it follows and what it paints.
class SubChartWidgetTest : public QObject
{
    Q_OBJECT
private slots:
    // Sizes in the pixel tests hold at scale 1. Setting an invalid QVariant afterwards removes the
    // dynamic property from the application object again.
    void initTestCase() { qApp->setProperty("uiScale", 1.0); }
    void cleanupTestCase() { qApp->setProperty("uiScale", QVariant()); }

    void indicatorAndPositionSetters()
    {
        auto p = pane();
        QCOMPARE(p->indicatorId(), QStringLiteral("vol"));
        // An empty id, an invalid colour and a width of 0 must leave usable values: volume, cyan
        // and 1 px.
        p->setIndicator(QString(), {}, QColor(), 0, 1);
        QCOMPARE(p->indicatorId(), QStringLiteral("vol"));
        QCOMPARE(p->lineColor(), QColor(Qt::cyan));
        QCOMPARE(p->lineWidth(), 1);
        p->setIndicator(QStringLiteral("rsi"), {}, QColor(Qt::yellow), -5, 2);
        QCOMPARE(p->indicatorId(), QStringLiteral("rsi"));
        QCOMPARE(p->lineColor(), QColor(Qt::yellow));
        QCOMPARE(p->lineWidth(), 1);

        // The position is bounded and does not repaint.
        p->show();
        // The pane has to be on screen before counting starts, as a hidden widget gets no paint
        // events from update().
        QVERIFY(QTest::qWaitForWindowExposed(p.get()));
        PaintCounter counter;
        p->installEventFilter(&counter);
        p->setSubIndex(0);
        QCOMPARE(p->subIndex(), 1);
        p->setSubIndex(7);
        QCOMPARE(p->subIndex(), 4);
        // update() merely posts a paint, so the queue must run before zero paints proves anything.
        // The theme change below then shows that the counter does see repaints.
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        p->setThemeMode(2);
        QTRY_VERIFY(counter.paints > 0);
    }

    void recomputesOnItsInputs()
    {
        auto p = pane();
        KLineList bars = dayBars(60);
        // Equal volumes on all bars leave the float shares as the one input that changes between
        // the two readings.
        for (ChartShow::KLineData &b : bars)
            b.volume = 5000;
        p->setBars(bars);
        p->setIndicator(QStringLiteral("chip_follow"), {}, QColor(), 1, 1);
        // results() holds one series per output, each with a value per bar; 59 is the last of the
        // 60 bars.
        const double before = p->results()[0][59];
        // Float shares move the chips of the two chip indicators only.
        p->setFloatSharesSeries(QVector<double>(60, 1e6));
        QVERIFY(p->results()[0][59] != before);
        p->setIndicator(QStringLiteral("rsi"), {}, QColor(), 1, 1);
        const QVector<double> rsi = p->results()[0];
        p->setFloatSharesSeries({});
        QCOMPARE(p->results()[0].size(), rsi.size());
        // New bars recompute at once: the series length follows the list from 60 down to 20, with
        // no paint in between.
        p->setBars(bars.mid(0, 20));
        QCOMPARE(p->results()[0].size(), 20);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QJsonObject>("params");
        QTest::addColumn<bool>("indexIntraday");
        QTest::addColumn<QString>("title");
        // dayBars(100): bar 49, the last of the default window, has volume
        // 1049 lots; the fixture's amounts are 0.
        QTest::newRow("volume") << "vol" << QJsonObject() << false << "VOL:104900";
        QTest::newRow("amount of an index") << "vol" << QJsonObject() << true << "AMT:0";
        QTest::newRow("unknown id draws volume") << "nonsense" << QJsonObject() << false << "VOL:104900";
        QTest::newRow("rsi levels swapped")
            << "rsi" << QJsonObject{{"high", 20}, {"low", 80}, {"period", 6}} << false << "RSI(6)  H:80 L:20  RSI:";
        QTest::newRow("rsi high bounded") << "rsi" << QJsonObject{{"high", 150}} << false << "RSI(14)  H:100 L:30";
        QTest::newRow("macd") << "macd" << QJsonObject{{"fast", 5}} << false << "MACD(5,26,9)  DIF:";
        QTest::newRow("tdw") << "tdw_top_bottom" << QJsonObject() << false << "TDW顶底  动力线:";
    }
    void titles()
    {
        QFETCH(QString, id);
        QFETCH(QJsonObject, params);
        QFETCH(bool, indexIntraday);
        QFETCH(QString, title);
        auto p = pane();
        p->setBars(dayBars(100));
        p->setIndicator(id, params, QColor(), 1, 1);
        p->setIndexIntradayMode(indexIntraday);
        // Just the beginning is compared, as the computed values after the labels depend on the
        // fixture's prices.
        QVERIFY2(p->titleText().startsWith(title), qPrintable(p->titleText()));
    }

    void titleFollowsWindowAndCrosshair()
    {
        auto p = pane();
        p->setBars(dayBars(100));
        // A replay shows 30 bars: the window ends at bar 29.
        p->onViewStateChanged(10, 50, 30);
        QCOMPARE(p->titleText(), QStringLiteral("VOL:102900"));
        // The plain view change carries no display size and lifts the limit of 30, so the last
        // visible bar is 59 and the title 105900.
        p->onViewChanged(10, 50);
        QCOMPARE(p->titleText(), QStringLiteral("VOL:105900"));
        // The x of the point is a bar index, not a pixel, and wins over the window's last bar; -1
        // turns the crosshair off and the title returns to bar 59.
        p->onCrosshairChanged(QPointF(12, 10.5), 100);
        QCOMPARE(p->titleText(), QStringLiteral("VOL:101200"));
        p->onCrosshairChanged(QPointF(-1, 0), -1);
        QCOMPARE(p->titleText(), QStringLiteral("VOL:105900"));
    }

    void mouseMapsToBars_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("index");
        // 500 px over 50 slots is 10 px a slot: 25 px falls in slot 2, and 40 + 2 = 42. Positions
        // outside the plot are bounded to the window's first and last bar, 40 and 89.
        QTest::newRow("25 px into the plot") << 10 + 25 << 42;
        QTest::newRow("far right") << 5000 << 89;
        QTest::newRow("far left") << -300 << 40;
    }
    void mouseMapsToBars()
    {
        auto p = pane();
        p->setBars(dayBars(100));
        p->onViewChanged(40, 50);
        // Both signals write to one list, so the test fixes their order as well: the bar move
        // comes before the height.
        QStringList order;
        connect(p.get(), &SubChartWidget::subchartMouseMove, p.get(),
                [&order](int idx, int x) { order << QStringLiteral("move %1 %2").arg(idx).arg(x); });
        connect(p.get(), &SubChartWidget::crosshairYChanged, p.get(), [&order, &p](int y, SubChartWidget *sender) {
            order << QStringLiteral("y %1 %2").arg(y).arg(sender == p.get());
        });

        QFETCH(int, x);
        moveMouse(p.get(), QPoint(x, 70));
        QVERIFY2(order.isEmpty(), "the crosshair is off");

        p->onCrosshairChanged(QPointF(45, 10), 300);
        moveMouse(p.get(), QPoint(x, 70));
        QFETCH(int, index);
        // The index is bounded but the x is passed on as it came, even 5000 or -300. The y signal
        // names its sender, so a receiver can tell panes apart.
        QCOMPARE(order, QStringList({QStringLiteral("move %1 %2").arg(index).arg(x), QStringLiteral("y 70 1")}));

        // No slots in view: nothing to point at.
        order.clear();
        // A slot count of 0 would make the slot width a division by zero, so the move must be
        // ignored.
        p->onViewChanged(40, 0);
        moveMouse(p.get(), QPoint(x, 70));
        QVERIFY(order.isEmpty());
    }

    void rightPressAsksForTheMenu()
    {
        auto p = pane();
        p->setSubIndex(3);
        QSignalSpy menu(p.get(), &SubChartWidget::indicatorContextMenuRequested);
        QSignalSpy settings(p.get(), &SubChartWidget::indicatorSettingsClicked);
        press(p.get(), QPoint(20, 30), Qt::LeftButton);
        QCOMPARE(menu.count(), 0);
        press(p.get(), QPoint(20, 30), Qt::RightButton);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(menu.at(0).at(0).toInt(), 3);
        // The menu position is in global coordinates, ready for a popup, and the first argument is
        // the pane's position as set above.
        QCOMPARE(menu.at(0).at(1).toPoint(), p->mapToGlobal(QPoint(20, 30)));
        QCOMPARE(settings.count(), 0);
    }

    void emptyPanePaintsBackgroundOnly()
    {
        auto p = pane();
        const QImage empty = shot(*p);
        QVERIFY(!contains(empty, empty.rect(), QColor(Qt::red)));
        // Every seventh pixel both ways is enough to notice a grid or a fill; the red search above
        // covers each pixel.
        for (int y = 0; y < empty.height(); y += 7)
            for (int x = 0; x < empty.width(); x += 7)
                QCOMPARE(at(empty, x, y), QColor(Qt::black));

        p->setBars(dayBars(100));
        const QImage drawn = shot(*p);
        const QRect plot = p->plotRect();
        // dayBars alternate rising and falling: both colours show in the plot.
        QVERIFY(contains(drawn, plot, QColor(Qt::red)));
        QVERIFY(contains(drawn, plot, QColor(0, 255, 255)));
    }

    // One bar over the whole plot: its body is 350 px wide, well clear of the
    // grid near its bottom edge.
    void volumeBarBodies_data()
    {
        QTest::addColumn<double>("open");
        QTest::addColumn<double>("close");
        QTest::addColumn<int>("filled");
        QTest::addColumn<QColor>("inside");
        QTest::addColumn<QColor>("edge");
        QTest::newRow("rising, hollow") << 10.0 << 11.0 << 0 << QColor(Qt::black) << QColor(Qt::red);
        QTest::newRow("unchanged counts as rising") << 10.0 << 10.0 << 0 << QColor(Qt::black) << QColor(Qt::red);
        QTest::newRow("rising, filled") << 10.0 << 11.0 << 1 << QColor(255, 128, 0) << QColor(255, 128, 0);
        QTest::newRow("falling") << 11.0 << 10.0 << 0 << QColor(0, 255, 255) << QColor(0, 255, 255);
        // Prices are judged at the fen, not in their last float bits.
        QTest::newRow("a float step under the open counts as unchanged")
            << 10.7 << double(std::nextafter(10.7f, 10.0f)) << 0 << QColor(Qt::black) << QColor(Qt::red);
        QTest::newRow("a fen under the open is falling")
            << 10.7 << 10.69 << 0 << QColor(0, 255, 255) << QColor(0, 255, 255);
    }
    void volumeBarBodies()
    {
        QFETCH(double, open);
        QFETCH(double, close);
        QFETCH(int, filled);
        auto p = pane();
        ChartShow::KLineData b = ChartFixtures::bar(open, 12, 9, close);
        b.volume = 1000;
        p->setBars({b});
        // A window of one slot makes that slot 500 px wide, and 70 percent of it is the 350 px
        // body.
        p->onViewChanged(0, 1);
        p->setCandleColors(Qt::red, QColor(0, 255, 255), filled, QColor(255, 128, 0));
        const QImage img = shot(*p);
        const QRect plot = p->plotRect();
        // The body is centred: 75 px free on each side, so its left edge is at 10 + 75 = 85 and
        // the middle at 260. Column 84 must still be background, which pins the edge to the pixel.
        const int bodyLeft = plot.left() + (500 - 350) / 2;
        // Four rows up is above the bottom edge of the body, so a hollow bar shows its inside
        // here.
        const int y = plot.bottom() - 4;
        QTEST(at(img, bodyLeft + 175, y), "inside");
        QTEST(at(img, bodyLeft, y), "edge");
        QCOMPARE(at(img, bodyLeft - 1, y), QColor(Qt::black));
    }

    void zeroVolumeStillDrawsTheGrid()
    {
        auto p = pane();
        KLineList bars = dayBars(20);
        for (ChartShow::KLineData &b : bars)
            b.volume = 0;
        p->setBars(bars);
        const QImage img = shot(*p);
        const QRect plot = p->plotRect();
        const QRect inside(plot.left(), plot.top(), 500, plot.height());
        // The volume scale for a maximum of 0 still has a line above the base, so the dark red
        // grid appears. Neither bar colour may: a bar of no volume must not leave an outline.
        QVERIFY(contains(img, inside, QColor(64, 0, 0)));
        QVERIFY(!contains(img, inside, QColor(Qt::red)));
        QVERIFY(!contains(img, inside, QColor(0, 255, 255)));
    }

    void themeColoursTitleAndGrid()
    {
        auto p = pane();
        p->setBars(dayBars(100));
        // The axis line stands 10 px right of the plot's end at 510, so at 520.
        const int axisX = 570 - 60 + 10;
        QImage img = shot(*p);
        // Stopping 3 px above the plot keeps the plot's own lines out of the title search.
        QRect title(0, 0, 300, p->plotRect().top() - 3);
        const QRect axis(axisX, p->plotRect().top(), 1, p->plotRect().height());
        QVERIFY(contains(img, title, QColor(Qt::red)));
        QVERIFY(contains(img, axis, QColor(64, 0, 0)));

        p->setThemeMode(1);
        p->setBackgroundColor(Qt::white);
        img = shot(*p);
        QVERIFY(contains(img, title, QColor(48, 48, 48)));
        QVERIFY(!contains(img, title, QColor(Qt::red)));
        QVERIFY(contains(img, axis, QColor(QStringLiteral("#C8C8C8"))));
    }

    void tdwReferenceLinesFadeByTheme_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<int>("alpha");
        QTest::newRow("dark") << 0 << 120;
        QTest::newRow("light") << 1 << 120;
        QTest::newRow("gray") << 2 << 95;
    }
    void tdwReferenceLinesFadeByTheme()
    {
        QFETCH(int, theme);
        QFETCH(int, alpha);
        auto p = pane();
        p->setBars(dayBars(100));
        p->setIndicator(QStringLiteral("tdw_top_bottom"), {}, QColor(), 1, 1);
        p->setThemeMode(theme);
        p->setBackgroundColor(QColor(0, 0, 0));
        const QImage img = shot(*p);
        const QRect plot = p->plotRect();
        // The 3.20 line, right of the bars and left of the axis line.
        const int y = plot.bottom() - int(0.8 * (plot.height() - 1));
        const QColor c = at(img, 515, y);
        // On a black background, blending leaves colour times alpha / 255: 198 * 120 / 255 gives
        // 93 and 198 * 95 / 255 gives 73. The margin of 2 allows for rounding in the paint engine.
        QVERIFY2(std::abs(c.green() - 0xC6 * alpha / 255) <= 2 && c.red() == 0, qPrintable(c.name()));
    }

    void crosshairOverTheScaleColumn()
    {
        auto p = pane();
        p->setBars(dayBars(100));
        // Pixel 540 is right of the plot's end at 510. The crosshair is on, so the horizontal line
        // and value box are drawn, but a vertical line would run through the scale texts.
        p->onCrosshairChanged(QPointF(45, 10), 540);
        const QRect plot = p->plotRect();
        const int y = plot.center().y();
        p->setCrosshairY(y);
        const QImage img = shot(*p);
        QCOMPARE(at(img, 12, y), QColor(Qt::white));   // horizontal line
        // The box starts 3 px right of the axis at 520 and its upper border is 9 px above the
        // crosshair row.
        QCOMPARE(at(img, 523, y - 9), QColor(Qt::red)); // value box border
        QCOMPARE(at(img, 540, plot.top() + 1), QColor(Qt::black)); // no vertical line

        p->hideSubchartCrosshair();
        QVERIFY(at(shot(*p), 12, y) != QColor(Qt::white));
    }

    // The value box holds its whole text and stays inside the pane; with
    // the candle chart's wider margin it keeps its place right of the axis.
    void valueBoxHoldsItsText()
    {
        auto p = pane();
        KLineList bars = dayBars(100);
        for (ChartShow::KLineData &b : bars) {
            // The factor makes the MACD values many digits long, so the text needs more room than
            // the normal margin column gives.
            for (float *price : {&b.open, &b.high, &b.low, &b.close})
                *price *= 100000;
        }
        p->setBars(bars);
        p->setIndicator(QStringLiteral("macd"), {}, QColor(), 1, 1);
        p->onCrosshairChanged(QPointF(45, 10), 200);
        const QRect plot = p->plotRect();
        // Two rows below the plot's top, a box centred on the crosshair would rise above the plot;
        // the searches below expect it in the 18 rows from the top instead.
        p->setCrosshairY(plot.top() + 2);
        // Collects the columns right of the plot that hold the box's red border. The pane is
        // captured by reference and its plot read on each call, so the same helper serves after
        // the margin changes.
        const auto boxColumns = [&p](const QImage &img) {
            QVector<int> xs;
            for (int x = p->plotRect().right() + 1; x < img.width(); ++x) {
                if (contains(img, QRect(x, p->plotRect().top(), 1, 18), QColor(Qt::red)))
                    xs << x;
            }
            return xs;
        };
        QImage img = shot(*p);
        QVector<int> xs = boxColumns(img);
        QVERIFY(!xs.isEmpty());
        // The white text stays clear of the last two columns.
        for (int x = p->width() - 2; x < p->width(); ++x) {
            for (int y = plot.top() + 1; y < plot.top() + 17; ++y)
                QVERIFY2(at(img, x, y) != QColor(Qt::white), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }

        p->setRightMargin(90);
        QCOMPARE(p->marginRight(), 90);
        QCOMPARE(p->plotRect().right() + 1, 570 - 90);
        img = shot(*p);
        xs = boxColumns(img);
        QVERIFY(!xs.isEmpty());
        // The plot now ends at 480 and the axis is at 490, so the box starts at 493: the wider
        // margin leaves it room without moving left.
        QCOMPARE(xs.first(), 570 - 90 + 10 + 3);
        p->setRightMargin(20); // never below the design margin
        QCOMPARE(p->marginRight(), 60);
    }

    // Prices and volumes no market has: every indicator paints, crosshair on,
    // without a fault (the sanitizer build checks each cast).
    void hostileValuesPaint_data()
    {
        QTest::addColumn<QString>("indicator");
        for (const char *id : {"vol", "rsi", "macd", "main_force_control", "mystery_fund", "chip_follow",
                               "short_covering", "tdw_top_bottom"})
            QTest::newRow(id) << QString::fromLatin1(id);
    }
    void hostileValuesPaint()
    {
        QFETCH(QString, indicator);
        const double inf = std::numeric_limits<double>::infinity();
        const double values[] = {1e30, -1e30, 3.4e38, 0, NaN, inf, -inf, 1e-30, 12.5};
        KLineList bars = dayBars(60);
        for (int i = 0; i < bars.size(); ++i) {
            ChartShow::KLineData &b = bars[i];
            // Offsets of 3 and 5 in the list of nine pair each open with a different close and
            // amount. The volume repeats every 4 bars, so pairings repeat only after 36, and 60
            // bars go through each of them.
            const double v = values[i % 9];
            b.open = float(v);
            b.close = float(values[(i + 3) % 9]);
            // std::max and std::min return the first argument when a comparison with NaN fails: a
            // NaN open goes into high and low, a NaN close does not.
            b.high = float(std::max(v, double(b.close)));
            b.low = float(std::min(v, double(b.close)));
            // The largest 64-bit volume overflows if it is summed or multiplied by 100 in
            // integers, so the drawing has to go through double.
            b.volume = i % 4 == 0 ? std::numeric_limits<qint64>::max() : qint64(i) * 1000;
            b.amount = float(values[(i + 5) % 9]);
        }
        auto p = pane();
        p->setBars(bars);
        // Zero float shares test the division for turnover in the chip indicators.
        p->setFloatSharesSeries(QVector<double>(60, 0.0));
        p->setIndicator(indicator, {}, QColor(), 1, 1);
        p->onCrosshairChanged(QPointF(30, 10), 300);
        // The first and last rows of the pane lie at its edges, so the crosshair's value is asked
        // for at the extremes as well as mid-plot.
        for (int y : {0, p->plotRect().center().y(), p->height() - 1}) {
            p->setCrosshairY(y);
            QCOMPARE(shot(*p).size(), p->size());
        }
    }

    void transparentBackgroundIsNotPainted()
    {
        auto p = pane();
        p->setBackgroundColor(QColor(0, 0, 0, 0));
        QVERIFY(p->testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(p->testAttribute(Qt::WA_NoSystemBackground));
        QImage img(p->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::green);
        // Without DrawWindowBackground Qt does not fill the area itself, so the green survives
        // unless the pane's own painting covers it.
        p->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(img.pixel(100, 100)), QColor(Qt::green));
        p->setBackgroundColor(Qt::black);
        // An opaque colour must clear the attribute again, or the pane would stay see-through
        // after the change.
        QVERIFY(!p->testAttribute(Qt::WA_TranslucentBackground));
    }
};
KELVANE_TEST(SubChartWidgetTest)

#include "tst_subchartwidget.moc"
