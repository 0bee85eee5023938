#include "testmain.h"

#include "overlaypainter.h"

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
            case OnCentres: {
                // Steps of rational directions from quarter pixels: slanted
                // edges then meet pixel centres' rows exactly.
                static const QPointF steps[] = {{3, 4}, {4, 3}, {3, -4}, {4, -3}, {8, 6}, {6, -8}, {0, 1.5}, {0, -2}, {2.5, 0}};
                const QPointF step = steps[rng.bounded(int(std::size(steps)))] * (rng.bounded(2) ? 0.5 : 1.0);
                if (c == 0)
                    line << QPointF(x + rng.bounded(4) / 4.0, y + rng.bounded(4) / 4.0);
                line << line.last() + step;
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
};

KELVANE_TEST(StrokeSpansTest)

#include "tst_strokespans.moc"
