/*
 * Builds a complete colour set by value for a theme number, with no state kept between calls. Each
 * branch assigns every field, since a default-constructed QColor is invalid; a field added to the
 * struct needs a value in all three branches.
 */
#include "charttheme.h"

ChartThemeColors chartThemeColors(int themeMode)
{
    ChartThemeColors c;
    switch (themeMode) {
    case 1: // light
        c.grid = QColor(64, 0, 0);
        c.axisLine = QColor(0xC8, 0xC8, 0xC8);
        c.axisText = QColor(48, 48, 48);
        c.crossBoxBorder = QColor(120, 120, 120);
        c.crossBoxFill = Qt::white;
        c.crossBoxText = QColor(48, 48, 48);
        c.extremeLabel = QColor(48, 48, 48);
        // The one translucent colour in the three sets: alpha 160 lets what lies beneath the black
        // crosshair show through.
        c.crosshair = QColor(0, 0, 0, 160);
        c.dojiOutline = Qt::black;
        c.watermarkInk = QColor(30, 30, 30);
        break;
    case 2: // gray
        c.grid = QColor(0x3A, 0x3A, 0x3A);
        c.axisLine = QColor(0x3A, 0x3A, 0x3A);
        c.axisText = QColor(212, 212, 212);
        c.crossBoxBorder = QColor(0x7A, 0x7A, 0x7A);
        c.crossBoxFill = Qt::black;
        c.crossBoxText = QColor(212, 212, 212);
        c.extremeLabel = QColor(212, 212, 212);
        c.crosshair = QColor(220, 220, 220);
        c.dojiOutline = Qt::white;
        c.watermarkInk = QColor(245, 245, 245);
        break;
    // Also takes negative and unknown numbers, so a caller gets a full set whatever mode it
    // passes.
    default: // dark
        c.grid = QColor(64, 0, 0);
        c.axisLine = QColor(64, 0, 0);
        c.axisText = Qt::red;
        c.crossBoxBorder = QColor(255, 0, 0);
        c.crossBoxFill = Qt::black;
        c.crossBoxText = Qt::white;
        c.extremeLabel = QColor(230, 230, 230);
        c.crosshair = Qt::white;
        c.dojiOutline = Qt::white;
        c.watermarkInk = QColor(245, 245, 245);
        break;
    }
    return c;
}
