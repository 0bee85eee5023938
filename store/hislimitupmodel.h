#pragma once

// The limit-up history table of the training room. Columns: code, name,
// change, streak, reason, day, limit-up time, sealed amount, traded amount,
// the user's note. Rows of tacticCode are drawn on skinColorTable.markColor. No
// filter.

#include "limituprowmodel.h"

class HisLimitupModel : public LimitupRowModel
{
    Q_OBJECT
public:
    explicit HisLimitupModel(QObject *parent = nullptr);

    // An amount in 万: 0 empty; from 10000 in 亿 with two decimals; else
    // rounded up to whole 万.
    static QString amountText(double v);

signals:
    // After setRows, when tacticCode is set: the first row of that code.
    // Not emitted when no row has it.
    void hislimitScrollToRow(int row);

protected:
    QVariant headerText(int section) const override;
    QVariant limitupCell(const LimitupRow &r, int column, int role) const override;
    void rowsReset() override;
};
