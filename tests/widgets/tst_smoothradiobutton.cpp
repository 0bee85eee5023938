/*
 * Checks how SmoothRadioButton looks by rendering it off screen and reading pixels back, without
 * showing a window. Each painting test makes a button of fixed size, turns it into an image with
 * paint(), locates the indicator with ringRect(), then samples the centre pixel or scans an area
 * with maxAlpha() or hasColour(). States such as checked, disabled and hovered are set directly on
 * the button between two paints, so differences come from that state alone. The last test covers
 * applyColors() through the colour fields and a plain button's palette.
 */
#include "smoothradiobutton.h"
#include "testmain.h"

#include <QImage>
#include <QRadioButton>
#include <QStyle>
#include <QTest>

namespace {

// The button painted alone on a transparent image (no window background).
QImage paint(SmoothRadioButton &button)
{
    QImage image(button.size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and render() without DrawWindowBackground leaves
    // untouched areas as they are, so the alpha checks depend on this fill.
    image.fill(Qt::transparent);
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QRect ringRect(const SmoothRadioButton &button)
{
    const int iw = button.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, &button);
    const int ih = button.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, &button);
    // The indicator is taken to start at x = 1, centred vertically, and the box grows by one pixel
    // a side to catch antialiased edges. With a 16 x 16 indicator in a button 24 high, (1, 4, 16,
    // 16) becomes (0, 3, 18, 18).
    return QRect(1, (button.height() - ih) / 2, iw, ih).adjusted(-1, -1, 1, 1);
}

int maxAlpha(const QImage &image, const QRect &area)
{
    int best = 0;
    // QRect's bottom() and right() are inclusive, hence <=. Clamping keeps pixel() inside the
    // image, and an area wholly outside gives 0.
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            best = std::max(best, qAlpha(image.pixel(x, y)));
    return best;
}

// A pixel of the colour, give or take the rounding of antialiased edges: a
// one-pixel ring straddles pixels, and whether one of them comes out exact
// depends on the raster engine's SIMD path.
bool hasColour(const QImage &image, const QRect &area, const QColor &colour)
{
    const auto near = [](int a, int b) { return qAbs(a - b) <= 4; };
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QRgb p = image.pixel(x, y);
            // Faint pixels are skipped because their colour is rounded too coarsely: at alpha 64
            // one premultiplied step is about 255 / 64, or 4 levels, which is just the tolerance.
            if (qAlpha(p) >= 64 && near(qRed(p), colour.red()) && near(qGreen(p), colour.green())
                && near(qBlue(p), colour.blue()))
                return true;
        }
    return false;
}

} // namespace

class SmoothRadioButtonTest : public QObject
{
    Q_OBJECT
private slots:
    void dotOnlyWhenChecked()
    {
        SmoothRadioButton button(QStringLiteral("今日"));
        button.resize(80, 24);
        const QPoint centre = ringRect(button).center();
        button.setChecked(false);
        // QColor built from a QRgb drops the alpha, so this compares red, green and blue only.
        QCOMPARE(QColor(paint(button).pixel(centre)).rgb(), button.fillColor.rgb());
        button.setChecked(true);
        QCOMPARE(QColor(paint(button).pixel(centre)).rgb(), button.dotColor.rgb());
    }

    void disabledRingAndTextFadeButDotStays()
    {
        SmoothRadioButton button(QStringLiteral("周榜"));
        button.resize(80, 24);
        button.fillColor = Qt::transparent; // the ring pen alone
        button.setChecked(true);
        const QRect ring = ringRect(button);
        // Starts one column clear of the ring box and runs to the right edge, so ring pixels can't
        // be counted as text.
        const QRect text(ring.right() + 2, 0, button.width() - ring.right() - 2, button.height());
        const QImage enabled = paint(button);
        QCOMPARE(maxAlpha(enabled, text), 255);
        button.setEnabled(false);
        const QImage disabled = paint(button);
        QVERIFY(qAbs(maxAlpha(disabled, text) - 140) <= 1);
        // Ring pixels outside the dot (the top edge of the ring box): never
        // above alpha 140 once disabled, though antialiasing thins them.
        const QRect ringTop(ring.left(), ring.top(), ring.width(), 3);
        // The enabled ring must be clearly stronger than the faded limit, or the next check would
        // pass without any fading.
        QVERIFY(maxAlpha(enabled, ringTop) > 150);
        const int faded = maxAlpha(disabled, ringTop);
        // The lower bound proves the ring is still drawn; the upper one is 140 plus one for
        // rounding.
        QVERIFY2(faded > 60 && faded <= 141, qPrintable(QString::number(faded)));
        QCOMPARE(qAlpha(disabled.pixel(ring.center())), 255);
    }

    void hoverChangesOnlyTheRing()
    {
        SmoothRadioButton button(QStringLiteral("昨日"));
        button.resize(80, 24);
        const QRect ring = ringRect(button);
        // The hover colour must be absent at rest, otherwise finding it later would prove nothing.
        QVERIFY(!hasColour(paint(button), ring, button.hoverRingColor));
        // QWidget::underMouse() reads this attribute, so hover is simulated without a real cursor.
        button.setAttribute(Qt::WA_UnderMouse, true);
        const QImage hovered = paint(button);
        QVERIFY(hasColour(hovered, ring, button.hoverRingColor));
        QCOMPARE(QColor(hovered.pixel(ring.center())).rgb(), button.fillColor.rgb());
    }

    void applyColorsSetsAccentTwiceAndSkipsOtherButtons()
    {
        SmoothRadioButton smooth;
        SmoothRadioButton::applyColors(&smooth, QStringLiteral("#111111"), QStringLiteral("#222222"),
                                       QStringLiteral("#333333"), QStringLiteral("#b00000"));
        QCOMPARE(smooth.textColor, QColor(QStringLiteral("#111111")));
        QCOMPARE(smooth.ringColor, QColor(QStringLiteral("#222222")));
        QCOMPARE(smooth.fillColor, QColor(QStringLiteral("#333333")));
        QCOMPARE(smooth.dotColor, QColor(QStringLiteral("#b00000")));
        // The fourth colour serves both the dot and the hovered ring.
        QCOMPARE(smooth.hoverRingColor, QColor(QStringLiteral("#b00000")));

        QRadioButton plain;
        const QPalette before = plain.palette();
        SmoothRadioButton::applyColors(&plain, QStringLiteral("#111111"), QStringLiteral("#222222"),
                                       QStringLiteral("#333333"), QStringLiteral("#b00000"));
        QCOMPARE(plain.palette(), before);
        // Nothing is compared here: the call only has to return when given no button.
        SmoothRadioButton::applyColors(nullptr, QString(), QString(), QString(), QString());
    }
};

KELVANE_TEST(SmoothRadioButtonTest)
#include "tst_smoothradiobutton.moc"
