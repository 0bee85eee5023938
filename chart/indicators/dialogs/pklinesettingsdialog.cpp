/*
 * Edits the single colour of a PK line instance. The color field starts white, is replaced by
 * setInstance or the picker, and is what instance() returns.
 */
#include "pklinesettingsdialog.h"

#include "settingsdialogparts.h"

#include <QFormLayout>
#include <QPushButton>

using namespace SettingsDialogParts;

PkLineSettingsDialog::PkLineSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("PK线设置"));

    colorButton = makeSwatch(this);
    connect(colorButton, &QPushButton::clicked, this, &PkLineSettingsDialog::chooseColor);
    color = QColor(Qt::white);
    paintSwatch(colorButton, color);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("颜色"), colorButton);
    finishDialog(this, form);
}

void PkLineSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    // Falls back to the white that MainIndicatorsDialog::addWithoutDialog also gives a new PK
    // line.
    color = instance.color.isValid() ? instance.color : QColor(Qt::white);
    paintSwatch(colorButton, color);
}

// The colour is all there is to set: params stay empty.
IndicatorInstance PkLineSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::PkLine;
    out.enabled = true;
    out.color = color;
    // Fixed like the pen style below, and equal to the values addWithoutDialog writes, so an edit
    // changes neither.
    out.width = 1;
    out.penStyle = 1;
    return out;
}

void PkLineSettingsDialog::chooseColor()
{
    chooseSwatchColor(this, colorButton, &color, QStringLiteral("选择颜色"));
}
