#pragma once

// What the panel's pool columns and the side pop-up share of a pool table:
// its set-up, the page size, the quote rows, the sort by change, the
// quiet row moves and selections, and the notice of a change not saved.
//
// GUI thread only; the stock table is read under stockTableLock.

#include <QString>
#include <QStringList>

class QTableWidget;
class QWidget;

// The six columns 代码 名称 现价 涨幅 涨跌 概念 and the stock-table look;
// columns 0 to 4 size to their contents, the concept column is fixed at
// conceptWidth. No item-view drag and drop (the rows are dragged by the
// table's own code). Only the user makes a row current (userpick.h).
void setUpPoolTable(QTableWidget *table, const QString &objectName, int conceptWidth);

// Whole rows that fit under the header; at least 1.
int poolRowsPerPage(const QTableWidget *table);

// Writes rows rows of quotes for codes[first …] into the table, whose row
// count is already rows. A cell is touched only when its text, colour,
// alignment or sort value differs; one repaint at the end.
void fillPoolQuoteRows(QTableWidget *table, const QStringList &codes, int first, int rows);

// Stable sort by change percentage, descending; codes the stock table does
// not know go last.
void sortCodesByPct(QStringList &codes);

// The automatic sort waits 350 ms after the user's last paging or row
// activation (Clock::monotonicMs(), so that a step of the wall clock neither
// holds the sort for as long nor lets it move the rows under the mouse;
// negative for none).
bool autoSortDue(qint64 lastInteractionMs);

// The trimmed code of a row; empty when there is none.
QString poolCodeAt(const QTableWidget *table, int row);

// The stock's name from the stock table; empty when unknown.
QString poolStockName(const QString &code);

// Makes the first row showing code current and selected, without
// signals (the same stock again is no new activation). False when no row
// shows it.
bool selectPoolCode(QTableWidget *table, const QString &code);

// The first row showing code; -1 when none does.
int poolRowOfCode(const QTableWidget *table, const QString &code);

// After the rows changed under it: the stock that was current is current
// again (quietly) where it now shows; when no row shows it, no row is
// current, so that a key never acts on the stock that took its place.
void keepPoolCodeCurrent(QTableWidget *table, const QString &code);

// Moves a row to an insertion position (to > row count: the end), quietly,
// and leaves no row current or selected. False when nothing moves (to =
// from or from + 1, from out of range).
bool movePoolTableRow(QTableWidget *table, int from, int to);

// Writes the table's row order (trimmed codes, empty ones and repeats left
// out) into codes from first on, and returns the pool file's codes (as the
// file is now) with that order applied: see orderOntoFile.
QStringList takePageOrder(const QTableWidget *table, int first, QStringList &codes, QStringList fileCodes);

// The file's codes, repeats left out, with the codes that order names put
// in order's sequence into the places they hold in the file. Codes the file
// does not hold (removed meanwhile by another view) are not brought back;
// codes order does not name (added meanwhile, or beyond the load limit)
// keep their places.
QStringList orderOntoFile(const QStringList &order, const QStringList &fileCodes);

// Whether the user cannot see the widget: a splitter closes a section (the
// panel closed, a column folded to its title strip, the pop-up's side
// dragged to nothing) by giving it no size, not by hiding it, and a widget
// of no size keeps the keyboard focus. A key typed into it would remove or
// pick a stock out of sight.
bool poolViewUnseen(const QWidget *widget);

// Gives up the keyboard focus when it lies in area and area cannot be seen,
// so that the keys typed afterwards go to the window.
void dropUnseenFocus(QWidget *area);

// A pool change the file did not take: 提示 with message and the system's
// reason (withSaveReason).
void warnUnsaved(QWidget *parent, const QString &message, const QString &reason);
