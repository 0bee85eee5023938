#pragma once

#include "klinedata.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <vector>

// One minute point recorded for a stock in a position; the position driver
// reads them for its sell rules.
struct MinutePoint
{
    QString time;           // "hh:mm"
    float price = 0;
    float amountDelta = 0;  // amount traded since the previous point
};

// The per-stock record of the stock table (stocktable.h) and of the day
// snapshot. A plain value: copies are deep, texts are shared Qt strings.
// A default record has empty texts and lists, every number 0 and every flag
// false; refPrices holds five zeros. loadStocks sets closeOnly to true.
//
// Fields marked "owned by ..." keep their place, width and load value for the
// subsystem named; their meaning is that subsystem's.
struct Stock
{
    QString code;          // six digits; index records carry "SH"/"SZ" in front
    QString name;
    QString pinying;       // initials of the name, for the code search
    qint64 quoteTime = 0;  // time value of the last 网际风 realtime record
    float price = 0;       // the stored day's close (figureday.h); the limits at load derive from it
    float lastinc = 0;     // change of the previous trading day, percent
    float inc = 0;         // change of the running day, percent (9.98 = +9.98 %)
    float openinc = 0;     // opening change, percent
    float amountbuy1 = 0;  // amount bid at the best bid
    float refChange = 0;   // change of currentPrice against refPrices[4], percent
    float openPrice = 0;
    float dayHigh = 0;
    float dayLow = 0;
    float currentPrice = 0;  // the quote's price (figureday.h); at load the stored quote's, else price
    float preclose = 0;
    float high = 0;     // high of the previous day
    float prehigh = 0;  // high of the day before that
    float low = 0;      // low of the previous day
    float prelow = 0;   // low of the day before that
    float singlePriceAmount = 0;
    qint32 circulation_value = 0;
    float averagePrice = 0;
    qint32 enter_time = 0;  // day volume in lots of 100 shares (indices: their volume figure)
    qint32 m5maxvol = 0;    // largest five-minute volume
    float turnoverAmount = 0;  // day amount in units of 10,000
    qint32 sharedValue1 = 0;   // owned by other parts
    float limitUpPrice = 0;    // the day's limits (daylimits.h), renewed with the day's
    float limitDownPrice = 0;  // previous close; 0 is no limit
    float lastAmount = 0;  // turnoverAmount at the last minute point
    qint32 market = 0;     // 0 main board, 1 code "30…", 2 code "68…"
    bool sharedFlag1 = false;  // owned by other parts
    bool openedAtLimit = false;
    bool atLimitUp = false;
    bool atLimitDown = false;
    bool openedStrong = false;  // owned by the realtime scanner's daily classification
    bool singlePriceQuote = false;
    qint32 id = 0;  // stockinfo row id; also the id in quote records
    QString limitupdate;
    QString boards;
    qint32 sharedValue2 = 0;  // owned by other parts
    qint32 sharedValue3 = 0;  // owned by other parts
    qint32 limitupTime = 0;   // epoch seconds of the day's limit-up
    QString nvt1arrs;  // first concept text
    QString nvt2arrs;  // second concept text
    QString nvt3arrs;  // third concept text
    QString description;
    QString industry;
    bool sharedFlag2 = false;  // owned by other parts
    bool sharedFlag3 = false;
    bool sharedFlag4 = false;
    qint32 sharedValue4 = 0;
    qint32 whitetype = 0;  // white-line type
    qint32 sharedValue5 = 0;  // owned by other parts
    qint32 sharedValue6 = 0;
    QString sharedText1;
    qint32 stopwave = 0;
    qint32 threewave = 0;
    qint32 klinetype = 0;
    bool bigklineBit5 = false;
    bool bigklineBit6 = false;
    float high40days = 0;
    float whitepos = 0;
    float yellowpos = 0;
    float m15yellowpos = 0;
    float m60yellowpos = 0;
    float ma5 = 0;
    float ma14 = 0;
    float alertprice = 0;      // 上破预警价
    float breakDownPrice = 0;  // 下破买入价
    bool onwhite10 = false;
    bool bigklineBit1 = false;
    bool bigklineBit7 = false;
    bool bigklineBit8 = false;
    bool bigklineBit9 = false;
    bool bigklineBit10 = false;
    QStringList sharedTexts;  // owned by other parts
    QString digits;
    qint32 digit = 0;
    qint32 num = 0;
    float amplitude = 0;  // percent
    float inc5 = 0;       // five-day change, percent
    qint32 sharedValue7 = 0;  // owned by other parts
    bool stop = false;        // trading suspended
    // Working state of the realtime scanner; zero after load.
    bool scanFlag = false;
    std::array<qint32, 4> scanValues{};
    std::array<bool, 10> scanFlags{};
    qint32 openvol = 0;  // 开盘成交量; 0 = not watched
    // The one bought mark of the monitor's own buys (alertBought), held in
    // both: read and set it through alertBought() and setAlertBought().
    bool volumeSignalRaised = false;
    bool breakDownSignalRaised = false;
    float buyPriceCap = 0;  // 到量限买价; 0 = no cap
    bool inPosition = false;
    std::array<bool, 3> positionScanFlags{};  // owned by the realtime scanner
    bool allowBuyOnVolume = false;
    bool allowBuyOnBreakDown = false;
    bool dragonSignalRaised = false;
    bool dragonScanFlag = false;  // owned by the realtime scanner
    bool closeOnly = false;       // 限收盘; true after load
    bool inStrengthList = false;  // in strengthList (strengthlist.h guards it)
    bool monitorMark = false;     // pinned by the user; strengthlist.h guards it
    qint32 strengthMinutes = 0;   // trading minute of entry, 999 during the call auction; strengthlist.h guards it
    bool monitorFlag = false;     // owned by the buy-point monitor
    bool mainBoard = false;
    KLineList minuteBars;         // one-minute bars of the running day
    bool minuteBarsLoaded = false;
    bool wjfFlag = false;         // owned by the 网际风 channel
    bool minuteTotalsKnown = false;
    qint64 lastQuoteTime = 0;
    qint64 lastMinuteKey = 0;
    double lastCumVolume = 0;
    double lastCumAmount = 0;
    std::array<qint64, 3> wjfValues{};  // owned by the 网际风 channel
    qint32 wjfCounter = 0;
    QVector<MinutePoint> minutePoints;
    qint32 sharedValue8 = 0;      // owned by other parts
    // The scanner's 15-second volume windows (lots of 100 shares):
    qint32 lastSampleVolume = 0;  // enter_time at the start of the running window
    qint32 maxVolumeMinute = 0;   // trading minute of the largest window
    qint32 minuteVolume = 0;      // volume of the running window
    float maxVolumeChange = 0;    // inc when the largest window closed
    float lastSampleInc = 0;      // scanner: inc at the last minute sample
    qint32 maxMinuteVolume = 0;   // largest window of the day
    std::array<float, 5> refPrices{};  // currentPrice samples, newest first
    QString fightmode;                 // 买点模型
    // The buy-point monitor's two 执行 boxes: an automatic buy needs either.
    bool fightExecute1 = false;
    bool fightExecute2 = false;
    // The market day of the quote's figures (currentPrice, preclose, inc,
    // openinc, the day's prices, volume and limit states; figureday.h);
    // invalid while they are the stored day's own, as the day snapshot
    // wrote them.
    QDate quoteDay;
    // The code left the stock table at a reload (delisted, renamed to ST):
    // the record stays alive for whoever holds it, but stockList, stockMap
    // and stockIdTable no longer lead to it. Cleared when the code returns.
    bool retired = false;

