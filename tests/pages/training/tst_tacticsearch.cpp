/*
 * Checks how a stock's saved cases are searched and opened in the training room, from the text a
 * user types to the charts, the note editor and the selection globals. Pools are built as tree
 * items whose id names a Folder table in the favorites store; rows are put in that table, and a
 * search walks the tree, reads the tables and ranks what matches. The trade text, note preview,
 * line wrapping and limit-up searches behind the same page are tested beside it. Chart calls are
 * recorded by the fixture's views, so tests compare call lists such as "setTradeRecords 2".
 * Selection lives in process-wide variables, which are reset after each test.
 */
#include "testmain.h"

#include "customtreewidgetitem.h"
#include "databaselock.h"
#include "embeddedfonts.h"
#include "favorites.h"
#include "favstore.h"
#include "followroles.h"
#include "globals.h"
#include "histroypage.h"
#include "limituprow.h"
#include "replayresultitemwidget.h"
#include "roomfixture.h"
#include "scriptedprompts.h"
#include "stockdbfixture.h"
#include "stocksqlmng.h"
#include "tacticpooltestsupport.h"
#include "tacticsearch.h"
#include "texteditwithim.h"
#include "trademarks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace TacticPoolTest;

namespace {

// Seconds since the epoch for a minute-precise text read as local time. Expected mark times go
// through the same local zone as the program's, so the comparison holds on a machine in any time
// zone.
qint64 localSecs(const QString &text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm")).toSecsSinceEpoch();
}

// Flattens records to "code name date path" lines, so one list comparison checks both the order
// and the contents. Two rows that differ in nothing but their id give equal lines and need their
// rowId compared as well.
QStringList describe(const QVector<TacticRecord> &records)
{
    QStringList out;
    for (const TacticRecord &r : records)
        out << QStringLiteral("%1 %2 %3 %4").arg(r.code, r.name, r.date, r.poolPath);
    return out;
}

} // namespace

// Each test builds its own room, but the selection and the limit-up rows are globals shared with
// the page code, so what one test leaves there would decide what the next one sees. The order of
// the tests must not matter.
class TacticSearchTest : public QObject
{
    Q_OBJECT

    void resetSelection()
    {
        chartCmdFromPool = 0;
        tacticIsStock = false;
        tacticPoolTable.clear();
        tacticRowId = 0;
        tacticCode.clear();
        // Points at an item of a tree that belonged to the finished test's room, so it must not be
        // carried over into the next test.
        tacticPoolItem = nullptr;
    }

    // The room with an empty tree on a store whose pool tables are gone.
    bool buildRoom(RoomFixture &room) { return TacticPoolTest::buildRoomOnEmptyPools(room); }

private slots:
    // QTest runs this after each test function and after each data row, also when a check failed
    // and the function returned early. Reset shared state here rather than at the end of a test
    // body.
    void cleanup()
    {
        resetSelection();
        hisLimitupRows.clear();
    }

    // The count column is the number of marks read before parsing stopped, not always zero on
    // failure. The error column is the exact message, with the number of the offending trade
    // counted from 1 and its text as written.
    void tradesTextBecomesMarks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("error");

