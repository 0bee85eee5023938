#pragma once

// The column sorts the stock and limit-up tables share, the fixed orders the
// list builders use, and the address test of the plug-in window sources.
//
// Every order here is a strict weak order, as std::sort needs: a null
// record sorts after every record in both directions, a change that is not
// a number sorts below every number, and rows that tie on the column go on
// to fixed further keys. A column outside the table leaves the order as it
// is. Sorts are unstable and work in place on the caller's vector; guarding
// it against other threads is the caller's business.
//
// sortLimitupRowsByColumn is in limituprow.h, compareStocksForBoard in
// stock.h.

#include "limituprow.h"
#include "stock.h"

#include <QString>

#include <vector>

// The header-sort state every sorting table of the program shares (false,
// false, 0 at start). Header clicks never use the view's own sorting: each
// click inverts sortAscending, whatever order the header reports, so a click
// on one table flips the direction the next click on any other table sees.
// GUI thread only.
extern bool sortAscending;
extern bool userSorted;
extern int lastSortColumn;

// One header click on column: inverts sortAscending, sets userSorted and
// lastSortColumn; the new sortAscending.
bool toggleSharedSort(int column);

// The realtime stock table: 0 code, 1 whitetype, 2 inc, 3 strength,
// 4 openinc, 5 industry, 6 nvt2arrs; ascending true sorts small to large.
void sortStocksByColumn(StockPtrList &stocks, int column, bool ascending);
// The model table: 0 opened-at-limit (false first), 1 whitetype, 2 inc,
// 3 openinc, 4 industry, 5 nvt2arrs.
void sortModelStocksByColumn(StockPtrList &stocks, int column, bool ascending);
// The ranking table: 0 code, 1 whitetype, 2 inc, 3 nvt2arrs.
void sortToplistStocksByColumn(StockPtrList &stocks, int column, bool ascending);
// The buy-point monitor's tables: as the realtime table, but column 3 is
// 兵力, the minute's volume they show.
void sortFightStocksByColumn(StockPtrList &stocks, int column, bool ascending);
// The ladder tab, ordered by the column's key, then the group text (label,
// the stock's industry), then the board count. Flag true gives: 0 board
// count descending, 1 name ascending, 2 inc descending, 3 group text
// descending; the group text tie-break ascending and the board count
// descending. Flag false reverses all three.
void sortLadderRowsByColumn(std::vector<LimitupRow> &rows, int column, bool flag);

// The orders behind the column sorts (true: a comes first), for callers
// that sort or merge on their own.
enum class StockTable { Realtime, Model, Toplist, Fight };
bool stockColumnLess(StockTable table, int column, bool ascending, const Stock *a, const Stock *b);
bool ladderRowLess(int column, bool flag, const LimitupRow &a, const LimitupRow &b);

// A reason and its limit-up rows; a named list of stocks.
struct LimitupReasonGroup
{
    QString reason;
    std::vector<LimitupRow> rows;
};
struct StockGroup
{
    QString name;
    StockPtrList stocks;
};

// Time text ascending.
bool compareLimitupRowsByTime(const LimitupRow &a, const LimitupRow &b);
// Trading day newest first.
bool compareLimitupRowsByDateDesc(const LimitupRow &a, const LimitupRow &b);
// Most rows first.
bool compareLimitupGroupsBySize(const LimitupReasonGroup &a, const LimitupReasonGroup &b);
// Most stocks first.
bool compareStockGroupsBySize(const StockGroup &a, const StockGroup &b);
// industry descending, then openinc descending, then whitetype descending;
// null records last.
bool compareStocksForModelWindow(const Stock *a, const Stock *b);

// After trimming, the text starts with "http://" or "https://" in any
// letter case.
bool isHttpUrl(const QString &text);
