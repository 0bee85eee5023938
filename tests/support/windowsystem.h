#pragma once

// Events as the window system delivers them, not as a widget sends them to
// itself: spontaneous, so the application routes them as it routes the
// user's (an ignored wheel turn goes on to the parent; a close reaches the
// window, which closes its widget).

#include <QApplication>
#include <QCloseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace WindowSystem {

// A turn of the mouse wheel with the pointer at the middle of over; dy > 0
// away from the user.
inline void turnWheel(QWidget *over, int dy)
{
    const QPoint at = over->rect().center();
    QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    // notify, not sendEvent, which would take the mark off.
    qApp->notify(over, &event);
}

// The window manager closes a shown window (Alt+F4, the task bar, the
// session ending).
inline void closeWindow(QWidget *window)
{
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close);
    qApp->notify(window->windowHandle(), &close);
}

} // namespace WindowSystem
