/*
 * Filters stocks by board and draws them in four columns. keepsRow tests each stock against the
 * current board mode, and stockCell then reads the figures of a kept row from the stock itself,
 * with no lock taken here.
 */
#include "updownmodel.h"

#include "globals.h"

UpDownModel::UpDownModel(QObject *parent)
    : StockRowModel(4, true, parent)
{
}

QVariant UpDownModel::headerText(int section) const
{
    switch (section) {
    case 0: return QString();
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("涨幅");
    case 3: return QStringLiteral("概念");
    default: return QVariant();
    }
}

bool UpDownModel::keepsRow(const Stock &s) const
{
    switch (m_boardMode) {
    case 0: return s.market == 0;
    case 1: return s.market == 1;
    case 2: return true;
    default: return false;
    }
}

QVariant UpDownModel::stockCell(const CellStock &s, int column, int role) const
{
    // Shared by the name and change columns, so a rising stock has one colour in both, and a
    // stronger one at its limit.
    const QColor rising = s->atLimitUp ? skinColorTable.secondHighlightColor : skinColorTable.riseColor;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return boardMark(s->code);
        case 1: return s->name;
        case 2: return percentText(double(s->inc));
        case 3: return s->nvt2arrs;
        }
        break;
    case Qt::FontRole:
        // Only the name of a stock at its limit sets the font's second argument.
        return font(Small, column == 1 && s->atLimitUp);
    case Qt::ForegroundRole:
        switch (column) {
        case 1: return s->inc > 0 ? rising : skinColorTable.fallColor;
        case 2:
            if (s->inc > 0)
                return rising;
            return signColor(double(s->inc));
        default: return skinColorTable.codeColor;
        }
    }
    return QVariant();
}
