#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QCheckBox;
class QPushButton;

// The Tarrow structure band: its rising and falling colours, opaque or, with
// "允许结构带透明" on, translucent. Switching transparency off keeps the
// translucent colours in mind, so switching it on again brings them back.
class TarrowStructureBandSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TarrowStructureBandSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseRisingBandColor();
    void chooseFallingBandColor();
    void onBandTransparencyToggled(bool checked);

private:
    void chooseBandColor(QColor *current, QColor *remembered, const QString &title);
    void paintSwatches();

    QPushButton *risingButton = nullptr;
    QPushButton *fallingButton = nullptr;
    QCheckBox *transparencyCheck = nullptr;
    QColor risingColor;
    QColor fallingColor;
    QColor rememberedRising;  // the translucent variant, kept while opaque
    QColor rememberedFalling;
    bool transparencyEnabled = false;
};
