#include "repeatguard.h"

#include "clock.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QVariant>
#include <QVariantHash>

namespace {

// Kept on the button itself, so a destroyed button takes its times along:
// stock → when its last order went out (Clock::monotonicMs).
const char lastOrdersProperty[] = "kelvaneLastOrdersMs";

} // namespace

bool RepeatGuard::pass(QObject *button, const QString &stock)
{
    if (!button)
        return true;
    const qint64 now = Clock::monotonicMs();
    const qint64 interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    QVariantHash last = button->property(lastOrdersProperty).toHash();
    // Orders older than the interval guard nothing any more.
    for (auto it = last.begin(); it != last.end();) {
        const qint64 elapsed = now - it.value().toLongLong();
        if (elapsed < 0 || elapsed >= interval)
            it = last.erase(it);
        else
            ++it;
    }
    const bool repeat = last.contains(stock);
    if (!repeat)
        last.insert(stock, now);
    button->setProperty(lastOrdersProperty, last);
    return !repeat;
}

QString RepeatGuard::swallowedLine(const QString &what, const QString &stock)
{
    QString order = what;
    if (!stock.isEmpty())
        order += QLatin1Char(' ') + stock;
    return QStringLiteral("重复点击已忽略：") + order;
}
