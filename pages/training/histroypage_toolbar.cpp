// The row above the chart pair: the period bar, the tool bar (toggles,
// replay steps, the refresh minutes, view modes, common drawing tools), the
// detach button, the floating drawing palette and the bars' right-click menu.

#include "histroypage.h"

#include "chanmenu.h"
#include "chartpagestyle.h"
#include "chartservice.h"
#include "chartview.h"
#include "commondrawtools.h"
#include "custompage.h"
#include "drawingtoolcatalog.h"
#include "floatingtoolbar.h"
#include "energylist.h"
#include "globals.h"
#include "kchartwidget_menu.h"
#include "pairview.h"
#include "periodkeys.h"
#include "rowfit.h"
#include "scaledpx.h"
#include "svgicons.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

// The icons live in this static library: their registration is pulled in
// by name, outside any namespace.
static void registerTrainingIcons()
{
    Q_INIT_RESOURCE(trainingicons);
}

namespace {

void initResources()
{
    // A static local runs its initialiser once per process, so later pages pass straight through.
    // It has to happen before the first icon is loaded from the resources.
    static const bool done = [] {
        registerTrainingIcons();
        initNavIcons(); // the detach icon is the navigation page's
        return true;
    }();
    Q_UNUSED(done)
}

struct BarSizes
{
    // The sizes are worked out when a BarSizes is made, so each method that needs them makes its
    // own and gets the scale of that moment. A stored copy would go stale when the scale changes.
    int icon = scaledPx(16, 14);
    int toolWidth = scaledPx(30);
    int toolHeight = scaledPx(22);
    // The cast cuts off the fraction: a scale of 1 gives 22 - 2 = 20, and 1.25 gives 27 - 2 = 25.
    // The lower bound keeps a tiny scale from producing a height of zero or less.
    int periodHeight = std::max(1, int(22 * uiScaleFactor) - 2);
    int stepWidth = scaledPx(25, 25);
    int stepHeight = int(22 * uiScaleFactor);
    int detachPadding = scaledPx(3, 2);
};

// File names are appended directly, so the closing slash has to stay.
const QString iconDir = QStringLiteral(":/icon/svg/");

// Indexed by period id, so the order must follow the ids that periodToolbarName takes. The texts
// are read as UTF-8.
const char *const periodTips[PeriodCount] = {"1分钟周期", "5分钟周期",  "15分钟周期", "30分钟周期", "60分钟周期",
                                             "日线",       "周线",       "月线",       "季线",       "年线"};

// The icon of each fixed action, by its object name.
const char *const iconOfAction[][2] = {
    {"stoneRoomFavorite", "favorite.svg"},        {"stoneRoomDrawing", "drawing.svg"},
    {"stoneRoomChan", "chan.svg"},                {"stoneRoomLaba", "dragon.svg"},
    {"stoneRoomRoad", "road.svg"},                {"stoneRoomFastBack", "fast-back.svg"},
    {"stoneRoomStepBack", "step-back.svg"},       {"stoneRoomStepForward", "step-forward.svg"},
    {"stoneRoomFastForward", "fast-forward.svg"}, {"stoneRoomLatest", "skip-forward.svg"},
    {"stoneRoomSingleMode", "singlewindow.svg"},  {"stoneRoomMultiMode", "multi-cycle.svg"},
    {"stoneRoomCompareMode", "synchronize.svg"},  {"stoneRoomAlign", "align.svg"},
};

// Looks the object name up in the table above. An action whose name is not there gets an empty
// path, so a new fixed action needs an entry in the table as well as a place in fixedToolActions.
QString iconPathOf(const QObject *action)
{
    const QByteArray name = action->objectName().toLatin1();
    for (const auto &entry : iconOfAction) {
        if (name == entry[0])
            return iconDir + QLatin1String(entry[1]);
    }
    return QString();
}

// The colours of the bar as it is built; the theme re-tints it right after.
HistroyPage::ToolBarTint buildTint()
{
    if (skinIndex == 0)
        return {QColor(QStringLiteral("#404040")), QColor(QStringLiteral("#000000")), QColor(QStringLiteral("#000000"))};
    return {QColor(QStringLiteral("#aaaaaa")), QColor(QStringLiteral("#ffffff")), QColor(QStringLiteral("#000000"))};
}

// The same greys as iconNormal in the theme's palettes. The step label and the common drawing
// tools are drawn with this colour between theme changes, so the two places must agree.
QColor plainIconColor()
{
    return QColor(skinIndex == 0 ? QStringLiteral("#404040") : QStringLiteral("#aaaaaa"));
}

// The refresh minutes, 1..240. Enter on text out of range puts the
// nearest sound value in (what the edit then reports), instead of being
// swallowed while the text stays wrong.
int normalizedStepMinutes(const QString &text)
{
    // "15" gives 15 and "500" gives 240, while "0", "-3", an empty text and text that is no number
    // all give 1.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value > 0 ? std::min(value, 240) : 1;
}

class StepValidator : public QIntValidator
{
public:
    explicit StepValidator(QObject *parent)
        : QIntValidator(1, 240, parent)
    {
    }
    // The line edit calls this when Enter finds text the validator does not accept, then checks
    // again. An empty field becomes "1", which passes, so returnPressed goes out and applyStepEdit
    // runs.
    void fixup(QString &input) const override { input = QString::number(normalizedStepMinutes(input)); }
};

QToolBar *newBar(const QString &objectName, Qt::ToolButtonStyle style)
{
    // Made without a parent; the bar gets one when it is added to the banner's row.
    auto *bar = new QToolBar;
    bar->setObjectName(objectName);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(style);
    // This policy makes a right-click on the bar emit customContextMenuRequested, which is what
    // opens showToolBarContextMenu.
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    return bar;
}

} // namespace

