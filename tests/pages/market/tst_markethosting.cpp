/*
 * Checks how the MarketPage joins its parts: a chosen code goes to the embedded chart panel and
 * the 多周期 window, the scanner's count to labels, buttons and the strength board, and stored
 * settings to the splitter and the row of custom concepts. Settings, endpoints, breadth counts and
 * the stock table are global, so each class prepares them in init() and clears settings in
 * cleanup(). The gateways are pointed at a closed port before a page is made, as its chart panel
 * connects at once. Closed windows go through deferred deletion, which the tests run by hand
 * before they check that a window is gone.
 */
#include "testmain.h"

#include "breadth.h"
#include "customhotsdialog.h"
#include "diskfull.h"
#include "embeddednavchartpanel.h"
#include "kchartwidget_menu.h"
#include "marketchartwindow.h"
#include "marketfixture.h"
#include "marketpage.h"
#include "marketstate.h"
#include "realpricemodel.h"
#include "scriptedprompts.h"
#include "serverendpoints.h"
#include "smoothradiobutton.h"
#include "threadread.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

#include <memory>

using namespace MarketFixture;
using namespace TestSupport;

namespace {

// The chart panel and the 多周期 window ask their gateways at once: a
// local port held closed.
void pointGatewaysNowhere()
{
    // The address goes both into the stored settings and into the variables in memory, so a
    // component finds the closed port whichever of the two it reads.
    tradeSettings->setValue("Server/gateway", "127.0.0.1");
    tradeSettings->setValue("Server/gatewayport", closedGatewayPort());
    marketServerHost = QStringLiteral("127.0.0.1");
    serverEndpoints.gatewayPort = closedGatewayPort();
}

void clearSettings()
{
    // "Custom" and "chat" are groups: removing them drops all keys below, such as the concept
    // lists, the splitter proportions and the window's stored stock. A new key a test writes
    // outside these names has to be added here.
    for (const char *key : {"Server/gateway", "Server/gatewayport", "Custom"})
        tradeSettings->remove(QLatin1String(key));
    for (const char *key : {"Market/embedded_nav", "chat"})
        chartSettings->remove(QLatin1String(key));
    marketServerHost.clear();
    serverEndpoints = ServerEndpoints();
}

void setBreadth(int total, int up, int down, int limitUp, int limitDown, const QStringList &industries,
                const QStringList &concepts)
{
    // One lock covers all seven values, so a reader that takes the same mutex gets counts and hot
    // lists of one pass and not a mixture of two.
    QMutexLocker lock(&breadthMutex);
    breadthTotalCount = total;
    breadthUpCount = up;
    breadthDownCount = down;
    breadthLimitUpCount = limitUp;
    breadthLimitDownCount = limitDown;
    hotIndustryList = industries;
    hotConceptList = concepts;
}

QStringList shownTexts(const QList<QAbstractButton *> &buttons)
{
    // isVisibleTo() asks whether the button would show if its parent did. isVisible() would be
    // false for every button here, as the page itself is not shown. A hidden button gives "-", so
    // its place in the row still counts.
    QStringList texts;
    for (QAbstractButton *b : buttons)
        texts << (b->isVisibleTo(b->parentWidget()) ? b->text() : QStringLiteral("-"));
    return texts;
}

QStringList buttonTexts(QWidget *host)
{
    // Reads the layout and not the child list: buttons taken out of the row but still waiting for
    // deletion are not counted, and the order is the one on screen. Spacers have no widget and
    // drop out in the cast; a host without a layout gives an empty list.
    QStringList texts;
    if (QLayout *layout = host->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (auto *b = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
                texts << b->text();
    return texts;
}

} // namespace

// Routing of a chosen code to the two chart hosts, the 多周期 window's
// life, the scanner's count on the page, the filter radios and the 市场
// window.
class MarketHostingTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        uiScaleFactor = 1.0;
        applySkinColors(1);
        pointGatewaysNowhere();
        pointBarServerNowhere();
        marketBoardFilter = 2;
        fightMarketFilterOn = false;
        // With the band of 3 to 7 used below, the first two stocks are inside and the third,
        // falling, is outside. One of the two is on the main board and one on 创业板, so each board
        // radio leaves exactly one.
        std::vector<Stock> stocks{stock("600001", 4.f, 1), stock("300001", 5.f, 2), stock("600002", -1.f, 3)};
        install(stocks);
        clearStrengthList();
        // Made last, when the endpoints, filters and stock table it works from are in place.
        page = std::make_unique<MarketPage>();
    }
    void cleanup()
    {
        // The page and the windows it leaves for deferred deletion go before the stock table is
        // emptied, so no widget is still alive when its stocks disappear.
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearStrengthList();
        replaceStockTable({}, 0);
        setBreadth(0, 0, 0, 0, 0, {}, {});
        clearSettings();
    }

