#include "limituprowmodel.h"

#include "stocktable.h"
#include "stocktablenotifier.h"

#include <QReadLocker>

LimitupRowModel::LimitupRowModel(int columns, bool filtered, bool readsStocks, QObject *parent)
    : MarketTableModel(columns, parent)
    , m_filtered(filtered)
{
    if (readsStocks)
        connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, this,
                &LimitupRowModel::retakeStocks);
}

void LimitupRowModel::setRows(std::vector<LimitupRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    rebuildVisible();
    endResetModel();
    rowsReset();
}

void LimitupRowModel::rebuildVisible()
{
    QReadLocker lock(&stockTableLock);
    m_generation = stockTableGeneration;
    m_visible.clear();
    if (!m_filtered)
        return;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (keepsRow(m_rows[i]))
            m_visible.append(int(i));
}

void LimitupRowModel::retakeStocks()
{
    beginResetModel();
    {
        QReadLocker lock(&stockTableLock);
        for (LimitupRow &r : m_rows) {
            if (r.stockIndex < 0)
                continue; // never had a stock; stays without one
            const auto it = stockMap.find(r.code);
            r.stockIndex = it == stockMap.end() ? -1 : stockPositionOfId(it->second.id);
        }
    }
    rebuildVisible();
    endResetModel();
}

const Stock *LimitupRowModel::stockOfRow(const LimitupRow &r) const
{
    if (m_generation != stockTableGeneration || r.stockIndex < 0
        || size_t(r.stockIndex) >= stockList.size())
        return nullptr;
    return stockList[size_t(r.stockIndex)];
}

int LimitupRowModel::visibleRowCount() const
{
    return m_filtered ? m_visible.size() : int(m_rows.size());
}

QVariant LimitupRowModel::cellData(int row, int column, int role) const
{
    return limitupCell(m_rows[size_t(m_filtered ? m_visible[row] : row)], column, role);
}
