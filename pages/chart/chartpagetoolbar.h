#pragma once

// The one-row tool bar "stoneRoomPeriodBar" of a chart page: ten period
// actions (M1 … 年, ids 0-9), the 自选, 绘图 and 缠论 actions, the band-line
// (Tarrow线) and 股道线 actions, and the page's common drawing tools, kept
// under the page's own key of chartSettings. Its context menu configures
// the common tools and the Chan overlays; the 绘图 action shows the
// floating drawing palette.
//
// This widget is the row the page puts above its header: the tool bar in a
// horizontal box with stretch 1. The page hands it its view (every action
// but 自选 does nothing without one) and reacts to periodTriggered with its
// own selectPeriod. A page of several views hands it the focused one, and
// says which views the Chan settings and Tarrow线 reach.
//
// GUI thread only.

#include "chartpagestyle.h"
#include "chartview.h"
#include "floatingtoolbar.h"

#include <QAction>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QHBoxLayout;
class QMenu;
class QToolBar;

// How a page's tool bar differs from the usual one.
struct ChartPageToolBarLook
{
    bool favoriteAction = true;  // 自选 after the periods
    // The periods on a bar of their own, and the tools moved to a second
    // line while the row is too narrow for both: no tool goes behind the
    // bar's overflow button. Off: one bar, as the other pages have it.
    bool wrapTools = false;
    int toolWidthAtScale1 = 38;  // icon buttons are max(1, this × scale) wide
    ChartPageColors (*colorsOf)(int skin) = chartPageColors;
};

class ChartPageToolBar : public QWidget
{
    Q_OBJECT
public:
    using ViewList = QList<ChartView *>;
    using ViewsFunction = std::function<ViewList()>;

    // commonToolsKey: the page's key of chartSettings for its common tools.
    ChartPageToolBar(const QString &commonToolsKey, QWidget *page, const ChartPageToolBarLook &look = {});

    void setView(ChartView *view);
    ChartView *view() const { return chartView; }
    // The views the Chan switches and style reach, and those Tarrow线
    // reaches; the tool bar's view while not set.
    void setSettingsViews(ViewsFunction views) { settingsViews = std::move(views); }
    void setBandLineViews(ViewsFunction views) { bandLineViews = std::move(views); }
    // Rebuilt common tools go before end (a separator the page placed after
    // them) while it is on the bar; at the bar's end otherwise.
    void setCommonToolsEnd(QAction *end) { commonEnd = end; }
    QAction *commonToolsEnd() const { return commonEnd; }
    // The separator after the period actions.
    QAction *periodsEnd() const { return periodSeparator; }

    QToolBar *toolBar() const { return bar; }
    // The bar of the period actions: toolBar() unless the look wraps.
    QToolBar *periodToolBar() const { return periodsBar ? periodsBar : bar; }
    QActionGroup *periodGroup() const { return periods; }
    const QList<QAction *> &periodActions() const { return periodList; }
    // 自选; not on the bar when the look has none.
    QAction *favoriteAction() const { return favorite; }
    QAction *drawingAction() const { return drawing; }
    QAction *chanAction() const { return chan; }
    QAction *bandLineAction() const { return bandLine; }
    QAction *roadLineAction() const { return roadLine; }
    const QList<int> &commonToolIds() const { return commonTools; }
    const QList<QAction *> &commonToolActions() const { return commonActions; }
    FloatingToolBar *floatingPalette() const { return palette; }

    // Checks the action of the view's period (日 for 5 and anything else),
    // without emitting.
    void syncPeriodAction();
    // Re-colours and re-sizes the tool bar for the current skin and scale.
    void applyTheme();
    // Puts Tarrow线 and 股道线 just before the first common tool.
    void placeLineActions();
    // The common tool list from its key (defaults written when the key is
    // absent), saved back, and its actions rebuilt.
    void loadCommonDrawTools();
    void saveCommonDrawTools();
    void rebuildCommonToolActions();
    // The 自选 action's checked state, without emitting.
    void setFavoritePanelChecked(bool checked);
    // Enables the Chan action by the global Chan switch, with its tooltip.
    void refreshChanAction();
    // A drawing tool chosen: 100 asks and clears the drawings, any other id
    // goes to the view.
    void onDrawingTool(int toolId);
    // 绘图 toggled: on shows the palette (made on first use over the page's
    // top-level window) while there is a view; off hides it.
    void onDrawingToggled(bool checked);
    // The palette was closed: 绘图 is unchecked without a toggle.
    void onPaletteClosed();
    // The page was hidden: the palette goes and 绘图 is unchecked silently.
    void hidePalette();
    // The Chan switch of a menu entry (0 顶底, 1 笔, 2 线段, 3 笔中枢,
    // 4 段中枢) saved and handed to the settings views.
    void onChanFlagToggled(int which, bool checked);
    // Tarrow线 for the band-line views.
    void onBandLineToggled(bool on);
    // The context menu's entries, wired; the caller owns the menu.
    QMenu *createContextMenu(QWidget *parent);
    void showContextMenu(const QPoint &pos);

    // The colours and sizes applyTheme used last.
    const ChartPageColors &colors() const { return currentColors; }
    const ChartPageSizes &sizes() const { return currentSizes; }

signals:
    // A period action was triggered (id 0-9).
    void periodTriggered(int periodId);
    // 自选 toggled.
    void requestFavoritePanel(bool visible);

private:
    ViewList viewsOf(const ViewsFunction &views) const;
    void runChanStyleDialog();
    void runCommonToolsDialog();
    void styleToolButtons();
    void sizePeriodButtons();
    // The five tool icons and the common tool icons in the current colours.
    void tintIcons();
    QList<QAction *> toolActions() const;

    QString commonKey;
    QWidget *page = nullptr;
    ChartPageToolBarLook look;
    QPointer<ChartView> chartView;
    ViewsFunction settingsViews;
    ViewsFunction bandLineViews;
    QAction *periodSeparator = nullptr;
    QPointer<QAction> commonEnd;
    QHBoxLayout *row = nullptr;
    QToolBar *bar = nullptr;
    // The periods' own bar and the second line of a wrapping look.
    QToolBar *periodsBar = nullptr;
    QHBoxLayout *secondLine = nullptr;
    void wrapToFit();
    QActionGroup *periods = nullptr;
    QList<QAction *> periodList;
    QAction *favorite = nullptr;
    QAction *drawing = nullptr;
    QAction *chan = nullptr;
    QAction *bandLine = nullptr;
    QAction *roadLine = nullptr;
    QList<int> commonTools;
    QList<QAction *> commonActions;
    QPointer<FloatingToolBar> palette;
    ChartPageColors currentColors;
    ChartPageSizes currentSizes;
};
