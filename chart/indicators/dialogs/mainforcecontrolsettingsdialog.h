#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// The main-force control pane: line width, pen style and colour. The colour
// travels in "mainColor"; the instance's own colour is written but not read.
class MainForceControlSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MainForceControlSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private:
    QSpinBox *widthSpin = nullptr;
    QComboBox *penStyleCombo = nullptr;
    QPushButton *colorButton = nullptr;
    QColor mainColor;
};
