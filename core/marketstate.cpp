/*
 * Defines shared filter settings: the switches start off, marketBoardFilter at 2.
 */
#include "marketstate.h"

int marketBoardFilter = 2;
bool fightMarketFilterOn = false;
bool fightStopFallFilterOn = false;
bool firstBoardFilterOn = false;
bool energyFilterOn = false;
