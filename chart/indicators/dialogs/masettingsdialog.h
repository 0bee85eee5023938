/*
 * Declares the dialog that MainIndicatorsDialog opens to add or edit a moving average.
 */
#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// One moving average: period, kind (SMA, EMA, WMA, SMMA), line style, colour.
class MASettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MASettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    // Builds a new object from the controls on each call and puts the given id on it; the dialog
    // keeps no id itself.
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseColor();

private:
    QSpinBox *periodSpin = nullptr;
    QComboBox *typeCombo = nullptr;
    QSpinBox *widthSpin = nullptr;
    QComboBox *penStyleCombo = nullptr;
    QPushButton *colorButton = nullptr;
    QColor color;
};
