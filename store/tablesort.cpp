/*
 * Orders stocks and limit-up rows for the tables. The four stock sorts differ only in the table
 * they name: sortStocks turns away columns that table lacks, and stockColumnLess picks the field
 * and applies the direction. Ladder rows have a comparer of their own with fixed further keys. The
 * comparers give false for a tie, as std::sort requires.
 */
#include "tablesort.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

bool sortAscending = false;
bool userSorted = false;
int lastSortColumn = 0;

bool toggleSharedSort(int column)
{
    // The state starts at false, so the first click in the program sorts ascending and the second
    // descending.
    sortAscending = !sortAscending;
    userSorted = true;
    lastSortColumn = column;
    return sortAscending;
}

namespace {

// Three-way compares. Not-a-number sorts below every number.
int cmp(float a, float b)
{
    const bool an = std::isnan(a), bn = std::isnan(b);
    // If only a is not a number this gives 0 - 1 = -1, and two such values tie. Plain < would make
    // them tie with every number, and since 1 and 2 do not tie, std::sort would lose its strict
    // weak order. In a descending sort they come last.
    if (an || bn)
        return int(bn) - int(an);
    return a < b ? -1 : (b < a ? 1 : 0);
}
int cmp(qint32 a, qint32 b) { return a < b ? -1 : (b < a ? 1 : 0); }
int cmp(bool a, bool b) { return int(a) - int(b); }
int cmp(const QString &a, const QString &b)
{
    // Compares by character code and case-sensitively, not by the rules of a locale. The result
    // may be any size, so it is cut to its sign.
    const int c = QString::compare(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

bool stockColumnLess(StockTable table, int column, bool ascending, const Stock *a, const Stock *b)
{
    // Null records go last whatever the direction.
    if (!a || !b)
        return a && !b;
    int c = 0;
    switch (table) {
    case StockTable::Realtime:
    case StockTable::Fight:
        switch (column) {
        case 0: c = cmp(a->code, b->code); break;
        case 1: c = cmp(a->whitetype, b->whitetype); break;
        case 2: c = cmp(a->inc, b->inc); break;
        case 3:
            // The one column where the two tables that share this switch differ.
            c = table == StockTable::Fight ? cmp(a->minuteVolume, b->minuteVolume)
                                           : cmp(a->strengthMinutes, b->strengthMinutes);
            break;
        case 4: c = cmp(a->openinc, b->openinc); break;
        case 5: c = cmp(a->industry, b->industry); break;
        case 6: c = cmp(a->nvt2arrs, b->nvt2arrs); break;
        default: return false;
        }
        break;
    case StockTable::Model:
        switch (column) {
        case 0: c = cmp(a->openedAtLimit, b->openedAtLimit); break;
        case 1: c = cmp(a->whitetype, b->whitetype); break;
        case 2: c = cmp(a->inc, b->inc); break;
        case 3: c = cmp(a->openinc, b->openinc); break;
        case 4: c = cmp(a->industry, b->industry); break;
        case 5: c = cmp(a->nvt2arrs, b->nvt2arrs); break;
        default: return false;
        }
        break;
    case StockTable::Toplist:
        switch (column) {
        case 0: c = cmp(a->code, b->code); break;
        case 1: c = cmp(a->whitetype, b->whitetype); break;
        case 2: c = cmp(a->inc, b->inc); break;
        case 3: c = cmp(a->nvt2arrs, b->nvt2arrs); break;
        default: return false;
        }
        break;
    }
    // The direction changes the test, not the result: negating "less" would make tied rows each
    // come before the other, which std::sort must not see.
    return ascending ? c < 0 : c > 0;
}

namespace {

bool columnInTable(StockTable table, int column)
{
    // These counts must match the cases in stockColumnLess. A column added there but not here
    // would never be sorted.
    const int columns = table == StockTable::Realtime || table == StockTable::Fight ? 7
                        : table == StockTable::Model                                ? 6
                                                                                    : 4;
    return column >= 0 && column < columns;
}

void sortStocks(StockTable table, StockPtrList &stocks, int column, bool ascending)
{
    // A column outside the table: every pair is a tie, the order stays.
    if (!columnInTable(table, column))
        return;
    // Ties may change places, as std::sort is not stable. That is why an unknown column returns
    // above instead of sorting with every pair tied.
    std::sort(stocks.begin(), stocks.end(), [&](const Stock *a, const Stock *b) {
        return stockColumnLess(table, column, ascending, a, b);
    });
}

} // namespace

void sortStocksByColumn(StockPtrList &stocks, int column, bool ascending)
{
    sortStocks(StockTable::Realtime, stocks, column, ascending);
}

void sortModelStocksByColumn(StockPtrList &stocks, int column, bool ascending)
{
    sortStocks(StockTable::Model, stocks, column, ascending);
}

void sortToplistStocksByColumn(StockPtrList &stocks, int column, bool ascending)
{
    sortStocks(StockTable::Toplist, stocks, column, ascending);
}

void sortFightStocksByColumn(StockPtrList &stocks, int column, bool ascending)
{
    sortStocks(StockTable::Fight, stocks, column, ascending);
}

// The minus signs make flag true mean largest first for boards, inc and label. With 5 boards
// against 3, cmp gives 1, c becomes -1 and the row with 5 comes first; flag false turns it round.
bool ladderRowLess(int column, bool flag, const LimitupRow &a, const LimitupRow &b)
{
    // Sign of the column key with flag true: +1 ascending, -1 descending.
    const int dir = flag ? 1 : -1;
    int c = 0;
    switch (column) {
    case 0: c = -cmp(a.boardCount, b.boardCount); break;
    case 1: c = cmp(a.name, b.name); break;
    case 2: c = -cmp(a.inc, b.inc); break;
    case 3: c = -cmp(a.label, b.label); break;
    default: return false;
    }
    // One lexicographic key, so the order is strict and weak (ordering
    // rows of one group by boards and the rest by column can form cycles).
    c *= dir;
    // For column 3 this is 0 again, so equal labels go straight on to the board count. Both
    // tie-breaks carry dir, which makes flag false the exact reverse.
    if (c == 0)
        c = dir * cmp(a.label, b.label);
    if (c == 0)
        c = -dir * cmp(a.boardCount, b.boardCount);
    return c < 0;
}

void sortLadderRowsByColumn(std::vector<LimitupRow> &rows, int column, bool flag)
{
    // The same range as the cases in ladderRowLess; without this check an unstable sort could
    // shuffle tied rows.
    if (column < 0 || column > 3)
        return;
    std::sort(rows.begin(), rows.end(),
              [&](const LimitupRow &a, const LimitupRow &b) { return ladderRowLess(column, flag, a, b); });
}

bool compareLimitupRowsByTime(const LimitupRow &a, const LimitupRow &b)
{
    // Text order matches clock order only while hours have two digits: "9:31" would come after
    // "10:02".
    return a.time < b.time;
}

bool compareLimitupRowsByDateDesc(const LimitupRow &a, const LimitupRow &b)
{
    // The operands are swapped rather than the result negated, so rows of the same day still tie.
    return b.limitupdate < a.limitupdate;
}

bool compareLimitupGroupsBySize(const LimitupReasonGroup &a, const LimitupReasonGroup &b)
{
    // Groups of equal size tie, so std::sort may leave them in any order.
    return a.rows.size() > b.rows.size();
}

bool compareStockGroupsBySize(const StockGroup &a, const StockGroup &b)
{
    return a.stocks.size() > b.stocks.size();
}

bool compareStocksForModelWindow(const Stock *a, const Stock *b)
{
    if (!a || !b)
        return a && !b;
    // Each later key counts only when the ones before it tie. The single test c > 0 at the end
    // makes all three descending.
    int c = cmp(a->industry, b->industry);
    if (c == 0)
        c = cmp(a->openinc, b->openinc);
    if (c == 0)
        c = cmp(a->whitetype, b->whitetype);
    return c > 0;
}

bool isHttpUrl(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = text.trimmed();
    return !trimmed.isEmpty() && scheme.match(trimmed).hasMatch();
}
