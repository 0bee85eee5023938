/*
 * Checks a chart window as a whole: its frame and gestures, its layouts and saved state, and the
 * stock header above the views. Tests set the settings, scale, skin and endpoints first, then
 * build a window that reads them during construction, and finally drive it with synthetic mouse
 * events, triggered actions or signals emitted on behalf of a view. Results are read from the
 * widgets, or from the settings store after a save. These inputs are process-wide, so each class
 * resets the ones it relies on around its tests. Where the window system may answer late, a test
 * waits for the window to be exposed or polls for the new size.
 */
#include "testmain.h"

#include "marketwindowtestsupport.h"
#include "subchartwidget.h"
#include "stockheadertestsupport.h"

#include "chartpagestyle.h"
#include "chartservice.h"
#include "debugcapture.h"
#include "nativewindowstyle.h"
#include "topbar.h"

#include <QAction>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSizeGrip>
#include <QSplitter>
#include <QTest>
#include <QToolBar>

using namespace MarketWindowTest;

// The window's frame: construction, title-strip gestures, pin, grip, the
// layered style at each show, close and reopen, and the gateway address.
class MarketChartFrameTest : public QObject
{
    Q_OBJECT

    // A point of the title strip's empty middle, in window coordinates.
    static QPoint stripMiddle(MarketChartWindow *w)
    {
        // The point is worked out at each call, because the strip's width changes when the window
        // is resized or maximised. It is mapped to the window since the events are sent there and
        // not to the strip.
        TopBar *bar = w->titleBar();
        return bar->mapTo(w, QPoint(bar->width() / 2, bar->height() / 2));
    }

private slots:
    void init()
    {
        // Everything here is read while a window is built, so it comes before any test body. Skin
        // 1 is the dark one.
        clearWindowSettings();
        pointGatewayNowhere();
        publishUiScale(1.0, 1.0);
        applySkinColors(1);
    }
    void cleanup()
    {
        resetEndpoints();
        publishUiScale(1.0, 1.0);
        applySkinColors(1);
    }

