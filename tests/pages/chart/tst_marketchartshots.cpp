/*
 * Builds market chart windows filled with generated daily bars and saves grabs of the screen as
 * PNG files. Setup settles the output folder, keeps the charts off any gateway and resets the
 * window settings; each picture slot then sets a skin, makes a fresh window for it and hands every
 * state to one grabbing helper. Skin and UI scale belong to the whole application, not to a
 * window, so they carry over between slots until they are put back.
 */
#include "testmain.h"

#include "marketwindowtestsupport.h"

#include "floatingtoolbar.h"
#include "skinsheet.h"
#include "skinsheets.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace MarketWindowTest;

// Pictures of the market chart window for a person to look at: with
// KELVANE_SHOTS naming a folder and a real display (Xvfb), the layouts in
// each skin with the pin off and on, and the tool bar with the drawing
// palette at two scales. Checks nothing; skipped otherwise.
class MarketChartShotsTest : public QObject
{
    Q_OBJECT

    QString dir;

    static void applySkin(int skin)
    {
        initSkinStyleSheets();
        QFile file(skinStyleSheetPath(skin));
        if (file.open(QIODevice::ReadOnly))
            qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
        applySkinColors(skin);
    }

    // The window and what floats over it, as the screen shows them.
    void shoot(const QString &name)
    {
        // Runs the event loop so that pending layout and painting reach the display; an immediate
        // grab could still show the previous state.
        QTest::qWait(150);
        // Window id 0 means the whole screen, which brings in separate top-level windows such as
        // the palette. The region holds the window set below: 10 + 1200 = 1210 of 1500 across, 10
        // + 760 = 770 of 820 down.
        const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1500, 820);
        screen.save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    std::unique_ptr<MarketChartWindow> windowWithBars()
    {
        auto w = makeWindow();
        w->setGeometry(10, 10, 1200, 760);
        w->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        const KLineList bars = dayBars(260, QDate(2023, 3, 1));
        for (ChartView *v : w->allViews())
            v->showBarsNow(QStringLiteral("600000"), v->periodId(), bars);
        // Emitted by hand with the last bar's close, so the price passed on agrees with the last
        // bar drawn.
        emit w->viewOf(QStringLiteral("market_main"))
            ->latestDailyChanged(QStringLiteral("market_main"), QStringLiteral("600000"), QStringLiteral("浦发银行"),
                                 double(bars.last().close), 0, 0);
        return w;
    }

private slots:
    void initTestCase()
    {
        dir = qEnvironmentVariable("KELVANE_SHOTS");
        // A skip here skips the picture slots too, and comes before the folder is made or a
        // setting cleared.
        if (dir.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("pictures only with KELVANE_SHOTS and a display");
        QDir().mkpath(dir);
        pointGatewayNowhere();
        clearWindowSettings();
        setRecord(false, QStringLiteral("600000"), QStringLiteral("浦发银行"), 12.0f, 12.3f);
    }
    void cleanupTestCase()
    {
        qApp->setStyleSheet(QString());
        applySkinColors(1);
        publishUiScale(1.0, 1.0);
        resetEndpoints();
    }

    void layouts()
    {
        const char *skins[] = {"light", "dark", "gray"};
        // The index is the skin number and picks the file name: skin 1 gives 51-dark-layout1.png.
        for (int skin = 0; skin < 3; ++skin) {
            applySkin(skin);
            auto w = windowWithBars();
            w->applyTheme();
            w->show();
            const QString prefix = QStringLiteral("51-%1-").arg(QLatin1String(skins[skin]));
            w->singleLayout()->trigger();
            shoot(prefix + QStringLiteral("layout1"));
            w->dualLayout()->trigger();
            shoot(prefix + QStringLiteral("layout2"));
            w->quadLayout()->trigger();
            shoot(prefix + QStringLiteral("layout4"));
            w->pin()->setChecked(true);
            shoot(prefix + QStringLiteral("layout4-pinned"));
            w->pin()->setChecked(false);
            w->close();
        }
    }

    void toolBarAndPalette()
    {
        const char *skins[] = {"light", "dark", "gray"};
        for (double scale : {1.0, 1.5}) {
            // Published before the window is made, so the window is built at this scale.
            publishUiScale(scale, 1.0);
            for (int skin = 0; skin < 3; ++skin) {
                applySkin(skin);
                auto w = windowWithBars();
                w->applyTheme();
                w->show();
                w->draw()->trigger();
                // Without a palette the picture is still taken. An unframed window at 10,10 puts
                // the palette at 1050,150, over its right side.
                if (FloatingToolBar *palette = w->drawingPalette())
                    palette->move(w->x() + w->width() - 160, w->y() + 140);
                shoot(QStringLiteral("53-%1-scale%2").arg(QLatin1String(skins[skin])).arg(scale == 1.0 ? "1" : "1.5"));
                w->close();
            }
        }
        publishUiScale(1.0, 1.0);
    }
};

KELVANE_TEST(MarketChartShotsTest)

#include "tst_marketchartshots.moc"
