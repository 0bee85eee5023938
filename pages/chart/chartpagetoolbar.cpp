/*
 * Builds a chart page's tool bar and routes its actions either to the current ChartView or back to
 * the page through signals. The constructor makes the bars, the period group and the fixed tools,
 * then loads the stored common tool ids and creates one action for each id known to the drawing
 * tool index. Colours and sizes are cached in currentColors and currentSizes; applyTheme refreshes
 * them first and then re-tints and re-sizes from them. Checked states that follow outside changes
 * are set with signals blocked, so they do not trigger the action again. With a wrapping look, the
 * periods get a bar of their own and the tools move between two lines as the width changes.
 */
#include "chartpagetoolbar.h"

#include "chanmenu.h"
#include "chantheorysettings.h"
#include "chartview.h"
#include "commondrawtools.h"
#include "floatingtoolbar.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "rowfit.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The position in this array is the period id, so the order must not change; 5 is the default used
// throughout this class.
const char *const periodLabels[10] = {"M1", "M5", "M15", "M30", "M60", "日", "周", "月", "季", "年"};

// Both bars carry the same object name, so one sheet fits either. The constructor asks for it
// without a background, applyTheme with one.
QString barSheet(const ChartPageColors &c, bool withBackground)
{
    if (!withBackground)
        return QStringLiteral("QToolBar#stoneRoomPeriodBar{border-radius:0px;}"
                              "QToolBar#stoneRoomPeriodBar::separator{background:%1;width:1px;margin:4px 2px;}")
            .arg(c.separator.name());
    return QStringLiteral("QToolBar#stoneRoomPeriodBar{border-radius:0px;background:%2;}"
                          "QToolBar#stoneRoomPeriodBar::separator{background:%1;width:1px;margin:4px 2px;}")
        .arg(c.separator.name(), c.background.name());
}

ChartPageSizes sizesFor(const ChartPageToolBarLook &look, double scale)
{
    ChartPageSizes z = chartPageSizes(scale);
    // Replaces the usual width with the look's own, by the same truncating rule: 30 at scale 1.5
    // gives 45.
    z.toolWidth = std::max(1, int(look.toolWidthAtScale1 * scale));
    return z;
}

} // namespace

