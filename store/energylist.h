#pragma once

// The energy panel of the training room: one row per trading day of table
// Energy, with the day's hot spot marked. Columns: date, limit-ups,
// limit-downs, "up/down", then the three reasons each with its count.
//
// The page loads every day with loadRows(), picks the days to show (one
// year) and hands them to setRows(). The hot spot is the reason with the
// most limit-ups over a window of the shown rows: hotDays rows from
// hotStartOffset (computeEnergyHotSpot); its reason cells get a background
// and a bold font.
//
// Fonts follow uiScaleFactor at each call. Database work goes through
// stockDb; GUI thread only.

#include "energystore.h"
#include "markettablemodel.h"

#include <vector>

class EnergyList : public MarketTableModel
{
    Q_OBJECT
public:
    enum { ColumnCount = 10 };

    explicit EnergyList(QObject *parent = nullptr);

    // Reads every day of table Energy into allRows, newest first. Without
    // the table allRows stays as it was; a failing query empties it. The
    // shown rows are not touched.
    void loadRows();
    const std::vector<EnergyRow> &allRows() const { return m_allRows; }

    // 1 + the index in allRows of the first day equal to date, among all
    // days but the last; -1 when there is none.
    int indexAfterDate(const QString &date) const;

    // The day the next setRows scrolls to; empty for none.
    void setScrollDate(const QString &date) { m_scrollDate = date; }
    const QString &scrollDate() const { return m_scrollDate; }

    // Shows rows in the given order and recomputes the hot spot; then, when
    // scrollDate is set and a row has that date, emits requestScrollToRow
    // with the first such row.
    void setRows(std::vector<EnergyRow> rows);
    const std::vector<EnergyRow> &rows() const { return m_rows; }

    // The hot-spot window. hotDays is clamped to 1..30, a negative offset
    // becomes 0. A changed value recomputes the hot spot and repaints the
    // backgrounds and fonts of every cell; the same value does nothing.
    void setHotDays(int days);
    void setHotStartOffset(int offset);
    int hotDays() const { return m_hotDays; }
    int hotStartOffset() const { return m_hotStartOffset; }
    // Recomputes the hot spot and repaints as above, always.
    void refreshHotMarks();

    // The current hot spot ("" for none) and the rows it was counted over.
    const QString &hotName() const { return m_hot.name; }
    int hotStart() const { return m_hot.start; }
    int hotCount() const { return m_hot.count; }

    // Stores the scanner's running up and down counts for a stored day.
    bool saveUpDown(const QString &date);
    // Stores marketBreadthDays with each day's highest board, then exports
    // the sentiment files; false when the commit failed. exported, when
    // given, tells whether the sentiment files were written too.
    bool saveBreadth(bool *exported = nullptr);

signals:
    void requestScrollToRow(int row);

protected:
    int visibleRowCount() const override;
    QVariant headerText(int section) const override;
    QVariant cellData(int row, int column, int role) const override;

private:
    void recomputeHotSpot();
    void emitHotMarksChanged();
    QFont cellFont(int row, int column) const;

    std::vector<EnergyRow> m_allRows;
    QString m_scrollDate;
    std::vector<EnergyRow> m_rows;
    EnergyHotSpot m_hot;
    int m_hotDays = 5;
    int m_hotStartOffset = 0;
};
