/*
 * Drives a real MarketPage and its table delegate through Qt Test, checking link buttons, signals
 * between the two relation tables, refills, the context menu, tab state and painted pixels. Each
 * run starts from six stocks in the global table and two global lists holding some of them, and
 * ends with those globals reset. The tests stand in for the main window: they listen to the page's
 * signals, refill conceptStockList or industryStockList, call a refresh method, then read the
 * tables and the recorded signals. Filling a list alone changes no table; the refresh call that
 * follows does.
 */
#include "testmain.h"

#include "conindumodel.h"
#include "embeddednavchartpanel.h"
#include "marketdelegates.h"
#include "marketfixture.h"
#include "marketlists.h"
#include "marketpage.h"
#include "markettablemodel.h"
#include "menudriver.h"
#include "serverendpoints.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace MarketFixture;

namespace {

// initStyleOption is protected; the tests read what it makes of a cell.
class DelegateProbe : public MarketTableDelegate
{
public:
    using MarketTableDelegate::MarketTableDelegate;
    // The option is made by hand, without a view, so the caller's palette and selected flag are
    // the inputs that vary. The palette that comes back may differ from the one given, since the
    // delegate can change its highlight colour.
    QStyleOptionViewItem optionFor(const QModelIndex &index, const QPalette &palette, bool selected) const
    {
        QStyleOptionViewItem option;
        option.palette = palette;
        option.rect = QRect(0, 0, 60, 20);
        if (selected)
            option.state |= QStyle::State_Selected;
        // Comes after palette and state are set, because the delegate works from both and writes
        // its results into the same option.
        initStyleOption(&option, index);
        return option;
    }
};

// Walks the layout instead of the children: a button waiting for its deferred delete is still a
// child of host, though a rebuild has already taken it out of the layout. Buttons come in layout
// order, which the tests index by, and a host without a layout gives an empty list.
QList<QPushButton *> buttonsOf(QWidget *host)
{
    QList<QPushButton *> buttons;
    if (QLayout *layout = host->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (auto *b = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
                buttons << b;
    return buttons;
}

} // namespace

// Qt Test runs the private slots by name. A slot ending in _data supplies the rows for the slot
// without that ending, and init() and cleanup() run around each row, so no row sees the lists
// another one left.
class MarketPageTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Pixel figures in the tests, such as 44 + 2 * 420 for the strip or the marker's x
        // positions, are written for a scale of 1.
        uiScaleFactor = 1.0;
        applySkinColors(1);
        // The chart panel asks its gateway at once: a local port held closed,
        // never the configured gateway's name.
        marketServerHost = QStringLiteral("127.0.0.1");
        serverEndpoints.gatewayPort = closedGatewayPort();
        pointBarServerNowhere();
        std::vector<Stock> stocks;
        // Gives 600001 with the values 0 and 1 up to 600006 with 5 and 6. rowNamesTheStockItShows
        // repeats these pairs when it installs a shorter table.
        for (int i = 0; i < 6; ++i)
            stocks.push_back(stock(QStringLiteral("60000%1").arg(i + 1), float(i), i + 1));
        install(stocks);
        // Filled after install(), since loaded() looks the codes up among the installed stocks.
        // 600006 is left out of both lists, so a test can bring it in as a stock neither table has
        // shown.
        conceptStockList = {loaded("600001"), loaded("600002"), loaded("600003")};
        industryStockList = {loaded("600004"), loaded("600005")};
    }
    // Qt Test calls this after a failed test too, so a QVERIFY that returns early leaves no lists,
    // stocks or endpoints to the next one.
    void cleanup()
    {
        conceptStockList.clear();
        industryStockList.clear();
        replaceStockTable({}, 0);
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
        // Settings outlive the page, so a value stored by one test would otherwise be there when
        // the next MarketPage is made.
        chartSettings->remove(QStringLiteral("Market/embedded_nav"));
    }

    void linkButtonsSplitAtPlusSignsSevenToARow()
    {
        MarketPage page;
        QWidget *host = new QWidget(&page);
        page.rebuildLinkButtons(QStringLiteral("a++b"), &host);
        QStringList texts;
        for (QPushButton *b : buttonsOf(host))
            texts << b->text();
        // The empty part between the two plus signs keeps its own button, with no text, so three
        // parts give three buttons.
        QCOMPARE(texts, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));

