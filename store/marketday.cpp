#include "marketday.h"

#include "clock.h"
#include "daylimits.h"
#include "figureday.h"
#include "globals.h"
#include "marketclock.h"
#include "prices.h"

#include <algorithm>

std::atomic<qint64> marketDayStartSecs{0};
std::atomic<qint64> marketDayListedSecs{0};

qint64 marketDayStartOf(const QDateTime &t)
{
    return Clock::at(Clock::inMarketZone(t).date(), QTime(0, 0)).toSecsSinceEpoch();
}

QDate runningMarketDay()
{
    const qint64 day = marketDayStartSecs;
    return day ? Clock::fromSecs(day).date() : Clock::now().date();
}

bool marketDayAwaitingOpen()
{
    // Until the clock's first tick names the day, nothing is of a day gone by.
    const qint64 day = marketDayStartSecs;
    if (day == 0)
        return false;
    const QDateTime now = Clock::now();
    return marketDayStartOf(now) != day || beforeMarketOpening(now);
}

DayPrecloses dayPreclosesNow()
{
    DayPrecloses d;
    d.day = marketDayStartSecs;
    if (d.day == 0)
        return d;
    const QDateTime now = Clock::now();
    // A day the clock has not begun (a wake before its first tick): the
    // table is still the day before's.
    if (marketDayStartOf(now) != d.day)
        d.known = false;
    else
        d.known = beforeMarketOpening(now) || marketDayListedSecs == d.day;
    return d;
}

bool pricedByTheDay(const Stock &s)
{
    return Prices::priced(s.currentPrice)
           && (Prices::priced(s.dayHigh) || Prices::fenOf(s.currentPrice) != Prices::fenOf(s.preclose));
}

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

QuotesOfDayBefore quotesOfDayBeforeNow(const QDate &day)
{
    QuotesOfDayBefore q;
    q.day = day;
    q.storedDay = storedDataDay();
    // Once the day's own list came the table holds the day's previous
    // closes (dayPreclosesNow).
    const qint64 start = marketDayStartSecs;
    q.listed = start != 0 && marketDayListedSecs == start;
    return q;
}

bool QuotesOfDayBefore::of(const Stock &s) const
{
    if (listed)
        return false;
    const QDate quoted = s.quoteDay.isValid() ? s.quoteDay : storedDay;
    return quoted.isValid() && quoted < day;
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

DayCarry reloadCarryNow()
{
    const QDateTime now = Clock::now();
    const qint64 day = marketDayStartSecs;
    const bool begun = day != 0 && marketDayStartOf(now) == day && !beforeMarketOpening(now);
    return begun ? DayCarry::WorkingStateAndQuote : DayCarry::WorkingState;
}

void carryDay(Stock &fresh, const Stock &old, DayCarry carry)
{
    if (carry == DayCarry::None)
        return;
    // A quote no source has given its day (none, while unstamped) is the
    // stored day's own: the row read now holds that day's, or a newer day's
    // stored since (更新模型), which an older one must not go back over.
    if (carry == DayCarry::WorkingStateAndQuote && old.quoteDay.isValid()) {
        // The quote of the day (startQuoteDay's fields, the previous close,
        // the price, the limits and the 网际风 record's time).
        fresh.preclose = old.preclose;
        fresh.currentPrice = old.currentPrice;
        fresh.limitUpPrice = old.limitUpPrice;
        fresh.limitDownPrice = old.limitDownPrice;
        fresh.quoteTime = old.quoteTime;
        // The day the quote is of: the row read back holds none while the
        // day snapshot stored in the session cleared it (figureday.h).
        fresh.quoteDay = old.quoteDay;
        fresh.inc = old.inc;
        fresh.openinc = old.openinc;
        fresh.openPrice = old.openPrice;
        fresh.dayHigh = old.dayHigh;
        fresh.dayLow = old.dayLow;
        fresh.enter_time = old.enter_time;
        fresh.turnoverAmount = old.turnoverAmount;
        fresh.averagePrice = old.averagePrice;
        fresh.amountbuy1 = old.amountbuy1;
        fresh.singlePriceAmount = old.singlePriceAmount;
        fresh.openedAtLimit = old.openedAtLimit;
        fresh.atLimitUp = old.atLimitUp;
        fresh.atLimitDown = old.atLimitDown;
        fresh.singlePriceQuote = old.singlePriceQuote;
    }
    // The working state of the day (startStockDay's fields).
    fresh.minutePoints = old.minutePoints;
    fresh.lastAmount = old.lastAmount;
    fresh.refPrices = old.refPrices;
    fresh.refChange = old.refChange;
    fresh.peakBuyOneAmount = old.peakBuyOneAmount;
    fresh.lastSampleVolume = old.lastSampleVolume;
    fresh.maxVolumeMinute = old.maxVolumeMinute;
    fresh.minuteVolume = old.minuteVolume;
    fresh.maxVolumeChange = old.maxVolumeChange;
    fresh.lastSampleInc = old.lastSampleInc;
    fresh.maxMinuteVolume = old.maxMinuteVolume;
    fresh.openVolAlerted = old.openVolAlerted;
    fresh.upperAlerted = old.upperAlerted;
    fresh.reboundAlerted = old.reboundAlerted;
    fresh.openDipped = old.openDipped;
    fresh.strongOpen = old.strongOpen;
    fresh.swordListed = old.swordListed;
    fresh.tacticBought = old.tacticBought;
    fresh.touchedLimit = old.touchedLimit;
    fresh.strongRise = old.strongRise;
    fresh.breakoutLevel = old.breakoutLevel;
    fresh.belowMark85 = old.belowMark85;
    fresh.belowMark7 = old.belowMark7;
    fresh.belowMark5 = old.belowMark5;
    fresh.belowMarkDeep = old.belowMarkDeep;
    fresh.turnListed = old.turnListed;
    fresh.dragonSignalRaised = old.dragonSignalRaised;
    // The monitor's memory settings, its bought mark and the 执行 marks
    // (dropDaySettings' fields and the arming the day start keeps).
    fresh.buyPriceCap = old.buyPriceCap;
    fresh.breakDownPrice = old.breakDownPrice;
    fresh.allowBuyOnVolume = old.allowBuyOnVolume;
    fresh.allowBuyOnBreakDown = old.allowBuyOnBreakDown;
    fresh.closeOnly = old.closeOnly;
    fresh.volumeSignalRaised = old.volumeSignalRaised;
    fresh.breakDownSignalRaised = old.breakDownSignalRaised;
    fresh.fightExecute1 = old.fightExecute1;
    fresh.fightExecute2 = old.fightExecute2;
    // The strength list's marks (strengthlist.h guards them; a reload
    // holds every lock of the table).
    fresh.inStrengthList = old.inStrengthList;
    fresh.monitorMark = old.monitorMark;
    fresh.strengthMinutes = old.strengthMinutes;
    // The 网际风 one-minute series of the day.
    fresh.minuteBars = old.minuteBars;
    fresh.minuteBarsLoaded = old.minuteBarsLoaded;
    fresh.minuteTotalsKnown = old.minuteTotalsKnown;
    fresh.lastQuoteTime = old.lastQuoteTime;
    fresh.lastMinuteKey = old.lastMinuteKey;
    fresh.lastCumVolume = old.lastCumVolume;
    fresh.lastCumAmount = old.lastCumAmount;
    fresh.wjfFlag = old.wjfFlag;
    fresh.wjfValues = old.wjfValues;
    fresh.wjfCounter = old.wjfCounter;
}