    // --- Owned by the trading automation (position driver, realtime scanner);
    // 0 / false after load.
    // Peak buy-one amount seen by the safe sell rule while the stock sat at
    // the limit-up price; the position driver's thread writes it.
    float peakBuyOneAmount = 0;
    // The realtime scanner's marks: each set once when its alert, list entry
    // or buy happens, and (unless said) never cleared until the next load.
    bool openVolAlerted = false;  // opening-volume alert (cleared by the monitor's 清除全部)
    bool upperAlerted = false;    // upper-break alert (上破预警价; cleared by 清除全部)
    bool reboundAlerted = false;  // dip-rebound alert
    bool openDipped = false;      // fell under 砸反包深度 in the first minute
    bool strongOpen = false;      // recomputed each second of the first minute
    bool swordListed = false;     // entered 一剑封喉 (fightLists[1])
    bool tacticBought = false;    // a 一剑封喉 or 峰回路转 buy was raised
    bool touchedLimit = false;    // reached or opened at the limit-up price
    bool strongRise = false;      // rose above 7 % without the limit; cleared by touchedLimit
    float breakoutLevel = 0;      // the day high while a limit state holds
    // Depth marks of 峰回路转, cleared when a limit state begins.
    bool belowMark85 = false;
    bool belowMark7 = false;
    bool belowMark5 = false;
    bool belowMarkDeep = false;
    bool turnListed = false;      // entered 峰回路转 (fightLists[2]); kept when dropped
    // In at least one watchlist pool: written by the watchlist panel under
    // stockTableLock for write, read by the scanner.
    bool inWatchPool = false;
    // --- end of the trading automation's fields
};

