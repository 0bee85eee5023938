/*
 * Drives a LimitUpPage through its boxes, header clicks and key presses, then checks the limit-up
 * and strength boards, the lists behind them and the signals sent. Much of the state is global:
 * row lists, strength list, bounds, sort and filter flags. The page loads its range bounds from
 * the settings when constructed, so a test with its own bounds builds the strength list before
 * making the page, or sets the bounds afterwards. Boards and lists can differ until a refresh, and
 * several tests use that gap. Spies on telltdx tell a stock the user picked from one that merely
 * slid under the cursor.
 */
#include "testmain.h"

#include "limitupmodel.h"
#include "limituppage.h"
#include "limituprow.h"
#include "marketfixture.h"
#include "marketlists.h"
#include "marketstate.h"
#include "markettables.h"
#include "realpricemodel.h"
#include "shortcuthelpdialog.h"
#include "smoothradiobutton.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>

#include <memory>

using namespace MarketFixture;

namespace {

// Fills the code, a name made from it, the change and the board text; the other fields keep what
// LimitupRow gives them by default. Tests tell such rows apart by code and change.
LimitupRow row(const QString &code, float inc)
{
    LimitupRow r;
    r.code = code;
    r.name = QStringLiteral("股") + code;
    r.inc = inc;
    r.boards = QStringLiteral("首板");
    return r;
}

} // namespace

