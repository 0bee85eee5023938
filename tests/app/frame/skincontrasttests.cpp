/*
 * Each skin is switched on in turn, pictures of the real windows are grabbed, and the contrast of
 * text and icons is worked out from their pixels. The helpers at the top pick colours out of a
 * grabbed image: the commonest colour is taken as the ground, and the one furthest from it as the
 * ink. The test shares one main window across all skins of a data row, so a colour left over from
 * the skin before can show up. Missing widgets end the test at once, while poor colours are
 * gathered in a list and fail it at the end, after every skin has been seen.
 */
#include "framefixture.h"

#include "chartscale.h"
#include "chartview.h"
#include "colorcontrast.h"
#include "configpage.h"
#include "crosshairinfowidget.h"
#include "daybars.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "marketchartwindow.h"
#include "marketpage.h"
#include "skinsheets.h"
#include "skinstyle.h"
#include "startup.h"
#include "topbar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>

// Colours read as a person sees them: for each skin, the links and icons
// against the ground they are painted on, by the screen-reading contrast
// thresholds (4.5 for text, 3 for icons). With KELVANE_SHOTS set to a folder
// the pictures are saved there.
namespace {

// Indexed by skinIndex, so the order is fixed: 0 light, 1 dark, 2 gray. The names go into fault
// lines and picture names.
const char *const skinNames[] = {"light", "dark", "gray"};

// The colour most pixels of the rectangle have.
QColor groundOf(const QImage &image, const QRect &rect)
{
    // Counts each colour and keeps the commonest. This works while the ground covers more pixels
    // than any single ink shade, so a tight rectangle around heavy strokes could give the ink
    // instead.
    QHash<QRgb, int> counts;
    // Clipping keeps pixel() inside the image when a widget reaches past the grabbed area. If
    // nothing is left the loops do not run and the answer is black.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // On a tie the colour met first stays, and QHash gives no fixed order, so a rectangle
        // split evenly between two colours has no settled answer.
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return QColor::fromRgb(best);
}

// How many pixels of the rectangle have exactly this colour.
int countOf(const QImage &image, const QRect &rect, const QColor &colour)
{
    // Only exact matches count. The blended pixels at the edge of smoothed text do not, so the
    // result is lower than the number of pixels a glyph covers.
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor::fromRgb(image.pixel(x, y)) == colour;
    }
    return n;
}

// The pixel of the rectangle that stands out most from ground: the core of
// a glyph or a stroke.
QColor inkOf(const QImage &image, const QRect &rect, const QColor &ground)
{
    // Starting from the ground itself means a rectangle of one flat colour returns that ground.
    // Its contrast is then the lowest there is, and the caller's check fails as it should for text
    // that is not drawn.
    QColor best = ground;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y));
            // Smoothed edges are mixes of ink and ground and so contrast less than the full
            // stroke, which is why the strongest pixel is taken and not the commonest one after
            // the ground.
            if (contrastRatio(c, ground) > contrastRatio(best, ground))
                best = c;
        }
    }
    return best;
}

// The colour of the most opaque pixel of an icon in its normal look.
QColor iconInk(const QAbstractButton *button)
{
    // The ink comes from the icon's own pixmap, not from the screen, so the button's ground is not
    // mixed into it.
    const QImage icon =
        button->icon().pixmap(button->iconSize(), QIcon::Normal, button->isChecked() ? QIcon::On : QIcon::Off).toImage();
    QColor best(Qt::transparent);
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            // Among equally opaque pixels the first one wins, row by row from the top. An icon of
            // several solid colours is therefore judged by one of them.
            if (c.alpha() > best.alpha())
                best = c;
        }
    }
    // The alpha has done its work in the search. From here the colour is treated as a solid one,
    // like the grounds it is compared with.
    best.setAlpha(255);
    return best;
}

