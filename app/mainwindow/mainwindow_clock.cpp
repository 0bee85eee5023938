// The market clock: one tick a second on whole seconds, the trading-hours
// test and the numbers it publishes, the start of each market day, the
// minute price samples, and the one-minute monitor timer.

#include "mainwindow.h"

#include "clock.h"
#include "globals.h"
#include "limituprow.h"
#include "marketclock.h"
#include "marketday.h"
#include "marketpage.h"
#include "monitor.h"
#include "netcomm.h"
#include "orderbook.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "tradepage.h"
#include "tradingclock.h"

#include <QLabel>
#include <QMutexLocker>
#include <QReadLocker>
#include <QTimer>
#include <QWriteLocker>

#include <algorithm>

void MainWindow::resetMarketClock()
{
    marketMinutes = 999;
    tradingSecond = -999;
    secondInQuarter = -1;
    marketIsOpen = false;
    marketOpen = false;
    openTickCount = 0;
    clockDate = QDate();
    // Until the first tick names the day, nothing is of a day gone by.
    marketDayStartSecs = 0;
}

void MainWindow::delaymarket()
{
    // From the first whole second on, the timer ticks every second.
    disconnect(delayTimer, &QTimer::timeout, nullptr, nullptr);
    connect(delayTimer, &QTimer::timeout, this, &MainWindow::checkmarket);
    delayTimer->setSingleShot(false);
    delayTimer->start(1000);
}

bool MainWindow::updateMarketClock()
{
    marketNow = Clock::now();
    const QTime time = marketNow.time();
    const int hour = time.hour();
    const int minute = time.minute();
    const int second = time.second();
    clockHour = hour;
    clockMinute = minute;

    // The market's calendar day (Shanghai's, whatever the machine's zone):
    // a run that spans days starts each one as a start of the program does.
    if (clockDate.isValid() && marketNow.date() != clockDate)
        startMarketDay();
    // Quotes of a day before this one are of a day gone by, from the start.
    if (marketNow.date() != clockDate)
        marketDayStartSecs = Clock::at(marketNow.date(), QTime(0, 0)).toSecsSinceEpoch();
    clockDate = marketNow.date();
    // Once the session has begun the day's own list gives its previous
    // closes (an ex-rights day's reference price): asked for until it came.
    askDayList();

    setPrevMinuteText(marketNow.addSecs(-60).toString(QStringLiteral("hh:mm")));
    clockText = marketNow.toString(QStringLiteral("hh:mm:ss"));

    clearAuctionLists(marketNow);
    QLabel *label = marketPage ? marketPage->clockLabel : nullptr;
    if (!marketHoursOpen(marketNow)) {
        if (label)
            label->setText(QStringLiteral("市场闭市中"));
        if (marketPage)
            marketPage->applyTheme();
        marketOpen = false;
        marketIsOpen = false;
        return false;
    }

    const int minutes = nextTradingMinute(hour, minute, second, marketMinutes);
    marketMinutes = minutes;
    // This tick's own minute: a second counted from the minute before would
    // make 09:31:00 second 0 and skip its 15-second window.
    tradingSecond = minutes == 999 ? -999 : minutes * 60 + second;
    if (tradingSecond > 1)
        secondInQuarter = second % 15;
    if (minutes == 999) {
        if (label)
            label->setText(QStringLiteral("竞价时段"));
    } else if (label) {
        label->setText(QStringLiteral("市场已运行%1分钟").arg(minutes));
    }
    if (minutes >= 0 && minutes <= 240) {
        // A minute's bars are due from its second 2, when the ticks of the
        // minute before are in. A late or coarse timer may skip that second:
        // every tick from then on asks, and the driver builds each
        // position's bar of the minute once. The auction's 9:29 has none.
        const int dueMinute = nextTradingMinute(hour, minute, 2, 999);
        if (second >= 2 && dueMinute >= 0 && dueMinute <= 240)
            emit commanddrv(1);
        emit commanddrv(2);
    }
    if (label)
        label->setStyleSheet(QStringLiteral("color:red;"));
    marketOpen = true;
    marketIsOpen = true;
    return true;
}

void MainWindow::askDayList()
{
    const qint64 day = marketDayStartSecs;
    if (!loggedIn || shutDown || closeRequested || dayListAsked || day == 0 || marketDayListedSecs == day
        || beforeMarketOpening(marketNow))
        return;
    // A list that did not come is asked for again a little later, not
    // every second.
    if (dayListRetryMs >= 0 && Clock::monotonicMs() < dayListRetryMs)
        return;
    dayListAsked = true;
    emit startThreadTable(webKindRealList);
}

