#include "stock.h"

#include <cmath>

bool compareStocksForBoard(const Stock *a, const Stock *b)
{
    // A null record goes last, so the order stays strict and weak.
    if (!a || !b)
        return a && !b;
    if (a->openedAtLimit != b->openedAtLimit)
        return a->openedAtLimit;
    // Not-a-number ranks below every number so the order stays strict and
    // weak; std::sort runs off the range otherwise.
    const bool aNan = std::isnan(a->inc);
    const bool bNan = std::isnan(b->inc);
    if (aNan != bNan)
        return bNan;
    if (!aNan && a->inc != b->inc)
        return a->inc > b->inc;
    if (a->whitetype != b->whitetype)
        return a->whitetype > b->whitetype;
    return a->atLimitUp && !b->atLimitUp;
}

void startStockDay(Stock &s)
{
    s.minutePoints.clear();
    s.lastAmount = 0;
    s.refPrices = {};
    s.refChange = 0;
    s.peakBuyOneAmount = 0;
    s.lastSampleVolume = 0;
    s.maxVolumeMinute = 0;
    s.minuteVolume = 0;
    s.maxVolumeChange = 0;
    s.lastSampleInc = 0;
    s.maxMinuteVolume = 0;
    s.openVolAlerted = false;
    s.upperAlerted = false;
    s.reboundAlerted = false;
    s.openDipped = false;
    s.strongOpen = false;
    s.swordListed = false;
    s.tacticBought = false;
    s.touchedLimit = false;
    s.strongRise = false;
    s.breakoutLevel = 0;
    s.belowMark85 = false;
    s.belowMark7 = false;
    s.belowMark5 = false;
    s.belowMarkDeep = false;
    s.turnListed = false;
    s.dragonSignalRaised = false;
}
