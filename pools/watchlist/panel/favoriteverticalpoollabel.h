#pragma once

#include <QWidget>

#include <functional>

class QDrag;

// The narrow title strip of a watchlist pool column: the pool's name written
// top to bottom, darker while the pool is active and tinted while a drag
// hovers over the column. A click makes the pool active, a double click
// renames it, and dragging it drags the whole pool (the favorite-pool
// payload, built from the properties the panel sets on it:
// xFavoritePoolBlockName, xFavoritePoolDisplayName, xFavoritePoolAllCodes).
//
// GUI thread only.
class FavoriteVerticalPoolLabel : public QWidget
{
    Q_OBJECT
public:
    FavoriteVerticalPoolLabel(const QString &displayName, QWidget *parent = nullptr);

    // Left press and release without a drag.
    std::function<void()> onClicked;
    // Left double click.
    std::function<void()> onDoubleClicked;

    QString displayName() const { return name; }
    // Each repaints only when it changes.
    void setActive(bool on);
    void setDropHighlight(bool on);
    bool isActive() const { return active; }
    bool isDropHighlighted() const { return dropHighlight; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Runs the pool drag with the move action; tests override it to read
    // the payload without a drop target.
    virtual Qt::DropAction execDrag(QDrag *drag);

private:
    QString name;
    bool active = false;
    bool dropHighlight = false;
    QPoint pressPos;
    bool pressed = false;
    bool dragStarted = false;
};
