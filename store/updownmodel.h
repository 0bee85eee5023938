#pragma once

// The up/down ranking of the sentiment dialog. Columns: board mark, name,
// change, concept. Visible rows by the model's board mode: 0 main board,
// 1 the "30" board, 2 all, anything else none (read by setRows).

#include "stockrowmodel.h"

class UpDownModel : public StockRowModel
{
    Q_OBJECT
public:
    explicit UpDownModel(QObject *parent = nullptr);

    int boardMode() const { return m_boardMode; }
    // Takes effect at the next setRows.
    void setBoardMode(int mode) { m_boardMode = mode; }

protected:
    QVariant headerText(int section) const override;
    bool keepsRow(const Stock &s) const override;
    QVariant stockCell(const CellStock &s, int column, int role) const override;

private:
    int m_boardMode = 0;
};
