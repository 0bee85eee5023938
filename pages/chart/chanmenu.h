#pragma once

// The 缠论 part of the chart pages' tool-bar menus: the five overlay
// switches, checked from the saved flags, and the style dialog. Each page
// hands the result to its own views. GUI thread only.

#include "chantheorysettings.h"

#include <functional>

class QMenu;
class QObject;
class QWidget;

// Adds 顶底, 笔, 线段, 笔中枢 and 段中枢 (checkable, from the saved flags) to
// menu; toggling entry i calls toggled(i, on) for as long as context lives.
void addChanFlagEntries(QMenu *menu, QObject *context, const std::function<void(int, bool)> &toggled);
// Re-reads the saved flags, sets switch which (0..4, in menu order) to on,
// saves and returns them; any other index changes nothing.
ChanTheoryFlags saveChanFlag(int which, bool on);
// Runs the style dialog over the saved style through ChartMenus::runDialog;
// accepted: the style is saved, put in *style, and true comes back.
bool runChanStyleDialog(QWidget *parent, ChanTheoryStyle *style);
