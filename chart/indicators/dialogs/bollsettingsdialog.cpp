/*
 * Edits one Bollinger instance through spin boxes, a pen-style box and three colour swatches.
 * Numbers and pen style live in their controls, while the colours live in members that the
 * swatches only display, so a colour set in code needs a repaint. The constructor fills in
 * defaults, setInstance() overwrites them from an instance, and instance() builds a fresh one from
 * whatever is held at that moment.
 */
#include "bollsettingsdialog.h"

#include "indicatorseries.h"
#include "settingsdialogparts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using namespace SettingsDialogParts;

BollSettingsDialog::BollSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("布林线设置"));

    // The limits of these boxes match those setInstance() passes when reading the parameters: 1 to
    // 999 for the period, 0.1 to 10 for the multiplier, 1 to 10 for the width.
    periodSpin = new QSpinBox(this);
    periodSpin->setRange(1, 999);
    periodSpin->setValue(20);
    kSpin = new QDoubleSpinBox(this);
    kSpin->setRange(0.1, 10);
    // The box rounds to two decimals, so a stored multiplier of 2.456 comes back from instance()
    // as 2.46.
    kSpin->setDecimals(2);
    kSpin->setSingleStep(0.1);
    kSpin->setValue(2.0);
    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 10);
    widthSpin->setValue(1);
    penStyleCombo = makePenStyleCombo(this);

    midButton = makeSwatch(this);
    upButton = makeSwatch(this);
    lowButton = makeSwatch(this);
    connect(midButton, &QPushButton::clicked, this, &BollSettingsDialog::chooseMidColor);
    connect(upButton, &QPushButton::clicked, this, &BollSettingsDialog::chooseUpColor);
    connect(lowButton, &QPushButton::clicked, this, &BollSettingsDialog::chooseLowColor);

    // The same derivation as the fallbacks in setInstance(), so a new dialog and an instance
    // without colours look alike.
    midColor = QColor(Qt::cyan);
    upColor = midColor.lighter(120);
    lowColor = midColor.darker(120);
    paintSwatches();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("周期"), periodSpin);
    form->addRow(QStringLiteral("倍数"), kSpin);
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("线型"), penStyleCombo);
    form->addRow(QStringLiteral("中轨颜色"), midButton);
    form->addRow(QStringLiteral("上轨颜色"), upButton);
    form->addRow(QStringLiteral("下轨颜色"), lowButton);
    finishDialog(this, form);
}

void BollSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    periodSpin->setValue(intParam(p, QStringLiteral("period"), 20, 1, 999));
    kSpin->setValue(numberParam(p, QStringLiteral("k"), 2.0, 0.1, 10));
    widthSpin->setValue(std::clamp(instance.width, 1, 10));
    penStyleCombo->setCurrentIndex(penStyleIndex(instance.penStyle));
    // Must be settled before the outer bands, whose fallbacks derive from it. The order of
    // preference is the midColor parameter, then the instance's own colour, then cyan.
    midColor = colorParam(p, QStringLiteral("midColor"), instance.color.isValid() ? instance.color : QColor(Qt::cyan));
    // The outer bands follow the middle one unless they were chosen apart.
    upColor = colorParam(p, QStringLiteral("upColor"), midColor.lighter(120));
    lowColor = colorParam(p, QStringLiteral("lowColor"), midColor.darker(120));
    paintSwatches();
}

// The dialog keeps no copy of the instance it was given: the result is always enabled and carries
// only the parameters written here. A caller that needs the old enabled state or other parameters
// must carry them over.
IndicatorInstance BollSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::Boll;
    out.enabled = true;
    out.params.insert(QStringLiteral("period"), periodSpin->value());
    out.params.insert(QStringLiteral("k"), kSpin->value());
    out.params.insert(QStringLiteral("midColor"), midColor.name());
    // Both outer colours are written even when they were merely derived, so from then on they no
    // longer follow the middle one. name() gives "#rrggbb", without alpha.
    out.params.insert(QStringLiteral("upColor"), upColor.name());
    out.params.insert(QStringLiteral("lowColor"), lowColor.name());
    // Mirrors the middle band, the colour setInstance() falls back to when midColor is absent.
    out.color = midColor;
    out.width = widthSpin->value();
    out.penStyle = penStyleOfIndex(penStyleCombo->currentIndex());
    return out;
}

// A new middle colour leaves the outer bands as they are.
void BollSettingsDialog::chooseMidColor()
{
    chooseSwatchColor(this, midButton, &midColor, QStringLiteral("选择中轨颜色"));
}

void BollSettingsDialog::chooseUpColor()
{
    chooseSwatchColor(this, upButton, &upColor, QStringLiteral("选择上轨颜色"));
}

void BollSettingsDialog::chooseLowColor()
{
    chooseSwatchColor(this, lowButton, &lowColor, QStringLiteral("选择下轨颜色"));
}

// To be called after the colour members are assigned outside the choosers; assigning them does not
// change the buttons.
void BollSettingsDialog::paintSwatches()
{
    paintSwatch(midButton, midColor);
    paintSwatch(upButton, upColor);
    paintSwatch(lowButton, lowColor);
}