ChartPageToolBar::ChartPageToolBar(const QString &commonToolsKey, QWidget *pageWidget,
                                   const ChartPageToolBarLook &barLook)
    : QWidget(pageWidget)
    , commonKey(commonToolsKey)
    , page(pageWidget)
    , look(barLook)
{
    // Colours and sizes have to be ready before newBar runs, because it reads both.
    currentColors = look.colorsOf(skinIndex);
    currentSizes = sizesFor(look, uiScaleFactor);
    setObjectName(QStringLiteral("stoneRoomPeriodRow"));
    const auto newBar = [this] {
        auto *b = new QToolBar(this);
        b->setObjectName(QStringLiteral("stoneRoomPeriodBar"));
        b->setMovable(false);
        b->setFloatable(false);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // With this policy the bar emits customContextMenuRequested. showContextMenu expects
        // positions relative to bar, so a click on the periods' bar is converted through global
        // coordinates first.
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        b->setStyleSheet(barSheet(currentColors, false));
        b->setIconSize(QSize(currentSizes.icon, currentSizes.icon));
        // The menu opens where the click was, whichever bar took it.
        connect(b, &QWidget::customContextMenuRequested, this,
                [this, b](const QPoint &pos) { showContextMenu(bar->mapFromGlobal(b->mapToGlobal(pos))); });
        return b;
    };
    // Created without a parent; the outer layout or setLayout below takes ownership.
    row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    bar = newBar();
    if (look.wrapTools) {
        auto *lines = new QVBoxLayout(this);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        lines->addLayout(row);
        secondLine = new QHBoxLayout;
        secondLine->setContentsMargins(0, 0, 0, 0);
        secondLine->setSpacing(0);
        lines->addLayout(secondLine);
        // Must be set before the period actions are added, since periodToolBar() returns this bar
        // only once it exists. It also enters the row before the tools' bar and so stands to its
        // left.
        periodsBar = newBar();
        row->addWidget(periodsBar);
    } else {
        setLayout(row);
    }
    row->addWidget(bar, 1);

    periods = new QActionGroup(this);
    // Exclusive, so checking one period unchecks the previous one; syncPeriodAction relies on
    // this.
    periods->setExclusive(true);
    for (int id = 0; id < 10; ++id) {
        QAction *a = periodToolBar()->addAction(QString::fromUtf8(periodLabels[id]));
        a->setCheckable(true);
        a->setData(id);
        periods->addAction(a);
        periodList.append(a);
    }
    periodList.at(5)->setChecked(true);
    // The group's triggered signal comes from activating an action, not from setChecked, so the
    // initial check and syncPeriodAction never reach the page. Clicking the period that is already
    // checked still emits.
    connect(periods, &QActionGroup::triggered, this, [this](QAction *a) {
        const int index = periodList.indexOf(a);
        emit periodTriggered(index < 0 ? 5 : index);
    });

    const auto makeTool = [this](const QString &tip, bool checkable) {
        auto *a = new QAction(this);
        a->setToolTip(tip);
        a->setCheckable(checkable);
        return a;
    };
    favorite = makeTool(QStringLiteral("自选"), true);
    drawing = makeTool(QStringLiteral("绘图"), true);
    chan = makeTool(QStringLiteral("缠论"), false);
    bandLine = makeTool(QStringLiteral("Tarrow线"), true);
    roadLine = makeTool(QStringLiteral("股道线"), false);
    refreshChanAction();
    tintIcons();

    periodSeparator = bar->addSeparator();
    if (look.favoriteAction)
        bar->addAction(favorite);
    bar->addAction(drawing);
    bar->addAction(chan);
    loadCommonDrawTools();
    // Runs while commonActions is still empty and no end is set, so the two line actions are
    // appended; the rebuild that follows then adds the common tools after them.
    placeLineActions();
    rebuildCommonToolActions();

    connect(favorite, &QAction::toggled, this, &ChartPageToolBar::requestFavoritePanel);
    connect(drawing, &QAction::toggled, this, &ChartPageToolBar::onDrawingToggled);
    connect(chan, &QAction::triggered, this, [this] {
        if (chartView)
            chartView->setDrawTool(12);
    });
    connect(bandLine, &QAction::toggled, this, &ChartPageToolBar::onBandLineToggled);
    connect(roadLine, &QAction::triggered, this, [this] {
        if (chartView)
            chartView->setDrawTool(10);
    });

    sizePeriodButtons();
    styleToolButtons();
    // Only for a wrapping look, because wrapToFit uses periodsBar and secondLine without checking
    // them.
    if (look.wrapTools)
        RowFit::refitOn(this, [this] { wrapToFit(); });
}

// Moves the tools' bar to the second line when both bars no longer fit side by side, and back when
// they do. With hints of 400 and 300 the minimum width is 400; a width of 650 wraps and 700 does
// not.
void ChartPageToolBar::wrapToFit()
{
    // Each bar as wide as all its buttons; the row never narrower than the
    // wider of the two, so each holds its buttons on its own line.
    const int periodsWidth = periodsBar->sizeHint().width();
    const int toolsWidth = bar->sizeHint().width();
    const int least = std::max(periodsWidth, toolsWidth);
    if (minimumWidth() != least)
        setMinimumWidth(least);
    const bool wrap = width() < periodsWidth + toolsWidth;
    // indexOf gives -1 when the bar is not on the second line, so equality means it is already in
    // the right place and the layouts stay untouched.
    if (wrap == (secondLine->indexOf(bar) >= 0))
        return;
    // Just one of the two layouts holds the bar; removing it from the other does nothing, which
    // spares a case distinction.
    row->removeWidget(bar);
    secondLine->removeWidget(bar);
    (wrap ? secondLine : row)->addWidget(bar, 1);
    // The periods' bar fills its line alone: its colour runs to the end.
    row->setStretchFactor(periodsBar, wrap ? 1 : 0);
}

// Changes only the target of later actions. The checked period follows when syncPeriodAction is
// called.
void ChartPageToolBar::setView(ChartView *view)
{
    chartView = view;
}

