/*
 * Drives a chart page's tool bar and its stock header through real widgets and checks what they
 * show, emit and store. A tool bar case usually prepares settings, scale or skin, builds a Page,
 * triggers actions or calls the bar, then reads the outcome from the bar, the view or the
 * settings. Those settings, the scale, the skin and the stock maps are shared by the whole
 * process, so known values go in before the widgets are built. Questions and dialogs are answered
 * by code set up before the trigger, since the results are checked as soon as the trigger returns.
 */
#include "testmain.h"

#include "blockedsettings.h"

#include "chanapisettingsdialog.h"
#include "chantheorysettings.h"
#include "chartpagestyle.h"
#include "chartpagetoolbar.h"
#include "commondrawtoolconfigdialog.h"
#include "chartservice.h"
#include "chartstockheader.h"
#include "chartview.h"
#include "globals.h"
#include "kchartwidget.h"
#include "kchartwidget_menu.h"
#include "scriptedprompts.h"
#include "stockheadertestsupport.h"
#include "stocktable.h"

#include <QAction>
#include <QActionGroup>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWriteLocker>

#include <memory>

namespace {

// Each Page hands this key to its bar and init() removes it, so a case that needs stored ids has
// to write them before it builds its Page.
const QString toolsKey = QStringLiteral("TestPage/commonDrawTools");

// The tool bar's actions by text or tooltip, "|" for a separator.
QStringList actionNames(const QToolBar *bar)
{
    // The separator test comes first, then text, then tooltip, so an action without text still
    // gets a readable entry instead of an empty string.
    QStringList out;
    for (QAction *a : bar->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text().isEmpty() ? a->toolTip() : a->text());
    return out;
}

// The closing separator is part of the list, so its size is 11 and names.mid(periodNames.size(),
// 5) starts at the first action behind the periods.
const QStringList periodNames{"M1", "M5", "M15", "M30", "M60", "日", "周", "月", "季", "年", "|"};

struct Page
{
    // With withView false, host and view stay null and the bar never gets a setView() call, which
    // is the state of a page before it has a chart.
    Page(bool withView = true) : widget(new QWidget), service(new ChartService)
    {
        widget->resize(900, 600);
        bar = new ChartPageToolBar(toolsKey, widget.get());
        if (withView) {
            host = new QWidget(widget.get());
            view = service->createView(QStringLiteral("toolbar_test"), host);
            bar->setView(view);
        }
    }
    // Members are destroyed in reverse order: the service goes first, while the widget tree
    // holding the view's host still exists, and the widget then takes its children along.
    std::unique_ptr<QWidget> widget;
    std::unique_ptr<ChartService> service;
    // The raw pointers own nothing. The bar and the host are created with widget as parent, so
    // they must not be deleted here or used after the Page is gone.
    ChartPageToolBar *bar = nullptr;
    QWidget *host = nullptr;
    ChartView *view = nullptr;
};

} // namespace

