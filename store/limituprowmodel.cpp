/*
 * Keeps a list of rows with the positions of the shown ones, and turns a view's row into a list
 * row for each cell. setRows and stocksReloaded rebuild those positions before the model reset
 * ends, so views read again with positions that fit the list. For models that read stocks,
 * m_stocks and m_matched run parallel to m_rows; for others they stay empty.
 */
#include "limituprowmodel.h"

#include "stocktable.h"
#include "stocktablenotifier.h"

#include <QReadLocker>

Stock *stockOfLimitupRow(const LimitupRow &r)
{
    if (r.stockIndex < 0 || r.code.isEmpty())
        return nullptr;
    const auto it = stockMap.find(r.code);
    return it == stockMap.end() ? nullptr : &it->second;
}

LimitupRowModel::LimitupRowModel(int columns, bool filtered, bool readsStocks, QObject *parent)
    : MarketTableModel(columns, parent)
    , m_filtered(filtered)
    , m_readsStocks(readsStocks)
{
    if (readsStocks)
        connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, this,
                &LimitupRowModel::stocksReloaded);
}

void LimitupRowModel::setRows(std::vector<LimitupRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_stocks.clear();
    m_matched.clear();
    if (m_readsStocks) {
        // By code: the rows' positions may be older than the last reload.
        QReadLocker lock(&stockTableLock);
        m_stocks.reserve(m_rows.size());
        m_matched.reserve(m_rows.size());
        for (const LimitupRow &r : m_rows) {
            m_stocks.push_back(stockOfLimitupRow(r));
            // Kept apart from the record, which can be null for a matched row whose code had
            // already left the table; stockLeft tells that row from one never matched.
            m_matched.push_back(r.stockIndex >= 0);
        }
    }
    // Takes the read lock itself, so the block above gives it up first: a nested read lock can
    // deadlock when a writer waits in between.
    rebuildVisible();
    endResetModel();
    // Runs after the reset has ended, so a row number sent from here fits what the views hold.
    rowsReset();
}

void LimitupRowModel::rebuildVisible()
{
    QReadLocker lock(&stockTableLock);
    m_visible.clear();
    if (!m_filtered)
        return;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (keepsRow(m_rows[i]))
            m_visible.append(int(i));
}

void LimitupRowModel::stocksReloaded()
{
    beginResetModel();
    {
        QReadLocker lock(&stockTableLock);
        for (size_t i = 0; i < m_rows.size(); ++i) {
            const Stock *s = m_stocks[i];
            if (!s)
                continue; // never had a stock; stays without one
            const qint32 pos = s->retired ? StockIdNone : stockPositionOfId(s->id);
            // The position counts only if this very record stands there. Otherwise the row becomes
            // unmatched, while m_matched still remembers that it once was.
            m_rows[i].stockIndex = pos != StockIdNone && stockList[size_t(pos)] == s ? pos : -1;
        }
    }
    rebuildVisible();
    endResetModel();
}

const Stock *LimitupRowModel::stockOfRow(const LimitupRow &r) const
{
    if (m_stocks.empty())
        return nullptr;
    // The row number comes from the address, so r must be an element of m_rows itself; a copy
    // would give a meaningless index, and the assert stops that only in builds that have asserts
    // on.
    const size_t row = size_t(&r - m_rows.data());
    Q_ASSERT(row < m_stocks.size());
    const Stock *s = m_stocks[row];
    return s && !s->retired ? s : nullptr;
}

bool LimitupRowModel::stockLeft(const LimitupRow &r) const
{
    if (m_matched.empty())
        return false;
    const size_t row = size_t(&r - m_rows.data());
    Q_ASSERT(row < m_matched.size());
    return m_matched[row] && !stockOfRow(r);
}

int LimitupRowModel::sourceRow(int row) const
{
    if (row < 0 || row >= visibleRowCount())
        return -1;
    return m_filtered ? m_visible[row] : row;
}

int LimitupRowModel::visibleRowCount() const
{
    return m_filtered ? m_visible.size() : int(m_rows.size());
}

QVariant LimitupRowModel::cellData(int row, int column, int role) const
{
    return limitupCell(m_rows[size_t(m_filtered ? m_visible[row] : row)], column, role);
}