// The function is called afresh for each action, so it can return the views of that moment. Once
// set, its answer counts even when it is empty; the fallback applies only while no function is
// set.
ChartPageToolBar::ViewList ChartPageToolBar::viewsOf(const ViewsFunction &views) const
{
    if (views)
        return views();
    return chartView ? ViewList{chartView.data()} : ViewList();
}

void ChartPageToolBar::onBandLineToggled(bool on)
{
    for (ChartView *view : viewsOf(bandLineViews))
        if (view)
            view->setLabaLineEnabled(on);
}

QList<QAction *> ChartPageToolBar::toolActions() const
{
    return {favorite, drawing, chan, bandLine, roadLine};
}

void ChartPageToolBar::styleToolButtons()
{
    // Actions without a button, such as an omitted favorite, yield a null widget, which
    // styleToolButton ignores.
    for (QAction *a : toolActions() + commonActions)
        styleToolButton(bar->widgetForAction(a), currentSizes.icon, currentSizes.toolWidth, currentSizes.toolHeight);
}

// Runs from the constructor and again on each applyTheme, so the RowFit calls are guarded by a
// property on the button and made once per button.
void ChartPageToolBar::sizePeriodButtons()
{
    for (QAction *a : qAsConst(periodList)) {
        if (auto *w = qobject_cast<QToolButton *>(periodToolBar()->widgetForAction(a))) {
            w->setFixedHeight(currentSizes.periodHeight);
            // A height made for a smaller font cuts the tops of the glyphs.
            if (!w->property("xHeightFromText").toBool()) {
                w->setProperty("xHeightFromText", true);
                RowFit::heightHoldsText(w);
            }
            // "M15" and "M60" need the whole narrow button: no side padding,
            // and wider than it in some fonts.
            w->setStyleSheet(QStringLiteral("QToolButton{padding-left:0px;padding-right:0px;}"));
            // Reads currentSizes at call time, so a later call sees a changed scale. With a period
            // width of 30, a text 28 wide gives 32, while one 20 wide gives 24 and is raised to
            // 30.
            const auto width = [this, w] {
                return std::max(currentSizes.periodWidth, w->fontMetrics().horizontalAdvance(w->text()) + 4);
            };
            if (!w->property("xWidthFromText").toBool()) {
                w->setProperty("xWidthFromText", true);
                RowFit::fixedWidthFromText(w, width);
            } else {
                // Later runs set the width directly to pick up the new scale.
                w->setFixedWidth(width());
            }
        }
    }
}

void ChartPageToolBar::syncPeriodAction()
{
    int id = chartView ? chartView->periodId() : 5;
    // An id outside 0 to 9 would be out of range for periodList.at(), so it falls back to 5, as
    // does a missing view.
    if (id < 0 || id > 9)
        id = 5;
    const QSignalBlocker block(periods);
    periodList.at(id)->setChecked(true);
}

void ChartPageToolBar::refreshChanAction()
{
    // The global switch is read on each call and not watched here, so this has to be called again
    // after the switch changes. The disabled look comes from the dimmed pixmaps made in tintIcons.
    const bool on = isChanGlobalEnabled();
    chan->setEnabled(on);
    chan->setToolTip(on ? QStringLiteral("缠论") : QStringLiteral("缠论已关闭，按 Tab 开启"));
}

void ChartPageToolBar::setFavoritePanelChecked(bool checked)
{
    // Blocks toggled, which would otherwise emit requestFavoritePanel and ask the page for a
    // change it is only reporting.
    const QSignalBlocker block(favorite);
    favorite->setChecked(checked);
}

// Takes both actions off the bar and puts them back, so repeated calls end in the same order. The
// anchor is the first common tool, else the page's end action; if the anchor is not on the bar,
// they go last.
void ChartPageToolBar::placeLineActions()
{
    if (!bar || !bandLine || !roadLine)
        return;
    const QList<QAction *> onBar = bar->actions();
    for (QAction *a : {bandLine, roadLine})
        if (onBar.contains(a))
            bar->removeAction(a);
    QAction *before = commonActions.isEmpty() ? commonEnd.data() : commonActions.first();
    if (before && bar->actions().contains(before)) {
        bar->insertAction(before, bandLine);
        bar->insertAction(before, roadLine);
    } else {
        bar->addAction(bandLine);
        bar->addAction(roadLine);
    }
    // Putting an action back on a QToolBar creates a new button, which lacks the size and padding
    // of the old one.
    styleToolButtons();
}

