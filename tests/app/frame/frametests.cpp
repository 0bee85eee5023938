/*
 * Tests two sides of the main window: the messages by which another program drives the stock
 * shown, and moving, maximising and keeping on top a window without a native frame. Rules that
 * need no window, such as driveCodeOf and SizeRules, are checked as plain functions; the other
 * tests build a MainWindow through a FrameFixture of their own and read its state back through
 * accessors, signal spies and tool tips. The globals tradeSettings and currentTrade outlive a
 * single test, so a test sets what it depends on, and start-up settings are written before the
 * window is built.
 */
#include "framefixture.h"

#include "activefavoritesidepopup.h"
#include "marketpage.h"
#include "sizerules.h"
#include "tdxtext.h"
#include "topbar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSizeF>
#include <QSignalSpy>
#include <QTextCodec>

namespace {

// The event goes straight to the window and is handled before the call returns; no child under the
// point gets it first, so the window itself must work out what lies there. pos is in window
// coordinates, and the global position is derived from where the window stands at the moment of
// the call.
void sendMouse(QWidget *window, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons,
               Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, pos, window->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// A point of the top bar's title, in window coordinates: a free spot.
QPoint titlePoint(MainWindow &w)
{
    auto *title = w.findChild<QLabel *>(QStringLiteral("topBarTitle"));
    return title->mapTo(&w, title->rect().center());
}

// Mapped from the button's own coordinates to the window's, as sendMouse expects them.
QPoint minimizePoint(MainWindow &w)
{
    QPushButton *b = w.findChild<TopBar *>()->minimizeButton();
    return b->mapTo(&w, b->rect().center());
}

} // namespace

// Follows a drive message from raw bytes to the code it names, and from there to what the window
// links, announces and charts.
class DriveMessageTest : public QObject
{
    Q_OBJECT
private slots:
    // An empty expected code means that the message names no instrument. The code is looked for in
    // the last six characters of the field before the first "|".
    void codeOfAMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("code");
        QTest::newRow("prefix and six digits, more fields") << QByteArray("SH600000|1|x") << "600000";
        QTest::newRow("six digits") << QByteArray("600000") << "600000";
        QTest::newRow("blanks around") << QByteArray("  000001 ") << "000001";
        // The two Chinese characters take four GBK bytes, so the digits must be found behind a
        // multi-byte prefix and not at a fixed offset.
        QTest::newRow("GBK prefix") << gbkCodec()->fromUnicode(QStringLiteral("沪深600000|浦发")) << "600000";
        QTest::newRow("five digits") << QByteArray("60000") << "";
        QTest::newRow("five digits and a letter") << QByteArray("60000A") << "";
        // A sign plus five digits is six characters that a number conversion would accept, so each
        // character has to be checked as a digit. The same goes for the last six of "SZ-12345".
        QTest::newRow("plus sign") << QByteArray("+12345") << "";
        QTest::newRow("minus sign") << QByteArray("SZ-12345") << "";
        // A code in the second field does not stand in for a missing first one.
        QTest::newRow("empty first field") << QByteArray("|600000") << "";
        QTest::newRow("empty") << QByteArray() << "";
        // The length limit: 250 + 6 = 256 bytes are still read, while 251 + 6 = 257 in the next
        // row yield no code.
        QTest::newRow("256 bytes") << QByteArray(250, 'x') + "600000" << "600000";
        QTest::newRow("257 bytes") << QByteArray(251, 'x') + "600000" << "";
        // A prefix that is not the digits' exchange names an index with a
        // stock's digits: 上证指数 is SH000001, 平安银行 SZ000001.
        QTest::newRow("Shanghai index, Shenzhen stock's digits") << QByteArray("SH000001|1") << "SH000001";
        QTest::newRow("科创50") << QByteArray("sh000688") << "SH000688";
        // With seven digits the first names the market: 1 is Shanghai. So 1000001 becomes the
        // index SH000001, while 1600000 below gives the plain stock code 600000.
        QTest::newRow("market digit of a block line") << QByteArray("1000001") << "SH000001";
        QTest::newRow("Shenzhen stock") << QByteArray("SZ000001|平安") << "000001";
        QTest::newRow("Shanghai stock by market digit") << QByteArray("1600000") << "600000";
    }
    void codeOfAMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, code);
        QCOMPARE(MainWindow::driveCodeOf(bytes), code);
    }

    // One window goes through the whole sequence, so the spy's counts add up: 1 after the first
    // message, still 1 after its repeat, 3 after the switch to 000001 and back.
    void messagesActOnceAndGuardTheEcho()
    {
        FrameFixture f(true);
        MainWindow &w = f.build();
        QSignalSpy generated(&w, &MainWindow::stockGenerated);
        // A message without a code is refused with false and leaves no trace in the last code, so
        // it cannot affect the repeat check of later messages.
        QVERIFY(!w.handleDriveMessage("60000A"));
        QVERIFY(w.lastDriveCodeText().isEmpty());

        QVERIFY(w.handleDriveMessage("SH600000|1"));
        QCOMPARE(generated.size(), 1);
        QCOMPARE(generated.at(0), (QVariantList{QStringLiteral("600000"), QStringLiteral("金融")}));
        QCOMPARE(w.linkedCode(), QStringLiteral("600000"));
        // The same code again: taken, nothing happens.
        QVERIFY(w.handleDriveMessage("600000"));
        QCOMPARE(generated.size(), 1);
        // A, B, A acts three times.
        QVERIFY(w.handleDriveMessage("SZ000001"));
        QVERIFY(w.handleDriveMessage("SH600000"));
        QCOMPARE(generated.size(), 3);
        QCOMPARE(w.lastDriveCodeText(), QStringLiteral("600000"));

        // Our own code echoed back within the second: taken and ignored,
        // once. (The guard once dropped every code while it was on.)
        w.guardCodeEcho(QStringLiteral("300750"));
        // The result is true although nothing acts: the message counts as handled. The last code
        // stays 600000, and the guard is used up by this one match.
        QVERIFY(w.handleDriveMessage("300750"));
        QCOMPARE(generated.size(), 3);
        QCOMPARE(w.lastDriveCodeText(), QStringLiteral("600000"));
        QVERIFY(!w.isCodeEchoGuarded());

        // Unknown to the stock table: remembered and looked up, not announced.
        QVERIFY(w.handleDriveMessage("123456"));
        QCOMPARE(w.lastDriveCodeText(), QStringLiteral("123456"));
        QCOMPARE(w.linkedCode(), QStringLiteral("123456"));
        QCOMPARE(generated.size(), 3);
    }

    // SH000001 is 上证指数: it never makes 平安银行 the stock that is shown,
    // announced or the order box's.
    void anIndexMessageNamesNoStock()
    {
        // Written before build(), because the window is expected to have the chart drive on
        // without any key press.
        tradeSettings->setValue("Setup/tdxChartDriveEnabledStartup", true);
        FrameFixture f(true);
        MainWindow &w = f.build();
        auto *market = qobject_cast<MarketPage *>(w.pageForKey("market"));
        QVERIFY(w.isChartDriveEnabled());
        QSignalSpy generated(&w, &MainWindow::stockGenerated);
        // Cleared because the global may still hold a stock from an earlier test; the 600000
        // compared below must come from this test's message.
        currentTrade = Trade();
        QVERIFY(w.handleDriveMessage("SH600000"));
        QCOMPARE(generated.size(), 1);
        const QString shown = market->currentCode();
        // Both index messages are accepted with true, yet the announcement count, the order box's
        // stock, the linked code and the chart must all stay where SH600000 put them.
        for (const QByteArray message : {QByteArray("SH000001|1"), QByteArray("SH000688")}) {
            QVERIFY(w.handleDriveMessage(message));
            QCOMPARE(generated.size(), 1);
            QCOMPARE(currentTrade.code, QStringLiteral("600000"));
            QCOMPARE(w.linkedCode(), QStringLiteral("600000"));
            QCOMPARE(market->currentCode(), shown);
        }
        // The stock of those digits right after is another instrument: it acts.
        QVERIFY(w.handleDriveMessage("SZ000001"));
        // Two in all: SH600000 and SZ000001. The two index messages in between added none.
        QCOMPARE(generated.size(), 2);
        QCOMPARE(generated.last().first().toString(), QStringLiteral("000001"));
        QCOMPARE(currentTrade.code, QStringLiteral("000001"));
        tradeSettings->remove("Setup/tdxChartDriveEnabledStartup");
    }

    // The same stock driven twice acts once while what the drive set still
    // shows it; once another road showed another stock, it acts again.
    void theSameStockActsAgainOnceAnotherIsShown_data()
    {
        // "acted" is the number of announcements after both drive messages: 1 means the second was
        // taken as a repeat, 2 that it acted again.
        QTest::addColumn<QString>("between");
        QTest::addColumn<bool>("chartDrive");
        QTest::addColumn<int>("acted");
        QTest::newRow("nothing in between") << "" << false << 1;
        QTest::newRow("nothing in between, chart driven") << "" << true << 1;
        QTest::newRow("another stock from the side pop-up") << "popup" << false << 2;
        QTest::newRow("another stock in the market chart") << "chart" << true << 2;
    }
    // Sends SH600000 twice with an optional change of stock in between. Whichever row runs, the
    // window must end on 600000, so a wrongly skipped second message shows up in the state as well
    // as in the count.
    void theSameStockActsAgainOnceAnotherIsShown()
    {
        QFETCH(QString, between);
        QFETCH(bool, chartDrive);
        QFETCH(int, acted);
        tradeSettings->setValue("Setup/tdxChartDriveEnabledStartup", chartDrive);
        FrameFixture f(true);
        MainWindow &w = f.buildShown(QSize(1200, 800));
        auto *market = qobject_cast<MarketPage *>(w.pageForKey("market"));
        QSignalSpy generated(&w, &MainWindow::stockGenerated);
        QVERIFY(w.handleDriveMessage("SH600000"));
        QCOMPARE(currentTrade.code, QStringLiteral("600000"));
        if (chartDrive)
            QCOMPARE(market->currentCode(), QStringLiteral("600000"));
        // Emitting the pop-up's signal stands in for a click on one of its rows. The chart row
        // calls the market page directly, which is a different road to the same situation.
        if (between == "popup")
            emit w.favoriteSidePopup()->stockActivated(QStringLiteral("000001"), QStringLiteral("平安银行"), QString());
        else if (between == "chart")
            market->showStock(QStringLiteral("000001"), QStringLiteral("平安银行"), QString());
        QVERIFY(w.handleDriveMessage("SH600000"));
        // In the rows that expect 2, both announcements come from the drive messages; showing
        // 000001 in between must not add one of its own.
        QCOMPARE(generated.size(), acted);
        QCOMPARE(currentTrade.code, QStringLiteral("600000"));
        QCOMPARE(w.linkedCode(), QStringLiteral("600000"));
        if (chartDrive)
            QCOMPARE(market->currentCode(), QStringLiteral("600000"));
        tradeSettings->remove("Setup/tdxChartDriveEnabledStartup");
    }

    // Starts from a known off state, so the first Alt+D has to switch on and the second off.
    void altDTwiceSwitchesTheDrive()
    {
        tradeSettings->setValue("Setup/tdxChartDriveEnabledStartup", false);
        FrameFixture f;
        MainWindow &w = f.buildShown();
        QVERIFY(!w.isChartDriveEnabled());
        QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
        QVERIFY(w.isChartDriveEnabled());
        QTest::keyClick(&w, Qt::Key_D, Qt::AltModifier);
        QVERIFY(!w.isChartDriveEnabled());
        // One message for each switch, in order, which also proves that a key click toggles once
        // and not on both press and release.
        QCOMPARE(f.messages(), (QStringList{QStringLiteral("提示|图表允许接受驱动"), QStringLiteral("提示|关闭驱动")}));
        // Not written: the next start reads the start-up setting again.
        QCOMPARE(tradeSettings->value("Setup/tdxChartDriveEnabledStartup").toBool(), false);
    }
};
KELVANE_TEST(DriveMessageTest)

