#pragma once

// What the tables of the market list pages share: the header-sort state
// every table toggles, the silent restore of a table's current row after a
// refresh, and sizes in design pixels. GUI thread only.

class QTableView;

// The shared header-sort state (false, false, 0 at start). Header clicks
// never use the view's own sorting: each click inverts sortAscending,
// whatever order the header reports, so a click on one table flips the
// direction the next click on any other table sees.
extern bool sortAscending;
extern bool userSorted;
extern int lastSortColumn;

// One header click on column: inverts sortAscending, sets userSorted and
// lastSortColumn; the new sortAscending.
bool toggleSharedSort(int column);

// n design pixels at the UI scale, truncated toward zero.
int marketPx(double n);

// Makes row (column 0) of the view current while quiet is true, so the
// page's row handler, which returns while quiet is set, sends nothing. A
// row outside the model leaves no current row.
void restoreRowQuietly(QTableView *view, int row, bool &quiet);
