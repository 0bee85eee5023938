/*
 * Tests which page, window or widget a key stroke ends up with, and how the tabs, the top bar and
 * the stock shown stay in step. The usual pattern is to select a page, put a focused KeyRecorder
 * on it and send a key: a key the main window consumes never reaches the recorder, while one it
 * leaves alone appears in its list. The effect is then read from the pool file, the settings, the
 * messages or the wizard. Tab numbers rely on the order market, trade, stone, nav. The pool file
 * outlasts a single test, so tests that add to it empty it first.
 */
#include "framefixture.h"

#include "chartview.h"
#include "custompage.h"
#include "detachedpagewindow.h"
#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "watchpoolfiles.h"
#include "keywizard.h"
#include "embeddednavchartpanel.h"
#include "marketpage.h"
#include "sizerules.h"
#include "topbar.h"

#include <QAbstractButton>
#include <QStandardItemModel>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Looks only at pages that are tabs right now, by their "topbarKey" property. A page taken out of
// the tabs gives nullptr, which addToPage cannot take.
QWidget *pageOf(FrameFixture &f, const QString &key)
{
    for (int i = 0; i < f.tabs()->count(); ++i) {
        if (f.tabs()->widget(i)->property("topbarKey").toString() == key)
            return f.tabs()->widget(i);
    }
    return nullptr;
}

// The page must have a layout, and it owns the new widget. show() is needed because a child added
// to a page that is already visible stays hidden, and a hidden widget cannot take the focus.
template <typename W>
W *addToPage(QWidget *page)
{
    auto *w = new W(page);
    page->layout()->addWidget(w);
    w->show();
    return w;
}

// The training room's main chart.
ChartView *roomChart(MainWindow &w)
{
    // The page may hold several chart views, so the view id decides and not the first one found.
    // Callers check for nullptr before they use the result.
    for (ChartView *view : w.pageForKey("stone")->findChildren<ChartView *>()) {
        if (view->viewId() == QLatin1String("history_main"))
            return view;
    }
    return nullptr;
}

} // namespace

// Checks the rule for where a tab is inserted, then that the tabs, the top bar's buttons and the
// stock shown follow one another.
class PageTabsTest : public QObject
{
    Q_OBJECT
private slots:
    // The fixed order is market, trade, stone, nav. A key goes in front of the first tab that
    // comes later in that order, or at the end if there is none.
    void insertIndex_data()
    {
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::newRow("stone among market, nav") << QStringList{"market", "nav"} << "stone" << 1;
        // market and trade come before stone and nav comes after it, so stone takes nav's place at
        // 2.
        QTest::newRow("stone among market, trade, nav") << QStringList{"market", "trade", "nav"} << "stone" << 2;
        QTest::newRow("no tabs") << QStringList{} << "stone" << 0;
        QTest::newRow("nav goes last") << QStringList{"market", "trade", "stone"} << "nav" << 3;
        QTest::newRow("market goes first") << QStringList{"trade", "nav"} << "market" << 0;
        QTest::newRow("unknown key at the end") << QStringList{"market", "trade"} << "chat" << 2;
        // "chat" has no place in the order and is passed over; the first tab later than trade is
        // nav, at 2.
        QTest::newRow("unknown tab is never later") << QStringList{"market", "chat", "nav"} << "trade" << 2;
    }
    void insertIndex()
    {
        QFETCH(QStringList, tabs);
        QFETCH(QString, key);
        QFETCH(int, index);
        QCOMPARE(SizeRules::tabInsertIndex(tabs, key), index);
    }