    void builtAsASecondaryWindow()
    {
        auto w = makeWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Velora-市场图表"));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        // The size is the window's own default, as nothing has been resized or restored from the
        // settings.
        QCOMPARE(w->size(), QSize(900, 680));
        TopBar *bar = w->titleBar();
        QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("topBarTitle"))->text(), QStringLiteral("Velora-市场图表"));
        // The window has not been shown, so isVisible would be false for each child. isHidden is
        // true only for a widget that was hidden explicitly, which is what is meant here.
        for (const char *key : {"market", "trade", "stone", "nav"})
            QVERIFY(bar->tabButton(QLatin1String(key))->isHidden());
        QVERIFY(bar->settingsButton()->isHidden());
        // The settings button is switched off as well as hidden.
        QVERIFY(!bar->settingsButton()->isEnabled());
        // Pin, minimise, maximise, close.
        QPushButton *pin = w->pin();
        QVERIFY(pin);
        QCOMPARE(pin->toolTip(), QStringLiteral("顶置"));
        QCOMPARE(pin->property("topbarRole").toString(), QStringLiteral("win"));
        // The pin shares a box layout with the window buttons, and neighbouring layout indexes
        // prove that it stands directly before the minimise button.
        auto *box = qobject_cast<QBoxLayout *>(pin->parentWidget()->layout());
        QCOMPARE(box->indexOf(pin) + 1, box->indexOf(bar->minimizeButton()));
        QCOMPARE(pin->size(), bar->minimizeButton()->size());
        QCOMPARE(w->viewOf(QStringLiteral("market_main"))->viewId(), QStringLiteral("market_main"));
        // All four views exist from the start, although the first layout shows only one of them.
        QCOMPARE(w->allViews().size(), 4);
        QCOMPARE(w->periodBarWidget()->objectName(), QStringLiteral("stoneRoomPeriodBar"));
        QCOMPARE(w->stockHeaderWidget()->objectName(), QStringLiteral("stoneRoomStockHeader"));
    }

    // Presses on the strip's empty area drag only past the start-drag
    // distance; presses on its buttons never.
    void gestures()
    {
        auto w = makeWindow();
        w->move(100, 100);
        w->show();
        // The position is read only after the window is exposed, because a window system may still
        // shift it until then. Later comparisons use the position found here, not the 100,100
        // asked for.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QPoint start = w->pos();
        TopBar *bar = w->titleBar();
        const QPoint inBar(bar->width() / 2, bar->height() / 2);

        // Press and release without a move.
        sendMouse(bar, QEvent::MouseButtonPress, inBar, Qt::LeftButton);
        // A click without a move must leave the position exactly as it was, even by a pixel.
        sendMouse(bar, QEvent::MouseButtonRelease, inBar, Qt::NoButton);
        QCOMPARE(w->pos(), start);

        // A move below the distance moves nothing and starts no drag.
        const int d = QApplication::startDragDistance();
        // The tests stay on either side of the limit. With a start distance of 10, the first move
        // of 9 does nothing and the next one of 15 starts the drag.
        sendMouse(w.get(), QEvent::MouseButtonPress, stripMiddle(w.get()), Qt::LeftButton);
        sendMouse(w.get(), QEvent::MouseMove, stripMiddle(w.get()) + QPoint(d - 1, 0), Qt::LeftButton);
        QCOMPARE(w->pos(), start);
        QVERIFY(!w->isDragging());
        // Past it the window follows the cursor.
        const QPoint grabbed = w->mapToGlobal(stripMiddle(w.get()) + QPoint(d + 5, 0));
        // This is the move that crosses the limit. The global point under it was taken just
        // before, because the window may move from here on and the same local point would then map
        // elsewhere.
        sendMouse(w.get(), QEvent::MouseMove, stripMiddle(w.get()) + QPoint(d + 5, 0), Qt::LeftButton);
        QVERIFY(w->isDragging());
        // Built by hand to give an exact global position with an empty local one, since a drag has
        // to follow the screen position of the cursor.
        QMouseEvent move(QEvent::MouseMove, QPoint(), grabbed + QPoint(40, 30), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w.get(), &move);
        // The shift is counted from the point where the drag began and not from the original
        // press. The pixels used up by the start distance therefore do not make the window jump.
        QCOMPARE(w->pos(), start + QPoint(40, 30));
        sendMouse(w.get(), QEvent::MouseButtonRelease, stripMiddle(w.get()), Qt::NoButton);
        QVERIFY(!w->isDragging());

        // A press on a strip button, delivered to the window, does not drag.
        const QPoint before = w->pos();
        // The point lies inside the minimise button but the event goes to the window, so the
        // window itself has to find out what is under the cursor. Delivered to the button, the
        // press would not test this.
        const QPoint onButton = bar->minimizeButton()->mapTo(w.get(), QPoint(3, 3));
        sendMouse(w.get(), QEvent::MouseButtonPress, onButton, Qt::LeftButton);
        // A move of 50,50 is far beyond the start distance, so only the place of the press can
        // keep the window still.
        sendMouse(w.get(), QEvent::MouseMove, onButton + QPoint(50, 50), Qt::LeftButton);
        sendMouse(w.get(), QEvent::MouseButtonRelease, onButton + QPoint(50, 50), Qt::NoButton);
        QCOMPARE(w->pos(), before);
        QVERIFY(!w->isDragging());
        // Nor does one below the strip.
        sendMouse(w.get(), QEvent::MouseButtonPress, QPoint(200, 300), Qt::LeftButton);
        sendMouse(w.get(), QEvent::MouseMove, QPoint(260, 360), Qt::LeftButton);
        // The press at height 300 is well below the strip, and the move of 60,60 would be long
        // enough for a drag.
        QCOMPARE(w->pos(), before);
    }

    void doubleClickMaximisesAndRestores()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        sendMouse(w.get(), QEvent::MouseButtonDblClick, stripMiddle(w.get()), Qt::LeftButton);
        QVERIFY(w->isMaximized());
        QCOMPARE(w->titleBar()->maximizeButton()->toolTip(), QStringLiteral("还原"));
        // A maximised window is not resized by its corner, so the grip goes away and has to return
        // on restore.
        QVERIFY(!w->grip()->isVisible());
        // The middle of the strip is worked out again here, as the strip became wider with the
        // maximised window.
        sendMouse(w.get(), QEvent::MouseButtonDblClick, stripMiddle(w.get()), Qt::LeftButton);
        QVERIFY(!w->isMaximized());
        QCOMPARE(w->titleBar()->maximizeButton()->toolTip(), QStringLiteral("最大化"));
        QVERIFY(w->grip()->isVisible());
        // A double click below the strip changes nothing.
        sendMouse(w.get(), QEvent::MouseButtonDblClick, QPoint(300, 300), Qt::LeftButton);
        QVERIFY(!w->isMaximized());
    }

    // Dragging a maximised window restores it under the cursor at the same
    // share of its width.
    void dragRestoresUnderTheCursor()
    {
        auto w = makeWindow();
        // This is the normal geometry that the restore must come back to; the 500 in the checks
        // below is its width.
        w->setGeometry(50, 60, 500, 400);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->toggleMaximized();
        QVERIFY(w->isMaximized());
        // The new size can arrive after the state has changed, so the width is polled before it is
        // used in the sums below.
        QTRY_VERIFY(w->width() > 500);
        TopBar *bar = w->titleBar();
        const int maximisedWidth = w->width();
        // The press is at a quarter of the width, away from the middle, so that a restore which
        // simply centred the window under the cursor would fail.
        const QPoint press = bar->mapTo(w.get(), QPoint(maximisedWidth / 4, bar->height() / 2));
        // The ratio is taken from the rounded press position and not written as 0.25, so it
        // matches what can be worked out from the event.
        const double ratio = double(press.x()) / maximisedWidth;
        sendMouse(w.get(), QEvent::MouseButtonPress, press, Qt::LeftButton);
        const QPoint globalPress = w->mapToGlobal(press);
        // The cursor moves by 30 and 20, enough to pass the usual start distance, and one event
        // has to both restore the window and place it.
        const QPoint cursor = globalPress + QPoint(30, 20);
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(cursor), cursor, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w.get(), &move);
        QVERIFY(!w->isMaximized());
        // The restored size may also arrive late, and the position checks only make sense once the
        // width is 500 again.
        QTRY_COMPARE(w->width(), 500);
        // Only the horizontal offset is scaled. With a width of 2000 and a press at 500 the ratio
        // is 0.25, so the restored window starts int(500 * 0.25) = 125 pixels left of the cursor.
        // The vertical offset stays as pressed.
        QCOMPARE(w->x(), cursor.x() - int(500 * ratio));
        QCOMPARE(w->y(), cursor.y() - press.y());
        sendMouse(w.get(), QEvent::MouseButtonRelease, press, Qt::NoButton);
    }

    void gripAndPinSizes_data()
    {
        // Small scales hit lower limits: at 0.5 the grip is 12 where half of 16 would be 8, and
        // the pin icon stays at 14. At 1.5 both grow in proportion, to 24 and 21.
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("grip");
        QTest::addColumn<int>("pin");
        QTest::newRow("0.5") << 0.5 << 12 << 14;
        QTest::newRow("1.0") << 1.0 << 16 << 14;
        QTest::newRow("1.5") << 1.5 << 24 << 21;
    }
    void gripAndPinSizes()
    {
        QFETCH(double, scale);
        QFETCH(int, grip);
        QFETCH(int, pin);
        publishUiScale(scale, 1.0);
        auto w = makeWindow();
        w->show();
        // The grip's place in the corner is set by the layout, so its geometry is read only after
        // the window is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->grip()->size(), QSize(grip, grip));
        QWidget *central = w->centralWidget();
        // QRect::bottomRight names the last pixel inside the rectangle, hence the minus one. In a
        // central widget 900 wide the grip ends at 899.
        QCOMPARE(w->grip()->geometry().bottomRight(), QPoint(central->width() - 1, central->height() - 1));
        QCOMPARE(w->pin()->iconSize(), QSize(pin, pin));
    }

    void pinSetsAndClearsStayOnTop()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Maximised first, because Qt hides a window when its flags change. It has to be shown
        // again afterwards, and a plain show could lose the maximised state.
        w->toggleMaximized();
        // setChecked emits the same toggled signal as a click, so the window reacts as it would to
        // the user.
        w->pin()->setChecked(true);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // Tests that the window was shown again after the change of flags; without that it would
        // vanish when pinned.
        QVERIFY(w->isVisible());
        QVERIFY(w->isMaximized());
        w->pin()->setChecked(false);
        QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(w->isMaximized());
        // The checked pin is drawn in its own icon.
        const QIcon icon = w->pin()->icon();
        // An icon can hold separate pixmaps for the on and off states. If only one had been set,
        // both calls would give the same image.
        QVERIFY(icon.pixmap(14, QIcon::Normal, QIcon::On).toImage() != icon.pixmap(14, QIcon::Normal, QIcon::Off).toImage());
    }

    void layeredStyleClearedAtEveryShow()
    {
        // The fake has to be there before the window is made, because the test also counts that
        // construction alone clears nothing.
        FakeNativeWindowStyle style(true);
        auto w = makeWindow();
        QCOMPARE(style.clears, 0);
        w->show();
        QCOMPARE(style.clears, 1);
        QCOMPARE(style.asked.last(), w->winId());
        // Each show has to clear the style again, so hiding and showing the same window raises the
        // count to 2.
        w->hide();
        w->show();
        QCOMPARE(style.clears, 2);
        // From here the fake reports no layered style. The show still asks, which makes three
        // questions, but nothing is cleared and the count stays at 2.
        style.reportLayered = false;
        w->hide();
        w->show();
        QCOMPARE(style.asked.size(), 3);
        QCOMPARE(style.clears, 2);
        // Outside Windows the window system's own does nothing.
        FakeNativeWindowStyle *fake = &style;
        // Installing null brings the built-in implementation back, and the fake is put in again
        // afterwards.
        NativeWindowStyle::install(nullptr);
        QVERIFY(!NativeWindowStyle::instance().clearLayeredIfSet(w->winId()));
        NativeWindowStyle::install(fake);
    }

    // Hosts a layout does not show stay children of the window: closing it
    // in layout 1 takes all four views, and a new window makes the four ids
    // again without a complaint.
    void closingTakesEveryView()
    {
        // Guarded pointers turn null when a view is deleted, which shows the deletion without
        // touching freed memory.
        QList<QPointer<ChartView>> views;
        {
            // Made with plain new because delete-on-close lets the window delete itself. An owning
            // pointer would delete it a second time.
            auto *w = new MarketChartWindow;
            w->setAttribute(Qt::WA_DeleteOnClose, true);
            w->show();
            QCOMPARE(w->layoutModeValue(), 1);
            // Views outside the shown layout are collected too; they are the ones that would be
            // left behind if their hosts had lost their parent.
            for (const QString &id : MarketChartWindow::viewIds)
                views << QPointer<ChartView>(w->viewOf(id));
            w->close();
        }
        // Closing only queues the deletion, so it is delivered here before the pointers are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<ChartView> &v : views)
            QVERIFY(v.isNull());

        // Capturing starts before the second window is made, as a complaint about an id already in
        // use would be written during construction.
        DebugCapture capture;
        auto again = makeWindow();
        again->show();
        QCOMPARE(again->allViews().size(), 4);
        for (const QString &line : capture.lines()) {
            QVERIFY2(!line.contains(QStringLiteral("duplicate"), Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("already"), Qt::CaseInsensitive), qPrintable(line));
        }
    }

    // The window dials its gateway at once: the hosts are loopback
    // addresses (the configured one apart from the market server's) and the
    // port is held closed on all of them, so nothing is looked up or reached.
    void gatewayAddressFromTheMarketServer_data()
    {
        QTest::addColumn<QString>("marketHost");
        QTest::addColumn<QString>("host");
        QTest::newRow("empty: Server/gateway") << "" << "127.0.0.3";
        QTest::newRow("URL with port and path") << "https://127.0.0.2:9/x" << "127.0.0.2";
        QTest::newRow("WebSocket URL") << "ws://127.0.0.2" << "127.0.0.2";
        QTest::newRow("host and port") << "127.0.0.2:40001" << "127.0.0.2";
    }
    void gatewayAddressFromTheMarketServer()
    {
        QFETCH(QString, marketHost);
        QFETCH(QString, host);
        // The object must live until the test ends, because the window tries to connect as soon as
        // it is made and the port has to stay held for that time.
        HeldPort closed(HeldPort::EveryAddress);
        QVERIFY(closed.port() != 0);
        // Both globals are set before makeWindow, since the address is fixed when the window
        // creates its client.
        marketServerHost = marketHost;
        serverEndpoints.gatewayHost = QStringLiteral("127.0.0.3");
        serverEndpoints.gatewayPort = closed.port();
        auto w = makeWindow();
        QCOMPARE(w->gatewayClient()->url(), QStringLiteral("ws://%1:%2").arg(host).arg(closed.port()));
        // As a child of the window the client is deleted with it, so no connection outlives the
        // test.
        QCOMPARE(w->gatewayClient()->parent(), w.get());
    }

    void themeBySkin_data()
    {
        // Skin and chart theme are numbered differently: light is skin 0 but theme 1, dark is skin
        // 1 but theme 0, and gray is 2 in both. An unknown skin such as 7 takes the dark row's
        // values.
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("background");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("separator");
        QTest::newRow("light") << 0 << "#ffffff" << 1 << "#c8c8c8";
        QTest::newRow("dark") << 1 << "#000000" << 0 << "#600000";
        QTest::newRow("gray") << 2 << "#151515" << 2 << "#4a4a4a";
        QTest::newRow("unknown skin looks dark") << 7 << "#000000" << 0 << "#600000";
    }
    void themeBySkin()
    {
        QFETCH(int, skin);
        QFETCH(QString, background);
        QFETCH(int, theme);
        QFETCH(QString, separator);
        // The index is set directly, so that a number without a skin of its own can be tried as
        // well.
        skinIndex = skin;
        auto w = makeWindow();
        QCOMPARE(w->background().name(), background);
        for (ChartView *v : w->allViews()) {
            QCOMPARE(v->theme(), theme);
            QCOMPARE(v->chartBackground().name(), background);
        }
        QVERIFY(w->outer()->styleSheet().contains(separator));
        // The period bar uses the separator colour as its background, so the style sheet is
        // searched for the whole property and not just for the colour.
        QVERIFY(w->periodBarWidget()->styleSheet().contains(QStringLiteral("background:%1;").arg(separator)));
        skinIndex = 1;
    }
};