void MainWindow::dayListDone(bool read)
{
    if (!dayListAsked)
        return;
    dayListAsked = false;
    if (read) {
        dayListRetryMs = -1;
        return;
    }
    dayListRetryMs = Clock::monotonicMs() + dayListRetryWaitMs;
    // Said once a day: until the list comes the rules stand still.
    const qint64 day = marketDayStartSecs;
    if (dayListFailureTold != day) {
        dayListFailureTold = day;
        if (tradePage)
            tradePage->appendLog(QStringLiteral("当日实时行情列表未能读取，昨收未定，买卖规则暂停判断，稍后自动重试。"));
    }
}

bool MainWindow::isAuctionClearPending() const
{
    if (!clockDate.isValid() || clockDate.dayOfWeek() > 5)
        return false;
    QMutexLocker lock(&fightListsMutex);
    return fightListsDay < clockDate;
}

void MainWindow::clearAuctionLists(const QDateTime &now)
{
    // The lists of the day whose clearing came last at now: a start or a
    // wake at any hour owes the clearing the clock has not seen, and runs
    // it at its first tick at or after 09:26:16; lists of the day (read
    // after a restart that day) are not cleared.
    const QDate day = auctionClearingDay(now);
    {
        QMutexLocker lock(&fightListsMutex);
        if (!day.isValid() || (fightListsDay.isValid() && fightListsDay >= day))
            return;
    }
    if (marketPage)
        marketPage->fightPage->ClearKelvaneView();
    clearStrengthList();
    QMutexLocker lock(&fightListsMutex);
    fightListsDay = day;
}

// The rule of a market day: the figures a day is priced and judged on are
// that day's own, and every road into a day reaches the state a run across
// midnight reaches, whatever hour the program starts or the machine wakes:
//  - before the day's opening (09:15 of a weekday; Saturday and Sunday
//    whole) what the market gives is the day before's. The day starts from
//    it: a realtime list read then (login, 更新行情) is applied and the day
//    started again from it (startQuoteDay), a start then starts the stored
//    day, and the stream's records change nothing (marketDayAwaitingOpen);
//  - once the session has begun the day's own realtime list (or a 网际风
//    record of the day, for its stock) gives the previous close, so an
//    ex-rights day is priced from its reference price, not from the day
//    before's last price; the clock asks for the list from the opening until
//    it came (askDayList), and nothing judges a price until the day's
//    previous close is known (dayPreclosesNow: the scanner and the driver
//    pass such a stock by);
//  - a wake counts from the clock's first tick on the new day: until then
//    the stream's records change nothing, and the day's own list or records
//    that came meanwhile are not started again;
//  - a reload of the stock table (更新模型, the signal import) keeps the
//    day: its working state always, its quote too once the session has
//    begun (reloadCarryNow, carryDay); the start-up update before login
//    takes the stored day, and before the opening the stored day is started
//    again;
//  - the buy-point lists carry their day (fightListsDay, the weekday of the
//    9:26:16 clearing they follow) into tactics.txt with the scanner's
//    marks of the running day; a start or a wake owes the clearing of every
//    weekday it has not seen, at its first tick at or after 09:26:16, and
//    lists of another day are never read back as the day's.
//
// What belongs to a market day, and what a new one does with it:
//
// Each stock's quote (startQuoteDay; the indices' too, without limits):
//   preclose               renewed: the last price of the day before, at the
//                          fen, until the day's list or 网际风 gives the day's
//   limitUpPrice/DownPrice renewed from that previous close and the board
//   currentPrice           stands at that close until the day's first quote
//   inc, openinc           0 until the day's quotes
//   openPrice, dayHigh,    unknown (0) until the day's quotes or list; the
//   dayLow                 stream gives the open from its opening change and,
//                          with every source, the session's prices move the
//                          high and low (followDayRange)
//   enter_time, turnover-  unknown (0) until the day's list or 网际风 (the
//   Amount, averagePrice,  stream carries none of them)
//   amountbuy1, single-
//   PriceAmount
//   openedAtLimit, atLimit- false until the day's quotes
//   Up/Down, singlePrice-
//   Quote
//   quoteTime              kept: no 网际风 record older than it, nor one
//                          dated before the day (marketDayStartSecs), applies
//   (a stock whose day the list or a 网际风 record of the new day already
//   gave, after a wake, keeps it)
// Each stock's working state (startStockDay, dropDaySettings):
//   refPrices, refChange, minutePoints, lastAmount, peakBuyOneAmount, the
//   scanner's 15-second windows and its day marks (alerts, 一剑封喉 and 峰回路转
//   entries and buys, limit states, breakoutLevel, depth marks, 顺势而为):
//   started empty
//   到量限买价, 下破买入价, both 允许买入, 限收盘 (memory only) and the monitor's
//   bought mark: their load values, as after a restart
//   inStrengthList, monitorMark, strengthMinutes: with the strength list at
//   the day's clearing
//   kept: the stored settings (开盘成交量, 上破预警价, 买点模型), the 执行 marks,
//   the figures of the last daily bar (price, lastinc, high, prehigh, low,
//   prelow, the averages and lines, high40days, num, digit, stop, the
//   pattern flags: renewed together by the data update, never one by one),
//   circulation_value, the texts, whitetype (the session's quotes give it)
//   and the 网际风 one-minute series (its readers take its latest day)
// Lists and counts:
//   market clock           the call auction again (resetMarketClock)
//   the day's own list     owed again (marketDayListedSecs of another day)
//   automatic buys count,  started at 0 and empty (OrderBook::startMarketDay)
//   positions' bars, trail
//   driver's reports       started empty (ThreadDriver::startMarketDay)
//   todayLimitupRows       started empty; the monitor timer fetches the day's
//   strengthList,          emptied by the day's clearing at the first tick at
//   fightLists             or after 09:26:16 of a weekday, whenever the
//                          machine woke (clearAuctionLists); until then the
//                          day before's lists stand, shown but never
//                          adopted by the scan
//   breadth counts, tables recounted and redrawn from the new figures
//   quotes until the open  the day before's (marketDayAwaitingOpen): the
//                          stream's change nothing; a realtime list or a
//                          reload of the stored table is the last close, from
//                          which the day starts again
//   the newer-data notice  told again
void MainWindow::startMarketDay()
{
    // The call auction again; the day's clearing is owed by the lists' day.
    resetMarketClock();
    // The count of automatic buys, the positions' bars and trail.
    if (tradePage)
        tradePage->orderBook->startMarketDay();
    {
        QWriteLocker lock(&stockTableLock);
        for (Stock *stock : stockList) {
            if (!stock)
                continue;
            startStockDay(*stock);
            dropDaySettings(*stock);
        }
    }
    startQuoteDays(marketDayStartOf(marketNow));
    // Queued to the driver's thread ahead of the day's first command.
    emit marketDayStarted();
    // The day before's limit-ups are not today's: the board shows none
    // until the monitor timer fetches the day's.
    {
        QMutexLocker lock(&todayLimitupMutex);
        todayLimitupRows.clear();
    }
    if (marketPage) {
        showtable(0);
        showtable(1);
    }
    // Newer data is told once a day, not once a run.
    newDataNoticeShown = false;
}

