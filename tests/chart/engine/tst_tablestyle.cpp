/*
 * Checks that one call to the stock table style scales header and row sizes with the published UI
 * scale and turns a plain QTableView into a read-only, single-row list without grid, frame or sort
 * arrow.
 */
#include "testmain.h"

#include "globals.h"
#include "tablestyle.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

class TableStyleTest : public QObject
{
    Q_OBJECT

private slots:
    // The published scale would outlive a test function, so it is put back to 1.0 after each one.
    void cleanup() { publishUiScale(1.0, 1.0); }

    void sizesFollowTheScale()
    {
        publishUiScale(1.25, 1.0);
        QTableView view;
        // Shown first, so that isHidden() below holds only because the style call hides it.
        view.verticalHeader()->show();
        applyStockTableStyle(&view, 12);
        QCOMPARE(view.verticalHeader()->defaultSectionSize(), 28);
        QCOMPARE(view.verticalHeader()->minimumSectionSize(), 26);
        QCOMPARE(view.horizontalHeader()->height(), 37);
        QCOMPARE(view.horizontalHeader()->minimumHeight(), 37);
        // 12 at a scale of 1.25 is 15 pixels.
        QCOMPARE(view.horizontalHeader()->font().pixelSize(), 15);
        QVERIFY(view.horizontalHeader()->font().bold());
        QVERIFY(view.verticalHeader()->isHidden());
        QVERIFY(!view.horizontalHeader()->isSortIndicatorShown());
        QVERIFY(view.alternatingRowColors());
        QVERIFY(!view.showGrid());
        QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!view.isCornerButtonEnabled());
        QCOMPARE(view.frameShape(), QFrame::NoFrame);
    }
};

KELVANE_TEST(TableStyleTest)
#include "tst_tablestyle.moc"
