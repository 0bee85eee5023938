#pragma once

// One of the four model tables of the ladder page. Columns: board mark,
// name, change, opening change, industry, concept (industry when none).
//
// Visible rows: every switched-on filter passes and the market page's board
// filter keeps the stock. The switches and the values they compare with are
// read by setRows; the page calls it again after a switch changes.

#include "stockrowmodel.h"

class ModelModel : public StockRowModel
{
    Q_OBJECT
public:
    explicit ModelModel(QObject *parent = nullptr);

    // downIncPercent <= inc <= limitIncPercent, at the hundredth of a percent.
    bool filterIncRange = false;
    // Not at the limit-up now.
    bool filterNotLimitUp = false;
    // price above m60yellowpos.
    bool filterAboveLine = false;
    // The industry is one of the three with the most limit-ups.
    bool filterTopIndustry = false;

protected:
    QVariant headerText(int section) const override;
    void prepareFilter() override;
    bool keepsRow(const Stock &s) const override;
    QVariant stockCell(const CellStock &s, int column, int role) const override;

private:
    QStringList m_topIndustries;
};
