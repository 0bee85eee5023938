#include "testmain.h"

#include "chartfixtures.h"
#include "chartoverlaygeometry.h"
#include "kchartwidget.h"

#include <QImage>
#include <QTest>

using ChartFixtures::randomWalk;

namespace {

// Labels of every shape the indicators make: above and below, bold, sized,
// with and without a leader, a price that is not positive (the log axis'
// floor) and one that is not finite.
QVector<OverlayLabel> labelsOver(const KLineList &bars, const QString &mark)
{
    QVector<OverlayLabel> labels;
    for (int i = 3; i < bars.size(); i += 7) {
        OverlayLabel label;
        label.barIndex = i;
        label.price = i % 5 == 0 ? bars.at(i).low : bars.at(i).high;
        label.text = mark + QString::number(i % 13);
        label.color = i % 2 ? QColor(255, 80, 80) : QColor(0, 255, 255);
        label.above = i % 5 != 0;
        label.bold = i % 3 == 0;
        label.pixelSize = i % 4 == 0 ? 15 : 0;
        label.leader = i % 6 == 0;
        label.leaderLength = i % 12 == 0 ? 20 : 0;
        label.leftAligned = label.leader;
        labels << label;
    }
    labels[5].price = -1;
    labels[8].price = std::numeric_limits<double>::quiet_NaN();
    return labels;
}

} // namespace