        page.rebuildLinkButtons(QStringLiteral("1+2+3+4+5+6+7+8"), &host);
        const QList<QPushButton *> eight = buttonsOf(host);
        QCOMPARE(eight.size(), 8);
        // Where the host holds seven side by side: seven in the first row, the
        // eighth under the first.
        const auto layOut = [host](int width) {
            // The page is never shown here, so no resize or layout event would place the buttons.
            // The height is asked for first because it depends on how many rows the width forces.
            host->resize(width, host->layout()->heightForWidth(width));
            host->layout()->setGeometry(host->rect());
        };
        layOut(host->layout()->sizeHint().width());
        for (int i = 1; i < 7; ++i) {
            QCOMPARE(eight.at(i)->y(), eight.at(0)->y());
            QVERIFY(eight.at(i)->x() > eight.at(i - 1)->x());
        }
        QCOMPARE(eight.at(7)->x(), eight.at(0)->x());
        QVERIFY(eight.at(7)->y() > eight.at(0)->y());
        // A narrower host: fewer to a row, each whole, none over another.
        for (int columns : {3, 1}) {
            // The width that holds exactly this many buttons with gaps of 4 between them: for 3 it
            // is three button widths plus 8, so button 2 ends the first row and button 3 starts
            // the second. The first button's width serves for the rest because every label is a
            // single digit.
            layOut(columns * eight.at(0)->sizeHint().width() + (columns - 1) * 4);
            QCOMPARE(eight.at(columns - 1)->y(), eight.at(0)->y());
            QCOMPARE(eight.at(columns)->x(), eight.at(0)->x());
            for (int i = 0; i < 8; ++i) {
                QVERIFY(host->rect().contains(eight.at(i)->geometry()));
                QVERIFY(eight.at(i)->width() >= eight.at(i)->sizeHint().width());
                // Starting at i + 1 compares each pair once and never a button with itself.
                for (int j = i + 1; j < 8; ++j)
                    QVERIFY(!eight.at(i)->geometry().intersects(eight.at(j)->geometry()));
            }
        }

