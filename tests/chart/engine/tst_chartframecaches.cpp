#include "testmain.h"

#include "chartfixtures.h"
#include "chartoverlaygeometry.h"
#include "kchartwidget.h"
#include "overlaymarks.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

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

    // The watermark is blended in pieces that leave its clear parts out:
    // apart from each other, holding every inked pixel, and blending to
    // exactly what the whole picture blends to.
    void watermarkPiecesBlendAsTheWholePicture()
    {
        QImage mark(700, 300, QImage::Format_ARGB32_Premultiplied);
        mark.fill(Qt::transparent);
        {
            QPainter p(&mark);
            QFont font = QApplication::font();
            font.setPixelSize(120);
            font.setWeight(QFont::Bold);
            p.setFont(font);
            p.setPen(QColor(245, 245, 245, 120));
            p.drawText(QRect(0, 20, 700, 140), Qt::AlignCenter, QStringLiteral("贵州茅台"));
            font.setPixelSize(70);
            p.setFont(font);
            p.drawText(QRect(0, 180, 700, 90), Qt::AlignCenter, QStringLiteral("600519"));
        }
        // Stray ink at the corners and alone in a band.
        for (const QPoint &at : {QPoint(0, 0), QPoint(699, 299), QPoint(350, 290)})
            mark.setPixel(at, qRgba(40, 40, 40, 40));

        const QVector<QRect> pieces = inkedPieces(mark, 32, 48);
        QVERIFY(pieces.size() > 1);
        for (int i = 0; i < pieces.size(); ++i) {
            for (int j = i + 1; j < pieces.size(); ++j)
                QVERIFY(!pieces[i].intersects(pieces[j]));
        }
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                if (mark.pixel(x, y) != 0)
                    QVERIFY(std::any_of(pieces.begin(), pieces.end(), [&](const QRect &r) { return r.contains(x, y); }));
            }
        }

        QImage whole(760, 340, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x)
                whole.setPixel(x, y, qRgb((x * 7) & 255, (y * 13) & 255, (x * y) & 255));
        }
        QImage inPieces = whole;
        {
            QPainter p(&whole);
            p.drawImage(QPoint(30, 20), mark);
        }
        {
            QPainter p(&inPieces);
            for (const QRect &piece : pieces)
                p.drawImage(QPointF(QPoint(30, 20) + piece.topLeft()), mark, QRectF(piece));
        }
        QVERIFY(inPieces == whole);

        // A chart's kept watermark follows its text.
        const KLineList bars = randomWalk(200);
        auto chartOf = [&](KChartWidget &chart, const QString &code, const QString &name) {
            chart.resize(900, 500);
            chart.setBars(bars);
            chart.setWatermarkText(code, name);
        };
        KChartWidget kept, fresh;
        chartOf(kept, QStringLiteral("600519"), QStringLiteral("贵州茅台"));
        kept.grab();
        kept.setWatermarkText(QStringLiteral("000001"), QStringLiteral("平安银行"));
        chartOf(fresh, QStringLiteral("000001"), QStringLiteral("平安银行"));
        QCOMPARE(kept.grab().toImage(), fresh.grab().toImage());
    }

    // Kept glyphs must draw what drawText draws and measure what QFontMetrics
    // measures: fonts in pixels and in points (sized by the device's
    // resolution), bold, spaced, and texts of several scripts, each drawn
    // twice so the second comes from what was kept.
    void shapedTextsDrawAsDrawText()
    {
        QFont pixels(QStringLiteral("JetBrains Mono"));
        pixels.setPixelSize(10);
        QFont points(QStringLiteral("JetBrains Mono"));
        points.setPointSizeF(13.5);
        points.setWeight(QFont::Bold);
        QFont spaced = QApplication::font();
        spaced.setPixelSize(15);
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        const QString texts[] = {QStringLiteral("3128.40"), QStringLiteral("-0.05"),
                                 QStringLiteral("数据 loading… ä"), QString()};
        ShapedTextCache cache;
        for (const int dotsPerMeter : {3780, 5670}) { // 96 and 144 dpi
            for (const QFont &font : {pixels, points, spaced}) {
                for (const QString &text : texts) {
                    QImage expected(160, 40, QImage::Format_ARGB32_Premultiplied);
                    expected.setDotsPerMeterX(dotsPerMeter);
                    expected.setDotsPerMeterY(dotsPerMeter);
                    expected.fill(QColor(20, 20, 30));
                    QImage got = expected;
                    {
                        QPainter p(&expected);
                        p.setFont(font);
                        p.setPen(QColor(200, 180, 40));
                        p.drawText(QPoint(3, 25), text);
                        p.drawText(QPoint(7, 31), text);
                    }
                    {
                        QPainter p(&got);
                        p.setFont(font);
                        p.setPen(QColor(200, 180, 40));
                        cache.draw(p, p.font(), QPoint(3, 25), text);
                        cache.draw(p, p.font(), QPoint(7, 31), text);
                    }
                    QVERIFY2(got == expected, qPrintable(QStringLiteral("%1 %2 %3")
                                                             .arg(dotsPerMeter)
                                                             .arg(font.toString(), text)));
                    QPainter p(&got);
                    p.setFont(font);
                    QCOMPARE(cache.width(p, p.font(), text), QFontMetrics(p.font()).horizontalAdvance(text));
                    QCOMPARE(cache.width(p, font, text), QFontMetrics(font).horizontalAdvance(text));
                }
            }
        }
    }

    // The axis, last price, extreme and notice texts kept between frames
    // must follow their texts, the chart's font and the UI scale.
    void keptTextsFollowTextFontAndScale()
    {
        const KLineList bars = randomWalk(600);
        QFont font = QApplication::font();
        QString notice = QStringLiteral("加载中 1/3");
        auto setUp = [&](KChartWidget &chart, int start) {
            chart.resize(900, 500);
            chart.setProperty("xPeriodId", 5);
            chart.setProperty("xRealtimeRequestMode", true);
            chart.setFont(font);
            chart.setBars(bars);
            chart.setViewRange(start, 200);
            chart.setNoticeText(notice);
            chart.setCrosshair(start + 50, bars.at(start + 50).close, chart.indexToX(start + 50), 240);
        };
        auto same = [&](KChartWidget &kept, int start) {
            KChartWidget fresh;
            setUp(fresh, start);
            return kept.grab().toImage() == fresh.grab().toImage();
        };

        KChartWidget kept;
        setUp(kept, 400);
        kept.grab();
        // Other prices on the axis and at the extremes.
        kept.setViewRange(100, 200);
        kept.setCrosshair(150, bars.at(150).close, kept.indexToX(150), 240);
        QVERIFY(same(kept, 100));
        kept.setViewRange(400, 200);
        kept.setCrosshair(450, bars.at(450).close, kept.indexToX(450), 240);
        QVERIFY(same(kept, 400));

        notice = QStringLiteral("加载中 2/3");
        kept.setNoticeText(notice);
        QVERIFY(same(kept, 400));

        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 4 : 18);
        font.setWeight(QFont::Bold);
        kept.setFont(font);
        QVERIFY(same(kept, 400));

        // Another UI scale scales the texts' sizes. A chart set up at another
        // scale differs elsewhere, so the fresh one is set up first.
        KChartWidget scaled;
        setUp(scaled, 400);
        qApp->setProperty("uiScale", 1.5);
        QCOMPARE(kept.grab().toImage(), scaled.grab().toImage());
        qApp->setProperty("uiScale", QVariant());
        QVERIFY(same(kept, 400));
    }

    // The placer finds placed boxes by grid cells; the choice must be the
    // plain one of comparing each mark with every mark kept so far, also for
    // boxes beyond the grid's bounds, empty boxes and marks of one bar.
    // Random lists with NaN, infinite, signed-zero and tied prices, asked
    // over random stretches (some past either end): the same value, sign of
    // zero included, as reading every bar. A changed list is built anew.
    void visibleRangeFromBlocksIsTheBarsRange()
    {
        QRandomGenerator rng(77);
        VisibleBarRange range;
        const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                  -std::numeric_limits<float>::infinity(), 0.0f, -0.0f, 5.0f, -1e10f, 1e10f};
        const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        for (int round = 0; round < 60; ++round) {
            KLineList bars(rng.bounded(1, 2000));
            for (ChartShow::KLineData &bar : bars) {
                const bool special = rng.bounded(10) == 0;
                bar.high = special ? specials[rng.bounded(8)] : float(rng.bounded(20));
                bar.low = rng.bounded(10) == 0 ? specials[rng.bounded(8)] : float(rng.bounded(20));
            }
            const int builds = range.builds();
            for (int ask = 0; ask < 40; ++ask) {
                const int first = rng.bounded(-50, bars.size() + 10);
                const int last = first + rng.bounded(-5, bars.size() + 200);
                QVERIFY2(same(range.highest(bars, first, last), visibleHighest(bars, first, last)),
                         qPrintable(QStringLiteral("round %1: %2..%3").arg(round).arg(first).arg(last)));
                QVERIFY(same(range.lowest(bars, first, last), visibleLowest(bars, first, last)));
            }
            QVERIFY(range.builds() <= builds + 1);
            const KLineList kept = bars;
            bars[rng.bounded(bars.size())].high = 1e9f; // a write detaches: a new buffer
            QCOMPARE(range.highest(bars, 0, bars.size() - 1), visibleHighest(bars, 0, bars.size() - 1));
        }
    }

    void placedMarksAreTheOnesAPlainSearchKeeps()
    {
        QRandomGenerator rng(77);
        for (int round = 0; round < 200; ++round) {
            const QRect bounds(rng.bounded(-50, 50), rng.bounded(-50, 50), rng.bounded(1, 400), rng.bounded(1, 300));
            const int lastBar = rng.bounded(0, 40);
            const double slot = rng.bounded(6.0);
            const int n = rng.bounded(1, 120);
            QVector<PlacedMark> marks;
            int bar = 0;
            for (int i = 0; i < n; ++i) {
                bar += rng.bounded(0, 2);
                const int w = rng.bounded(0, 14), h = rng.bounded(0, 12);
                const QRect box(rng.bounded(-150, 550), rng.bounded(-150, 450), w, h);
                marks.append({box, i % 11 == 0 ? lastBar : bar});
            }
            // The plain search, in the placer's order: the last bar's first,
            // then by bar.
            std::vector<int> order(size_t(marks.size()));
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                auto rank = [&](int i) { return marks.at(i).barIndex == lastBar ? -1 : marks.at(i).barIndex; };
                return rank(a) < rank(b);
            });
            QVector<bool> expected(marks.size(), true);
            std::vector<int> kept;
            MarkPlacer placer(bounds, lastBar, slot);
            for (int i : order) {
                const PlacedMark &m = marks.at(i);
                if (!m.box.isEmpty()) {
                    const bool free = m.barIndex == lastBar || m.box.width() <= slot
                                      || std::none_of(kept.begin(), kept.end(), [&](int k) {
                                             return marks.at(k).barIndex != m.barIndex && marks.at(k).box.intersects(m.box);
                                         });
                    expected[i] = free;
                    if (free)
                        kept.push_back(i);
                }
                QCOMPARE(placer.place(m.box, m.barIndex), expected.at(i));
            }
            int skipped = -1;
            QCOMPARE(readableMarks(marks, lastBar, slot, &skipped), expected);
            QCOMPARE(skipped, int(std::count(expected.cbegin(), expected.cend(), false)));
            QCOMPARE(placer.skipped(), skipped);
        }
    }

    // Trade markers written as rows of pixels must be what the painter's
    // path fill gives: at random places, cut by the image's edges and by a
    // clip, on an offset painter, and through the path where the painter
    // cannot take rows (antialiasing, a translucent colour).
    void markerTrianglesFillAsThePainterFillsThem()
    {
        QRandomGenerator rng(1414);
        for (int round = 0; round < 120; ++round) {
            const bool sell = round % 2;
            QVector<QPoint> tips;
            QVector<QRect> boxes;
            for (int i = 0; i < 60; ++i) {
                const QPoint tip(rng.bounded(-20, 140), rng.bounded(-20, 110));
                const QRect box = sell ? QRect(tip.x() - 5, tip.y() - 7, 11, 8) : QRect(tip.x() - 5, tip.y(), 11, 8);
                if (std::none_of(boxes.cbegin(), boxes.cend(), [&](const QRect &b) { return b.intersects(box); })) {
                    tips << tip;
                    boxes << box;
                }
            }
            const QImage::Format format = round % 3 == 0 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
            const QRect clip(rng.bounded(-5, 40), rng.bounded(-5, 30), rng.bounded(20, 140), rng.bounded(20, 110));
            const QPoint offset(rng.bounded(-9, 10), rng.bounded(-9, 10));
            const bool smooth = round % 7 == 3;
            const QColor color = round % 11 == 5 ? QColor(255, 0, 0, 120) : QColor(0, 255, 0);
            auto paint = [&](bool rows) {
                QImage image(120, 90, format);
                image.fill(QColor(20, 30, 40));
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing, smooth);
                p.translate(offset);
                if (round % 4)
                    p.setClipRect(clip);
                if (rows) {
                    fillMarkerTriangles(p, tips, sell, color);
                } else {
                    QPainterPath path;
                    path.setFillRule(Qt::WindingFill);
                    for (const QPoint &tip : qAsConst(tips))
                        path.addPolygon(markerTriangle(tip, sell));
                    p.setPen(Qt::NoPen);
                    p.setBrush(color);
                    p.drawPath(path);
                }
                return image;
            };
            QVERIFY2(paint(true) == paint(false), qPrintable(QString::number(round)));
        }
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
