#pragma once

// Mirrors of the trade settings in config_trade.ini. The trading page's form
// fills them at start-up and writes key and mirror together on the GUI
// thread: a stored value is kept even where its control would clamp it, and
// a key never written takes the value its control shows (so the form never
// looks armed while the mirror says off).
//
// The shell's automatic buys read the first two on the GUI thread. The
// realtime scan reads the rest on the scanner thread, so each is an atomic
// read whole.

#include <atomic>

class QSettings;

extern int tradeTotalBuy; // Trade/totalbuy: automatic buys allowed beyond the first
extern int tradeBuyNums;  // Trade/buynums: the position fraction of a custom buy
// Kept and shown by the trading page only; nothing acts on them.
extern int tradeSentiment;   // Trade/sentiment 市场情绪: 1 好, 0 差
extern int tradeMaxPrice;    // Trade/maxprice 股价限制
extern int tradeBkpaidanNum; // Trade/bkpaidannum 数量限制 of 一剑封喉

extern std::atomic<int> tradeLimitTime;       // Trade/limittime 猛攻时限 (minutes)
extern std::atomic<int> tradeMaxBuyTime;      // Trade/maxbuytime 买入时长 (minutes)
extern std::atomic<int> tradeMaxShizhi;       // Trade/maxshizhi 最高市值
extern std::atomic<int> tradeBkpaidanKey;     // Trade/bkpaidankey 一剑封喉: 1 on
extern std::atomic<int> tradeFqsoubanKey;     // Trade/fqsoubankey 峰回路转: 1 on
extern std::atomic<int> tradeFqsoubanNum;     // Trade/fqsoubannum 高度限制
extern std::atomic<int> tradeFqhotKey;        // Trade/fqhotkey 热点: 1 on
extern std::atomic<int> tradeTaolidigit2Key;  // Trade/taolidigit2key 顺势而为: 1 raises the line
extern std::atomic<float> tradeTarrowline;    // Trade/tarrowline Tarrow线阀值 (fraction)
extern std::atomic<int> tradeTarrowlineScope; // Trade/tarrowlineScope: 1 全市场, else 自选池
extern std::atomic<int> tradeDeepLimitSecs;   // Trade/deeplimitsecs 买入时限(秒)
extern std::atomic<float> tradeDeepDec;       // Trade/deepdec 砸反包深度 (percent)
extern std::atomic<int> tradeDeepTime;        // Trade/deeptime 砸反包限时 (minutes)

// Reads every mirror above from settings as stored, 0 for a missing key (and
// for all of them without settings); for code that runs without the trading
// page. GUI thread.
void readTradeSettingMirrors(QSettings *settings);
