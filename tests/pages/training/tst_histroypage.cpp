/*
 * Builds the training room page through RoomFixture, drives it with clicks, keys, resizes and
 * direct calls to its slots, then reads back widgets, view calls and stored settings. The helpers
 * in front of the class find buttons, build small tables and let posted layout work finish, so
 * that geometry is read after it has settled. State such as the stock table, the pinned clock,
 * tradeSettings and the endpoints is program-wide and outlives a test function. Because cleanup()
 * puts back just the scale and the skin colours, a test that fills the stock table or pins the
 * clock undoes that itself.
 */
#include "testmain.h"
#include "clock.h"

#include "chartservice.h"
#include "bonusweek.h"
#include "chartview.h"
#include "coloredtableview.h"
#include "desktopservices.h"
#include "favorites.h"
#include "favstore.h"
#include "globals.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "klinegatewayclient.h"
#include "roomfixture.h"
#include "roomhelpers.h"
#include "scriptedprompts.h"
#include "smoothradiobutton.h"
#include "stockdbfixture.h"
#include "stocktable.h"
#include "texteditwithim.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QKeyEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QWriteLocker>

namespace {

// Matches the whole text exactly and searches children at every depth, hidden ones included. The
// first match wins, and nullptr means no button has that text, so the result can serve directly as
// a condition.
QPushButton *buttonWithText(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// A table with n rows of text and the header's right filler, in a window.
ColoredTableView *tableWithRows(QWidget *window, int n)
{
    // Model, table and filler hang below the window, so a test that keeps the window on its stack
    // needs no other clean-up.
    auto *model = new QStandardItemModel(n, 2, window);
    auto *table = new ColoredTableView(window);
    table->setFrameShape(QFrame::NoFrame); // as the room's tables
    table->verticalHeader()->hide();
    table->setModel(model);
    table->setColumnWidth(0, 60);
    table->setColumnWidth(1, 60);
    auto *fill = new QWidget(table);
    // layoutHeaderRightFill() is given just the table, and the test looks the filler up by this
    // name. It starts hidden, so a visible filler is the doing of that function.
    fill->setObjectName(QStringLiteral("stoneRoomHeaderRightFill"));
    fill->hide();
    // At 200 pixels high two rows fit without a scroll bar and sixty do not, which the filler test
    // relies on.
    table->setGeometry(0, 0, 200, 200);
    return table;
}

// A window of its own that counts the Ctrl+X presses it receives.
class KeyRecorder : public QWidget
{
public:
    int ctrlX = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The modifiers are compared as a whole, so Ctrl+Shift+X would not count.
        if (event->key() == Qt::Key_X && event->modifiers() == Qt::ControlModifier)
            ++ctrlX;
        QWidget::keyPressEvent(event);
    }
};

// Lets every posted layout request run until nothing is left.
void settle()
{
    // Handling one layout request can resize children and post further requests, so a single pass
    // may stop halfway. The fixed number of rounds also keeps a layout that goes on posting from
    // hanging the test.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// What of w lies outside what its ancestors up to top leave on screen.
bool wholeIn(const QWidget *w, const QWidget *top)
{
    // The rectangle is taken in top's coordinates, as are those of the ancestors below, so they
    // can be compared directly. The walk ends after top itself was checked. Top has to be an
    // ancestor of w, as mapTo() requires. Example: a button 40 wide at x 680 in a bar 700 wide
    // ends at 720, so the result is false.
    QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!QRect(p->mapTo(top, QPoint(0, 0)), p->size()).contains(r))
            return false;
        if (p == top)
            break;
    }
    return true;
}

} // namespace

