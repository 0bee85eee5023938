#include "marketstate.h"

int marketBoardFilter = 2;
bool fightFilterMarket = false;
bool fightStopFallOnly = false;
bool strengthExcludeBoards = false;
bool strengthTopIndustriesOnly = false;

