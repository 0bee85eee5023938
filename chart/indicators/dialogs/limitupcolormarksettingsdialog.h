#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QPushButton;

// The limit-up colour mark: the colour of the candles that closed at the limit.
class LimitUpColorMarkSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LimitUpColorMarkSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseColor();

private:
    QPushButton *colorButton = nullptr;
    QColor color;
};
