/*
 * Shows the drawing tools as a small frameless window: a title strip with a close button above a
 * two-column grid with one button per catalogue entry. A click only reports the tool's id through
 * toolSelected; acting on it is left to the receiver. Sizes are worked out once, in the
 * constructor, so a later change of uiScaleFactor does not reach an existing window. As there is
 * no system title bar, the three mouse handlers share dragging and dragOffset to move the window
 * by hand.
 */
#include "floatingtoolbar.h"

#include "drawingtoolcatalog.h"
#include "globals.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// n × s rounded half away from zero, at least floor.
int scaled(double n, double s, int floor)
{
    return std::max(floor, int(std::lround(n * s)));
}

// The rules find their widgets by the object names and the topbarRole value set in the
// constructor; changing one there without changing it here loses the styling without any error.
const char *const sheet = "FloatingToolBar#floatingDrawingToolBar{border:1px solid #d0d0d0;background-color:#f9f9f9;}"
                          "QWidget#floatingDrawingTitleBar{background-color:#800000;border:none;"
                          "border-bottom:1px solid #d0d0d0;}"
                          "FloatingToolBar#floatingDrawingToolBar QPushButton[topbarRole=\"close\"]{border:none;"
                          "background:transparent;color:#ffffff;padding:0px;margin:0px;}"
                          "FloatingToolBar#floatingDrawingToolBar QPushButton[topbarRole=\"close\"]:hover{"
                          "background-color:#e81123;color:#ffffff;border-radius:4px;}"
                          "FloatingToolBar#floatingDrawingToolBar QToolButton{background:transparent;border:none;"
                          "border-radius:4px;padding:0px;margin:0px;}"
                          "FloatingToolBar#floatingDrawingToolBar QToolButton:hover{background-color:#eaeaea;}"
                          "FloatingToolBar#floatingDrawingToolBar QToolButton:pressed{background-color:#e6e6e6;}";

} // namespace

FloatingToolBar::Metrics::Metrics(double uiScale)
{
    // At scale 1.5 the width is 81, a button 36 and an icon 27. Below 1.0 the minimums hold every
    // size at its base value except the icon, which may shrink from 18 to 16.
    const double s = std::max(uiScale, 0.8);
    width = scaled(54, s, 54);
    titleHeight = scaled(20, s, 20);
    closeSide = scaled(20, s, 20);
    closeFontPx = scaled(14, s, 14);
    buttonSide = scaled(24, s, 24);
    iconSide = scaled(18, s, 16);
    gridSpacing = scaled(2, s, 2);
    gridMargin = scaled(2, s, 2);
    // The drag zone reaches a little below the title strip: 20 + 5 = 25 at scale 1.
    dragHitY = titleHeight + scaled(5, s, 5);
}

FloatingToolBar::FloatingToolBar(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    const Metrics m(uiScaleFactor);
    // Closing only hides the window, so its owner can show the same object again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedWidth(m.width);
    setObjectName(QStringLiteral("floatingDrawingToolBar"));
    // A QWidget subclass paints the background and border of a style sheet only with this
    // attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QLatin1String(sheet));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    titleStrip = new QWidget(this);
    titleStrip->setObjectName(QStringLiteral("floatingDrawingTitleBar"));
    titleStrip->setAttribute(Qt::WA_StyledBackground, true);
    titleStrip->setFixedHeight(m.titleHeight);
    auto *strip = new QHBoxLayout(titleStrip);
    strip->setContentsMargins(5, 0, 0, 0);
    strip->setSpacing(0);
    strip->addStretch(1);
    closeBtn = new QPushButton(QStringLiteral("×"), titleStrip);
    closeBtn->setFixedSize(m.closeSide, m.closeSide);
    closeBtn->setCursor(Qt::PointingHandCursor);
    closeBtn->setProperty("topbarRole", QStringLiteral("close"));
    QFont font = closeBtn->font();
    font.setPixelSize(m.closeFontPx);
    font.setWeight(QFont::Bold);
    closeBtn->setFont(font);
    connect(closeBtn, &QPushButton::clicked, this, &QWidget::close);
    strip->addWidget(closeBtn);
    column->addWidget(titleStrip);

    auto *grid = new QWidget(this);
    auto *cells = new QGridLayout(grid);
    cells->setSpacing(m.gridSpacing);
    cells->setContentsMargins(m.gridMargin, m.gridMargin, m.gridMargin, m.gridMargin);
    const QColor iconColor = palette().color(QPalette::Text);
    const QSize iconSize(m.iconSide, m.iconSide);
    const QVector<DrawingToolInfo> tools = drawingToolCatalog();
    for (int i = 0; i < tools.size(); ++i) {
        const DrawingToolInfo &tool = tools.at(i);
        auto *button = new QToolButton(grid);
        // buttonForTool finds the button again by this name, so the two patterns must stay alike.
        button->setObjectName(QStringLiteral("drawTool%1").arg(tool.id));
        button->setFixedSize(m.buttonSide, m.buttonSide);
        button->setToolTip(tool.name);
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoRaise(true);
        button->setCheckable(false);
        button->setIcon(loadThemedIcon(tool.iconPath, iconColor, iconSize));
        button->setIconSize(iconSize);
        // The lambda outlives the list and the loop's reference into it, so it captures a copy of
        // the id.
        const int id = tool.id;
        connect(button, &QToolButton::clicked, button, [this, id] { emit toolSelected(id); }, Qt::DirectConnection);
        // Filled row by row: entry 0 goes to row 0, column 0, entry 3 to row 1, column 1, and the
        // eleventh entry stands alone in row 5.
        cells->addWidget(button, i / 2, i % 2);
    }
    column->addWidget(grid);
    setProperty("dragHitY", m.dragHitY);
}

QToolButton *FloatingToolBar::buttonForTool(int toolId) const
{
    // Gives null for an id the catalogue does not hold.
    return findChild<QToolButton *>(QStringLiteral("drawTool%1").arg(toolId));
}

void FloatingToolBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->pos().y() <= property("dragHitY").toInt()) {
        // The distance from the window's corner to the cursor is kept for the whole drag. Pressed
        // at (510, 310) on a window at (500, 300) it is (10, 10), and a move to (560, 330) puts
        // the window at (550, 320).
        dragOffset = event->globalPos() - frameGeometry().topLeft();
        dragging = true;
        event->accept();
    }
}

void FloatingToolBar::mouseMoveEvent(QMouseEvent *event)
{
    // The button state is checked as well as the flag, so the window does not follow the cursor if
    // the release never arrived here.
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - dragOffset);
        event->accept();
    }
}

void FloatingToolBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

void FloatingToolBar::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, so receivers run while the window is not
    // yet hidden.
    emit closed();
    QWidget::closeEvent(event);
}
