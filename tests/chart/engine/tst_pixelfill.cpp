/*
 * Checks PixelFill against QPainter::drawRects, pixel for pixel. Two copies of one random
 * background get the same painter setup and the same rectangles, one copy through the painter and
 * one through PixelFill, and then no pixel may differ. Fixed seeds make each data row repeat the
 * same input. Besides the pixels, two of the tests check whether PixelFill reports that it wrote
 * directly, since a quiet fall back to the painter would pass the pixel comparison without testing
 * anything.
 */
#include "testmain.h"

#include "pixelfill.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTest>
#include <QWidget>

#include <functional>

namespace {

// Random pixels, some opaque, some translucent, some clear: blending
// differs by the background's alpha as much as by the colour's.
QImage noise(const QSize &size, QImage::Format format, QRandomGenerator &rng)
{
    // A QImage built from a size holds uninitialised pixels, so the loops must set each one. On
    // RGB32 the alpha drawn below is not kept.
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // A quarter of the pixels are forced opaque; an even draw would give alpha 255 only
            // once in 256.
            const int a = int(rng.bounded(4)) == 0 ? 255 : int(rng.bounded(256));
            image.setPixelColor(x, y, QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256), a));
        }
    }
    return image;
}

// Colours of every alpha (0 and 255 included), given in 8 and in 16 bits.
QColor randomColor(QRandomGenerator &rng)
{
    if (rng.bounded(2) == 0) {
        const int alphas[] = {0, 1, 128, 254, 255};
        // A third of these colours take an alpha from the list, so the extremes and their
        // neighbours turn up often instead of about once in 256 each.
        const int a = rng.bounded(3) == 0 ? alphas[rng.bounded(5)] : int(rng.bounded(256));
        return QColor(rng.bounded(256), rng.bounded(256), rng.bounded(256), a);
    }
    // 16-bit channels can fall between two 8-bit steps, so any difference in where the two ways
    // round shows up.
    return QColor(QRgba64::fromRgba64(quint16(rng.bounded(65536)), quint16(rng.bounded(65536)),
        quint16(rng.bounded(65536)), quint16(rng.bounded(65536))));
}

// Rectangles overlapping each other, reaching far past the image's edges,
// and some with negative or no size.
QVector<QRect> randomRects(const QSize &size, QRandomGenerator &rng)
{
    QVector<QRect> rects;
    for (int k = 0; k < 60; ++k) {
        const int x = int(rng.bounded(-20, size.width() + 20));
        const int y = int(rng.bounded(-20, size.height() + 20));
        // Of the 60 rectangles, 6 have width and height from -5 to 5 (the upper bound is
        // exclusive), 6 are one-pixel columns from y -1000000 to 1999999, and 48 are 1 to 8 wide
        // and 1 to 30 high.
        if (k % 10 == 0)
            rects.append(QRect(x, y, int(rng.bounded(-5, 6)), int(rng.bounded(-5, 6))));
        else if (k % 10 == 1)
            rects.append(QRect(x, -1000000, 1, 3000000));
        else
            rects.append(QRect(x, y, 1 + int(rng.bounded(8)), 1 + int(rng.bounded(30))));
    }
    return rects;
}

// Rectangles filled in one call with one colour. Where translucent rectangles overlap, the colour
// blends once for each of them, so overlaps may not be merged.
struct Batch
{
    QVector<QRect> rects;
    QColor color;
};

// Draws the batches through the painter's drawRects or through PixelFill.
void drawBatches(QPainter &p, const QVector<Batch> &batches, bool direct, bool *wasDirect = nullptr)
{
    if (!direct) {
        // With a pen set, drawRects would also stroke outlines, which a plain fill has no
        // counterpart for.
        p.setPen(Qt::NoPen);
        for (const Batch &b : batches) {
            p.setBrush(b.color);
            p.drawRects(b.rects);
        }
        return;
    }
    // Built only after the caller has set transform, clip and modes on the painter, so that
    // direct() answers for that state. It goes out of scope before the caller's painter does.
    PixelFill fill(p);
    // Written only on this path; with direct false the caller's flag keeps its old value.
    if (wasDirect)
        *wasDirect = fill.direct();
    for (const Batch &b : batches)
        fill.fill(b.rects, b.color);
}

// Counts exact mismatches, with no tolerance. Both images must have the same size, as only the
// first one's bounds are used.
int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    }
    return n;
}

using Setup = std::function<void(QPainter &)>;