class FrameTest : public QObject
{
    Q_OBJECT
private slots:
    void restoreRules()
    {
        // 250 / 1000 = 0.25. A width of 0 has no ratio, so the middle, 0.5, is used instead of a
        // division by zero.
        QCOMPARE(SizeRules::pressXRatio(250, 1000), 0.25);
        QCOMPARE(SizeRules::pressXRatio(10, 0), 0.5);
        // A press at 25 % stays at 25 % of the restored width.
        QCOMPARE(SizeRules::restoreUnderCursor(QPoint(500, 12), 800, 0.25, 12), QPoint(300, 0));
        // 0.333 * 801 = 266.7 counts as 266 pixels, so the left edge is at 500 - 266 = 234. The
        // top is the cursor's y less the press height: 12 - 12 = 0.
        QCOMPARE(SizeRules::restoreUnderCursor(QPoint(500, 12), 801, 0.333, 12), QPoint(234, 0));
        // Detached windows: the press clamped into the frame.
        QCOMPARE(SizeRules::clampedPressXRatio(-5, 100), 0.0);
        // A press beyond the right edge counts as the edge. A width of 0 in the next line gives
        // 1.0 too, unlike pressXRatio, which falls back to 0.5.
        QCOMPARE(SizeRules::clampedPressXRatio(150, 100), 1.0);
        QCOMPARE(SizeRules::clampedPressXRatio(25, 0), 1.0);
        QCOMPARE(SizeRules::clampedPressY(40, 30), 30);
        // A window maximised from the start restores to at least 900 x 680,
        // centred across the screen, 30 pixels below its top.
        QCOMPARE(SizeRules::detachedFallbackGeometry(QSize(1600, 870), QRect(0, 0, 1600, 870)),
                 QRect(350, 30, 900, 680));
        // Half of 2560 x 1400 is 1280 x 700, above the minimum, so it is kept: x = (2560 - 1280) /
        // 2 = 640 and y = 40 + 30 = 70. In the case before, half would be 800 x 435, which is
        // raised to 900 x 680.
        QCOMPARE(SizeRules::detachedFallbackGeometry(QSize(2560, 1400), QRect(0, 40, 2560, 1400)),
                 QRect(640, 70, 1280, 700));
        // Without a screen rectangle there is nothing to centre on, so the window goes to the
        // fixed point (80, 80).
        QCOMPARE(SizeRules::detachedFallbackGeometry(QSize(1600, 870), QRect()), QRect(80, 80, 900, 680));
    }