// The training room's page: its widget tree, the panels and their shortcut,
// the tabs, the sentiment page, the gateway address and the small helpers.
class TrainingPageTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, failed ones too, so the 0.95
    // scale of sizesAreTruncatedNotRounded() does not reach the next test.
    void cleanup()
    {
        publishUiScale(1.0, 1.0);
        applySkinColors(1);
    }

    void widgetTreeAndViews()
    {
        RoomFixture room;
        QVERIFY(room.build(false));
        HistroyPage *page = room.page;
        // The name doubles as the message of QVERIFY2, so a failure tells which widget is missing.
        for (const char *name :
             {"stoneRoomBanner", "stoneRoomBannerDivider", "stoneRoomModeButton", "stoneRoomPeriodBar",
              "stoneRoomStockHeader", "stoneRoomEnergyHeader", "tableView_hislimitup", "tableView_limituphots",
              "stoneRoomReplayList", "followTree", "stoneRoomTacticsHeader", "textEdit_tatics",
              "stoneRoomTacticsFontSizeSpinBox"})
            QVERIFY2(page->findChild<QWidget *>(QLatin1String(name)), name);
        // These widgets share one object name per kind, so they are counted; a lookup by name
        // would return one of them and not notice that its twin is gone.
        QCOMPARE(page->findChildren<QToolButton *>(QStringLiteral("stoneRoomPanelToggle")).size(), 2);
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("stoneRoomHeaderRightFill")).size(), 2);
        QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("stoneRoomInput")).size(), 2);
        QCOMPARE(page->findChildren<QFrame *>(QStringLiteral("stoneRoomPanelDivider")).size(), 4);
        for (const char *text : {"上一年", "下一年", "上一日", "下一日", "情绪周期", "更新涨停", "更新能量", "查战法",
                                 "查股票", "查涨停", "查询", "同步关注", "探索研习库", "A", "背", "粗"})
            QVERIFY2(buttonWithText(page, QString::fromUtf8(text)), text);
        // Compares pointers: the member has to be the very button found in the tree, not a second
        // one with the same text.
        QCOMPARE(page->limitupRefillButton, buttonWithText(page, QStringLiteral("更新涨停")));
        QCOMPARE(page->tacticBox->itemText(0), QStringLiteral("仅按特征"));

        const QList<SmoothRadioButton *> tabs = page->findChildren<SmoothRadioButton *>();
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(page->leftTabGroup->button(0)->text(), QStringLiteral("悟道场"));
        QVERIFY(page->leftTabGroup->button(0)->isChecked());

        // Both views are real chart views, each in its host; the second is hidden.
        ChartView *main = page->chartServiceObject()->view(QStringLiteral("history_main"));
        ChartView *sub = page->chartServiceObject()->view(QStringLiteral("history_sub"));
        QVERIFY(main && sub);
        QCOMPARE(main->parentWidget(), page->mainHost.data());
        QCOMPARE(sub->parentWidget(), page->subHost.data());
        QVERIFY(page->subContainer->isHidden());
        QCOMPARE(page->chartSplitter->property("xStoneRoomSplitter").toBool(), true);

        // The gateway client is the page's and goes to the configured gateway.
        QCOMPARE(page->gatewayClient()->parent(), page);
        QCOMPARE(page->gatewayClient()->url(), QStringLiteral("ws://127.0.0.1:%1").arg(room.gateway.port()));
        // Equal URLs alone would not show that the client connects; this waits until the fixture's
        // gateway has a client.
        QVERIFY(room.gateway.waitForClients(1));
    }

    void sizesAreTruncatedNotRounded()
    {
        // 30 x 0.95 = 28.5, 16 x 0.95 = 15.2, 120 x 0.95 = 114.
        publishUiScale(0.95, 1.0);
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        QCOMPARE(page->stockHeader->height(), 28);
        QCOMPARE(page->energyToggle->iconSize(), QSize(15, 15));
        QCOMPARE(page->energyToggle->size(), QSize(22, 22));
        QCOMPARE(page->mainHost->minimumHeight(), 114);
        // The cap, or the width that holds its rows each on one line when
        // that is more.
        QCOMPARE(page->energyPanel->maximumWidth(),
                 std::max({608, page->energyPanel->minimumWidth(), page->energyPanel->sizeHint().width()}));
        QCOMPARE(page->hisLimitupTable->columnWidth(9), 218);
        // The cap, or more when the box needs it for its number.
        QVERIFY(page->fontSizeSpin->maximumWidth() >= 47);
    }

    void gatewayAddress_data()
    {
        QTest::addColumn<QString>("marketHost");
        QTest::addColumn<QString>("url");
        // The market host lends just its host name: scheme, port 8443 and path are dropped, and
        // the port comes from the gateway settings.
        QTest::newRow("URL with scheme, port and path") << "https://k.example:8443/api/v1" << "ws://k.example:9100";
        QTest::newRow("host and port") << "10.1.2.3:8080" << "ws://10.1.2.3:9100";
        QTest::newRow("bare IPv4 address") << " 10.1.2.3 " << "ws://10.1.2.3:9100";
        // Blanks alone count as no market host, so the configured gateway host is used. In the row
        // above, blanks around an address are trimmed.
        QTest::newRow("blank is the configured gateway") << "   " << "ws://gw.example:9100";
    }
    void gatewayAddress()
    {
        QFETCH(QString, marketHost);
        QFETCH(QString, url);
        // This host occurs in none of the market host rows, so the resulting URL shows which of
        // the two settings it was built from.
        serverEndpoints.gatewayHost = QStringLiteral("gw.example");
        serverEndpoints.gatewayPort = 9100;
        marketServerHost = marketHost;
        QCOMPARE(HistroyPage::kLineGatewayUrl(), url);
        // Both settings are program-wide, so the host is blanked and the endpoints go back to
        // their defaults for the tests that follow.
        marketServerHost.clear();
        serverEndpoints = ServerEndpoints();
    }

    void ctrlXCyclesThePanels()
    {
        RoomFixture room;
        QVERIFY(room.buildShown(true));
        HistroyPage *page = room.page;

        // The state after each press, starting with both panels shown: the energy panel goes
        // first, then the secrets, and they come back in the same order. The fourth press closes
        // the circle.
        const struct
        {
            bool energyShown;
            bool secretsShown;
        } steps[] = {{false, true}, {false, false}, {true, false}, {true, true}};
        for (const auto &step : steps) {
            // The key goes to the window and not to a panel, so the shortcut has to work without a
            // panel having the focus.
            QTest::keyClick(room.window.get(), Qt::Key_X, Qt::ControlModifier);
            QCOMPARE(page->energyPanel->isVisible(), step.energyShown);
            QCOMPARE(page->secretsPanel->isVisible(), step.secretsShown);
            // The settings store "collapsed", the opposite of what the step lists as shown.
            QCOMPARE(tradeSettings->value(QStringLiteral("StoneRoom/collapseEnergyPanel")).toBool(),
                     !step.energyShown);
            QCOMPARE(tradeSettings->value(QStringLiteral("StoneRoom/collapseSecretsPanel")).toBool(),
                     !step.secretsShown);
        }

        // Another window active (the main window beside the detached room):
        // the key is that window's, where the market page toggles its chart
        // with it; the room's panels stay.
        KeyRecorder other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTest::keyClick(&other, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(other.ctrlX, 1);
        // The four steps above ended with both panels shown, so a press that leaked into the room
        // would have collapsed the energy panel and checked its toggle.
        QVERIFY(page->energyPanel->isVisible());
        QVERIFY(!page->energyToggle->isChecked());
    }

    // The banner's tool bar moves to a second line while the row cannot hold
    // it and back when it can; every period button and tool stays whole
    // after each change of width, narrower and wider, as it happens.
    void bannerFollowsEveryWidth()
    {
        RoomFixture room;
        QVERIFY(room.buildShown());
        HistroyPage *page = room.page;
        // Read before the first resize. It serves as the limit for the whole loop: a banner
        // narrower than this has to wrap, one as wide or wider must not.
        const int oneLine = page->banner->sizeHint().width();
        // 1400 and 900 come twice so that wrapping and unwrapping are each done from the other
        // state; 700 narrows a banner further after 900, and the last width goes back from there
        // in one leap.
        for (int width : {1400, 900, 1400, 900, 700, 1400}) {
            room.window->resize(width, 800);
            settle();
            // indexOf() gives -1 for a widget that is not in the layout, so this reads where the
            // tool bar sits now.
            const bool wrapped = page->bannerSecondLine->indexOf(page->toolBar) >= 0;
            QCOMPARE(wrapped, page->banner->width() < oneLine);
            for (QToolBar *bar : {page->periodBar, page->toolBar}) {
                for (QAction *action : bar->actions()) {
                    QWidget *button = bar->widgetForAction(action);
                    // Separators, and actions for which the bar holds no widget, have nothing that
                    // could be cut off.
                    if (!button || action->isSeparator())
                        continue;
                    // Being visible is not enough, since a button pushed past the edge of its bar
                    // still counts as visible; wholeIn() catches that. The message carries the
                    // position and sizes, as a clipped button is hard to work out from a bare
                    // failure.
                    QVERIFY2(button->isVisible() && wholeIn(button, page->banner),
                             qPrintable(QStringLiteral("%1 wide: %2 of %3 at (%4,%5 %6x%7) in a bar %8 high")
                                            .arg(width)
                                            .arg(action->toolTip(), bar->objectName())
                                            .arg(button->x())
                                            .arg(button->y())
                                            .arg(button->width())
                                            .arg(button->height())
                                            .arg(bar->height())));
                }
            }
        }
    }

    // Clicks, Ctrl+X and changes of the room's width in a seeded random
    // order; after every event the side panels keep their invariants (see
    // HistroyPage::fitSidePanels).
    void sidePanelsKeepTheirInvariants_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make a failing run repeatable: the same row draws the same numbers again.
        for (quint32 seed : {1u, 7u, 104u, 2024u, 31337u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void sidePanelsKeepTheirInvariants()
    {
        QFETCH(quint32, seed);
        // Removing the group key drops the flags stored below it, so the room starts without a
        // word from the user, as said[] assumes.
        tradeSettings->remove(QStringLiteral("StoneRoom"));
        RoomFixture room;
        QVERIFY(room.buildShown(true));
        HistroyPage *page = room.page;
        settle();

        QWidget *panels[] = {page->energyPanel, page->secretsPanel};
        QToolButton *toggles[] = {page->energyToggle, page->secretsToggle};
        const char *const keys[] = {"StoneRoom/collapseEnergyPanel", "StoneRoom/collapseSecretsPanel"};
        // The user's last word on each panel: 0 none, 1 collapsed, 2 shown;
        // and which panel the user showed last.
        int said[] = {0, 0};
        // -1 until the user shows a panel; the check that uses it as an index is skipped before
        // that.
        int lastShown = -1;
        QRandomGenerator random(seed);
        QStringList events;
        const int widths[] = {700, 900, 1100, 1300, 1600, 1900};
        for (int step = 0; step < 60; ++step) {
            // 0 changes the width, 1 clicks the energy toggle, 2 clicks the secrets toggle and 3
            // presses Ctrl+X.
            const int kind = random.bounded(4);
            if (kind == 0) {
                const int width = widths[random.bounded(6)];
                room.window->resize(width, 800);
                events << QStringLiteral("width %1").arg(width);
            } else if (kind == 3) {
                // Ctrl+X goes by what the user collapsed.
                const bool a = said[0] == 1;
                const bool b = said[1] == 1;
                // With neither collapsed, energy collapses; with just energy collapsed, secrets
                // collapse too; with both collapsed, energy comes back; with just secrets
                // collapsed, secrets come back. A panel the room hid for lack of width counts as
                // not collapsed here, since said[] holds the user's word and not what is on
                // screen.
                const int panel = (!a && !b) || (a && b) ? 0 : 1;
                const bool collapse = !a && !b ? true : (a && !b ? true : false);
                // The expected state is worked out from said[] before the key is sent, so the
                // page's reaction cannot influence the expectation.
                said[panel] = collapse ? 1 : 2;
                if (!collapse)
                    lastShown = panel;
                QTest::keyClick(room.window.get(), Qt::Key_X, Qt::ControlModifier);
                events << QStringLiteral("Ctrl+X");
            } else {
                const int panel = kind - 1;
                // A toggle that is not on screen cannot be clicked by a user. The step is dropped
                // without an entry in events, so the log lists just what was done.
                if (!toggles[panel]->isVisible())
                    continue;
                // A click goes by what is on screen, unlike Ctrl+X: if the room hid a panel for
                // lack of width, the click asks to show it, although the user never collapsed it.
                // It has to be read before the click changes it.
                const bool shown = panels[panel]->isVisible();
                said[panel] = shown ? 1 : 2;
                if (!shown)
                    lastShown = panel;
                QTest::mouseClick(toggles[panel], Qt::LeftButton);
                events << QStringLiteral("click %1").arg(panel == 0 ? "energy" : "secrets");
            }
            settle();

            // The seed and the events so far, for a failure's message.
            const auto fail = [&](const QString &what) {
                // The event list and the text go in through one arg() call with two strings, which
                // replaces both marks in a single pass, so a percent sign in either text would not
                // be taken for a mark. The byte array returned lives until the end of the full
                // statement, long enough for constData() inside QVERIFY2.
                return QStringLiteral("seed %1, after %2: %3")
                    .arg(seed)
                    .arg(events.join(QStringLiteral(", ")), what)
                    .toLocal8Bit();
            };
            // The panels and the chart area are compared in this row's coordinates, so its margins
            // and spacing are the ones that count.
            QWidget *row = page->energyPanel->parentWidget();
            const QMargins m = row->layout()->contentsMargins();
            const int spacing = row->layout()->spacing();
            const int chartLeast = page->chartArea->minimumSizeHint().width();
            // The width left between the margins, which the chart and the shown panels share.
            // Example: with 700 here, a chart that needs at least 400 and a spacing of 8, a panel
            // with a minimum of 292 still fits, since 292 + 8 is not more than 300; one of 293
            // does not.
            const int width = row->width() - m.left() - m.right();
            for (int p = 0; p < 2; ++p) {
                const QString name = p == 0 ? QStringLiteral("energy") : QStringLiteral("secrets");
                // isHidden() reads the panel's own state and does not depend on whether its
                // parents are on screen. The toggle has to match it also when the room, not the
                // user, hid the panel.
                QVERIFY2(toggles[p]->isChecked() == panels[p]->isHidden(),
                         fail(name + QStringLiteral(" toggle reads wrong")).constData());
                // This holds in one direction: a panel the user collapsed must be hidden, but one
                // the user showed may still be hidden for lack of width.
                if (said[p] == 1)
                    QVERIFY2(panels[p]->isHidden(), fail(name + QStringLiteral(" collapsed yet shown")).constData());
                // The stored flag follows the user's word, not the screen. A panel the user showed
                // keeps the flag false even while a narrow room hides it, so it is not taken as
                // collapsed at the next start. Before the user has said something about a panel,
                // its flag is left unchecked.
                if (said[p] != 0)
                    QVERIFY2(tradeSettings->value(QLatin1String(keys[p])).toBool() == (said[p] == 1),
                             fail(name + QStringLiteral(" flag stored wrong")).constData());
                if (panels[p]->isVisible()) {
                    QVERIFY2(wholeIn(panels[p], row),
                             fail(name + QStringLiteral(" not whole in the room")).constData());
                    // wholeIn() would accept a panel drawn on top of the chart, as that lies
                    // inside the row as well, so overlap needs a check of its own.
                    QVERIFY2(!page->chartArea->geometry().intersects(panels[p]->geometry()),
                             fail(name + QStringLiteral(" lies over the chart")).constData());
                }
            }
            // The panel the user showed last shows while the chart can give
            // way to it.
            if (lastShown >= 0 && said[lastShown] == 2
                && panels[lastShown]->minimumWidth() + spacing <= width - chartLeast)
                QVERIFY2(panels[lastShown]->isVisible(),
                         fail(QStringLiteral("the panel the user showed is hidden")).constData());
            // Left to the room, the secrets give way before the energy panel.
            if (said[0] == 0 && said[1] == 0 && panels[1]->isVisible())
                QVERIFY2(panels[0]->isVisible(),
                         fail(QStringLiteral("the secrets stay where the energy panel went")).constData());
            // The smaller of the two, because a row narrower than the chart's least width cannot
            // give it more than the row has: with a least width of 400 and 350 available, 350 is
            // enough.
            QVERIFY2(page->chartArea->width() >= std::min(chartLeast, width),
                     fail(QStringLiteral("the chart is squeezed")).constData());
        }
        // Drops the flags the random clicks stored, which would otherwise decide how a room built
        // later starts.
        tradeSettings->remove(QStringLiteral("StoneRoom"));
    }

    void collapseFlagsAreRestored()
    {
        // Stored before the room is built, with different values for the two panels, so that
        // swapped keys would show up.
        tradeSettings->setValue(QStringLiteral("StoneRoom/collapseEnergyPanel"), true);
        tradeSettings->setValue(QStringLiteral("StoneRoom/collapseSecretsPanel"), false);
        RoomFixture room;
        QVERIFY(room.build());
        // isVisible() is false for a child of a hidden window, so without this the check on the
        // secrets panel would fail whatever the flags say.
        room.window->show();
        QVERIFY(room.page->energyToggle->isChecked());
        QVERIFY(!room.page->energyPanel->isVisible());
        QVERIFY(!room.page->secretsToggle->isChecked());
        QVERIFY(room.page->secretsPanel->isVisible());
        tradeSettings->remove(QStringLiteral("StoneRoom"));
    }

    void tabsAndTheTraceTab()
    {
        RoomFixture room;
        QVERIFY(room.buildShown());
        HistroyPage *page = room.page;
        // Read with expected[2 - id]: button 2 leads to page 2, button 1 to page 1 and button 0 to
        // page 0, so a button's id and its page's index have to stay the same number.
        const int expected[] = {2, 1, 0};
        for (int id : {2, 1, 0}) {
            page->leftTabGroup->button(id)->click();
            QCOMPARE(page->leftTabStack->currentIndex(), expected[2 - id]);
        }
        // The loop ended on button 0, so the trace tab, button 1, is not in front here.
        QVERIFY(!page->isTraceTabActive());
        page->leftTabGroup->button(1)->click();
        QVERIFY(page->isTraceTabActive());
        room.window->hide();
        // Tab 1 is still the current one; being active also takes a page that is on screen.
        QVERIFY(!page->isTraceTabActive());
    }

    void referenceLineDragInCompareModeOnly()
    {
        RoomFixture room;
        QVERIFY(room.buildShown());
        HistroyPage *page = room.page;
        QWidget *chart = room.main()->widget();
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!page->dragReferenceLine);
        // The mode is set directly, which leaves out the layout change of entering it; the same
        // press that did nothing before now has to start the drag.
        page->viewMode = 2;
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(page->dragReferenceLine);
        // Other widgets leave the drag as it is; the release ends it.
        QTest::mousePress(page->tacticsEditor, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(page->dragReferenceLine);
        // The release goes to the host and not to the chart that was pressed, so the drag must end
        // wherever within the view the button comes up.
        QTest::mouseRelease(page->mainHost.data(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!page->dragReferenceLine);
        QTest::mousePress(chart, Qt::LeftButton, {}, QPoint(10, 10));
        // Leaves compare mode in the middle of a drag, without a release. The next move has to
        // notice that and drop the drag.
        page->viewMode = 0;
        QTest::mouseMove(chart, QPoint(20, 10));
        QVERIFY(!page->dragReferenceLine);
    }

    void headerFillerShowsOnlyBesideAScrollBar()
    {
        QWidget window;
        window.resize(300, 300);
        ColoredTableView *few = tableWithRows(&window, 2);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        layoutHeaderRightFill(few);
        QWidget *fill = few->findChild<QWidget *>(QStringLiteral("stoneRoomHeaderRightFill"));
        QVERIFY(!fill->isVisible());

        auto *model = static_cast<QStandardItemModel *>(few->model());
        model->setRowCount(60);
        // The scroll bar appears once the table has laid itself out again, so the filler is asked
        // for after waiting; asked earlier, it would find no scroll bar to stand beside.
        QTRY_VERIFY(few->verticalScrollBar()->isVisible());
        layoutHeaderRightFill(few);
        QVERIFY(fill->isVisible());
        const QHeaderView *header = few->horizontalHeader();
        // The filler takes the strip from the header's right end to the table's edge. Example: a
        // header 183 wide in a table 200 wide gives a filler 17 wide at x 183. That the header
        // starts at x 0 depends on tableWithRows() removing the frame and hiding the vertical
        // header.
        QCOMPARE(fill->geometry(), QRect(header->width(), 0, few->width() - header->width(), header->height()));

        layoutHeaderRightFill(nullptr); // nothing to do, no crash
    }

    void tableHeightCaps()
    {
        QWidget window;
        window.resize(400, 600);
        ColoredTableView *tall = tableWithRows(&window, 5);
        tall->setGeometry(0, 0, 200, 400);
        ColoredTableView *shortTable = tableWithRows(&window, 5);
        shortTable->setGeometry(210, 0, 180, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int s = tall->verticalHeader()->defaultSectionSize();
        capTableHeightByRows(tall, 2);
        capTableHeightByRows(shortTable, 2);
        // The cap is the table's height less two rows: with rows 30 high, 400 - 60 = 340. It may
        // be set after a delay, so the comparison is retried.
        QTRY_COMPARE(tall->maximumHeight(), 400 - 2 * s);
        // Shorter than six rows and the header: no cap, even after the retries.
        QTest::qWait(400);
        // The largest size Qt allows a widget, which is its default maximum and so means that no
        // cap was set.
        QCOMPARE(shortTable->maximumHeight(), 16777215);
    }

    void displayNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("signed percent") << "+1.23%" << 1.23;
        // Brackets are just stripped and do not make the number negative.
        QTest::newRow("in brackets") << "(2.5)" << 2.5;
        QTest::newRow("negative with blanks") << " -0.5 " << -0.5;
        // A sign without digits, an empty text and words give 0 and no error, so a caller cannot
        // tell them from a real zero.
        QTest::newRow("lone minus") << "-" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("words") << "涨停" << 0.0;
    }
    void displayNumbers()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(parseDisplayNumber(text), value);
    }

    void quoteBases()
    {
        Stock pufa;
        pufa.code = QStringLiteral("600000");
        pufa.name = QStringLiteral("浦发银行");
        pufa.preclose = 10.5f;
        replaceStockTable({pufa}, 1);
        {
            // The lock lives in a block of its own, so it is released before the lookups below
            // start.
            QWriteLocker lock(&stockTableLock);
            // operator[] creates the entry if the map has none under this key.
            indexMap[QStringLiteral("SH999999")].preclose = 3000;
        }
        QString name;
        double close = 0;
        // The market prefix may be there or not and may be in lower case: the table holds the bare
        // code 600000.
        QVERIFY(lookupQuoteBase(QStringLiteral("sh600000"), false, &name, &close));
        QCOMPARE(name, QStringLiteral("浦发银行"));
        // The table keeps a float; 10.5 has an exact binary form, so nothing is lost on the way to
        // double.
        QCOMPARE(close, 10.5);
        name = QStringLiteral("自己的名字");
        // A name that is already filled in is kept, and a null pointer for the close means it is
        // not wanted.
        QVERIFY(lookupQuoteBase(QStringLiteral("600000"), false, &name, nullptr));
        QCOMPARE(name, QStringLiteral("自己的名字"));
        name.clear();
        // With true the lookup goes to the indices: the bare 999999 finds the entry stored as
        // SH999999.
        QVERIFY(lookupQuoteBase(QStringLiteral("999999"), true, &name, &close));
        QCOMPARE(close, 3000.0);
        QVERIFY(!lookupQuoteBase(QStringLiteral("000002"), false, &name, &close));
        // Nothing is left once the blank and the market prefix are taken off, and an empty code is
        // not found.
        QVERIFY(!lookupQuoteBase(QStringLiteral(" SZ"), false, &name, &close));
        replaceStockTable({}, 0);
    }

    // In realtime mode the header's change and percentage come from the
    // quote base's previous close; one that cannot be a price leaves the
    // view's own figures.
    void realtimeHeaderTakesOnlyAPricedPreviousClose_data()
    {
        QTest::addColumn<double>("previousClose");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("percent");
        // The close passed in below is 10.50: 10.50 - 10.00 = 0.50, and 0.50 / 10.00 is 5.00%. The
        // view's own 0.1 and 0.96 differ from that, so the header shows which source was used.
        QTest::newRow("a previous close: from it") << 10.0 << "+0.50" << "(+5.00%)";
        QTest::newRow("none stored: the view's") << 0.0 << "+0.10" << "(+0.96%)";
        QTest::newRow("negative: the view's") << -10.0 << "+0.10" << "(+0.96%)";
        // Dividing by so small a close would give a percentage in the hundreds of thousands or
        // more; 10.50 against 0.001 is over a million.
        QTest::newRow("under a cent: the view's") << 0.001 << "+0.10" << "(+0.96%)";
    }
    void realtimeHeaderTakesOnlyAPricedPreviousClose()
    {
        QFETCH(double, previousClose);
        QFETCH(QString, change);
        QFETCH(QString, percent);
        Stock pufa;
        pufa.code = QStringLiteral("600000");
        pufa.name = QStringLiteral("浦发银行");
        pufa.preclose = float(previousClose);
        replaceStockTable({pufa}, 1);
        RoomFixture room;
        QVERIFY(room.build());
        // Sets the field alone instead of calling setRealtimeMode(), so the slot is tested without
        // the other effects of switching.
        room.page->realtimeMode = true;
        room.page->onMainLatestDailyChanged(QStringLiteral("history_main"), QStringLiteral("600000"),
                                            QStringLiteral("浦发银行"), 10.5, 0.1, 0.96);
        // Emptied before the comparisons, because a failing QCOMPARE returns from the test at once
        // and would leave the stock behind.
        replaceStockTable({}, 0);
        QCOMPARE(room.page->headerLabels[2]->text(), QStringLiteral("10.50"));
        QCOMPARE(room.page->headerLabels[3]->text(), change);
        QCOMPARE(room.page->headerLabels[4]->text(), percent);
    }

    // After midnight the new day has renewed the previous close to the day
    // before's close while the chart still ends on the day before: that bar
    // shows its own change (+1.00 on 9.00), never its close against itself.
    void realtimeHeaderKeepsTheDayBeforesChange_data()
    {
        QTest::addColumn<QString>("lastBar");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("percent");
        // The stored close of 10.00 equals the bar's own close, so taking it would show +0.00. The
        // view's figures stand instead: 1.00 on 9.00 is 11.11%.
        QTest::newRow("03:00, the chart on the day before") << "2024-03-14" << 10.0f << "+1.00" << "(+11.11%)";
        // Here the bar carries the pinned day's date, so the stored close counts: 10.00 - 9.50 =
        // 0.50, and 0.50 / 9.50 is 5.26%.
        QTest::newRow("control: today's bar") << "2024-03-15" << 9.5f << "+0.50" << "(+5.26%)";
    }
    void realtimeHeaderKeepsTheDayBeforesChange()
    {
        QFETCH(QString, lastBar);
        QFETCH(float, preclose);
        QFETCH(QString, change);
        QFETCH(QString, percent);
        Clock::pin(QDateTime(QDate(2024, 3, 15), QTime(3, 0)));
        Stock pufa;
        pufa.code = QStringLiteral("600000");
        pufa.name = QStringLiteral("浦发银行");
        pufa.preclose = preclose;
        pufa.currentPrice = 10.0f;
        replaceStockTable({pufa}, 1);
        RoomFixture room;
        QVERIFY(room.build());
        // The last day given is the date of the chart's latest bar, which tells the two rows
        // apart. The slot below gets no date, so the page has to learn it from the view.
        room.main()->setDays({QStringLiteral("2024-03-13"), lastBar});
        room.page->realtimeMode = true;
        room.page->onMainLatestDailyChanged(QStringLiteral("history_main"), QStringLiteral("600000"),
                                            QStringLiteral("浦发银行"), 10.0, 1.0, 100.0 / 9.0);
        replaceStockTable({}, 0);
        // The invalid date ends the pin. As with the stock table, this comes before the
        // comparisons, so a failure does not leave the clock standing at 03:00.
        Clock::pin(QDateTime());
        QCOMPARE(room.page->headerLabels[2]->text(), QStringLiteral("10.00"));
        QCOMPARE(room.page->headerLabels[3]->text(), change);
        QCOMPARE(room.page->headerLabels[4]->text(), percent);
    }

    // The live header of a view under 后复权: today's close is adjusted
    // (21.00 after 10-for-10 bonus shares on Wednesday), the header sets
    // the price the stock traded at (10.50) against the previous close.
    void realtimeHeaderTakesTheTradedClose_data()
    {
        QTest::addColumn<int>("adjust");
        QTest::newRow("后复权") << int(AdjustBackward);
        QTest::newRow("control: 前复权") << int(AdjustForward);
        QTest::newRow("control: 不复权") << int(AdjustNone);
    }
    void realtimeHeaderTakesTheTradedClose()
    {
        QFETCH(int, adjust);
        QString db = TestSupport::programDir() + QStringLiteral("/data/nvtinfo.sq");
        // The rows share one database, so it is created just when none exists yet.
        if (!QFileInfo::exists(db))
            db = StockDbFixture::create(TestSupport::programDir(), false);
        // Cleared first, so that the bonus event is in the table once, whatever an earlier row
        // left there.
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("delete from XDXR_DATA")));
        QVERIFY(StockDbFixture::exec(db, BonusWeek::eventSql()));
        Clock::pin(QDateTime(BonusWeek::friday, QTime(10, 0)));
        Stock pufa;
        pufa.code = QStringLiteral("600000");
        pufa.name = QStringLiteral("浦发银行");
        pufa.preclose = 10.f;
        pufa.currentPrice = 10.5f;
        replaceStockTable({pufa}, 1);
        RoomFixture room;
        QVERIFY(room.build(false));
        ChartView *main = room.page->chartViewOf(QStringLiteral("history_main"));
        QVERIFY(main);
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        room.page->realtimeMode = true;
        // The page is in realtime mode while the view is told not to ask for live data, so the
        // bars set next are the ones it works with.
        main->setRealtimeRequestMode(false);
        main->setHistoryBars(BonusWeek::bars());
        // Changed after the bars are in, so the header has to be right after a switch of the
        // adjustment and not just after loading.
        main->chartWidget()->setAdjustType(adjust);
        // Copied before the clean-up and compared after it, so a failing comparison still leaves
        // table, database and clock as they should be.
        const QStringList shown{room.page->headerLabels[2]->text(), room.page->headerLabels[3]->text(),
                                room.page->headerLabels[4]->text()};
        replaceStockTable({}, 0);
        QVERIFY(StockDbFixture::exec(db, QStringLiteral("delete from XDXR_DATA")));
        Clock::pin(QDateTime());
        // The same for the three adjustments: 10.50 - 10.00 = 0.50, or 5.00%. Setting the adjusted
        // 21.00 against 10.00 would give +11.00 and 110.00%.
        QCOMPARE(shown.join(' '), QStringLiteral("10.50 +0.50 (+5.00%)"));
    }

    void sentimentPage()
    {
        // Stands in for the message box, and the next object for the desktop, so the clicks below
        // neither wait for a user nor open a browser.
        ScriptedPrompts prompts;
        FakeDesktopServices desktop;
        RoomFixture room;
        QVERIFY(room.build());
        QPushButton *sentiment = buttonWithText(room.page, QStringLiteral("情绪周期"));
        const QString path = appDirPath + QStringLiteral("/data/sentiment/index.html");

        // The first click needs the page file to be absent; it has to give one message and open
        // nothing.
        sentiment->click();
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts.calls().last().title, QStringLiteral("提示"));
        QCOMPARE(prompts.calls().last().text, QStringLiteral("文件不存在：\n%1").arg(path));
        QVERIFY(desktop.opened.isEmpty());

        QVERIFY(QDir(appDirPath).mkpath(QStringLiteral("data/sentiment")));
        QFile page(path);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html></html>");
        page.close();
        sentiment->click();
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        // Still the one message from the first click, so the second click opened the file without
        // a prompt.
        QCOMPARE(prompts.calls().size(), 1);
    }

    // The room opens the tactic store in the data folder and hosts the tree
    // as page 0 of the secrets tabs; a stock leaf of it goes to the focused view.
    void tacticTreeDrivesTheChart()
    {
        // The store is written before the room is built, since the page opens it while it is being
        // set up.
        QVERIFY(openFavDatabase(dataFilePath(QStringLiteral("fav.sqlite3"))));
        QVERIFY(Favorites::ensurePoolTable(favDb, poolTableName(1)));
        QSqlQuery insert(favDb);
        QVERIFY(insert.exec(QStringLiteral("insert into Folder1 (code,name,foldername,startday,endday,starttime,"
                                           "endtime,trades,plan) values ('600000','浦发银行','','2024-05-06',"
                                           "'2024-05-06',0,0,'','<p>计划</p>')")));
        // An active query keeps hold of its connection, so it is finished before the database is
        // closed.
        insert.finish();
        // Closed here so that the open database found further down is the page's own work.
        closeFavDatabase();
        QFile tree(dataFilePath(QStringLiteral("fav.xml")));
        QVERIFY(tree.open(QIODevice::WriteOnly));
        // The pool's Id 1 ties it to the table Folder1 filled above, from which its stock leaf
        // comes. The root folder has Id 0 and holds the pool.
        tree.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MyTrainLib>\n"
                   "<Folder Name=\"根\" Id=\"0\" Num=\"0\" Type=\"0\" Desc=\"\" Shared=\"0\" Expand=\"1\" Check=\"1\">\n"
                   "<Folder Name=\"池\" Id=\"1\" Num=\"0\" Type=\"0\" Desc=\"\" Shared=\"0\" Expand=\"1\" Check=\"1\"/>\n"
                   "</Folder>\n</MyTrainLib>\n");
        tree.close();

        RoomFixture room;
        QVERIFY(room.buildWithDays(120));
        HistroyPage *page = room.page;
        QVERIFY(page->favorites);
        QCOMPARE(page->leftTabStack->widget(0), static_cast<QWidget *>(page->favorites));
        QVERIFY(favDb.isOpen());
        QCOMPARE(favDb.databaseName(), dataFilePath(QStringLiteral("fav.sqlite3")));

        QTreeWidgetItem *leaf = nullptr;
        // The iterator walks the whole tree, so the leaf is found at any depth; its text is made
        // of the case's start day and the stock's name.
        for (QTreeWidgetItemIterator it(page->favorites); *it && !leaf; ++it) {
            if ((*it)->text(0) == QStringLiteral("2024-05-06 浦发银行"))
                leaf = *it;
        }
        QVERIFY(leaf);
        // Calls the tree's handler directly for column 0, so the test does not depend on where the
        // item lies on screen.
        page->favorites->checkself(leaf, 0);
        // Compares the full list of setSymbol calls, so setting the stock twice would fail as
        // well.
        QCOMPARE(room.main()->callsOf(QStringLiteral("setSymbol")), QStringList{QStringLiteral("setSymbol 600000 浦发银行")});
        // The case's start day has to arrive as the view's anchor date, not just the stock.
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-05-06"));
    }

    void localFilesOpenOnlyWhenTheyExist()
    {
        FakeDesktopServices desktop;
        // Three outcomes: a missing local file and an ftp address are refused, an https address is
        // handed on. The count at the end shows that the two refused ones did not reach the
        // desktop either.
        QVERIFY(!DesktopServices::openExternalUrl(QUrl::fromLocalFile(appDirPath + QStringLiteral("/nothing.html"))));
        QVERIFY(!DesktopServices::openExternalUrl(QUrl(QStringLiteral("ftp://example.net/a"))));
        QVERIFY(DesktopServices::openExternalUrl(QUrl(QStringLiteral("https://example.net/a"))));
        QCOMPARE(desktop.opened.size(), 1);
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so its moc output
// has to be included at the end, after the declaration.
KELVANE_TEST(TrainingPageTest)
#include "tst_histroypage.moc"