void HistroyPage::buildStoneRoomToolBar()
{
    // Has to come before the first icon is drawn. The whole method is meant to run once per page:
    // a second run would append the periods to periodActions again, and positions in that list
    // serve as period ids.
    initResources();
    const BarSizes sz;
    const QSize iconSize(sz.icon, sz.icon);

    // The period bar: ten exclusive periods, M1 .. 年.
    periodBar = newBar(QStringLiteral("stoneRoomPeriodBar"), Qt::ToolButtonTextOnly);
    for (int id = 0; id < PeriodCount; ++id) {
        QAction *action = periodBar->addAction(periodToolbarName(id));
        action->setToolTip(QString::fromUtf8(periodTips[id]));
        action->setCheckable(true);
        // The position in this list is the period id: onPeriodActionTriggered gets the id back
        // with indexOf, and highlightPeriodAction indexes the list with it.
        periodActions.append(action);
    }

    const auto makeAction = [this](const char *objectName, const QString &word, const QString &tip, bool checkable) {
        auto *action = new QAction(word, this);
        // The name is the key by which iconPathOf finds the icon, so it must match the table
        // letter for letter.
        action->setObjectName(QLatin1String(objectName));
        action->setText(QString()); // only the tool tip names it
        action->setToolTip(tip);
        action->setCheckable(checkable);
        return action;
    };
    favoriteAction = makeAction("stoneRoomFavorite", QStringLiteral("自选"), QStringLiteral("自选"), true);
    drawAction = makeAction("stoneRoomDrawing", QStringLiteral("绘图"), QStringLiteral("打开绘图工具"), true);
    chanAction = makeAction("stoneRoomChan", QStringLiteral("缠论"), QStringLiteral("缠论"), false);
    labaAction = makeAction("stoneRoomLaba", QStringLiteral("Tarrow线"), QStringLiteral("Tarrow线"), true);
    roadAction = makeAction("stoneRoomRoad", QStringLiteral("股道线"), QStringLiteral("股道线"), false);
    toolBar = newBar(QStringLiteral("stoneRoomToolBar"), Qt::ToolButtonIconOnly);
    toolBar->setIconSize(iconSize);
    toolBar->addActions({favoriteAction, drawAction, chanAction, labaAction, roadAction});

    fastBackAction = makeAction("stoneRoomFastBack", QStringLiteral("快退"), QStringLiteral("快退"), false);
    // In these tips 向前 means towards earlier bars and 向后 towards later ones: this action steps the
    // replay by -1, the next one by +1.
    stepBackAction = makeAction("stoneRoomStepBack", QStringLiteral("向前一根"), QStringLiteral("向前一根"), false);
    stepBackAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
    stepForwardAction =
        makeAction("stoneRoomStepForward", QStringLiteral("向后一根"), QStringLiteral("向后一根"), false);
    stepForwardAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
    fastForwardAction = makeAction("stoneRoomFastForward", QStringLiteral("快进"), QStringLiteral("快进"), false);
    latestAction = makeAction("stoneRoomLatest", QStringLiteral("最新"), QStringLiteral("跳转到最新"), false);
    toolBar->addActions({fastBackAction, stepBackAction, stepForwardAction, fastForwardAction, latestAction});

    stepLabel = new QLabel;
    stepLabel->setProperty("class", QStringLiteral("toolBarLabel"));
    stepLabel->setPixmap(renderTintedSvgIcon(iconDir + QStringLiteral("step.svg"), iconSize, plainIconColor()));
    // A plain label cannot be switched through the bar's action list. Wrapped in an action, it is
    // enabled and disabled together with the replay buttons in updateReplayControls.
    auto *labelAction = new QWidgetAction(this);
    labelAction->setDefaultWidget(stepLabel);
    stepLabelAction = labelAction;
    toolBar->addAction(stepLabelAction);
    stepEdit = new QLineEdit(QString::number(refreshMinutes));
    stepEdit->setObjectName(QStringLiteral("stepEdit"));
    stepEdit->setToolTip(QStringLiteral("定时刷新分钟数，默认1分钟"));
    stepEdit->setFixedSize(sz.stepWidth, sz.stepHeight);
    stepEdit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The edit owns the validator, which is deleted with it.
    stepEdit->setValidator(new StepValidator(stepEdit));
    toolBar->addWidget(stepEdit);
    toolBar->addSeparator();

    singleModeAction = makeAction("stoneRoomSingleMode", tr("只显主窗"), tr("只显示主窗口"), true);
    multiModeAction = makeAction("stoneRoomMultiMode", tr("多周期"), tr("多周期视图"), true);
    compareModeAction = makeAction("stoneRoomCompareMode", tr("股票比对"), tr("股票比对视图"), true);
    alignAction = makeAction("stoneRoomAlign", tr("对齐股票"), tr("对齐股票"), false);
    toolBar->addActions({singleModeAction, multiModeAction, compareModeAction, alignAction});
    // Tinting dereferences each of the fixed actions, so this has to follow the last makeAction.
    // The detach button does not exist yet and gets its icon separately below.
    tintToolBarIcons(buildTint());

    detachButton = new QToolButton;
    detachButton->setObjectName(QStringLiteral("stoneRoomDetachButton"));
    detachButton->setAutoRaise(true);
    detachButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    detachButton->setFixedSize(sz.toolWidth, sz.toolHeight);
    detachButton->setIconSize(iconSize);
    detachButton->setToolTip(QStringLiteral("独立窗口"));
    detachButton->setStyleSheet(
        QStringLiteral("QToolButton{padding-left:%1px;padding-right:%1px;background:transparent;border:none;}"
                       "QToolButton:hover{background:transparent;border:none;}"
                       "QToolButton:pressed{background:transparent;border:none;}")
            .arg(sz.detachPadding));
    const ToolBarTint tint = buildTint();
    detachButton->setIcon(makeTintedSvgIcon(iconDir + QStringLiteral("external-link.svg"), iconSize, tint.normal,
                                            tint.hover, tint.checked));

    periodGroup = new QActionGroup(periodBar);
    periodGroup->setExclusive(true);
    for (QAction *action : qAsConst(periodActions))
        periodGroup->addAction(action);
    connect(periodGroup, &QActionGroup::triggered, this, &HistroyPage::onPeriodActionTriggered);
    // setChecked emits toggled but not triggered, so marking the day period here does not run
    // onPeriodActionTriggered, although it is already connected.
    periodActions.at(PeriodDay)->setChecked(true);

    // Connected to toggled, so a check mark set by code would ask for the panel as well;
    // setFavoritePanelChecked blocks the signal for that reason. The drawing action listens to
    // triggered and reacts to the user's click alone.
    connect(favoriteAction, &QAction::toggled, this, &HistroyPage::requestFavoritePanel);
    connect(drawAction, &QAction::triggered, this, &HistroyPage::onDrawActionTriggered);
    connect(chanAction, &QAction::triggered, this, [this] {
        if (ChartView *view = focusedChartView())
            view->setDrawTool(12);
    });
    // Goes to both views whichever has the focus, unlike the drawing tools beside it, which go to
    // the focused one.
    connect(labaAction, &QAction::toggled, this, [this](bool on) {
        for (const QString &id : {mainViewId(), subViewId()}) {
            if (ChartView *view = chartViewOf(id))
                view->setLabaLineEnabled(on);
        }
    });
    connect(roadAction, &QAction::triggered, this, [this] {
        if (ChartView *view = focusedChartView())
            view->setDrawTool(10);
    });
    connect(fastBackAction, &QAction::triggered, this, [this] { stepReplay(-10); });
    connect(stepBackAction, &QAction::triggered, this, [this] { stepReplay(-1); });
    connect(stepForwardAction, &QAction::triggered, this, [this] { stepReplay(1); });
    connect(fastForwardAction, &QAction::triggered, this, [this] { stepReplay(10); });
    connect(latestAction, &QAction::triggered, this, &HistroyPage::jumpToLatest);
    connect(stepEdit, &QLineEdit::returnPressed, this, &HistroyPage::applyStepEdit);
    connect(alignAction, &QAction::triggered, this, &HistroyPage::alignCompareViews);
    connect(detachButton, &QToolButton::clicked, this, &HistroyPage::detachWindowRequested);
    for (QToolBar *bar : {periodBar, toolBar}) {
        // The position arrives in the coordinates of the bar that was clicked, so that bar is
        // passed along for the mapping to the screen.
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint &pos) { showToolBarContextMenu(bar, pos); });
    }

    viewModeGroup = new QActionGroup(this);
    viewModeGroup->setExclusive(true);
    for (QAction *action : {singleModeAction, multiModeAction, compareModeAction})
        viewModeGroup->addAction(action);
    connect(viewModeGroup, &QActionGroup::triggered, this, &HistroyPage::onViewModeActionTriggered);

    // The ids have to be read before the actions can be built from them.
    loadCommonDrawTools();
    rebuildCommonDrawToolActions();
    refreshToolBarButtons();
    restoreViewMode();
    refreshChanAction();
    updateReplayControls();

    for (QAction *action : qAsConst(periodActions)) {
        if (auto *button = qobject_cast<QToolButton *>(periodBar->widgetForAction(action))) {
            // "M15" and "M60" are wider than the narrow button in some fonts.
            button->setFixedHeight(sz.periodHeight);
            RowFit::heightHoldsText(button);
            // The width is the text plus 4 pixels, but at least the common button width: with a
            // minimum of 30, a text of 32 pixels gives 36 and one of 20 gives 30. The minimum is
            // captured by value because the sizes are gone once this method returns.
            RowFit::fixedWidthFromText(button, [button, least = sz.toolWidth] {
                return std::max(least, button->fontMetrics().horizontalAdvance(button->text()) + 4);
            });
            // "M15" and "M60" need the whole narrow button.
            button->setStyleSheet(QStringLiteral("QToolButton{padding-left:0px;padding-right:0px;}"));
        }
    }
    for (QAction *action : fixedToolActions()) {
        if (QWidget *button = toolBar->widgetForAction(action))
            button->setFixedSize(sz.toolWidth, sz.toolHeight);
    }

    // Both bars whole: none of their buttons goes behind an overflow
    // button, and a bar that does not fit its line moves to the next.
    for (QToolBar *bar : {periodBar, toolBar}) {
        RowFit::refitOn(bar, [bar] {
            const int whole = bar->sizeHint().width();
            if (bar->minimumWidth() != whole)
                bar->setMinimumWidth(whole);
        });
    }
    if (bannerRow) {
        bannerRow->addWidget(periodBar, 0, Qt::AlignVCenter);
        bannerRow->addWidget(toolBar, 0, Qt::AlignVCenter);
        // The stretch takes up the free width and pushes the detach button to the right end of the
        // row.
        bannerRow->addStretch();
        bannerRow->addWidget(detachButton, 0, Qt::AlignVCenter);
        RowFit::wrapGroups(banner, {bannerRow, bannerSecondLine}, {{toolBar}});
    }
}

