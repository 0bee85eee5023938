#pragma once

#include <QPointer>
#include <QTableWidget>

#include <functional>

// The stock table of one watchlist pool column. It never scrolls: the panel
// fills it with one page of the pool. Rows are dragged by the widget itself
// (no QDrag while the cursor stays over the panel): within the table, onto
// another pool's table, or out of the panel, where the row turns into a
// stock drag through onDragOut. A blue line shows where a dragged row would
// land.
//
// The table keeps only gesture state and reports through the callbacks,
// which the panel fills; an empty callback is skipped. A row drag carries
// the stock it started on: the rows may re-sort while the button is held,
// so the row reported is where that stock shows at the drop (nothing
// happens when it no longer shows). GUI thread only.
class FavoritePoolTableWidget : public QTableWidget
{
    Q_OBJECT
public:
    explicit FavoritePoolTableWidget(QWidget *parent = nullptr);

    // A row was moved inside this table.
    std::function<void()> onRowsReordered;
    // A row was dragged onto another pool's table, at an insertion position.
    std::function<void(FavoritePoolTableWidget *source, int sourceRow, FavoritePoolTableWidget *target,
                       int targetRow)>
        onRowDroppedOnTable;
    // Down arrow on the last row.
    std::function<void()> onDownAtLastRow;
    // Up arrow on row 0; true when it turned the page.
    std::function<bool()> onUpAtFirstRow;
    std::function<void()> onLeftKey;
    std::function<void()> onRightKey;
    // A row was dragged out of the panel.
    std::function<void(FavoritePoolTableWidget *table, int row)> onDragOut;

    // Moves the drop line into table (null: none) at an insertion row
    // (−1: none), clearing the previous target's.
    void setDropTarget(FavoritePoolTableWidget *table, int row);

    // Where this table paints its drop line; −1 none.
    int indicatorRow() const { return indicator; }
    bool isDraggingRow() const { return dragging; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setIndicatorRow(int row);
    void moveRowWithin(int from, int to);
    // The row that shows the pressed stock now; -1, with a line in the log,
    // when none does.
    int pressedRowNow() const;

    QPoint pressPos;
    int pressRow = -1;
    QString pressCode;
    int dropRow = -1;
    int indicator = -1;
    bool dragging = false;
    QPointer<FavoritePoolTableWidget> dropTarget;
};