        page.rebuildLinkButtons(QString(), &host);
        // An empty text leaves the host without a layout, not with an empty one, so callers must
        // test host->layout() before using it.
        QVERIFY(!host->layout());
        QTest::qWait(0);
        // Buttons dropped with a deferred delete remain children until that event is delivered. It
        // is sent by hand here, nullptr meaning to all receivers, so that the child count below is
        // final.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(host->findChildren<QPushButton *>().isEmpty());
    }

    // The side pop-up leaves the page's left strip narrow: when a stock's
    // concept links arrive, both relation groups stay in the strip side by
    // side, each whole, the links wrapping inside theirs.
    void linkButtonsKeepBothRelationGroupsInTheStrip()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new MarketPage;
        layout->addWidget(page);
        window.resize(920, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->showLeftPage(1);
        auto *splitter = page->findChild<QSplitter *>(QStringLiteral("marketMainSplitter"));
        QVERIFY(splitter);
        // Splits the window's 920 pixels so that the side with the strip gets no more than 500,
        // narrow enough that eight links cannot share one row.
        splitter->setSizes({420, 500});
        page->conceptLabel->setText(QStringLiteral("金融科技"));
        page->industryLabel->setText(QStringLiteral("IT服务"));
        page->rebuildLinkButtons(QStringLiteral("华为概念+信创+数字货币+跨境支付+区块链+云计算+人工智能+网络安全"),
                                 &page->conceptLinkHost);
        // A layout that changes size posts a request to the one around it, so one pass may settle
        // only the innermost. Several rounds let the new height of the wrapped links work its way
        // out to the strip.
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        // Guards the premise: in a wider strip the checks below could pass without any wrapping.
        QVERIFY(page->leftTabStrip()->width() <= 500);
        QWidget *conceptGroup = page->conceptTable->parentWidget();
        QWidget *industryGroup = page->industryTable->parentWidget();
        QWidget *conceptPage = conceptGroup->parentWidget();
        // Both groups must share a parent, or their geometries would be in different coordinates
        // and the overlap check would mean nothing.
        QCOMPARE(industryGroup->parentWidget(), conceptPage);
        for (QWidget *group : {conceptGroup, industryGroup})
            QVERIFY2(conceptPage->rect().contains(group->geometry()),
                     qPrintable(QStringLiteral("%1 in %2").arg(group->geometry().right()).arg(conceptPage->width())));
        QVERIFY(!conceptGroup->geometry().intersects(industryGroup->geometry()));
        const QList<QPushButton *> links = buttonsOf(page->conceptLinkHost);
        QCOMPARE(links.size(), 8);
        for (int i = 0; i < links.size(); ++i) {
            // A link's own geometry is relative to conceptLinkHost, so its corner is mapped to the
            // group before asking whether the group contains it.
            const QRect at(links.at(i)->mapTo(conceptGroup, QPoint(0, 0)), links.at(i)->size());
            QVERIFY(conceptGroup->rect().contains(at));
            QVERIFY(links.at(i)->width() >= links.at(i)->sizeHint().width());
            QVERIFY(links.at(i)->height() >= links.at(i)->sizeHint().height());
            for (int j = i + 1; j < links.size(); ++j)
                QVERIFY(!links.at(i)->geometry().intersects(links.at(j)->geometry()));
        }
    }

    void linkButtonClickShowsTheConceptPageAndMayRebuildItsOwnHost()
    {
        MarketPage page;
        QWidget *host = new QWidget(&page);
        page.rebuildLinkButtons(QStringLiteral("锂电池+ 光伏"), &host);
        QStringList asked;
        // The main window answers with new buttons inside the click.
        connect(&page, &MarketPage::hotconceptlinks, &page, [&](const QString &text) {
            asked << text;
            // This runs while the clicked button is still emitting. The old buttons may therefore
            // leave the layout at once but must be deleted later, or the click would return into a
            // destroyed sender.
            page.rebuildLinkButtons(QStringLiteral("x+y"), &host);
        });
        buttonsOf(host).at(1)->click();
        QCOMPARE(asked, QStringList{QStringLiteral(" 光伏")}); // as written, not trimmed
        QCOMPARE(page.currentLeftPage(), 1);
        // The layout already holds just x and y here; the child count is compared after the
        // deferred deletes, when the two old buttons are really gone.
        QCOMPARE(buttonsOf(host).size(), 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(host->findChildren<QPushButton *>().size(), 2);
    }

    // What follows the blank is dropped if it is a number, so "3a" stays part of the name. Outer
    // blanks are trimmed, and a text that is nothing but a number is kept instead of becoming an
    // empty name.
    void boardCountIsStrippedFromPoolNames_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("pooled");
        QTest::newRow("limit-up count") << QStringLiteral("浦发银行 3") << QStringLiteral("浦发银行");
        QTest::newRow("not a number") << QStringLiteral("浦发银行 3a") << QStringLiteral("浦发银行 3a");
        QTest::newRow("only a count") << QStringLiteral(" 3") << QStringLiteral("3");
        QTest::newRow("no blank") << QStringLiteral(" 平安银行 ") << QStringLiteral("平安银行");
    }
    void boardCountIsStrippedFromPoolNames()
    {
        QFETCH(QString, shown);
        QFETCH(QString, pooled);
        QCOMPARE(MarketPage::nameWithoutBoardCount(shown), pooled);
    }

    void addToFavoritesTakesCodeFromTheToolTip()
    {
        MarketPage page;
        QStandardItemModel model(2, 2);
        auto *named = new QStandardItem(QStringLiteral("浦发银行 3"));
        // The blanks around the code are deliberate: the signal must carry 600000 without them.
        // The name in the cell also loses its trailing 3 on the way.
        named->setToolTip(QStringLiteral(" 600000 "));
        model.setItem(0, 1, named);
        model.setItem(1, 1, new QStandardItem(QStringLiteral("无代码")));
        QTableView table;
        table.setModel(&model);
        QSignalSpy added(&page, &MarketPage::addToFavoritePoolRequested);
        page.addRowToFavorites(&table, 0);
        // This item has a name but no tool tip. The single signal counted below shows that the row
        // was skipped, not sent with an empty code.
        page.addRowToFavorites(&table, 1); // no code: nothing
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.at(0), (QVariantList{QStringLiteral("600000"), QStringLiteral("浦发银行")}));
    }

    void choosingAConceptRowAsksForItsIndustryThenTellsTheLink()
    {
        MarketPage page;
        page.refreshConceptLinks();
        page.refreshIndustryLinks();
        QStringList order;
        // The main window's answer: the industry list refilled.
        connect(&page, &MarketPage::getindustrylinks, &page, [&](const QString &code) {
            order << QStringLiteral("industry ") + code;
            industryStockList = {loaded("600006")};
            page.refreshIndustryLinks();
        });
        connect(&page, &MarketPage::getconceptlinks, &page,
                [&](const QString &code) { order << QStringLiteral("concept ") + code; });
        connect(&page, &MarketPage::telltdx, &page, [&](const QString &code) { order << QStringLiteral("tdx ") + code; });
        loaded("600002")->description = QStringLiteral("银行龙头");

        page.conceptTable->setCurrentIndex(page.conceptTable->model()->index(1, 1));
        QCOMPARE(order, (QStringList{QStringLiteral("industry 600002"), QStringLiteral("tdx 600002")}));
        QCOMPARE(column(page.industryTable->model(), 1), QStringList{QStringLiteral("股600006")});
        // Choosing a concept row refills the other table, never its own, so the three concept rows
        // are still there.
        QCOMPARE(page.conceptTable->model()->rowCount(), 3);
        QCOMPARE(page.descriptionBox->toPlainText(), QStringLiteral("银行龙头"));

        order.clear();
        // The same path the other way round: an industry row asks for concept links. That handler
        // just records the code, so the concept table keeps row 1 current for the refresh check
        // below.
        page.industryTable->setCurrentIndex(page.industryTable->model()->index(0, 1));
        QCOMPARE(order, (QStringList{QStringLiteral("concept 600006"), QStringLiteral("tdx 600006")}));

        // A refresh restores both rows and says nothing.
        order.clear();
        page.refreshLists();
        QVERIFY(order.isEmpty());
        QCOMPARE(page.conceptTable->currentIndex().row(), 1);
        QCOMPARE(page.industryTable->currentIndex().row(), 0);
    }

    // The lists refilled for another stock, then the focus back without a
    // click (Tab, from 通达信): no row is picked. A row the user chose
    // stays current through a refill that keeps its stock, unsaid.
    void refilledListsPickNothingOnFocus_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("no row chosen") << false;
        QTest::newRow("a row chosen before the refill") << true;
    }
    void refilledListsPickNothingOnFocus()
    {
        QFETCH(bool, chosen);
        MarketPage page;
        // Gives the focus somewhere to go, so that the table can lose it and get it back without a
        // click.
        auto *elsewhere = new QLineEdit(&page);
        showWindow(&page);
        page.showLeftPage(1);
        page.refreshConceptLinks();
        QTableView *view = page.conceptTable;
        if (chosen)
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(view->model()->index(1, 1)).center()); // 600002
        elsewhere->setFocus();
        // Focus changes arrive through the event loop, so the test waits for them instead of
        // reading hasFocus() straight away.
        QVERIFY(QTest::qWaitFor([&] { return elsewhere->hasFocus(); }));
        // Created after the click, so the signal for the row the user chose is not counted;
        // whatever it records comes from the refill or the focus.
        QSignalSpy tdx(&page, &MarketPage::telltdx);
        // 600002 moves from row 1 to row 2. Keeping the row number instead of the stock would
        // leave 600005 current.
        conceptStockList = {loaded("600004"), loaded("600005"), loaded("600002")};
        page.refreshConceptLinks();
        // A Qt item view without a current cell may pick one for itself when it gains focus. That
        // choice must not reach telltdx as if the user had made it.
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(QTest::qWaitFor([&] { return view->hasFocus(); }));
        QVERIFY(tdx.isEmpty());
        // With no current index the sibling is invalid too and its data is an empty string, which
        // matches the QString() expected when no row was chosen.
        QCOMPARE(view->currentIndex().siblingAtColumn(1).data().toString(), chosen ? QStringLiteral("股600002") : QString());
    }

    // The row a refill kept current was sent before; once another stock
    // became the order box's, a click on it picks it again.
    void aClickOnTheKeptRowPicksItAgain()
    {
        MarketPage page;
        showWindow(&page);
        page.showLeftPage(1);
        page.refreshConceptLinks();
        QTableView *view = page.conceptTable;
        // In the kept cell's column: a click in another one changes the
        // current index, and the page hears that anyway.
        const auto clickRow = [view](int row) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                              view->visualRect(view->model()->index(row, 0)).center());
        };
        QSignalSpy tdx(&page, &MarketPage::telltdx);
        clickRow(1); // 600002
        currentTrade.code = QStringLiteral("600002"); // the shell's part
        conceptStockList = {loaded("600004"), loaded("600005"), loaded("600002")};
        page.refreshConceptLinks();
        // The refill moved 600002 to row 2 and kept it current, so this click changes no index.
        // The order box shows the same stock, and the count stays at the 1 from the first click.
        clickRow(2);
        QCOMPARE(tdx.size(), 1); // its stock is the order box's already
        currentTrade.code = QStringLiteral("000001"); // picked on another page
        // Again no index changes, but the order box now holds 000001, so the click has to be taken
        // as a choice and 600002 is sent a second time.
        clickRow(2);
        QCOMPARE(tdx.size(), 2);
        QCOMPARE(tdx.last().first().toString(), QStringLiteral("600002"));
        // currentTrade is global and would carry 000001 into the tests that follow.
        currentTrade = Trade();
    }

    // A row made current names the stock it shows, also after a reload of
    // the stock table took a stock above it out of the table (the list the
    // table was filled from still holds it).
    void rowNamesTheStockItShows_data()
    {
        QTest::addColumn<bool>("reloaded");
        QTest::addColumn<QString>("concept"); // the stock of concept row 1
        QTest::addColumn<QString>("industry"); // the stock of industry row 0
        QTest::newRow("stock table as filled") << false << "600002" << "600004";
        QTest::newRow("600002 and 600004 left the table") << true << "600003" << "600005";
    }
    void rowNamesTheStockItShows()
    {
        QFETCH(bool, reloaded);
        QFETCH(QString, concept);
        QFETCH(QString, industry);
        MarketPage page;
        page.refreshConceptLinks();
        page.refreshIndustryLinks();
        // Takes 600002 and 600004 out of the table while both lists still hold them. Concept row 1
        // then shows 600003 and industry row 0 shows 600005, so a lookup by list position would
        // name the stock above the one displayed.
        if (reloaded)
            install({stock("600001", 0, 1), stock("600003", 2, 3), stock("600005", 4, 5), stock("600006", 5, 6)});
        QCOMPARE(page.conceptTable->model()->index(1, 1).data().toString(), QStringLiteral("股") + concept);
        QCOMPARE(page.industryTable->model()->index(0, 1).data().toString(), QStringLiteral("股") + industry);
        QSignalSpy tdx(&page, &MarketPage::telltdx);
        QSignalSpy asked(&page, &MarketPage::getindustrylinks);
        page.conceptTable->setCurrentIndex(page.conceptTable->model()->index(1, 1));
        // value() gives an empty result when the signal never came, so the comparison fails with a
        // message where at() would index past the end.
        QCOMPARE(asked.value(0).value(0).toString(), concept);
        QCOMPARE(tdx.value(0).value(0).toString(), concept);
        page.industryTable->setCurrentIndex(page.industryTable->model()->index(0, 1));
        QCOMPARE(tdx.value(1).value(0).toString(), industry);
    }

    // 添加到自选 adds the stock right-clicked, whatever the list became while
    // the menu was open.
    void menuAddsTheStockItOpenedOn_data()
    {
        QTest::addColumn<QStringList>("refill"); // the concept list while the menu is open
        QTest::newRow("unchanged") << QStringList{"600001", "600002", "600003"};
        QTest::newRow("refilled") << QStringList{"600004", "600006", "600005"};
        QTest::newRow("emptied") << QStringList{};
    }
    // The stock has to be fixed when the menu opens. A row number kept until the choice is made
    // would name 600006 after the "refilled" list and nothing at all after the "emptied" one, yet
    // 600002 is expected in all three cases.
    void menuAddsTheStockItOpenedOn()
    {
        QFETCH(QStringList, refill);
        MarketPage page;
        page.refreshConceptLinks();
        showWindow(&page);
        QSignalSpy added(&page, &MarketPage::addToFavoritePoolRequested);
        auto opened = std::make_shared<bool>(false);
        // Set up before the menu is asked for, because the emit below comes back with the menu
        // already answered. The middle function refills the list in between, while the menu is up.
        MenuDriver::answerNextMenu(
            QStringLiteral("添加到自选"),
            [&] {
                conceptStockList.clear();
                for (const QString &code : refill)
                    conceptStockList.push_back(loaded(code));
                page.refreshConceptLinks();
            },
            opened);
        const QRect cell = page.conceptTable->visualRect(page.conceptTable->model()->index(1, 1));
        // The signal is emitted directly in place of a right click; its position is in viewport
        // coordinates, as visualRect() gives them.
        emit page.conceptTable->customContextMenuRequested(cell.center());
        QVERIFY(*opened);
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.at(0), (QVariantList{QStringLiteral("600002"), QStringLiteral("股600002")}));
    }

    // A refresh makes the same stocks current, wherever their rows went.
    void refreshKeepsTheCurrentStock()
    {
        MarketPage page;
        page.refreshConceptLinks();
        page.refreshIndustryLinks();
        page.conceptTable->setCurrentIndex(page.conceptTable->model()->index(1, 1)); // 600002
        page.industryTable->setCurrentIndex(page.industryTable->model()->index(0, 1)); // 600004
        QSignalSpy tdx(&page, &MarketPage::telltdx);
        // 600002 goes from row 1 to row 2 and 600004 disappears from the industry list. The first
        // selection must follow its stock; the second must end up empty instead of passing to
        // 600005, which now has row 0.
        conceptStockList = {loaded("600003"), loaded("600001"), loaded("600002")};
        industryStockList = {loaded("600005")};
        page.refreshLists();
        QCOMPARE(page.conceptTable->currentIndex().row(), 2);
        QVERIFY(!page.industryTable->currentIndex().isValid());
        QCOMPARE(tdx.size(), 0);
    }

    void refreshWithoutCurrentRowsKeepsNone()
    {
        MarketPage page;
        QSignalSpy tdx(&page, &MarketPage::telltdx);
        page.refreshLists();
        QVERIFY(!page.conceptTable->currentIndex().isValid());
        QVERIFY(!page.industryTable->currentIndex().isValid());
        // Shows that the refresh did fill the table, so the invalid indexes above are not merely
        // those of an empty one.
        QCOMPARE(page.conceptTable->model()->rowCount(), 3);
        QCOMPARE(tdx.size(), 0);
    }

    void clearMarketListsEmptiesBothTables()
    {
        MarketPage page;
        page.refreshLists();
        page.clearMarketLists();
        // The global lists are emptied along with the tables, so a later refresh does not bring
        // the old rows back.
        QVERIFY(conceptStockList.empty() && industryStockList.empty());
        QCOMPARE(page.conceptTable->model()->rowCount(), 0);
        QCOMPARE(page.industryTable->model()->rowCount(), 0);
    }

    // The concept page deactivates the chart; a code shown meanwhile wakes
    // it to load in the background, and it is there on return.
    void conceptPageDeactivatesTheChartUntilACodeIsShown()
    {
        MarketPage page;
        EmbeddedNavChartPanel *panel = page.embeddedChartPanel();
        QVERIFY(panel->isActive());
        // On the chart page the strip has no width limit; the concept page caps it at 44 + 2 *
        // 420, which is 884 pixels.
        QVERIFY(page.leftTabStrip()->maximumWidth() == QWIDGETSIZE_MAX);

        page.showLeftPage(1);
        QVERIFY(!panel->isActive());
        QCOMPARE(page.currentLeftPage(), 1);
        QCOMPARE(page.leftTabStrip()->maximumWidth(), 44 + 2 * 420);
        // Called while the concept page is in front: the panel has to take the code now, not when
        // the chart is next shown.
        page.showStock(QStringLiteral("600003"), QString(), QString());
        QVERIFY(panel->isActive());
        QCOMPARE(panel->currentCode(), QStringLiteral("600003"));

        page.toggleEmbeddedChart();
        QVERIFY(panel->isActive());
        QCOMPARE(page.currentLeftPage(), 0);
        // Going back to the chart must not reset it; the code given in the background is still the
        // current one.
        QCOMPARE(panel->currentCode(), QStringLiteral("600003"));
    }

    void rightTabTextsAreTheConstants()
    {
        MarketPage page;
        QStringList seen;
        for (int i = 0; i < page.rightTabWidget->count(); ++i) {
            page.rightTabWidget->setCurrentIndex(i);
            seen << page.currentRightTabText();
        }
        // Comparing the whole list fixes the number and order of the tabs as well as their texts.
        QCOMPARE(seen, (QStringList{MarketPage::fightTabText, MarketPage::limitUpTabText, MarketPage::ladderTabText}));
        // The comparison above would still pass if constant and tab changed together, so the first
        // text is also held to a literal.
        QCOMPARE(MarketPage::fightTabText, QStringLiteral("Kelvane"));
    }

    // The selection colour is a mix of highlight and cell background: over black, the red of 255
    // comes down to 90, while red over red stays 255. An invalid QColor stands for a cell without
    // a background, where the highlight is used unchanged.
    void selectionKeepsATintOfTheRowsBackground_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("black on red") << QColor(Qt::black) << QColor(90, 0, 0);
        QTest::newRow("red on red") << QColor(Qt::red) << QColor(255, 0, 0);
        QTest::newRow("no background") << QColor() << QColor(Qt::red);
    }
    void selectionKeepsATintOfTheRowsBackground()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, expected);
        QTableView table;
        table.setObjectName(QStringLiteral("marketReasonListView"));
        QStandardItemModel model(1, 2);
        auto *item = new QStandardItem(QStringLiteral("名"));
        if (background.isValid())
            item->setBackground(background);
        model.setItem(0, 1, item);
        DelegateProbe delegate(&table);
        QPalette palette;
        palette.setColor(QPalette::Highlight, Qt::red);
        const QStyleOptionViewItem option = delegate.optionFor(model.index(0, 1), palette, true);
        QCOMPARE(option.palette.color(QPalette::Highlight), expected);
    }

    void markerOnlyInTheMarketTablesNameColumn_data()
    {
        QTest::addColumn<QString>("tableName");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("marked");
        QTest::newRow("concept table") << QStringLiteral("marketReasonListView") << 1 << true;
        QTest::newRow("industry table") << QStringLiteral("marketIndustryListView") << 1 << true;
        QTest::newRow("column 0") << QStringLiteral("marketReasonListView") << 0 << false;
        QTest::newRow("other table") << QStringLiteral("strengthView") << 1 << false;
    }
    void markerOnlyInTheMarketTablesNameColumn()
    {
        QFETCH(QString, tableName);
        QFETCH(int, column);
        QFETCH(bool, marked);
        QTableView table;
        // The delegate learns which table it serves through its parent, since the options built
        // here name no widget.
        table.setObjectName(tableName);
        QStandardItemModel model(1, 2);
        auto *item = new QStandardItem(QStringLiteral("名"));
        // Both marker roles are set in every case, so the table's name and the column alone decide
        // whether a mark appears.
        item->setData(QColor(Qt::green), MarketTableModel::NameColorRole);
        item->setData(true, MarketTableModel::OpenedAtLimitRole);
        model.setItem(0, column, item);
        DelegateProbe delegate(&table);
        const QModelIndex index = model.index(0, column);
        // A marked name is moved right by one leading blank, which makes room for the bar painted
        // at the cell's left edge.
        QCOMPARE(delegate.optionFor(index, QPalette(), false).text, marked ? QStringLiteral(" 名") : QStringLiteral("名"));

        QImage image(60, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        {
            // The inner scope ends the painter before the image is read.
            QPainter painter(&image);
            delegate.paint(&painter, option, index);
        }
        const QColor halo = skinColorTable.cellMarkColor;
        // Bar 4 wide from x 3, 4 from top and bottom; halo 8 wide from x 1.
        QCOMPARE(image.pixelColor(4, 10) == QColor(Qt::green), marked);
        QCOMPARE(image.pixelColor(1, 10) == halo, marked);
        QCOMPARE(image.pixelColor(8, 10) == halo, marked);
        QVERIFY(image.pixelColor(9, 10) != halo);
        QVERIFY(image.pixelColor(4, 2) != QColor(Qt::green));
    }
};

// The .moc include after this is needed because a Q_OBJECT class defined in a source file has its
// meta-object code compiled along with that file.
KELVANE_TEST(MarketPageTest)
#include "tst_marketpage.moc"