QList<QAction *> HistroyPage::fixedToolActions() const
{
    // The one list behind both tinting and sizing. The periods, the step label and the user's
    // common drawing tools are not in it and are handled on their own.
    return {favoriteAction,    drawAction,   chanAction,       labaAction,      roadAction,
            fastBackAction,    stepBackAction, stepForwardAction, fastForwardAction, latestAction,
            singleModeAction, multiModeAction, compareModeAction, alignAction};
}

void HistroyPage::tintToolBarIcons(const ToolBarTint &tint)
{
    // The bar's existence stands for that of its actions, which are dereferenced below without a
    // test.
    if (!toolBar)
        return;
    const int side = scaledPx(16, 14);
    const QSize iconSize(side, side);
    // The icon is set on the action, not on its button, so it survives when refreshToolBarButtons
    // takes an action off the bar and puts it back.
    for (QAction *action : fixedToolActions())
        action->setIcon(makeTintedSvgIcon(iconPathOf(action), iconSize, tint.normal, tint.hover, tint.checked));
    if (detachButton) {
        detachButton->setIcon(makeTintedSvgIcon(iconDir + QStringLiteral("external-link.svg"), iconSize, tint.normal,
                                                tint.hover, tint.checked));
        detachButton->setIconSize(iconSize);
    }
}

