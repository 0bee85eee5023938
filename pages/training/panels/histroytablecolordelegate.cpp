/*
 * Draws a cell in two passes: paint() puts the mark bar or the background on the cell itself, then
 * hands the style a copy of the option without that background, so selection and text land on top.
 * initStyleOption() prepares the copy: brush, tinted highlight and text colours. Both ask
 * isHotMarkCell(), so a cell that loses its fill is the one that gets the bar.
 */
#include "histroytablecolordelegate.h"

#include "coloredtableview.h"
#include "scaledpx.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

const ColoredTableView *tableOf(const QStyleOptionViewItem &option)
{
    for (const QWidget *w = option.widget; w; w = w->parentWidget()) {
        if (auto *table = qobject_cast<const ColoredTableView *>(w))
            return table;
    }
    return nullptr;
}

QColor colorOf(const QVariant &value)
{
    // An empty variant converts to neither type and ends as an invalid colour, which
    // isHotMarkCell() takes as no mark.
    if (value.canConvert<QBrush>())
        return value.value<QBrush>().color();
    if (value.canConvert<QColor>())
        return value.value<QColor>();
    return QColor();
}

void setTextColor(QStyleOptionViewItem *option, const QColor &colour)
{
    if (!colour.isValid())
        return;
    option->palette.setColor(QPalette::All, QPalette::Text, colour);
    // Selected text is drawn with this role, so without it the colour would be lost on selection.
    option->palette.setColor(QPalette::All, QPalette::HighlightedText, colour);
}

} // namespace

QColor HistroyTableColorDelegate::selectionBlend(const QColor &cell, const QColor &highlight)
{
    // The weights add up to 255, so equal colours come out unchanged and no channel leaves 0 to
    // 255; cell 200 under highlight 100 gives 42000 / 255 = 164, rounded down.
    const auto mix = [](int c, int h) { return (c * 165 + h * 90) / 255; };
    return QColor(mix(cell.red(), highlight.red()), mix(cell.green(), highlight.green()),
                  mix(cell.blue(), highlight.blue()), 255);
}

bool HistroyTableColorDelegate::isHotMarkCell(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const ColoredTableView *table = tableOf(option);
    if (!table || table->objectName() != QLatin1String("tableView_limituphots") || index.column() != 3)
        return false;
    return colorOf(index.data(Qt::UserRole + 1)).isValid();
}

void HistroyTableColorDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Must run first: it fills text, alignment and brush from the model, and the steps below
    // override them.
    QStyledItemDelegate::initStyleOption(option, index);
    const bool hot = isHotMarkCell(*option, index);
    const QVariant background = index.data(Qt::BackgroundRole);
    QBrush brush;
    if (!hot && background.canConvert<QBrush>())
        brush = background.value<QBrush>();
    option->backgroundBrush = brush; // a hot mark draws a bar, not a fill
    if (brush.style() != Qt::NoBrush) {
        if (option->state & QStyle::State_Selected) {
            const QColor cell = brush.color().isValid() ? brush.color() : option->palette.color(QPalette::Base);
            option->palette.setColor(QPalette::All, QPalette::Highlight,
                                     selectionBlend(cell, option->palette.color(QPalette::Highlight)));
        }
    }
    if (hot && !option->text.isEmpty()) {
        // Moves the text right to leave room for the bar that paint() draws at the left edge.
        option->text.prepend(QStringLiteral("  "));
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    }
    const ColoredTableView *table = tableOf(*option);
    if (!table)
        return;
    if (table->objectName() == QLatin1String("tableView_hislimitup")) {
        if (index.column() == 0)
            setTextColor(option, table->xCodeColor());
        else if (index.column() == 1)
            setTextColor(option, table->xNameColor());
    } else if (table->objectName() == QLatin1String("tableView_limituphots") && index.column() == 0) {
        setTextColor(option, table->xDateColor());
    }
}

void HistroyTableColorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    if (isHotMarkCell(option, index)) {
        // The minimums keep the bar visible at small scales. With a margin of 4, a 30 pixel row
        // gets a bar 22 high.
        const int m = std::max(2, scaledPx(4));
        const int w = std::max(3, scaledPx(5));
        const QRect r = option.rect;
        painter->fillRect(QRect(r.left() + m, r.top() + m, w, r.height() - 2 * m),
                          colorOf(index.data(Qt::UserRole + 1)));
    }
    if (copy.backgroundBrush.style() != Qt::NoBrush) {
        painter->fillRect(option.rect, copy.backgroundBrush);
        // Cleared so that the style does not fill the cell a second time, which would make a
        // translucent colour denser.
        copy.backgroundBrush = QBrush();
    }
    // Drawn from the prepared copy: the base paint would set it up again.
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &copy, painter, widget);
}
