/*
 * Declares a dialog that keeps one colour beside its button, is filled through setInstance and
 * read back as an IndicatorInstance under the caller's id.
 */
#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QPushButton;

// The PK line: its colour.
class PkLineSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PkLineSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseColor();

private:
    QPushButton *colorButton = nullptr;
    QColor color;
};
