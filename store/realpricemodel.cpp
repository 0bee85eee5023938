/*
 * Supplies the header texts, the row filter and the cell contents of a seven-column stock table on
 * top of StockRowModel. prepareFilter copies the shared list of leading industries, and keepsRow
 * then tests a stock against that copy and the global filter switches. stockCell answers per role
 * and column, deriving its values from the stock at each call.
 */
#include "realpricemodel.h"

#include "globals.h"
#include "breadth.h"
#include "figureday.h"
#include "marketstate.h"
#include "strengthlist.h"

#include <QMutexLocker>

// The 7 matches sections 0 to 6 in headerText and stockCell, so a column change has to touch all
// three.
RealPriceModel::RealPriceModel(QObject *parent)
    : StockRowModel(7, true, parent)
{
}

QVariant RealPriceModel::headerText(int section) const
{
    switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("涨幅");
    case 3: return QStringLiteral("强度");
    case 4: return QStringLiteral("开盘");
    case 5: return QStringLiteral("行业");
    case 6: return QStringLiteral("概念");
    default: return QVariant();
    }
}

void RealPriceModel::prepareFilter()
{
    // The copy is taken under the lock so that keepsRow can read it per row without locking; it
    // stays as it was until the next call here.
    QMutexLocker lock(&breadthMutex);
    m_topIndustries = hotIndustryTop5;
}

bool RealPriceModel::keepsRow(const Stock &s) const
{
    // First boards: nothing before the quote's day (num may hold that day).
    if (firstBoardFilterOn && boardsBeforeQuoteDay(s) != 0)
        return false;
    // A stock without an industry is in none of the leading ones.
    if (energyFilterOn && (s.industry.isEmpty() || !m_topIndustries.contains(s.industry)))
        return false;
    // With filter 2 and starMarketEnabled at 0, market 1 passes and market 2 is dropped.
    switch (marketBoardFilter) {
    case 0: return s.market == 0;
    case 1: return s.market == 1;
    case 2: return starMarketEnabled == 1 || s.market < 2;
    default: return false;
    }
}

QVariant RealPriceModel::stockCell(const CellStock &s, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return boardMark(s->code, strengthPinOf(*s));
        case 1: return nameWithBoards(*s);
        case 2: return percentText(double(s->inc));
        case 3: {
            const qint32 minutes = strengthMinutesOf(*s);
            // 999 is a marker, not a duration, so it must be caught before the minutes text is
            // built.
            if (minutes == 999)
                return QStringLiteral("竞价中");
            return QString(QString::number(minutes) + QStringLiteral("分钟"));
        }
        case 4: return percentText(double(s->openinc));
        case 5: return s->industry;
        case 6: return s->nvt2arrs;
        }
        break;
    case Qt::FontRole:
        switch (column) {
        case 0: return font(Medium, true);
        case 1: return font(Small, true);
        case 2: return font(Big, true);
        // Both bounds are exclusive: a refChange of 3 gives Medium, and 1 gives Small.
        case 3: return font(s->refChange > 3 ? Big : s->refChange > 1 ? Medium : Small, true);
        case 4: return font(Small, true);
        default: return font(Small);
        }
    // The font switch above returns in every branch; a break there would run on into this role.
    case Qt::ForegroundRole:
        switch (column) {
        case 0: return colorCell(strengthPinOf(*s) ? skinColorTable.riseColor : skinColorTable.codeColor);
        case 2: return changeColor(*s, double(s->inc));
        case 4: return openingColor(*s, double(s->openinc));
        default: return colorCell(skinColorTable.neutralTextColor);
        }
    case Qt::ToolTipRole:
        if (column == 1)
            return s->code;
        break;
    case NameColorRole:
        if (column == 1)
            return colorCell(s->whitetype == 2 ? QColor(72, 61, 139) : nameColor(s->whitetype));
        break;
    case OpenedAtLimitRole:
        if (column == 1)
            return s->openedAtLimit;
        break;
    }
    return QVariant();
}
