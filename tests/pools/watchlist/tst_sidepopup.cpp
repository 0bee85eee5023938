/*
 * Drives the favourites pop-up by key, mouse, wheel, menu and drop events, then checks the pool's
 * file, the rows on show and the signals sent. A pool test writes its file and settings first and
 * opens the view afterwards, because setPool() loads the file and applies the settings at that
 * moment. File and table are read back separately, since an edit can show in one and be missing
 * from the other. Timed tests pin the clock and move it by hand, and menus and prompts get
 * scripted answers, so nothing waits for a person. The dock tag at the end is tested alone,
 * without a pool file.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidedocktag.h"
#include "activefavoritesidepopup.h"
#include "dragpayloads.h"
#include "globalfavoritepanel.h"
#include "kchartwidget_menu.h"
#include "pooltable.h"
#include "stocktable.h"
#include "scriptedprompts.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QWriteLocker>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>

#include <functional>
#include <utility>

using namespace WatchlistTest;

namespace {

// The pool's block name with its prefix, the form that setPool() and the file helpers take. The
// footer's text comes from setPool()'s second argument, the bare name.
const QString pool = QStringLiteral("qrfav_短线");

// A shown pop-up of pool whose table holds rows rows per page: header 30,
// rows 23 and the footer 28 at scale 1.
std::unique_ptr<ActiveFavoriteSidePopup> shownPopup(int rows = 5)
{
    auto popup = std::make_unique<ActiveFavoriteSidePopup>();
    // For 5 rows this gives 30 + 115 + 28 = 173 pixels, for 2 rows 104. The page size follows from
    // this height, so the paging tests below break if header, row or footer height changes.
    popup->resize(420, 30 + 23 * rows + 28);
    popup->show();
    // QVERIFY cannot stand here: on failure it does a bare return, which a function returning a
    // pointer does not allow. Failure goes out as null instead, and the caller checks it.
    if (!QTest::qWaitForWindowExposed(popup.get()))
        return nullptr;
    // The pool is set after the window is exposed, so that the rows are loaded with the table at
    // its final size.
    popup->setPool(pool, QStringLiteral("短线"));
    QApplication::processEvents();
    return popup;
}

// Delivers the key press straight to w and returns once it is handled. The widget needs no focus
// for this, and no release follows.
void sendKey(QWidget *w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
}

// The pool shown in the panel's first column or in the pop-up, five rows a
// page.
struct ShownPool
{
    // One of the two owners is filled, depending on show()'s argument. view and table are borrowed
    // from it and must not be used after this struct is gone.
    std::unique_ptr<GlobalFavoritePanel> columns;
    std::unique_ptr<ActiveFavoriteSidePopup> popup;
    QWidget *view = nullptr;
    QTableWidget *table = nullptr;

    // Returns false when the window did not come up; view and table are then null. Call it once
    // and check the result before touching either.
    bool show(bool panel)
    {
        if (panel) {
            columns = shownPanel(5);
            view = columns.get();
            table = columns ? tableOf(*columns, 0) : nullptr;
        } else {
            popup = shownPopup(5);
            view = popup.get();
            table = popup ? popup->table() : nullptr;
        }
        return table != nullptr;
    }
};

// Builds what a drag of one stock carries. The caller owns the result, and the payload's third
// field stays empty.
QMimeData *favStock(const QString &code, const QString &name = QString())
{
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(FavStockMimeType), favStockPayload(code, name, QString()));
    return mime;
}

} // namespace

// Tests of the pop-up on a pool's file. Some run on the panel as well, because both views read and
// write the same files and have to agree.
class SidePopupTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row. The tests
    // change settings such as the load limit and never put them back, so they count on this reset.
    void init() { resetWatchlist(); }
    // Runs after a failed test too, so that a clock pinned in one test does not stay pinned in the
    // next.
    void cleanup() { unpinClocks(); }

    // The pop-up goes through the panel's reader and writer: Shenzhen codes
    // keep their "0", lines read as the panel reads them, and a code the file
    // cannot hold is refused before anything is written.
    void readsAndWritesAsThePanel()
    {
        // The lines differ on purpose: CRLF, trailing spaces, a line without a market digit and a
        // blank one. Seven characters lose the first, so "0000001" reads as 000001; "12345" is
        // kept as it stands, and the blank line gives no entry.
        writeRaw(pool, "0000001\r\n1600000  \n12345\n\n");
        auto popup = shownPopup();
        QVERIFY(popup);
        QCOMPARE(popup->loadedCodes(), loadPoolFile(pool, 0));
        QCOMPARE(popup->loadedCodes(), (QStringList{"000001", "600000", "12345"}));

        // Made after the load, so that it counts edits alone.
        QSignalSpy changed(popup.get(), &ActiveFavoriteSidePopup::poolContentChanged);
        QVERIFY(popup->addStock(QStringLiteral(" 300750 ")));
        // An add rewrites the whole file: lines end in CRLF, trailing spaces are gone, and
        // "12345", which was loaded and shown, is dropped. The new code is trimmed and gets its
        // market digit, "0" for 300750.
        QCOMPARE(readRaw(pool), QByteArray("0000001\r\n1600000\r\n0300750\r\n"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), pool);

        ScriptedPrompts prompts;
        // Six characters long, so it passes the length check and is refused for the code itself,
        // with a message. The file stays the same byte for byte.
        QVERIFY(!popup->addStock(QStringLiteral("830799")));
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().text, QStringLiteral("无效的股票代码：830799"));
        QCOMPARE(readRaw(pool), QByteArray("0000001\r\n1600000\r\n0300750\r\n"));
        // Not six characters: ignored without a word.
        QVERIFY(!popup->addStock(QStringLiteral("60000")));
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(changed.size(), 1);
    }

    void addRefusesExistingAndFull()
    {
        writePool(pool, {"600000", "600001"});
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 2);
        auto popup = shownPopup();
        QVERIFY(popup);
        ScriptedPrompts prompts;
        // 600001 is a duplicate in a pool that is already full at 2. The message expected is the
        // one about the duplicate, so that check has to come before the limit's.
        QVERIFY(!popup->addStock(QStringLiteral("600001")));
        QVERIFY(!popup->addStock(QStringLiteral("600002")));
        QCOMPARE(prompts.calls().size(), 2);
        QCOMPARE(prompts.calls().at(0).text, QStringLiteral("股票已存在"));
        QCOMPARE(prompts.calls().at(0).messageKind, Prompts::Information);
        QCOMPARE(prompts.calls().at(1).text, QStringLiteral("当前股票池最多只允许加载 2 只股票，超出的股票已丢弃。"));
        QCOMPARE(prompts.calls().at(1).messageKind, Prompts::Warning);
        // The bare LF line ends show that the file was not written again: an add that goes through
        // leaves CRLF.
        QCOMPARE(readRaw(pool), QByteArray("1600000\n1600001\n"));
    }

    // A pool file that cannot be read is not written over by an add.
    void addLeavesAnUnreadableFile()
    {
        // The pop-up loads the pool while the file is still good, so it holds a list in memory
        // that it could wrongly write back later.
        writePool(pool, {"600000"});
        auto popup = shownPopup();
        QVERIFY(popup);
        QVERIFY(QFile::remove(poolFilePath(pool)));
        // A listening local socket takes the file's place: the path exists but cannot be opened
        // and read as a file. The real file has to go first, or listen() would find the path in
        // use.
        QLocalServer socket;
        QVERIFY(socket.listen(poolFilePath(pool)));
        ScriptedPrompts prompts;
        QVERIFY(!popup->addStock(QStringLiteral("000001")));
        // Had the add written its list back, a regular file would stand here again.
        QVERIFY(!QFileInfo(poolFilePath(pool)).isFile());
        QVERIFY(prompts.calls().first().text.contains(QStringLiteral("无法读取文件")));
    }

    void removeAndMoveToEdges()
    {
        writeRaw(pool, "1600000\n1600001\n1600000\n1600002\n1600003\n1600004\n1600005\n");
        auto popup = shownPopup(3);
        QVERIFY(popup);
        QTableWidget *table = popup->table();
        // Every line of the code goes.
        table->setCurrentCell(0, 0);
        popup->removeCurrentStock();
        QCOMPARE(loadPoolFile(pool, 0), (QStringList{"600001", "600002", "600003", "600004", "600005"}));
        QCOMPARE(columnTexts(table), (QStringList{"600001", "600002", "600003"}));

        // 放到最后: the last page, the stock selected there.
        QVERIFY(popup->moveStockToEdge(1, true));
        // Row 1 of page 0 was 600002. Five codes at 3 rows a page make two pages, so the new last
        // place is row 1 of page 1, and the pop-up has to turn the page to show it.
        QCOMPARE(loadPoolFile(pool, 0), (QStringList{"600001", "600003", "600004", "600005", "600002"}));
        QCOMPARE(popup->currentPage(), 1);
        QCOMPARE(poolCodeAt(table, table->currentRow()), QStringLiteral("600002"));
        // 顶置: back to the first page.
        QVERIFY(popup->moveStockToEdge(table->currentRow(), false));
        // The row argument counts within the page: row 1 on page 1 means place 1 * 3 + 1 = 4 in
        // the pool, which is 600002 again.
        QCOMPARE(loadPoolFile(pool, 0), (QStringList{"600002", "600001", "600003", "600004", "600005"}));
        QCOMPARE(popup->currentPage(), 0);
        QCOMPARE(table->currentRow(), 0);
    }

    void toEndStopsAtTheLoadLimit()
    {
        writePool(pool, codeRange(6));
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 4);
        auto popup = shownPopup();
        QVERIFY(popup);
        // With a limit of 4 the pop-up holds 600000 to 600003. The "end" is the end of that loaded
        // part, so 600000 lands after 600003 and before 600004; the two codes past the limit keep
        // their places in the file.
        QVERIFY(popup->moveStockToEdge(0, true));
        QCOMPARE(loadPoolFile(pool, 0), (QStringList{"600001", "600002", "600003", "600000", "600004", "600005"}));
    }

    void keys_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("startPage");
        // −1 sets no current cell before the key is sent.
        QTest::addColumn<int>("startRow");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("row"); // current row afterwards; −2: not checked
        // The argument expected in relativePoolSwitchRequested: −1 for the pool before, 1 for the
        // pool after. 0 means that the signal must not come at all.
        QTest::addColumn<int>("switchTo");
        // 12 codes, 5 rows a page: pages of 5, 5 and 2.
        QTest::newRow("page down") << 12 << 0 << -1 << int(Qt::Key_PageDown) << 1 << -2 << 0;
        // Paging stops at the last page, unlike the Down key, which wraps round to the first.
        QTest::newRow("page down on the last page") << 12 << 2 << -1 << int(Qt::Key_PageDown) << 2 << -2 << 0;
        QTest::newRow("page up") << 12 << 1 << -1 << int(Qt::Key_PageUp) << 0 << -2 << 0;
        QTest::newRow("home") << 12 << 2 << -1 << int(Qt::Key_Home) << 0 << 0 << 0;
        // The last of 12 codes has index 11; at 5 rows a page that is page 11 / 5 = 2, row 11 - 10
        // = 1.
        QTest::newRow("end") << 12 << 0 << -1 << int(Qt::Key_End) << 2 << 1 << 0;
        QTest::newRow("down on the last row wraps") << 12 << 2 << 1 << int(Qt::Key_Down) << 0 << 0 << 0;
        QTest::newRow("down inside the page") << 12 << 0 << 1 << int(Qt::Key_Down) << 0 << 2 << 0;
        // Up crosses to the page before and lands on its last row, 4, so that stepping upwards
        // skips no stock.
        QTest::newRow("up on row 0") << 12 << 1 << 0 << int(Qt::Key_Up) << 0 << 4 << 0;
        // There is no wrap at the top: the first stock of the pool stays current.
        QTest::newRow("up on row 0 of page 0") << 12 << 0 << 0 << int(Qt::Key_Up) << 0 << 0 << 0;
        QTest::newRow("left") << 12 << 0 << -1 << int(Qt::Key_Left) << 0 << -2 << -1;
        QTest::newRow("right") << 12 << 0 << -1 << int(Qt::Key_Right) << 0 << -2 << 1;
        // An empty pool has a page 0 but no row, so a paging key must neither leave the page nor
        // make a row current.
        QTest::newRow("empty pool: page down") << 0 << 0 << -1 << int(Qt::Key_PageDown) << 0 << -1 << 0;
        QTest::newRow("empty pool: end") << 0 << 0 << -1 << int(Qt::Key_End) << 0 << -1 << 0;
    }
    // Runs one key from a given page and row and compares where it leads. Page, current row and
    // the pool switch signal are checked separately, since a key can change one without the
    // others.
    void keys()
    {
        QFETCH(int, count);
        QFETCH(int, startPage);
        QFETCH(int, startRow);
        QFETCH(int, key);
        QFETCH(int, page);
        QFETCH(int, row);
        QFETCH(int, switchTo);
        writePool(pool, codeRange(count));
        auto popup = shownPopup(5);
        QVERIFY(popup);
        // The data rows assume five rows a page; a change in the layout's heights fails here
        // first, before it shows up as odd page numbers.
        QCOMPARE(popup->rowsPerPage(), 5);
        // pageBy() is relative. The pop-up opens on page 0, so the step equals the page wanted.
        popup->pageBy(startPage);
        QCOMPARE(popup->currentPage(), startPage);
        QTableWidget *table = popup->table();
        if (startRow >= 0)
            table->setCurrentCell(startRow, 0);
        QSignalSpy switched(popup.get(), &ActiveFavoriteSidePopup::relativePoolSwitchRequested);
        // Sent to the table, because an item view has its own handling of arrows, Home, End and
        // the page keys. The pop-up has to get its own paging in ahead of that.
        sendKey(table, key);
        QCOMPARE(popup->currentPage(), page);
        if (row != -2)
            QCOMPARE(table->currentRow(), row);
        QCOMPARE(switched.size(), switchTo != 0 ? 1 : 0);
        if (switchTo != 0)
            QCOMPARE(switched.first().first().toInt(), switchTo);
    }

    void wheelTowardsTheUserShowsTheNextPage()
    {
        writePool(pool, codeRange(12));
        auto popup = shownPopup(5);
        QVERIFY(popup);
        QWidget *vp = popup->table()->viewport();
        // dy is the wheel's angle delta: 120 is one notch, positive when the wheel turns away from
        // the user. The event goes to the viewport, where Qt delivers wheel events for a scroll
        // area.
        const auto wheel = [vp](int dy) {
            QWheelEvent event(QPointF(5, 5), QPointF(vp->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, dy), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(vp, &event);
        };
        // Away from the user on page 0 there is no page before, so the pop-up stays where it is.
        wheel(120);
        QCOMPARE(popup->currentPage(), 0);
        wheel(-120);
        QCOMPARE(popup->currentPage(), 1);
        // Page 1 starts at index 5, hence five codes counted from 600005.
        QCOMPARE(columnTexts(popup->table()), codeRange(5, 600005));
    }

    // Sorting waits 350 ms after the user's last paging; the current stock
    // stays selected.
    void autoSortHoldsAfterPaging()
    {
        // The third field falls in the order 5, 3, 2, 1, which gives 600003, 600001, 600002,
        // 600000. That differs from the file's order, so a sorted list and an unsorted one cannot
        // be confused.
        setStocks({{"600000", "A", 1.0f, 10, 9.9f},
                   {"600001", "B", 3.0f, 10, 9.7f},
                   {"600002", "C", 2.0f, 10, 9.8f},
                   {"600003", "D", 5.0f, 10, 9.5f}});
        writePool(pool, codeRange(4));
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
        auto popup = shownPopup(2);
        QVERIFY(popup);
        // Set up without a last interaction: sorted at once.
        QCOMPARE(popup->loadedCodes(), (QStringList{"600003", "600001", "600002", "600000"}));
        // The reload runs with the setting off to get the file's order back. Switching the setting
        // on again does not sort by itself; the next refreshQuotes() is what may do so.
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", false);
        popup->reloadRows(); // file order
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
        QTableWidget *table = popup->table();
        // Pinned before the key is sent, so that the paging counts as done at exactly m0 and the
        // two checks below sit on either side of the limit.
        Clock::pinMonotonic(m0);
        sendKey(table, Qt::Key_End); // page 1, 600003 current
        QCOMPARE(poolCodeAt(table, table->currentRow()), QStringLiteral("600003"));
        // One millisecond short of the wait: the quotes are refreshed but the order must hold.
        Clock::pinMonotonic(m0 + 349);
        popup->refreshQuotes();
        QCOMPARE(popup->loadedCodes(), codeRange(4));
        // The limit itself counts as waited out: at exactly 350 ms the sort goes ahead.
        Clock::pinMonotonic(m0 + 350);
        popup->refreshQuotes();
        QCOMPARE(popup->loadedCodes(), (QStringList{"600003", "600001", "600002", "600000"}));
        // The page (1) now shows 600002 and 600000: 600003 left it.
        QCOMPARE(columnTexts(table), (QStringList{"600002", "600000"}));

        // 代码 turns the setting off and brings back the file order; 涨幅
        // sorts once.
        table->horizontalHeader()->sectionClicked(0);
        QVERIFY(!tradeSettings->value("MainWindow/FavoritePoolAutoSortByPct").toBool());
        QCOMPARE(popup->loadedCodes(), codeRange(4));
        // Emits the header's signal directly, without a mouse position. A sort by this header is
        // done once and must not switch the automatic sort back on.
        table->horizontalHeader()->sectionClicked(3);
        QCOMPARE(popup->loadedCodes(), (QStringList{"600003", "600001", "600002", "600000"}));
        QVERIFY(!tradeSettings->value("MainWindow/FavoritePoolAutoSortByPct").toBool());
    }

    void rowDragRewritesTheFile()
    {
        writePool(pool, codeRange(6));
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 4);
        auto popup = shownPopup(2);
        QVERIFY(popup);
        // Of six codes the limit loads 600000 to 600003, so this is the last page at two rows
        // each. "Top" in the drag below means the top of this page, index 2 of the pool, not index
        // 0.
        popup->pageBy(1); // 600002, 600003
        QTableWidget *table = popup->table();
        QSignalSpy changed(popup.get(), &ActiveFavoriteSidePopup::poolContentChanged);
        dragRowToTop(table, 1);
        QCOMPARE(columnTexts(table), (QStringList{"600003", "600002"}));
        // Beyond the load limit the file keeps its order.
        QCOMPARE(loadPoolFile(pool, 0), (QStringList{"600000", "600001", "600003", "600002", "600004", "600005"}));
        // One drag announces one change, however many lines of the file moved.
        QCOMPARE(changed.size(), 1);
    }

    // A row dragged to its new place leaves no row current: Delete then
    // removes no neighbour the user never picked (the chart and the order
    // box show the dragged stock).
    void deleteAfterARowDrag_data()
    {
        QTest::addColumn<bool>("dragged");
        // The pool's file after Delete. In the dragged case it is just the drag's own result,
        // since Delete has no current row to act on.
        QTest::addColumn<QStringList>("file");
        QTest::newRow("600002 dragged to the top, then Delete")
            << true << QStringList{"600002", "600000", "600001", "600003"};
        QTest::newRow("control: 600002 clicked, then Delete") << false << QStringList{"600000", "600001", "600003"};
    }
    void deleteAfterARowDrag()
    {
        QFETCH(bool, dragged);
        QFETCH(QStringList, file);
        writePool(pool, codeRange(4));
        auto popup = shownPopup(5);
        QVERIFY(popup);
        QTableWidget *table = popup->table();
        QSignalSpy activated(popup.get(), &ActiveFavoriteSidePopup::stockActivated);
        if (dragged) {
            dragRowToTop(table, 2);
            QCOMPARE(columnTexts(table), (QStringList{"600002", "600000", "600001", "600003"}));
            QCOMPARE(table->currentRow(), -1);
        } else {
            // Press and release at the same point, with no move between them, make a click and not
            // a drag.
            const QPoint at = rowCentre(table, 2);
            sendMouse(table->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            sendMouse(table->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        }
        QVERIFY(!activated.isEmpty());
        // Both ways activate the stock that was pressed. That is why a Delete hitting some other
        // row after a drag would go unnoticed by the user.
        QCOMPARE(activated.last().at(0).toString(), QStringLiteral("600002"));
        sendKey(table, Qt::Key_Delete);
        QCOMPARE(loadPoolFile(pool, 0), file);
    }

    // With 自动涨幅排序 on, a quote re-sorts the rows in the middle of a
    // gesture: the row drag, the row menu and Delete still act on the stock
    // the user chose; a stock sorted off the page leaves no row current.
    void gesturesSurviveAResort_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("file");
        // Once the quote is in, the rows start 600003, 600000. The drag saves the order on show
        // with 600001 put in front, while the menu's two actions below change the chosen stock
        // alone and leave the rest in the file's order.
        QTest::newRow("row drag") << "drag" << QStringList{"600001", "600003", "600000", "600002"};
        QTest::newRow("menu 顶置") << "top" << QStringList{"600002", "600000", "600001", "600003"};
        QTest::newRow("menu 删除股票") << "delete" << QStringList{"600000", "600001", "600003"};
        QTest::newRow("sorted off the page, Delete") << "key" << QStringList{"600000", "600001", "600002", "600003"};
    }
    void gesturesSurviveAResort()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, file);
        // Code and name only, without figures, so the sort on opening leaves the file's order.
        // That is why row 1 is 600001 and row 2 is 600002 when a gesture starts.
        setStocks({{"600000", "A"}, {"600001", "B"}, {"600002", "C"}, {"600003", "D"}});
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
        writePool(pool, codeRange(4));
        // Set before the pop-up opens, so that the gesture's own time is m0 and the quote's, 1000
        // later, is well past the 350 ms hold.
        Clock::pinMonotonic(m0);
        // Two rows a page let the sort push the current stock off the page; five keep all four
        // stocks on it.
        auto popup = shownPopup(gesture == "key" ? 2 : 5);
        QVERIFY(popup);
        QTableWidget *table = popup->table();
        // Plays a quote coming in while the gesture is still under way. The clock moves on before
        // the refresh, as the hold after the user's last paging could otherwise keep the rows from
        // being sorted.
        const auto quoteArrives = [&] {
            liftQuotes(gesture == "key");
            Clock::pinMonotonic(m0 + 1000);
            popup->refreshQuotes();
        };
        QWidget *vp = table->viewport();
        if (gesture == "drag") {
            const QPoint press = rowCentre(table, 1); // 600001
            sendMouse(vp, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
            // One pixel past Qt's drag distance; a shorter move would still count as a click.
            sendMouse(vp, QEvent::MouseMove, press + QPoint(0, QApplication::startDragDistance() + 1), Qt::NoButton,
                      Qt::LeftButton);
            // Rows are 23 high, so five above the centre lies in the upper half of row 0, and the
            // drop goes before that row, not after it.
            const QPoint top = rowCentre(table, 0) - QPoint(0, 5);
            sendMouse(vp, QEvent::MouseMove, top, Qt::NoButton, Qt::LeftButton);
            quoteArrives();
            // Makes sure that the sort did happen in mid-drag. The row pressed now holds 600000,
            // so a drop that remembered the row number and not the code would move the wrong
            // stock.
            QCOMPARE(poolCodeAt(table, 1), QStringLiteral("600000"));
            sendMouse(vp, QEvent::MouseButtonRelease, top, Qt::LeftButton, Qt::NoButton);
        } else if (gesture == "key") {
            table->setCurrentCell(1, 0); // 600001
            quoteArrives();              // page 0: 600003, 600002
            // 600001 went to the other page. Keeping row 1 current would have handed 600002 to the
            // Delete that follows.
            QCOMPARE(table->currentRow(), -1);
            sendKey(table, Qt::Key_Delete);
        } else {
            // Takes the place of the menu's own event loop: the quote arrives while the menu is
            // open, and then the wanted action is returned as if picked. The runner is shared by
            // all menus, so the previous one is put back below. No check may stand in between, as
            // a failing one would return early and leave this runner set.
            const auto previous = ChartMenus::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
                quoteArrives();
                const QString choose = gesture == "top" ? QStringLiteral("顶置") : QStringLiteral("删除股票");
                for (QAction *a : menu->actions())
                    if (a->text() == choose)
                        return a;
                return nullptr;
            });
            const QPoint at = rowCentre(table, 2); // 600002
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
            QApplication::sendEvent(vp, &event);
            ChartMenus::setMenuRunner(previous);
        }
        QCOMPARE(loadPoolFile(pool, 0), file);
    }

    // Every sort keeps the current row on its stock, the 涨幅 header's as
    // the automatic one: Delete then removes the stock the user sees (the
    // chart's), and a stock sorted off the page leaves no row current, so
    // Delete removes nothing.
    void sortThenDeleteActsOnTheShownStock_data() { addSortThenDeleteRows(5); }
    // Sorting sends 600000 from the first place to the last, index 3. With at least four rows a
    // page it stays current in row 3; with fewer it leaves the page, and no row may be current.
    // The header click and the automatic sort have to agree on this.
    void sortThenDeleteActsOnTheShownStock()
    {
        QFETCH(QString, sort);
        QFETCH(int, rows);
        QFETCH(int, currentRow);
        QFETCH(QStringList, file);
        setSortStocks();
        writePool(pool, codeRange(4));
        auto popup = shownPopup(rows);
        QVERIFY(popup);
        QTableWidget *table = popup->table();
        QSignalSpy activated(popup.get(), &ActiveFavoriteSidePopup::stockActivated);
        table->setCurrentCell(0, 0); // the user clicks 600000; the chart shows it
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.last().first().toString(), QStringLiteral("600000"));
        if (sort == "header") {
            clickPctHeader(table);
        } else {
            // Switched on only here, so that the pop-up opens in the file's order and row 0 is
            // 600000 when it is clicked.
            tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
            Clock::pinMonotonic(m0 + 1000);
            popup->refreshQuotes();
        }
        QCOMPARE(popup->loadedCodes(), (QStringList{"600003", "600001", "600002", "600000"}));
        // Row and code are noted before the key is sent, since Delete changes the table. Row −1
        // gives an empty code.
        const int rowAfterSort = table->currentRow();
        const QString codeAfterSort = poolCodeAt(table, rowAfterSort);
        sendKey(table, Qt::Key_Delete);
        QCOMPARE(loadPoolFile(pool, 0), file);
        QCOMPARE(rowAfterSort, currentRow);
        if (currentRow >= 0)
            QCOMPARE(codeAfterSort, QStringLiteral("600000"));
        // A sort that sets the current row again must not announce it as a choice of the user's,
        // or the chart would be loaded anew.
        QCOMPARE(activated.size(), 1); // still 600000 on the chart
    }

    // The panel and the pop-up show one pool: an edit in the panel reaches
    // the pop-up at once, and a reorder in the pop-up goes onto the file as
    // it is now, never its older copy.
    void twoViewsOfOnePool_data()
    {
        // Names the panel's edit. The pop-up's own reorder afterwards is the same in each data
        // row: its row 1 goes to the top.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QStringList>("shown"); // the pop-up's rows after the panel's edit
        QTest::addColumn<QStringList>("file");  // after the pop-up's reorder
        QTest::addColumn<QStringList>("other"); // the other pool's file at the end
        QTest::newRow("moved in from another pool") << "move" << QStringList{"600000", "600001", "600002", "000001"}
                                                    << QStringList{"600001", "600000", "600002", "000001"}
                                                    << QStringList{};
        // 600001 is deleted in the panel. A pop-up that wrote its older copy would bring it back,
        // and the file would not be 600002, 600000.
        QTest::newRow("deleted in the panel") << "delete" << QStringList{"600000", "600002"}
                                              << QStringList{"600002", "600000"} << QStringList{"000001"};
        QTest::newRow("顶置 in the panel") << "top" << QStringList{"600002", "600000", "600001"}
                                          << QStringList{"600000", "600002", "600001"} << QStringList{"000001"};
        QTest::newRow("added in the panel") << "add" << QStringList{"600000", "600001", "600002", "300750"}
                                            << QStringList{"600001", "600000", "600002", "300750"}
                                            << QStringList{"000001"};
    }
    void twoViewsOfOnePool()
    {
        QFETCH(QString, edit);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, file);
        QFETCH(QStringList, other);
        writePool(pool, codeRange(3));
        writePool("qrfav_其他", {"000001"});
        // Both views are open on the same file before the edit, so the pop-up has already loaded
        // the three codes that are about to be out of date.
        auto panel = shownPanel(10);
        QVERIFY(panel);
        auto popup = shownPopup(5);
        QVERIFY(popup);
        // Columns are looked up by block name, so the test does not depend on the order in which
        // the panel lists the pools.
        const int mine = panel->indexOfBlockName(pool);
        const int theirs = panel->indexOfBlockName("qrfav_其他");
        QVERIFY(mine >= 0 && theirs >= 0);
        if (edit == "move") {
            // From row 0 of the other pool to place 3 of this one, which is the end, behind its
            // three codes.
            QVERIFY(panel->moveStockToPool(theirs, 0, mine, 3));
        } else if (edit == "delete") {
            // removeSelectedStock() takes no argument and goes by the active pool and that table's
            // current row, so both have to be set first.
            panel->markActivePool(mine);
            tableOf(*panel, mine)->setCurrentCell(1, 0);
            panel->removeSelectedStock();
        } else if (edit == "top") {
            QVERIFY(panel->moveStockToEdge(mine, 2, false));
        } else {
            QVERIFY(panel->addCodeToPool(mine, "300750"));
        }
        // Compared without running the event loop: the panel's edit has to reach the pop-up before
        // the call returns.
        QCOMPARE(columnTexts(popup->table()), shown);
        // The pop-up moves its row 1 to the top.
        QTableWidget *table = popup->table();
        QWidget *vp = table->viewport();
        const QPoint press = rowCentre(table, 1);
        sendMouse(vp, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // Two moves are needed: the first passes the drag distance and starts the drag, the second
        // carries the row to the upper half of row 0.
        sendMouse(vp, QEvent::MouseMove, press + QPoint(0, QApplication::startDragDistance() + 1), Qt::NoButton,
                  Qt::LeftButton);
        const QPoint top = rowCentre(table, 0) - QPoint(0, 5);
        sendMouse(vp, QEvent::MouseMove, top, Qt::NoButton, Qt::LeftButton);
        sendMouse(vp, QEvent::MouseButtonRelease, top, Qt::LeftButton, Qt::NoButton);
        // The reorder keeps what the panel did: in the "add" case 300750 still stands at the end,
        // although the pop-up had been loaded without it.
        QCOMPARE(loadPoolFile(pool, 0), file);
        QCOMPARE(loadPoolFile("qrfav_其他", 0), other);
        // And the panel shows what the pop-up wrote.
        QCOMPARE(columnTexts(tableOf(*panel, mine)), file);
    }

    // A view shown again reads its pool again: a file another program
    // rewrote while the view was hidden shows as it is now, in the panel
    // and in the pop-up alike.
    void shownAgainReadsThePool_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::newRow("panel") << true;
        QTest::newRow("pop-up") << false;
    }
    void shownAgainReadsThePool()
    {
        QFETCH(bool, panel);
        writePool(pool, {"600000", "600001"});
        ShownPool shown;
        QVERIFY(shown.show(panel));
        QWidget *view = shown.view;
        QTableWidget *table = shown.table;
        QCOMPARE(columnTexts(table), (QStringList{"600000", "600001"}));
        // The file is rewritten directly, with neither view told of it. The same widget is then
        // shown again, so the new order has to come from a fresh read and not from a new view.
        view->hide();
        writePool(pool, {"600002", "600001", "600000"});
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QApplication::processEvents();
        QCOMPARE(columnTexts(table), (QStringList{"600002", "600001", "600000"}));
    }

    // A table given the focus without a click (back from another window,
    // Tab) activates nothing: no row was made current, and none becomes
    // current. A row clicked stays current through a reload, unsaid.
    void focusBackActivatesNothing_data()
    {
        QTest::addColumn<bool>("panel");
        // Whether a row is clicked before the focus leaves. The click gives the table a current
        // row, which must outlive the reload.
        QTest::addColumn<bool>("clicked");
        QTest::newRow("pop-up's table") << false << false;
        QTest::newRow("the panel's column after a reload") << true << false;
        QTest::newRow("control: pop-up, a row clicked") << false << true;
    }
    void focusBackActivatesNothing()
    {
        QFETCH(bool, panel);
        QFETCH(bool, clicked);
        writePool(pool, {"600000", "600001"});
        ShownPool shown;
        QVERIFY(shown.show(panel));
        QWidget *view = shown.view;
        QTableWidget *table = shown.table;
        // Somewhere inside the same window for the focus to go. It belongs to view, which deletes
        // it, and needs its own show() because its parent is already visible.
        auto *elsewhere = new QLineEdit(view);
        elsewhere->show();
        // Focus changes take effect in the active window only, so the test waits for this before
        // it moves the focus.
        QApplication::setActiveWindow(view);
        QVERIFY(QTest::qWaitForWindowActive(view));
        if (clicked)
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(table, 1));
        elsewhere->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }));
        // Reloaded while the focus is elsewhere, so that the table gets it back with freshly
        // filled rows.
        if (shown.columns)
            shown.columns->reloadPoolTables();
        else
            shown.popup->reloadRows();
        // Both the panel and the pop-up announce through stockActivated.
        QSignalSpy activated(view, SIGNAL(stockActivated(QString, QString, QString)));
        // An item view that gets the focus without a current item makes its first one current by
        // default. Here that would activate 600000, which nobody picked.
        table->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return table->hasFocus(); }));
        QCOMPARE(activated.size(), 0);
        QCOMPARE(poolCodeAt(table, table->currentRow()), clicked ? QStringLiteral("600001") : QString());
    }

    void ctrlPressActivatesThenAsksForAReplay()
    {
        setStocks({{"600000", QStringLiteral("浦发银行")}});
        writePool(pool, {"600000"});
        auto popup = shownPopup();
        QVERIFY(popup);
        // Both signals write into one list, because their order matters: the stock has to be
        // activated before its replay is asked for. Two separate spies could not show that.
        QStringList order;
        connect(popup.get(), &ActiveFavoriteSidePopup::stockActivated, this,
                [&](const QString &code, const QString &name, const QString &hint) {
                    order << "activated " + code + " " + name + "|" + hint;
                });
        connect(popup.get(), &ActiveFavoriteSidePopup::replayRequested, this,
                [&](const QString &code, const QString &name) { order << "replay " + code + " " + name; });
        QTest::mouseClick(popup->table()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          rowCentre(popup->table(), 0));
        // The press makes the row current too: one activation each.
        QCOMPARE(order, (QStringList{"activated 600000 浦发银行|", "activated 600000 浦发银行|",
                                     "replay 600000 浦发银行"}));
    }

    void rowMenuAddsAStock()
    {
        writePool(pool, {"600000"});
        auto popup = shownPopup();
        QVERIFY(popup);
        QStringList offered;
        // Goes through the whole menu instead of returning at the match, so that the full list and
        // its order can be compared afterwards.
        const auto previous = ChartMenus::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            QAction *chosen = nullptr;
            for (QAction *a : menu->actions()) {
                offered << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (a->text() == QStringLiteral("新增股票"))
                    chosen = a;
            }
            return chosen;
        });
        ScriptedPrompts prompts;
        // Queued ahead of the event, because the menu, the code box and the add all run inside the
        // sendEvent() below. The blanks around the code check that the typed text is trimmed.
        prompts.queueText(QStringLiteral(" 000001 "));
        QWidget *vp = popup->table()->viewport();
        const QPoint at = rowCentre(popup->table(), 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
        QApplication::sendEvent(vp, &event);
        ChartMenus::setMenuRunner(previous);
        QCOMPARE(offered, (QStringList{"新增股票", "删除股票", "-", "顶置", "放到最后"}));
        QCOMPARE(prompts.calls().first().title, QStringLiteral("添加股票"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("股票代码："));
        QCOMPARE(readRaw(pool), QByteArray("1600000\r\n0000001\r\n"));
    }

    // 新增股票's code box runs an event loop: a pop-up switched to another
    // pool meanwhile adds to neither.
    void rowMenuAddAfterAPoolSwitch_data()
    {
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("same pool: added") << false << QByteArray("1600000\r\n0000001\r\n");
        QTest::newRow("switched meanwhile: nothing added") << true << QByteArray("1600000\n");
    }
    // The answer to the code box is the same in both rows; what differs is whether the pool is
    // switched while the box is open. The pool must be compared again after the box closes, or the
    // code would land in a pool the user did not open the menu on.
    void rowMenuAddAfterAPoolSwitch()
    {
        QFETCH(bool, switched);
        QFETCH(QByteArray, file);
        writePool(pool, {"600000"});
        writePool("qrfav_长线", {"600001"});
        auto popup = shownPopup();
        QVERIFY(popup);
        const auto previous = ChartMenus::setMenuRunner([&](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *a : menu->actions())
                if (a->text() == QStringLiteral("新增股票"))
                    return a;
            return nullptr;
        });
        // Runs meanwhile while the text prompt is open, which is the moment a switch could slip
        // in.
        SteppingPrompts prompts({ScriptedPrompts::TextCall});
        if (switched)
            prompts.meanwhile = [&] { popup->setPool(QStringLiteral("qrfav_长线"), QStringLiteral("长线")); };
        prompts.queueText(QStringLiteral("000001"));
        QWidget *vp = popup->table()->viewport();
        const QPoint at = rowCentre(popup->table(), 0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
        QApplication::sendEvent(vp, &event);
        ChartMenus::setMenuRunner(previous);
        // Without an add the file keeps its LF line ends, so this also shows that it was not
        // written again with the same content.
        QCOMPARE(readRaw(pool), file);
        // The code must not follow the switch into the new pool either.
        QCOMPARE(loadPoolFile(QStringLiteral("qrfav_长线"), 0), QStringList{"600001"});
    }

    void dropsOfAStock_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("six characters") << "600519" << "" << true << QStringList();
        QTest::newRow("five characters") << "60051" << "" << false << QStringList();
        QTest::newRow("seven characters") << "6005190" << "" << false << QStringList();
        // A chart's bar of 科创50 carries 000688, the digits of a Shenzhen stock.
        QTest::newRow("index bar") << "000688" << "科创50" << false << QStringList{"无效的股票代码：000688"};
        // The same six digits as the row above with another name: the name that comes with the
        // drag tells the stock from the index, as the code alone cannot.
        QTest::newRow("stock of an index's digits") << "000688" << "国城矿业" << true << QStringList();
    }
    void dropsOfAStock()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, added);
        QFETCH(QStringList, messages);
        ScriptedPrompts prompts;
        writePool(pool, {"600000"});
        auto popup = shownPopup();
        QVERIFY(popup);
        // The events below only borrow this data, so it has to outlive both of them.
        std::unique_ptr<QMimeData> mime(favStock(code, name));
        QWidget *vp = popup->table()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        // Accepted in each data row, even for a code that is refused later: the code is judged at
        // the drop, not on entering.
        QVERIFY(enter.isAccepted());
        // The source offers copy and move. Copy is wanted, so that a source which removes what it
        // moved does not lose the stock.
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that an accepted drop can come from the pop-up's handler alone.
        drop.setAccepted(false);
        QApplication::sendEvent(vp, &drop);
        QCOMPARE(drop.isAccepted(), added);
        QCOMPARE(loadPoolFile(pool, 0), added ? (QStringList{"600000", code}) : QStringList{"600000"});
        QStringList shown;
        // A code of the wrong length is dropped without a word, while an index gets a message, so
        // the list of messages is part of the result.
        for (const ScriptedPrompts::Call &c : prompts.calls(ScriptedPrompts::MessageCall))
            shown << c.text;
        QCOMPARE(shown, messages);
    }

    void footerButtonsAtScaleOne()
    {
        ActiveFavoriteSidePopup popup;
        QSignalSpy switched(&popup, &ActiveFavoriteSidePopup::relativePoolSwitchRequested);
        QSignalSpy closed(&popup, &ActiveFavoriteSidePopup::closeRequested);
        // Children come in the order they were created, and the tips and signals below rely on it:
        // previous, next, close.
        const QList<QPushButton *> buttons = popup.findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 3);
        QStringList tips;
        for (QPushButton *b : buttons) {
            QCOMPARE(b->size(), QSize(26, 23));
            QCOMPARE(b->iconSize(), QSize(14, 14));
            QCOMPARE(b->property("xActiveFavoriteFooterIconPx").toInt(), 14);
            QVERIFY(!b->icon().isNull());
            tips << b->toolTip();
            // click() works although the pop-up is never shown, and its signal is sent before the
            // call returns.
            b->click();
        }
        QCOMPARE(tips, (QStringList{"上一池", "下一池", "关闭"}));
        QCOMPARE(switched.size(), 2);
        QCOMPARE(switched.at(0).first().toInt(), -1);
        QCOMPARE(switched.at(1).first().toInt(), 1);
        QCOMPARE(closed.size(), 1);
        QLabel *title = popup.findChild<QLabel *>(QStringLiteral("activeFavoriteSideTitle"));
        QCOMPARE(title->text(), QStringLiteral("当前股票池"));
        popup.setPool(pool, QStringLiteral("短线"));
        // Two blanks part the label from the name. Before a pool is set, the label stands alone,
        // without them.
        QCOMPARE(title->text(), QStringLiteral("当前股票池  短线"));
        QVERIFY(popup.preferredWidth() >= 140);
    }
};
KELVANE_TEST(SidePopupTest)

class SideDockTagTest : public QObject
{
    Q_OBJECT
private slots:
    void nameAndHeight()
    {
        // A name is trimmed before it is kept, and one of blanks alone falls back to 当前池.
        ActiveFavoriteSideDockTag tag;
        QCOMPARE(tag.preferredWidth(), 30);
        tag.setPoolName(QStringLiteral("   "));
        QCOMPARE(tag.poolName(), QStringLiteral("当前池"));
        tag.setPoolName(QStringLiteral(" 短线 "));
        QCOMPARE(tag.poolName(), QStringLiteral("短线"));
        QCOMPARE(tag.preferredHeight(), 60);
        tag.setPoolName(QStringLiteral("一个很长很长的股票池名称"));
        // The height follows the name: 12 characters need more than the 60 of a two-character
        // name, and 14 need more again, so no upper limit applies at these lengths.
        QVERIFY(tag.preferredHeight() > 60);
        const int longer = tag.preferredHeight();
        tag.setPoolName(QStringLiteral("一个很长很长的股票池名称再长"));
        QVERIFY(tag.preferredHeight() > longer);
    }

    void onlyALeftPressEmits()
    {
        ActiveFavoriteSideDockTag tag;
        tag.resize(30, 80);
        QSignalSpy clicked(&tag, &ActiveFavoriteSideDockTag::clicked);
        // A full right click, press and release, must stay silent.
        sendMouse(&tag, QEvent::MouseButtonPress, QPoint(10, 10), Qt::RightButton, Qt::RightButton);
        sendMouse(&tag, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::RightButton, Qt::NoButton);
        QCOMPARE(clicked.size(), 0);
        sendMouse(&tag, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
        // Counted before any release is sent: the signal goes out on the press.
        QCOMPARE(clicked.size(), 1);
        // The main window decides: the tag does not toggle itself.
        QVERIFY(!tag.isExpanded());
    }

    void sameValuesDoNotRepaint()
    {
        // Counts the paint events that reach the tag. Returning false lets each one go on, so the
        // tag still paints as usual.
        struct Counter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++paints;
                return false;
            }
        } counter;
        ActiveFavoriteSideDockTag tag;
        tag.resize(30, 80);
        tag.setPoolName(QStringLiteral("短线"));
        tag.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tag));
        QApplication::processEvents();
        // Installed after the first paints are done, so that showing the window does not count.
        tag.installEventFilter(&counter);
        // Trimmed, this is the name already set, and false is the state the tag starts in. Neither
        // call changes anything, so neither may ask for a repaint.
        tag.setPoolName(QStringLiteral(" 短线"));
        tag.setExpanded(false);
        // A repaint is queued, not done at once; without this the count would be 0 even if one had
        // been asked for.
        QApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        tag.setExpanded(true);
        // Waits for the queued paint. The count of 1 also shows that the filter works, without
        // which the 0 above would prove nothing.
        QTRY_COMPARE(counter.paints, 1);
    }
};
KELVANE_TEST(SideDockTagTest)

#include "tst_sidepopup.moc"
