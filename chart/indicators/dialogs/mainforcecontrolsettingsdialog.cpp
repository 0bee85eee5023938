/*
 * Edits the width, pen style and single colour of a main-force control instance. The constructor's
 * defaults serve a new instance, setInstance replaces them with stored values, and instance()
 * assembles a new object from the two controls and the mainColor field.
 */
#include "mainforcecontrolsettingsdialog.h"

#include "indicatorseries.h"
#include "settingsdialogparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using namespace SettingsDialogParts;

namespace {

// Both the starting colour and the fallback for an instance that has no usable "mainColor".
const QColor kMainColor(QStringLiteral("#0099FF"));

} // namespace

MainForceControlSettingsDialog::MainForceControlSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("主力控盘设置"));

    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 10);
    widthSpin->setValue(1);
    penStyleCombo = makePenStyleCombo(this);
    colorButton = makeSwatch(this);
    connect(colorButton, &QPushButton::clicked, this,
            [this] { chooseSwatchColor(this, colorButton, &mainColor, QStringLiteral("选择颜色")); });
    mainColor = kMainColor;
    paintSwatch(colorButton, mainColor);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("线型"), penStyleCombo);
    form->addRow(QStringLiteral("颜色"), colorButton);
    finishDialog(this, form);
}

void MainForceControlSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    // Keeps a stored width inside the spin box's range: 0 shows as 1, 12 as 10.
    widthSpin->setValue(std::clamp(instance.width, 1, 10));
    penStyleCombo->setCurrentIndex(penStyleIndex(instance.penStyle));
    // The pane draws from "mainColor" alone, so that is what is shown.
    mainColor = colorParam(instance.params, QStringLiteral("mainColor"), kMainColor);
    paintSwatch(colorButton, mainColor);
}

IndicatorInstance MainForceControlSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::MainForceControl;
    out.enabled = true;
    // Stored as "#rrggbb" text, the form setInstance reads back through colorParam.
    out.params.insert(QStringLiteral("mainColor"), mainColor.name());
    // Mirrors the param, so the two colours agree after an edit even if they differed in the
    // loaded instance.
    out.color = mainColor;
    out.width = widthSpin->value();
    out.penStyle = penStyleOfIndex(penStyleCombo->currentIndex());
    return out;
}
