/*
 * Edits the periods, line style and two line colours of a MACD instance. The constructor fills in
 * defaults for a new instance, setInstance overwrites them from an existing one, and instance()
 * builds a fresh result from the controls. The colours live in fields rather than in widgets, so
 * after they are assigned the swatches have to be repainted to match.
 */
#include "macdsettingsdialog.h"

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

// Used both as the starting colours and as the fallbacks in setInstance, so a new dialog and an
// instance without stored colours look alike.
const QColor kFast(255, 255, 0);
const QColor kSlow(255, 0, 0);

QSpinBox *periodSpin(QWidget *parent, int value)
{
    auto *spin = new QSpinBox(parent);
    // The range comes before the value because a spin box clamps what it is given, and its default
    // maximum is 99.
    spin->setRange(1, 999);
    spin->setValue(value);
    return spin;
}

} // namespace

MACDSettingsDialog::MACDSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("MACD设置"));

    fastSpin = periodSpin(this, 12);
    slowSpin = periodSpin(this, 26);
    signalSpin = periodSpin(this, 9);
    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 10);
    widthSpin->setValue(1);
    penStyleCombo = makePenStyleCombo(this);
    fastColorButton = makeSwatch(this);
    slowColorButton = makeSwatch(this);
    // The picker gets the address of the field, so instance() later reads the chosen colour from
    // there. With this as context, the connection ends with the dialog.
    connect(fastColorButton, &QPushButton::clicked, this,
            [this] { chooseSwatchColor(this, fastColorButton, &fastColor, QStringLiteral("选择颜色")); });
    connect(slowColorButton, &QPushButton::clicked, this,
            [this] { chooseSwatchColor(this, slowColorButton, &slowColor, QStringLiteral("选择颜色")); });
    fastColor = kFast;
    slowColor = kSlow;
    paintSwatches();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("快线周期"), fastSpin);
    form->addRow(QStringLiteral("慢线周期"), slowSpin);
    form->addRow(QStringLiteral("信号周期"), signalSpin);
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("线型"), penStyleCombo);
    form->addRow(QStringLiteral("快线颜色"), fastColorButton);
    form->addRow(QStringLiteral("慢线颜色"), slowColorButton);
    finishDialog(this, form);
}

void MACDSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    // The fallbacks 12, 26 and 9 repeat the constructor's defaults, and 1 to 999 repeats the spin
    // boxes' range; change them together.
    fastSpin->setValue(intParam(p, QStringLiteral("fast"), 12, 1, 999));
    slowSpin->setValue(intParam(p, QStringLiteral("slow"), 26, 1, 999));
    signalSpin->setValue(intParam(p, QStringLiteral("signal"), 9, 1, 999));
    // A stored width of 0 becomes 1 and one of 15 becomes 10, and accepting the dialog then stores
    // the clamped value.
    widthSpin->setValue(std::clamp(instance.width, 1, 10));
    penStyleCombo->setCurrentIndex(penStyleIndex(instance.penStyle));
    fastColor = colorParam(p, QStringLiteral("fastColor"), kFast);
    slowColor = colorParam(p, QStringLiteral("slowColor"), kSlow);
    paintSwatches();
}

IndicatorInstance MACDSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::Macd;
    out.enabled = true;
    out.params.insert(QStringLiteral("fast"), fastSpin->value());
    out.params.insert(QStringLiteral("slow"), slowSpin->value());
    out.params.insert(QStringLiteral("signal"), signalSpin->value());
    // name() writes "#rrggbb", so the default fast colour is stored as "#ffff00" and any alpha is
    // dropped.
    out.params.insert(QStringLiteral("fastColor"), fastColor.name());
    out.params.insert(QStringLiteral("slowColor"), slowColor.name());
    out.color = QColor(Qt::cyan); // the pane's lines take their colours from params
    out.width = widthSpin->value();
    // The combo works by index; penStyleOfIndex turns it back into the stored style, the reverse
    // of penStyleIndex in setInstance.
    out.penStyle = penStyleOfIndex(penStyleCombo->currentIndex());
    return out;
}

void MACDSettingsDialog::paintSwatches()
{
    paintSwatch(fastColorButton, fastColor);
    paintSwatch(slowColorButton, slowColor);
}
