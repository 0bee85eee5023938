/*
 * Builds the training room's page with RoomFixture and checks its tool row from the outside:
 * order, texts, enabled states, saved settings and the messages shown. What a test puts into
 * chartSettings or the Chan flags before the build decides how the page starts, and cleanup() puts
 * back the menu hooks and the flags, which outlive a test. Menus, dialogs and questions are
 * answered inside the page's own call by runner lambdas and ScriptedPrompts, so an answer has to
 * be in place before the call. Some tests write page fields such as viewMode directly; that
 * updates nothing by itself, so the method that reads the field has to run next.
 */
#include "testmain.h"
#include "blockedsettings.h"

#include "chanapisettingsdialog.h"

#include "chantheorysettings.h"
#include "chartservice.h"
#include "chartview.h"
#include "commondrawtoolconfigdialog.h"
#include "drawobject.h"
#include "floatingtoolbar.h"
#include "globals.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "roomfixture.h"
#include "scriptedprompts.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Names the icon actions in bar order. QAction::toolTip() falls back to the action's text when no
// tip was set, so actions with a text are dropped; otherwise they would slip into the list through
// that fallback.
QStringList toolTipsOf(const QToolBar *bar)
{
    QStringList tips;
    for (const QAction *action : bar->actions()) {
        if (!action->isSeparator() && !action->toolTip().isEmpty() && action->text().isEmpty())
            tips << action->toolTip();
    }
    return tips;
}

