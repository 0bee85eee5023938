#pragma once

// The frame of the table models that show LimitupRow records.
//
// The model keeps copies of the rows its page hands it and, when it
// filters, the visible rows: positions into that list in list order, rebuilt
// by setRows with keepsRow(). A row may name its stock by its position in
// stockList (stockIndex); models that read those stocks say so at
// construction, and then re-take the positions by code when the stock table
// is reloaded (StockTableNotifier::stocksReloaded) and rebuild their visible
// rows. Until they have, stockOfRow() finds no stock.

#include "limituprow.h"
#include "markettablemodel.h"

#include <QVector>

#include <vector>

class LimitupRowModel : public MarketTableModel
{
    Q_OBJECT
public:
    // Replaces the rows and rebuilds the visible rows with the model's
    // filter; then rowsReset() runs.
    void setRows(std::vector<LimitupRow> rows);
    const std::vector<LimitupRow> &rows() const { return m_rows; }

protected:
    LimitupRowModel(int columns, bool filtered, bool readsStocks, QObject *parent);

    // Whether a row is shown; called with stockTableLock held for read.
    virtual bool keepsRow(const LimitupRow &) const { return true; }
    // A cell of a shown row.
    virtual QVariant limitupCell(const LimitupRow &r, int column, int role) const = 0;
    // After the reset of setRows (not after a reload).
    virtual void rowsReset() {}

    // The stock at the row's stockIndex when that is a position in stockList
    // (its code is not compared), else nullptr. Caller holds stockTableLock.
    const Stock *stockOfRow(const LimitupRow &r) const;

    int visibleRowCount() const final;
    QVariant cellData(int row, int column, int role) const final;

private:
    void rebuildVisible();
    void retakeStocks();

    std::vector<LimitupRow> m_rows;
    QVector<int> m_visible;
    quint64 m_generation = 0;
    bool m_filtered;
};