// The chart-page tool bar: its actions, the common tools under their key,
// the clear tool's question, the Chan menu, and its look by skin and scale.
class ChartPageToolBarTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row too. With the key gone, the bar falls back to its
    // default tools unless the case stores a list of its own.
    void init()
    {
        chartSettings->remove(toolsKey);
        publishUiScale(1.0, 1.0);
        applySkinColors(1);
    }
    // Runs also when a failed check has left the test function early, so an unusual scale or skin
    // does not reach the next case.
    void cleanup()
    {
        publishUiScale(1.0, 1.0);
        applySkinColors(1);
    }

    void actionOrderWithDefaultToolsWrittenBack()
    {
        Page page;
        // The first five entries are fixed actions. The last four are the default common tools,
        // which the next check expects under the key as the ids 1, 2, 4 and 11.
        const QStringList tools{"自选", "绘图", "缠论", "Tarrow线", "股道线", "线段", "水平线", "矩形框", "文本"};
        QCOMPARE(actionNames(page.bar->toolBar()), periodNames + tools);
        QCOMPARE(chartSettings->value(toolsKey).toStringList(), (QStringList{"1", "2", "4", "11"}));
        // Index 5 is 日, the period that is checked before anything has been clicked.
        QVERIFY(page.bar->periodActions().at(5)->isChecked());
        QCOMPARE(page.bar->toolBar()->objectName(), QStringLiteral("stoneRoomPeriodBar"));
    }

    void storedTools_data()
    {
        // A QVariant column lets a row hold the value just as it goes into the settings.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QList<int>>("tools");
        // Read in order, "4" is kept, "x" is no number, the second "4" is a repeat and 99 is no
        // known tool, which leaves {4}.
        QTest::newRow("no number, repeat and unknown id dropped")
            << QVariant(QStringList{"4", "x", "4", "99"}) << QList<int>{4};
        // A stored empty list differs from a missing key: the missing key brings the four
        // defaults, the empty list means no common tools at all.
        QTest::newRow("an empty list stays empty") << QVariant(QStringList{}) << QList<int>{};
    }
    void storedTools()
    {
        QFETCH(QVariant, stored);
        QFETCH(QList<int>, tools);
        chartSettings->setValue(toolsKey, stored);
        Page page;
        QCOMPARE(page.bar->commonToolIds(), tools);
        QCOMPARE(page.bar->commonToolActions().size(), tools.size());
        // The line actions follow the Chan action also without common tools.
        const QStringList names = actionNames(page.bar->toolBar());
        QCOMPARE(names.mid(periodNames.size(), 5), (QStringList{"自选", "绘图", "缠论", "Tarrow线", "股道线"}));
        // A missing key also reads back as an empty list, so the emptiness check below proves
        // nothing for the empty row unless the key is known to exist.
        QVERIFY(chartSettings->contains(toolsKey));
        QCOMPARE(chartSettings->value(toolsKey).toStringList().isEmpty(), tools.isEmpty());
    }

    void clearToolAsksAndNoKeepsTheDrawings()
    {
        Page page;
        KChartWidget *chart = page.view->chartWidget();
        QVERIFY(chart);
        const QJsonObject trend{{"type", "trend"}, {"time1", 20240102}, {"price1", 5},
                                {"time2", 20240103}, {"price2", 6}};
        // Loaded and counted first, so the later counts of 1 and 0 are measured against one known
        // drawing.
        chart->loadDrawings(QJsonArray{trend});
        QCOMPARE(chart->drawingsToJson().size(), 1);

        ScriptedPrompts prompts;
        // The answer has to be queued before the call, because onDrawingTool() asks and acts on
        // the reply before it returns. Tool id 100 is the clear tool.
        prompts.queueConfirm(false);
        page.bar->onDrawingTool(100);
        QCOMPARE(prompts.calls(ScriptedPrompts::ConfirmCall).size(), 1);
        QCOMPARE(prompts.calls().first().title, QStringLiteral("清理绘图"));
        QCOMPARE(prompts.calls().first().text, QStringLiteral("确认清理当前绘图窗口中的全部绘图吗？"));
        QCOMPARE(chart->drawingsToJson().size(), 1);

        // The same call with a yes empties the chart, which shows that the drawing survived above
        // because of the answer and not because the tool did nothing.
        prompts.queueConfirm(true);
        page.bar->onDrawingTool(100);
        QCOMPARE(chart->drawingsToJson().size(), 0);
    }

    void withoutViewOnlyTheWatchlistActs()
    {
        Page page(false);
        ScriptedPrompts prompts;
        QSignalSpy favorite(page.bar, &ChartPageToolBar::requestFavoritePanel);
        QSignalSpy period(page.bar, &ChartPageToolBar::periodTriggered);
        page.bar->favoriteAction()->trigger();
        QCOMPARE(favorite.count(), 1);
        // The trigger turns the checkable action on, and the signal carries that new state.
        QCOMPARE(favorite.at(0).at(0).toBool(), true);
        page.bar->drawingAction()->trigger();
        QVERIFY(!page.bar->floatingPalette());
        page.bar->onDrawingTool(100);
        // Without a view the clear tool stops before its question, so no prompt of any kind is
        // recorded.
        QVERIFY(prompts.calls().isEmpty());
        // The period buttons still switch and report.
        page.bar->periodActions().at(1)->trigger();
        QVERIFY(page.bar->periodActions().at(1)->isChecked());
        QCOMPARE(period.count(), 1);
        // M5 is reported as 1, the same number as its place in periodActions().
        QCOMPARE(period.at(0).at(0).toInt(), 1);
        // Mirrored without a signal.
        page.bar->setFavoritePanelChecked(false);
        QCOMPARE(favorite.count(), 1);
    }

    void drawingActionShowsAndHidesThePalette()
    {
        Page page;
        // isVisible() is true only while the ancestors are shown as well, so the page must be on
        // screen before the palette is checked.
        page.widget->show();
        page.bar->drawingAction()->trigger();
        FloatingToolBar *palette = page.bar->floatingPalette();
        QVERIFY(palette);
        QVERIFY(palette->isVisible());
        QCOMPARE(palette->parentWidget(), page.widget.get());
        // Closing the palette itself must uncheck the action. If it stayed checked, the next
        // trigger would switch it off instead of showing the palette again.
        palette->close();
        QVERIFY(!page.bar->drawingAction()->isChecked());
        page.bar->drawingAction()->trigger();
        // The closed palette is reused, so a pointer to it stays valid across closing and
        // reopening.
        QCOMPARE(page.bar->floatingPalette(), palette);
        page.bar->hidePalette();
        QVERIFY(!palette->isVisible());
        QVERIFY(!page.bar->drawingAction()->isChecked());
    }

    void chanMenuWritesOneSwitch()
    {
        // The Chan flags live in the shared settings and init() does not touch them, so the
        // defaults are written before the Page is built and again at the end.
        saveChanTheoryFlags(ChanTheoryFlags());
        Page page;
        // The menu is created without a parent, so the unique_ptr is its only owner.
        std::unique_ptr<QMenu> menu(page.bar->createContextMenu(nullptr));
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << (a->isSeparator() ? QStringLiteral("|") : a->text());
        QCOMPARE(entries, (QStringList{"配置常用绘图工具", "缠论", "|", "设置"}));
        QMenu *chan = menu->actions().at(1)->menu();
        QCOMPARE(chan->actions().size(), 5);
        chan->actions().at(2)->trigger(); // 线段 off
        // Loaded afresh to see what was written: the triggered switch is off and the other four
        // keep their defaults. The view is checked separately, as it must follow at once.
        const ChanTheoryFlags flags = loadChanTheoryFlags();
        QVERIFY(!flags.showSegments);
        QVERIFY(flags.showBis && flags.showFractals && flags.showBiHubs && flags.showSegmentHubs);
        QVERIFY(!page.view->chanTheoryFlags().showSegments);
        saveChanTheoryFlags(ChanTheoryFlags());
    }

    void chanStyleDialogAcceptedIsSaved()
    {
        Page page;
        ChanTheoryStyle before = loadChanTheoryStyle();
        // The runner stands in for showing the dialog, so nothing waits for a user. It edits the
        // dialog's style and accepts, and rejects a dialog of another type.
        ChartMenus::DialogRunner previous = ChartMenus::setDialogRunner([](QDialog *d) {
            auto *dialog = qobject_cast<ChanApiSettingsDialog *>(d);
            if (!dialog)
                return int(QDialog::Rejected);
            ChanTheoryStyle s = dialog->style();
            s.biWidth = 7;
            dialog->setStyle(s);
            return int(QDialog::Accepted);
        });
        std::unique_ptr<QMenu> menu(page.bar->createContextMenu(nullptr));
        menu->actions().last()->trigger();
        // Put back before the checks, because a failed QCOMPARE returns at once and would leave
        // this runner installed for later cases.
        ChartMenus::setDialogRunner(std::move(previous));
        QCOMPARE(loadChanTheoryStyle().biWidth, 7);
        QCOMPARE(page.view->chanTheoryStyle().biWidth, 7);
        saveChanTheoryStyle(before);
    }

    // A choice of the menu the settings file does not take is said over the
    // page, and the page still shows it for this run; the control writes and
    // says nothing.
    void refusedSettingsWriteIsSaid_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("said");
        // Each entry gets a written and a refused row, six in all. The written rows show that the
        // warning comes from the refusal and not from the choice itself.
        for (const bool blocked : {false, true}) {
            const char *how = blocked ? "refused" : "written";
            QTest::addRow("common tools %s", how) << "tools" << blocked << "常用绘图工具未能保存：";
            QTest::addRow("Chan switch %s", how) << "switch" << blocked << "缠论开关未能保存：";
            QTest::addRow("Chan style %s", how) << "style" << blocked << "缠论样式未能保存：";
        }
    }
    void refusedSettingsWriteIsSaid()
    {
        QFETCH(QString, entry);
        QFETCH(bool, blocked);
        QFETCH(QString, said);
        // Declared first and therefore destroyed last, after the Page and the prompts that work
        // while it is in force.
        TestSupport::BlockedSettings settings;
        // Flags and style start from their defaults while writing still works, so a change found
        // later can only come from the menu.
        saveChanTheoryFlags(ChanTheoryFlags());
        saveChanTheoryStyle(ChanTheoryStyle());
        ScriptedPrompts prompts;
        Page page;
        // Flushes the defaults and the tool list written by the new bar. Otherwise they would
        // still be pending when the file is blocked, and the refusal would not concern the menu's
        // choice alone.
        QVERIFY(syncSettings(chartSettings));
        ChartMenus::DialogRunner previous = ChartMenus::setDialogRunner([](QDialog *d) {
            if (auto *chan = qobject_cast<ChanApiSettingsDialog *>(d)) {
                ChanTheoryStyle s = chan->style();
                s.biWidth = 7;
                chan->setStyle(s);
                return int(QDialog::Accepted);
            }
            if (auto *tools = qobject_cast<CommonDrawToolConfigDialog *>(d)) {
                // Row 0 is the first default tool, id 1. Moving it out turns {1, 2, 4, 11} into
                // the {2, 4, 11} expected below.
                tools->addedList()->item(0)->setSelected(true);
                // The button is found by its label, so a changed label would leave the list as it
                // was and fail the tools rows.
                for (QPushButton *b : tools->findChildren<QPushButton *>())
                    if (b->text() == QStringLiteral("< 移出"))
                        b->click();
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        // Blocking comes after the Page is built and synced and before the menu is used, so the
        // trigger makes the first write that is refused.
        if (blocked)
            QVERIFY(settings.block());
        std::unique_ptr<QMenu> menu(page.bar->createContextMenu(nullptr));
        if (entry == "tools")
            menu->actions().first()->trigger();
        else if (entry == "switch")
            menu->actions().at(1)->menu()->actions().at(2)->trigger(); // 线段 off
        else
            menu->actions().last()->trigger();
        ChartMenus::setDialogRunner(std::move(previous));

        // What this run shows.
        if (entry == "tools")
            QCOMPARE(page.bar->commonToolIds(), (QList<int>{2, 4, 11}));
        else if (entry == "switch")
            QVERIFY(!page.view->chanTheoryFlags().showSegments);
        else
            QCOMPARE(page.view->chanTheoryStyle().biWidth, 7);
        // The checks above hold for both kinds of row. From here they part: a written row looks
        // into the file, a refused row at the warning.
        const auto messages = prompts.calls(ScriptedPrompts::MessageCall);
        if (!blocked) {
            QVERIFY(messages.isEmpty());
            // Only the chosen entry may differ in the file. In the switch and style rows the tool
            // list must still be the four defaults.
            const QStringList tools = entry == "tools" ? QStringList{"2", "4", "11"} : QStringList{"1", "2", "4", "11"};
            QCOMPARE(settings.storedChart(toolsKey).toStringList(), tools);
            QCOMPARE(settings.storedChart(QStringLiteral("ChanApi/Render/showSegments")).toBool(), entry != "switch");
            QCOMPARE(settings.storedChart(QStringLiteral("ChanApi/RenderStyle/biWidth")).toInt(),
                     entry == "style" ? 7 : ChanTheoryStyle().biWidth);
            return;
        }
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().messageKind, Prompts::Warning);
        // Only the start of the text and the file name are fixed; the wording between them may
        // vary. The actual text is printed on failure.
        QVERIFY2(messages.first().text.startsWith(said) && messages.first().text.contains("config_chart.ini"),
                 qPrintable(messages.first().text));
        QCOMPARE(prompts.calls(ScriptedPrompts::MessageCall).first().parent.data(), page.widget.get());
    }

    void skinMapping_data()
    {
        QTest::addColumn<int>("skin");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("barBackground");
        QTest::addColumn<QString>("iconNormal");
        // Skin and view theme number the looks differently: skin 0 maps to theme 1 and skin 1 to
        // theme 0, while 2 is the same in both.
        QTest::newRow("light") << 0 << 1 << "#ffffff" << "#f5f5f5" << "#404040";
        QTest::newRow("dark") << 1 << 0 << "#000000" << "#300000" << "#aaaaaa";
        QTest::newRow("gray") << 2 << 2 << "#151515" << "#1f1f1f" << "#aaaaaa";
        // Together with the negative row this covers both sides of the known range 0 to 2; either
        // way the colours of skin 1 are used.
        QTest::newRow("unknown skin looks dark") << 5 << 0 << "#000000" << "#300000" << "#aaaaaa";
        QTest::newRow("negative skin looks dark") << -1 << 0 << "#000000" << "#300000" << "#aaaaaa";
    }
    void skinMapping()
    {
        QFETCH(int, skin);
        QFETCH(int, theme);
        QFETCH(QString, background);
        QFETCH(QString, barBackground);
        QFETCH(QString, iconNormal);
        // The mapping is first checked as a plain function, then through a bar. The checked icon
        // colour has no column because it is the same for each skin.
        const ChartPageColors c = chartPageColors(skin);
        QCOMPARE(c.viewTheme, theme);
        QCOMPARE(c.viewBackground.name(), background);
        QCOMPARE(c.background.name(), barBackground);
        QCOMPARE(c.iconNormal.name(), iconNormal);
        QCOMPARE(c.iconChecked.name(), QStringLiteral("#000000"));

        // Set before the Page is built, so that applyTheme() finds this skin. The last line
        // returns to 1, the skin the other cases start with.
        skinIndex = skin;
        Page page;
        page.bar->applyTheme();
        QVERIFY(page.bar->toolBar()->styleSheet().contains(QStringLiteral("background:%1;").arg(barBackground)));
        skinIndex = 1;
    }

    void sizesByScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("padding");
        QTest::addColumn<QSize>("period");
        QTest::addColumn<QSize>("tool");
        // Widths follow the scale, 27 to 45 being the same ratio as 0.9 to 1.5. Period heights do
        // not, 17 to 31, so one row cannot be worked out by scaling the other.
        QTest::newRow("0.9") << 0.9 << 14 << 2 << QSize(27, 17) << QSize(34, 19);
        QTest::newRow("1.5") << 1.5 << 24 << 4 << QSize(45, 31) << QSize(57, 33);
    }
    void sizesByScale()
    {
        QFETCH(double, scale);
        QFETCH(int, icon);
        QFETCH(int, padding);
        QFETCH(QSize, period);
        QFETCH(QSize, tool);
        // The scale is published before the Page exists, so the buttons are built and themed with
        // it.
        publishUiScale(scale, 1.0);
        Page page;
        page.bar->applyTheme();
        QToolBar *bar = page.bar->toolBar();
        QCOMPARE(bar->iconSize(), QSize(icon, icon));
        // A period button is never narrower than its text.
        auto *m1 = qobject_cast<QToolButton *>(bar->widgetForAction(page.bar->periodActions().at(0)));
        QVERIFY(m1);
        // Text width depends on the font of the machine. If "M1" measured 25 pixels at scale 0.9,
        // 25 + 4 = 29 would win over 27; with a narrower font the table's width holds.
        QCOMPARE(m1->size(),
                 QSize(std::max(period.width(), m1->fontMetrics().horizontalAdvance(m1->text()) + 4), period.height()));
        auto *chanButton = qobject_cast<QToolButton *>(bar->widgetForAction(page.bar->chanAction()));
        QVERIFY(chanButton);
        QCOMPARE(chanButton->size(), tool);
        QCOMPARE(chanButton->iconSize(), QSize(icon, icon));
        // Compared as a whole string: padding 2 must give
        // "QToolButton{padding-left:2px;padding-right:2px;}" and nothing more.
        QCOMPARE(chanButton->styleSheet(),
                 QStringLiteral("QToolButton{padding-left:%1px;padding-right:%1px;}").arg(padding));
        // first() needs a non-empty list, which holds because init() removed the key and the bar
        // took its default tools.
        auto *common = qobject_cast<QToolButton *>(bar->widgetForAction(page.bar->commonToolActions().first()));
        QCOMPARE(common->size(), tool);
    }

    void tintedIconDimsWhenDisabled()
    {
        // The three colours are for normal, hovered and checked, in that order, as the comparisons
        // below show.
        const QIcon icon = makeTintedSvgIcon(QLatin1String(ChartPageIcons::chan), QSize(16, 16), Qt::white,
                                             Qt::red, Qt::black);
        // Only fully opaque pixels count, since the blended edge pixels of the drawing would not
        // give the exact tint. An icon with none yields an invalid colour, which equals none of
        // the expected ones.
        const auto centreOf = [&](QIcon::Mode mode, QIcon::State state) {
            const QImage img = icon.pixmap(QSize(16, 16), mode, state).toImage();
            // The first painted pixel.
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) == 255)
                        return QColor(img.pixel(x, y));
            return QColor();
        };
        QCOMPARE(centreOf(QIcon::Normal, QIcon::Off), QColor(Qt::white));
        QCOMPARE(centreOf(QIcon::Active, QIcon::Off), QColor(Qt::red));
        QCOMPARE(centreOf(QIcon::Normal, QIcon::On), QColor(Qt::black));
        const QColor dim = dimmedIconColor(Qt::white);
        // White drops from 255 to 89, about 35 percent, and also becomes partly transparent.
        QCOMPARE(dim.red(), 89);
        QCOMPARE(dim.alphaF(), 0.8);
    }
};