// The market list pages name some fields apart; the field that holds each:
//   inStrengthList       inStrengthList
//   pinnedToTop          monitorMark
//   strengthEntryMinute  strengthMinutes (0 after load; 999 once cleared)
//   stopFallReported     dragonSignalRaised (the scanner's 顺势而为 mark)
//   executeArmed         fightExecute1 (the lower 执行 box)
//   reversalArmed        fightExecute2 (the 峰回路转 box)
//   openVolAlertFired    openVolAlerted
//   breakAlertFired      upperAlerted
//   allowVolumeBuy       allowBuyOnVolume
//   allowBreakBuy        allowBuyOnBreakDown
//   closeConfirmRequired closeOnly
//   limitBuyPrice        buyPriceCap
//   breakBuyPrice        breakDownPrice

// The bought mark of the monitor's own buys (volume and lower-break): set by
// the scanner when it raises one, cleared by the monitor when the user
// filters the stock (the shell then refuses the buy). Caller holds
// stockTableLock (for write to set).
inline bool alertBought(const Stock &s)
{
    return s.volumeSignalRaised || s.breakDownSignalRaised;
}
inline void setAlertBought(Stock &s, bool on)
{
    s.volumeSignalRaised = on;
    s.breakDownSignalRaised = on;
}

// A new market day: the record's day-bound fields go back to their load
// values, as a start of the program would leave them, so nothing of the day
// before is judged as today's: the minute points and their amount base, the
// minute price samples, the safe sell rule's peak buy-one amount, the
// scanner's 15-second volume windows and its day marks (alerts, list
// entries, tactic buys, limit states). The quote and the monitor's memory
// settings have their own (marketday.h: startQuoteDay, dropDaySettings).
// Kept: the strength-list marks (cleared with the list at the day's
// clearing) and the 网际风 one-minute series (readers take its latest day).
// Caller holds stockTableLock for write.
void startStockDay(Stock &s);

// Lists of records handed out by the stock-table queries. A record lives as
// long as the program (see stocktable.h), so a list may be kept at will.
using StockPtrList = std::vector<Stock *>;

// Board order: opened at the limit first, then higher inc, then higher
// whitetype, then at the limit-up first. A record whose inc is not a number
// sorts after every number on inc and never ahead of one; a null record
// sorts after every record.
bool compareStocksForBoard(const Stock *a, const Stock *b);
