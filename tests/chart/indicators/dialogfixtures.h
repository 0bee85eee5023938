#pragma once

// Helpers for the indicator dialog tests: controls found by their form label,
// and a script that answers the settings dialogs and menus the list dialogs
// run.

#include "indicatorconfig.h"
#include "kchartwidget_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

namespace DialogFixtures {

// The field of the form row labelled label; null when there is none.
template <class T> T *field(QWidget *dialog, const QString &label)
{
    const auto forms = dialog->findChildren<QFormLayout *>();
    for (QFormLayout *form : forms) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *labelItem = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *fieldItem = form->itemAt(row, QFormLayout::FieldRole);
            const auto *text = labelItem ? qobject_cast<QLabel *>(labelItem->widget()) : nullptr;
            if (text && text->text() == label && fieldItem)
                return qobject_cast<T *>(fieldItem->widget());
        }
    }
    return nullptr;
}

// The swatches of the form, in form order.
inline QList<QPushButton *> swatches(QWidget *dialog)
{
    QList<QPushButton *> out;
    for (QFormLayout *form : dialog->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
            if (auto *button = item ? qobject_cast<QPushButton *>(item->widget()) : nullptr)
                out << button;
        }
    }
    return out;
}

inline QCheckBox *checkBox(QWidget *dialog, const QString &text)
{
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

inline QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// An instance as compact JSON, for comparisons that name what differs.
inline QString describe(const IndicatorInstance &i)
{
    QJsonObject o = indicatorInstanceToJson(i);
    // The codec drops alpha and writes no invalid colour; say both plainly.
    o.insert(QStringLiteral("style"), QJsonObject{{QStringLiteral("color"), i.color.isValid()
                                                                              ? i.color.name(QColor::HexArgb)
                                                                              : QStringLiteral("invalid")},
                                                  {QStringLiteral("width"), i.width},
                                                  {QStringLiteral("penStyle"), i.penStyle}});
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Answers the settings dialogs run through ChartMenus::runDialog, one step
// per dialog in order; a dialog without a step is cancelled. Records every
// dialog's title.
class DialogScript
{
public:
    using Step = std::function<int(QDialog *)>;

    DialogScript()
        : previous(ChartMenus::setDialogRunner([this](QDialog *d) {
              titles << d->windowTitle();
              if (steps.isEmpty())
                  return int(QDialog::Rejected);
              return steps.takeFirst()(d);
          }))
    {
    }
    ~DialogScript() { ChartMenus::setDialogRunner(std::move(previous)); }
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    void then(Step step) { steps << std::move(step); }
    void accept() { then([](QDialog *) { return int(QDialog::Accepted); }); }
    // Accepts a dialog of type T after doing something with it.
    template <class T> void acceptAs(std::function<void(T *)> fill)
    {
        then([fill](QDialog *d) {
            T *typed = qobject_cast<T *>(d);
            if (!typed)
                return int(QDialog::Rejected);
            fill(typed);
            return int(QDialog::Accepted);
        });
    }

    QStringList titles;

private:
    QList<Step> steps;
    ChartMenus::DialogRunner previous;
};

// Looks at each menu run through ChartMenus::runMenu: records its entries as
// "text" or "text (off)" and chooses the entry named choice (none when empty).
class MenuScript
{
public:
    explicit MenuScript(const QString &choice = QString())
        : previous(ChartMenus::setMenuRunner([this, choice](QMenu *menu, const QPoint &) -> QAction * {
              QAction *chosen = nullptr;
              QStringList shown;
              for (QAction *a : menu->actions()) {
                  shown << (a->isEnabled() ? a->text() : a->text() + QStringLiteral(" (off)"));
                  if (a->text() == choice)
                      chosen = a;
              }
              entries << shown.join(QStringLiteral(", "));
              return chosen;
          }))
    {
    }
    ~MenuScript() { ChartMenus::setMenuRunner(std::move(previous)); }
    MenuScript(const MenuScript &) = delete;
    MenuScript &operator=(const MenuScript &) = delete;

    QStringList entries; // one line per menu shown

private:
    ChartMenus::MenuRunner previous;
};

} // namespace DialogFixtures
