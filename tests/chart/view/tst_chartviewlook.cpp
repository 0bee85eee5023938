/*
 * Checks what a chart view puts on screen: the heights left after a pane is added, the pixels of a
 * tinted SVG icon, the colours of each skin and the right margin the panes share with the candle
 * chart. The first two checks call plain functions and need no window. The other two build a
 * hosted view, fire the chart's own signal to get a subchart and wait for the window to be exposed
 * before reading pixels or geometry. Skin colours are shared by the whole program, so they outlive
 * a single test.
 */
#include "testmain.h"
#include "viewfixtures.h"

#include "chartview.h"
#include "globals.h"
#include "kchartwidget.h"
#include "splitsizes.h"
#include "subchartwidget.h"
#include "svgicons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using ViewFixtures::HostedView;

Q_DECLARE_METATYPE(QList<int>)

class TestChartViewLook : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row as well, so the light or gray skin of one row does not
    // reach the next.
    void cleanup() { applySkinColors(1); }

    // The new pane goes last and the total stays the same, apart from the empty list. For {200}
    // with 150 wanted, giving it all would leave 50, so the old pane keeps 60 and the new one gets
    // 140.
    void newPaneSizes_data()
    {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("tallest gives the wanted height") << QList<int>{600, 150} << QList<int>{450, 150, 150};
        QTest::newRow("keeps 60 when it can") << QList<int>{200} << QList<int>{60, 140};
        QTest::newRow("too small gives 10") << QList<int>{50} << QList<int>{40, 10};
        // A pane of 60 has nothing above its minimum to give, so the new pane falls back to 10,
        // taken from the first of the equals: 60 - 10 = 50.
        QTest::newRow("exactly 60 gives 10") << QList<int>{60, 60} << QList<int>{50, 60, 10};
        QTest::newRow("first of equals") << QList<int>{100, 300, 300} << QList<int>{100, 150, 300, 150};
        QTest::newRow("empty") << QList<int>{} << QList<int>{150};
    }

    void newPaneSizes()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(QList<int>, expected);
        QCOMPARE(splitSizesForNewPane(sizes, 150), expected);
    }

    // The tint replaces the colour and leaves the alpha: black and white both have to come out
    // red.
    void tintedIconKeepsEachPixelsAlpha()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("half.svg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Left half opaque black, right half half-transparent white.
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20' viewBox='0 0 20 20'>"
                   "<rect x='0' y='0' width='10' height='20' fill='#000'/>"
                   "<rect x='10' y='0' width='10' height='20' fill='#fff' fill-opacity='0.5'/></svg>");
        // Closing flushes the markup to disk before the renderer opens the file by its path.
        file.close();
        const QImage image = renderTintedSvgIcon(path, QSize(20, 20), QColor(255, 0, 0)).toImage();
        QCOMPARE(image.size(), QSize(20, 20));
        // One SVG unit is one pixel here, so x = 4 and x = 15 lie well inside their halves, away
        // from the edge at 10.
        const QColor left = image.pixelColor(4, 10);
        QCOMPARE(left.alpha(), 255);
        QCOMPARE(left.red(), 255);
        QCOMPARE(left.green(), 0);
        const QColor right = image.pixelColor(15, 10);
        // Half of 255 is 127.5, so the tolerance takes in rounding either way.
        QVERIFY2(qAbs(right.alpha() - 128) <= 2, qPrintable(QString::number(right.alpha())));
        QCOMPARE(right.red(), 255);
        QCOMPARE(right.blue(), 0);

        // Nothing readable: a transparent pixmap of the size.
        const QImage none = renderTintedSvgIcon(dir.filePath(QStringLiteral("missing.svg")), QSize(8, 8), Qt::red)
                                .toImage();
        QCOMPARE(none.size(), QSize(8, 8));
        QCOMPARE(none.pixelColor(4, 4).alpha(), 0);
    }

    // One view in each skin, as a person sees it; the strips and lines take
    // the theme's colours.
    void viewInTheThreeSkins_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("strip");
        QTest::addColumn<QString>("line");
        QTest::newRow("light") << 0 << "#ffffff" << "#ffffff" << "#dcdcdc";
        QTest::newRow("dark") << 1 << "#000000" << "#000000" << "#600000";
        QTest::newRow("gray") << 2 << "#151515" << "#151515" << "#3a3a3a";
    }

    void viewInTheThreeSkins()
    {
        QFETCH(int, skin);
        QFETCH(QString, background);
        QFETCH(QString, strip);
        QFETCH(QString, line);
        // Set before the view exists: this covers building under a skin, not switching it on a
        // live view.
        applySkinColors(skin);
        HostedView h(QStringLiteral("look"), QSize(900, 560));
        ChartView *v = h.view;
        v->setShowPeriodLabel(true);
        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        v->chartWidget()->setBars(ViewFixtures::dayBars(240));
        emit v->chartWidget()->requestAddSubchart();
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));

        const QImage shot = h.host->grab().toImage();
        // Pictures are written only when this variable is set; the folder must already exist, as
        // saving does not create it.
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            shot.save(QDir(shots).filePath(QStringLiteral("chartview_skin%1.png").arg(skin)));

        const auto at = [&](QWidget *w, QPoint p) { return shot.pixelColor(w->mapTo(h.host.get(), p)); };
        QWidget *bar = v->templateBarWidget();
        QCOMPARE(at(bar, QPoint(bar->width() / 3, bar->height() / 2)).name(), strip);
        QWidget *pane = v->subSplitterWidget();
        QCOMPARE(at(pane, QPoint(pane->width() / 2, 5)).name(), background);
        // The handle between the chart and the panes.
        QSplitter *main = v->mainSplitterWidget();
        // One pixel above the top of the panes is the last row of the handle.
        const int handleY = v->subSplitterWidget()->y() - 1;
        QCOMPARE(shot.pixelColor(main->mapTo(h.host.get(), QPoint(main->width() / 2, handleY))).name(), line);
        // The two icon buttons fit the strip.
        const QList<QToolButton *> buttons = bar->findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 2);
        for (QToolButton *button : buttons) {
            QCOMPARE(button->size(), QSize(bar->height(), bar->height()));
            QVERIFY(!button->icon().isNull());
        }
    }

    // An index's five-figure prices widen the candle chart's price axis: the
    // panes take the same margin, so their bars stay under the candles, and
    // a stock's prices give the room back.
    void panesFollowTheWidenedPriceAxis()
    {
        HostedView h(QStringLiteral("look"), QSize(900, 560));
        ChartView *v = h.view;
        KChartWidget *chart = v->chartWidget();
        emit chart->requestAddSubchart();
        h.host->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.host.get()));
        const int design = chart->marginRight();
        // A failed comparison leaves only the lambda, yet the test is still recorded as failed.
        const auto lineUp = [&] {
            for (SubChartWidget *pane : v->subChartWidgets()) {
                QCOMPARE(pane->width(), chart->width());
                QCOMPARE(pane->marginRight(), chart->marginRight());
                // QRect's right() is the last column inside, hence the + 1: width 800 with margin
                // 60 gives 739 + 1 = 740.
                QCOMPARE(pane->plotRect().right() + 1, chart->width() - chart->marginRight());
            }
        };

        KLineList index = ViewFixtures::dayBars(240);
        for (ChartShow::KLineData &bar : index) {
            for (float *price : {&bar.open, &bar.high, &bar.low, &bar.close})
                *price *= 1093.56f;
        }
        v->setSymbol(QStringLiteral("399001"), QStringLiteral("深证成指"));
        chart->setBars(index);
        // Grabbing paints the view at once, so the margins are read after the new bars are drawn.
        h.host->grab();
        QVERIFY(chart->marginRight() > design);
        // Without a pane the loop in lineUp would compare nothing and pass.
        QVERIFY(!v->subChartWidgets().isEmpty());
        lineUp();

        v->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        chart->setBars(ViewFixtures::dayBars(240));
        h.host->grab();
        // The margin has to shrink again, not just grow to the widest price seen.
        QCOMPARE(chart->marginRight(), design);
        lineUp();
    }
};

KELVANE_TEST(TestChartViewLook)
#include "tst_chartviewlook.moc"
