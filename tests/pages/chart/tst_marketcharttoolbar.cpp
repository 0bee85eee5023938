/*
 * Drives a chart window's tool bar, its key wizard and the floating drawing palette through real
 * widgets, then reads back actions, settings and view state. A test usually stores a setting or
 * publishes a scale, builds a window, triggers an action and checks what reached the views or the
 * settings store. That order matters: the window takes its tools, sizes and flags from
 * process-wide state while it is built. The same state outlives each window, so init and cleanup
 * reset it around the tests. Dialogs, menus and prompts are answered by scripted runners, which
 * keeps modal loops from blocking the run.
 */
#include "testmain.h"

#include "marketwindowtestsupport.h"

#include "chanapisettingsdialog.h"
#include "chantheorysettings.h"
#include "chartpagestyle.h"
#include "chartpagetoolbar.h"
#include "commondrawtoolconfigdialog.h"
#include "commondrawtools.h"
#include "drawobject.h"
#include "drawingtoolcatalog.h"
#include "embeddednavchartpanel.h"
#include "floatingtoolbar.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "keywizard.h"
#include "scriptedprompts.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace MarketWindowTest;

namespace {

// Holds the ids of the common tools as a string list. A missing key and a stored empty list mean
// different things: the first gives the four default tools, the second gives none.
const QString toolsKey = QStringLiteral("chat/market_common_draw_tools");

// The bar's actions by text or tooltip, "|" for a separator.
QStringList actionNames(const QToolBar *bar)
{
    // Actions with neither text nor tooltip are left out, so the spacer that closes the bar never
    // appears in the result. That is why the lists compared below end with "|" although the bar's
    // last action is no separator.
    QStringList out;
    for (QAction *a : bar->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("|");
        else if (!a->text().isEmpty() || !a->toolTip().isEmpty())
            out << (a->text().isEmpty() ? a->toolTip() : a->text());
    }
    return out;
}

// A key press the application's filters see; true when one of them took it.
bool pressKey(int key, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // QObject's own event handler returns false for a key press, so a true result can only come
    // from an event filter installed on the application. A real widget as target might take the
    // key itself and hide the difference.
    QObject target;
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    return QCoreApplication::sendEvent(&target, &event);
}

// Activation may be granted later than it is asked for, so the wait polls until the window is the
// active one. A wait that runs out returns from this helper, and the calling test still goes on to
// its next line.
void activate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QTRY_COMPARE(QApplication::activeWindow(), w);
}

} // namespace

