#pragma once

class QTableView;

// The one look of every stock table, sized by uiScaleFactor (products
// truncated): bold header text of fontPixelSize × scale pixels without a
// sort indicator, header 30 × scale high, rows 23 × scale (at least
// 21 × scale) with the row header hidden, alternating rows without a grid,
// whole-row single selection, read-only, no corner button and no frame.
void applyStockTableStyle(QTableView *view, int fontPixelSize);