void HistroyPage::refreshToolBarButtons()
{
    // The main-line marks follow the newest energy rows on every refresh.
    if (energyModel)
        energyModel->refreshHotMarks();
    if (!toolBar)
        return;
    // Takes the two line actions off and puts them back just before the fast-back button, so
    // repeated calls end in the same order. Should that button not be on the bar, they go to its
    // end.
    const QList<QAction *> onBar = toolBar->actions();
    for (QAction *action : {labaAction, roadAction}) {
        if (onBar.contains(action))
            toolBar->removeAction(action);
    }
    if (toolBar->actions().contains(fastBackAction))
        toolBar->insertActions(fastBackAction, {labaAction, roadAction});
    else
        toolBar->addActions({labaAction, roadAction});
    const BarSizes sz;
    // An action put back on the bar gets a new button, which knows nothing of the old one's size.
    // That is why the sizes are set after the moves and not before.
    for (QAction *action : fixedToolActions()) {
        QWidget *button = toolBar->widgetForAction(action);
        if (!button)
            continue;
        button->setFixedSize(sz.toolWidth, sz.toolHeight);
        if (auto *tool = qobject_cast<QToolButton *>(button)) {
            tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
            tool->setIconSize(QSize(sz.icon, sz.icon));
        }
    }
}

// --- Row state ------------------------------------------------------------------------------