    void showStockInChart_data()
    {
        QTest::addColumn<bool>("multiPeriod");
        QTest::addColumn<int>("leftPage");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("windowCode"); // "-": no window
        QTest::addColumn<QString>("panelCode"); // empty: unchanged
        QTest::addColumn<QString>("pending");
        // The spaces around the code are trimmed before it goes to the window. The panel stays as
        // it was, since this route serves one host, not both.
        QTest::newRow("多周期 on: the window, made when missing") << true << 0 << " 600001 " << "600001" << ""
                                                                  << "600001";
        QTest::newRow("多周期 on over the concept page") << true << 1 << "600001" << "600001" << "" << "600001";
        // The panel lies hidden behind the concept page and there is no window, so the code has no
        // host and is not even kept as pending.
        QTest::newRow("off, concept page: nothing") << false << 1 << "600001" << "-" << "" << "";
        QTest::newRow("off, panel shown: the panel") << false << 0 << "600001" << "-" << "600001" << "600001";
        // The code is blank once trimmed, so the call ends before a window is made although 多周期 is
        // ticked.
        QTest::newRow("empty code: nothing") << true << 0 << "  " << "-" << "" << "";
    }
    void showStockInChart()
    {
        QFETCH(bool, multiPeriod);
        QFETCH(int, leftPage);
        QFETCH(QString, code);
        QFETCH(QString, windowCode);
        QFETCH(QString, panelCode);
        QFETCH(QString, pending);
        page->showLeftPage(leftPage);
        // Code and activity are recorded before the call, because "unchanged" has to be measured
        // against whatever the panel started with.
        const QString panelBefore = page->embeddedChartPanel()->currentCode();
        const bool activeBefore = page->embeddedChartPanel()->isActive();
        if (multiPeriod) {
            // Ticked while a window is open elsewhere: the box alone, so
            // the route has to make the window.
            const QSignalBlocker block(page->multiPeriodBox);
            page->multiPeriodBox->setChecked(true);
        }
        page->showStockInChart(code, QString(), QString());
        if (windowCode == QLatin1String("-")) {
            QVERIFY(!page->chartWindow());
        } else {
            QVERIFY(page->chartWindow());
            QCOMPARE(page->chartWindow()->currentCode(), windowCode);
        }
        if (panelCode.isEmpty()) {
            QCOMPARE(page->embeddedChartPanel()->currentCode(), panelBefore);
            // A panel woken without a new code would keep its code and still start loading, so the
            // activity is compared too.
            QCOMPARE(page->embeddedChartPanel()->isActive(), activeBefore);
        } else {
            QCOMPARE(page->embeddedChartPanel()->currentCode(), panelCode);
        }
        // pendingCode follows the route: it holds the trimmed code when a host took it and stays
        // empty when the call did nothing.
        QCOMPARE(page->pendingCode, pending);
    }

    // showStock feeds the panel (loading in the background behind the
    // concept page) and the window while 多周期 is ticked; a right tab's
    // code goes the same way.
    void showStockReachesBothHosts()
    {
        page->showLeftPage(1);
        QVERIFY(!page->embeddedChartPanel()->isActive());
        // Emitting the tab's own signal stands in for a pick on its board. The panel must wake up
        // and take the code although the concept page covers it.
        emit page->limitUpPage->telltdx(QStringLiteral("300001"));
        QVERIFY(page->embeddedChartPanel()->isActive());
        QCOMPARE(page->embeddedChartPanel()->currentCode(), QStringLiteral("300001"));
        QVERIFY(!page->chartWindow());

        page->multiPeriodBox->setChecked(true);
        // Another tab this time, with the window open: one signal has to reach the window, the
        // panel and the page's current code.
        emit page->fightPage->telltdx(QStringLiteral("600002"));
        QCOMPARE(page->chartWindow()->currentCode(), QStringLiteral("600002"));
        QCOMPARE(page->embeddedChartPanel()->currentCode(), QStringLiteral("600002"));
        QCOMPARE(page->currentCode(), QStringLiteral("600002"));
        // A blank code must not wipe the stock on show, so the pending code stays 600002.
        page->showStock(QStringLiteral(" "), QString(), QString());
        QCOMPARE(page->pendingCode, QStringLiteral("600002"));
    }