// The window's tool bar: the actions in order, sizes, the common tools
// under their key, the Chan menu, the line tools and the drawing palette.
class MarketChartToolBarTest : public QObject
{
    Q_OBJECT

private slots:
    // Clearing the settings makes the next window see missing keys and fall back to its defaults.
    // All of this is process-wide and has to be in place before a test calls makeWindow.
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
        publishUiScale(1.0, 1.0);
        saveChanTheoryFlags(ChanTheoryFlags());
    }
    // QtTest calls this after a failed test too, so a scale of 0.5 or a switched-off Chan flag
    // does not reach the next test.
    void cleanup()
    {
        resetEndpoints();
        publishUiScale(1.0, 1.0);
        saveChanTheoryFlags(ChanTheoryFlags());
    }

    void actionsInOrder()
    {
        auto w = makeWindow();
        // The positions count for other tests as well: 绘图 is entry 16, followed by 缠论, Tarrow线 and
        // 股道线, and the common tools begin at entry 20. The slices taken with mid(16) rely on this.
        const QStringList expected{"M1",   "M5",   "M15",  "M30",  "M60",  "日",      "周",     "月",
                                   "季",   "年",   "分时图", "|",    "单窗口", "双窗口",   "四窗口", "|",
                                   "绘图", "缠论", "Tarrow线", "股道线", "线段", "水平线", "矩形框", "文本",
                                   "|"};
        QCOMPARE(actionNames(w->periodBarWidget()), expected);
        // init removed the key, so these ids are the defaults, written back by the window. They
        // match the last four names above in order: 1 is 线段, 2 is 水平线, 4 is 矩形框 and 11 is 文本.
        QCOMPARE(chartSettings->value(toolsKey).toStringList(), (QStringList{"1", "2", "4", "11"}));
        QVERIFY(w->periodActionList().at(PeriodDay)->isChecked());
        QVERIFY(w->singleLayout()->isChecked());
        QVERIFY(!w->intraday()->isCheckable());
        QVERIFY(w->draw()->isCheckable() && !w->draw()->isChecked());
        QVERIFY(w->tarrowLine()->isCheckable());
        QCOMPARE(w->periodBarWidget()->actions().last()->isSeparator(), false); // the spacer ends the row
        QVERIFY(w->periodBarWidget()->actions().contains(w->commonToolsEndAction()));
        // 分时图 does nothing.
        w->intraday()->trigger();
        // The mode was 1 before the trigger as well, since the single layout starts checked.
        QCOMPARE(w->layoutModeValue(), 1);
    }

    void sizesByScale_data()
    {
        // Not every size halves with the scale. At 0.5 the width 30 becomes 15 and the tool height
        // 22 becomes 11, but the period height 20 becomes 9 and the icon stops at 14 instead of
        // going down to 8.
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("period");
        QTest::addColumn<QSize>("tool");
        QTest::addColumn<int>("icon");
        QTest::newRow("1.0") << 1.0 << QSize(30, 20) << QSize(30, 22) << 16;
        QTest::newRow("0.5") << 0.5 << QSize(15, 9) << QSize(15, 11) << 14;
    }
    void sizesByScale()
    {
        QFETCH(double, scale);
        QFETCH(QSize, period);
        QFETCH(QSize, tool);
        QFETCH(int, icon);
        // The scale has to be published before the window exists, because the button sizes are
        // checked straight after construction with no later rescale.
        publishUiScale(scale, 1.0);
        auto w = makeWindow();
        QToolBar *bar = w->periodBarWidget();
        // The tool bar makes its own button for each plain action, so the button is reached
        // through the action. The cast gives null if the widget is of another kind.
        auto *m1 = qobject_cast<QToolButton *>(bar->widgetForAction(w->periodActionList().first()));
        // A period button is never narrower than its text.
        QCOMPARE(m1->size(),
                 QSize(std::max(period.width(), m1->fontMetrics().horizontalAdvance(m1->text()) + 4), period.height()));
        // The style leaves room for an icon, yet the icon is null, so a period button shows its
        // text alone.
        QCOMPARE(m1->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        QVERIFY(m1->icon().isNull());
        // One action is taken from each group: the intraday entry, the layouts, the drawing
        // switch, the line tools and the common tools. A group that missed the shared sizing would
        // show up here.
        for (QAction *a : {w->intraday(), w->quadLayout(), w->draw(), w->roadLine(),
                           w->periodToolBar()->commonToolActions().first()}) {
            auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            // The button is null when the action is not on this bar. Stopping here avoids using
            // the null pointer below, and the message tells which action it was.
            QVERIFY2(b, qPrintable(a->toolTip()));
            QCOMPARE(b->size(), tool);
            QCOMPARE(b->iconSize(), QSize(icon, icon));
            QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
        }
    }

    void storedCommonTools_data()
    {
        // The second row stores an empty list on purpose. Were it treated like a missing key, the
        // four default tools would come back after a user had removed them all.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QList<int>>("tools");
        QTest::newRow("a word dropped") << QVariant(QStringList{"1", "word", "4"}) << QList<int>{1, 4};
        QTest::newRow("an existing empty key stays empty") << QVariant(QStringList{}) << QList<int>{};
    }
    void storedCommonTools()
    {
        QFETCH(QVariant, stored);
        QFETCH(QList<int>, tools);
        // Written before the window is made, since the window reads the key during construction.
        chartSettings->setValue(toolsKey, stored);
        auto w = makeWindow();
        QCOMPARE(w->periodToolBar()->commonToolIds(), tools);
        // Loading does not rewrite the key. In the first row "word" is skipped for the bar, giving
        // two tools, while the stored list still has its three entries; in the second row both are
        // empty.
        QCOMPARE(chartSettings->value(toolsKey).toStringList().size(), tools.size() == 2 ? 3 : 0);
        // Tarrow线 and 股道线 stay before the end of the common tools.
        const QStringList names = actionNames(w->periodBarWidget());
        // These four entries are fixed, so they hold the same positions whether two common tools
        // follow them or none.
        QCOMPARE(names.mid(16, 4), (QStringList{"绘图", "缠论", "Tarrow线", "股道线"}));
        QCOMPARE(names.last(), QStringLiteral("|"));
    }

    // The dialog's choice replaces the tools; the old actions leave the bar
    // at once and are deleted later, so the one that ran the menu survives
    // its own trigger.
    void rebuiltTools()
    {
        auto w = makeWindow();
        // The raw pointers are kept for comparing addresses with the bar's actions, while the
        // QPointer copies turn null once an action is really deleted.
        const QList<QAction *> old = w->periodToolBar()->commonToolActions();
        QList<QPointer<QAction>> guarded;
        for (QAction *a : old)
            guarded << a;
        // The dialog's choice: no tools at all.
        ChartMenus::DialogRunner previous = ChartMenus::setDialogRunner([](QDialog *d) {
            // The runner stands in for the dialog's modal loop and gets the dialog as the caller
            // has set it up. A dialog of another type is rejected, so the checks below would fail
            // instead of the test hanging.
            auto *dialog = qobject_cast<CommonDrawToolConfigDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            // takeItem removes the row and hands the item to the caller, so each one is deleted
            // here. Row 0 is taken until the list is empty.
            while (dialog->addedList()->count() > 0)
                delete dialog->addedList()->takeItem(0);
            return int(QDialog::Accepted);
        });
        // Plays the user's click: it triggers the entry while the menu is still open and returns
        // it, as QMenu::exec does. The rebuild therefore runs inside the trigger of a menu action,
        // which is the situation under test.
        ChartMenus::MenuRunner previousMenu = ChartMenus::setMenuRunner([](QMenu *menu, const QPoint &) {
            QAction *configure = menu->actions().first(); // 配置常用绘图工具, clicked
            configure->trigger();
            return configure;
        });
        w->showPeriodBarMenu(QPoint(5, 5));
        // Both runners are global and go back before the first check, because a failing check
        // returns from the test at once and would leave them installed for the tests that follow.
        ChartMenus::setDialogRunner(std::move(previous));
        ChartMenus::setMenuRunner(std::move(previousMenu));
        QVERIFY(w->periodToolBar()->commonToolIds().isEmpty());
        QCOMPARE(chartSettings->value(toolsKey).toStringList(), QStringList());
        for (QAction *a : old)
            QVERIFY(!w->periodBarWidget()->actions().contains(a));
        // The actions have left the bar but are only queued for deletion, so all guards must still
        // point to live objects.
        QVERIFY(std::all_of(guarded.cbegin(), guarded.cend(), [](const QPointer<QAction> &a) { return !a.isNull(); }));
        // Deferred deletions wait for an event loop that this test never returns to, so they are
        // delivered by hand. After this line the pointers in the old list dangle and must not be
        // used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(std::all_of(guarded.cbegin(), guarded.cend(), [](const QPointer<QAction> &a) { return a.isNull(); }));

        // A new choice goes back before the end separator.
        chartSettings->setValue(toolsKey, QStringList{"9", "100"});
        // The order matters: the first call reads the changed key, the second builds actions from
        // the ids just read. Id 9 becomes 通道线 and id 100 becomes 清理绘图.
        w->loadCommonDrawTools();
        w->rebuildCommonToolActions();
        const QStringList names = actionNames(w->periodBarWidget());
        QCOMPARE(names.mid(16), (QStringList{"绘图", "缠论", "Tarrow线", "股道线", "通道线", "清理绘图", "|"}));
    }

    // Each Chan switch is saved and reaches all four views; the style
    // dialog's choice is saved once and reaches them without a second save.
    void chanMenu()
    {
        auto w = makeWindow();
        // Created without a parent, so the test owns the menu. The same menu serves both the
        // switches and the style entry further down.
        std::unique_ptr<QMenu> menu(w->periodToolBar()->createContextMenu(nullptr));
        // The Chan submenu is the second entry, after the one that configures the common tools.
        QMenu *chan = menu->actions().at(1)->menu();
        QStringList entries;
        for (QAction *a : chan->actions())
            entries << a->text();
        QCOMPARE(entries, (QStringList{"顶底", "笔", "线段", "笔中枢", "段中枢"}));
        // init saved the default flags, in which 笔 is on, so a single trigger switches it off.
        chan->actions().at(1)->trigger(); // 笔 off
        QVERIFY(!loadChanTheoryFlags().showBis);
        QVERIFY(chartSettings->contains(QStringLiteral("ChanApi/Render/showBis"))
                || chartSettings->childGroups().contains(QStringLiteral("ChanApi")));
        // The loop covers all four views although the single layout shows only one. A hidden view
        // must have the new flags ready for when it is shown.
        for (ChartView *v : w->allViews())
            QVERIFY(!v->chanTheoryFlags().showBis);
        // Switches the same entry, index 1, back on by calling the slot directly instead of going
        // through the menu.
        w->onChanSwitchToggled(1, true);
        for (ChartView *v : w->allViews())
            QVERIFY(v->chanTheoryFlags().showBis);

        // init and cleanup reset the Chan flags but not the style, so this test keeps the old
        // style and saves it again at its end.
        const ChanTheoryStyle before = loadChanTheoryStyle();
        ChartMenus::DialogRunner previous = ChartMenus::setDialogRunner([](QDialog *d) {
            auto *dialog = qobject_cast<ChanApiSettingsDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            // The change starts from the style the dialog already holds, so the width is the only
            // value that differs. The 6 must then be found both in the settings and in each view.
            ChanTheoryStyle s = dialog->style();
            s.biWidth = 6;
            dialog->setStyle(s);
            return int(QDialog::Accepted);
        });
        menu->actions().last()->trigger(); // 设置
        ChartMenus::setDialogRunner(std::move(previous));
        QCOMPARE(loadChanTheoryStyle().biWidth, 6);
        for (ChartView *v : w->allViews())
            QCOMPARE(v->chanTheoryStyle().biWidth, 6);
        saveChanTheoryStyle(before);
    }

    // 缠论 and 股道线 act on the focused view; Tarrow线 on the shown views.
    void lineToolsAndTheirViews()
    {
        auto w = makeWindow();
        // With four views shown, market_2 is on screen and can be the focused one while the main
        // view stays visible beside it.
        w->quadLayout()->trigger();
        ChartView *main = w->viewOf(QStringLiteral("market_main"));
        ChartView *two = w->viewOf(QStringLiteral("market_2"));
        // Emitting the view's signal stands for a click into it; from here the window treats
        // market_2 as focused.
        emit two->focused(QStringLiteral("market_2"), true);
        // The main view gets a tool of its own as a marker. If a later action went to the wrong
        // view, this trend line tool would be replaced.
        main->setDrawTool(1);
        w->roadLine()->trigger();
        QCOMPARE(two->chartWidget()->currentDrawTool(), int(DrawDoubleLine));
        QCOMPARE(main->chartWidget()->currentDrawTool(), int(DrawTrendLine));
        QVERIFY(w->chan()->isEnabled());
        // 缠论 puts the focused view back to no drawing tool, and the main view's marker must
        // survive that as well.
        w->chan()->trigger();
        QCOMPARE(two->chartWidget()->currentDrawTool(), int(DrawNone));
        QCOMPARE(main->chartWidget()->currentDrawTool(), int(DrawTrendLine));

        // Only the main view is shown when the switch is turned on, so only it gets the bands.
        w->singleLayout()->trigger();
        w->tarrowLine()->setChecked(true);
        QVERIFY(main->chartWidget()->isBandsEnabled());
        QVERIFY(!two->chartWidget()->isBandsEnabled());
        // Showing market_2 again does not hand it the bands: the switch acts on the views shown at
        // the moment it is toggled.
        w->quadLayout()->trigger();
        QVERIFY(!two->chartWidget()->isBandsEnabled());
    }

    // The clear tool asks; No keeps the drawings, Yes clears the focused
    // view's alone.
    void clearToolOnTheFocusedView()
    {
        auto w = makeWindow();
        w->dualLayout()->trigger();
        w->setStock(QStringLiteral("600000"), QStringLiteral("浦发银行"), QString());
        // Both views load the same single drawing, so the sizes checked below are 1 for a view
        // left alone and 0 for a cleared one.
        const QJsonObject trend{{"type", "trend"}, {"time1", 20240102}, {"price1", 5},
                                {"time2", 20240103}, {"price2", 6}};
        ChartView *main = w->viewOf(QStringLiteral("market_main"));
        ChartView *two = w->viewOf(QStringLiteral("market_2"));
        main->chartWidget()->loadDrawings(QJsonArray{trend});
        two->chartWidget()->loadDrawings(QJsonArray{trend});
        emit two->focused(QStringLiteral("market_2"), true);

        ScriptedPrompts prompts;
        // The answer has to be queued before the tool is chosen, because the question is asked
        // inside onDrawToolSelected.
        prompts.queueConfirm(false);
        w->onDrawToolSelected(100);
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("清理绘图"));
        QCOMPARE(two->chartWidget()->drawingsToJson().size(), 1);
        prompts.queueConfirm(true);
        w->onDrawToolSelected(100);
        QCOMPARE(two->chartWidget()->drawingsToJson().size(), 0);
        // The main view shows the same stock with the same drawing and still keeps it, so clearing
        // goes by view and not by stock.
        QCOMPARE(main->chartWidget()->drawingsToJson().size(), 1);

        // An ordinary id such as 4 selects a drawing tool on the focused view, whereas 100
        // performs the clearing and selects nothing.
        w->onDrawToolSelected(4);
        QCOMPARE(two->chartWidget()->currentDrawTool(), int(DrawRect));
        // With null arguments the answer is false, which callers read as "do not clear".
        QVERIFY(!confirmClearDrawings(nullptr, nullptr));
    }

    // 绘图 shows the palette over the window; closing the palette unchecks
    // 绘图 without a second toggle.
    void drawingPalette()
    {
        auto w = makeWindow();
        w->show();
        // The spy counts real toggles of the action, which tells a signalled change from a silent
        // one.
        QSignalSpy toggles(w->draw(), &QAction::toggled);
        w->draw()->trigger();
        FloatingToolBar *palette = w->drawingPalette();
        QVERIFY(palette);
        QVERIFY(palette->isVisible());
        QCOMPARE(palette->parentWidget(), w.get());
        QCOMPARE(toggles.count(), 1);
        // Closing leaves the action unchecked while the count stays at 1, so the state is changed
        // without the signal. A second toggled signal would run the palette's handler again during
        // the close.
        palette->closeButton()->click();
        QVERIFY(!palette->isVisible());
        QVERIFY(!w->draw()->isChecked());
        QCOMPARE(toggles.count(), 1);
        w->draw()->trigger();
        // The palette is made once and shown again; a second object here would mean that each
        // opening builds a new one.
        QCOMPARE(w->drawingPalette(), palette);
        QVERIFY(palette->isVisible());
        w->draw()->trigger();
        QVERIFY(!palette->isVisible());

        // A tool of the palette reaches the focused view.
        w->draw()->trigger();
        // No view was focused by hand, so the click goes to the view the window focuses by
        // default. Id 2 is the horizontal line.
        palette->buttonForTool(2)->click();
        QCOMPARE(w->focusedView()->chartWidget()->currentDrawTool(), int(DrawHLine));
    }
};

