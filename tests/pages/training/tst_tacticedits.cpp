#include "testmain.h"

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "fakewebapi.h"
#include "favorites.h"
#include "favstore.h"
#include "followpools.h"
#include "followroles.h"
#include "hislimitupmodel.h"
#include "globals.h"
#include "histroypage.h"
#include "limituprow.h"
#include "roomfixture.h"
#include "roomhelpers.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "stocktable.h"
#include "tacticpooltestsupport.h"
#include "texteditwithim.h"
#include "netcomm.h"
#include "webapistate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFocusEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

// An edit of a tactic-pool row reaches the training room's charts as the
// row now stands: the marks of a row are only ever drawn on a chart of the
// stock the row holds.

using namespace TacticPoolTest;

namespace {

void leaveEditor(QTextEdit *editor)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(editor, &out);
}

void typeAtEnd(QTextEdit *editor, const QString &text)
{
    editor->moveCursor(QTextCursor::End);
    editor->insertPlainText(text);
}

// The words of a row's stored note.
QString storedWords(const QString &table, int rowId)
{
    QSqlQuery q(favDb);
    q.prepare(QStringLiteral("select plan from %1 where id = ?").arg(table));
    q.addBindValue(rowId);
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    QTextDocument doc;
    doc.setHtml(q.value(0).toString());
    return doc.toPlainText();
}

int warningCount(const ScriptedPrompts &prompts)
{
    int n = 0;
    for (const ScriptedPrompts::Call &call : prompts.calls(ScriptedPrompts::MessageCall))
        n += call.messageKind == Prompts::Warning ? 1 : 0;
    return n;
}

} // namespace

class TacticEditsTest : public QObject
{
    Q_OBJECT

    // The room on an emptied store and tree, the stock database open for
    // the edit dialog's name lookups; the pool 根 > 短线 (Folder2) holding
    // 600000 浦发银行 on 2024-03-01 with one buy, which the tree clicked.
    CustomTreeWidgetItem *clicked = nullptr;

    bool buildRoom(RoomFixture &room)
    {
        StockDbFixture::create(TestSupport::programDir());
        StockSqlMng().openDatabase();
        if (!buildRoomOnEmptyPools(room))
            return false;
        Favorites *tree = room.page->favorites;
        CustomTreeWidgetItem *root = pool(QStringLiteral("根"), 1);
        CustomTreeWidgetItem *shortTerm = pool(QStringLiteral("短线"), 2, root);
        tree->addTopLevelItem(root);
        const int row = addRow(QStringLiteral("Folder2"), {"600000", "浦发银行", "2024-03-01", "2024-03-01",
                                                         "b|2024-03-01 09:31|10|100", ""});
        if (row <= 0)
            return false;
        clicked = leaf(shortTerm, row, QStringLiteral("600000"), QStringLiteral("浦发银行"),
                       QStringLiteral("2024-03-01"));
        tree->checkself(clicked, 0);
        return room.main()->code() == QLatin1String("600000")
               && room.main()->callsOf(QStringLiteral("setTradeRecords")) == QStringList{"setTradeRecords 1"};
    }

    // The room on an emptied store and tree: 根 > 短线 (Folder2) holding
    // 600000 浦发银行 on 2024-03-01 (note "买点：突破") and 000001 平安银行 on
    // 2024-05-06 (note "乙"), nothing clicked.
    QList<CustomTreeWidgetItem *> caseLeaves;
    bool buildCasePool(RoomFixture &room)
    {
        caseLeaves.clear();
        if (!buildRoomOnEmptyPools(room))
            return false;
        CustomTreeWidgetItem *root = pool(QStringLiteral("根"), 1);
        CustomTreeWidgetItem *shortTerm = pool(QStringLiteral("短线"), 2, root);
        room.page->favorites->addTopLevelItem(root);
        const int first = addRow(QStringLiteral("Folder2"),
                                 {"600000", "浦发银行", "2024-03-01", "2024-03-01", "", "<p>买点：突破</p>"});
        const int second = addRow(QStringLiteral("Folder2"),
                                  {"000001", "平安银行", "2024-05-06", "2024-05-06", "", "<p>乙</p>"});
        if (first <= 0 || second <= 0)
            return false;
        caseLeaves << leaf(shortTerm, first, QStringLiteral("600000"), QStringLiteral("浦发银行"),
                           QStringLiteral("2024-03-01"))
                   << leaf(shortTerm, second, QStringLiteral("000001"), QStringLiteral("平安银行"),
                           QStringLiteral("2024-05-06"));
        return true;
    }
    int caseRow(int i) const { return caseLeaves.at(i)->id; }

