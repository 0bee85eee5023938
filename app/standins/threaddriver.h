#pragma once

// Stand-in for the position driver of the trading automation, until that
// is built: the main window makes it, moves it to driverThread and drives
// it through commanddrv(int) once a second while the market is open. It
// does nothing yet.

#include <QObject>

class ThreadDriver : public QObject
{
    Q_OBJECT
public:
    explicit ThreadDriver(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    // 1 build the positions' minute bars, 2 apply the sell rules.
    void commanddrv(int kind) { Q_UNUSED(kind) }

signals:
    // A position to sell: its state is 2 and its sell time now.
    void selltrade(int orderid);
};