// The stock header's texts and colours from the view's latest values and the
// stock table.
class ChartStockHeaderTest : public QObject
{
    Q_OBJECT

    static void setRecord(bool index, const QString &code, float preclose, float current, float inc)
    {
        // Held until the function returns, because s refers into the shared map and is filled
        // field by field.
        QWriteLocker lock(&stockTableLock);
        // Indexes and stocks have separate maps. operator[] adds the record on first use and later
        // returns the same one, so each row overwrites what the previous row left.
        Stock &s = index ? indexMap[code] : stockMap[code];
        s.code = code;
        s.name = index ? QStringLiteral("上证指数") : QStringLiteral("测试股份");
        s.preclose = preclose;
        s.currentPrice = current;
        s.inc = inc;
    }

private slots:
    void init() { applySkinColors(1); }

    void texts_data()
    {
        QTest::addColumn<bool>("index");
        QTest::addColumn<float>("preclose");
        QTest::addColumn<float>("current");
        QTest::addColumn<double>("close");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("color");
        // A previous close of 0 gives nothing to compare with or divide by, so both texts are
        // dashes and the colour is neutral.
        QTest::newRow("previous close 0") << false << 0.0f << 10.0f << 10.0 << "600100" << "--" << "--" << "neutral";
        QTest::newRow("unchanged price") << false << 10.0f << 10.0f << 10.0 << "600100" << "0.00" << "(0.00%)"
                                         << "neutral";
        // 9.85 - 10 = -0.15, and -0.15 / 10 = -1.5%. A fall carries its own minus, a rise gets a
        // plus, an unchanged price has no sign.
        QTest::newRow("fall of 1.5%") << false << 10.0f << 9.85f << 9.85 << "600100" << "-0.15" << "(-1.50%)"
                                      << "fall";
        QTest::newRow("rise") << false << 10.0f << 10.5f << 10.5 << "600100" << "+0.50" << "(+5.00%)" << "#f23645";
        // The record's current price is 0, so the figures must come from the close: 3030 - 3000 =
        // +30, and 30 / 3000 = +1%.
        QTest::newRow("index by its market code") << true << 3000.0f << 0.0f << 3030.0 << "SH999999" << "+30.00"
                                                  << "(+1.00%)" << "#f23645";
        QTest::newRow("index without previous close") << true << 0.0f << 0.0f << 3030.0 << "SH999999" << "--"
                                                      << "--" << "neutral";
    }
    void texts()
    {
        QFETCH(bool, index);
        QFETCH(float, preclose);
        QFETCH(float, current);
        QFETCH(double, close);
        QFETCH(QString, code);
        QFETCH(QString, change);
        QFETCH(QString, percent);
        QFETCH(QString, color);
        // The record's inc is 1.25 in each row while the expected percentages differ, so a percent
        // text copied from inc would fail.
        setRecord(index, index ? QStringLiteral("SH999999") : QStringLiteral("600100"), preclose, current, 1.25f);

        StockHeaderValues values;
        StockHeaderViewState view;
        view.hasView = true;
        // The view knows the index by its bare code. The record and the displayed code use the
        // index symbol, SH999999, which has to be passed separately.
        view.code = index ? QStringLiteral("999999") : QStringLiteral("600100");
        view.indexSymbol = index ? QStringLiteral("SH999999") : QString();
        values.code = view.code;
        values.close = close;
        values.latest = true;
        const StockHeaderTexts t = computeStockHeaderTexts(values, view);
        QVERIFY(t.update);
        QCOMPARE(t.code, code);
        QCOMPARE(t.name, index ? QStringLiteral("上证指数") : QStringLiteral("测试股份"));
        QCOMPARE(t.price, QString::number(close, 'f', 2));
        QCOMPARE(t.change, change);
        QCOMPARE(t.percent, percent);
        // The column holds either a role such as "fall" or a colour value; headerNumberColor()
        // turns both into the form the result uses.
        QCOMPARE(t.numberColor, headerNumberColor(color));
    }

