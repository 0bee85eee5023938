/*
 * Tests the time axis of a chart at two levels. Free functions are fed keys and numbers directly:
 * reading a bar key as a date, choosing formats and a tick step, listing label candidates. The
 * widget tests give a real KChartWidget bars and a view range, let its signals reach a
 * TimeAxisWidget or call the slots themselves, and read the resulting frame() or the pixels of a
 * grab. init() builds and connects a fresh pair for each test function. Measured text widths
 * depend on the bundled font, which initTestCase() loads before any of them runs.
 */
#include "testmain.h"

#include "chartfixtures.h"

#include "chartscale.h"
#include "embeddedfonts.h"
#include "kchartwidget.h"
#include "timeaxislabels.h"
#include "timeaxiswidget.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>

using ChartFixtures::dayBars;

namespace {

// 5-minute bars of the given days, 09:35 to 15:00 with the lunch break.
KLineList fiveMinuteBars(const QVector<QDate> &days)
{
    KLineList bars;
    for (const QDate &d : days) {
        for (int m = 9 * 60 + 35; m <= 15 * 60; m += 5) {
            // Leaves out 11:35 to 13:00, so the morning has 24 bars (09:35 to 11:30) and the
            // afternoon 24 (13:05 to 15:00). Tests below rely on these 48 bars a day: the second
            // day starts at index 48.
            if (m > 11 * 60 + 30 && m <= 13 * 60)
                continue;
            // Every bar has the same prices; what sets the bars apart is their key and date.
            ChartShow::KLineData b = ChartFixtures::bar(10, 10.5, 9.5, 10);
            b.timeKey = minuteTimeKey(d.year(), d.month(), d.day(), m);
            b.date = d.toString(Qt::ISODate);
            bars.append(b);
        }
    }
    return bars;
}

// Keeps the list's order, so a comparison with the expected texts checks the order too.
QStringList texts(const QVector<TimeAxisCandidate> &candidates)
{
    QStringList out;
    for (const TimeAxisCandidate &c : candidates)
        out << c.text;
    return out;
}

// The axis's own font, so the test measures what it draws.
QFont axisFontForTest()
{
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setPointSizeF(scaledTextSize(nullptr, 9));
    return font;
}

QStringList texts(const QVector<TimeAxisFrame::Label> &labels)
{
    QStringList out;
    for (const TimeAxisFrame::Label &l : labels)
        out << l.text;
    return out;
}

} // namespace

