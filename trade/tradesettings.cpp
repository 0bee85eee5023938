/*
 * Holds the current trade settings as plain and atomic globals and refills them in one pass from a
 * QSettings. Two local readers, one for whole numbers and one for fractions, turn a key into a
 * value. Without settings both give 0, so a null pointer clears the whole set.
 */
#include "tradesettings.h"

#include <QSettings>

#include <cmath>

int tradeTotalBuy = 0;
int tradeBuyNums = 0;
int tradeSentiment = 0;
int tradeMaxPrice = 0;
int tradeBkpaidanNum = 0;

std::atomic<int> tradeLimitTime{0};
std::atomic<int> tradeMaxBuyTime{0};
std::atomic<int> tradeMaxShizhi{0};
std::atomic<int> tradeBkpaidanKey{0};
std::atomic<int> tradeFqsoubanKey{0};
std::atomic<int> tradeFqsoubanNum{0};
std::atomic<int> tradeFqhotKey{0};
std::atomic<int> tradeTaolidigit2Key{0};
std::atomic<float> tradeTarrowline{0};
std::atomic<int> tradeTarrowlineScope{0};
std::atomic<int> tradeDeepLimitSecs{0};
std::atomic<float> tradeDeepDec{0};
std::atomic<int> tradeDeepTime{0};

void readTradeSettingMirrors(QSettings *settings)
{
    // A missing key gives an invalid QVariant and text that is no number fails to convert; toInt
    // answers 0 for both, so neither keeps the previous value.
    const auto i = [settings](const char *key) {
        return settings ? settings->value(QLatin1String(key)).toInt() : 0;
    };
    // "nan" and "inf" read as numbers; they are no setting.
    const auto f = [settings](const char *key) {
        const float v = settings ? settings->value(QLatin1String(key)).toFloat() : 0.0f;
        return std::isfinite(v) ? v : 0.0f;
    };
    tradeTotalBuy = i("Trade/totalbuy");
    tradeBuyNums = i("Trade/buynums");
    tradeSentiment = i("Trade/sentiment");
    tradeMaxPrice = i("Trade/maxprice");
    tradeBkpaidanNum = i("Trade/bkpaidannum");
    // From here on each store is atomic by itself, not the group: a reader on another thread can
    // meet new values beside old ones during this pass.
    tradeLimitTime = i("Trade/limittime");
    tradeMaxBuyTime = i("Trade/maxbuytime");
    tradeMaxShizhi = i("Trade/maxshizhi");
    tradeBkpaidanKey = i("Trade/bkpaidankey");
    tradeFqsoubanKey = i("Trade/fqsoubankey");
    tradeFqsoubanNum = i("Trade/fqsoubannum");
    tradeFqhotKey = i("Trade/fqhotkey");
    tradeTaolidigit2Key = i("Trade/taolidigit2key");
    tradeTarrowline = f("Trade/tarrowline");
    tradeTarrowlineScope = i("Trade/tarrowlineScope");
    tradeDeepLimitSecs = i("Trade/deeplimitsecs");
    tradeDeepDec = f("Trade/deepdec");
    tradeDeepTime = i("Trade/deeptime");
}
