/*
 * Checks how the training room's two charts share a page: entering, leaving and refusing a view
 * mode, which stock and period each view then shows, and how the header, the skins and the
 * splitter follow. The StoneRoom keys in chartSettings carry state from one room to the next, so
 * init() clears them and the restore tests write them before building. With a plain build or
 * buildWithDays() the tests use recording views, whose fields they set directly and whose calls
 * they read as text; tests that need real chart widgets build with false. The global
 * chartCmdWindowId tells which view the page takes as focused.
 */
#include "testmain.h"

#include "chartservice.h"
#include "chartview.h"
#include "globals.h"
#include "histroypage.h"
#include "kchartwidget.h"
#include "pairview.h"
#include "roomfixture.h"
#include "scriptedprompts.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QToolTip>

namespace {

// QSettings::remove() also drops whatever lies under a key, so removing ChartState clears the
// code, period and bar count of both views at once.
void clearRoomKeys()
{
    chartSettings->remove(QStringLiteral("StoneRoom/ViewMode"));
    chartSettings->remove(QStringLiteral("StoneRoom/FocusedViewId"));
    chartSettings->remove(QStringLiteral("StoneRoom/ChartState"));
    chartSettings->remove(QStringLiteral("StoneRoom/HistoryChartSplitSizes"));
}

// Reads a stored value as text, also when it was saved as a number: 150 comes back as "150". An
// absent key gives an empty string.
QString chartState(const QString &viewId, const QString &key)
{
    return chartSettings->value(QStringLiteral("StoneRoom/ChartState/%1/%2").arg(viewId, key)).toString();
}

} // namespace

// The room's view modes, the compare reference line and alignment, the
// stock header, the skins and what the room keeps between runs.
class ViewModeTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedPrompts> prompts;

