#pragma once

// Buttons that only a click presses. A push button in a dialog is
// auto-default: the first one in the focus chain is clicked by Return typed
// anywhere in the dialog, and one that holds the focus (as it does after a
// click) by Return or Space. A button that sends an order, or destroys
// stored data without asking, must not act on a key meant for something
// else. GUI thread only.

class QAbstractButton;

namespace ClickOnly {

// No default, no auto-default, no focus (a click does not give it the
// focus either): Return, Enter and Space never press the button.
void make(QAbstractButton *button);

} // namespace ClickOnly
