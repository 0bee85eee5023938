/*
 * Checks the top bar widget on its own, without a main window: its sizes under a UI scale, its tab
 * and window buttons with their signals, and the colours of its icons. Tests that read a size or
 * an icon build a fresh bar, but the UI scale and the registered icon resources belong to the
 * whole process, so each test that changes them needs them put back afterwards. Icon colours are
 * judged by rendering to a pixmap and searching its pixels, not by asking the icon.
 */
#include "testmain.h"

#include "globals.h"
#include "iconresources.h"
#include "topbar.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Outside any namespace, as the resource macros want.
static void dropIconResources()
{
    // Takes the compiled-in icon collection out of Qt's resource system, so paths under it stop
    // resolving until restoreIconResources() registers it again.
    Q_CLEANUP_RESOURCE(icons);
}
static void restoreIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

// Whether any opaque pixel of pixmap has colour's RGB.
bool hasOpaquePixel(const QPixmap &pixmap, const QColor &colour)
{
    // ARGB32 holds colours that are not multiplied by alpha, so the channels read below compare
    // directly with a QColor.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Blended edge pixels are partly transparent and are skipped; only a fully covered
            // pixel shows the exact tint. The masks drop the alpha byte, which QColor::rgb() sets
            // to 255.
            if (qAlpha(p) == 255 && (p & 0xffffff) == (colour.rgb() & 0xffffff))
                return true;
        }
    // A null pixmap has no pixels and also ends here, so a "colour is absent" check means
    // something only beside one that finds a colour in the same icon.
    return false;
}

} // namespace

class TopBarTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, even a failed one, so the 1.5
    // row cannot leak its scale into later tests.
    void cleanup() { publishUiScale(1.0, 1.0); }

    // Scaled sizes are cut down to whole pixels, not rounded: at 1.5 a bar of 35 gives 52.5 and is
    // expected as 52, a button height of 23 gives 34.5 and 34, a tab width of 65 gives 97.5 and
    // 97.
    void sizesFollowTheScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("bar");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("buttonHeight");
        QTest::addColumn<int>("tabWidth");
        QTest::addColumn<int>("tabFontPx");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("logo");
        QTest::addColumn<int>("titlePx");
        QTest::newRow("1.0") << 1.0 << 35 << 6 << 23 << 65 << 13 << 26 << 14 << 20 << 14;
        QTest::newRow("1.5") << 1.5 << 52 << 9 << 34 << 97 << 19 << 39 << 21 << 30 << 21;
        // Scales below 1 do not shrink the bar: 35 * 0.8 would be 28, yet 35 is expected.
        QTest::newRow("0.8 counts as 1.0") << 0.8 << 35 << 6 << 23 << 65 << 13 << 26 << 14 << 20 << 14;
    }
    void sizesFollowTheScale()
    {
        QFETCH(double, scale);
        QFETCH(int, bar);
        QFETCH(int, margin);
        QFETCH(int, buttonHeight);
        QFETCH(int, tabWidth);
        QFETCH(int, tabFontPx);
        QFETCH(int, windowWidth);
        QFETCH(int, icon);
        QFETCH(int, logo);
        QFETCH(int, titlePx);
        // The scale is set before the bar is constructed, so these checks do not cover a scale
        // that changes under an existing bar.
        publishUiScale(scale, 1.0);
        TopBar topBar;
        topBar.applyIconTheme(true);
        // Equal minimum and maximum pin the height, so a surrounding layout can neither stretch
        // nor squeeze the bar.
        QCOMPARE(topBar.minimumHeight(), bar);
        QCOMPARE(topBar.maximumHeight(), bar);
        QCOMPARE(topBar.layout()->contentsMargins().top(), margin);
        QCOMPARE(topBar.layout()->contentsMargins().bottom(), margin);

        QAbstractButton *market = topBar.tabButton(QStringLiteral("market"));
        QVERIFY(market);
        // The short market label fits the base width; a longer one may exceed it, as
        // buttonsAndSignals() checks for the stone button.
        QCOMPARE(market->maximumSize(), QSize(tabWidth, buttonHeight));
        QCOMPARE(market->font().pixelSize(), tabFontPx);
        QCOMPARE(market->iconSize(), QSize(icon, icon));
        for (QPushButton *b : {topBar.settingsButton(), topBar.minimizeButton(), topBar.maximizeButton(),
                               topBar.closeButton()}) {
            QCOMPARE(b->maximumSize(), QSize(windowWidth, buttonHeight));
            QCOMPARE(b->iconSize(), QSize(icon, icon));
        }
        auto *title = topBar.findChild<QLabel *>(QStringLiteral("topBarTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Velora·Lumora"));
        QCOMPARE(title->font().pixelSize(), titlePx);
        // The size is also written into the style sheet, whose font-size overrides one set with
        // setFont(), so both have to follow the scale.
        QCOMPARE(title->styleSheet(), QStringLiteral("font-size: %1px; font-weight: bold;").arg(titlePx));
        const QList<QLabel *> labels = topBar.findChildren<QLabel *>();
        // The logo label is found by elimination, as the first label that is not the title;
        // another label placed ahead of it in the bar would be picked instead.
        const auto logoLabel = std::find_if(labels.begin(), labels.end(), [title](QLabel *l) { return l != title; });
        QVERIFY(logoLabel != labels.end());
        QCOMPARE((*logoLabel)->maximumSize(), QSize(logo, logo));
    }

    void buttonsAndSignals()
    {
        TopBar topBar;
        // keys and texts are matched by index, and the key also names the icon file: "trade" must
        // give :/icon/svg/trade.svg.
        const QStringList keys = {QStringLiteral("market"), QStringLiteral("trade"), QStringLiteral("stone"),
                                  QStringLiteral("nav")};
        const QStringList texts = {QStringLiteral("市场"), QStringLiteral("交易"), QStringLiteral("Velora室"),
                                   QStringLiteral("导航")};
        for (int i = 0; i < keys.size(); ++i) {
            QAbstractButton *b = topBar.tabButton(keys.at(i));
            QVERIFY(b);
            QCOMPARE(b->text(), texts.at(i));
            QCOMPARE(b->property("topbarRole").toString(), QStringLiteral("nav"));
            QCOMPARE(b->property("topbarKey").toString(), keys.at(i));
            QCOMPARE(b->property("topbarIconPath").toString(), QStringLiteral(":/icon/svg/%1.svg").arg(keys.at(i)));
        }
        QVERIFY(topBar.tabButton(QStringLiteral("market"))->isChecked());
        // A label wider than 65 px widens its button instead of being clipped.
        QAbstractButton *stone = topBar.tabButton(QStringLiteral("stone"));
        QVERIFY(stone->maximumWidth() >= 65);
        // Text width depends on the font of the machine, so this is a lower bound and not an exact
        // size.
        QVERIFY(stone->maximumWidth()
                >= stone->iconSize().width() + QFontMetrics(stone->font()).horizontalAdvance(stone->text()));
        QCOMPARE(topBar.closeButton()->property("topbarRole").toString(), QStringLiteral("close"));
        QCOMPARE(topBar.minimizeButton()->property("topbarRole").toString(), QStringLiteral("win"));
        QCOMPARE(topBar.maximizeButton()->property("topbarIconPathRestore").toString(),
                 QStringLiteral(":/icon/svg/restore.svg"));

        QSignalSpy tabs(&topBar, &TopBar::tabKeyChanged);
        topBar.tabButton(QStringLiteral("stone"))->click();
        // The second click lands on a tab that is already current and must still emit, hence two
        // signals.
        topBar.tabButton(QStringLiteral("stone"))->click();
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.at(1).first().toString(), QStringLiteral("stone"));

        QSignalSpy settings(&topBar, &TopBar::settingsClicked);
        QSignalSpy minimise(&topBar, &TopBar::minimizeClicked);
        QSignalSpy maximise(&topBar, &TopBar::maximizeClicked);
        QSignalSpy close(&topBar, &TopBar::closeClicked);
        topBar.settingsButton()->click();
        topBar.minimizeButton()->click();
        topBar.maximizeButton()->click();
        topBar.closeButton()->click();
        QCOMPARE(settings.size() + minimise.size() + maximise.size() + close.size(), 4);
        QCOMPARE(close.size(), 1);

        topBar.setMaximizedState(true);
        QCOMPARE(topBar.maximizeButton()->toolTip(), QStringLiteral("还原"));
        topBar.setMaximizedState(false);
        QCOMPARE(topBar.maximizeButton()->toolTip(), QStringLiteral("最大化"));
    }

    void currentTabSkipsHiddenAndDisabledButtons()
    {
        TopBar topBar;
        // The spy is attached before the first change, so the final check covers the ignored
        // requests as well as the one that succeeds.
        QSignalSpy tabs(&topBar, &TopBar::tabKeyChanged);
        topBar.setTabButtonVisible(QStringLiteral("trade"), false);
        topBar.setCurrentTabKey(QStringLiteral("trade"));
        QVERIFY(topBar.tabButton(QStringLiteral("market"))->isChecked());
        topBar.setTabButtonEnabled(QStringLiteral("stone"), false);
        topBar.setCurrentTabKey(QStringLiteral("stone"));
        QVERIFY(topBar.tabButton(QStringLiteral("market"))->isChecked());
        // An unknown key must be ignored by both setters, leaving the current tab as it was.
        topBar.setCurrentTabKey(QStringLiteral("no-such-page"));
        topBar.setTabButtonVisible(QStringLiteral("no-such-page"), false);
        QVERIFY(topBar.tabButton(QStringLiteral("market"))->isChecked());

        topBar.setCurrentTabKey(QStringLiteral("nav"));
        QVERIFY(topBar.tabButton(QStringLiteral("nav"))->isChecked());
        // Checking one tab has to uncheck the previous one.
        QVERIFY(!topBar.tabButton(QStringLiteral("market"))->isChecked());
        QVERIFY(tabs.isEmpty()); // checking by program emits nothing
    }

    void tintedIconsCarryTheColour()
    {
        const QSize side(32, 32);
        const QColor green(QStringLiteral("#12ab34"));
        const QIcon tinted = loadCurrentColorSvgIcon(QStringLiteral(":/icon/svg/close.svg"), green, side);
        QVERIFY(hasOpaquePixel(tinted.pixmap(side), green));

        // An icon without "currentColor" keeps its own colours.
        QTemporaryDir dir;
        const QString red = dir.filePath(QStringLiteral("red.svg"));
        QFile f(red);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                "<rect width='10' height='10' fill='#ff0000'/></svg>");
        // Closing flushes the buffered text to disk, so the loader reads a complete file.
        f.close();
        const QPixmap own = loadCurrentColorSvgIcon(red, green, side).pixmap(side);
        QVERIFY(hasOpaquePixel(own, Qt::red));
        QVERIFY(!hasOpaquePixel(own, green));

        // Page buttons: the normal colour unchecked, white checked.
        const QIcon twoState = loadTwoStateSvgIcon(QStringLiteral(":/icon/svg/market.svg"), green, Qt::white, side);
        QVERIFY(hasOpaquePixel(twoState.pixmap(side, QIcon::Normal, QIcon::Off), green));
        QVERIFY(hasOpaquePixel(twoState.pixmap(side, QIcon::Normal, QIcon::On), Qt::white));
        QVERIFY(!hasOpaquePixel(twoState.pixmap(side, QIcon::Normal, QIcon::On), green));

        // The theme: grey on the dark skins, dark grey on the light one.
        TopBar topBar;
        const QSize icon = topBar.closeButton()->iconSize();
        topBar.applyIconTheme(true);
        QVERIFY(hasOpaquePixel(topBar.closeButton()->icon().pixmap(icon), QColor(QStringLiteral("#aaaaaa"))));
        topBar.applyIconTheme(false);
        QVERIFY(hasOpaquePixel(topBar.closeButton()->icon().pixmap(icon), QColor(QStringLiteral("#404040"))));
    }

    void missingIconsFallBackToText()
    {
        // Registered once for good, so that the bar does not bring them back.
        initIconResources();
        dropIconResources();
        struct Restore
        {
            // Runs on every way out, including the early return of a failing QCOMPARE. Being
            // declared before topBar, it is destroyed after it, so the icons stay absent for the
            // bar's whole life.
            ~Restore() { restoreIconResources(); }
        } restore;
        TopBar topBar;
        topBar.applyIconTheme(true);
        QCOMPARE(topBar.minimizeButton()->text(), QStringLiteral("-"));
        QCOMPARE(topBar.maximizeButton()->text(), QStringLiteral("□"));
        QCOMPARE(topBar.closeButton()->text(), QStringLiteral("×"));
        // The settings button has no text to fall back on, unlike the three window buttons.
        QVERIFY(topBar.settingsButton()->text().isEmpty());
    }
};
KELVANE_TEST(TopBarTest)

#include "tst_topbar.moc"
