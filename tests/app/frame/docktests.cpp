/*
 * Checks the two docks of the main window, the favourites panel at the bottom and the pop-up at
 * the left side with its tag. The size rules are tested first as plain functions, then the same
 * rules in a built window together with opening, dragging, saving and restoring. The last class
 * covers the pool files behind both docks. Panel, pop-up and tag share one active pool, and
 * tradeSettings carries their state from one run to the next, so tests of a restart write the
 * settings and pool files before they build the window.
 */
#include "framefixture.h"

#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "globalfavoritepanel.h"
#include "marketpage.h"
#include "sizerules.h"
#include "stocktable.h"
#include "watchpoolfiles.h"

#include <QKeyEvent>
#include <QReadLocker>
#include <QSignalSpy>

#include <algorithm>

namespace {

// Empty pool files of these block names.
void writePools(const QStringList &blocks)
{
    // A failing QVERIFY marks the test as failed but returns only from this helper; the calling
    // test goes on.
    for (const QString &block : blocks)
        QVERIFY(savePoolFile(block, {}));
}

} // namespace

// Pure arithmetic with no window, so the limits can be tried with sizes a real window would hardly
// take.
class DockSizeRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // The rows show the order of the sources: a closed panel is 0 whatever is stored, then a
    // stored height counts, then the ratio, then 15% of the total. The result is held between 120
    // and the total less 120.
    void bottomPanelHeight_data()
    {
        QTest::addColumn<int>("splitter");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("stored");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("panel");
        QTest::newRow("closed") << 700 << false << 200 << 0.3 << 0;
        QTest::newRow("nothing stored, 15% raised to 120") << 700 << true << 0 << 0.0 << 120;
        QTest::newRow("nothing stored, 15% of 1000") << 1000 << true << 0 << 0.0 << 150;
        // 800 - 120 = 680, which leaves the pages above at least 120.
        QTest::newRow("stored 900 cut to total - 120") << 800 << true << 900 << 0.0 << 680;
        QTest::newRow("stored height wins over ratio") << 800 << true << 250 << 0.5 << 250;
        QTest::newRow("ratio when no height") << 1000 << true << 0 << 0.25 << 250;
        // The total becomes 300, of which 15% is 45, raised to the minimum of 120.
        QTest::newRow("tiny splitter counts as 300") << 0 << true << 0 << 0.0 << 120;
    }
    void bottomPanelHeight()
    {
        QFETCH(int, splitter);
        QFETCH(bool, visible);
        QFETCH(int, stored);
        QFETCH(double, ratio);
        QFETCH(int, panel);
        // A splitter without height takes the window's (here 100, raised to 300).
        const int total = SizeRules::bottomSplitterTotal(splitter, 100);
        QCOMPARE(SizeRules::globalFavoritePanelHeight(total, visible, stored, ratio), panel);
    }

    // The width comes from the stored value, then the ratio, then the pop-up's preferred width,
    // which is held between 160 and 360 at scale 1. The limits of the splitter are applied as
    // well.
    void sidePopupWidth_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("stored");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("preferred");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::newRow("preferred under 360") << 1200 << 0 << 0.0 << 300 << 1.0 << 300;
        QTest::newRow("preferred capped at 360") << 1200 << 0 << 0.0 << 500 << 1.0 << 360;
        QTest::newRow("preferred raised to 160") << 1200 << 0 << 0.0 << 100 << 1.0 << 160;
        // 1200 - 180 = 1020. The 360 limit is not applied to a stored width, only to the preferred
        // one.
        QTest::newRow("never more than total - 180") << 1200 << 1100 << 0.0 << 300 << 1.0 << 1020;
        // Here the two limits clash: 300 - 180 = 120 is less than the minimum, and the minimum of
        // 160 wins.
        QTest::newRow("never below 160 in a narrow splitter") << 300 << 0 << 0.0 << 300 << 1.0 << 160;
        QTest::newRow("ratio when no width") << 1000 << 0 << 0.3 << 300 << 1.0 << 300;
        // The minimum grows with the scale, 160 * 2 = 320, and so overrides the stored 200.
        QTest::newRow("scale 2 raises the minimum") << 1200 << 200 << 0.0 << 300 << 2.0 << 320;
        // 160 * 0.5 would be 80, but the minimum does not sink below 140, which also lifts the
        // stored 100.
        QTest::newRow("minimum 140 at a small scale") << 1200 << 100 << 0.0 << 300 << 0.5 << 140;
    }
    void sidePopupWidth()
    {
        QFETCH(int, total);
        QFETCH(int, stored);
        QFETCH(double, ratio);
        QFETCH(int, preferred);
        QFETCH(double, scale);
        QFETCH(int, width);
        QCOMPARE(SizeRules::activeFavoriteSideWidth(total, true, true, stored, ratio, 30, preferred, scale), width);
        // Either flag alone closes the side: the width is 0 even with a stored width or a ratio.
        QCOMPARE(SizeRules::activeFavoriteSideWidth(total, false, true, stored, ratio, 30, preferred, scale), 0);
        QCOMPARE(SizeRules::activeFavoriteSideWidth(total, true, false, stored, ratio, 30, preferred, scale), 0);
    }

    // The place worked out from the host's rectangle. Closed, the host's middle is 40 + 600 / 2 =
    // 340, and half the tag's height less gives y 300. Open, x is 300 + 2 - 30 = 272, and a tab
    // centre at 100 gives y 100 - 40 = 60.
    void tagWidthAndPlace()
    {
        QCOMPARE(SizeRules::dockTagPreferredWidth(1.0), 30);
        // 30 * 0.5 = 15 is raised to the minimum of 26.
        QCOMPARE(SizeRules::dockTagPreferredWidth(0.5), 26);
        QCOMPARE(SizeRules::dockTagPreferredWidth(1.5), 45);
        // Closed: at the window's left edge, centred on the host.
        QCOMPARE(SizeRules::dockTagRect(QRect(0, 40, 0, 600), 30, 80, 0, false, 0), QRect(0, 300, 30, 80));
        // Open: right edge on the host's plus the handle; centred on the left tabs.
        QCOMPARE(SizeRules::dockTagRect(QRect(0, 40, 300, 600), 30, 80, 2, true, 100), QRect(272, 60, 30, 80));
        // Kept inside the host vertically, and no taller than it.
        QCOMPARE(SizeRules::dockTagRect(QRect(0, 40, 0, 600), 30, 80, 0, true, 10), QRect(0, 40, 30, 80));
        // A centre far below the host is held at its lower end: 40 + 600 - 80 = 560.
        QCOMPARE(SizeRules::dockTagRect(QRect(0, 40, 0, 600), 30, 80, 0, true, 5000), QRect(0, 560, 30, 80));
        // A host of 50 is lower than the tag, so the tag is cut to 50 and starts at the host's
        // top.
        QCOMPARE(SizeRules::dockTagRect(QRect(0, 40, 0, 50), 30, 80, 0, false, 0), QRect(0, 40, 30, 50));
    }
};
KELVANE_TEST(DockSizeRulesTest)

class DockWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void firstStartIsClosed()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        QVERIFY(!w.isGlobalFavoriteVisible());
        QVERIFY(!w.isActiveFavoriteSideExpanded());
        // The panel is the second pane of the bottom splitter, the pop-up's host the first pane of
        // the side splitter; a closed dock is a pane of size 0.
        QCOMPARE(f.bottomSplitter()->sizes().value(1), 0);
        QCOMPARE(f.sideSplitter()->sizes().value(0), 0);
        QVERIFY(!w.favoriteSidePopup()->isVisible());
        ActiveFavoriteSideDockTag *tag = w.favoriteSideDockTag();
        QVERIFY(tag->isVisible());
        QCOMPARE(tag->x(), 0);
        // The pools are loaded with the window, open or closed: the tag
        // names the active pool. Nothing of the docks is saved while closed.
        QCOMPARE(tag->poolName(), QStringLiteral("自选池"));
        QVERIFY(w.favoritePanel()->isLoaded());
        QVERIFY(!tradeSettings->contains("MainWindow/GlobalFavoriteVisible"));
    }

    // The tag is beside the market page's left tabs from the first show,
    // not where the half-built window had it, at full height.
    void tagSitsBesideTheLeftTabsFromTheFirstShow()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1280, 800));
        ActiveFavoriteSideDockTag *tag = w.favoriteSideDockTag();
        auto *market = w.findChild<MarketPage *>();
        auto *host = w.findChild<QWidget *>(QStringLiteral("activeFavoriteSideHost"));
        QVERIFY(tag && market && market->leftTabStrip() && host);
        QWidget *central = w.centralWidget();
        // Worked out anew at each call, because the layout may still move the strip and the host
        // while the comparison below is being retried. Both are mapped to the central widget.
        const auto expected = [&] {
            QWidget *strip = market->leftTabStrip();
            const int centreY = strip->mapTo(central, QPoint(0, strip->height() / 2)).y();
            return SizeRules::dockTagRect(QRect(host->mapTo(central, QPoint(0, 0)), host->size()),
                                          tag->preferredWidth(), tag->preferredHeight(), 0, true, centreY);
        };
        QTRY_COMPARE(tag->geometry(), expected());
        // A tag placed against a host that was still too low would have been cut, so the full
        // height shows it was placed again after the layout.
        QCOMPARE(tag->height(), tag->preferredHeight());
        QVERIFY(tag->y() > 0);
    }

    void openingSizesLoadsAndSaves()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1000, 900));
        const int total = f.bottomSplitter()->height();
        // Above 300 the floor for tiny splitters plays no part, and the expected height follows
        // from the real one.
        QVERIFY(total > 300);
        // Set up after the window was built, so it misses the first load and counts only what
        // opening the panel sets off.
        QSignalSpy loads(w.favoritePanel(), &GlobalFavoritePanel::activePoolChanged);
        w.setGlobalFavoritePanelVisible(true);
        // The same rule as in the size tests: a total of 1000 gives 150, anything under 800 gives
        // 120.
        const int expected = std::max(120, qRound(total * 0.15));
        QCOMPARE(f.bottomSplitter()->sizes().value(1), expected);
        QVERIFY(w.favoritePanel()->isLoaded());
        QCOMPARE(loads.count(), 0); // loaded with the window, not again
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteVisible").toBool(), true);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteHeight").toInt(), expected);
        // Closed and opened once more: the pane goes to 0 and the pools are still not loaded
        // again.
        w.setGlobalFavoritePanelVisible(false);
        QCOMPARE(f.bottomSplitter()->sizes().value(1), 0);
        w.setGlobalFavoritePanelVisible(true);
        QCOMPARE(loads.count(), 0);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteVisible").toBool(), true);
        // Its close button closes it and saves.
        emit w.favoritePanel()->closeRequested();
        QVERIFY(!w.isGlobalFavoriteVisible());
        QCOMPARE(f.bottomSplitter()->sizes().value(1), 0);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteVisible").toBool(), false);
    }

    void draggingToZeroClosesAndUpReopens()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1000, 900));
        w.setGlobalFavoritePanelVisible(true);
        QSplitter *s = f.bottomSplitter();
        // The sum of the panes, without the handle, so the sizes set below are taken as they are
        // and the saved ratio can be compared exactly.
        const int total = s->sizes().value(0) + s->sizes().value(1);
        s->setSizes({total, 0});
        // setSizes does not emit splitterMoved, which Qt sends for a drag by the user, so the test
        // emits it after each change.
        emit s->splitterMoved(total, 1);
        // A pane dragged down to 0 counts as closing, so visibility changes without a call to
        // setGlobalFavoritePanelVisible.
        QVERIFY(!w.isGlobalFavoriteVisible());
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteVisible").toBool(), false);
        s->setSizes({total - 200, 200});
        emit s->splitterMoved(total - 200, 1);
        QVERIFY(w.isGlobalFavoriteVisible());
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteVisible").toBool(), true);
        // A drag back up opens the panel again and saves the height in pixels as well as the share
        // of the total.
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteHeight").toInt(), 200);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteRatio").toDouble(), 200.0 / total);
    }

    // In the first two rows the stored ratio deliberately disagrees with the height: 0.1 of about
    // 900 would be near 90, not 230. Only the pixel height can give the expected result.
    void restartRestoresThePixelHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QSize>("windowSize");
        QTest::newRow("stored height, larger window") << 230 << 0.1 << QSize(1200, 900);
        // (The page tabs keep their minimum height: a window much lower cuts the panel.)
        QTest::newRow("stored height, smaller window") << 230 << 0.9 << QSize(1000, 760);
        // A height of 0 counts as nothing stored, which leaves the ratio to decide.
        QTest::newRow("ratio only") << 0 << 0.25 << QSize(1000, 800);
    }
    void restartRestoresThePixelHeight()
    {
        QFETCH(int, height);
        QFETCH(double, ratio);
        QFETCH(QSize, windowSize);
        FrameFixture f;
        // Written before the window is built, as an earlier run would have left them.
        tradeSettings->setValue("MainWindow/GlobalFavoriteVisible", true);
        tradeSettings->setValue("MainWindow/GlobalFavoriteHeight", height);
        tradeSettings->setValue("MainWindow/GlobalFavoriteRatio", ratio);
        // Built but not shown, which gives a moment when the splitter has no real size.
        MainWindow &w = f.build();
        // Nothing is saved while the window has no size yet.
        emit f.bottomSplitter()->splitterMoved(10, 1);
        // A save at that moment would replace the user's height with a meaningless one, and the
        // restore after show() would then use it.
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteHeight").toInt(), height);
        w.resize(windowSize);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        QSplitter *s = f.bottomSplitter();
        const int total = s->sizes().value(0) + s->sizes().value(1);
        // The ratio is taken of the splitter's full height: 700 * 0.25 would give 175.
        QCOMPARE(s->sizes().value(1), height > 0 ? height : qRound(s->height() * ratio));
        QVERIFY(w.favoritePanel()->isLoaded());
        QVERIFY(w.isGlobalFavoriteVisible());
        // Restored: a user's change is saved again.
        s->setSizes({total - 300, 300});
        emit s->splitterMoved(total - 300, 1);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteHeight").toInt(), 300);
    }

    void insertNeedsAnActivePoolAndSixCharacters()
    {
        FrameFixture f;
        MainWindow &w = f.buildShown();
        // Five characters are dropped without a message, unlike the missing pool and the duplicate
        // further down.
        w.addCodeToActiveFavoritePool(QStringLiteral("60000"), QString());
        QVERIFY(f.messages().isEmpty());
        // A pools folder that cannot hold the default pool leaves no pool;
        // the load says why.
        const QString pools = GlobalFavoritePanel::poolsDirPath();
        QVERIFY(QDir(pools).removeRecursively());
        // A plain file now has the folder's name, so the folder can be neither read nor made,
        // whatever the user's rights. cleanPath removes the final slash, which a file's name
        // cannot have. The temporary QFile closes at the end of the statement and leaves an empty
        // file.
        QVERIFY(QFile(QDir::cleanPath(pools)).open(QIODevice::WriteOnly));
        w.favoritePanel()->loadPools();
        w.addCodeToActiveFavoritePool(QStringLiteral(" 600000 "), QStringLiteral("浦发银行"));
        // Two messages in this order: the first comes from loadPools, the second from the insert
        // that found no active pool.
        QCOMPARE(f.messages(), (QStringList{QStringLiteral("提示|自选池目录无法读取或写入：") + QDir::toNativeSeparators(pools),
                                            QStringLiteral("提示|当前没有激活的自选池")}));
        QVERIFY(QFile::remove(QDir::cleanPath(pools)));
        // The folder is back but empty, and loading again makes the default pool, which the next
        // insert goes to.
        QVERIFY(QDir().mkpath(pools));
        w.favoritePanel()->loadPools();
        // Opens the pop-up, whose list is compared with the file from here on.
        emit w.favoriteSideDockTag()->clicked();
        w.addCodeToActiveFavoritePool(QStringLiteral(" 600000 "), QStringLiteral("浦发银行"));
        // Read back from the file, which shows that the blanks around the code were removed before
        // it was written.
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_自选池"), 0), QStringList{QStringLiteral("600000")});
        QCOMPARE(w.favoriteSidePopup()->loadedCodes(), QStringList{QStringLiteral("600000")});
        // Every write of the pool file reaches the pop-up; a code already
        // there is not added again.
        const QStringList both{QStringLiteral("600000"), QStringLiteral("600001")};
        QVERIFY(savePoolFile(QStringLiteral("qrfav_自选池"), both));
        QCOMPARE(w.favoriteSidePopup()->loadedCodes(), both);
        w.addCodeToActiveFavoritePool(QStringLiteral("600000"), QString());
        QCOMPARE(w.favoriteSidePopup()->loadedCodes(), both);
        // The duplicate leaves the list as it was and tells the user so.
        QCOMPARE(f.messages().last(), QStringLiteral("提示|股票已存在"));
    }

    void sidePopupFollowsTheActivePool()
    {
        FrameFixture f;
        // The order matters below: one step on from 自选池 leads to 观察, which is also the last pool.
        writePools({"qrfav_自选池", "qrfav_观察"});
        MainWindow &w = f.buildShown(QSize(1200, 800));
        QCOMPARE(w.favoriteSideDockTag()->poolName(), QStringLiteral("自选池"));
        emit w.favoriteSideDockTag()->clicked();
        QVERIFY(w.isActiveFavoriteSideExpanded());
        QVERIFY(w.favoriteSidePopup()->isVisible());
        QCOMPARE(w.favoriteSidePopup()->blockName(), QStringLiteral("qrfav_自选池"));
        // Noted while the side is open, as the saved width is compared with it after the side was
        // closed.
        const int side = f.sideSplitter()->sizes().value(0);
        // The pop-up's preferred width, within the side's bounds at scale 1.
        QCOMPARE(side, std::clamp(w.favoriteSidePopup()->preferredWidth(), 160, 360));
        // The tag's right edge sits on the pop-up's right edge plus the handle.
        ActiveFavoriteSideDockTag *tag = w.favoriteSideDockTag();
        QVERIFY(tag->isExpanded());
        // QRect's right() is x + width - 1, hence the + 1. With a side of 300 and a handle of 4
        // the tag ends at 300 + 5 = 305; the 2 is the least overlap for a thin handle.
        QCOMPARE(tag->geometry().right() + 1, side + std::max(2, f.sideSplitter()->handleWidth() + 1));
        // The pop-up's next-pool arrow moves the panel, which the pop-up follows.
        emit w.favoriteSidePopup()->relativePoolSwitchRequested(1);
        QCOMPARE(w.favoriteSidePopup()->blockName(), QStringLiteral("qrfav_观察"));
        QCOMPARE(tag->poolName(), QStringLiteral("观察"));
        emit w.favoriteSidePopup()->relativePoolSwitchRequested(1); // held at the last pool
        // The second step changes nothing: the switch stops at the end and does not wrap round to
        // the first pool.
        QCOMPARE(w.favoritePanel()->activeBlockName(), QStringLiteral("qrfav_观察"));
        emit w.favoriteSidePopup()->closeRequested();
        QVERIFY(!w.isActiveFavoriteSideExpanded());
        QVERIFY(!w.favoriteSidePopup()->isVisible());
        QCOMPARE(f.sideSplitter()->sizes().value(0), 0);
        QCOMPARE(tag->x(), 0);
        QVERIFY(!tag->isExpanded());
        // Saved at close only: the state of the moment.
        w.saveActiveFavoriteSideState();
        QCOMPARE(tradeSettings->value("MainWindow/ActiveFavoriteSideVisible").toBool(), false);
        QCOMPARE(tradeSettings->value("MainWindow/ActiveFavoriteSideBlockName").toString(), QStringLiteral("qrfav_观察"));
        // The pane is at 0 by now, so the width saved is the last one it had while open; the next
        // opening can use it.
        QCOMPARE(tradeSettings->value("MainWindow/ActiveFavoriteSideWidth").toInt(), side);
    }

    void restoredPoolIsNotClearedByALoadingPanel()
    {
        FrameFixture f;
        writePools({"qrfav_自选池", "qrfav_3"});
        // The active pool and the pop-up's pool are stored under separate keys; here both name the
        // same one.
        tradeSettings->setValue("MainWindow/GlobalFavoriteActivePool", "qrfav_3");
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideVisible", true);
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideWidth", 250);
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideBlockName", "qrfav_3");
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideDisplayName", "3");
        MainWindow &w = f.buildShown(QSize(1200, 800));
        QVERIFY(w.isActiveFavoriteSideExpanded());
        QCOMPARE(f.sideSplitter()->sizes().value(0), 250);
        QCOMPARE(w.favoriteSidePopup()->blockName(), QStringLiteral("qrfav_3"));
        QCOMPARE(w.favoriteSidePopup()->displayName(), QStringLiteral("3"));
        // The panel reports no pool while it loads again: the pop-up keeps
        // its own, until the loaded pool replaces it.
        QStringList shown;
        // Connected after the window was built. Qt calls slots in the order of their connection,
        // so those the window made while it was built have run when the pop-up's pool is noted
        // here.
        connect(w.favoritePanel(), &GlobalFavoritePanel::activePoolChanged, this,
                [&] { shown << w.favoriteSidePopup()->blockName(); });
        w.favoritePanel()->loadPools();
        // One entry for each signal: the first when the panel has no pool, the second when the
        // pool is loaded. A pop-up that followed the first would show an empty name there.
        QCOMPARE(shown, (QStringList{"qrfav_3", "qrfav_3"}));
        // Moves the active pool so that the name saved at close differs from the one restored,
        // which proves it was written anew.
        w.favoritePanel()->setActivePool(w.favoritePanel()->indexOfBlockName("qrfav_自选池"));
        // Closing saves both panels' states.
        w.close();
        QCOMPARE(tradeSettings->value("MainWindow/ActiveFavoriteSideVisible").toBool(), true);
        QCOMPARE(tradeSettings->value("MainWindow/ActiveFavoriteSideWidth").toInt(), 250);
        QCOMPARE(tradeSettings->value("MainWindow/ActiveFavoriteSideBlockName").toString(), QStringLiteral("qrfav_自选池"));
        QVERIFY(tradeSettings->contains("MainWindow/GlobalFavoriteVisible"));
    }
};
KELVANE_TEST(DockWindowTest)

