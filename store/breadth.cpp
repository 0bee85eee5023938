#include "breadth.h"

QMutex breadthMutex;
int breadthUpCount = 0;
int breadthDownCount = 0;
QString limitupTop3Industries;
QString limitupTop5Industries;

std::vector<MarketBreadthDay> marketBreadthDays;
