/*
 * Shows one row per date with its board counts and three hot topics, and marks computed hot cells
 * in it. loadRows fills m_allRows from the database, while setRows supplies the rows on display;
 * nothing here passes one to the other, so the caller chooses the range, for which indexAfterDate
 * searches the loaded rows. The marks in m_hot depend on the displayed rows, the day count and the
 * start offset, so a change of one of these recomputes them before views are told.
 */
#include "energylist.h"

#include "breadth.h"
#include "globals.h"
#include "stocksqlmng.h"

#include <algorithm>

namespace {

const int MaxHotDays = 30;

// The scaled size is cut, not rounded: 13 at a factor of 1.5 gives 19. The lower bound of 1 is
// there because Qt refuses a pixel size of 0.
QFont pixelFont(double design, bool bold)
{
    QFont f;
    f.setPixelSize(std::max(1, int(uiScaleFactor * design)));
    f.setBold(bold);
    return f;
}

QColor hotBackground()
{
    switch (skinIndex) {
    case 0: return QColor(QStringLiteral("#ececec"));
    case 2: return QColor(QStringLiteral("#2f3236"));
    default: return QColor(QStringLiteral("#303030"));
    }
}

} // namespace

EnergyList::EnergyList(QObject *parent)
    : MarketTableModel(ColumnCount, parent)
{
}

// Emits no model signal, since the displayed rows stay as they are until setRows.
void EnergyList::loadRows()
{
    loadEnergyRows(stockDb, m_allRows);
}

int EnergyList::indexAfterDate(const QString &date) const
{
    return energyIndexAfterDate(m_allRows, date);
}

void EnergyList::setRows(std::vector<EnergyRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // Done inside the reset, so a view cannot read the new rows with marks of the old ones.
    recomputeHotSpot();
    endResetModel();
    if (m_scrollDate.isEmpty())
        return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].date == m_scrollDate) {
            // Emitted after the reset has ended, when views know the new rows. A date that is not
            // among them gives no request.
            emit requestScrollToRow(int(i));
            return;
        }
    }
}

void EnergyList::setHotDays(int days)
{
    // Clamped before the comparison: after 30, a call with 45 also ends at 30 and refreshes
    // nothing.
    days = std::clamp(days, 1, MaxHotDays);
    if (days == m_hotDays)
        return;
    m_hotDays = days;
    refreshHotMarks();
}

void EnergyList::setHotStartOffset(int offset)
{
    offset = std::max(offset, 0);
    if (offset == m_hotStartOffset)
        return;
    m_hotStartOffset = offset;
    refreshHotMarks();
}

void EnergyList::refreshHotMarks()
{
    recomputeHotSpot();
    emitHotMarksChanged();
}

bool EnergyList::saveUpDown(const QString &date)
{
    return saveEnergyUpDown(stockDb, date);
}

bool EnergyList::saveBreadth(bool *exported)
{
    return saveEnergyBreadth(stockDb, marketBreadthDays, exported);
}

void EnergyList::recomputeHotSpot()
{
    m_hot = computeEnergyHotSpot(m_rows, m_hotDays, m_hotStartOffset);
}

void EnergyList::emitHotMarksChanged()
{
    // Without rows the last index would be row -1, which is not valid. Only background and font
    // are named below, as no other role uses m_hot.
    if (m_rows.empty())
        return;
    emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1),
                     {Qt::BackgroundRole, Qt::FontRole});
}

int EnergyList::visibleRowCount() const
{
    return int(m_rows.size());
}

QVariant EnergyList::headerText(int section) const
{
    static const char *const headers[ColumnCount] = {"日期", "总板", "跌停", "涨跌", "第一热点",
                                                     "板", "第二热点", "板", "第三热点", "板"};
    if (section < 0 || section >= ColumnCount)
        return QVariant();
    return QString::fromUtf8(headers[section]);
}

QFont EnergyList::cellFont(int row, int column) const
{
    // Comes before the column rule, so a hot count cell drops from size 16 to 13.
    if (isEnergyHotCell(m_hot, m_rows, row, column))
        return pixelFont(13, true);
    switch (column) {
    case 1: case 2: case 5: case 7: case 9: return pixelFont(16, true);
    case 3: return pixelFont(12, true);
    default: return pixelFont(12, false);
    }
}

QVariant EnergyList::cellData(int row, int column, int role) const
{
    // Not range checked: row must be below visibleRowCount().
    const EnergyRow &r = m_rows[size_t(row)];
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return r.date;
        case 1: return r.total;
        case 2: return r.limitdownnum;
        case 3: return QStringLiteral("%1/%2").arg(r.up).arg(r.down);
        case 4: return r.hot1;
        case 5: return r.hot1num;
        case 6: return r.hot2;
        case 7: return r.hot2num;
        case 8: return r.hot3;
        case 9: return r.hot3num;
        }
        break;
    case Qt::ForegroundRole:
        switch (column) {
        case 1:
            // 39 takes the fall colour, 40 to 80 stay neutral, and 81 takes the rise colour.
            if (r.total < 40)
                return skinColorTable.fallColor;
            return r.total > 80 ? skinColorTable.riseColor : skinColorTable.neutralTextColor;
        case 2: return r.limitdownnum > 20 ? skinColorTable.fallColor : skinColorTable.neutralTextColor;
        case 3:
            if (r.level == 3)
                return skinColorTable.riseColor;
            return r.level == 1 || r.level == 2 ? skinColorTable.fallColor : skinColorTable.neutralTextColor;
        case 5: return r.hot1num > 9 ? skinColorTable.highlightColor : skinColorTable.neutralTextColor;
        case 7: return r.hot2num > 9 ? skinColorTable.highlightColor : skinColorTable.neutralTextColor;
        case 9: return r.hot3num > 9 ? skinColorTable.highlightColor : skinColorTable.neutralTextColor;
        default: return skinColorTable.neutralTextColor;
        }
    case Qt::FontRole:
        return cellFont(row, column);
    case Qt::BackgroundRole:
        if (isEnergyHotCell(m_hot, m_rows, row, column))
            return hotBackground();
        break;
    case NameColorRole:
        // Levels 1 and 2 share the fall colour in the foreground; this role answers only for level
        // 2.
        if (column == 3 && r.level == 2)
            return skinColorTable.fallColor;
        break;
    }
    return QVariant();
}