// Layouts, splitters and what the window keeps between runs.
class MarketChartLayoutTest : public QObject
{
    Q_OBJECT

    static void saveCounts(int main, int two, int three, int four)
    {
        // The counts follow the order of viewIds: the main view first, then market_2, market_3 and
        // market_4. Each is stored under that view's own key, where the window looks when it is
        // built.
        const int counts[] = {main, two, three, four};
        for (int i = 0; i < 4; ++i)
            chartSettings->setValue(viewSettingsKey(MarketChartWindow::viewIds.at(i), QStringLiteral("visibleCount")),
                                    counts[i]);
    }

private slots:
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
    }
    void cleanup() { resetEndpoints(); }

    void ratios_data()
    {
        // Each fallback row can be told apart by its sizes. Three parts or a word give the
        // fallback share, 600 or 500 of 1000. With empty parts dropped, ",0.5,,0.5," gives 500
        // although the fallback is 0.6. A length of 250 is raised to 400, so 0.6 gives 240, and a
        // negative share becomes 1 pixel with 999 for the rest.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<double>("first");
        QTest::addColumn<QList<int>>("sizes");
        QTest::newRow("layout 2 unsaved at 1000") << "0.6000,0.4000" << 1000 << 0.6 << QList<int>{600, 400};
        QTest::newRow("narrow splitter counts as 400") << "0.6000,0.4000" << 250 << 0.6 << QList<int>{240, 160};
        QTest::newRow("thirds, the rest to the last") << "0.3333,0.6667" << 1000 << 0.6 << QList<int>{333, 667};
        QTest::newRow("three parts: fallback") << "0.2,0.3,0.5" << 1000 << 0.6 << QList<int>{600, 400};
        QTest::newRow("not a number: fallback") << "0.5,x" << 1000 << 0.5 << QList<int>{500, 500};
        QTest::newRow("empty parts dropped") << ",0.5,,0.5," << 1000 << 0.6 << QList<int>{500, 500};
        QTest::newRow("negative share is one pixel") << "-0.2,0.5" << 1000 << 0.6 << QList<int>{1, 999};
    }
    void ratios()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(double, first);
        QFETCH(QList<int>, sizes);
        // The 400 is the least length reckoned with. The last size is what remains after the
        // first, so the sizes add up to the length: 0.3333 of 1000 gives 333 and leaves 667.
        QCOMPARE(restoredSplitterSizes(text, length, 400, first), sizes);
    }

    void ratioTexts()
    {
        // Each size is divided by the sum and written with four decimals: 600 of 1000 is 0.6000.
        QCOMPARE(formatSplitterRatios({600, 400}, 2), QStringLiteral("0.6000,0.4000"));
        QCOMPARE(formatSplitterRatios({0, 500}, 2), QStringLiteral("0.0000,1.0000"));
        // An empty text means there is nothing worth saving. It is returned when the sum is not
        // positive, when there are fewer sizes than asked for and when the count is zero; a single
        // zero beside a positive size is still valid.
        QCOMPARE(formatSplitterRatios({0, 0}, 2), QString());
        QCOMPARE(formatSplitterRatios({-5, 0}, 2), QString());
        QCOMPARE(formatSplitterRatios({100}, 2), QString());
        QCOMPARE(formatSplitterRatios({100, 100}, 0), QString());
        // A length of 0 returns the fallback sizes unchanged, even though the text itself could be
        // read.
        QCOMPARE(parseSplitterRatios(QStringLiteral("0.5,0.5"), 0, 2, {7, 7}), (QList<int>{7, 7}));
    }

    void layoutsPlaceTheHosts()
    {
        auto w = makeWindow();
        // In the single layout the host sits directly in the outer splitter, without a column
        // around it.
        QCOMPARE(w->outer()->count(), 1);
        QCOMPARE(w->outer()->widget(0), w->viewHost(0));
        QVERIFY(w->singleLayout()->isChecked());

        w->quadLayout()->trigger();
        QCOMPARE(w->layoutModeValue(), 4);
        // The choice is stored as soon as the action is triggered, not only when the window
        // closes.
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_layout_mode")).toInt(), 4);
        QCOMPARE(w->outer()->widget(0), w->leftColumn());
        QCOMPARE(w->outer()->widget(1), w->rightColumn());
        // The left column takes hosts 0 and 2 and the right one 1 and 3. Read row by row the grid
        // therefore keeps the order of the views, and going from two views to four leaves the
        // second one at the right.
        QCOMPARE(w->leftColumn()->widget(0), w->viewHost(0));
        QCOMPARE(w->leftColumn()->widget(1), w->viewHost(2));
        QCOMPARE(w->rightColumn()->widget(0), w->viewHost(1));
        QCOMPARE(w->rightColumn()->widget(1), w->viewHost(3));
        QVERIFY(w->quadLayout()->isChecked());

        w->dualLayout()->trigger();
        // The columns have to leave the outer splitter when the layout changes. Left inside, they
        // would raise the count above 2.
        QCOMPARE(w->outer()->count(), 2);
        QCOMPARE(w->outer()->widget(1), w->viewHost(1));
        // Being active follows the layout: market_2 belongs to the two-view layout and market_3
        // does not.
        QVERIFY(w->isViewActive(QStringLiteral("market_2")));
        QVERIFY(!w->isViewActive(QStringLiteral("market_3")));
        // The unused hosts stay the window's.
        QVERIFY(w->isAncestorOf(w->viewHost(2)));
        // The columns are kept in the window too, so they are deleted with it and can be used
        // again for the four-view layout.
        QVERIFY(w->isAncestorOf(w->leftColumn()));
        // Changing the layout does not move the focus; it is still on the main view.
        QCOMPARE(w->focusedId(), QStringLiteral("market_main"));
    }

    // In each layout at the window's own size every pane of every view
    // shown has room for its title and two scale labels: its bars can be
    // seen and its labels read.
    void everyPaneHasRoomInEachLayout_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("one view") << 1;
        QTest::newRow("two views") << 2;
        QTest::newRow("four views") << 4;
    }

    void everyPaneHasRoomInEachLayout()
    {
        QFETCH(int, layout);
        auto w = makeWindow();
        // Plot heights are real only once the window has been shown and laid out at its default
        // size.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QAction *choose = layout == 1 ? w->singleLayout() : layout == 2 ? w->dualLayout() : w->quadLayout();
        choose->trigger();
        // The layout action may leave resize and layout events pending. Without handling them here
        // the plots would be measured at their old size.
        QCoreApplication::processEvents();
        // Counts the views that were really checked. Without it the test would also pass if the
        // loop skipped all of them.
        int views = 0;
        for (ChartView *view : w->allViews()) {
            if (!w->isViewActive(view->viewId()))
                continue;
            ++views;
            // An empty list would make the inner loop pass without checking anything, so the panes
            // are required first.
            QVERIFY(!view->subChartWidgets().isEmpty());
            for (SubChartWidget *pane : view->subChartWidgets()) {
                // The limit follows the pane's own font and is no fixed number: with labels 14
                // high the plot needs at least 28.
                const int label = QFontMetrics(pane->paneFont()).height();
                QVERIFY2(pane->isVisible() && pane->plotRect().height() >= 2 * label,
                         qPrintable(QStringLiteral("%1: plot %2 high for labels %3 high")
                                        .arg(view->viewId())
                                        .arg(pane->plotRect().height())
                                        .arg(label)));
            }
        }
        QCOMPARE(views, layout);
    }

    void savedModeOutsideTheThreeIsOne()
    {
        // 3 is a number the layouts do not know; only 1, 2 and 4 name one. Such a value must not
        // leave the window without any view.
        chartSettings->setValue(QStringLiteral("chat/market_layout_mode"), 3);
        auto w = makeWindow();
        QCOMPARE(w->layoutModeValue(), 1);
        QVERIFY(w->singleLayout()->isChecked());
        QCOMPARE(w->outer()->count(), 1);
    }

    // Splitter drags are saved; leaving layout 4 and coming back restores them.
    void splitterPositionsComeBack()
    {
        auto w = makeWindow();
        w->resize(1000, 800);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->quadLayout()->trigger();
        const int width = w->outer()->width();
        // The first part gets a quarter, far from an even split, so a layout that came back with
        // default sizes would be noticed.
        w->outer()->setSizes({width / 4, width - width / 4});
        // QSplitter does not emit splitterMoved for setSizes, only for a moved handle. The signal
        // is sent by hand so that the window saves as it does after a drag.
        emit w->outer()->splitterMoved(width / 4, 1);
        // Read back from the splitter, because it takes off the handle's width and respects
        // minimum sizes. The result need not be the numbers just set.
        const QList<int> saved = w->outer()->sizes();
        // The position is stored twice, as the splitter's own state and as a text of ratios.
        QVERIFY(chartSettings->contains(QStringLiteral("chat/market_split_h4_state")));
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_split_h4")).toString(),
                 formatSplitterRatios(saved, 2));
        w->singleLayout()->trigger();
        // Lets the switch to one view finish before the way back starts, so the second switch has
        // to restore the sizes and cannot just keep them.
        QCoreApplication::processEvents();
        w->quadLayout()->trigger();
        QCoreApplication::processEvents();
        // The handle may take its pixel from either side.
        QCOMPARE(w->outer()->sizes().first(), saved.first());
        QVERIFY(qAbs(w->outer()->sizes().last() - saved.last()) <= 1);
    }

    void visibleCountsOnRestore()
    {
        // One value for each case: 0 gives the default of 420 and is not raised to 80, 50 is
        // raised to 80, 300 stays, and 1000 is cut to 420.
        saveCounts(0, 50, 300, 1000);
        // 12 is no known period. The view falls back to 5, the same as the main view, which has no
        // stored period at all.
        chartSettings->setValue(QStringLiteral("chat/market_3_periodId"), 12);
        chartSettings->setValue(QStringLiteral("chat/market_2_periodId"), 1);
        auto w = makeWindow();
        const int expected[] = {420, 80, 300, 420};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w->viewOf(MarketChartWindow::viewIds.at(i))->rememberedCount(), expected[i]);
        QCOMPARE(w->viewOf(QStringLiteral("market_main"))->periodId(), 5);
        QCOMPARE(w->viewOf(QStringLiteral("market_2"))->periodId(), 1);
        QCOMPARE(w->viewOf(QStringLiteral("market_3"))->periodId(), 5); // 12 ignored
        // Building the window restores the counts and periods but leaves the first load of data
        // still to come.
        QVERIFY(w->isFirstLoadPending());
    }

    // What the window writes at close: the stock, each view's period, and
    // the visible counts of views with bars, held to 80..420.
    void windowStateAtClose()
    {
        // 333 lies inside the allowed range and is used nowhere else in the test, so a key that
        // still holds it was not written at close.
        saveCounts(333, 333, 333, 333);
        auto w = makeWindow();
        w->quadLayout()->trigger();
        ChartView *main = w->viewOf(QStringLiteral("market_main"));
        ChartView *two = w->viewOf(QStringLiteral("market_2"));
        ChartView *three = w->viewOf(QStringLiteral("market_3"));
        // Both arguments are the code, so the views do not know the stock's name. The name checked
        // after the close comes from the table record set below.
        for (ChartView *v : w->allViews())
            v->setSymbol(QStringLiteral("600000"), QStringLiteral("600000"));
        setRecord(false, QStringLiteral("600000"), QStringLiteral("浦发银行"), 10, 10);
        // The third view gets a period of its own but no bars. Its period is saved, while its
        // count must stay as stored.
        three->setPeriod(PeriodWeek);
        // 1200 bars leave room to show 1000 at once, which the count below needs.
        main->showBarsNow(QStringLiteral("600000"), PeriodDay, dayBars(1200));
        two->showBarsNow(QStringLiteral("600000"), PeriodDay, dayBars(1200));
        // The view itself accepts 30 and 1000 unchanged. The limits are applied when the window
        // saves, which turns them into 80 and 420.
        QCOMPARE(main->setVisibleCount(30), 30);
        QCOMPARE(two->setVisibleCount(1000), 1000);
        // Closing does the saving. The window object itself stays alive until its owner goes out
        // of scope.
        w->close();
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_main_code")).toString(), QStringLiteral("600000"));
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_main_name")).toString(), QStringLiteral("浦发银行"));
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_3_periodId")).toInt(), int(PeriodWeek));
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_main_periodId")).toInt(), int(PeriodDay));
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_main_visibleCount")).toInt(), 80);
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_2_visibleCount")).toInt(), 420);
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_3_visibleCount")).toInt(), 333); // no bars
        QCOMPARE(chartSettings->value(QStringLiteral("chat/market_layout_mode")).toInt(), 4);

        // The next window shows that stock again.
        auto next = makeWindow();
        // The last view is asked because only the main view's stock was checked in the settings.
        // The restored stock therefore has to reach views other than the main one.
        QCOMPARE(next->viewOf(QStringLiteral("market_4"))->code(), QStringLiteral("600000"));
        QCOMPARE(next->viewOf(QStringLiteral("market_4"))->name(), QStringLiteral("浦发银行"));
        QCOMPARE(next->layoutModeValue(), 4);
    }

    void nothingSavedWithoutAMainView()
    {
        auto w = makeWindow();
        // Deleting the view stands for a window that is partly torn down. Nothing at all may be
        // written then, or incomplete values would replace good ones.
        delete w->viewOf(QStringLiteral("market_main"));
        w->saveWindowState();
        // init cleared the key and building a window does not write it, so its absence shows that
        // the save stopped early.
        QVERIFY(!chartSettings->contains(QStringLiteral("chat/market_layout_mode")));
    }
};