void ChartPageToolBar::loadCommonDrawTools()
{
    // The leading :: reaches the free function; the member of the same name would hide it.
    commonTools = ::loadCommonDrawTools(chartSettings, commonKey);
}

void ChartPageToolBar::saveCommonDrawTools()
{
    ::saveCommonDrawTools(chartSettings, commonKey, commonTools, page);
}

void ChartPageToolBar::rebuildCommonToolActions()
{
    for (QAction *a : qAsConst(commonActions)) {
        bar->removeAction(a);
        // Removal from the bar is immediate, but the object lives until control returns to the
        // event loop. Clearing the list below keeps later loops away from it.
        a->deleteLater();
    }
    commonActions.clear();
    const QHash<int, DrawingToolInfo> index = drawToolIndex();
    for (int id : qAsConst(commonTools)) {
        const auto it = index.constFind(id);
        // An id missing from the index gets no action but stays in commonTools and is saved again,
        // so commonActions can be shorter than commonTools.
        if (it == index.constEnd())
            continue;
        auto *a = new QAction(page ? static_cast<QObject *>(page) : this);
        a->setToolTip(it->name);
        a->setData(id);
        a->setIcon(loadThemedIcon(it->iconPath, currentColors.iconNormal, QSize(currentSizes.icon, currentSizes.icon)));
        connect(a, &QAction::triggered, this, [this, id] { onDrawingTool(id); });
        // Inserting each action before the same end keeps the list's order: ids a, b, c end up as
        // a, b, c, end.
        if (commonEnd && bar->actions().contains(commonEnd))
            bar->insertAction(commonEnd, a);
        else
            bar->addAction(a);
        styleToolButton(bar->widgetForAction(a), currentSizes.icon, currentSizes.toolWidth, currentSizes.toolHeight);
        commonActions.append(a);
    }
}

void ChartPageToolBar::onDrawingTool(int toolId)
{
    if (!chartView)
        return;
    // The palette and the common tool actions both come through here, so 100 opens the
    // confirmation from either and never reaches setDrawTool.
    if (toolId == 100) {
        confirmClearDrawings(page, chartView);
        return;
    }
    chartView->setDrawTool(toolId);
}

void ChartPageToolBar::onDrawingToggled(bool checked)
{
    if (!checked) {
        // Hidden, not deleted, so the next toggle shows the same palette again.
        if (palette)
            palette->hide();
        return;
    }
    if (!chartView)
        return;
    // The palette is a child of the top-level window and held by a QPointer: if it is destroyed,
    // the pointer turns null and the next toggle makes a new one.
    if (!palette) {
        QWidget *top = page ? page->window() : window();
        palette = new FloatingToolBar(top);
        connect(palette, &FloatingToolBar::toolSelected, this, &ChartPageToolBar::onDrawingTool);
        connect(palette, &FloatingToolBar::closed, this, &ChartPageToolBar::onPaletteClosed);
    }
    palette->show();
    palette->raise();
}

void ChartPageToolBar::onPaletteClosed()
{
    // Without the blocker, unchecking would run onDrawingToggled(false) and hide a palette that
    // has just been closed.
    const QSignalBlocker block(drawing);
    drawing->setChecked(false);
}

void ChartPageToolBar::hidePalette()
{
    if (palette)
        palette->hide();
    const QSignalBlocker block(drawing);
    drawing->setChecked(false);
}

void ChartPageToolBar::onChanFlagToggled(int which, bool checked)
{
    if (which < 0 || which >= 5)
        return;
    // The flag is saved once, even when there is no view, and the returned set of flags goes to
    // each view, not just the one that changed.
    const ChanTheoryFlags flags = saveChanFlag(which, checked, page);
    for (ChartView *view : viewsOf(settingsViews))
        if (view)
            view->setChanTheoryFlags(flags, false);
}