    void topBarFollowsTheTabs()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        TopBar *bar = w.findChild<TopBar *>();
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade", "stone", "nav"}));
        // The top bar's page button switches the page; the tab switch checks it.
        emit bar->tabKeyChanged("nav");
        // The signal is emitted by hand in place of a click, so the checked button below can only
        // come from the tab switch.
        QCOMPARE(f.currentKey(), QStringLiteral("nav"));
        QVERIFY(bar->tabButton("nav")->isChecked());
        // The trade page leaves the tabs (as before a login) and comes back
        // in its place.
        f.tabs()->removeTab(1);
        // market, stone and nav are left: trade belongs before stone, at 1, and an unknown key at
        // the end, at 3. Removing a tab does not delete its page, which is why it can come back
        // later.
        QCOMPARE(w.tabInsertIndexForKey("trade"), 1);
        QCOMPARE(w.tabInsertIndexForKey("other"), 3);
        w.syncTopBarTabs();
        // isVisibleTo asks whether the button itself is hidden, whatever the state of the windows
        // above it.
        QVERIFY(!bar->tabButton("trade")->isVisibleTo(bar));
        QVERIFY(!bar->tabButton("trade")->isEnabled());
        w.setTradeTabVisible(true);
        QCOMPARE(f.tabKeys(), (QStringList{"market", "trade", "stone", "nav"}));
        QCOMPARE(f.tabs()->tabText(1), QStringLiteral("交易"));
        QVERIFY(bar->tabButton("trade")->isVisibleTo(bar));
        // Showing a tab that is already there must not insert it a second time.
        w.setTradeTabVisible(true);
        QCOMPARE(f.tabs()->count(), 4);
        QCOMPARE(w.pageForKey("other"), nullptr);
    }

    void indexButtonsAndWatchlistShowOnTheCurrentPage()
    {
        FrameFixture f(true);
        MainWindow &w = f.buildShown();
        auto *market = qobject_cast<MarketPage *>(w.pageForKey("market"));
        QPushButton *shenzhen = nullptr;
        // The index buttons share one object name and are told apart by their property. That holds
        // the code with its exchange, SZ399001, while the chart reports the bare 399001.
        for (QPushButton *b : w.findChildren<QPushButton *>("indexBtn")) {
            if (b->property("indexCode").toString() == "SZ399001")
                shenzhen = b;
        }
        QVERIFY(shenzhen);
        shenzhen->click();
        QCOMPARE(market->currentCode(), QStringLiteral("399001"));
        emit w.favoritePanel()->stockActivated("600000", QStringLiteral("浦发银行"), QString());
        QCOMPARE(market->currentCode(), QStringLiteral("600000"));
        QCOMPARE(w.linkedCode(), QStringLiteral("600000"));
        // On another page the market page's chart stays.
        f.tabs()->setCurrentIndex(3);
        // The navigation page is current now, so the choice changes the linked code but must not
        // reach the market page's chart, which the user cannot see.
        emit w.favoriteSidePopup()->stockActivated("000001", QStringLiteral("平安银行"), QString());
        QCOMPARE(market->currentCode(), QStringLiteral("600000"));
        QCOMPARE(w.linkedCode(), QStringLiteral("000001"));
    }
};
KELVANE_TEST(PageTabsTest)