// What the pools hold is there from the start, whether or not the panel was
// ever opened, and what the user saved comes back when its pool is gone.
class DockPoolsTest : public QObject
{
    Q_OBJECT

    static bool marked(const QString &code)
    {
        // One lock covers both the search and the reading of the mark, so the entry cannot be
        // removed in between. A code that is not in the table counts as not marked.
        QReadLocker lock(&stockTableLock);
        const auto it = stockMap.find(code);
        return it != stockMap.end() && it->second.inWatchPool;
    }

private slots:
    void init()
    {
        // Each row starts with no pool file.
        QDir(TestSupport::programDir() + QStringLiteral("/data/pools")).removeRecursively();
    }

    // Insert and 加自选 add to the active pool, the tag opens the pop-up on
    // it, with the panel never opened as well.
    void theActivePoolIsThereWithThePanelClosed_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("panelOpened");
        QTest::newRow("加自选, panel opened before") << "add" << true;
        QTest::newRow("加自选, panel never opened") << "add" << false;
        QTest::newRow("dock tag, panel opened before") << "tag" << true;
        QTest::newRow("dock tag, panel never opened") << "tag" << false;
    }
    // Both ways of reaching the active pool must give the same result whether or not the panel was
    // ever open.
    void theActivePoolIsThereWithThePanelClosed()
    {
        QFETCH(QString, road);
        QFETCH(bool, panelOpened);
        FrameFixture f;
        MainWindow &w = f.buildShown(QSize(1200, 800));
        // Opened and closed again, so the panel is shut in each row and only its history differs.
        if (panelOpened) {
            w.setGlobalFavoritePanelVisible(true);
            w.setGlobalFavoritePanelVisible(false);
        }
        if (road == "add") {
            auto *market = w.findChild<MarketPage *>();
            emit market->addToFavoritePoolRequested(QStringLiteral("600000"), QStringLiteral("浦发银行"));
            // No message means there was an active pool; without one the insert reports it, as in
            // insertNeedsAnActivePoolAndSixCharacters.
            QCOMPARE(f.messages(), QStringList());
            QCOMPARE(loadPoolFile(QStringLiteral("qrfav_自选池"), 0), QStringList{QStringLiteral("600000")});
        } else {
            emit w.favoriteSideDockTag()->clicked();
            QVERIFY(w.favoriteSidePopup()->isVisible());
            QCOMPARE(w.favoriteSidePopup()->blockName(), QStringLiteral("qrfav_自选池"));
            QCOMPARE(w.favoriteSideDockTag()->poolName(), QStringLiteral("自选池"));
        }
    }

    // The pop-up comes back on its pool after a restart; on the active pool
    // when its own was deleted meanwhile, so that what is added there goes
    // to a pool that exists, and no deleted pool is written back.
    void restartWithTheSidePoolDeleted_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("its pool still there") << false << "qrfav_龙头";
        QTest::newRow("its pool deleted") << true << "qrfav_自选池";
    }
    // Restores the pop-up from settings that name a pool, with that pool's file present in one row
    // and absent in the other.
    void restartWithTheSidePoolDeleted()
    {
        QFETCH(bool, deleted);
        QFETCH(QString, shown);
        FrameFixture f;
        // In the deleted row only the default pool's file is written, while the settings below
        // still name the other.
        writePools(deleted ? QStringList{"qrfav_自选池"} : QStringList{"qrfav_自选池", "qrfav_龙头"});
        tradeSettings->setValue("MainWindow/GlobalFavoriteActivePool", "qrfav_龙头");
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideVisible", true);
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideWidth", 250);
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideBlockName", "qrfav_龙头");
        tradeSettings->setValue("MainWindow/ActiveFavoriteSideDisplayName", "龙头");
        MainWindow &w = f.buildShown(QSize(1200, 800));
        ActiveFavoriteSidePopup *popup = w.favoriteSidePopup();
        QVERIFY(popup->isVisible());
        QCOMPARE(popup->blockName(), shown);
        // Added through the pop-up itself, so the code goes to the file of the pool it holds, not
        // merely the one it displays.
        QVERIFY(popup->addStock(QStringLiteral("600000")));
        QCOMPARE(loadPoolFile(shown, 0), QStringList{QStringLiteral("600000")});
        // Checked after the insert, as writing under the old name would have created the deleted
        // pool's file again.
        QCOMPARE(QFile::exists(GlobalFavoritePanel::poolsDirPath() + QStringLiteral("qrfav_龙头.blk")), !deleted);
    }

    // The realtime scan watches the stocks of the pools from the start.
    void poolStocksAreMarkedFromTheStart_data()
    {
        QTest::addColumn<bool>("panelOpened");
        QTest::newRow("panel opened") << true;
        QTest::newRow("panel never opened") << false;
    }
    void poolStocksAreMarkedFromTheStart()
    {
        QFETCH(bool, panelOpened);
        FrameFixture f(true);
        writePools({"qrfav_自选池"});
        // Written over the empty file before the window is built, as the marks have to come from
        // the load at the start.
        QVERIFY(savePoolFile(QStringLiteral("qrfav_自选池"), {QStringLiteral("600000")}));
        MainWindow &w = f.buildShown();
        if (panelOpened)
            w.setGlobalFavoritePanelVisible(true);
        QVERIFY(marked(QStringLiteral("600000")));
        // The counter-check: a code in no pool stays unmarked, so the first check is not met by
        // marking every stock.
        QVERIFY(!marked(QStringLiteral("000001")));
    }
};
KELVANE_TEST(DockPoolsTest)

#include "docktests.moc"
