/*
 * Drives the panel and the side pop-up through seeded random edits and compares both with the pool
 * files after each step. runSequence sets up stocks, files and settings, opens the two views,
 * connects them and then draws 40 events; check rereads the files and returns the first mismatch
 * as text, or an empty string. The files are the reference: nothing is predicted from the events,
 * so a refused edit is fine as long as all views agree with what was written. Since the generator
 * is seeded, a failing seed can be replayed.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"
#include "favoriteverticalpoollabel.h"
#include "scriptedprompts.h"

#include <QRandomGenerator>
#include <QSet>

using namespace WatchlistTest;

namespace {

// 000001 and 000002 belong here on purpose: they are the last six digits of the three special
// lines below, so a line wrongly read as a stock would show up as a code or a mark.
const QStringList stockCodes{"600000", "600001", "600002", "600003", "600004",
                             "600005", "000001", "000002", "300750", "300751"};
// Also the saved pool order, so an index into this list is a column index in the panel, and check
// expects the columns in exactly this order.
const QStringList blocks{"qrfav_a", "qrfav_b", "qrfav_c"};
const QString indexLine = QStringLiteral("1000001"); // 上证指数, in qrfav_a's file
// A longer number in qrfav_a's file: its last six are 000001, no stock of it.
const QString cutLine = QStringLiteral("16000001");
// Seven digits behind another market's digit: no stock either (not 000002).
const QString otherMarketLine = QStringLiteral("2000002");

// Takes the list by value, so the caller's order is untouched.
QStringList sortedCopy(QStringList list)
{
    list.sort();
    return list;
}

// The rows a page shows: the page's slice of the loaded codes.
QString pageMismatch(const QString &view, const QTableWidget *table, const QStringList &codes, int first, int perPage)
{
    // With 4 codes, first 3 and 3 rows a page, one code remains and one row is wanted. A first row
    // past the end wants none.
    const QStringList want = codes.mid(first, std::min(perPage, std::max(0, int(codes.size()) - first)));
    const QStringList rows = columnTexts(table);
    if (rows != want)
        return QStringLiteral("%1 shows %2, its page is %3").arg(view, rows.join(','), want.join(','));
    return QString();
}

} // namespace

// One watchlist state lives in several places: each pool's file, the
// panel's column (its loaded codes, its rows, its title strip's codes), the
// side pop-up's rows and the stock table's watchlist marks. Invariants,
// checked after every event of a seeded random sequence of edits in both
// views, row drags, quotes that re-sort, the sort switched, the load limit
// changed, pages turned, the active pool switched and outside edits of a
// file followed by a reload:
//  1. a column and the pop-up hold their file's codes under the load limit
//     (as a set: a sort orders only what is loaded), and the title strip
//     carries the whole file's;
//  2. the rows shown are the page of those codes;
//  3. a stock is marked exactly when some pool file holds it;
//  4. every file holds each code once, and qrfav_a keeps its index line and
//     its longer number;
//  5. one column per pool file, and the pop-up shows the active pool.
// The suite runs seeds 1 to 3; KELVANE_WATCHLIST_SEEDS=n runs 1..n, and a
// failing seed prints its events.
class PoolViewSequencesTest : public QObject
{
    Q_OBJECT

    QString check(const GlobalFavoritePanel &panel, const ActiveFavoriteSidePopup &popup)
    {
        // Read again at each check, because one of the events changes it.
        const int limit = GlobalFavoritePanel::maxLoadCount();
        // Collected from the whole files: a code beyond the load limit is in no column's rows, yet
        // its stock must be marked.
        QSet<QString> held;
        for (const QString &block : blocks) {
            const QStringList file = loadPoolFile(block, 0);
            for (const QString &code : file)
                held.insert(code);
            if (QSet<QString>(file.cbegin(), file.cend()).size() != file.size())
                return QStringLiteral("%1 holds a code twice: %2").arg(block, file.join(','));
        }
        // Compared as raw lines, because these three are not stocks and so do not appear among the
        // loaded codes. An edit that rewrites the file from those codes alone would drop them.
        if (!rawLines("qrfav_a").contains(indexLine) || !rawLines("qrfav_a").contains(cutLine)
            || !rawLines("qrfav_a").contains(otherMarketLine))
            return QStringLiteral("qrfav_a lost its index line or number: %1").arg(rawLines("qrfav_a").join(','));
        QStringList shownBlocks;
        for (int i = 0; i < panel.poolRecords().size(); ++i) {
            const WatchPoolRecord &r = panel.poolRecords().at(i);
            shownBlocks << r.blockName;
            const QStringList file = loadPoolFile(r.blockName, 0);
            // With a limit of 4 and five codes in the file, the column must hold the first four in
            // any order. Having the fifth in place of one of them is a mismatch, even if a sort
            // would rank it higher.
            if (sortedCopy(r.codes) != sortedCopy(file.mid(0, limit)))
                return QStringLiteral("column %1 holds %2, its file %3").arg(r.blockName, r.codes.join(','),
                                                                            file.join(','));
            // Compared in order and without the limit, unlike the column's codes.
            if (r.label->property("xFavoritePoolAllCodes").toStringList() != file)
                return QStringLiteral("title strip of %1 carries another list").arg(r.blockName);
            // Measured against the column's own codes in their present order, since a sort may
            // have moved them away from the file's.
            const QString rows = pageMismatch(r.blockName, r.table, r.codes, panel.firstRowOfPage(i),
                                              panel.rowsPerPage(i));
            if (!rows.isEmpty())
                return rows;
        }
        if (shownBlocks != blocks)
            return QStringLiteral("columns %1").arg(shownBlocks.join(','));
        if (popup.blockName() != panel.activeBlockName())
            return QStringLiteral("pop-up shows %1, the active pool is %2").arg(popup.blockName(),
                                                                                 panel.activeBlockName());
        const QStringList popupFile = loadPoolFile(popup.blockName(), 0);
        if (sortedCopy(popup.loadedCodes()) != sortedCopy(popupFile.mid(0, limit)))
            return QStringLiteral("pop-up holds %1, its file %2").arg(popup.loadedCodes().join(','),
                                                                      popupFile.join(','));
        const QString rows = pageMismatch(QStringLiteral("pop-up"), popup.table(), popup.loadedCodes(),
                                          popup.firstRowOfPage(), popup.rowsPerPage());
        if (!rows.isEmpty())
            return rows;
        QReadLocker lock(&stockTableLock);
        for (const QString &code : stockCodes) {
            // Fails both ways: for a held stock without a mark and for a mark left behind after
            // the last pool dropped the code.
            if (stockMap.at(code).inWatchPool != held.contains(code))
                return QStringLiteral("%1 marked %2").arg(code).arg(stockMap.at(code).inWatchPool);
        }
        return QString();
    }

    // One run from a fresh state. Files and settings come before the panel, so that it opens on
    // them.
    void runSequence(quint32 seed)
    {
        resetWatchlist();
        QVector<FixtureStock> stocks;
        for (const QString &code : stockCodes)
            stocks.append({code, QStringLiteral("股") + code, 0, 10, 10});
        setStocks(stocks);
        // Two real stocks, 600000 and 600001, stand between the three lines that are none, so
        // edits have to work around them.
        writeRaw("qrfav_a",
                 (indexLine + "\r\n1600000\r\n" + cutLine + "\r\n1600001\r\n" + otherMarketLine + "\r\n").toUtf8());
        // 000001 is a stock here and only a lookalike in qrfav_a, so its mark has to come from
        // this file.
        writePool("qrfav_b", {"000001"});
        writePool("qrfav_c", {});
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", blocks);
        // Small enough that a few adds push a file past it.
        tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", 4);
        ScriptedPrompts prompts;
        auto panel = shownPanel(3);
        QVERIFY(panel);
        ActiveFavoriteSidePopup popup;
        popup.resize(420, 30 + 23 * 3 + 28);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        // As the main window wires them.
        connect(panel.get(), &GlobalFavoritePanel::activePoolChanged, &popup,
                [&popup](const QString &block, const QString &display) {
                    if (!block.isEmpty())
                        popup.setPool(block, display);
                });
        // An edit in the pop-up changes a file that a column also shows; without this reload the
        // column would keep its old list and the next check would fail.
        connect(&popup, &ActiveFavoriteSidePopup::poolContentChanged, panel.get(), [&panel] {
            panel->reloadPoolTables();
            panel->refreshWatchlistMarks();
        });
        // The panel chose its active pool before the connection existed, so the pop-up is told
        // once by hand.
        popup.setPool(panel->activeBlockName(), panel->activeDisplayName());
        QApplication::processEvents();

        // The same seed gives the same draws, so adding, removing or reordering a draw below
        // changes the events that a given seed stands for.
        QRandomGenerator rng(seed);
        QStringList events;
        qint64 now = m0;
        const auto anyCode = [&] { return stockCodes.at(int(rng.bounded(uint(stockCodes.size())))); };
        const auto anyPool = [&] { return int(rng.bounded(uint(blocks.size()))); };
        // For an empty list any code is taken, so removing or moving a stock that the pool does
        // not hold is tried too.
        const auto codeOf = [&](const QStringList &codes) {
            return codes.isEmpty() ? anyCode() : codes.at(int(rng.bounded(uint(codes.size()))));
        };
        // A mismatch here comes from the setup and not from an event.
        QString broken = check(*panel, popup);
        QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("seed %1 at the start: %2").arg(seed).arg(broken)));
        for (int step = 0; step < 40; ++step) {
            const int p = anyPool();
            // A reference into the panel's own list. The event that reads the pools again, case
            // 12, does not use it.
            const WatchPoolRecord &r = panel->poolRecords().at(p);
            switch (rng.bounded(14)) {
            case 0: {
                const QString code = anyCode();
                events << QStringLiteral("panel add %1 to %2").arg(code, r.blockName);
                // The result is ignored: the pool may already hold the code, and the check has to
                // pass either way.
                panel->addCodeToPool(p, code);
                break;
            }
            case 1: {
                const QString code = codeOf(r.codes);
                events << QStringLiteral("panel remove %1 from %2").arg(code, r.blockName);
                panel->removeStock(p, code);
                break;
            }
            case 2: {
                const QString code = codeOf(r.codes);
                const bool toEnd = rng.bounded(2);
                events << QStringLiteral("panel %1 %2 in %3").arg(toEnd ? "放到最后" : "顶置", code, r.blockName);
                panel->moveCodeToEdge(p, code, toEnd);
                break;
            }
            case 3: {
                const int rows = r.table->rowCount();
                // Picks one of the two other pools and never p itself: for p = 2 the draws 0 and 1
                // give 3 % 3 = 0 and 4 % 3 = 1.
                const int q = (p + 1 + int(rng.bounded(2))) % blocks.size();
                // An empty table has no row to drag, so the step passes without an event. It also
                // keeps the draw below from a range of zero.
                if (rows == 0)
                    break;
                const int row = int(rng.bounded(uint(rows)));
                // The extra one allows a drop behind the last row, and makes 0 the sole choice for
                // an empty target.
                const int at = int(rng.bounded(uint(panel->poolRecords().at(q).table->rowCount() + 1)));
                events << QStringLiteral("panel row %1 of %2 dropped on %3 at %4")
                              .arg(row).arg(r.blockName, blocks.at(q)).arg(at);
                panel->moveStockToPool(p, row, q, at);
                break;
            }
            case 4: {
                const QString code = anyCode();
                events << QStringLiteral("pop-up add %1").arg(code);
                popup.addStock(code);
                break;
            }
            case 5: {
                const QString code = codeOf(popup.loadedCodes());
                events << QStringLiteral("pop-up remove %1").arg(code);
                popup.removeStock(code);
                break;
            }
            case 6: {
                const QString code = codeOf(popup.loadedCodes());
                const bool toEnd = rng.bounded(2);
                events << QStringLiteral("pop-up %1 %2").arg(toEnd ? "放到最后" : "顶置", code);
                popup.moveCodeToEdge(code, toEnd);
                break;
            }
            case 7: {
                const int delta = rng.bounded(2) ? 1 : -1;
                events << QStringLiteral("switch pool by %1").arg(delta);
                panel->switchActivePoolBy(delta, false);
                break;
            }
            case 8: {
                const QString code = anyCode();
                // Draws 0 to 20 and shifts them to whole percentages from -10 to 10.
                const float pct = float(int(rng.bounded(21u)) - 10);
                {
                    // The braces end the write lock before the views refresh and before check
                    // locks the table for reading.
                    QWriteLocker lock(&stockTableLock);
                    stockMap.at(code).inc = pct;
                }
                now += 400; // past the sort's hold
                Clock::pinMonotonic(now);
                events << QStringLiteral("quote %1 %2%").arg(code).arg(pct);
                panel->refreshVisibleQuotes();
                popup.refreshQuotes();
                break;
            }
            case 9: {
                // Flips the setting, then reloads both views so that they take it up.
                const bool on = !GlobalFavoritePanel::autoSortByPct();
                events << QStringLiteral("auto sort %1").arg(on);
                GlobalFavoritePanel::setAutoSortByPct(on);
                panel->reloadPoolTables();
                popup.reloadRows();
                break;
            }
            case 10: {
                // From 2 to 6, so lists shrink and grow while pages may be turned.
                const int limit = 2 + int(rng.bounded(5u));
                events << QStringLiteral("limit %1").arg(limit);
                tradeSettings->setValue("Setup/FavoritePoolMaxLoadCount", limit);
                panel->reloadPoolTables();
                popup.reloadRows();
                break;
            }
            case 11: {
                const int delta = rng.bounded(2) ? 1 : -1;
                events << QStringLiteral("page %1 in %2 and the pop-up").arg(delta).arg(r.blockName);
                // Turning past either end is allowed: the check uses the page that the view itself
                // reports.
                panel->pageBy(p, delta);
                popup.pageBy(delta);
                break;
            }
            case 12: {
                // Another program rewrites b or c, then the pools are read again.
                const QString block = blocks.at(1 + int(rng.bounded(2u)));
                // Each stock is taken with a chance of one in three, in the order of stockCodes,
                // and the list may come out empty. qrfav_a is left out because a rewrite would
                // remove its special lines.
                QStringList codes;
                for (const QString &code : stockCodes) {
                    if (rng.bounded(3) == 0)
                        codes << code;
                }
                events << QStringLiteral("outside: %1 = %2, reload").arg(block, codes.join(','));
                writePool(block, codes);
                // The pop-up is not reloaded here, so when the rewritten pool is the active one,
                // it has to follow from the panel's reload alone.
                panel->loadPools();
                break;
            }
            case 13: {
                const int rows = r.table->rowCount();
                if (rows < 2)
                    break;
                // Row 0 is already at the top, so the draw starts at 1: three rows give 1 or 2.
                const int row = 1 + int(rng.bounded(uint(rows - 1)));
                events << QStringLiteral("panel row %1 of %2 dragged to the top").arg(row).arg(r.blockName);
                // Makes the dragged pool the active one first, so the pop-up should show the same
                // pool while its order changes.
                panel->markActivePool(p);
                dragRow(r.table, row, r.table->viewport(), rowCentre(r.table, 0) - QPoint(0, 5));
                break;
            }
            }
            broken = check(*panel, popup);
            // The events and the mismatch go into one arg call, so a percent sign followed by a
            // digit in the first is not taken for a placeholder of the second.
            QVERIFY2(broken.isEmpty(), qPrintable(QStringLiteral("seed %1, events:\n  %2\n%3")
                                                      .arg(seed)
                                                      .arg(events.join(QStringLiteral("\n  ")), broken)));
        }
    }

private slots:
    // The quote event pins the clock, and this releases it even when a sequence stops halfway.
    void cleanup() { unpinClocks(); }

    void randomSequencesKeepTheViewsOnTheFiles()
    {
        QList<quint32> seeds = {1, 2, 3};
        // Replaces the default seeds instead of adding to them: 5 runs 1 to 5. A value that is not
        // a number reads as 0 and leaves none.
        if (qEnvironmentVariableIsSet("KELVANE_WATCHLIST_SEEDS")) {
            seeds.clear();
            for (int seed = 1; seed <= qEnvironmentVariableIntValue("KELVANE_WATCHLIST_SEEDS"); ++seed)
                seeds << quint32(seed);
        }
        for (const quint32 seed : qAsConst(seeds)) {
            runSequence(seed);
            // A failed QVERIFY returns from runSequence alone, so without this the remaining seeds
            // would still run and bury the first failure.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

KELVANE_TEST(PoolViewSequencesTest)

#include "tst_poolviewsequences.moc"
