#pragma once

// The floating drawing palette of a chart page: one button per tool of the
// drawing-tool catalogue in a small tool window over the page's window. A
// click reports the tool; closing the window reports that too. The page
// shows, raises and hides it; it is made once and kept.
//
// GUI thread only.

#include <QColor>
#include <QWidget>

class QToolButton;

class FloatingToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit FloatingToolBar(QWidget *parent = nullptr);

    // Re-tints the tool icons.
    void setIconColor(const QColor &color);
    // The button of a tool id; null for an id the catalogue lacks.
    QToolButton *buttonForTool(int toolId) const;

signals:
    // A drawing tool was chosen (100: clear the drawings).
    void toolSelected(int toolId);
    // The user closed the palette.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QColor iconColor;
};
