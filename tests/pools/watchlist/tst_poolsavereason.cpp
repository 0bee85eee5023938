/*
 * Makes the save of a watchlist pool fail, by a file size limit or a full tmpfs, and checks what
 * the user is told. Both tests start from a pool of three codes, open either the panel or the side
 * pop-up, and hand two lambdas to writerKeepsOldFile: prepare opens the view, act performs one
 * user action and returns whether it looked saved. ScriptedPrompts records the messages, which
 * must be the action's own text followed by the system's error. The second test also compares
 * rows, loaded codes and files, so an unsaved change cannot linger on screen.
 */
#include "testmain.h"
#include "watchlistfixture.h"

#include "activefavoritesidepopup.h"
#include "diskfull.h"
#include "dragpayloads.h"
#include "kchartwidget_menu.h"
#include "pooltable.h"
#include "scriptedprompts.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

using namespace WatchlistTest;

namespace {

// The part behind the prefix is the name shown to the user: the message about a half-finished drag
// is expected to name 长线 and 短线.
const QString pool = QStringLiteral("qrfav_短线");
const QString otherPool = QStringLiteral("qrfav_长线");

// Chooses the entry of the next context menu.
struct MenuChoice
{
    // The entry is captured by value because the menu runs later, when the caller's string may be
    // gone. The swap returns the runner that was set before, which the destructor needs.
    explicit MenuChoice(const QString &entry)
        : previous(ChartMenus::setMenuRunner([entry](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *a : menu->actions())
                if (a->text() == entry)
                    return a;
            // Null stands for no entry chosen: the text must match exactly.
            return nullptr;
        }))
    {
    }
    // Puts the earlier runner back, so the choice must stay in scope until the menu has run and
    // does not reach later menus.
    ~MenuChoice() { ChartMenus::setMenuRunner(previous); }
    ChartMenus::MenuRunner previous;
};

// The event goes to the viewport, since item positions in a table are relative to it. sendEvent
// returns after the event is handled, so a MenuChoice in the caller's scope still covers the menu.
void contextMenuOn(QTableWidget *table, int row)
{
    QWidget *vp = table->viewport();
    const QPoint at = rowCentre(table, row);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
    QApplication::sendEvent(vp, &event);
}

// Two rows named after the case, one per way of filling the disk (a size
// limit, a full tmpfs): the way and the name, then what rest adds.
void addOnBothDisks(const char *name, const std::function<void(QTestData &)> &rest)
{
    for (const auto how : {TestSupport::DiskFull::SizeLimit, TestSupport::DiskFull::Tmpfs}) {
        QTestData &row =
            QTest::addRow("%s, %s", name, how == TestSupport::DiskFull::SizeLimit ? "size limit" : "full tmpfs");
        // QtTest matches streamed values to columns by order and type, so a test using this helper
        // must declare an int and a QString column first, and rest must fill the others.
        row << int(how) << QString::fromUtf8(name);
        rest(row);
    }
}

} // namespace

