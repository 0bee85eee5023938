#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

// Bollinger bands: period, multiplier, line style and the three band colours.
// Like every indicator settings dialog it turns an instance into controls
// (setInstance) and the controls into a new instance (instance); it stores
// nothing itself.
class BollSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BollSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseMidColor();
    void chooseUpColor();
    void chooseLowColor();

private:
    void paintSwatches();

    QSpinBox *periodSpin = nullptr;
    QDoubleSpinBox *kSpin = nullptr;
    QSpinBox *widthSpin = nullptr;
    QComboBox *penStyleCombo = nullptr;
    QPushButton *midButton = nullptr;
    QPushButton *upButton = nullptr;
    QPushButton *lowButton = nullptr;
    QColor midColor;
    QColor upColor;
    QColor lowColor;
};