    // 删除股票 of the clicked stock, then 000001 平安银行 added to its pool
    // with the note 乙计划; the new row's id (-1 when it was not added).
    int deleteClickedAndAddAnother(Favorites *tree)
    {
        CustomTreeWidgetItem *pool = treeNode(clicked->parent());
        tree->setCurrentItem(clicked);
        tree->deleteClickedStock();
        clicked = nullptr;
        tacticPoolItem = pool;
        tree->poolPickedInTree = true;
        tacticCode = QStringLiteral("000001");
        tacticName = QStringLiteral("平安银行");
        tacticDate = QStringLiteral("2024-05-06");
        tacticNote = QStringLiteral("<p>乙计划</p>");
        if (!tree->addPendingStock())
            return -1;
        return treeNode(pool->child(pool->childCount() - 1))->id;
    }

private slots:
    void cleanup()
    {
        chartCmdFromPool = 0;
        tacticIsStock = false;
        tacticPoolTable.clear();
        tacticRowId = 0;
        tacticCode.clear();
        tacticName.clear();
        tacticPoolItem = nullptr;
        clicked = nullptr;
        StockSqlMng::closeDatabase();
    }

    // 修改股票 on the clicked leaf: a new code takes the row away from the
    // chart that shows the old one (no marks of the new stock on it), and
    // the clicked stock follows the row; new trades of the same stock are
    // drawn.
    void anEditedRowDrawsOnlyOnItsOwnStock_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("trades");
        QTest::addColumn<QStringList>("marks");
        QTest::newRow("another code: no marks on the old stock")
            << "000001" << "b|2024-03-01 09:35|2.35|100" << QStringList{"clearTradeRecords"};
        QTest::newRow("control: the same stock with new trades")
            << "600000" << "b|2024-03-01 09:31|10|100,s|2024-03-01 14:50|11|100" << QStringList{"setTradeRecords 2"};
    }
    void anEditedRowDrawsOnlyOnItsOwnStock()
    {
        QFETCH(QString, code);
        QFETCH(QString, trades);
        QFETCH(QStringList, marks);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        room.main()->calls.clear();

        QVERIFY(room.page->favorites->applyStockEdit(clicked, {code, QDate(2024, 3, 1), trades}));
        QCOMPARE(room.main()->code(), QStringLiteral("600000"));
        QStringList drawn = room.main()->callsOf(QStringLiteral("setTradeRecords"))
                            + room.main()->callsOf(QStringLiteral("clearTradeRecords"));
        QCOMPARE(drawn, marks);
        QCOMPARE(tacticCode, code);

        // Any later refresh (a mode switch, a reload) reads the row as it is.
        room.main()->calls.clear();
        room.page->refreshTradeMarkers(room.main());
        drawn = room.main()->callsOf(QStringLiteral("setTradeRecords"))
                + room.main()->callsOf(QStringLiteral("clearTradeRecords"));
        QCOMPARE(drawn, marks);
    }

    // The marks are refreshed on every view of the pair, not only the
    // focused one: in compare mode the edited stock may be on the other.
    void anEditReachesTheViewThatShowsTheRow()
    {
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        room.page->setViewMode(2, false);
        room.sub()->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        room.page->onFocusedChartChanged(QStringLiteral("history_sub"));
        room.main()->calls.clear();
        QVERIFY(room.page->favorites->applyStockEdit(
            clicked, {"600000", QDate(2024, 3, 1), "b|2024-03-01 09:31|10|100,s|2024-03-01 14:50|11|100"}));
        QCOMPARE(room.main()->callsOf(QStringLiteral("setTradeRecords")), QStringList{"setTradeRecords 2"});
    }

    // A note edited in the room's note editor (a pool's description, a
    // stock's note) changes the shared pool's document: it is marked.
    void aNoteEditedInTheRoomMarksTheSharedPool_data()
    {
        QTest::addColumn<bool>("stock");
        QTest::newRow("a pool's description") << false;
        QTest::newRow("a stock's note") << true;
    }
    void aNoteEditedInTheRoomMarksTheSharedPool()
    {
        QFETCH(bool, stock);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        QTreeWidgetItem *root = room.page->favorites->topLevelItem(0);
        root->setData(0, SharedRole, true);
        room.page->favorites->checkself(stock ? static_cast<QTreeWidgetItem *>(clicked) : clicked->parent(), 0);
        room.page->tacticsEditor->insertPlainText(QStringLiteral("改"));
        QVERIFY(room.page->saveShownNote());
        QVERIFY(root->data(0, ShareDirtyRole).toBool());
    }

    // 查股票 on a limit-up store another program holds: the room says so and
    // keeps the rows it shows, never an empty table for "nothing found".
    void aLimitupSearchThatCannotReadSaysSo_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("store held by another program") << true;
        QTest::newRow("control: store free") << false;
    }
    void aLimitupSearchThatCannotReadSaysSo()
    {
        QFETCH(bool, locked);
        StockSqlMng::closeDatabase();
        const QString path = StockDbFixture::create(TestSupport::programDir());
        QVERIFY(!path.isEmpty());
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("insert into limitups (code,name,limitupdate,enter_time,"
                                                          "resons,content) values ('000001.SZ','平安银行',"
                                                          "'2024-03-03',0,'银行','首板')")));
        StockSqlMng().openDatabase();
        RoomFixture room;
        QVERIFY(room.build());
        ScriptedPrompts prompts;
        LimitupRow shown;
        shown.code = QStringLiteral("600000");
        shown.name = QStringLiteral("浦发银行");
        hisLimitupRows = {shown};
        std::unique_ptr<DatabaseLock> lock;
        if (locked) {
            lock = std::make_unique<DatabaseLock>(path, StockSqlMng::database());
            QVERIFY(lock->locked);
        }
        room.page->energySearchEdit->setText(QStringLiteral("平安"));
        room.page->nameSearchButton->click();
        lock.reset();
        QStringList names;
        for (const LimitupRow &r : hisLimitupRows)
            names << r.name;
        QCOMPARE(names, QStringList{locked ? "浦发银行" : "平安银行"});
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), locked ? 1 : 0);
        hisLimitupRows.clear();
        StockSqlMng::closeDatabase();
    }

    // The realtime header's previous close of an index comes from the index
    // record only: without it there is none, never the stock of its digits.
    void anIndexHeaderNeverTakesTheStockOfItsDigits_data()
    {
        QTest::addColumn<bool>("isIndex");
        QTest::addColumn<bool>("found");
        QTest::newRow("an index without its record") << true << false;
        QTest::newRow("control: the stock") << false << true;
    }
    void anIndexHeaderNeverTakesTheStockOfItsDigits()
    {
        QFETCH(bool, isIndex);
        QFETCH(bool, found);
        indexMap.erase(QStringLiteral("SH000852"));
        Stock &stock = stockMap[QStringLiteral("000852")];
        stock.code = QStringLiteral("000852");
        stock.name = QStringLiteral("石化机械");
        stock.preclose = 5;
        stockList.push_back(&stock);
        QString name;
        double previousClose = 0;
        QCOMPARE(lookupQuoteBase(QStringLiteral("SH000852"), isIndex, &name, &previousClose), found);
        QCOMPARE(previousClose, found ? 5.0 : 0.0);
        stockList.erase(std::remove(stockList.begin(), stockList.end(), &stock), stockList.end());
        stockMap.erase(QStringLiteral("000852"));
    }

    // A followed pool's stock pressed becomes the pending stock whole: an
    // add with no code typed stores its code with its own name.
    void aFollowedStockBecomesPendingWhole()
    {
        RoomFixture room;
        QVERIFY(buildRoom(room));
        tacticCode = QStringLiteral("000001");
        tacticName = QStringLiteral("平安银行");
        auto *item = new QTreeWidgetItem(room.page->followTree, {QStringLiteral("关注的股票")});
        item->setData(0, FollowRole::IsStock, true);
        item->setData(0, FollowRole::Code, QStringLiteral("600519"));
        item->setData(0, FollowRole::Name, QStringLiteral("贵州茅台"));
        item->setData(0, FollowRole::Date, QStringLiteral("2024-01-10"));
        item->setData(0, FollowRole::Note, QStringLiteral("<p>别人的笔记</p>"));
        emit room.page->followTree->itemPressed(item, 0);
        QCOMPARE(tacticCode, QStringLiteral("600519"));
        QCOMPARE(tacticName, QStringLiteral("贵州茅台"));
    }

    // Picking a limit-up row of another stock drops the pending stock as a
    // whole: no name is left for a code typed or picked later.
    void aLimitupRowDropsThePendingStockWhole()
    {
        RoomFixture room;
        QVERIFY(buildRoom(room));
        // The clicked stock, pending as a whole.
        tacticCode = QStringLiteral("600000");
        tacticName = QStringLiteral("浦发银行");
        LimitupRow row;
        row.code = QStringLiteral("000001");
        row.name = QStringLiteral("平安银行");
        row.limitupdate = QStringLiteral("2024-03-04");
        hisLimitupRows = {row};
        room.page->showFirstLimitupRow(true);
        QCOMPARE(tacticCode, QString());
        QCOMPARE(tacticName, QString());
        hisLimitupRows.clear();
    }

    // A case opened again shows its note as its row holds it now, on every
    // road: the search keeps the notes it read until the next search, and
    // a note shown from that copy was saved over the newer one.
    void aReopenedCaseShowsItsNoteAsStoredNow_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("the result pressed again from the same list") << "list";
        QTest::newRow("control: the search run again before the press") << "search";
        QTest::newRow("control: the case picked in the tree") << "tree";
    }
    void aReopenedCaseShowsItsNoteAsStoredNow()
    {
        QFETCH(QString, road);
        RoomFixture room;
        QVERIFY(buildCasePool(room));
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        TextEditWithIM *editor = page->tacticsEditor;
        const int first = caseRow(0);

        page->searchTactics(QStringLiteral("浦发"), QString(), QString());
        QCOMPARE(page->replayList->count(), 1);
        emit page->replayList->itemPressed(page->replayList->item(0));
        QCOMPARE(editor->toPlainText(), QStringLiteral("买点：突破"));
        typeAtEnd(editor, QStringLiteral(" stop 9.5"));
        leaveEditor(editor);
        // Another stock, picked in the tree.
        page->favorites->checkself(caseLeaves.at(1), 0);
        QCOMPARE(editor->toPlainText(), QStringLiteral("乙"));

        if (road == QLatin1String("search"))
            page->searchTactics(QStringLiteral("浦发"), QString(), QString());
        if (road == QLatin1String("tree"))
            page->favorites->checkself(caseLeaves.at(0), 0);
        else
            emit page->replayList->itemPressed(page->replayList->item(0));
        QCOMPARE(editor->toPlainText(), QStringLiteral("买点：突破 stop 9.5"));
        typeAtEnd(editor, QStringLiteral(" add 10.2"));
        leaveEditor(editor);
        QCOMPARE(storedWords(QStringLiteral("Folder2"), first), QStringLiteral("买点：突破 stop 9.5 add 10.2"));
        QCOMPARE(warningCount(prompts), 0);
    }

    // A result whose stock was deleted after the search: the next stock
    // added to the pool takes its row id, and the result must neither show
    // the deleted stock nor tie its note to the new stock's row.
    void aDeletedCasesResultOpensNoOtherStock_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("the deleted stock's result pressed") << true;
        QTest::newRow("control: the search run again") << false;
    }
    void aDeletedCasesResultOpensNoOtherStock()
    {
        QFETCH(bool, stale);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        Favorites *tree = page->favorites;
        TextEditWithIM *editor = page->tacticsEditor;
        const int gone = clicked->id;
        QSqlQuery q(favDb);
        QVERIFY(q.exec(QStringLiteral("update Folder2 set plan = '<p>甲计划</p>' where id = %1").arg(gone)));

        page->searchTactics(QStringLiteral("浦发"), QString(), QString());
        QCOMPARE(page->replayList->count(), 1);
        const int reused = deleteClickedAndAddAnother(tree);
        QCOMPARE(reused, gone);

        if (!stale) {
            page->searchTactics(QStringLiteral("浦发"), QString(), QString());
            QCOMPARE(page->replayList->item(0)->text(), QStringLiteral("找不到该股票的相关战法：浦发"));
            page->searchTactics(QStringLiteral("平安"), QString(), QString());
        }
        room.main()->calls.clear();
        emit page->replayList->itemPressed(page->replayList->item(0));
        QCOMPARE(room.main()->callsOf(QStringLiteral("setSymbol")),
                 stale ? QStringList() : QStringList{"setSymbol 000001 平安银行"});
        QCOMPARE(warningCount(prompts), stale ? 1 : 0);
        // Whatever the editor shows now, typing in it reaches no other
        // stock's note.
        typeAtEnd(editor, QStringLiteral("改"));
        leaveEditor(editor);
        QCOMPARE(storedWords(QStringLiteral("Folder2"), reused), stale ? QStringLiteral("乙计划")
                                                                       : QStringLiteral("乙计划改"));
    }

    // The note shown goes back only into the row it was read from, and only
    // while that row holds the stock it was read with; a code given in
    // 修改股票 is the same case's.
    void aShownNoteGoesOnlyToTheStockItWasReadWith_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("its stock deleted and the row given to the next stock added") << "reused";
        QTest::newRow("control: its stock still there") << "";
        QTest::newRow("control: the case given another code in 修改股票") << "recoded";
    }
    void aShownNoteGoesOnlyToTheStockItWasReadWith()
    {
        QFETCH(QString, meanwhile);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        Favorites *tree = page->favorites;
        TextEditWithIM *editor = page->tacticsEditor;
        const int row = clicked->id;
        QSqlQuery q(favDb);
        QVERIFY(q.exec(QStringLiteral("update Folder2 set plan = '<p>甲计划</p>' where id = %1").arg(row)));
        tree->checkself(clicked, 0);
        QCOMPARE(editor->toPlainText(), QStringLiteral("甲计划"));

        if (meanwhile == QLatin1String("reused")) {
            QCOMPARE(deleteClickedAndAddAnother(tree), row);
        } else if (meanwhile == QLatin1String("recoded")) {
            QVERIFY(tree->applyStockEdit(clicked, {QStringLiteral("000001"), QDate(2024, 3, 1), QString()}));
        }
        typeAtEnd(editor, QStringLiteral("改"));
        leaveEditor(editor);
        QCOMPARE(storedWords(QStringLiteral("Folder2"), row),
                 meanwhile == QLatin1String("reused") ? QStringLiteral("乙计划") : QStringLiteral("甲计划改"));
        QCOMPARE(warningCount(prompts), meanwhile == QLatin1String("reused") ? 1 : 0);
    }

    // 实战备注 opens with the note as the limit-up store holds it now, not
    // the copy read when the day was shown.
    void aLimitupNoteOpensAsStoredNow_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("the note written since the day was shown") << true;
        QTest::newRow("control: unchanged") << false;
    }
    void aLimitupNoteOpensAsStoredNow()
    {
        QFETCH(bool, changed);
        StockSqlMng::closeDatabase();
        const QString path = StockDbFixture::create(TestSupport::programDir());
        QVERIFY(StockDbFixture::exec(path, QStringLiteral("insert into limitups (code,name,limitupdate,enter_time,"
                                                          "resons,content) values ('000001.SZ','平安银行',"
                                                          "'2024-03-04',0,'银行','首板')")));
        StockSqlMng().openDatabase();
        RoomFixture room;
        QVERIFY(room.build());
        ScriptedPrompts prompts;
        room.page->showlimitup(QStringLiteral("2024-03-04"));
        QCOMPARE(room.page->hisLimitupModel->rowCount(), 1);
        if (changed) {
            QSqlQuery q(StockSqlMng::database());
            QVERIFY(q.exec(QStringLiteral("update limitups set content = '首板，次日高开' where code = '000001.SZ'")));
        }
        QString shown;
        QTimer::singleShot(0, [&shown] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shown = dialog->findChild<QTextEdit *>()->toPlainText();
            dialog->reject();
        });
        room.page->editLimitupNote(room.page->hisLimitupModel->index(0, 9));
        QCOMPARE(shown, changed ? QStringLiteral("首板，次日高开") : QStringLiteral("首板"));
        hisLimitupRows.clear();
    }

    // A note saved from the room while a share or sync of its pool waits
    // for the web API is not in the copy sent: the pool is not in step.
    void aSharedPoolChangedWhileItsRequestWaitsIsNotInStep_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("during"); // the note is saved while the request waits, else before it
        QTest::newRow("a note saved during 分享策略池") << "share" << true;
        QTest::newRow("a note saved during 同步分享") << "sync" << true;
        QTest::newRow("control: a note saved before 同步分享 goes out with it") << "sync" << false;
        QTest::newRow("control: a note saved before 分享策略池 goes out with it") << "share" << false;
    }
    void aSharedPoolChangedWhileItsRequestWaitsIsNotInStep()
    {
        QFETCH(QString, action);
        QFETCH(bool, during);
        const bool share = action == QLatin1String("share");
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        Favorites *tree = page->favorites;
        TextEditWithIM *editor = page->tacticsEditor;
        FakeWebApi api;
        QVERIFY(api.listen());
        webApiBaseUrl = api.baseUrl();
        loginToken = QStringLiteral("tok");
        api.setRoute(QStringLiteral("api/shares"), 200, "{\"share_id\":\"s1\"}");
        api.setRoute(QStringLiteral("api/shares/s1"), 200, "{}");
        QTreeWidgetItem *root = tree->topLevelItem(0);
        if (!share) {
            root->setData(0, SharedRole, true);
            root->setData(0, ShareIdRole, QStringLiteral("s1"));
            root->setData(0, ShareDirtyRole, false);
        }
        {
            // The menu's pool current, the stock's note in the editor.
            const QSignalBlocker quiet(tree);
            tree->setCurrentItem(root);
        }
        tree->checkself(clicked, 0);
        const auto saveNote = [editor] {
            typeAtEnd(editor, QStringLiteral("补记"));
            leaveEditor(editor);
        };
        const QByteArray waitsOn = share ? "POST" : "PUT";
        connect(&api, &FakeWebApi::requestReceived, page, [&](const FakeWebApi::Request &request) {
            if (during && request.method == waitsOn)
                saveNote();
        });
        if (!during)
            saveNote();
        if (share) {
            QTimer::singleShot(0, [] {
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    dialog->accept();
            });
            tree->sharePool();
        } else {
            tree->syncSharedPool();
        }
        QVERIFY(storedWords(QStringLiteral("Folder2"), clicked->id).endsWith(QStringLiteral("补记")));
        QVERIFY(root->data(0, SharedRole).toBool());
        const QByteArray sent = api.requests().last().body;
        QCOMPARE(sent.contains("补记"), !during);
        QCOMPARE(root->data(0, ShareDirtyRole).toBool(), during);
        webApiBaseUrl.clear();
        loginToken.clear();
    }

    // 取消分享 of one's own share in the 研习库 tab: the pool that held the
    // share is no longer shown as shared; a pool of another share is.
    void aShareWithdrawnInTheFollowTabUnsharesItsPool_data()
    {
        QTest::addColumn<QString>("poolShare");
        QTest::addColumn<bool>("stillShared");
        QTest::newRow("the pool of the withdrawn share") << "S1" << false;
        QTest::newRow("control: the pool of another share") << "S2" << true;
    }
    void aShareWithdrawnInTheFollowTabUnsharesItsPool()
    {
        QFETCH(QString, poolShare);
        QFETCH(bool, stillShared);
        FakeWebApi api;
        QVERIFY(api.listen());
        webApiBaseUrl = api.baseUrl();
        loginToken = QStringLiteral("tok");
        loginUserName = QStringLiteral("alice");
        QDir().mkpath(dataFilePath(QString()));
        {
            QFile cache(dataFilePath(QStringLiteral("follow_cache.json")));
            QVERIFY(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
            cache.write(R"({"items":[{"share_id":"S1","owner_username":"alice","title":"我的池","summary":""}]})");
        }
        api.setRoute(QStringLiteral("/api/shares/S1"), 204, QByteArray());
        api.setRoute(QStringLiteral("/api/follows/S1"), 204, QByteArray());
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        HistroyPage *page = room.page;
        QTreeWidgetItem *root = page->favorites->topLevelItem(0);
        root->setData(0, SharedRole, true);
        root->setData(0, ShareIdRole, poolShare);
        QTreeWidgetItem *item = page->followPools->shareItem(QStringLiteral("S1"));
        QVERIFY(item);
        page->followTree->setCurrentItem(item);
        page->followPools->prepareFollowMenu();
        prompts.queueConfirm(true);
        for (QAction *action : page->followPools->menu()->actions()) {
            if (action->text() == QStringLiteral("取消分享"))
                page->followPools->onFollowContextAction(action);
        }
        QTRY_COMPARE(page->followTree->topLevelItemCount(), 0);
        QCOMPARE(root->data(0, SharedRole).toBool(), stillShared);
        QCOMPARE(root->data(0, ShareIdRole).toString(), stillShared ? poolShare : QString());
        QFile::remove(dataFilePath(QStringLiteral("follow_cache.json")));
        webApiBaseUrl.clear();
        loginToken.clear();
        loginUserName = QString();
    }

    // A pool's description goes back only to the pool it was read from: a
    // pool made after that one was deleted may get its id (the smallest
    // free one) and its address (deleted here with nothing allocated
    // between, the allocator hands the new pool the old one's memory).
    void aPoolDescriptionGoesOnlyToItsOwnPool_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("its pool deleted and a new pool made") << true;
        QTest::newRow("control: its pool still there") << false;
    }
    void aPoolDescriptionGoesOnlyToItsOwnPool()
    {
        QFETCH(bool, deleted);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        ScriptedPrompts prompts;
        Favorites *tree = room.page->favorites;
        TextEditWithIM *editor = room.page->tacticsEditor;
        auto *root = treeNode(tree->topLevelItem(0));
        CustomTreeWidgetItem *old = tree->addSubPoolItem(root);
        QVERIFY(old);
        old->desc = QStringLiteral("旧池说明");
        tree->checkself(old, 0);
        QCOMPARE(editor->toPlainText(), QStringLiteral("旧池说明"));
        CustomTreeWidgetItem *shown = old;
        if (deleted) {
            const int id = old->id;
            delete old;
            shown = tree->addSubPoolItem(root);
            QVERIFY(shown);
            QCOMPARE(shown->id, id);
            shown->desc = QStringLiteral("新池说明");
        }
        typeAtEnd(editor, QStringLiteral("改"));
        leaveEditor(editor);
        QCOMPARE(shown->desc, deleted ? QStringLiteral("新池说明") : QStringLiteral("旧池说明改"));
    }
};

KELVANE_TEST(TacticEditsTest)
#include "tst_tacticedits.moc"