// Gives the first exact match, or nullptr when there is none. refusedSaveIsSaidOverThePage()
// relies on the nullptr to know that it must look in the submenu.
QAction *actionByText(const QList<QAction *> &actions, const QString &text)
{
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The training room's row above the charts: periods, toggles, replay
// controls, the refresh minutes, drawing tools and the bars' menu.
class ToolBarTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test and each data row, also when a QVERIFY has left the test
    // early, so the resets belong here and not at the end of a test.
    void cleanup()
    {
        // contextMenu() installs a runner that holds a reference to its local list, so the hook
        // must not outlive the test.
        ChartMenus::setMenuRunner({});
        ChartMenus::setDialogRunner({});
        // chanSwitch() and contextMenu() save changed flags; a later room would start from them.
        saveChanTheoryFlags(ChanTheoryFlags());
    }

    // The tool bar in its order, Tarrow线 and 股道线 before the replay
    // controls, with the stored common tools at the end; absent key gives
    // the default tools and writes them.
    void layoutAndDefaultCommonTools()
    {
        // Has to come before the build, because the page reads the key and fills in the defaults
        // while it is built.
        chartSettings->remove(stoneRoomCommonDrawToolsKey);
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        QCOMPARE(page->periodBar->objectName(), QStringLiteral("stoneRoomPeriodBar"));
        QCOMPARE(page->periodActions.size(), 10);
        QCOMPARE(page->periodActions.at(2)->text(), QStringLiteral("M15"));
        QCOMPARE(page->periodActions.at(2)->toolTip(), QStringLiteral("15分钟周期"));
        // The position in periodActions is the id that highlightPeriodAction() takes; a room that
        // was given no period starts with 5 checked.
        QVERIFY(page->periodActions.at(5)->isChecked());

        QCOMPARE(page->commonDrawTools, (QList<int>{1, 2, 4, 11}));
        // The numbers are read back as strings: the list 1, 2, 4, 11 comes back as "1", "2", "4",
        // "11".
        QCOMPARE(chartSettings->value(stoneRoomCommonDrawToolsKey).toStringList(),
                 (QStringList{"1", "2", "4", "11"}));
        const QStringList tips = toolTipsOf(page->toolBar);
        const QStringList fixed{"自选", "打开绘图工具", "缠论", "Tarrow线", "股道线", "快退", "向前一根", "向后一根",
                                "快进", "跳转到最新", "只显示主窗口", "多周期视图", "股票比对视图", "对齐股票"};
        // The 14 fixed tips have to lead the row; the four default tools follow, so the next line
        // expects 18 in all.
        QCOMPARE(tips.mid(0, fixed.size()), fixed);
        QCOMPARE(tips.size(), fixed.size() + 4);
        QCOMPARE(page->stepBackAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Left")));
        QCOMPARE(page->stepForwardAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Right")));

        // Run again (as on a show or a theme change), the order holds.
        page->refreshToolBarButtons();
        QCOMPARE(toolTipsOf(page->toolBar).mid(0, fixed.size()), fixed);
    }

    // The presence of the key decides, not the length of the list: a stored empty list means no
    // common tools, while an absent key brings the four defaults.
    void presentButEmptyCommonToolsStayEmpty()
    {
        chartSettings->setValue(stoneRoomCommonDrawToolsKey, QStringList());
        RoomFixture room;
        QVERIFY(room.build());
        QVERIFY(room.page->commonDrawTools.isEmpty());
        QVERIFY(room.page->commonDrawToolActions.isEmpty());
        // Building the room must not write the defaults over the stored empty list either.
        QVERIFY(chartSettings->value(stoneRoomCommonDrawToolsKey).toStringList().isEmpty());
        // cleanup() leaves this key alone, and drawToolsOnTheFocusedView() counts on the default
        // tools.
        chartSettings->remove(stoneRoomCommonDrawToolsKey);
    }

    // Typed and confirmed with Enter: 0, a word, empty → 1; too many → 240.
    void stepEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << "0" << "1";
        QTest::newRow("word") << "abc" << "1";
        QTest::newRow("empty") << "" << "1";
        QTest::newRow("too many") << "500" << "240";
        // Blanks around a number are dropped, so " 7 " gives 7 and does not fall back to 1 as a
        // word does.
        QTest::newRow("blanks") << " 7 " << "7";
        QTest::newRow("plain") << "15" << "15";
    }
    void stepEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        RoomFixture room;
        QVERIFY(room.build());
        QLineEdit *edit = room.page->stepEdit;
        QCOMPARE(edit->text(), QStringLiteral("1"));
        edit->setText(typed);
        // setText() only fills the box; the Return key is what makes the page read it, correct it
        // and take it over.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(edit->text(), shown);
        // The text and the value in use have to agree: after typing 500 the box shows 240 and
        // refreshMinutes is 240 too.
        QCOMPARE(room.page->refreshMinutes, shown.toInt());
    }

    // Only 0..9 check a period, and checking one never switches a view.
    void highlightPeriod()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(20));
        HistroyPage *page = room.page;
        // Drops what the build itself logged, so the last check sees just the calls caused by
        // highlighting.
        room.main()->calls.clear();
        // There are ten actions, 0 to 9, so 10 is one past the end and -1 one before the start.
        // Both have to leave the earlier check mark where it was.
        for (int id : {10, -1}) {
            page->highlightPeriodAction(id);
            QVERIFY(page->periodActions.at(5)->isChecked());
        }
        page->highlightPeriodAction(2);
        QVERIFY(page->periodActions.at(2)->isChecked());
        QVERIFY(!page->periodActions.at(5)->isChecked());
        QVERIFY(room.main()->calls.isEmpty());
    }

    // Replay controls: off in multi-period mode unless the main view has the
    // focus and shows days; 对齐股票 only in compare mode.
    void replayControls()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(20));
        HistroyPage *page = room.page;
        // Folds six actions into one number: 1 when all are on, 0 when all are off, -1 when they
        // differ. A mixed state therefore matches neither expected value.
        const auto replayOn = [page] {
            const bool on = page->fastBackAction->isEnabled();
            for (QAction *a : {page->stepBackAction, page->stepForwardAction, page->fastForwardAction,
                               page->latestAction, page->stepLabelAction})
                if (a->isEnabled() != on)
                    return -1;
            return int(on);
        };
        struct Case
        {
            int mode;
            const char *focus;
            int mainPeriod;
            int on;
        };
        // The first three rows are multi-period: the lower view focused is off even though the
        // main view shows days, the main view focused is on with days and off with five-minute
        // bars. The last two use the lower view and five-minute bars again, and stay on because
        // modes 0 and 2 ignore both.
        const Case cases[] = {
            {1, "history_sub", PeriodDay, 0}, {1, "history_main", PeriodDay, 1}, {1, "history_main", PeriodM5, 0},
            {0, "history_sub", PeriodM5, 1},  {2, "history_sub", PeriodM5, 1},
        };
        for (const Case &c : cases) {
            // The mode and the period are set as plain fields, which refreshes nothing; the focus
            // change below is what recomputes the controls, so it has to come last.
            page->viewMode = c.mode;
            room.main()->period = c.mainPeriod;
            page->onFocusedChartChanged(QLatin1String(c.focus));
            QCOMPARE(replayOn(), c.on);
            QCOMPARE(page->stepLabel->isEnabled(), bool(c.on));
            QCOMPARE(page->alignAction->isEnabled(), c.mode == 2);
            // The box for the minutes stays usable in all five cases, also where the replay
            // controls are off.
            QVERIFY(page->stepEdit->isEnabled());
        }
    }

    void modeButtonFollowsTheFlag()
    {
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        QCOMPARE(page->modeButton->text(), QStringLiteral("历史重演"));
        QVERIFY(!page->modeButton->isChecked());
        // Sets the bare flag and not setRealtimeMode(), so updateModeButton() has to take the
        // text, the tip and the check mark from the flag alone.
        page->realtimeMode = true;
        page->updateModeButton();
        QCOMPARE(page->modeButton->text(), QStringLiteral("实时模式"));
        QCOMPARE(page->modeButton->toolTip(), QStringLiteral("当前为实时模式，数据将定时更新！"));
        QVERIFY(page->modeButton->isChecked());
        const int textWidth = QFontMetrics(page->modeButton->font()).horizontalAdvance(QStringLiteral("实时模式"));
        // The width is the text plus 12 pixels, measured in the button's own font, so the check
        // holds for whatever font is in use: a text 52 pixels wide gives 64.
        QCOMPARE(page->modeButton->width(), 12 + textWidth);
    }

    // The clear tool asks first: No keeps the focused view's drawings, Yes
    // wipes them; other ids become the view's drawing tool.
    void drawToolsOnTheFocusedView()
    {
        RoomFixture room;
        QVERIFY(room.build(false));
        HistroyPage *page = room.page;
        ChartView *sub = page->chartViewOf(QStringLiteral("history_sub"));
        const QJsonObject trend{{"type", "trend"}, {"time1", 20240102}, {"price1", 5},
                                {"time2", 20240103}, {"price2", 6}};
        sub->chartWidget()->loadDrawings(QJsonArray{trend});
        // The lower chart shows in the paired modes.
        page->setViewMode(2, false);
        // Emitted by hand in place of a click, so that the page takes the lower view as the
        // focused one before a tool is applied.
        emit sub->focused(QStringLiteral("history_sub"), true);

        ScriptedPrompts prompts;
        // The question is asked inside applyDrawTool(), so the answer has to be queued first.
        prompts.queueConfirm(false);
        page->applyDrawTool(100);
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("清理绘图"));
        QCOMPARE(sub->chartWidget()->drawingsToJson().size(), 1);
        prompts.queueConfirm(true);
        page->applyDrawTool(100);
        QCOMPARE(sub->chartWidget()->drawingsToJson().size(), 0);

        // Index 2 in the default list 1, 2, 4, 11 is tool 4. With other tools stored this line
        // would pick something else.
        page->commonDrawToolActions.at(2)->trigger(); // the rectangle
        QCOMPARE(sub->chartWidget()->currentDrawTool(), int(DrawRect));
    }

    // 绘图 opens the palette; its own close button unchecks 绘图, and leaving
    // the page's context hides it silently.
    void floatingDrawingBar()
    {
        RoomFixture room;
        QVERIFY(room.build(false));
        // isVisible() is false for a child of a hidden window, and the palette's place is worked
        // out from the page's place on the screen, so the window is shown first.
        room.window->show();
        HistroyPage *page = room.page;
        page->drawAction->trigger();
        QVERIFY(page->drawAction->isChecked());
        // A QPointer turns null when its object is deleted, so the later comparison also notices a
        // palette that was thrown away and made anew.
        QPointer<FloatingToolBar> bar = page->drawToolBar;
        QVERIFY(bar && bar->isVisible());
        const QPoint origin = page->mapToGlobal(QPoint(0, 0));
        // Centred across the page and a quarter of the way down: on a page 1000 by 400 at the
        // screen's origin, a bar 200 wide sits at (400, 100).
        QCOMPARE(bar->pos(),
                 QPoint(origin.x() + (page->width() - bar->width()) / 2, origin.y() + page->height() / 4));

        // The check mark has to follow the palette. If it stayed set, the next trigger would
        // uncheck the action where it should open the palette again.
        bar->closeButton()->click();
        QVERIFY(!page->drawAction->isChecked());
        QVERIFY(!bar->isVisible());

        page->drawAction->trigger();
        QCOMPARE(page->drawToolBar, bar); // made once, kept
        QVERIFY(bar->isVisible());
        // Created once the palette is open, so it counts nothing but the hiding. setChecked()
        // normally emits toggled, so a count of 0 means the page holds the signal back while it
        // unchecks.
        QSignalSpy toggled(page->drawAction, &QAction::toggled);
        page->hideDrawToolBarForContextChange();
        QVERIFY(!bar->isVisible());
        QVERIFY(!page->drawAction->isChecked());
        QCOMPARE(toggled.count(), 0);
    }

    void chanSwitch()
    {
        // Saved before the build, since the new page has to come up with the action already
        // disabled.
        ChanTheoryFlags flags = loadChanTheoryFlags();
        flags.enabled = false;
        saveChanTheoryFlags(flags);
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        QVERIFY(!page->chanAction->isEnabled());
        QCOMPARE(page->chanAction->toolTip(), QStringLiteral("缠论已关闭，按 Tab 开启"));
        flags.enabled = true;
        saveChanTheoryFlags(flags);
        // The page learns of the change through the main view's signal. The flags are saved first,
        // so the store and the signal's argument say the same.
        emit room.main()->chanGlobalEnabledChanged(true);
        QVERIFY(page->chanAction->isEnabled());
        QCOMPARE(page->chanAction->toolTip(), QStringLiteral("缠论"));
    }

    // 自选 asks for the panel; the main window's echo emits nothing.
    void favoriteAndDetach()
    {
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        QSignalSpy panel(page, &HistroyPage::requestFavoritePanel);
        page->favoriteAction->trigger();
        QCOMPARE(panel.count(), 1);
        QCOMPARE(panel.first().first().toBool(), true);
        // The way back from the main window: it moves the check mark without asking for the panel
        // again, or the two sides would keep answering each other.
        page->setFavoritePanelChecked(false);
        QVERIFY(!page->favoriteAction->isChecked());
        QCOMPARE(panel.count(), 1);

        QSignalSpy detach(page, &HistroyPage::detachWindowRequested);
        page->detachButton->click();
        QCOMPARE(detach.count(), 1);
        page->setDetachButtonVisible(false);
        // The window was never shown, so isVisible() would be false in any case; isHidden() tells
        // that the button itself was hidden.
        QVERIFY(page->detachButton->isHidden());
    }

    // The bars' menu: a Chan entry toggles that one flag, saved and handed to
    // the pair; the tools dialog's choice replaces the common tools.
    void contextMenu()
    {
        RoomFixture room;
        QVERIFY(room.build(false));
        HistroyPage *page = room.page;
        // Read beforehand because the entry flips the flag; the checks then hold whichever value
        // it starts with.
        const bool bisBefore = loadChanTheoryFlags().showBis;
        QStringList entries;
        // Runs in place of the blocking menu. It notes the texts first and triggers the entry
        // itself, so it can return nullptr, as a menu does when it is dismissed.
        ChartMenus::setMenuRunner([&entries](QMenu *menu, const QPoint &) -> QAction * {
            for (QAction *a : menu->actions())
                entries << a->text();
            QMenu *chan = actionByText(menu->actions(), QStringLiteral("缠论"))->menu();
            for (QAction *a : chan->actions())
                entries << a->text();
            actionByText(chan->actions(), QStringLiteral("笔"))->trigger();
            return nullptr;
        });
        page->showToolBarContextMenu(page->toolBar, QPoint(5, 5));
        // The two entries of the bar's menu come first, then the seven of the Chan submenu; an
        // empty text is how a separator shows up in this list.
        QCOMPARE(entries, (QStringList{"配置常用绘图工具", "缠论", "顶底", "笔", "线段", "笔中枢", "段中枢", "",
                                       "设置"}));
        QCOMPARE(loadChanTheoryFlags().showBis, !bisBefore);
        for (const QString &id : {QStringLiteral("history_main"), QStringLiteral("history_sub")})
            QCOMPARE(page->chartViewOf(id)->chanTheoryFlags().showBis, !bisBefore);
    }

    // A choice of the bars' menu the settings file refuses is said over the
    // page, as a box of the room's window.
    void refusedSaveIsSaidOverThePage_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("said");
        QTest::newRow("Chan switch") << "笔" << "缠论开关未能保存：";
        QTest::newRow("common tools") << "配置常用绘图工具" << "常用绘图工具未能保存：";
        QTest::newRow("Chan style") << "设置" << "缠论样式未能保存：";
    }
    void refusedSaveIsSaidOverThePage()
    {
        QFETCH(QString, entry);
        QFETCH(QString, said);
        // Declared first, so it is destroyed last: locals go in reverse order, and the prompts and
        // the room are gone by then.
        TestSupport::BlockedSettings settings;
        RoomFixture room;
        QVERIFY(room.build());
        HistroyPage *page = room.page;
        ScriptedPrompts shown;
        // Answers whichever dialog the chosen entry opens. Both known dialogs get a change before
        // they are accepted, so there is something to save; another kind of dialog is rejected.
        ChartMenus::setDialogRunner([](QDialog *d) {
            if (auto *chan = qobject_cast<ChanApiSettingsDialog *>(d)) {
                ChanTheoryStyle s = chan->style();
                s.biWidth = 7;
                chan->setStyle(s);
                return int(QDialog::Accepted);
            }
            if (auto *tools = qobject_cast<CommonDrawToolConfigDialog *>(d)) {
                // The button moves out what is selected, so the selection has to come before the
                // click.
                tools->addedList()->item(0)->setSelected(true);
                for (QPushButton *b : tools->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("< 移出"))
                        b->click();
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        ChartMenus::setMenuRunner([entry](QMenu *menu, const QPoint &) -> QAction * {
            // The tools entry is in the bar's own menu, the other two under 缠论, so the submenu is
            // searched when the first search finds nothing.
            QAction *action = actionByText(menu->actions(), entry);
            if (!action)
                action = actionByText(actionByText(menu->actions(), QStringLiteral("缠论"))->menu()->actions(), entry);
            action->trigger();
            return nullptr;
        });
        // Blocked after the build, because building the room may itself write, for example the
        // default tools, and the warning has to come from the menu choice.
        QVERIFY(settings.block());
        page->showToolBarContextMenu(page->toolBar, QPoint(5, 5));

        const auto messages = shown.calls(ScriptedPrompts::MessageCall);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().messageKind, Prompts::Warning);
        QVERIFY2(messages.first().text.startsWith(said), qPrintable(messages.first().text));
        // The warning has to belong to the page, so that it opens over the room and not over some
        // other window.
        QCOMPARE(shown.calls(ScriptedPrompts::MessageCall).first().parent.data(), static_cast<QWidget *>(page));
    }

    // The row in each skin with checked and disabled controls, for a person
    // to look at (run under Xvfb with KELVANE_SCREENSHOT_DIR set).
    void screenshots()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        const char *const names[] = {"light", "dark", "gray"};
        for (int skin = 0; skin < 3; ++skin) {
            // The skin is chosen before the room is built, so the row is made with its colours
            // from the start.
            QVERIFY(RoomFixture::useSkin(skin));
            RoomFixture room;
            QVERIFY(room.buildWithDays(20));
            HistroyPage *page = room.page;
            room.window->resize(1400, 300);
            room.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
            page->favoriteAction->setChecked(true);
            page->labaAction->setChecked(true);
            page->viewMode = 1; // multi-period, the sub view focused: replay off
            page->multiModeAction->setChecked(true);
            page->onFocusedChartChanged(QStringLiteral("history_sub"));
            QTest::qWait(100);
            QVERIFY(page->banner->grab().save(
                QDir(shots).filePath(QStringLiteral("65-toolbar-%1.png").arg(QLatin1String(names[skin])))));
        }
        RoomFixture::useSkin(-1);
    }
};

// Q_OBJECT in a .cpp file needs moc's output included in that same file, after the class, as the
// next line does.
KELVANE_TEST(ToolBarTest)
#include "tst_toolbar.moc"
