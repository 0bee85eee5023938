#pragma once

#include <QVector>

// The widths of the watchlist panel's pool columns in a splitter of the
// given width (raised to 300): as many leading columns as fit at their
// preferred widths open and share the width evenly, each within
// minOpen..maxOpen; the others keep their collapsed widths; what is left
// goes to the last open column (column 0 when none opens), which may then
// pass maxOpen. collapsed and preferred hold one width per column.
QVector<int> arrangePoolColumns(int width, const QVector<int> &collapsed, const QVector<int> &preferred,
                                int minOpen, int maxOpen);
