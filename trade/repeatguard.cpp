#include "repeatguard.h"

#include "clock.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QVariant>

namespace {

// Kept on the button itself, so a destroyed button takes its time along.
const char lastClickProperty[] = "kelvaneLastOrderClickMs";

} // namespace

bool RepeatGuard::pass(QObject *button)
{
    if (!button)
        return true;
    const qint64 now = Clock::now().toMSecsSinceEpoch();
    const QVariant last = button->property(lastClickProperty);
    button->setProperty(lastClickProperty, now);
    if (!last.isValid())
        return true;
    const qint64 elapsed = now - last.toLongLong();
    // A clock set back makes the interval negative: a new gesture then.
    return elapsed < 0 || elapsed >= QGuiApplication::styleHints()->mouseDoubleClickInterval();
}