// The time axis: key readings, formats, tick spacing, the label candidates and
// what the strip places on a real chart.
class TimeAxisTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A fixed scale keeps text sizes, and with them the label distances, the same on every
        // machine.
        qApp->setProperty("uiScale", 1.0);
        QCOMPARE(loadBundledFonts(), QStringLiteral("JetBrains Mono"));
    }
    // Setting an invalid QVariant removes the dynamic property, so nothing that runs later in the
    // process inherits the scale.
    void cleanupTestCase() { qApp->setProperty("uiScale", QVariant()); }

    void init()
    {
        chart.reset(new KChartWidget);
        chart->resize(1200, 400);
        axis.reset(new TimeAxisWidget(chart.get()));
        axis->resize(1200, 20);
        // From here on a view or crosshair change of the chart reaches the axis by itself. Tests
        // that need unusual arguments call the two slots directly.
        connect(chart.get(), &KChartWidget::viewChanged, axis.get(), &TimeAxisWidget::onViewChanged);
        connect(chart.get(), &KChartWidget::crosshairChanged, axis.get(), &TimeAxisWidget::onCrosshairChanged);
    }
    void cleanup()
    {
        // The axis was built on the chart, so it goes first and never outlives it.
        axis.reset();
        chart.reset();
    }

    void keyReadings_data()
    {
        QTest::addColumn<qint64>("key");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("reading"); // empty: none
        // From the day period up a key is the date written as yyyymmdd and reads as midnight of
        // that day.
        QTest::newRow("day") << qint64(20260305) << 5 << "2026-03-05 00:00";
        QTest::newRow("year bars read dates too") << qint64(20261231) << 9 << "2026-12-31 00:00";
        QTest::newRow("minute") << minuteTimeKey(2026, 3, 5, 9 * 60 + 35) << 1 << "2026-03-05 09:35";
        QTest::newRow("zero") << qint64(0) << 5 << "";
        QTest::newRow("negative") << qint64(-5) << 0 << "";
        QTest::newRow("no such day") << qint64(20260230) << 5 << "";
        // Minute 1440 would be 24:00. That is no time of the given day, so there is no reading,
        // not the next day's midnight.
        QTest::newRow("minute past midnight") << minuteTimeKey(2026, 3, 5, 24 * 60) << 0 << "";
        // The period decides how a key is read: the same key that is fine for period 5 has no
        // reading for minute period 0.
        QTest::newRow("a day key on a minute chart") << qint64(20260305) << 0 << "";
    }
    void keyReadings()
    {
        QFETCH(qint64, key);
        QFETCH(int, period);
        const QDateTime t = timeAxisDateTime(key, period);
        // An invalid time is turned into an empty string, which the table uses for "no reading".
        QTEST(t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString(), "reading");
    }

    // Ticks use a shorter form than the crosshair where the two differ: a minute tick shows the
    // time alone, the crosshair adds the date. From the month period on both are the same.
    void formats_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("tick");
        QTest::addColumn<QString>("crosshair");
        QTest::addColumn<QString>("sample");
        QTest::newRow("minutes") << 3 << "HH:mm" << "MM-dd HH:mm" << "23:59";
        QTest::newRow("day") << 5 << "MM-dd" << "yyyy-MM-dd" << "12-31";
        QTest::newRow("week") << 6 << "yyyy-MM" << "yyyy-MM-dd" << "2026";
        QTest::newRow("month") << 7 << "yyyy-MM" << "yyyy-MM" << "2026-12";
        QTest::newRow("quarter") << 8 << "yyyy" << "yyyy" << "2026";
        QTest::newRow("year") << 9 << "yyyy" << "yyyy" << "2026";
    }
    void formats()
    {
        QFETCH(int, period);
        const TimeAxisFormats f = timeAxisFormats(period);
        QTEST(f.tick, "tick");
        QTEST(f.crosshair, "crosshair");
        QTEST(f.widthSample, "sample");
    }

    // The expected steps are minGap divided by spacing, rounded up to whole bars and then up to
    // the next of 1, 2, 5, 10 and so on. At 25 pixels a bar, 60 / 25 = 2.4 needs 3 bars, and the
    // next step is 5.
    void tickSteps_data()
    {
        QTest::addColumn<double>("minGap");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("step");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("one pixel a bar") << 60.0 << 1.0 << 100; // 60 bars -> 100
        QTest::newRow("under a pixel counts as one") << 60.0 << 0.3 << 100;
        QTest::newRow("ten pixels") << 60.0 << 10.0 << 10;        // 6 -> 10
        QTest::newRow("twenty five pixels") << 60.0 << 25.0 << 5; // 3 -> 5
        QTest::newRow("thirty pixels") << 60.0 << 30.0 << 2;
        QTest::newRow("wide bars") << 60.0 << 100.0 << 1;
        // An empty or degenerate view: any input gives a usable step.
        QTest::newRow("NaN gap") << nan << 10.0 << 1;
        // An unusable spacing counts as one pixel, which gives 100 as in the first row. An
        // unusable gap asks for no distance at all, which gives 1.
        QTest::newRow("NaN spacing") << 60.0 << nan << 100;
        QTest::newRow("both NaN") << nan << nan << 1;
        QTest::newRow("infinite gap") << inf << 10.0 << MaxTimeAxisStep;
        // Infinity divided by infinity is NaN, so this expects the smallest step and not the cap.
        QTest::newRow("infinite gap and spacing") << inf << inf << 1;
        QTest::newRow("infinite spacing") << 60.0 << inf << 1;
        QTest::newRow("negative gap") << -60.0 << 10.0 << 1;
        QTest::newRow("negative spacing") << 60.0 << -5.0 << 100;
        QTest::newRow("huge gap") << 1e300 << 1.0 << MaxTimeAxisStep;
        // The gap is below the cap, but rounding it up has to end on the cap and not beyond it.
        QTest::newRow("just under the cap") << 9e8 << 1.0 << MaxTimeAxisStep;
    }
    void tickSteps()
    {
        QFETCH(double, minGap);
        QFETCH(double, spacing);
        QTEST(timeAxisStep(minGap, spacing), "step");
    }

    void dayCandidates()
    {
        // Three months of one year: a label per month, the first with its year.
        const KLineList q1 = dayBars(60, QDate(2026, 1, 5));
        // The reader holds its own copy of the bars. An index past the end gives key 0, which has
        // no reading as a date.
        const auto keyOf = [](const KLineList &bars) {
            return [bars](int i) { return i < bars.size() ? bars[i].timeKey : 0; };
        };
        // The bars skip weekends: 1 February 2026 is a Sunday, so that month's label carries the
        // 2nd, and likewise for March.
        QCOMPARE(texts(timeAxisCandidates(5, 0, 60, 10, keyOf(q1))), QStringList({"2026-01", "02-02", "03-02"}));

        // Across a new year the year shows again; only bars in view count.
        const KLineList turn = dayBars(60, QDate(2025, 11, 20));
        QCOMPARE(texts(timeAxisCandidates(5, 0, 60, 10, keyOf(turn))),
                 QStringList({"2025-11", "12-01", "2026-01", "02-02"}));
        // Twenty bars from index 20 run from 18 December 2025 to 14 January 2026. November is out
        // of view, so December comes first and carries the year.
        QCOMPARE(texts(timeAxisCandidates(5, 20, 20, 10, keyOf(turn))), QStringList({"2025-12", "2026-01"}));

        // Bars without keys give nothing.
        QVERIFY(timeAxisCandidates(5, 0, 10, 2, [](int) { return qint64(0); }).isEmpty());
    }

    void minuteAndWeekCandidates()
    {
        const KLineList bars = fiveMinuteBars({QDate(2026, 3, 5), QDate(2026, 3, 6)});
        const auto keyAt = [&bars](int i) { return i < bars.size() ? bars[i].timeKey : 0; };
        const QVector<TimeAxisCandidate> c = timeAxisCandidates(1, 0, bars.size(), 12, keyAt);
        // Majors first: each day's first candidate as its date.
        QCOMPARE(c.at(0).text, QStringLiteral("03-05"));
        QCOMPARE(c.at(0).index, 0);
        QCOMPARE(c.at(1).text, QStringLiteral("03-06"));
        // One day is 48 bars, so index 48 is the 09:35 bar of 6 March.
        QCOMPARE(c.at(1).index, 48);
        QVERIFY(c.at(1).major && !c.at(2).major);
        QCOMPARE(c.at(2).text, QStringLiteral("10:35"));
        // Twelve bars of 5 minutes after 09:35 is 10:35, the first time label after the two dates.
        QCOMPARE(c.at(2).index, 12);

        const KLineList weeks = dayBars(30, QDate(2025, 10, 6));
        const QVector<TimeAxisCandidate> w =
            timeAxisCandidates(6, 0, 30, 10, [&weeks](int i) { return weeks[i].timeKey; });
        // A step of 10 takes bars 0, 10 and 20. Without weekends these are 6 October, 20 October
        // and 3 November, so the same month comes twice: candidates are not yet thinned out.
        QCOMPARE(texts(w), QStringList({"2025-10", "2025-10", "2025-11"}));
        QVERIFY(!w.at(0).major);
    }

    void nothingToLabel()
    {
        QVERIFY(axis->frame().empty); // no bars, no window
        // An axis without a chart has to get through a view change and a paint. Its frame stays
        // empty and the middle pixel shows the black background.
        TimeAxisWidget orphan(nullptr);
        orphan.resize(600, 20);
        orphan.onViewChanged(0, 50);
        QVERIFY(orphan.frame().empty);
        const QImage img = orphan.grab().toImage();
        QCOMPARE(QColor(img.pixel(300, 10)), QColor(Qt::black));
    }

    void oneSlot()
    {
        chart->setBars(dayBars(5));
        // With one bar in view there is no second bar to measure a distance to, yet the frame has
        // to report a usable spacing of 10.
        axis->onViewChanged(2, 1);
        const TimeAxisFrame f = axis->frame();
        QCOMPARE(f.spacing, 10.0);
        QVERIFY(f.labels.size() <= 1);
    }

    void monthsOnADayChart()
    {
        // Set before the bars and the range, so the period is known by the time the axis is asked
        // for its frame.
        chart->setProperty("xPeriodId", 5);
        chart->setBars(dayBars(60, QDate(2026, 1, 5)));
        chart->setViewRange(0, 60);
        const TimeAxisFrame f = axis->frame();
        QCOMPARE(texts(f.labels), QStringList({"2026-01", "02-02", "03-02"}));
        // x is a label's tick position and textX the left edge of its text. The gap rule is about
        // x, the plot's edge about textX.
        for (int i = 1; i < f.labels.size(); ++i)
            QVERIFY(f.labels[i].x - f.labels[i - 1].x >= f.minGap);
        QVERIFY(f.labels[0].textX >= f.left);
    }

    void labelsNeverRunTogether()
    {
        // The view opens two weeks before a month change with bars a few
        // pixels wide: the edge-pushed lead "2026-06" and "07-01" once ran
        // together as "2026-0607-01".
        chart->setProperty("xPeriodId", 5);
        chart->setBars(dayBars(120, QDate(2026, 6, 22)));
        chart->setViewRange(0, 120);
        // The cut June yields to the whole July, which carries the year.
        QCOMPARE(texts(axis->frame().labels).mid(0, 2), QStringList({"2026-07", "08-03"}));

        const QFontMetrics fm(axisFontForTest());
        // The view opens 1 to 12 days before 1 July, so the cut June has from one to eight bars,
        // at four different bar widths.
        for (int count : {120, 160, 200, 240}) {
            for (int lead = 1; lead <= 12; ++lead) {
                const QDate first = QDate(2026, 7, 1).addDays(-lead);
                chart->setBars(dayBars(count, first));
                chart->setViewRange(0, count);
                const TimeAxisFrame f = axis->frame();
                const QString seen = texts(f.labels).join(' ');
                QVERIFY2(!f.labels.isEmpty(), qPrintable(seen));
                for (int i = 1; i < f.labels.size(); ++i) {
                    const TimeAxisFrame::Label &a = f.labels[i - 1];
                    // Compares text edges and not ticks, since a lead pushed in from the edge no
                    // longer sits centred on its tick. Strictly less, so texts that merely touch
                    // fail too.
                    QVERIFY2(a.textX + fm.horizontalAdvance(a.text) < f.labels[i].textX,
                             qPrintable(QStringLiteral("%1 bars from %2: %3")
                                            .arg(count)
                                            .arg(first.toString(Qt::ISODate), seen)));
                }
                // The year always shows: on the lead, or on the month that
                // took its place.
                QVERIFY2(f.labels[0].text.startsWith(QStringLiteral("2026-")), qPrintable(seen));
            }
        }
    }

    void twoDaysOfFiveMinutes()
    {
        axis->setPeriodId(1);
        chart->setProperty("xPeriodId", 1);
        const KLineList bars = fiveMinuteBars({QDate(2026, 3, 5), QDate(2026, 3, 6)});
        chart->setBars(bars);
        chart->setViewRange(0, bars.size());
        const TimeAxisFrame f = axis->frame();
        const QStringList t = texts(f.labels);
        // Two dates and at least one time, otherwise the loop below would check nothing.
        QVERIFY2(t.size() >= 3, qPrintable(t.join(' ')));
        QCOMPARE(t.mid(0, 2), QStringList({"03-05", "03-06"}));
        // One-sided placement: time labels only right of the last date label.
        for (int i = 2; i < f.labels.size(); ++i) {
            QVERIFY(!f.labels[i].major);
            QVERIFY(f.labels[i].text.contains(':'));
            QVERIFY(f.labels[i].x > f.labels[1].x);
        }
    }

    void crosshairBox()
    {
        chart->setBars(dayBars(100));
        chart->setViewRange(0, 100);
        // The last bar in view is the case where a box centred on the line would stick out of the
        // plot.
        const int last = chart->startIndex() + chart->visibleCount() - 1;
        const int x = chart->indexToX(last);
        axis->onCrosshairChanged(QPointF(last, 10), x);
        TimeAxisFrame f = axis->frame();
        QVERIFY(f.crosshair);
        QCOMPARE(f.boxText, dayBars(100).at(last).date);
        QCOMPARE(f.lineX, x);
        // Pushed left to end at the plot's right edge.
        QCOMPARE(f.box.right() + 1, f.plotRight);
        // A centred box would start at x - width / 2; starting further left proves the push.
        QVERIFY(f.box.left() < x - f.box.width() / 2);
        // Centred, never above the strip even when taller than it.
        QVERIFY(f.box.top() == std::max(0, (axis->height() - f.box.height()) / 2));

        // Drawn: the box border in the dark theme's red.
        const QImage img = axis->grab().toImage();
        QCOMPARE(QColor(img.pixel(f.box.left(), f.box.top())), QColor(255, 0, 0));

        // A negative x hides the box and the line. The second call shows that a valid bar index
        // such as 5 does not bring them back.
        axis->onCrosshairChanged(QPointF(-1, 0), -1);
        QVERIFY(!axis->frame().crosshair);
        axis->onCrosshairChanged(QPointF(5, 0), -1);
        QVERIFY(!axis->frame().crosshair);
    }

    void backgroundAndTheme()
    {
        axis->setBackgroundColor(QColor(0, 0, 0, 0));
        QVERIFY(axis->testAttribute(Qt::WA_TranslucentBackground));
        QImage img(axis->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::green);
        // DrawChildren alone leaves out the window background, so only the axis's own painting
        // could cover the green.
        axis->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(QColor(img.pixel(5, 5)), QColor(Qt::green));

        axis->setBackgroundColor(Qt::white);
        axis->setThemeMode(1);
        chart->setBars(dayBars(60, QDate(2026, 1, 5)));
        chart->setViewRange(0, 60);
        // RGB32 pixels read as opaque, as does QColor::rgb(), so the search below compares colour
        // alone.
        const QImage light = axis->grab().toImage().convertToFormat(QImage::Format_RGB32);
        bool ink = false;
        // Smoothed text edges blend with the white, so the whole strip is searched for one pixel
        // of the exact ink colour.
        for (int y = 0; y < light.height() && !ink; ++y)
            for (int x = 0; x < light.width() && !ink; ++x)
                ink = light.pixel(x, y) == QColor(48, 48, 48).rgb();
        QVERIFY(ink);
    }

private:
    // Declared before the axis and therefore destroyed after it, also when cleanup() has not run.
    std::unique_ptr<KChartWidget> chart;
    std::unique_ptr<TimeAxisWidget> axis;
};
KELVANE_TEST(TimeAxisTest)

#include "tst_timeaxis.moc"
