/*
 * Supplies the building blocks from which the settings dialogs are assembled. A dialog sets its
 * font, creates swatches and combos, then hands its form or list to one of the two layout
 * functions, which add the buttons. The param readers turn stored JSON into values within given
 * limits, and the colour functions and warnings go through the Prompts instance.
 */
#include "settingsdialogparts.h"

#include "prompts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QJsonValue>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace SettingsDialogParts {

void applyDialogFont(QWidget *dialog)
{
    // Starts from a copy of the current font, so everything but the family stays as it was.
    QFont font = dialog->font();
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    dialog->setFont(font);
}

QComboBox *makePenStyleCombo(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    // The order is a contract with penStyleIndex and penStyleOfIndex; moving an entry would change
    // what a stored style number selects.
    combo->addItems({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线"), QStringLiteral("点划线"),
                     QStringLiteral("点点划线")});
    combo->setCurrentIndex(0);
    return combo;
}

// Together with penStyleOfIndex this gives a round trip for valid styles: 4 to item 3 and back to
// 4. An invalid 9 comes back as 1.
int penStyleIndex(int penStyle)
{
    return penStyle >= 1 && penStyle <= 5 ? penStyle - 1 : 0;
}

int penStyleOfIndex(int index)
{
    return index >= 0 && index <= 4 ? index + 1 : 1;
}

QPushButton *makeSwatch(QWidget *parent)
{
    auto *swatch = new QPushButton(parent);
    swatch->setText(QString());
    return swatch;
}

void paintSwatch(QPushButton *swatch, const QColor &color)
{
    swatch->setStyleSheet(QStringLiteral("background-color:%1;").arg(color.name()));
}

QColor pickColor(QWidget *parent, const QColor &current, const QString &title, bool withAlpha)
{
    Prompts &prompts = Prompts::instance();
    return withAlpha ? prompts.getColorWithAlpha(parent, current, title) : prompts.getColor(parent, current, title);
}

QString notSavedText(const QString &reason)
{
    return QStringLiteral("指标设置未能保存，图上仍是原来的指标。\n") + reason;
}

void warnNotSaved(QWidget *dialog, const QString &reason)
{
    // The dialog's window title serves as the caption, so it must be set before a warning can
    // appear.
    Prompts::instance().warning(dialog, dialog->windowTitle(), notSavedText(reason));
}

bool chooseSwatchColor(QWidget *parent, QPushButton *swatch, QColor *color, const QString &title)
{
    const QColor picked = pickColor(parent, *color, title);
    // Checked before *color is written, so a cancelled pick leaves the caller's colour and the
    // swatch in agreement.
    if (!picked.isValid())
        return false;
    *color = picked;
    paintSwatch(swatch, picked);
    return true;
}

// The fallback is clamped as well. With fallback 14 and limits 1..999, a stored 14.5 or "20" gives
// 14, and 0 gives 1.
int intParam(const QJsonObject &params, const QString &key, int fallback, int low, int high)
{
    // Only whole numbers count, as the computations read them.
    return std::clamp(params.value(key).toInt(fallback), low, high);
}

// Unlike intParam this keeps fractions; a number stored as a string still yields the fallback.
double numberParam(const QJsonObject &params, const QString &key, double fallback, double low, double high)
{
    return std::clamp(params.value(key).toDouble(fallback), low, high);
}

// Only a JSON true or false counts; a stored 1 yields the fallback.
bool boolParam(const QJsonObject &params, const QString &key, bool fallback)
{
    return params.value(key).toBool(fallback);
}

void finishDialog(QDialog *dialog, QFormLayout *form)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout;
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Takes over the nested layouts and parents their widgets to the dialog. An existing layout
    // would not be replaced, so call this once per dialog.
    dialog->setLayout(layout);
}

QDialogButtonBox *layOutListDialog(QDialog *dialog, QListWidget *list, QGridLayout *grid, QPushButton *removeButton)
{
    auto *top = new QHBoxLayout;
    // The stretch of 1 gives spare width to the list rather than to the button grid.
    top->addWidget(list, 1);
    top->addLayout(grid);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(buttons);
    bottom->addWidget(removeButton);

    auto *layout = new QVBoxLayout;
    layout->addLayout(top);
    layout->addLayout(bottom);
    dialog->setLayout(layout);
    return buttons;
}

} // namespace SettingsDialogParts
