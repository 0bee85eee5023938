/*
 * Edits one wave line: its N, width, pen style and the two line colours. The spin boxes and the
 * combo hold their own values, but the colours sit in members next to the buttons that show them,
 * and both must be updated together. setInstance() loads a stored indicator into this state;
 * instance() turns the state back into a new, enabled indicator with the caller's id.
 */
#include "wavelinesettingsdialog.h"

#include "indicatorseries.h"
#include "settingsdialogparts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

using namespace SettingsDialogParts;

WaveLineSettingsDialog::WaveLineSettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    applyDialogFont(this);
    setWindowTitle(QStringLiteral("波浪线设置"));

    nSpin = new QSpinBox(this);
    // The limits and the default of 10 are repeated in setInstance(); change them in both places.
    nSpin->setRange(1, 250);
    nSpin->setValue(10);
    widthSpin = new QSpinBox(this);
    widthSpin->setRange(1, 10);
    widthSpin->setValue(1);
    penStyleCombo = makePenStyleCombo(this);
    topButton = makeSwatch(this);
    bottomButton = makeSwatch(this);
    connect(topButton, &QPushButton::clicked, this, &WaveLineSettingsDialog::chooseTopColor);
    connect(bottomButton, &QPushButton::clicked, this, &WaveLineSettingsDialog::chooseBottomColor);
    topColor = QColor(Qt::red);
    bottomColor = QColor(Qt::green);
    paintSwatch(topButton, topColor);
    paintSwatch(bottomButton, bottomColor);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("N"), nSpin);
    form->addRow(QStringLiteral("线粗"), widthSpin);
    form->addRow(QStringLiteral("线型"), penStyleCombo);
    form->addRow(QStringLiteral("顶点线颜色"), topButton);
    form->addRow(QStringLiteral("底点线颜色"), bottomButton);
    finishDialog(this, form);
}

void WaveLineSettingsDialog::setInstance(const IndicatorInstance &instance)
{
    const QJsonObject &p = instance.params;
    nSpin->setValue(intParam(p, QStringLiteral("N"), 10, 1, 250));
    // A stored width of 0 shows as 1 and one of 14 as 10.
    widthSpin->setValue(std::clamp(instance.width, 1, 10));
    penStyleCombo->setCurrentIndex(penStyleIndex(instance.penStyle));
    // Without its own "topColor" the top line takes the indicator's general colour, and red only
    // if that is invalid too.
    topColor = colorParam(p, QStringLiteral("topColor"), instance.color.isValid() ? instance.color : QColor(Qt::red));
    bottomColor = colorParam(p, QStringLiteral("bottomColor"), Qt::green);
    paintSwatch(topButton, topColor);
    paintSwatch(bottomButton, bottomColor);
}

IndicatorInstance WaveLineSettingsDialog::instance(const QString &instanceId) const
{
    IndicatorInstance out;
    out.instanceId = instanceId;
    out.typeId = IndicatorType::WaveLine;
    out.enabled = true;
    out.params.insert(QStringLiteral("N"), nSpin->value());
    out.params.insert(QStringLiteral("topColor"), topColor.name());
    out.params.insert(QStringLiteral("bottomColor"), bottomColor.name());
    // Mirrors the top colour, which is also what setInstance() falls back on when "topColor" is
    // missing.
    out.color = topColor;
    out.width = widthSpin->value();
    out.penStyle = penStyleOfIndex(penStyleCombo->currentIndex());
    return out;
}

void WaveLineSettingsDialog::chooseTopColor()
{
    chooseSwatchColor(this, topButton, &topColor, QStringLiteral("选择顶点线颜色"));
}

void WaveLineSettingsDialog::chooseBottomColor()
{
    chooseSwatchColor(this, bottomButton, &bottomColor, QStringLiteral("选择底点线颜色"));
}
