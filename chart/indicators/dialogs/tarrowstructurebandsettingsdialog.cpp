/*
 * Edits two band colours that are either both opaque or both allowed an alpha. Each band has a
 * current colour, which is shown and saved, and a remembered one, which the transparency toggle
 * restores. setInstance fills both from params, the choose slots and the toggle handler update
 * them, and instance() writes the current ones back as text. The handler runs on the check box's
 * toggled signal, also when setInstance changes the box, so the remembered colours must be set
 * before that.
 */
#include "tarrowstructurebandsettingsdialog.h"

#include "indicatorseries.h"
#include "settingsdialogparts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>

using namespace SettingsDialogParts;

namespace {

const QColor kRising(217, 71, 248);
const QColor kFalling(24, 192, 241);
const int kTranslucentAlpha = 70;

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The translucent variant of a colour: itself when it already is one.
QColor translucent(const QColor &color)
{
    // An opaque (217, 71, 248) gets alpha 70, while a colour stored with alpha 120 keeps 120.
    return color.alpha() < 255 ? color : withAlpha(color, kTranslucentAlpha);
}

} // namespace

TarrowStructureBandSettingsDialog::TarrowStructureBandSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("多空双色带设置"));

    risingButton = makeSwatch(this);
    fallingButton = makeSwatch(this);
    connect(risingButton, &QPushButton::clicked, this, &TarrowStructureBandSettingsDialog::chooseRisingBandColor);
    connect(fallingButton, &QPushButton::clicked, this, &TarrowStructureBandSettingsDialog::chooseFallingBandColor);
    transparencyCheck = new QCheckBox(QStringLiteral("允许结构带透明"), this);
    transparencyCheck->setChecked(false);
    connect(transparencyCheck, &QCheckBox::toggled, this,
            &TarrowStructureBandSettingsDialog::onBandTransparencyToggled);

    risingColor = kRising;
    fallingColor = kFalling;
    // Remembered variants exist from the start, so the first switch to transparency has something
    // to restore although the bands begin opaque.
    rememberedRising = withAlpha(kRising, kTranslucentAlpha);
    rememberedFalling = withAlpha(kFalling, kTranslucentAlpha);
    paintSwatches();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("上升带"), risingButton);
    form->addRow(QStringLiteral("下降带"), fallingButton);
    form->addRow(QString(), transparencyCheck);
    finishDialog(this, form);
}

void TarrowStructureBandSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    risingColor = colorParam(p, QStringLiteral("risingBandColor"), kRising);
    fallingColor = colorParam(p, QStringLiteral("fallingBandColor"), kFalling);
    // Must precede setChecked below: when that switches the box on, the handler copies these into
    // the current colours. An opaque stored colour with the flag set thus shows up with alpha 70
    // in a newly opened dialog.
    rememberedRising = translucent(risingColor);
    rememberedFalling = translucent(fallingColor);
    // A stored translucent colour means transparency was on, whatever the flag says.
    transparencyEnabled = boolParam(p, QStringLiteral("bandTransparencyEnabled"), false)
                          || risingColor.alpha() < 255 || fallingColor.alpha() < 255;
    transparencyCheck->setChecked(transparencyEnabled); // toggles only on a change of state
    if (!transparencyEnabled) {
        risingColor.setAlpha(255);
        fallingColor.setAlpha(255);
    }
    paintSwatches();
}

IndicatorInstance TarrowStructureBandSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::TarrowStructureBand;
    out.enabled = true;
    const auto text = [this](const QColor &c) {
        // The format depends on the mode: the default rising colour is written as "#d947f8" when
        // opaque and as "#46d947f8" with alpha 70, alpha first.
        return transparencyEnabled ? c.name(QColor::HexArgb) : withAlpha(c, 255).name(QColor::HexRgb);
    };
    out.params.insert(QStringLiteral("bandTransparencyEnabled"), transparencyEnabled);
    out.params.insert(QStringLiteral("risingBandColor"), text(risingColor));
    out.params.insert(QStringLiteral("fallingBandColor"), text(fallingColor));
    out.width = 1;
    out.penStyle = 1;
    return out;
}

void TarrowStructureBandSettingsDialog::onBandTransparencyToggled(bool checked)
{
    transparencyEnabled = checked;
    if (checked) {
        // The remembered colour can itself be opaque, when alpha 255 was picked while transparency
        // was on. Restoring it would show no change, so the current colour gets alpha 70 instead.
        risingColor = rememberedRising.alpha() > 254 ? withAlpha(risingColor, kTranslucentAlpha) : rememberedRising;
        fallingColor =
            rememberedFalling.alpha() > 254 ? withAlpha(fallingColor, kTranslucentAlpha) : rememberedFalling;
    } else {
        // Saves the translucent colours before the alpha is overwritten below. The test keeps an
        // opaque current colour from replacing a translucent remembered one.
        if (risingColor.alpha() < 255)
            rememberedRising = risingColor;
        if (fallingColor.alpha() < 255)
            rememberedFalling = fallingColor;
        risingColor.setAlpha(255);
        fallingColor.setAlpha(255);
    }
    paintSwatches();
}

void TarrowStructureBandSettingsDialog::chooseRisingBandColor()
{
    chooseBandColor(&risingColor, &rememberedRising, QStringLiteral("选择上升带颜色"));
}

void TarrowStructureBandSettingsDialog::chooseFallingBandColor()
{
    chooseBandColor(&fallingColor, &rememberedFalling, QStringLiteral("选择下降带颜色"));
}

// Shared by both bands; the pointers select the pair to change. The picker offers alpha only while
// transparency is on, and a cancelled pick leaves both colours untouched.
void TarrowStructureBandSettingsDialog::chooseBandColor(QColor *current, QColor *remembered, const QString &title)
{
    QColor picked = pickColor(this, *current, title, transparencyEnabled);
    if (!picked.isValid())
        return;
    if (transparencyEnabled)
        *remembered = picked;
    else
        picked.setAlpha(255);
    *current = picked;
    paintSwatches();
}

void TarrowStructureBandSettingsDialog::paintSwatches()
{
    paintSwatch(risingButton, risingColor);
    paintSwatch(fallingButton, fallingColor);
}
