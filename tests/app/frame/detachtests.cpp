/*
 * Moves pages of the main window into windows of their own and back, checks what the user sees on
 * the way, and can save pictures of it. Apart from the title check, each test builds its own
 * FrameFixture and works on pages by their key, which names the tab, the top bar button and the
 * detached window alike. Signals, sent mouse events and key clicks stand for the user. Closed
 * windows are deleted later, so checks that a window is gone run the pending deletions first.
 */
#include "framefixture.h"

#include "configpage.h"
#include "custompage.h"
#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "watchpoolfiles.h"
#include "detachedpagewindow.h"
#include "histroypage.h"
#include "keywizard.h"
#include "skinsheets.h"
#include "skinsheet.h"
#include "skinstyle.h"
#include "topbar.h"

#include <QAbstractButton>
#include <QStandardItemModel>
#include <QPainter>
#include <QScreen>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {

// Carries out pending deleteLater calls. processEvents alone does not do that here, so a QPointer
// to a closed window would still be set.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// Grabs the whole window, not just w, so the pixel is what shows there with the backgrounds behind
// it. p is in w's coordinates; the mapped point matches the image only at a device pixel ratio of
// 1.
QColor pixelOf(QWidget *window, QWidget *w, const QPoint &p)
{
    return window->grab().toImage().pixelColor(w->mapTo(window, p));
}

} // namespace

class DetachTest : public QObject
{
    Q_OBJECT
private slots:
    // The title follows from the page key alone, so no window is built. The market key gives the
    // title without a page suffix.
    void titles()
    {
        QCOMPARE(MainWindow::detachedWindowTitle("stone"), QStringLiteral("Velora·Lumora-Velora室"));
        QCOMPARE(MainWindow::detachedWindowTitle("nav"), QStringLiteral("Velora·Lumora-导航"));
        QCOMPARE(MainWindow::detachedWindowTitle("market"), QStringLiteral("Velora·Lumora"));
    }

    // One window goes through the whole cycle, and the steps build on each other: nav stays out
    // while stone leaves and returns, and only then does nav come back.
    void detachingTheCurrentPageMakesMarketCurrent()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        TopBar *bar = w.findChild<TopBar *>();
        QWidget *nav = w.pageForKey("nav");
        // Nav must be current before it leaves, as the fall back to market is what the next checks
        // are about.
        f.tabs()->setCurrentWidget(nav);
        w.detachPage("nav");
        QVERIFY(w.isPageDetached("nav"));
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade", "stone"}));
        QCOMPARE(f.currentKey(), QStringLiteral("market"));
        // isVisibleTo tells whether the button itself was hidden, whatever the state of the
        // windows above it.
        QVERIFY(!bar->tabButton("nav")->isVisibleTo(bar));
        QVERIFY(!bar->tabButton("nav")->isEnabled());
        DetachedPageWindow *window = w.detachedWindow("nav");
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // The page is the same widget with a new parent, so its state goes with it and pointers to
        // it stay good.
        QCOMPARE(window->page(), nav);
        QCOMPARE(nav->window(), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Velora·Lumora-导航"));
        QVERIFY(window->windowFlags() & Qt::FramelessWindowHint);
        // Its bar: no page or settings buttons, a pin left of minimise.
        TopBar *own = window->titleBar();
        for (const QString &key : {"market", "trade", "stone", "nav"})
            QVERIFY(!own->tabButton(key)->isVisibleTo(own));
        QVERIFY(!own->settingsButton()->isVisibleTo(own));
        QVERIFY(window->pin());
        QCOMPARE(window->pin()->toolTip(), QStringLiteral("顶置"));
        QVERIFY(window->pin()->x() < own->minimizeButton()->x());
        // A second request changes nothing.
        w.detachPage("nav");
        QCOMPARE(w.detachedWindow("nav"), window);
        // Detaching a page that is not current leaves the current one.
        f.tabs()->setCurrentIndex(1);
        // With nav out, the tabs are market, trade and stone, so index 1 is trade.
        w.detachPage("stone");
        QCOMPARE(f.currentKey(), QStringLiteral("trade"));
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade"}));
        // Closing by its button puts the page back in its place, current.
        emit w.detachedWindow("stone")->titleBar()->closeClicked();
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade", "stone"}));
        QCOMPARE(f.currentKey(), QStringLiteral("stone"));
        QVERIFY(!w.isPageDetached("stone"));
        QVERIFY(bar->tabButton("stone")->isVisibleTo(bar));
        // The system's close (Alt+F4) does the same; the window goes later.
        QPointer<DetachedPageWindow> navWindow = window;
        navWindow->close();
        // Checked before the deletion runs: the page has to leave the window during close(), since
        // a child still in it would be destroyed with it.
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade", "stone", "nav"}));
        QCOMPARE(f.currentKey(), QStringLiteral("nav"));
        QCOMPARE(nav->window(), &w);
        flushDeletes();
        QVERIFY(navWindow.isNull());
        QCOMPARE(f.tabs()->tabText(3), QStringLiteral("导航"));
    }

