/*
 * Draws the name cells of the market tables: the standard item painting runs first, then a rounded
 * bar in the model's name colour goes on top at the left edge. Option set-up and painting both ask
 * marks(), so the shifted text and the bar appear together or not at all. Delegates built with
 * modelBackground also hand the row's colour to the style and mix it into the highlight of a
 * selected row.
 */
#include "marketdelegates.h"

#include "globals.h"
#include "markettablemodel.h"

#include <QPainter>

#include <algorithm>

namespace {

int s2()
{
    // The cast cuts fractions: a scale of 1.4 gives 2, and 0.4 would give 0 without the lower
    // bound.
    return std::max(1, int(2 * uiScaleFactor));
}
int s3()
{
    return std::max(1, int(3 * uiScaleFactor));
}
int s4()
{
    return std::max(2, int(4 * uiScaleFactor));
}

void paintMarker(QPainter *painter, const QRect &cell, const QModelIndex &index)
{
    const QColor color = index.data(MarketTableModel::NameColorRole).value<QColor>();
    const QRect marker = nameMarkerRect(cell);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    // Filled before the bar, which then covers its middle and leaves s2() pixels of halo on either
    // side.
    if (index.data(MarketTableModel::OpenedAtLimitRole).toBool())
        painter->fillRect(QRect(marker.left() - s2(), marker.top(), marker.width() + 2 * s2(), marker.height()),
                          skinColorTable.cellMarkColor);
    painter->setBrush(color);
    const int radius = std::max(1, s4() / 2);
    painter->drawRoundedRect(marker, radius, radius);
    painter->restore();
}

// The model's background as the option's brush, and under the selection a
// blend of it with the highlight, so a coloured row stays recognisable.
void applyModelBackground(QStyleOptionViewItem *option, const QModelIndex &index)
{
    const QVariant value = index.data(Qt::BackgroundRole);
    QBrush brush;
    // The model may answer with a brush or a plain colour; no answer leaves NoBrush and the option
    // untouched.
    if (value.canConvert<QBrush>())
        brush = value.value<QBrush>();
    else if (value.canConvert<QColor>())
        brush = QBrush(value.value<QColor>());
    if (brush.style() == Qt::NoBrush)
        return;
    option->backgroundBrush = brush;
    if (!(option->state & QStyle::State_Selected))
        return;
    const QColor background = brush.color().isValid() ? brush.color() : option->palette.color(QPalette::Base);
    const QColor highlight = option->palette.color(QPalette::Highlight);
    // The weights add up to 255, so a channel stays in range: background 255 over highlight 0
    // gives 165.
    const QColor mixed((165 * background.red() + 90 * highlight.red()) / 255,
                       (165 * background.green() + 90 * highlight.green()) / 255,
                       (165 * background.blue() + 90 * highlight.blue()) / 255, 255);
    option->palette.setColor(QPalette::All, QPalette::Highlight, mixed);
}

} // namespace

QRect nameMarkerRect(const QRect &cell)
{
    return QRect(cell.left() + s3(), cell.top() + s4(), s4(), cell.height() - 2 * s4());
}

MarkedNameDelegate::MarkedNameDelegate(bool modelBackground, QObject *parent)
    : QStyledItemDelegate(parent)
    , modelBackground(modelBackground)
{
}

bool MarkedNameDelegate::hasMark(const QModelIndex &index)
{
    return index.column() == 1 && index.data(MarketTableModel::NameColorRole).value<QColor>().isValid();
}

void MarkedNameDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (modelBackground)
        applyModelBackground(option, index);
    if (marks(index)) {
        // Left-aligned, with a blank in front that clears the marker.
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        if (!option->text.isEmpty())
            option->text.prepend(QLatin1Char(' '));
    }
}

void MarkedNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The bar has to come second, or the row's background would paint over it.
    QStyledItemDelegate::paint(painter, option, index);
    if (painter && marks(index))
        paintMarker(painter, option.rect, index);
}

bool MarketTableDelegate::marks(const QModelIndex &index) const
{
    // The table's object name decides, so renaming either table without changing these strings
    // loses its markers.
    const QObject *table = parent();
    if (!table)
        return false;
    const QString name = table->objectName();
    return (name == QLatin1String("marketReasonListView") || name == QLatin1String("marketIndustryListView"))
           && hasMark(index);
}
