#pragma once

// The market page's peer lists of one stock: its industry (kind 3) or its
// concept (kind 4). Columns: board mark, name with streak, change, sealed
// amount, industry or concept, opening change. The row of conceptLinkCode
// is drawn black on skinColorTable.markColor. No filter.

#include "stockrowmodel.h"

class ConInduModel : public StockRowModel
{
    Q_OBJECT
public:
    explicit ConInduModel(QObject *parent = nullptr);

    int kind() const { return m_kind; }
    // 3 industry list, 4 concept list; set by the owner after construction.
    void setKind(int kind);

    // The sealed amount at the limit-up: above 10000 万 in 亿 with one
    // decimal, else whole 万 (halves upward); empty when not at the limit.
    static QString sealedAmountText(const Stock &s);

protected:
    QVariant headerText(int section) const override;
    QVariant stockCell(const CellStock &s, int column, int role) const override;

private:
    int m_kind = 0;
};
