#include "limitprices.h"

#include "prices.h"

#include <QtGlobal>

#include <cmath>

namespace {

// Far above any listed price: a close beyond it is a corrupt value.
constexpr float highestClose = 1e6f;

// 创业板 moved to 20 % limits with the registration reform.
const QDate chiNextWideFrom(2020, 8, 24);

bool usableClose(float close)
{
    return close > 0 && close < highestClose;
}

bool wideBoard(const QString &code, const QDate &day)
{
    const QString digits = code.size() > 6 ? code.right(6) : code;
    if (digits.startsWith(QLatin1String("68")))
        return true;
    return digits.startsWith(QLatin1String("30")) && (!day.isValid() || day >= chiNextWideFrom);
}

} // namespace

bool isNewListingName(const QString &name)
{
    if (name.size() < 2)
        return false;
    const QChar mark = name.at(0);
    const QChar next = name.at(1);
    const bool latinLetter = next.unicode() < 0x80 && next.isLetter();
    return (mark == QLatin1Char('N') || mark == QLatin1Char('C')) && !latinLetter;
}

DayLimits dayLimits(const QString &code, const QString &name, float previousClose, const QDate &day)
{
    if (!usableClose(previousClose) || isNewListingName(name))
        return {};
    int upPercent = 110, downPercent = 90;
    if (wideBoard(code, day)) {
        upPercent = 120;
        downPercent = 80;
    } else if (name.contains(QLatin1String("ST"))) {
        upPercent = 105;
        downPercent = 95;
    }
    // The close is cut to four places in single precision first. The
    // exchanges round the exact product to the fen, halves up: worked in
    // whole ten-thousandths of a yuan, as no binary ratio can (0.9 × 10.05
    // is 9.045 and gives 9.05, never 9.04).
    const qint64 base = qint64(std::round(previousClose * 10000.0f));
    const auto limitOf = [base](int percent) {
        return float(double((base * percent + 5000) / 10000) / 100.0);
    };
    DayLimits limits;
    limits.up = limitOf(upPercent);
    limits.down = limitOf(downPercent);
    return limits;
}

double exRightsReferenceClose(double close, const QVector<XdxrEvent> &eventsOfTheDay)
{
    // Per 10 shares: cash paid out, rights bought at their price, shares
    // added by bonus and rights.
    double cash = 0, rights = 0, added = 0;
    for (const XdxrEvent &e : eventsOfTheDay) {
        cash += e.cashDividend;
        rights += e.rationPrice * e.rationRatio;
        added += e.bonusRatio + e.rationRatio;
    }
    if (cash == 0 && rights == 0 && added == 0)
        return close;
    const double ratio = 1 + added / 10;
    if (!(ratio > 0))
        return close;
    const double reference = (close + (rights - cash) / 10) / ratio;
    return double(Prices::fenOf(reference)) / 100.0;
}
