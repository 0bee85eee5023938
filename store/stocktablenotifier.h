#pragma once

#include <QObject>

// Tells the holders of stock-table pointers that the table was rebuilt
// (see stocktable.h). Lives on the thread that first asks for it, normally
// the GUI thread; receivers on other threads get the signal queued.
class StockTableNotifier : public QObject
{
    Q_OBJECT
public:
    static StockTableNotifier *instance();

signals:
    // Every pointer and position into the stock table taken before is dead.
    void stocksReloaded();

private:
    StockTableNotifier() = default;
};