        // The rows that expect two marks all spell out these same two trades, because the test
        // body compares their fields with fixed values. A new two-mark row has to keep the prices,
        // quantities and times.
        const QString buy = QStringLiteral("b|2024-03-01 09:31|10.5|100");
        const QString sell = QStringLiteral("s|2024-03-01 09:32|11|200");
        QTest::newRow("buy and sell joined by a comma") << buy + "," + sell << true << 2 << QString();
        QTest::newRow("line feeds") << buy + "\n" + sell << true << 2 << QString();
        // Commas and line ends both separate trades, and pieces that are empty or blank between
        // them are skipped, so text pasted from elsewhere with leading or doubled separators still
        // gives two marks.
        QTest::newRow("CR LF, blank lines and doubled separators")
            << ",\r\n" + buy + "\r\n\r\n , ,," + sell + "\r\n" << true << 2 << QString();
        QTest::newRow("upper-case B, blanks around s")
            << QStringLiteral("B|2024-03-01 09:31|10.5|100, s |2024-03-01 09:32|11|200") << true << 2 << QString();
        QTest::newRow("only separators") << QStringLiteral(",\n, \r\n,,") << true << 0 << QString();
        QTest::newRow("empty") << QString() << true << 0 << QString();
        QTest::newRow("five fields")
            << buy + "|x" << false << 0 << QStringLiteral("第1笔格式错误：b|2024-03-01 09:31|10.5|100|x");
        // The buy is trade 1, the blank pieces after it are passed over, and the line starting
        // with q is therefore reported as trade 2. The count stays 1 because the mark read before
        // the error remains in the output.
        QTest::newRow("blank records are not counted")
            << buy + ",,\n ,q|2024-03-01 09:32|11|200" << false << 1
            << QStringLiteral("第2笔方向错误：q|2024-03-01 09:32|11|200");
        QTest::newRow("price zero")
            << QStringLiteral("b|2024-03-01 09:31|0|100") << false << 0
            << QStringLiteral("第1笔成交均价错误：b|2024-03-01 09:31|0|100");
        QTest::newRow("negative price")
            << QStringLiteral("s|2024-03-01 09:31|-3|100") << false << 0
            << QStringLiteral("第1笔成交均价错误：s|2024-03-01 09:31|-3|100");
        QTest::newRow("price not a number")
            << QStringLiteral("b|2024-03-01 09:31|nan|100") << false << 0
            << QStringLiteral("第1笔成交均价错误：b|2024-03-01 09:31|nan|100");
        QTest::newRow("price infinite")
            << QStringLiteral("b|2024-03-01 09:31|inf|100") << false << 0
            << QStringLiteral("第1笔成交均价错误：b|2024-03-01 09:31|inf|100");
        QTest::newRow("quantity zero")
            << QStringLiteral("b|2024-03-01 09:31|10|0") << false << 0
            << QStringLiteral("第1笔成交数量错误：b|2024-03-01 09:31|10|0");
        // A quantity is a whole number: 100.5 is an error and is not rounded or cut to 100.
        QTest::newRow("quantity with a decimal point")
            << QStringLiteral("b|2024-03-01 09:31|10|100.5") << false << 0
            << QStringLiteral("第1笔成交数量错误：b|2024-03-01 09:31|10|100.5");
        QTest::newRow("slashes in the date")
            << QStringLiteral("b|2024/03/01 09:31|10|100") << false << 0
            << QStringLiteral("第1笔时间格式错误：b|2024/03/01 09:31|10|100");
        // The time must match yyyy-MM-dd HH:mm in full; seconds at the end are refused, not
        // ignored.
        QTest::newRow("time with seconds")
            << QStringLiteral("b|2024-03-01 09:31:00|10|100") << false << 0
            << QStringLiteral("第1笔时间格式错误：b|2024-03-01 09:31:00|10|100");
    }

    // Parses one text and checks the return value, the message and the marks together, since a
    // failed parse may still have filled in some marks.
    void tradesTextBecomesMarks()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, count);
        QFETCH(QString, error);
        // Starts with one leftover mark so that a parser which appended to the caller's list
        // instead of replacing it would be caught: the empty text must bring the size down to 0.
        QVector<TradeMark> marks{TradeMark()};
        QString message;
        QCOMPARE(parseTradeMarks(text, marks, message), ok);
        QCOMPARE(message, error);
        QCOMPARE(marks.size(), count);
        if (ok && count == 2) {
            QCOMPARE(marks[0].side, 0);
            QCOMPARE(marks[0].time, localSecs(QStringLiteral("2024-03-01 09:31")));
            QCOMPARE(marks[0].price, 10.5);
            QCOMPARE(marks[0].quantity, qint64(100));
            QCOMPARE(marks[1].side, 1);
            // The sell is at 09:32, one minute after the buy at 09:31, hence 60 seconds.
            QCOMPARE(marks[1].time, marks[0].time + 60);
            QCOMPARE(marks[1].price, 11.0);
            QCOMPARE(marks[1].quantity, qint64(200));
        }
    }

    // Each row after the first names the one condition that is broken while the others hold, so a
    // clear can be put down to that condition alone. The first row shows that the setup does draw
    // when nothing is broken.
    void markersNeedEveryCondition_data()
    {
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all hold") << QString() << "setTradeRecords 2";
        QTest::newRow("command not from the pool tree") << "fromPool" << "clearTradeRecords";
        QTest::newRow("not a stock") << "isStock" << "clearTradeRecords";
        QTest::newRow("no pool table") << "table" << "clearTradeRecords";
        QTest::newRow("row id 0") << "rowId" << "clearTradeRecords";
        QTest::newRow("no tactic code") << "code" << "clearTradeRecords";
        QTest::newRow("view shows another stock") << "view" << "clearTradeRecords";
        QTest::newRow("view shows nothing") << "emptyView" << "clearTradeRecords";
        QTest::newRow("view shows an index with the stock's digits") << "index" << "clearTradeRecords";
        QTest::newRow("missing row") << "missingRow" << "clearTradeRecords";
        QTest::newRow("empty trades") << "emptyTrades" << "clearTradeRecords";
        QTest::newRow("unreadable trades") << "badTrades" << "clearTradeRecords";
        QTest::newRow("table text refused") << "injected" << "clearTradeRecords";
    }

    // Sets the selection globals by hand, as a press in the pool tree would leave them, and asks
    // for one refresh of the main view. The refresh must answer with exactly one call, either
    // drawing or clearing; doing nothing would leave old marks on the chart.
    void markersNeedEveryCondition()
    {
        QFETCH(QString, off);
        QFETCH(QString, expected);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        const int good = addRow(QStringLiteral("Folder7"),
                                {"600000", "浦发银行", "2024-03-01", "2024-03-01",
                                 "b|2024-03-01 09:31|10|100,s|2024-03-01 10:31|11|100", ""});
        // The fields are code, name, start day, end day, trades and note. Two blanks as trades
        // parse without an error into zero marks, and that has to clear the chart just like a
        // failure.
        const int blank = addRow(QStringLiteral("Folder7"), {"600000", "浦发银行", "", "2024-03-02", "  ", ""});
        // The price 0 makes the parser fail, so this row covers unreadable trades as opposed to
        // absent ones.
        const int bad = addRow(QStringLiteral("Folder7"),
                               {"600000", "浦发银行", "", "2024-03-03", "b|2024-03-01 09:31|0|100", ""});
        QVERIFY(good > 0 && blank > 0 && bad > 0);

        chartCmdFromPool = off == "fromPool" ? 0 : 1;
        tacticIsStock = off != "isStock";
        tacticPoolTable = off == "table" ? QString() : QStringLiteral("Folder7");
        if (off == "injected")
            tacticPoolTable = QStringLiteral("Folder7; drop table Folder7");
        // Picks the row to read: 0 stands for no row selected, 999 is an id that none of the three
        // rows just added has, and the other choices are rows that exist but hold no usable
        // trades.
        tacticRowId = off == "rowId" ? 0 : off == "missingRow" ? 999 : off == "emptyTrades" ? blank
                      : off == "badTrades"                     ? bad
                                                               : good;
        tacticCode = off == "code" ? QString() : QStringLiteral("600000");
        RecordingPairView *view = room.main();
        // The index case keeps the code 600000 and changes just the name, so comparing codes alone
        // would draw the stock's trades on an index chart. For emptyView no symbol is set at all.
        if (off == "view")
            view->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        else if (off == "index")
            view->setSymbol(QStringLiteral("600000"), QStringLiteral("上证指数"));
        else if (off != "emptyView")
            view->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // Drops the recorded setSymbol call, because the check below compares the whole call list
        // and not just the trade calls.
        view->calls.clear();

        // Has to be registered before the refresh. QTest also fails the test if the warning never
        // comes, so this proves the table text was turned away by the name check and not by a
        // failing query.
        if (off == "injected")
            QTest::ignoreMessage(QtWarningMsg, "refused table name \"Folder7; drop table Folder7\"");
        room.page->refreshTradeMarkers(view);
        QCOMPARE(view->calls, QStringList{expected});
        // Holds for all rows, but matters for the one whose table text carries a second statement:
        // the table must still be there afterwards.
        QVERIFY(favDb.tables().contains(QStringLiteral("Folder7")));
    }

    // A followed pool's stock carries its trades text itself.
    void followedTradesBecomeMarks()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(120));
        HistroyPage *page = room.page;
        auto *item = new QTreeWidgetItem(page->followTree, {QStringLiteral("浦发银行")});
        item->setData(0, FollowRole::IsStock, true);
        item->setData(0, FollowRole::Code, QStringLiteral("600000"));
        item->setData(0, FollowRole::Date, QStringLiteral("2024-01-10"));
        // The two trades are parted by a line feed here and by a comma in the second press, so
        // both separators are tried on the way from the tree item to the chart.
        item->setData(0, FollowRole::Trades, QStringLiteral("b|2024-01-10 09:31|10|100\ns|2024-01-10 14:50|11|100"));
        emit page->followTree->itemPressed(item, 0);
        QCOMPARE(room.main()->callsOf(QStringLiteral("setTradeRecords")), QStringList{"setTradeRecords 2"});

        room.main()->calls.clear();
        // The first trade is valid and the second has the quantity 1.5. The parser fails with one
        // mark already read, and the page has to go by the failure and clear the chart instead of
        // drawing that single mark.
        item->setData(0, FollowRole::Trades, QStringLiteral("b|2024-01-10 09:31|10|100,s|2024-01-10 14:50|11|1.5"));
        emit page->followTree->itemPressed(item, 0);
        QVERIFY(room.main()->callsOf(QStringLiteral("setTradeRecords")).isEmpty());
        QVERIFY(room.main()->calls.contains(QStringLiteral("clearTradeRecords")));
    }

    // A followed stock pressed after a row of the user's own pools: a later
    // refresh of a view showing it never draws that row's trades on it.
    void aFollowedStockNeverTakesAPoolRowsTrades_data()
    {
        QTest::addColumn<QString>("followedCode");
        QTest::newRow("another stock") << "000001";
        QTest::newRow("the same stock, another case") << "600000";
    }
    // First draws the user's own row as a control, then presses a followed stock and refreshes
    // both views. With the same code in the second data row, comparing codes cannot tell the two
    // cases apart; the press itself must have ended the earlier selection.
    void aFollowedStockNeverTakesAPoolRowsTrades()
    {
        QFETCH(QString, followedCode);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        HistroyPage *page = room.page;
        // Two trades here against one in the followed item below, so the number in the recorded
        // call tells whose trades were drawn.
        const int own = addRow(QStringLiteral("Folder7"),
                               {"600000", "浦发银行", "2024-03-01", "2024-03-01",
                                "b|2024-03-01 09:31|10|100,s|2024-03-01 10:31|11|100", ""});
        QVERIFY(own > 0);
        // As a press on that row of the tactic tree leaves the selection.
        chartCmdFromPool = 1;
        tacticIsStock = true;
        tacticPoolTable = QStringLiteral("Folder7");
        tacticRowId = own;
        tacticCode = QStringLiteral("600000");
        room.main()->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        room.main()->calls.clear();
        // Without this control the later checks could pass merely because the selection was never
        // complete enough to draw anything.
        page->refreshTradeMarkers(room.main());
        QCOMPARE(room.main()->callsOf(QStringLiteral("setTradeRecords")), QStringList{"setTradeRecords 2"}); // control

        auto *item = new QTreeWidgetItem(page->followTree, {QStringLiteral("关注的股票")});
        item->setData(0, FollowRole::IsStock, true);
        item->setData(0, FollowRole::Code, followedCode);
        item->setData(0, FollowRole::Date, QStringLiteral("2024-01-10"));
        item->setData(0, FollowRole::Note, QStringLiteral("<p>别人的笔记</p>"));
        item->setData(0, FollowRole::Trades, QStringLiteral("b|2024-01-10 09:31|10|100"));
        room.main()->calls.clear();
        emit page->followTree->itemPressed(item, 0);
        QCOMPARE(room.main()->code(), followedCode);
        QCOMPARE(room.main()->callsOf(QStringLiteral("setTradeRecords")), QStringList{"setTradeRecords 1"});

        // Refreshed as a mode switch, a show or REFRESH_TRADES refreshes it.
        for (RecordingPairView *view : {room.main(), room.sub()}) {
            // The name is left empty on purpose, and calls are cleared after setSymbol so that the
            // next check sees nothing but what the refresh did.
            view->setSymbol(followedCode, QString());
            view->calls.clear();
            page->refreshTradeMarkers(view);
            QVERIFY2(view->callsOf(QStringLiteral("setTradeRecords")).isEmpty(), qPrintable(view->calls.join(", ")));
        }
    }

    // The kind is a rank with 0 as the best: 0 the exact code, 1 the given stock name, 2 name
    // equal to the keyword, 3 code equal to it, 4 name containing it, 5 code containing it, and -1
    // no match. When several apply the lowest wins.
    void matchKinds_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rowCode");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<int>("kind");
        QTest::newRow("given code") << "浦发" << "600000" << "" << "600000" << "浦发银行" << 0;
        // Once the blanks are trimmed the keyword has six characters and is taken as an exact
        // code, although no code was given.
        QTest::newRow("six-character keyword is an exact code") << " 600000 " << "" << "" << "600000" << "x" << 0;
        // "abc123" also becomes an exact code, but that comparison respects case and fails against
        // "ABC123". The keyword comparison ignores case and still matches, which gives 3 and not
        // 0.
        QTest::newRow("exact code is case-sensitive") << "abc123" << "" << "" << "ABC123" << "x" << 3;
        QTest::newRow("stock name ignoring case") << "zz" << "" << "Pingan" << "000001" << "PINGAN" << 1;
        QTest::newRow("stock name above name equals keyword") << "浦发银行" << "" << "浦发银行" << "600000"
                                                             << "浦发银行" << 1;
        QTest::newRow("name equals keyword") << "pf" << "" << "" << "600000" << "PF" << 2;
        QTest::newRow("code equals keyword") << "60000" << "" << "" << "60000" << "x" << 3;
        QTest::newRow("name contains keyword") << "浦发" << "" << "" << "600000" << "浦发银行" << 4;
        QTest::newRow("code contains keyword") << "60000" << "" << "" << "600001" << "x" << 5;
        QTest::newRow("no match") << "平安" << "" << "" << "600000" << "浦发银行" << -1;
        // Every string contains the empty string, so without a guard an empty keyword would match
        // each row as kind 4.
        QTest::newRow("empty keyword matches nothing by containment") << "" << "" << "" << "600000" << "浦发银行"
                                                                       << -1;
    }

    void matchKinds()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, rowCode);
        QFETCH(QString, rowName);
        QFETCH(int, kind);
        QCOMPARE(tacticMatchKind(TacticSearchTerms::from(keyword, code, name), rowCode, rowName), kind);
    }

    // A tree and store with pools at three depths, a pool without a table
    // and one whose id makes no table name.
    void searchWalksTheTreeAndRanks()
    {
        // Runs one search over a small tree in which each rank occurs and several rows tie, then
        // compares the full ordered result. Pools that must contribute nothing are mixed in, so an
        // extra line in the result points to one of them being read.
        RoomFixture room;
        QVERIFY(buildRoom(room));
        Favorites *tree = room.page->favorites;
        CustomTreeWidgetItem *root = pool(QStringLiteral("根"), 1);
        CustomTreeWidgetItem *shortTerm = pool(QStringLiteral("短线"), 2, root);
        CustomTreeWidgetItem *leaders = pool(QStringLiteral("龙头"), 3, shortTerm);
        // A stock item whose id equals the root pool's id. If the walk mistook it for a pool it
        // would read Folder1 a second time and the 2024-03-01 row would appear twice.
        leaf(shortTerm, 1, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // Folder4 is never created: a pool without a table is passed over and the walk goes on to
        // the pools after it.
        pool(QStringLiteral("缺表"), 4, root);
        pool(QStringLiteral("坏"), -3, root);
        // The pool's own name is empty, so its name in the results has to come from the item's
        // text, with the blanks around it trimmed.
        CustomTreeWidgetItem *second = pool(QString(), 5);
        second->setText(0, QStringLiteral(" 低吸 "));
        tree->addTopLevelItem(root);
        tree->addTopLevelItem(second);
        Q_UNUSED(leaders)

        // Keyword "60001" (five characters: no exact code from it), code
        // 600000, stock name 平安银行: every kind once, ties by date, code and id.
        QVERIFY(addRow("Folder1", {"600000", "浦发银行", "", "2024-03-01", "", ""}) > 0);
        // With no name the code is shown in its place, and with no end day the start day serves as
        // the date. The code 600012 contains 60001, which makes this kind 5.
        QVERIFY(addRow("Folder2", {"600012", "", "2024-04-01", "", "", ""}) > 0);
        // Has neither a code nor a name, so it matches nothing and must be absent from the result.
        QVERIFY(addRow("Folder2", {"", " ", "", "2024-09-09", "", ""}) > 0);
        // The stored blanks must be trimmed before comparing: " 600000 " still counts as the exact
        // code, and the record comes out trimmed.
        QVERIFY(addRow("Folder2", {" 600000 ", " 浦发银行 ", "", "2024-05-06", "", ""}) > 0);
        // This row and the next are alike in everything but their id. Together with the one above
        // they tie on kind, date and code, so the higher id comes first: 3, then 2, then 1.
        QVERIFY(addRow("Folder3", {"600000", "浦发银行", "", "2024-05-06", "", ""}) > 0);
        QVERIFY(addRow("Folder3", {"600000", "浦发银行", "", "2024-05-06", "", ""}) > 0);
        QVERIFY(addRow("Folder3", {"111111", "A60001B", "", "2024-01-01", "", ""}) > 0);
        QVERIFY(addRow("Folder3", {"600019", "其他", "", "2024-04-01", "", ""}) > 0);
        QVERIFY(addRow("Folder5", {"000001", "平安银行", "", "2023-01-01", "", ""}) > 0);
        QVERIFY(addRow("Folder5", {"222222", "60001", "", "2023-01-01", "", ""}) > 0);
        QVERIFY(addRow("Folder5", {"60001", "某", "", "2023-01-01", "", ""}) > 0);
        QVERIFY(addRow("Folder5", {"333333", "不相关", "", "2025-01-01", "", ""}) > 0);
        // The table really exists and holds an exact match dated 2030, later than any other row.
        // If the name check let it through, its row would lead the result; a table that did not
        // exist would prove nothing.
        QSqlQuery refused(favDb);
        QVERIFY(refused.exec(QStringLiteral("create table \"Folder-3\" (id integer primary key, code, name, "
                                            "startday, endday, trades, plan)")));
        QVERIFY(refused.exec(QStringLiteral("insert into \"Folder-3\" (code,name,endday) values "
                                            "('600000','浦发银行','2030-01-01')")));

        QTest::ignoreMessage(QtWarningMsg, "refused table name \"Folder-3\"");
        const QVector<TacticRecord> found =
            room.page->findTacticRecords(QStringLiteral("60001"), QStringLiteral("600000"), QStringLiteral("平安银行"));
        const QStringList expected{
            "600000 浦发银行 2024-05-06 短线",        // kind 0; trimmed; id 3 of Folder2
            "600000 浦发银行 2024-05-06 短线 / 龙头", // id 2 of Folder3
            "600000 浦发银行 2024-05-06 短线 / 龙头", // id 1 of Folder3
            "600000 浦发银行 2024-03-01 根",          // a top-level pool's path is its name
            "000001 平安银行 2023-01-01 低吸",        // kind 1; the name from the item's text
            "222222 60001 2023-01-01 低吸",           // kind 2
            "60001 某 2023-01-01 低吸",               // kind 3
            "111111 A60001B 2024-01-01 短线 / 龙头",  // kind 4
            "600012 600012 2024-04-01 短线",          // kind 5; no name: the code; start day
            "600019 其他 2024-04-01 短线 / 龙头",     // same date: by code
        };
        QCOMPARE(describe(found), expected);
        // The second and third expected lines are the same text, so the ids are what confirms the
        // order among the ties.
        QCOMPARE(found[0].rowId, 3);
        QCOMPARE(found[1].rowId, 2);
        QCOMPARE(found[2].rowId, 1);
        QCOMPARE(found[1].table, QStringLiteral("Folder3"));
        QCOMPARE(found[1].poolId, 3);
        QCOMPARE(found[1].poolName, QStringLiteral("龙头"));
        QCOMPARE(found[4].poolName, QStringLiteral("低吸"));
    }

    // SQLite creates a database file that is missing when it is opened, which would turn a lost
    // store into an empty one. The search has to notice the missing file, warn, return nothing and
    // leave no new file behind.
    void searchNeverMakesAMissingStore()
    {
        RoomFixture room;
        QVERIFY(buildRoom(room));
        room.page->favorites->addTopLevelItem(pool(QStringLiteral("根"), 1));
        QVERIFY(addRow("Folder1", {"600000", "浦发银行", "", "2024-03-01", "", ""}) > 0);
        // Control: the row is found while the store is intact, so the empty result further down is
        // due to the missing file.
        QCOMPARE(room.page->findTacticRecords(QStringLiteral("600000"), QString(), QString()).size(), 1);

        // The path is kept because the file is deleted twice: once with the connection closed,
        // then again after reopening has made a fresh one. The connection then reports itself open
        // although its file is gone, so isOpen() alone cannot reveal the loss.
        const QString path = favDb.databaseName();
        favDb.close();
        QVERIFY(QFile::remove(path));
        favDb.setDatabaseName(path);
        QVERIFY(favDb.open());
        QFile::remove(path); // open, but its file gone
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^tactic store missing")));
        QVERIFY(room.page->findTacticRecords(QStringLiteral("600000"), QString(), QString()).isEmpty());
        QVERIFY(!QFileInfo::exists(path));
    }

    // A search whose pool cannot be read says so; only a pool without a
    // table is nothing found.
    void aFailedSearchIsToldNotNothingFound_data()
    {
        QTest::addColumn<QString>("store"); // "free", "locked", "no table"
        QTest::addColumn<QString>("shown"); // the first row's text, or "results"
        QTest::newRow("store free") << "free" << "results";
        QTest::newRow("pool without a table") << "no table" << "找不到该股票的相关战法：浦发";
        QTest::newRow("store locked") << "locked" << "战法读取失败：";
    }
    // Runs a search that fills the list, then a second one under the tested condition, and looks
    // at what the list and the stored results hold afterwards.
    void aFailedSearchIsToldNotNothingFound()
    {
        QFETCH(QString, store);
        QFETCH(QString, shown);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        HistroyPage *page = room.page;
        page->favorites->addTopLevelItem(pool(QStringLiteral("根"), 1));
        if (store != QLatin1String("no table"))
            QVERIFY(addRow("Folder1", {"600000", "浦发银行", "", "2024-03-01", "", ""}) > 0);
        // What an earlier search found is not left to be opened.
        page->searchTactics(QStringLiteral("600000"), QString(), QString());
        // Taken after the first search, which needs to read the store, and released right after
        // the second one.
        std::unique_ptr<DatabaseLock> lock;
        if (store == QLatin1String("locked")) {
            lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
            QVERIFY(lock->locked);
        }
        page->searchTactics(QStringLiteral("浦发"), QString(), QString());
        lock.reset();
        QListWidget *list = page->replayList;
        QCOMPARE(list->count(), 1);
        // A found case is drawn by a widget set on its list item, while a message is plain item
        // text. That is how the two kinds of row are told apart here.
        if (shown == QLatin1String("results")) {
            QCOMPARE(page->tacticResults.size(), 1);
            QVERIFY(list->itemWidget(list->item(0)));
            return;
        }
        QVERIFY(page->tacticResults.isEmpty());
        QVERIFY2(list->item(0)->text().startsWith(shown), qPrintable(list->item(0)->text()));
        // Without flags the message row can be neither selected nor activated, so it does not pass
        // for a case that could be opened.
        QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
    }

    // Follows three cases through the result list: their badges, trade icon, date, pool and note
    // preview, then the layout at a very narrow width and the messages for a blank and an unknown
    // keyword.
    void resultRowsShowTheCase()
    {
        RoomFixture room;
        QVERIFY(buildRoom(room));
        HistroyPage *page = room.page;
        CustomTreeWidgetItem *root = pool(QStringLiteral("根"), 1);
        pool(QStringLiteral("短线"), 2, root);
        page->favorites->addTopLevelItem(root);
        // Wide enough for the chart and both panels whole.
        room.window->resize(1600, 800);
        room.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        // 200 digits are far more than two preview lines can hold, so the preview must be cut and
        // end in an ellipsis.
        const QString longPlan = QStringLiteral("<p>") + QString(200, QLatin1Char('8')) + QStringLiteral("</p>");
        QVERIFY(addRow("Folder2", {"688001", "科创金融", "", "2024-05-06", "b|2024-05-06 09:31|10|100", longPlan}) > 0);
        QVERIFY(addRow("Folder2", {"300750", "宁德时代", "", "2024-05-05", "", ""}) > 0);
        QVERIFY(addRow("Folder2", {"600000", "浦发银行", "", "2024-05-04", "", "<p>买点</p>"}) > 0);
        // "0" occurs in all three codes and in none of the names, so the rows tie on kind and are
        // ordered by date, newest first. That fixes which case is at index 0, 1 and 2 below.
        page->showReplaySearchFromExternal(QString(), QStringLiteral("0"));
        QCOMPARE(page->leftTabStack->currentIndex(), 1);
        QVERIFY(page->leftTabGroup->button(1)->isChecked());

        QListWidget *list = page->replayList;
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentRow(), 0);
        // Looks the widget up again on each call instead of keeping a pointer, since a refilled or
        // refitted list may have replaced it.
        auto row = [list](int i) { return dynamic_cast<ReplayResultItemWidget *>(list->itemWidget(list->item(i))); };
        QVERIFY(row(0) && row(1) && row(2));
        // Refitted once the tab has its size.
        QTRY_COMPARE(row(0)->layoutWidth, list->viewport()->width() - 2);
        QVERIFY(row(0)->layoutWidth > 200);
        // The badge follows the code: 688001 gets 科, 300750 gets 创 and 600000 gets none, so its
        // title starts directly with the name.
        QVERIFY(row(0)->title->text().contains(boardBadgeHtml(QStringLiteral("科"), QColor("#8a5cff"))));
        QVERIFY(!row(0)->title->text().contains(QStringLiteral("#ff8a3d")));
        QVERIFY(row(1)->title->text().contains(boardBadgeHtml(QStringLiteral("创"), QColor("#ff8a3d"))));
        QVERIFY(!row(2)->title->text().contains(QStringLiteral("&nbsp;")));
        QVERIFY(row(2)->title->text().startsWith(QStringLiteral("浦发银行  ")));
        // isHidden() reports whether the icon itself was hidden, whatever the state of its
        // parents, which isVisible() would mix in.
        QVERIFY(!row(0)->tradesIcon->isHidden());
        QVERIFY(row(1)->tradesIcon->isHidden());
        QCOMPARE(row(0)->dateLabel->text(), QStringLiteral("收藏日期：2024-05-06"));
        QCOMPARE(row(0)->poolLabel->toolTip(), QStringLiteral("策略池：短线"));
        // One line feed means two lines, the most the preview may take.
        QCOMPARE(row(0)->preview->text().count(QLatin1Char('\n')), 1);
        QVERIFY(row(0)->preview->text().endsWith(QChar(0x2026)));
        QVERIFY(row(1)->preview->isHidden());
        QCOMPARE(row(2)->preview->text(), QStringLiteral("买点"));

        // A narrow list still lays its rows out 120 wide.
        list->setFixedWidth(60);
        // Below 122 the usual width, viewport minus 2, falls under 120 and the lower limit takes
        // over: a viewport of 60 would give 58, and the rows are laid out 120 wide instead. The
        // wait is for the resize to reach the viewport.
        QTRY_VERIFY(list->viewport()->width() < 122);
        page->relayoutTacticResults();
        QCOMPARE(row(0)->layoutWidth, 120);
        QCOMPARE(row(0)->width(), 120);
        QCOMPARE(list->item(0)->sizeHint().width(), 120);

        // Blanks count as no input: the list asks for a name or code and the earlier results are
        // dropped, so none of them can be opened from behind the message.
        page->searchTactics(QStringLiteral("  "), QString(), QString());
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("请输入股票名称或代码"));
        QCOMPARE(list->item(0)->flags(), Qt::NoItemFlags);
        QVERIFY(page->tacticResults.isEmpty());
        page->searchTactics(QStringLiteral("平安"), QString(), QString());
        QCOMPARE(list->item(0)->text(), QStringLiteral("找不到该股票的相关战法：平安"));
    }

    // Presses a found case and checks everything that has to move together: the selection globals,
    // the tree's current item, the chart, its marks, the anchor date and the signals to the rest
    // of the program.
    void pressingAResultOpensTheCase()
    {
        RoomFixture room;
        QVERIFY(buildRoom(room));
        HistroyPage *page = room.page;
        CustomTreeWidgetItem *root = pool(QStringLiteral("根"), 1);
        CustomTreeWidgetItem *shortTerm = pool(QStringLiteral("短线"), 2, root);
        page->favorites->addTopLevelItem(root);
        const int rowId = addRow("Folder2", {"600000", "浦发银行", "", "2024-03-01",
                                             "b|2024-03-01 09:31|10|100", "<p>计划</p>"});
        QVERIFY(rowId > 0);
        // The tree item carries the same row id as the stored row, which lets the opened case be
        // found and selected in the tree.
        CustomTreeWidgetItem *stock = leaf(shortTerm, rowId, QStringLiteral("600000"), QStringLiteral("浦发银行"));
        QSignalSpy tdx(page, &HistroyPage::telltdx);
        QSignalSpy feature(page, &HistroyPage::showhistryfeature);
        QSignalSpy chart(page->favorites, &Favorites::tellChart);

        page->searchTactics(QStringLiteral("浦发"), QString(), QString());
        QCOMPARE(page->replayList->count(), 1);
        emit page->replayList->itemPressed(page->replayList->item(0));

        QCOMPARE(tacticPoolTable, QStringLiteral("Folder2"));
        QCOMPARE(tacticCode, QStringLiteral("600000"));
        QCOMPARE(tacticRowId, rowId);
        QCOMPARE(tacticPoolName, QStringLiteral("短线"));
        QCOMPARE(tacticNote, QStringLiteral("<p>计划</p>"));
        // The row has no start day, so this is the record's date, taken from its end day.
        QCOMPARE(tacticStartDay, QStringLiteral("2024-03-01"));
        QVERIFY(tacticIsStock);
        QCOMPARE(tacticPoolItem, shortTerm);
        QVERIFY(shortTerm->isExpanded());
        QCOMPARE(page->favorites->currentItem(), static_cast<QTreeWidgetItem *>(stock));
        QCOMPARE(room.main()->callsOf(QStringLiteral("setSymbol")), QStringList{"setSymbol 600000 浦发银行"});
        QCOMPARE(room.main()->callsOf(QStringLiteral("setTradeRecords")), QStringList{"setTradeRecords 1"});
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-03-01"));
        QCOMPARE(tdx.size(), 1);
        QCOMPARE(tdx[0][0].toString(), QStringLiteral("600000"));
        QCOMPARE(feature[0][0].toString(), QStringLiteral("2024-03-01"));
        // The tree only selects it: no second showing through a tree click.
        QTest::qWait(20);
        QCOMPARE(chart.size(), 0);

        // A record without a date opens nothing.
        TacticRecord undated = page->tacticResults[0];
        // The code is changed as well, so opening this record would show up in tacticCode. It must
        // keep 600000, which means the date is checked before any of the selection is touched.
        undated.date.clear();
        undated.code = QStringLiteral("000001");
        page->openTacticResult(undated);
        QCOMPARE(tacticCode, QStringLiteral("600000"));
    }

    // The shown note cannot be stored when a result is pressed: its box
    // runs the event loop, where a search answer may refill the results.
    // The case pressed is still the one opened.
    void aResultPressedOpensItsCaseWhateverRefillsDuringTheBox_data()
    {
        QTest::addColumn<bool>("refill");
        QTest::newRow("nothing arrives in the box") << false;
        QTest::newRow("the results are refilled in the box") << true;
    }
    // Leaves an unsaved edit in the editor, locks the store and presses another case. Saving fails
    // and raises a box, and the hook run during that box unlocks the store and, in one data row,
    // replaces the results. The pressed case must then be opened from what was read at the press.
    void aResultPressedOpensItsCaseWhateverRefillsDuringTheBox()
    {
        QFETCH(bool, refill);
        SteppingPrompts prompts({ScriptedPrompts::MessageCall});
        RoomFixture room;
        QVERIFY(buildRoom(room));
        HistroyPage *page = room.page;
        CustomTreeWidgetItem *root = pool(QStringLiteral("根"), 1);
        pool(QStringLiteral("短线"), 2, root);
        page->favorites->addTopLevelItem(root);
        QVERIFY(addRow("Folder2", {"600000", "浦发银行", "", "2024-03-01", "", "<p>甲计划</p>"}) > 0);
        // The second row added to the emptied table, so its id is 2, the value noteRowId is
        // checked against at the end.
        QVERIFY(addRow("Folder2", {"000001", "平安银行", "", "2024-05-06", "", "<p>乙计划</p>"}) > 0);
        QVERIFY(addRow("Folder2", {"600036", "招商银行", "", "2024-06-07", "", "<p>丙计划</p>"}) > 0);
        QVERIFY(addRow("Folder2", {"601398", "工商银行", "", "2024-07-08", "", "<p>丁计划</p>"}) > 0);

        page->searchTactics(QStringLiteral("浦发"), QString(), QString());
        emit page->replayList->itemPressed(page->replayList->item(0));
        QCOMPARE(tacticCode, QStringLiteral("600000"));
        // Inserting text by code moves no focus, so the edit stays unsaved in the document and is
        // still pending when the next result is pressed.
        page->tacticsEditor->moveCursor(QTextCursor::End);
        page->tacticsEditor->insertPlainText(QStringLiteral("改"));
        QVERIFY(page->tacticsEditor->document()->isModified());

        page->searchTactics(QStringLiteral("平安"), QString(), QString());
        QCOMPARE(page->replayList->count(), 1);
        QSignalSpy tdx(page, &HistroyPage::telltdx);
        QSignalSpy feature(page, &HistroyPage::showhistryfeature);
        room.main()->calls.clear();
        // Held across the press so that storing the edited note fails and the message box comes
        // up.
        auto lock = std::make_unique<DatabaseLock>(favDb.databaseName(), favDb);
        QVERIFY(lock->locked);
        // The lock goes first, because the searches here and the opening of the pressed case
        // afterwards need to read the store. After the two refills index 0 is 工商银行, so code that
        // went back to the list by index, or kept a reference into the old results, would not get
        // 平安银行.
        prompts.meanwhile = [&] {
            lock.reset();
            if (!refill)
                return;
            page->searchTactics(QStringLiteral("招商"), QString(), QString());
            page->searchTactics(QStringLiteral("工商"), QString(), QString());
        };
        emit page->replayList->itemPressed(page->replayList->item(0));
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        // The hook is empty once it has been run, which shows that the box really gave it its
        // turn.
        QVERIFY(!prompts.meanwhile);

        QCOMPARE(tacticCode, QStringLiteral("000001"));
        QCOMPARE(tacticName, QStringLiteral("平安银行"));
        QCOMPARE(page->noteRowId, 2);
        QCOMPARE(page->tacticsEditor->toPlainText(), QStringLiteral("乙计划"));
        QCOMPARE(room.main()->callsOf(QStringLiteral("setSymbol")), QStringList{"setSymbol 000001 平安银行"});
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-05-06"));
        // One signal each: the refill must not cause a second opening, nor the failed save a
        // repeated one.
        QCOMPARE(tdx.size(), 1);
        QCOMPARE(tdx[0][0].toString(), QStringLiteral("000001"));
        QCOMPARE(feature.size(), 1);
        QCOMPARE(feature[0][0].toString(), QStringLiteral("2024-05-06"));
    }

    // Widths are given in digits because digits normally share one advance, so "4" means four
    // digits to a line whatever font the machine supplies.
    void wrapsToLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("digits"); // width in digit advances
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QString>("expected"); // "~" stands for the ellipsis
        QTest::newRow("empty") << "" << 4 << 2 << "";
        QTest::newRow("blank") << "   " << 4 << 2 << "";
        QTest::newRow("fits") << " 0123 " << 4 << 2 << "0123";
        QTest::newRow("two full lines") << "01234567" << 4 << 2 << "0123\n4567";
        // "0123" fills the first line and "456789" is left for the last, where it is cut to fit.
        // How many digits survive beside the ellipsis depends on the font, so the expected text
        // stops at "~".
        QTest::newRow("rest elided on the last line") << "0123456789" << 4 << 2 << "0123\n~";
        QTest::newRow("three lines") << "0123456789" << 4 << 3 << "0123\n4567\n89";
        QTest::newRow("blank at a break dropped") << "0000 1111" << 4 << 3 << "0000\n1111";
        QTest::newRow("one line is elided whole") << "0123456789" << 4 << 1 << "~";
        // Zero lines is treated like one line: the result is a single elided line, not an empty
        // string.
        QTest::newRow("no lines") << "0123456789" << 4 << 0 << "~";
    }

    // Compares exact text where nothing is cut, and otherwise the line count, the fixed beginning
    // and the final ellipsis.
    void wrapsToLines()
    {
        QFETCH(QString, text);
        QFETCH(int, digits);
        QFETCH(int, maxLines);
        QFETCH(QString, expected);
        QFont font;
        font.setPixelSize(14);
        const QFontMetrics metrics(font);
        const int width = digits * metrics.horizontalAdvance(QLatin1Char('0'));
        const QString result = wrapTextToLines(text, metrics, width, maxLines);
        const QStringList lines = result.split(QLatin1Char('\n'));
        // The cut line is measured too, so the ellipsis has to fit within the width and not hang
        // over it.
        for (const QString &line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        if (expected.endsWith(QLatin1Char('~'))) {
            // "0123\n~" holds one line feed and so stands for two lines; dropping the "~" leaves
            // "0123\n" as the part that must match.
            QCOMPARE(lines.size(), expected.count(QLatin1Char('\n')) + 1);
            QVERIFY(result.startsWith(expected.chopped(1)));
            QVERIFY(result.endsWith(QChar(0x2026)));
        } else {
            QCOMPARE(result, expected);
        }
    }

    // A note may be rich text or plain text. In either case paragraphs, line breaks, list items
    // and runs of blanks each become one blank, and the ends are trimmed.
    void planBecomesOneLine_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << " \n " << "";
        QTest::newRow("paragraphs") << "<p>买点</p><p>卖点</p>" << "买点 卖点";
        QTest::newRow("line break") << "a<br/>b" << "a b";
        QTest::newRow("plain lines") << "a\r\n\r\nb" << "a b";
        QTest::newRow("runs of blanks") << "a   b\t\tc" << "a b c";
        // Three non-breaking blanks shrink to one ordinary blank, so they must be treated as white
        // space and not as characters of the note.
        QTest::newRow("non-breaking blanks") << "<b>x</b>&nbsp;&nbsp;&nbsp;y" << "x y";
        // The style sheet in the head is not part of the words and must not turn up in the
        // preview.
        QTest::newRow("html document")
            << "<html><head><style>p{}</style></head><body><p> 低吸 </p><ul><li>一</li><li>二</li></ul></body></html>"
            << "低吸 一 二";
    }

    void planBecomesOneLine()
    {
        QFETCH(QString, plan);
        QFETCH(QString, expected);
        QCOMPARE(normalizePlanText(plan), expected);
    }

    // Draws an icon in a given colour, checks the pixels, then asks for a file that does not
    // exist.
    void coloredSvgAndFallback()
    {
        const QPixmap coin = renderSvgInColor(QStringLiteral(":/icon/svg/dollar.svg"), QColor("#ffcc33"), QSize(24, 24));
        QCOMPARE(coin.size(), QSize(24, 24));
        const QImage image = coin.toImage();
        // Looks for a single fully opaque pixel of the exact colour, since pixels at the edges of
        // the drawing are blended and would not match. The transparent corner checked afterwards
        // shows that the colour was not simply filled over the whole square.
        bool tinted = false;
        for (int y = 0; y < image.height() && !tinted; ++y) {
            for (int x = 0; x < image.width() && !tinted; ++x) {
                const QColor c = image.pixelColor(x, y);
                tinted = c.alpha() == 255 && c.red() == 0xff && c.green() == 0xcc && c.blue() == 0x33;
            }
        }
        QVERIFY(tinted);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // A missing file is the tinted-icon routine's business: no crash, the size asked.
        const QPixmap missing = renderSvgInColor(QStringLiteral(":/icon/svg/none.svg"), Qt::red, QSize(16, 16));
        QVERIFY(missing.isNull() || missing.size() == QSize(16, 16));
    }

    // Runs the page's three limit-up searches one after another on the same three rows. The steps
    // depend on each other: the tactic box and the rows shown carry over from one search to the
    // next.
    void limitupQueries()
    {
        // Closed before the fixture sets up the file, and opened again once the rows are in it.
        StockSqlMng::closeDatabase();
        const QString path = StockDbFixture::create(TestSupport::programDir());
        QVERIFY(!path.isEmpty());
        const QString insert = QStringLiteral(
            "insert into limitups (code,name,limitupdate,enter_time,resons,content) values ('%1','%2','%3',0,'%4','%5')");
        QVERIFY(StockDbFixture::exec(path, insert.arg("600000.SS", "浦发银行", "2024-03-01", "银行", "战法1 首板")));
        // Carries 600000 in its note but has another code, so a search for that code which also
        // looked into notes would return it wrongly.
        QVERIFY(StockDbFixture::exec(path, insert.arg("600001.SS", "邯郸钢铁", "2024-03-02", "钢铁", "战法1 600000")));
        QVERIFY(StockDbFixture::exec(path, insert.arg("000001.SZ", "平安银行", "2024-03-03", "银行", "首板")));
        StockSqlMng().openDatabase();

        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        auto names = [] {
            QStringList out;
            for (const LimitupRow &r : hisLimitupRows)
                out << r.name;
            return out;
        };
        // Catches the message boxes of the searches; without scripted answers a real box would
        // stop the test.
        ScriptedPrompts prompts;
        page->energySearchEdit->setText(QStringLiteral("600000"));
        // Index 0 is the entry for searching by feature alone, so the first tactic name is at 1.
        // The default name 战法1 applies because no names are saved in the settings.
        page->tacticBox->setCurrentIndex(1);
        QCOMPARE(page->tacticBox->currentText(), QStringLiteral("战法1"));
        page->featureSearchButton->click();
        QCOMPARE(names(), QStringList{"浦发银行"}); // by code only, not the note naming it

        page->energySearchEdit->setText(QStringLiteral("首板"));
        page->featureSearchButton->click();
        QCOMPARE(names(), QStringList{"浦发银行"}); // the tactic name and the input in the note

        // An empty input is allowed while a tactic is chosen: both rows with 战法1 in their note
        // come back, the newer one first.
        page->energySearchEdit->clear();
        page->featureSearchButton->click();
        QCOMPARE(names(), (QStringList{"邯郸钢铁", "浦发银行"})); // the tactic name alone
        // Without a tactic the input alone decides, so 平安银行, whose note has 首板 but not 战法1, now
        // appears as well.
        page->tacticBox->setCurrentIndex(0);
        page->energySearchEdit->setText(QStringLiteral("首板"));
        page->featureSearchButton->click();
        QCOMPARE(names(), (QStringList{"平安银行", "浦发银行"}));
        page->energySearchEdit->setText(QStringLiteral("钢铁"));
        page->reasonSearchButton->click();
        QCOMPARE(names(), QStringList{"邯郸钢铁"});
        page->energySearchEdit->setText(QStringLiteral(" 平安 "));
        page->nameSearchButton->click();
        QCOMPARE(names(), QStringList{"平安银行"});
        QVERIFY(prompts.calls().isEmpty());

        struct Empty
        {
            QPushButton *button;
            QString input;
            QString message;
        };
        // The box is still at index 0, so an empty input leaves the feature search nothing to go
        // by. Each button has its own message, and inputs of blanks count as empty.
        for (const Empty &e : {Empty{page->featureSearchButton, QString(), QStringLiteral("尚未输入特征！")},
                               Empty{page->nameSearchButton, QStringLiteral("  "),
                                     QStringLiteral("请在左侧输入框输入股票名称或代码！")},
                               Empty{page->reasonSearchButton, QStringLiteral(" "),
                                     QStringLiteral("请在左侧输入框输入涨停原因关键词！")}}) {
            page->energySearchEdit->setText(e.input);
            e.button->click();
            QCOMPARE(prompts.calls().last().title, QStringLiteral("提示"));
            QCOMPARE(prompts.calls().last().text, e.message);
            QCOMPARE(names(), QStringList{"平安银行"}); // the rows shown stay
        }
        // One box per empty input and none from the searches before.
        QCOMPARE(prompts.calls().size(), 3);
        StockSqlMng::closeDatabase();
    }

    // The 寻迹 list as a person sees it in the dark and the light skin
    // (only with KELVANE_SCREENSHOT_DIR set).
    void screenshotOfTheResultList()
    {
        // Writes pictures for a person to look at and checks little itself, so it is skipped
        // unless a folder is named.
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        // Skin and font belong to the whole application, so both are noted here and put back at
        // the end for the tests that follow.
        const int skinBefore = skinIndex;
        const QFont fontBefore = QApplication::font();
        QFont font = fontBefore; // as the program starts
        font.setFamily(loadBundledFonts());
        QApplication::setFont(font);
        RoomFixture room;
        QVERIFY(buildRoom(room));
        HistroyPage *page = room.page;
        CustomTreeWidgetItem *root = pool(QStringLiteral("实战"), 1);
        CustomTreeWidgetItem *shortTerm = pool(QStringLiteral("短线接力"), 2, root);
        pool(QStringLiteral("龙头首阴"), 3, shortTerm);
        page->favorites->addTopLevelItem(root);
        QVERIFY(addRow("Folder3", {"688041", "海光信息", "", "2024-05-06", "b|2024-05-06 09:31|80.5|200",
                                   "<p>放量突破平台，<b>低吸</b>回踩五日线；次日高开不及预期则减仓。</p><p>止损：跌破前低。</p>"}) > 0);
        QVERIFY(addRow("Folder2", {"300750", "宁德时代", "", "2024-04-18", "", "<p>锂电反弹首日，观察量能。</p>"}) > 0);
        QVERIFY(addRow("Folder2", {"600519", "贵州茅台", "", "2024-03-01", "b|2024-03-01 10:02|1700|100", ""}) > 0);
        QVERIFY(addRow("Folder1", {"002594", "比亚迪", "", "2024-02-02", "",
                                   "新能源车龙头，连续三日放量，板块共振。关注 9:45 前的承接。"}) > 0);
        room.window->resize(1500, 820);
        room.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        // Skin 1 is saved as dark and 0 as light. The search is run again after each change so the
        // rows are built anew under the current skin.
        for (int skin : {1, 0}) {
            QVERIFY(RoomFixture::useSkin(skin));
            page->applyStoneRoomTheme();
            // "0" occurs in all four codes, so a single search lists every case.
            page->showReplaySearchFromExternal(QString(), QStringLiteral("0"));
            QCOMPARE(page->replayList->count(), 4);
            QTest::qWait(50);
            const QString file = QStringLiteral("%1/68-search-%2.png").arg(shots, skin == 0 ? "light" : "dark");
            QVERIFY(page->secretsPanel->grab().save(file));
        }
        RoomFixture::useSkin(-1);
        QApplication::setFont(fontBefore);
        applySkinColors(skinBefore);
    }

    // Checks that saved tactic names fill the box by position, and that the global list of names
    // agrees with what the box shows.
    void comboTakesTheSixSavedNames()
    {
        QVERIFY(tradeSettings);
        // Split at the commas this gives 首板, a blank, 龙回头, an empty piece and 低吸, with no sixth.
        // Positions 2, 4 and 6 therefore fall back to 战法2, 战法4 and 战法6, while the other names keep
        // their places. It is written before the room is built, which is when the box takes its
        // names.
        tradeSettings->setValue(QStringLiteral("Custom/tacticname"), QStringLiteral("首板, ,龙回头,,低吸"));
        RoomFixture room;
        QVERIFY(room.build());
        QComboBox *box = room.page->tacticBox;
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QCOMPARE(items, (QStringList{"仅按特征", "首板", "战法2", "龙回头", "战法4", "低吸", "战法6"}));
        // The first entry of the box is the feature-only choice and not a tactic, so it is left
        // out of the comparison.
        QCOMPARE(tacticNames, items.mid(1));
        // The settings outlive the test, and the limit-up test relies on the default names being
        // in force.
        tradeSettings->remove(QStringLiteral("Custom/tacticname"));
    }
};

KELVANE_TEST(TacticSearchTest)
#include "tst_tacticsearch.moc"