// The stock header: the index record first, then the stock record; the
// view's close while its code is the view's.
class MarketChartHeaderTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
        applySkinColors(1);
        // The first argument chooses the index table or the stock table, and the two numbers are
        // the previous close and the latest price. 10 and 10.5, for example, give a change of
        // +0.50 and +5.00%.
        setRecord(true, QStringLiteral("SH999999"), QStringLiteral("上证指数"), 3000, 3030);
        setRecord(false, QStringLiteral("600000"), QStringLiteral("浦发银行"), 10, 10.5f);
        setRecord(false, QStringLiteral("600100"), QStringLiteral("同方股份"), 0, 9);
        setRecord(false, QStringLiteral("000001"), QStringLiteral("平安银行"), 10, 9.5f);
        setRecord(false, QStringLiteral("000002"), QStringLiteral("万科A"), 10, 10);
    }
    void cleanup() { resetEndpoints(); }

    void texts_data()
    {
        QTest::addColumn<QString>("viewCode");
        QTest::addColumn<QString>("indexSymbol");
        QTest::addColumn<QString>("quoteCode");
        QTest::addColumn<double>("close");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("color");
        // The view's code is 999999, but the record is found by the index symbol. 3030 against
        // 3000 gives +30.00 and +1.00%, and the header shows the symbol as the code.
        QTest::newRow("index by its symbol") << "999999" << "SH999999" << "" << 0.0 << "SH999999" << "上证指数"
                                             << "3030.00" << "+30.00" << "(+1.00%)" << "#f23645";
        // The prefix is dropped, and the stock record is looked up by the digits alone.
        QTest::newRow("stock of the digits") << "SH600000" << "" << "" << 0.0 << "600000" << "浦发银行" << "10.50"
                                             << "+0.50" << "(+5.00%)" << "#f23645";
        // The view's own close replaces the record's price, but the change is still measured from
        // the record's previous close: 9.5 - 10 = -0.50.
        QTest::newRow("quote of the view's code") << "600000" << "" << "600000" << 9.5 << "600000" << "浦发银行"
                                                  << "9.50" << "-0.50" << "(-5.00%)" << "fall";
        // A quote left over from another stock must not be mixed with this one's name, so its 99
        // is ignored and the record's 10.50 is shown.
        QTest::newRow("quote of another code ignored") << "600000" << "" << "000001" << 99.0 << "600000"
                                                       << "浦发银行" << "10.50" << "+0.50" << "(+5.00%)" << "#f23645";
        QTest::newRow("fall") << "000001" << "" << "" << 0.0 << "000001" << "平安银行" << "9.50" << "-0.50"
                              << "(-5.00%)" << "fall";
        QTest::newRow("unchanged") << "000002" << "" << "" << 0.0 << "000002" << "万科A" << "10.00" << "0.00"
                                   << "(0.00%)" << "neutral";
        // With a previous close of 0 no percentage can be worked out. Change and percent become
        // "--" while the price is still shown.
        QTest::newRow("previous close 0") << "600100" << "" << "" << 0.0 << "600100" << "同方股份" << "9.00" << "--"
                                          << "--" << "neutral";
        // Without a record the code is still named and the rest stays "--", in the neutral colour.
        QTest::newRow("in neither table") << "601999" << "" << "" << 0.0 << "601999" << "--" << "--" << "--" << "--"
                                          << "neutral";
    }
    void texts()
    {
        QFETCH(QString, viewCode);
        QFETCH(QString, indexSymbol);
        QFETCH(QString, quoteCode);
        QFETCH(double, close);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, price);
        QFETCH(QString, change);
        QFETCH(QString, percent);
        QFETCH(QString, color);
        StockHeaderViewState view;
        view.hasView = true;
        view.code = viewCode;
        view.indexSymbol = indexSymbol;
        // The last field marks the quote as present. A row without a quote code passes an absent
        // quote, so its close of 0.0 does not count as a price.
        const ViewQuote quote{quoteCode, QString(), close, !quoteCode.isEmpty()};
        const StockHeaderTexts t = computeQuoteHeaderTexts(quote, view);
        QCOMPARE(t.code, code);
        QCOMPARE(t.name, name);
        QCOMPARE(t.price, price);
        QCOMPARE(t.change, change);
        QCOMPARE(t.percent, percent);
        // The column holds either a colour or a word such as "fall", which is resolved here
        // because that colour depends on the skin.
        QCOMPARE(t.numberColor, headerNumberColor(color));
    }

    void nothingKnown()
    {
        // Neither a quote nor a view: each text has to be the placeholder and not an empty string,
        // so the labels do not collapse.
        const StockHeaderTexts t = computeQuoteHeaderTexts(ViewQuote(), StockHeaderViewState());
        QCOMPARE(t.code, QStringLiteral("--"));
        QCOMPARE(t.name, QStringLiteral("--"));
        QCOMPARE(t.price, QStringLiteral("--"));
    }

    // A view's latest day updates the header only while it is focused.
    void headerFollowsTheFocusedView()
    {
        auto w = makeWindow();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        // Four views are needed for market_3 to be on screen before it takes the focus.
        w->quadLayout()->trigger();
        QCOMPARE(w->stockHeaderStrip()->codeLabel()->text(), QStringLiteral("600000"));
        ChartView *three = w->viewOf(QStringLiteral("market_3"));
        emit three->latestDailyChanged(QStringLiteral("market_3"), QStringLiteral("600000"), QStringLiteral("浦发银行"),
                                       9.0, 0, 0);
        // The header still shows the record's price, because the main view has the focus when the
        // new day arrives from market_3.
        QCOMPARE(w->stockHeaderStrip()->priceLabel()->text(), QStringLiteral("10.50"));
        emit three->focused(QStringLiteral("market_3"), true);
        QCOMPARE(w->focusedId(), QStringLiteral("market_3"));
        // The quote arrived before the view was focused and is shown now, so the window keeps it
        // although it did not use it at the time.
        QCOMPARE(w->stockHeaderStrip()->priceLabel()->text(), QStringLiteral("9.00"));
        // The signal carried zeros behind the close. The header's -1.00 is its own sum, 9.00 less
        // the record's previous close of 10.
        QCOMPARE(w->stockHeaderStrip()->changeLabel()->text(), QStringLiteral("-1.00"));
        QVERIFY(w->stockHeaderStrip()->changeLabel()->styleSheet().startsWith(
            QStringLiteral("color: %1;").arg(skinColorTable.fallColor.name())));
    }

    // The market page hands over another stock: the header names it at
    // once from its table record, before (or without) any bar.
    void headerFollowsSetStock()
    {
        auto w = makeWindow();
        ChartStockHeader *header = w->stockHeaderStrip();
        w->setStock(QStringLiteral("600000"), QString(), QString());
        // Gives the main view a quote of the first stock, which is then out of date once the
        // second stock is set. Without this step the test could not tell whether an old quote is
        // dropped.
        emit w->viewOf(QStringLiteral("market_main"))
            ->latestDailyChanged(QStringLiteral("market_main"), QStringLiteral("600000"),
                                 QStringLiteral("浦发银行"), 10.5, 0.5, 5);
        QCOMPARE(header->codeLabel()->text(), QStringLiteral("600000"));

        w->setStock(QStringLiteral("000001"), QString(), QString());
        QCOMPARE(header->codeLabel()->text(), QStringLiteral("000001"));
        QCOMPARE(header->nameLabel()->text(), QStringLiteral("平安银行"));
        // No bar of the new stock has arrived, so 9.50 comes from its record, and the change is
        // 9.5 - 10 = -0.50. The old quote of 10.5 has another code and is ignored.
        QCOMPARE(header->priceLabel()->text(), QStringLiteral("9.50"));
        QCOMPARE(header->changeLabel()->text(), QStringLiteral("-0.50"));
        QVERIFY(header->changeLabel()->styleSheet().startsWith(
            QStringLiteral("color: %1;").arg(skinColorTable.fallColor.name())));
    }

    void headerStyleByScale()
    {
        // Scale and skin are set before the window, as the header writes them into its style
        // sheets when it is built.
        publishUiScale(1.5, 1.0);
        applySkinColors(0);
        auto w = makeWindow();
        QCOMPARE(w->stockHeaderWidget()->height(), 45);
        QVERIFY(w->stockHeaderStrip()->codeLabel()->styleSheet().contains(QStringLiteral("font-size: 28px")));
        QVERIFY(w->stockHeaderStrip()->nameLabel()->styleSheet().contains(QStringLiteral("font-size: 18px")));
        QVERIFY(w->stockHeaderStrip()->nameLabel()->styleSheet().contains(QStringLiteral("#404040")));
        // cleanup in this class resets only the endpoints, so the test puts the scale and the skin
        // back itself.
        publishUiScale(1.0, 1.0);
        applySkinColors(1);
    }
};

KELVANE_TEST(MarketChartFrameTest)
KELVANE_TEST(MarketChartLayoutTest)
KELVANE_TEST(MarketChartHeaderTest)

#include "tst_marketchartwindow.moc"
