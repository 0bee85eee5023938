#pragma once

// Lists the main window fills for the market page. GUI thread only.

#include "limituprow.h"
#include "stock.h"

#include <vector>

// The market page's two left lists: the stocks sharing one concept (headed
// by the concept label) and the stocks of one industry.
extern StockPtrList conceptStockList;
extern StockPtrList industryStockList;

// The limit-up page's weekly ranking (周榜; also named weeklyGainRows).
extern std::vector<LimitupRow> limitupWeekRows;
