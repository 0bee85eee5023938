#include "testmain.h"

#include "overlaypainter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

enum Shape {
    Dense,     // whole-pixel columns of up to four points, as a merged series gives them
    OnCentres, // corners and rows on pixel centres and edges, where rounding decides
    Sparse,    // long slanted steps over many columns
    Crossing,  // several lines over the same columns, some drawn right to left
    Far,       // points far outside any image
    NearCentres, // as OnCentres, the rows a few billionths or just under the rounding margin off
};

QVector<QVector<QPointF>> randomLines(Shape shape, QRandomGenerator &rng)
{
    QVector<QVector<QPointF>> lines;
    const int count = shape == Crossing ? 2 + int(rng.bounded(3)) : 1;
    for (int n = 0; n < count; ++n) {
        QVector<QPointF> line;
        double x = rng.bounded(40), y = 100 + rng.bounded(100);
        const int columns = 20 + int(rng.bounded(200));
        for (int c = 0; c < columns; ++c) {
            switch (shape) {
            case Dense:
            case Crossing:
                for (int k = 0, points = 1 + int(rng.bounded(4)); k < points; ++k) {
                    y = std::clamp(y + (rng.generateDouble() - 0.5) * 30, 0.0, 300.0);
                    line << QPointF(x, y);
                }
                x += 1;
                break;
            case OnCentres:
            case NearCentres: {
                // Steps of rational directions from quarter pixels: slanted
                // edges then meet pixel centres' rows exactly.
                static const QPointF steps[] = {{3, 4}, {4, 3}, {3, -4}, {4, -3}, {8, 6}, {6, -8}, {0, 1.5}, {0, -2}, {2.5, 0}};
                const QPointF step = steps[rng.bounded(int(std::size(steps)))] * (rng.bounded(2) ? 0.5 : 1.0);
                if (c == 0)
                    line << QPointF(x + rng.bounded(4) / 4.0, y + rng.bounded(4) / 4.0);
                line << line.last() + step;
                if (shape == NearCentres) {
                    static const double nudges[] = {-3e-9, -1e-9, -4e-10, 4e-10, 1e-9, 3e-9, -9.9e-7, 9.9e-7};
                    line.last().ry() += nudges[rng.bounded(int(std::size(nudges)))];
                }
                break;
            }
            case Sparse:
                y = std::clamp(y + (rng.generateDouble() - 0.5) * 80, 0.0, 300.0);
                line << QPointF(x, y);
                x += 1 + rng.generateDouble() * 20;
                break;
            case Far:
                line << QPointF(x, rng.bounded(4) == 0 ? (rng.bounded(2) ? 1e6 : -1e6) : y + rng.generateDouble() * 50);
                x += 1;
                break;
            }
        }
        if (shape == Crossing && n % 2)
            std::reverse(line.begin(), line.end());
        lines << line;
    }
    return lines;
}

// Level polylines as dotted centre lines give them: a point per bar, bars
// closer than a pixel, a quarter or a whole pixel apart or far apart,
// points repeated, ends anywhere between pixels. Some start or end off the
// image, and some are not level, for the painter to draw.
QVector<QVector<QPointF>> randomLevelLines(QRandomGenerator &rng, QSize size, int count)
{
    QVector<QVector<QPointF>> lines;
    for (int n = 0; n < count; ++n) {
        const int kind = int(rng.bounded(6));
        double x = rng.generateDouble() * size.width() * 0.8 - 4;
        double y = rng.generateDouble() * size.height();
        if (rng.bounded(3) == 0)
            y = std::round(y * 2) / 2; // on a row's edge or centre
        QVector<QPointF> line;
        for (int k = 0, points = 2 + int(rng.bounded(kind == 0 ? 3 : 80)); k < points; ++k) {
            line << QPointF(x, y);
            switch (kind) {
            case 0: x += rng.generateDouble() * 40; break;
            case 1: x += rng.generateDouble() * 0.6; break;
            case 2: x += int(rng.bounded(3)) * 0.25; break;
            case 3: x += int(rng.bounded(3)); break;
            case 4: x += rng.generateDouble() * 3; break;
            default: x += rng.generateDouble() * 0.02; break; // steps within one 1/64 pixel
            }
        }
        if (rng.bounded(12) == 0)
            line.last().ry() += 0.5 + rng.generateDouble() * 3; // slanted at the end
        lines << line;
    }
    return lines;
}

QImage blankImage(QSize size, QImage::Format format)
{
    QImage image(size, format);
    image.fill(QColor(20, 24, 30));
    return image;
}

} // namespace

