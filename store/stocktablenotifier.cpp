#include "stocktablenotifier.h"

StockTableNotifier *StockTableNotifier::instance()
{
    // Never deleted: holders may disconnect from it during shutdown.
    static StockTableNotifier *notifier = new StockTableNotifier;
    return notifier;
}
