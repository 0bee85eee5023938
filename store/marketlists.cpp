/*
 * Holds the market page's row lists, which start empty.
 */
#include "marketlists.h"

StockPtrList conceptStockList;
StockPtrList industryStockList;
std::vector<LimitupRow> limitupWeekRows;