// Qt Test calls init() before every test function and, where a function has a _data twin, before
// each of its rows, so a case does not start with lists left by the one before.
class LimitUpPageTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Removing the group name drops every key below it, incrange and incout alike. A page
        // built without further setup then takes 0 as upper bound and 3 as move-out bound.
        tradeSettings->remove(QStringLiteral("ScanKline"));
        sortAscending = userSorted = false;
        lastSortColumn = 0;
        dayLimitupRows.clear();
        limitupWeekRows.clear();
        {
            // The inner block frees the mutex as soon as the list is empty, so it is not held
            // while the strength list is cleared.
            QMutexLocker lock(&todayLimitupMutex);
            todayLimitupRows.clear();
        }
        clearStrengthList();
        // 2 lets stocks of all boards through; it is the value the 全部 radio sets, while 0 and 1
        // would hide part of the test stocks.
        marketBoardFilter = 2;
    }

    void construction()
    {
        // Both flags start as the opposite of what the page should set. The later check on them
        // can pass only if construction itself writes the flags to match the boxes.
        energyFilterOn = true;
        firstBoardFilterOn = false;
        LimitUpPage page;
        QVERIFY(page.yesterdayRadio->isChecked());
        QVERIFY(!page.todayRadio->isChecked() && !page.weekRadio->isChecked());
        QVERIFY(page.firstBoardBox->isChecked());
        QVERIFY(!page.energyBox->isChecked() && !page.strongBox->isChecked());
        QVERIFY(firstBoardFilterOn && !energyFilterOn);
        QCOMPARE(limitupBoardMode, 0);
        QCOMPARE(page.limitupView->objectName(), QStringLiteral("marketLimitupBoardView"));
        QCOMPARE(page.strengthView->objectName(), QStringLiteral("marketStrengthBoardView"));
        QVERIFY(!page.currentStrengthStock());
    }

    // The range settings: lower first in the text, upper in the first box.
    void rangeSettings()
    {
        tradeSettings->setValue(QStringLiteral("ScanKline/incrange"), QStringLiteral("5,10"));
        {
            LimitUpPage page;
            QCOMPARE(page.upperSpin->value(), 10.0);
            QCOMPARE(page.lowerSpin->value(), 5.0);
            QCOMPARE(page.moveOutSpin->value(), 3.0); // incout missing
            QCOMPARE(strengthMoveOutBound.load(), 3.f);
            page.upperSpin->setValue(9.5);
            // Moving one box rewrites the whole pair: the lower part stays 5 and the upper becomes
            // 9.5. The shared bound changes in the same step, so the next rebuild already uses it.
            QCOMPARE(tradeSettings->value(QStringLiteral("ScanKline/incrange")).toString(), QStringLiteral("5,9.5"));
            QCOMPARE(strengthUpperBound.load(), 9.5f);
            page.moveOutSpin->setValue(2.5);
            QCOMPARE(tradeSettings->value(QStringLiteral("ScanKline/incout")).toString(), QStringLiteral("2.5"));
        }
        // Out of the boxes' range: shown clamped, used as stored.
        tradeSettings->setValue(QStringLiteral("ScanKline/incrange"), QStringLiteral("-30,40"));
        {
            LimitUpPage page;
            // The boxes stop at -21 and 21 while the shared bounds take -30 and 40 from the text.
            // Showing the clamped values must not feed back, or construction alone would narrow
            // the band to -21 and 21.
            QCOMPARE(page.lowerSpin->value(), -21.0);
            QCOMPARE(page.upperSpin->value(), 21.0);
            QCOMPARE(strengthLowerBound.load(), -30.f);
            QCOMPARE(strengthUpperBound.load(), 40.f);
        }
        // Missing or damaged: bounds 0, and the list stays empty.
        for (const QString &stored : {QString(), QStringLiteral("abc,"), QStringLiteral("7")}) {
            // The null string stands for a missing key. It has to be told apart with isNull(), as
            // an empty value written to the settings would be a different case from no key at all.
            if (stored.isNull())
                tradeSettings->remove(QStringLiteral("ScanKline/incrange"));
            else
                tradeSettings->setValue(QStringLiteral("ScanKline/incrange"), stored);
            // Two of the five changes are exactly 0. With an upper bound of 0, a rebuild that
            // treated 0 to 0 as a real band would list those two, so they make the empty result
            // meaningful.
            installFive({0.f, 1.f, 5.f, -1.f, 0.f});
            LimitUpPage page;
            QCOMPARE(strengthUpperBound.load(), 0.f);
            rebuildStrengthList();
            QVERIFY2(strengthCodes().isEmpty(), qPrintable(stored));
        }
    }

    // Space sinks and unpins, Home and keypad Enter pin to the front, Delete
    // removes; after each key the row number stays current and its stock is
    // sent again.
    void strengthKeys()
    {
        installFive();
        strengthLowerBound = 4.5f;
        strengthUpperBound = 9.5f;
        // The list is built before the page exists, because the constructor loads the bounds again
        // from the settings, which are missing here. A rebuild after that point would work with an
        // upper bound of 0 and leave nothing to press keys on.
        rebuildStrengthList();
        LimitUpPage page;
        page.refreshStrengthBoard();
        QSignalSpy sent(&page, &LimitUpPage::telltdx);
        QSignalSpy asked(&page, &LimitUpPage::getconcept_industry);

        // No row made current yet: a key changes nothing.
        pressKey(page.strengthView, Qt::Key_Delete);
        QCOMPARE(strengthCodes().size(), 5);

        page.strengthView->setCurrentIndex(page.strengthModel->index(1, 0));
        // Making a row current in the view counts as a pick, so both signals carry the code.
        // takeLast() also takes the entry out of the spy.
        QCOMPARE(sent.takeLast().first().toString(), QStringLiteral("600002"));
        QCOMPARE(asked.takeLast().first().toString(), QStringLiteral("600002"));
        {
            // The mark is set under the list's mutex, as the strength list is shared with the
            // scanner. It gives the first Space step something to undo: without it an unpinning
            // that did nothing would pass.
            QMutexLocker lock(&strengthListMutex);
            loaded("600002")->monitorMark = true;
        }

        // Each step starts from the list the step before left, with the cursor on row 1. Space
        // sends 600002 to the end; row 1 is then 600003, which Home moves to the front; row 1 is
        // then 600001, which Enter moves to the front; row 1 is 600003 again, and Delete takes it
        // out.
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            QStringList list;
            const char *pinned;
        } steps[] = {
            {Qt::Key_Space, Qt::NoModifier, {"600001", "600003", "600004", "600005", "600002"}, nullptr},
            {Qt::Key_Home, Qt::NoModifier, {"600003", "600001", "600004", "600005", "600002"}, "600003"},
            {Qt::Key_Enter, Qt::KeypadModifier, {"600001", "600003", "600004", "600005", "600002"}, "600001"},
            {Qt::Key_Delete, Qt::NoModifier, {"600001", "600004", "600005", "600002"}, nullptr},
        };
        for (const auto &step : steps) {
            page.strengthView->setCurrentIndex(page.strengthModel->index(1, 0));
            // The code is read before the key is pressed, since afterwards row 1 holds another
            // stock. The tooltip of column 1 carries the code.
            const QString selected = page.strengthModel->index(1, 1).data(Qt::ToolTipRole).toString();
            // Placing the cursor may itself send a stock, so the spy is emptied just before the
            // key; what it holds afterwards comes from the key alone.
            sent.clear();
            pressKey(page.strengthView, step.key, step.modifiers);
            QCOMPARE(strengthCodes(), step.list);
            // The stock that slid under the cursor is shown, not picked.
            QVERIFY(sent.isEmpty());
            QCOMPARE(codeAtViewRow(page.strengthModel, page.strengthView->currentIndex()), step.list.at(1));
            // A null pinned compares unequal to the code, so those steps demand an unset mark. In
            // the Delete step this means that 600003, pinned by Home, loses its mark when it
            // leaves the list.
            QCOMPARE(loaded(selected)->monitorMark, step.pinned == selected);
            QCOMPARE(column(page.strengthModel, 1).size(), step.list.size());
        }
        QVERIFY(!loaded("600002")->monitorMark);
    }

    // A key acts on the row highlighted now: a refresh, and the rebuild of
    // 更新, keep the clicked stock highlighted wherever it moved, or none
    // once it left.
    void strengthKeysFollowTheShownStock_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("shown"); // the highlighted stock before the key
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("pinned");
        // The drop of 600001 moves 600002 from row 1 to row 0. A key acting on the old row number
        // would delete 600003 instead.
        QTest::newRow("row above dropped, Delete")
            << "above" << int(Qt::Key_Delete) << "600002" << QStringList{"600003", "600004", "600005"} << "";
        QTest::newRow("row above dropped, Home") << "above" << int(Qt::Key_Home) << "600002"
                                                 << QStringList{"600002", "600003", "600004", "600005"} << "600002";
        // With the clicked stock gone no row is current, so Delete has nothing to act on and the
        // four remaining stocks stay.
        QTest::newRow("clicked stock dropped, Delete")
            << "gone" << int(Qt::Key_Delete) << "" << QStringList{"600001", "600003", "600004", "600005"} << "";
        // 更新 sorts by falling change, which moves 600002 away from row 1; Space must still find it
        // and send it to the end, behind 600001.
        QTest::newRow("after 更新, Space") << "update" << int(Qt::Key_Space) << "600002"
                                         << QStringList{"600005", "600004", "600003", "600001", "600002"} << "";
    }
    void strengthKeysFollowTheShownStock()
    {
        QFETCH(QString, scene);
        QFETCH(int, key);
        QFETCH(QString, shown);
        QFETCH(QStringList, list);
        QFETCH(QString, pinned);
        installFive();
        LimitUpPage page;
        // The bounds are set after construction because the page overwrites them from the
        // settings. The rebuild below needs them to let all five stocks in.
        strengthLowerBound = 4.5f;
        strengthUpperBound = 9.5f;
        strengthMoveOutBound = 3.f;
        sortAscending = false;
        rebuildStrengthList();
        page.refreshStrengthBoard();
        page.strengthView->setCurrentIndex(page.strengthModel->index(1, 0)); // 600002
        if (scene == "update") {
            page.updateButton->click();
        } else {
            // A change of 1 lies under the move-out bound of 3, so the scanner's pass takes the
            // stock off the list. The refresh afterwards is what carries this to the board and its
            // cursor.
            loaded(scene == "above" ? "600001" : "600002")->inc = 1.f;
            scannerShare(570);
            page.refreshStrengthBoard();
        }
        const QModelIndex current = page.strengthView->currentIndex();
        // No current row gives a null string, which compares equal to the empty text that stands
        // for "none" in the data rows.
        QCOMPARE(current.isValid() ? page.strengthModel->index(current.row(), 1).data(Qt::ToolTipRole).toString()
                                   : QString(),
                 shown);
        pressKey(page.strengthView, Qt::Key(key));
        QCOMPARE(strengthCodes(), list);
        // With an empty pinned no code matches, so the loop then checks that no stock in the list
        // is marked.
        for (const QString &code : list)
            QCOMPARE(loaded(code)->monitorMark, code == pinned);
    }

    // The board is refilled every few seconds while the scanner drops stocks
    // every second: a key acts from the stock the user sees highlighted,
    // and the cursor lands where the user's picture puts it, not on a row
    // number of the fresh list.
    void strengthKeysAfterTheScannerDropsOne_data()
    {
        QTest::addColumn<bool>("drop");      // 600001 leaves the band before the key
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("current"); // highlighted after the keys
        QTest::addColumn<QStringList>("sent"); // codes sent by the first press
        const QStringList none;
        QTest::newRow("dropped above, Down")
            << true << int(Qt::Key_Down) << 1 << QStringList{"600002", "600003", "600004", "600005"} << "600004"
            << QStringList{"600004"};
        // The board still shows 600001 to 600005 with 600003 current. The first Space sinks 600003
        // and the cursor goes to 600004, its neighbour on screen; the second sinks 600004, giving
        // 600002, 600005, 600003, 600004 with 600005 current.
        QTest::newRow("dropped above, Space twice")
            << true << int(Qt::Key_Space) << 2 << QStringList{"600002", "600005", "600003", "600004"} << "600005"
            << none;
        // Same path as with Space: 600003 goes first, then 600004, and the cursor ends on 600005.
        // By row number in the fresh list the first key would have hit 600004, now at row 2.
        QTest::newRow("dropped above, Delete twice")
            << true << int(Qt::Key_Delete) << 2 << QStringList{"600002", "600005"} << "600005"
            << none;
        QTest::newRow("list unchanged, Down")
            << false << int(Qt::Key_Down) << 1 << QStringList{"600001", "600002", "600003", "600004", "600005"}
            << "600004" << QStringList{"600004"};
        QTest::newRow("list unchanged, Space twice")
            << false << int(Qt::Key_Space) << 2 << QStringList{"600001", "600002", "600005", "600003", "600004"}
            << "600005" << none;
    }
    void strengthKeysAfterTheScannerDropsOne()
    {
        QFETCH(bool, drop);
        QFETCH(int, key);
        QFETCH(int, presses);
        QFETCH(QStringList, list);
        QFETCH(QString, current);
        QFETCH(QStringList, sent);
        installFive();
        LimitUpPage page; // reads the bounds from the settings
        strengthLowerBound = 4.5f;
        strengthUpperBound = 9.5f;
        strengthMoveOutBound = 3.f;
        rebuildStrengthList();
        page.refreshStrengthBoard();
        page.strengthView->setCurrentIndex(page.strengthModel->index(2, 0)); // 600003
        // No refresh follows the scanner's pass, on purpose: the view keeps the old five rows
        // while the list has four, which is the state a key meets between two refills.
        if (drop) {
            loaded("600001")->inc = 1.f;
            scannerShare(5);
        }
        QSignalSpy told(&page, &LimitUpPage::telltdx);
        for (int i = 0; i < presses; ++i) {
            pressKey(page.strengthView, Qt::Key(key));
            // Only the first press is compared. Down is a pick and sends the new stock; Space and
            // Delete move the cursor without sending.
            if (i == 0) {
                QStringList codes;
                for (const QList<QVariant> &args : told)
                    codes << args.first().toString();
                QCOMPARE(codes, sent);
            }
        }
        QCOMPARE(strengthCodes(), list);
        QCOMPARE(codeAtViewRow(page.strengthModel, page.strengthView->currentIndex()), current);
    }

    // 更新 rebuilds and sorts by change in the shared direction.
    void updateButtonSorts()
    {
        // The changes belong to 600001 to 600005 in order. Falling, 9, 8, 7, 6, 5 gives 600002,
        // 600005, 600003, 600001, 600004; rising gives the reverse.
        installFive({6.f, 9.f, 7.f, 5.f, 8.f});
        LimitUpPage page;
        showWindow(&page);
        page.lowerSpin->setValue(4.5);
        page.upperSpin->setValue(9.5);
        page.updateButton->click();
        QCOMPARE(strengthCodes(), QStringList({"600002", "600005", "600003", "600001", "600004"}));
        // The click flips the direction that init() set to falling. The second 更新 has no direction
        // of its own and must take over the flipped one.
        clickHeader(page.strengthView, 4); // sortAscending now true
        QVERIFY(sortAscending && userSorted);
        QCOMPARE(lastSortColumn, 4);
        page.updateButton->click();
        QCOMPARE(strengthCodes(), QStringList({"600004", "600001", "600003", "600005", "600002"}));
    }

    // The weekly board: the top 100 of 5,500 by five-day change; of the
    // stocks tied at the cut the earlier ones stay.
    void weeklyTopHundred()
    {
        std::vector<Stock> stocks;
        stocks.reserve(5500);
        for (int i = 0; i < 5500; ++i) {
            Stock s = stock(QStringLiteral("%1").arg(100000 + i), 1.f, i + 1);
            // The remainder runs from 0 to 6, so these stocks stay far below the 30 and 40 given
            // to the chosen ones and cannot reach the top hundred.
            s.inc5 = float(i % 7); // the many below the cut
            s.num = i % 9;
            stocks.push_back(s);
        }
        // 97 clear winners spread over the table, then four tied at 30.
        for (int k = 0; k < 97; ++k)
            stocks[size_t(50 + k * 53)].inc5 = 40.f + float(k);
        // 97 winners leave three places for four tied stocks. The positions are listed out of
        // table order so that the result depends on the table, not on this array, and none of them
        // falls on a winner's position 50 + 53k.
        const int tied[] = {3000, 120, 5400, 2500}; // 120 is met first, then 2500, 3000, 5400
        for (int pos : tied)
            stocks[size_t(pos)].inc5 = 30.f;
        install(stocks);

        LimitUpPage page;
        QSignalSpy fetch(&page, &LimitUpPage::startThreadTable);
        page.weekRadio->click();
        QCOMPARE(limitupBoardMode, 1);
        // The weekly board is worked out from the loaded stock table, so unlike 今日 it asks for no
        // fetch.
        QVERIFY(fetch.isEmpty());
        QCOMPARE(limitupWeekRows.size(), size_t(100));
        // The last winner, k = 96, sits at position 50 + 96 * 53 = 5138 and has 40 + 96 = 136, the
        // highest value in the table.
        QCOMPARE(limitupWeekRows.front().inc, 136.f);
        for (size_t i = 1; i < 97; ++i)
            QVERIFY(limitupWeekRows[i - 1].inc > limitupWeekRows[i].inc);
        QStringList cut;
        for (size_t i = 97; i < 100; ++i)
            cut << limitupWeekRows[i].code;
        // 105400 is the tied stock left out. Equal values keep table order, so the cut is the same
        // on each rebuild and the last rows do not change places.
        QCOMPARE(cut, QStringList({"100120", "102500", "103000"}));
        const LimitupRow &first = limitupWeekRows.front();
        const Stock *best = loaded(first.code);
        // Weekly rows use the common row fields for other values: inc and amountbuy1 both hold the
        // five-day change and price holds today's change, which is why the header of column 3
        // changes as well.
        QCOMPARE(first.amountbuy1, best->inc5);
        QCOMPARE(first.price, best->inc);
        QCOMPARE(first.boardCount, best->num);
        QCOMPARE(first.label, best->industry);
        // stockIndex is a position in stockList, so the row leads back to its stock without a
        // search by code. It must be the place in the whole table, not in the hundred.
        QCOMPARE(stockList[size_t(first.stockIndex)], best);
        QCOMPARE(page.boardModel->headerData(3, Qt::Horizontal).toString(), QStringLiteral("今涨"));
        QCOMPARE(page.boardModel->rowCount(), 100);

        // Fewer than the count: all of them, highest first.
        StockPtrList few = {loaded("100001"), loaded("100050"), loaded("100002")};
        // Their five-day changes are 40 for 100050, 2 for 100002 and 1 for 100001, which gives the
        // order. Three stocks against a count of 100 must not read past the end.
        QCOMPARE(codes(LimitUpPage::topFiveDayGainers(few)), QStringList({"100050", "100002", "100001"}));
    }

    // 今日 asks for a fresh list once; 昨日 asks nothing.
    void todayAsksForAFreshList()
    {
        dayLimitupRows = {row("600001", 10.f)};
        {
            QMutexLocker lock(&todayLimitupMutex);
            todayLimitupRows = {row("600002", 10.f), row("600003", 9.f)};
        }
        LimitUpPage page;
        QSignalSpy fetch(&page, &LimitUpPage::startThreadTable);
        page.todayRadio->click();
        QCOMPARE(fetch.size(), 1);
        QCOMPARE(fetch.first().first().toInt(), 1);
        // The list already held is shown at once, while the fetch is only asked for. The two
        // sources hold different codes, so the column shows which one the board reads.
        QCOMPARE(column(page.boardModel, 0), QStringList({"600002", "600003"}));
        page.yesterdayRadio->click();
        QCOMPARE(fetch.size(), 1);
        QCOMPARE(column(page.boardModel, 0), QStringList({"600001"}));
        QCOMPARE(limitupBoardMode, 0);
    }

    // A header click flips the shared direction whatever the header says
    // and sorts the shown list. The row the sort brings to the top is no
    // pick: the user's stock stays current, and nothing is sent.
    void headerClickSortsAndKeepsTheUsersStock()
    {
        dayLimitupRows = {row("600001", 5.f), row("600002", 9.f), row("600003", 7.f)};
        LimitUpPage page;
        showWindow(&page);
        page.refreshLimitupBoard();
        page.limitupView->setCurrentIndex(page.boardModel->index(2, 0)); // 600003
        QSignalSpy sent(&page, &LimitUpPage::telltdx);
        // The copy is sorted with the shared function to find the expected top row. It is sorted
        // again in each round, just as the board's list goes through one sort after the other.
        std::vector<LimitupRow> expected = dayLimitupRows;
        for (const bool ascending : {true, false}) {
            clickHeader(page.limitupView, 2);
            QCOMPARE(sortAscending, ascending);
            sortLimitupRowsByColumn(expected, 2, ascending);
            QCOMPARE(column(page.boardModel, 0).first(), expected.front().code);
            // The row is turned into a code first: the sort may move 600003 to another row, and it
            // is the stock, not the row number, that has to stay current.
            QCOMPARE(codeAtLimitupRow(page.boardModel, page.limitupView->currentIndex().row()),
                     QStringLiteral("600003"));
        }
        QVERIFY(sent.isEmpty());
    }

    // After the login the board shows its first row current; the user picked
    // none, so nothing goes to the charts, 通达信 or the order box.
    void firstRowShownAfterTheLoginSendsNothing()
    {
        dayLimitupRows = {row("600001", 5.f), row("600002", 9.f)};
        LimitUpPage page;
        page.refreshLimitupBoard();
        QSignalSpy sent(&page, &LimitUpPage::telltdx);
        QSignalSpy asked(&page, &LimitUpPage::getconcept_industry);
        page.selectFirstRow();
        QCOMPARE(page.limitupView->currentIndex().row(), 0);
        QVERIFY(sent.isEmpty() && asked.isEmpty());
    }

    // A sort or a filter, then the focus back without a click (Tab, from
    // 通达信): nothing is picked, the user's stock stays current.
    void sortsAndFiltersPickNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("强势股 filter of the limit-up board") << "strong";
        QTest::newRow("header sort of the strength board") << "strength sort";
        QTest::newRow("首板 filter of the strength board") << "first board";
        QTest::newRow("control: the focus back alone") << "none";
    }
    void sortsAndFiltersPickNothing()
    {
        QFETCH(QString, action);
        installFive();
        // The strong filter keeps the stocks with this flag. 600002, the one clicked below, is
        // among them, so the filter moves rows without taking away the user's stock.
        loaded("600002")->onwhite10 = true;
        loaded("600003")->onwhite10 = true;
        strengthLowerBound = 4.5f;
        strengthUpperBound = 9.5f;
        rebuildStrengthList();
        dayLimitupRows = {row("600001", 5.f), row("600002", 9.f), row("600003", 7.f)};
        LimitUpPage page;
        auto *elsewhere = new QLineEdit(&page);
        showWindow(&page);
        page.refreshLimitupBoard();
        page.refreshStrengthBoard();
        const bool board = action == QLatin1String("strong") || action == QLatin1String("none");
        QTableView *view = board ? page.limitupView : page.strengthView;
        // A real click gives the view both the focus and a current row, as a user would. Row 1 is
        // 600002 on either board.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(1, 1)).center());
        const auto shown = [&] {
            const QModelIndex current = view->currentIndex();
            return board ? codeAtLimitupRow(page.boardModel, current.row())
                         : codeAtViewRow(page.strengthModel, current);
        };
        const QString picked = shown();
        QVERIFY(!picked.isEmpty());
        elsewhere->setFocus();
        // The focus has to be gone before the action, or setFocus() at the end would change
        // nothing and the return of the focus would go untested.
        QVERIFY(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }));
        QSignalSpy sent(&page, &LimitUpPage::telltdx);
        if (action == QLatin1String("strong"))
            page.strongBox->setChecked(true);
        else if (action == QLatin1String("strength sort"))
            clickHeader(page.strengthView, 3);
        else if (action == QLatin1String("first board"))
            page.firstBoardBox->setChecked(!page.firstBoardBox->isChecked());
        // A Qt item view that gets the focus by Tab without a current index chooses one itself. If
        // a sort or filter had lost the current row, that choice would show up here as a sent
        // stock.
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        QVERIFY(sent.isEmpty());
        QCOMPARE(shown(), picked);
    }

    // A refresh keeps the current stock quietly wherever its row went; a
    // stock that left leaves no current row.
    void quietRefresh()
    {
        dayLimitupRows = {row("600001", 5.f), row("600002", 9.f), row("600003", 7.f)};
        LimitUpPage page;
        page.refreshLimitupBoard();
        page.limitupView->setCurrentIndex(page.boardModel->index(2, 0));
        QSignalSpy sent(&page, &LimitUpPage::telltdx);
        QSignalSpy asked(&page, &LimitUpPage::getconcept_industry);
        // The swap moves the current 600003 from row 2 to row 0, so the refresh has to look for
        // the code and not keep the row number.
        std::swap(dayLimitupRows[0], dayLimitupRows[2]);
        page.refreshLimitupBoard();
        QCOMPARE(page.limitupView->currentIndex().row(), 0);
        // Row 0 still exists but holds another code; the cursor must not pass to the newcomer.
        dayLimitupRows[0].code = QStringLiteral("600009");
        page.refreshLimitupBoard();
        QVERIFY(!page.limitupView->currentIndex().isValid());
        page.limitupView->setCurrentIndex(page.boardModel->index(2, 0));
        sent.clear();
        asked.clear();
        // Row 2, now 600001, was current. Only 600009 is left, so this covers a current row beyond
        // the end of the shorter list.
        dayLimitupRows.resize(1);
        page.refreshLimitupBoard();
        QVERIFY(!page.limitupView->currentIndex().isValid());
        QVERIFY(sent.isEmpty() && asked.isEmpty());

        installFive();
        strengthLowerBound = 4.5f;
        strengthUpperBound = 9.5f;
        rebuildStrengthList();
        page.refreshStrengthBoard();
        page.strengthView->setCurrentIndex(page.strengthModel->index(3, 0));
        sent.clear();
        page.refreshStrengthBoard();
        QCOMPARE(page.strengthView->currentIndex().row(), 3);
        clearStrengthList();
        page.refreshStrengthBoard();
        QVERIFY(!page.strengthView->currentIndex().isValid());
        QVERIFY(sent.isEmpty());
    }

    // 强势股 hides rows; a click still sends the stock shown in that row.
    void strongFilterMapsRows()
    {
        installFive();
        loaded("600002")->onwhite10 = true;
        loaded("600004")->onwhite10 = true;
        dayLimitupRows = {row("600001", 5.f), row("600002", 6.f), row("600003", 7.f), row("600004", 8.f)};
        LimitUpPage page;
        page.refreshLimitupBoard();
        page.strongBox->setChecked(true);
        QCOMPARE(column(page.boardModel, 0), QStringList({"600002", "600004"}));
        QSignalSpy sent(&page, &LimitUpPage::telltdx);
        // Row 1 of the filtered board is 600004, while row 1 of the full list is 600002. A lookup
        // that skipped the mapping would send the wrong stock.
        page.limitupView->setCurrentIndex(page.boardModel->index(1, 0));
        QCOMPARE(sent.last().first().toString(), QStringLiteral("600004"));
        QCOMPARE(dayLimitupRows.size(), size_t(4));
    }

    void energyAndFirstBoardFilters()
    {
        installFive();
        // With 2 here the stock no longer counts as a first board, so the page, which starts with
        // that filter on, shows four of the five.
        loaded("600003")->num = 2; // on a streak
        strengthLowerBound = 4.5f;
        strengthUpperBound = 9.5f;
        rebuildStrengthList();
        LimitUpPage page;
        page.refreshStrengthBoard();
        QCOMPARE(page.strengthModel->rowCount(), 4); // 首板 on
        page.firstBoardBox->setChecked(false);
        QVERIFY(!firstBoardFilterOn);
        QCOMPARE(page.strengthModel->rowCount(), 5);
        page.energyBox->setChecked(true);
        QVERIFY(energyFilterOn);
        // The flag is global and init() does not reset it, so the box is cleared again before the
        // page goes.
        page.energyBox->setChecked(false);
    }

    void themeColoursTheRadios()
    {
        LimitUpPage page;
        const struct
        {
            int skin;
            const char *text, *ring, *fill, *accent;
        } skins[] = {{1, "#e0e0e0", "#8a5b5b", "#300000", "#ffb20c"},
                     {2, "#d4d4d4", "#6a6a6a", "#252526", "#ffb20c"},
                     {0, "#404040", "#9a9a9a", "#ffffff", "#b00000"}};
        for (const auto &s : skins) {
            applySkinColors(s.skin);
            // The skin change alters the shared colours; the page takes them over in applyTheme(),
            // so the order of the two calls matters.
            page.applyTheme();
            for (SmoothRadioButton *radio : {page.todayRadio, page.yesterdayRadio, page.weekRadio}) {
                QCOMPARE(radio->textColor.name(), QString::fromLatin1(s.text));
                QCOMPARE(radio->ringColor.name(), QString::fromLatin1(s.ring));
                QCOMPARE(radio->fillColor.name(), QString::fromLatin1(s.fill));
                QCOMPARE(radio->dotColor.name(), QString::fromLatin1(s.accent));
                QCOMPARE(radio->hoverRingColor.name(), QString::fromLatin1(s.accent));
            }
            QVERIFY(page.styleSheet().contains(QLatin1String("QDoubleSpinBox:focus{border:1px solid ")
                                               + QString::fromLatin1(s.accent)));
        }
        // The skin applies to the whole process and the loop ends on 0, so the dark skin is set
        // again for the tests that follow.
        applySkinColors(1);
    }

    void helpDialog()
    {
        ShortcutHelpDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("涨幅榜使用说明"));
        const QString text = dialog.textView->toPlainText();
        for (const char *part : {"实现目的：如何在一堆快速推出的强票中锁定自己的目标。", "列表排序方式", "常用快捷键",
                                 "Space 空格键", "HOME 或 小键盘回车", "Delete", "过滤开关", "更新按钮：", "标题排序：",
                                 "涨幅区间：", "自动移出：", "能量中心", "仅选首板", "强度字段", "如何锁定目标", "提示",
                                 "方法1", "方法2", "方法3"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        QVERIFY(dialog.textView->isReadOnly());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included here,
// after the class.
KELVANE_TEST(LimitUpPageTest)
#include "tst_limituppage.moc"