void HistroyPage::updateModeButton()
{
    if (!modeButton)
        return;
    // Setting the check mark from realtimeMode must not look like a switch made by the user, so
    // the button's signals are held back until the method ends.
    const QSignalBlocker block(modeButton);
    modeButton->setChecked(realtimeMode);
    if (realtimeMode) {
        modeButton->setText(QStringLiteral("实时模式"));
        modeButton->setToolTip(QStringLiteral("当前为实时模式，数据将定时更新！"));
    } else {
        modeButton->setText(QStringLiteral("历史重演"));
        modeButton->setToolTip(QStringLiteral("交易就是研究历史，研究历史就是研究当下！"));
    }
    // Measured after the text is set, since the width follows it: with 12 pixels of padding and a
    // text 56 wide, the button is fixed at 68.
    const int textWidth = QFontMetrics(modeButton->font()).horizontalAdvance(modeButton->text());
    modeButton->setFixedSize(scaledPx(12, 8) + textWidth, std::max(modeButton->minimumHeight(), scaledPx(22)));
}

void HistroyPage::applyStepEdit()
{
    if (!stepEdit)
        return;
    refreshMinutes = normalizedStepMinutes(stepEdit->text());
    // Written back so that the field shows the value in use. setText does not emit returnPressed,
    // so this does not call itself again.
    stepEdit->setText(QString::number(refreshMinutes));
}

