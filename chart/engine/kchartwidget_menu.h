#pragma once

#include <QPoint>

#include <functional>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// The right-click menus of KChartWidget and the modal steps they run.
//
// The builders make a menu and nothing else: every action carries its Entry
// as data(), and KChartWidget::contextMenuEvent acts on the chosen one after
// the menu returns. Menus and the edit dialogs run through runMenu and
// runDialog, which a test replaces so it can look at a menu, choose an entry
// or fill a dialog without an event loop of their own.
//
// GUI thread only.
namespace ChartMenus {

enum Entry {
    NoEntry = 0,
    // Menu of a drawn object.
    EditEntry,
    DeleteEntry,
    LockEntry, // "锁定" or "解锁"
    // Chart menu.
    TradeBuyEntry,
    TradeSellEntry,
    ClearTradesEntry,
    AddSubchartEntry,
    RemoveSubchartEntry,
    NoAdjustEntry,
    FrontAdjustEntry,
    BackAdjustEntry,
    LinearScaleEntry,
    LogScaleEntry,
    IndicatorsEntry, // "隐藏指标" or "显示指标"
    LabaLineEntry,   // "隐藏腊八线" or "显示腊八线"
    AddToBbcEntry,
    AddToFavoritePoolEntry,
};

// What the chart menu offers, read from the chart as it opens.
struct ChartMenuState
{
    bool tradeEntries = false; // one-minute bars with the crosshair on
    int adjustType = 0;        // AdjustType
    int scaleMode = 1;         // 0 linear, 1 logarithmic
    bool showIndicators = true;
    bool labaEntry = false; // the bands are enabled and the daily bands visible
    bool labaLineVisible = true;
};

// 编辑, 删除, and 锁定 or 解锁.
QMenu *buildObjectMenu(bool locked, QWidget *parent);
QMenu *buildChartMenu(const ChartMenuState &state, QWidget *parent);

// The chosen entry of a closed menu; NoEntry when nothing was chosen.
Entry entryOf(const QAction *action);

// Runs menu modally at globalPos and returns the chosen action, or null.
QAction *runMenu(QMenu *menu, const QPoint &globalPos);
// Runs dialog modally and returns its result code.
int runDialog(QDialog *dialog);

// Replacements for tests. An empty function brings back QMenu::exec and
// QDialog::exec, which without a screen (the "offscreen" platform) close at
// once with a warning instead of waiting for good. Each returns the one it
// replaces.
using MenuRunner = std::function<QAction *(QMenu *menu, const QPoint &globalPos)>;
using DialogRunner = std::function<int(QDialog *dialog)>;
MenuRunner setMenuRunner(MenuRunner runner);
DialogRunner setDialogRunner(DialogRunner runner);

} // namespace ChartMenus
