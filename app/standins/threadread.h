#pragma once

// Stand-in for the realtime scanner of the trading automation, until that
// is built: the main window makes it, moves it to scannerThread and drives
// it through command(int). It does nothing yet.

#include <QObject>

class ThreadRead : public QObject
{
    Q_OBJECT
public:
    explicit ThreadRead(QObject *parent = nullptr) : QObject(parent) {}

public slots:
    // 1 realtime scan, 2 breadth recount.
    void command(int kind) { Q_UNUSED(kind) }
};