    void dragByTheBar()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.move(100, 100);
        QApplication::processEvents();
        // Read back instead of assuming (100, 100), since the platform may place the window
        // elsewhere.
        const QPoint start = w.pos();
        const QPoint p = titlePoint(w);
        sendMouse(&w, QEvent::MouseButtonPress, p, Qt::LeftButton);
        // Below the start-drag distance: the window stays.
        sendMouse(&w, QEvent::MouseMove, p + QPoint(1, 1), Qt::LeftButton);
        QCOMPARE(w.pos(), start);
        // Past it the drag starts; from then on the window follows the cursor.
        const int d = QApplication::startDragDistance();
        sendMouse(&w, QEvent::MouseMove, p + QPoint(d + 2, 0), Qt::LeftButton);
        // The move that crosses the distance only starts the drag; the window does not jump by the
        // d + 2 pixels already travelled.
        QCOMPARE(w.pos(), start);
        // The cursor goes (40, 30) further than where the drag started, so the window must move by
        // exactly that much.
        QPoint global = w.mapToGlobal(p + QPoint(d + 2, 0)) + QPoint(40, 30);
        QMouseEvent move(QEvent::MouseMove, w.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QCOMPARE(w.pos(), start + QPoint(40, 30));
        sendMouse(&w, QEvent::MouseButtonRelease, w.mapFromGlobal(global), Qt::NoButton);
        const QPoint after = w.pos();
        // This move still reports the left button as held. The window must stay all the same,
        // because the release ended the drag, not the button state of later moves.
        sendMouse(&w, QEvent::MouseMove, w.mapFromGlobal(global) + QPoint(50, 50), Qt::LeftButton);
        QCOMPARE(w.pos(), after);
    }

