#pragma once

// Answers a context menu the code under test opens with QMenu::exec, as
// the user does with the keyboard, after running a step while the menu is
// open (a refresh, a refill, a quote arriving under the mouse).

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace MenuDriver {

// The next popup menu that opens: meanwhile runs, then the entry with that
// text is chosen (an empty entry or one not found closes the menu). Returns
// at once; *opened turns true once the menu was seen. Gives up after ~10 s.
inline void answerNextMenu(const QString &entry, std::function<void()> meanwhile = {},
                           std::shared_ptr<bool> opened = {})
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, ticks, entry, meanwhile, opened] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu && ++*ticks < 1000)
            return;
        timer->stop();
        timer->deleteLater();
        if (!menu)
            return;
        if (opened)
            *opened = true;
        if (meanwhile)
            meanwhile();
        for (QAction *action : menu->actions()) {
            if (!entry.isEmpty() && action->text() == entry) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        menu->close();
    });
    timer->start();
}

} // namespace MenuDriver