private slots:
    // Runs before each test and each data row. The keys are cleared first so that a room built
    // next is a true first run, and new prompts start with no recorded calls and no queued
    // answers.
    void init()
    {
        clearRoomKeys();
        prompts = std::make_unique<ScriptedPrompts>();
    }
    void cleanup()
    {
        prompts.reset();
        // The colour table is global and the skin tests change it, so each test hands on skin 1.
        applySkinColors(1);
        // The tool tip's text is shared by the whole program, and alignment() reads it.
        QToolTip::hideText();
    }

    void storedModeOutOfRangeStartsSingle()
    {
        // The modes are 0 single, 1 multi-period and 2 compare. A stored 7 is none of them and has
        // to read as 0, with the button and the hidden lower chart agreeing.
        chartSettings->setValue(QStringLiteral("StoneRoom/ViewMode"), 7);
        RoomFixture room;
        QVERIFY(room.build());
        QCOMPARE(room.page->viewMode, 0);
        QVERIFY(room.page->singleModeAction->isChecked());
        QVERIFY(room.page->subContainer->isHidden());
    }

    // Compare mode and realtime mode exclude each other.
    void compareAgainstRealtime()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(20));
        HistroyPage *page = room.page;
        // Only the flag is set, so the page gets no chance to disable the action beforehand and
        // has to refuse at the trigger itself.
        page->realtimeMode = true;
        page->compareModeAction->trigger();
        QCOMPARE(page->viewMode, 0);
        // The trigger had already moved the check mark to compare, so refusing also means putting
        // it back on the mode still in force.
        QVERIFY(page->singleModeAction->isChecked());
        QCOMPARE(prompts->calls(ScriptedPrompts::MessageCall).size(), 1);
        QCOMPARE(prompts->calls().last().text, QStringLiteral("比对模式暂不支持实时模式。"));
        QVERIFY(!page->compareModeAction->isEnabled());

        page->realtimeMode = false;
        // The flag was cleared by hand, so this call is what enables the action again. trigger()
        // does nothing on a disabled action, and without it the next step would stay in mode 0.
        page->checkCompareRealtimeConflict();
        page->compareModeAction->trigger();
        QCOMPARE(page->viewMode, 2);
        QCOMPARE(chartSettings->value(QStringLiteral("StoneRoom/ViewMode")).toInt(), 2);
        // The other direction, through the real setter: compare mode gives way. The stored mode
        // has to change as well, or the next start would come back in compare.
        page->setRealtimeMode(true);
        QCOMPARE(page->viewMode, 0);
        QCOMPARE(chartSettings->value(QStringLiteral("StoneRoom/ViewMode")).toInt(), 0);
        QCOMPARE(prompts->calls().last().text, QStringLiteral("比对模式暂不支持实时模式，已切回单窗口模式。"));
    }

    // Entering compare fills an empty sub view with main's stock at main's
    // period; a stock already there stays and only the period follows.
    // Multi-period with an invalid sub period shows five-minute bars.
    void enteringPairedModes()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(20));
        HistroyPage *page = room.page;
        room.main()->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // The field is set directly. The lower view still has no stock here, which is the case in
        // which entering compare copies the main view's.
        room.main()->period = PeriodWeek;
        page->setViewMode(2, true);
        QCOMPARE(room.sub()->code(), QStringLiteral("600000"));
        QCOMPARE(room.sub()->periodId(), int(PeriodWeek));
        QVERIFY(!page->subContainer->isHidden());
        QVERIFY(page->alignAction->isEnabled());

        page->setViewMode(0, true);
        // Going back to single hands the focus to the upper chart, and the hidden lower chart
        // takes no room in the splitter.
        QCOMPARE(chartCmdWindowId, QStringLiteral("history_main"));
        QCOMPARE(page->chartSplitter->sizes().value(1), 0);
        // Now the lower view has a stock of its own, so re-entering compare may change its period
        // from week to month but not its code.
        room.sub()->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        room.main()->period = PeriodMonth;
        page->setViewMode(2, true);
        QCOMPARE(room.sub()->code(), QStringLiteral("000001"));
        QCOMPARE(room.sub()->periodId(), int(PeriodMonth));

        page->setViewMode(0, true);
        // 42 is no period of the room, so multi-period falls back to five minutes. It also
        // replaces 000001 by the main view's stock, as both views show one stock in this mode.
        room.sub()->period = 42;
        page->setViewMode(1, true);
        QCOMPARE(room.sub()->code(), QStringLiteral("600000"));
        QCOMPARE(room.sub()->periodId(), int(PeriodM5));
    }

    // The line starts at the right edge once compare mode has sized hosts,
    // and a ratio outside 0..1 is drawn at the nearest edge.
    void referenceLine()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(20));
        // The overlays take their size from the hosts, so the window has to be on the screen
        // before compare mode can place the line.
        room.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        HistroyPage *page = room.page;
        page->setViewMode(2, false);
        const auto overlay = [page](const char *name) { return page->findChild<QWidget *>(QLatin1String(name)); };
        // The overlays may appear only after the event loop has run, so they are polled for and
        // not expected at once.
        QTRY_VERIFY(overlay("compareRefOverlayMain") && overlay("compareRefOverlaySub"));
        QWidget *main = overlay("compareRefOverlayMain");
        QWidget *sub = overlay("compareRefOverlaySub");
        QVERIFY(main->isVisible());
        // The overlay covers its whole host; if it were smaller, a ratio of 1 would not reach the
        // host's right edge.
        QCOMPARE(main->geometry(), page->mainHost->rect());
        QCOMPARE(page->compareRatio, 1.0);
        // Finds the line by painting the overlay onto a clear image and taking the first column
        // with a visible pixel in its top eight rows, or -1 when nothing was painted. The overlay
        // has to be at least eight pixels high for this.
        const auto lineColumn = [](QWidget *overlay) {
            QImage image(overlay->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            overlay->render(&image);
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 0; y < 8; ++y) {
                    if (qAlpha(image.pixel(x, y)) > 0)
                        return x;
                }
            }
            return -1;
        };
        page->setCompareRatio(-0.2);
        QCOMPARE(lineColumn(sub), 0);
        page->setCompareRatio(1.3);
        // The ratio is limited when it is stored, not just when it is drawn: 1.3 is kept as 1.0.
        QCOMPARE(page->compareRatio, 1.0);
        const int last = sub->width() - 1;
        // One pixel of slack for the way the line is painted: in an overlay 800 wide, column 798
        // or 799 will do.
        QVERIFY(lineColumn(sub) >= last - 1);

        page->setViewMode(0, false);
        QVERIFY(!main->isVisible());
    }

    void alignment()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(30));
        HistroyPage *page = room.page;
        page->setViewMode(2, false);
        room.main()->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        room.sub()->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        // The two values that alignment copies: how many bars are visible and which day is at the
        // right edge. Five built days end on 8 January, so thirty reach past the 31st and the
        // lower view has to move.
        room.main()->visible = 12;
        room.main()->jumpToDate(QStringLiteral("2024-01-31"));
        // Kept aside so that the same days can be put back after the case without bars.
        const QStringList subDays = room.sub()->days;
        room.sub()->setDays({});
        page->alignCompareViews();
        QCOMPARE(QToolTip::text(), QStringLiteral("另一窗口尚未加载K线数据"));

        room.sub()->setDays(subDays);
        page->alignCompareViews();
        // The 12 is the main view's visible count and the date its right edge. The tool tip's text
        // is shared, so each case has to replace the text of the one before.
        QCOMPARE(QToolTip::text(), QStringLiteral("已对齐：12 根K线，右侧日期 2024-01-31"));
        // Moving the lower chart is not enough: the page must also note the day as that view's
        // anchor and count the view as loaded.
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_sub")), QStringLiteral("2024-01-31"));
        QVERIFY(page->loadedViews.contains(QStringLiteral("history_sub")));

        // Zero bars gives nothing to align to, and it has a message of its own, distinct from the
        // one for missing bars.
        room.main()->visible = 0;
        page->alignCompareViews();
        QCOMPARE(QToolTip::text(), QStringLiteral("当前窗口无有效K线数量"));
    }

    // A tactic result in compare mode goes into the main view only when the
    // sub view already shows a stock; in multi-period into both.
    void tacticResultIntoThePair()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(20));
        HistroyPage *page = room.page;
        page->setViewMode(2, false);
        // A stock in the lower view is what keeps the result out of it in compare mode.
        room.sub()->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        page->loadTacticResultIntoCharts(QStringLiteral("600000"), QStringLiteral("浦发银行"),
                                         QStringLiteral("2024-01-10"));
        QCOMPARE(room.main()->code(), QStringLiteral("600000"));
        // Twenty days were built, but the view has to end on the day of the result, with the same
        // day as its anchor.
        QCOMPARE(room.main()->lastBarDate(), QStringLiteral("2024-01-10"));
        QCOMPARE(page->anchorDates.value(QStringLiteral("history_main")), QStringLiteral("2024-01-10"));
        QCOMPARE(room.sub()->code(), QStringLiteral("000001"));

        page->setViewMode(1, false);
        // The lower view has the focus here, to show that the result still goes into both views
        // and not just into the focused one.
        page->onFocusedChartChanged(QStringLiteral("history_sub"));
        page->loadTacticResultIntoCharts(QStringLiteral("600036"), QStringLiteral("招商银行"),
                                         QStringLiteral("2024-01-12"));
        for (RecordingPairView *view : {room.main(), room.sub()}) {
            QCOMPARE(view->code(), QStringLiteral("600036"));
            QCOMPARE(view->lastBarDate(), QStringLiteral("2024-01-12"));
        }
    }

    // 只显主窗 hides the lower chart: what acts on "the focused view" acts on
    // the upper one, whichever of the two was clicked last in a paired mode.
    void singleModeActsOnTheShownChart_data()
    {
        // The second row is the control: it takes the same steps with the upper chart clicked, so
        // a failure in the first row alone points at the hidden chart's focus.
        QTest::addColumn<QString>("clicked");
        QTest::newRow("the lower chart clicked in compare mode") << "history_sub";
        QTest::newRow("control: the upper chart clicked last") << "history_main";
    }
    void singleModeActsOnTheShownChart()
    {
        QFETCH(QString, clicked);
        RoomFixture room;
        QVERIFY(room.build(false));
        room.window->show();
        // A click moves the keyboard focus properly only in an active window, so the test
        // activates the window and waits for it.
        QApplication::setActiveWindow(room.window.get());
        QVERIFY(QTest::qWaitForWindowActive(room.window.get()));
        HistroyPage *page = room.page;
        PairView *main = page->mainView();
        PairView *sub = page->subView();
        QVERIFY(main && sub);
        main->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // Compare mode is entered before the lower view gets its stock, as entering fills an empty
        // lower view with the main view's.
        page->setViewMode(2, true);
        sub->setSymbol(QStringLiteral("000001"), QStringLiteral("平安银行"));
        // A click on a chart gives it the focus, which the room's chart
        // service records.
        ChartView *chart = page->pairView(clicked)->chartView();
        // The click has to land on the candle widget itself, so it is looked up inside the view;
        // without a chart this yields null and the check below stops the test.
        auto *candles = chart ? chart->findChild<KChartWidget *>() : nullptr;
        QVERIFY(candles);
        QTest::mouseClick(candles, Qt::LeftButton, Qt::NoModifier, candles->rect().center());
        // The focus arrives through the event loop. It must be recorded before the mode changes,
        // or the row with the lower chart would test nothing.
        QTRY_COMPARE(page->chartService->focusedView(), chart);

        page->singleModeAction->trigger();
        QCOMPARE(page->viewMode, 0);
        // In the first row the lower chart was clicked last, yet the page's current stock has to
        // be the one still on show.
        QCOMPARE(page->currentCode(), QStringLiteral("600000"));
        // 清理绘图 wipes the drawings shown, never the hidden chart's.
        const QJsonObject trend{{"type", "trend"}, {"time1", 20240102}, {"price1", 5},
                                {"time2", 20240103}, {"price2", 6}};
        // Both charts get the same single drawing, so the counts afterwards tell which of them was
        // wiped.
        for (PairView *view : {main, sub})
            view->chartView()->chartWidget()->loadDrawings(QJsonArray{trend});
        // Queued beforehand, since the clear tool asks its question inside applyDrawTool().
        prompts->queueConfirm(true);
        page->applyDrawTool(100);
        QCOMPARE(main->chartView()->chartWidget()->drawingsToJson().size(), 0);
        QCOMPARE(sub->chartView()->chartWidget()->drawingsToJson().size(), 1);
        // A stock from the key wizard goes to the chart shown.
        page->onKeyWizardSearch(QStringLiteral("个股"), QStringLiteral("000002"), QStringLiteral("万科A"), QString());
        // The new stock has to go into the upper chart, while the hidden one keeps 000001 for the
        // next time compare mode is entered.
        QCOMPARE(main->code(), QStringLiteral("000002"));
        QCOMPARE(sub->code(), QStringLiteral("000001"));
    }

    // Compare mode with the reference line in each skin, for a person to
    // look at (run under Xvfb with KELVANE_SCREENSHOT_DIR set).
    void screenshots()
    {
        const QString shots = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KELVANE_SCREENSHOT_DIR is not set");
        const char *const names[] = {"light", "dark", "gray"};
        for (int skin = 0; skin < 3; ++skin) {
            // The skin comes before the room, and a new room is built for each one, so no picture
            // carries over state from the skin before.
            QVERIFY(RoomFixture::useSkin(skin));
            RoomFixture room;
            QVERIFY(room.build(false));
            HistroyPage *page = room.page;
            room.window->resize(1500, 850);
            room.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
            page->applyStoneRoomTheme();
            page->setViewMode(2, false);
            page->updateStockHeader(QStringLiteral("600000"), QStringLiteral("浦发银行"), 10.52, 0.12, 1.15);
            QTest::qWait(100);
            // Set after the first wait, when the hosts have their size. 0.62 puts the line inside
            // the charts, where it can be seen, and not at an edge.
            page->setCompareRatio(0.62);
            QTest::qWait(100);
            QVERIFY(page->grab().save(
                QDir(shots).filePath(QStringLiteral("72-compare-%1.png").arg(QLatin1String(names[skin])))));
        }
        RoomFixture::useSkin(-1);
    }

    void header_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("changeText");
        QTest::addColumn<QString>("percentText");
        QTest::addColumn<QString>("color");
        // A change this small counts as none: it gets the neutral colour and no plus sign, though
        // it is above zero.
        QTest::newRow("almost zero") << 0.00000005 << 0.0 << "0.00" << "(0.00%)" << "neutral";
        QTest::newRow("down") << -0.5 << -2.5 << "-0.50" << "(-2.50%)" << "fall";
        QTest::newRow("up") << 0.5 << 2.5 << "+0.50" << "(+2.50%)" << "#f23645";
    }
    void header()
    {
        QFETCH(double, change);
        QFETCH(double, percent);
        QFETCH(QString, changeText);
        QFETCH(QString, percentText);
        QFETCH(QString, color);
        RoomFixture room;
        QVERIFY(room.buildWithDays(5));
        HistroyPage *page = room.page;
        page->updateStockHeader(QStringLiteral("600000"), QStringLiteral("浦发银行"), 10.5, change, percent);
        QCOMPARE(page->headerLabels[2]->text(), QStringLiteral("10.50"));
        QCOMPARE(page->headerLabels[3]->text(), changeText);
        QCOMPARE(page->headerLabels[4]->text(), percentText);
        // The words stand for colours of the skin in force, looked up after the room is built. The
        // value of the "up" row is a colour already and passes unchanged.
        if (color == QLatin1String("neutral"))
            color = skinColorTable.neutralTextColor.name();
        else if (color == QLatin1String("fall"))
            color = skinColorTable.fallColor.name();
        // Only the start of the style is compared, so other properties may follow the colour.
        QVERIFY(page->headerLabels[3]->styleSheet().startsWith(QStringLiteral("color: %1;").arg(color)));
        // The date is that of the main view's last bar. The five days are 2, 3, 4, 5 and 8
        // January, as the weekend of the 6th is left out.
        QCOMPARE(page->headerLabels[5]->text(), QStringLiteral("2024年01月08日"));
    }

    void headerDateFormsAndGate()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(5));
        HistroyPage *page = room.page;
        QLabel *date = page->headerLabels[5];
        // Two spellings of the same day have to give the same text, and a text that is no date is
        // shown as it is, not dropped.
        for (const auto &form : {qMakePair(QStringLiteral("20240105"), QStringLiteral("2024年01月05日")),
                                 qMakePair(QStringLiteral("2024-01-05"), QStringLiteral("2024年01月05日")),
                                 qMakePair(QStringLiteral("someday"), QStringLiteral("someday"))}) {
            // The header takes its date from the main view's last bar and not from an argument, so
            // each form is given to the view as its one day.
            room.main()->setDays({form.first});
            page->updateStockHeader(QStringLiteral("600000"), QString(), 1, 0, 0);
            QCOMPARE(date->text(), form.second);
        }

        page->realtimeMode = true;
        // From here the header waits for 000001. In realtime mode a quote for another stock must
        // not replace what is shown.
        page->rememberHeaderCode(QStringLiteral("SZ000001"), QStringLiteral("平安银行"));
        page->updateStockHeader(QStringLiteral("600000"), QStringLiteral("浦发银行"), 11, 1, 1);
        // The quote of 11 for 600000 was turned away, so the labels still hold the code and the
        // price of 1 from the loop above.
        QCOMPARE(page->headerLabels[0]->text(), QStringLiteral("600000"));
        QCOMPARE(page->headerLabels[2]->text(), QStringLiteral("1.00"));
        applySkinColors(0);
        page->applyStoneRoomTheme(); // still waiting: the texts stay
        QCOMPARE(page->headerLabels[2]->text(), QStringLiteral("1.00"));
        // The awaited code was given as SZ000001 and the quote comes as 000001; the two have to
        // match without the market prefix, and then the header takes the new values.
        page->updateStockHeader(QStringLiteral("000001"), QStringLiteral("平安银行"), 12, 0, 0);
        QCOMPARE(page->headerLabels[0]->text(), QStringLiteral("000001"));

        // An empty code clears all the labels, also in realtime mode. The price label keeps its
        // heavy font, so the next quote looks as before.
        page->updateStockHeader(QString(), QString(), 0, 0, 0);
        for (QLabel *label : page->headerLabels)
            QVERIFY(label->text().isEmpty());
        QVERIFY(page->headerLabels[2]->styleSheet().contains(QStringLiteral("font-weight: 900;")));
    }

    void skins()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(5));
        HistroyPage *page = room.page;
        // This changes just the global colour table; applyStoneRoomTheme() is what brings the
        // colours to the page and its views.
        applySkinColors(0);
        page->applyStoneRoomTheme();
        const QString sheet = page->styleSheet();
        QVERIFY(sheet.contains(QStringLiteral("border:1px solid #d0d0d0;border-radius:6px;background:#ffffff;")));
        QVERIFY(sheet.contains(QStringLiteral("QLineEdit#stoneRoomInput:focus{border:1px solid #b00000;}")));
        // The number given to the views is not the skin's own: skin 0 arrives as theme 1, and skin
        // 2 below as theme 2. The last call is taken because the build may have set a theme too.
        QCOMPARE(room.main()->calls.filter(QStringLiteral("setTheme")).last(), QStringLiteral("setTheme 1"));

        applySkinColors(2);
        page->applyStoneRoomTheme();
        for (RecordingPairView *view : {room.main(), room.sub()})
            QCOMPARE(view->calls.filter(QStringLiteral("setTheme")).last(), QStringLiteral("setTheme 2"));
        // A checked action's icon is white in every skin.
        const QImage on = page->singleModeAction->icon()
                              .pixmap(16, QIcon::Normal, QIcon::On)
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
        // Counts the icon's pixels. Faint ones, with an alpha of 100 or less, are skipped as
        // smoothed edges, and a pixel is white when all three channels reach 250. Asking for at
        // least one white pixel keeps an empty icon from passing.
        int white = 0;
        int other = 0;
        for (int y = 0; y < on.height(); ++y) {
            for (int x = 0; x < on.width(); ++x) {
                const QRgb p = on.pixel(x, y);
                if (qAlpha(p) > 100)
                    ++(qRed(p) >= 250 && qGreen(p) >= 250 && qBlue(p) >= 250 ? white : other);
            }
        }
        QVERIFY(white > 0);
        QCOMPARE(other, 0);
    }

    // --- Saved state -------------------------------------------------------------------------

    void firstRunDefaults()
    {
        // init() has cleared the keys, so these are the values of a room that has never been used:
        // single mode, no stock, day bars, 420 of them visible.
        RoomFixture room;
        QVERIFY(room.build());
        QCOMPARE(room.page->viewMode, 0);
        QVERIFY(room.main()->code().isEmpty());
        QCOMPARE(room.main()->periodId(), int(PeriodDay));
        QVERIFY(room.main()->calls.contains(QStringLiteral("setInitialVisibleCount 420")));
    }

    void storedVisibleCount_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("restored");
        QTest::newRow("zero") << 0 << 420;
        QTest::newRow("negative") << -3 << 420;
        // A count out of range is not cut to the nearest limit: 1000 falls back to 420, just as 0
        // and -3 do.
        QTest::newRow("too many") << 1000 << 420;
        QTest::newRow("kept") << 300 << 300;
    }
    void storedVisibleCount()
    {
        QFETCH(int, stored);
        QFETCH(int, restored);
        // Written before the build, because the page hands the count to the view while it is being
        // built.
        chartSettings->setValue(QStringLiteral("StoneRoom/ChartState/history_main/visibleCount"), stored);
        RoomFixture room;
        QVERIFY(room.build());
        QVERIFY(room.main()->calls.contains(QStringLiteral("setInitialVisibleCount %1").arg(restored)));
    }

    // Multi-period with only the sub stock stored shows it in both views, the
    // sub view on five minutes when its period was not stored.
    void restoredPair()
    {
        // Nothing is stored for the main view, and the lower one has no period. The page has to
        // take the stock from the lower view for both and fill in five minutes.
        chartSettings->setValue(QStringLiteral("StoneRoom/ViewMode"), 1);
        chartSettings->setValue(QStringLiteral("StoneRoom/FocusedViewId"), QStringLiteral("history_sub"));
        chartSettings->setValue(QStringLiteral("StoneRoom/ChartState/history_sub/code"), QStringLiteral("600000"));
        chartSettings->setValue(QStringLiteral("StoneRoom/ChartState/history_sub/name"), QStringLiteral("浦发银行"));
        RoomFixture room;
        QVERIFY(room.build());
        QCOMPARE(room.main()->code(), QStringLiteral("600000"));
        QCOMPARE(room.sub()->code(), QStringLiteral("600000"));
        QCOMPARE(room.sub()->periodId(), int(PeriodM5));
        QCOMPARE(chartCmdWindowId, QStringLiteral("history_sub"));
        QCOMPARE(room.page->viewMode, 1);
    }

    // A focus or a period stored out of the room's range (the file edited by
    // hand) reads as the default: the steps and the tactic pools still reach
    // a view, and no view is put on a period it has not got.
    void storedFocusAndPeriodOutOfRange_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("focusRead");
        QTest::addColumn<int>("periodRead");
        // The control uses a focus and a period that differ from the defaults, so it shows that
        // valid values are kept and not simply replaced by history_main and 5.
        QTest::newRow("kept (control)") << "history_sub" << 7 << "history_sub" << 7;
        QTest::newRow("unknown view") << "history_other" << 5 << "history_main" << 5;
        QTest::newRow("empty view") << "" << 5 << "history_main" << 5;
        QTest::newRow("period past the year") << "history_main" << 42 << "history_main" << 5;
        QTest::newRow("negative period") << "history_main" << -1 << "history_main" << 5;
    }
    void storedFocusAndPeriodOutOfRange()
    {
        QFETCH(QString, focus);
        QFETCH(int, period);
        QFETCH(QString, focusRead);
        QFETCH(int, periodRead);
        chartSettings->setValue(QStringLiteral("StoneRoom/ViewMode"), 2);
        chartSettings->setValue(QStringLiteral("StoneRoom/FocusedViewId"), focus);
        // Both views are given the same period, so the checks below cover the view without the
        // focus as well.
        for (const char *view : {"history_main", "history_sub"}) {
            const QString prefix = QStringLiteral("StoneRoom/ChartState/%1/").arg(QLatin1String(view));
            chartSettings->setValue(prefix + "code", QStringLiteral("600000"));
            chartSettings->setValue(prefix + "periodId", period);
        }
        RoomFixture room;
        QVERIFY(room.build());
        QCOMPARE(chartCmdWindowId, focusRead);
        QCOMPARE(room.main()->periodId(), periodRead);
        QCOMPARE(room.sub()->periodId(), periodRead);

        // The view is looked up by the id that should have been read.
        RecordingPairView *focused = room.views.value(focusRead);
        // The bars are handed over after the build, and the log is cleared after that, so what
        // remains comes from the step alone.
        focused->setDays(RoomFixture::tradingDays(QDate(2024, 1, 2), 20));
        focused->calls.clear();
        room.page->stepReplay(-1);
        // Exactly one step back has to arrive; an unknown focus left as it was would leave the
        // step with no view to go to.
        QCOMPARE(focused->callsOf(QStringLiteral("stepBars")), QStringList{"stepBars -1"});
    }

    // A splitter keeps its height and shares it in the ratio of the sizes
    // given: the stored 1:1 of the common key, or 60/40 for a bad list.
    void splitSizes()
    {
        RoomFixture room;
        QVERIFY(room.build());
        room.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(room.window.get()));
        HistroyPage *page = room.page;
        const QString common = QStringLiteral("StoneRoom/HistoryChartSplitSizes/common");
        chartSettings->setValue(common, QVariantList{300, 300});
        // A splitter gives a hidden child no height, so the lower chart has to be shown before a
        // ratio means anything.
        page->subContainer->show();
        // Upper height divided by lower height: 360 over 240 gives 1.5. The lower limit of 1
        // avoids dividing by zero when the lower chart has no height.
        const auto ratio = [page] {
            const QList<int> sizes = page->chartSplitter->sizes();
            return double(sizes.value(0)) / std::max(1, sizes.value(1));
        };
        page->restoreChartSplitSizes(1);
        // The stored 300 and 300 count as a ratio and not as pixels. The tolerance leaves room for
        // rounding to whole pixels.
        QVERIFY(qAbs(ratio() - 1.0) < 0.02);
        // A list with one entry and a list with an empty part are both refused. The common key
        // still holds 1:1, so a result of 1.5 also shows that a bad list of the mode's own leads
        // to 60/40 and not to the common key.
        for (const QVariant &bad : {QVariant(QVariantList{500}), QVariant(QVariantList{0, 400})}) {
            chartSettings->setValue(QStringLiteral("StoneRoom/HistoryChartSplitSizes/mode1"), bad);
            // Set to equal parts first, so a restore that did nothing would leave 1.0 and fail the
            // check.
            page->chartSplitter->setSizes({1, 1});
            page->restoreChartSplitSizes(1);
            QVERIFY(qAbs(ratio() - 1.5) < 0.02);
        }

        chartSettings->remove(QStringLiteral("StoneRoom/HistoryChartSplitSizes"));
        page->setViewMode(0, false);
        // In single mode there is no split worth keeping, so neither a moved handle nor a direct
        // save for mode 1 may write the sizes.
        emit page->chartSplitter->splitterMoved(10, 1);
        page->saveChartSplitSizes(1);
        QVERIFY(!chartSettings->contains(common));
        page->setViewMode(1, false);
        // Saving counts once the mode's own sizes have been put back, which happens in the event
        // loop; the wait lets that run before the save.
        QTest::qWait(10); // the deferred restore
        page->saveChartSplitSizes(1);
        QVERIFY(chartSettings->contains(common));
    }

    // A room closed and built again (the program restarted) comes back in
    // the mode, focus, stocks and periods it was left in, an index as an
    // index.
    void restartBringsTheRoomBackAsLeft_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("single") << 0;
        QTest::newRow("multi-period") << 1;
        QTest::newRow("compare") << 2;
    }
    void restartBringsTheRoomBackAsLeft()
    {
        QFETCH(int, mode);
        RoomFixture first;
        QVERIFY(first.buildWithDays(5));
        // The mode comes first, because entering a paired mode changes the lower view's stock or
        // period, and the values set afterwards are the ones to be kept.
        first.page->setViewMode(mode, true);
        first.main()->setSymbol(QStringLiteral("000001"), QStringLiteral("上证指数"));
        first.main()->setPeriod(PeriodWeek);
        // Compare mode keeps a stock of its own below: the same digits.
        first.sub()->setSymbol(QStringLiteral("000001"),
                               mode == 2 ? QStringLiteral("平安银行") : QStringLiteral("上证指数"));
        // Multi-period gets a period for the lower view that differs from the main view's, so a
        // restore that copied one to the other would be noticed.
        first.sub()->setPeriod(mode == 1 ? int(PeriodM30) : int(PeriodWeek));
        if (mode != 0)
            first.page->onFocusedChartChanged(QStringLiteral("history_sub"));
        // The test calls no save of its own: once the window is gone, the settings have to hold
        // everything the second room needs.
        first.window.reset(); // the room goes with the program

        RoomFixture second;
        QVERIFY(second.build());
        HistroyPage *page = second.page;
        QCOMPARE(page->viewMode, mode);
        // The actions in the group are in the order of the modes, so the mode number is also the
        // index of the action that has to be checked.
        QCOMPARE(page->viewModeGroup->checkedAction(), page->viewModeGroup->actions().at(mode));
        QCOMPARE(chartCmdWindowId, mode == 0 ? QStringLiteral("history_main") : QStringLiteral("history_sub"));
        QCOMPARE(second.main()->code(), QStringLiteral("000001"));
        // The code 000001 names both an index and a stock, so the code alone cannot bring the view
        // back; what kind it was has to be restored with it.
        QVERIFY(second.main()->isIndexView());
        QCOMPARE(second.main()->periodId(), int(PeriodWeek));
        // In single mode the lower chart is hidden, and this test asks nothing of it.
        if (mode == 0)
            return;
        QCOMPARE(second.sub()->code(), QStringLiteral("000001"));
        // In multi-period the lower view shows the same index as the upper one; in compare it held
        // the stock with those digits and has to come back as a stock.
        QCOMPARE(second.sub()->isIndexView(), mode == 1);
        QCOMPARE(second.sub()->periodId(), mode == 1 ? int(PeriodM30) : int(PeriodWeek));
    }

    // Quitting writes the mode, the focus and both views even when nothing
    // changed, once.
    void quitWritesTheState()
    {
        RoomFixture room;
        QVERIFY(room.buildWithDays(5));
        HistroyPage *page = room.page;
        room.main()->setSymbol(QStringLiteral("600000"), QStringLiteral("浦发银行"));
        // Written straight into the field, so no signal tells the page; the save has to ask the
        // views for their values when it runs.
        room.main()->visible = 150;
        page->saveStoneRoomState(); // what aboutToQuit runs
        QCOMPARE(chartSettings->value(QStringLiteral("StoneRoom/ViewMode")).toInt(), 0);
        QCOMPARE(chartSettings->value(QStringLiteral("StoneRoom/FocusedViewId")).toString(),
                 QStringLiteral("history_main"));
        QCOMPARE(chartState(QStringLiteral("history_main"), QStringLiteral("code")), QStringLiteral("600000"));
        QCOMPARE(chartState(QStringLiteral("history_main"), QStringLiteral("visibleCount")), QStringLiteral("150"));
        // Nothing was ever set on the lower view, so its defaults are written: period 5, which is
        // the day, and 420 bars.
        QCOMPARE(chartState(QStringLiteral("history_sub"), QStringLiteral("periodId")), QStringLiteral("5"));
        QCOMPARE(chartState(QStringLiteral("history_sub"), QStringLiteral("visibleCount")), QStringLiteral("420"));
        // The destructor does not write a second time.
        chartSettings->remove(QStringLiteral("StoneRoom/ViewMode"));
        // The removed key serves as a marker: if destroying the room wrote the state again, the
        // key would be back.
        room.window.reset();
        QVERIFY(!chartSettings->contains(QStringLiteral("StoneRoom/ViewMode")));
    }
};

KELVANE_TEST(ViewModeTest)
#include "tst_viewmodes.moc"
