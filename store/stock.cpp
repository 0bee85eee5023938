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
