#pragma once

// Small helpers of the training room's widgets, shared by its features (and
// layoutHeaderRightFill by the market page). GUI thread only.

#include <QString>

class QAbstractItemView;
class QTableView;
class QWidget;

// Places the table's "stoneRoomHeaderRightFill" child over the strip of the
// header row right of the header (above a vertical scroll bar), shown only
// when that strip is at least one pixel wide and high. Nothing without a
// table, a header or the child.
void layoutHeaderRightFill(QTableView *table);

// After the table's first layout, caps its height at that height less rows
// rows, never below six rows and the header (nor below 180 pixels); a table
// laid out smaller than that is left uncapped. Runs from a zero-delay task
// and retries every 50 ms, at most six times, while the table has no height.
void capTableHeightByRows(QAbstractItemView *table, int rows);

// The stock-table record of a code (market prefix ignored): for an index the
// index record first, else the first stock of the list with that code, else
// an index record stored under it. Copies the record's name into *name when
// that is empty, and its previous close into *previousClose (0 when the
// record's figures are of another day than barDate, "yyyy-MM-dd": that bar
// keeps its own change); false when there is no such record. Takes
// stockTableLock for reading.
bool lookupQuoteBase(const QString &code, bool isIndex, QString *name, double *previousClose,
                     const QString &barDate = QString());

// A number as the room shows it ("+1.23%", "(2.5)"): trimmed, "(", ")", "%"
// and "+" removed; 0 when the rest is no number.
double parseDisplayNumber(const QString &text);

// The skin's colours for one of the room's radio buttons (text, ring, fill,
// and the accent for the dot and the hover ring); other widgets are left
// alone.
void applySmoothRadioColors(QWidget *widget, const QString &text, const QString &ring, const QString &fill,
                            const QString &accent);
