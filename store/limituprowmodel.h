#pragma once

// The frame of the table models that show LimitupRow records.
//
// The model keeps copies of the rows its page hands it and, when it
// filters, the visible rows: positions into that list in list order, rebuilt
// by setRows with keepsRow(). A matched row (stockIndex not -1) has a
// stock; models that read those stocks say so at construction and keep, at
// setRows, the record of the row's code (records live as long as the
// program; a position in stockList may be older than the last reload and is
// never used to find it). When the stock table is reloaded
// (StockTableNotifier::stocksReloaded) they bring each row's stockIndex up
// to date from its record (-1 once the code left the table), run the filter
// again and reset, so views re-read.

#include "limituprow.h"
#include "markettablemodel.h"

#include <QVector>

#include <vector>

// The live record of a matched row's stock, found by the row's code:
// nullptr for an unmatched row and once the code has left the stock table,
// so a row never reads a neighbour after a reload. Caller holds
// stockTableLock.
Stock *stockOfLimitupRow(const LimitupRow &r);

class LimitupRowModel : public MarketTableModel
{
    Q_OBJECT
public:
    // Replaces the rows and rebuilds the visible rows with the model's
    // filter; then rowsReset() runs.
    void setRows(std::vector<LimitupRow> rows);
    const std::vector<LimitupRow> &rows() const { return m_rows; }
    // The position in rows() of a shown row, or -1 for a row not shown.
    int sourceRow(int row) const;

protected:
    LimitupRowModel(int columns, bool filtered, bool readsStocks, QObject *parent);

    // Whether a row is shown; called with stockTableLock held for read.
    virtual bool keepsRow(const LimitupRow &) const { return true; }
    // A cell of a shown row.
    virtual QVariant limitupCell(const LimitupRow &r, int column, int role) const = 0;
    // After the reset of setRows (not after a reload).
    virtual void rowsReset() {}

    // The record of the row's code taken at setRows, unless its code has
    // left the table since; else nullptr. r is one of rows(). Caller holds
    // stockTableLock.
    const Stock *stockOfRow(const LimitupRow &r) const;
    // Whether the row was matched at setRows and its stock is gone now (not
    // in the table then, or left it since): it shows no live value. r is one
    // of rows(). Caller holds stockTableLock.
    bool stockLeft(const LimitupRow &r) const;

    int visibleRowCount() const final;
    QVariant cellData(int row, int column, int role) const final;

private:
    void rebuildVisible();
    void stocksReloaded();

    std::vector<LimitupRow> m_rows;
    std::vector<const Stock *> m_stocks;  // per row, when the model reads stocks
    std::vector<bool> m_matched;          // per row, when the model reads stocks
    QVector<int> m_visible;
    bool m_filtered;
    bool m_readsStocks;
};