void ChartPageToolBar::runChanStyleDialog()
{
    ChanTheoryStyle style;
    // Returning here on a dialog that was not accepted leaves the views' style as it was.
    if (!::runChanStyleDialog(page, &style))
        return;
    for (ChartView *view : viewsOf(settingsViews))
        if (view)
            view->setChanTheoryStyle(style, false);
}

void ChartPageToolBar::runCommonToolsDialog()
{
    // The dialog edits a copy, so cancelling leaves the current list and the stored one unchanged.
    QList<int> tools = commonTools;
    if (!runCommonDrawToolDialog(page, tools))
        return;
    commonTools = tools;
    saveCommonDrawTools();
    rebuildCommonToolActions();
    // Comes after the rebuild because the line actions are anchored on the first common action,
    // which the rebuild has just replaced.
    placeLineActions();
}

QMenu *ChartPageToolBar::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    connect(menu->addAction(QStringLiteral("配置常用绘图工具")), &QAction::triggered, this,
            &ChartPageToolBar::runCommonToolsDialog);
    QMenu *chanMenu = menu->addMenu(QStringLiteral("缠论"));
    addChanFlagEntries(chanMenu, this, [this](int which, bool on) { onChanFlagToggled(which, on); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("设置")), &QAction::triggered, this,
            &ChartPageToolBar::runChanStyleDialog);
    return menu;
}

// pos is relative to the tools' bar even when the click was on the periods' bar. The menu is built
// anew for each request and released through deleteLater after it has run.
void ChartPageToolBar::showContextMenu(const QPoint &pos)
{
    QMenu *menu = createContextMenu(this);
    ChartMenus::runMenu(menu, bar->mapToGlobal(pos));
    menu->deleteLater();
}

void ChartPageToolBar::tintIcons()
{
    const QSize icon(currentSizes.icon, currentSizes.icon);
    const ChartPageColors &c = currentColors;
    favorite->setIcon(makeTintedSvgIcon(QLatin1String(ChartPageIcons::favorite), icon, c.iconNormal, c.iconActive,
                                        c.iconChecked));
    drawing->setIcon(makeTintedSvgIcon(QLatin1String(ChartPageIcons::drawing), icon, c.iconNormal, c.iconActive,
                                       c.iconChecked));
    chan->setIcon(
        makeTintedSvgIcon(QLatin1String(ChartPageIcons::chan), icon, c.iconNormal, c.iconActive, c.iconChecked));
    bandLine->setIcon(makeTintedSvgIcon(QLatin1String(ChartPageIcons::bandLines), icon, c.iconNormal, c.iconActive,
                                        c.iconChecked));
    roadLine->setIcon(makeTintedSvgIcon(QLatin1String(ChartPageIcons::roadLine), icon, c.iconNormal, c.iconActive,
                                        c.iconChecked));
    const QHash<int, DrawingToolInfo> index = drawToolIndex();
    // Common tools get a themed icon in the normal colour only, without the separate checked and
    // hover tints of the five fixed tools. The tool id is read back from the action's data.
    for (QAction *a : qAsConst(commonActions)) {
        const auto it = index.constFind(a->data().toInt());
        if (it != index.constEnd())
            a->setIcon(loadThemedIcon(it->iconPath, c.iconNormal, icon));
    }
}

void ChartPageToolBar::applyTheme()
{
    // Styles its buttons with the sizes of the previous run; styleToolButtons further down repeats
    // that with the new ones.
    placeLineActions();
    // Colours and sizes are refreshed before the calls below, which all read the cached values.
    currentColors = look.colorsOf(skinIndex);
    currentSizes = sizesFor(look, uiScaleFactor);
    tintIcons();
    const QSize icon(currentSizes.icon, currentSizes.icon);
    const ChartPageColors &c = currentColors;
    for (QToolBar *b : {bar, periodsBar}) {
        // periodsBar is null unless the look wraps.
        if (!b)
            continue;
        b->setStyleSheet(barSheet(c, true));
        b->setIconSize(icon);
    }
    sizePeriodButtons();
    styleToolButtons();
    bar->update();
    // The background comes from the bars' style sheets, so the row itself does not paint its
    // palette colour.
    setAutoFillBackground(false);
}
