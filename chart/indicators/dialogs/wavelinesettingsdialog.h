#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// The wave line: its window N, line style and the top and bottom line colours.
class WaveLineSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WaveLineSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseTopColor();
    void chooseBottomColor();

private:
    QSpinBox *nSpin = nullptr;
    QSpinBox *widthSpin = nullptr;
    QComboBox *penStyleCombo = nullptr;
    QPushButton *topButton = nullptr;
    QPushButton *bottomButton = nullptr;
    QColor topColor;
    QColor bottomColor;
};
