#pragma once

#include <QColor>

// The candle colours of a chart view: one user scheme as the views take it.
// The stored schemes and the active one are read elsewhere.
struct KLineColorScheme
{
    QColor upColor = Qt::red;
    QColor downColor = QColor(0, 255, 255);
    bool upFill = false;
    QColor upFillColor = Qt::red;
};
