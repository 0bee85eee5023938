#include "testmain.h"

#include "datafile.h"
#include "fightmodel.h"
#include "fightpage.h"
#include "marketfixture.h"
#include "marketstate.h"
#include "markettables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>

using namespace MarketFixture;

namespace {

void setList(StockPtrList &list, const QStringList &codes)
{
    QMutexLocker lock(&fightListsMutex);
    list.clear();
    for (const QString &code : codes)
        list.push_back(loaded(code));
}

QStringList listCodes(const StockPtrList &list)
{
    QMutexLocker lock(&fightListsMutex);
    return codes(list);
}

// The name shown in the view's current row; empty when none is current.
QString currentName(const FightModel *model, const QTableView *view)
{
    const QModelIndex index = view->currentIndex();
    return index.isValid() ? model->index(index.row(), 1).data().toString() : QString();
}

QStringList armedForReversal()
{
    QStringList out;
    for (const Stock *s : stockList)
        if (s->fightExecute2)
            out << s->code;
    return out;
}

} // namespace

class FightPageTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        installFive();
        QVERIFY(writeReservePool(QByteArray()));
        resetFightLists();
        sortAscending = false;
    }

    void construction()
    {
        QVERIFY(writeReservePool("1600001\n"));
        FightPage page;
        QCOMPARE(page.objectName(), fightPageObjectName);
        QCOMPARE(page.upperSelector->currentIndex(), 2);
        QCOMPARE(page.lowerSelector->currentIndex(), 0);
        QVERIFY(!page.currentStock(page.lowerLeftView));
        QCOMPARE(column(page.upperLeftModel, 1).size(), 1); // the pool was read
        QCOMPARE(page.upperLeftModel->headerData(3, Qt::Horizontal).toString(), QStringLiteral("模型"));
        for (QCheckBox *box : page.findChildren<QCheckBox *>())
            QVERIFY(box->property("xSurfaceCheck").toBool());
    }

    // Selector items show the trend list, the strike list and the pool; the
    // pool lists fired alerts first and skips what the table lacks.
    void selectorsAndReservePool()
    {
        install({stock("600000", 1.f, 1), stock("000001", 2.f, 2), stock("600009", 3.f, 3)});
        loaded("000001")->openVolAlerted = true;
        QVERIFY(writeReservePool("1600000\r\n0000001\n\n1999999\n"));
        setList(fightTrendList, {"600009"});
        setList(fightStrikeList, {"600000", "600009"});
        FightPage page;
        QCOMPARE(codes(reservePool), QStringList({"000001", "600000"}));
        page.lowerSelector->setCurrentIndex(1);
        QCOMPARE(page.lowerLeftModel->rows().size(), size_t(2));
        page.lowerSelector->setCurrentIndex(2);
        QCOMPARE(codes(page.lowerLeftModel->rows()), QStringList({"000001", "600000"}));
        page.upperSelector->setCurrentIndex(0);
        QCOMPARE(codes(page.upperLeftModel->rows()), QStringList({"600009"}));
        QCOMPARE(page.upperLeftModel->headerData(3, Qt::Horizontal).toString(), QStringLiteral("兵力"));
    }

    // Keys on the lower tables.
    void lowerTableKeys()
    {
        setList(fightTrendList, {"600001", "600002", "600003", "600004", "600005"});
        setList(fightReversalList, {"600003", "600004"});
        FightPage page;
        showWindow(&page);
        page.refreshTables();
        QSignalSpy sent(&page, &FightPage::telltdx);

        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(1, 0));
        QCOMPARE(sent.last().first().toString(), QStringLiteral("600002"));
        QCOMPARE(page.currentStock(page.lowerLeftView), loaded("600002"));

        // End arms the stock for execution and back.
        pressKey(page.lowerLeftView, Qt::Key_End);
        QVERIFY(page.lowerExecuteBox->isChecked());
        QVERIFY(loaded("600002")->fightExecute1);
        // Home pins it to the front.
        pressKey(page.lowerLeftView, Qt::Key_Home);
        QCOMPARE(listCodes(fightTrendList), QStringList({"600002", "600001", "600003", "600004", "600005"}));
        QVERIFY(loaded("600002")->monitorMark);
        // Space sinks it and clears pin and reversal arming.
        loaded("600001")->fightExecute2 = true;
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(0, 0));
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(1, 0)); // 600001
        {
            QMutexLocker lock(&strengthListMutex);
            loaded("600001")->monitorMark = true;
        }
        pressKey(page.lowerLeftView, Qt::Key_Space);
        QCOMPARE(listCodes(fightTrendList), QStringList({"600002", "600003", "600004", "600005", "600001"}));
        QVERIFY(!loaded("600001")->monitorMark && !loaded("600001")->fightExecute2);
        // Delete moves it to the removed list.
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(2, 0)); // 600004
        pressKey(page.lowerLeftView, Qt::Key_Delete);
        QCOMPARE(listCodes(fightTrendList), QStringList({"600002", "600003", "600005", "600001"}));
        QCOMPARE(listCodes(fightRemovedList), QStringList({"600004"}));
        QCOMPARE(column(page.upperRightModel, 1).size(), 0); // shown at the next refresh
        page.refreshTables();
        QCOMPARE(page.upperRightModel->rows().size(), size_t(1));

        // Right and Left move the focus between the lower tables.
        pressKey(page.lowerLeftView, Qt::Key_Right);
        QCOMPARE(page.window()->focusWidget(), page.lowerRightView);
        pressKey(page.lowerRightView, Qt::Key_Left);
        QCOMPARE(page.window()->focusWidget(), page.lowerLeftView);

        // Lower right: Space toggles reversal arming, Delete moves out.
        page.lowerRightView->selectionModel()->clearCurrentIndex();
        page.lowerRightView->setCurrentIndex(page.lowerRightModel->index(0, 0)); // 600003
        QCOMPARE(page.currentStock(page.lowerRightView), loaded("600003"));
        pressKey(page.lowerRightView, Qt::Key_Space);
        QVERIFY(page.reversalBox->isChecked() && loaded("600003")->fightExecute2);
        pressKey(page.lowerRightView, Qt::Key_Delete);
        QCOMPARE(listCodes(fightReversalList), QStringList({"600004"}));
        QCOMPARE(listCodes(fightRemovedList), QStringList({"600004", "600003"}));
        QVERIFY(!loaded("600003")->fightExecute2);
        QCOMPARE(page.upperRightModel->rows().size(), size_t(2));

        // With 备标池 shown Delete does nothing, End still toggles.
        QVERIFY(writeReservePool("1600001\n"));
        page.lowerSelector->setCurrentIndex(2);
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(0, 0));
        const bool armed = page.lowerExecuteBox->isChecked();
        pressKey(page.lowerLeftView, Qt::Key_Delete);
        QCOMPARE(codes(reservePool), QStringList({"600001"}));
        QCOMPARE(listCodes(fightRemovedList).size(), 2);
        pressKey(page.lowerLeftView, Qt::Key_End);
        QCOMPARE(page.lowerExecuteBox->isChecked(), !armed);
    }

    // Space, a box click and Delete on the lower-right table act on the
    // stock it highlights now: not on one made current in another table,
    // and not on one the scanner took away or moved under the row.
    void keysActOnTheShownStock_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QString>("shown");       // the lower right's current stock after the scene
        QTest::addColumn<QStringList>("armed");   // armed for the reversal after the gesture
        QTest::addColumn<QStringList>("remains"); // the reversal list after Delete
        QTest::newRow("focus moved right") << "right" << "600004" << QStringList{"600004"} << QStringList{"600003"};
        QTest::newRow("box after an upper click") << "upper" << "600004" << QStringList{"600004"}
                                                  << QStringList{"600003"};
        QTest::newRow("stock removed") << "removed" << "" << QStringList{} << QStringList{"600004"};
        QTest::newRow("stock moved") << "moved" << "600004" << QStringList{"600004"}
                                     << QStringList{"600005", "600003"};
    }
    void keysActOnTheShownStock()
    {
        QFETCH(QString, scene);
        QFETCH(QString, shown);
        QFETCH(QStringList, armed);
        QFETCH(QStringList, remains);
        QVERIFY(writeReservePool("1600001\n"));
        setList(fightTrendList, {"600001", "600002"});
        setList(fightReversalList, {"600003", "600004"});
        FightPage page;
        showWindow(&page);
        page.refreshTables();
        if (scene == "removed") {
            page.lowerRightView->setCurrentIndex(page.lowerRightModel->index(0, 0)); // 600003
            setList(fightReversalList, {"600004"});
            page.refreshTables();
        } else {
            page.lowerRightView->setCurrentIndex(page.lowerRightModel->index(1, 0)); // 600004
        }
        if (scene == "moved") {
            setList(fightReversalList, {"600005", "600003", "600004"});
            page.refreshTables();
        }
        if (scene == "right") {
            page.lowerLeftView->setFocus();
            page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(0, 0)); // 600001
            pressKey(page.lowerLeftView, Qt::Key_Right);
        }
        if (scene == "upper")
            page.upperLeftView->setCurrentIndex(page.upperLeftModel->index(0, 0)); // 600001

        const QString name = shown.isEmpty() ? QString() : QStringLiteral("股") + shown;
        QCOMPARE(currentName(page.lowerRightModel, page.lowerRightView), name);
        QCOMPARE(page.lowerRightNameLabel->text(), name);
        if (scene == "upper")
            page.reversalBox->click();
        else
            pressKey(page.lowerRightView, Qt::Key_Space);
        QCOMPARE(armedForReversal(), armed);
        QCOMPARE(page.reversalBox->isChecked(), !armed.isEmpty());
        pressKey(page.lowerRightView, Qt::Key_Delete);
        QCOMPARE(listCodes(fightReversalList), remains);
    }

    // Keys on the lower-left table take its current stock; a box with no
    // current stock in its table arms nothing and goes back.
    void lowerLeftTargets()
    {
        setList(fightTrendList, {"600001", "600002", "600003"});
        FightPage page;
        page.refreshTables();
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(1, 0)); // 600002
        setList(fightTrendList, {"600001", "600003"});
        page.refreshTables();
        QVERIFY(!page.lowerLeftView->currentIndex().isValid());
        QVERIFY(page.lowerLeftNameLabel->text().isEmpty());
        page.lowerExecuteBox->click();
        QVERIFY(!page.lowerExecuteBox->isChecked());
        for (const Stock *s : stockList)
            QVERIFY(!s->fightExecute1);
        pressKey(page.lowerLeftView, Qt::Key_Home);
        QVERIFY(!loaded("600002")->monitorMark && !loaded("600003")->monitorMark);
        QCOMPARE(listCodes(fightTrendList), QStringList({"600001", "600003"}));
    }

    // The automatic buy reads the arming marks: every way a stock leaves the
    // tables that show its mark takes the mark with it, and every box shows
    // and sets the mark of its table's current stock.
    void armingFollowsTheTables_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<QStringList>("execute");  // fightExecute1 after the scene
        QTest::addColumn<QStringList>("reversal"); // fightExecute2
        QTest::addColumn<QStringList>("allowed");  // the alert dialog's first 允许买入
        QTest::addColumn<bool>("lowerBox");        // the lower 执行 box
        const QStringList both{"600001", "600002"};
        QTest::newRow("Delete in 一剑封喉") << "delete left" << QStringList{"600001"} << QStringList{"600005"}
                                         << both << false;
        QTest::newRow("Delete in 峰回路转") << "delete right" << QStringList{"600001", "600003"} << QStringList{}
                                         << both << true;
        QTest::newRow("Space in 一剑封喉 keeps 执行")
            << "space left" << QStringList{"600001", "600003"} << QStringList{"600005"} << both << false;
        QTest::newRow("upper 执行 unticks what the lower one shows")
            << "upper box" << QStringList{"600001"} << QStringList{"600005"} << both << false;
        QTest::newRow("lists cleared, the pool's arming kept")
            << "clear" << QStringList{"600001"} << QStringList{} << both << false;
        QTest::newRow("a stock left the pool") << "pool" << QStringList{"600001", "600003"} << QStringList{"600005"}
                                              << QStringList{"600001"} << true;
        QTest::newRow("a reload clears the marks, the box shows it")
            << "reload" << QStringList{} << QStringList{} << QStringList{} << false;
    }
    void armingFollowsTheTables()
    {
        QFETCH(QString, scene);
        QFETCH(QStringList, execute);
        QFETCH(QStringList, reversal);
        QFETCH(QStringList, allowed);
        QFETCH(bool, lowerBox);
        QVERIFY(writeReservePool("1600001\n1600002\n"));
        setList(fightStrikeList, {"600003", "600004"});
        setList(fightReversalList, {"600005"});
        for (const char *code : {"600001", "600002"})
            loaded(code)->allowBuyOnVolume = true;
        loaded("600001")->fightExecute1 = true; // armed in 备标池
        FightPage page;
        page.lowerSelector->setCurrentIndex(1);
        page.refreshTables();
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(0, 0)); // 600003
        pressKey(page.lowerLeftView, Qt::Key_End);
        page.lowerRightView->setCurrentIndex(page.lowerRightModel->index(0, 0)); // 600005
        pressKey(page.lowerRightView, Qt::Key_Space);
        QCOMPARE(flagged(&Stock::fightExecute1), QStringList({"600001", "600003"}));
        QCOMPARE(flagged(&Stock::fightExecute2), QStringList{"600005"});

        if (scene == "delete left") {
            pressKey(page.lowerLeftView, Qt::Key_Delete);
        } else if (scene == "delete right") {
            pressKey(page.lowerRightView, Qt::Key_Delete);
        } else if (scene == "space left") {
            pressKey(page.lowerLeftView, Qt::Key_Space);
        } else if (scene == "upper box") {
            page.upperSelector->setCurrentIndex(1);
            page.upperLeftView->setCurrentIndex(page.upperLeftModel->index(0, 0)); // 600003
            QVERIFY(page.upperExecuteBox->isChecked());
            page.upperExecuteBox->click();
        } else if (scene == "clear") {
            page.ClearKelvaneView();
        } else if (scene == "pool") {
            QVERIFY(writeReservePool("1600001\n"));
            page.upperSelector->setCurrentIndex(0);
            page.upperSelector->setCurrentIndex(2);
        } else if (scene == "reload") {
            installFive();
            page.refreshTables();
        }
        QCOMPARE(flagged(&Stock::fightExecute1), execute);
        QCOMPARE(flagged(&Stock::fightExecute2), reversal);
        QCOMPARE(flagged(&Stock::allowBuyOnVolume), allowed);
        QCOMPARE(page.lowerExecuteBox->isChecked(), lowerBox);
        // Every box shows the mark of its table's current stock.
        const Stock *upper = page.currentStock(page.upperLeftView);
        const Stock *right = page.currentStock(page.lowerRightView);
        QCOMPARE(page.upperExecuteBox->isChecked(), upper && upper->fightExecute1);
        QCOMPARE(page.reversalBox->isChecked(), right && right->fightExecute2);
    }

    // A key on the lower-left table while the scanner changed its list since
    // the last refresh: the cursor lands where the user's picture puts it.
    void lowerLeftKeyAfterTheListChanged()
    {
        setList(fightStrikeList, {"600001", "600002", "600003", "600004", "600005"});
        FightPage page;
        page.lowerSelector->setCurrentIndex(1);
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(2, 0)); // 600003
        setList(fightStrikeList, {"600002", "600003", "600004", "600005"}); // the scanner dropped 600001
        pressKey(page.lowerLeftView, Qt::Key_Space);
        QCOMPARE(listCodes(fightStrikeList), QStringList({"600002", "600004", "600005", "600003"}));
        QCOMPARE(page.currentStock(page.lowerLeftView), loaded("600004"));
        pressKey(page.lowerLeftView, Qt::Key_Space);
        QCOMPARE(listCodes(fightStrikeList), QStringList({"600002", "600005", "600003", "600004"}));
    }

    // Emptying the lower-left table by Delete leaves no selected stock.
    void emptiedTableForgetsTheStock()
    {
        setList(fightStrikeList, {"600005"});
        FightPage page;
        page.lowerSelector->setCurrentIndex(1);
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(0, 0));
        pressKey(page.lowerLeftView, Qt::Key_Delete);
        QCOMPARE(page.lowerLeftModel->rowCount(), 0);
        QVERIFY(!page.currentStock(page.lowerLeftView));
        page.lowerExecuteBox->setChecked(true);
        QVERIFY(!loaded("600005")->fightExecute1);
    }

    void scannerSlots()
    {
        QVERIFY(writeReservePool("1600001\n1600002\n"));
        FightPage page;
        page.zbready(QStringLiteral("甲"), 0);
        QCOMPARE(page.eventLine->text(), QStringLiteral("新增：甲 顺势而为"));
        QCOMPARE(page.eventLine->styleSheet(), QStringLiteral("color: red; font-weight: bold;"));
        page.zbready(QStringLiteral("乙"), 1);
        QCOMPARE(page.eventLine->text(), QStringLiteral("新增：乙 一剑封喉"));
        QCOMPARE(page.eventLine->styleSheet(), QStringLiteral("color: magenta; font-weight: bold;"));
        // Kind 2 changes nothing on the line but still reloads the tables.
        setList(fightTrendList, {"600004"});
        page.zbready(QStringLiteral("丙"), 2);
        QCOMPARE(page.eventLine->text(), QStringLiteral("新增：乙 一剑封喉"));
        QCOMPARE(codes(page.lowerLeftModel->rows()), QStringList({"600004"}));
        page.zbready(QStringLiteral("丁"), 3);
        QCOMPARE(page.eventLine->text(), QStringLiteral("移除：丁已经走弱"));
        QCOMPARE(page.eventLine->styleSheet(), QStringLiteral("color: darkgreen; font-weight: bold;"));

        // StopFallFound appends once and marks the stock.
        page.StopFallFound(loaded("600005"));
        page.StopFallFound(loaded("600005"));
        QCOMPARE(listCodes(fightTrendList), QStringList({"600004", "600005"}));
        QVERIFY(loaded("600005")->dragonSignalRaised);

        setList(fightReversalList, {"600003"});
        page.fqready(QString());
        QCOMPARE(codes(page.lowerRightModel->rows()), QStringList({"600003"}));

        // sortselfstock moves the pool stock with that id to the top.
        page.sortselfstock(2);
        QCOMPARE(codes(reservePool), QStringList({"600002", "600001"}));
        QCOMPARE(codes(page.upperLeftModel->rows()), QStringList({"600002", "600001"}));
        page.sortselfstock(99);
        QCOMPARE(codes(reservePool), QStringList({"600002", "600001"}));

        // The clear empties the day's lists and marks, and the pool comes
        // back from the block.
        loaded("600001")->dragonSignalRaised = true;
        page.ClearKelvaneView();
        for (const StockPtrList &list : fightLists)
            QVERIFY(list.empty());
        for (const Stock *s : stockList)
            QVERIFY(!s->dragonSignalRaised);
        QCOMPARE(codes(page.upperLeftModel->rows()), QStringList({"600001", "600002"}));
        QCOMPARE(page.lowerLeftModel->rowCount(), 0);
        QCOMPARE(page.lowerRightModel->rowCount(), 0);
    }

    // A refresh keeps each table's row quietly; a vanished row sends nothing.
    void quietRefresh()
    {
        setList(fightTrendList, {"600001", "600002", "600003"});
        FightPage page;
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(2, 0));
        QSignalSpy sent(&page, &FightPage::telltdx);
        QSignalSpy asked(&page, &FightPage::getconcept_industry);
        page.refreshTables();
        QCOMPARE(page.lowerLeftView->currentIndex().row(), 2);
        setList(fightTrendList, {"600001"});
        page.refreshTables();
        QVERIFY(!page.lowerLeftView->currentIndex().isValid());
        QVERIFY(sent.isEmpty() && asked.isEmpty());

        // A row the user selects sends both, concept first.
        QStringList order;
        connect(&page, &FightPage::getconcept_industry, this, [&](const QString &c) { order << "concept " + c; });
        connect(&page, &FightPage::telltdx, this, [&](const QString &c) { order << "link " + c; });
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(0, 0));
        QCOMPARE(order, QStringList({"concept 600001", "link 600001"}));
    }

    // Home, Space or Delete move the user's stock away from the cursor: the
    // stock that slides under it is shown in the label, but nothing is sent
    // (the charts, 通达信 and the order box keep the user's pick).
    void triageKeysSendNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("underCursor");
        QTest::newRow("Home pins it") << int(Qt::Key_Home) << QStringList{"600002", "600001", "600003"} << "600001";
        QTest::newRow("Space sinks it") << int(Qt::Key_Space) << QStringList{"600001", "600003", "600002"} << "600003";
        QTest::newRow("Delete moves it out") << int(Qt::Key_Delete) << QStringList{"600001", "600003"} << "600003";
    }
    void triageKeysSendNothing()
    {
        QFETCH(int, key);
        QFETCH(QStringList, list);
        QFETCH(QString, underCursor);
        setList(fightTrendList, {"600001", "600002", "600003"});
        FightPage page;
        showWindow(&page);
        page.refreshTables();
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(1, 0)); // 600002, sent
        QSignalSpy sent(&page, &FightPage::telltdx);
        QSignalSpy asked(&page, &FightPage::getconcept_industry);
        pressKey(page.lowerLeftView, Qt::Key(key));
        QCOMPARE(listCodes(fightTrendList), list);
        QVERIFY(sent.isEmpty() && asked.isEmpty());
        QCOMPARE(page.currentStock(page.lowerLeftView), loaded(underCursor));
        QCOMPARE(page.lowerLeftNameLabel->text(), loaded(underCursor)->name);
    }

    // The scanner drops the stock the user picked: the refresh leaves no row
    // current, and the focus coming back without a click (from 通达信, Tab)
    // picks none. A stock still listed stays current, unsaid.
    void focusBackAfterARefreshPicksNothing_data()
    {
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("current");
        QTest::newRow("the user's stock dropped") << QStringList{"600001", "600003"} << "";
        QTest::newRow("control: the user's stock still listed") << QStringList{"600003", "600002"} << "600002";
    }
    void focusBackAfterARefreshPicksNothing()
    {
        QFETCH(QStringList, after);
        QFETCH(QString, current);
        setList(fightTrendList, {"600001", "600002", "600003"});
        FightPage page;
        auto *elsewhere = new QLineEdit(&page);
        showWindow(&page);
        page.refreshTables();
        QTableView *view = page.lowerLeftView;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(page.lowerLeftModel->index(1, 0)).center());
        QCOMPARE(page.currentStock(view), loaded("600002"));
        elsewhere->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }));
        QSignalSpy sent(&page, &FightPage::telltdx);
        QSignalSpy asked(&page, &FightPage::getconcept_industry);
        setList(fightTrendList, after);
        page.refreshTables();
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        QVERIFY(sent.isEmpty() && asked.isEmpty());
        const Stock *shown = page.currentStock(view);
        QCOMPARE(shown ? shown->code : QString(), current);
    }

    // The buy-point lists hold the stock records: after a reload that leaves
    // stocks out, each row shows its own stock; a stock whose code left
    // shows no row, at the reload and at every refresh after it. A current
    // row never moves onto another stock.
    void reloadKeepsTheListsOnTheirStocks()
    {
        setList(fightTrendList, {"600003", "600005", "600004"});
        FightPage page;
        page.lowerLeftView->setCurrentIndex(page.lowerLeftModel->index(0, 0)); // 600003
        install({stock("600001", 5.f, 1), stock("600003", 7.f, 3), stock("600004", 8.f, 4)});
        QCOMPARE(column(page.lowerLeftModel, 1), QStringList({"股600003", "股600004"}));
        for (int refresh = 0; refresh < 2; ++refresh) {
            page.refreshTables();
            QCOMPARE(column(page.lowerLeftModel, 1), QStringList({"股600003", "股600004"}));
            QCOMPARE(column(page.lowerLeftModel, 2), QStringList({"7.00%", "8.00%"}));
            const Stock *current = page.currentStock(page.lowerLeftView);
            QVERIFY(!current || current == loaded("600003"));
        }
    }

    // The market filter narrows the lower-left table only.
    void marketFilter()
    {
        install({stock("600001", 1.f, 1), stock("300001", 2.f, 2), stock("600002", 3.f, 3)});
        loaded("600002")->bigklineBit10 = true;
        setList(fightTrendList, {"600001", "300001", "600002"});
        setList(fightStrikeList, {"600001", "300001"});
        FightPage page;
        page.upperSelector->setCurrentIndex(0);
        marketBoardFilter = 0;
        page.marketFilterBox->setChecked(true);
        QCOMPARE(column(page.lowerLeftModel, 1).size(), 2);
        page.stopFallBox->setChecked(true);
        QCOMPARE(column(page.lowerLeftModel, 1).size(), 1);
        QCOMPARE(page.upperLeftModel->rowCount(), 3);
        page.marketFilterBox->setChecked(false);
        QCOMPARE(page.lowerLeftModel->rowCount(), 3); // 止跌 alone changes nothing
    }

    // Name labels: the pool's model text is shown, escaped.
    void nameLabels()
    {
        QVERIFY(writeReservePool("1600001\n"));
        loaded("600001")->fightmode = QStringLiteral("<b>强浪</b>");
        loaded("600001")->fightExecute1 = true;
        FightPage page;
        page.upperLeftView->setCurrentIndex(page.upperLeftModel->index(0, 0));
        QVERIFY(page.upperExecuteBox->isChecked());
        QCOMPARE(page.upperLeftNameLabel->text(),
                 QStringLiteral("股600001 <b>买点模型：</b><font color='red'>&lt;b&gt;强浪&lt;/b&gt;</font>"));
        QCOMPARE(page.currentStock(page.upperLeftView), loaded("600001"));
    }
};

KELVANE_TEST(FightPageTest)
#include "tst_fightpage.moc"
