/*
 * Drives the favourites tree through its menu actions and scripted dialogs, with a fake web server
 * and stores on disk, and checks that the tree, its file, the tables and the document last sent
 * agree. A test that needs a tree lays down its files first and then builds a FavHost, which reads
 * them; ending that host and building another stands for a restart. The random test rebuilds its
 * host many times in one run and judges its rules after each step. Login token, server address,
 * stock map and the tactic selection are globals shared by the tests, so init() and cleanup() must
 * frame each run.
 */
#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "fakewebapi.h"
#include "favfixture.h"
#include "favstore.h"
#include "globals.h"
#include "poolfiles.h"
#include "scriptedprompts.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "testmain.h"
#include "netcomm.h"
#include "webapistate.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <memory>

// A shared pool says "in step" only while it holds what was last sent, also
// after a restart: every road that adds to it marks it, and a road that adds
// nothing marks nothing.
// What the tree file holds agrees with the server and with the store: a
// share the file cannot record is withdrawn, and a pool's id names one
// table only.

using namespace FavFixture;

namespace {

// Reads the mark from the item given and does not look at its parents, so callers pass the shared
// pool itself even when the change was made in a pool below it. The pool must not be null.
bool dirty(QTreeWidgetItem *pool)
{
    return pool->data(0, ShareDirtyRole).toBool();
}

// Calls of other kinds that the prompts recorded are left out, so the size of the list is the
// number of messages shown.
QStringList messages(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const auto &call : prompts.calls(ScriptedPrompts::MessageCall))
        texts << call.text;
    return texts;
}

// The stocks of a pool document, "code day", depth first.
void documentStocks(const QJsonObject &node, QStringList &out)
{
    // Only the node type decides what is listed. A node without "children" yields an empty array,
    // which ends the recursion.
    if (node.value(QStringLiteral("node_type")).toString() == QLatin1String("stock"))
        out << node.value(QStringLiteral("code")).toString() + QLatin1Char(' ') + node.value(QStringLiteral("date")).toString();
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray())
        documentStocks(child.toObject(), out);
}

// What the store holds under 根 (pools 1, 2 and 3), "code day", sorted.
QStringList storedStocks()
{
    QStringList out;
    // The ids are fixed, so a pool added to the fixture under 根 must be added here as well. A row
    // of 600000 ending on 2024-05-06 gives "600000 2024-05-06", the same form as documentStocks(),
    // and both lists are sorted before they are compared because one follows the tree and the
    // other the tables.
    for (int id : {1, 2, 3})
        out += column(QStringLiteral("select code || ' ' || endday from Folder%1").arg(id));
    out.sort();
    return out;
}

