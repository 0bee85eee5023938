#pragma once

// The frame of the table models that show rows of the stock table.
//
// The model keeps the pointers its page hands it (records of the stock
// table, which live as long as the program) and, when it filters, the
// visible rows: positions into that list in list order, rebuilt by setRows
// with keepsRow(). Every call that reads a record takes stockTableLock for
// read (a cell at its first look at the record, see CellStock), as the quote
// workers write the records meanwhile; a cell shows the value current at the
// time of the call.
//
// When the stock table is reloaded (StockTableNotifier::stocksReloaded) the
// records hold new values: the model drops the rows whose code left the
// table (Stock::retired), as setRows does, runs its filter again and resets,
// so views re-read.

#include "markettablemodel.h"
#include "stock.h"
#include "stocktable.h"

#include <QVector>

// The record of a cell. The stock-table lock is taken for read at the first
// look at the record and released with the cell, so the many cells that
// read no field (fixed fonts and colours, empty roles) take no lock.
class CellStock
{
public:
    explicit CellStock(const Stock *s)
        : m_stock(s)
    {
    }
    ~CellStock()
    {
        if (m_locked)
            stockTableLock.unlock();
    }
    CellStock(const CellStock &) = delete;
    CellStock &operator=(const CellStock &) = delete;

    const Stock *operator->() const { return &**this; }
    const Stock &operator*() const
    {
        if (!m_locked) {
            stockTableLock.lockForRead();
            m_locked = true;
        }
        return *m_stock;
    }

private:
    const Stock *m_stock;
    mutable bool m_locked = false;
};

class StockRowModel : public MarketTableModel
{
    Q_OBJECT
public:
    // Replaces the rows, records of the stock table, and rebuilds the
    // visible rows with the model's filter; a record whose code left the
    // table (Stock::retired) shows no row.
    void setRows(StockPtrList rows);
    const StockPtrList &rows() const { return m_rows; }
    // Positions into rows() of the rows shown; every row when unfiltered.
    int visibleCount() const { return visibleRowCount(); }
    // The position in rows() of a shown row, or -1 for a row not shown.
    int sourceRow(int row) const;

protected:
    StockRowModel(int columns, bool filtered, QObject *parent);

    // Called once before the filter runs, without the stock-table lock: take
    // copies of shared values the filter reads.
    virtual void prepareFilter() {}
    // Whether a row is shown; called with stockTableLock held for read.
    virtual bool keepsRow(const Stock &) const { return true; }
    // A cell of a shown stock; reading s takes stockTableLock for read.
    virtual QVariant stockCell(const CellStock &s, int column, int role) const = 0;

    int visibleRowCount() const final;
    QVariant cellData(int row, int column, int role) const final;

private:
    void rebuild(StockPtrList rows);
    void stocksReloaded();

    StockPtrList m_rows;
    QVector<int> m_visible;
    bool m_filtered;
};
