#include "testmain.h"

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "favorites.h"
#include "favstore.h"
#include "followroles.h"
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

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

// An edit of a tactic-pool row reaches the training room's charts as the
// row now stands: the marks of a row are only ever drawn on a chart of the
// stock the row holds.

using namespace TacticPoolTest;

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
};

KELVANE_TEST(TacticEditsTest)
#include "tst_tacticedits.moc"
