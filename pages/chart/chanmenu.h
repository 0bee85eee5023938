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
// saves and returns them; any other index changes nothing. A write the file
// refuses is said in a warning over parent; the flags still come back for
// the views of this run.
ChanTheoryFlags saveChanFlag(int which, bool on, QWidget *parent = nullptr);
// Runs the style dialog over the saved style through ChartMenus::runDialog;
// accepted: the style is saved, put in *style, and true comes back (a
// refused write is said as for the flags).
bool runChanStyleDialog(QWidget *parent, ChanTheoryStyle *style);
