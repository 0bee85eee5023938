#pragma once

// Mouse and wheel input for the chart tests. Presses, releases and double
// clicks go through QTest; moves are sent as events of their own, since a
// QTest move on a widget carries no held button.

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTest>

namespace MouseFixtures {

inline void press(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mousePress(w, button, mods, pos);
}

inline void release(QWidget *w, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mouseRelease(w, button, mods, pos);
}

// A move with buttons held (none: a hover).
inline void move(QWidget *w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent event(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, buttons, mods);
    QApplication::sendEvent(w, &event);
}

// Press at from, move to to with the button held, release there.
inline void drag(QWidget *w, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    press(w, from, button, mods);
    move(w, to, button, mods);
    release(w, to, button, mods);
}

inline void click(QWidget *w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    press(w, pos, Qt::LeftButton, mods);
    release(w, pos, Qt::LeftButton, mods);
}

inline void wheel(QWidget *w, QPoint pos, int deltaY)
{
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

} // namespace MouseFixtures
