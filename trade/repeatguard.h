#pragma once

// One gesture on an order button sends one order. A double-click on a push
// button clicks it twice (press, release, double-click, release), and a
// hasty second click or a bouncing mouse does the same: each would send the
// order again. The guard lets the first click of a button through and drops
// every further click of that same button until the system's double-click
// interval has passed since its last click. Other buttons are not affected.
// GUI thread only.

#include <QAbstractButton>
#include <QObject>

namespace RepeatGuard {

// True when a click of button now is a new gesture; false for a repeat.
// The time comes from the program's clock (Clock::now), so tests pin it.
bool pass(QObject *button);

// Connects button's clicked() to f in context, through the guard.
template<typename Func>
QMetaObject::Connection connectClicked(QAbstractButton *button, const QObject *context, Func f)
{
    return QObject::connect(button, &QAbstractButton::clicked, context, [button, f]() {
        if (pass(button))
            f();
    });
}

} // namespace RepeatGuard