void HistroyPage::updateReplayControls()
{
    if (!toolBar)
        return;
    // The replay buttons work unless the two-period view says otherwise. There they need the
    // commands to go to a view other than the lower one and the main view to show days: with the
    // main view on 60 minutes they are off. The result depends on focus, period and view mode, so
    // a change of any of these has to lead here.
    bool enabled = true;
    if (viewMode == 1) {
        const PairView *main = mainView();
        enabled = chartCmdWindowId != subViewId() && chartService && main && main->periodId() == PeriodDay;
    }
    // Disabling an action also silences its shortcut, so Ctrl+Left and Ctrl+Right stop together
    // with the buttons.
    for (QAction *action : {fastBackAction, stepBackAction, stepForwardAction, fastForwardAction, latestAction,
                            stepLabelAction})
        action->setEnabled(enabled);
    stepLabel->setEnabled(enabled);
    // Aligning concerns the two stocks of the compare view, which is mode 2.
    alignAction->setEnabled(viewMode == 2);
    // The field holds the refresh minutes, which do not depend on the replay, so it stays usable
    // while the label beside it is dimmed.
    stepEdit->setEnabled(true);
    const int side = scaledPx(16, 14);
    const QColor color = enabled ? plainIconColor() : dimmedIconColor(plainIconColor());
    stepLabel->setPixmap(renderTintedSvgIcon(iconDir + QStringLiteral("step.svg"), QSize(side, side), color));
}

void HistroyPage::refreshChanAction()
{
    // createChartArea and the views' signals call this too, so it must cope with a bar that is not
    // built yet.
    if (!chanAction)
        return;
    const bool on = isChanGlobalEnabled();
    chanAction->setEnabled(on);
    chanAction->setToolTip(on ? QStringLiteral("缠论") : QStringLiteral("缠论已关闭，按 Tab 开启"));
}

void HistroyPage::setFavoritePanelChecked(bool checked)
{
    if (!favoriteAction)
        return;
    // The action's toggled signal is connected to requestFavoritePanel. Unblocked, reporting the
    // panel's state here would ask for the panel again.
    const QSignalBlocker block(favoriteAction);
    favoriteAction->setChecked(checked);
}

void HistroyPage::setDetachButtonVisible(bool visible)
{
    if (detachButton)
        detachButton->setVisible(visible);
}

// --- Drawing --------------------------------------------------------------------------------

ChartView *HistroyPage::focusedChartView() const
{
    PairView *view = focusedPairView();
    // Null when no view has the focus or the view has no chart, so callers test the result.
    return view ? view->chartView() : nullptr;
}

void HistroyPage::onDrawActionTriggered(bool checked)
{
    if (!checked) {
        if (drawToolBar)
            drawToolBar->hide();
        // After a click the action is already unchecked. This is for a direct call with false,
        // where the mark would otherwise stay on with the palette hidden.
        if (drawAction->isChecked()) {
            const QSignalBlocker block(drawAction);
            drawAction->setChecked(false);
        }
        return;
    }
    // Made at the first use and kept afterwards, so its connections are set up once. The top-level
    // window owns it.
    if (!drawToolBar) {
        drawToolBar = new FloatingToolBar(window());
        connect(drawToolBar, &FloatingToolBar::toolSelected, this, &HistroyPage::applyDrawTool);
        // Closing the palette by its own means clears the mark. That emits toggled and not
        // triggered, so this method is not entered again.
        connect(drawToolBar, &FloatingToolBar::closed, this, [this] { drawAction->setChecked(false); });
    }
    // Shown before it is placed, because the width used for centring is settled once the palette
    // has been laid out.
    drawToolBar->show();
    drawToolBar->raise();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // Centred across the page, a quarter of the way down: a page 1200 wide and 800 high at (100,
    // 50) with a palette 300 wide puts it at (550, 250).
    drawToolBar->move(origin.x() + (width() - drawToolBar->width()) / 2, origin.y() + height() / 4);
}

void HistroyPage::hideDrawToolBarForContextChange()
{
    if (drawToolBar)
        drawToolBar->hide();
    // Tested separately from the palette, since the action exists from the building of the bar and
    // the palette only after its first use.
    if (drawAction) {
        const QSignalBlocker block(drawAction);
        drawAction->setChecked(false);
    }
}

void HistroyPage::applyDrawTool(int toolId)
{
    ChartView *view = focusedChartView();
    if (!view)
        return;
    // Id 100 is not handed to the view as a tool: it asks the user about clearing the drawings.
    // The palette and the common tool buttons both end up here, so it works the same from either.
    if (toolId == 100)
        confirmClearDrawings(this, view);
    else
        view->setDrawTool(toolId);
}