    void multiPeriodWindowComesAndGoes()
    {
        QSignalSpy toggled(page->multiPeriodBox, &QCheckBox::toggled);
        QSignalSpy favorite(page.get(), &MarketPage::addToFavoritePoolRequested);
        page->multiPeriodBox->setChecked(true);
        // QPointer turns null when its object is deleted, which makes the end of the window
        // visible without touching freed memory.
        QPointer<MarketChartWindow> first = page->chartWindow();
        QVERIFY(first && first->isVisible());
        // With this attribute close() only schedules the deletion. The posted DeferredDelete
        // events have to be run by hand before the pointer can be expected to be null.
        QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(first->parentWidget(), page->window());
        // The window's favourite request is passed on by the page, so a listener needs to connect
        // to the page alone and not to each new window.
        emit first->addToFavoritePoolRequested(QStringLiteral("600001"), QStringLiteral("股600001"));
        QCOMPARE(favorite.size(), 1);
        QCOMPARE(favorite.at(0).at(0).toString(), QStringLiteral("600001"));

        toggled.clear();
        first->close(); // its own close button
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(!page->chartWindow());
        QVERIFY(!page->multiPeriodBox->isChecked());
        // The box loses its tick without a toggled signal. Otherwise the handler for unticking
        // would run for a window that is already closing.
        QCOMPARE(toggled.size(), 0);

        page->multiPeriodBox->setChecked(true);
        QPointer<MarketChartWindow> second = page->chartWindow();
        QVERIFY(second && second->isVisible());
        // The opposite direction: here the box closes the window. That a second window could be
        // opened also shows that the first left no stale pointer behind.
        page->multiPeriodBox->setChecked(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!second && !page->chartWindow());
    }

    // Ticking 多周期 opens the window on the stock the page shows, also for
    // a user with no stock stored for the window, or an older one stored.
    void multiPeriodWindowOpensOnTheShownStock()
    {
        QTRY_VERIFY(!page->embeddedChartPanel()->currentCode().isEmpty()); // its first load
        const QString shown = page->embeddedChartPanel()->currentCode();
        page->multiPeriodBox->setChecked(true);
        QVERIFY(page->chartWindow());
        QCOMPARE(page->chartWindow()->currentCode(), shown);
        // The last six characters are compared, the length of the bare code, so a market prefix on
        // either side makes no difference.
        QCOMPARE(page->chartWindow()->stockHeaderStrip()->codeLabel()->text().right(6), shown.right(6));
        page->multiPeriodBox->setChecked(false);
        // Runs the deletion of the first window, so that the next tick makes a new one, which is
        // where a stored code could come in.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // An older stock is stored for the window on purpose. The page shows 300001, and that must
        // win over the stored 600002 in the window and in its header.
        chartSettings->setValue(QStringLiteral("chat/market_main_code"), QStringLiteral("600002"));
        page->showStock(QStringLiteral("300001"), QString(), QString());
        page->multiPeriodBox->setChecked(true);
        QCOMPARE(page->chartWindow()->currentCode(), QStringLiteral("300001"));
        QCOMPARE(page->chartWindow()->stockHeaderStrip()->codeLabel()->text(), QStringLiteral("300001"));
    }

