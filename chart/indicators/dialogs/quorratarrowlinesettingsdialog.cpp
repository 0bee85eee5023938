/*
 * Edits a line's width and colour and converts them to and from an IndicatorInstance. The
 * constructor shows defaults (width 2, white) and setInstance replaces them. instance() reads the
 * width from the spin box but the colour from the member, since the swatch only displays it.
 */
#include "quorratarrowlinesettingsdialog.h"

#include "settingsdialogparts.h"

#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using namespace SettingsDialogParts;

QuorraTarrowLineSettingsDialog::QuorraTarrowLineSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("Quorra岛Tarrow线设置"));

    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 10);
    widthSpin->setValue(2);
    colorButton = makeSwatch(this);
    connect(colorButton, &QPushButton::clicked, this, &QuorraTarrowLineSettingsDialog::chooseColor);
    color = QColor(Qt::white);
    paintSwatch(colorButton, color);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("颜色"), colorButton);
    finishDialog(this, form);
}

void QuorraTarrowLineSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    widthSpin->setValue(std::clamp(instance.width, 1, 10));
    // A default-constructed QColor is invalid, so an instance without a colour falls back to the
    // constructor's white.
    color = instance.color.isValid() ? instance.color : QColor(Qt::white);
    paintSwatch(colorButton, color);
}

IndicatorInstance QuorraTarrowLineSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::QuorraTarrowLine;
    out.enabled = true;
    out.color = color;
    out.width = widthSpin->value();
    // Fixed, as the form has no pen-style row; setInstance does not read the incoming style.
    out.penStyle = 1;
    return out;
}

void QuorraTarrowLineSettingsDialog::chooseColor()
{
    chooseSwatchColor(this, colorButton, &color, QStringLiteral("选择颜色"));
}