    // A change of the plug-in layout reaches the navigation page wherever
    // it is on show: current in the tabs, or in its own window.
    void pluginLayoutReachesTheNavigationPageOnShow_data()
    {
        QTest::addColumn<bool>("detached");
        QTest::newRow("current tab") << false;
        QTest::newRow("own window") << true;
    }
    // Tells the pages of a new layout through the settings page's signal, with plugStyle, a
    // global, changed only for the time of that signal.
    void pluginLayoutReachesTheNavigationPageOnShow()
    {
        QFETCH(bool, detached);
        FrameFixture f;
        MainWindow &w = f.buildShown();
        auto *nav = qobject_cast<CustomPage *>(w.pageForKey("nav"));
        if (detached)
            w.detachPage("nav");
        else
            f.tabs()->setCurrentWidget(nav);
        const int before = plugStyle;
        // Picks a style other than the one in force (1 gives 2, anything else gives 1), so the
        // last comparison cannot pass without a change.
        const int other = nav->layoutStyleInForce() == 1 ? 2 : 1;
        plugStyle = other;
        emit w.findChild<ConfigPage *>()->navPluginConfigChanged();
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the changed global to later tests. It also means the page must have read the style
        // during the signal.
        plugStyle = before;
        QCOMPARE(nav->layoutStyleInForce(), other);
    }

