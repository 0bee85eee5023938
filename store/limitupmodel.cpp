/*
 * Shows one table in two column layouts, chosen by limitupBoardMode at each header and cell
 * request. The base model runs keepsRow over the rows in setRows and again after a stock reload,
 * then asks limitupCell for those that remain. The mode is not kept with the rows, so a switch of
 * mode needs rows built for it: the same field holds different figures in the two layouts.
 */
#include "limitupmodel.h"

#include "globals.h"
#include "stocktable.h"

LimitupModel::LimitupModel(QObject *parent)
    : LimitupRowModel(6, true, true, parent)
{
}

QVariant LimitupModel::headerText(int section) const
{
    const bool ranking = limitupBoardMode == 1;
    switch (section) {
    case 0: return QStringLiteral("代码");
    case 1: return QStringLiteral("名称");
    case 2: return QStringLiteral("涨幅");
    case 3: return ranking ? QStringLiteral("今涨") : QStringLiteral("状态");
    case 4: return ranking ? QStringLiteral("概念") : QStringLiteral("原因");
    case 5: return ranking ? QStringLiteral("行业") : QStringLiteral("时间");
    default: return QVariant();
    }
}

bool LimitupModel::keepsRow(const LimitupRow &r) const
{
    if (!m_onlyWhiteLine)
        return true;
    const Stock *s = stockOfRow(r);
    // stockOfRow gives nothing for a row that was unmatched at setRows or whose stock has retired;
    // the lookup by code gives such a row a second chance. The caller's read lock covers both.
    if (!s || s->code != r.code) {
        const auto it = stockMap.find(r.code);
        s = it == stockMap.end() ? nullptr : &it->second;
    }
    // A row for which no stock is found is hidden while the filter is on.
    return s && s->onwhite10;
}

QVariant LimitupModel::limitupCell(const LimitupRow &r, int column, int role) const
{
    const bool ranking = limitupBoardMode == 1;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return r.code.right(6);
        case 1: return r.name;
        case 2: return percentText(double(ranking ? r.amountbuy1 : r.inc));
        case 3: return ranking ? percentText(double(r.price)) : r.boards;
        case 4: return r.resons;
        case 5: return ranking ? r.label : r.time;
        }
        break;
    case Qt::FontRole:
        switch (column) {
        case 1:
        case 3: return font(Small, true);
        case 2: return font(Big, true);
        case 4: return font(Small, r.resons == focusReason);
        default: return font(Small);
        }
    case Qt::ForegroundRole:
        switch (column) {
        // The colour of the figure shown: 周榜's week runs through the
        // quote's day, inc5 may end the day before.
        case 2: return signColor(double(ranking ? r.amountbuy1 : r.inc));
        case 3: return ranking ? signColor(double(r.price)) : QVariant(skinColorTable.neutralTextColor);
        default: return skinColorTable.neutralTextColor;
        }
    case NameColorRole:
        if (column == 1 && ranking) {
            // Six boards or more take the highlight colour, four or five the rise colour, fewer
            // the code colour.
            if (r.boardCount > 5)
                return skinColorTable.highlightColor;
            return r.boardCount > 3 ? skinColorTable.riseColor : skinColorTable.codeColor;
        }
        break;
    case OpenedAtLimitRole:
        if (column == 1)
            return false;
        break;
    }
    return QVariant();
}
