#pragma once

#include "pricescale.h" // toPixel, PixelLimit

#include <QPoint>
#include <QString>

#include <optional>

class KChartWidget;
class QPainter;

// Geometry shared by the drawing objects: distances, tolerances, the view
// test and the labelled level line of the target objects.

// Distance from (px, py) to the segment (x1, y1)-(x2, y2); a zero-length
// segment measures to its end point, a point beyond either end to that end.
double distanceToSegment(int px, int py, int x1, int y1, int x2, int y2);

// A mouse point touches a line when it is closer than this: width / 2 + 5.
double lineTolerance(int width);

// |dx| + |dy|; point handles are found by this length.
int manhattanDistance(const QPoint &a, const QPoint &b);

// True when the bar of time lies in the data slots in view:
// startIndex <= i <= min(startIndex + max(1, visibleCount - rightBlankBars), barCount) - 1.
bool timeInView(const KChartWidget *chart, qint64 time);

// One labelled target level: a horizontal line from xLeft to xRight at the y
// of price, in the painter's pen, and the text "<label>:<price>" in an 8-point
// copy of the painter's font (which stays the painter's font), its baseline
// start at (xLeft + 2, y - 2).
//
// The y is clamped before it becomes an int: with clampY to -10000 .. chart
// height + 10000, else to +-PixelLimit. A level whose price or y is NaN or
// infinite is skipped: nothing is drawn and the result is empty.
std::optional<int> drawLevelLine(const KChartWidget *chart, QPainter *painter, int xLeft, int xRight,
                                 double price, const QString &label, bool clampY);

// The y drawLevelLine would use, without drawing.
std::optional<int> levelLineY(const KChartWidget *chart, double price, bool clampY);