// A pool save that fails under a user's action says why, and the pool file
// keeps what it held.
class PoolSaveReasonTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { resetWatchlist(); }
    // Runs after a failed row too, so a pinned clock does not reach the next one.
    void cleanup() { unpinClocks(); }

    // Six actions on two kinds of full disk give twelve rows. The action strings are also the keys
    // that act branches on, so the two places must be changed together.
    void theUserSeesWhyAPoolSaveFailed_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        const struct
        {
            const char *action;
            const char *message;
        } actions[] = {
            {"panel add", "添加失败，可能是代码无效或已存在"},
            {"panel delete", "移除股票失败"},
            {"panel block import", "导入失败，写入股票池时出错"},
            {"panel tactic pool drop", "导入失败，自选池短线写入异常。"},
            {"pop-up add", "添加失败，可能是代码无效或已存在"},
            {"pop-up stock drop", "添加失败，可能是代码无效或已存在"},
        };
        for (const auto &a : actions)
            addOnBothDisks(a.action, [&a](QTestData &row) { row << QString::fromUtf8(a.message); });
    }
    void theUserSeesWhyAPoolSaveFailed()
    {
        QFETCH(int, how);
        QFETCH(QString, action);
        QFETCH(QString, message);
        // 600001 has to be among these codes, because the delete case removes it.
        const QStringList held = codeRange(3);
        std::vector<Stock> records;
        // Beyond the held codes the table knows 600519 and 000001, so adding them is refused by
        // the disk and not because the stock is unknown.
        for (const QString &code : held + QStringList{"600519", "000001"}) {
            Stock s;
            s.id = int(records.size()) + 1;
            s.code = code;
            s.name = QStringLiteral("股") + code;
            s.price = s.currentPrice = 10;
            records.push_back(std::move(s));
        }
        // Taken before the records are moved away: as an argument beside std::move it might be
        // read from the emptied vector. Five records have ids 1 to 5, so this is 6.
        const size_t nextId = records.size() + 1;
        replaceStockTable(std::move(records), nextId);
        // The exact bytes the pool file has to hold before and after the failed save.
        QByteArray old;
        for (const QString &code : held)
            old += tdxBlockLine(code).toUtf8() + '\n';
        // The file to import is written and closed before the disk fills, so reading it is not
        // what fails.
        QTemporaryDir source;
        QFile blk(source.filePath("a.blk"));
        QVERIFY(blk.open(QIODevice::WriteOnly));
        blk.write("1600519\n0000001\n");
        blk.close();

        // Declared before the views and so destroyed after them, which keeps the prompts scripted
        // for the views' whole life.
        ScriptedPrompts prompts;
        std::unique_ptr<GlobalFavoritePanel> panel;
        std::unique_ptr<ActiveFavoriteSidePopup> popup;
        // Opens one of the two views, picked by the action's prefix. A failing QVERIFY in here
        // leaves only the lambda, not the test, which is why a missing view is looked for again
        // later.
        const auto prepare = [&] {
            if (action.startsWith(QLatin1String("panel"))) {
                panel = shownPanel(10);
            } else {
                popup = std::make_unique<ActiveFavoriteSidePopup>();
                popup->resize(420, 30 + 23 * 5 + 28);
                popup->show();
                QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
                popup->setPool(pool, QStringLiteral("短线"));
            }
        };
        // Tells whether the action looked saved. Add and delete return that themselves; for the
        // import and the tactic pool drop, the absence of a message counts as success.
        const auto act = [&]() -> bool {
            if (!panel && !popup)
                return false; // not shown: the check below says so
            if (action == QLatin1String("panel add"))
                return panel->addCodeToPool(0, QStringLiteral("600519"));
            if (action == QLatin1String("panel delete"))
                return panel->removeStock(0, QStringLiteral("600001"));
            if (action == QLatin1String("panel block import")) {
                // Queued first, because the import asks for its path during the call.
                prompts.queuePaths({blk.fileName()});
                panel->importIntoActivePool(false);
                return prompts.calls(ScriptedPrompts::MessageCall).isEmpty();
            }
            if (action == QLatin1String("panel tactic pool drop")) {
                const QJsonObject o{{"name", QStringLiteral("打板")},
                                    {"codes", QJsonArray{QStringLiteral("600519")}}};
                QMimeData mime;
                mime.setData(QString::fromLatin1(TacticsPoolMimeType), QJsonDocument(o).toJson(QJsonDocument::Compact));
                dropOn(tableOf(*panel, 0)->viewport(), &mime);
                return prompts.calls(ScriptedPrompts::MessageCall).isEmpty();
            }
            if (action == QLatin1String("pop-up add"))
                return popup->addStock(QStringLiteral("600519"));
            // Reached by the one action not matched above, the stock drop on the pop-up.
            QMimeData mime;
            mime.setData(QString::fromLatin1(FavStockMimeType), favStockPayload(QStringLiteral("600519"), {}, {}));
            // An accepted drop alone does not prove a save, so the file must contain the code as
            // well.
            return dropOn(popup->table()->viewport(), &mime) && loadPoolFile(pool, 0).contains("600519");
        };
        // Room for a pool file of one line: a target that takes the one
        // stock moved is saved, every longer file is not.
        const rlim_t oneLine = rlim_t(tdxBlockLine(QStringLiteral("600001")).toUtf8().size() + 2);
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), poolFilePath(pool), old, act,
                                                       prepare, oneLine);
        if (r.skipped)
            QSKIP("no tmpfs can be mounted here");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        // act returns false for a refused save and for a view that never opened; this check tells
        // the two apart.
        QVERIFY(panel || popup);

        const QList<ScriptedPrompts::Call> shown = prompts.calls(ScriptedPrompts::MessageCall);
        // Exactly one: silence fails, and so does telling the user twice.
        QCOMPARE(shown.size(), 1);
        // The system's texts for EFBIG and ENOSPC, the errors that the two ways of filling the
        // disk cause.
        const QString reason = how == int(TestSupport::DiskFull::SizeLimit) ? QStringLiteral("File too large")
                                                                            : QStringLiteral("No space left on device");
        QCOMPARE(shown.first().text, message + QStringLiteral("\n错误信息：") + reason);
    }

    // Changes of a pool's order or content that do not reach the file: the
    // user is told why, and every view shows what the files hold, never the
    // change. other: the second pool's codes before the change (a drag
    // between pools), after: the second pool's file after it.
    void anUnsavedPoolChangeSaysSoAndShowsTheFile_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("other");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("message");
        const int limit = int(TestSupport::DiskFull::SizeLimit);
        const int tmpfs = int(TestSupport::DiskFull::Tmpfs);
        const QStringList none;
        // Two codes already exceed the one-line limit, so a target holding them cannot take a
        // third and has to stay as it is.
        const QStringList two{"000001", "000002"};
        const struct
        {
            const char *change;
            const char *message;
        } changes[] = {
            {"pop-up Delete", "移除股票失败"},
            {"pop-up 顶置", "移动股票失败"},
            {"pop-up 放到最后", "移动股票失败"},
            {"pop-up row drag", "调整顺序失败"},
            {"panel 顶置", "移动股票失败"},
            {"panel row drag", "调整顺序失败"},
        };
        for (const auto &c : changes)
            addOnBothDisks(c.change, [&](QTestData &row) { row << none << none << QString::fromUtf8(c.message); });
        // The full tmpfs has no room for a second file with content.
        QTest::newRow("panel drag to another pool, size limit")
            << limit << "panel drag to another pool" << two << two << QStringLiteral("移动股票失败");
        // Both lists are empty here: the second pool exists without content and must still be
        // empty after the refused drag.
        QTest::newRow("panel drag to another pool, full tmpfs")
            << tmpfs << "panel drag to another pool" << none << none << QStringLiteral("移动股票失败");
        // Uses the same change string, so the same drag runs, but the target already has 600001.
        // It must keep one copy, and the plain message is expected because nothing was added
        // there.
        QTest::newRow("panel drag to a pool that holds it, size limit")
            << limit << "panel drag to another pool" << QStringList{"600001"} << QStringList{"600001"}
            << QStringLiteral("移动股票失败");
        // The target takes it, the source cannot let it go: a copy, said so.
        QTest::newRow("panel drag, only the target saved, size limit")
            << limit << "panel drag to another pool" << none << QStringList{"600001"}
            << QStringLiteral("移动股票失败：600001已加入长线，仍留在短线");
    }
    void anUnsavedPoolChangeSaysSoAndShowsTheFile()
    {
        QFETCH(int, how);
        QFETCH(QString, change);
        QFETCH(QStringList, other);
        QFETCH(QStringList, after);
        QFETCH(QString, message);
        const QStringList held = codeRange(3);
        QByteArray old;
        for (const QString &code : held)
            old += tdxBlockLine(code).toUtf8() + '\n';
        const bool onPanel = change.startsWith(QLatin1String("panel"));
        const bool twoPools = change == QLatin1String("panel drag to another pool");
        // Fixes the column order: the code below takes pool as column 0 and otherPool as column 1.
        tradeSettings->setValue("MainWindow/GlobalFavoritePoolOrder", QStringList{pool, otherPool});

        ScriptedPrompts prompts;
        std::unique_ptr<GlobalFavoritePanel> panel;
        std::unique_ptr<ActiveFavoriteSidePopup> popup;
        // Declared after the pop-up it watches, so it is destroyed first.
        std::unique_ptr<QSignalSpy> contentChanged;
        QStringList fileAfter, otherAfter; // read while the full disk is still there
        const auto prepare = [&] {
            if (twoPools)
                writePool(otherPool, other);
            if (onPanel) {
                panel = shownPanel(10);
                QVERIFY(panel);
                // An empty list still makes a pool file, so the drag rows get two columns even
                // when other is empty.
                QCOMPARE(panel->poolRecords().size(), twoPools ? 2 : 1);
            } else {
                popup = std::make_unique<ActiveFavoriteSidePopup>();
                popup->resize(420, 30 + 23 * 5 + 28);
                popup->show();
                QVERIFY(QTest::qWaitForWindowExposed(popup.get()));
                popup->setPool(pool, QStringLiteral("短线"));
                // Attached after setPool, so a signal from loading the pool is not mistaken for a
                // saved change.
                contentChanged =
                    std::make_unique<QSignalSpy>(popup.get(), &ActiveFavoriteSidePopup::poolContentChanged);
            }
        };
        // Performs the change and returns whether the view treats it as saved: the pop-up by
        // emitting poolContentChanged, the panel by showing no message.
        const auto perform = [&]() -> bool {
            if (popup) {
                QTableWidget *table = popup->table();
                if (change == QLatin1String("pop-up Delete")) {
                    table->setCurrentCell(1, 0);
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                    QApplication::sendEvent(table, &press);
                } else if (change == QLatin1String("pop-up row drag")) {
                    dragRowToTop(table, 2);
                } else {
                    // Moves row 2 to the top or row 0 to the end, so a success would always alter
                    // the order. Moving row 0 to the top would change nothing and prove nothing.
                    const bool top = change.endsWith(QStringLiteral("顶置"));
                    const MenuChoice choice(top ? QStringLiteral("顶置") : QStringLiteral("放到最后"));
                    contextMenuOn(table, top ? 2 : 0);
                }
                return !contentChanged->isEmpty();
            }
            FavoritePoolTableWidget *table = tableOf(*panel, 0);
            if (change == QStringLiteral("panel 顶置")) {
                const MenuChoice choice(QStringLiteral("顶置"));
                contextMenuOn(table, 2);
            } else if (change == QLatin1String("panel row drag")) {
                // Five pixels above the centre of row 0 lies in its upper half, so the drop means
                // before that row, not after it.
                dragRow(table, 2, table->viewport(), rowCentre(table, 0) - QPoint(0, 5));
            } else if (twoPools) {
                // Row 1 is 600001. Into an empty target it makes a file of one line, which the
                // size limit allows, while the source would still need two lines and is refused.
                dragRow(table, 1, tableOf(*panel, 1)->viewport(), QPoint(5, 5));
            }
            return prompts.calls(ScriptedPrompts::MessageCall).isEmpty();
        };
        // Wraps perform so that both files are read right after the change, whether or not it was
        // saved.
        const auto act = [&]() -> bool {
            if (!panel && !popup)
                return false; // not shown: the check below says so
            const bool saved = perform();
            fileAfter = loadPoolFile(pool, 0);
            otherAfter = loadPoolFile(otherPool, 0);
            return saved;
        };
        // Room for a pool file of one line: a target that takes the one
        // stock moved is saved, every longer file is not.
        const rlim_t oneLine = rlim_t(tdxBlockLine(QStringLiteral("600001")).toUtf8().size() + 2);
        const auto r = TestSupport::writerKeepsOldFile(TestSupport::DiskFull(how), poolFilePath(pool), old, act,
                                                       prepare, oneLine);
        if (r.skipped)
            QSKIP("no tmpfs can be mounted here");
        QVERIFY2(r.fault.isEmpty(), qPrintable(r.fault));
        QVERIFY(panel || popup);

        const QList<ScriptedPrompts::Call> shown = prompts.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().title, QStringLiteral("提示"));
        const QString reason = how == int(TestSupport::DiskFull::SizeLimit) ? QStringLiteral("File too large")
                                                                            : QStringLiteral("No space left on device");
        QCOMPARE(shown.first().text, message + QStringLiteral("\n错误信息：") + reason);
        QCOMPARE(fileAfter, held);
        // In the rows with one pool, otherPool has no file, and its list must come back empty.
        QCOMPARE(otherAfter, after);
        // What the screen shows is what the files hold.
        if (popup) {
            // Rows and loaded codes are separate copies, and a rollback could restore one and
            // forget the other, so both are compared.
            QCOMPARE(columnTexts(popup->table()), held);
            QCOMPARE(popup->loadedCodes(), held);
        } else {
            QCOMPARE(columnTexts(tableOf(*panel, 0)), held);
            QCOMPARE(panel->poolRecords().at(0).codes, held);
            // The second column must follow its own file: it shows 600001 after the half-finished
            // drag and its old codes after a refused one.
            if (twoPools)
                QCOMPARE(columnTexts(tableOf(*panel, 1)), after);
        }
    }
};

KELVANE_TEST(PoolSaveReasonTest)

#include "tst_poolsavereason.moc"
