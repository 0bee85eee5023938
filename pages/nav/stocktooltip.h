#pragma once

// The pop-up "选择联动股票": one button per stock, a title bar to drag it by
// and a close button. It hides with its parent (or the parent's window) and
// comes back with it, unless the user closed it.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

struct Stock;
class QPushButton;

class StockToolTip : public QWidget
{
    Q_OBJECT
public:
    StockToolTip(const QList<Stock *> &stocks, QWidget *parent = nullptr);

    bool isClosedByUser() const { return closedByUser; }
    void clearClosedByUser() { closedByUser = false; }
    QWidget *titleBarWidget() const { return titleBar; }
    QPushButton *closeButtonWidget() const { return closeButton; }

signals:
    void stockClicked(QString code);

public slots:
    void onStockButtonClicked();
    void onCloseButtonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *closeButton = nullptr;
    QWidget *titleBar = nullptr;
    bool dragging = false;
    QPoint dragStartGlobal;
    QPoint dragStartPos;
    QPointer<QWidget> parentWidgetGuard;
    QPointer<QWidget> parentWindow;
    bool hiddenWithParent = false;
    bool closedByUser = false;
};
