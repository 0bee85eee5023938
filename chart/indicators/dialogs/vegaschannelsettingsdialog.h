#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// The Vegas channel: line width and style, the E12 and E25 line colours and
// the colours of the long and core tunnel bands.
class VegasChannelSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit VegasChannelSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseE12Color();
    void chooseE25Color();
    void chooseLongBandColor();
    void chooseCoreBandColor();

private:
    void paintSwatches();

    QSpinBox *widthSpin = nullptr;
    QComboBox *penStyleCombo = nullptr;
    QPushButton *e12Button = nullptr;
    QPushButton *e25Button = nullptr;
    QPushButton *longBandButton = nullptr;
    QPushButton *coreBandButton = nullptr;
    QColor e12Color;
    QColor e25Color;
    QColor longBandColor;
    QColor coreBandColor;
};
