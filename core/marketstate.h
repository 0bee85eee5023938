#pragma once

// Program-wide state of the market list pages that the table models read.
//
// The filter switches belong to the GUI thread: the pages set them and then
// refill their models, which read them only while rebuilding their rows.
// The scanner's breadth counters and industry texts, which it shares with
// the pages under breadthMutex, are declared in store/breadth.h.

// Board filter of the market page (also named boardFilter): 0 "主板",
// 1 "创业板", 2 "全部".
extern int marketBoardFilter;
// Buy-point monitor check boxes "过滤市场" and "止跌模型".
extern bool fightMarketFilterOn;
extern bool fightStopFallFilterOn;
// Strength board switches of the limit-up page: "首板" keeps only stocks
// without a limit-up streak; "能量" keeps only the leading industries.
extern bool firstBoardFilterOn;
extern bool energyFilterOn;