    void labelsWaitForTheNewStocksValues()
    {
        setRecord(false, QStringLiteral("600100"), 10, 10.5f, 5);
        ChartStockHeader header(true);
        header.applyHeaderStyles();
        // The values are handed over before the refresh, which gets no view here and so has to
        // work from them: 10.5 against the previous close of 10 gives +0.50.
        header.setLatestDaily(QStringLiteral("600100"), QStringLiteral("测试股份"), 10.5);
        header.refreshHeader(nullptr);
        QCOMPARE(header.codeLabel()->text(), QStringLiteral("600100"));
        QCOMPARE(header.changeLabel()->text(), QStringLiteral("+0.50"));
        // Only the start of the sheet is compared, as the font size behind it is not part of this
        // check.
        QVERIFY(header.changeLabel()->styleSheet().startsWith(QStringLiteral("color: #f23645; font-size:")));
        // A new stock: the labels keep the old texts until its values come.
        header.resetForStock(QStringLiteral("600200"), QStringLiteral("别的股份"));
        header.refreshHeader(nullptr);
        QCOMPARE(header.codeLabel()->text(), QStringLiteral("600100"));
        QCOMPARE(header.nameLabel()->text(), QStringLiteral("测试股份"));

        // A click is reported once, while setting the state from code stays silent, so a page can
        // mirror the panel's state without causing a second signal.
        QSignalSpy collapsed(&header, &ChartStockHeader::rightPanelCollapsedChanged);
        header.rightPanelToggle()->click();
        QCOMPARE(collapsed.count(), 1);
        header.setRightPanelToggleChecked(false);
        QCOMPARE(collapsed.count(), 1);
        QCOMPARE(header.rightPanelToggle()->objectName(), QStringLiteral("stoneRoomPanelToggle"));
    }
};

// Both classes carry Q_OBJECT and are defined in this .cpp, so the generated .moc has to be
// included after them.
KELVANE_TEST(ChartPageToolBarTest)
KELVANE_TEST(ChartStockHeaderTest)

#include "tst_chartpagetoolbar.moc"
