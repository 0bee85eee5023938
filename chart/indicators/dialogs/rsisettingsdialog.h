#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// The RSI pane: period, the high and low reference lines, line style and
// colour. A low line above the high one is allowed.
class RSISettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RSISettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseColor();

private:
    QSpinBox *periodSpin = nullptr;
    QSpinBox *highSpin = nullptr;
    QSpinBox *lowSpin = nullptr;
    QSpinBox *widthSpin = nullptr;
    QComboBox *penStyleCombo = nullptr;
    QPushButton *colorButton = nullptr;
    QColor color;
};