void MainWindow::startQuoteDays(qint64 dayStart)
{
    // The day's own list came already (after a wake, before the clock's
    // first tick on the day): nothing to start again.
    if (marketDayListedSecs == dayStart)
        return;
    QWriteLocker lock(&stockTableLock);
    for (Stock *stock : stockList) {
        // A 网际风 record of the day gave this one its day already.
        if (stock && stock->quoteTime < dayStart)
            startQuoteDay(*stock);
    }
    for (auto &index : indexMap) {
        if (index.second.quoteTime < dayStart)
            startQuoteDay(index.second, false);
    }
}

void MainWindow::checkmarket()
{
    // Before the driver's second, which then watches what was read.
    readBookAgain();
    if (!updateMarketClock()) {
        openTickCount = 0;
        return;
    }
    emit command(1);
    // The first shift comes on the 62nd open tick, later ones every 61.
    if (openTickCount > 60) {
        openTickCount = 0;
        shiftMinutePrices();
    }
    ++openTickCount;
}

void MainWindow::shiftMinutePrices()
{
    // The quote threads write the same records: under the table's lock.
    QWriteLocker lock(&stockTableLock);
    for (Stock *stock : stockList) {
        if (!stock)
            continue;
        auto &prices = stock->refPrices;
        std::move_backward(prices.begin(), prices.end() - 1, prices.end());
        prices[0] = stock->currentPrice;
    }
}

void MainWindow::monitortimer()
{
    if (marketPage && marketPage->limitUpPage->todaySelected() && marketOpen)
        emit startThreadTable(1);
    if (!loggedIn || chatSending)
        return;
    netPacketHeader = NetPacketHeader();
    netPacketHeader.kind = netKindTime;
    accountLink->sendHeader();
    if (monitorTickCount < 5) {
        ++monitorTickCount;
    } else {
        monitorTickCount = 0;
        dataFile.backupFavorites(appDirPath);
    }
}

void MainWindow::starttimer()
{
    dayRefillCount = 0;
    dayRefillTimer->start();
}