    void closingTheMainWindowBringsThePagesBack()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.detachPage("stone");
        w.detachPage("nav");
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade"}));
        QPointer<DetachedPageWindow> stone = w.detachedWindow("stone");
        // One of them was closed earlier by the user.
        stone->close();
        // Stone's window is really gone before the main window closes, so that close meets one
        // detached page and one that has already returned.
        flushDeletes();
        QVERIFY(stone.isNull());
        w.close();
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade", "stone", "nav"}));
        QVERIFY(!w.isPageDetached("nav"));
    }

    void dragAndDoubleClickOnTheDetachedBar()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.detachPage("nav");
        DetachedPageWindow *window = w.detachedWindow("nav");
        // Known numbers for the checks below: the drag is measured against this position, and the
        // size must come back after maximising.
        window->setGeometry(100, 100, 640, 480);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *title = window->titleBar()->findChild<QLabel *>("topBarTitle");
        const QPoint p = title->mapTo(window, title->rect().center());
        // Takes global points and works out the local one at each call, because the window moves
        // under the cursor during a drag and a local point kept from before would be off by that
        // move.
        const auto send = [window](QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons) {
            QMouseEvent e(type, window->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(window, &e);
        };
        const QPoint g = window->mapToGlobal(p);
        const QPoint start = window->pos();
        send(QEvent::MouseButtonPress, g, Qt::LeftButton);
        // One pixel is less than the drag distance, so a slightly shaky click leaves the window
        // where it is.
        send(QEvent::MouseMove, g + QPoint(1, 0), Qt::LeftButton);
        QCOMPARE(window->pos(), start);
        // The offset counts from the press, not from where the drag began, so the window moves by
        // the full 60 and 40.
        send(QEvent::MouseMove, g + QPoint(60, 40), Qt::LeftButton);
        QCOMPARE(window->pos(), start + QPoint(60, 40));
        send(QEvent::MouseButtonRelease, g + QPoint(60, 40), Qt::NoButton);
        // Double click maximises (no size grip then) and restores.
        QVERIFY(window->findChild<QSizeGrip *>()->isVisible());
        QMouseEvent dbl(QEvent::MouseButtonDblClick, p, window->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(window, &dbl);
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(!window->findChild<QSizeGrip *>()->isVisible());
        QCOMPARE(window->titleBar()->maximizeButton()->toolTip(), QStringLiteral("还原"));
        // Dragging the maximised window restores it under the cursor.
        const QPoint mp = title->mapTo(window, title->rect().center());
        // The cursor keeps its share of the width when the window shrinks. With the cursor at 0.3
        // of the maximised width, the restored 640 pixel window starts 640 * 0.3 = 192 pixels left
        // of it.
        const double ratio = double(mp.x()) / window->frameGeometry().width();
        const QPoint mg = window->mapToGlobal(mp);
        send(QEvent::MouseButtonPress, mg, Qt::LeftButton);
        send(QEvent::MouseMove, mg + QPoint(0, 30), Qt::LeftButton);
        // The change of window state may arrive only with later events, so this waits for it; size
        // and position are compared after that.
        QTRY_VERIFY(!window->isMaximized());
        QCOMPARE(window->size(), QSize(640, 480));
        QCOMPARE(window->x(), mg.x() - qRound(640 * ratio));
        send(QEvent::MouseButtonRelease, mg, Qt::NoButton);
    }

    void pinSetsAndClearsStayOnTop()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.detachPage("nav");
        DetachedPageWindow *window = w.detachedWindow("nav");
        QPushButton *pin = window->pin();
        QVERIFY(!pin->icon().isNull());
        pin->click();
        QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
        // Qt hides a window when its flags change, so the pin has to show it again, both when
        // setting and when clearing.
        QVERIFY(window->isVisible());
        pin->click();
        QVERIFY(!(window->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(window->isVisible());
    }

    void skinChangeRepaintsDetachedWindows()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.detachPage("stone");
        DetachedPageWindow *window = w.detachedWindow("stone");
        window->resize(800, 500);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *divider = window->findChild<QFrame *>("topBarDivider");
        // Black is the background before any change, and neither skin below uses it, so a missed
        // update shows.
        QCOMPARE(window->background(), QColor("#000000"));
        // Looks at a painted pixel near the lower left corner of the page area too, as the stored
        // colour alone would not prove a repaint.
        QCOMPARE(pixelOf(window, window->pageArea(), {3, window->pageArea()->height() - 3}), QColor("#000000"));
        initSkinStyleSheets();
        // Two changes in a row show that the window follows each one and not just the first. The
        // colours are set before changeskin, which passes the change on to the detached window.
        for (const auto &c : {qMakePair(0, QStringLiteral("#ffffff")), qMakePair(2, QStringLiteral("#151515"))}) {
            applySkinColors(c.first);
            w.changeskin(skinStyleSheetPath(c.first));
            QCOMPARE(window->background(), QColor(c.second));
            QCOMPARE(pixelOf(window, window->pageArea(), {3, window->pageArea()->height() - 3}), QColor(c.second));
        }
        // The divider was found before the changes, so it has to be restyled in place. The colour
        // is that of the last skin set, 2.
        QVERIFY(divider->styleSheet().contains("#4a4a4a"));
    }

    void typingIntoAFieldOfADetachedPageTypes()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.detachPage("stone");
        DetachedPageWindow *window = w.detachedWindow("stone");
        window->activateWindow();
        // Keyboard focus needs an active window, so without this wait setFocus would not take
        // effect yet.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *edit = new QLineEdit(window->page());
        window->page()->layout()->addWidget(edit);
        edit->show();
        edit->setFocus();
        // A digit typed outside a field opens the key wizard, as the next test shows, so the whole
        // text arriving here means the field keeps its keys.
        QTest::keyClicks(edit, "6a.");
        QCOMPARE(edit->text(), QStringLiteral("6a."));
        // Passed on to the main window's shortcuts, which the field guards too.
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!w.isGlobalFavoriteVisible());
        // Outside a field, Ctrl+Z reaches the main window's panel.
        auto *recorder = new KeyRecorder(window->page());
        window->page()->layout()->addWidget(recorder);
        recorder->show();
        // Takes the focus from the field, which is what lets the same shortcut through this time.
        recorder->setFocus();
        QTest::keyClick(recorder, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.isGlobalFavoriteVisible());
        // Shift+A is no wizard key here: it reaches the page.
        QTest::keyClick(recorder, Qt::Key_A, Qt::ShiftModifier);
        // Shift+A stands alone in the list, so the Ctrl+Z before it was used up as a shortcut and
        // not passed to the page as well.
        QCOMPARE(recorder->keys, QStringList{"Shift+A"});
        // The window has no wizard until something opens it, so null here means that no key so far
        // did.
        QVERIFY(!window->wizard());
        QVERIFY(!w.findChild<KeyWizard *>()->isVisible());
    }

    void typingOverADetachedPageOpensItsOwnWizard()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        f.tabs()->setCurrentIndex(3); // the main window shows the navigation page
        // Detaches the page with a key recorder in focus, and gives null when that fails, hence
        // the check before any key is sent.
        KeyRecorder *recorder = f.detachWithFocusedRecorder("stone");
        QVERIFY(recorder);
        DetachedPageWindow *window = w.detachedWindow("stone");
        QTest::keyClick(recorder, Qt::Key_6);
        // The key that opens the wizard does not reach the page; it becomes the first character of
        // the wizard's field instead.
        QVERIFY(recorder->keys.isEmpty());
        KeyWizard *wizard = window->wizard();
        QVERIFY(wizard && wizard->isVisible());
        QCOMPARE(wizard->parentWidget(), window);
        QCOMPARE(wizard->lineEdit()->text(), QStringLiteral("6"));
        QWidget *area = window->pageArea();
        const QPoint anchor = area->mapToGlobal(area->rect().bottomRight());
        // The wizard sits 12 pixels in from the lower right corner of the page area. With that
        // corner at (800, 600) and a wizard of 200 by 300, its position is (588, 288).
        QCOMPARE(wizard->pos(), anchor - QPoint(wizard->width(), wizard->height()) - QPoint(12, 12));
        // The main window's wizard stays shut.
        QVERIFY(!w.findChild<KeyWizard *>()->isVisible());
        // Escape hides it.
        QTest::keyClick(wizard->lineEdit(), Qt::Key_Escape);
        QVERIFY(!wizard->isVisible());
        // A choice goes to the hosted page and hides the wizard.
        window->openKeyWizard(QStringLiteral("."));
        // Row 0 is taken unchecked, so the text "." must have filled the list by the time
        // openKeyWizard returns.
        wizard->chooseRow(wizard->itemModel()->index(0, 0));
        QVERIFY(!wizard->isVisible());
    }
};
KELVANE_TEST(DetachTest)


