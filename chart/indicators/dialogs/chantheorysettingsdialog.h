#pragma once

#include "indicatorconfig.h"

#include <QDialog>

class QCheckBox;

// The local Chan-theory overlay: which of strokes, segments, their centres,
// the centre axes and the level texts are drawn.
class ChanTheorySettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChanTheorySettingsDialog(QWidget *parent = nullptr);

    void setInstance(const IndicatorInstance &instance);
    IndicatorInstance instance(const QString &instanceId) const;

private:
    QCheckBox *showBiCheck = nullptr;
    QCheckBox *showSegCheck = nullptr;
    QCheckBox *showBiCenterCheck = nullptr;
    QCheckBox *showSegCenterCheck = nullptr;
    QCheckBox *showBiCenterAxisCheck = nullptr;
    QCheckBox *showLevelTextCheck = nullptr;
};
