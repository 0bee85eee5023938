/*
 * Drives the pool panel with keys, clicks, drags, the wheel, menus and prompts, and checks what
 * reaches the pool files, the settings and the signals. A test writes its pool files and settings
 * first, then builds the panel over them, sends the input and mostly reads the file back from
 * disk, so that a change seen just in the table does not pass. Menus and text prompts are answered
 * by scripted objects, and their hooks can change the panel while one is open. Tests about
 * re-sorting pin the monotonic clock to place a quote after a click.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "clock.h"
#include "favoriteverticalpoollabel.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "pooltable.h"
#include "scriptedprompts.h"

#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QMenu>
#include <QSignalSpy>
#include <QWheelEvent>

#include <functional>

using namespace WatchlistTest;

namespace {

// Answers each menu with the entry of that text (none: closes it) and
// records the entries offered.
struct MenuScript
{
    // Compared with the whole text of an entry; separators are left out of the comparison. The
    // value stays set from one menu to the next until a test changes it.
    QString choose;
    // Cleared each time a menu opens, so it describes the last menu and not a history. A separator
    // is recorded as "-", which lets a test check the grouping too.
    QStringList offered;
    // Runs while the menu is open (a quote arriving under the mouse).
    std::function<void()> meanwhile;
    // The runner that was installed before this object. The destructor puts it back, so a script
    // ends with its scope.
    ChartMenus::MenuRunner previous;

    // The installed lambda captures this, so the object must stay where it is and outlive the
    // menus it answers. Keep it a local variable and do not copy it.
    MenuScript()
    {
        previous = ChartMenus::setMenuRunner([this](QMenu *menu, const QPoint &) -> QAction * {
            // Runs before an entry is picked: the menu has been built for one state of the panel,
            // and the chosen action is carried out in another.
            if (meanwhile)
                meanwhile();
            offered.clear();
            QAction *chosen = nullptr;
            // The loop does not stop at the match, because offered has to hold the complete menu.
            for (QAction *a : menu->actions()) {
                offered << (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->isSeparator() && a->text() == choose)
                    chosen = a;
            }
            return chosen;
        });
    }
    ~MenuScript() { ChartMenus::setMenuRunner(previous); }
};

// Sends one wheel event with dy as the vertical angle delta, where 120 is one notch of an ordinary
// mouse. sendEvent delivers it before returning, so the page can be checked on the next line.
void sendWheel(QWidget *w, int dy)
{
    const QPoint at(10, 10);
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

} // namespace

class PanelInputTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls this before each test function and again before each data row, so the reset is
    // not shared between the rows of one test.
    void init()
    {
        resetWatchlist();
    }

    // With 25 codes at 10 rows a page the pages are 0 to 2, and the last one holds 5 rows: hence
    // End expects page 2 and row 4. A currentRow of -1 means that no row is current.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("startPage");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<int>("activePool");
        QTest::addColumn<int>("codesLeft");
        // The stock that slides into the row is not the one the user chose.
        QTest::newRow("Delete removes the current stock") << int(Qt::Key_Delete) << 0 << 0 << -1 << 0 << 24;
        QTest::newRow("Home: first page, row 0") << int(Qt::Key_Home) << 2 << 0 << 0 << 0 << 25;
        QTest::newRow("End: last page, last row") << int(Qt::Key_End) << 0 << 2 << 4 << 0 << 25;
        QTest::newRow("Left on the first pool stays") << int(Qt::Key_Left) << 0 << 0 << 3 << 0 << 25;
        QTest::newRow("Right: next pool") << int(Qt::Key_Right) << 0 << 0 << 3 << 1 << 25;
        QTest::newRow("Page Up on page 0 stays") << int(Qt::Key_PageUp) << 0 << 0 << 3 << 0 << 25;
        // Another page does not show the current stock: no row is current.
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 2 << 1 << -1 << 0 << 25;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 0 << 1 << -1 << 0 << 25;
        QTest::newRow("Page Down on the last page changes nothing") << int(Qt::Key_PageDown) << 2 << 2 << 3 << 0 << 25;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, startPage);
        QFETCH(int, page);
        QFETCH(int, currentRow);
        QFETCH(int, activePool);
        QFETCH(int, codesLeft);
        writePool("qrfav_a", codeRange(25));
        writePool("qrfav_b", {"000001"});
        auto panel = shownPanel(10);
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        // The page is turned before a cell is made current, since turning it afterwards would
        // leave no row current. From startPage 2, row 3 is then the stock 600023.
        panel->pageBy(0, startPage);
        table->setFocus();
        table->setCurrentCell(3, 0);
        QTest::keyClick(table, Qt::Key(key));
        QCOMPARE(panel->poolRecords().at(0).page, page);
        QCOMPARE(panel->activeIndex(), activePool);
        // Once Right has made the other pool active, the row of the first table is not part of the
        // expectation, so the 3 in that data row goes unread.
        if (activePool == 0)
            QCOMPARE(table->currentRow(), currentRow);
        // Read with the limit argument 0, as elsewhere in these tests, and expected to give the
        // complete file: 25 codes, or 24 after Delete.
        QCOMPARE(loadPoolFile("qrfav_a", 0).size(), codesLeft);
    }

    void deleteRemovesEveryOccurrenceAndNeedsARow()
    {
        // A line is one digit followed by the six-digit code, so "1600000" loads as 600000. The
        // raw form is used to get the same code into the file twice.
        writeRaw("qrfav_a", "1600000\n0000001\n1600000\n");
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        table->setFocus();
        // The table has the focus but no current item, so the key arrives without a stock to act
        // on and the three lines must stay.
        table->setCurrentItem(nullptr);
        QTest::keyClick(table, Qt::Key_Delete); // no current row
        QCOMPARE(loadPoolFile("qrfav_a", 0).size(), 3);
        // Row 2 is the second 600000. Removing by code takes the one on row 0 with it and leaves
        // just 000001, in the file and in the table.
        table->setCurrentCell(2, 0);
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(loadPoolFile("qrfav_a", 0), QStringList{"000001"});
        QCOMPARE(columnTexts(table), QStringList{"000001"});
    }

    // 新增股票 adds to the pool active when the code was asked for: the box
    // runs an event loop, in which another pool may become active.
    void addGoesToThePoolAskedFor_data()
    {
        QTest::addColumn<bool>("switched");
        QTest::newRow("nothing meanwhile") << false;
        QTest::newRow("another pool active meanwhile") << true;
    }
    void addGoesToThePoolAskedFor()
    {
        QFETCH(bool, switched);
        writePool("qrfav_a", {"600000"});
        writePool("qrfav_b", {"600002"});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        // Pool 0 is the pool the user asks from. In both data rows 000001 has to end up there,
        // even if pool 1 is active by the time the text comes back.
        panel.markActivePool(0);
        struct TextPrompts : ScriptedPrompts
        {
            std::function<void()> meanwhile;
            bool getText(QWidget *parent, const QString &title, const QString &label, QString *text) override
            {
                // Called before the queued answer is returned, so promptAddStock resumes with the
                // other pool already active.
                if (meanwhile)
                    meanwhile();
                return ScriptedPrompts::getText(parent, title, label, text);
            }
        } prompts;
        if (switched)
            prompts.meanwhile = [&] { panel.markActivePool(1); };
        prompts.queueText(QStringLiteral("000001"));
        panel.promptAddStock();
        QCOMPARE(loadPoolFile("qrfav_a", 0), (QStringList{"600000", "000001"}));
        QCOMPARE(loadPoolFile("qrfav_b", 0), QStringList{"600002"});
    }

    // Delete acts in the column that has the focus, on the row it shows as
    // current: a row chosen in another column, whose selection went with
    // the focus, is not removed.
    void deleteActsWhereTheFocusIs_data()
    {
        QTest::addColumn<bool>("moveFocus");
        QTest::addColumn<QStringList>("leftA");
        QTest::newRow("focus stays: the chosen stock goes") << false << QStringList{"600000"};
        QTest::newRow("focus moved to the next column: nothing goes") << true
                                                                      << QStringList{"600000", "600001"};
    }
    void deleteActsWhereTheFocusIs()
    {
        QFETCH(bool, moveFocus);
        QFETCH(QStringList, leftA);
        writePool("qrfav_a", {"600000", "600001"});
        writePool("qrfav_b", {"600002"});
        auto panel = shownPanel(5);
        QVERIFY(panel);
        FavoritePoolTableWidget *a = tableOf(*panel, 0);
        FavoritePoolTableWidget *b = tableOf(*panel, 1);
        a->setFocus();
        a->setCurrentCell(1, 0);
        QWidget *target = a;
        if (moveFocus) {
            b->setFocus();
            // Lets work queued by the focus change run before the current row of the left column
            // is read.
            QApplication::processEvents();
            QCOMPARE(a->currentRow(), -1);
            target = b;
        }
        // In the moved case the key goes to the second table, where no row was chosen. Its file
        // must stay whole too, which is why both pools are checked below.
        QTest::keyClick(target, Qt::Key_Delete);
        QCOMPARE(loadPoolFile("qrfav_a", 0), leftA);
        QCOMPARE(loadPoolFile("qrfav_b", 0), QStringList{"600002"});
    }

    // With 自动涨幅排序 on, a quote re-sorts the rows in the middle of a
    // gesture: a drag, a menu and a key still act on the stock the user
    // chose, and a stock sorted off the page leaves no row current.
    void gesturesSurviveAResort_data()
    {
        // The expected lists are in file order. The automatic sort changes what is shown and does
        // not write its order back, so 600003 stays last in the file unless a gesture moves
        // another stock behind it.
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QStringList>("poolA");
        QTest::addColumn<QStringList>("poolB");
        const QStringList b{"000001"};
        QTest::newRow("drag onto another pool")
            << "drag" << QStringList{"600000", "600002", "600003"} << QStringList{"000001", "600001"};
        QTest::newRow("menu 顶置") << "top" << QStringList{"600002", "600000", "600001", "600003"} << b;
        QTest::newRow("menu 放到最后") << "bottom" << QStringList{"600000", "600001", "600003", "600002"} << b;
        QTest::newRow("menu 删除股票") << "delete" << QStringList{"600000", "600001", "600003"} << b;
        QTest::newRow("sorted off the page, Delete")
            << "key" << QStringList{"600000", "600001", "600002", "600003"} << b;
    }
    void gesturesSurviveAResort()
    {
        QFETCH(QString, gesture);
        QFETCH(QStringList, poolA);
        QFETCH(QStringList, poolB);
        // No quotes are given here, so the rows start in file order; the check on the first row
        // below makes sure of that before a gesture begins.
        setStocks({{"600000", "A"}, {"600001", "B"}, {"600002", "C"}, {"600003", "D"}, {"000001", "E"}});
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
        writePool("qrfav_a", codeRange(4));
        writePool("qrfav_b", {"000001"});
        // Two rows a page make the key case work: 600001 starts on page 0, and the two lifted
        // stocks then push it to page 1. With 10 rows the four stocks stay on one page in the
        // other cases.
        auto panel = shownPanel(gesture == "key" ? 2 : 10);
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        QCOMPARE(columnTexts(table).first(), QStringLiteral("600000"));
        // A quote lifts 600003 to the top (and with it 600002 in the key
        // case), a second after the user's last click.
        const auto quoteArrives = [&] {
            liftQuotes(gesture == "key");
            // The clock is moved before the quotes are filled in, so the fill already sees the
            // later time.
            Clock::pinMonotonic(m0 + 1000);
            panel->fillPoolQuotes(0);
        };
        // Pinned before the gesture, so the click falls at m0 and the quote at m0 + 1000 however
        // slowly the test runs.
        Clock::pinMonotonic(m0);
        if (gesture == "drag") {
            FavoritePoolTableWidget *other = tableOf(*panel, 1);
            const QPoint at(5, other->viewport()->height() - 3);
            // The last argument leaves the button down, so the quote arrives in the middle of the
            // drag. The release follows by hand below.
            dragRow(table, 1, other->viewport(), at, false); // 600001, held over pool b
            quoteArrives();
            // Row 1, where the drag began, now shows 600000. A drop that went by the row number
            // would move that stock instead of 600001.
            QCOMPARE(poolCodeAt(table, 1), QStringLiteral("600000"));
            QWidget *vp = table->viewport();
            // Qt keeps sending the mouse to the widget that was pressed, so the release goes to
            // the source viewport. The drop point over pool b is therefore converted through
            // global coordinates into the source's own.
            sendMouse(vp, QEvent::MouseButtonRelease, vp->mapFromGlobal(other->viewport()->mapToGlobal(at)),
                      Qt::LeftButton, Qt::NoButton);
        } else if (gesture == "key") {
            table->setFocus();
            table->setCurrentCell(1, 0); // 600001
            quoteArrives();              // page 0: 600003, 600002
            QCOMPARE(table->currentRow(), -1);
            QTest::keyClick(table, Qt::Key_Delete);
        } else {
            MenuScript menus;
            menus.choose = gesture == "top" ? QStringLiteral("顶置")
                           : gesture == "bottom" ? QStringLiteral("放到最后")
                                                 : QStringLiteral("删除股票");
            // After the quote the order is 600003, 600000, 600001, 600002, so row 2 has become
            // 600001. The menu was opened on 600002 and must still act on that stock.
            menus.meanwhile = quoteArrives;
            panel->showRowMenu(0, 2, QPoint()); // 600002
        }
        QCOMPARE(loadPoolFile("qrfav_a", 0), poolA);
        QCOMPARE(loadPoolFile("qrfav_b", 0), poolB);
    }

    // Checks one notch in each direction. Page 0 is the lower bound, so the first notch changes
    // nothing; the second shows page 1, which begins with the eleventh code, 600010.
    void wheelTurnsPages()
    {
        writePool("qrfav_a", codeRange(25));
        auto panel = shownPanel(10);
        QVERIFY(panel);
        QWidget *viewport = tableOf(*panel, 0)->viewport();
        sendWheel(viewport, 120); // away from the user on page 0
        QCOMPARE(panel->poolRecords().at(0).page, 0);
        sendWheel(viewport, -120); // towards the user
        QCOMPARE(panel->poolRecords().at(0).page, 1);
        QCOMPARE(columnTexts(tableOf(*panel, 0)).first(), QStringLiteral("600010"));
    }

    void headerClicks()
    {
        setStocks({{"600000", "a", 1.0f, 1, 1, {}}, {"600001", "b", 3.0f, 1, 1, {}}});
        writePool("qrfav_a", codeRange(2));
        // Set before the panel exists, so its first display is already sorted: 3.0 puts 600001
        // above 600000 with 1.0.
        tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        QHeaderView *header = table->horizontalHeader();
        QCOMPARE(columnTexts(table), (QStringList{"600001", "600000"}));
        // 代码 turns the automatic sort off and shows the file's order.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, 10));
        QCOMPARE(tradeSettings->value("MainWindow/FavoritePoolAutoSortByPct").toBool(), false);
        QCOMPARE(columnTexts(table), (QStringList{"600000", "600001"}));
        // 涨幅 sorts once and leaves the setting alone.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(3) + 5, 10));
        // The order is the same as at the start but comes from a single sort, as the setting is
        // still false on the next line.
        QCOMPARE(columnTexts(table), (QStringList{"600001", "600000"}));
        QCOMPARE(tradeSettings->value("MainWindow/FavoritePoolAutoSortByPct").toBool(), false);
    }

    // Every sort keeps the current row on its stock, the 涨幅 header's as
    // the automatic one: Delete then removes the stock the user sees, and a
    // stock sorted off the page leaves no row current, so Delete removes
    // nothing.
    void sortThenDeleteActsOnTheShownStock_data() { addSortThenDeleteRows(10); }
    // Runs the same sequence for both ways of sorting. The page size decides the outcome: 600000
    // sorts last of four, so a page of four or more rows shows it on row 3, and a smaller page
    // does not show it at all.
    void sortThenDeleteActsOnTheShownStock()
    {
        QFETCH(QString, sort);
        QFETCH(int, rows);
        QFETCH(int, currentRow);
        QFETCH(QStringList, file);
        setSortStocks();
        writePool("qrfav_a", codeRange(4));
        auto panel = shownPanel(rows);
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        // Created before the cell is made current, so that the first activation is counted. The
        // size must still be 1 at the end: neither the sort nor Delete may announce another stock.
        QSignalSpy activated(panel.get(), &GlobalFavoritePanel::stockActivated);
        table->setFocus();
        table->setCurrentCell(0, 0); // the user clicks 600000; the chart shows it
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.last().first().toString(), QStringLiteral("600000"));
        if (sort == "header") {
            clickPctHeader(table);
        } else {
            tradeSettings->setValue("MainWindow/FavoritePoolAutoSortByPct", true);
            Clock::pinMonotonic(m0 + 1000);
            panel->fillPoolQuotes(0);
        }
        QCOMPARE(panel->poolRecords().at(0).codes, (QStringList{"600003", "600001", "600002", "600000"}));
        // Row and code are noted before the key is sent, because Delete changes the rows and the
        // current row with them.
        const int rowAfterSort = table->currentRow();
        const QString codeAfterSort = poolCodeAt(table, rowAfterSort);
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(loadPoolFile("qrfav_a", 0), file);
        QCOMPARE(rowAfterSort, currentRow);
        // Without a current row there is no code to compare; the file is then the proof that
        // Delete removed nothing.
        if (currentRow >= 0)
            QCOMPARE(codeAfterSort, QStringLiteral("600000"));
        QCOMPARE(activated.size(), 1); // still 600000 on the chart
    }

    // Picks the same entry twice, so the setting must go on and then off again. An empty pool is
    // enough, as the entry does not depend on a row.
    void headerMenuTogglesTheAutomaticSort()
    {
        writePool("qrfav_a", {});
        auto panel = shownPanel();
        QVERIFY(panel);
        MenuScript menus;
        menus.choose = QStringLiteral("自动涨幅排序");
        panel->showHeaderMenu(0, QPoint());
        QCOMPARE(menus.offered, QStringList{"自动涨幅排序"});
        QCOMPARE(tradeSettings->value("MainWindow/FavoritePoolAutoSortByPct").toBool(), true);
        panel->showHeaderMenu(0, QPoint());
        QCOMPARE(tradeSettings->value("MainWindow/FavoritePoolAutoSortByPct").toBool(), false);
    }

    void contextMenus()
    {
        writePool("qrfav_a", codeRange(3));
        writePool("qrfav_b", {});
        auto panel = shownPanel();
        QVERIFY(panel);
        MenuScript menus;
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        // Over a row: the row menu; 顶置 moves the row's stock first.
        menus.choose = QStringLiteral("顶置");
        const QPoint onRow = rowCentre(table, 2);
        // The event goes to the viewport itself, so the test covers the way from a right click to
        // the row menu, which a direct call of showRowMenu would pass by.
        QContextMenuEvent overRow(QContextMenuEvent::Mouse, onRow, table->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(table->viewport(), &overRow);
        QCOMPARE(menus.offered,
                 (QStringList{"新增股票", "删除股票", "-", "顶置", "放到最后", "-", "导入", "导出"}));
        QCOMPARE(loadPoolFile("qrfav_a", 0), (QStringList{"600002", "600000", "600001"}));
        // Over the title strip of the other pool: its pool menu, and it is active.
        QWidget *label = panel->poolRecords().at(1).label;
        QContextMenuEvent overLabel(QContextMenuEvent::Mouse, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(label, &overLabel);
        // The script still asks for 顶置, which this menu does not offer, so it closes without an
        // action. The list shows the second menu alone because offered is cleared on opening.
        QCOMPARE(menus.offered, (QStringList{"导入", "导出"}));
        QCOMPARE(panel->activeIndex(), 1);
    }

    void addingACode_data()
    {
        QTest::addColumn<int>("pool");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("kind");
        // The blanks around the code are part of the case: it must be stored as 000001.
        QTest::newRow("new") << 1 << " 000001 " << true << "" << 0;
        // With a limit of 2 the third code, 600002, is in the file but not among the loaded rows.
        // The duplicate has to be found in the file, or it would be written twice.
        QTest::newRow("there beyond the limit") << 0 << "600002" << false << "股票已存在" << int(Prompts::Information);
        QTest::newRow("the file cannot hold it") << 1 << "12345" << false << "无效的股票代码：12345"
                                                 << int(Prompts::Warning);
        QTest::newRow("Beijing code") << 1 << "830799" << false << "无效的股票代码：830799" << int(Prompts::Warning);
    }
    void addingACode()
    {
        QFETCH(int, pool);
        QFETCH(QString, code);
        QFETCH(bool, added);
        QFETCH(QString, message);
        QFETCH(int, kind);
        ScriptedPrompts prompts;
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 2);
        writePool("qrfav_a", {"600000", "600001", "600002"});
        writePool("qrfav_b", {"600000"});
        auto panel = shownPanel();
        QVERIFY(panel);
        const QString block = panel->poolRecords().at(pool).blockName;
        const QByteArray before = readRaw(block);
        // Makes the other pool active first (1 - pool swaps 0 and 1), so that a switch by
        // addCodeToPool, or its absence, can be seen.
        panel->markActivePool(1 - pool);
        QCOMPARE(panel->addCodeToPool(pool, code), added);
        // Refused codes leave the active pool alone; the others make it active.
        QCOMPARE(panel->activeIndex(), kind == int(Prompts::Warning) ? 1 - pool : pool);
        if (added) {
            QCOMPARE(loadPoolFile(block, 0), (QStringList{"600000", "000001"}));
            QCOMPARE(columnTexts(tableOf(*panel, pool)), (QStringList{"600000", "000001"}));
            QVERIFY(prompts.calls().isEmpty());
            return;
        }
        // Compares raw bytes, so a change that loads to the same codes would be noticed as well.
        QCOMPARE(readRaw(block), before);
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().text, message);
        QCOMPARE(int(prompts.calls().first().messageKind), kind);
    }

    // A pool file that is there but cannot be read (a socket here: opening it
    // fails, a rename still replaces it) is no empty pool: an edit that would
    // write it back is refused with the reason, and the file stays.
    void unreadablePoolIsNotWrittenOver_data()
    {
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<int>("action");
        QTest::newRow("add") << true << 0;
        QTest::newRow("move a stock in") << true << 1;
        QTest::newRow("control: add to a readable pool") << false << 0;
        QTest::newRow("control: move into a readable pool") << false << 1;
    }
    // The file becomes unreadable after the panel has loaded it. The panel may still show 600001,
    // so the refusal has to come from reading the file at the time of the edit.
    void unreadablePoolIsNotWrittenOver()
    {
        QFETCH(bool, unreadable);
        QFETCH(int, action);
        ScriptedPrompts prompts;
        writePool("qrfav_a", {"600000"});
        writePool("qrfav_b", {"600001"});
        auto panel = shownPanel();
        QVERIFY(panel);
        QLocalServer socket;
        if (unreadable) {
            // The path has to be free before the server can listen on it. On Unix the server then
            // creates a socket there, which exists but cannot be opened as a file.
            QVERIFY(QFile::remove(poolFilePath("qrfav_b")));
            QVERIFY(socket.listen(poolFilePath("qrfav_b")));
        }
        const bool done = action == 0 ? panel->addCodeToPool(1, "000001") : panel->moveStockToPool(0, 0, 1, 0);
        QCOMPARE(done, !unreadable);
        if (unreadable) {
            // A write through a temporary file and a rename would have left a regular file here,
            // so this shows that the socket is still in place.
            QVERIFY(!QFileInfo(poolFilePath("qrfav_b")).isFile());
            // A refused move must not take the stock out of its old pool, or it would be in
            // neither.
            QCOMPARE(loadPoolFile("qrfav_a", 0), QStringList{"600000"});
            const QString shown = prompts.calls(ScriptedPrompts::MessageCall).last().text;
            QVERIFY2(shown.contains(QStringLiteral("无法读取文件")), qPrintable(shown));
            return;
        }
        // An added code goes to the end, while the move targets row 0 and so puts 600000 in front
        // of 600001.
        QCOMPARE(loadPoolFile("qrfav_b", 0),
                 action == 0 ? (QStringList{"600001", "000001"}) : (QStringList{"600000", "600001"}));
    }

    // The pool holds as many codes as the limit of 2 allows, so a third is refused with a warning
    // that names the limit, and the file keeps its bytes.
    void addingToAFullPool()
    {
        ScriptedPrompts prompts;
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 2);
        writePool("qrfav_a", {"600000", "600001"});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        const QByteArray before = readRaw("qrfav_a");
        QVERIFY(!panel.addCodeToActivePool("000001"));
        QCOMPARE(readRaw("qrfav_a"), before);
        QCOMPARE(prompts.calls().first().text, QStringLiteral("当前股票池最多只允许加载 2 只股票，超出的股票已丢弃。"));
        QCOMPARE(prompts.calls().first().messageKind, Prompts::Warning);
    }

    // Takes the whole path from the input box to the file; the typed blanks must be gone from the
    // stored code.
    void addingThroughThePrompt()
    {
        ScriptedPrompts prompts;
        writePool("qrfav_a", {});
        GlobalFavoritePanel panel;
        panel.ensureLoaded();
        prompts.queueText("  600000 ");
        panel.promptAddStock();
        QCOMPARE(prompts.calls().first().title, QStringLiteral("添加股票"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("股票代码："));
        QCOMPARE(loadPoolFile("qrfav_a", 0), QStringList{"600000"});
    }

    // Three of the five codes are loaded. Dragging the first to the end rewrites those three in
    // their new order, and 600003 and 600004, which the page never showed, must follow them
    // unchanged.
    void pageOrderWriteBackKeepsCodesBeyondTheLimit()
    {
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 3);
        writePool("qrfav_a", codeRange(5));
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        // The drop point is 3 pixels above the bottom edge of the viewport, below the last row, so
        // the stock goes to the end.
        dragRow(table, 0, table->viewport(), QPoint(5, table->viewport()->height() - 3));
        QCOMPARE(columnTexts(table), (QStringList{"600001", "600002", "600000"}));
        QCOMPARE(loadPoolFile("qrfav_a", 0), (QStringList{"600001", "600002", "600000", "600003", "600004"}));
    }

    void ctrlPressAsksForAReplay()
    {
        setStocks({{"600001", QStringLiteral("包钢股份"), 0, 0, 0, {}}});
        writePool("qrfav_a", codeRange(3));
        auto panel = shownPanel();
        QVERIFY(panel);
        QSignalSpy replay(panel.get(), &GlobalFavoritePanel::replayRequested);
        QSignalSpy activated(panel.get(), &GlobalFavoritePanel::stockActivated);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(table, 1));
        QCOMPARE(replay.count(), 1);
        // Both signals carry code and name; the activation has a third argument, which is an empty
        // string here.
        QCOMPARE(replay.first(), (QVariantList{"600001", "包钢股份"}));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first(), (QVariantList{"600001", "包钢股份", QString()}));
        // Without Ctrl only the activation.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(table, 2));
        QCOMPARE(replay.count(), 1);
        QCOMPARE(activated.count(), 2);
        // 600002 is not among the known stocks, so its name is empty but the activation is still
        // sent.
        QCOMPARE(activated.last().at(1).toString(), QString());
    }

    void stockDragPayload()
    {
        setStocks({{"600000", QStringLiteral("浦发银行"), 0, 0, 0, {}}});
        writeRaw("qrfav_a", "1600000\n12345\n1600519\n");
        // The blanks around the date must not appear in the payload.
        currentDataDate = QStringLiteral(" 2024-03-01 ");
        auto panel = shownPanel<RecordingPanel>();
        QVERIFY(panel);
        FavoritePoolTableWidget *table = tableOf(*panel, 0);
        panel->startStockDrag(table, 0);
        panel->startStockDrag(table, 1); // five characters: no drag
        panel->startStockDrag(table, 2); // unknown: no name
        // This is a global, so it is cleared before the comparisons, which leave the function when
        // they fail.
        currentDataDate.clear();
        // Three calls give two payloads, because the five-character code starts no drag.
        // QJsonObject keeps its keys sorted, which fixes the order of code, date and name in the
        // expected text.
        QCOMPARE(panel->payloads.size(), 2);
        QCOMPARE(panel->payloads.at(0),
                 QStringLiteral(R"({"code":"600000","date":"2024-03-01","name":"浦发银行"})").toUtf8());
        QCOMPARE(panel->payloads.at(1), QByteArray(R"({"code":"600519","date":"2024-03-01"})"));
    }

    void leavingAColumnClearsItsSelection()
    {
        writePool("qrfav_a", codeRange(3));
        writePool("qrfav_b", codeRange(3));
        auto panel = shownPanel();
        QVERIFY(panel);
        FavoritePoolTableWidget *first = tableOf(*panel, 0);
        FavoritePoolTableWidget *second = tableOf(*panel, 1);
        QTest::mouseClick(first->viewport(), Qt::LeftButton, {}, rowCentre(first, 1));
        QCOMPARE(first->currentRow(), 1);
        QTest::mouseClick(second->viewport(), Qt::LeftButton, {}, rowCentre(second, 0));
        QCOMPARE(panel->activeIndex(), 1);
        // Retried for a while, since the selection may be cleared through the event loop and not
        // at the click itself.
        QTRY_COMPARE(first->currentRow(), -1);
        // Checked again after the clearing: the first column losing its current row must not make
        // its pool active once more.
        QCOMPARE(panel->activeIndex(), 1);
        QCOMPARE(second->currentRow(), 0);
    }
};
// The moc output is included below because the class with Q_OBJECT is defined in a source file and
// has no header.
KELVANE_TEST(PanelInputTest)

#include "tst_panelinput.moc"
