/*
 * Builds a button for each stock and runs the pop-up through one event filter, set on the parent,
 * its window, the title bar and the stock buttons. Hide and Show of the first two steer its
 * visibility by way of hiddenWithParent and closedByUser, mouse events on the title bar drag it,
 * and a stock button that gains focus reports its stock. Codes and names are copied into the
 * buttons during construction, so no Stock pointer is kept.
 */
#include "stocktooltip.h"

#include "stock.h"
#include "stocktable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QReadLocker>
#include <QScrollArea>
#include <QVBoxLayout>

StockToolTip::StockToolTip(const QList<Stock *> &stocks, QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Lets the corners outside the rounded frame of paintEvent() show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    if (parent) {
        parentWidgetGuard = parent;
        parent->installEventFilter(this);
        QWidget *window = parent->window();
        // The window is watched separately because hiding it is not the same as hiding the parent.
        // If the parent is itself the window, one filter is enough and parentWindow stays null.
        if (window && window != parent) {
            parentWindow = window;
            window->installEventFilter(this);
        }
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(5, 5, 5, 5);
    outer->setSpacing(0);

    titleBar = new QWidget(this);
    titleBar->setFixedHeight(25);
    titleBar->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f0f0f0, stop:1 #e0e0e0); border-radius: 3px;"));
    titleBar->installEventFilter(this);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(8, 0, 2, 0);
    titleLayout->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("选择联动股票"), titleBar);
    title->setStyleSheet(QStringLiteral("color: #333; font-weight: bold;"));
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    closeButton = new QPushButton(QStringLiteral("×"), titleBar);
    closeButton->setFixedSize(20, 20);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setStyleSheet(QStringLiteral(
        "QPushButton {    border: 1px solid #ccc;    border-radius: 10px;    background: #f8f8f8;    color: #666;"
        "    font-weight: bold;    font-size: 14px;}QPushButton:hover {    background: #ff4444;    color: white;"
        "    border: 1px solid #ff2222;}"));
    connect(closeButton, &QPushButton::clicked, this, &StockToolTip::onCloseButtonClicked);
    titleLayout->addWidget(closeButton);
    outer->addWidget(titleBar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { border: 1px solid #ddd; border-radius: 3px; background: white; }"));
    auto *content = new QWidget(scroll);
    auto *list = new QVBoxLayout(content);
    list->setSpacing(2);
    list->setContentsMargins(8, 8, 8, 8);
    {
        QReadLocker lock(&stockTableLock);
        for (const Stock *stock : stocks) {
            auto *button = new QPushButton(QStringLiteral("%1 %2").arg(stock->code, stock->name), content);
            button->installEventFilter(this);
            button->setStyleSheet(QStringLiteral(
                "QPushButton {    text-align: left;    padding: 6px 8px;    border: 1px solid #e0e0e0;"
                "    border-radius: 3px;    background: white;    color: #333;}QPushButton:hover {"
                "    background: #e6f3ff;    border: 1px solid #0078d4;    color: #0078d4;}"));
            // Keeps the code apart from the caption, so a click needs no parsing of the text.
            button->setProperty("stockCode", stock->code);
            connect(button, &QPushButton::clicked, this, &StockToolTip::onStockButtonClicked);
            list->addWidget(button);
        }
    }
    list->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    setMaximumWidth(180);
    setMinimumSize(120, 150);
}

void StockToolTip::onStockButtonClicked()
{
    // One slot serves all the stock buttons, and sender() tells which was clicked; called
    // directly, without a signal, it emits nothing.
    if (auto *button = qobject_cast<QPushButton *>(sender()))
        emit stockClicked(button->property("stockCode").toString());
}

void StockToolTip::onCloseButtonClicked()
{
    // Set before hiding, so that the next Show of the parent does not bring the pop-up back.
    closedByUser = true;
    hide();
}

bool StockToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched && (watched == parentWidgetGuard.data() || watched == parentWindow.data())) {
        if (event->type() == QEvent::Hide) {
            // Only a pop-up that was on screen is marked for return. When window and parent are
            // hidden one after the other, the second event finds it hidden already and leaves the
            // mark as it is.
            if (isVisible())
                hiddenWithParent = true;
            hide();
        } else if (event->type() == QEvent::Show) {
            // A Show of the window is not enough: the parent may still be hidden inside it, as on
            // a tab that is not selected.
            const bool parentShown = parentWidgetGuard && parentWidgetGuard->isVisible()
                                     && (!parentWindow || parentWidgetGuard->isVisibleTo(parentWindow));
            if (hiddenWithParent && !closedByUser && parentShown) {
                hiddenWithParent = false;
                show();
                raise();
            }
        }
        // The parent and its window are only observed; their events go on to them.
        return false;
    }
    if (watched == titleBar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // The button is a child of the title bar, so its geometry and the mouse position share
            // the same coordinates.
            if (mouse->button() == Qt::LeftButton && !closeButton->geometry().contains(mouse->pos())) {
                dragging = true;
                dragStartGlobal = mouse->globalPos();
                dragStartPos = pos();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (dragging) {
                // Measured from the press in global coordinates, as local ones shift with the
                // moving window. Pressed at (300, 200) with the pop-up at (250, 190), a move to
                // (320, 230) puts it at (270, 220).
                move(dragStartPos + (static_cast<QMouseEvent *>(event)->globalPos() - dragStartGlobal));
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                dragging = false;
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (event->type() == QEvent::FocusIn) {
        if (auto *button = qobject_cast<QPushButton *>(watched)) {
            // The caption is code, space, name, so the part before the first space is the code:
            // "999999 上证指数" gives 999999.
            if (button != closeButton)
                emit stockClicked(button->text().section(QLatin1Char(' '), 0, 0));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StockToolTip::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 240));
    painter.setPen(QPen(QColor(200, 200, 200), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    // One pixel less in width and height keeps the right and bottom border lines inside the
    // widget.
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 5, 5);
    painter.end();
    QWidget::paintEvent(event);
}
