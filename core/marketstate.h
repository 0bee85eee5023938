#pragma once

// Program-wide state of the market list pages that the table models read.
//
// The filter switches belong to the GUI thread: the pages set them and then
// refill their models, which read them only while rebuilding their rows.
//
// The industry texts are written by the realtime scanner on its own thread
// and read on the GUI thread: guard them with breadthMutex, which also
// guards the breadth counters and limit-up lists the scanner shares with
// the market page.

#include <QMutex>
#include <QString>

// Board filter of the market page: 0 "主板", 1 "创业板", 2 "全部".
extern int marketBoardFilter;
// Buy-point monitor check boxes "过滤市场" and "止跌模型".
extern bool fightFilterMarket;
extern bool fightStopFallOnly;
// Strength board switches of the limit-up page: leave out stocks on a
// limit-up streak; keep only the leading industries.
extern bool strengthExcludeBoards;
extern bool strengthTopIndustriesOnly;

extern QMutex breadthMutex;
// Names of the three and the five industries with the most limit-ups,
// joined without separator; breadthMutex.
extern QString limitupTop3Industries;
extern QString limitupTop5Industries;
