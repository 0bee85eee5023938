#include "stockrowmodel.h"

#include "stocktable.h"
#include "stocktablenotifier.h"

#include <QReadLocker>

#include <algorithm>

StockRowModel::StockRowModel(int columns, bool filtered, QObject *parent)
    : MarketTableModel(columns, parent)
    , m_filtered(filtered)
{
    connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, this,
            &StockRowModel::stocksReloaded);
}

void StockRowModel::setRows(StockPtrList rows)
{
    beginResetModel();
    rebuild(std::move(rows));
    endResetModel();
}

void StockRowModel::rebuild(StockPtrList rows)
{
    prepareFilter();
    QReadLocker lock(&stockTableLock);
    // A list may still hold a record whose code left the table at a reload:
    // it has no live values, so it shows no row, as after the reload itself.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const Stock *s) { return s && s->retired; }),
               rows.end());
    m_rows = std::move(rows);
    m_visible.clear();
    if (!m_filtered)
        return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Q_ASSERT(m_rows[i]);
        if (keepsRow(*m_rows[i]))
            m_visible.append(int(i));
    }
}

void StockRowModel::stocksReloaded()
{
    beginResetModel();
    rebuild(m_rows); // drops the rows whose code left
    endResetModel();
}

int StockRowModel::sourceRow(int row) const
{
    if (row < 0 || row >= visibleRowCount())
        return -1;
    return m_filtered ? m_visible[row] : row;
}

int StockRowModel::visibleRowCount() const
{
    return m_filtered ? m_visible.size() : int(m_rows.size());
}

QVariant StockRowModel::cellData(int row, int column, int role) const
{
    const CellStock s(m_rows[size_t(m_filtered ? m_visible[row] : row)]);
    return stockCell(s, column, role);
}
