/*
 * Paints the followed-pool tree by hand. Rows and cells are drawn from a copy of the style option
 * with the focus state cleared, so the caller's option stays as it was. drawBranches replaces the
 * style's own branch drawing with lines and a triangle, taking the colour from branchColor and the
 * shape from branchArrow.
 */
#include "followtreewidget.h"

#include "globals.h"

#include <QPainter>

void FollowNoFocusRectDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

FollowTreeWidget::FollowTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
    setItemDelegate(new FollowNoFocusRectDelegate(this));
}

QColor FollowTreeWidget::branchColor(int skin)
{
    switch (skin) {
    case 0: return QColor(0xdc, 0xdc, 0xdc);
    case 2: return QColor(0x3a, 0x3a, 0x3a);
    default: return QColor(0x60, 0x00, 0x00);
    }
}

QPolygon FollowTreeWidget::branchArrow(const QRect &rect, int w, bool expanded)
{
    // The size is a third of the indentation but at least 6: w = 16 gives 5 and so 6, w = 24 gives
    // 8. An expanded item's triangle points down, a closed one's right.
    int s = w / 3;
    if (s < 7)
        s = 6;
    const int x = rect.right() - w / 2;
    const int y = rect.center().y();
    QPolygon arrow;
    if (expanded)
        arrow << QPoint(x - s / 2, y - s / 3) << QPoint(x + s / 2, y - s / 3) << QPoint(x, y + s / 2);
    else
        arrow << QPoint(x - s / 3, y - s / 2) << QPoint(x - s / 3, y + s / 2) << QPoint(x + s / 2, y);
    return arrow;
}

void FollowTreeWidget::drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const
{
    QStyleOptionViewItem plain(options);
    plain.state &= ~QStyle::State_HasFocus;
    QTreeWidget::drawRow(painter, plain, index);
}

void FollowTreeWidget::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    const QColor colour = branchColor(skinIndex);
    int w = indentation();
    if (w < 2)
        w = 1;
    painter->save();
    painter->setPen(QPen(colour, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    int k = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent(), ++k) {
        const int x = rect.left() + w / 2 + k * w;
        painter->drawLine(x, rect.top(), x, rect.bottom());
    }
    if (model()->hasChildren(index)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->drawPolygon(branchArrow(rect, w, isExpanded(index)));
    }
    painter->restore();
}
