#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Design pixels (as a 96-DPI screen shows them) to device pixels: reads the
// "uiScale" property of the widget, else of the application; falls back to
// the screen's logical DPI / 96. Never less than 1.
int scaledPx(const QWidget *widget, int designPx);

// Chart text point size: pointSize times "chartTextScaleFactor" (clamped to
// 0.5..1.5), at least 1.
double scaledTextSize(const QWidget *widget, double pointSize);

// Value texts of the crosshair box and the information bar.
QString formatAmount(double amount, bool indexDaily);
QString formatVolume(quint64 volume, bool indexIntraday, bool indexDaily);
QString formatShares(double shares);
// "一".."日" for a "yyyy-MM-dd" date; empty for an invalid one.
QString weekdayName(const QString &date);
// Texts on this colour need dark ink.
bool isLightBackground(const QColor &color);

// From one price to another at the fen: 1 up, 0 unchanged, -1 down. Stored
// single-precision prices of one fen differ in their last bits (10.1 and
// 10.1000004), which must not colour a bar as up or down.
int priceTrend(double from, double to);