// Typing over the window opens its key wizard, only while the window is
// the active one (or its wizard is up).
class MarketChartKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clearWindowSettings();
        pointGatewayNowhere();
    }
    void cleanup() { resetEndpoints(); }

    void keysTable_data()
    {
        // The rows set the rule: digits, letters and the point open the wizard, with or without
        // the keypad flag, while Ctrl, Shift and other characters do not. The modifiers travel as
        // int and are turned back into flags for the call.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a digit") << int(Qt::Key_6) << "6" << int(Qt::NoModifier) << true;
        QTest::newRow("a letter") << int(Qt::Key_P) << "p" << int(Qt::NoModifier) << true;
        QTest::newRow("a point") << int(Qt::Key_Period) << "." << int(Qt::NoModifier) << true;
        QTest::newRow("keypad 6") << int(Qt::Key_6) << "6" << int(Qt::KeypadModifier) << true;
        QTest::newRow("a comma") << int(Qt::Key_Comma) << "," << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+6") << int(Qt::Key_6) << "6" << int(Qt::ControlModifier) << false;
        QTest::newRow("Shift+A") << int(Qt::Key_A) << "A" << int(Qt::ShiftModifier) << false;
    }
    void keysTable()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, mods);
        QFETCH(bool, opens);
        auto w = makeWindow();
        w->resize(900, 680);
        // The key filter ignores a window that is not active, so without this step the rows that
        // should open the wizard would fail.
        activate(w.get());
        QCOMPARE(pressKey(key, text, Qt::KeyboardModifiers(mods)), opens);
        // The wizard does not exist until a key first opens it, so the pointer is tested before it
        // is used.
        QCOMPARE(w->wizard() && w->wizard()->isVisible(), opens);
        if (!opens)
            return;
        // The key that opens the wizard is also its first input, so the first character typed is
        // not lost.
        QCOMPARE(w->wizard()->lineEdit()->text(), text);
        // Width and height give the point just past the window's last pixel, and x plus width
        // below does the same for the wizard. For a window at 0,0 of 900 by 680 the wizard
        // therefore ends at 890 and 670.
        const QPoint corner = w->mapToGlobal(QPoint(w->width(), w->height()));
        QCOMPARE(w->wizard()->x() + w->wizard()->width(), corner.x() - 10);
        QCOMPARE(w->wizard()->y() + w->wizard()->height(), corner.y() - 10);
        // With the wizard up keys go to it; Escape closes it and is taken.
        QVERIFY(!pressKey(Qt::Key_7, QStringLiteral("7")));
        QVERIFY(pressKey(Qt::Key_Escape, QString()));
        QVERIFY(!w->wizard()->isVisible());
        // Once the wizard is closed Escape passes through again, so the window does not swallow a
        // key that other code may need.
        QVERIFY(!pressKey(Qt::Key_Escape, QString()));
    }

    // A key typed in another window passes: the panel there takes it, and
    // one typed here opens this window's wizard alone.
    void otherWindowsKeepTheirKeys()
    {
        auto w = makeWindow();
        w->show();
        QWidget other;
        // The panel belongs to the other window and is deleted with it. The spy is declared later
        // and so is destroyed first.
        auto *panel = new EmbeddedNavChartPanel(QStringLiteral("Test/marketkeys"), &other);
        QSignalSpy panelKeys(panel, &EmbeddedNavChartPanel::keyWizardInput);
        other.resize(600, 400);
        activate(&other);
        // The event goes to a neutral object, so both the chart window and the panel could take
        // it. Only the active window decides which one does.
        QVERIFY(pressKey(Qt::Key_6, QStringLiteral("6")));
        QCOMPARE(panelKeys.count(), 1);
        QVERIFY(!w->wizard());

        activate(w.get());
        QVERIFY(pressKey(Qt::Key_6, QStringLiteral("6")));
        // The count stays at 1, so the key that opened the wizard did not reach the panel as well.
        QCOMPARE(panelKeys.count(), 1);
        QVERIFY(w->wizard()->isVisible());
        // Hiding the window takes its wizard out of play, and an Escape typed afterwards is no
        // longer caught.
        w->hide();
        QVERIFY(!pressKey(Qt::Key_Escape, QString()));
        // Removes whatever the panel stored under its test key, which lies outside this window's
        // own settings.
        chartSettings->remove(QStringLiteral("Test"));
    }
};

