/*
 * Builds a form for an indicator's period, two reference levels, width, pen style and colour, and
 * moves them between widgets and an IndicatorInstance. setInstance and instance() mirror each
 * other: the three numbers travel in params under the same keys, the rest in plain fields. The
 * colour lives in a member that chooseColor updates; the other settings live in their widgets
 * alone.
 */
#include "rsisettingsdialog.h"

#include "settingsdialogparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using namespace SettingsDialogParts;

namespace {

// The range goes first: QSpinBox starts at 0..99 and would cut a larger value.
QSpinBox *spinBox(QWidget *parent, int low, int high, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

} // namespace

RSISettingsDialog::RSISettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("RSI设置"));

    periodSpin = spinBox(this, 1, 999, 14);
    highSpin = spinBox(this, 1, 100, 70);
    lowSpin = spinBox(this, 0, 99, 30);
    widthSpin = spinBox(this, 1, 10, 1);
    penStyleCombo = makePenStyleCombo(this);
    colorButton = makeSwatch(this);
    connect(colorButton, &QPushButton::clicked, this, &RSISettingsDialog::chooseColor);
    color = QColor(Qt::cyan);
    paintSwatch(colorButton, color);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("周期"), periodSpin);
    form->addRow(QStringLiteral("高位线"), highSpin);
    form->addRow(QStringLiteral("低位线"), lowSpin);
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("线型"), penStyleCombo);
    form->addRow(QStringLiteral("颜色"), colorButton);
    finishDialog(this, form);
}

void RSISettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    // Defaults and limits repeat those of the constructor, so change both together. A stored
    // period of 2000 becomes 999, a missing one 14.
    periodSpin->setValue(intParam(p, QStringLiteral("period"), 14, 1, 999));
    highSpin->setValue(intParam(p, QStringLiteral("high"), 70, 1, 100));
    lowSpin->setValue(intParam(p, QStringLiteral("low"), 30, 0, 99));
    widthSpin->setValue(std::clamp(instance.width, 1, 10));
    // A style outside 1..5 selects item 0, which instance() then writes back as 1.
    penStyleCombo->setCurrentIndex(penStyleIndex(instance.penStyle));
    color = instance.color.isValid() ? instance.color : QColor(Qt::cyan);
    paintSwatch(colorButton, color);
}

IndicatorInstance RSISettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::Rsi;
    out.enabled = true;
    out.params.insert(QStringLiteral("period"), periodSpin->value());
    out.params.insert(QStringLiteral("high"), highSpin->value());
    out.params.insert(QStringLiteral("low"), lowSpin->value());
    out.color = color;
    out.width = widthSpin->value();
    // The combo has no item data, so the style follows from the position: item 2 is stored as 3.
    out.penStyle = penStyleOfIndex(penStyleCombo->currentIndex());
    return out;
}

void RSISettingsDialog::chooseColor()
{
    chooseSwatchColor(this, colorButton, &color, QStringLiteral("选择颜色"));
}
