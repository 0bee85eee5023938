/*
 * Resolves a position's stock by id, then confirms it by code.
 */
#include "positionstock.h"

#include "positionrecord.h"
#include "stocktable.h"

Stock *positionStock(const PositionRecord &position)
{
    Stock *s = stockOfId(position.stockid);
    return s && s->code == position.code ? s : nullptr;
}