// The floating palette of every chart page and the themed icons.
class FloatingToolBarTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { publishUiScale(1.0, 1.0); }

    void sizes_data()
    {
        // The 0.5 row has the sizes of the 1.0 row except for an icon of 16 instead of 18, so a
        // small scale does not shrink the palette itself. At 1.5 the width 54 becomes 81, the
        // strip 20 becomes 30 and the drag limit 25 becomes 38, which is 37.5 rounded up.
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("strip");
        QTest::addColumn<int>("close");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("dragHitY");
        QTest::newRow("0.5 counts as 0.8") << 0.5 << 54 << 20 << 20 << 24 << 16 << 25;
        QTest::newRow("1.0") << 1.0 << 54 << 20 << 20 << 24 << 18 << 25;
        QTest::newRow("1.5") << 1.5 << 81 << 30 << 30 << 36 << 27 << 38;
    }
    void sizes()
    {
        QFETCH(double, scale);
        QFETCH(int, width);
        QFETCH(int, strip);
        QFETCH(int, close);
        QFETCH(int, button);
        QFETCH(int, icon);
        QFETCH(int, dragHitY);
        publishUiScale(scale, 1.0);
        FloatingToolBar bar;
        QCOMPARE(bar.objectName(), QStringLiteral("floatingDrawingToolBar"));
        QVERIFY(bar.windowFlags() & Qt::FramelessWindowHint);
        // Qt::Tool is made of several bits, some shared with other window types. Comparing the
        // masked value with the whole constant is needed, since a plain non-zero test would also
        // pass for an ordinary window.
        QCOMPARE(bar.windowFlags() & Qt::Tool, Qt::Tool);
        // Equal minimum and maximum make the width fixed.
        QCOMPARE(bar.minimumWidth(), width);
        QCOMPARE(bar.maximumWidth(), width);
        QCOMPARE(bar.titleBar()->height(), strip);
        QCOMPARE(bar.closeButton()->size(), QSize(close, close));
        QCOMPARE(bar.closeButton()->text(), QStringLiteral("×"));
        // The property is the lowest point at which a press still starts a drag. At scale 1.0 it
        // is 25, five pixels below the strip's 20.
        QCOMPARE(bar.property("dragHitY").toInt(), dragHitY);
        QToolButton *segment = bar.buttonForTool(1);
        QCOMPARE(segment->size(), QSize(button, button));
        QCOMPARE(segment->iconSize(), QSize(icon, icon));
    }

    // Two columns in catalogue order; the clear tool alone in the last row.
    void gridAndTools()
    {
        FloatingToolBar bar;
        QSignalSpy chosen(&bar, &FloatingToolBar::toolSelected);
        const QVector<DrawingToolInfo> tools = drawingToolCatalog();
        QCOMPARE(tools.size(), 11);
        QCOMPARE(tools.last().id, 100);
        // The positions read below exist only after the layout has run, which showing the palette
        // brings about.
        bar.show();
        const int left = bar.buttonForTool(1)->x();
        const int right = bar.buttonForTool(2)->x();
        QVERIFY(right > left);
        // Even indexes belong to the left column and odd ones to the right, and each button sits
        // below the one two places earlier. Index 3, for example, is on the right under index 1;
        // the clear tool at index 10 falls on the left.
        for (int i = 0; i < tools.size(); ++i) {
            QToolButton *b = bar.buttonForTool(tools.at(i).id);
            QCOMPARE(b->toolTip(), tools.at(i).name);
            QCOMPARE(b->x(), i % 2 ? right : left);
            if (i >= 2)
                QVERIFY(b->y() > bar.buttonForTool(tools.at(i - 2).id)->y());
            b->click();
        }
        QCOMPARE(chosen.count(), 11);
        // The tenth click reports id 11, because the ids skip 10. A button must send its catalogue
        // id and not its position.
        QCOMPARE(chosen.at(9).at(0).toInt(), 11);
        QVERIFY(!bar.buttonForTool(10));
    }

    // The strip and the edge below it drag; the grid below does not.
    void dragByTheStrip()
    {
        FloatingToolBar bar;
        bar.move(200, 200);
        bar.show();
        // The position is read back instead of assumed to be 200,200, since a window system may
        // place the palette elsewhere.
        const QPoint start = bar.pos();
        const int hit = bar.property("dragHitY").toInt();
        // One pixel below the limit already counts as grid, so neither the press nor the long move
        // after it may start a drag.
        sendMouse(&bar, QEvent::MouseButtonPress, QPoint(5, hit + 1), Qt::LeftButton);
        sendMouse(&bar, QEvent::MouseMove, QPoint(40, hit + 40), Qt::LeftButton);
        QCOMPARE(bar.pos(), start);
        QVERIFY(!bar.isDragging());
        sendMouse(&bar, QEvent::MouseButtonRelease, QPoint(40, hit + 40), Qt::NoButton);

        // The press goes to the strip, a child widget, while the moves and the release go to the
        // palette itself. The drag must hold together across both.
        sendMouse(bar.titleBar(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        QVERIFY(bar.isDragging());
        const QPoint grabbed = bar.titleBar()->mapToGlobal(QPoint(5, 5));
        // The local point is left empty and only the global one is set, because local coordinates
        // shift along with the palette while it moves. A cursor moved by 30,12 must move the
        // palette by exactly 30,12.
        QMouseEvent move(QEvent::MouseMove, QPoint(), grabbed + QPoint(30, 12), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
        QCOMPARE(bar.pos(), start + QPoint(30, 12));
        sendMouse(&bar, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::NoButton);
        QVERIFY(!bar.isDragging());

        QSignalSpy closed(&bar, &FloatingToolBar::closed);
        bar.close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!bar.isVisible());
    }

    void themedIcons()
    {
        QTemporaryDir dir;
        QImage square(48, 48, QImage::Format_ARGB32);
        square.fill(Qt::red);
        const QString png = dir.filePath(QStringLiteral("tool.png"));
        QVERIFY(square.save(png));
        // The pixel size is the logical size times the ratio: 24 at 2.0 gives 48 and 24 at 1.5
        // gives 36. A size of zero is raised to one pixel, so a pixmap still exists.
        const QIcon sharp = loadThemedIcon(png, Qt::black, QSize(24, 24), 2.0);
        QCOMPARE(sharp.availableSizes(), QList<QSize>{QSize(48, 48)});
        QCOMPARE(loadThemedIcon(png, Qt::black, QSize(24, 24), 1.5).availableSizes(), QList<QSize>{QSize(36, 36)});
        QCOMPARE(loadThemedIcon(png, Qt::black, QSize(0, 0), 1.0).availableSizes(), QList<QSize>{QSize(1, 1)});
        QVERIFY(loadThemedIcon(dir.filePath(QStringLiteral("none.png")), Qt::black, QSize(24, 24)).pixmap(24, 24).isNull());

        // SVGs are drawn in the colour, whatever the case of the suffix.
        QFile svg(dir.filePath(QStringLiteral("tool.SVG")));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                  "<rect width='24' height='24' fill='currentColor'/></svg>");
        // Closing writes the buffered bytes to disk; the loader opens the file by name and would
        // otherwise find it incomplete.
        svg.close();
        // The middle pixel is sampled because it lies clear of the smoothed edges. The drawing
        // asks for currentColor, so the colour found there is the one passed to the loader.
        const QImage drawn = loadThemedIcon(svg.fileName(), QColor(0, 128, 255), QSize(8, 8)).pixmap(8, 8).toImage();
        QCOMPARE(QColor(drawn.pixel(4, 4)), QColor(0, 128, 255));
        // Loads the icon of each catalogue entry, so a wrong path fails here with the path in the
        // message.
        for (const DrawingToolInfo &tool : drawingToolCatalog())
            QVERIFY2(!loadThemedIcon(tool.iconPath, Qt::black, QSize(16, 16)).pixmap(16, 16).isNull(),
                     qPrintable(tool.iconPath));
    }
};

// The moc include that closes the file is needed because the Q_OBJECT classes are defined in this
// .cpp; without it their meta-objects would be missing at link time.
KELVANE_TEST(MarketChartToolBarTest)
KELVANE_TEST(MarketChartKeysTest)
KELVANE_TEST(FloatingToolBarTest)

#include "tst_marketcharttoolbar.moc"
