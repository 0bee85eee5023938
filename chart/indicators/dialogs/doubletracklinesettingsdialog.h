#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;

// The double track line: colour and pen style of its red and yellow lines.
// The styles travel as names ("Dash" ...) inside params; the instance's own
// width and pen style are fixed.
class DoubleTrackLineSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DoubleTrackLineSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseRedColor();
    void chooseYellowColor();

private:
    QComboBox *redPenStyleCombo = nullptr;
    QComboBox *yellowPenStyleCombo = nullptr;
    QPushButton *redButton = nullptr;
    QPushButton *yellowButton = nullptr;
    QColor redColor;
    QColor yellowColor;
};
