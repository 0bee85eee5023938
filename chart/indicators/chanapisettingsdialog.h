#pragma once

#include "chantheorysettings.h"

#include <QColor>
#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;

// "缠论设置": the drawing style of the Chan analysis overlays. The caller
// fills it with setStyle, runs it and reads style() when it was accepted;
// the dialog itself reads and writes no settings. Colours are picked through
// Prompts::getColor.
class ChanApiSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChanApiSettingsDialog(QWidget *parent = nullptr);

    // Widths limited to 1..10; a pen style outside 1..5 selects "实线".
    void setStyle(const ChanTheoryStyle &style);
    ChanTheoryStyle style() const;

private:
    // The seven colours, in this order.
    enum ColorRole { FractalTop, FractalBottom, Bi, SegmentUp, SegmentDown, BiHub, SegmentHub, ColorCount };

    void pickColor(int role);
    void paintColorButtons();

    QSpinBox *biWidthBox = nullptr;
    QSpinBox *segmentWidthBox = nullptr;
    QComboBox *biPenStyleBox = nullptr;
    QComboBox *segmentPenStyleBox = nullptr;
    QPushButton *colorButtons[ColorCount] = {};
    QColor colors[ColorCount];
};
