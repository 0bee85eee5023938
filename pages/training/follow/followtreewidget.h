#pragma once

// The tree of the 研习库 tab: thin branch lines in the skin's colour, a small
// filled triangle for items with children, and never a focus rectangle.

#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <QColor>
#include <QPolygon>

class FollowNoFocusRectDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class FollowTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit FollowTreeWidget(QWidget *parent = nullptr);

    // The branch colour of a skin (0 light, 1 dark, 2 gray).
    static QColor branchColor(int skin);
    // The triangle of an item with children in a branch rectangle whose
    // indentation is w.
    static QPolygon branchArrow(const QRect &rect, int w, bool expanded);

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
};
