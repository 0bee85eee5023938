/*
 * Takes keyboard focus from a button, and the default flags that only push buttons have.
 */
#include "clickonly.h"

#include <QAbstractButton>
#include <QPushButton>

void ClickOnly::make(QAbstractButton *button)
{
    if (!button)
        return;
    if (auto *push = qobject_cast<QPushButton *>(button)) {
        push->setAutoDefault(false);
        push->setDefault(false);
    }
    button->setFocusPolicy(Qt::NoFocus);
}
