// The market clock: one tick a second on whole seconds, the trading-hours
// test and the numbers it publishes, the start of each market day, the
// minute price samples, and the one-minute monitor timer.

#include "mainwindow.h"

#include "clock.h"
#include "globals.h"
#include "limituprow.h"
#include "marketclock.h"
#include "marketpage.h"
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
    auctionClearPending = true;
    clockDate = QDate();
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
    clockDate = marketNow.date();

    setPrevMinuteText(marketNow.addSecs(-60).toString(QStringLiteral("hh:mm")));
    clockText = marketNow.toString(QStringLiteral("hh:mm:ss"));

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
    if (hour == 9 && minute == 26 && second > 15 && auctionClearPending) {
        if (marketPage)
            marketPage->fightPage->ClearKelvaneView();
        clearStrengthList();
        auctionClearPending = false;
    }
    marketOpen = true;
    marketIsOpen = true;
    return true;
}

void MainWindow::startMarketDay()
{
    // The call auction again, with the 9:26 clearing pending.
    resetMarketClock();
    // The count of automatic buys, the positions' bars and trail.
    if (tradePage)
        tradePage->orderBook->startMarketDay();
    {
        QWriteLocker lock(&stockTableLock);
        for (Stock *stock : stockList) {
            if (stock)
                startStockDay(*stock);
        }
    }
    // Queued to the driver's thread ahead of the day's first command.
    emit marketDayStarted();
    // The day before's limit-ups are not today's: the board shows none
    // until the monitor timer fetches the day's.
    {
        QMutexLocker lock(&todayLimitupMutex);
        todayLimitupRows.clear();
    }
    if (marketPage)
        showtable(1);
    // Newer data is told once a day, not once a run.
    newDataNoticeShown = false;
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