class StrokeSpansTest : public QObject
{
    Q_OBJECT

private slots:
    // Thick lines' runs found column by column are exactly the runs found
    // piece by piece and sorted: every pixel of every random line set.
    void columnByColumnIsPieceByPiece_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<double>("width");
        QTest::newRow("dense, 2 px") << int(Dense) << 2.0;
        QTest::newRow("dense, 3 px") << int(Dense) << 3.0;
        QTest::newRow("on pixel centres, 2 px") << int(OnCentres) << 2.0;
        QTest::newRow("on pixel centres, 4 px") << int(OnCentres) << 4.0;
        QTest::newRow("near pixel centres, 2 px") << int(NearCentres) << 2.0;
        QTest::newRow("sparse, 2 px") << int(Sparse) << 2.0;
        QTest::newRow("crossing lines, 2 px") << int(Crossing) << 2.0;
        QTest::newRow("far outside, 2 px") << int(Far) << 2.0;
    }
    void columnByColumnIsPieceByPiece()
    {
        QFETCH(int, shape);
        QFETCH(double, width);
        QRandomGenerator rng(77 + shape);
        int runs = 0;
        for (int round = 0; round < 150; ++round) {
            const QVector<QVector<QPointF>> lines = randomLines(Shape(shape), rng);
            const QVector<QRect> reference = strokeSpans(lines, width, true);
            QCOMPARE(strokeSpans(lines, width), reference);
            runs += reference.size();
        }
        QVERIFY(runs > 1000);
        QVERIFY(strokeSpans({}, width).isEmpty());
        QVERIFY(strokeSpans({{QPointF(5, 5)}}, width).isEmpty());
    }

    // Dashed one-pixel pens along level polylines: the filled runs are the
    // painter's own pixels for every pattern, drawn as one polyline or as a
    // path of many, offset by whole pixels either way (the rasterizer rounds
    // in the device's coordinates), clipped, into an image the fill cannot write into, and with lines
    // running off the image or slanting, which the painter draws.
    void dashedLevelLinesAreThePaintersPixels_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<bool>("clipped");
        QTest::addColumn<int>("format");
        const int argb = QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("dots") << int(Qt::DotLine) << QPoint() << false << argb;
        QTest::newRow("dashes") << int(Qt::DashLine) << QPoint() << false << argb;
        QTest::newRow("dash dot") << int(Qt::DashDotLine) << QPoint() << false << argb;
        QTest::newRow("dash dot dot") << int(Qt::DashDotDotLine) << QPoint() << false << argb;
        QTest::newRow("custom, dashes shorter than a pixel") << int(Qt::CustomDashLine) << QPoint() << false << argb;
        QTest::newRow("dots, offset") << int(Qt::DotLine) << QPoint(7, 3) << false << argb;
        QTest::newRow("dots, offset back") << int(Qt::DotLine) << QPoint(-9, -5) << false << argb;
        QTest::newRow("dots, clipped") << int(Qt::DotLine) << QPoint(2, 0) << true << argb;
        QTest::newRow("dots, RGB32") << int(Qt::DotLine) << QPoint() << false << int(QImage::Format_RGB32);
        QTest::newRow("dots, an image the fill leaves to the painter")
            << int(Qt::DotLine) << QPoint() << true << int(QImage::Format_RGB888);
    }
    void dashedLevelLinesAreThePaintersPixels()
    {
        QFETCH(int, style);
        QFETCH(QPoint, offset);
        QFETCH(bool, clipped);
        QFETCH(int, format);
        const QSize size(160, 48);
        QPen pen(QBrush(QColor(230, 150, 40)), 1, Qt::PenStyle(style), Qt::SquareCap, Qt::BevelJoin);
        if (style == Qt::CustomDashLine)
            pen.setDashPattern({3.3, 1.5, 0.5, 2, 0.2, 1});
        QRandomGenerator rng(1400 + style + offset.x());
        int levelRuns = 0;
        for (int round = 0; round < 400; ++round) {
            const QVector<QVector<QPointF>> lines = randomLevelLines(rng, size, round % 2 ? 1 : 1 + int(rng.bounded(6)));
            const auto draw = [&](bool byPainter) {
                QImage image = blankImage(size, QImage::Format(format));
                QPainter p(&image);
                p.translate(offset);
                if (clipped)
                    p.setClipRect(QRect(QPoint(12, 5) - offset, QSize(120, 30)));
                p.setPen(pen);
                if (!byPainter) {
                    drawPolylines(p, lines, round % 3 == 0);
                } else if (lines.size() == 1) {
                    p.drawPolyline(lines.first().constData(), lines.first().size());
                } else {
                    QPainterPath path;
                    for (const QVector<QPointF> &line : lines)
                        path.addPolygon(QPolygonF(line));
                    p.drawPath(path);
                }
                return image;
            };
            const QImage painted = draw(true), filled = draw(false);
            if (painted != filled) {
                for (const QVector<QPointF> &line : lines)
                    qWarning() << line;
                QFAIL(qPrintable(QStringLiteral("round %1 differs").arg(round)));
            }
            QVector<int> others;
            levelDashSpans(lines, pen.dashPattern(), QRectF(QPointF(0, 0), QSizeF(size)).translated(-offset), offset,
                           lines.size() == 1, &others);
            levelRuns += lines.size() - others.size();
        }
        QVERIFY2(levelRuns > 600, "most lines were filled, not left to the painter");
    }

    // What is left to the painter: lines that leave the bounds, are not
    // level, go right to left or are single points; a bad pattern leaves all.
    void dashedLinesTheFillDoesNotTake()
    {
        const QRectF bounds(0, 0, 100, 50);
        const QVector<qreal> dots{1, 2};
        const QVector<QVector<QPointF>> lines{
            {{3.5, 10}, {40, 10}},          // filled
            {{-2, 10}, {40, 10}},           // leaves the bounds
            {{3, 10}, {40, 10.25}},         // not level
            {{40, 10}, {3, 10}},            // right to left
            {{7, 7}},                       // one point
            {{5, 60}, {9, 60}},             // below the bounds
        };
        QVector<int> others;
        const QVector<QRect> runs = levelDashSpans(lines, dots, bounds, QPoint(), false, &others);
        QCOMPARE(others, (QVector<int>{1, 2, 3, 4, 5}));
        QVERIFY(!runs.isEmpty());
        for (const QRect &run : runs)
            QCOMPARE(run.top(), 10);
        others.clear();
        QVERIFY(levelDashSpans(lines, {qQNaN(), 2}, bounds, QPoint(), false, &others).isEmpty());
        QCOMPARE(others.size(), lines.size());
    }
};

KELVANE_TEST(StrokeSpansTest)

#include "tst_strokespans.moc"
