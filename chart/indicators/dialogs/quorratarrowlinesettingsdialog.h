/*
 * Declares a dialog for one line's width and colour: setInstance loads them, chooseColor changes
 * the colour member, and instance() builds a new IndicatorInstance from the current state.
 */
#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QPushButton;
class QSpinBox;

// The Quorra island Tarrow line: its width and colour.
class QuorraTarrowLineSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QuorraTarrowLineSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseColor();

private:
    QSpinBox *widthSpin = nullptr;
    QPushButton *colorButton = nullptr;
    QColor color;
};
