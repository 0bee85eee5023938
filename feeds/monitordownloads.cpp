// The binary downloads of the web API: the day snapshot, the realtime quote
// list and the market breadth file.

#include "monitor.h"
#include "monitorrequestscope.h"

#include "breadth.h"
#include "clock.h"
#include "daylimits.h"
#include "figureday.h"
#include "marketclock.h"
#include "marketday.h"
#include "netcomm.h"
#include "prices.h"
#include "stocktable.h"
#include "webapistate.h"
#include "webapifiles.h"

#include <QDebug>
#include <QWriteLocker>
#include <QtEndian>

namespace {

// Any answer in place of the file (an error object of any size, an HTML
// page, a message): read as records it would be garbage.
bool isServiceAnswer(const QByteArray &data, const char *what)
{
    if (!isJsonObjectReply(data) && !isTextReply(data))
        return false;
    qDebug().noquote() << "Download" << what << "answered with" << QString::fromUtf8(data.left(200));
    return true;
}

// A missing file, nothing at all or an answer in its place: reported, and
// the caller changes nothing.
bool usableFile(const QByteArray &data, const char *what)
{
    if (isFileMissingReply(data)) {
        qDebug().noquote() << "找不到文件" << what;
        return false;
    }
    if (data.isEmpty()) {
        qDebug() << "Empty download:" << what;
        return false;
    }
    return !isServiceAnswer(data, what);
}

// The last weekday before date: the session a list asked for before the
// opening gives (holidays are not known, as in quoteSessionDay).
QDate lastSessionBefore(QDate date)
{
    do {
        date = date.addDays(-1);
    } while (date.dayOfWeek() > 5);
    return date;
}

// day: the market day the list's figures are of (quoteSessionDay).
void applyToStock(Stock &s, const RealListRecord &r, const QDate &day)
{
    s.quoteDay = day;
    s.openPrice = r.openPrice;
    s.dayHigh = r.dayHigh;
    s.currentPrice = r.currentPrice;
    s.dayLow = r.dayLow;
    s.inc = r.inc;
    s.preclose = r.preclose;
    s.enter_time = r.volume;
    s.amountbuy1 = r.amount;
    s.openedAtLimit = r.openedAtLimit;
    // The day's own previous close: the day's limits follow it.
    renewDayLimits(s);
    // At the fen: a price a hair under the fen (10.6999989 for 10.70) is at
    // the limit all the same.
    const qint64 price = Prices::fenOf(s.currentPrice);
    s.atLimitUp = false;
    s.atLimitDown = false;
    if (s.limitUpPrice > 0 && price >= Prices::fenOf(s.limitUpPrice))
        s.atLimitUp = true;
    else if (s.limitDownPrice > 0 && price <= Prices::fenOf(s.limitDownPrice))
        s.atLimitDown = true;
}

void applyToIndex(Stock &s, const RealListRecord &r, const QDate &day)
{
    s.quoteDay = day;
    s.openPrice = r.openPrice;
    s.dayHigh = r.dayHigh;
    s.currentPrice = r.currentPrice;
    s.dayLow = r.dayLow;
    s.inc = r.inc;
    s.preclose = r.preclose;
    s.enter_time = r.volume / 100;
    s.turnoverAmount = r.amount;
}

} // namespace

