/*
 * Tests the window that shows a ranking of strong movers and a ladder of stocks by board count.
 * The tests install a stock table, fill the ladder's rows directly or through a pool file, then
 * drive the page and compare the global lists with what its models show. Quotes reach the ladder
 * when updatepopwin() runs, so a test changes a loaded stock first and refreshes afterwards. The
 * lists and filters are globals that outlive a page, which is why tests clear them before or after
 * use.
 */
#include "testmain.h"

#include "datafile.h"
#include "limituprow.h"
#include "marketfixture.h"
#include "marketstate.h"
#include "skinsheets.h"
#include "topstatepage.h"
#include "toplist.h"
#include "updownmodel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>

using namespace MarketFixture;

namespace {

// The ladder's two rows: 600001 with three boards, 600002 with two; every
// row shown.
void setTwoLadderRows()
{
    LimitupRow a, b;
    a.code = QStringLiteral("600001");
    a.boardCount = 3;
    // The row's place in the stock table, which has to match the order in which installFive()
    // loads the codes.
    a.stockIndex = 0;
    b.code = QStringLiteral("600002");
    b.boardCount = 2;
    b.stockIndex = 1;
    popularityRows = {a, b};
    ladderMinBoards = 0;
}

} // namespace

class TopStatePageTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        popularityRows.clear();
        upDownRanking.clear();
        // With this value the ranking shows 000003 and holds back 300001, which the ranking test
        // relies on.
        marketBoardFilter = 2;
    }

    // The ranking takes the first 100 beyond -8 % in table order, then sorts
    // them; -8.0 itself is out. Ticking 涨跌 shows the risers above 8 %.
    void ranking()
    {
        std::vector<Stock> stocks = {stock("000001", -8.f, 200)};
        // The changes run from -8.5 to -9.4 in ten steps, so every block of ten stocks holds the
        // same values and 150 stocks qualify for 100 places.
        for (int i = 0; i < 150; ++i)
            stocks.push_back(stock(QStringLiteral("%1").arg(600000 + i), -8.5f - float(i % 10) / 10.f, i + 1));
        stocks.push_back(stock("000002", 8.f, 201));
        stocks.push_back(stock("000003", 9.f, 202));
        stocks.push_back(stock("300001", 12.f, 203));
        install(stocks);

        TopStatePage page;
        page.rebuildUpDownList();
        QCOMPARE(upDownRanking.size(), size_t(100));
        // The 50 stocks left out have the same changes as those kept, so only the codes can prove
        // that the cut came before the sort.
        for (const Stock *s : upDownRanking)
            QVERIFY(s->code.toInt() >= 600000 && s->code.toInt() < 600100); // the first 100 met
        // The deepest fall stands first; equal changes may follow each other in any order.
        for (size_t i = 1; i < upDownRanking.size(); ++i)
            QVERIFY(upDownRanking[i - 1]->inc <= upDownRanking[i]->inc);
        QCOMPARE(upDownRanking.front()->inc, -9.4f);
        QCOMPARE(page.rankingModel->rowCount(), 100);

        page.directionBox->setChecked(true);
        // Now the largest rise stands first, and 000002 at exactly 8.0 is out, as -8.0 was on the
        // other side.
        QCOMPARE(codes(upDownRanking), QStringList({"300001", "000003"}));
        // The board filter narrows only what the model shows: the ranking itself still holds both
        // stocks, and the button brings 300001 back without a rebuild.
        QCOMPARE(page.rankingModel->rowCount(), 1); // 主板 only
        page.allButton->click();
        QCOMPARE(page.rankingModel->rowCount(), 2);
        QSignalSpy sent(&page, &TopStatePage::telltdx);
        page.rankingTable->setCurrentIndex(page.rankingModel->index(0, 0));
        QCOMPARE(sent.last().first().toString(), QStringLiteral("300001"));
    }

    // The ladder follows the quotes and the shared board filter.
    void ladder()
    {
        installFive();
        setTwoLadderRows();
        TopStatePage page;
        QCOMPARE(page.ladderModel->rowCount(), 2);
        // Only the loaded stock changes here; the refresh has to carry the value into the ladder's
        // row.
        loaded("600002")->inc = 6.5f;
        page.updatepopwin();
        QCOMPARE(popularityRows[1].inc, 6.5f);
        // The minimum is inclusive: 600001 with three boards stays, 600002 with two goes. The
        // value also reaches the global and the stored settings.
        page.boardSpin->setValue(3);
        QCOMPARE(ladderMinBoards, 3);
        QCOMPARE(page.ladderModel->rowCount(), 1);
        QCOMPARE(tradeSettings->value(QStringLiteral("Custom/boardmax")).toString(), QStringLiteral("3"));
        QSignalSpy sent(&page, &TopStatePage::telltdx);
        page.ladderTable->setCurrentIndex(page.ladderModel->index(0, 0));
        QCOMPARE(sent.last().first().toString(), QStringLiteral("600001"));
        ladderMinBoards = 0;
    }

    // The window's refresh with every quote, then the focus back without a
    // click (the window active again): nothing is picked, and the ladder
    // row the user chose stays current.
    void refreshThenFocusBackPicksNothing_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<bool>("refresh");
        QTest::newRow("no row chosen") << false << true;
        QTest::newRow("a ladder row chosen") << true << true;
        QTest::newRow("control: a ladder row chosen, no refresh") << true << false;
    }
    void refreshThenFocusBackPicksNothing()
    {
        QFETCH(bool, chosen);
        QFETCH(bool, refresh);
        installFive();
        setTwoLadderRows();
        TopStatePage page;
        page.rebuildUpDownList();
        // A third widget to hold the focus, so that each table really gains it later instead of
        // having it from the start.
        auto *elsewhere = new QLineEdit(&page);
        showWindow(&page);
        if (chosen)
            page.ladderTable->setCurrentIndex(page.ladderModel->index(1, 0));
        elsewhere->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }));
        // Created after the row is chosen, so the code sent by that choice is not counted.
        QSignalSpy sent(&page, &TopStatePage::telltdx);
        if (refresh)
            page.updatepopwin();
        for (QTableView *view : chosen ? QList<QTableView *>{page.ladderTable}
                                       : QList<QTableView *>{page.ladderTable, page.rankingTable}) {
            // A Qt item view that gains focus without a current index moves to an item by itself.
            // That would look like a pick by the user and could send a code.
            view->setFocus(Qt::TabFocusReason);
            QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        }
        QVERIFY(sent.isEmpty());
        const QModelIndex current = page.ladderTable->currentIndex();
        // The current row is a row as shown; sourceRow() turns it into a place in rows(), so that
        // the check compares the stock and not just a position.
        QCOMPARE(current.isValid() ? page.ladderModel->rows()[size_t(page.ladderModel->sourceRow(current.row()))].code
                                   : QString(),
                 chosen ? QStringLiteral("600002") : QString());
        popularityRows.clear();
    }

    // Each ladder row follows its own stock through a reload of the stock
    // table, which may leave stocks out (a name turned "ST"): never the stock
    // that moved into its old place in stockList. A stock that left shows no
    // change at all.
    void reloadKeepsEachRowOnItsStock_data()
    {
        QTest::addColumn<QStringList>("left");     // codes the reload leaves out; none: no reload
        QTest::addColumn<QStringList>("changes");  // 股A, 股B, 股C as shown
        QTest::newRow("no reload") << QStringList() << QStringList{"1.00%", "5.50%", "-3.00%"};
        // 600003 moves from place 2 to 1 and 600004 from 3 to 2. A row that kept its old place 2
        // would show -3.00% for 股B instead of 5.50%.
        QTest::newRow("reload without a stock ahead") << QStringList{"600002"}
                                                      << QStringList{"1.00%", "5.50%", "-3.00%"};
        // 600004 takes over place 2, but 股B must turn blank and not show -3.00%.
        QTest::newRow("reload without the shown stock") << QStringList{"600003"}
                                                        << QStringList{"1.00%", "", "-3.00%"};
        // Two stocks leave ahead of the others, so 600003 lands on place 0, where 600001 was.
        QTest::newRow("reload without the first stock") << QStringList{"600001", "600002"}
                                                        << QStringList{"", "5.50%", "-3.00%"};
    }
    void reloadKeepsEachRowOnItsStock()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, changes);
        const std::vector<Stock> stocks = {stock("600001", 1.f, 1, "股A"), stock("600002", 2.f, 2, "股X"),
                                           stock("600003", 5.5f, 3, "股B"), stock("600004", -3.f, 4, "股C")};
        install(stocks);
        currentDataDate = QStringLiteral("2024-03-01");
        // The pool names three of the four stocks. 600002 is in the table but not on the ladder,
        // so dropping it shifts places without removing a row.
        QVERIFY(DataFile::writePoolFile(QStringLiteral("600001,2,1|600003,3,3|600004,2,4"), currentDataDate.value(),
                                        QStringLiteral("popularity")));
        ladderMinBoards = 0;
        QWidget host;
        QPointer<TopStatePage> current;
        TopStatePage *page = TopStatePage::openOrRaise(current, &host);
        QCOMPARE(page->ladderModel->rowCount(), 3);

        if (!left.isEmpty()) {
            std::vector<Stock> kept;
            for (const Stock &s : stocks) {
                if (!left.contains(s.code))
                    kept.push_back(s);
            }
            install(kept);
        }
        page->updatepopwin();
        // Looked up by name, so the comparison does not depend on the order in which the ladder
        // sorts its rows.
        const auto shown = [&] {
            QMap<QString, QString> byName;
            for (int r = 0; r < page->ladderModel->rowCount(); ++r)
                byName.insert(page->ladderModel->index(r, 1).data().toString(),
                              page->ladderModel->index(r, 2).data().toString());
            return QStringList{byName.value("股A"), byName.value("股B"), byName.value("股C")};
        };
        QCOMPARE(shown(), changes);

        // The rows go on following their stocks' live changes.
        if (!left.contains("600003")) {
            // The record has to be looked up again after the reload, and there is none when 600003
            // was left out.
            loaded("600003")->inc = 6.f;
            page->updatepopwin();
            QCOMPARE(shown().at(1), QStringLiteral("6.00%"));
        }
        ladderMinBoards = 0;
    }

    // The window after a reload that left out a stock ahead of the chosen
    // one, for a person to look at: written only when KELVANE_SHOTS names a
    // folder (run under Xvfb).
    void shots_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("dark") << 1 << ":/uiQss_dark.qss";
        QTest::newRow("light") << 0 << ":/uiQss_light.qss";
    }
    void shots()
    {
        const QString dir = qEnvironmentVariable("KELVANE_SHOTS");
        if (dir.isEmpty())
            QSKIP("KELVANE_SHOTS is not set");
        QFETCH(int, skin);
        QFETCH(QString, sheet);
        initSkinStyleSheets();
        applySkinColors(skin);
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));

        // The last two stocks are not in the pool below; falling more than 8 %, they qualify for
        // the ranking.
        std::vector<Stock> stocks = {stock("600776", 10.02f, 1, "东方通信"), stock("600410", 3.2f, 2, "华胜天成"),
                                     stock("600536", 5.5f, 3, "中国软件"), stock("000034", -3.f, 4, "神州数码"),
                                     stock("002261", 9.99f, 5, "拓维信息"), stock("600589", -9.1f, 6, "大位科技"),
                                     stock("000158", -8.6f, 7, "常山北明")};
        install(stocks);
        currentDataDate = QStringLiteral("2024-03-01");
        QVERIFY(DataFile::writePoolFile(
            QStringLiteral("600776,5,1|600410,2,2|600536,3,3|000034,2,4|002261,4,5"), currentDataDate.value(),
            QStringLiteral("popularity")));
        ladderMinBoards = 0;
        QWidget host;
        QPointer<TopStatePage> current;
        TopStatePage *page = TopStatePage::openOrRaise(current, &host);
        QVERIFY(QTest::qWaitForWindowExposed(page));
        stocks.erase(stocks.begin() + 1); // 华胜天成 leaves: the stocks behind it move up
        install(stocks);
        // 600536 now sits at place 1 instead of 2; its new change lets the picture show that the
        // row still follows it.
        loaded("600536")->inc = 6.1f;
        page->updatepopwin();
        // Lets the event loop run so that pending repaints are done before the grab.
        QTest::qWait(50);
        QVERIFY(page->grab().save(
            QDir(dir).filePath(QStringLiteral("sentiment-after-reload-%1.png").arg(QTest::currentDataTag()))));
        // Style sheet and colours belong to the whole application, so they are put back for the
        // tests that follow.
        qApp->setStyleSheet(QString());
        applySkinColors(0);
        ladderMinBoards = 0;
    }

    // One window at a time; its close button sends unchecked once and
    // deletes it.
    void oneWindowAtATime()
    {
        QWidget host;
        QPointer<TopStatePage> current;
        bool created = false;
        TopStatePage *first = TopStatePage::openOrRaise(current, &host, &created);
        QVERIFY(created);
        // Opening again must return the same window and set created back to false, however often
        // it is repeated.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(TopStatePage::openOrRaise(current, &host, &created), first);
            QVERIFY(!created);
        }
        QCOMPARE(host.findChildren<TopStatePage *>().size(), 1);
        QCOMPARE(first->windowTitle(), QStringLiteral("市场情绪"));
        QVERIFY(first->windowFlags() & Qt::WindowStaysOnTopHint);

        QSignalSpy unchecked(first, &TopStatePage::unchecked);
        QVERIFY(first->close());
        QCOMPARE(unchecked.size(), 1);
        // The close only schedules the deletion, and no event loop runs here to carry it out. Once
        // the event is delivered, the QPointer turns null and the host has no such child left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!current);
        QVERIFY(host.findChildren<TopStatePage *>().isEmpty());
    }
};

KELVANE_TEST(TopStatePageTest)
#include "tst_topstatepage.moc"
