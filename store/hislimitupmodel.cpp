/*
 * Turns limit-up records into a ten-column table, with no filter and no use of live stock records.
 * A new list enters through the base model's setRows, which ends in rowsReset and so in the scroll
 * signal; views then fetch texts, fonts and colours through limitupCell. tacticCode and
 * focusReason are read at each request, so a change to them shows only once a view asks again.
 */
#include "hislimitupmodel.h"

#include "globals.h"

#include <cmath>

HisLimitupModel::HisLimitupModel(QObject *parent)
    : LimitupRowModel(10, false, false, parent)
{
}

QString HisLimitupModel::amountText(double v)
{
    if (v == 0)
        return QString();
    if (v >= 10000)
        return QString::number(v / 10000.0, 'f', 2) + QStringLiteral("亿");
    // Values here are below 10000, so six significant digits print the whole number without an
    // exponent: 123.2 gives 124万, and 9999.5 gives 10000万, not 1.00亿.
    return QString::number(std::ceil(v), 'g', 6) + QStringLiteral("万");
}

void HisLimitupModel::rowsReset()
{
    if (tacticCode.isEmpty())
        return;
    const auto &all = rows();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].code == tacticCode) {
            emit hislimitScrollToRow(int(i));
            return;
        }
    }
}

QVariant HisLimitupModel::headerText(int section) const
{
    static const char *const headers[] = {"代码", "名称", "涨幅", "状态", "原因",
                                          "日期", "封板时间", "封单", "成交额", "实战备注"};
    if (section < 0 || section >= 10)
        return QVariant();
    return QString::fromUtf8(headers[section]);
}

QVariant HisLimitupModel::limitupCell(const LimitupRow &r, int column, int role) const
{
    const bool focused = r.resons == focusReason;
    // Amounts are in 万, as in amountText, so the emphasis starts at 2.00亿 for the seal and at
    // 10.00亿 for the traded amount.
    const bool bigSeal = r.amountbuy1 >= 20000;
    const bool bigAmount = r.amount >= 100000;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return r.code.right(6);
        case 1: return r.name;
        case 2: return percentText(double(r.inc));
        case 3: return r.boards;
        case 4: return r.resons;
        case 5: return r.limitupdate;
        case 6: return r.time;
        case 7: return amountText(double(r.amountbuy1));
        case 8: return amountText(double(r.amount));
        case 9: return r.content;
        }
        break;
    case Qt::FontRole:
        switch (column) {
        case 1: return font(Small, true);
        case 2: return font(Big, true);
        case 4: return font(Small, focused);
        case 7: return font(Small, bigSeal);
        case 8: return font(Small, bigAmount);
        default: return font(Small);
        }
    case Qt::ForegroundRole:
        switch (column) {
        case 2: return signColor(double(r.inc));
        case 4: return focused ? skinColorTable.riseColor : skinColorTable.codeColor;
        case 7: return bigSeal ? skinColorTable.highlightColor : skinColorTable.neutralTextColor;
        case 8: return bigAmount ? skinColorTable.highlightColor : skinColorTable.neutralTextColor;
        case 9: return skinColorTable.highlightColor;
        default: return skinColorTable.neutralTextColor;
        }
    case Qt::BackgroundRole:
        // Without the empty test, rows with no code would be marked whenever no code is set.
        if (!tacticCode.isEmpty() && r.code == tacticCode)
            return skinColorTable.markColor;
        break;
    }
    return QVariant();
}