    void breadthLine_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<QString>("fall");
        QTest::addColumn<QString>("neutral");
        QTest::newRow("light") << 0 << "#006400" << "black";
        QTest::newRow("dark") << 1 << "#00FF00" << "white";
        QTest::newRow("gray") << 2 << "#00FF00" << "#D4D4D4";
    }
    void breadthLine()
    {
        QFETCH(int, skin);
        QFETCH(QString, fall);
        QFETCH(QString, neutral);
        applySkinColors(skin);
        // 3000 rising and 1800 falling leave 300 of the 5100 unchanged. All five numbers differ,
        // so a count written to the wrong place is noticed.
        setBreadth(5100, 3000, 1800, 61, 7, {}, {});
        page->updatemarket();
        const QString text = page->breadthLabel->text();
        QVERIFY2(text.startsWith(QStringLiteral("<font color= %1>上涨家数：").arg(neutral)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("上涨家数：<font color='red'><b>3000</b>")));
        // Falling counts take the skin's colour, while rising ones are red in all three skins. The
        // text is matched to the space after "color=", so a change to the markup needs a change
        // here.
        QVERIFY(text.contains(QStringLiteral("下跌家数：<font color= %1><b>1800</b>").arg(fall)));
        QVERIFY(text.contains(QStringLiteral("实际涨停：<font color='red'><b>61</b>")));
        QVERIFY(text.contains(QStringLiteral("实际跌停：<font color= %1><b>7</b>").arg(fall)));
        QVERIFY(text.contains(QStringLiteral("统计数量：<font color= %1 ><b>5100</b>").arg(neutral)));
    }

    // The scanner's signal reaches the page queued; the hot buttons follow
    // its lists and the strength list is built on the first count only.
    void scannerCountFeedsTheButtons()
    {
        strengthLowerBound = 3.f;
        strengthUpperBound = 7.f;
        // The thread is not started; the object serves as the sender of the signal, which keeps
        // the moment of the count in the test's hands.
        ThreadRead scanner;
        connect(&scanner, &ThreadRead::updatemarket, page.get(), &MarketPage::updatemarket, Qt::QueuedConnection);
        setBreadth(3, 2, 1, 0, 0, {QStringLiteral("银行"), QStringLiteral(" 券商 ")},
                   {QStringLiteral("金融"), QStringLiteral("  ")});
        emit scanner.updatemarket();
        // Still empty right after the emit: a queued connection delivers when events are
        // processed, and only then may the page change its widgets.
        QCOMPARE(page->breadthLabel->text(), QString());
        QCoreApplication::processEvents();
        // There are five industry and seven concept places. The name " 券商 " is shown with its
        // spaces, while an entry of spaces alone hides its button.
        QCOMPARE(shownTexts(page->hotIndustryButtons), (QStringList{"银行", " 券商 ", "-", "-", "-"}));
        QCOMPARE(shownTexts(page->hotConceptButtons), (QStringList{"金融", "-", "-", "-", "-", "-", "-"}));
        // The changes 4 and 5 lie between 3 and 7 and -1 does not. This first count builds the
        // list without a click on 更新.
        QCOMPARE(strengthCodes(), (QStringList{"600001", "300001"}));
        QCOMPARE(page->limitUpPage->strengthModel->rowCount(), 2);

        // Emptied by hand, so that a second build would be noticed: the next count brings new hot
        // names but must leave the list as the user has it.
        clearStrengthList();
        setBreadth(3, 2, 1, 0, 0, {QStringLiteral("煤炭")}, {});
        emit scanner.updatemarket();
        QCoreApplication::processEvents();
        QCOMPARE(shownTexts(page->hotIndustryButtons), (QStringList{"煤炭", "-", "-", "-", "-"}));
        QCOMPARE(shownTexts(page->hotConceptButtons), (QStringList{"-", "-", "-", "-", "-", "-", "-"}));
        QVERIFY(strengthCodes().isEmpty());
    }

    void boardRadiosFilterTheRightPages()
    {
        strengthLowerBound = 3.f;
        strengthUpperBound = 7.f;
        rebuildStrengthList();
        page->limitUpPage->reloadStrengthBoard();
        QCOMPARE(page->limitUpPage->strengthModel->rowCount(), 2);
        const QList<SmoothRadioButton *> radios = page->findChildren<SmoothRadioButton *>();
        // Finds a radio by its text among all of the page's descendants, because the test wants
        // the button a user would see and not a member name. Without a match it returns null.
        const auto radio = [&radios](const QString &text) {
            for (SmoothRadioButton *r : radios)
                if (r->text() == text)
                    return r;
            return static_cast<SmoothRadioButton *>(nullptr);
        };
        // The filter is 1 for 创业板, 0 for 主板 and 2 for 全部. A click changes the shared value and the
        // strength board at once, without a call to reload it.
        radio(QStringLiteral("创业板"))->click();
        QCOMPARE(marketBoardFilter, 1);
        QCOMPARE(column(page->limitUpPage->strengthModel, 1).size(), 1);
        QCOMPARE(page->limitUpPage->strengthModel->index(0, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("300001"));
        radio(QStringLiteral("主板"))->click();
        QCOMPARE(marketBoardFilter, 0);
        QCOMPARE(page->limitUpPage->strengthModel->index(0, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("600001"));
        radio(QStringLiteral("全部"))->click();
        QCOMPARE(marketBoardFilter, 2);
        QCOMPARE(page->limitUpPage->strengthModel->rowCount(), 2);
    }

    // One 市场 window at a time; unticking closes it; its own close unticks
    // the box without a second state change.
    void sentimentWindow()
    {
        QSignalSpy created(page.get(), &MarketPage::popwincreate);
        QSignalSpy states(page->marketBox, &QCheckBox::stateChanged);
        // As the main window wires a new window.
        connect(page.get(), &MarketPage::popwincreate, page.get(), [this] {
            // Runs while popwincreate is emitted, so sentimentDialog must already hold the new
            // window then. Each new window needs this connection again, as the old one ended with
            // its sender.
            connect(page->sentimentDialog.data(), &TopStatePage::unchecked, page.get(), &MarketPage::unchecked);
        });
        page->marketBox->setChecked(true);
        QPointer<TopStatePage> first = page->sentimentDialog;
        QVERIFY(first && first->isVisible());
        QCOMPARE(created.size(), 1);
        page->marketBox->setChecked(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);

        page->marketBox->setChecked(true);
        QPointer<TopStatePage> second = page->sentimentDialog;
        QVERIFY(second);
        QCOMPARE(created.size(), 2);
        // A pick in the 市场 window goes the same way as one in the right tabs and reaches the
        // panel.
        emit second->telltdx(QStringLiteral("600002"));
        QCOMPARE(page->embeddedChartPanel()->currentCode(), QStringLiteral("600002"));
        states.clear();
        second->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!page->marketBox->isChecked());
        QVERIFY(!second);
        // The box was unticked without a stateChanged. With the signal, the handler would try to
        // close a window that is on its way out.
        QCOMPARE(states.size(), 0);
        // No window is left among the page's children, so opening and closing does not pile them
        // up.
        QCOMPARE(page->findChildren<TopStatePage *>().size(), 0);
    }

private:
    // Held by pointer so that cleanup() can end the page before it takes the shared data away.
    std::unique_ptr<MarketPage> page;
};

