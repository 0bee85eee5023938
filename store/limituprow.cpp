/*
 * Defines the shared row lists, sorts rows and reads streak texts. Every sort goes through sortBy,
 * where the type of the key picks the cmp overload; sortLimitupRowsByColumn only maps a column and
 * a flag to a key and a direction. Nothing here takes a lock, so a caller that sorts
 * todayLimitupRows must hold todayLimitupMutex.
 */
#include "limituprow.h"

#include "globals.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

std::vector<LimitupRow> limitupRows;
std::vector<LimitupRow> hisLimitupRows;
std::vector<LimitupRow> apiLimitupRows;
std::vector<LimitupRow> popularityRows;
std::vector<LimitupRow> todayLimitupRows;
std::vector<LimitupRow> dayLimitupRows;
LimitupDaySummary limitupDaySummary;
QMutex todayLimitupMutex;

namespace {

// Three-way compare; not-a-number sorts below every number so the order
// stays strict and weak.
int cmp(float a, float b)
{
    const bool an = std::isnan(a), bn = std::isnan(b);
    // With only a not-a-number this is 0 - 1 = -1, a below b; with both it is 0, equal.
    if (an || bn)
        return int(bn) - int(an);
    return a < b ? -1 : (b < a ? 1 : 0);
}
int cmp(qint32 a, qint32 b) { return a < b ? -1 : (b < a ? 1 : 0); }
// Compares by character code, case-sensitive and without the locale, so Chinese names do not come
// out in dictionary order.
int cmp(const QString &a, const QString &b) { return QString::compare(a, b); }

template <typename Key>
void sortBy(std::vector<LimitupRow> &rows, Key key, bool ascending)
{
    std::sort(rows.begin(), rows.end(), [&](const LimitupRow &a, const LimitupRow &b) {
        const int c = cmp(key(a), key(b));
        // Descending needs its own test: the negation of c < 0 would be true for equal rows, which
        // std::sort does not allow.
        return ascending ? c < 0 : c > 0;
    });
}

} // namespace

void sortLimitupRowsByColumn(std::vector<LimitupRow> &rows, int column, bool flag)
{
    sortLimitupRowsByColumn(rows, column, flag, limitupBoardMode == 1);
}

void sortLimitupRowsByColumn(std::vector<LimitupRow> &rows, int column, bool flag, bool ranking)
{
    switch (column) {
    case 0: sortBy(rows, [](const LimitupRow &r) { return r.code; }, !flag); break;
    case 1: sortBy(rows, [](const LimitupRow &r) { return r.name; }, flag); break;
    case 2:
        if (ranking)
            sortBy(rows, [](const LimitupRow &r) { return r.amountbuy1; }, !flag);
        else
            sortBy(rows, [](const LimitupRow &r) { return r.inc; }, !flag);
        break;
    case 3:
        if (ranking)
            sortBy(rows, [](const LimitupRow &r) { return r.price; }, !flag);
        else
            sortBy(rows, [](const LimitupRow &r) { return r.boardCount; }, !flag);
        break;
    case 4: sortBy(rows, [](const LimitupRow &r) { return r.resons; }, flag); break;
    case 5:
        if (ranking)
            sortBy(rows, [](const LimitupRow &r) { return r.label; }, !flag);
        else
            sortBy(rows, [](const LimitupRow &r) { return r.enter_time; }, flag);
        break;
    case 6: sortBy(rows, [](const LimitupRow &r) { return r.time; }, flag); break;
    case 7: sortBy(rows, [](const LimitupRow &r) { return r.amountbuy1; }, flag); break;
    case 8: sortBy(rows, [](const LimitupRow &r) { return r.amount; }, flag); break;
    default: break;
    }
}

void sortLimitupRowsByBoardCount(std::vector<LimitupRow> &rows)
{
    // Flag true on column 3 means descending, and the fixed false keeps boardCount as the key even
    // while the page shows the ranking.
    sortLimitupRowsByColumn(rows, 3, true, false);
}

void parseLimitupBoards(const QString &boards, qint32 &dayCount, qint32 &boardCount)
{
    dayCount = 0;
    boardCount = 0;
    if (!boards.contains(QStringLiteral("天")))
        return;
    // "5天3板" becomes "5 3 " and splits into "5", "3" and an empty part, giving 5 and 3. value()
    // returns an empty string for a part that is not there, which toInt reads as 0.
    QString copy = boards;
    copy.replace(QStringLiteral("天"), QStringLiteral(" ")).replace(QStringLiteral("板"), QStringLiteral(" "));
    const QStringList parts = copy.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    dayCount = parts.value(0).toInt();
    boardCount = parts.value(1).toInt();
}
