/*
 * Drives the watchlist's pool columns from outside: pool files and settings are written first, a
 * GlobalFavoritePanel reads them as it loads, then keys, mouse events or direct calls act on it.
 * Afterwards the tests compare what the panel shows with the pool file or the saved settings,
 * since an edit has to reach both. Files and tradeSettings outlive a single panel, so
 * resetWatchlist() runs ahead of every test. Questions and messages go to a prompts object, whose
 * replies must be queued before the call that asks. The last two tests take the title strip alone,
 * without a panel.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "clock.h"
#include "dragpayloads.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "scriptedprompts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <functional>
#include <utility>

using namespace WatchlistTest;

namespace {

// A title strip whose pool drags are recorded instead of run.
class RecordingLabel : public FavoriteVerticalPoolLabel
{
public:
    using FavoriteVerticalPoolLabel::FavoriteVerticalPoolLabel;
    // The raw bytes of one payload per drag started, so the size also counts the drags.
    QList<QByteArray> payloads;

protected:
    // The drag's exec() is not called: its own event loop would wait for a real drop. The payload
    // is copied out here, and IgnoreAction tells the caller that nobody took it.
    Qt::DropAction execDrag(QDrag *drag) override
    {
        payloads << drag->mimeData()->data(QString::fromLatin1(FavoritePoolMimeType));
        return Qt::IgnoreAction;
    }
};

} // namespace

class PoolColumnsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() ahead of every data row as well, so the rows of one table do not see
    // each other's pool files.
    void init()
    {
        resetWatchlist();
    }

    void columnsAreTiedToTheirPools()
    {
        writePool("qrfav_a", {"600000"});
        writePool("qrfav_b", {"000001", "300750"});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        const WatchPoolRecord &b = panel.poolRecords().at(1);
        // The index sits on the container and on the table's viewport alike. In an item view the
        // viewport, not the table, receives the mouse and drop events, so it has to know its pool
        // too.
        QCOMPARE(b.container->property("xFavoritePoolIndex").toInt(), 1);
        QCOMPARE(b.table->viewport()->property("xFavoritePoolIndex").toInt(), 1);
        QCOMPARE(b.label->property("xFavoritePoolBlockName").toString(), QStringLiteral("qrfav_b"));
        // These label properties are what a drag of the title strip is built from;
        // titleStripDragsTheWholePool() sets them by hand.
        QCOMPARE(b.label->property("xFavoritePoolAllCodes").toStringList(), (QStringList{"000001", "300750"}));
        QCOMPARE(b.table->objectName(), QStringLiteral("favoritePoolTable"));
        QCOMPARE(b.table->columnCount(), 6);
        QCOMPARE(b.table->horizontalHeaderItem(3)->text(), QStringLiteral("涨幅"));
        QCOMPARE(b.table->columnWidth(5), 120);
        // Qt's own item drag stays off because the table runs its row drags itself
        // (isDraggingRow(), indicatorRow()). Drops must still be accepted on the viewport.
        QVERIFY(!b.table->dragEnabled());
        QVERIFY(b.table->viewport()->acceptDrops());
    }

    void downAndUpTurnPages()
    {
        // With ten rows to a page, 25 codes make pages of 10, 10 and 5 rows: row 9 is the last of
        // page 0, row 4 the last of page 2.
        writePool("qrfav_a", codeRange(25));
        writePool("qrfav_e", {});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        table->setFocus();
        // Up on row 0 of page 0 changes nothing.
        table->setCurrentCell(0, 0);
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(panel->poolRecords().at(0).page, 0);
        QCOMPARE(table->currentRow(), 0);
        // Down on the last row shows the next page with row 0.
        table->setCurrentCell(9, 0);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(panel->poolRecords().at(0).page, 1);
        QCOMPARE(table->currentRow(), 0);
        // The exact comparison needs a clock that does not advance between the key press and this
        // line.
        QCOMPARE(panel->poolRecords().at(0).lastPagingMs, Clock::monotonicMs());
        // Up on row 0 goes back with the last row.
        QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(panel->poolRecords().at(0).page, 0);
        QCOMPARE(table->currentRow(), 9);
        // From the last page Down wraps to the first.
        panel->pageBy(0, 2);
        table->setCurrentCell(4, 0);
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(panel->poolRecords().at(0).page, 0);
        // The code is compared, not just the row: 600000 is the first of the whole range, so this
        // proves the wrap to the top of page 0 and not merely to some row 0.
        QCOMPARE(table->item(table->currentRow(), 0)->text(), QStringLiteral("600000"));
        // An empty pool: one page, no rows, the keys do nothing.
        QCOMPARE(panel->pageCount(1), 1);
        QCOMPARE(tableOf(*panel, 1)->rowCount(), 0);
    }

    // The neighbour is chosen by column index without wrapping, unlike the pages: Left on column 0
    // and Right on the last column leave the active index as it was.
    void leftAndRightStopAtTheEdges()
    {
        for (const char *block : {"qrfav_a", "qrfav_b"})
            writePool(block, {"600000"});
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *first = tableOf(*panel, 0);
        FavoritePoolTableWidget *second = tableOf(*panel, 1);
        // The table's own callbacks (the panel's key filter consumes the
        // keys before them; both end the same way).
        first->onLeftKey();
        QCOMPARE(panel->activeIndex(), 0);
        first->onRightKey();
        QCOMPARE(panel->activeIndex(), 1);
        // Focus may change only once events have been processed, hence the retrying compare. The
        // cast gives both sides the same type, which QCOMPARE needs.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(second));
        QCOMPARE(second->currentRow(), 0);
        second->onRightKey();
        QCOMPARE(panel->activeIndex(), 1);
    }

    // The half of the row under the cursor picks the gap above or below it. Dragging row 1, the
    // upper half of row 2 is the gap between rows 1 and 2, where the row already lies; the lower
    // half is the gap after row 2, so 600001 lands behind 600002.
    void rowDropsInsideATable_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("overRow");
        QTest::addColumn<int>("dy"); // from the row's centre
        QTest::addColumn<QStringList>("order");
        const QStringList same = codeRange(4);
        QTest::newRow("onto itself") << 1 << 1 << 0 << same;
        QTest::newRow("upper half of the next row: the gap below itself") << 1 << 2 << -5 << same;
        QTest::newRow("lower half of the next row: one down") << 1 << 2 << 5
                                                               << QStringList{"600000", "600002", "600001", "600003"};
        QTest::newRow("upper half of row 0: to the top") << 2 << 0 << -5
                                                          << QStringList{"600002", "600000", "600001", "600003"};
    }
    void rowDropsInsideATable()
    {
        QFETCH(int, from);
        QFETCH(int, overRow);
        QFETCH(int, dy);
        QFETCH(QStringList, order);
        writePool("qrfav_a", codeRange(4));
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        // The last argument keeps the button down, so the state in mid-drag can be checked before
        // the release below ends it.
        dragRow(table, from, table->viewport(), rowCentre(table, overRow) + QPoint(0, dy), false);
        QVERIFY(table->isDraggingRow());
        QVERIFY(table->indicatorRow() >= 0);
        // Mapping to global and back gives the same point, so the button is released exactly where
        // the drag hovers; an indicator row of -1 afterwards means no line is drawn.
        sendMouse(table->viewport(), QEvent::MouseButtonRelease,
                  table->viewport()->mapFromGlobal(table->viewport()->mapToGlobal(rowCentre(table, overRow)
                                                                                  + QPoint(0, dy))),
                  Qt::LeftButton, Qt::NoButton);
        QCOMPARE(table->indicatorRow(), -1);
        QCOMPARE(columnTexts(table), order);
        // The file follows the table.
        QCOMPARE(loadPoolFile("qrfav_a", 0), order);
    }

    void rowReleasedOverThePanelOutsideTablesStays()
    {
        writePool("qrfav_a", codeRange(4));
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        // The point is on the pool's own title strip: inside the panel, but over no table. Such a
        // release neither reorders the rows nor moves the stock.
        dragRow(table, 2, panel->poolRecords().at(0).label, QPoint(5, 5));
        QCOMPARE(table->indicatorRow(), -1);
        QCOMPARE(columnTexts(table), codeRange(4));
        QCOMPARE(loadPoolFile("qrfav_a", 0), codeRange(4));
    }

    void rowDroppedOnAnotherPool()
    {
        writePool("qrfav_a", codeRange(3));
        writePool("qrfav_b", {"000001", "000002"});
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *from = tableOf(*panel, 0);
        FavoritePoolTableWidget *to = tableOf(*panel, 1);
        // Five pixels below the centre of the target's last row is the gap at its end, so 600001
        // comes after 000002. The target turns into the active pool, but no row of it is made
        // current.
        dragRow(from, 1, to->viewport(), rowCentre(to, 1) + QPoint(0, 5));
        QCOMPARE(loadPoolFile("qrfav_a", 0), (QStringList{"600000", "600002"}));
        QCOMPARE(loadPoolFile("qrfav_b", 0), (QStringList{"000001", "000002", "600001"}));
        QCOMPARE(panel->activeIndex(), 1);
        QCOMPARE(to->currentRow(), -1);
        QCOMPARE(from->indicatorRow(), -1);
        QCOMPARE(to->indicatorRow(), -1);
    }

    void rowDraggedOutBecomesAStockDrag()
    {
        setStocks({{"600000", QStringLiteral("浦发银行"), 0, 0, 0, {}}});
        writePool("qrfav_a", {"600000"});
        // The blanks are there on purpose: the payload's date must come out trimmed. The variable
        // is not local to this test, so it is emptied again at the end.
        currentDataDate = QStringLiteral(" 2024-03-01 ");
        auto panel = shownPanel<RecordingPanel>();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        QWidget outside;
        // The window stands 50 pixels to the right of the panel, so the cursor really leaves it;
        // that turns the row drag into a stock drag, which RecordingPanel records.
        outside.setGeometry(panel->geometry().right() + 50, panel->y(), 100, 100);
        outside.show();
        QVERIFY(QTest::qWaitForWindowExposed(&outside));
        dragRow(table, 0, &outside, QPoint(50, 50), false);
        QCOMPARE(panel->payloads.size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(panel->payloads.first()).object();
        QCOMPARE(o.value("code").toString(), QStringLiteral("600000"));
        QCOMPARE(o.value("name").toString(), QStringLiteral("浦发银行"));
        QCOMPARE(o.value("date").toString(), QStringLiteral("2024-03-01"));
        // The row drag has ended although no release was sent: the stock drag took its place, and
        // the row stays in its pool.
        QVERIFY(!table->isDraggingRow());
        QCOMPARE(columnTexts(table), QStringList{"600000"});
        currentDataDate.clear();
    }

    void movingAColumnKeepsTheWidthsInPlace()
    {
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c"})
            writePool(block, {});
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolSizes", QVariantList{300, 200, 100});
        tradeSettings->setValue("MainWindow/GlobalFavoriteActivePool", "qrfav_a");
        // The width leaves exactly 600 pixels for the three columns, so the splitter has no reason
        // to stretch or shrink the saved 300, 200 and 100.
        auto panel = shownPanel(10, 34 + 300 + 200 + 100 + 2);
        QVERIFY(panel);
        const QList<int> sizes = panel->poolsSplitter()->sizes();
        QCOMPARE(sizes, (QList<int>{300, 200, 100}));
        // The second argument is a gap counted before the column is taken out: gap 2 lies in front
        // of qrfav_c, so qrfav_a ends at index 1, not 2.
        panel->movePoolColumn(0, 2);
        QCOMPARE(blockOrder(*panel), (QStringList{"qrfav_b", "qrfav_a", "qrfav_c"}));
        // Widths belong to places, not pools: qrfav_a was 300 wide and now takes the 200 of the
        // middle place. The active pool, in contrast, follows its name from index 0 to 1.
        QCOMPARE(panel->poolsSplitter()->sizes(), sizes);
        QCOMPARE(panel->poolsSplitter()->widget(0), panel->poolRecords().at(0).container);
        QCOMPARE(panel->activeBlockName(), QStringLiteral("qrfav_a"));
        QCOMPARE(panel->activeIndex(), 1);
        QCOMPARE(panel->poolRecords().at(1).label->property("xFavoritePoolIndex").toInt(), 1);
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoritePoolOrder").toStringList(), blockOrder(*panel));
        // The next load keeps the order.
        panel->loadPools();
        QCOMPARE(blockOrder(*panel), (QStringList{"qrfav_b", "qrfav_a", "qrfav_c"}));
    }

    // The table loads 3 of the file's 5 codes, and "the end" is the end of those 3. So 600000 goes
    // behind 600002, while 600003 and 600004, which the table does not show, keep their places in
    // the file. Moving row 2 to the top restores the file, and row 7 does not exist, so that call
    // fails.
    void toTheEndStopsAtTheLoadLimit()
    {
        writePool("qrfav_a", codeRange(5));
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 3);
        auto panel = shownPanel();
        QVERIFY(panel);
        QVERIFY(panel->moveStockToEdge(0, 0, true));
        QCOMPARE(loadPoolFile("qrfav_a", 0), (QStringList{"600001", "600002", "600000", "600003", "600004"}));
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        QCOMPARE(columnTexts(table), (QStringList{"600001", "600002", "600000"}));
        QCOMPARE(table->currentRow(), 2);
        QVERIFY(panel->moveStockToEdge(0, 2, false));
        QCOMPARE(loadPoolFile("qrfav_a", 0), codeRange(5));
        QVERIFY(!panel->moveStockToEdge(0, 7, false));
    }

    // The limit is 2 stocks a pool. A free target takes the stock at row 0, ahead of 000001. A
    // target already holding it is full as well, yet the move succeeds, because nothing is added
    // and the source just loses its copy. A refused move must leave the source as it was.
    void movingAStockBetweenPools_data()
    {
        QTest::addColumn<QStringList>("target");
        QTest::addColumn<bool>("unwritableTarget");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QStringList>("sourceAfter");
        QTest::addColumn<QStringList>("targetAfter");
        QTest::addColumn<QString>("message"); // the one message (its start, with a reason); empty: none
        const QStringList source{"600000", "600001"};
        QTest::newRow("into a free pool") << QStringList{"000001"} << false << true << QStringList{"600001"}
                                          << QStringList{"600000", "000001"} << QString();
        QTest::newRow("already there: only leaves the source")
            << QStringList{"000001", "600000"} << false << true << QStringList{"600001"}
            << QStringList{"000001", "600000"} << QString();
        QTest::newRow("full target: neither changes")
            << QStringList{"000001", "000002"} << false << false << source << QStringList{"000001", "000002"}
            << QStringLiteral("目标股票池最多只允许加载 2 只股票，超出的股票已丢弃。");
        QTest::newRow("unwritable target: nothing lost, and said why")
            << QStringList{"000001"} << true << false << source << QStringList()
            << QStringLiteral("移动股票失败\n错误信息：");
    }
    void movingAStockBetweenPools()
    {
        QFETCH(QStringList, target);
        QFETCH(bool, unwritableTarget);
        QFETCH(bool, moved);
        QFETCH(QStringList, sourceAfter);
        QFETCH(QStringList, targetAfter);
        QFETCH(QString, message);
        ScriptedPrompts prompts;
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 2);
        writePool("qrfav_a", {"600000", "600001"});
        writePool("qrfav_b", target);
        auto panel = shownPanel();
        QVERIFY(panel);
        // Done after the panel has loaded, so it still knows the pool. A folder under the file's
        // name cannot be opened as a file, which makes the write fail; it also reads back as an
        // empty pool, hence the empty list expected of the target.
        if (unwritableTarget) {
            QVERIFY(QFile::remove(poolFilePath("qrfav_b")));
            QVERIFY(QDir().mkpath(poolFilePath("qrfav_b")));
        }
        QCOMPARE(panel->moveStockToPool(0, 0, 1, 0), moved);
        QCOMPARE(loadPoolFile("qrfav_a", 0), sourceAfter);
        QCOMPARE(loadPoolFile("qrfav_b", 0), targetAfter);
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            const QString shown = prompts.calls().first().text;
            // The reason's wording depends on the system, so the test asks only for the known
            // start and for something after it.
            if (unwritableTarget) // the system's reason follows
                QVERIFY2(shown.startsWith(message) && shown.size() > message.size(), qPrintable(shown));
            else
                QCOMPARE(shown, message);
        }
    }

    void renameKeepsThePlaceAndTheActivePool()
    {
        ScriptedPrompts prompts;
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c", "qrfav_x"})
            writePool(block, {});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        // Cancel, and the same name, change nothing.
        prompts.queueTextCancel();
        prompts.queueText(" b ");
        panel.renamePool(1);
        panel.renamePool(1);
        QCOMPARE(blockOrder(panel), (QStringList{"qrfav_a", "qrfav_b", "qrfav_c", "qrfav_x"}));
        QCOMPARE(prompts.calls(ScriptedPrompts::TextCall).first().title, QStringLiteral("重命名股票池"));
        QCOMPARE(prompts.calls(ScriptedPrompts::TextCall).first().initial, QStringLiteral("b"));
        // A taken name gets a suffix; the column keeps its place.
        prompts.queueText("x");
        panel.renamePool(1);
        QCOMPARE(blockOrder(panel), (QStringList{"qrfav_a", "qrfav_x_2", "qrfav_c", "qrfav_x"}));
        // Pool 0 was active until now: renaming a pool also makes it the active one, and the saved
        // setting has to carry the new name or the next load would look for qrfav_b.
        QCOMPARE(panel.activeBlockName(), QStringLiteral("qrfav_x_2"));
        QCOMPARE(panel.activeDisplayName(), QStringLiteral("x_2"));
        QVERIFY(!QFileInfo::exists(poolFilePath("qrfav_b")));
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoriteActivePool").toString(), QStringLiteral("qrfav_x_2"));
    }

    void createAndDeletePools()
    {
        ScriptedPrompts prompts;
        writePool("qrfav_m", {});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        // The name is trimmed and the slash, which cannot stand in a file name, becomes an
        // underscore. The clash is looked for after that change, so a second "A/B" gives A_B_2.
        prompts.queueText(" A/B ");
        panel.createPool();
        QCOMPARE(prompts.calls().last().title, QStringLiteral("新增股票池"));
        QCOMPARE(prompts.calls().last().initial, QStringLiteral("新股票池"));
        QCOMPARE(blockOrder(panel), (QStringList{"qrfav_m", "qrfav_A_B"}));
        QCOMPARE(panel.activeBlockName(), QStringLiteral("qrfav_A_B"));
        prompts.queueText("A/B");
        panel.createPool();
        QCOMPARE(panel.activeBlockName(), QStringLiteral("qrfav_A_B_2"));
        // Deleting asks first; No keeps the pool.
        prompts.queueConfirm(false);
        panel.deleteActivePool();
        QCOMPARE(panel.poolRecords().size(), 3);
        QCOMPARE(prompts.calls().last().text, QStringLiteral("确定删除股票池：A_B_2 ?"));
        prompts.queueConfirm(true);
        panel.deleteActivePool();
        QCOMPARE(blockOrder(panel), (QStringList{"qrfav_m", "qrfav_A_B"}));
        QCOMPARE(tradeSettings->value("MainWindow/GlobalFavoritePoolOrder").toStringList(), blockOrder(panel));
        // The last pool gone: the default pool comes back.
        for (int i = 0; i < 2; ++i) {
            // Every deletion asks again, so each needs its own reply. After a deletion another
            // pool becomes active, which is why the loop can simply repeat the call.
            prompts.queueConfirm(true);
            panel.deleteActivePool();
        }
        QCOMPARE(blockOrder(panel), QStringList{"qrfav_自选池"});
    }

    // A pool's every save goes through a temporary file seven characters
    // longer than its own: a name the file system takes only without them
    // is refused when the pool is made or renamed, not at its first save.
    void namesEverySaveCanCarry_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("taken");
        // Prefix and suffix add 10 characters and the temporary file 7 more. For 230 that is 240
        // and 247, both within 255. For 240 the pool's own 250 would fit, but 257 does not; 245
        // fills the 255 exactly and needs 262 to be saved.
        QTest::newRow("create, 230 characters") << false << 230 << true;
        QTest::newRow("create, 240 characters") << false << 240 << false;
        QTest::newRow("create, 245 characters") << false << 245 << false;
        QTest::newRow("rename, 230 characters") << true << 230 << true;
        QTest::newRow("rename, 240 characters") << true << 240 << false;
    }
    void namesEverySaveCanCarry()
    {
        QFETCH(bool, rename);
        QFETCH(int, length);
        QFETCH(bool, taken);
        ScriptedPrompts prompts;
        writePool("qrfav_m", {"000001"});
        {
            // "qrfav_" + name + ".blk" fits up to 255; past that the rows
            // say nothing.
            QFile longest(GlobalFavoritePanel::poolsDirPath() + QString(256, QLatin1Char('n')));
            if (longest.open(QIODevice::WriteOnly)) {
                longest.remove();
                QSKIP("this file system takes names past 255 characters");
            }
        }
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        const QString name(length, QLatin1Char('x'));
        const QString block = QStringLiteral("qrfav_") + name;
        prompts.queueText(name);
        if (rename)
            panel.renamePool(0);
        else
            panel.createPool();
        const QStringList files = QDir(GlobalFavoritePanel::poolsDirPath()).entryList(QDir::Files);
        if (taken) {
            QCOMPARE(panel.activeBlockName(), block);
            // Making the pool is not enough; a real save, temporary file included, must work under
            // the accepted name.
            QVERIFY(savePoolFile(block, {"600000", "000001"}));
            QCOMPARE(loadPoolFile(block, 0), (QStringList{"600000", "000001"}));
            QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 0);
            return;
        }
        const auto shown = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(shown.size(), 1);
        const QString said = rename ? QStringLiteral("股票池重命名失败") : QStringLiteral("股票池创建失败");
        QVERIFY2(shown.first().text.startsWith(said + QStringLiteral("\n错误信息：名称过长")),
                 qPrintable(shown.first().text));
        // Nothing made, nothing left behind; the pool renamed keeps its name.
        QCOMPARE(files, QStringList{"qrfav_m.blk"});
        QCOMPARE(blockOrder(panel), QStringList{"qrfav_m"});
        QCOMPARE(loadPoolFile("qrfav_m", 0), QStringList{"000001"});
    }

    // The question runs an event loop: the columns may move, or the pools
    // be read again without the one asked about, meanwhile. Only the pool
    // named in the question is removed.
    void deleteRemovesThePoolAskedAbout_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("nothing meanwhile") << "" << QStringList{"qrfav_a", "qrfav_c"};
        // Both changes make a remembered index wrong. After the move the order is c, a, b, so
        // index 1 is qrfav_a; after the reload it is qrfav_c. Deleting by index would remove a
        // pool nobody asked about.
        QTest::newRow("columns moved") << "move" << QStringList{"qrfav_c", "qrfav_a"};
        QTest::newRow("reloaded without it") << "gone" << QStringList{"qrfav_a", "qrfav_c"};
    }
    void deleteRemovesThePoolAskedAbout()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, left);
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c"})
            writePool(block, {});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        panel.markActivePool(1);
        SteppingPrompts prompts;
        prompts.queueConfirm(true);
        if (meanwhile == "move") {
            prompts.meanwhile = [&] { panel.movePoolColumn(2, 0); };
        } else if (meanwhile == "gone") {
            prompts.meanwhile = [&] {
                QFile::remove(poolFilePath("qrfav_b"));
                panel.loadPools();
            };
        }
        panel.deleteActivePool();
        QCOMPARE(prompts.calls().last().text, QStringLiteral("确定删除股票池：b ?"));
        QCOMPARE(blockOrder(panel), left);
        // The files are checked besides the columns, as a wrong file could be gone while the
        // columns still look right.
        for (const QString &block : left)
            QVERIFY2(QFileInfo::exists(poolFilePath(block)), qPrintable(block));
    }

    void choosingAPool()
    {
        ScriptedPrompts prompts;
        for (const char *block : {"qrfav_a", "qrfav_b", "qrfav_c"})
            writePool(block, {});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        panel.markActivePool(2);
        prompts.queueItem("b");
        // With -1 no pool is proposed and the active one is preselected; a valid index preselects
        // that pool instead. The result is the chosen column's index, or -1 on cancel, which is
        // also what the second call gets with no reply queued.
        QCOMPARE(panel.choosePool(-1), 1);
        QCOMPARE(prompts.calls().last().title, QStringLiteral("选择股票池"));
        QCOMPARE(prompts.calls().last().text, QStringLiteral("拖入到："));
        QCOMPARE(prompts.calls().last().initial, QStringLiteral("c")); // the active pool preselected
        QCOMPARE(panel.choosePool(0), -1);                             // cancelled
        QCOMPARE(prompts.calls().last().initial, QStringLiteral("a"));
    }

    void titleStripDragsTheWholePool()
    {
        RecordingLabel label(QStringLiteral("短线"));
        label.setProperty("xFavoritePoolBlockName", "qrfav_短线");
        label.setProperty("xFavoritePoolDisplayName", " 短线 ");
        // The blank entry must be dropped and the padded one trimmed, so two codes are left in the
        // payload.
        label.setProperty("xFavoritePoolAllCodes", QStringList{"600000", " ", " 000001"});
        int clicks = 0;
        label.onClicked = [&] { ++clicks; };
        label.resize(26, 200);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        sendMouse(&label, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
        // The distance equals the threshold exactly, so a move of just startDragDistance() already
        // starts the drag.
        sendMouse(&label, QEvent::MouseMove, QPoint(10, 10 + QApplication::startDragDistance()), Qt::NoButton,
                  Qt::LeftButton);
        sendMouse(&label, QEvent::MouseButtonRelease, QPoint(10, 40), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(label.payloads.size(), 1);
        QString block, display;
        QStringList codes;
        QVERIFY(parseFavoritePoolPayload(label.payloads.first(), &block, &display, &codes));
        QCOMPARE(block, QStringLiteral("qrfav_短线"));
        QCOMPARE(display, QStringLiteral("短线"));
        QCOMPARE(codes, (QStringList{"600000", "000001"}));
        QCOMPARE(clicks, 0); // a drag is no click
        sendMouse(&label, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&label, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(clicks, 1);
        // Without a block name there is nothing to drag.
        label.setProperty("xFavoritePoolBlockName", QString());
        sendMouse(&label, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&label, QEvent::MouseMove, QPoint(10, 60), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(label.payloads.size(), 1);
    }

    void titleStripPaintsItsState()
    {
        FavoriteVerticalPoolLabel label(QStringLiteral("短线"));
        label.resize(26, 120);
        // grab() renders the widget without showing it, so the colours do not depend on a window
        // or on what covers it.
        const auto pixelAt = [&](const QPoint &p) { return label.grab().toImage().pixelColor(p).name(); };
        QCOMPARE(pixelAt(QPoint(2, 2)), QStringLiteral("#151515"));
        label.setActive(true);
        QCOMPARE(pixelAt(QPoint(2, 2)), QStringLiteral("#600000"));
        // The strip is still active here, so the highlight must win over the active colour. The
        // corner pixel tests the frame, the one at (3, 3) the fill inside it.
        label.setDropHighlight(true);
        QCOMPARE(pixelAt(QPoint(0, 0)), QStringLiteral("#5aa9ff"));
        QCOMPARE(pixelAt(QPoint(3, 3)), QStringLiteral("#703030"));
    }
};
KELVANE_TEST(PoolColumnsTest)

#include "tst_poolcolumns.moc"
