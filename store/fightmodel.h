#pragma once

// One of the four tables of the buy-point monitor. Columns: board mark with
// the monitor mark, name with streak, change, the running minute's volume
// (or, in the reserve table, the buy-point model), opening change, industry,
// concept.
//
// Visible rows: table 4 while fightMarketFilterOn is on keeps what the market
// page's board filter keeps and, while fightStopFallFilterOn is on, only stocks
// with bigklineBit10; every other table keeps STAR-market stocks only while
// starMarketEnabled is 1. The switches are read by setRows.

#include "stockrowmodel.h"

class FightModel : public StockRowModel
{
    Q_OBJECT
public:
    explicit FightModel(QObject *parent = nullptr);

    // The list shown: 0 and 1 the two buy-point lists, 2 the reserve pool,
    // 3 and 4 fixed lists.
    int source() const { return m_source; }
    void setSource(int source);
    // 1 to 4.
    int tableId() const { return m_tableId; }
    void setTableId(int tableId);

protected:
    QVariant headerText(int section) const override;
    bool keepsRow(const Stock &s) const override;
    QVariant stockCell(const CellStock &s, int column, int role) const override;

private:
    // Table 1 showing the reserve pool.
    bool isReserveTable() const { return m_tableId == 1 && m_source == 2; }
    void settingsChanged();

    int m_source = 0;
    int m_tableId = 1;
};
