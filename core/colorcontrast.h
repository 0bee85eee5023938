#pragma once

// How well one colour reads on another, as screen-reading guidelines
// measure it (WCAG 2): text wants at least 4.5, icons and other marks 3.

#include <QColor>

// 0 (black) .. 1 (white), from the sRGB channels; alpha is ignored.
double relativeLuminance(const QColor &colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);
// The ground of white or black that reads better under ink.
QColor readableGround(const QColor &ink);
// ink itself when it reads at least ratio on ground; else the shade of ink
// (same hue and saturation) nearest in lightness that does, darker or
// lighter, whichever moves less; the extreme that reads best when none does.
QColor readableShade(const QColor &ink, const QColor &ground, double ratio);
