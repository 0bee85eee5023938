#include "focusguard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace {

// One filter for every guarded control.
class WheelFilter : public QObject
{
public:
    static WheelFilter *instance()
    {
        static WheelFilter *filter = new WheelFilter;
        return filter;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control || control->hasFocus())
            return false;
        // Ignored and taken: the application hands an ignored wheel on to
        // the parent, and the control never sees it.
        event->ignore();
        return true;
    }
};

bool takesTheWheel(const QWidget *w)
{
    if (qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w))
        return true;
    return qobject_cast<const QAbstractSlider *>(w) && !qobject_cast<const QScrollBar *>(w);
}

// What a switch of pages does with the focus: inside the new page it lands
// on a control the user never chose.
void restIfInside(QWidget *page)
{
    if (!page)
        return;
    QWidget *focus = page->window()->focusWidget();
    if (focus && focus != page && page->isAncestorOf(focus))
        FocusGuard::restOn(page);
}

} // namespace

void FocusGuard::wheelNeedsFocus(QWidget *control)
{
    if (!control)
        return;
    // The wheel gives no focus: Qt::WheelFocus is StrongFocus plus that.
    if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
    control->removeEventFilter(WheelFilter::instance());
    control->installEventFilter(WheelFilter::instance());
}

void FocusGuard::wheelNeedsFocusBelow(QWidget *root)
{
    if (!root)
        return;
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (takesTheWheel(w))
            wheelNeedsFocus(w);
    }
}

void FocusGuard::restOn(QWidget *page)
{
    if (page)
        page->setFocus(Qt::OtherFocusReason);
}

void FocusGuard::keepFocusOffNewPages(QStackedWidget *stack)
{
    if (!stack)
        return;
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, [stack] { restIfInside(stack->currentWidget()); });
}

void FocusGuard::keepFocusOffNewPages(QTabWidget *tabs)
{
    if (!tabs)
        return;
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs] { restIfInside(tabs->currentWidget()); });
}