// The window must be an ancestor of the widget, as mapTo() requires. The result is in logical
// pixels, which match the pixels of a grab one to one at a device pixel ratio of 1.
QRect rectIn(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

QString describe(const char *what, const QColor &ink, const QColor &ground)
{
    return QStringLiteral("%1: %2 on %3 is %4:1")
        .arg(QLatin1String(what), ink.name(), ground.name())
        .arg(contrastRatio(ink, ground), 0, 'f', 2);
}

void save(const QImage &image, const QString &name)
{
    // Read on every call. Without the variable nothing is written, and the checks do not depend on
    // the pictures.
    const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// n day bars of an index around base.
KLineList indexBars(int n, double base)
{
    // Only the prices and the volume are replaced; whatever else risingDayBars() fills in stays as
    // it was.
    KLineList bars = TestSupport::risingDayBars(n);
    for (int i = 0; i < bars.size(); ++i) {
        ChartShow::KLineData &b = bars[i];
        // The middle price climbs and falls in a wave of 30 bars: the factor of 0.003 is 0 at bar
        // 0, 14 at bar 14, 15 at bar 15, 14 at bar 16 and 1 at bar 29. With a base of 10935.60 the
        // peak is about 11427.70, so the prices keep five digits before the point.
        const double mid = base * (1 + 0.003 * ((i % 30 < 15) ? i % 15 : 15 - i % 15));
        b.open = float(mid);
        // Odd bars close above their middle and even ones below. The wave moves at most 0.3% of
        // base per bar, less than the 0.7% between the two factors, so each even bar after the
        // first also closes below the bar before it. With base 1000, bar 1 closes at 1007.01 and
        // bar 2 at 1002.98. The crosshair check relies on this.
        b.close = float(mid * (i % 2 ? 1.004 : 0.997));
        b.high = float(mid * 1.008);
        b.low = float(mid * 0.992);
        b.volume = 300000000 + 1000 * i;
    }
    return bars;
}

} // namespace

// The fixture is a member and not a local, so cleanup() can take the window down even after a
// QVERIFY has left the test early.
class SkinContrastTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FrameFixture> f;

private slots:
    void initTestCase() { initSkinStyleSheets(); }
    void cleanup()
    {
        // Runs after each data row. The window goes before the setting, so a skin it might still
        // save while closing is removed too, and the next row does not inherit the last skin
        // clicked.
        f.reset();
        tradeSettings->remove(QStringLiteral("Setup/skin"));
    }

    void linksAndIconsRead_data()
    {
        QTest::addColumn<QSize>("size");
        // The narrow row may leave the notes panel hidden. Only the 1920 row insists on seeing its
        // buttons.
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    // Every skin in turn from the settings page, as a user switches: the
    // 关于 link, the status bar's accent, the training room's icons (panel
    // toggles included) and the notes editor's colour buttons; and every
    // chart's price axis holds its index labels whole.
    void linksAndIconsRead()
    {
        QFETCH(QSize, size);
        f = std::make_unique<FrameFixture>();
        MainWindow &w = f->buildShown(size);
        auto *page = w.findChild<ConfigPage *>();
        auto *dialog = w.findChild<QDialog *>(QStringLiteral("settingsDialog"));
        auto *group = page ? page->findChild<QButtonGroup *>(QStringLiteral("skinGroup")) : nullptr;
        // These are needed for every later step, so their absence stops the test instead of
        // joining the list of faults.
        QVERIFY(page && dialog && group);
        auto *market = qobject_cast<MarketPage *>(w.pageForKey(QStringLiteral("market")));
        QVERIFY(market);
        // Ticking the box is what opens the separate chart window fetched next.
        market->multiPeriodBox->setChecked(true);
        // A QPointer turns null if the window is deleted along the way, which is why later uses
        // ask for it again.
        QPointer<MarketChartWindow> chartWindow = market->chartWindow();
        QVERIFY(chartWindow);
        // 1280x800 gives a chart window of 960x600, and 1920x1080 one of 1440x810.
        chartWindow->resize(size * 3 / 4);

        QStringList faults;
        // Notes a fault and carries on, so one run lists every bad colour. The skin's name is read
        // from skinIndex at the moment of the call, so a check must run while its skin is the
        // current one.
        const auto check = [&](bool ok, const QString &what) {
            if (!ok)
                faults << QStringLiteral("%1 %2x%3: %4")
                              .arg(QLatin1String(skinNames[skinIndex]))
                              .arg(size.width())
                              .arg(size.height())
                              .arg(what);
        };
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());

        // The ids in the button group are the skin numbers themselves. The order is light, gray,
        // dark.
        for (int skin : {0, 2, 1}) {
            group->button(skin)->click();
            QCOMPARE(skinIndex, skin);
            // Lets the events the switch has queued, such as repaints, run before anything is
            // grabbed.
            QApplication::processEvents();
            const QString name = QLatin1String(skinNames[skin]) + QLatin1Char('-') + tag;

            // 关于: the link in the palette's link colour on the page.
            w.findChild<TopBar *>()->settingsButton()->click();
            page->navList->setCurrentRow(ConfigPage::AboutRow);
            QApplication::processEvents();
            QLabel *about = nullptr;
            // Labels on the other settings pages may hold links as well; the visibility test
            // leaves only those on the row just chosen.
            for (QLabel *label : page->findChildren<QLabel *>()) {
                if (label->text().contains(QLatin1String("<a href")) && label->isVisible())
                    about = label;
            }
            QVERIFY(about);
            const QImage settings = dialog->grab().toImage();
            save(settings, QStringLiteral("about-") + name);
            const QColor link = about->palette().color(QPalette::Link);
            const QColor page5 = groundOf(settings, rectIn(about, dialog));
            check(contrastRatio(link, page5) >= 4.5, describe("关于 link", link, page5));
            // The contrast above is worked out from the palette, which says nothing about what was
            // painted. Finding more than five pixels of exactly that colour shows that the label
            // really uses it.
            int linkPixels = 0;
            const QRect aboutRect = rectIn(about, dialog).intersected(settings.rect());
            for (int y = aboutRect.top(); y <= aboutRect.bottom(); ++y) {
                for (int x = aboutRect.left(); x <= aboutRect.right(); ++x)
                    linkPixels += QColor::fromRgb(settings.pixel(x, y)) == link;
            }
            check(linkPixels > 5, QStringLiteral("the 关于 link is not drawn in %1").arg(link.name()));
            dialog->reject();

            // The status bar's links and index changes.
            auto *bar = w.findChild<QStatusBar *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(bar);
            const QImage barShot = bar->grab().toImage();
            // Here the colour is asked for, not looked for in the picture: only its contrast with
            // the bar's commonest colour is tested.
            const QColor accent(indexAccentColor(bar));
            const QColor barGround = groundOf(barShot, barShot.rect());
            check(contrastRatio(accent, barGround) >= 4.5, describe("status bar link", accent, barGround));

            // The training room: every icon button shown, the notes editor's
            // A and 背 with the cursor in plain text and in white text.
            QWidget *room = w.pageForKey(QStringLiteral("stone"));
            f->tabs()->setCurrentWidget(room);
            // Reaches the views on hidden pages too, so the market page's chart has bars when its
            // turn comes. Five-digit prices make for wide axis labels, a harder case for the
            // margin check further down.
            for (ChartView *view : w.findChildren<ChartView *>())
                view->showBarsNow(QStringLiteral("SZ399001"), 5, indexBars(120, 10935.60));
            if (chartWindow) {
                for (ChartView *view : chartWindow->findChildren<ChartView *>())
                    view->showBarsNow(QStringLiteral("SH000001"), 5, indexBars(120, 3801.80));
            }
            QApplication::processEvents();
            const QImage roomShot = w.grab().toImage();
            save(roomShot, QStringLiteral("room-") + name);
            int toggles = 0;
            for (QToolButton *button : room->findChildren<QToolButton *>()) {
                // A hidden button has no pixels in the picture, and a null icon would come out of
                // iconInk() as black.
                if (!button->isVisible() || button->icon().isNull() || button->isChecked())
                    continue;
                // The chart views' template bars keep the colours their own
                // table fixes.
                bool inView = false;
                // Climbs the parents until a ChartView is found or there are none left.
                for (QWidget *p = button->parentWidget(); p && !inView; p = p->parentWidget())
                    inView = qobject_cast<ChartView *>(p) != nullptr;
                if (inView)
                    continue;
                // Adds one for each match. The count shows afterwards that the loop met a panel
                // toggle at all; with no buttons found, every contrast check would pass by
                // default.
                toggles += button->objectName() == QLatin1String("stoneRoomPanelToggle");
                const QColor ink = iconInk(button);
                const QColor ground = groundOf(roomShot, rectIn(button, &w));
                const QString what = QStringLiteral("icon %1 (%2)")
                                         .arg(button->objectName().isEmpty() ? button->toolTip() : button->objectName(),
                                              button->toolTip());
                check(contrastRatio(ink, ground) >= 3.0, describe(qPrintable(what), ink, ground));
            }
            check(toggles >= 1, QStringLiteral("no panel toggle shown"));

            // The side column's link in the skin's link colour and the notes
            // label, each on its own ground.
            const QColor skinLink = QApplication::palette().color(QPalette::Link);
            for (const char *name : {"stoneRoomExploreLink", "stoneRoomTacticsHeader"}) {
                auto *text = room->findChild<QWidget *>(QLatin1String(name));
                QVERIFY(text);
                // Both widgets have to exist, but one that is hidden at this size is passed over.
                if (!text->isVisible())
                    continue;
                const QRect r = rectIn(text, &w);
                const QColor ground = groundOf(roomShot, r);
                // The ink is read from the picture, so a colour set by a style sheet is judged as
                // painted. The exact link colour is asked only of the link, not of the header.
                const QColor ink = inkOf(roomShot, r, ground);
                check(contrastRatio(ink, ground) >= 4.5, describe(name, ink, ground));
                if (qstrcmp(name, "stoneRoomExploreLink") == 0)
                    check(countOf(roomShot, r, skinLink) > 5,
                          QStringLiteral("the 探索研习库 link is not drawn in %1").arg(skinLink.name()));
            }

            // The crosshair box over a falling bar of each chart of the room:
            // the values in the falling colour, read on the box as painted.
            int boxes = 0;
            for (ChartView *view : room->findChildren<ChartView *>()) {
                KChartWidget *chart = view->findChild<KChartWidget *>();
                CrosshairInfoWidget *box = view->crosshairInfoWidget();
                // Three bars are the least that work: the falling bar is number 2 or later, and
                // the bar before it is read as well.
                if (!chart || !box || !chart->isVisible() || chart->barCount() < 3)
                    continue;
                // The even bars of the index fall.
                int bar = std::min(chart->barCount() - 1, chart->startIndex() + chart->visibleCount() / 2);
                // Rounds down to an even bar. The last of 120 bars, number 119, becomes 118. The
                // lower limit of 2 leaves the rising bar, number 1, with a bar before it to rise
                // from.
                bar = std::max(2, bar - bar % 2);
                ChartShow::KLineData at, before;
                QVERIFY(chart->barAt(bar, at) && chart->barAt(bar - 1, before));
                // Guards the test's own data: if the bars no longer alternate, this stops the test
                // before a colour is judged as the wrong kind.
                QVERIFY2(at.close < before.close, "the chosen bar does not fall");
                chart->setCrosshair(bar, at.close, chart->indexToX(bar), chart->marginTop() + 1);
                QApplication::processEvents();
                if (!box->isVisible())
                    continue;
                ++boxes;
                const QImage shot = chart->grab().toImage();
                // Two pixels are cut off on each side so that a frame does not count towards the
                // ground or the ink.
                const QRect r = QRect(box->mapTo(chart, QPoint(0, 0)), box->size()).adjusted(2, 2, -2, -2);
                const QColor ground = groundOf(shot, r);
                // Taken by position: the sixth line of the box must be one whose colour follows
                // the bar's direction. If the lines are reordered, this index and the one for the
                // rising bar have to follow.
                const QColor falling = box->valueLines().at(5).color;
                check(contrastRatio(falling, ground) >= 4.5, describe("crosshair box, falling", falling, ground));
                check(countOf(shot, r, falling) > 5,
                      QStringLiteral("the crosshair box draws no value in %1").arg(falling.name()));
                // One picture per skin is enough. Growing the rectangle by two pixels brings back
                // the edge cut off above.
                if (boxes == 1)
                    save(shot.copy(r.adjusted(-2, -2, 2, 2)), QStringLiteral("crosshair-") + name);
                // And the rising bar before it, in red.
                chart->setCrosshair(bar - 1, before.close, chart->indexToX(bar - 1), chart->marginTop() + 1);
                // The rectangle of the falling bar is used again for the ground, which relies on
                // the box staying put when the crosshair moves one bar to the left.
                const QImage risingShot = chart->grab().toImage();
                const QColor rising = box->valueLines().at(5).color;
                // A hue of 0 is a pure red. Greys and white have hue -1 and #f23645 comes to about
                // 355, so none of them passes.
                check(rising.hslHue() == 0 && rising != falling, QStringLiteral("rising values in %1").arg(rising.name()));
                check(contrastRatio(rising, groundOf(risingShot, r)) >= 4.5,
                      describe("crosshair box, rising", rising, groundOf(risingShot, r)));
                // Index -1 takes the crosshair away again, so that it does not appear in the
                // pictures that follow.
                chart->setCrosshair(-1, 0, -1, -1);
            }
            check(boxes >= 1, QStringLiteral("no crosshair box shown"));

            // The notes panel, where the room has the width for it.
            auto *editor = room->findChild<QTextEdit *>(QStringLiteral("textEdit_tatics"));
            QVERIFY(editor);
            int colourButtons = 0;
            // The invalid colour stands for text with no colour of its own, which leaves the
            // choice to the skin. The other two are typed white and a typed red.
            for (const QColor &typed : {QColor(), QColor(Qt::white), QColor(0xf2, 0x36, 0x45)}) {
                // A new format on each pass, so the colour of the pass before is not carried over.
                QTextCharFormat format;
                if (typed.isValid())
                    format.setForeground(typed);
                editor->setCurrentCharFormat(format);
                QApplication::processEvents();
                const QImage shot = w.grab().toImage();
                if (!typed.isValid() && editor->isVisible())
                    save(shot.copy(rectIn(editor->parentWidget(), &w)), QStringLiteral("notes-") + name);
                // The two buttons are recognised by their captions, so changing a caption drops
                // the button from the check, and the count below then shows it at the wide size.
                for (QPushButton *button : room->findChildren<QPushButton *>()) {
                    if (!button->isVisible()
                        || (button->text() != QLatin1String("A") && button->text() != QStringLiteral("背")))
                        continue;
                    ++colourButtons;
                    const QRect r = rectIn(button, &w).adjusted(2, 2, -2, -2);
                    const QColor ground = groundOf(shot, r);
                    const QColor ink = inkOf(shot, r, ground);
                    check(contrastRatio(ink, ground) >= 4.5,
                          describe(qPrintable(QStringLiteral("notes button %1 (text %2)")
                                                  .arg(button->text(), typed.isValid() ? typed.name() : "skin")),
                                   ink, ground));
                }
            }
            // Clears the typed red, so the next skin starts with plain text again.
            editor->setCurrentCharFormat(QTextCharFormat());
            // Two buttons in three passes make 6; the message divides by 3 to give the number per
            // pass.
            if (size.width() >= 1920)
                check(colourButtons == 6, QStringLiteral("%1 notes colour buttons shown").arg(colourButtons / 3));

            // Every chart in view: the index labels fit the margin.
            QList<KChartWidget *> charts = w.findChildren<KChartWidget *>();
            if (chartWindow)
                charts += chartWindow->findChildren<KChartWidget *>();
            int painted = 0;
            for (KChartWidget *chart : qAsConst(charts)) {
                if (!chart->isVisible() || chart->barCount() == 0)
                    continue;
                // The picture is thrown away. Grabbing forces a paint, so the labels read next
                // belong to the chart's present size and bars.
                chart->grab();
                ++painted;
                const QFontMetrics fm(chart->priceAxisFont(), chart);
                // The left edge of the labels, worked out here again and so bound to agree with
                // the chart's own drawing. With a width of 800, a right margin of 80 and an
                // unscaled gap of 15, labels start at 735 and may be 65 wide.
                const int x = chart->width() - chart->marginRight() + scaledPx(chart, 15);
                for (const QString &label : chart->priceAxisLabels())
                    check(x + fm.horizontalAdvance(label) <= chart->width(),
                          QStringLiteral("a price label %1 is cut").arg(label));
            }
            // Hidden and empty charts are skipped above, so this makes sure that some were really
            // measured.
            check(painted >= 2, QStringLiteral("%1 charts with bars in view").arg(painted));
            if (chartWindow)
                save(chartWindow->grab().toImage(), QStringLiteral("multiperiod-") + name);

            // The market page's chart with its crosshair at the top, where the
            // price box shows the highest price.
            f->tabs()->setCurrentWidget(market);
            QApplication::processEvents();
            // For the saved pictures only: nothing is measured from this crosshair.
            for (KChartWidget *chart : market->findChildren<KChartWidget *>()) {
                if (chart->isVisible() && chart->barCount() > 0)
                    chart->setCrosshair(60, 0, chart->indexToX(60), chart->marginTop() + 1);
            }
            // The update buttons with each mark the red one takes: new data
            // (yellow) and the update done (the accent); white on the blue one.
            for (const QString &mark : {QStringLiteral("yellow"), QString()}) {
                // The empty mark means that the update is done, which has a call of its own.
                if (mark.isEmpty())
                    market->showDataUpdated();
                else
                    market->markUpdateButton(mark);
                QApplication::processEvents();
                const QImage marketShot = w.grab().toImage();
                save(marketShot, QStringLiteral("market-%1-").arg(mark.isEmpty() ? "updated" : "newdata") + name);
                for (QPushButton *button : {market->updateButton, market->modelUpdateButton}) {
                    QVERIFY(button->isVisible());
                    // Three pixels are cut off on each side to keep the button's border out of the
                    // reading.
                    const QRect r = rectIn(button, &w).adjusted(3, 3, -3, -3);
                    const QColor ground = groundOf(marketShot, r);
                    // For the update button the ink must also differ from white by at least 32 in
                    // its lowest channel: pure yellow differs by 255 and passes, while #f0f0f0
                    // differs by only 15 and fails.
                    const QColor ink = inkOf(marketShot, r, ground);
                    check(contrastRatio(ink, ground) >= 4.5,
                          describe(qPrintable(QStringLiteral("button %1").arg(button->text())), ink, ground));
                    // A shade next to white would read, but no one could tell
                    // the mark from the button's plain white text.
                    if (button == market->updateButton)
                        check(255 - std::min({ink.red(), ink.green(), ink.blue()}) >= 32,
                              QStringLiteral("the update mark %1 looks like plain white").arg(ink.name()));
                }
            }
        }
        market->multiPeriodBox->setChecked(false);
        // The faults are printed one by one first, because QVERIFY2 leaves the function as soon as
        // it fails and its message gives only their number.
        for (const QString &fault : qAsConst(faults))
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults (listed above)").arg(faults.size())));
    }
};

KELVANE_TEST(SkinContrastTest)
#include "skincontrasttests.moc"
