/*
 * Turns mouse gestures on a one-page stock table into row moves and hands edge-of-page and
 * sideways keys to callbacks. A press records the stock's code along with its row, a move past the
 * drag distance places the drop line in the table under the cursor, and the release looks the code
 * up again before acting. The source table runs the whole gesture: it holds the target pointer and
 * the insertion row, while a target only paints its indicator. Callbacks may destroy the table, so
 * the mouse handlers check a QPointer before touching members again.
 */
#include "favoritepooltablewidget.h"

#include "pooltable.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

FavoritePoolTableWidget::FavoritePoolTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
}

void FavoritePoolTableWidget::setIndicatorRow(int row)
{
    if (indicator == row)
        return;
    indicator = row;
    viewport()->update();
}

// The former target's line is wiped before the new one is drawn, so moving from table to table
// leaves no stale line behind. The source keeps the target and row here for its release handler.
void FavoritePoolTableWidget::setDropTarget(FavoritePoolTableWidget *table, int row)
{
    if (dropTarget && dropTarget != table && dropTarget->indicator >= 0)
        dropTarget->setIndicatorRow(-1);
    if (!table) {
        setIndicatorRow(-1);
        dropTarget = nullptr;
        dropRow = row;
        return;
    }
    table->setIndicatorRow(row < 0 ? -1 : std::clamp(row, 0, table->rowCount()));
    dropRow = row;
    dropTarget = table;
}

int FavoritePoolTableWidget::pressedRowNow() const
{
    const int row = poolRowOfCode(this, pressCode);
    if (row < 0)
        qInfo().noquote() << QStringLiteral("拖动的股票%1已不在本页，未移动").arg(pressCode);
    return row;
}

void FavoritePoolTableWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        pressPos = event->pos();
        // rowAt gives -1 below the last row. The move handler then passes events straight to
        // QTableWidget, so empty space starts no row drag.
        pressRow = rowAt(event->pos().y());
        pressCode = poolCodeAt(this, pressRow);
        dropRow = -1;
        if (dropTarget)
            dropTarget->setIndicatorRow(-1);
        setIndicatorRow(-1);
        dropTarget = nullptr;
        dragging = false;
    }
    QTableWidget::mousePressEvent(event);
}

void FavoritePoolTableWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || pressRow < 0 || pressRow >= rowCount()) {
        QTableWidget::mouseMoveEvent(event);
        return;
    }
    if (!dragging) {
        if ((event->pos() - pressPos).manhattanLength() < QApplication::startDragDistance()) {
            QTableWidget::mouseMoveEvent(event);
            return;
        }
        // Stays set until the release, a drag-out or the next press: coming back near the press
        // point does not cancel the drag.
        dragging = true;
    }

    const QPoint global = event->globalPos();
    // Climbs the parents of the widget under the cursor. A pool table ends the search first, then
    // the panel's property; running out of parents means the cursor has left the panel.
    for (QWidget *w = QApplication::widgetAt(global); w; w = w->parentWidget()) {
        if (auto *target = qobject_cast<FavoritePoolTableWidget *>(w)) {
            const QPoint at = target->viewport()->mapFromGlobal(global);
            const QModelIndex index = target->indexAt(at);
            // An insertion position, not a row: the lower half of row 2 gives 3, its upper half
            // gives 2, and the space below the rows gives rowCount(), the end.
            int row = target->rowCount();
            if (index.isValid())
                row = index.row() + (at.y() > target->visualRect(index).center().y() ? 1 : 0);
            setDropTarget(target, std::clamp(row, 0, target->rowCount()));
            return;
        }
        if (w->property("xGlobalFavoritePanel").toBool()) {
            // Over the panel but over no table.
            setDropTarget(nullptr, -1);
            QTableWidget::mouseMoveEvent(event);
            return;
        }
    }

    // Left the panel: the row becomes a stock drag.
    const int row = pressedRowNow();
    // onDragOut may delete this table before it returns, so the gesture state is reset only if the
    // table still exists.
    QPointer<FavoritePoolTableWidget> self(this);
    if (onDragOut && row >= 0)
        onDragOut(this, row);
    if (!self)
        return;
    setDropTarget(nullptr, -1);
    pressRow = dropRow = -1;
    dragging = false;
    viewport()->update();
}

void FavoritePoolTableWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dragging && pressRow >= 0) {
        // The gesture is copied to locals and cleared before a callback runs, so code called from
        // there finds no drag in progress.
        QPointer<FavoritePoolTableWidget> target = dropTarget;
        const int from = pressedRowNow();
        const int to = dropRow;
        if (target)
            target->setIndicatorRow(-1);
        setIndicatorRow(-1);
        dropTarget = nullptr;
        pressRow = dropRow = -1;
        dragging = false;
        QPointer<FavoritePoolTableWidget> self(this);
        // Released over the panel but over no table, or the stock gone from
        // the page: nothing moves.
        if (from >= 0 && target && target != this) {
            if (onRowDroppedOnTable)
                onRowDroppedOnTable(this, from, target, to);
        } else if (from >= 0 && target == this) {
            moveRowWithin(from, to);
        }
        if (!self)
            return;
        viewport()->update();
    } else if (event->button() == Qt::LeftButton) {
        if (dropTarget)
            dropTarget->setIndicatorRow(-1);
        setIndicatorRow(-1);
        dropTarget = nullptr;
        pressRow = dropRow = -1;
        dragging = false;
    }
    QTableWidget::mouseReleaseEvent(event);
}

// A refused move leaves the selection alone and reports nothing. After a real one, selection and
// current item are dropped before the panel hears of it.
void FavoritePoolTableWidget::moveRowWithin(int from, int to)
{
    if (!movePoolTableRow(this, from, std::clamp(to, 0, rowCount())))
        return;
    clearSelection();
    setCurrentItem(nullptr);
    if (onRowsReordered)
        onRowsReordered();
}

// Down and Up are taken over only on the last and first row; elsewhere, and on an empty table,
// they keep QTableWidget's handling. Left and Right fall back to it when their callback is empty.
void FavoritePoolTableWidget::keyPressEvent(QKeyEvent *event)
{
    const int rows = rowCount();
    switch (event->key()) {
    case Qt::Key_Left:
        if (onLeftKey) {
            onLeftKey();
            return;
        }
        break;
    case Qt::Key_Right:
        if (onRightKey) {
            onRightKey();
            return;
        }
        break;
    case Qt::Key_Down:
        if (rows > 0 && currentRow() == rows - 1 && onDownAtLastRow) {
            onDownAtLastRow();
            return;
        }
        break;
    case Qt::Key_Up:
        if (rows > 0 && currentRow() == 0) {
            // Consumed also when the page cannot turn.
            if (onUpAtFirstRow)
                onUpAtFirstRow();
            return;
        }
        break;
    default:
        break;
    }
    QTableWidget::keyPressEvent(event);
}

void FavoritePoolTableWidget::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    if (indicator < 0)
        return;
    // An insertion after the last row has no row to take its position from, so its line runs along
    // the bottom of the viewport. Other positions use the top edge of the row they precede.
    int y = viewport()->rect().bottom();
    const QModelIndex index = model()->index(indicator, 0);
    if (indicator < rowCount() && index.isValid())
        y = visualRect(index).top();
    QPainter p(viewport());
    p.setPen(QPen(QColor(0x2d, 0x7f, 0xf9), 2));
    p.drawLine(0, y, viewport()->width(), y);
}
