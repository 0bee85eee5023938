/*
 * Chooses which stocks of a model table are shown and gives the text, font and colours of its six
 * columns. prepareFilter must run before keepsRow, which judges each stock against the industries
 * copied there. The cells mostly use the shared rules of MarketTableModel, but the opening change
 * has its own colours.
 */
#include "modelmodel.h"

#include "globals.h"
#include "breadth.h"
#include "marketstate.h"
#include "prices.h"

#include <QMutexLocker>

#include <cmath>

ModelModel::ModelModel(QObject *parent)
    : StockRowModel(6, true, parent)
{
}

QVariant ModelModel::headerText(int section) const
{
    switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("涨幅");
    case 3: return QStringLiteral("开盘");
    case 4: return QStringLiteral("行业");
    case 5: return QStringLiteral("概念");
    default: return QVariant();
    }
}

void ModelModel::prepareFilter()
{
    // Copied under the lock so that keepsRow needs none for each row; a later change of the
    // ranking counts only from the next call.
    QMutexLocker lock(&breadthMutex);
    m_topIndustries = hotIndustryTop3;
}

bool ModelModel::keepsRow(const Stock &s) const
{
    // Written as a negated comparison so that a NaN on either side drops the row as well.
    if (filterAboveLine && !(s.price > s.m60yellowpos))
        return false;
    if (filterIncRange) {
        // At the hundredth the table shows: 5.40 → 5.67 is 5.00 %, though
        // its float reads 4.9999995.
        const qint64 change = Prices::hundredthsOf(double(s.inc));
        // The bounds are whole percents brought to hundredths: with 2 and 5, changes from 200 to
        // 500 stay, so 5.00 % is kept and 5.01 % is not. A NaN is dropped whatever its hundredths
        // came out as.
        if (std::isnan(s.inc) || change < qint64(downIncPercent) * 100 || change > qint64(limitIncPercent) * 100)
            return false;
    }
    if (filterNotLimitUp && s.atLimitUp)
        return false;
    // A stock without an industry is in none of the leading ones.
    if (filterTopIndustry && (s.industry.isEmpty() || !m_topIndustries.contains(s.industry)))
        return false;
    return boardFilterKeeps(s.market);
}

QVariant ModelModel::stockCell(const CellStock &s, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return boardMark(s->code);
        case 1: return s->name;
        case 2: return percentText(double(s->inc));
        case 3: return percentText(double(s->openinc));
        case 4: return s->industry;
        case 5: return s->nvt2arrs.isEmpty() ? s->industry : s->nvt2arrs;
        }
        break;
    case Qt::FontRole:
        return font(Small, column == 0);
    case Qt::ForegroundRole:
        switch (column) {
        case 0: return s->market == 2 ? skinColorTable.highlightColor : skinColorTable.codeColor;
        case 2: return changeColor(*s, double(s->inc));
        case 3: {
            // Not the rule of openingColor: a rise of 3.5 off the limit is neutral here, and
            // riseColor starts above 4.
            const double x = double(s->openinc);
            if (x > 0) {
                if (atLimit(*s, x))
                    return QColor(200, 0, 200);
                return x > 4 ? skinColorTable.riseColor : skinColorTable.neutralTextColor;
            }
            if (x < 0)
                return skinColorTable.fallColor;
            if (x == 0)
                return skinColorTable.neutralTextColor;
            return QVariant();
        }
        default: return skinColorTable.neutralTextColor;
        }
    case NameColorRole:
        // The name's colour goes out under this role alone; ForegroundRole answers neutral for the
        // same column.
        if (column == 1)
            return nameColor(s->whitetype);
        break;
    case OpenedAtLimitRole:
        if (column == 1)
            return s->openedAtLimit;
        break;
    }
    return QVariant();
}
