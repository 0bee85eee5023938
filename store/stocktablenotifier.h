#pragma once

#include <QObject>

// Tells views that the stock table was reloaded (see stocktable.h). Lives on
// the thread that first asks for it, normally the GUI thread; receivers on
// other threads get the signal queued.
class StockTableNotifier : public QObject
{
    Q_OBJECT
public:
    static StockTableNotifier *instance();

signals:
    // The records' values, the live set and the positions changed; pointers
    // held stay valid. Views re-read their rows.
    void stocksReloaded();

private:
    StockTableNotifier() = default;
};
