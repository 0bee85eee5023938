#include "stockrowmodel.h"

#include "stocktable.h"
#include "stocktablenotifier.h"

#include <QReadLocker>

StockRowModel::StockRowModel(int columns, bool filtered, QObject *parent)
    : MarketTableModel(columns, parent)
    , m_filtered(filtered)
{
    connect(StockTableNotifier::instance(), &StockTableNotifier::stocksReloaded, this,
            &StockRowModel::retakeRows);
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
    m_codes.clear();
    m_codes.reserve(int(m_rows.size()));
    m_visible.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Stock *s = m_rows[i];
        Q_ASSERT(s);
        m_codes.append(s->code);
        if (m_filtered && keepsRow(*s))
            m_visible.append(int(i));
    }
    m_generation = stockTableGeneration;
}

void StockRowModel::retakeRows()
{
    StockPtrList rows;
    {
        QReadLocker lock(&stockTableLock);
        if (m_generation == stockTableGeneration)
            return;
        rows.reserve(size_t(m_codes.size()));
        for (const QString &code : qAsConst(m_codes)) {
            const auto it = stockMap.find(code);
            if (it != stockMap.end())
                rows.push_back(&it->second);
        }
    }
    beginResetModel();
    rebuild(std::move(rows));
    endResetModel();
}

int StockRowModel::visibleRowCount() const
{
    return m_filtered ? m_visible.size() : int(m_rows.size());
}

QVariant StockRowModel::cellData(int row, int column, int role) const
{
    QReadLocker lock(&stockTableLock);
    if (m_generation != stockTableGeneration)
        return QVariant();
    const Stock *s = m_rows[size_t(m_filtered ? m_visible[row] : row)];
    return stockCell(*s, column, role);
}