// The splitter between the left strip and the right tabs: proportions from
// the settings, written on each move, kept across a collapse of the right
// side.
class MarketSplitterTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        uiScaleFactor = 1.0;
        applySkinColors(1);
        pointGatewaysNowhere();
        pointBarServerNowhere();
    }
    // The pages of this class are locals of the tests and are gone by now, so they cannot write
    // their proportions back after the settings are cleared.
    void cleanup() { clearSettings(); }

    void restoredProportions_data()
    {
        QTest::addColumn<QString>("shares");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("quarter") << "0.25,0.75" << 1200 << 300 << 900;
        // The left share decides: 0.7 * 1200 = 840, and the right side gets the remaining 360 and
        // not a scaled share.
        QTest::newRow("sum above one: right takes the rest") << "0.7,0.7" << 1200 << 840 << 360;
        QTest::newRow("missing key: half") << "" << 1200 << 600 << 600;
        QTest::newRow("one part: half") << "0.3" << 1200 << 600 << 600;
        QTest::newRow("no number: half") << "a,b" << 1200 << 600 << 600;
        // A width of 300 is raised to 400 before the shares are applied: 0.25 * 400 = 100 and 300
        // for the rest.
        QTest::newRow("narrow page counts as 400") << "0.25,0.75" << 300 << 100 << 300;
    }
    void restoredProportions()
    {
        QFETCH(QString, shares);
        QFETCH(int, width);
        QFETCH(int, left);
        QFETCH(int, right);
        // The empty string means that the key is not written at all, which is the first start of a
        // new user.
        if (!shares.isEmpty())
            chartSettings->setValue("chat/market_page_main_split", shares);
        MarketPage page;
        page.resize(width, 600);
        page.restoreSplitterState();
        // The page is not shown, so the splitter has no final layout; the computed sizes are read
        // from lastSplitSizes.
        QCOMPARE(page.lastSplitSizes, (QList<int>{left, right}));
    }

    void movesAreWrittenAndStateWins()
    {
        QByteArray state;
        {
            MarketPage page;
            // At 1501 pixels the two sides share 1500, so the sizes set below come back exactly
            // and the shares are round numbers.
            page.resize(1501, 600);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            page.mainSplitter->setSizes({450, 1050});
            QCOMPARE(page.mainSplitter->sizes(), (QList<int>{450, 1050}));
            // setSizes() does not emit splitterMoved, which belongs to the user's drag, so the
            // signal is sent by hand. The handler then writes 450 / 1500 = 0.3000 and 1050 / 1500
            // = 0.7000.
            emit page.mainSplitter->splitterMoved(450, 1);
            QCOMPARE(chartSettings->value("chat/market_page_main_split").toString(), QStringLiteral("0.3000,0.7000"));
            state = chartSettings->value("chat/market_page_main_split_state").toByteArray();
            QVERIFY(!state.isEmpty());
        }
        // The stored state is taken before the proportions.
        chartSettings->setValue("chat/market_page_main_split", "0.9,0.1");
        MarketPage page;
        page.resize(1501, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The proportions just stored would give 1350 and 150. The former 450 and 1050 can come
        // only from the saved state.
        QCOMPARE(page.mainSplitter->sizes(), (QList<int>{450, 1050}));
    }

    void collapseAndExpandKeepTheFormerSizes()
    {
        MarketPage page;
        page.resize(1501, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.mainSplitter->setSizes({600, 900});
        EmbeddedNavChartPanel *panel = page.embeddedChartPanel();
        // The panel's signal stands in for its collapse button. The page must remember 600 and 900
        // before it hides the tabs, as the splitter reports 0 for the right side afterwards.
        emit panel->rightPanelCollapsedChanged(true);
        QVERIFY(page.rightTabWidget->isHidden());
        QCOMPARE(page.mainSplitter->sizes().value(1), 0);
        // Settings changed meanwhile are not read on the way back.
        chartSettings->setValue("chat/market_page_main_split", "0.9,0.1");
        // The state would win over the proportions, so it is removed; the misleading 0.9 and 0.1
        // would then be used if the page read the settings again.
        chartSettings->remove("chat/market_page_main_split_state");
        emit panel->rightPanelCollapsedChanged(false);
        QVERIFY(!page.rightTabWidget->isHidden());
        QCOMPARE(page.mainSplitter->sizes(), (QList<int>{600, 900}));
    }
};

// 自定义概念: the editor and the row of buttons it leaves in "widget_hots".
class CustomHotsTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        uiScaleFactor = 1.0;
        applySkinColors(1);
        pointGatewaysNowhere();
        // Must exist before a dialog can ask for text or show a message: it answers from a queue
        // and records the calls, so no test waits for a user.
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        // The runner is global and holds a test's lambda, which may refer to locals of a test that
        // has ended, so it is taken out after each test.
        ChartMenus::setDialogRunner(nullptr);
        prompts.reset();
        clearSettings();
    }

    // First use: an empty list; two names added and accepted make both keys
    // and two buttons; unticking all empties Custom/hots and hides the row,
    // and the next run shows them unticked.
    void editorRoundTrip()
    {
        MarketPage page;
        QVERIFY(page.customHotsHost->isHidden());
        int rows = -1;
        // The queued answers are used in order, one for each click on the add button. The spaces
        // around the first name are trimmed, which is also why the third answer counts as already
        // present.
        prompts->queueText(QStringLiteral(" 机器人 "));
        prompts->queueText(QStringLiteral("低空经济"));
        prompts->queueText(QStringLiteral("机器人")); // present: selected, not added
        runEditor(page, [&rows](CustomHotsDialog *d) {
            // Counted before the first click, to show that the editor opens empty when neither key
            // is stored.
            rows = d->list->count();
            d->addButton->click();
            d->addButton->click();
            d->addButton->click();
            return QDialog::Accepted;
        });
        QCOMPARE(rows, 0);
        // Two keys hold the list. Custom/hots has the ticked names, after a heading that ends in a
        // full-width colon, joined by "+"; Custom/hots_all has all names, one per line, with 1 or
        // 0 after a bar.
        QCOMPARE(tradeSettings->value("Custom/hots").toString(), QStringLiteral("自定义热点属性：机器人+低空经济"));
        QCOMPARE(tradeSettings->value("Custom/hots_all").toString(), QStringLiteral("机器人|1\n低空经济|1"));
        QCOMPARE(buttonTexts(page.customHotsHost), (QStringList{"机器人", "低空经济"}));
        QVERIFY(!page.customHotsHost->isHidden());
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).last().text, QStringLiteral("自定义概念更新完成！"));

        // A settings file that cannot take the list says so, not "完成".
        {
            // While this object lives a file cannot grow past 8 bytes, so the settings cannot
            // reach the disk. The limit ends with the block, and the next edit can be written
            // again.
            FileSizeLimit full{rlim_t(8)};
            QVERIFY(full.isActive());
            runEditor(page, [](CustomHotsDialog *d) {
                d->list->item(1)->setCheckState(Qt::Unchecked);
                return QDialog::Accepted;
            });
        }
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).last().title, QStringLiteral("保存失败"));
        QVERIFY(prompts->calls(ScriptedPrompts::MessageCall).last().text.contains(QStringLiteral("config_trade.ini")));
        // The buttons follow the edit although the file did not take it, since QSettings keeps the
        // new values in memory. That is why the message has to tell the user.
        QCOMPARE(buttonTexts(page.customHotsHost), (QStringList{"机器人"}));
        // Once the file takes writes again the same edit is said done.
        runEditor(page, [](CustomHotsDialog *d) {
            d->list->item(1)->setCheckState(Qt::Checked);
            return QDialog::Accepted;
        });
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).last().text, QStringLiteral("自定义概念更新完成！"));

        runEditor(page, [](CustomHotsDialog *d) {
            for (int i = 0; i < d->list->count(); ++i)
                d->list->item(i)->setCheckState(Qt::Unchecked);
            return QDialog::Accepted;
        });
        // With no name ticked the key is an empty text, without the heading. The names survive in
        // the full list with flag 0, so the user can tick them again later.
        QCOMPARE(tradeSettings->value("Custom/hots").toString(), QString());
        QCOMPARE(tradeSettings->value("Custom/hots_all").toString(), QStringLiteral("机器人|0\n低空经济|0"));
        QVERIFY(page.customHotsHost->isHidden());
        // A skin change with nothing shown keeps the row as it is.
        page.reloadCustomHots();
        QVERIFY(page.customHotsHost->isHidden());

        QList<Qt::CheckState> states;
        runEditor(page, [&states](CustomHotsDialog *d) {
            for (int i = 0; i < d->list->count(); ++i)
                states << d->list->item(i)->checkState();
            d->list->item(1)->setCheckState(Qt::Checked);
            return QDialog::Accepted;
        });
        // The flags were read back from Custom/hots_all; the empty Custom/hots alone would have
        // lost both names.
        QCOMPARE(states, (QList<Qt::CheckState>{Qt::Unchecked, Qt::Unchecked}));
        QVERIFY(!page.customHotsHost->isHidden());
        QCOMPARE(buttonTexts(page.customHotsHost), QStringList{"低空经济"});

        // Cancel saves nothing.
        runEditor(page, [](CustomHotsDialog *d) {
            d->list->setCurrentRow(0);
            d->removeButton->click();
            return QDialog::Rejected;
        });
        // The editor works on its own list, and the page writes it only when it is accepted. The
        // removal of 机器人 is therefore dropped.
        QCOMPARE(tradeSettings->value("Custom/hots_all").toString(), QStringLiteral("机器人|0\n低空经济|1"));
    }

    // After a click on 删除选中 the next row is current: Return, meant for
    // the dialog's OK, accepts the list and removes nothing more.
    void returnAfterARemovalIsOk()
    {
        CustomHotsDialog dialog({{QStringLiteral("机器人"), true}, {QStringLiteral("低空经济"), true}});
        dialog.show();
        dialog.activateWindow();
        // Key events without a target go to the focus widget, which exists only once the window is
        // active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.list->setCurrentRow(0);
        // A push button in a QDialog reacts to Return while it has the focus. If the focus stayed
        // on 删除选中, Return would remove the last entry, and the count below would be 0.
        QTest::mouseClick(dialog.removeButton, Qt::LeftButton);
        QCOMPARE(dialog.list->count(), 1);
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Return); // to the focus widget
        QCOMPARE(dialog.list->count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void namesThatWouldCorruptTheKeysAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        // Each of the four characters is a separator in the stored keys: the bar before the flag,
        // the plus between names, the colon after the heading, the line break between entries.
        // With "a+b" accepted, one name would be read back as two.
        QTest::newRow("bar") << "a|b";
        QTest::newRow("plus") << "a+b";
        QTest::newRow("full-width colon") << "a：b";
        QTest::newRow("line break") << "a\nb";
    }
    void namesThatWouldCorruptTheKeysAreRefused()
    {
        QFETCH(QString, name);
        CustomHotsDialog dialog({});
        prompts->queueText(name);
        dialog.addConcept();
        QCOMPARE(dialog.list->count(), 0);
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).first().messageKind, Prompts::Warning);
        // Two quiet ways out, a cancelled prompt and a name of spaces only; neither may leave an
        // entry in the list.
        prompts->queueTextCancel();
        prompts->queueText(QStringLiteral("   "));
        dialog.addConcept();
        dialog.addConcept();
        QCOMPARE(dialog.list->count(), 0);
    }

    void storedListsAreRead_data()
    {
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("hots");
        QTest::addColumn<QString>("entries"); // name=shown, comma-separated
        // A line without a bar counts as shown, and so does the flag x; here only 0 hides a name.
        // The line "|1" has no name and is skipped.
        QTest::newRow("full list: flags, no bar, empty name") << "甲|1\n乙|0\n丙\n|1\n丁|x" << ""
                                                              << "甲=1,乙=0,丙=1,丁=1";
        // The full list is empty, so the names after the colon are used, all of them shown. The
        // doubled plus gives empty parts that are dropped, and " 丙 " is trimmed.
        QTest::newRow("full list missing: names of Custom/hots") << "" << "自定义热点属性：甲+乙++ 丙 "
                                                                 << "甲=1,乙=1,丙=1";
        QTest::newRow("no colon: nothing") << "" << "甲+乙" << "";
    }
    void storedListsAreRead()
    {
        QFETCH(QString, all);
        QFETCH(QString, hots);
        QFETCH(QString, entries);
        tradeSettings->setValue("Custom/hots_all", all);
        tradeSettings->setValue("Custom/hots", hots);
        QStringList got;
        for (const CustomHotsDialog::Entry &e : CustomHotsDialog::loadEntries())
            got << QStringLiteral("%1=%2").arg(e.name).arg(e.shown ? 1 : 0);
        QCOMPARE(got.join(QLatin1Char(',')), entries);
    }

    // Construction and a skin change read the same names.
    void pageShowsTheStoredNames()
    {
        tradeSettings->setValue("Custom/hots", QStringLiteral("自定义热点属性：甲+乙"));
        MarketPage page;
        QCOMPARE(buttonTexts(page.customHotsHost), (QStringList{"甲", "乙"}));
        tradeSettings->setValue("Custom/hots", QStringLiteral("自定义热点属性：丙"));
        page.reloadCustomHots();
        QCOMPARE(buttonTexts(page.customHotsHost), QStringList{"丙"});
        QSignalSpy asked(&page, &MarketPage::hotconceptlinks);
        // The replaced button waits for deferred deletion. It is removed first, so the click below
        // meets the new row as it is in normal use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qobject_cast<QPushButton *>(page.customHotsHost->layout()->itemAt(0)->widget())->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), QStringLiteral("丙"));
        // A click on a custom concept sends its name and also brings the concept page to the front
        // on the left.
        QCOMPARE(page.currentLeftPage(), 1);
    }

private:
    // 自定义概念 clicked, the editor answered by step.
    template <typename Step>
    static void runEditor(MarketPage &page, Step step)
    {
        // Replaces the dialog's own event loop: the step edits the dialog directly and returns its
        // result. The step is copied because the runner stays installed after this call. A dialog
        // of another type is rejected, so an unexpected one ends the edit without saving.
        ChartMenus::setDialogRunner([step](QDialog *dialog) {
            auto *editor = qobject_cast<CustomHotsDialog *>(dialog);
            return editor ? int(step(editor)) : int(QDialog::Rejected);
        });
        // The click runs the whole edit before it returns, including the save and the message, so
        // the caller can check the results on its next line.
        page.customConceptButton->click();
    }

    std::unique_ptr<ScriptedPrompts> prompts;
};

// The three classes are registered one by one, while a single moc include serves them all.
KELVANE_TEST(MarketHostingTest)
KELVANE_TEST(MarketSplitterTest)
KELVANE_TEST(CustomHotsTest)

#include "tst_markethosting.moc"
