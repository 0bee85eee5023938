#include "marketday.h"

#include "daylimits.h"
#include "figureday.h"
#include "globals.h"
#include "prices.h"

#include <algorithm>

std::atomic<qint64> marketDayStartSecs{0};
std::atomic<bool> marketDayAwaitingOpen{false};

bool marketTrading()
{
    const int minute = marketMinutes;
    return marketIsOpen && minute >= 0 && minute <= 240;
}

void startQuoteDay(Stock &s, bool withLimits)
{
    if (Prices::priced(s.currentPrice)) {
        s.currentPrice = Prices::priceOfFen(Prices::fenOf(s.currentPrice));
        s.preclose = s.currentPrice;
        if (withLimits)
            renewDayLimits(s);
    }
    // The figures are the new day's from here on (figureday.h).
    s.quoteDay = marketToday();
    s.inc = 0;
    s.openinc = 0;
    s.openPrice = 0;
    s.dayHigh = 0;
    s.dayLow = 0;
    s.enter_time = 0;
    s.turnoverAmount = 0;
    s.averagePrice = 0;
    s.amountbuy1 = 0;
    s.singlePriceAmount = 0;
    s.openedAtLimit = false;
    s.atLimitUp = false;
    s.atLimitDown = false;
    s.singlePriceQuote = false;
}

void followDayRange(Stock &s)
{
    if (!marketTrading() || !Prices::priced(s.currentPrice))
        return;
    const float price = s.currentPrice;
    s.dayHigh = Prices::priced(s.dayHigh) ? std::max(s.dayHigh, price) : price;
    s.dayLow = Prices::priced(s.dayLow) ? std::min(s.dayLow, price) : price;
}

void dropDaySettings(Stock &s)
{
    s.buyPriceCap = 0;
    s.breakDownPrice = 0;
    s.allowBuyOnVolume = false;
    s.allowBuyOnBreakDown = false;
    s.closeOnly = true;
    setAlertBought(s, false);
}
