#include "threadread.h"

#include "breadth.h"
#include "clock.h"
#include "datafile.h"
#include "globals.h"
#include "marketday.h"
#include "prices.h"
#include "stocktable.h"
#include "strengthlist.h"
#include "tradecommand.h"
#include "tradesettings.h"
#include "tradingclock.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <vector>

namespace {

constexpr int soundKind = 4;

// What a pass emits, kept in order until the locks are released.
struct Emission
{
    enum Kind { Sound, SortSelf, CustomBuy, ShowTrades, ZbReady, FqReady, StopFall } kind;
    QString text;
    int number = 0;
    Stock *stock = nullptr;
    QString code; // of a buy
};

// The settings and clock values one pass works with, read once.
struct ScanInputs
{
    int minute = 999;
    int second = -999;
    float lower = 0;
    float upper = 0;
    float moveOut = 0;
    int limitTime = 0;
    int maxBuyTime = 0;
    int maxShizhi = 0;
    int swordKey = 0;
    int turnKey = 0;
    int turnMaxNum = 0;
    int hotKey = 0;
    int lineKey = 0;
    float lineFraction = 0;
    int lineScope = 0;
    int deepLimitSecs = 0;
    float deepDec = 0;
    int deepTime = 0;
    QStringList hotIndustries; // the five strongest, strongest first
    QString now;               // "M月dd日 hh:mm:ss"
    DayPrecloses precloses;    // which previous closes are the day's own
};

ScanInputs readInputs()
{
    ScanInputs in;
    in.minute = marketMinutes;
    in.second = tradingSecond;
    in.lower = strengthLowerBound;
    in.upper = strengthUpperBound;
    in.moveOut = strengthMoveOutBound;
    in.limitTime = tradeLimitTime;
    in.maxBuyTime = tradeMaxBuyTime;
    in.maxShizhi = tradeMaxShizhi;
    in.swordKey = tradeBkpaidanKey;
    in.turnKey = tradeFqsoubanKey;
    in.turnMaxNum = tradeFqsoubanNum;
    in.hotKey = tradeFqhotKey;
    in.lineKey = tradeTaolidigit2Key;
    in.lineFraction = tradeTarrowline;
    in.lineScope = tradeTarrowlineScope;
    in.deepLimitSecs = tradeDeepLimitSecs;
    in.deepDec = tradeDeepDec;
    in.deepTime = tradeDeepTime;
    {
        QMutexLocker lock(&breadthMutex);
        in.hotIndustries = hotIndustryList.mid(0, 5);
    }
    in.now = Clock::now().toString(QStringLiteral("M月dd日 hh:mm:ss"));
    in.precloses = dayPreclosesNow();
    return in;
}

bool removeByCode(StockPtrList &list, const QString &code)
{
    const auto it = std::find_if(list.begin(), list.end(), [&](const Stock *s) { return s && s->code == code; });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

QString priceText(float price)
{
    return QString::number(double(price), 'f', 2);
}

// Prices at the fen and changes at the hundredth of a percent (prices.h),
// so a price or a change the rule names is judged the same on both sides.
bool above(double a, double b)
{
    return Prices::fenOf(a) > Prices::fenOf(b);
}

qint64 hundredths(double percent)
{
    return Prices::hundredthsOf(percent);
}

// A change (percent) against a bound the settings or the rule give.
bool changeAbove(double change, double bound)
{
    return hundredths(change) > hundredths(bound);
}

bool changeBelow(double change, double bound)
{
    return hundredths(change) < hundredths(bound);
}

// No buy of any kind is raised for a stock without a price: the order
// would go at 0.
bool priced(const Stock &s)
{
    return Prices::priced(s.currentPrice);
}

// One pass over the table. The caller holds stockTableLock for write,
// fightListsMutex and strengthListMutex.
class Scan
{
public:
    Scan(const ScanInputs &in, QString *lastTradeText) : in(in), lastTradeText(lastTradeText) {}

    void pruneStrengthList();
    void adoptListedCandidates();
    void scanStock(Stock &s);

    std::vector<Emission> out;

private:
    void emitSound(const Stock &s) { out.push_back({Emission::Sound, cleanLinkField(s.name), soundKind}); }
    void emitAlert(const Stock &s)
    {
        emitSound(s);
        out.push_back({Emission::SortSelf, QString(), s.id});
    }
    // A buy text: lastTradeText first, then the signal with its copy; a
    // stock without a position gets no signal.
    void emitBuy(Emission::Kind kind, const Stock &s, const QString &text, bool order = true)
    {
        *lastTradeText = cleanLinkField(text);
        const qint32 pos = stockPositionOfId(s.id);
        if (pos == StockIdNone)
            return;
        out.push_back({kind, *lastTradeText, order ? int(pos) : -1, nullptr, s.code});
    }
    QString head(const Stock &s) const { return QStringLiteral("买入: %1 %2 ").arg(s.code, s.name); }

    void watchOpeningVolume(Stock &s);
    void trackBurstVolume(Stock &s);
    void watchFirstMinute(Stock &s);
    void sword(Stock &s);
    void turnLimitStates(Stock &s);
    void turn(Stock &s);

    const ScanInputs &in;
    QString *lastTradeText;
};

void Scan::pruneStrengthList()
{
    auto keep = strengthList.begin();
    for (Stock *s : strengthList) {
        if (s->strengthMinutes == 999 && in.minute != 999)
            s->strengthMinutes = in.minute;
        // A change not of the day's own close judges nothing.
        const bool judged = in.precloses.of(*s);
        if (judged && (changeBelow(s->inc, in.moveOut) || changeAbove(s->inc, in.upper))) {
            s->inStrengthList = false;
            s->monitorMark = false;
            continue;
        }
        *keep++ = s;
    }
    strengthList.erase(keep, strengthList.end());
}

// A candidate in list 1 or 2 is one the scan listed, however it got there:
// tactics.txt puts the lists back after a restart. Judged by its mark alone
// it would be neither bought nor dropped, and could be listed a second
// time. Only the running day's lists are its candidates: until the day's
// clearing the lists standing are the day before's, and nothing of them is
// bought.
void Scan::adoptListedCandidates()
{
    const QDate running = in.precloses.day ? Clock::fromSecs(in.precloses.day).date() : QDate();
    if (running.isValid() && fightListsDay.isValid() && fightListsDay != running)
        return;
    for (Stock *s : fightLists[1])
        s->swordListed = true;
    for (Stock *s : fightLists[2])
        s->turnListed = true;
}

void Scan::watchOpeningVolume(Stock &s)
{
    if (s.openvol <= 0)
        return;
    if (changeAbove(s.inc, 0) && s.enter_time > s.openvol && in.minute == 0 && !s.openVolAlerted) {
        s.openVolAlerted = true;
        emitAlert(s);
    }
    if (s.openVolAlerted && s.allowBuyOnVolume && !alertBought(s) && priced(s)) {
        // 限收盘: not before the set second, and only on a red candle: an
        // open the day has not given yet is no candle.
        const bool ready = !s.closeOnly
                           || (in.second > in.deepLimitSecs && Prices::priced(s.openPrice)
                               && above(s.currentPrice, s.openPrice));
        QString text;
        if (s.buyPriceCap > 0) {
            if (Prices::priced(s.dayHigh) && above(s.buyPriceCap, s.dayHigh) && ready)
                text = QStringLiteral("见龙在田限价买入 ");
        } else if (s.buyPriceCap == 0 && ready) {
            text = QStringLiteral("见龙在田无条件买入 ");
        }
        if (!text.isEmpty()) {
            setAlertBought(s, true);
            emitBuy(Emission::CustomBuy, s, head(s) + text);
        }
    }
    if (s.openDipped && !s.reboundAlerted && changeAbove(s.inc, 0)) {
        s.reboundAlerted = true;
        emitAlert(s);
    }
}

void Scan::trackBurstVolume(Stock &s)
{
    if (in.second <= 1)
        return;
    if (s.lastSampleVolume == 0)
        s.lastSampleVolume = s.enter_time;
    s.minuteVolume = s.enter_time - s.lastSampleVolume;
    if (in.second % 15 == 0) {
        s.lastSampleVolume = s.enter_time;
        if (s.minuteVolume > s.maxMinuteVolume) {
            s.maxVolumeChange = s.inc;
            s.maxVolumeMinute = in.minute;
            s.maxMinuteVolume = s.minuteVolume;
        }
    }
}

void Scan::watchFirstMinute(Stock &s)
{
    if (in.minute != 0 || s.circulation_value <= 0)
        return;
    // Against an open the day has given: an unknown one (0) marks nothing.
    if (!Prices::priced(s.openPrice))
        return;
    const float threshold = s.circulation_value <= 50 ? 1500.0f : 30.0f * float(s.circulation_value);
    s.strongOpen = above(s.currentPrice, s.openPrice) && s.turnoverAmount > threshold && changeAbove(s.inc, 0);
    if (in.second > 57 && above(s.openPrice, s.currentPrice) && changeBelow(s.inc, in.deepDec) && !s.openDipped)
        s.openDipped = true;
}

// Steps of 一剑封喉: the drop from list 1, the selection and the buy.
void Scan::sword(Stock &s)
{
    StockPtrList &strike = fightLists[1];
    if (changeBelow(s.inc, 2) && s.swordListed && removeByCode(strike, s.code)) {
        s.belowMark5 = true;
        s.monitorMark = false;
        // 移出 offers no arming box: a mark kept would buy unseen.
        s.fightExecute1 = s.fightExecute2 = false;
        fightLists[0].push_back(&s);
        out.push_back({Emission::ZbReady, s.name, 3});
    }
    if (above(s.limitUpPrice, s.high40days) && in.minute < in.limitTime && in.swordKey == 1 && !s.swordListed) {
        if (s.strongOpen && above(s.ma5, s.low) && above(s.currentPrice, s.ma5)
            && (changeAbove(s.openinc, 3) || changeAbove(s.inc, 3)) && above(s.m60yellowpos, s.price)
            && above(s.currentPrice, s.m60yellowpos)) {
            s.swordListed = true;
            strike.push_back(&s);
            out.push_back({Emission::ZbReady, s.name, 1});
            emitSound(s);
        }
    }
    if (s.swordListed && !s.tacticBought && priced(s)) {
        const bool mainBoard =
            changeAbove(s.inc, 9.5) && s.market == 0 && s.touchedLimit && s.belowMark85 && s.bigklineBit10;
        const bool chiNext = in.second > 4 && s.market == 1 && s.bigklineBit10;
        if (mainBoard || chiNext) {
            s.tacticBought = true;
            const QString how = s.market == 0 ? QStringLiteral("一剑封喉 主板票炸板回封，打板上车 ")
                                              : QStringLiteral("一剑封喉 创业板票放量启动上车 ");
            emitBuy(Emission::ShowTrades, s,
                    QStringLiteral("买入: %1 %2 %3").arg(s.code, s.name, in.now) + how + priceText(s.currentPrice));
            emitSound(s);
        }
    }
}

void Scan::turnLimitStates(Stock &s)
{
    if ((s.atLimitUp || s.openedAtLimit) && !s.touchedLimit && in.minute < in.limitTime) {
        s.touchedLimit = true;
        s.strongRise = false;
        s.belowMark85 = s.belowMark7 = s.belowMark5 = s.belowMarkDeep = false;
    }
    if (!s.touchedLimit && !s.atLimitUp && in.minute < in.limitTime
        && (changeAbove(s.inc, 7) || changeAbove(s.openinc, 7)) && !s.strongRise) {
        s.strongRise = true;
        s.belowMark5 = s.belowMarkDeep = false;
    }
    if (s.touchedLimit && !s.atLimitUp) {
        // The board broke: how deep it fell decides the later buy.
        s.breakoutLevel = s.dayHigh;
        if (changeBelow(s.inc, 1))
            s.belowMarkDeep = true;
        if (changeBelow(s.inc, 5))
            s.belowMark5 = true;
        if (changeBelow(s.inc, 7))
            s.belowMark7 = true;
        if (changeBelow(s.inc, 8.5))
            s.belowMark85 = true;
    }
    if (s.strongRise) {
        s.breakoutLevel = s.dayHigh;
        if (changeBelow(s.inc, 3))
            s.belowMarkDeep = true;
        if (changeBelow(s.inc, 5))
            s.belowMark5 = true;
    }
}

void Scan::turn(Stock &s)
{
    turnLimitStates(s);
    if (!((s.strongRise || s.touchedLimit) && !s.tacticBought && in.turnKey == 1))
        return;
    if (!s.belowMarkDeep && !s.turnListed && s.num >= 1 && s.num <= in.turnMaxNum
        && above(double(s.price) * 1.12, s.high40days)
        && ((s.belowMark5 && s.strongRise) || (s.belowMark7 && s.touchedLimit))) {
        s.turnListed = true;
        fightLists[2].insert(fightLists[2].begin(), &s);
        out.push_back({Emission::FqReady, s.name, 0});
        emitSound(s);
    }
    // The breakout is the day's high: while the day has given none, no buy.
    if (!s.turnListed || !priced(s) || !Prices::priced(s.breakoutLevel) || above(s.breakoutLevel, s.currentPrice))
        return;
    s.tacticBought = true;
    QString text = head(s) + QStringLiteral("峰回路转 ") + priceText(s.currentPrice) + QLatin1Char(' ')
                   + QStringLiteral("突破左侧强分时浪1高点：%1 ").arg(double(s.breakoutLevel)) + in.now;
    bool order = true;
    if (in.hotKey == 1) {
        // A hot industry is one of the five strongest by name; an empty
        // industry is none.
        if (!s.industry.isEmpty() && in.hotIndustries.contains(s.industry))
            text += QStringLiteral(" %1为热点板块，突破分歧立即执行！").arg(s.industry);
        else
            order = false;
    } else {
        text += QStringLiteral(" 允许%1为非热点板块，突破分歧立即执行！").arg(s.industry);
    }
    emitBuy(Emission::ShowTrades, s, text, order);
    emitSound(s);
}

void Scan::scanStock(Stock &s)
{
    // Nothing judges a price until the day's previous close is known
    // (marketday.h): on another day's close every change, limit and price
    // is another day's.
    if (!in.precloses.of(s))
        return;
    // Strength entry: the stock moved into the band.
    if (!s.inStrengthList && strengthRangeAdmits(s, in.lower, in.upper)) {
        s.inStrengthList = true;
        s.strengthMinutes = in.minute;
        strengthList.push_back(&s);
    }
    // The monitor's own settings act on every stock.
    watchOpeningVolume(s);
    if (s.allowBuyOnBreakDown && !alertBought(s) && priced(s) && above(s.breakDownPrice, s.currentPrice)
        && above(s.breakDownPrice, 1)) {
        setAlertBought(s, true);
        emitBuy(Emission::CustomBuy, s, head(s) + QStringLiteral("下破指定价格无条件买入"));
    }
    if (s.alertprice > 0 && above(s.currentPrice, s.alertprice) && in.minute <= in.deepTime && !s.upperAlerted) {
        s.upperAlerted = true;
        emitAlert(s);
    }

    if (s.circulation_value > in.maxShizhi || s.name.contains(QLatin1String("ST")))
        return;
    trackBurstVolume(s);
    watchFirstMinute(s);
    sword(s);

    // 顺势而为: a stock that closed above its white line dips to it.
    if (s.inWatchPool || in.lineScope == 1) {
        const float line = in.lineKey == 1 ? s.whitepos * (1 + in.lineFraction) : s.whitepos;
        if (priced(s) && above(s.price, s.whitepos) && above(line, s.currentPrice) && !s.dragonSignalRaised
            && s.digit >= 2 && s.digit <= 7) {
            s.dragonSignalRaised = true;
            out.push_back({Emission::StopFall, QString(), 0, &s});
            out.push_back({Emission::ZbReady, s.name, 0});
            emitSound(s);
        }
    }

    if (s.market == 1)
        return;
    if (changeBelow(s.inc, 1) && s.turnListed && removeByCode(fightLists[2], s.code)) {
        s.belowMarkDeep = true;
        s.fightExecute1 = s.fightExecute2 = false;
        fightLists[0].push_back(&s);
        out.push_back({Emission::FqReady, s.name, 0});
    }
    if (in.minute > in.maxBuyTime)
        return;
    turn(s);
}

} // namespace

ThreadRead::ThreadRead(QObject *parent)
    : QObject(parent), dataFile(new DataFile)
{
    modelDisplayNames();
}

ThreadRead::~ThreadRead()
{
    delete dataFile;
}

void ThreadRead::command(int kind)
{
    if (kind == 1) {
        scanRealtimeSignals();
    } else if (kind == 2) {
        countupdownlimit();
        emit updatemarket();
    } else {
        emit showmsg(statusText);
    }
}

void ThreadRead::scanRealtimeSignals()
{
    const ScanInputs in = readInputs();
    Scan scan(in, &lastTradeText);
    {
        QWriteLocker tableLock(&stockTableLock);
        QMutexLocker fightLock(&fightListsMutex);
        QMutexLocker strengthLock(&strengthListMutex);
        scan.pruneStrengthList();
        scan.adoptListedCandidates();
        for (Stock *s : stockList) {
            if (s)
                scan.scanStock(*s);
        }
    }
    for (const Emission &e : scan.out) {
        switch (e.kind) {
        case Emission::Sound: emit sendsound(e.text, e.number); break;
        case Emission::SortSelf: emit sortselfstock(e.number); break;
        case Emission::CustomBuy: emit custombuy(e.text, e.number, e.code); break;
        case Emission::ShowTrades: emit showtrades(e.text, e.number, e.code); break;
        case Emission::ZbReady: emit zbready(e.text, e.number); break;
        case Emission::FqReady: emit fqready(e.text); break;
        case Emission::StopFall: emit StopFallFound(e.stock); break;
        }
    }
}
