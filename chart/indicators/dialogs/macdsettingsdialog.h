#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// The MACD pane: fast, slow and signal periods, line style, and the fast and
// slow line colours (in params; the instance colour is always cyan). A fast
// period above the slow one is allowed.
class MACDSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MACDSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private:
    void paintSwatches();

    QSpinBox *fastSpin = nullptr;
    QSpinBox *slowSpin = nullptr;
    QSpinBox *signalSpin = nullptr;
    QSpinBox *widthSpin = nullptr;
    QComboBox *penStyleCombo = nullptr;
    QPushButton *fastColorButton = nullptr;
    QPushButton *slowColorButton = nullptr;
    QColor fastColor;
    QColor slowColor;
};
