#include "stockrowmodel.h"

#include "stocktable.h"
#include "stocktablenotifier.h"

#include <QReadLocker>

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
    StockPtrList rows;
    {
        QReadLocker lock(&stockTableLock);
        rows.reserve(m_rows.size());
        for (Stock *s : m_rows) {
            if (!s->retired)
                rows.push_back(s);
        }
    }
    beginResetModel();
    rebuild(std::move(rows));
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