void HistroyPage::loadCommonDrawTools()
{
    // The leading colons are needed: inside the class the plain name means this method, which
    // hides the free function.
    commonDrawTools = ::loadCommonDrawTools(chartSettings, stoneRoomCommonDrawToolsKey);
}

void HistroyPage::saveCommonDrawTools()
{
    ::saveCommonDrawTools(chartSettings, stoneRoomCommonDrawToolsKey, commonDrawTools, this);
}

void HistroyPage::rebuildCommonDrawToolActions()
{
    if (!toolBar)
        return;
    // The old actions leave the bar at once but are deleted later from the event loop, so one
    // whose signal is still being handled stays valid until then.
    for (QAction *action : qAsConst(commonDrawToolActions)) {
        toolBar->removeAction(action);
        action->deleteLater();
    }
    // Emptied right away, so a theme pass cannot reach actions that are waiting to be deleted.
    commonDrawToolActions.clear();
    const BarSizes sz;
    const QHash<int, DrawingToolInfo> index = drawToolIndex();
    for (int id : qAsConst(commonDrawTools)) {
        const auto it = index.constFind(id);
        // An id missing from the catalogue gets no button but stays in commonDrawTools, and so is
        // saved again with the rest.
        if (it == index.constEnd())
            continue;
        auto *action = new QAction(this);
        action->setToolTip(it->name);
        // applyStoneRoomTheme reads this id back to find the icon when it recolours the button.
        action->setData(id);
        action->setIcon(loadThemedIcon(it->iconPath, plainIconColor(), QSize(sz.icon, sz.icon)));
        connect(action, &QAction::triggered, this, [this, id] { applyDrawTool(id); });
        toolBar->addAction(action);
        // The bar creates the button in addAction, so the size can be set only after that.
        if (QWidget *button = toolBar->widgetForAction(action))
            button->setFixedSize(sz.toolWidth, sz.toolHeight);
        commonDrawToolActions.append(action);
    }
}

// --- Right-click menu -----------------------------------------------------------------------

void HistroyPage::showToolBarContextMenu(QWidget *bar, const QPoint &pos)
{
    if (!bar)
        return;
    // The menu lives on the stack, so runMenu must not return before it is closed.
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("配置常用绘图工具")), &QAction::triggered, this, [this] {
        // The dialog works on a copy, so cancelling it leaves the list, the settings and the
        // buttons as they were.
        QList<int> tools = commonDrawTools;
        if (!runCommonDrawToolDialog(this, tools))
            return;
        commonDrawTools = tools;
        saveCommonDrawTools();
        rebuildCommonDrawToolActions();
    });
    QMenu *chanMenu = menu.addMenu(QStringLiteral("缠论"));
    addChanFlagEntries(chanMenu, this, [this](int which, bool on) { onChanFlagToggled(which, on); });
    chanMenu->addSeparator();
    connect(chanMenu->addAction(QStringLiteral("设置")), &QAction::triggered, this, &HistroyPage::runChanStyleDialog);
    ChartMenus::runMenu(&menu, bar->mapToGlobal(pos));
}

void HistroyPage::onChanFlagToggled(int which, bool checked)
{
    // Saved once, and the complete set of flags that comes back goes to the views, not just the
    // one that changed.
    const ChanTheoryFlags flags = saveChanFlag(which, checked, this);
    // The map's keys serve as the list of views. An id can be there without a chart behind it, so
    // each is tested.
    for (auto it = periodIndexByView.constBegin(); it != periodIndexByView.constEnd(); ++it) {
        if (ChartView *view = chartViewOf(it.key()))
            view->setChanTheoryFlags(flags, false);
    }
}

void HistroyPage::runChanStyleDialog()
{
    // A local style for the dialog to fill in. If it is cancelled, nothing reaches the charts.
    ChanTheoryStyle style;
    if (!::runChanStyleDialog(this, &style))
        return;
    for (auto it = periodIndexByView.constBegin(); it != periodIndexByView.constEnd(); ++it) {
        if (ChartView *view = chartViewOf(it.key()))
            view->setChanTheoryStyle(style, false);
    }
}
