/*
 * Storage for the shared breadth values; nothing here locks, so code using the counts must hold
 * breadthMutex.
 */
#include "breadth.h"

QMutex breadthMutex;
int breadthTotalCount = 0;
int breadthUpCount = 0;
int breadthDownCount = 0;
int breadthLimitUpCount = 0;
int breadthLimitDownCount = 0;
QStringList hotIndustryList;
QStringList hotIndustryTop3;
QStringList hotIndustryTop5;
QStringList hotConceptList;

std::vector<MarketBreadthDay> marketBreadthDays;
