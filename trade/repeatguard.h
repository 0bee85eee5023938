#pragma once

// One gesture on an order button sends one order. A double-click on a push
// button clicks it twice (press, release, double-click, release), and a
// hasty second click or a bouncing mouse does the same: each would send the
// order again. The guard is keyed on what the order is, the button and the
// stock it orders: an order of the same key within the system's
// double-click interval after the last one that went out is swallowed, and
// the caller logs it. Another stock on the same button is another order and
// goes at once; so does the same order once the interval has passed since
// the last one that went out, however often the user clicked meanwhile.
// The interval runs on Clock::monotonicMs.
//
// And only a click sends: a guarded button is never a dialog's default
// button and never takes the focus, so Return, Enter or Space typed
// anywhere in its window sends nothing. GUI thread only.

#include "clickonly.h"

#include <QAbstractButton>
#include <QObject>
#include <QString>

namespace RepeatGuard {

// True when button's order of stock (empty for an order of no stock) may
// go now, and then it counts as gone; false for a repeat.
bool pass(QObject *button, const QString &stock);

// The log line of a swallowed repeat of the order named what.
QString swallowedLine(const QString &what, const QString &stock);

// Connects button's clicked() to f in context, through the guard: stock()
// gives the stock the click orders (empty for none). A repeat sends
// nothing; log gets its line, naming the order what. The button is made
// click-only (clickonly.h).
template<typename StockFunc, typename Func, typename LogFunc>
QMetaObject::Connection connectClicked(QAbstractButton *button, const QObject *context, const QString &what,
                                       StockFunc stock, Func f, LogFunc log)
{
    ClickOnly::make(button);
    return QObject::connect(button, &QAbstractButton::clicked, context, [button, what, stock, f, log]() {
        const QString code = stock();
        if (pass(button, code))
            f();
        else
            log(swallowedLine(what, code));
    });
}

} // namespace RepeatGuard