// Compares the whole caption and returns the first match. Callers click the result directly, so
// the text passed must be exactly the one the dialog shows.
QPushButton *button(QDialog *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// Qt Test calls the private slots by itself, with init() and cleanup() around each data row.
// runPoolSequence() needs a seed, so it stands outside the slots and is called by
// randomSequencesKeepInStepTruthful().
class PoolChangesTest : public QObject
{
    Q_OBJECT

    void runPoolSequence(quint32 seed)
    {
        FakeWebApi api;
        QVERIFY(api.listen());
        webApiBaseUrl = api.baseUrl();
        loginToken = QStringLiteral("tok");
        api.setRoute(QStringLiteral("api/shares/s-1"), 200, "{}");
        // The server and the prompts are declared before the host and so outlive it: locals are
        // destroyed in reverse order, and a tree being torn down may still call on them. For the
        // same reason the lock, declared after the host, is released before it.
        ScriptedPrompts prompts;
        // A restart ends the tree and reads it again from its files.
        std::unique_ptr<FavHost> host;
        // Another program holding the store while the tree starts, and
        // until the store answers again.
        std::unique_ptr<DatabaseLock> lock;
        // These three point into the current host and own nothing. Each restart deletes what they
        // point to, so start() looks them up again.
        TestFavorites *tree = nullptr;
        CustomTreeWidgetItem *root = nullptr;
        CustomTreeWidgetItem *sub = nullptr;
        // The old lock goes first, so the old tree ends with the store free; only then does the
        // old host go and the new one come. A lock taken here stays held after the return, until a
        // later step lets it go or starts again.
        const auto start = [&](bool locked) {
            lock.reset();
            host.reset();
            if (locked) {
                QVERIFY(openStore());
                lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
                // The lock must be held before the host is built. Otherwise the new tree could
                // read its stocks and the locked restart would be an ordinary one.
                QVERIFY(lock->locked);
            }
            host = std::make_unique<FavHost>();
            tree = host->tree;
            root = tree->poolById(0);
            sub = tree->poolById(1);
        };
        start(false);
        // Every choice in the sequence is drawn from this generator, including those made while a
        // request is being answered, so a seed replays its run. Adding or reordering a draw
        // changes what a known seed does.
        QRandomGenerator rng(seed);
        QStringList events;
        QJsonObject lastSent;
        // False until a PUT has gone through. Before that there is no document to compare with,
        // and the in-step check at the end of each step is skipped.
        bool known = false;
        bool serverFails = false;
        int serial = 0;
        // Captures sub by reference, so after a restart it lists the leaves of the new tree. Only
        // direct children that are stocks count; the sub-pool 子 is passed over.
        const auto leaves = [&sub] {
            QList<CustomTreeWidgetItem *> out;
            for (int i = 0; i < sub->childCount(); ++i) {
                auto *leaf = treeNode(sub->child(i));
                if (leaf && leaf->isStock)
                    out << leaf;
            }
            return out;
        };
        // A note saved from the room: the row of a stock of the pool.
        const auto saveNote = [&] {
            // Chooses among the leaves shown, so with none shown it only reports that. The growing
            // serial makes each note differ from the one before, so a save always brings a new
            // text: the first is n1, the next n2.
            const QList<CustomTreeWidgetItem *> all = leaves();
            if (all.isEmpty())
                return QStringLiteral("note (no stock)");
            CustomTreeWidgetItem *leaf = all.at(int(rng.bounded(uint(all.size()))));
            const QString note = QStringLiteral("n%1").arg(++serial);
            tree->updateStockPlan(poolTableName(sub->id), leaf->id, {leaf->code, leaf->date}, note);
            return QStringLiteral("note %1 on %2").arg(note, leaf->code);
        };
        // When armed, the next PUT saves one note while the sync still waits for its answer. The
        // body of that request was complete before the note, so a pool that then called itself in
        // step would be caught by the last check of the step. Clearing the flag first keeps it to
        // one note per sync.
        bool armed = false;
        QString during;
        connect(&api, &FakeWebApi::requestReceived, &api, [&](const FakeWebApi::Request &request) {
            if (armed && request.method == "PUT") {
                armed = false;
                during = saveNote();
            }
        });
        for (int step = 0; step < 60; ++step) {
            // The upper bound is exclusive, so the draw is 0 to 12 and 12 falls to the default.
            // Notes take two of the thirteen values and syncs three, so both come up more often
            // than the other events.
            switch (rng.bounded(13)) {
            case 0:
            case 1:
                events << saveNote();
                break;
            case 2: {
                // Three codes on three days, 2024-06-01 to 2024-06-03, make nine stocks, so a run
                // of sixty steps can also try to add one the pool already holds.
                static const char *const codes[] = {"600000", "000001", "300750"};
                tree->checkself(sub, 0);
                tacticCode = QString::fromLatin1(codes[rng.bounded(3)]);
                tacticName = stockMap[tacticCode].name;
                tacticDate = QStringLiteral("2024-06-0%1").arg(1 + rng.bounded(3));
                tacticNote.clear();
                events << QStringLiteral("add %1 %2 %3").arg(tacticCode, tacticDate).arg(tree->addPendingStock());
                break;
            }
            case 3: {
                // With no leaf the break leaves the switch, not the loop: no event is noted, but
                // the checks below still run.
                const QList<CustomTreeWidgetItem *> all = leaves();
                if (all.isEmpty())
                    break;
                CustomTreeWidgetItem *leaf = all.at(int(rng.bounded(uint(all.size()))));
                // Noted before the call, because the leaf may not be used once its stock is
                // deleted.
                events << QStringLiteral("delete %1").arg(leaf->text(0));
                tree->setCurrentItem(leaf);
                tree->deleteClickedStock();
                break;
            }
            case 4: {
                const QList<CustomTreeWidgetItem *> all = leaves();
                if (all.isEmpty())
                    break;
                CustomTreeWidgetItem *leaf = all.at(int(rng.bounded(uint(all.size()))));
                events << QStringLiteral("down %1").arg(leaf->text(0));
                tree->setCurrentItem(leaf);
                tree->moveItemDown(true);
                break;
            }
            case 5:
            case 6:
            case 7: {
                armed = rng.bounded(2) == 1;
                during.clear();
                tree->setCurrentItem(root);
                // The mark and the request count are taken right before the sync, so what is
                // compared afterwards is the work of this sync alone.
                const bool wasDirty = dirty(root);
                const int before = api.requests().size();
                tree->syncSharedPool();
                armed = false;
                const QList<FakeWebApi::Request> sent = api.requests().mid(before);
                // A sync that sent nothing counts as not gone through, and so does one whose last
                // request was no PUT. The server's state is known from serverFails, since the
                // route answers 200 or 503 accordingly.
                const bool putOk = !serverFails && !sent.isEmpty() && sent.last().method == "PUT";
                if (putOk) {
                    // Taken from the body the server received, not from the tree, so later checks
                    // compare the tree with what really went out.
                    lastSent = QJsonDocument::fromJson(sent.last().body).object().value("pool_json").toObject();
                    known = true;
                    // The server's copy holds every stock the store does.
                    QStringList put;
                    documentStocks(lastSent.value(QStringLiteral("root")).toObject(), put);
                    put.sort();
                    // The store is not asked while the lock holds it. A note saved during the PUT
                    // does not disturb this comparison, since only code and day are compared.
                    if (!lock)
                        QVERIFY2(put == storedStocks(),
                                 qPrintable(QStringLiteral("seed %1: sent %2, the store holds %3; %4")
                                                .arg(seed)
                                                .arg(put.join(','), storedStocks().join(','),
                                                     events.join(QStringLiteral(", ")))));
                    // Checked with or without the lock: a document built while stocks are unread
                    // would lack them, and the server's copy would lose them.
                    QVERIFY2(Favorites::unreadPoolsIn(root) == 0,
                             qPrintable(QStringLiteral("seed %1: sent with stocks unread; %2")
                                            .arg(seed)
                                            .arg(events.join(QStringLiteral(", ")))));
                } else {
                    // A note saved during the failing request is a change of its own and may set
                    // the mark, so the mark must stay as it was only when nothing was saved
                    // meanwhile.
                    QVERIFY2(dirty(root) == wasDirty || !during.isEmpty(),
                             qPrintable(QStringLiteral("seed %1: a failed sync changed the mark; %2")
                                            .arg(seed)
                                            .arg(events.join(QStringLiteral(", ")))));
                }
                events << QStringLiteral("sync%1%2")
                              .arg(serverFails ? QStringLiteral(" (fails)") : QString(),
                                   during.isEmpty() ? QString() : QStringLiteral(" during: ") + during);
                break;
            }
            case 8:
                // The state lasts until this case is drawn again, so several syncs in a row may
                // fail, also across restarts.
                serverFails = !serverFails;
                api.setRoute(QStringLiteral("api/shares/s-1"), serverFails ? 503 : 200, "{}");
                events << (serverFails ? QStringLiteral("server fails") : QStringLiteral("server answers"));
                break;
            case 9:
                // Each rename adds one more apostrophe, so the name always changes, and with the
                // character that ends a string in SQL.
                sub->setText(0, sub->text(0) + QStringLiteral("'"));
                events << QStringLiteral("rename");
                break;
            case 10:
                // The document last sent and the known flag live outside the host, so an in-step
                // mark read back from the file is held against what was sent before the restart.
                start(false);
                events << QStringLiteral("restart");
                break;
            case 11:
                start(true);
                events << QStringLiteral("restart, the store locked");
                break;
            default:
                if (!lock)
                    break;
                // Released before the tree is told to read again; the other way round the read
                // would meet the lock once more.
                lock.reset();
                tree->readUnreadPools();
                events << QStringLiteral("the store answers");
                break;
            }
            // The leaves a pool shows are its stored rows, once it could
            // read them.
            if (!lock && Favorites::unreadPoolsIn(sub) == 0) {
                QStringList shown;
                for (CustomTreeWidgetItem *leaf : leaves())
                    shown << QString::number(leaf->id);
                shown.sort();
                // Both lists are sorted as text, so 10 comes before 9 in each and they still
                // match. Sorting also lets a moved leaf pass: the order shown is not under test
                // here, only which rows are there.
                QStringList stored = column(QStringLiteral("select id from Folder%1").arg(sub->id));
                stored.sort();
                QVERIFY2(shown == stored, qPrintable(QStringLiteral("seed %1: shows rows %2, the store holds %3; %4")
                                                         .arg(seed)
                                                         .arg(shown.join(','), stored.join(','),
                                                              events.join(QStringLiteral(", ")))));
            }
            // This works in one direction only. A marked pool may well equal the document sent, as
            // when a stock was added and deleted again; a pool without the mark may not differ
            // from it.
            if (known && !dirty(root))
                QVERIFY2(Favorites::buildPoolJson(root) == lastSent,
                         qPrintable(QStringLiteral("seed %1: in step, but not what was sent; %2")
                                        .arg(seed)
                                        .arg(events.join(QStringLiteral(", ")))));
        }
    }

private slots:
    // 根 (0, shared) > 池 (1: 600000 on 2024-05-06, 000001 on 2024-05-07)
    // > 子 (2); 根 > 空 (3).
    void init()
    {
        // Runs before each data row, and is also called by hand before each seed of the random
        // test.
        QVERIFY(freshSharedPoolStores());
        fillStockMap();
    }
    void cleanup()
    {
        // The fake servers are locals of the tests and gone by now, so an address or token left
        // here would send the next test to a server that no longer exists.
        stockMap.clear();
        loginToken.clear();
        webApiBaseUrl.clear();
        resetSelectionAndStores();
    }

    // Each road that adds stocks to a pool under a shared one marks it; a
    // dialog closed or a file not chosen adds nothing and marks nothing.
    void anAddMarksTheSharedPoolAndNothingElseDoes_data()
    {
        // The test chooses its branch by this text, partly by prefix: "excel again" shares a
        // branch with "excel", "add closed" with "add". A road that no branch matches ends in
        // 删除股票.
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("added");
        QTest::newRow("导入Excel of a new stock") << "excel" << 1;
        QTest::newRow("control: 导入Excel of a stock the pool holds on that day") << "excel again" << 0;
        QTest::newRow("添加股票 closed without a stock") << "add closed" << 0;
        QTest::newRow("control: 添加股票 of a stock") << "add" << 1;
        QTest::newRow("导入策略池 with no file chosen") << "import pool" << 0;
        QTest::newRow("导入通达信板块 with no file chosen") << "import block" << 0;
        QTest::newRow("导入通达信板块 of no stock the program knows") << "import unknown block" << 0;
        QTest::newRow("control: 导入通达信板块 of a stock") << "import known block" << 1;
        QTest::newRow("control: 删除股票") << "delete" << -1;
    }
    void anAddMarksTheSharedPoolAndNothingElseDoes()
    {
        QFETCH(QString, road);
        QFETCH(int, added);
        FavHost host;
        ScriptedPrompts prompts;
        TestFavorites *tree = host.tree;
        auto *root = find(tree, QStringLiteral("根"));
        auto *sub = find(tree, QStringLiteral("池"));
        // The pool must start shared and in step, or a mark found at the end would prove nothing.
        // The stocks change in 池 while the mark is read on 根, so the change has to climb to the
        // shared pool.
        QVERIFY(root->data(0, SharedRole).toBool() && !dirty(root));
        const int before = sub->childCount();
        // 删除股票 works on the current stock, so for that road child 1 has to be a stock leaf; the
        // other roads start from the pool.
        tree->setCurrentItem(road == QLatin1String("delete") ? sub->child(1) : sub);
        tree->checkself(tree->currentItem(), 0);

        if (road.startsWith(QLatin1String("excel"))) {
            // The second line repeats 600000 on 2024-05-06, which init() put into the pool, so the
            // import finds nothing new although the line itself is valid.
            const QString line = road == QLatin1String("excel") ? QStringLiteral("2024-06-03\t300750\t突破")
                                                                 : QStringLiteral("2024-05-06\t600000\t突破");
            // Plays the user in the dialog. It returns 0, the value of QDialog::Rejected, so the
            // stock has to come in through the click itself and not through the dialog's result.
            tree->onDialog = [line](QDialog *dialog) {
                dialog->findChild<QTextEdit *>(QStringLiteral("excelPasteBox"))->setPlainText(line);
                button(dialog, QStringLiteral("导入"))->click();
                return 0;
            };
            run(tree, QStringLiteral("导入Excel"));
        } else if (road.startsWith(QLatin1String("add"))) {
            const bool add = road == QLatin1String("add");
            // Without add the dialog is left untouched, which is the user closing it.
            tree->onDialog = [add](QDialog *dialog) {
                if (add) {
                    dialog->findChild<QLineEdit *>(QStringLiteral("codeEdit"))->setText(QStringLiteral("300750"));
                    dialog->findChild<QPushButton *>(QStringLiteral("addButton"))->click();
                }
                return 0;
            };
            run(tree, QStringLiteral("添加股票"));
        } else if (road == QLatin1String("import pool")) {
            run(tree, QStringLiteral("导入策略池"));
        } else if (road.startsWith(QLatin1String("import")) && road.endsWith(QLatin1String("block"))) {
            // For "import block" no path is queued, so the prompt finds no file chosen; the two
            // other roads get a file to read.
            if (road != QLatin1String("import block")) {
                const QString path = TestSupport::programDir() + QStringLiteral("/block.blk");
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                // 0300750 is a market digit before the code 300750, which the program knows.
                // 1688999 has the same form but names a stock it does not know, so a file was read
                // and still nothing is added.
                file.write(road == QLatin1String("import known block") ? "0300750\r\n" : "1688999\r\n");
                // Closed before the import runs, so that the line is on disk and not in the buffer
                // of this QFile.
                file.close();
                prompts.queuePath(path);
            }
            run(tree, QStringLiteral("导入通达信板块"));
        } else {
            run(tree, QStringLiteral("删除股票"));
        }
        QCOMPARE(sub->childCount(), before + added);
        // A deletion has added = -1 and must mark the pool just as an addition does; only 0 leaves
        // it in step.
        QCOMPARE(dirty(root), added != 0);
    }

    // A pasted line's code is a whole number of six digits: the six inside a
    // 通达信 code with its market digit (1000001 is 上证指数) or any longer
    // run are no stock's.
    void aPastedCodeIsAWholeNumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("code"); // empty: the line is skipped
        QTest::newRow("a 通达信 code 1000001 is not 000001") << "2024-05-06\t1000001\t上证指数" << "";
        QTest::newRow("seven digits 0002594 hold no code") << "2024-05-06\t0002594\t比亚迪" << "";
        QTest::newRow("a day run on into digits is no day") << "2024-05-061\t600000" << "";
        QTest::newRow("control: a code alone") << "2024-05-06\t000001\t平安银行" << "000001";
        QTest::newRow("control: with its market letters") << "2024/5/6\tSZ000001" << "000001";
        QTest::newRow("control: with its market suffix") << "2024年5月6日\t600000.SH\t突破" << "600000";
        // The run of seven digits is passed over without giving up the line: the search goes on to
        // the next field and finds 000001.
        QTest::newRow("control: a 通达信 code, then the code") << "2024-05-06\t1000001\t000001" << "000001";
    }
    void aPastedCodeIsAWholeNumber()
    {
        QFETCH(QString, line);
        QFETCH(QString, code);
        ExcelPasteRow row;
        // The return value tells whether the line is taken. The row is looked at only when a code
        // is expected.
        QCOMPARE(parseExcelPasteLine(line, 2, row), !code.isEmpty());
        if (!code.isEmpty())
            QCOMPARE(row.code, code);
    }

    // The server holds a share the tree file cannot record: after a restart
    // the pool would read as unshared, and sharing it again would make a
    // second copy. The share is withdrawn and one warning says why.
    void aShareTheTreeFileCannotRecordIsWithdrawn_data()
    {
        QTest::addColumn<bool>("fileFails");
        QTest::newRow("the tree file cannot be written") << true;
        QTest::newRow("control: it can") << false;
    }
    void aShareTheTreeFileCannotRecordIsWithdrawn()
    {
        QFETCH(bool, fileFails);
        // Replaces the shared tree of init() with an unshared one, and does so before the host is
        // built, since the host reads the file as it starts.
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"), pool(1, QStringLiteral("池")))));
        FakeWebApi api;
        QVERIFY(api.listen());
        webApiBaseUrl = api.baseUrl();
        loginToken = QStringLiteral("tok");
        // The POST hands out the id s9 and the withdrawal needs the DELETE route of that same id,
        // so the two routes must agree.
        api.setRoute(QStringLiteral("api/shares"), 200, "{\"share_id\":\"s9\"}");
        api.setRoute(QStringLiteral("api/shares/s9"), 204, QByteArray());
        {
            FavHost host;
            ScriptedPrompts prompts;
            auto *root = find(host.tree, QStringLiteral("根"));
            host.tree->setCurrentItem(root);
            host.tree->onDialog = [](QDialog *) { return QDialog::Accepted; };
            if (fileFails)
                host.tree->failWriteAfter = 0;
            host.tree->sharePool();
            // Writing works again before the host ends, so the restart below is not judged on a
            // file whose last write was made to fail.
            host.tree->failWriteAfter = -1;

            const QStringList told = messages(prompts);
            // One message is due in both rows: the warning of the withdrawal, or the word that the
            // pool is shared.
            QCOMPARE(told.size(), 1);
            QStringList sent;
            for (const FakeWebApi::Request &r : api.requests())
                sent << QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path;
            if (fileFails) {
                QVERIFY2(told.first().contains(QStringLiteral("已撤回")), qPrintable(told.first()));
                // The order counts: the DELETE uses the id that the answer to the POST brought. In
                // the control row a DELETE would mean a good share was taken back.
                QCOMPARE(sent, QStringList({"POST /api/shares", "DELETE /api/shares/s9"}));
            } else {
                QCOMPARE(sent, QStringList({"POST /api/shares"}));
            }
            QCOMPARE(root->data(0, SharedRole).toBool(), !fileFails);
        }
        // After a restart the tree says what the server holds.
        FavHost again;
        auto *root = find(again.tree, QStringLiteral("根"));
        // The check above read the items in memory; this one reads what reached the file, where a
        // share missing on one side only would show.
        QCOMPARE(root->data(0, SharedRole).toBool(), !fileFails);
        QCOMPARE(root->data(0, ShareIdRole).toString(), fileFails ? QString() : QStringLiteral("s9"));
    }

    // A tree file edited by hand holds two pools of one id: the first keeps
    // its table; the second gets one of its own, so deleting it drops no
    // stock of the first.
    void aRepeatedPoolIdNamesOneTableOnly_data()
    {
        QTest::addColumn<int>("secondId");
        QTest::newRow("two pools of id 3") << 3;
        QTest::newRow("control: ids 3 and 4") << 4;
    }
    void aRepeatedPoolIdNamesOneTableOnly()
    {
        QFETCH(int, secondId);
        writeTreeFile(treeXml(pool(0, QStringLiteral("根"),
                                   pool(3, QStringLiteral("甲")) + pool(secondId, QStringLiteral("乙")))));
        // Put into the table of pool 3 before any tree is open. The insert is verified, so the
        // stock compared below was really there.
        QVERIFY(addRow(3, {"300750", "宁德时代", "2024-05-08", "2024-05-08", {}, "甲的", 1, {}}) > 0);
        {
            FavHost host;
            ScriptedPrompts prompts;
            auto *first = find(host.tree, QStringLiteral("甲"));
            auto *second = find(host.tree, QStringLiteral("乙"));
            QCOMPARE(childTexts(first), QStringList{"2024-05-08 宁德时代"});
            // Were the table shared, 乙 would list the stock of 甲 as well.
            QCOMPARE(childTexts(second), QStringList());
            QVERIFY(first->id != second->id);
            host.tree->setCurrentItem(second);
            run(host.tree, QStringLiteral("删除策略池"));
            // Asks the store itself, because the leaf under 甲 could still be shown after its table
            // was dropped.
            QCOMPARE(column(QStringLiteral("select code from Folder3")), QStringList{"300750"});
        }
        FavHost again;
        QCOMPARE(childTexts(find(again.tree, QStringLiteral("甲"))), QStringList{"2024-05-08 宁德时代"});
        QVERIFY(!find(again.tree, QStringLiteral("乙")));
    }

    // Seeded random sequences of what the user, the room and the server do
    // to a shared pool. Invariant, checked after every event: once a sync
    // has gone through, a pool that says "in step" holds exactly the
    // document last sent (what the server has); a failed sync changes
    // nothing it was about. The suite's seeds (KELVANE_POOL_SEEDS=n runs
    // seeds 1..n instead) print the events of a failing one.
    void randomSequencesKeepInStepTruthful()
    {
        QList<quint32> seeds = {3, 7, 11};
        if (qEnvironmentVariableIsSet("KELVANE_POOL_SEEDS")) {
            seeds.clear();
            // With the value 2 the seeds are 1 and 2. A value that is no number reads as 0 and
            // leaves the list empty.
            for (int seed = 1; seed <= qEnvironmentVariableIntValue("KELVANE_POOL_SEEDS"); ++seed)
                seeds << quint32(seed);
        }
        for (const quint32 seed : qAsConst(seeds)) {
            // Called by hand so that each seed starts from fresh stores. Qt Test calls both around
            // the whole test too, so init() runs twice before the first seed and cleanup() twice
            // after the last: both must bear repeating.
            init();
            runPoolSequence(seed);
            cleanup();
            // A failed QVERIFY returns only from the function it stands in, so the failure has to
            // be asked for here. Cleaning up comes first, and the run stops at the first failing
            // seed.
            if (QTest::currentTestFailed())
                return;
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it; without it the meta-object code would be missing at link time.
KELVANE_TEST(PoolChangesTest)
#include "tst_poolchanges.moc"
