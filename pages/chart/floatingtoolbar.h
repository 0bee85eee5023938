#pragma once

// The floating drawing palette of a chart page: a small frameless tool
// window over the page's top-level window, with a dark red title strip and
// its close button, and under it one button per tool of the drawing-tool
// catalogue in two columns. A click reports the tool; closing the palette
// reports that too (it only hides; the page keeps it). The user moves it by
// dragging the title strip, or the palette's own edge just below it (down to
// the "dragHitY" property).
//
// Sizes follow uiScaleFactor (at least 0.8) at construction, rounded. The
// icons take the palette's text colour at construction and keep it.
//
// GUI thread only.

#include <QPoint>
#include <QWidget>

class QPushButton;
class QToolButton;

class FloatingToolBar : public QWidget
{
    Q_OBJECT
public:
    // The sizes at one UI scale.
    struct Metrics
    {
        explicit Metrics(double uiScale);
        int width;         // fixed bar width
        int titleHeight;   // title strip
        int closeSide;     // close button square
        int closeFontPx;   // close button font
        int buttonSide;    // tool button square
        int iconSide;      // tool icon square
        int gridSpacing;
        int gridMargin;
        int dragHitY;      // presses up to this y start a drag
    };

    explicit FloatingToolBar(QWidget *parent = nullptr);

    // The button of a tool id; null for an id the catalogue lacks.
    QToolButton *buttonForTool(int toolId) const;
    QPushButton *closeButton() const { return closeBtn; }
    QWidget *titleBar() const { return titleStrip; }
    bool isDragging() const { return dragging; }

signals:
    // A drawing tool was chosen (100: clear the drawings).
    void toolSelected(int toolId);
    // The palette was closed (its button or any other close), before it hides.
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPoint dragOffset;
    bool dragging = false;
    QWidget *titleStrip = nullptr;
    QPushButton *closeBtn = nullptr;
};
