/*
 * Checks the watchlist panel, and the side pop-up where they share a rule, through pool files,
 * settings and the shared stock table. A case usually writes its pools, stocks and settings first
 * and builds the panel afterwards, because loading reads them. It then changes a file, a stock or
 * a clock, asks for a refresh, and compares cells, signals or settings with what should follow.
 * The stock table is global and guarded by stockTableLock, so direct edits to it take the write
 * lock in a small scope that ends before the refresh.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"
#include "clock.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "scriptedprompts.h"

#include <QKeyEvent>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QWriteLocker>

#include <functional>

using namespace WatchlistTest;

namespace {

// The wall time every case starts from. The sort hold test adds its clock step to this value.
const QDateTime t0(QDate(2024, 3, 1), QTime(10, 0));

// Counts the paint events that reach one widget, so a test can tell a refresh that redrew
// something from one that left the screen alone.
struct PaintCounter : QObject
{
    // An item view paints its cells on its viewport, so the viewport is the widget to pass here,
    // not the table.
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget; true would swallow the paint and leave the
        // widget undrawn.
        return false;
    }
    int count = 0;
};

} // namespace

// Qt Test runs the private slots as cases; a slot whose name ends in _data fills the rows for the
// slot of the same name without that ending.
class GlobalFavoritePanelTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Runs before each case and again before each data row, so a row does not build on the
        // state its predecessor left.
        resetWatchlist(t0);
    }
    void cleanup()
    {
        // Runs even when a QVERIFY has left the case early, so a pinned clock does not reach the
        // next one.
        unpinClocks();
    }

    // A pools folder that can be neither listed nor written (a file in its
    // place) leaves no pool: the panel says so, once, not "no pool" in
    // silence. A folder that works (control) gets the default pool.
    void unusablePoolsFolderIsTold_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("a file in the folder's place") << true;
        QTest::newRow("a folder (control)") << false;
    }
    void unusablePoolsFolderIsTold()
    {
        QFETCH(bool, blocked);
        // Stands before the panel is built, so a message raised during construction or the first
        // load is recorded too.
        ScriptedPrompts prompts;
        // cleanPath drops a trailing slash, so the same path can name a plain file below.
        const QString folder = QDir::cleanPath(GlobalFavoritePanel::poolsDirPath());
        // Puts the folder back on every way out, a failed check included. The file has to go
        // first, as mkpath cannot make a folder where a file stands. In the control row both calls
        // leave the existing folder as it is. Being declared before the panel, the guard runs
        // after the panel is destroyed.
        const auto restore = qScopeGuard([&] {
            QFile::remove(folder);
            QDir().mkpath(folder);
        });
        if (blocked) {
            QVERIFY(QDir(folder).removeRecursively());
            // The temporary QFile closes at the end of the statement and leaves an empty file in
            // the folder's place.
            QVERIFY(QFile(folder).open(QIODevice::WriteOnly));
        }
        auto panel = shownPanel();
        QVERIFY(panel);
        panel->loadPools(); // a reload says nothing new
        QCOMPARE(panel->poolRecords().size(), blocked ? 0 : 1);
        QStringList texts;
        for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
            texts << call.text;
        QCOMPARE(texts, blocked ? QStringList{"自选池目录无法读取或写入：" + QDir::toNativeSeparators(GlobalFavoritePanel::poolsDirPath())}
                                : QStringList());
    }

    void frameAndTools()
    {
        GlobalFavoritePanel panel;
        QCOMPARE(panel.objectName(), QStringLiteral("globalFavoritePanel"));
        QVERIFY(panel.property("xGlobalFavoritePanel").toBool());
        QStringList tips;
        for (QToolButton *b : panel.findChildren<QToolButton *>())
            tips << b->toolTip();
        // findChildren returns the buttons in child order, so this fixes their order as well as
        // their tips. The click below depends on 关闭 being the last.
        QCOMPARE(tips, (QStringList{"新增股票池", "删除股票池", "添加股票", "移除选中股票", "自动整理", "关闭"}));
        QSignalSpy closing(&panel, &GlobalFavoritePanel::closeRequested);
        panel.findChildren<QToolButton *>().last()->click();
        QCOMPARE(closing.count(), 1);
        // The default pool exists from the start; nothing is loaded yet.
        QVERIFY(QFileInfo::exists(poolFilePath("qrfav_自选池")));
        QVERIFY(panel.poolRecords().isEmpty());
    }

    void firstShowOnAnEmptyFolder()
    {
        GlobalFavoritePanel panel;
        // Emptied after construction, because a newly built panel already has the default pool on
        // disk (see frameAndTools). ensureLoaded must therefore create it again.
        emptyPoolsFolder();
        QSignalSpy changes(&panel, &GlobalFavoritePanel::activePoolChanged);
        panel.ensureLoaded();
        QCOMPARE(changes.count(), 2);
        // The first signal carries an empty block name and an empty shown name, the second the
        // pool that became active. A receiver has to cope with the empty pair.
        QCOMPARE(changes.at(0), (QVariantList{QString(), QString()}));
        QCOMPARE(changes.at(1), (QVariantList{"qrfav_自选池", "自选池"}));
        QCOMPARE(panel.poolRecords().size(), 1);
        QCOMPARE(panel.activeBlockName(), QStringLiteral("qrfav_自选池"));
        // Loading also writes the column order back, so a pool made on the way is already in the
        // stored list.
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoritePoolOrder").toStringList(),
                 QStringList{"qrfav_自选池"});
        // Later calls load nothing again.
        panel.ensureLoaded();
        QCOMPARE(changes.count(), 2);
    }

    void storedActivePool_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("active");
        // The spaces around the name are deliberate: the stored value is trimmed before it is
        // matched, and the trimmed form is what gets stored again.
        QTest::newRow("found") << " qrfav_b " << "qrfav_b";
        QTest::newRow("stale name takes the first") << "qrfav_gone" << "qrfav_a";
        QTest::newRow("none takes the first") << "" << "qrfav_a";
    }
    void storedActivePool()
    {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        writePool("qrfav_a", {});
        writePool("qrfav_b", {});
        tradeSettings->setValue("MainWindow/GlobalFavoriteActivePool", stored);
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        QCOMPARE(panel.activeBlockName(), active);
        // The choice is written back, so a stale or empty setting is replaced by the pool really
        // in use.
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteActivePool").toString(), active);
        for (const WatchPoolRecord &r : panel.poolRecords())
            QCOMPARE(r.label->isActive(), r.blockName == active);
    }

    void pagesFollowTheHeight()
    {
        // 25 codes at 10 rows a page make pages of 10, 10 and 5. Pages count from 0, so two steps
        // forward reach page 2, whose first row is 20 and whose codes are 600020 to 600024.
        writePool("qrfav_a", codeRange(25));
        auto panel = shownPanel(10);
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        QCOMPARE(panel->rowsPerPage(0), 10);
        QCOMPARE(panel->pageCount(0), 3);
        QCOMPARE(table->rowCount(), 10);
        panel->pageBy(0, 2);
        QCOMPARE(panel->firstRowOfPage(0), 20);
        QCOMPARE(columnTexts(table), codeRange(5, 600020));
        // The file shrinks to 12 codes while page 2 shows.
        writePool("qrfav_a", codeRange(12));
        // 12 codes fill only pages 0 and 1, so the refresh pulls page 2 back to page 1, which
        // holds 600010 and 600011.
        panel->refreshPoolPage(0);
        QCOMPARE(panel->poolRecords().at(0).page, 1);
        QCOMPARE(columnTexts(table), codeRange(2, 600010));
        // A lower panel shows fewer rows per page.
        panel->resize(panel->width(), 30 + 23 * 4);
        QApplication::processEvents();
        QCOMPARE(panel->rowsPerPage(0), 4);
        QCOMPARE(table->rowCount(), 4);
    }

    void quoteCells()
    {
        // After the name come the percentage, the price, the previous close and the text of the
        // last column, whose surrounding spaces are trimmed for display.
        setStocks({{"600000", QStringLiteral("浦发银行"), 2.5f, 10.25f, 10.0f, QStringLiteral(" 银行 ")},
                   {"000001", QStringLiteral("平安银行"), -1.5f, 9.85f, 10.0f, QString()},
                   {"300750", QStringLiteral("宁德时代"), 4.0f, 200.0f, 0.0f, QString()}});
        writePool("qrfav_a", {"600000", "000001", "300750", "600519"});
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        const auto row = [&](int r) {
            QStringList texts;
            for (int c = 0; c < 6; ++c)
                texts << table->item(r, c)->text();
            return texts;
        };
        const auto colour = [&](int r, int c) { return table->item(r, c)->foreground().color().name(); };
        // The change is worked out as price less previous close, 10.25 - 10.00 = +0.25, while the
        // percentage is the stored one and is not derived from the prices.
        QCOMPARE(row(0), (QStringList{"600000", "浦发银行", "10.25", "2.50%", "+0.25", "银行"}));
        // Red marks a rise and green a fall, as is usual for mainland Chinese quotes.
        QCOMPARE(colour(0, 2), QStringLiteral("#f23645"));
        QCOMPARE(row(1), (QStringList{"000001", "平安银行", "9.85", "-1.50%", "-0.15", ""}));
        QCOMPARE(colour(1, 4), QStringLiteral("#00aa66"));
        // Previous close 0: no change, the stored percentage all the same.
        QCOMPARE(row(2), (QStringList{"300750", "宁德时代", "200.00", "4.00%", "0.00", ""}));
        // A code the stock table does not know.
        QCOMPARE(row(3), (QStringList{"600519", "--", "--", "0.00%", "0.00", ""}));
        // Without a quote the three number columns turn grey, while the code and the name keep the
        // normal text colour.
        for (int c = 2; c <= 4; ++c)
            QCOMPARE(colour(3, c), QStringLiteral("#909090"));
        QCOMPARE(colour(3, 0), QStringLiteral("#d8d8d8"));
        QCOMPARE(colour(3, 1), QStringLiteral("#d8d8d8"));
        // The cell keeps the bare number beside its text, 2.5 next to "2.50%".
        QCOMPARE(table->item(0, 3)->data(Qt::UserRole).toDouble(), 2.5);
        QCOMPARE(table->item(0, 5)->textAlignment(), int(Qt::AlignCenter));
        QCOMPARE(table->item(0, 2)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    }

    void cellsRepaintOnlyWhenAValueChanged()
    {
        setStocks({{"600000", QStringLiteral("浦发银行"), 1.0f, 10.1f, 10.0f, QString()},
                   {"000001", QStringLiteral("平安银行"), 1.0f, 10.1f, 10.0f, QString()}});
        writePool("qrfav_a", {"600000", "000001"});
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        PaintCounter paints(table->viewport());
        // Lets the paints still pending from the first show arrive before the count is set to
        // zero; otherwise they would be blamed on the refresh.
        QTest::qWait(20);
        paints.count = 0;
        panel->refreshVisibleQuotes();
        // Qt queues repaints, so the count means something only after the event loop has run for a
        // while.
        QTest::qWait(20);
        QCOMPARE(paints.count, 0);
        {
            // The lock must be released before the refresh: a thread that holds the write lock and
            // then asks for the read lock waits for itself.
            QWriteLocker lock(&stockTableLock);
            stockMap.find("000001")->second.currentPrice = 10.3f;
        }
        panel->refreshVisibleQuotes();
        QTRY_VERIFY(paints.count > 0);
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("10.30"));
        QCOMPARE(table->item(1, 4)->text(), QStringLiteral("+0.30"));
    }

    void aLongerValueWidensItsColumn()
    {
        setStocks({{"600000", QStringLiteral("浦发银行"), 1.0f, 1.0f, 1.0f, QString()}});
        writePool("qrfav_a", {"600000"});
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        const int before = table->columnWidth(2);
        {
            QWriteLocker lock(&stockTableLock);
            // A float stores this as 123456792, so the width is compared with the text the cell
            // shows, not with this literal.
            stockMap.find("600000")->second.currentPrice = 123456789.0f;
        }
        panel->refreshVisibleQuotes();
        QVERIFY(table->columnWidth(2) > before);
        QVERIFY(table->columnWidth(2) >= table->fontMetrics().horizontalAdvance(table->item(0, 2)->text()));
    }

    void autoSortWaitsForTheUser()
    {
        // Percentages of 1, 3 and 2 sort from the highest down as 600001, 600002, 600000, which
        // differs from the file's order.
        setStocks({{"600000", "a", 1.0f, 1, 1, {}}, {"600001", "b", 3.0f, 1, 1, {}}, {"600002", "c", 2.0f, 1, 1, {}}});
        writePool("qrfav_a", codeRange(3));
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        QCOMPARE(columnTexts(table), (QStringList{"600001", "600002", "600000"}));
        // The user clicks 600000; a refresh within 350 ms keeps the rows still.
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.find("600000")->second.inc = 5.0f;
        }
        // Row 2 holds 600000 at this point. Making it current counts as a user gesture and starts
        // the hold.
        table->setCurrentCell(2, 0);
        Clock::pinMonotonic(m0 + 349);
        panel->refreshVisibleQuotes();
        QCOMPARE(columnTexts(table), (QStringList{"600001", "600002", "600000"}));
        // The limit is inclusive: at 349 ms the rows stay, at exactly 350 ms the sort runs and
        // 600000, now at 5 %, moves to the top.
        Clock::pinMonotonic(m0 + 350);
        panel->refreshVisibleQuotes();
        QCOMPARE(columnTexts(table), (QStringList{"600000", "600001", "600002"}));
        // The clicked stock stays selected after the sort; the file keeps its order.
        QCOMPARE(table->currentRow(), 0);
        QCOMPARE(loadPoolFile("qrfav_a", 0), codeRange(3));
    }

    // The hold after the user's last gesture is timed on the monotonic
    // clock, in the panel and in the side pop-up alike: a wall clock set
    // back does not freeze the order until it catches up, one set forward
    // does not move the rows under the mouse at once.
    void sortHoldIgnoresWallClockSteps_data()
    {
        QTest::addColumn<bool>("popup");
        QTest::addColumn<int>("wallStepSecs");
        QTest::addColumn<int>("laterMs");
        QTest::addColumn<bool>("sorted");
        for (const bool popup : {false, true}) {
            const char *view = popup ? "side pop-up" : "panel";
            // Measured on the wall clock, the gesture would lie an hour in the future and the hold
            // would go on; the 400 ms of the monotonic clock are past the 350 ms limit.
            QTest::addRow("%s, wall clock back 1 h, 400 ms later: sorted", view) << popup << -3600 << 400 << true;
            // Here the wall clock would call the hold long over, while only 100 of the 350 ms have
            // passed.
            QTest::addRow("%s, wall clock forward 1 h, 100 ms later: held", view) << popup << 3600 << 100 << false;
        }
    }
    void sortHoldIgnoresWallClockSteps()
    {
        QFETCH(bool, popup);
        QFETCH(int, wallStepSecs);
        QFETCH(int, laterMs);
        QFETCH(bool, sorted);
        setStocks({{"600000", "a", 1.0f, 1, 1, {}}, {"600001", "b", 3.0f, 1, 1, {}}, {"600002", "c", 2.0f, 1, 1, {}}});
        writePool("qrfav_a", codeRange(3));
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
        // Both owners live outside the branches, because the lambdas below capture them by
        // reference and are called after the branch has ended.
        std::unique_ptr<GlobalFavoritePanel> panel;
        std::unique_ptr<ActiveFavoriteSidePopup> side;
        std::function<QStringList()> rows;
        std::function<void()> refresh;
        if (popup) {
            side = std::make_unique<ActiveFavoriteSidePopup>();
            side->resize(420, 30 + 23 * 5 + 28);
            side->show();
            QVERIFY(QTest::qWaitForWindowExposed(side.get()));
            side->setPool(QStringLiteral("qrfav_a"), QStringLiteral("a"));
            rows = [&] { return side->loadedCodes(); };
            refresh = [&] { side->refreshQuotes(); };
        } else {
            panel = shownPanel();
            QVERIFY(panel);
            rows = [&] { return columnTexts(tableOf(*panel, 0)); };
            refresh = [&] { panel->refreshVisibleQuotes(); };
        }
        QCOMPARE(rows(), (QStringList{"600001", "600002", "600000"}));

        // The user acts at t0, then 600000 rises to the top.
        if (popup) {
            // Sent straight to the table, so the key counts as a gesture whether or not the table
            // has the keyboard focus.
            QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
            QApplication::sendEvent(side->table(), &home);
        } else {
            tableOf(*panel, 0)->setCurrentCell(2, 0);
        }
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.find("600000")->second.inc = 5.0f;
        }
        // The two clocks are moved apart on purpose, so the result shows which of them the hold
        // reads.
        Clock::pin(t0.addSecs(wallStepSecs));
        Clock::pinMonotonic(m0 + laterMs);
        refresh();
        QCOMPARE(rows(), sorted ? (QStringList{"600000", "600001", "600002"}) : (QStringList{"600001", "600002", "600000"}));
    }

    void switchingPoolsIsClamped()
    {
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c"})
            writePool(block, {});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        // Created after loading, so the signals of the load are not counted.
        QSignalSpy changes(&panel, &GlobalFavoritePanel::activePoolChanged);
        panel.switchActivePoolBy(1, false);
        panel.switchActivePoolBy(1, false);
        QCOMPARE(panel.activeIndex(), 2);
        panel.switchActivePoolBy(1, false); // already the last
        panel.switchActivePoolBy(0, false);
        // Two real moves give two signals; the step beyond the last pool and the step of 0 change
        // nothing and emit nothing.
        QCOMPARE(changes.count(), 2);
        // From index 2 a step of -5 stops at 0 and counts as one change, not one for each pool
        // passed.
        panel.switchActivePoolBy(-5, false);
        QCOMPARE(panel.activeIndex(), 0);
        QCOMPARE(changes.count(), 3);
    }

    void watchlistMarks()
    {
        setStocks({{"600000", "a", 0, 0, 0, {}}, {"000001", "b", 0, 0, 0, {}}, {"300750", "c", 0, 0, 0, {}}});
        // Beyond the load limit still counts.
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 1);
        // With a limit of 1 only 300750 is loaded as a row, yet 600000 has to be marked too.
        writePool("qrfav_a", {"300750", "600000"});
        // 600519 is not in the stock table, so there is no record to mark and it is absent from
        // the results.
        writePool("qrfav_b", {"600519"});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        // Collects the marked codes under the read lock and sorts them, so the order of stockList
        // does not matter to the comparison.
        const auto marked = [] {
            QStringList codes;
            QReadLocker lock(&stockTableLock);
            for (const Stock *s : stockList) {
                if (s->inWatchPool)
                    codes << s->code;
            }
            codes.sort();
            return codes;
        };
        QCOMPARE(marked(), (QStringList{"300750", "600000"}));
        writePool("qrfav_a", {"000001"});
        // Marks are rebuilt from the files: the two earlier stocks lose theirs and 000001 gains
        // one, without the pools being loaded again.
        panel.refreshWatchlistMarks();
        QCOMPARE(marked(), QStringList{"000001"});
        // A reload of the stock table builds the records afresh: marked again.
        setStocks({{"600000", "a", 0, 0, 0, {}}, {"000001", "b", 0, 0, 0, {}}});
        // No panel call stands between the reload and this check, so the marks have to follow the
        // reload by themselves.
        QCOMPARE(marked(), QStringList{"000001"});
    }

    void collapsedColumnsGetNoQuotes()
    {
        setStocks({{"600000", "a", 1.0f, 10.0f, 9.0f, {}}});
        writePool("qrfav_a", {"600000"});
        writePool("qrfav_b", {"600000"});
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolSizes", QVariantList{600, 26});
        auto panel = shownPanel(10, 34 + 600 + 1 + 26);
        QVERIFY(panel);
        // Confirms that the second column really is folded; at a greater width it would get quotes
        // and the last check would mean nothing.
        QCOMPARE(panel->poolsSplitter()->sizes().value(1), 26);
        {
            QWriteLocker lock(&stockTableLock);
            stockMap.find("600000")->second.currentPrice = 11.0f;
        }
        panel->refreshVisibleQuotes();
        QCOMPARE(tableOf(*panel, 0)->item(0, 2)->text(), QStringLiteral("11.00"));
        // Both columns hold the same stock, so the old price here comes from the fold alone.
        QCOMPARE(tableOf(*panel, 1)->item(0, 2)->text(), QStringLiteral("10.00"));
    }
};
KELVANE_TEST(GlobalFavoritePanelTest)

#include "tst_globalfavoritepanel.moc"