// What a chart keeps from frame to frame, or asks cheaply on every frame,
// must never draw what a new chart in the same state would not.
class ChartFrameCachesTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { qApp->setProperty("uiScale", QVariant()); }

    // Told apart on every frame with a plain scan: it must answer as the
    // general case-folding search does.
    void waveLinesAreToldByNameOrId_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        for (const char *id : {"wave_line-1", "X_WaVe", "quorra_LANG", "lAnG", "wav", "w_ave", "langwav", "",
                               "\uff57ave", "WAV E", "slan", "ma5"})
            QTest::newRow(id) << QString() << QString::fromUtf8(id);
        for (const char *name : {"艾略特波浪", "波浪", "波 浪", "浪波", "波", "均线"})
            QTest::newRow(name) << QString::fromUtf8(name) << QStringLiteral("ma");
    }
    void waveLinesAreToldByNameOrId()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        OverlayLine line;
        line.name = name;
        line.id = id;
        const bool expected = name.contains(QStringLiteral("波浪"))
                              || id.contains(QLatin1String("wave"), Qt::CaseInsensitive)
                              || id.contains(QLatin1String("lang"), Qt::CaseInsensitive);
        QCOMPARE(isWaveLine(line), expected);
    }

    // Ex-rights marks found once per bar list: every window shows the marks
    // a new chart shows, on weekends and before the first bar too, and new
    // bars or events are looked up again.
    void keptExRightsBarsFollowWindowBarsAndEvents()
    {
        KLineList bars = ChartFixtures::dayBars(400);
        QVector<XdxrEvent> events;
        for (const char *date : {"2019-12-01", "2020-01-02", "2020-02-08", "2020-03-17", "2020-06-06", "2021-05-20",
                                 "2030-01-01"}) {
            XdxrEvent e;
            e.date = QString::fromLatin1(date);
            e.cashDividend = 1;
            events << e;
        }
        auto setUp = [&](KChartWidget &chart, int start, int count) {
            chart.resize(700, 400);
            chart.setProperty("xPeriodId", 5);
            chart.setBars(bars);
            chart.setExRightsEvents(events);
            chart.setViewRange(start, count);
        };
        KChartWidget kept;
        setUp(kept, 0, bars.size());
        kept.grab();
        const QPair<int, int> windows[] = {{0, 400}, {0, 40}, {30, 60}, {2, 27}, {27, 1}, {50, 200}, {54, 100}, {320, 80}};
        for (const auto &w : windows) {
            kept.setViewRange(w.first, w.second);
            // Only the events the search among the bars in view places.
            const QVector<XdxrEvent> all = events;
            events.clear();
            for (const XdxrEvent &e : all) {
                if (exRightsBarForEvent(e, bars, w.first, w.first + w.second - 1) >= 0)
                    events << e;
            }
            KChartWidget fresh;
            setUp(fresh, w.first, w.second);
            events = all;
            QVERIFY2(kept.grab().toImage() == fresh.grab().toImage(), qPrintable(QString::number(w.first)));
        }

        // Later bars, then other events, on the kept chart.
        bars = ChartFixtures::dayBars(400, QDate(2020, 3, 2));
        kept.setBars(bars);
        kept.setViewRange(0, 200);
        {
            KChartWidget fresh;
            setUp(fresh, 0, 200);
            QCOMPARE(kept.grab().toImage(), fresh.grab().toImage());
        }
        events[0].date = QStringLiteral("2020-03-05");
        events[2].date = QStringLiteral("2020-07-01");
        kept.setExRightsEvents(events);
        KChartWidget fresh;
        setUp(fresh, 0, 200);
        QCOMPARE(kept.grab().toImage(), fresh.grab().toImage());
    }

    void keptLabelPlacesFollowLabelsScaleAndFont()
    {
        const KLineList bars = randomWalk(3000);
        QVector<OverlayLabel> labels = labelsOver(bars, QStringLiteral("顶"));
        QFont font = QApplication::font();
        auto setUp = [&](KChartWidget &chart) {
            chart.resize(900, 500);
            chart.setProperty("xPeriodId", 5);
            chart.setFont(font);
            chart.setBars(bars);
            chart.setViewRange(0, bars.size());
            chart.setTextLabels(labels);
        };
        auto same = [&](KChartWidget &kept) {
            KChartWidget fresh;
            setUp(fresh);
            const QImage expected = fresh.grab().toImage();
            const QImage got = kept.grab().toImage();
            return got == expected && kept.lastSkippedLabels() == fresh.lastSkippedLabels();
        };

        KChartWidget kept;
        setUp(kept);
        kept.grab();
        QVERIFY(kept.lastSkippedLabels() > 0); // crowded: the readable check matters
        kept.setViewRange(2000, 400);
        kept.grab();
        kept.setViewRange(0, bars.size());
        QVERIFY(same(kept));

        // A window draws exactly the labels of its own bars: a chart given
        // only those draws the same.
        const QPair<int, int> windows[] = {{1005, 300}, {0, 50}, {2950, 50}, {1235, 21}, {18, 200}};
        for (const auto &w : windows) {
            kept.setViewRange(w.first, w.second);
            const QVector<OverlayLabel> all = labels;
            labels.clear();
            for (const OverlayLabel &label : all) {
                if (label.barIndex >= w.first && label.barIndex < w.first + w.second)
                    labels << label;
            }
            KChartWidget own;
            setUp(own);
            own.setViewRange(w.first, w.second);
            labels = all;
            QVERIFY2(kept.grab().toImage() == own.grab().toImage(), qPrintable(QString::number(w.first)));
            QCOMPARE(kept.lastSkippedLabels(), own.lastSkippedLabels());
        }
        kept.setViewRange(0, bars.size());

        // New labels with other texts, the same number of them.
        labels = labelsOver(bars, QStringLiteral("底部"));
        kept.setTextLabels(labels);
        QVERIFY(same(kept));

        // Another font for the chart: other widths.
        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 4 : 18);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        kept.setFont(font);
        QVERIFY(same(kept));

        // The linear axis maps the same labels without their logarithms.
        kept.setPriceScaleMode(0);
        KChartWidget linear;
        setUp(linear);
        linear.setPriceScaleMode(0);
        QCOMPARE(kept.grab().toImage(), linear.grab().toImage());

        // Sizes scaled otherwise: other fonts and leaders. The rest of a
        // chart made at another scale differs, so the labels are measured
        // afresh on the same chart instead.
        auto remeasured = [&] {
            const QImage got = kept.grab().toImage();
            const int skipped = kept.lastSkippedLabels();
            kept.setTextLabels(QVector<OverlayLabel>(kept.textLabelList()));
            return got == kept.grab().toImage() && skipped == kept.lastSkippedLabels();
        };
        kept.grab();
        qApp->setProperty("uiScale", 1.5);
        QVERIFY(remeasured());
        qApp->setProperty("uiScale", QVariant());
        QVERIFY(remeasured());
    }
};

KELVANE_TEST(ChartFrameCachesTest)
#include "tst_chartframecaches.moc"
