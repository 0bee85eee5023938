#pragma once

// Cells of the limit-up history and energy tables: the model's background
// stays visible under the selection as a tint, code, name and date columns
// take the colours the skin sets on the table, and a day of balance level 2
// gets a coloured bar at the left of its 涨跌 cell instead of a fill.

#include <QStyledItemDelegate>

class HistroyTableColorDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The selection colour over a cell of colour cell: 165 parts of the
    // cell to 90 of the highlight, opaque.
    static QColor selectionBlend(const QColor &cell, const QColor &highlight);
    // Column 3 of the energy table with a colour in Qt::UserRole + 1.
    static bool isHotMarkCell(const QStyleOptionViewItem &option, const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