// Paints its batches from paintEvent, so that a render reaches PixelFill through a painter opened
// on a widget. Set batches and direct before rendering and read wasDirect after it.
class FillWidget : public QWidget
{
public:
    QVector<Batch> batches;
    bool direct = false;
    bool wasDirect = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Smaller than the widget on all four sides: at 50 x 40 it leaves x 3 to 43 and y 2 to 36,
        // so a fill that ignored the widget's own clip would show.
        p.setClipRect(QRect(3, 2, width() - 9, height() - 5));
        drawBatches(p, batches, direct, &wasDirect);
    }
};

} // namespace

// Lets a Setup travel through a test data column. The macro specialises a Qt template, so it has
// to stand outside any other namespace.
Q_DECLARE_METATYPE(Setup)

class PixelFillTest : public QObject
{
    Q_OBJECT
private slots:
    void fillsAsDrawRects_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<Setup>("setup");
        // Whether PixelFill is expected to report direct() under this row's setup and format.
        QTest::addColumn<bool>("direct");
        const Setup none = [](QPainter &) {};
        const Setup shifted = [](QPainter &p) { p.translate(-7, 11); };
        // Clips are given in the shifted coordinates. On the image the first covers x 15 to 54 and
        // y 9 to 41, the second x -5 to 39 and y 17 to 116, which leaves x 15 to 39 and y 17 to
        // 41.
        const Setup clipped = [](QPainter &p) {
            p.translate(5, -3);
            p.setClipRect(QRect(10, 12, 40, 33));
            p.setClipRect(QRect(-10, 20, 45, 100), Qt::IntersectClip);
        };
        QTest::newRow("premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << none << true;
        QTest::newRow("rgb32") << int(QImage::Format_RGB32) << none << true;
        QTest::newRow("whole-pixel offset") << int(QImage::Format_ARGB32_Premultiplied) << shifted << true;
        QTest::newRow("rectangle clips") << int(QImage::Format_RGB32) << clipped << true;
        // The clip lies wholly outside the 64 x 48 image: direct() still holds, and the background
        // must stay as it was.
        QTest::newRow("clipped away") << int(QImage::Format_ARGB32_Premultiplied)
                                      << Setup([](QPainter &p) { p.setClipRect(QRect(500, 500, 5, 5)); }) << true;
        // Anything else goes to the painter, and still fills the same.
        QTest::newRow("antialiased") << int(QImage::Format_ARGB32_Premultiplied)
                                     << Setup([](QPainter &p) { p.setRenderHint(QPainter::Antialiasing); }) << false;
        QTest::newRow("half-pixel offset")
            << int(QImage::Format_ARGB32_Premultiplied) << Setup([](QPainter &p) { p.translate(0.5, 0); }) << false;
        QTest::newRow("scaled") << int(QImage::Format_ARGB32_Premultiplied) << Setup([](QPainter &p) { p.scale(2, 1); })
                                << false;
        QTest::newRow("translucent painter")
            << int(QImage::Format_ARGB32_Premultiplied) << Setup([](QPainter &p) { p.setOpacity(0.5); }) << false;
        QTest::newRow("other composition")
            << int(QImage::Format_ARGB32_Premultiplied)
            << Setup([](QPainter &p) { p.setCompositionMode(QPainter::CompositionMode_Plus); }) << false;
        QTest::newRow("unpremultiplied image") << int(QImage::Format_ARGB32) << none << false;
        QTest::newRow("clip off the grid")
            << int(QImage::Format_ARGB32_Premultiplied)
            << Setup([](QPainter &p) { p.setClipRect(QRectF(3.5, 2, 40, 40)); }) << false;
        QTest::newRow("path clip") << int(QImage::Format_ARGB32_Premultiplied) << Setup([](QPainter &p) {
            QPainterPath path;
            path.addEllipse(QRectF(5, 5, 50, 40));
            p.setClipPath(path);
        }) << false;
        // The bounding box of this region also spans ground that neither rectangle covers, so
        // clipping to the box alone would fail.
        QTest::newRow("two rectangles") << int(QImage::Format_ARGB32_Premultiplied) << Setup([](QPainter &p) {
            p.setClipRegion(QRegion(0, 0, 20, 20) + QRegion(30, 30, 20, 20));
        }) << false;
    }

