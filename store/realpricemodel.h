#pragma once

// The strength board of the limit-up page. Columns: board mark with the
// monitor mark, name with streak, change, strength in minutes, opening
// change, industry, concept.
//
// Visible rows: without streaks while firstBoardFilterOn is on; only the
// five leading industries while energyFilterOn is on; then the
// market page's board filter, where "全部" keeps STAR-market stocks only
// while starMarketEnabled is 1 and a value outside 0..2 keeps nothing. Read
// by setRows.

#include "stockrowmodel.h"

class RealPriceModel : public StockRowModel
{
    Q_OBJECT
public:
    explicit RealPriceModel(QObject *parent = nullptr);

protected:
    QVariant headerText(int section) const override;
    void prepareFilter() override;
    bool keepsRow(const Stock &s) const override;
    QVariant stockCell(const CellStock &s, int column, int role) const override;

private:
    QStringList m_topIndustries;
};
