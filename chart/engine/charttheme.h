#pragma once

#include <QColor>

// The colours of the chart's own lines and texts in each chart theme:
// 0 dark, 1 light, 2 gray (other values look dark). The candle colours and the
// background are set separately by the chart view.
struct ChartThemeColors
{
    QColor grid;
    QColor axisLine;
    QColor axisText;
    QColor crossBoxBorder;
    QColor crossBoxFill;
    QColor crossBoxText;
    QColor extremeLabel;
    QColor crosshair;
    QColor dojiOutline;
    QColor watermarkInk; // opaque; the painter sets the alpha
};

ChartThemeColors chartThemeColors(int themeMode);