    // Random colours over random backgrounds, filled both ways: not one
    // pixel may differ, and nothing may land outside the image or the clip.
    void fillsAsDrawRects()
    {
        QFETCH(int, format);
        QFETCH(Setup, setup);
        QFETCH(bool, direct);
        QRandomGenerator rng(77);
        const QSize size(64, 48);
        for (int round = 0; round < 25; ++round) {
            const QImage background = noise(size, QImage::Format(format), rng);
            QVector<Batch> batches;
            // Six batches of 60 rectangles land on top of each other, so later colours blend over
            // earlier results and the order counts.
            for (int k = 0; k < 6; ++k)
                batches.append({randomRects(size, rng), randomColor(rng)});
            QImage expected = background, actual = background;
            {
                // The inner scope ends the painter before the image is read. Painting detaches
                // this copy, so background and the other copy stay untouched.
                QPainter p(&expected);
                setup(p);
                drawBatches(p, batches, false);
            }
            bool wasDirect = false;
            {
                QPainter p(&actual);
                setup(p);
                drawBatches(p, batches, true, &wasDirect);
            }
            // Checked before the pixels: a row that took the wrong path could still match.
            QCOMPARE(wasDirect, direct);
            QCOMPARE(differingPixels(actual, expected), 0);
        }
    }

    // Boxes piled hundreds deep (a Chan answer's centres over the whole
    // chart), filled layer by layer and stacked: not one pixel may differ.
    void stackedFillsAsDrawRects_data() { fillsAsDrawRects_data(); }
    // Stacked filling gets all rectangles of one colour in a single call and must give what
    // drawRects gives by blending them one after another. The direct column is not fetched here;
    // only pixels are compared.
    void stackedFillsAsDrawRects()
    {
        QFETCH(int, format);
        QFETCH(Setup, setup);
        QRandomGenerator rng(4711);
        const QSize size(64, 48);
        for (int round = 0; round < 12; ++round) {
            const QImage background = noise(size, QImage::Format(format), rng);
            QColor color = randomColor(rng);
            // The first three rounds pin alpha to 1, 70 and 255: almost no change per layer, a
            // middling one, and full cover. Later rounds keep the random alpha.
            if (round < 3)
                color.setAlpha(round == 0 ? 1 : (round == 1 ? 70 : 255));
            // Many large boxes over most of the image, a few small ones and
            // the odd ones randomRects gives.
            QVector<QRect> rects = randomRects(size, rng);
            for (int k = 0; k < 300; ++k) {
                const int x = int(rng.bounded(-10, 20)), y = int(rng.bounded(-10, 20));
                // Left and top run from -10 to 19, widths from 20 to 79 and heights from 10 to 59,
                // so the boxes pile up in the upper left and many cross the edges.
                rects.append(QRect(x, y, int(rng.bounded(20, 80)), int(rng.bounded(10, 60))));
            }
            QImage expected = background, actual = background;
            {
                QPainter p(&expected);
                setup(p);
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                p.drawRects(rects);
            }
            {
                QPainter p(&actual);
                setup(p);
                PixelFill(p).fillStacked(rects, color);
            }
            QCOMPARE(differingPixels(actual, expected), 0);
        }
    }

    // A widget rendered into an image: its painter's device is the widget,
    // placed in the image by the render's offset and clipped to the widget.
    void widgetRenderedIntoAnImage()
    {
        QRandomGenerator rng(1077);
        FillWidget widget;
        widget.resize(50, 40);
        for (int k = 0; k < 8; ++k)
            widget.batches.append({randomRects(widget.size(), rng), randomColor(rng)});
        const QImage background = noise(QSize(80, 70), QImage::Format_ARGB32_Premultiplied, rng);
        QImage expected = background, actual = background;
        // Together with passing DrawChildren alone, without DrawWindowBackground, this keeps the
        // widget's background from covering the noise that the fills must blend with.
        widget.setAttribute(Qt::WA_NoSystemBackground);
        widget.direct = false;
        // The empty region means the whole widget. It lands at x 13 to 62 and y 9 to 48 of the 80
        // x 70 image, and its own clip narrows that to x 16 to 56 and y 11 to 45.
        widget.render(&expected, QPoint(13, 9), QRegion(), QWidget::DrawChildren);
        widget.direct = true;
        widget.render(&actual, QPoint(13, 9), QRegion(), QWidget::DrawChildren);
        // Only the second render sets the flag, so it tells about the direct run.
        QVERIFY(widget.wasDirect);
        QCOMPARE(differingPixels(actual, expected), 0);
    }
};

KELVANE_TEST(PixelFillTest)

#include "tst_pixelfill.moc"
