/*
 * Checks the contrast ratio of two colours and the two helpers built on it: readableGround, which
 * picks black or white to go behind an ink, and readableShade, which shifts an ink until it reads
 * on a given ground. The helpers are judged by contrastRatio itself, so the fixed ratios of the
 * first table carry the rest.
 */
#include "testmain.h"

#include "colorcontrast.h"

#include <QTest>

// The contrast of two colours as screen-reading guidelines (WCAG 2) measure it.
class ColorContrastTest : public QObject
{
    Q_OBJECT
private slots:
    void ratios_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21
        // for white and black, whichever comes first.
        QTest::newRow("black on white, either way") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself") << QColor("#3ea6ff") << QColor("#3ea6ff") << 1.0;
        // Pure blue has luminance 0.0722, so 0.1222 / 0.05 = 2.44.
        QTest::newRow("Qt's blue on black") << QColor("#0000ff") << QColor(Qt::black) << 2.44;
        QTest::newRow("mid grey on white") << QColor("#777777") << QColor(Qt::white) << 4.48;
        QTest::newRow("dark red on near-black") << QColor("#5b0101") << QColor("#0a0a0a") << 1.37;
        QTest::newRow("alpha is ignored") << QColor(0, 0, 0, 10) << QColor(Qt::white) << 21.0;
    }
    void ratios()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        // The table gives two decimals, hence the tolerance of 0.01.
        QVERIFY2(qAbs(contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(a, b))));
    }

    void groundReadsUnderAnyInk()
    {
        QCOMPARE(readableGround(QColor("#404040")), QColor(Qt::white));
        QCOMPARE(readableGround(QColor("#fffb00")), QColor(Qt::black));
        // The better of the two grounds always reaches 4.5 (at least √21).
        for (int v = 0; v < 256; v += 5) {
            // An ink's ratios to black and to white multiply to 21, so they cannot both lie below
            // the root of it, about 4.58.
            for (const QColor &ink : {QColor(v, 0, 0), QColor(0, v, 0), QColor(0, 0, v), QColor(v, v, v)})
                QVERIFY(contrastRatio(ink, readableGround(ink)) >= 4.5);
        }
    }

    // A colour that does not read keeps its hue and moves its lightness
    // only as far as it must, away from the ground.
    void shadesKeepTheHue_data()
    {
        QTest::addColumn<QColor>("ink");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("direction"); // -1 darker, 0 unchanged, 1 lighter
        // Red on black is 0.2626 / 0.05 = 5.25, already enough; on white it is 1.05 / 0.2626 =
        // 4.0, so there it must darken.
        QTest::newRow("reads already") << QColor("#ff0000") << QColor(Qt::black) << 4.5 << 0;
        QTest::newRow("cyan on white") << QColor("#00ffff") << QColor(Qt::white) << 4.5 << -1;
        QTest::newRow("red on white") << QColor("#ff0000") << QColor(Qt::white) << 4.5 << -1;
        QTest::newRow("gold on light grey") << QColor("#eab30a") << QColor("#f3f3f3") << 4.5 << -1;
        QTest::newRow("sky blue on red") << QColor("#00a2fa") << QColor("#c00000") << 4.5 << 1;
        QTest::newRow("slate blue on bright red") << QColor("#483d8b") << QColor("#e02020") << 4.5 << 1;
        QTest::newRow("icon ratio") << QColor("#3ea6ff") << QColor(Qt::white) << 3.0 << -1;
    }
    void shadesKeepTheHue()
    {
        QFETCH(QColor, ink);
        QFETCH(QColor, ground);
        QFETCH(double, ratio);
        QFETCH(int, direction);
        const QColor shade = readableShade(ink, ground, ratio);
        QVERIFY2(contrastRatio(shade, ground) >= ratio, qPrintable(shade.name()));
        QCOMPARE(shade.toHsl().hslHue(), ink.toHsl().hslHue());
        const int moved = shade.toHsl().lightness() - ink.toHsl().lightness();
        // Reduces the change in lightness to its sign, to match the direction column.
        QCOMPARE(moved > 0 ? 1 : moved < 0 ? -1 : 0, direction);
        // One step less and it would not read.
        if (direction != 0) {
            // Takes one step back towards the ink: for a darkened shade the direction is -1, so
            // subtracting it makes the colour one step lighter.
            const QColor less = QColor::fromHsl(ink.toHsl().hslHue(), ink.toHsl().hslSaturation(),
                                                shade.toHsl().lightness() - direction);
            QVERIFY(contrastRatio(less, ground) < ratio);
        }
    }
};

KELVANE_TEST(ColorContrastTest)
#include "tst_colorcontrast.moc"