// Pictures of the docks and of a detached page for a person to look at:
// written only when KELVANE_FRAME_SHOTS names a folder (run under Xvfb).
class FrameShotsTest : public QObject
{
    Q_OBJECT
private slots:
    // Saves two pictures, one of both docks open and one of nav in its own window. Apart from a
    // failed load or save there is nothing to pass or fail.
    void shots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_FRAME_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_FRAME_SHOTS is not set");
        initSkinStyleSheets();
        applySkinColors(1);
        QString sheet;
        QVERIFY(readStyleSheet(skinStyleSheetPath(1), &sheet));
        qApp->setStyleSheet(sheet);
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1400, 860));
        w.move(0, 0);
        GlobalFavoritePanel *panel = w.favoritePanel();
        savePoolFile("qrfav_观察", {});
        panel->ensureLoaded();
        for (const char *code : {"600000", "000001", "300750", "688001"})
            panel->addCodeToActivePool(code);
        w.setGlobalFavoritePanelVisible(true);
        w.setActiveFavoriteSideExpanded(true);
        QApplication::processEvents();
        // Gives the layout and the painting time to settle before the grab.
        QTest::qWait(200);
        QVERIFY(w.grab().save(QDir(dir).filePath("39-docks.png")));

        w.setActiveFavoriteSideExpanded(false);
        w.setGlobalFavoritePanelVisible(false);
        // Width 900 at x 0 leaves the detached window, placed at x 920, clear of this one in the
        // picture.
        w.resize(900, 700);
        w.detachPage("nav");
        DetachedPageWindow *window = w.detachedWindow("nav");
        window->setGeometry(920, 80, 660, 560);
        QApplication::processEvents();
        QTest::qWait(300);
        QImage screen = w.screen()->grabWindow(0).toImage();
        if (screen.isNull() || screen.width() < 1500) {
            // No real screen (offscreen): put the two windows where they are.
            screen = QImage(1600, 900, QImage::Format_RGB32);
            screen.fill(QColor("#30343a"));
            // The painter lives only in this block, so it has finished with the image before it is
            // saved. The detached window ends at 920 + 660 = 1580, inside the canvas of 1600.
            QPainter p(&screen);
            p.drawPixmap(w.pos(), w.grab());
            p.drawPixmap(window->pos(), window->grab());
        }
        QVERIFY(screen.save(QDir(dir).filePath("39-detached-nav.png")));
    }
};
KELVANE_TEST(FrameShotsTest)

#include "detachtests.moc"
