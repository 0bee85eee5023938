/*
 * Holds the positions with their mutex and the small steps on one record, none of which takes the
 * lock itself.
 */
#include "positionrecord.h"

QMutex positionRecordsMutex;
std::vector<PositionRecord> positionRecords;

void startPositionDay(PositionRecord &r)
{
    r.bars.clear();
    r.rulePriceA = 0;
    r.rulePriceB = 0;
}

void clearSaleMark(PositionRecord &r)
{
    r.saleRaised = false;
    r.saleStockId = 0;
    r.saleCode.clear();
}

bool saleOfJudgedStock(const PositionRecord &r)
{
    // Both id and code must match, so a record since changed to another stock fails.
    return r.saleRaised && r.stockid == r.saleStockId && r.code == r.saleCode;
}

QString positionStateText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("已提交");
    case 1: return QStringLiteral("持仓中");
    default: return QStringLiteral("已卖出");
    }
}
