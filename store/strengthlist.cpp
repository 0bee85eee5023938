/*
 * Keeps the list of stocks whose change lies inside a band, together with the marks each record
 * carries for it. A rebuild filters the whole stock table again, while a clear walks only the
 * records now listed. The two readers take the same mutex, which is not recursive, so code already
 * holding it must read the fields directly.
 */
#include "strengthlist.h"

#include "prices.h"
#include "stocktable.h"

#include <QMutexLocker>
#include <QReadLocker>

StockPtrList strengthList;
QMutex strengthListMutex;
std::atomic<float> strengthLowerBound{0.f};
std::atomic<float> strengthUpperBound{0.f};
std::atomic<float> strengthMoveOutBound{3.f};

bool strengthRangeAdmits(const Stock &s, float lower, float upper)
{
    // At the hundredth of a percent: a change the quote computes as
    // 5.0000005 is the band's 5.00.
    const qint64 change = Prices::hundredthsOf(s.inc);
    // With bounds 5 and 7, a change of 5.0000005 becomes 500 and fails 500 < 500, so it stays out.
    return Prices::hundredthsOf(lower) < change && change < Prices::hundredthsOf(upper)
           && !s.name.contains(QLatin1String("ST"));
}

void rebuildStrengthList()
{
    const float lower = strengthLowerBound;
    const float upper = strengthUpperBound;
    QReadLocker tableLock(&stockTableLock);
    QMutexLocker listLock(&strengthListMutex);
    strengthList.clear();
    for (Stock *s : stockList) {
        const bool admitted = strengthRangeAdmits(*s, lower, upper);
        // Written for refused stocks too, or one that left the band would keep its old mark. The
        // pin and the minute are not touched here.
        s->inStrengthList = admitted;
        if (admitted)
            strengthList.push_back(s);
    }
}

void clearStrengthList()
{
    QMutexLocker listLock(&strengthListMutex);
    // The marks are reset before the list is emptied, since the list is what leads to the records.
    for (Stock *s : strengthList) {
        s->inStrengthList = false;
        s->monitorMark = false;
        s->strengthMinutes = 999;
    }
    strengthList.clear();
}

bool strengthPinOf(const Stock &s)
{
    QMutexLocker lock(&strengthListMutex);
    return s.monitorMark;
}

qint32 strengthMinutesOf(const Stock &s)
{
    QMutexLocker lock(&strengthListMutex);
    return s.strengthMinutes;
}