bool Monitor::downloadDaySnapshot()
{
    QByteArray data;
    {
        RequestScope scope(this);
        if (!scope.acquired()) {
            // A request of this thread is waiting, maybe one whose caller
            // is about to store the snapshot: it stays as it is.
            qDebug() << "Web API busy: day snapshot refused";
            return false;
        }
        daySnapshotStocks.clear();
        daySnapshotHeader = 0;
        data = sendRequest(webApiBaseUrl + QStringLiteral("api/download=curdayinfo_") + modelDate, 0,
                           QByteArray());
    }
    if (isServiceAnswer(data, "curdayinfo"))
        return false;
    const int body = data.size() - daySnapshotHeaderSize;
    const int count = body > 0 ? body / daySnapshotRecordSize : 0;
    if (count == 0) {
        qDebug() << "Day snapshot: no record received," << data.size() << "bytes";
        return false;
    }
    // The service sends whole records: one cut short means the download
    // was cut, and the stocks after the cut would keep the day before.
    if (body % daySnapshotRecordSize != 0) {
        qDebug() << "Day snapshot cut short:" << data.size() << "bytes; not taken";
        return false;
    }

    std::vector<Stock> stocks;
    stocks.reserve(size_t(count));
    const char *rec = data.constData() + daySnapshotHeaderSize;
    for (int i = 0; i < count; ++i, rec += daySnapshotRecordSize)
        stocks.push_back(stockFromSnapshotRecord(rec));
    daySnapshotStocks.swap(stocks);
    daySnapshotHeader = qFromLittleEndian<qint32>(data.constData());
    return true;
}

bool Monitor::downloadRealList(DayBeforeList *listed)
{
    if (listed)
        listed->reset();
    // The list is the market as the server stood somewhere between the ask
    // and the answer: one asked before the opening may be the last
    // session's close though it lands after it. The ask names its day.
    const QDateTime asked = Clock::now();
    const QByteArray data = sendRequest(webApiBaseUrl + QStringLiteral("api/getfile=newreallist"), 0,
                                        QByteArray());
    if (!usableFile(data, "newreallist"))
        return false;

    const int count = data.size() / realListRecordSize;
    // Before a day's opening the list is the last session's close (the day
    // before's own figures), whenever the program started or woke: the day
    // starts from it again. From the opening on it is the day's own.
    const bool dayBefore = beforeMarketOpening(asked);
    std::vector<ListedPrices> given;
    {
        QWriteLocker lock(&stockTableLock);
        const QDate day = dayBefore ? lastSessionBefore(asked.date()) : quoteSessionDay();
        const qint64 ids = qint64(stockIdTable.size());
        for (int i = 0; i < count; ++i) {
            const RealListRecord r = readRealListRecord(data.constData() + i * realListRecordSize);
            if (r.id < 0)
                continue;
            if (r.id < ids) {
                if (Stock *s = stockOfId(r.id)) {
                    applyToStock(*s, r, day);
                    if (dayBefore) {
                        if (listed)
                            given.push_back({s->id, s->preclose, s->currentPrice, s->dayLow, s->enter_time,
                                             s->amountbuy1, s->inc, s->openinc, s->quoteDay});
                        startQuoteDay(*s);
                    }
                }
            } else if (Stock *index = defaultIndexCodes(r.id)) {
                applyToIndex(*index, r, day);
                if (dayBefore)
                    startQuoteDay(*index, false);
            }
        }
    }
    if (data.size() % realListRecordSize != 0) {
        // The download was cut: what arrived is applied, but the list is not
        // complete.
        qDebug().noquote() << "读取浮点数字段失败";
        return false;
    }
    // The day's own previous closes, an ex-rights day's reference price
    // among them: the rules may judge the day (marketday.h).
    if (!dayBefore)
        marketDayListedSecs = marketDayStartOf(asked);
    else if (listed)
        *listed = std::move(given);
    emit getTableDataFinished(0);
    return true;
}

bool Monitor::downloadMarketFile()
{
    QByteArray data;
    {
        RequestScope scope(this);
        if (!scope.acquired()) {
            qDebug() << "Web API busy: market file refused";
            return false;
        }
        data = sendRequest(webApiBaseUrl + QStringLiteral("api/getfile=market"), 0, QByteArray());
    }
    if (!usableFile(data, "market"))
        return false;
    if (!isMarketFile(data)) {
        qDebug() << "Market file: the body holds no breadth days; the stored counts stay";
        return false;
    }
    std::vector<MarketBreadthDay> days = decodeMarketFile(data);
    if (data.size() % marketFileRecordSize != 0)
        qDebug() << "Market file: partial last record dropped";
    // Stored counts are never replaced by nothing.
    if (days.empty())
        return false;
    marketBreadthDays.swap(days);
    emit getTableDataFinished(2);
    return true;
}
