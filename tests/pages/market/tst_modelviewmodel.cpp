/*
 * Drives the page of four model slots and its ladder of limit-up rows against an in-memory stock
 * table, model list and settings. The page reads its input from globals, so a test fills those
 * first (the slot lists, modelList, limitupRows), then calls a refill such as refreshCounts,
 * requestModelBuffers or refreshTables, and compares table columns, labels and signals. Slots are
 * numbered from 1 in setSlot, updatemodelwin and the request signal, but the page's combos,
 * models, tables and labels are indexed from 0. Signal spies are created after the setup whose
 * signals must not count.
 */
#include "testmain.h"

#include "datafile.h"
#include "limituprow.h"
#include "marketfixture.h"
#include "marketstate.h"
#include "markettables.h"
#include "modellist.h"
#include "modelmodel.h"
#include "modelviewmodel.h"
#include "toplist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QSettings>
#include <QSpinBox>

using namespace MarketFixture;

namespace {

// Keys are left at their default here; assignModelKeys numbers them. The name 坏名 gets a file with
// a path in it, "../x", the case that modelFileOf must answer with an empty string and a past day
// must show as an empty list.
ModelGroup group(int window, const QStringList &names)
{
    ModelGroup g;
    g.window = window;
    for (const QString &name : names) {
        ModelEntry e;
        e.name = name;
        e.file = name == QStringLiteral("坏名") ? QStringLiteral("../x") : QStringLiteral("f_") + name;
        g.entries.push_back(e);
    }
    return g;
}

void setSlot(int slot, const QStringList &list)
{
    // The lock is held for the whole swap, so another holder of the mutex sees either the old list
    // or the complete new one. Each code must be in the installed table already, as loaded looks
    // it up there.
    QMutexLocker lock(&modelWindowStocksMutex);
    StockPtrList &stocks = modelWindowStocks[size_t(slot - 1)];
    stocks.clear();
    for (const QString &code : list)
        stocks.push_back(loaded(code));
}

// The change, inc, is not filled in: the page has to bring it from the stock table. The position
// is the row's place in that table when the row is made, and it can go out of date when the table
// is reloaded.
LimitupRow ladderRow(const QString &code, int boards, int position)
{
    LimitupRow r;
    r.code = code;
    r.name = QStringLiteral("股") + code;
    r.boardCount = boards;
    r.boards = QStringLiteral("%1 ↑").arg(boards);
    r.stockIndex = position;
    return r;
}

} // namespace

class ModelViewModelTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test row. The tests change these globals and settings freely,
    // so all of them are put back here, or one test's sort direction or board minimum would decide
    // the next one's result.
    void init()
    {
        // The five changes belong to 600001 to 600005 in that order; the expected sort orders and
        // filter results below follow from them.
        installFive({5.f, 0.f, 9.5f, -2.f, 0.f});
        // Window 2 comes in two groups with others between them, so numbering by group would show.
        // Windows 1 to 4 end up with 4, 3, 2 and 1 entries, which bounds the indices a saved
        // selection may hold.
        modelList = {group(2, {"二甲", "二乙"}), group(1, {"一甲", "一乙", "一丙", "一丁"}), group(5, {"扩展"}),
                     group(2, {"二丙"}), group(3, {"三甲", "坏名"}), group(4, {"四甲"})};
        tradeSettings->remove(QStringLiteral("Custom"));
        currentDataDate = QStringLiteral("2024-03-01");
        limitupRows.clear();
        ladderMinBoards = 0;
        marketBoardFilter = 2;
        sortAscending = false;
        for (int n = 1; n <= 4; ++n)
            setSlot(n, {});
    }

    // Keys: each window's entries in list order, across its groups.
    void assignModelKeysTable()
    {
        // 7 is higher than any key the numbering can give here, as the longest window has four
        // entries, keys 0 to 3. A 7 left afterwards therefore means the entry was not touched.
        for (ModelGroup &g : modelList)
            for (ModelEntry &e : g.entries)
                e.key = 7;
        assignModelKeys();
        QCOMPARE(modelList[0].entries[0].key, 0);
        QCOMPARE(modelList[0].entries[1].key, 1);
        QCOMPARE(modelList[3].entries[0].key, 2); // second group of window 2
        QCOMPARE(modelList[1].entries[3].key, 3);
        QCOMPARE(modelList[2].entries[0].key, 7); // window 5 keeps its key
        QCOMPARE(modelNameOf(2, 2), QStringLiteral("二丙"));
        QCOMPARE(modelFileOf(1, 3), QString()); // not a plain name
    }

    // Parts map to slots in order. "3,1" picks the last of window 1's four entries and the second
    // of window 2's, and the absent parts become 0. A 9 is past the end of the first combo, so
    // that slot falls back to 0.
    void savedSelection_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QList<int>>("indices");
        QTest::newRow("missing") << QVariant() << QList<int>{0, 0, 0, 0};
        QTest::newRow("two parts") << QVariant(QStringLiteral("3,1")) << QList<int>{3, 1, 0, 0};
        QTest::newRow("four parts") << QVariant(QStringLiteral("2,2,1,0")) << QList<int>{2, 2, 1, 0};
        QTest::newRow("beyond a combo") << QVariant(QStringLiteral("9,0,0,0")) << QList<int>{0, 0, 0, 0};
    }
    void savedSelection()
    {
        QFETCH(QVariant, stored);
        QFETCH(QList<int>, indices);
        // An invalid variant stands for a key that is absent, which init has already arranged by
        // removing the group.
        if (stored.isValid())
            tradeSettings->setValue(QStringLiteral("Custom/selectedmodel"), stored);
        ModelViewModel page;
        // Listening starts before the restore, so the exact count of four also shows that filling
        // the combos sends no extra requests.
        QSignalSpy asked(&page, &ModelViewModel::reqmodelbuffer);
        page.restoreSelectedModels();
        for (int n = 0; n < 4; ++n)
            QCOMPARE(page.modelCombos[size_t(n)]->currentIndex(), indices[n]);
        QCOMPARE(asked.size(), 4); // one request per slot, live
        QCOMPARE(asked[0].at(0).toString(), page.modelCombos[0]->currentText());
        QCOMPARE(asked[0].at(1).toInt(), 1);
    }

    // Written at close only when every selection is below 20.
    void saveAtClose()
    {
        tradeSettings->setValue(QStringLiteral("Custom/selectedmodel"), QStringLiteral("1,1,1,0"));
        ModelViewModel page;
        // Saving before any restore must leave the stored text alone, or a page closed before its
        // models arrived would wipe the user's choice.
        page.saveSelectedModels(); // nothing selected yet: kept
        QCOMPARE(tradeSettings->value(QStringLiteral("Custom/selectedmodel")).toString(), QStringLiteral("1,1,1,0"));
        page.restoreSelectedModels();
        page.modelCombos[0]->setCurrentIndex(3);
        page.saveSelectedModels();
        QCOMPARE(tradeSettings->value(QStringLiteral("Custom/selectedmodel")).toString(), QStringLiteral("3,1,1,0"));
        // Set directly, since no combo here has 21 entries. Slot 1 is moved to 2 as well, so a
        // save that went through would show as a changed first part; the stored "3,1,1,0" proves
        // that one value out of range holds back the whole write.
        page.selectedEntries[2] = 20;
        page.modelCombos[0]->setCurrentIndex(2);
        page.saveSelectedModels();
        QCOMPARE(tradeSettings->value(QStringLiteral("Custom/selectedmodel")).toString(), QStringLiteral("3,1,1,0"));
    }

    // A new model list keeps each slot on the same name.
    void refillKeepsNames()
    {
        ModelViewModel page;
        page.restoreSelectedModels();
        page.modelCombos[1]->setCurrentIndex(2); // 二丙
        // 二丙 moves from index 2 to index 1, so keeping the number instead of the name would land
        // on 二甲. Window 1 loses its selected 一甲 and falls to the one entry left, and window 3 has
        // no group any more, so its combo empties.
        modelList = {group(2, {"二新", "二丙", "二甲"}), group(1, {"一乙"})};
        page.restoreSelectedModels();
        QCOMPARE(page.modelCombos[1]->currentText(), QStringLiteral("二丙"));
        QCOMPARE(modelNameOf(page.modelCombos[1]->currentIndex(), 2), QStringLiteral("二丙"));
        QCOMPARE(page.modelCombos[0]->currentText(), QStringLiteral("一乙"));
        QCOMPARE(page.modelCombos[2]->count(), 0);
    }

    // Live: the combo asks the scanner; updatemodelwin(slot, 1) sorts for
    // the board. A past day reads the saved list.
    void liveAndPastDay()
    {
        ModelViewModel page;
        // Showing the current data date is what makes the page live; any other date sends a combo
        // change to the saved files instead.
        page.shownDate = currentDataDate.value();
        page.restoreSelectedModels();
        QSignalSpy asked(&page, &ModelViewModel::reqmodelbuffer);
        page.modelCombos[2]->setCurrentIndex(1);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].at(0).toString(), QStringLiteral("坏名"));
        QCOMPARE(asked[0].at(1).toInt(), 3);

        setSlot(1, {"600002", "600001", "600004", "600003"});
        // 600004 is down 2 percent, yet the flag puts it first. The rest follow by falling change:
        // 9.5, 5, 0.
        loaded("600004")->openedAtLimit = true;
        page.updatemodelwin(1, 1);
        QCOMPARE(column(page.models[0], 1),
                 QStringList({"股600004", "股600003", "股600001", "股600002"}));
        QCOMPARE(page.countLabels[0]->text(), QStringLiteral("上次选出：4个"));
        setSlot(2, {"600002", "600001"});
        page.updatemodelwin(2, 0); // kept as it came
        QCOMPARE(column(page.models[1], 1), QStringList({"股600002", "股600001"}));
        page.updatemodelwin(7, 1); // no such slot

        // A past day: slot 3's own file and count.
        QVERIFY(DataFile::writePoolFile(QStringLiteral("600001,1,1|600005,1,5"), QStringLiteral("2024-02-28"),
                                        QStringLiteral("f_三甲")));
        // Only the date changes here, nothing is reloaded. The combo change that follows reads
        // slot 3's file, while slot 1's label keeps its live count of 4.
        page.shownDate = QStringLiteral("2024-02-28");
        page.modelCombos[2]->setCurrentIndex(0);
        QCOMPARE(column(page.models[2], 1), QStringList({"股600001", "股600005"}));
        QCOMPARE(page.countLabels[2]->text(), QStringLiteral("上次选出：2个"));
        QCOMPARE(page.countLabels[0]->text(), QStringLiteral("上次选出：4个"));
        // A model file name that is not plain reads nothing.
        page.modelCombos[2]->setCurrentIndex(1);
        // The 0 must replace the 2 of the previous file; a refused name empties the slot rather
        // than leaving the old result standing.
        QCOMPARE(page.countLabels[2]->text(), QStringLiteral("上次选出：0个"));
    }

    // Each box acts on the table as soon as it is toggled, without a refresh call, so the limits
    // and stock flags have to be set before the toggle.
    void filtersAndLadder()
    {
        ModelViewModel page;
        setSlot(1, {"600001", "600002", "600003", "600004", "600005"});
        // With both limits at 0 only a change of exactly 0 passes, which of 5, 0, 9.5, -2, 0
        // leaves 600002 and 600005.
        limitIncPercent = 0;
        downIncPercent = 0;
        page.limitBox->setChecked(true);
        QCOMPARE(column(page.models[0], 1), QStringList({"股600002", "股600005"}));
        page.limitBox->setChecked(false);
        QCOMPARE(page.models[0]->rowCount(), 5);
        loaded("600003")->atLimitUp = true;
        page.noLimitUpBox->setChecked(true);
        QCOMPARE(page.models[0]->rowCount(), 4);
        page.noLimitUpBox->setChecked(false);

        limitupRows = {ladderRow("600001", 3, 0), ladderRow("600002", 1, 1), ladderRow("600003", 2, 2)};
        page.requestModelBuffers();
        QCOMPARE(page.toplistModel->rowCount(), 3);
        // A minimum of 2 drops the row with one board, so 600003 is now row 1 of the view. It is
        // still entry 2 of limitupRows, because the minimum filters what is shown and not the
        // global list; the two indices used below differ for that reason.
        page.boardSpin->setValue(2);
        QCOMPARE(ladderMinBoards, 2);
        QCOMPARE(page.toplistModel->rowCount(), 2);
        QCOMPARE(tradeSettings->value(QStringLiteral("Custom/boardmax")).toString(), QStringLiteral("2"));
        QSignalSpy sent(&page, &ModelViewModel::telltdx);
        page.toplistView->setCurrentIndex(page.toplistModel->index(1, 0));
        QCOMPARE(sent.last().first().toString(), QStringLiteral("600003"));

        // A live refresh brings the stock's change into the ladder rows.
        loaded("600003")->inc = 4.f;
        page.refreshTables();
        QCOMPARE(limitupRows[2].inc, 4.f);
        QCOMPARE(page.toplistView->currentIndex().row(), 1);
    }

    // A refresh may move or clear the current row but must not send the signals a user's pick
    // sends, or each refresh would switch the linked program's stock.
    void quietRefreshKeepsRows()
    {
        ModelViewModel page;
        setSlot(4, {"600001", "600002", "600003"});
        page.refreshCounts();
        page.modelTables[3]->setCurrentIndex(page.models[3]->index(2, 0));
        QSignalSpy sent(&page, &ModelViewModel::telltdx);
        QSignalSpy asked(&page, &ModelViewModel::getconcept_industry);
        page.refreshTables();
        QCOMPARE(page.modelTables[3]->currentIndex().row(), 2);
        // The stock stays current where its row went.
        setSlot(4, {"600003", "600001", "600002"});
        page.refreshTables();
        QCOMPARE(page.modelTables[3]->currentIndex().row(), 0);
        setSlot(4, {"600001"});
        page.refreshTables();
        QVERIFY(!page.modelTables[3]->currentIndex().isValid());
        QVERIFY(sent.isEmpty() && asked.isEmpty());
        // A real change of row after the quiet refreshes sends each signal once, so the silence
        // does not outlast the refresh.
        page.modelTables[3]->setCurrentIndex(page.models[3]->index(0, 0));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(asked.size(), 1);
    }

    // The ladder's rows follow their own stocks through a reload that
    // leaves stocks out, never the stock that moved into their old place in
    // stockList; a stock that left shows no change.
    void ladderKeepsEachRowOnItsStock_data()
    {
        QTest::addColumn<QStringList>("left");    // codes the reload leaves out; none: no reload
        QTest::addColumn<QStringList>("changes"); // 600001, 600003, 600004 as shown
        QTest::newRow("no reload") << QStringList() << QStringList{"1.00%", "5.50%", "-3.00%"};
        QTest::newRow("reload without a stock ahead") << QStringList{"600002"}
                                                      << QStringList{"1.00%", "5.50%", "-3.00%"};
        QTest::newRow("reload without the shown stock") << QStringList{"600003"}
                                                        << QStringList{"1.00%", "", "-3.00%"};
    }
    void ladderKeepsEachRowOnItsStock()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, changes);
        const std::vector<Stock> stocks = {stock("600001", 1.f, 1), stock("600002", 2.f, 2), stock("600003", 5.5f, 3),
                                           stock("600004", -3.f, 4)};
        install(stocks);
        ModelViewModel page;
        {
            // The position lookups run under the table's read lock, and the block releases it
            // before the page is asked to refill.
            QReadLocker lock(&stockTableLock);
            limitupRows = {ladderRow("600003", 3, stockPositionOfId(3)), ladderRow("600001", 2, stockPositionOfId(1)),
                           ladderRow("600004", 2, stockPositionOfId(4))};
        }
        page.requestModelBuffers();
        page.toplistView->setCurrentIndex(page.toplistModel->index(0, 0)); // 600003

        // Without 600002, or without 600003, the stock at position 2 is 600004. A row that trusted
        // its old position would then show -3.00% for 600003 instead of 5.50% or an empty text.
        if (!left.isEmpty()) {
            std::vector<Stock> kept;
            for (const Stock &s : stocks) {
                if (!left.contains(s.code))
                    kept.push_back(s);
            }
            install(kept);
        }
        page.refreshTables();
        QCOMPARE(column(page.toplistModel, 1), QStringList({"股600003", "股600001", "股600004"}));
        // The ladder lists 600003, 600001, 600004 while the expected changes are in code order,
        // hence the indices 1, 0, 2.
        QCOMPARE((QStringList{column(page.toplistModel, 2).at(1), column(page.toplistModel, 2).at(0),
                              column(page.toplistModel, 2).at(2)}),
                 changes);
        // The current row stays on its stock through the reload's reset.
        const QModelIndex at = page.toplistView->currentIndex();
        QCOMPARE(at.siblingAtColumn(1).data().toString(), QStringLiteral("股600003"));
    }

    // Header clicks share one direction with every market table.
    void headerClicksShareTheDirection()
    {
        ModelViewModel page;
        setSlot(1, {"600001", "600003", "600004"});
        page.refreshCounts();
        sortAscending = false;
        clickHeader(page.modelTables[0], 2);
        QVERIFY(sortAscending);
        QCOMPARE(column(page.models[0], 1), QStringList({"股600004", "股600001", "股600003"}));
        clickHeader(page.modelTables[0], 2);
        QCOMPARE(column(page.models[0], 1), QStringList({"股600003", "股600001", "股600004"}));
        // A click flips the shared flag and then sorts by it. Flipped to true here and back to
        // false by the click, it gives the falling order a second time; a direction kept per table
        // would have given the rising one.
        sortAscending = !sortAscending; // another table was clicked
        clickHeader(page.modelTables[0], 2);
        QCOMPARE(column(page.models[0], 1), QStringList({"股600003", "股600001", "股600004"}));
    }

    // A header sort or a ladder refill, then the focus back without a click
    // (Tab, from 通达信): nothing is picked, the user's stock stays current.
    void sortsAndRefillsPickNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("header sort of a model table") << "model sort";
        QTest::newRow("header sort of the ladder") << "ladder sort";
        QTest::newRow("ladder refilled by 连板") << "boards";
        QTest::newRow("control: the focus back alone") << "none";
    }
    void sortsAndRefillsPickNothing()
    {
        QFETCH(QString, action);
        ModelViewModel page;
        // Somewhere for the focus to go, so that its return to the table is a real focus-in event.
        // The page owns and deletes it.
        auto *elsewhere = new QLineEdit(&page);
        setSlot(1, {"600001", "600003", "600004"});
        page.refreshCounts();
        limitupRows = {ladderRow("600001", 3, 0), ladderRow("600002", 1, 1), ladderRow("600003", 2, 2)};
        page.requestModelBuffers();
        showWindow(&page);
        const bool ladder = action != QLatin1String("model sort");
        QTableView *view = ladder ? page.toplistView : page.modelTables[0];
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(2, 1)).center());
        const auto shown = [&] { return view->currentIndex().siblingAtColumn(1).data().toString(); };
        const QString picked = shown();
        QCOMPARE(picked, ladder ? QStringLiteral("股600003") : QStringLiteral("股600004"));
        elsewhere->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }));
        QSignalSpy sent(&page, &ModelViewModel::telltdx);
        if (action == QLatin1String("model sort") || action == QLatin1String("ladder sort"))
            clickHeader(view, 2);
        else if (action == QLatin1String("boards"))
            page.boardSpin->setValue(2);
        // A Qt item view that gets the focus other than by mouse, and has no current index, makes
        // its first cell current. A sort or refill that lost the current row would thus pick a
        // stock here, which the spy would catch.
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        QVERIFY(sent.isEmpty());
        QCOMPARE(shown(), picked);
    }

    // Narrow as beside the chart at the window's default size, or wide: no
    // label or check box of the tab is squeezed below its text, and no two
    // widgets of a row lie over each other.
    void rowsKeepTheirTextsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 460;
        QTest::newRow("wide") << 900;
    }

    void rowsKeepTheirTextsWhole()
    {
        QFETCH(int, width);
        ModelViewModel page;
        page.countLabels[0]->setText(QStringLiteral("上次选出：888个"));
        page.resize(width, 480);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Handling one layout request can post another for a nested layout, so a few rounds are
        // run before anything is measured.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        QStringList faults;
        for (QLabel *label : page.findChildren<QLabel *>()) {
            if (label->isVisible()
                && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
                faults << label->text();
        }
        for (QCheckBox *box : page.findChildren<QCheckBox *>()) {
            if (box->width() < box->sizeHint().width())
                faults << box->text();
        }
        // The rows: the four slot heads, the 配置 box and the 类型 row.
        for (QWidget *row : page.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^ladder")))) {
            // Only direct children are compared: their geometries share the row's coordinates,
            // whereas a nested widget always lies over its own parent. Hidden parts are passed
            // over, as they take no room in the layout.
            const QList<QWidget *> parts = row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            for (int i = 0; i < parts.size(); ++i) {
                for (int j = i + 1; j < parts.size(); ++j) {
                    if (parts[i]->isVisible() && parts[j]->isVisible() && parts[i]->geometry().intersects(parts[j]->geometry()))
                        faults << row->objectName() + QStringLiteral(": ")
                                      + QString::fromLatin1(parts[i]->metaObject()->className()) + QStringLiteral(" over ")
                                      + QString::fromLatin1(parts[j]->metaObject()->className());
                }
            }
        }
        // Faults are gathered first and reported together, so one failure names every squeezed
        // text and overlapping pair at that width.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
    }
};

KELVANE_TEST(ModelViewModelTest)
#include "tst_modelviewmodel.moc"
