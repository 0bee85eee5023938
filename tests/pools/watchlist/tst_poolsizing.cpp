/*
 * Checks how pool columns share the panel's width, first in the bare function arrangePoolColumns
 * and then in a shown panel. The panel tests write empty pool files and saved sizes before opening
 * the panel, since those decide how many columns it has and whether the sizes fit them. They then
 * compare the splitter's widths with the saved setting, which have to agree.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "poolcolumnsizing.h"

using namespace WatchlistTest;

class PoolColumnSizingTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        resetWatchlist(QDateTime());
    }

    void arrangement_data()
    {
        // In the row for 700, three columns of 240 need 720, so the last collapses to 26 and the
        // second gets 700 - 240 - 26 = 434. For a single pool in 200 the result is wider than the
        // space given.
        QTest::addColumn<int>("width");
        QTest::addColumn<QVector<int>>("preferred");
        QTest::addColumn<QVector<int>>("sizes");
        QTest::newRow("one pool in 200 gets 300") << 200 << QVector<int>{240} << QVector<int>{300};
        QTest::newRow("three pools in 700") << 700 << QVector<int>{240, 240, 240} << QVector<int>{240, 434, 26};
        QTest::newRow("all fit, the rest to the last") << 1000 << QVector<int>{240, 240, 240}
                                                        << QVector<int>{240, 240, 520};
        QTest::newRow("narrow: every column collapsed, the rest to column 0")
            << 300 << QVector<int>{400, 240} << QVector<int>{274, 26};
        QTest::newRow("open columns share evenly") << 800 << QVector<int>{160, 160, 160, 240}
                                                    << QVector<int>{200, 200, 200, 200};
    }
    void arrangement()
    {
        QFETCH(int, width);
        QFETCH(QVector<int>, preferred);
        QFETCH(QVector<int>, sizes);
        const QVector<int> collapsed(preferred.size(), 26);
        QCOMPARE(arrangePoolColumns(width, collapsed, preferred, 160, 240), sizes);
    }

    void theActiveColumnTakesADonorsWidth_data()
    {
        QTest::addColumn<QVariantList>("stored");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<int>>("sizes");
        // The clicked column is collapsed and swaps widths with an open one: column 2 takes 200
        // from column 3, though column 1 is open as well. The sum stays 552.
        QTest::newRow("donor to the right first") << QVariantList{26, 300, 26, 200} << 2 << QList<int>{26, 300, 200, 26};
        QTest::newRow("else the nearest to the left") << QVariantList{300, 200, 26, 26} << 3
                                                      << QList<int>{300, 26, 26, 200};
        QTest::newRow("an open column keeps its width") << QVariantList{300, 200, 26, 26} << 1
                                                        << QList<int>{300, 200, 26, 26};
    }
    void theActiveColumnTakesADonorsWidth()
    {
        QFETCH(QVariantList, stored);
        QFETCH(int, clicked);
        QFETCH(QList<int>, sizes);
        // Four files for four stored sizes: a count that differs would be arranged afresh, as the
        // next test shows.
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c", "qrfav_d"})
            writePool(block, {});
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolSizes", stored);
        int total = 34 + 3;
        // Sized so that the stored widths fit exactly, 552 + 37 = 589 in the first row; otherwise
        // the splitter would scale them.
        for (const QVariant &v : stored)
            total += v.toInt();
        auto panel = shownPanel(10, total);
        QVERIFY(panel);
        QVERIFY(panel->sizesAreSettled());
        // A click on the column's title strip.
        panel->poolRecords().at(clicked).label->onClicked();
        QCOMPARE(panel->activeIndex(), clicked);
        QCOMPARE(panel->poolsSplitter()->sizes(), sizes);
        QVariantList saved;
        for (int size : sizes)
            saved << size;
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoritePoolSizes").toList(), saved);
    }

    void savedSizesOfTheWrongLengthArrangeAfresh()
    {
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c"})
            writePool(block, {});
        // Two sizes for three pools.
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolSizes", QVariantList{300, 300});
        auto panel = shownPanel(10, 34 + 700 + 2);
        QVERIFY(panel);
        QTRY_VERIFY(panel->sizesAreSettled());
        const QList<int> sizes = panel->poolsSplitter()->sizes();
        QCOMPARE(sizes.size(), 3);
        QCOMPARE(sizes.at(2), panel->collapsedWidth(2));
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoritePoolSizes").toList().size(), 3);
        // Settled: a wider panel is not arranged again.
        const QVariant saved = tradeSettings->value("MainWindow/GlobalFavoritePoolSizes");
        panel->resize(panel->width() + 100, panel->height());
        // Gives a delayed arrangement time to run, so that an unchanged setting means something.
        QTest::qWait(80);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoritePoolSizes"), saved);
    }
};
KELVANE_TEST(PoolColumnSizingTest)

#include "tst_poolsizing.moc"