class KeyRoutingTest : public QObject
{
    Q_OBJECT
private slots:
    // Each press must change three things together: the visible state, the height of the lower
    // splitter pane and the saved setting.
    void ctrlZTogglesThePanelAndSaves()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1000, 800));
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(w.isGlobalFavoriteVisible());
        // value(1) is the lower pane's height; it gives 0 instead of failing if there is no such
        // pane.
        QVERIFY(f.bottomSplitter()->sizes().value(1) > 0);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteVisible").toBool(), true);
        QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!w.isGlobalFavoriteVisible());
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteVisible").toBool(), false);
    }

    // Keys typed into a field, a dialog or under a modal box stay there.
    void guardsKeepTheShortcutsOff_data()
    {
        // "where" names the widget that gets the keys. The last two rows differ only in whether
        // the dialog is modal and which recorder is the target.
        QTest::addColumn<QString>("where");
        QTest::newRow("line edit") << "edit";
        QTest::newRow("spin box") << "spin";
        QTest::newRow("combo box") << "combo";
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("modal") << "modal";
    }
    void guardsKeepTheShortcutsOff()
    {
        QFETCH(QString, where);
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1000, 800));
        // On this page a typed digit would otherwise open the key wizard, so the plain 6 below
        // tests a guard too.
        f.tabs()->setCurrentIndex(2); // the training room
        QWidget *page = pageOf(f, "stone");
        QWidget *target = nullptr;
        // Declared after the fixture, so it is destroyed before the window that is its parent. It
        // is shown in the last two rows only.
        QDialog dialog(&w);
        if (where == "edit") {
            target = addToPage<QLineEdit>(page);
        } else if (where == "spin") {
            target = addToPage<QSpinBox>(page);
        } else if (where == "combo") {
            auto *combo = addToPage<QComboBox>(page);
            combo->addItems({"a", "b"});
            target = combo;
        } else {
            // Set before show(), because a change of modality has no effect on a dialog that is
            // already visible.
            dialog.setModal(where == "modal");
            auto *recorder = new KeyRecorder(&dialog);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            // For "modal" the keys go to a recorder on the page beneath the box; for "dialog" they
            // go to the one inside it.
            target = where == "modal" ? addToPage<KeyRecorder>(page) : recorder;
            // Proves that the plain dialog row does not pass merely because a modal box is up.
            if (where == "dialog")
                QCOMPARE(QApplication::activeModalWidget(), nullptr);
        }
        target->setFocus();
        // A widget beneath a modal box is in an inactive window and may not get the focus, so that
        // row does not ask for it.
        if (where != "modal")
            QCOMPARE(QApplication::focusWidget(), target);
        // One key for each kind of shortcut: the favourites panel, the chart drive and the wizard.
        // Any of them getting through would show in the checks below.
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_D, Qt::AltModifier);
        QTest::keyClick(target, Qt::Key_6);
        QVERIFY(!w.isGlobalFavoriteVisible());
        QVERIFY(!w.isChartDriveEnabled());
        QVERIFY(f.messages().isEmpty());
        // The field had the keys (what it makes of Alt+D is its own affair).
        if (auto *edit = qobject_cast<QLineEdit *>(target))
            QVERIFY(edit->text().endsWith(QStringLiteral("6")));
        // A spin box starts at 0, so any other value means that the typed 6 arrived.
        if (auto *spin = qobject_cast<QSpinBox *>(target))
            QVERIFY(spin->value() != 0);
        if (auto *recorder = dynamic_cast<KeyRecorder *>(target)) {
            if (where == "dialog")
                QCOMPARE(recorder->keys, (QStringList{"Ctrl+Z", "Alt+D", "6"}));
        }
    }

    void insertAddsTheCurrentPagesStock()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        // The training room with no stock loaded has no chart stock: Insert
        // falls through to the focused widget.
        f.tabs()->setCurrentIndex(2);
        auto *recorder = addToPage<KeyRecorder>(pageOf(f, "stone"));
        recorder->setFocus();
        QTest::keyClick(recorder, Qt::Key_Insert);
        QCOMPARE(recorder->keys, QStringList{"Ins"});
        QVERIFY(f.messages().isEmpty());
        // The market page's embedded chart shows 999999: Insert takes it to
        // the active pool, which keeps no index: a block file cannot hold
        // 999999.
        f.tabs()->setCurrentIndex(0);
        auto *onMarket = addToPage<KeyRecorder>(pageOf(f, "market"));
        onMarket->setFocus();
        QTest::keyClick(onMarket, Qt::Key_Insert);
        // The key counts as consumed even though the code was refused; the user gets the message
        // instead.
        QVERIFY(onMarket->keys.isEmpty());
        QCOMPARE(f.messages(), QStringList{QStringLiteral("提示|无效的股票代码：999999")});
        QVERIFY(loadPoolFile(w.favoritePanel()->activeBlockName(), 0).isEmpty());
    }

    // 科创50 carries 000688, the digits of 国城矿业, and 深圳成指 399001 is a
    // code a block line can hold: Insert over an index adds no stock.
    void insertOverAnIndexAddsNoStock()
    {
        FrameFixture f(true);
        StockDbFixture::Row guocheng;
        guocheng.id = 12;
        guocheng.code = QStringLiteral("000688");
        guocheng.name = QStringLiteral("国城矿业");
        guocheng.price = guocheng.preclose = 12.0f;
        // The stock's row is added before the window is built, so 000688 can mean both an index
        // and a known stock from the start.
        QVERIFY(StockDbFixture::addRows(QDir(f.dir).filePath(QStringLiteral("data/nvtinfo.sq")), {guocheng}));
        MainWindow &w = f.buildShown();
        auto *market = qobject_cast<MarketPage *>(w.pageForKey("market"));
        w.favoritePanel()->ensureLoaded();
        const QString pool = w.favoritePanel()->activeBlockName();
        QVERIFY(savePoolFile(pool, {})); // the program folder is the class's
        auto *onMarket = addToPage<KeyRecorder>(pageOf(f, "market"));
        // Sets the focus again each time, because the button clicks and page changes between the
        // calls may have moved it.
        const auto insert = [&] {
            onMarket->setFocus();
            QTest::keyClick(onMarket, Qt::Key_Insert);
        };
        for (QPushButton *b : w.findChildren<QPushButton *>("indexBtn")) {
            if (b->property("indexCode").toString() == "SH000688")
                b->click();
        }
        QCOMPARE(market->currentCode(), QStringLiteral("000688"));
        // The code alone cannot tell the index from the stock, as both read 000688; the name shows
        // which one the chart has.
        QCOMPARE(market->currentName(), QStringLiteral("科创50"));
        insert();
        QVERIFY(loadPoolFile(pool, 0).isEmpty());
        QCOMPARE(f.messages().last(), QStringLiteral("提示|无效的股票代码：000688"));
        // As the key wizard gives them.
        market->showStock("000852", QStringLiteral("中证1000"), QStringLiteral("上海指数"));
        insert();
        market->showStock("399001", QStringLiteral("深圳成指"), QStringLiteral("深圳指数"));
        insert();
        // Covers both inserts above, 000852 and 399001. The message check after it sees only the
        // later one.
        QVERIFY(loadPoolFile(pool, 0).isEmpty());
        QCOMPARE(f.messages().last(), QStringLiteral("提示|无效的股票代码：399001"));
        QVERIFY(onMarket->keys.isEmpty());
        // The training room routes Insert the same way.
        QVERIFY(roomChart(w));
        // The room's chart gets a code and a name but no market text, so the index has to be
        // recognised without one.
        roomChart(w)->setSymbol(QStringLiteral("000688"), QStringLiteral("科创50"));
        f.tabs()->setCurrentIndex(2);
        auto *onRoom = addToPage<KeyRecorder>(pageOf(f, "stone"));
        onRoom->setFocus();
        QTest::keyClick(onRoom, Qt::Key_Insert);
        QVERIFY(loadPoolFile(pool, 0).isEmpty());
        QCOMPARE(f.messages().last(), QStringLiteral("提示|无效的股票代码：000688"));
        f.tabs()->setCurrentIndex(0);
        // Control: the stock of those digits is added.
        market->showStock("000688", QStringLiteral("国城矿业"), QString());
        // The code is the one refused twice above and only the name and market text differ, so the
        // refusals were not for the digits themselves.
        QCOMPARE(market->currentName(), QStringLiteral("国城矿业"));
        insert();
        QCOMPARE(loadPoolFile(pool, 0), QStringList{"000688"});
    }

    // Insert typed in the detached training room adds the room's stock, not
    // the one the main window shows.
    void keysOfADetachedWindowActOnItsPage()
    {
        FrameFixture f(true);
        MainWindow &w = f.buildShown();
        w.favoritePanel()->ensureLoaded();
        const QString pool = w.favoritePanel()->activeBlockName();
        QVERIFY(savePoolFile(pool, {})); // the program folder is the class's
        auto *market = qobject_cast<MarketPage *>(w.pageForKey("market"));
        // The two pages get different stocks on purpose: the code that lands in the pool file
        // shows which page answered the key.
        market->showStock("600000", QStringLiteral("浦发银行"), QString());
        QWidget *room = w.pageForKey("stone");
        QVERIFY(roomChart(w));
        roomChart(w)->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        // Makes sure that the main window really shows the other page, otherwise 000001 in the
        // file would prove nothing.
        QCOMPARE(f.currentKey(), QStringLiteral("market"));

        KeyRecorder *inRoom = f.detachWithFocusedRecorder("stone");
        QVERIFY(inRoom);
        QTest::keyClick(inRoom, Qt::Key_Insert);
        QCOMPARE(loadPoolFile(pool, 0), QStringList{"000001"});

        // Control: in the main window Insert takes the market page's stock.
        w.activateWindow();
        // The detached window was active until now, so the test waits for the main window to take
        // over before it sets the focus there.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto *onMarket = addToPage<KeyRecorder>(pageOf(f, "market"));
        onMarket->setFocus();
        QTest::keyClick(onMarket, Qt::Key_Insert);
        // New stocks go to the end: 000001 from the room, then 600000 from the market page.
        QCOMPARE(loadPoolFile(pool, 0), (QStringList{"000001", "600000"}));
        // Control: the room attached takes its own stock, which is there now.
        w.detachedWindow("stone")->close();
        // Closing the detached window puts the page back among the tabs and selects it. It is the
        // same widget, so the pointer in "room" is still good.
        QCOMPARE(f.currentKey(), QStringLiteral("stone"));
        auto *attached = addToPage<KeyRecorder>(room);
        attached->setFocus();
        QTest::keyClick(attached, Qt::Key_Insert);
        // A duplicate is reported and the file keeps its two lines in their order.
        QCOMPARE(f.messages().last(), QStringLiteral("提示|股票已存在"));
        QCOMPARE(loadPoolFile(pool, 0), (QStringList{"000001", "600000"}));
    }

    // Ctrl+X switches the market page's chart, which a detached navigation
    // page does not show, even while the main window shows the market page.
    void ctrlXOfADetachedPageLeavesTheMarketPage()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        auto *market = qobject_cast<MarketPage *>(w.pageForKey("market"));
        QCOMPARE(f.currentKey(), QStringLiteral("market"));
        // Remembered instead of assumed, so the test holds whichever way the panel starts.
        const bool panel = market->embeddedChartPanel()->isActive();
        KeyRecorder *inNav = f.detachWithFocusedRecorder("nav");
        QVERIFY(inNav);
        QTest::keyClick(inNav, Qt::Key_X, Qt::ControlModifier);
        // The recorder having the key shows that no shortcut consumed it; the unchanged panel
        // shows that nothing acted on it on the way.
        QCOMPARE(inNav->keys, QStringList{"Ctrl+X"});
        QCOMPARE(market->embeddedChartPanel()->isActive(), panel);
    }

    void ctrlXOnlyOnTheMarketPage()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        // First the navigation page as an ordinary tab, where the key must pass through, then the
        // market page, where it must not.
        f.tabs()->setCurrentIndex(3);
        auto *recorder = addToPage<KeyRecorder>(pageOf(f, "nav"));
        recorder->setFocus();
        QTest::keyClick(recorder, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(recorder->keys, QStringList{"Ctrl+X"});
        f.tabs()->setCurrentIndex(0);
        auto *onMarket = addToPage<KeyRecorder>(pageOf(f, "market"));
        onMarket->setFocus();
        QTest::keyClick(onMarket, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(onMarket->keys.isEmpty()); // consumed by the embedded-chart switch
        Q_UNUSED(w)
    }

    // One wizard serves several pages. The test follows it from the key that opens it, through
    // Escape and a second opening, to a choice made after the page has changed.
    void typingOverAChartPageOpensTheWizard()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1000, 700));
        auto *wizard = w.findChild<KeyWizard *>();
        QVERIFY(wizard && !wizard->isVisible());
        // Over the market page and the trading page typing does nothing here.
        auto *onMarket = addToPage<KeyRecorder>(pageOf(f, "market"));
        onMarket->setFocus();
        QTest::keyClick(onMarket, Qt::Key_6);
        QCOMPARE(onMarket->keys, QStringList{"6"});
        QVERIFY(!wizard->isVisible());

        f.tabs()->setCurrentIndex(2); // the training room
        auto *onRoom = addToPage<KeyRecorder>(pageOf(f, "stone"));
        onRoom->setFocus();
        QTest::keyClick(onRoom, Qt::Key_6);
        // The key that opens the wizard is taken from the page and becomes the first character of
        // its input, so it is not lost.
        QVERIFY(onRoom->keys.isEmpty());
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->lineEdit()->text(), QStringLiteral("6"));
        // The wizard's page number is not the tab index: the training room is tab 2 but page 1.
        QCOMPARE(w.keyWizardPage(), 1);
        // The wizard sits 10 pixels inside the window's bottom right corner. The corner is mapped
        // to global coordinates because the wizard is placed on the screen, not within a page.
        QCOMPARE(wizard->pos(), SizeRules::insideBottomRight(w.mapToGlobal(w.rect().bottomRight()), wizard->size(), 10));
        // Escape hides it from anywhere.
        QTest::keyClick(onRoom, Qt::Key_Escape);
        QVERIFY(!wizard->isVisible());
        // Modifiers are not looked at here: Shift+A opens it with "A".
        onRoom->setFocus();
        QTest::keyClick(onRoom, 'A', Qt::ShiftModifier);
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->lineEdit()->text(), QStringLiteral("A"));
        // The choice goes to the page that opened it, and the wizard hides.
        f.tabs()->setCurrentIndex(0);
        wizard->lineEdit()->setText(QStringLiteral("."));
        // The market page is current by now. The page number must still be 1 afterwards, since the
        // choice belongs to the page remembered at opening.
        wizard->chooseRow(wizard->itemModel()->index(0, 0));
        QVERIFY(!wizard->isVisible());
        QCOMPARE(w.keyWizardPage(), 1);
    }

    void noWizardUnderAModalBox()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        f.tabs()->setCurrentIndex(3);
        QDialog box(&w);
        box.setModal(true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Both ways in are tried while the box is up: the direct call, which answers false, and a
        // key typed at the main window.
        QVERIFY(!w.openKeyWizard(QStringLiteral("6"), 2));
        QTest::keyClick(&w, Qt::Key_6);
        QVERIFY(!w.findChild<KeyWizard *>()->isVisible());
        box.hide();
        // An empty text opens nothing even without the box. The next call repeats the one refused
        // above and succeeds, so it was the box that blocked it.
        QVERIFY(!w.openKeyWizard(QString(), 2));
        QVERIFY(w.openKeyWizard(QStringLiteral("6"), 2));
        QCOMPARE(w.keyWizardPage(), 2);
    }

    void embeddedChartInputOpensTheWizardWhileTheMarketPageShows()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1000, 700));
        auto *market = qobject_cast<MarketPage *>(w.pageForKey("market"));
        auto *wizard = w.findChild<KeyWizard *>();
        // With the trade page in front, the market page's signal must be ignored, although the
        // page still exists and can emit it.
        f.tabs()->setCurrentIndex(1);
        emit market->embeddedChartKeyInput(QStringLiteral("6"));
        QVERIFY(!wizard->isVisible());
        f.tabs()->setCurrentIndex(0);
        emit market->embeddedChartKeyInput(QStringLiteral("6"));
        QVERIFY(wizard->isVisible());
        // The embedded chart has a page number of its own, 3, so a choice can be told from one
        // made for the training room, 1.
        QCOMPARE(w.keyWizardPage(), 3);
        QCOMPARE(wizard->pos(), SizeRules::insideBottomRight(w.mapToGlobal(w.rect().bottomRight()), wizard->size(), 10));
    }
};
KELVANE_TEST(KeyRoutingTest)

#include "keystests.moc"
