/*
 * Checks scaledPx against a table of scales, base sizes and floors, assigning the global
 * uiScaleFactor directly before the call.
 */
#include "testmain.h"

#include "globals.h"
#include "scaledpx.h"

#include <QTest>

// Scaled pixel sizes are truncated, never rounded, then raised to their floor.
class ScaledPxTest : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this after every data row, so a scale set by one row does not leak into the next.
    void cleanup() { publishUiScale(1.0, 1.0); }

    void sizes_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("px");
        QTest::newRow("larger") << 1.25 << 16 << 14 << 20;
        QTest::newRow("20.9 is 20, not 21") << 0.95 << 22 << 1 << 20;
        // 16 * 0.8 is 12.8, cut to 12, then raised to 14.
        QTest::newRow("below the floor") << 0.8 << 16 << 14 << 14;
        QTest::newRow("default floor is 1") << 0.5 << 1 << 1 << 1;
        QTest::newRow("no scale yet counts as 1") << 0.0 << 30 << 1 << 30;
    }
    void sizes()
    {
        QFETCH(double, scale);
        QFETCH(int, base);
        QFETCH(int, min);
        QFETCH(int, px);
        uiScaleFactor = scale;
        QCOMPARE(scaledPx(base, min), px);
    }
};

KELVANE_TEST(ScaledPxTest)
#include "tst_scaledpx.moc"