    void aPressOnAButtonNeverDrags()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.move(100, 100);
        QApplication::processEvents();
        const QPoint start = w.pos();
        const QPoint p = minimizePoint(w);
        sendMouse(&w, QEvent::MouseButtonPress, p, Qt::LeftButton);
        // Two moves are needed: the first one past the drag distance would only start a drag, and
        // it is the second that would move the window.
        sendMouse(&w, QEvent::MouseMove, p + QPoint(60, 40), Qt::LeftButton);
        sendMouse(&w, QEvent::MouseMove, p + QPoint(90, 60), Qt::LeftButton);
        QCOMPARE(w.pos(), start);
        // A double click on a button must not reach the title bar's maximise toggle either.
        sendMouse(&w, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        QVERIFY(!w.isMaximized());
    }

    void doubleClickTogglesAndDragRestores()
    {
        FrameFixture f;
        // Small on purpose, so that maximising changes the width and the restore has to recompute
        // the window's position.
        MainWindow &w = f.buildShown(QSize(600, 400));
        const QPoint p = titlePoint(w);
        sendMouse(&w, QEvent::MouseButtonDblClick, p, Qt::LeftButton);
        // The platform may apply the state later, so the check polls instead of reading once.
        QTRY_VERIFY(w.isMaximized());
        QTRY_COMPARE(w.findChild<TopBar *>()->maximizeButton()->toolTip(), QStringLiteral("还原"));
        // Dragging the maximised window restores it under the cursor.
        const QPoint press = titlePoint(w);
        // Taken while the window is still maximised; after the restore, width() is the smaller one
        // and the ratio would be wrong.
        const double ratio = double(press.x()) / w.width();
        sendMouse(&w, QEvent::MouseButtonPress, press, Qt::LeftButton);
        const QPoint global = w.mapToGlobal(press) + QPoint(0, 20);
        QMouseEvent move(QEvent::MouseMove, w.mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QVERIFY(!w.isMaximized());
        // Here a single move both restores and places the window. The expected position uses the
        // restored width with the ratio and height of the original press.
        QCOMPARE(w.pos(), SizeRules::restoreUnderCursor(global, w.width(), ratio, press.y()));
        sendMouse(&w, QEvent::MouseButtonRelease, w.mapFromGlobal(global), Qt::NoButton);
        QCOMPARE(w.findChild<TopBar *>()->maximizeButton()->toolTip(), QStringLiteral("最大化"));
        sendMouse(&w, QEvent::MouseButtonDblClick, titlePoint(w), Qt::LeftButton);
        QTRY_VERIFY(w.isMaximized());
        sendMouse(&w, QEvent::MouseButtonDblClick, titlePoint(w), Qt::LeftButton);
        QTRY_VERIFY(!w.isMaximized());
    }

    void maximiseCheckCoversTheScreen_data()
    {
        // "part" is the share of the available width and height the window gets before the check;
        // "stateSet" tells whether the window already claims to be maximised.
        QTest::addColumn<double>("part");
        QTest::addColumn<bool>("stateSet");
        // A window manager that refused the maximise left a small window.
        QTest::newRow("refused, small window") << 0.3 << false;
        // No window manager: the state says maximised, but nobody applied
        // it and the window keeps its normal size, which may be most of the
        // screen (1280x800 on 1920x1080).
        QTest::newRow("no window manager, large window") << 0.75 << true;
    }

    // Puts the window into a state where maximising did not take effect, then expects
    // checkMaximized to make it cover the screen, whatever its state flag says.
    void maximiseCheckCoversTheScreen()
    {
        QFETCH(double, part);
        QFETCH(bool, stateSet);
        FrameFixture f;
        // Both settings are there before build(), so the window has a panel height of 150 to
        // restore once it reaches its final size.
        tradeSettings->setValue("MainWindow/GlobalFavoriteVisible", true);
        tradeSettings->setValue("MainWindow/GlobalFavoriteHeight", 150);
        MainWindow &w = f.build();
        w.resize(300, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect available = w.screen()->availableGeometry();
        w.showNormal();
        w.setGeometry(QRect(available.topLeft(), (QSizeF(available.size()) * part).toSize()));
        QApplication::processEvents();
        // overrideWindowState changes only the widget's own flag and asks nothing of the platform,
        // so isMaximized() turns true while the geometry stays small.
        if (stateSet) // as the platform reports it when no one applies the maximise
            w.overrideWindowState(Qt::WindowMaximized);
        QCOMPARE(w.isMaximized(), stateSet);
        w.checkMaximized();
        QApplication::processEvents();
        QVERIFY(w.isMaximized());
        // In the row with the flag set, isMaximized() was true beforehand, so only the geometry
        // proves that something was done. "contains" also accepts a window larger than the
        // available area.
        QVERIFY2(w.geometry().contains(available),
                 qPrintable(QStringLiteral("%1x%2 of %3x%4").arg(w.width()).arg(w.height())
                                .arg(available.width()).arg(available.height())));
        // The pending panel restore ran with the new size.
        QCOMPARE(f.bottomSplitter()->sizes().value(1), 150);
        QCOMPARE(w.findChild<TopBar *>()->maximizeButton()->toolTip(), QStringLiteral("还原"));
    }

    void stayOnTopSetsAndClears()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        w.setwindowsTop(true);
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
        // Changing the stay-on-top flag must keep the frameless one. Changing flags can also hide
        // a widget in Qt, hence the visibility checks after each call.
        QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMaximized());
        w.setwindowsTop(false);
        QVERIFY(!(w.windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(w.isVisible());
        // Reachable through the meta-object system.
        QVERIFY(QMetaObject::invokeMethod(&w, "setwindowsTop", Q_ARG(bool, true)));
        // The call above finds the method by its name at run time, so renaming setwindowsTop would
        // break such callers without a compile error.
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    }
};
KELVANE_TEST(FrameTest)

#include "frametests.moc"
