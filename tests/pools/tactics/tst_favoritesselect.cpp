/*
 * Drives the Favorites tree by mouse, keyboard, direct calls and the add-stock dialog, and checks
 * what comes out: signals, the date file, the tactic* globals and the rows of the pool tables.
 * Before each test init writes a tree with the root 根 (id 0) and the sub-pool 池 (id 1) and puts
 * four rows into pool 1; a FavHost built afterwards shows them as leaves. The host queues a
 * start-up click, so a test that counts signals first runs the event loop once, unless it is about
 * that click. Globals, store and clocks are shared by the tests, which is why a new test must rely
 * on init for its starting state.
 */
#include "clock.h"
#include "datafile.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <utility>

using namespace FavFixture;

namespace {

// The training room's side: every signal of the tree, in order.
struct RecordingHost
{
    // The lambdas keep a pointer to this recorder, so it has to stay in place and outlive the last
    // signal it should see. Signals sent before it is built are not logged; tests build it after
    // the first processEvents to keep the start-up click out of the log.
    explicit RecordingHost(Favorites *tree)
    {
        QObject::connect(tree, &Favorites::showcontent, [this](const QString &t) { log << "content:" + t; });
        QObject::connect(tree, &Favorites::showenergy, [this](const QString &d) { log << "energy:" + d; });
        QObject::connect(tree, &Favorites::tellChart, [this](const QString &window, const ChartCmd &cmd) {
            // chartCmdFromPool is read while the signal is being delivered. An entry
            // "chart:stoneRoomChart2:1" therefore shows that the mark was set before the command
            // went out, not afterwards.
            log << QStringLiteral("chart:%1:%2").arg(window).arg(chartCmdFromPool);
            commands << cmd;
        });
        QObject::connect(tree, &Favorites::linknet,
                         [this](const QString &t, int kind) { log << QStringLiteral("link:%1:%2").arg(t).arg(kind); });
    }
    QStringList log;
    // Kept beside the log because a log entry carries just the window and the mark, while tests
    // also compare code, name and date.
    QList<ChartCmd> commands;
};

QByteArray sampleTree()
{
    // Both pools are stored expanded. A leaf under a collapsed pool has no row on screen, and
    // visualItemRect would give the mouse tests nothing to click.
    const QVariantMap open = {{QStringLiteral("Expand"), 1}};
    QVariantMap root = open;
    root[QStringLiteral("Desc")] = QStringLiteral("根的说明");
    QVariantMap sub = open;
    sub[QStringLiteral("Desc")] = QStringLiteral("池的说明");
    // The ids decide the tables: pool 0 belongs to Folder0 and pool 1 to Folder1. The XML holds no
    // stocks; the leaves come from the rows init adds to pool 1.
    return treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池"), QByteArray(), sub), root));
}

QString tellFile()
{
    return DataFile::tellInfoDirPath() + QStringLiteral("/tellinfo.txt");
}

void openStocks()
{
    // The database has to exist before it is opened. Tests that call this end with
    // StockSqlMng::closeDatabase, as cleanup closes just the favourites store.
    StockDbFixture::create(TestSupport::programDir());
    StockSqlMng().openDatabase();
}

// The start-up click has run and the sub-pool 池 is the add target.
void pickSubPool(FavHost &host)
{
    // The queued start-up click has to be used up first. Left in the queue it would run at the
    // next event loop and make 根 the add target again.
    QCoreApplication::processEvents();
    host.tree->checkself(find(host.tree, QStringLiteral("池")), 0);
}

// Gives -1 when the query fails, so a pool whose table was not made yet (-1) can be told from one
// with an empty table (0).
int rowCount(int poolId)
{
    QSqlQuery query(favDb);
    return query.exec(QStringLiteral("select count(*) from %1").arg(poolTableName(poolId))) && query.next()
               ? query.value(0).toInt()
               : -1;
}

} // namespace

class FavoritesSelectTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Tree and store files go before openStore below, so pools, rows and tables of the
        // previous test cannot show up in this one.
        QFile::remove(treeFile());
        QFile::remove(storeFile());
        DataFile::setTellInfoDirPath(TestSupport::programDir() + QStringLiteral("/tell"));
        QFile::remove(tellFile());
        // Two clocks with separate jobs: the wall clock supplies the dialog's "today", 2024-05-08,
        // and the monotonic one times repeated clicks. 5000000 is a base that the click tests move
        // on by a few milliseconds.
        Clock::pin(QDateTime(QDate(2024, 5, 8), QTime(10, 0)));
        Clock::pinMonotonic(5000000);
        // These globals survive from test to test. Starting the mark at 0 and the stock flag at
        // false lets a later 1 or true prove that the click under test set it.
        chartCmdWindowId = QStringLiteral("stoneRoomChart2");
        chartCmdFromPool = 0;
        tacticIsStock = false;
        writeTreeFile(sampleTree());
        QVERIFY(openStore());
        // The four rows cover the forms a leaf's text can take: "2024-05-06 浦发银行" with a day,
        // "对标：平安银行" without one, a name with a blank in it, and a day that does not exist. Their
        // order matters as well: the arrow-key test expects 平安银行 right below 浦发银行. Tests that
        // count rows rely on there being four.
        addRow(1, {QStringLiteral("600000"), QStringLiteral("浦发银行"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, QStringLiteral("<p>计划</p>"), {}, {}});
        addRow(1, {QStringLiteral("000001"), QStringLiteral("平安银行"), {}, {}, {}, {}, {}, {}});
        addRow(1, {QStringLiteral("000006"), QStringLiteral("ST 海润"), QStringLiteral("2024-05-06"),
                   QStringLiteral("2024-05-06"), {}, {}, {}, {}});
        addRow(1, {QStringLiteral("600008"), QStringLiteral("坏日"), QStringLiteral("2024-13-40"),
                   QStringLiteral("2024-13-40"), {}, {}, {}, {}});
    }
    void cleanup()
    {
        // The next init deletes the store file, so the connection to it must be closed by then.
        // Hosts are locals of the tests and are already gone at this point.
        closeFavDatabase();
        DataFile::setTellInfoDirPath(QString());
        Clock::pin(QDateTime());
        Clock::pinMonotonic(-1);
    }

    // The start-up's delayed click handles the first root pool.
    void startClickPicksFirstRootPool()
    {
        FavHost host;
        // Connected before the event loop runs, unlike in the other tests, because here the
        // delayed click's own signals are wanted.
        RecordingHost room(host.tree);
        QVERIFY(!host.tree->poolPickedInTree);
        QCoreApplication::processEvents();
        // The single entry also shows what a pool click leaves out: no energy day, no chart
        // command, no link.
        QCOMPARE(room.log, QStringList({QStringLiteral("content:根的说明")}));
        QVERIFY(host.tree->poolPickedInTree);
        QCOMPARE(tacticPoolTable, QStringLiteral("Folder0"));
    }

    // One user action runs checkself once: mouse clicks (a repeat within
    // 300 ms included), arrow keys; a pool click sends no chart command.
    void clickScheduling()
    {
        FavHost host;
        // Rows get their places and the viewport takes mouse events once the window is really on
        // screen, hence the wait for exposure before any rectangle is asked for.
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        QCoreApplication::processEvents();
        RecordingHost room(host.tree);
        QSignalSpy charts(host.tree, &Favorites::tellChart);
        QSignalSpy links(host.tree, &Favorites::linknet);
        // The rectangle is looked up at the time of the click, and the event loop runs before
        // returning, so work the tree queues for a click is finished when the caller compares
        // counts.
        const auto click = [&](const QString &text) {
            const QRect r = host.tree->visualItemRect(find(host.tree, text));
            QTest::mouseClick(host.tree->viewport(), Qt::LeftButton, {}, r.center());
            QCoreApplication::processEvents();
        };
        const QString leaf = QStringLiteral("2024-05-06 浦发银行");
        click(leaf);
        QCOMPARE(charts.size(), 1);
        QCOMPARE(links.size(), 1);
        // The clock stands still unless moved, so the gaps are exact. First click at 5000000; the
        // repeat at 5000299 is within 300 ms and dropped; the next at 5000301 counts. That one
        // comes 2 ms after the dropped click, so a dropped click must not restart the 300 ms.
        Clock::pinMonotonic(Clock::monotonicMs() + 299);
        click(leaf);
        QCOMPARE(charts.size(), 1);
        Clock::pinMonotonic(Clock::monotonicMs() + 2);
        click(leaf);
        QCOMPARE(charts.size(), 2);
        QCOMPARE(links.size(), 2);

        // The clock is not moved here: a different node is handled at once, as the 300 ms concern
        // repeats on the same node. The same holds for the click on 池 below.
        QTest::keyClick(host.tree, Qt::Key_Down);
        QCoreApplication::processEvents();
        QCOMPARE(charts.size(), 3);
        QCOMPARE(room.commands.last().name, QStringLiteral("对标：平安银行"));

        room.log.clear();
        click(QStringLiteral("池"));
        QCOMPARE(room.log, QStringList({QStringLiteral("content:池的说明")}));
        QCOMPARE(charts.size(), 3);
        // After a pool click that pool itself is the add target; after a leaf click it is the
        // leaf's pool, as leafClick checks.
        QCOMPARE(tacticPoolItem, find(host.tree, QStringLiteral("池")));
        QVERIFY(!tacticIsStock);
    }

    // The 300 ms are timed on the monotonic clock: a wall clock set back
    // does not swallow clicks on the current node until it catches up, one
    // set forward does not let the repeat of the same click through.
    void clickRepeatIgnoresWallClockSteps_data()
    {
        QTest::addColumn<int>("wallStepSecs");
        QTest::addColumn<int>("laterMs");
        // Total number of chart commands, the first click's included: 2 means that the second
        // click was handled, 1 that it was dropped.
        QTest::addColumn<int>("charts");
        // Here the wall clock goes from 10:00 to 09:00 while 400 ms pass. Timed by the wall clock,
        // the second click would seem to come an hour before the first and be taken for a repeat.
        QTest::newRow("wall clock back 1 h, 400 ms later: a new click") << -3600 << 400 << 2;
        QTest::newRow("wall clock forward 1 h, 100 ms later: the same click") << 3600 << 100 << 1;
    }
    void clickRepeatIgnoresWallClockSteps()
    {
        QFETCH(int, wallStepSecs);
        QFETCH(int, laterMs);
        QFETCH(int, charts);
        FavHost host;
        host.widget()->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.widget()));
        QCoreApplication::processEvents();
        RecordingHost room(host.tree);
        QSignalSpy shown(host.tree, &Favorites::tellChart);
        const QRect leaf = host.tree->visualItemRect(find(host.tree, QStringLiteral("2024-05-06 浦发银行")));
        QTest::mouseClick(host.tree->viewport(), Qt::LeftButton, {}, leaf.center());
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), 1);
        // Both clocks move between the two clicks: the wall clock by the step under test, the
        // monotonic one by the time that really passed.
        Clock::pin(Clock::now().addSecs(wallStepSecs));
        Clock::pinMonotonic(Clock::monotonicMs() + laterMs);
        QTest::mouseClick(host.tree->viewport(), Qt::LeftButton, {}, leaf.center());
        QCoreApplication::processEvents();
        QCOMPARE(shown.size(), charts);
    }

    // A dated leaf: the date file, the note, the energy day, the chart
    // command (marked as from the pools) and the code to the link, in order.
    void leafClick()
    {
        FavHost host;
        QCoreApplication::processEvents();
        RecordingHost room(host.tree);
        auto *leaf = find(host.tree, QStringLiteral("2024-05-06 浦发银行"));
        host.tree->checkself(leaf, 0);
        // The date file holds the day without dashes, whereas the signal, the command and the
        // globals keep 2024-05-06.
        QCOMPARE(readFile(tellFile()), QByteArray("20240506"));
        QCOMPARE(room.log, QStringList({QStringLiteral("content:<p>计划</p>"), QStringLiteral("energy:2024-05-06"),
                                        QStringLiteral("chart:stoneRoomChart2:1"), QStringLiteral("link:600000:0")}));
        const ChartCmd cmd = room.commands.first();
        QCOMPARE(cmd.command, QStringLiteral("SHOW_HISTORY"));
        QCOMPARE(cmd.code, QStringLiteral("600000"));
        QCOMPARE(cmd.name, QStringLiteral("浦发银行"));
        QCOMPARE(cmd.date, QStringLiteral("2024-05-06"));
        QVERIFY(cmd.period.isEmpty() && cmd.spare.isEmpty());
        QCOMPARE(cmd.stepCount, 0);
        // The command is also left in a global, so its receiver can read it after the signal has
        // returned.
        QCOMPARE(pendingChartCmd.code, QStringLiteral("600000"));
        QCOMPARE(chartCmdFromPool, 1); // nothing on the link cleared it
        QVERIFY(tacticIsStock);
        // Clicking a stock makes its parent pool the add target, so a following add lands beside
        // the clicked leaf.
        QCOMPARE(tacticPoolItem, find(host.tree, QStringLiteral("池")));
        QCOMPARE(tacticPoolTable, QStringLiteral("Folder1"));
        // The leaf's id is its row id in the pool's table; the add tests fetch stored records with
        // it.
        QCOMPARE(tacticRowId, leaf->id);
        QCOMPARE(tacticItemText, leaf->name);
        QCOMPARE(tacticStartDay, QStringLiteral("2024-05-06"));
        QCOMPARE(host.tree->lastClickedNode(), leaf);
    }

    // The note's handler may run an event loop (a box about the previous
    // note's save): the tree reloaded or the leaf deleted there ends the
    // click; another leaf clicked there is the one the chart and the link
    // get, last.
    void clickWhileNoteShown_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("charts");
        QTest::newRow("nothing meanwhile") << "" << QStringList{"600000"};
        QTest::newRow("tree reloaded") << "reload" << QStringList();
        QTest::newRow("leaf deleted") << "delete" << QStringList();
        // One code, not two: the click on 000006 runs inside the click on 600000 and sends its
        // command and link. The outer click then finds that it has been overtaken and sends
        // nothing.
        QTest::newRow("another leaf clicked") << "click" << QStringList{"000006"};
    }
    void clickWhileNoteShown()
    {
        // The outer run starts this data row again in a child run, reports that run's output on
        // failure and returns. What follows is executed in the child, so a click that went on with
        // a deleted leaf would not take the remaining tests down with it.
        if (!inChildRun()) {
            const ChildRun run = runRowInChild(this, 0);
            QVERIFY2(run.passed, run.output.constData());
            return;
        }
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, charts);
        FavHost host;
        QCoreApplication::processEvents();
        QStringList sent;
        QStringList linked;
        QObject::connect(host.tree, &Favorites::tellChart,
                         [&](const QString &, const ChartCmd &cmd) { sent << cmd.code; });
        QObject::connect(host.tree, &Favorites::linknet, [&](const QString &code, int) { linked << code; });
        std::function<void()> step;
        if (meanwhile == "reload")
            step = [&] { host.tree->loadTreeXml(treeFile()); };
        else if (meanwhile == "delete")
            step = [&] { delete find(host.tree, QStringLiteral("2024-05-06 浦发银行")); };
        else if (meanwhile == "click")
            step = [&] { host.tree->checkself(find(host.tree, QStringLiteral("2024-05-06 ST 海润")), 0); };
        // The step is taken out before it runs. In the "click" row it calls checkself, which sends
        // showcontent again; with the step still in place it would call itself without end.
        // Connecting after processEvents keeps the start-up click from using it up.
        QObject::connect(host.tree, &Favorites::showcontent, [&](const QString &) {
            if (auto run = std::exchange(step, {}))
                run();
        });
        host.tree->checkself(find(host.tree, QStringLiteral("2024-05-06 浦发银行")), 0);
        QCOMPARE(sent, charts);
        QCOMPARE(linked, charts);
        if (!charts.isEmpty())
            QCOMPARE(pendingChartCmd.code, charts.last());
        // The clicked leaf was freed in these two rows, so the tree must not go on offering a
        // pointer to it.
        if (meanwhile == "reload" || meanwhile == "delete")
            QVERIFY(!host.tree->lastClickedNode());
    }

    // Leaves whose text is not "<day> <name>": the name after the last blank,
    // the date file written only for a real day.
    void leafNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QByteArray>("dateFile");
        // "before" is the text put into the date file ahead of the click; finding it again means
        // that the file was not written. Without a blank the whole text, prefix included, is the
        // name.
        QTest::newRow("no date") << "对标：平安银行" << "对标：平安银行" << "" << QByteArray("before");
        // The impossible day still reaches the chart command as text; just the date file is
        // guarded.
        QTest::newRow("not a real day") << "2024-13-40 坏日" << "坏日" << "2024-13-40" << QByteArray("before");
        // The stored name is "ST 海润", but the name is cut from the leaf's text after its last
        // blank, which leaves "海润".
        QTest::newRow("blank in the name") << "2024-05-06 ST 海润" << "海润" << "2024-05-06"
                                           << QByteArray("20240506");
    }
    void leafNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QFETCH(QString, date);
        QFETCH(QByteArray, dateFile);
        DataFile::writeTellInfo(QStringLiteral("before"));
        FavHost host;
        QCoreApplication::processEvents();
        RecordingHost room(host.tree);
        host.tree->checkself(find(host.tree, text), 0);
        QCOMPARE(room.commands.size(), 1);
        QCOMPARE(room.commands.first().name, name);
        QCOMPARE(room.commands.first().date, date);
        QCOMPARE(readFile(tellFile()), dateFile);
    }

    // The same code and day twice: the second is refused; another day is
    // added. The pool's table is made by the first add.
    void addPendingStock()
    {
        ScriptedPrompts prompts;
        FavHost host;
        QCoreApplication::processEvents();
        auto *pool2 = host.tree->addSubPoolItem(find(host.tree, QStringLiteral("根")));
        host.tree->checkself(pool2, 0);
        // A new pool exists in the tree alone; -1 shows that its table is still missing.
        QCOMPARE(rowCount(pool2->id), -1);
        // addPendingStock has no parameters: code, name, day and note are handed over in these
        // globals, and the target is the pool that checkself picked above.
        tacticCode = QStringLiteral("300750");
        tacticName = QStringLiteral("宁德时代");
        tacticDate = QStringLiteral("2024-05-06");
        tacticNote = QStringLiteral("突破");
        QVERIFY(host.tree->addPendingStock());
        QCOMPARE(rowCount(pool2->id), 1);
        QCOMPARE(tacticPoolName, QStringLiteral("根/子策略池"));
        auto *leaf = treeNode(pool2->child(0));
        QCOMPARE(leaf->text(0), QStringLiteral("2024-05-06 宁德时代"));
        QCOMPARE(leaf->toolTip(0), QStringLiteral(" 单日收藏"));
        QCOMPARE(leaf->code, QStringLiteral("300750"));
        StockRecord stored;
        QVERIFY(fetchStockRecord(favDb, poolTableName(pool2->id), leaf->id, stored));
        QCOMPARE(stored.plan, QStringLiteral("突破"));
        QCOMPARE(stored.endDay, QStringLiteral("2024-05-06"));
        // No question was asked, since a node had already been handled; compare
        // confirmationBeforeFirstClick.
        QVERIFY(prompts.calls().isEmpty());

        QVERIFY(!host.tree->addPendingStock());
        QCOMPARE(prompts.calls().size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("添加失败"));
        // Code and day together make a duplicate, so changing the day alone is enough for the same
        // stock to be taken.
        tacticDate = QStringLiteral("2024-05-07");
        QVERIFY(host.tree->addPendingStock());
        QCOMPARE(rowCount(pool2->id), 2);
        QCOMPARE(pool2->childCount(), 2);
    }

    // Rows in a root pool's table are never read back: the add is refused.
    void addRefusals()
    {
        ScriptedPrompts prompts;
        FavHost host;
        QCoreApplication::processEvents(); // the root pool is current now
        tacticCode = QStringLiteral("600000");
        tacticName = QStringLiteral("浦发银行");
        tacticDate = QStringLiteral("2024-05-06");
        QVERIFY(!host.tree->addPendingStock());
        QCOMPARE(prompts.calls().last().text, QStringLiteral("根节点不能创建战法！"));
        // The refusal comes before the table is made: Folder0 still does not exist.
        QCOMPARE(rowCount(0), -1);

        // A deleted pool is no target any more.
        host.tree->checkself(find(host.tree, QStringLiteral("对标：平安银行")), 0);
        QVERIFY(host.tree->lastClickedNode());
        // Deleting a tree item deletes its children too, so this frees both the target pool and
        // the leaf clicked last. Both pointers have to be null afterwards, or the add below would
        // use freed memory.
        delete find(host.tree, QStringLiteral("池"));
        QVERIFY(!tacticPoolItem);
        QVERIFY(!host.tree->lastClickedNode());
        QVERIFY(!host.tree->addPendingStock());
        QCOMPARE(prompts.calls().last().text, QStringLiteral("请选择策略池节点再操作！"));
        QCOMPARE(prompts.calls().size(), 2);
    }

    // Before any node was handled the add asks first.
    void confirmationBeforeFirstClick()
    {
        ScriptedPrompts prompts;
        FavHost host; // no event loop: the start-up click has not run
        // The target is set by hand because no click has done it. That leaves a valid pool with no
        // node handled so far, the case in which the add asks.
        tacticPoolItem = find(host.tree, QStringLiteral("池"));
        tacticCode = QStringLiteral("300750");
        tacticName = QStringLiteral("宁德时代");
        tacticDate = QStringLiteral("2024-05-08");
        // Answers are queued before the call that asks. A "no" leaves the four rows of init; the
        // "yes" further down makes five, and it is asked for again because an add does not count
        // as handling a node.
        prompts.queueConfirm(false);
        QVERIFY(!host.tree->addPendingStock());
        QCOMPARE(prompts.calls().last().title, QStringLiteral("添加到训练池"));
        QCOMPARE(prompts.calls().last().text, QStringLiteral("确认添加到根/池吗？"));
        QCOMPARE(rowCount(1), 4);
        prompts.queueConfirm(true);
        QVERIFY(host.tree->addPendingStock());
        QCOMPARE(rowCount(1), 5);
    }

    void newPools()
    {
        FavHost host;
        auto *root = find(host.tree, QStringLiteral("根"));
        // The tree uses ids 0 and 1, and table 3 exists without a pool. The new pools therefore
        // get 2 and, skipping 3, 4; the new root after them gets 5.
        QVERIFY(Favorites::ensurePoolTable(favDb, poolTableName(3))); // left behind by a deleted pool
        auto *a = host.tree->addSubPoolItem(root);
        auto *b = host.tree->addSubPoolItem(root);
        QCOMPARE(a->text(0), QStringLiteral("子策略池"));
        QCOMPARE(b->text(0), QStringLiteral("子策略池"));
        QCOMPARE(a->id, 2);
        QCOMPARE(b->id, 4);
        QCOMPARE(a->desc, QStringLiteral("子策略池逻辑描述"));
        // A sub-pool's check state can be set by code but not toggled by the user; a root pool
        // made below can be toggled.
        QVERIFY(!(a->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(a->flags() & Qt::ItemIsEditable);
        QCOMPARE(a->checkState(1), Qt::Unchecked);
        QCOMPARE(root->child(root->childCount() - 1), b);

        auto *newRoot = host.tree->addRootPoolItem();
        QCOMPARE(newRoot->text(0), QStringLiteral("根策略池"));
        QCOMPARE(newRoot->desc, QStringLiteral("根策略池描述"));
        QCOMPARE(newRoot->id, 5);
        QVERIFY(newRoot->flags() & Qt::ItemIsUserCheckable);
        QCOMPARE(host.tree->topLevelItem(1), newRoot);
        QVERIFY(host.tree->currentItem() != newRoot);
    }

    void codeValidator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one digit") << "6" << true;
        QTest::newRow("six digits") << "600000" << true;
        QTest::newRow("wrong first digit") << "1" << false;
        QTest::newRow("comma") << "," << false;
        QTest::newRow("seven digits") << "6000001" << false;
    }
    void codeValidator()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QRegularExpressionValidator validator(QRegularExpression(Favorites::addStockCodePattern()));
        int pos = 0;
        // A validator can also answer Intermediate for text that may still become valid. That
        // counts as not accepted here.
        QCOMPARE(validator.validate(text, pos) == QValidator::Acceptable, accepted);
    }

    // The dialog's code lookup and its 收藏战法.
    void addStockDialogLogic()
    {
        openStocks();
        ScriptedPrompts prompts;
        FavHost host;
        pickSubPool(host);
        // Both are globals that an earlier test may have filled, and the checks below depend on
        // what the lookup itself puts there.
        tacticCode.clear();
        tacticName.clear();
        QCOMPARE(host.tree->addStockCodeChanged(QStringLiteral("600000")), QStringLiteral("浦发银行"));
        QCOMPARE(tacticCode, QStringLiteral("600000"));
        // Five digits are an unfinished code: the label goes back to its placeholder, no box
        // appears, and the stock found before stays pending.
        QCOMPARE(host.tree->addStockCodeChanged(QStringLiteral("60000")), QStringLiteral("显示股票名称"));
        QCOMPARE(tacticName, QStringLiteral("浦发银行")); // still pending
        // A complete code without a match is different: it brings a box and clears the pending
        // name, so the confirm below has nothing to add and the pool keeps its four rows.
        QCOMPARE(host.tree->addStockCodeChanged(QStringLiteral("600009")), QStringLiteral("未找到该股票"));
        QCOMPARE(prompts.calls().last().text, QStringLiteral("找不到该股票！"));
        QVERIFY(tacticName.isEmpty());
        QCOMPARE(host.tree->addStockCodeChanged(QStringLiteral("600007")), QStringLiteral("未找到该股票")); // "-"
        QVERIFY(!host.tree->addStockConfirmed(QStringLiteral("x"), QDate(2024, 5, 8)));
        QCOMPARE(rowCount(1), 4);

        QCOMPARE(host.tree->addStockCodeChanged(QStringLiteral("300750")), QStringLiteral("宁德时代"));
        QVERIFY(host.tree->addStockConfirmed(QStringLiteral("计划"), QDate(2024, 5, 8)));
        QCOMPARE(prompts.calls().last().title, QStringLiteral("成功"));
        QCOMPARE(prompts.calls().last().text,
                 QStringLiteral("股票名称：宁德时代 \n策略池：根/池 \n战法当日：2024-05-08"));
        // Counting from here shows that the duplicate brings exactly one box, the refusal.
        const int messages = prompts.calls().size();
        QVERIFY(!host.tree->addStockConfirmed(QStringLiteral("计划"), QDate(2024, 5, 8)));
        QCOMPARE(prompts.calls().size(), messages + 1);
        QCOMPARE(prompts.calls().last().title, QStringLiteral("添加失败")); // and no success box
        StockSqlMng::closeDatabase();
    }

    // Through the dialog's own widgets: typing a code shows its name, the
    // untouched day edit gives today, the button adds and closes.
    void addStockDialogWidgets()
    {
        openStocks();
        ScriptedPrompts prompts;
        FavHost host;
        pickSubPool(host);
        QString shownName;
        // Plays the user while the dialog is open. The value returned is what showAddStockDialog
        // reports: -1 if the button left the dialog open, its result otherwise.
        host.tree->onDialog = [&](QDialog *dialog) {
            dialog->show();
            // The leading 1 is not a permitted first digit, so the edit drops it and 300750
            // remains. Keys arrive one by one, so the lookup also sees the unfinished codes on the
            // way.
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("codeEdit")), QStringLiteral("1300750"));
            shownName = dialog->findChild<QLabel *>(QStringLiteral("nameLabel"))->text();
            dialog->findChild<QTextEdit *>(QStringLiteral("noteEdit"))->setPlainText(QStringLiteral("放量"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("addButton")), Qt::LeftButton);
            return dialog->isVisible() ? -1 : dialog->result();
        };
        // Rejected is the expected result even after a successful add: the button closes the
        // dialog without accepting it. Success is read from the new leaf and the last box instead.
        QCOMPARE(host.tree->showAddStockDialog(), int(QDialog::Rejected));
        QCOMPARE(shownName, QStringLiteral("宁德时代"));
        auto *leaf = find(host.tree, QStringLiteral("2024-05-08 宁德时代"));
        QVERIFY(leaf);
        StockRecord stored;
        QVERIFY(fetchStockRecord(favDb, QStringLiteral("Folder1"), leaf->id, stored));
        QCOMPARE(stored.plan, QStringLiteral("放量"));
        QCOMPARE(prompts.calls().last().title, QStringLiteral("成功"));
        StockSqlMng::closeDatabase();
    }
};

KELVANE_TEST(FavoritesSelectTest)
#include "tst_favoritesselect.moc"
