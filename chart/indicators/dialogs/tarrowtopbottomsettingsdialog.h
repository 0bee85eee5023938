#pragma once

#include "indicatorconfig.h"

#include <QColor>
#include <QDialog>

class QPushButton;

// Tarrow top and bottom: the colours of the top and bottom candles and of the
// sell and buy words.
class TarrowTopBottomSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TarrowTopBottomSettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private slots:
    void chooseTopCandleColor();
    void chooseBottomCandleColor();
    void chooseSellTextColor();
    void chooseBuyTextColor();

private:
    void paintSwatches();

    QPushButton *topCandleButton = nullptr;
    QPushButton *bottomCandleButton = nullptr;
    QPushButton *sellTextButton = nullptr;
    QPushButton *buyTextButton = nullptr;
    QColor topCandleColor;
    QColor bottomCandleColor;
    QColor sellTextColor;
    QColor buyTextColor;
};
