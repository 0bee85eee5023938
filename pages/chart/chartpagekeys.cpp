/*
 * Screens typed keys for the key wizard and carries out or translates the commands it returns. A
 * key press passes checks of window, focus, modifiers and text in turn, and the first failure
 * gives an empty string. The command functions match exact texts and report an unknown one, so a
 * caller can try one after the other.
 */
#include "chartpagekeys.h"

#include "chartview.h"
#include "globals.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

bool isTextField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
        || qobject_cast<const QComboBox *>(w);
}

bool isWizardChar(QChar c)
{
    // Plain ASCII ranges, because QChar's letter and digit tests would also accept Chinese
    // characters and full-width digits.
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '.';
}

} // namespace

QString keyWizardTextFor(const QWidget *page, const QEvent *event)
{
    if (!page || !event || event->type() != QEvent::KeyPress || !page->isVisible())
        return QString();
    const QWidget *top = page->window();
    if (!top || top != QApplication::activeWindow())
        return QString();
    const QWidget *focus = QApplication::focusWidget();
    if (focus) {
        // Tested before ancestry, so a text field inside the page also keeps its keys; without any
        // focus widget the key passes.
        if (isTextField(focus) || qobject_cast<const QDialog *>(focus->window()))
            return QString();
        if (focus != page && !page->isAncestorOf(focus))
            return QString();
    }
    const auto *key = static_cast<const QKeyEvent *>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    // Shift counts as a modifier here, so a capital letter gets through only by Caps Lock.
    if (mods != Qt::NoModifier && mods != Qt::KeypadModifier)
        return QString();
    const QString text = key->text();
    if (text.size() != 1 || !isWizardChar(text.at(0)))
        return QString();
    return text;
}

bool isChartStockCode(const QString &code)
{
    QString digits = code;
    // Only one prefix is cut: "sh600000" leaves "600000", while "SHSZ6000" leaves "SZ6000" and
    // fails the digit test.
    if (digits.startsWith(QLatin1String("SH"), Qt::CaseInsensitive)
        || digits.startsWith(QLatin1String("SZ"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    if (digits.size() != 6)
        return false;
    for (QChar c : digits)
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    return true;
}

bool runKeyWizardViewCommand(ChartView *view, const QString &type)
{
    if (!view)
        return false;
    if (type == QStringLiteral("最新")) {
        // Set first, so that backToLatest runs with the current source.
        view->setUseWjfRealtime(wjfRealtimeEnabled);
        view->backToLatest();
    } else if (type == QStringLiteral("前一日")) {
        view->stepBars(-1);
    } else if (type == QStringLiteral("后一日")) {
        view->stepBars(1);
    } else {
        return false;
    }
    return true;
}

int keyWizardPeriodOf(const QString &type)
{
    static const QHash<QString, int> periods = {
        {QStringLiteral("1分钟"), 0}, {QStringLiteral("5分钟"), 1},  {QStringLiteral("15分钟"), 2},
        {QStringLiteral("30分钟"), 3}, {QStringLiteral("60分钟"), 4}, {QStringLiteral("日线图"), 5},
        {QStringLiteral("周线图"), 6}, {QStringLiteral("月线图"), 7},
    };
    // The fallback must be -1, since 0 is the id of "1分钟".
    return periods.value(type, -1);
}
