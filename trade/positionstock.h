#pragma once

// The stock a position is of: the record its stock id leads to, only while
// that record carries the position's code. Ids move when the stock table
// is reloaded, and a position of 000001 must never be judged, charted or
// priced by the stock that now has its id. Caller holds stockTableLock.

struct PositionRecord;
struct Stock;

Stock *positionStock(const PositionRecord &position);
