/*
 * Edits one moving average: its period, kind, line style and colour. A new instance starts from
 * the constructor's defaults and an existing one is loaded by setInstance; instance() then reads
 * the controls and the color field into a fresh object. Period and kind go into params, the rest
 * into the instance's own fields.
 */
#include "masettingsdialog.h"

#include "settingsdialogparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using namespace SettingsDialogParts;

MASettingsDialog::MASettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("均线设置"));

    periodSpin = new QSpinBox(this);
    periodSpin->setRange(1, 999);
    periodSpin->setValue(20);
    typeCombo = new QComboBox(this);
    // The visible text is upper case, while the item data holds the lower-case key that is stored
    // as "maType" and searched for on loading.
    typeCombo->addItem(QStringLiteral("SMA"), QStringLiteral("sma"));
    typeCombo->addItem(QStringLiteral("EMA"), QStringLiteral("ema"));
    typeCombo->addItem(QStringLiteral("WMA"), QStringLiteral("wma"));
    typeCombo->addItem(QStringLiteral("SMMA"), QStringLiteral("smma"));
    typeCombo->setCurrentIndex(0);
    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 10);
    widthSpin->setValue(1);
    penStyleCombo = makePenStyleCombo(this);
    colorButton = makeSwatch(this);
    connect(colorButton, &QPushButton::clicked, this, &MASettingsDialog::chooseColor);
    color = QColor(Qt::cyan);
    paintSwatch(colorButton, color);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("周期"), periodSpin);
    form->addRow(QStringLiteral("类型"), typeCombo);
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("线型"), penStyleCombo);
    form->addRow(QStringLiteral("颜色"), colorButton);
    finishDialog(this, form);
}

void MASettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    periodSpin->setValue(intParam(p, QStringLiteral("period"), 20, 1, 999));
    // Lower-cased to match the item data, so a stored "EMA" finds "ema" at index 1.
    const QString type = p.value(QStringLiteral("maType")).toString(QStringLiteral("sma")).toLower();
    // findData gives -1 for an unknown kind; max turns that into 0, so SMA is shown instead of an
    // empty selection.
    typeCombo->setCurrentIndex(std::max(0, typeCombo->findData(type)));
    widthSpin->setValue(std::clamp(instance.width, 1, 10));
    penStyleCombo->setCurrentIndex(penStyleIndex(instance.penStyle));
    // The colour comes from the instance itself, not from params; an invalid one falls back to the
    // constructor's cyan.
    color = instance.color.isValid() ? instance.color : QColor(Qt::cyan);
    paintSwatch(colorButton, color);
}

IndicatorInstance MASettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::Ma;
    out.enabled = true;
    out.params.insert(QStringLiteral("period"), periodSpin->value());
    out.params.insert(QStringLiteral("maType"), typeCombo->currentData().toString());
    out.color = color;
    out.width = widthSpin->value();
    out.penStyle = penStyleOfIndex(penStyleCombo->currentIndex());
    return out;
}

void MASettingsDialog::chooseColor()
{
    chooseSwatchColor(this, colorButton, &color, QStringLiteral("选择颜色"));
}
