#pragma once

// Keys and the wheel act only on a control the user chose. A spin box, a
// combo box or a slider takes the wheel without the focus, so scrolling a
// form past one changes its value; a stack that shows another page hands
// the focus to that page's first control, and a window that becomes active
// with no focus of its own gives it to its first control, where a Space or
// an arrow key then switches something the user never touched. GUI thread
// only.

class QStackedWidget;
class QTabWidget;
class QWidget;

namespace FocusGuard {

// The control takes the wheel only while it has the focus (a click or Tab
// gives it; the wheel itself no longer does). Unfocused, the wheel goes on
// to its parent, so a form in a scroll area scrolls.
void wheelNeedsFocus(QWidget *control);
// The same for every spin box, combo box and slider (not the scroll bars)
// inside root.
void wheelNeedsFocusBelow(QWidget *root);

// The keyboard focus rests on the page itself, on no control of it: keys
// typed then reach no switch, and the window gives it back to the page when
// it becomes active again.
void restOn(QWidget *page);

// A page the stack (or the tab widget) shows gets no control focused by the
// switch: the focus rests on the page (restOn) wherever the switch would
// have put it inside the page.
void keepFocusOffNewPages(QStackedWidget *stack);
void keepFocusOffNewPages(QTabWidget *tabs);

} // namespace FocusGuard
