/*
 * Lets the user edit the look of one Vegas channel: line width, pen style and four colours. Width
 * and style live in their widgets, while the colours live in QColor members that the swatch
 * buttons only display, so code that sets a colour must repaint its swatch. setInstance() fills
 * this state from a stored indicator, and instance() builds a fresh one from it under the id the
 * caller passes. Without a setInstance() call, instance() starts out returning the constructor's
 * defaults.
 */
#include "vegaschannelsettingsdialog.h"

#include "indicatorseries.h"
#include "settingsdialogparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

using namespace SettingsDialogParts;

namespace {

// These serve both as the opening colours and as the fallbacks handed to colorParam(), so a new
// dialog and an indicator without stored colours look alike.
const QColor kE12(Qt::white);
const QColor kE25(Qt::green);
const QColor kLongBand(10, 40, 100);
const QColor kCoreBand(110, 30, 120);
const int kDefaultWidth = 2;

} // namespace

VegasChannelSettingsDialog::VegasChannelSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("维加斯通道设置"));

    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 10);
    widthSpin->setValue(kDefaultWidth);
    penStyleCombo = makePenStyleCombo(this);
    e12Button = makeSwatch(this);
    e25Button = makeSwatch(this);
    longBandButton = makeSwatch(this);
    coreBandButton = makeSwatch(this);
    connect(e12Button, &QPushButton::clicked, this, &VegasChannelSettingsDialog::chooseE12Color);
    connect(e25Button, &QPushButton::clicked, this, &VegasChannelSettingsDialog::chooseE25Color);
    connect(longBandButton, &QPushButton::clicked, this, &VegasChannelSettingsDialog::chooseLongBandColor);
    connect(coreBandButton, &QPushButton::clicked, this, &VegasChannelSettingsDialog::chooseCoreBandColor);
    e12Color = kE12;
    e25Color = kE25;
    longBandColor = kLongBand;
    coreBandColor = kCoreBand;
    // Reads the four colour members, so it has to come after they are set; until then they are
    // invalid colours.
    paintSwatches();

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("线型"), penStyleCombo);
    form->addRow(QStringLiteral("E12"), e12Button);
    form->addRow(QStringLiteral("E25"), e25Button);
    form->addRow(QStringLiteral("长隧道带色"), longBandButton);
    form->addRow(QStringLiteral("核心隧道带色"), coreBandButton);
    finishDialog(this, form);
}

void VegasChannelSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    // No width at all means the channel's own width, not the thinnest.
    widthSpin->setValue(instance.width <= 0 ? kDefaultWidth : std::min(instance.width, 10));
    penStyleCombo->setCurrentIndex(penStyleIndex(instance.penStyle));
    const QJsonObject &p = instance.params;
    e12Color = colorParam(p, QStringLiteral("e12Color"), kE12);
    e25Color = colorParam(p, QStringLiteral("e25Color"), kE25);
    longBandColor = colorParam(p, QStringLiteral("longBandColor"), kLongBand);
    coreBandColor = colorParam(p, QStringLiteral("coreBandColor"), kCoreBand);
    paintSwatches();
}

IndicatorInstance VegasChannelSettingsDialog::instance(const QString &instanceId) const
{
    // Starts from an empty instance: of the parameters only the four colours below are written,
    // and others given to setInstance() are not carried over.
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::VegasChannel;
    out.enabled = true;
    out.params.insert(QStringLiteral("e12Color"), e12Color.name());
    out.params.insert(QStringLiteral("e25Color"), e25Color.name());
    out.params.insert(QStringLiteral("longBandColor"), longBandColor.name());
    out.params.insert(QStringLiteral("coreBandColor"), coreBandColor.name());
    // The general colour repeats E12, so the style and the params agree.
    out.color = e12Color;
    out.width = widthSpin->value();
    out.penStyle = penStyleOfIndex(penStyleCombo->currentIndex());
    return out;
}

void VegasChannelSettingsDialog::chooseE12Color()
{
    // Passes the member's address along with the button, so that a new choice can land where
    // instance() reads it.
    chooseSwatchColor(this, e12Button, &e12Color, QStringLiteral("选择E12颜色"));
}

void VegasChannelSettingsDialog::chooseE25Color()
{
    chooseSwatchColor(this, e25Button, &e25Color, QStringLiteral("选择E25颜色"));
}

void VegasChannelSettingsDialog::chooseLongBandColor()
{
    chooseSwatchColor(this, longBandButton, &longBandColor, QStringLiteral("选择长隧道带色"));
}

void VegasChannelSettingsDialog::chooseCoreBandColor()
{
    chooseSwatchColor(this, coreBandButton, &coreBandColor, QStringLiteral("选择核心隧道带色"));
}

void VegasChannelSettingsDialog::paintSwatches()
{
    paintSwatch(e12Button, e12Color);
    paintSwatch(e25Button, e25Color);
    paintSwatch(longBandButton, longBandColor);
    paintSwatch(coreBandButton, coreBandColor);
}
